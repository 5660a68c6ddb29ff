// The recorded-audio service natively, on real files in a temporary folder: folders of init, the send
// buffer of recordings of several sizes, receive buffers whose words and length words lie, the
// numbered play files, a play file that cannot be written, and the finish callback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "CCmd_Data.h"
#include "TempFolder.h"
#include "audio/AudioEngine.h"
#include "base/AutoreleasePool.h"
#include "base/FileUtils.h"

namespace {

using cocos2d::CCmd_Data;
using test_support::TempFolder;

/// A fresh recorder whose writable path is a temporary folder; the frame's pool is drained at the end.
class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        _oldWritable = cocos2d::FileUtils::getInstance()->getWritablePath();
        cocos2d::FileUtils::getInstance()->setWritablePath(_folder.dir() + "writable/");
        AudioRecorder::destroyInstance();
        recorder = AudioRecorder::getInstance();
    }
    void TearDown() override {
        AudioRecorder::destroyInstance();
        cocos2d::FileUtils::getInstance()->setWritablePath(_oldWritable);
        cocos2d::AutoreleasePool::getInstance()->clear();
    }

    /// A fixed buffer holding `bytes`, position at `position`.
    static CCmd_Data* received(const std::string& bytes, uint16_t position = 0) {
        CCmd_Data* buffer = CCmd_Data::create(static_cast<uint16_t>(bytes.size()));
        buffer->pushData(bytes.data(), bytes.size());
        buffer->resetRead();
        if (position > 0) buffer->pushData(nullptr, position);
        return buffer;
    }

    /// The receive layout: words a, b and the length word, then the audio bytes.
    static std::string layout(int32_t a, int32_t b, uint32_t length, const std::string& audio) {
        std::string bytes(12, '\0');
        std::memcpy(&bytes[0], &a, 4);
        std::memcpy(&bytes[4], &b, 4);
        std::memcpy(&bytes[8], &length, 4);
        return bytes + audio;
    }

    TempFolder _folder{"velmora-audio"};
    std::string _oldWritable;
    AudioRecorder* recorder = nullptr;
};

TEST_F(AudioRecorderTest, InitFolders) {
    EXPECT_EQ(recorder->recordDir(), _folder.dir() + "writable/");
    EXPECT_FALSE(recorder->isInitialized());
    EXPECT_FALSE(recorder->startRecord("x.mp3"));  // logs, changes nothing
    EXPECT_EQ(recorder->recordFile(), "");
    EXPECT_FALSE(recorder->endRecord());
    EXPECT_FALSE(recorder->cancelRecord());

    // Empty texts keep the folders held, which are still created.
    recorder->init("", "");
    EXPECT_TRUE(recorder->isInitialized());
    EXPECT_EQ(recorder->playDir(), _folder.dir() + "writable/");
    EXPECT_TRUE(cocos2d::FileUtils::getInstance()->isDirectoryExist(_folder.dir() + "writable/"));

    recorder->init(_folder / "rec", _folder.dir() + "play/");
    EXPECT_EQ(recorder->recordDir(), _folder.dir() + "rec/");
    EXPECT_EQ(recorder->playDir(), _folder.dir() + "play/");
    EXPECT_TRUE(cocos2d::FileUtils::getInstance()->isDirectoryExist(_folder / "rec"));
    EXPECT_TRUE(cocos2d::FileUtils::getInstance()->isDirectoryExist(_folder / "play"));
    EXPECT_TRUE(recorder->startRecord("x.mp3"));
    EXPECT_EQ(recorder->recordFile(), "x.mp3");
    EXPECT_TRUE(recorder->endRecord());
}

TEST_F(AudioRecorderTest, SendBufferLayout) {
    recorder->init(_folder / "rec", "");
    std::string recording(20000, '\0');
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<char>(i * 7);
    const struct {
        const char* name;
        size_t fileSize;    // SIZE_MAX: no file
        int expectedAudio;  // -1: no buffer
    } cases[] = {
        {"large.mp3", 20000, 15000}, {"limit.mp3", 15000, 15000}, {"small.mp3", 100, 100},
        {"one.mp3", 1, 1},           {"empty.mp3", 0, -1},        {"missing.mp3", SIZE_MAX, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileSize != SIZE_MAX)
            _folder.write(std::string("rec/") + c.name, recording.substr(0, c.fileSize));
        ASSERT_TRUE(recorder->startRecord(c.name));
        CCmd_Data* buffer = recorder->createSendBuffer();
        if (c.expectedAudio < 0) {
            EXPECT_EQ(buffer, nullptr);
            continue;
        }
        ASSERT_NE(buffer, nullptr);
        const size_t n = static_cast<size_t>(c.expectedAudio);
        EXPECT_FALSE(buffer->isGrowable());
        EXPECT_EQ(buffer->getLen(), n + 8);
        EXPECT_EQ(buffer->getCurLen(), n + 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->getBuffer()) + 8, n),
                  recording.substr(0, n));
        buffer->resetRead();
        EXPECT_EQ(buffer->readDword(), 0u);
        EXPECT_EQ(buffer->readDword(), n);
    }
    // A folder under the current name is no recording.
    ASSERT_TRUE(recorder->startRecord(""));
    EXPECT_EQ(recorder->createSendBuffer(), nullptr);
}

