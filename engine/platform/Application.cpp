/*
 * Implements the desktop application: the constructor registers the object in a file-level pointer
 * that getInstance returns, run paces the Director's frames against a steady clock, and the
 * language queries read locale environment variables.
 */
#include "platform/Application.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/Director.h"
#include "base/Log.h"
#include "platform/GLView.h"

namespace cocos2d {

namespace {
Application* g_application = nullptr;  // the single application object, while it exists
}  // namespace

Application::Application() {
    g_application = this;
}

Application::~Application() {
    // Clears the pointer only when it still names this object, so destroying an earlier instance
    // leaves a newer registration in place.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() {
    return g_application;
}

int Application::run() {
    initGLContextAttrs();
    if (!applicationDidFinishLaunching()) return 1;

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        log("Application::run: no window to run in");
        return 1;
    }
    // Holds a reference to the view for the whole loop; it is given back after end.
    view->retain();
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextFrame = Clock::now();
    while (!view->windowShouldClose() && !director->isEnding()) {
        // Read again on each pass, so a new interval takes effect at the next frame; 1/60 s
        // becomes about 16.7 ms of clock time.
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        const Clock::time_point now = Clock::now();
        if (now < nextFrame) {
            std::this_thread::sleep_until(nextFrame);
            // Going back to the top checks the close and end conditions again after the sleep.
            continue;
        }
        // Late frames are not made up for: the next frame is one interval after this one.
        nextFrame = now + interval;
        director->mainLoop();
        view->pollEvents();
    }
    view->end();
    view->release();
    return 0;
}

void Application::setAnimationInterval(float interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

std::string Application::languageEnvironment() const {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return std::string();
}

ApplicationProtocol::LanguageType Application::getCurrentLanguage() {
    const std::string code = getCurrentLanguageCode();
    if (code == "zh") return LanguageType::CHINESE;
    if (code == "en") return LanguageType::ENGLISH;
    return LanguageType::OTHER;
}

const char* Application::getCurrentLanguageCode() {
    const std::string value = languageEnvironment();
    // "C" and "POSIX" name no language; English is what the program then speaks.
    if (value.size() >= 2 && value != "C" && value.compare(0, 5, "POSIX") != 0 &&
        value.compare(0, 2, "C.") != 0)
        _languageCode = value.substr(0, 2);
    else
        _languageCode = "en";
    // The pointer stays valid until the next call rewrites _languageCode.
    return _languageCode.c_str();
}

bool Application::openURL(const std::string& url) {
    log("Application::openURL: not supported on this platform: %s", url.c_str());
    return false;
}

}  // namespace cocos2d
