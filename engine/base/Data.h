#pragma once

#include <sys/types.h>

namespace cocos2d {

/// An owned block of bytes (a file's contents, for instance).
///
/// The block is allocated with malloc, so a buffer taken out with `takeBuffer` is released with
/// `free`, and `fastSet` adopts a malloc'd buffer. Copying copies the bytes; moving moves the
/// buffer. Not thread-safe as an object, but any thread may own one.
class Data {
public:
    /// An empty block, for functions that answer "no data" by reference.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    /// Replaces the content with a copy of `size` bytes at `bytes`; a null pointer or a size of 0 or
    /// less leaves the block empty. False when the memory cannot be allocated (the block is then empty).
    bool copy(const unsigned char* bytes, ssize_t size);
    /// Adopts `bytes` (allocated with malloc, `size` bytes long) without copying; frees the old block.
    /// A null pointer or a size of 0 or less frees `bytes` and leaves the block empty.
    void fastSet(unsigned char* bytes, ssize_t size);
    /// Frees the content.
    void clear();
    /// True when the block holds no bytes (never set, cleared, or of size 0).
    bool isNull() const { return _bytes == nullptr || _size <= 0; }
    /// Hands the buffer to the caller (who frees it with `free`) and leaves the block empty.
    /// `size`, when given, receives the buffer's length.
    unsigned char* takeBuffer(ssize_t* size);

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace cocos2d
