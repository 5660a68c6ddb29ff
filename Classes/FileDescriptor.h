#pragma once

// An open file descriptor that closes itself, and the step into a folder, for the services that walk
// folders through descriptors (openat and its kin) instead of by path.

#include <fcntl.h>
#include <unistd.h>

#include <utility>

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : _fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }

    /// The descriptor; below 0 when none is held.
    int get() const { return _fd; }
    /// Gives up the descriptor without closing it.
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

/// Enters folder `name` inside the folder `parentFd` (AT_FDCWD: the working directory): a handle that
/// names it without reading it (like a working directory, it needs only the search right), for the
/// *at calls. Never through a symbolic link in the last step. Below 0 when it cannot.
inline int enterFolder(int parentFd, const char* name) {
    return ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
