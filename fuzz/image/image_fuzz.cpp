// Random bytes as a PNG or JPEG file: decoding must refuse or succeed without crashing, leaking or
// reading past the input; a small decoded picture must survive a PNG round trip unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ImageCodec.h"

using namespace cocos2d::image_codec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> file(data, data + size);
    DecodedImage picture;
    if (!decode(size ? file.data() : nullptr, file.size(), picture)) return 0;
    if (picture.width < 1 || picture.height < 1 || picture.width > kMaxImageSide ||
        picture.height > kMaxImageSide ||
        picture.length != static_cast<size_t>(picture.width) * picture.height * 4)
        std::abort();
    if (static_cast<size_t>(picture.width) * picture.height > 4096) return 0;  // keep the round trip cheap

    std::vector<unsigned char> png;
    if (!encodePng(picture.pixels.get(), picture.width, picture.height, true, png)) std::abort();
    DecodedImage again;
    if (!decode(png.data(), png.size(), again) || again.width != picture.width ||
        again.height != picture.height ||
        std::memcmp(again.pixels.get(), picture.pixels.get(), picture.length) != 0)
        std::abort();
    return 0;
}
