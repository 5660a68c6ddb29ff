// The UTF-8 / UTF-16LE converters: prefix-and-zeros results, failure reports, untouched bytes
// beyond the output size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UTFConvert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies each char as one byte, so escapes such as "\xC3" keep their raw value and an embedded
// zero in a std::string stays part of the input.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One conversion: the input bytes, the output size given to the converter, every byte expected in
// that area, and whether the call should succeed.
struct Case {
    const char* name;
    Bytes input;
    size_t outSize;
    Bytes expected;  // the whole output area
    // True means convert returns 0 and tryConvert returns true; false means -1 and false, with
    // expected still giving the bytes left in the area.
    bool ok;
};

// Runs one conversion into an area with guard bytes on both sides, which must stay untouched.
void runCase(const Case& c, int (*convert)(const void*, size_t, void*, size_t),
             bool (*tryConvert)(const void*, size_t, void*, size_t)) {
    SCOPED_TRACE(c.name);
    // Four guard bytes sit on each side of the output: with outSize 4 the vector holds 12 bytes
    // and the output is bytes 4 to 7.
    const uint8_t guard = 0xA5;
    Bytes area(c.outSize + 8, guard);
    // The converter gets a pointer past the first four guards and only outSize as its limit, so a
    // write outside the area changes a guard.
    const int result = convert(c.input.data(), c.input.size(), area.data() + 4, c.outSize);
    EXPECT_EQ(result, c.ok ? 0 : -1);
    EXPECT_EQ(Bytes(area.begin() + 4, area.begin() + 4 + c.outSize), c.expected);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(area[i], guard);
        EXPECT_EQ(area[area.size() - 1 - i], guard);
    }
    // The bool form writes into its own unguarded vector and must leave the same bytes as the int
    // form.
    Bytes again(c.outSize);
    EXPECT_EQ(tryConvert(c.input.data(), c.input.size(), again.data(), c.outSize), c.ok);
    EXPECT_EQ(again, c.expected);
}

// The output is the converted prefix followed by zeros up to outSize; on failure the units before
// the bad or unfitting character stay. For example, "abc" into 4 bytes keeps 61 00 62 00 and
// fails, and "a" plus a four-byte character into 4 bytes keeps only "a" and two zeros, since the
// pair needs 4 more bytes.
TEST(UTFConvert, Utf8ToUtf16le) {
    const Case cases[] = {
        {"fits with zero padding", bytesOf("ab"), 8, {0x61, 0, 0x62, 0, 0, 0, 0, 0}, true},
        {"cut at the output size", bytesOf("abc"), 4, {0x61, 0, 0x62, 0}, false},
        {"exact fit", bytesOf("ab"), 4, {0x61, 0, 0x62, 0}, true},
        {"two-byte and three-byte characters",
         bytesOf("\xC3\xA9\xE2\x82\xAC"),
         6,
         {0xE9, 0, 0xAC, 0x20, 0, 0},
         true},
        {"surrogate pair fits", bytesOf("a\xF0\x9F\x98\x80"), 6, {0x61, 0, 0x3D, 0xD8, 0x00, 0xDE}, true},
        {"surrogate pair with 2 bytes left is left out",
         bytesOf("a\xF0\x9F\x98\x80"),
         4,
         {0x61, 0, 0, 0},
         false},
        {"invalid byte in the middle",
         bytesOf("ab\xFF"
                 "cd"),
         10,
         {0x61, 0, 0x62, 0, 0, 0, 0, 0, 0, 0},
         false},
        {"lone continuation byte", bytesOf("a\x80"), 4, {0x61, 0, 0, 0}, false},
        {"overlong form", bytesOf("a\xC0\xAF"), 4, {0x61, 0, 0, 0}, false},
        {"cut sequence at the end", bytesOf("a\xE2\x82"), 6, {0x61, 0, 0, 0, 0, 0}, false},
        {"empty input", Bytes{}, 4, {0, 0, 0, 0}, true},
        {"empty input, no output", Bytes{}, 0, {}, true},
        {"no room at all", bytesOf("a"), 0, {}, false},
        {"no byte-order mark is added", bytesOf("a"), 2, {0x61, 0}, true},
        {"embedded zero byte converts", Bytes{0x61, 0x00, 0x62}, 8, {0x61, 0, 0, 0, 0x62, 0, 0, 0}, true},
    };
    // Each case runs through both the int-returning and the bool-returning form.
    for (const Case& c : cases) runCase(c, utf8ToUtf16le, tryUtf8ToUtf16le);
}