TEST_F(AudioRecorderTest, ReceiveBuffersThatDoNotFit) {
    recorder->init("", _folder / "play");
    const struct {
        const char* name;
        std::string bytes;
        uint16_t start;
        uint16_t positionAfter;
    } cases[] = {
        {"empty buffer", "", 0, 0},
        {"a only partly there", std::string(3, '\1'), 0, 0},
        {"b missing", std::string(4, '\1'), 0, 4},
        {"length word missing", std::string(10, '\1'), 0, 8},
        {"length one more than what follows", layout(1, 2, 5, "abcd"), 0, 12},
        {"length word of 4 GB", layout(1, 2, 0xFFFFFFFF, "abcd"), 0, 12},
        {"words behind the position", "xx" + layout(1, 2, 3, "ab"), 2, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCmd_Data* buffer = received(c.bytes, c.start);
        EXPECT_FALSE(recorder->saveRecordFile(*buffer).has_value());
        EXPECT_EQ(buffer->getCurLen(), c.positionAfter);
    }
    EXPECT_TRUE(std::filesystem::is_empty(_folder / "play"));
}

TEST_F(AudioRecorderTest, SavedFileHoldsExactlyTheStatedBytes) {
    recorder->init("", _folder / "play");
    // Two records one after the other: the first one's length word alone tells where the second starts.
    const std::string bytes = "pre" + layout(-7, 70000, 3, "xyz") + layout(5, 6, 0, "") + "tail";
    CCmd_Data* buffer = received(bytes, 3);

    const auto first = recorder->saveRecordFile(*buffer);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->a, -7);
    EXPECT_EQ(first->b, 70000);
    EXPECT_TRUE(first->written);
    EXPECT_EQ(first->path.rfind(_folder.dir() + "play/audio", 0), 0u) << first->path;
    EXPECT_EQ(test_support::readFile(first->path), "xyz");
    EXPECT_EQ(buffer->getCurLen(), 3 + 15);

    const auto second = recorder->saveRecordFile(*buffer);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->a, 5);
    EXPECT_TRUE(second->written);
    EXPECT_TRUE(std::filesystem::exists(second->path));
    EXPECT_EQ(test_support::readFile(second->path), "");
    EXPECT_EQ(buffer->getCurLen(), 3 + 15 + 12);
}

// The 30 names are used in turn, whatever the folder; the count goes on across folders.
TEST_F(AudioRecorderTest, NumberedPlayFiles) {
    std::vector<std::string> names;
    for (int i = 0; i < 31; ++i) {
        recorder->init("", _folder.dir() + (i < 15 ? "one/" : "two/"));
        CCmd_Data* buffer = received(layout(i, 0, 1, std::string(1, static_cast<char>('A' + i % 26))));
        const auto saved = recorder->saveRecordFile(*buffer);
        ASSERT_TRUE(saved.has_value());
        names.push_back(saved->path.substr(saved->path.rfind('/') + 1));
        EXPECT_EQ(saved->path, _folder.dir() + (i < 15 ? "one/" : "two/") + names.back());
    }
    const int first = std::stoi(names[0].substr(5));
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(names[i], "audio" + std::to_string((first + i) % 30) + ".mp3") << i;
    }
    EXPECT_EQ(names[30], names[0]);
    EXPECT_EQ(AudioRecorder::playFileName(1), "audio1.mp3");
    EXPECT_EQ(AudioRecorder::playFileName(30), "audio0.mp3");
    EXPECT_EQ(AudioRecorder::playFileName(31), "audio1.mp3");
}

// A play file that cannot be opened, or that takes only part of the audio (here a link to a full
// device), is reported and never left in place of the received audio; the save still counts.
TEST_F(AudioRecorderTest, PlayFileThatCannotBeWritten) {
    recorder->init("", _folder / "play");
    const auto probe = recorder->saveRecordFile(*received(layout(0, 0, 2, "ok")));
    ASSERT_TRUE(probe.has_value());
    const int next = (std::stoi(probe->path.substr(probe->path.rfind("audio") + 5)) + 1) % 30;
    const std::string nextPath = _folder.dir() + "play/audio" + std::to_string(next) + ".mp3";
    ASSERT_EQ(::symlink("/dev/full", nextPath.c_str()), 0);

    const auto full = recorder->saveRecordFile(*received(layout(1, 2, 4, "abcd")));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->path, nextPath);
    EXPECT_FALSE(full->written);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nextPath)));

    // A play folder that does not exist: nothing is written; the next name is taken all the same.
    recorder->init("", _folder.dir() + "play/");
    std::filesystem::remove_all(_folder / "play");
    const auto missing = recorder->saveRecordFile(*received(layout(1, 2, 1, "z")));
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->written);
    EXPECT_EQ(missing->path, _folder.dir() + "play/audio" + std::to_string((next + 1) % 30) + ".mp3");
}

TEST_F(AudioRecorderTest, FinishCallbackGoesThroughTheAudioEngine) {
    using cocos2d::experimental::AudioEngine;
    std::vector<std::string> calls;
    AudioRecorder::setFinishCallBack(
        41, [&calls](int id, const std::string& path) { calls.push_back(std::to_string(id) + " " + path); });
    EXPECT_TRUE(AudioEngine::hasFinishCallback(41));
    AudioEngine::onAudioFinished(40, "other.mp3");
    AudioEngine::onAudioFinished(41, "done.mp3");
    AudioEngine::onAudioFinished(41, "again.mp3");  // called once only
    EXPECT_EQ(calls, std::vector<std::string>{"41 done.mp3"});

    AudioRecorder::setFinishCallBack(42, [&calls](int, const std::string&) { calls.push_back("42"); });
    AudioRecorder::setFinishCallBack(42, nullptr);  // an empty callback removes the one before
    AudioEngine::onAudioFinished(42, "x.mp3");
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
