// The platform stand-ins: message box, keep-screen-on and audio finish callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioEngine.h"
#include "platform/Device.h"
#include "platform/MessageBox.h"

using cocos2d::experimental::AudioEngine;

TEST(PlatformTest, MessageBoxWritesTitleAndTextToStandardError) {
    testing::internal::CaptureStderr();
    cocos2d::MessageBox("script failed", "Lumesca");
    cocos2d::MessageBox(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumesca: script failed\n: \n");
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
