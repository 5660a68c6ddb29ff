#pragma once

// The scripts' small key-value store: files under the writable path, each a property-list dictionary
// from key texts to arrays of integers. A value is kept as four zeros followed by one integer per byte of
// its text, the byte read as a signed 8-bit number (so "abc" is (0, 0, 0, 0, 97, 98, 99) and the byte
// 0xE4 is -28); an empty text is an empty array. The bytes are stored in clear.
//
// Every call reads the file whole, and a save writes it whole through FileUtils (a new file that then
// replaces the old one, so a failed write leaves the old file as it was); nothing is kept in memory.
// Any thread, but two saves to the same file at once may lose one of them; scripts call from the main
// thread only.

#include <string>

#include "base/Value.h"

namespace byte_store {

/// The file of the store `fileName`: the writable path, "/" unless it already ends so, the name;
/// resolved with FileUtils::fullPathForFilename; when that finds nothing, the joined text (taken from
/// the working directory when it is relative), where a save creates the file.
std::string storePath(const std::string& fileName);

/// The array kept for `value`: empty for an empty text, else four zeros and one signed byte per byte.
cocos2d::ValueVector encodeValue(const std::string& value);

/// The text held by a stored entry: empty when it is not an array or has four elements or fewer;
/// else the low 8 bits of each element after the first four, up to the first zero byte or the end.
std::string decodeValue(const cocos2d::Value& entry);

/// Sets `key` of the store file to `value`, keeping its other keys. A missing or empty file starts a new
/// dictionary. A file that is there but is not a property-list dictionary cannot be kept as it is: its
/// bytes are first copied to the same path + ".bak", and a new file holding only this key replaces it
/// (when that copy cannot be written, the file stays untouched). Something at the path that cannot be
/// read (no permission, no free descriptor, an I/O error, a folder, a device or pipe) is left as it is,
/// and the reason is logged. False when nothing was written.
bool save(const std::string& fileName, const std::string& key, const std::string& value);

/// The text stored under `key`; empty when the file, the key or a usable entry is missing, and when the
/// file cannot be read. Never changes anything on disk.
std::string read(const std::string& fileName, const std::string& key);

}  // namespace byte_store