// An odd byte count or an unpaired surrogate fails, a zero unit becomes a zero byte, and FF FE is
// converted as U+FEFF (EF BB BF) instead of being dropped.
TEST(UTFConvert, Utf16leToUtf8) {
    const Case cases[] = {
        {"zero unit becomes zero byte", {0x61, 0, 0, 0, 0x62, 0}, 4, {0x61, 0, 0x62, 0}, true},
        {"odd last byte", {0x61, 0, 0x62}, 4, {0x61, 0, 0, 0}, false},
        {"single byte", {0x61}, 2, {0, 0}, false},
        {"unpaired low surrogate", {0x61, 0, 0x00, 0xDC, 0x62, 0}, 4, {0x61, 0, 0, 0}, false},
        {"high surrogate then a letter", {0x61, 0, 0x00, 0xD8, 0x62, 0}, 4, {0x61, 0, 0, 0}, false},
        {"high surrogate at the end", {0x61, 0, 0x00, 0xD8}, 4, {0x61, 0, 0, 0}, false},
        {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, 5, {0xF0, 0x9F, 0x98, 0x80, 0}, true},
        {"four-byte character with 3 bytes left",
         {0x61, 0, 0x3D, 0xD8, 0x00, 0xDE},
         4,
         {0x61, 0, 0, 0},
         false},
        {"three-byte character does not fit", {0xAC, 0x20}, 2, {0, 0}, false},
        {"byte-order mark is a character", {0xFF, 0xFE, 0x61, 0}, 5, {0xEF, 0xBB, 0xBF, 0x61, 0}, true},
        {"big-endian mark is a character too", {0xFE, 0xFF}, 3, {0xEF, 0xBF, 0xBE}, true},
        {"empty input", Bytes{}, 3, {0, 0, 0}, true},
    };
    for (const Case& c : cases) runCase(c, utf16leToUtf8, tryUtf16leToUtf8);
}

TEST(UTFConvert, RoundTripThroughBothDirections) {
    const std::string texts[] = {"", "plain", "\xE4\xB8\xAD\xE6\x96\x87",
                                 "mix \xC3\xA9 \xF0\x9F\x98\x80 end"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // A UTF-8 text never gives more UTF-16 units than it has bytes, so this size always fits
        // and leaves at least one zero unit of padding.
        Bytes wide(text.size() * 2 + 2);
        ASSERT_TRUE(tryUtf8ToUtf16le(text.data(), text.size(), wide.data(), wide.size()));
        // The narrow area has one byte more than the text; the converter's zero padding fills it,
        // so data() reads as a terminated string equal to text.
        std::vector<char> narrow(text.size() + 1, 'x');
        size_t units = 0;
        while (units * 2 + 1 < wide.size() && (wide[units * 2] | wide[units * 2 + 1]) != 0) ++units;
        ASSERT_TRUE(tryUtf16leToUtf8(wide.data(), units * 2, narrow.data(), narrow.size()));
        EXPECT_EQ(std::string(narrow.data()), text);
    }
}

// A null input with a nonzero length or a null output fails and leaves area as it was; a null
// input of length 0 counts as empty input, succeeds and zero-fills area.
TEST(UTFConvert, NullPointersFailWithoutWriting) {
    uint8_t area[4] = {1, 2, 3, 4};
    EXPECT_EQ(utf8ToUtf16le(nullptr, 3, area, sizeof area), -1);
    EXPECT_EQ(utf16leToUtf8("ab", 2, nullptr, 8), -1);
    EXPECT_EQ(area[0], 1);
    EXPECT_EQ(area[3], 4);
    EXPECT_EQ(utf8ToUtf16le(nullptr, 0, area, sizeof area), 0);
    EXPECT_EQ(area[0], 0);
}

}  // namespace
