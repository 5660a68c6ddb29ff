// The validation block made from a script's text: 128 zero-filled bytes holding the text as UTF-16LE,
// at most 64 units, cut before a character that does not fit whole or at invalid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientSocket.h"
#include "QuorlinkSettings.h"

using cocos2d::CClientSocket;

namespace {

// The block a correct conversion gives: `units` UTF-16LE code units, then zeros.
CClientSocket::ValidateBlock blockOf(const std::vector<uint16_t>& units) {
    // The block starts zero-filled, so every unit past the last one given stays zero, as the real
    // block must; the caller keeps the list to at most half the block's byte count.
    CClientSocket::ValidateBlock block{};
    for (size_t i = 0; i < units.size(); ++i) {
        // Low byte first, as UTF-16LE puts it: 0x20AC is stored as 0xAC, then 0x20.
        block[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        block[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    return block;
}

// Each byte becomes one code unit, which matches the conversion only for ASCII text, the only kind
// passed here.
std::vector<uint16_t> asciiUnits(const std::string& text) {
    return std::vector<uint16_t>(text.begin(), text.end());
}

// The name is shown by SCOPED_TRACE, so a failing row says which case broke.
struct BlockCase {
    const char* name;
    std::string text;
    std::vector<uint16_t> units;
};

}  // namespace

TEST(ValidateBlock, SameSizeAsTheConnectionsBlock) {
    // A compile-time check: a size mismatch stops the build instead of failing at run time, so the
    // test body stays empty.
    static_assert(CClientSocket::VALIDATE_BLOCK_SIZE == quorlink::VALIDATE_BLOCK_SIZE);
}

TEST(ValidateBlock, TextBecomesUtf16leCutToSixtyFourUnits) {
    const std::string sixtyThree(63, 'q');
    std::vector<uint16_t> sixtyThreeUnits = asciiUnits(sixtyThree);
    // 63 units plus é as a single unit is exactly 64, the case where a one-unit character still
    // fits.
    std::vector<uint16_t> withE9 = sixtyThreeUnits;
    withE9.push_back(0x00E9);

    const std::vector<BlockCase> cases = {
        {"empty", "", {}},
        {"ascii", "abc", {'a', 'b', 'c'}},
        {"two-byte and three-byte characters", "h\xC3\xA9\xE2\x82\xAC", {'h', 0x00E9, 0x20AC}},
        {"a character above U+FFFF as a surrogate pair", "\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, '!'}},
        {"70 characters keep the first 64, no terminator", std::string(70, 'x'),
         asciiUnits(std::string(64, 'x'))},
        {"exactly 64 characters", std::string(64, 'y'), asciiUnits(std::string(64, 'y'))},
        {"a pair that needs two units when one remains is left out", sixtyThree + "\xF0\x9F\x98\x80" + "z",
         sixtyThreeUnits},
        {"a one-unit character still fits the last unit", sixtyThree + "\xC3\xA9" + "z", withE9},
        {"invalid UTF-8 stops the text",
         "ab\xFF"
         "cd",
         {'a', 'b'}},
        {"a cut sequence at the end stops the text", "ab\xE2\x82", {'a', 'b'}},
        {"an embedded zero byte is a character like any other", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes in with its byte count, not as a C string, so the embedded zero byte is
        // converted like any other.
        EXPECT_EQ(CClientSocket::makeValidateBlock(c.text.data(), c.text.size()), blockOf(c.units));
    }
}

TEST(ValidateBlock, NullTextGivesZeros) {
    // A null pointer gives the all-zero block even with a nonzero length, so the length is not
    // read.
    EXPECT_EQ(CClientSocket::makeValidateBlock(nullptr, 5), CClientSocket::ValidateBlock{});
}
