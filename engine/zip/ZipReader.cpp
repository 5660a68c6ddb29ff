#include "zip/ZipReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace cocos2d {

namespace {

// The in-memory stream minizip reads through: the bytes and a read position. The bytes are the
// caller's, or `copy` when the stream shows something else (see openBareEndRecord). It is made by
// unzOpenBuffer and freed by minizip's close of the stream (unzClose, or a failed open).
struct MemoryStream {
    const unsigned char* data;
    uint64_t size;
    uint64_t position;
    std::vector<unsigned char> copy;  // owned bytes that `data` points into; empty when unused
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
    // A relative seek may go back: minizip steps back over a record's extra field that way, its
    // negative distance wrapped into the unsigned offset, as a file's seek takes it.
    if (origin != ZLIB_FILEFUNC_SEEK_SET && static_cast<int64_t>(offset) < 0) {
        const uint64_t back = 0 - offset;
        if (back > base) return -1;
        memory->position = base - back;
        return 0;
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

// Opens a zip archive from a stream that minizip frees on a failed open or on unzClose.
::unzFile openStream(MemoryStream* stream) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = nullptr;
    return ::unzOpen2_64(stream, &functions);
}

// --- Little-endian fields of the archive's records ------------------------------------------------

uint64_t readField(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

constexpr uint32_t kEndRecordSignature = 0x06054b50;       // "PK\5\6"
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;  // "PK\6\6"
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;    // "PK\6\7"
constexpr uint32_t kDescriptorSignature = 0x08074b50;      // "PK\7\8"
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kZip64LocatorSize = 20;
constexpr uint64_t kZip64EndRecordSize = 56;
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kLongestComment = 0xffff;
constexpr uint64_t kEscapedSize = 0xffffffff;  // a 32-bit size whose value stands in the zip64 field
constexpr uint64_t kZip64FieldId = 0x0001;

bool hasSignature(const unsigned char* bytes, uint64_t size, uint64_t at, uint32_t signature) {
    return at <= size && size - at >= 4 && readField(bytes + at, 4) == signature;
}

// An archive that is nothing but an end record at its very first byte, listing no entries (with an
// optional comment after it): the smallest valid archive, whose end record minizip does not find at
// the first byte.
bool isBareEndRecord(const unsigned char* bytes, uint64_t size) {
    return size >= kEndRecordSize && size - kEndRecordSize <= kLongestComment &&
           readField(bytes, 4) == kEndRecordSignature &&
           readField(bytes + 8, 4) == 0;  // no entries on this disk, none in all
}

// Opens such an archive from a copy that has one zero byte before it, which minizip takes for bytes
// in front of the archive (like the stub of a self-extracting archive) and finds the record.
::unzFile openBareEndRecord(const unsigned char* bytes, uint64_t size) {
    auto* stream = new (std::nothrow) MemoryStream{nullptr, size + 1, 0, {}};
    if (stream == nullptr) return nullptr;
    stream->copy.reserve(size + 1);
    stream->copy.push_back(0);
    stream->copy.insert(stream->copy.end(), bytes, bytes + size);
    stream->data = stream->copy.data();
    return openStream(stream);
}

// The archive's end record, placed as the format lays it out: the last one in the tail whose comment
// reaches exactly to the end of the bytes or, when none does (bytes after the archive), the last one
// whose comment fits in them. Where it stands in the bytes; false when there is none.
bool findEndRecord(const unsigned char* bytes, uint64_t size, uint64_t* endRecordAt) {
    if (size < kEndRecordSize) return false;
    const uint64_t lowest =
        size - kEndRecordSize > kLongestComment ? size - kEndRecordSize - kLongestComment : 0;
    bool found = false;
    for (uint64_t at = size - kEndRecordSize + 1; at-- > lowest;) {
        if (!hasSignature(bytes, size, at, kEndRecordSignature)) continue;
        const uint64_t end = at + kEndRecordSize + readField(bytes + at + 20, 2);
        if (end == size) {
            *endRecordAt = at;
            return true;
        }
        if (end < size && !found) {
            *endRecordAt = at;
            found = true;
        }
    }
    return found;
}

// Where the central directory starts in the bytes: from the end record and, when a zip64 locator
// stands right before it and names a zip64 record, from that record. `directoryOffset` is the
// directory's offset as the record gives it, counted from the archive's start, which lies after any
// bytes in front of the archive. False when no end record is found or its numbers do not fit the bytes.
bool findDirectory(const unsigned char* bytes, uint64_t size, uint64_t* directoryStart,
                   uint64_t* directoryOffset) {
    uint64_t at = 0;
    if (!findEndRecord(bytes, size, &at)) return false;
    uint64_t recordAt = at;  // where the directory's end record begins
    uint64_t length = readField(bytes + at + 12, 4);
    uint64_t offset = readField(bytes + at + 16, 4);
    if (at >= kZip64LocatorSize &&
        hasSignature(bytes, size, at - kZip64LocatorSize, kZip64LocatorSignature)) {
        const uint64_t zip64At = readField(bytes + at - kZip64LocatorSize + 8, 8);
        if (zip64At < size && size - zip64At >= kZip64EndRecordSize &&
            hasSignature(bytes, size, zip64At, kZip64EndRecordSignature)) {
            recordAt = zip64At;
            length = readField(bytes + zip64At + 40, 8);
            offset = readField(bytes + zip64At + 48, 8);
        }
    }
    // Whatever lies in front of the archive shifts the directory by as much.
    if (offset > recordAt || length > recordAt - offset) return false;
    *directoryStart = recordAt - length;
    *directoryOffset = offset;
    return true;
}

// Applies the sizes that the current entry's directory record keeps only in its zip64 field (id 1) to
// `info`, as minizip has read the record: there each size whose 32-bit field holds 0xffffffff follows
// in turn, the uncompressed one first, 8 bytes each. A size without its field stays as it is.
void applyZip64Sizes(::unzFile file, unz_file_info64* info) {
    const bool uncompressedEscaped = info->uncompressed_size == kEscapedSize;
    const bool compressedEscaped = info->compressed_size == kEscapedSize;
    if ((!uncompressedEscaped && !compressedEscaped) || info->size_file_extra == 0) return;
    std::vector<unsigned char> extra(info->size_file_extra);
    unz_file_info64 again{};
    if (::unzGetCurrentFileInfo64(file, &again, nullptr, 0, extra.data(), extra.size(), nullptr, 0) !=
        UNZ_OK) {
        return;
    }
    for (size_t at = 0; extra.size() - at >= 4;) {
        const uint64_t id = readField(&extra[at], 2);
        const auto length = static_cast<size_t>(readField(&extra[at + 2], 2));
        if (length > extra.size() - at - 4) return;
        if (id == kZip64FieldId) {
            const unsigned char* field = &extra[at + 4];
            size_t left = length;
            for (ZPOS64_T* size : {uncompressedEscaped ? &info->uncompressed_size : nullptr,
                                   compressedEscaped ? &info->compressed_size : nullptr}) {
                if (size == nullptr) continue;
                if (left < 8) return;
                *size = readField(field, 8);
                field += 8;
                left -= 8;
            }
            return;
        }
        at += 4 + length;
    }
}

// The current entry's directory record with its real sizes.
bool currentEntryInfo(::unzFile file, unz_file_info64* info) {
    if (::unzGetCurrentFileInfo64(file, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    applyZip64Sizes(file, info);
    return true;
}

// The bytes one entry takes in the archive: its local header, its data and its data descriptor.
struct Span {
    uint64_t begin;
    uint64_t end;
};

// The span of the current entry, from minizip's own reading of its local header: the data starts
// where minizip will read it, the header before it holds the name (of the length the directory gives,
// which minizip checks) and the local extra field. A data descriptor counts with its smallest form
// (12 bytes, 16 with its signature), so that no honest layout is taken for an overlap. False when
// minizip cannot open the entry: it will not be read at all.
bool currentEntrySpan(::unzFile file, const unsigned char* bytes, uint64_t size, Span* span) {
    unz_file_info64 info{};
    if (!currentEntryInfo(file, &info)) return false;
    if (::unzOpenCurrentFile2(file, nullptr, nullptr, 1) != UNZ_OK) return false;  // raw: no decoding
    const uint64_t dataStart = ::unzGetCurrentFileZStreamPos64(file);
    const int localExtra = ::unzGetLocalExtrafield(file, nullptr, 0);
    ::unzCloseCurrentFile(file);
    const uint64_t header =
        kLocalHeaderSize + info.size_filename + static_cast<uint64_t>(std::max(localExtra, 0));
    if (dataStart < header) return false;
    span->begin = dataStart - header;
    // (Data said to run past the archive's end runs past its directory just as well.)
    span->end = dataStart + std::min<uint64_t>(info.compressed_size, size);
    if ((info.flag & 8) != 0)
        span->end += hasSignature(bytes, size, span->end, kDescriptorSignature) ? 16 : 12;
    return true;
}

// True when the entries' spans overlap one another or the central directory, as in archives made to
// unpack far more than they hold by having many directory records share one entry's data. Entries
// that minizip cannot open are left out; an archive whose directory cannot be placed, or is placed
// other than minizip reads it, counts as overlapping. Leaves the archive positioned on its first entry.
bool hasOverlappingEntries(::unzFile file, const unsigned char* bytes, uint64_t size) {
    unz_global_info64 global{};
    if (::unzGetGlobalInfo64(file, &global) != UNZ_OK) return true;
    if (global.number_entry == 0) return false;
    uint64_t directoryStart = 0;
    uint64_t directoryOffset = 0;
    if (!findDirectory(bytes, size, &directoryStart, &directoryOffset)) return true;

    std::vector<Span> spans;
    bool first = true;
    for (int code = ::unzGoToFirstFile(file); code == UNZ_OK; code = ::unzGoToNextFile(file)) {
        if (first && ::unzGetOffset64(file) != directoryOffset) return true;
        first = false;
        Span span{};
        if (currentEntrySpan(file, bytes, size, &span)) spans.push_back(span);
    }
    ::unzGoToFirstFile(file);

    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    uint64_t reached = 0;  // the end of the spans so far
    for (const Span& span : spans) {
        if (span.begin < reached || span.end > directoryStart) return true;
        reached = span.end;
    }
    return false;
}

}  // namespace

struct ZipArchive {
    ::unzFile file;  // minizip's handle
    // The open entry whose check sum the reader tests itself, because minizip does not know its real
    // size: what it must still hand out, the check sum it must have, and the one of what it handed out.
    bool checking = false;
    uint64_t remaining = 0;
    uLong expectedCrc = 0;
    uLong crc = 0;
};

unzFile unzOpenBuffer(const void* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    auto* stream = new (std::nothrow) MemoryStream{bytes, size, 0, {}};
    if (stream == nullptr) return nullptr;
    ::unzFile file = openStream(stream);  // minizip frees the stream itself when it cannot read the bytes
    if (file == nullptr && isBareEndRecord(bytes, size)) file = openBareEndRecord(bytes, size);
    if (file != nullptr && hasOverlappingEntries(file, bytes, size)) {
        ::unzClose(file);
        return nullptr;
    }
    if (file == nullptr) return nullptr;
    auto* archive = new (std::nothrow) ZipArchive{file};
    if (archive == nullptr) ::unzClose(file);
    return archive;
}

int unzGoToFirstFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    // minizip reads the first central record even when the archive says it has none; an empty archive
    // is simply at the end of its list.
    unz_global_info64 global{};
    if (::unzGetGlobalInfo64(archive->file, &global) == UNZ_OK && global.number_entry == 0) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    return ::unzGoToFirstFile(archive->file);
}

int unzGoToNextFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    return ::unzGoToNextFile(archive->file);
}

int unzGetCurrentFileInfo(unzFile archive, unz_file_info* info, char* fileName,
                          unsigned long fileNameBufferSize, void* extraField,
                          unsigned long extraFieldBufferSize, char* comment,
                          unsigned long commentBufferSize) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    const int code = ::unzGetCurrentFileInfo(archive->file, info, fileName, fileNameBufferSize, extraField,
                                             extraFieldBufferSize, comment, commentBufferSize);
    unz_file_info64 real{};
    if (code == UNZ_OK && info != nullptr &&
        (info->compressed_size == kEscapedSize || info->uncompressed_size == kEscapedSize) &&
        currentEntryInfo(archive->file, &real)) {
        info->compressed_size = static_cast<uLong>(real.compressed_size);
        info->uncompressed_size = static_cast<uLong>(real.uncompressed_size);
    }
    return code;
}

int unzOpenCurrentFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    archive->checking = false;
    unz_file_info64 info{};
    const int infoCode = ::unzGetCurrentFileInfo64(archive->file, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (infoCode != UNZ_OK) return infoCode;
    // minizip decodes stored and deflated data only, and would hand out any other method's bytes
    // as they are stored, compressed.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return UNZ_BADZIPFILE;
    const int code = ::unzOpenCurrentFile(archive->file);
    if (code != UNZ_OK) return code;
    // minizip tests the check sum once it has handed out the size it knows: never, when that is the
    // escaped 0xffffffff and the real size is another.
    const ZPOS64_T sizeAsRead = info.uncompressed_size;
    applyZip64Sizes(archive->file, &info);
    if (info.uncompressed_size != sizeAsRead) {
        archive->checking = true;
        archive->remaining = info.uncompressed_size;
        archive->expectedCrc = info.crc;
        archive->crc = ::crc32(0, nullptr, 0);
    }
    return UNZ_OK;
}

int unzReadCurrentFile(unzFile archive, void* buffer, unsigned int length) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    if (!archive->checking) return ::unzReadCurrentFile(archive->file, buffer, length);
    if (length > archive->remaining) length = static_cast<unsigned int>(archive->remaining);
    if (length == 0) return 0;
    const int read = ::unzReadCurrentFile(archive->file, buffer, length);
    if (read > 0) {
        archive->crc = ::crc32(archive->crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(read));
        archive->remaining -= static_cast<unsigned int>(read);
    }
    return read;
}

int unzCloseCurrentFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    const int code = ::unzCloseCurrentFile(archive->file);
    const bool wrongCrc =
        archive->checking && archive->remaining == 0 && archive->crc != archive->expectedCrc;
    archive->checking = false;
    return code == UNZ_OK && wrongCrc ? UNZ_CRCERROR : code;
}

int unzClose(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    const int code = ::unzClose(archive->file);
    delete archive;
    return code;
}

}  // namespace cocos2d
