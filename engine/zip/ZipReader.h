#pragma once

// The engine's zip reader: the unzOpen family in namespace cocos2d, over libzip. It reads an archive
// that is already in memory, one entry at a time, with the family's codes (UNZ_OK 0,
// UNZ_END_OF_LIST_OF_FILE -100, ...).
//
// libzip's reading of the archive decides everything: the entries, their names and sizes, where each
// entry's local header and data lie, which bytes a read of an entry consumes, and its check sum. The
// reader adds four things around it:
// - Placement: the reader finds the archive's end record, which says where the archive starts (it may
//   stand behind other bytes, a self-extracting stub or `cat stub a.zip`, with offsets that count from
//   its own first byte), where its central directory lies and how many records it holds. The records
//   are counted by stepping through the directory by their lengths until they fill it.
// - Slices: libzip reads views that start where the archive starts and show it the directory in
//   slices of at most UNZ_DIRECTORY_SLICE records and UNZ_DIRECTORY_SLICE_BYTES bytes, each behind an
//   end record made for it, and only one slice is open in libzip at a time. So whatever the names,
//   opening costs the same; whatever the records carry, the memory beside the archive's own bytes stays
//   within what one slice's parse takes; and no other end record than the one that placed the archive
//   is ever read.
// - The overlap check: when it opens an archive, the reader opens every entry once as it will be read
//   and notes which bytes libzip touches for it (its local header, its data for its compressed size).
//   Entries that share bytes, or reach into the central directory, refuse the whole archive: that is
//   how archives made to unpack to far more than they hold (many directory records over one entry's
//   data) are told apart. It also checks each such entry's local header in the archive's bytes, where
//   the entry is read from: an entry whose header does not lie before the central directory or does
//   not begin with its signature is damaged (libzip tests neither, and opens an entry without data
//   without reading its header at all).
// - The guard: while an entry is open, libzip may read only the bytes noted for it. Whatever libzip
//   does, no read of an entry consumes bytes that the check counted for another.
//
// A handle serves one thread at a time; different handles may be used on different threads at once.

#include <cstdint>

