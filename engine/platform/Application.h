#pragma once

#include <string>

#include "platform/ApplicationProtocol.h"

namespace cocos2d {

/// The engine's application loop. The program derives its application object from it; constructing
/// that object makes it the single instance (`getInstance`) until it is destroyed.
///
/// `run`: calls `initGLContextAttrs` and `applicationDidFinishLaunching`; when launching succeeded and
/// the Director has a view, runs one Director frame per animation interval (the Director's, read again
/// every frame) and handles the window's events between frames, until the window asks to close or
/// `Director::end` was called; then closes the window. Frames are paced by sleeping until the next
/// frame is due; a frame that ran late is not made up for. Main thread only.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    /// The application object, or null when none exists.
    static Application* getInstance();

    /// Runs the loop. Returns 0 after a normal end, 1 when launching failed or there was no window.
    int run();

    /// Sets the Director's animation interval (the loop follows it).
    void setAnimationInterval(float interval) override;
    /// From the LANG / LC_ALL environment: "zh..." is CHINESE, "en..." or none ENGLISH, others OTHER.
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override { return Platform::OS_LINUX; }
    /// The program's version text; empty here.
    std::string getVersion() override { return std::string(); }
    /// Not supported on this platform: logs and answers false.
    bool openURL(const std::string& url) override;

private:
    std::string languageEnvironment() const;
    std::string _languageCode;
};

}  // namespace cocos2d
