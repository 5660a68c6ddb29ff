#pragma once

#include <string>

namespace cocos2d {

/// What the engine's application loop calls on the program's application object, in this slot order:
/// destructor, applicationDidFinishLaunching, applicationDidEnterBackground,
/// applicationWillEnterForeground, setAnimationInterval, initGLContextAttrs, getCurrentLanguage,
/// getCurrentLanguageCode, getTargetPlatform, getVersion, openURL. Main thread only.
class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS, OS_LINUX, OS_MAC, OS_ANDROID, OS_IPHONE };
    enum class LanguageType { ENGLISH, CHINESE, OTHER };

    virtual ~ApplicationProtocol() = default;

    /// The loop has started; false ends it at once.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The window was iconified.
    virtual void applicationDidEnterBackground() = 0;
    /// The window was restored.
    virtual void applicationWillEnterForeground() = 0;
    /// Seconds per frame of the loop.
    virtual void setAnimationInterval(float interval) = 0;
    /// Chance to set the GL context attributes (GLView::setGLContextAttrs) before any window exists.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    /// A two-letter ISO 639 code.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    /// Opens the URL with the system's handler; false when that is not possible.
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace cocos2d
