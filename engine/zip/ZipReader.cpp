#include "zip/ZipReader.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace cocos2d {

namespace {

// --- Placement: where the archive lies in the bytes ----------------------------------------------

uint64_t readField(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

constexpr uint32_t kEndRecordSignature = 0x06054b50;       // "PK\5\6"
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;  // "PK\6\6"
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;    // "PK\6\7"
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kZip64LocatorSize = 20;
constexpr uint64_t kZip64EndRecordSize = 56;  // without extensible data, as writers lay it out
constexpr uint64_t kLongestComment = 0xffff;

bool hasSignature(const unsigned char* bytes, uint64_t size, uint64_t at, uint32_t signature) {
    return at <= size && size - at >= 4 && readField(bytes + at, 4) == signature;
}

// The archive's end record: the last one in the tail whose comment reaches exactly to the end of the
// bytes or, when none does (bytes after the archive), the last one whose comment fits in them. Where
// it stands; false when there is none.
bool findEndRecord(const unsigned char* bytes, uint64_t size, uint64_t* recordAt) {
    if (size < kEndRecordSize) return false;
    const uint64_t lowest =
        size - kEndRecordSize > kLongestComment ? size - kEndRecordSize - kLongestComment : 0;
    bool found = false;
    for (uint64_t at = size - kEndRecordSize + 1; at-- > lowest;) {
        if (!hasSignature(bytes, size, at, kEndRecordSignature)) continue;
        const uint64_t end = at + kEndRecordSize + readField(bytes + at + 20, 2);
        if (end == size) {
            *recordAt = at;
            return true;
        }
        if (end < size && !found) {
            *recordAt = at;
            found = true;
        }
    }
    return found;
}

// libzip looks for the end record in the last 65,577 bytes it is shown (the longest comment, the end
// record and a zip64 locator) and tries every signature it finds there.
constexpr uint64_t kSearchedTail = kLongestComment + kEndRecordSize + kZip64LocatorSize;

// True when the end record at `record` keeps any of its counts, its directory's size or its offset in a
// zip64 end record (the field holds 0xFFFF or 0xFFFFFFFF).
bool escapesValues(const unsigned char* record) {
    return readField(record + 8, 2) == 0xffff || readField(record + 10, 2) == 0xffff ||
           readField(record + 12, 4) == 0xffffffff || readField(record + 16, 4) == 0xffffffff;
}

// Where the archive lies in the bytes, as its end records say.
struct Placement {
    uint64_t start;          // the archive's first byte: its offsets count from here
    uint64_t directory;      // where its central directory begins, counted from `start`
    uint64_t directorySize;  // the directory's bytes
    uint64_t entries;        // the records it holds
    bool zip64;              // placed by a zip64 end record, whose count is the whole count
};

// Places the archive from its end record, as the records themselves lay it out: the central directory
// stands right before the end record, or right before the zip64 end record that the zip64 locator
// before the end record names, and its recorded offset tells how far the archive's start lies before
// it. The zip64 end record is taken right before its locator when it is there (the layout every writer
// makes), else where the locator says. Bytes that look like a locator but name no zip64 end record can
// be the end of the last directory record's comment or extra field: the end record is then read by
// itself, as python's zipfile reads it, when it holds all its values (none escaped for a zip64 record).
// False when the records do not fit in the bytes, and for what libzip refuses in them: an archive on
// several disks, or one whose count of records on this disk differs from its count of all records.
bool placeArchive(const unsigned char* bytes, uint64_t size, Placement* place) {
    uint64_t at = 0;
    if (!findEndRecord(bytes, size, &at)) return false;
    if (at >= kZip64LocatorSize &&
        hasSignature(bytes, size, at - kZip64LocatorSize, kZip64LocatorSignature)) {
        const uint64_t locatorAt = at - kZip64LocatorSize;
        if (readField(bytes + locatorAt + 4, 4) != 0) return false;     // the zip64 end record's disk
        const uint64_t recorded = readField(bytes + locatorAt + 8, 8);  // counted from the archive's start
        uint64_t recordAt = 0;
        bool found = true;
        if (locatorAt >= kZip64EndRecordSize &&
            hasSignature(bytes, size, locatorAt - kZip64EndRecordSize, kZip64EndRecordSignature)) {
            recordAt = locatorAt - kZip64EndRecordSize;
        } else if (recorded <= locatorAt && locatorAt - recorded >= kZip64EndRecordSize &&
                   hasSignature(bytes, size, recorded, kZip64EndRecordSignature)) {
            recordAt = recorded;
        } else {
            found = false;
        }
        if (found) {
            const uint64_t entries = readField(bytes + recordAt + 32, 8);
            const uint64_t length = readField(bytes + recordAt + 40, 8);
            const uint64_t offset = readField(bytes + recordAt + 48, 8);
            if (readField(bytes + recordAt + 24, 8) != entries) return false;
            if (recordAt < recorded || offset > recorded || length > recorded - offset) return false;
            *place = Placement{recordAt - recorded, offset, length, entries, true};
            return true;
        }
        if (escapesValues(bytes + at)) return false;  // it needs a zip64 end record, and there is none
    }
    const uint64_t entries = readField(bytes + at + 10, 2);
    const uint64_t length = readField(bytes + at + 12, 4);
    const uint64_t offset = readField(bytes + at + 16, 4);
    if (readField(bytes + at + 4, 4) != 0 || readField(bytes + at + 8, 2) != entries) return false;
    if (length > at || offset > at - length) return false;
    *place = Placement{at - length - offset, offset, length, entries, false};
    return true;
}

// --- Slices of the central directory ---------------------------------------------------------------

// libzip puts the name of every record it reads into one table whose chains it walks on each insert,
// with a string hash that names can be chosen to share: a directory of such names costs the square of
// their count to open. And it keeps every record it reads, with each of its extra fields parsed apart,
// for as long as the archive is open: a few bytes of directory can cost it tens of bytes of memory.
// So it is shown the directory in slices of at most this many records and bytes, one slice open at a
// time, and no table or parse grows past what one slice holds.
constexpr uint64_t kSliceRecords = UNZ_DIRECTORY_SLICE;
constexpr uint64_t kSliceBytes = UNZ_DIRECTORY_SLICE_BYTES;
constexpr uint64_t kRecordFixedSize = 46;  // a directory record before its name, extra field and comment

// A directory record's whole length: its fixed part, name, extra field and comment.
uint64_t recordLength(const unsigned char* record) {
    return kRecordFixedSize + readField(record + 28, 2) + readField(record + 30, 2) +
           readField(record + 32, 2);
}

// A run of directory records: where it begins (counted from the archive's start), its bytes, its
// records and the archive's index of its first record.
struct Slice {
    uint64_t offset;
    uint64_t size;
    uint64_t records;
    uint64_t first;
};

// Writers without zip64 kept the count of a directory of more than 65,535 records in the end record's
// 16-bit fields, modulo 65,536.
constexpr uint64_t kPlainCountModulus = 0x10000;

// Cuts the directory into slices of at most kSliceRecords records and kSliceBytes bytes (a record is
// never longer than about 192 KiB, so every slice holds one), stepping over each record by the lengths
// it gives, as libzip does when it reads it, until the records fill the directory. False when they do
// not fill it exactly, which libzip refuses too, so no slice holds bytes beyond its records and libzip
// never reads more than one slice's bytes at once; and false when their number is not the end record's
// count. A plain end record (no zip64 end record) of a directory of more records than it counts is
// taken by the directory's size when their number is its count modulo 65,536, as python's zipfile and
// unzip read it. libzip then reads each slice and holds it to its size and count, so a record that is
// not what the step took it for refuses the archive.
bool sliceDirectory(const unsigned char* body, const Placement& place, std::vector<Slice>* slices) {
    const unsigned char* directory = body + place.directory;
    uint64_t at = 0;
    uint64_t record = 0;
    Slice slice{place.directory, 0, 0, 0};
    for (; at < place.directorySize; ++record) {
        if (place.directorySize - at < kRecordFixedSize) return false;
        const uint64_t length = recordLength(directory + at);
        const uint64_t sliceBytes = place.directory + at - slice.offset;
        if (slice.records == kSliceRecords || (slice.records > 0 && sliceBytes + length > kSliceBytes)) {
            slice.size = sliceBytes;
            slices->push_back(slice);
            slice = Slice{place.directory + at, 0, 0, record};
        }
        at += length;
        ++slice.records;
    }
    if (at != place.directorySize) return false;
    const bool counted = record == place.entries || (!place.zip64 && record > place.entries &&
                                                     record % kPlainCountModulus == place.entries);
    if (!counted) return false;
    slice.size = place.directory + place.directorySize - slice.offset;
    slices->push_back(slice);
    return true;
}

void putField(std::vector<unsigned char>* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The end records that make `slice` an archive of its own, for a view whose end records begin at
// `tailAt`: an end record, with a zip64 end record and locator before it when the slice's place, size
// or count do not fit its fields.
std::vector<unsigned char> sliceEndRecords(const Slice& slice, uint64_t tailAt) {
    std::vector<unsigned char> tail;
    const bool zip64 = slice.records >= 0xffff || slice.size >= 0xffffffff || slice.offset >= 0xffffffff;
    if (zip64) {
        putField(&tail, kZip64EndRecordSignature, 4);
        putField(&tail, kZip64EndRecordSize - 12, 8);  // the record's size after this field
        putField(&tail, 45, 2);                        // made by and needed: zip64
        putField(&tail, 45, 2);
        putField(&tail, 0, 4);  // this disk, and the directory's
        putField(&tail, 0, 4);
        putField(&tail, slice.records, 8);  // on this disk, and in all
        putField(&tail, slice.records, 8);
        putField(&tail, slice.size, 8);
        putField(&tail, slice.offset, 8);
        putField(&tail, kZip64LocatorSignature, 4);
        putField(&tail, 0, 4);       // the zip64 end record's disk
        putField(&tail, tailAt, 8);  // and place
        putField(&tail, 1, 4);       // disks
    }
    putField(&tail, kEndRecordSignature, 4);
    putField(&tail, 0, 4);  // this disk, and the directory's
    putField(&tail, zip64 ? 0xffff : slice.records, 2);
    putField(&tail, zip64 ? 0xffff : slice.records, 2);
    putField(&tail, zip64 ? 0xffffffff : slice.size, 4);
    putField(&tail, zip64 ? 0xffffffff : slice.offset, 4);
    putField(&tail, 0, 2);  // no comment
    return tail;
}

// --- The bytes libzip reads ------------------------------------------------------------------------

// The bytes one entry's reading takes in the archive: [begin, end). Empty when it reads none.
struct Span {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// What a trace saw libzip do.
struct Trace {
    bool touched = false;  // it sought or read at all
    uint64_t lowest = 0;   // the lowest position it sought to or read from
    uint64_t highest = 0;  // one past the highest byte it read (or the highest position it sought to)
    bool dataSeen = false;
    uint64_t dataStart = 0;  // where the first read after markData began
};

// The archive's bytes as libzip reads them for one slice of its directory, through a libzip source
// (zip_source_function_create): the archive's body (its entries and directory) from the caller's
// buffer, then zero bytes, then end records made for the slice. libzip searches the last 65,577 bytes
// for end records and tries each signature there, which a crafted tail could fill with records that
// each make it read a large directory again; behind the zeros it finds the one end record, and nothing
// else. The view can note where libzip seeks and reads (a trace), and it can hold libzip's reads to one
// span (the guard), refusing any read that leaves it.
class ArchiveView {
public:
    ArchiveView(const unsigned char* body, uint64_t bodySize, const Slice& slice)
        : _body(body),
          _bodySize(bodySize),
          _tail(sliceEndRecords(slice, bodySize + kSearchedTail)),
          _size(bodySize + kSearchedTail + _tail.size()) {
        zip_error_init(&_error);
    }
    ~ArchiveView() { zip_error_fini(&_error); }
    ArchiveView(const ArchiveView&) = delete;
    ArchiveView& operator=(const ArchiveView&) = delete;

    /// A libzip source that reads this view; the view must outlive it. Null when libzip has no memory.
    zip_source_t* source(zip_error_t* error) {
        return zip_source_function_create(&ArchiveView::call, this, error);
    }

    void beginTrace() {
        _trace = Trace{};
        _tracing = true;
        _dataNext = false;
    }
    /// The next read begins at the entry's data.
    void markData() { _dataNext = true; }
    Trace endTrace() {
        _tracing = false;
        return _trace;
    }

    /// From now on, reads must stay inside `span`; release() lifts that.
    void hold(const Span& span) {
        _held = true;
        _span = span;
    }
    void release() { _held = false; }

private:
    static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<ArchiveView*>(self)->serve(data, length, command);
    }

    zip_int64_t serve(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                _position = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return read(data, length);
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* stat = static_cast<zip_stat_t*>(data);
                zip_stat_init(stat);
                stat->size = _size;
                stat->valid |= ZIP_STAT_SIZE;
                return 0;
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&_error, data, length);
            case ZIP_SOURCE_FREE:
                return 0;  // the view belongs to its archive
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t position =
                    zip_source_seek_compute_offset(_position, _size, data, length, &_error);
                if (position < 0) return -1;
                _position = static_cast<uint64_t>(position);
                note(_position, _position);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(_position);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                    ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    zip_int64_t read(void* data, zip_uint64_t length) {
        const uint64_t count = std::min<uint64_t>(length, _size - _position);
        if (_held && (_position < _span.begin || _position > _span.end || count > _span.end - _position)) {
            zip_error_set(&_error, ZIP_ER_INCONS, 0);  // outside what the overlap check counted
            return -1;
        }
        if (_tracing && count > _bodySize - std::min(_position, _bodySize)) {
            // An entry's reading past the archive's entries and directory: there is no local header or
            // data there, whatever the view shows behind them for the end-record search. libzip
            // cannot open such an entry, and the unpacking counts it as damaged.
            zip_error_set(&_error, ZIP_ER_INCONS, 0);
            return -1;
        }
        if (_tracing && _dataNext) {
            _trace.dataSeen = true;
            _trace.dataStart = _position;
            _dataNext = false;
        }
        note(_position, _position + count);
        copy(_position, count, static_cast<unsigned char*>(data));
        _position += count;
        return static_cast<zip_int64_t>(count);
    }

    // Copies `count` bytes of the view from `at` on: body, zero gap, end records.
    void copy(uint64_t at, uint64_t count, unsigned char* out) const {
        const uint64_t gapEnd = _bodySize + kSearchedTail;
        while (count > 0) {
            uint64_t piece = 0;
            if (at < _bodySize) {
                piece = std::min(count, _bodySize - at);
                std::memcpy(out, _body + at, piece);
            } else if (at < gapEnd) {
                piece = std::min(count, gapEnd - at);
                std::memset(out, 0, piece);
            } else {
                piece = std::min(count, _size - at);
                std::memcpy(out, _tail.data() + (at - gapEnd), piece);
            }
            out += piece;
            at += piece;
            count -= piece;
        }
    }

    void note(uint64_t begin, uint64_t end) {
        if (!_tracing) return;
        _trace.lowest = _trace.touched ? std::min(_trace.lowest, begin) : begin;
        _trace.highest = _trace.touched ? std::max(_trace.highest, end) : end;
        _trace.touched = true;
    }

    const unsigned char* const _body;
    const uint64_t _bodySize;
    const std::vector<unsigned char> _tail;
    const uint64_t _size;
    uint64_t _position = 0;
    zip_error_t _error;
    bool _tracing = false;
    bool _dataNext = false;
    Trace _trace;
    bool _held = false;
    Span _span;
};

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// One slice of the directory, opened by libzip as an archive of its own over its view.
struct SliceArchive {
    SliceArchive(const unsigned char* body, uint64_t bodySize, const Slice& slice)
        : view(body, bodySize, slice), records(slice.records) {}
    ~SliceArchive() {
        if (zip != nullptr) zip_discard(zip);  // frees the source too
    }
    SliceArchive(const SliceArchive&) = delete;
    SliceArchive& operator=(const SliceArchive&) = delete;

    /// libzip opens the view; false when it cannot read it as an archive of the slice's records.
    bool open() {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = view.source(&error);
        if (source != nullptr) {
            zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (zip == nullptr) zip_source_free(source);
        }
        zip_error_fini(&error);
        return zip != nullptr && zip_get_num_entries(zip, 0) == static_cast<zip_int64_t>(records);
    }

    ArchiveView view;
    zip_t* zip = nullptr;
    const uint64_t records;  // its entries
};

// What an entry is to the reader, from its directory record.
enum class EntryKind {
    Readable,  // stored or deflated, not encrypted
    Skipped,   // another method, or encrypted: never read
    Damaged,   // libzip gives no whole record of it
};

// Entries the reader decodes: stored or deflated, and not encrypted (no password is ever given).
// libzip would hand out other methods' bytes as they are stored, compressed, or decode methods (bzip2,
// xz) that unpacking does not offer. What is skipped is decided from the method and the encryption
// alone, before anything else is asked of the record: libzip has no check sum for small WinZip AES
// entries (their format leaves it out), and they are skipped like any other encrypted entry.
EntryKind entryKind(zip_t* zip, uint64_t index, zip_stat_t* stat) {
    if (zip_stat_index(zip, index, 0, stat) != 0) return EntryKind::Damaged;
    const zip_uint64_t kind = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat->valid & kind) != kind) return EntryKind::Damaged;
    if (stat->comp_method != ZIP_CM_STORE && stat->comp_method != ZIP_CM_DEFLATE) return EntryKind::Skipped;
    if (stat->encryption_method != ZIP_EM_NONE) return EntryKind::Skipped;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    return (stat->valid & needed) == needed ? EntryKind::Readable : EntryKind::Damaged;
}

// --- Local headers ---------------------------------------------------------------------------------

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;  // "PK\3\4"
constexpr uint64_t kLocalHeaderFixedSize = 30;          // before its name and extra field
constexpr uint64_t kEscaped32 = 0xffffffff;             // a 32-bit field kept in the zip64 field
constexpr uint64_t kZip64FieldId = 0x0001;

// Where the local header of the directory record at `record` stands (counted from the archive's
// start), as libzip reads the record: its offset field, or, when that field is escaped, the zip64
// extra field's value for it. The zip64 field is the first extra field of its id; it holds, in this
// order, the uncompressed size, the compressed size and the offset, each only when its 32-bit field is
// escaped. False when the record has no such value (libzip refuses such a record, so this is only a
// second line).
bool recordedHeaderOffset(const unsigned char* record, uint64_t* offset) {
    const bool compressedEscaped = readField(record + 20, 4) == kEscaped32;
    const bool uncompressedEscaped = readField(record + 24, 4) == kEscaped32;
    *offset = readField(record + 42, 4);
    if (*offset != kEscaped32) return true;
    const unsigned char* extra = record + kRecordFixedSize + readField(record + 28, 2);
    const uint64_t extraLength = readField(record + 30, 2);
    for (uint64_t at = 0; extraLength - at >= 4;) {
        const uint64_t size = readField(extra + at + 2, 2);
        if (size > extraLength - at - 4) return false;
        if (readField(extra + at, 2) == kZip64FieldId) {
            const uint64_t before = (uncompressedEscaped ? 8 : 0) + (compressedEscaped ? 8 : 0);
            if (size < before + 8) return false;
            *offset = readField(extra + at + 4 + before, 8);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// True when a local header stands at `offset` of the archive's `body`: its fixed part lies before the
// central directory (at `directory`) and it begins with the local header signature.
bool localHeaderAt(const unsigned char* body, uint64_t directory, uint64_t offset) {
    return offset <= directory && directory - offset >= kLocalHeaderFixedSize &&
           readField(body + offset, 4) == kLocalHeaderSignature;
}

}  // namespace

struct ZipArchive {
    ZipArchive(const unsigned char* body, const Placement& place) : body(body), place(place) {}
    ~ZipArchive() { closeEntry(); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    /// Cuts the directory into slices; false when its records do not fit in it.
    bool cut() {
        if (!sliceDirectory(body, place, &slices)) return false;
        count = slices.back().first + slices.back().records;
        return true;
    }

    /// Slice `index`, open in libzip: the one open already, else opened in its place. Null when libzip
    /// cannot read it as an archive of its records, or there is no memory for it.
    SliceArchive* slice(size_t index) {
        if (opened != nullptr && openedIndex == index) return opened.get();
        closeEntry();
        opened.reset();
        try {
            auto next =
                std::make_unique<SliceArchive>(body, place.directory + place.directorySize, slices[index]);
            if (!next->open()) return nullptr;
            opened = std::move(next);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        openedIndex = index;
        return opened.get();
    }

    /// Reads every slice once, noting each entry's span as libzip reads it and which entries are
    /// damaged; false when libzip cannot read a slice, or when two spans share bytes or one reaches
    /// into the central directory.
    bool measure() {
        spans.assign(count, Span{});
        damaged.assign(count, false);
        std::vector<Span> read;
        for (size_t index = 0; index < slices.size(); ++index) {
            SliceArchive* open = slice(index);
            if (open == nullptr) return false;
            const unsigned char* record = body + slices[index].offset;
            for (uint64_t inSlice = 0; inSlice < open->records; ++inSlice) {
                const uint64_t entry = slices[index].first + inSlice;
                const unsigned char* const thisRecord = record;
                record += recordLength(record);
                zip_stat_t stat;
                const EntryKind kind = entryKind(open->zip, inSlice, &stat);
                if (kind == EntryKind::Skipped) continue;
                if (kind == EntryKind::Damaged) {
                    damaged[entry] = true;
                    continue;
                }
                if (stat.comp_size == 0) {
                    // libzip reads nothing of an entry without data, not even its local header.
                    uint64_t offset = 0;
                    damaged[entry] = !recordedHeaderOffset(thisRecord, &offset) ||
                                     !localHeaderAt(body, place.directory, offset);
                    continue;
                }
                Span& span = spans[entry];
                if (!traceEntry(*open, inSlice, stat, &span)) {
                    damaged[entry] = true;
                    continue;
                }
                if (span.end > place.directory) return false;
                damaged[entry] = !localHeaderAt(body, place.directory, span.begin);
                read.push_back(span);
            }
        }
        std::sort(read.begin(), read.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        for (size_t i = 1; i < read.size(); ++i) {
            if (read[i].begin < read[i - 1].end) return false;
        }
        return true;
    }

    /// Opens entry `index` of `slice` as unzOpenCurrentFile will (but without decoding), reads its
    /// first byte and notes where libzip went: from its local header, where it seeks first, to the end
    /// of its data, which runs for the compressed size libzip gives it from the first byte read. False,
    /// with the span left empty, when libzip cannot open it.
    static bool traceEntry(SliceArchive& slice, uint64_t index, const zip_stat_t& stat, Span* span) {
        slice.view.beginTrace();
        zip_file_t* file = zip_fopen_index(slice.zip, index, ZIP_FL_COMPRESSED);
        if (file != nullptr) {
            slice.view.markData();
            unsigned char first = 0;
            zip_fread(file, &first, 1);
            zip_fclose(file);
        }
        const Trace trace = slice.view.endTrace();
        if (file == nullptr || !trace.touched) return false;
        span->begin = trace.lowest;
        span->end = trace.highest;
        if (trace.dataSeen) span->end = std::max(span->end, saturatingAdd(trace.dataStart, stat.comp_size));
        return true;
    }

    /// The slice that holds the entry positioned on, open in libzip (null when it cannot be opened),
    /// and the entry's index in it.
    SliceArchive* currentSlice() { return slice(sliceIndex); }
    uint64_t indexInSlice() const { return current - slices[sliceIndex].first; }

    void closeEntry() {
        if (entry == nullptr) return;
        zip_fclose(entry);
        entry = nullptr;
        opened->view.release();
    }

    const unsigned char* const body;  // the archive's bytes, from its first one
    const Placement place;
    std::vector<Slice> slices;
    std::unique_ptr<SliceArchive> opened;  // the one slice open in libzip, or null
    size_t openedIndex = 0;                // which one it is
    uint64_t count = 0;                    // entries
    uint64_t current = 0;                  // the entry positioned on
    size_t sliceIndex = 0;                 // the slice that holds it
    std::vector<Span> spans;               // per entry: the bytes its reading may touch
    std::vector<bool> damaged;             // per entry: its record or local header is not whole
    zip_file_t* entry = nullptr;           // the open entry (of the open slice), or null
    uint64_t remaining = 0;                // bytes of its size not handed out yet
    bool empty = false;                    // it has no data bytes, so libzip tests nothing
    uint32_t crc = 0;                      // its check sum as recorded
};

unzFile unzOpenBuffer(const void* buffer, unsigned long size) {
    if (buffer == nullptr || size == 0) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    Placement place{};
    if (!placeArchive(bytes, size, &place)) return nullptr;
    try {
        auto archive = std::make_unique<ZipArchive>(bytes + place.start, place);
        if (!archive->cut() || !archive->measure()) return nullptr;
        return archive.release();
    } catch (const std::bad_alloc&) {
        return nullptr;  // an archive whose directory lists more entries than memory holds
    }
}

int unzGoToFirstFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    archive->current = 0;
    archive->sliceIndex = 0;
    return archive->count == 0 ? UNZ_END_OF_LIST_OF_FILE : UNZ_OK;
}

int unzGoToNextFile(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    if (archive->current + 1 >= archive->count) return UNZ_END_OF_LIST_OF_FILE;
    ++archive->current;
    while (archive->indexInSlice() >= archive->slices[archive->sliceIndex].records) ++archive->sliceIndex;
    return UNZ_OK;
}

int unzGetCurrentFileInfo(unzFile archive, unz_file_info* info, char* fileName,
                          unsigned long fileNameBufferSize, void* extraField,
                          unsigned long extraFieldBufferSize, char* comment,
                          unsigned long commentBufferSize) {
    if (archive == nullptr || archive->current >= archive->count) return UNZ_PARAMERROR;
    if ((extraField != nullptr && extraFieldBufferSize > 0) ||
        (comment != nullptr && commentBufferSize > 0)) {
        return UNZ_PARAMERROR;
    }
    SliceArchive* slice = archive->currentSlice();
    zip_stat_t stat;
    if (slice == nullptr || zip_stat_index(slice->zip, archive->indexInSlice(), ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0) {
        return UNZ_BADZIPFILE;
    }
    // The name is its text up to a first zero byte: libzip turns zero bytes inside a stored name into
    // spaces, and a name from an Info-ZIP Unicode path field ends at one. Length and bytes agree.
    const size_t nameLength = std::strlen(stat.name);
    if (info != nullptr) {
        info->compression_method = stat.comp_method;
        info->encrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
        info->crc = stat.crc;
        info->compressed_size = stat.comp_size;
        info->uncompressed_size = stat.size;
        info->size_filename = nameLength;
    }
    if (fileName != nullptr && fileNameBufferSize > 0) {
        const size_t copied = std::min<size_t>(nameLength, fileNameBufferSize);
        std::memcpy(fileName, stat.name, copied);
        if (copied < fileNameBufferSize) fileName[copied] = '\0';
    }
    return UNZ_OK;
}

int unzOpenCurrentFile(unzFile archive) {
    if (archive == nullptr || archive->current >= archive->count) return UNZ_PARAMERROR;
    archive->closeEntry();
    SliceArchive* slice = archive->currentSlice();
    if (slice == nullptr) return UNZ_BADZIPFILE;
    zip_stat_t stat;
    switch (entryKind(slice->zip, archive->indexInSlice(), &stat)) {
        case EntryKind::Readable:
            break;
        case EntryKind::Skipped:
            return UNZ_NOTREAD;
        case EntryKind::Damaged:
            return UNZ_BADZIPFILE;
    }
    if (archive->damaged[archive->current]) return UNZ_BADZIPFILE;
    slice->view.hold(archive->spans[archive->current]);
    archive->entry = zip_fopen_index(slice->zip, archive->indexInSlice(), 0);
    if (archive->entry == nullptr) {
        slice->view.release();
        return UNZ_BADZIPFILE;  // its data cannot be begun
    }
    archive->remaining = stat.size;
    archive->empty = stat.comp_size == 0;
    archive->crc = stat.crc;
    return UNZ_OK;
}

int unzReadCurrentFile(unzFile archive, void* buffer, unsigned int length) {
    if (archive == nullptr || archive->entry == nullptr) return UNZ_PARAMERROR;
    const uint64_t wanted = std::min<uint64_t>({length, archive->remaining, INT_MAX});
    if (wanted == 0) return 0;
    const zip_int64_t read = zip_fread(archive->entry, buffer, wanted);
    if (read < 0) return UNZ_ERRNO;
    archive->remaining -= static_cast<uint64_t>(read);
    return static_cast<int>(read);
}

int unzCloseCurrentFile(unzFile archive) {
    if (archive == nullptr || archive->entry == nullptr) return UNZ_PARAMERROR;
    int code = UNZ_OK;
    if (archive->remaining == 0) {
        // The whole size has been handed out, so the data must end here: libzip tests the check sum
        // and the size when it reaches the end. An entry without data bytes has nothing to test but
        // its check sum, which must be the empty one.
        unsigned char beyond = 0;
        if (zip_fread(archive->entry, &beyond, 1) != 0 || (archive->empty && archive->crc != 0)) {
            code = UNZ_CRCERROR;
        }
    }
    archive->closeEntry();
    return code;
}

int unzClose(unzFile archive) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    delete archive;
    return UNZ_OK;
}

}  // namespace cocos2d
