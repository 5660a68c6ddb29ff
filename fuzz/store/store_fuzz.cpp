// Random bytes as a key-value store file. Reading never fails; every key the file holds reads as its
// entry decodes; a save keeps the other keys, reads back as the saved text up to its first zero byte,
// and a file that was no property list survives byte for byte as the backup.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ByteStore.h"
#include "TempFolder.h"
#include "base/FileUtils.h"
#include "base/Plist.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const test_support::TempFolder& folder() {
    static const test_support::TempFolder instance("velmora-fuzz-store");
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* files = cocos2d::FileUtils::getInstance();
    files->setPopupNotify(false);
    files->setWritablePath(folder().path());
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string path = folder().write("store", content);
    files->removeFile(path + ".bak");

    cocos2d::ValueMap before;
    const bool isPlist = cocos2d::plist::parseDictionary(content, &before);
    for (const auto& [key, entry] : before)
        check(byte_store::read("store", key) == byte_store::decodeValue(entry));

    const std::string value = content.substr(0, 24);
    check(byte_store::save("store", "fuzz-key", value));
    check(byte_store::read("store", "fuzz-key") == std::string(value.c_str()));
    if (isPlist) {
        for (const auto& [key, entry] : before) {
            if (key != "fuzz-key") check(byte_store::read("store", key) == byte_store::decodeValue(entry));
        }
    } else if (!content.empty()) {
        check(test_support::readFile(path + ".bak") == content);
    }
    return 0;
}
