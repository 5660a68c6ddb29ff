// Random bytes as the JSON files the program reads from outside: a project's config.json (the asset key
// reader, also velmora-pack's --config) and a Spine skeleton file. Neither may crash, overflow its stack
// on deep nesting, leak or read past its input. The seeds hold files nested 130,000 levels deep.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lua/AssetSettings.h"
#include "spine/SpineExtension.h"
#include "spine/SpineSkeletonData.h"

namespace {

std::string g_input;  // the current input, handed to the skeleton reader as the file's content

char* readInput(const char* /*path*/, int* length) {
    *length = 0;
    if (g_input.empty()) return nullptr;
    auto* bytes = static_cast<char*>(spine::spMalloc(g_input.size()));
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, g_input.data(), g_input.size());
    *length = static_cast<int>(g_input.size());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_input.assign(reinterpret_cast<const char*>(data), size);

    std::string error;
    velmora::applyAssetKeyFromConfigJson(g_input, &error);
    velmora::resetAssetKeyToDefault();

    spine::spSetFileReader(readInput);
    spine::SkeletonJson json;
    json.readSkeletonDataFile("fuzz.json");
    return 0;
}
