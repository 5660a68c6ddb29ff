// Random bytes through the asset decoding (as a file of the form), and through a pack/unpack round trip
// (as content). Neither may crash, leak or read past its input; the round trip must give the content back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const velmora::AssetKey key = velmora::assetKey();

    // Copy into an exact-size heap block so that the sanitizer sees any read past the end.
    std::vector<unsigned char> file(data, data + size);
    velmora::MallocBytes content;
    size_t contentSize = 0;
    if (velmora::decodeAsset(file.data(), file.size(), key.data(), key.size(), &content, &contentSize)) {
        if (content.get()[contentSize] != 0) std::abort();
    }

    // The first byte picks the meaningless trailer; the rest is content.
    const unsigned char trailer = size > 0 ? data[0] : 0;
    const std::vector<unsigned char> plain(size > 0 ? data + 1 : data, data + size);
    const std::vector<unsigned char> packed =
        velmora::encodeAsset(plain.data(), plain.size(), key.data(), key.size(), trailer);
    if (!velmora::decodeAsset(packed.data(), packed.size(), key.data(), key.size(), &content, &contentSize) ||
        contentSize != plain.size() ||
        (contentSize != 0 && std::memcmp(content.get(), plain.data(), contentSize) != 0)) {
        std::abort();
    }
    return 0;
}
