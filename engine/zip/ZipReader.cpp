#include "zip/ZipReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace cocos2d {

namespace {

// The in-memory stream minizip reads through: the caller's bytes and a read position. It is made by
// unzOpenBuffer and freed by minizip's close of the stream (unzClose, or a failed open).
struct MemoryStream {
    const unsigned char* data;
    uint64_t size;
    uint64_t position;
};

voidpf ZCALLBACK openMemory(voidpf /*opaque*/, const void* stream, int mode) {
    // The "file name" minizip passes through is the stream itself; it is read-only.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
    return const_cast<void*>(stream);
}

uLong ZCALLBACK readMemory(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    const uint64_t available = memory->size - memory->position;
    const uint64_t count = std::min<uint64_t>(size, available);
    if (count > 0) std::memcpy(buffer, memory->data + memory->position, count);
    memory->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK writeMemory(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/, uLong /*size*/) {
    return 0;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf /*opaque*/, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK seekMemory(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = memory->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = memory->size;
            break;
        default:
            return -1;
    }
    // Offsets come from the archive's own records: refuse any that leads outside the bytes.
    if (offset > memory->size - base) return -1;
    memory->position = base + offset;
    return 0;
}

int ZCALLBACK closeMemory(voidpf /*opaque*/, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK errorMemory(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

}  // namespace

unzFile unzOpenBuffer(const void* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) return nullptr;
    auto* stream = new (std::nothrow) MemoryStream{static_cast<const unsigned char*>(buffer), size, 0};
    if (stream == nullptr) return nullptr;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = nullptr;
    // minizip closes (and so frees) the stream itself when the bytes are not a readable archive.
    return ::unzOpen2_64(stream, &functions);
}

int unzGoToFirstFile(unzFile file) {
    // minizip reads the first central record even when the archive says it has none; an empty archive
    // is simply at the end of its list.
    unz_global_info64 global{};
    if (file != nullptr && ::unzGetGlobalInfo64(file, &global) == UNZ_OK && global.number_entry == 0) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    return ::unzGoToFirstFile(file);
}

int unzGoToNextFile(unzFile file) {
    return ::unzGoToNextFile(file);
}

int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* fileName, unsigned long fileNameBufferSize,
                          void* extraField, unsigned long extraFieldBufferSize, char* comment,
                          unsigned long commentBufferSize) {
    return ::unzGetCurrentFileInfo(file, info, fileName, fileNameBufferSize, extraField, extraFieldBufferSize,
                                   comment, commentBufferSize);
}

int unzOpenCurrentFile(unzFile file) {
    return ::unzOpenCurrentFile(file);
}

int unzReadCurrentFile(unzFile file, void* buffer, unsigned int length) {
    return ::unzReadCurrentFile(file, buffer, length);
}

int unzCloseCurrentFile(unzFile file) {
    return ::unzCloseCurrentFile(file);
}

int unzClose(unzFile file) {
    return ::unzClose(file);
}

}  // namespace cocos2d