namespace cocos2d {

constexpr int UNZ_OK = 0;
constexpr int UNZ_ERRNO = -1;                  // a read of the entry's data failed
constexpr int UNZ_END_OF_LIST_OF_FILE = -100;  // no entry (more)
constexpr int UNZ_PARAMERROR = -102;           // no archive, no entry open, or a request it cannot serve
constexpr int UNZ_BADZIPFILE = -103;           // the entry cannot be read
constexpr int UNZ_CRCERROR = -105;             // the entry's data does not end at its size or check sum
constexpr int UNZ_NOTREAD = -106;              // the entry is of a kind the reader never reads

/// libzip is shown the central directory in slices of at most this many records, each read as an
/// archive of its own: libzip keeps the names it reads in one table whose cost grows with the square
/// of the names that share a hash, and names can be chosen to share one.
constexpr uint64_t UNZ_DIRECTORY_SLICE = 256;

/// A slice also holds at most this many bytes of records, or its one record when that is longer (a
/// record can run to about 192 KiB): libzip keeps every record of an open archive with each of its
/// extra fields parsed apart, some tens of bytes for each 4-byte empty field.
constexpr uint64_t UNZ_DIRECTORY_SLICE_BYTES = 1 << 20;

/// An entry's directory information as the reader takes it, with its real sizes (also those kept
/// in zip64 fields).
struct unz_file_info {
    uint64_t compression_method;  // 0 stored, 8 deflated, others are not read
    bool encrypted;               // encrypted with any scheme: never read (no password is ever given)
    uint64_t crc;                 // CRC-32 of the uncompressed data
    uint64_t compressed_size;     // bytes of data in the archive
    uint64_t uncompressed_size;   // bytes the entry unpacks to
    uint64_t size_filename;       // the name's whole length in bytes
};

/// An archive opened by unzOpenBuffer.
struct ZipArchive;
using unzFile = ZipArchive*;

/// Opens the zip archive held in `buffer` (`size` bytes), positioned on its first entry. The buffer is
/// not copied: it must stay unchanged until `unzClose`. An archive without entries opens too, also one
/// that is nothing but its 22-byte end record, and so does an archive behind other bytes, or followed
/// by bytes after its end record's comment. Neither those bytes nor the comment are read. Of several
/// end records, the last one whose comment reaches to the end of the bytes (else the last one whose
/// comment fits in them) is the archive's, as python's zipfile and unzip take it.
///
/// A zip64 locator before the end record names the zip64 end record, which then holds the archive's
/// values. Bytes that look like a locator but name no zip64 end record (the end of the last directory
/// record's comment, say) are not one: the end record is read by itself when none of its counts, its
/// directory's size or its offset is escaped (0xFFFF, 0xFFFFFFFF), as python's zipfile reads it, and
/// the archive is refused when one is. The directory's records, stepped over by their lengths, must
/// fill it exactly, and their number must be the count: a zip64 end record's, or a plain end record's,
/// which writers without zip64 kept modulo 65,536 for more than 65,535 records (such a directory is
/// read by its size, all its records).
///
/// Null on a null buffer or a size of 0, when no end record places the archive in the bytes, when it
/// says the archive spans several disks or counts its records on this disk and in all differently (as
/// libzip refuses them), when the records do not fill the directory or their number is not its count,
/// when libzip cannot read a record at all (a method-99 record whose AES field is malformed, an escaped
/// offset without its zip64 field: the record is unreadable, not only its entry), and when its entries
/// overlap: the bytes libzip reads for one entry (local header and data) share bytes with another
/// entry's or reach into the central directory. Entries that are never read (other methods, encrypted
/// ones, entries libzip cannot open, entries without data) are left out of that test.
///
/// Besides the archive's bytes, an open archive keeps what one slice's parse in libzip takes, and about
/// 40 bytes for each entry: where its reading lies (16 bytes), whether it is damaged, and, while it
/// opens, a sorted copy of those places for the overlap check.
unzFile unzOpenBuffer(const void* buffer, unsigned long size);

/// Positions on the first entry: UNZ_OK, UNZ_END_OF_LIST_OF_FILE for an archive without entries.
int unzGoToFirstFile(unzFile file);

/// Positions on the next entry: UNZ_OK, UNZ_END_OF_LIST_OF_FILE after the last one.
int unzGoToNextFile(unzFile file);

/// Fills `info` and the name of the current entry. The name is its bytes as stored (no conversion of
/// encoding); it is copied into `fileName` up to `fileNameBufferSize` bytes and zero-terminated only
/// when it is shorter than the buffer (`info->size_filename` tells its whole length). The reader hands
/// out neither the extra field nor the entry's comment: `extraField` and `comment` must be null (or
/// their sizes 0), else UNZ_PARAMERROR.
int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* fileName, unsigned long fileNameBufferSize,
                          void* extraField, unsigned long extraFieldBufferSize, char* comment,
                          unsigned long commentBufferSize);

/// Opens the current entry for reading (closing one still open); UNZ_OK on success. An entry stored
/// with a method other than stored (0) or deflated (8) and an encrypted one (any scheme, any size: no
/// password is ever given) give UNZ_NOTREAD: the reader never reads them, and nothing else is asked of
/// them (unzGetCurrentFileInfo tells which it is, from its directory record). Of the others, one is damaged,
/// UNZ_BADZIPFILE, when its directory record lacks its check sum or sizes, when its local header (at the
/// offset its record gives, a zip64 field's included) does not lie before the central directory with its 30
/// fixed bytes or does not begin with the local header signature, or when libzip cannot open it. Nothing is
/// opened then.
int unzOpenCurrentFile(unzFile file);

/// Reads up to `length` bytes of the current entry: the count read, 0 at its end, below 0 on error.
/// Never more than the entry's size in all; a count below the one asked means the data ended early or
/// could not be read.
int unzReadCurrentFile(unzFile file, void* buffer, unsigned int length);

/// Closes the current entry: UNZ_OK, or UNZ_CRCERROR when the whole entry (as many bytes as its size)
/// was read and its data does not end there or does not match its check sum.
int unzCloseCurrentFile(unzFile file);

/// Closes the archive and frees the handle (the caller's buffer stays the caller's).
int unzClose(unzFile file);

}  // namespace cocos2d
