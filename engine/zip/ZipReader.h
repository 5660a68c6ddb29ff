#pragma once

// The engine's zip reader: the unzOpen family in namespace cocos2d, as a thin layer over the system's
// minizip. The memory opener is ours: `unzOpenBuffer` reads an archive that is already in memory
// through a small in-memory stream handed to minizip, and refuses archives whose entries share bytes.
// The other functions forward to minizip's function of the same name, with minizip's codes (UNZ_OK 0,
// UNZ_END_OF_LIST_OF_FILE -100, ...); `unzOpenCurrentFile` refuses the methods minizip cannot decode.
//
// Sizes are an entry's real ones also where its directory record keeps them only in its zip64 field
// (the 32-bit field holds 0xffffffff, as some writers do for every entry): this minizip leaves such a
// size at 0xffffffff and does not test the entry's check sum, so the reader applies the field and
// tests the check sum itself.
//
// A handle serves one thread at a time; different handles may be used on different threads at once.

#include <unzip.h>

namespace cocos2d {

/// An archive opened by unzOpenBuffer: minizip's handle and what the reader keeps beside it. Only the
/// functions below take it (minizip's own functions of the same names do not).
struct ZipArchive;
using unzFile = ZipArchive*;
using unz_file_info = ::unz_file_info;

/// Opens the zip archive held in `buffer` (`size` bytes), positioned on its first entry. The buffer is
/// not copied: it must stay unchanged until `unzClose`. An archive without entries opens too, also one
/// that is nothing but its 22-byte end record.
///
/// Null when the bytes are not a zip archive minizip can read (or on a null buffer or a size of 0), and
/// when the archive's parts overlap: an entry (local header, data, data descriptor) that shares bytes
/// with another entry or reaches into the central directory, as in archives made to unpack to far more
/// than they hold (many directory records sharing one entry's data). Entries minizip cannot open are
/// left out of that test. The central directory is placed from the archive's end record (the one
/// whose comment reaches to the end of the bytes, else the last one whose comment fits in them) and
/// from its zip64 locator and record when they stand before it; an archive whose directory cannot be
/// placed so, or is placed other than minizip reads it, is refused too.
unzFile unzOpenBuffer(const void* buffer, unsigned long size);

/// Positions on the first entry: UNZ_OK, UNZ_END_OF_LIST_OF_FILE (-100) for an archive without
/// entries, another code on error.
int unzGoToFirstFile(unzFile file);

/// Positions on the next entry: UNZ_OK, UNZ_END_OF_LIST_OF_FILE after the last one, another code on
/// error.
int unzGoToNextFile(unzFile file);

/// Fills `info` and the entry's name of the current entry, with its real sizes. The name is copied into
/// `fileName` up to `fileNameBufferSize` bytes and zero-terminated only when it is shorter than the buffer
/// (`info->size_filename` tells its whole length). Extra field and comment as minizip takes them.
int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* fileName, unsigned long fileNameBufferSize,
                          void* extraField, unsigned long extraFieldBufferSize, char* comment,
                          unsigned long commentBufferSize);

/// Opens the current entry for reading; UNZ_OK on success. An entry stored with a method other than
/// stored (0) or deflated (8), say bzip2 (12), cannot be decoded here: UNZ_BADZIPFILE, and nothing is
/// opened.
int unzOpenCurrentFile(unzFile file);

/// Reads up to `length` bytes of the current entry: the count read, 0 at its end, below 0 on error.
/// Never more than the entry's size in all.
int unzReadCurrentFile(unzFile file, void* buffer, unsigned int length);

/// Closes the current entry: UNZ_OK, or UNZ_CRCERROR when the whole entry (as many bytes as its size)
/// was read and its check sum does not match.
int unzCloseCurrentFile(unzFile file);

/// Closes the archive and frees the handle (the caller's buffer stays the caller's).
int unzClose(unzFile file);

}  // namespace cocos2d
