#pragma once

// JSON texts nested far deeper than a recursive parser's call stack can follow, for the tests and fuzz
// seeds of every reader of outside JSON files. Header-only.

#include <cstddef>
#include <string>

namespace test_support {

/// Nesting that overflows the default 8 MB stack of a recursive descent in every build: a sanitizer build
/// already fails at about 130,000 levels, an optimised one only a few hundred thousand levels deeper.
constexpr size_t kDeepJsonLevels = 1000000;

/// `levels` arrays, each holding the next: "[[[...]]]" (well-formed).
inline std::string nestedJsonArrays(size_t levels = kDeepJsonLevels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

/// A JSON object whose member `name` holds `levels` nested arrays: well-formed, and an object as config
/// files and skeleton files are.
inline std::string objectWithNestedArrays(const std::string& name, size_t levels = kDeepJsonLevels) {
    return "{\"" + name + "\": " + nestedJsonArrays(levels) + "}";
}

}  // namespace test_support
