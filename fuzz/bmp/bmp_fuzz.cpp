// Random bytes as a BMP file: the reader must refuse or decode without reading past the file, and a
// decoded block is always fully opaque.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "BmpTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size heap copy, so that the sanitizer sees any read past the end.
    std::vector<unsigned char> file(data, data + size);
    std::vector<unsigned char> block(BMP_PIXEL_BYTES);
    const BmpDecodeStatus status = decodeBmpPixels(size ? file.data() : nullptr, file.size(), block.data());
    const bool shouldDecode = size >= BMP_MIN_FILE_BYTES && data[0] == 'B' && data[1] == 'M';
    if ((status == BmpDecodeStatus::OK) != shouldDecode) std::abort();
    if (status == BmpDecodeStatus::OK) {
        for (size_t i = 3; i < block.size(); i += 4)
            if (block[i] != 255) std::abort();
        // The first file pixel lands at the start of the bottom row, colours swapped.
        const size_t bottomRow = static_cast<size_t>(BMP_SIDE - 1) * BMP_SIDE * 4;
        if (block[bottomRow] != data[BMP_HEADER_BYTES + 2] || block[bottomRow + 2] != data[BMP_HEADER_BYTES])
            std::abort();
    }
    return 0;
}
