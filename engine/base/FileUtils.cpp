#include "base/FileUtils.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "base/Log.h"
#include "base/Plist.h"

namespace cocos2d {

namespace {

// The largest file the whole-file reads take: their sizes are signed (Data, getFileData).
constexpr size_t kMaxFileSize = static_cast<size_t>(std::numeric_limits<ssize_t>::max());

std::string withTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

std::string programFolder() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool statPath(const std::string& path, struct stat* st) {
    return !path.empty() && ::stat(path.c_str(), st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return statPath(path, &st) && !S_ISDIR(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st;
    return statPath(path, &st) && S_ISDIR(st.st_mode);
}

// Reads a whole regular file into a malloc'd buffer. Missing when nothing exists at the path;
// Unreadable, with errno telling why, when something is there that cannot be read whole.
// Devices, pipes and sockets are refused: "/dev/zero" or a FIFO would never end or never answer. So is a
// file whose size the callers' signed sizes cannot hold.
FileUtils::ReadStatus readWholeFile(const std::string& path, unsigned char** bytes, size_t* size) {
    using Status = FileUtils::ReadStatus;
    *bytes = nullptr;
    *size = 0;
    if (path.empty()) {
        errno = ENOENT;
        return Status::Missing;
    }
    // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? Status::Missing : Status::Unreadable;
    // Closes the file and frees the buffer, keeping the errno that tells why the read failed.
    auto fail = [fd](unsigned char* buffer, int error) {
        ::close(fd);
        std::free(buffer);
        errno = error;
        return Status::Unreadable;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(nullptr, errno);
    if (S_ISDIR(st.st_mode)) return fail(nullptr, EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(nullptr, EINVAL);
    if (st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > static_cast<uintmax_t>(kMaxFileSize))
        return fail(nullptr, EFBIG);
    // The size is a hint only: the file may change while it is read, and some files report 0.
    size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 4096;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) return fail(nullptr, ENOMEM);
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            // The buffer is full: a small read tells whether the file ends here, so that a file of the
            // size it reported is never given a buffer twice its size.
            unsigned char probe[4096];
            const ssize_t more = ::read(fd, probe, sizeof probe);
            if (more < 0) {
                if (errno == EINTR) continue;
                return fail(buffer, errno);
            }
            if (more == 0) break;
            // A file that grows while it is read is taken up to the largest size a caller can hold.
            if (capacity > kMaxFileSize / 2) return fail(buffer, EFBIG);
            const size_t larger = capacity + std::max(capacity, sizeof probe);
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, larger));
            if (grown == nullptr) return fail(buffer, ENOMEM);
            buffer = grown;
            capacity = larger;
            std::memcpy(buffer + used, probe, static_cast<size_t>(more));
            used += static_cast<size_t>(more);
            continue;
        }
        const ssize_t n = ::read(fd, buffer + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(buffer, errno);
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    *bytes = buffer;
    *size = used;
    return Status::Read;
}

// Writes `size` bytes to a fresh file beside `path`, then renames it over `path`, so that a failed
// write never leaves a half-written target. The new file gets the usual 0666 & ~umask permissions.
bool writeWholeFile(const std::string& path, const void* bytes, size_t size) {
    if (path.empty() || path.back() == '/') return false;
    static std::atomic<unsigned long> counter{0};
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" +
                             std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + "_" +
                             std::to_string(++counter);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

int removeEntry(const char* path, const struct stat* /*st*/, int typeflag, struct FTW* /*ftw*/) {
    const int rc = (typeflag == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    return rc == 0 ? 0 : -1;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    // Never destroyed: detached workers may still call it while the process exits.
    static FileUtils* const instance = new FileUtils();
    return instance;
}

FileUtils::FileUtils() {
    const std::string folder = programFolder();
    _paths.root = folder;
    _paths.writablePath = folder;
}

FileUtils::Paths FileUtils::snapshot() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _paths;
}

// --- Paths ---------------------------------------------------------------------------------------------

std::string FileUtils::getDefaultResourceRootPath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _paths.root;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _paths.root = withTrailingSlash(path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> cleaned;
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        const std::string s = withTrailingSlash(p);
        if (std::find(cleaned.begin(), cleaned.end(), s) == cleaned.end()) cleaned.push_back(s);
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _paths.searchPaths.swap(cleaned);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    const std::string s = withTrailingSlash(path);
    std::lock_guard<std::mutex> lock(_mutex);
    auto& list = _paths.searchPaths;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    if (front)
        list.insert(list.begin(), s);
    else
        list.push_back(s);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _paths.searchPaths;
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _paths.writablePath;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _paths.writablePath = withTrailingSlash(path);
}

void FileUtils::setPopupNotify(bool notify) {
    std::lock_guard<std::mutex> lock(_mutex);
    _paths.popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _paths.popupNotify;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const {
    return filenameUtf8;
}

// Finds `filename` under the search paths, then the root. `kind`: 0 anything, 1 file, 2 folder.
std::string FileUtils::resolve(const std::string& filename, int kind) const {
    if (filename.empty()) return std::string();
    auto matches = [kind](const std::string& path) {
        struct stat st;
        if (!statPath(path, &st)) return false;
        if (kind == 1) return !S_ISDIR(st.st_mode);
        if (kind == 2) return S_ISDIR(st.st_mode);
        return true;
    };
    if (isAbsolutePath(filename)) return matches(filename) ? filename : std::string();
    const Paths paths = snapshot();
    for (const std::string& dir : paths.searchPaths) {
        const std::string base = isAbsolutePath(dir) ? dir : paths.root + dir;
        const std::string candidate = base + filename;
        if (matches(candidate)) return candidate;
    }
    const std::string candidate = paths.root + filename;
    if (matches(candidate)) return candidate;
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return filename;
    std::string found = resolve(filename, 0);
    if (found.empty() && isPopupNotify()) log("fullPathForFilename: file not found: %s", filename.c_str());
    return found;
}

// --- Queries -------------------------------------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const {
    return !resolve(filename, 1).empty();
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    return !resolve(dirPath, 2).empty();
}

long FileUtils::getFileSize(const std::string& filepath) const {
    const std::string path = resolve(filepath, 1);
    struct stat st;
    if (!statPath(path, &st) || S_ISDIR(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}

// --- Folders and files ---------------------------------------------------------------------------------

bool FileUtils::createDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    if (isFolder(dirPath)) return true;
    // Make each level in turn; a level made meanwhile by another thread counts as made.
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dirPath.find('/', pos + 1);
        const std::string level = dirPath.substr(0, pos);
        if (level.empty() || level.back() == '/') continue;  // "a//b" and the root "/"
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (!isFolder(level)) {  // a file stands where a folder should be
            errno = ENOTDIR;
            return false;
        }
    }
    return isFolder(dirPath);
}

bool FileUtils::removeDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    struct stat st;
    if (::lstat(dirPath.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    // Depth first, physical: entries are removed before their folder, links are never followed.
    ::nftw(dirPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ::lstat(dirPath.c_str(), &st) != 0;
}

bool FileUtils::removeFile(const std::string& filepath) const {
    struct stat st;
    if (filepath.empty() || ::lstat(filepath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& name) const {
    const std::string dir = withTrailingSlash(path);
    return renameFile(dir + oldname, dir + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) const {
    if (oldfullpath.empty() || newfullpath.empty()) return false;
    if (!isRegularFile(oldfullpath)) return false;
    return ::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

// --- Whole-file reads ----------------------------------------------------------------------------------

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data data;
    unsigned char* bytes = nullptr;
    size_t size = 0;
    if (readWholeFile(fullPathForFilename(filename), &bytes, &size) == ReadStatus::Read)
        data.fastSet(bytes, static_cast<ssize_t>(size));  // frees the buffer when empty
    return data;
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/,
                                      ssize_t* size) const {
    unsigned char* bytes = nullptr;
    size_t length = 0;
    if (size) *size = 0;
    if (readWholeFile(fullPathForFilename(filename), &bytes, &length) != ReadStatus::Read) return nullptr;
    if (length == 0) {
        std::free(bytes);
        return nullptr;
    }
    if (size) *size = static_cast<ssize_t>(length);
    return bytes;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    ReadStatus status;
    return getStringFromFile(filename, &status);
}

std::string FileUtils::getStringFromFile(const std::string& filename, ReadStatus* status) const {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    *status = readWholeFile(fullPathForFilename(filename), &bytes, &size);
    if (*status != ReadStatus::Read) return std::string();
    std::string text(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return text;
}

// --- Whole-file writes -----------------------------------------------------------------------------------

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeWholeFile(fullPath, text.data(), text.size());
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    return writeWholeFile(fullPath, data.getBytes(), data.isNull() ? 0 : static_cast<size_t>(data.getSize()));
}

// --- Property lists ----------------------------------------------------------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    ValueMap map;
    const std::string path = fullPathForFilename(filename);
    unsigned char* bytes = nullptr;
    size_t size = 0;
    if (readWholeFile(path, &bytes, &size) != ReadStatus::Read) return map;
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    if (!plist::parseDictionary(text, &map)) {
        log("getValueMapFromFile: not a property list of a dictionary: %s", path.c_str());
        map.clear();
    }
    return map;
}

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath) const {
    return writeStringToFile(plist::writeDictionary(dict), fullPath);
}

}  // namespace cocos2d
