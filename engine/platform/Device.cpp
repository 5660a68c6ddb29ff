/*
 * Keeps the keep-screen-on wish in a file-level flag that isKeepScreenOn reads back; turning it on
 * logs a notice once per process.
 */
#include "platform/Device.h"

#include "base/Log.h"

namespace cocos2d {

namespace {
bool g_keepScreenOn = false;
bool g_logged = false;
}  // namespace

void Device::setKeepScreenOn(bool keepScreenOn) {
    g_keepScreenOn = keepScreenOn;
    if (keepScreenOn && !g_logged) {
        g_logged = true;
        log("Device::setKeepScreenOn: recorded; the desktop's screen-saver settings stay in charge");
    }
}

bool Device::isKeepScreenOn() {
    return g_keepScreenOn;
}

}  // namespace cocos2d
