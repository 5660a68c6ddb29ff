#include "DirectoryTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "FileDescriptor.h"
#include "base/FileUtils.h"

namespace {

// The names in the folder, read whole before anything is removed; false when it cannot be listed.
bool listFolder(int folderFd, std::vector<std::string>* names) {
    FileDescriptor listFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listFd.get() < 0) return false;
    DIR* listing = ::fdopendir(listFd.get());
    if (listing == nullptr) return false;
    listFd.release();  // the listing owns it now
    while (const dirent* entry = ::readdir(listing)) names->emplace_back(entry->d_name);
    ::closedir(listing);
    return true;
}

bool removeContentsAt(int folderFd, const std::string& shownPath) {
    std::vector<std::string> names;
    if (!listFolder(folderFd, &names)) return false;
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;  // dot-named entries go like any other
        const std::string joined = shownPath + "/" + name;
        if (joined.size() > kMaxWalkPath) continue;  // beyond what the walk names: left in place
        struct stat info;
        const bool isFolder =
            ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        if (isFolder) {
            FileDescriptor sub(enterFolder(folderFd, name.c_str()));
            if (sub.get() < 0) {
                std::printf("chdir failed: %s\n", joined.c_str());
            } else {
                removeContentsAt(sub.get(), joined);  // what stays there keeps the folder; that is all
            }
            std::printf("remove dir: %s\n", joined.c_str());
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folderFd, name.c_str(), 0);
            std::printf("remove file: %s\n", joined.c_str());
        }
    }
    return true;
}

// True when no entry of any kind, a symbolic link included, stands at the path: it is missing, or a
// level above it is no folder. A path that cannot be looked at (no search right above it) may hide one.
bool nothingStandsAt(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The path without trailing separators ("/" stays "/"), so that joined paths have one separator.
std::string withoutTrailingSlash(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

}  // namespace

bool makeDirectory(const std::string& path) {
    return cocos2d::FileUtils::getInstance()->createDirectory(path);
}

bool removeDirectoryContents(const std::string& path) {
    const std::string folder = withoutTrailingSlash(path);
    FileDescriptor folderFd(enterFolder(AT_FDCWD, folder.c_str()));
    if (folderFd.get() < 0) {
        std::printf("chdir failed: %s\n", path.c_str());
        return true;
    }
    return removeContentsAt(folderFd.get(), folder);
}

bool removeDirectoryTree(const std::string& path) {
    if (!removeDirectoryContents(path)) return false;
    const std::string folder = withoutTrailingSlash(path);
    ::rmdir(folder.c_str());  // stays when something inside stayed
    // The answer is what is there now, whatever the walk met on its way: the folder gone, or never there.
    return nothingStandsAt(folder);
}
