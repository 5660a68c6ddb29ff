/*
 * Supplies the Spine runtime's whole-file reader. A path is resolved and read through FileUtils,
 * decoded with the asset key, and copied into a buffer from the Spine allocator, which the runtime
 * frees later. installSpineFileReader registers it.
 */
#include "SpineFileReader.h"

#include <climits>
#include <cstring>

#include "base/FileUtils.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "spine/SpineExtension.h"

char* readDecryptedSpineFile(const char* path, int* length) {
    int ignored = 0;
    // A null length pointer is sent to a local, so every return below can set *out.
    int* out = length != nullptr ? length : &ignored;
    *out = 0;
    if (path == nullptr) return nullptr;

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const cocos2d::Data data = files->getDataFromFile(files->fullPathForFilename(path));
    if (data.isNull() || data.getSize() == 0) return nullptr;

    const velmora::AssetKey key = velmora::assetKey();
    velmora::MallocBytes content;
    size_t contentSize = 0;
    if (!velmora::decodeAsset(data.getBytes(), static_cast<size_t>(data.getSize()), key.data(), key.size(),
                              &content, &contentSize)) {
        return nullptr;
    }
    if (contentSize == 0 || contentSize > static_cast<size_t>(INT_MAX)) return nullptr;

    // The data is copied out of decodeAsset's buffer into spMalloc memory because the runtime
    // frees the result with spFree.
    auto* buffer = static_cast<char*>(spine::spMalloc(contentSize));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, content.get(), contentSize);
    *out = static_cast<int>(contentSize);
    return buffer;
}

void installSpineFileReader() {
    spine::spSetFileReader(readDecryptedSpineFile);
}
