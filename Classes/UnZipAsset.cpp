#include "UnZipAsset.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FileDescriptor.h"
#include "WorkerSupport.h"
#include "base/FileUtils.h"
#include "base/Log.h"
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
    Stopped,  // a file or folder cannot be created: the unpacking stops with false
};

// Copies the open entry into `file` in pieces of at most UNZIP_CHUNK_SIZE. The copy ends at the
// first piece that reads short or fails, or that cannot be written whole; only bytes read are written.
// It never asks for more than the entry's declared size, and the reader hands out no more than that
// either: data longer than declared is cut there, and fails the entry's check sum.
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

// The "/"-separated components of a path inside the destination, without empty and "." ones.
std::vector<std::string> nameComponents(const std::string& name) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string component = name.substr(start, end - start);
        if (!component.empty() && component != ".") components.push_back(component);
        start = end + 1;
    }
    return components;
}

enum class FolderWalk {
    Open,     // every level entered
    Missing,  // a level cannot be made or entered (a file stands there, no permission, a full disk)
    Link,     // a level is a symbolic link
};

// Enters the folders `levels` one below the other from `destFd`, making the missing ones, and never
// through a symbolic link: each level is opened by its handle inside the one above, so a link anywhere
// below the destination folder stops the walk, whoever placed it and whenever.
FolderWalk enterFolders(int destFd, const std::vector<std::string>& levels, FileDescriptor* folder) {
    *folder = FileDescriptor(::fcntl(destFd, F_DUPFD_CLOEXEC, 0));
    if (folder->get() < 0) return FolderWalk::Missing;
    for (const std::string& level : levels) {
        FileDescriptor next(enterFolder(folder->get(), level.c_str()));
        if (next.get() < 0 && errno == ENOENT) {
            ::mkdirat(folder->get(), level.c_str(), 0777);  // made meanwhile by another unpacking is fine
            next = FileDescriptor(enterFolder(folder->get(), level.c_str()));
        }
        if (next.get() < 0) {
            struct stat info;
            const bool link = ::fstatat(folder->get(), level.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(info.st_mode);
            return link ? FolderWalk::Link : FolderWalk::Missing;
        }
        *folder = std::move(next);
    }
    return FolderWalk::Open;
}

// The beginning of the name a file is written under until it is whole (or as whole as its entry
// reads): a hidden name, so that a file manager showing the folder meanwhile does not list it.
constexpr char kTemporaryPrefix[] = ".velmora-unzip-";
// How many fresh random names are tried when the one drawn is taken already.
constexpr int kTemporaryAttempts = 16;

// A temporary file's name: the prefix and 64 random bits in hex.
struct TemporaryName {
    char text[sizeof kTemporaryPrefix + 16];
};

// Makes `name` in the folder `folderFd` as a new file: the descriptor, or below 0 (errno EEXIST when
// something stands at the name). It never opens anything that exists.
int createNewFile(int folderFd, const char* name) {
    return ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Makes a new file of its own under a fresh temporary name in the folder `folderFd`: the descriptor,
// with the name in `name`, or below 0 when no file can be made there. The creation never opens anything
// that exists, so nothing that stands at the name (a link planted there included) is written through.
int createTemporaryFile(int folderFd, TemporaryName* name) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // Bits nobody can guess ahead, so nobody can plant anything at the name before it is made.
        uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) return -1;
        std::snprintf(name->text, sizeof name->text, "%s%016" PRIx64, kTemporaryPrefix, bits);
        const int fd = createNewFile(folderFd, name->text);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// One entry that is open for reading, unpacked below the destination folder's handle `destFd`.
EntryOutcome unpackCurrentEntry(unzFile zip, int destFd) {
    unz_file_info info{};
    char name[kNameBufferSize] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return EntryOutcome::Failed;
    }
    // A name that does not fit the buffer would arrive cut (and unterminated): refuse it.
    if (info.size_filename >= kNameBufferSize) return EntryOutcome::Failed;
    const std::string entryName(name);
    if (!isSafeEntryName(entryName)) return EntryOutcome::Failed;

    // The folders above the entry, and its own name: none for a folder entry (ending in "/").
    const size_t slash = entryName.rfind('/');
    const std::vector<std::string> levels =
        nameComponents(slash == std::string::npos ? std::string() : entryName.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
    const bool isFolder = leaf.empty();

    FileDescriptor folder;
    const FolderWalk walk = enterFolders(destFd, levels, &folder);
    if (walk == FolderWalk::Link) {
        log("unzip: %s is not unpacked, a symbolic link stands on its path", entryName.c_str());
        return EntryOutcome::Failed;
    }
    // A folder that cannot be made (a file stands at its name or above it, no permission, a full disk)
    // stops the whole unpacking, whether a folder entry names it or a file needs it; so does a file that
    // cannot be made itself, below.
    if (walk == FolderWalk::Missing) return EntryOutcome::Stopped;
    // A folder entry is done once its folder is there, made now or standing there already.
    if (isFolder) return EntryOutcome::Done;

    // The file is always a new one of its own, never one that stood at the name, so nothing planted
    // there (a symbolic or hard link) is written through: made at the name, else made there after what
    // stands there is removed. When another unpacking writing the same entry into the same folder takes
    // the name again in between, it is written under a temporary name and renamed over the entry's
    // name: a rename replaces whatever stands there whole and never finds the name taken, so no
    // unpacking fails for another, and the last one stands.
    FileDescriptor fd(createNewFile(folder.get(), leaf.c_str()));
    if (fd.get() < 0 && errno == EEXIST) {
        ::unlinkat(folder.get(), leaf.c_str(), 0);
        fd = FileDescriptor(createNewFile(folder.get(), leaf.c_str()));
    }
    TemporaryName temporary{};
    const bool viaTemporary = fd.get() < 0 && errno == EEXIST;
    if (viaTemporary) fd = FileDescriptor(createTemporaryFile(folder.get(), &temporary));
    if (fd.get() < 0) return EntryOutcome::Stopped;
    FILE* file = ::fdopen(fd.get(), "wb");
    if (file == nullptr) {
        if (viaTemporary) ::unlinkat(folder.get(), temporary.text, 0);
        return EntryOutcome::Stopped;
    }
    fd.release();  // the stream owns it now
    const bool copied = copyEntry(zip, file, info.uncompressed_size);
    const bool closed = std::fclose(file) == 0;
    // What was copied takes the entry's name even when the copy failed: the bytes read stay, as a file
    // written in place keeps them. A folder at the name makes the rename fail (EISDIR).
    if (viaTemporary && ::renameat(folder.get(), temporary.text, folder.get(), leaf.c_str()) != 0) {
        ::unlinkat(folder.get(), temporary.text, 0);
        return EntryOutcome::Stopped;
    }
    return copied && closed ? EntryOutcome::Done : EntryOutcome::Failed;
}

// Names on the console the entry that is open, of a kind the reader never reads (unzOpenCurrentFile
// gave UNZ_NOTREAD), and why it is left out: encrypted, or compressed with another method than stored
// or deflate. Only its directory record is read for that, none of its bytes. A name too long for the
// name buffer is shown cut, followed by "...".
void logUnreadEntry(unzFile zip) {
    unz_file_info info{};
    char name[kNameBufferSize] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK) return;
    const bool cut = info.size_filename >= kNameBufferSize;
    const std::string shown = cut ? std::string(name, kNameBufferSize - 1) + "..." : std::string(name);
    if (info.encrypted) {
        log("unzip: %s is not unpacked, it is encrypted", shown.c_str());
    } else {
        log("unzip: %s is not unpacked, it is compressed with method %" PRIu64, shown.c_str(),
            info.compression_method);
    }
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
    // The destination folder itself is the caller's choice, a link to elsewhere included; everything
    // below it is reached through this handle.
    const FileDescriptor destFd(
        ::open(files->getSuitableFOpen(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (destFd.get() < 0) {
        unzClose(zip);
        return false;
    }

    bool result = true;
    int code = unzGoToFirstFile(zip);
    while (code == UNZ_OK) {
        const int openCode = unzOpenCurrentFile(zip);
        if (openCode == UNZ_OK) {
            const EntryOutcome outcome = unpackCurrentEntry(zip, destFd.get());
            // The check sum is tested once the whole entry has been read.
            const int closeCode = unzCloseCurrentFile(zip);
            if (outcome == EntryOutcome::Stopped) {
                unzClose(zip);
                return false;
            }
            if (outcome == EntryOutcome::Failed || closeCode == UNZ_CRCERROR) result = false;
        } else {
            // Entries of another method and encrypted ones are left out, named on the console: the
            // caller must not take the archive for unpacked while files are missing. A damaged one,
            // whose local header is missing or not where its record says, fails the unpacking like a
            // wrong check sum.
            if (openCode == UNZ_NOTREAD) logUnreadEntry(zip);
            unzCloseCurrentFile(zip);
            result = false;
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
