/*
 * Implements the store. storePath finds the file, and encodeValue and decodeValue translate
 * between text and the stored integer arrays. save does a whole-file read, modify and write of the
 * property-list dictionary, and read looks up one key. save relies on the read status to tell an
 * unreadable file from a missing or empty one.
 */
#include "ByteStore.h"

#include <cerrno>
#include <cstring>

#include "SystemCalls.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Plist.h"

namespace byte_store {

namespace {

// The four leading elements of every non-empty stored value; whatever they hold is skipped on reading.
constexpr size_t kPrefixLength = 4;

}  // namespace

std::string storePath(const std::string& fileName) {
    auto* files = cocos2d::FileUtils::getInstance();
    std::string joined = files->getWritablePath();
    // A writable path "/data/app" with "s.plist" gives "/data/app/s.plist"; an empty path gives
    // "/s.plist".
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += fileName;
    const std::string resolved = files->fullPathForFilename(joined);
    // FileUtils finds nothing before the first save creates the file, hence the fallback.
    return resolved.empty() ? pathFromWorkingDirectory(joined) : resolved;
}

cocos2d::ValueVector encodeValue(const std::string& value) {
    cocos2d::ValueVector array;
    if (value.empty()) return array;
    array.reserve(kPrefixLength + value.size());
    for (size_t i = 0; i < kPrefixLength; ++i) array.emplace_back(0);
    // Through signed char: 'a' becomes 97 and byte 0xE4 becomes -28.
    for (const char byte : value) array.emplace_back(static_cast<int>(static_cast<signed char>(byte)));
    return array;
}

std::string decodeValue(const cocos2d::Value& entry) {
    if (entry.getType() != cocos2d::Value::Type::VECTOR) return std::string();
    const cocos2d::ValueVector& array = entry.asValueVector();
    std::string text;
    for (size_t i = kPrefixLength; i < array.size(); ++i) {
        const unsigned char byte = array[i].asByte();
        // A zero byte ends the text, so a value that holds one reads back cut at it.
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

bool save(const std::string& fileName, const std::string& key, const std::string& value) {
    auto* files = cocos2d::FileUtils::getInstance();
    const std::string path = storePath(fileName);
    cocos2d::ValueMap dict;
    cocos2d::FileUtils::ReadStatus status;
    const std::string old = files->getStringFromFile(path, &status);
    if (status == cocos2d::FileUtils::ReadStatus::Unreadable) {
        // Its keys cannot be carried over, so writing now would lose them.
        cocos2d::log("saveByEncrypt: cannot read %s (%s); nothing is saved", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // An empty file starts a new dictionary; only unparsable content is backed up.
    if (!old.empty() && !cocos2d::plist::parseDictionary(old, &dict)) {
        // Whatever the file held is not ours to destroy: keep its bytes beside it, or leave it alone.
        if (!files->writeStringToFile(old, path + ".bak")) return false;
        // Cleared because a failed parse may have left part of the old entries.
        dict.clear();
    }
    // Replaces any earlier value of the key; an empty text stores an empty array, which reads back
    // empty.
    dict[key] = cocos2d::Value(encodeValue(value));
    return files->writeToFile(dict, path);
}

std::string read(const std::string& fileName, const std::string& key) {
    const cocos2d::ValueMap dict =
        cocos2d::FileUtils::getInstance()->getValueMapFromFile(storePath(fileName));
    const auto entry = dict.find(key);
    return entry == dict.end() ? std::string() : decodeValue(entry->second);
}

}  // namespace byte_store
