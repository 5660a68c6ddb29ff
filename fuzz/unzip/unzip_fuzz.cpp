// Random bytes as a zip archive, unpacked into a temporary folder that holds a symbolic link to a
// folder beside it: the unpacking must end without a memory fault, everything it writes stays inside
// the destination folder, never through the link, and the files it leaves hold at most 1,100 times the
// input's size. No honest deflate data expands more than about 1,032 times, and no byte of an archive
// may serve two entries, so more than that is a zip bomb that slipped past the overlap check.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "TempFolder.h"
#include "UnZipAsset.h"

namespace fs = std::filesystem;

// The most the unpacked files may hold, in times the input's size.
constexpr uintmax_t kMostExpansion = 1100;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder for the whole run: "in.zip", "dest/" and "elsewhere/" beside each other, nothing else.
    static const test_support::TempFolder work("velmora-unzip-fuzz");
    const std::string zip = work / "in.zip";
    const std::string dest = work / "dest";
    const std::string elsewhere = work / "elsewhere";
    test_support::writeFile(zip, std::string(reinterpret_cast<const char*>(data), size));
    std::error_code error;
    fs::remove_all(dest, error);
    fs::create_directories(dest);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink("../elsewhere", dest + "/link");

    cocos2d::unzipArchiveToFolder(zip, dest);

    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "in.zip" && name != "dest" && name != "elsewhere") std::abort();  // escaped
    }
    if (!fs::is_empty(elsewhere)) std::abort();                                // written through the link
    if (test_support::bytesBelow(dest) > kMostExpansion * size) std::abort();  // a bomb got through
    return 0;
}
