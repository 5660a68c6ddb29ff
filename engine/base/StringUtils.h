#pragma once

#include <string>

namespace cocos2d {
namespace StringUtils {

/// The printf-style formatted text, of any length. Any thread.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Converts UTF-8 text to UTF-16 (surrogate pairs above U+FFFF). Any thread.
/// False, with `out` emptied, when the input is not well-formed UTF-8 (a truncated sequence, a stray
/// continuation byte, an overlong form, an encoded surrogate or a code point above U+10FFFF).
/// An empty input gives true and an empty output.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);

}  // namespace StringUtils
}  // namespace cocos2d
