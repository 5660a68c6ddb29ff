#pragma once

namespace cocos2d {

/// Device services of the platform. Main thread only.
class Device {
public:
    /// Records whether the program wants the screen kept on. This platform has no call for it that
    /// works across desktops, so the wish is only recorded (and logged once); the desktop's own
    /// screen-saver settings apply.
    static void setKeepScreenOn(bool keepScreenOn);
    static bool isKeepScreenOn();
};

}  // namespace cocos2d
