#pragma once

// An open file descriptor that closes itself: for the services that walk folders through descriptors
// (openat and its kin) instead of by path.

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
