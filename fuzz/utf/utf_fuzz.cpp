// Random bytes through both converters with random output sizes. Checks: the bytes around the
// output area stay untouched; what succeeded converts back to the same text; a converted prefix
// of UTF-16LE is made of whole characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "UTFConvert.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr uint8_t kGuard = 0xC7;
constexpr size_t kGuardSize = 8;

// Converts into an area surrounded by guard bytes and checks that the guards survive.
std::vector<uint8_t> convertGuarded(int (*convert)(const void*, size_t, void*, size_t), const uint8_t* in,
                                    size_t inLen, size_t outSize, int* result) {
    std::vector<uint8_t> area(outSize + 2 * kGuardSize, kGuard);
    *result = convert(in, inLen, area.data() + kGuardSize, outSize);
    for (size_t i = 0; i < kGuardSize; ++i) check(area[i] == kGuard && area[area.size() - 1 - i] == kGuard);
    return std::vector<uint8_t>(area.begin() + kGuardSize, area.end() - kGuardSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;  // empty inputs are covered by the unit tests
    const bool fromUtf8 = data[0] & 1;
    const size_t outSize = (static_cast<size_t>(data[0] >> 1) << 8 | data[1]) % 4096;
    const uint8_t* in = data + 2;
    const size_t inLen = size - 2;
    int result = 0;

    if (fromUtf8) {
        const auto out = convertGuarded(utf8ToUtf16le, in, inLen, outSize, &result);
        if (result == 0 && outSize >= 2 * inLen) {
            // Every UTF-8 byte gives at most 2 bytes of UTF-16LE, and each unit at most 3 of UTF-8;
            // the zero padding comes back as zero bytes after the text.
            const size_t wholeUnits = outSize / 2 * 2;
            std::vector<uint8_t> back(wholeUnits / 2 * 3);
            check(tryUtf16leToUtf8(out.data(), wholeUnits, back.data(), back.size()));
            check(std::memcmp(back.data(), in, inLen) == 0);
            for (size_t i = inLen; i < back.size(); ++i) check(back[i] == 0);
        }
    } else {
        const auto out = convertGuarded(utf16leToUtf8, in, inLen, outSize, &result);
        if (result == 0 && outSize >= inLen / 2 * 3) {
            std::vector<uint8_t> back(outSize * 2);
            check(tryUtf8ToUtf16le(out.data(), outSize, back.data(), back.size()));
            check(std::memcmp(back.data(), in, inLen) == 0);
        }
        // The prefix is valid UTF-8 whatever the outcome: it converts back without failure.
        size_t textLen = outSize;
        while (textLen > 0 && out[textLen - 1] == 0) --textLen;
        std::vector<uint8_t> units(textLen * 2 + 2);
        check(tryUtf8ToUtf16le(out.data(), textLen, units.data(), units.size()));
    }
    return 0;
}
