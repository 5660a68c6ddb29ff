/*
 * Provides printf-style formatting on top of formatTextV and a strict UTF-8 to UTF-16 decoder. The
 * decoder takes each sequence's length from its lead byte, folds in six bits per continuation
 * byte, and rejects malformed input. It replaces the caller's output only after the whole input
 * has been accepted.
 */
#include "base/StringUtils.h"

#include <cstdarg>

#include "base/TextFormat.h"

namespace cocos2d {
namespace StringUtils {

std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatTextV(format, args);
    va_end(args);
    return text;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out) {
    out.clear();
    std::u16string result;
    // UTF-16 never needs more units than the input has bytes: a four-byte sequence yields only two
    // units.
    result.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        char32_t cp;
        size_t extra;
        char32_t minimum;
        if (lead < 0x80) {
            result.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;  // a continuation byte without lead, or 0xF8..0xFF
        }
        // At least `extra` bytes must follow the lead byte, so a three-byte lead with only two
        // bytes left fails.
        if (n - i <= extra) return false;  // truncated sequence
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            // For E2 82 AC, cp goes 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // C0 80 decodes to 0, which is below its minimum of 0x80, so this overlong form fails.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // U+1F600 becomes 0xF600 after the subtraction, which gives the pair 0xD83D, 0xDE00.
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    // The swap leaves `out` filled only on success; every failure path returns with it already
    // cleared.
    out.swap(result);
    return true;
}

}  // namespace StringUtils
}  // namespace cocos2d
