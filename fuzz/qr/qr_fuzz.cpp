// Random texts, levels, versions, masks and extents through the QR Code encoder, values outside their
// ranges included. Checks: a symbol that was built has a side of 17 + 4 x version with version 1-40 and
// mask 0-7, holds only 0 and 1 inside its square and 0 outside, and carries the dark module; a refused
// call leaves the encoder usable. Out-of-bounds reads and writes are the sanitizers' to find.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "QrEncoder.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<QrEncoder> qr = std::make_unique<QrEncoder>();
    if (size < 4) return 0;
    const int level = data[0] % 6 - 1;     // -1 to 4
    const int version = data[1] % 43 - 1;  // -1 to 41
    const int mask = data[2] % 10 - 2;     // -2 to 7
    const bool autoExtent = data[3] & 1;
    const bool measured = data[3] & 2;  // the text ends at its first zero byte
    const size_t textSize = size - 4;
    // No text bytes at all: the empty text (a length below 1 means "up to the first zero byte").
    const char* text = textSize > 0 ? reinterpret_cast<const char*>(data + 4) : "";
    // A measured text must end inside the input: the last input byte is zero or the text is cut there.
    if (measured && (textSize == 0 || data[size - 1] != 0)) return 0;
    const int length = measured ? 0 : static_cast<int>(textSize);

    if (qr->encode(level, version, autoExtent, mask, text, length)) {
        const int v = qr->version();
        check(v >= 1 && v <= 40);
        check(version == 0 || v == version || (autoExtent && v > version));
        check(qr->side() == 17 + 4 * v);
        check(qr->mask() >= 0 && qr->mask() <= 7);
        check(mask < 0 || qr->mask() == mask);
        check(level >= 0 && level <= 3);
        for (int x = 0; x < QrEncoder::kMaxSide; ++x) {
            for (int y = 0; y < QrEncoder::kMaxSide; ++y) {
                const int cell = qr->module(x, y);
                check(x < qr->side() && y < qr->side() ? (cell == 0 || cell == 1) : cell == 0);
            }
        }
        check(qr->module(8, qr->side() - 8) == 1);
    } else {
        check(qr->encode(0, 0, true, -1, "OK", 0));
    }
    return 0;
}
