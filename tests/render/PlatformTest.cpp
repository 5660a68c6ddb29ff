// The platform stand-ins: message box, keep-screen-on and audio finish callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioEngine.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/StringObject.h"
#include "platform/Device.h"
#include "platform/MessageBox.h"

using cocos2d::experimental::AudioEngine;

// A box is written as a line of the engine's log (standard output) and then counts as closed with OK:
// its event carries the title (an empty one for a null title). Without a listener the box is shown just
// the same.
TEST(PlatformTest, MessageBoxWritesTitleAndTextToTheEngineLogThenSendsItsTitle) {
    cocos2d::EventDispatcher* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    testing::internal::CaptureStdout();
    cocos2d::MessageBox("before anyone listens", "lua_src_error");
    std::vector<std::string> heard;
    cocos2d::EventListenerCustom* listener = dispatcher->addCustomEventListener(
        cocos2d::EVENT_MESSAGEBOX_OK_CLICKED, [&](cocos2d::EventCustom* event) {
            auto* title = static_cast<cocos2d::__String*>(event->getUserData());
            heard.push_back(title != nullptr ? std::string("[") + title->getCString() + "]" : "<none>");
        });
    cocos2d::MessageBox("script failed", "Lumesca");
    cocos2d::MessageBox(nullptr, nullptr);
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lua_src_error: before anyone listens\nLumesca: script failed\n: \n");
    EXPECT_EQ(heard, (std::vector<std::string>{"[Lumesca]", "[]"}));
}

TEST(PlatformTest, KeepScreenOnIsRecorded) {
    cocos2d::Device::setKeepScreenOn(true);
    EXPECT_TRUE(cocos2d::Device::isKeepScreenOn());
    cocos2d::Device::setKeepScreenOn(false);
    EXPECT_FALSE(cocos2d::Device::isKeepScreenOn());
}

TEST(PlatformTest, FinishCallbackRunsOnceForItsAudio) {
    std::vector<std::string> heard;
    AudioEngine::setFinishCallback(7, [&](int id, const std::string& path) {
        heard.push_back(std::to_string(id) + ":" + path);
        // A new registration from inside the callback is kept for the next finish.
        AudioEngine::setFinishCallback(7, [&](int, const std::string&) { heard.push_back("again"); });
    });
    AudioEngine::setFinishCallback(AudioEngine::INVALID_AUDIO_ID,
                                   [&](int, const std::string&) { heard.push_back("x"); });
    EXPECT_FALSE(AudioEngine::hasFinishCallback(AudioEngine::INVALID_AUDIO_ID));
    AudioEngine::onAudioFinished(8, "other.mp3");  // nobody listens
    AudioEngine::onAudioFinished(7, "voice.mp3");
    AudioEngine::onAudioFinished(7, "voice.mp3");
    AudioEngine::onAudioFinished(7, "voice.mp3");
    EXPECT_EQ(heard, (std::vector<std::string>{"7:voice.mp3", "again"}));
    AudioEngine::setFinishCallback(9, [&](int, const std::string&) { heard.push_back("nine"); });
    AudioEngine::setFinishCallback(9, nullptr);  // an empty callback removes it
    AudioEngine::onAudioFinished(9, "nine.mp3");
    EXPECT_EQ(heard.size(), 2u);
}
