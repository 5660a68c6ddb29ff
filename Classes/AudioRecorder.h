#pragma once

// The scripts' handle on recorded speech: one process-wide object that keeps a record folder, a play
// folder and the name of the current recording. It captures no sound itself. It packs the recording
// into a command buffer for a server and saves audio received in a command buffer into numbered files
// of the play folder.
//
// Audio send buffer (made by createSendBuffer; little-endian):
//
//     | 0: u32 0 | 4: u32 n (<= AUDIO_SEND_LIMIT) | 8: the first n bytes of the recording |
//
// Audio receive buffer (read by saveRecordFile from the buffer's position; little-endian):
//
//     | +0: i32 a | +4: i32 b | +8: u32 length | +12: length audio bytes |
//
// a and b have no meaning here: they pass unchanged to whoever asked for the save.
//
// Saved files are named "audio%d.mp3" after a process-wide count modulo AUDIO_PLAY_FILE_SLOTS, so the
// 30 names are reused in turn (audio1.mp3 ... audio29.mp3, audio0.mp3, audio1.mp3 ...).
//
// Not reference-counted: the instance is made by the first getInstance and lives until the process
// ends (destroyInstance exists for tests). Knows nothing of scripts (see LuaAudioRecorder.h). Main
// thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cocos2d {
class CCmd_Data;
}

class AudioRecorder {
public:
    /// Bytes of a recording that go into a send buffer.
    static constexpr uint32_t AUDIO_SEND_LIMIT = 15000;
    /// Distinct names of saved files.
    static constexpr int AUDIO_PLAY_FILE_SLOTS = 30;

    /// The single instance, created on first use with both folders set to the engine's writable path.
    static AudioRecorder* getInstance();
    /// Deletes the instance; the next getInstance makes a new one.
    static void destroyInstance();
    /// The instance when it exists, without creating it.
    static AudioRecorder* existingInstance() { return s_instance; }

    /// Marks the recorder initialised (whatever follows), then for each folder: a non-empty text
    /// becomes the folder, with "/" appended when it does not end with one; the folder held (new or
    /// old) is created when it does not exist (the outcome is not checked).
    void init(const std::string& recordDir, const std::string& playDir);

    /// The name of the current recording, relative to the record folder. False (after logging " do not
    /// init AudioRecorder ") and no change before init.
    bool startRecord(const std::string& fileName);
    /// Only check that init happened (logging " do not init AudioRecorder " when not); false when not.
    bool endRecord() const;
    bool cancelRecord() const;

    /// A new autoreleased fixed buffer holding the send layout of the file record folder + current
    /// name, at most AUDIO_SEND_LIMIT audio bytes (the rest of a longer file is left out); its position
    /// stands at its end. Null when no such file exists or it is empty.
    cocos2d::CCmd_Data* createSendBuffer() const;

    /// What a save hands on: the two words of the buffer and the full path of the saved file.
    struct SavedAudio {
        int32_t a;
        int32_t b;
        std::string path;
        bool written;  // whether the file now holds exactly the received bytes
    };

    /// Reads the receive layout at the buffer's position. When the three words do not fit, or the
    /// length word claims more bytes than the buffer holds, returns nothing (the position stays after
    /// the words that were read). Otherwise counts the save, writes the audio bytes to the next
    /// numbered file of the play folder, moves the position past them and returns what the caller hands
    /// on. A file that cannot be written completely is logged and removed, so that its name never
    /// offers an older recording or a cut one in place of this one; `written` is then false.
    /// Works whether or not init happened.
    std::optional<SavedAudio> saveRecordFile(cocos2d::CCmd_Data& buffer);

    /// Asks the audio engine to call `callback` (audio id, file path) when the audio `audioId` finishes.
    /// An empty callback removes one set before. The recorder keeps no record of it.
    static void setFinishCallBack(int audioId, std::function<void(int, const std::string&)> callback);

    const std::string& recordDir() const { return m_strRecordDir; }
    const std::string& playDir() const { return m_strPlayDir; }
    const std::string& recordFile() const { return m_strRecordFile; }
    bool isInitialized() const { return m_bInit; }

    /// The name of the file of the n-th save of the process ("audio%d.mp3" with n modulo the slots).
    static std::string playFileName(int32_t count);

private:
    AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    bool checkInit() const;

    std::string m_strRecordDir;   // folder of recordings, ends with "/"
    std::string m_strPlayDir;     // folder of saved received audio, ends with "/"
    std::string m_strRecordFile;  // current recording, relative to m_strRecordDir
    bool m_bInit = false;         // set by init, never cleared

    static AudioRecorder* s_instance;  // null until the first getInstance
    static int32_t s_nPlayFileCount;   // saves of this process; never reset or stored
};
