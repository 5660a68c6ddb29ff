/*
 * Manages one malloc'd buffer and its length: copies allocate a fresh block, moves take the
 * pointer and zero the source, and clear frees and zeroes.
 */
#include "base/Data.h"

#include <cstdlib>
#include <cstring>

namespace cocos2d {

const Data Data::Null;

Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    // Self-assignment is skipped, leaving the bytes untouched.
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

bool Data::copy(const unsigned char* bytes, ssize_t size) {
    if (bytes == nullptr || size <= 0) {
        clear();
        return true;
    }
    // The new block is filled before the old one is freed, so copying from inside the current
    // buffer still reads valid bytes.
    auto* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) {
        clear();
        return false;
    }
    std::memcpy(fresh, bytes, static_cast<size_t>(size));
    clear();
    _bytes = fresh;
    _size = size;
    return true;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    if (bytes != nullptr && bytes == _bytes) {  // adopting our own buffer again: only the size changes
        if (size > 0)
            _size = size;
        else
            clear();
        return;
    }
    // The old block goes first, so a failed adoption below leaves the block empty.
    clear();
    if (bytes == nullptr || size <= 0) {
        // free(nullptr) does nothing, so this covers both a null pointer and a buffer of size 0 or
        // less, which is freed rather than kept.
        std::free(bytes);
        return;
    }
    _bytes = bytes;
    _size = size;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
    unsigned char* buffer = _bytes;
    // The caller now owns the buffer; this block will no longer free it.
    if (size) *size = _size;
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

}  // namespace cocos2d
