#include "UnZipAsset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "WorkerSupport.h"
#include "base/FileUtils.h"
#include "quorlink/CMessage.h"
#include "quorlink/IQuorlink.h"
#include "zip/ZipReader.h"

namespace cocos2d {

namespace {

// The name buffer of one entry: 259 bytes of name and the terminating zero.
constexpr unsigned long kNameBufferSize = 260;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// True for a name that stays inside the destination folder: relative, and no ".." component. Both
// separators count, since archives made on Windows may use either and the program runs there too.
bool isSafeEntryName(const std::string& name) {
    if (!name.empty() && isSeparator(name[0])) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive ("C:...")
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

enum class EntryOutcome {
    Done,     // unpacked, or skipped without changing the result
    Failed,   // not (fully) unpacked; the result becomes false and the unpacking goes on
    Stopped,  // a file cannot be created: the unpacking stops with false
};

// Copies the open entry into `file` in pieces of at most UNZIP_CHUNK_SIZE. The copy ends at the
// first piece that reads short or fails, or that cannot be written whole; only bytes read are written.
bool copyEntry(unzFile zip, FILE* file, uint64_t size) {
    uint64_t written = 0;
    while (written < size) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(size - written, UNZIP_CHUNK_SIZE));
        std::unique_ptr<unsigned char, decltype(&std::free)> piece(
            static_cast<unsigned char*>(std::malloc(length)), &std::free);
        if (!piece) return false;
        const int read = unzReadCurrentFile(zip, piece.get(), static_cast<unsigned int>(length));
        if (read <= 0) return false;
        const auto count = static_cast<size_t>(read);
        if (std::fwrite(piece.get(), 1, count, file) != count) return false;
        written += count;
        if (count < length) return false;
    }
    return true;
}

// One entry that is open for reading.
EntryOutcome unpackCurrentEntry(unzFile zip, const std::string& destFolder) {
    unz_file_info info{};
    char name[kNameBufferSize] = {};
    if (cocos2d::unzGetCurrentFileInfo(zip, &info, name, kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return EntryOutcome::Failed;
    }
    // A name that does not fit the buffer would arrive cut (and unterminated): refuse it.
    if (info.size_filename >= kNameBufferSize) return EntryOutcome::Failed;
    const std::string entryName(name);
    if (!isSafeEntryName(entryName)) return EntryOutcome::Failed;

    FileUtils* files = FileUtils::getInstance();
    std::string path = destFolder + entryName;
    if (!path.empty() && path.back() == '/') {
        files->createDirectory(path);
        return EntryOutcome::Done;
    }
    path = files->getSuitableFOpen(path);
    // An existing file is replaced by a new one instead of being truncated: a link at the name is
    // replaced rather than written through (nothing lands outside the folder), and file systems that
    // flush truncated files when they are closed (ext4) do not do so for every entry.
    files->removeFile(path);
    // Opening is also the creation test: a file that cannot be made here stops the whole unpacking.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return EntryOutcome::Stopped;
    const bool copied = copyEntry(zip, file, info.uncompressed_size);
    const bool closed = std::fclose(file) == 0;
    return copied && closed ? EntryOutcome::Done : EntryOutcome::Failed;
}

}  // namespace

bool unzipArchiveToFolder(const std::string& zipPath, const std::string& destFolder) {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(zipPath)) return false;
    ssize_t size = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> data(files->getFileData(zipPath, "rb", &size),
                                                              &std::free);
    if (!data || size <= 0) return false;
    unzFile zip = unzOpenBuffer(data.get(), static_cast<unsigned long>(size));
    if (zip == nullptr) return false;

    std::string folder = destFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';

    bool result = true;
    int code = unzGoToFirstFile(zip);
    while (code == UNZ_OK) {
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            const EntryOutcome outcome = unpackCurrentEntry(zip, folder);
            // The check sum is tested once the whole entry has been read.
            const int closeCode = unzCloseCurrentFile(zip);
            if (outcome == EntryOutcome::Stopped) {
                unzClose(zip);
                return false;
            }
            if (outcome == EntryOutcome::Failed || closeCode == UNZ_CRCERROR) result = false;
        } else {
            unzCloseCurrentFile(zip);  // an entry that cannot be opened is skipped
        }
        code = unzGoToNextFile(zip);
    }
    unzClose(zip);
    return code == UNZ_END_OF_LIST_OF_FILE ? result : false;
}

CUnZipAsset::CUnZipAsset(const std::string& zipPath, const std::string& destFolder, int32_t handler)
    : m_strDestFolder(destFolder), m_strZipPath(zipPath), m_nHandlerRef(handler) {}

CUnZipAsset::~CUnZipAsset() = default;

void CUnZipAsset::create(const std::string& zipPath, const std::string& destFolder, int32_t handler) {
    auto* asset = new CUnZipAsset(zipPath, destFolder, handler);
    asset->autorelease();
    asset->retain();  // the worker's reference
    if (!startDetachedWorker([asset] { asset->run(); })) {
        asset->postResult(false);
        releaseOnMainThread(asset);
    }
}

void CUnZipAsset::run() {
    bool success = false;
    if (FileUtils::getInstance()->createDirectory(m_strDestFolder)) {
        success = unzipArchiveToFolder(m_strZipPath, m_strDestFolder);
    }
    postResult(success);
    releaseOnMainThread(this);
}

void CUnZipAsset::postResult(bool success) {
    if (m_nHandlerRef == 0) return;
    if (IQuorlink* service = GetQuorlink()) {
        service->HandleMessage(MSG_KIND_UNZIP, m_nHandlerRef, success ? 1 : 0, 0, nullptr, 0);
    }
}

}  // namespace cocos2d
