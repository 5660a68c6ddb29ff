#include "AudioRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "CCmd_Data.h"
#include "audio/AudioEngine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace {

const char kNotInitialised[] = " do not init AudioRecorder ";
const char kDefaultFolderEnd = '/';

/// `folder` with "/" appended when it does not end with one (a trailing backslash is not recognised).
std::string asFolder(const std::string& folder) {
    if (!folder.empty() && folder.back() == kDefaultFolderEnd) return folder;
    return folder + kDefaultFolderEnd;
}

/// A non-empty `text` becomes `folder`; then the folder held is created when it does not exist.
void takeFolder(std::string& folder, const std::string& text) {
    if (!text.empty()) folder = asFolder(text);
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isDirectoryExist(folder)) (void)files->createDirectory(folder);
}

/// Writes `length` bytes to a new file at `path`, replacing what was there. False when the file could
/// not be opened or not be written whole.
bool writeWholeFile(const std::string& path, const uint8_t* bytes, size_t length) {
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    if (file == nullptr) return false;
    const bool wrote = length == 0 || std::fwrite(bytes, 1, length, file) == length;
    return std::fclose(file) == 0 && wrote;
}

}  // namespace

AudioRecorder* AudioRecorder::s_instance = nullptr;
int32_t AudioRecorder::s_nPlayFileCount = 0;

AudioRecorder::AudioRecorder() {
    const std::string writable = cocos2d::FileUtils::getInstance()->getWritablePath();
    m_strRecordDir = writable;
    m_strPlayDir = writable;
}

AudioRecorder* AudioRecorder::getInstance() {
    if (s_instance == nullptr) s_instance = new AudioRecorder();
    return s_instance;
}

void AudioRecorder::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void AudioRecorder::init(const std::string& recordDir, const std::string& playDir) {
    m_bInit = true;
    takeFolder(m_strRecordDir, recordDir);
    takeFolder(m_strPlayDir, playDir);
}

bool AudioRecorder::checkInit() const {
    if (!m_bInit) cocos2d::log("%s", kNotInitialised);
    return m_bInit;
}

bool AudioRecorder::startRecord(const std::string& fileName) {
    if (!checkInit()) return false;
    m_strRecordFile = fileName;
    return true;
}

bool AudioRecorder::endRecord() const {
    return checkInit();
}

bool AudioRecorder::cancelRecord() const {
    return checkInit();
}

cocos2d::CCmd_Data* AudioRecorder::createSendBuffer() const {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string path = m_strRecordDir + m_strRecordFile;
    if (!files->isFileExist(path)) return nullptr;
    ssize_t size = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> data(files->getFileData(path, "rb", &size),
                                                              &std::free);
    if (data == nullptr || size <= 0) return nullptr;

    const uint32_t n =
        static_cast<uint64_t>(size) > AUDIO_SEND_LIMIT ? AUDIO_SEND_LIMIT : static_cast<uint32_t>(size);
    cocos2d::CCmd_Data* buffer = cocos2d::CCmd_Data::create(static_cast<uint16_t>(n + 8));
    buffer->pushDword(0);
    buffer->pushDword(n);
    buffer->pushData(data.get(), n);
    return buffer;
}

std::string AudioRecorder::playFileName(int32_t count) {
    return cocos2d::StringUtils::format("audio%d.mp3", count % AUDIO_PLAY_FILE_SLOTS);
}

std::optional<AudioRecorder::SavedAudio> AudioRecorder::saveRecordFile(cocos2d::CCmd_Data& buffer) {
    const std::optional<int32_t> a = buffer.readInt();
    if (!a) return std::nullopt;
    const std::optional<int32_t> b = buffer.readInt();
    if (!b) return std::nullopt;
    const std::optional<uint32_t> length = buffer.readDword();
    if (!length) return std::nullopt;
    const uint16_t position = buffer.getCurLen();
    if (*length > static_cast<uint32_t>(buffer.getLen() - position)) return std::nullopt;

    // The count never overflows: after the largest value it starts again at the first slot.
    s_nPlayFileCount = s_nPlayFileCount == std::numeric_limits<int32_t>::max() ? 1 : s_nPlayFileCount + 1;
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string path = files->getSuitableFOpen(m_strPlayDir + playFileName(s_nPlayFileCount));

    const bool written = writeWholeFile(path, buffer.getBuffer() + position, *length);
    if (!written) {
        // Neither an older recording under this name nor a cut copy may pass for this one.
        std::remove(path.c_str());
        cocos2d::log("AudioRecorder: cannot write %s", path.c_str());
    }
    buffer.pushData(nullptr, *length);  // moves the position past the audio bytes
    return SavedAudio{*a, *b, path, written};
}

void AudioRecorder::setFinishCallBack(int audioId, std::function<void(int, const std::string&)> callback) {
    cocos2d::experimental::AudioEngine::setFinishCallback(audioId, callback);
}
