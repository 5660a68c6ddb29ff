// The command buffer's byte logic, without any script: layout, growth, the 65535 limit, reads that
// do not fit, and string fields.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CCmd_Data.h"
#include "base/AutoreleasePool.h"

namespace {

using cocos2d::CCmd_Data;
using Bytes = std::vector<uint8_t>;

// Only the bytes up to the current position, which is what has been written so far.
Bytes written(const CCmd_Data& data) {
    return Bytes(data.getBuffer(), data.getBuffer() + data.getCurLen());
}
// The whole capacity, including bytes never written, so the tests can see that growth and refused
// writes leave them zero.
Bytes all(const CCmd_Data& data) {
    return Bytes(data.getBuffer(), data.getBuffer() + data.getCapacity());
}

// Length 0 asks for a growable buffer of 512 bytes whose length counts only what is written; any
// other length gives a fixed buffer whose length is its capacity.
TEST(CmdData, ConstructionKinds) {
    CCmd_Data growable(0);
    EXPECT_TRUE(growable.isGrowable());
    EXPECT_EQ(growable.getCapacity(), 512);
    EXPECT_EQ(growable.getLen(), 0);
    EXPECT_EQ(all(growable), Bytes(512, 0));

    CCmd_Data fixed(12);
    EXPECT_FALSE(fixed.isGrowable());
    EXPECT_EQ(fixed.getCapacity(), 12);
    EXPECT_EQ(fixed.getLen(), 12);
    EXPECT_EQ(fixed.getCurLen(), 0);
    EXPECT_EQ(fixed.getMain(), 0);
    EXPECT_EQ(fixed.getSub(), 0);
    fixed.setCmdInfo(65535, 7);
    EXPECT_EQ(fixed.getMain(), 65535);
    EXPECT_EQ(fixed.getSub(), 7);

    // 65535 is the largest length a uint16_t can hold, and a fixed buffer of that size is
    // accepted.
    CCmd_Data largest(65535);
    EXPECT_EQ(largest.getLen(), 65535);
}

TEST(CmdData, FieldsAreLittleEndianWithoutPadding) {
    CCmd_Data data(0);
    ASSERT_TRUE(data.pushBool(true));
    ASSERT_TRUE(data.pushByte(0xAB));
    ASSERT_TRUE(data.pushWord(0x1234));
    ASSERT_TRUE(data.pushShort(-2));
    ASSERT_TRUE(data.pushInt(-2));
    ASSERT_TRUE(data.pushDword(0xDEADBEEF));
    ASSERT_TRUE(data.pushFloat(1.0f));
    ASSERT_TRUE(data.pushDouble(-2.0));
    ASSERT_TRUE(data.pushScore(0x0102030405060708LL));
    // 34 bytes: bool 01, byte AB, word 34 12, short and int -2 as FE FF and FE FF FF FF, dword EF
    // BE AD DE, float 1.0 as 00 00 80 3F, double -2.0 as seven zeros then C0, and score 08 down to
    // 01.
    const Bytes expected = {
        0x01, 0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80,
        0x3F, 0,    0,    0,    0,    0,    0,    0x00, 0xC0, 8,    7,    6,    5,    4,    3,    2,    1,
    };
    EXPECT_EQ(written(data), expected);
    EXPECT_EQ(data.getLen(), expected.size());

    // The same bytes read back from a fixed buffer.
    CCmd_Data received(static_cast<uint16_t>(expected.size()));
    // pushData leaves the shared position at the end, so resetRead is needed before the reads
    // start from byte 0.
    received.pushData(expected.data(), expected.size());
    received.resetRead();
    EXPECT_EQ(received.readBool(), true);
    EXPECT_EQ(received.readByte(), 0xAB);
    EXPECT_EQ(received.readWord(), 0x1234);
    EXPECT_EQ(received.readShort(), -2);
    EXPECT_EQ(received.readInt(), -2);
    EXPECT_EQ(received.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(received.readFloat(), 1.0f);
    EXPECT_EQ(received.readDouble(), -2.0);
    EXPECT_EQ(received.readScore(), 0x0102030405060708LL);
    EXPECT_EQ(received.getCurLen(), expected.size());
    // All 34 bytes are consumed, so a further read yields nothing, which tests false.
    EXPECT_FALSE(received.readByte());
}

TEST(CmdData, GrowthDoublesWhatIsNeededAndKeepsTheBytes) {
    CCmd_Data data(0);
    Bytes head(510);
    for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<uint8_t>(i * 7 + 1);
    data.pushData(head.data(), head.size());
    ASSERT_EQ(data.getCapacity(), 512);
    ASSERT_TRUE(data.pushInt(0x01020304));
    // 510 + 4 does not fit in 512, so the new capacity is twice the old capacity plus the write: 2
    // × (512 + 4) = 1032.
    EXPECT_EQ(data.getCapacity(), 1032);
    EXPECT_EQ(data.getLen(), 514);
    EXPECT_EQ(Bytes(data.getBuffer(), data.getBuffer() + 510), head);
    // The int sits in bytes 510 to 513; the 518 bytes after it are still zero.
    EXPECT_EQ(Bytes(data.getBuffer() + 514, data.getBuffer() + 1032), Bytes(518, 0));
}

TEST(CmdData, FixedBufferDropsWritesThatDoNotFit) {
    CCmd_Data data(3);
    // A write that does not fit whole in a fixed buffer writes no part of itself and leaves the
    // position at 0.
    EXPECT_FALSE(data.pushInt(-1));
    EXPECT_EQ(data.getCurLen(), 0);
    EXPECT_EQ(all(data), Bytes(3, 0));
    EXPECT_TRUE(data.pushWord(0xFFFF));
    EXPECT_FALSE(data.pushWord(0xFFFF));
    EXPECT_TRUE(data.pushByte(1));
    EXPECT_EQ(data.getCurLen(), 3);
    EXPECT_FALSE(data.pushBool(true));
    // pushData returns the position after the write, so an empty write reports 3, unchanged.
    EXPECT_EQ(data.pushData(nullptr, 0), 3);
    EXPECT_EQ(all(data), (Bytes{0xFF, 0xFF, 1}));
}

// Each row fills a growable buffer with a list of raw writes; the limit rules decide what lands.
TEST(CmdData, GrowableBufferAtTheLimit) {
    // writes are raw lengths, taken says whether each one lands, and capacity and position are the
    // expected end state.
    struct Row {
        const char* name;
        std::vector<size_t> writes;
        std::vector<bool> taken;
        uint16_t capacity;
        uint16_t position;
    };
    // 65536 is refused and 512 stays; a size_t maximum must not wrap past the check; 40000 grows
    // to 2 × (512 + 40000), clamped to 65535; 600 grows to 2 × (512 + 600) = 2224, so 100 more
    // fits; 65000 + 600 is over the limit but 65000 + 535 fills it exactly.
    const Row rows[] = {
        {"one write of the whole limit", {65535}, {true}, 65535, 65535},
        {"one byte past the limit", {65536}, {false}, 512, 0},
        {"huge length never wraps", {std::numeric_limits<size_t>::max()}, {false}, 512, 0},
        {"doubling clamps to the limit", {40000, 25535, 1}, {true, true, false}, 65535, 65535},
        {"growth below the limit doubles", {600, 100}, {true, true}, 2224, 700},
        {"refused write leaves room for a smaller one", {65000, 600, 535}, {true, false, true}, 65535, 65535},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CCmd_Data data(0);
        for (size_t i = 0; i < r.writes.size(); ++i) {
            const uint16_t before = data.getCurLen();
            const Bytes before_bytes = all(data);
            // With a null source the position still moves by the length, so these rows exercise
            // only the size rules, not the copy.
            const uint16_t after = data.pushData(nullptr, r.writes[i]);
            // A write counts as taken when it moved the position, or when its length is zero and
            // there was nothing to move.
            EXPECT_EQ(after != before || r.writes[i] == 0, r.taken[i]) << "write " << i;
            if (!r.taken[i]) {
                // A refused write must leave every byte and the capacity as they were, with no
                // growth.
                EXPECT_EQ(all(data), before_bytes);
            }
        }
        EXPECT_EQ(data.getCapacity(), r.capacity);
        EXPECT_EQ(data.getCurLen(), r.position);
        // Whatever the writes, the position never passes the capacity.
        EXPECT_LE(data.getCurLen(), data.getCapacity());
    }
}

// Reads and writes share one position, and a read that does not fit fails without moving it.
TEST(CmdData, SharedPositionAndReadsThatDoNotFit) {
    CCmd_Data data(7);
    data.pushData("\x01\x02\x03\x04\x05\x06\x07", 7);
    EXPECT_FALSE(data.readByte()) << "nothing left after the writes";
    data.resetRead();
    EXPECT_EQ(data.readWord(), 0x0201);
    EXPECT_EQ(data.readShort(), 0x0403);
    // The position stays at 4 after the failed read, so the next reads start from byte 5.
    EXPECT_FALSE(data.readInt()) << "3 bytes left";
    EXPECT_EQ(data.getCurLen(), 4);
    EXPECT_FALSE(data.readScore());
    EXPECT_EQ(data.readByte(), 5);
    // Writing after reads overwrites at the shared position.
    EXPECT_TRUE(data.pushWord(0xAAAA));
    EXPECT_EQ(all(data), (Bytes{1, 2, 3, 4, 5, 0xAA, 0xAA}));

    CCmd_Data growable(0);
    growable.pushInt(5);
    // After pushInt the position is 4, at the growable buffer's readable end.
    EXPECT_FALSE(growable.readByte());
    growable.resetRead();
    EXPECT_FALSE(growable.readByte()) << "a growable buffer's readable end is its position";
    EXPECT_FALSE(growable.readString(std::nullopt));
}

// UTF-16LE bytes of the text, low byte first, for building and checking string fields.
Bytes utf16(const std::u16string& text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

TEST(CmdData, StringFields) {
    struct Row {
        const char* name;
        std::string text;
        bool nullText;
        // count is in UTF-16 units; the field takes count × 2 bytes.
        uint16_t count;
        Bytes expected;  // the field as written
    };
    // Empty or null text still moves the position over the field but leaves its bytes as they
    // were, which the 0xEE fill shows; invalid UTF-8 keeps the text before it and zero-pads the
    // rest.
    const Row rows[] = {
        {"cut to the count", "abcdef", false, 2, utf16(u"ab")},
        {"zero-padded to the count", "ab", false, 4, Bytes{0x61, 0, 0x62, 0, 0, 0, 0, 0}},
        {"empty text skips the field", "", false, 3, Bytes(6, 0xEE)},
        {"null text skips the field", "", true, 2, Bytes(4, 0xEE)},
        {"pair left out when one unit remains", "a\xF0\x9F\x98\x80", false, 2, Bytes{0x61, 0, 0, 0}},
        {"pair fits in two units", "\xF0\x9F\x98\x80", false, 2, Bytes{0x3D, 0xD8, 0x00, 0xDE}},
        {"invalid sequence ends the text",
         "a\xFF"
         "b",
         false, 3, Bytes{0x61, 0, 0, 0, 0, 0}},
        {"count 0 writes nothing", "abc", false, 0, Bytes{}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fixed buffer pre-filled with 0xEE shows which bytes the field really wrote.
        CCmd_Data data(16);
        const Bytes fill(16, 0xEE);
        data.pushData(fill.data(), fill.size());
        data.resetRead();
        // pushString returns true in every row, even when it skips the field or the count is 0.
        EXPECT_TRUE(data.pushString(r.nullText ? nullptr : r.text.data(), r.text.size(), r.count));
        // The position always advances by the whole field, count × 2, however much text was
        // written.
        EXPECT_EQ(data.getCurLen(), r.count * 2);
        EXPECT_EQ(Bytes(data.getBuffer(), data.getBuffer() + r.count * 2), r.expected);
    }
}

TEST(CmdData, StringFieldLimits) {
    CCmd_Data data(0);
    // 32768 units is 65536 bytes, over the 65535 limit, so the buffer neither grows nor moves;
    // 32767 units, 65534 bytes, fits.
    EXPECT_FALSE(data.pushString("x", 1, 32768)) << "a field of 65536 bytes never fits";
    EXPECT_EQ(data.getCurLen(), 0);
    EXPECT_EQ(data.getCapacity(), 512);
    EXPECT_TRUE(data.pushString("x", 1, 32767));
    EXPECT_EQ(data.getCurLen(), 65534);

    CCmd_Data fixed(4);
    // Three units need 6 bytes and the fixed buffer has 4, so nothing is written.
    EXPECT_FALSE(fixed.pushString("abc", 3, 3));
    EXPECT_EQ(fixed.getCurLen(), 0);
    EXPECT_EQ(all(fixed), Bytes(4, 0));
}

TEST(CmdData, ReadStringFields) {
    const Bytes ab = utf16(std::u16string(u"ab\0\0", 4));
    // 14 bytes: "ab" and two zero units, 8 bytes, then "xyz" in 6.
    CCmd_Data data(static_cast<uint16_t>(ab.size() + 6));
    data.pushData(ab.data(), ab.size());
    data.pushData(utf16(u"xyz").data(), 6);
    data.resetRead();
    // A count of 0 yields nothing.
    EXPECT_FALSE(data.readString(uint16_t{0}));
    // The text stops at the first zero unit, but all 4 units are consumed, which leaves the
    // position at 8.
    EXPECT_EQ(data.readString(uint16_t{4}), "ab");
    EXPECT_EQ(data.getCurLen(), 8);
    EXPECT_FALSE(data.readString(uint16_t{4})) << "only 3 units left";
    // A failed string read leaves the position where it was.
    EXPECT_EQ(data.getCurLen(), 8);
    // With no count the read takes every remaining unit, up to the end.
    EXPECT_EQ(data.readString(std::nullopt), "xyz");
    EXPECT_EQ(data.getCurLen(), data.getLen());
    EXPECT_FALSE(data.readString(std::nullopt));

    // An all-zero field is the empty text; an odd remainder converts its whole units.
    CCmd_Data zeros(5);
    // The first unit is zero, so a one-unit read gives "" and consumes 2 bytes; the other 3 bytes
    // hold one whole unit, 'a', and the odd byte is consumed but not converted.
    zeros.pushData("\0\0a\0b", 5);
    zeros.resetRead();
    EXPECT_EQ(zeros.readString(uint16_t{1}), "");
    EXPECT_EQ(zeros.readString(std::nullopt), "a");
    EXPECT_EQ(zeros.getCurLen(), 5);
}

TEST(CmdData, ReadStringTextIsCappedAt1023Bytes) {
    // 600 three-byte characters: 1800 bytes of UTF-8, of which 341 whole characters fit in 1023.
    CCmd_Data data(1200);
    for (int i = 0; i < 600; ++i) data.pushWord(0x4E2D);
    data.resetRead();
    const auto text = data.readString(std::nullopt);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 1023u);
    // The whole 1200 bytes are consumed even though the text was cut.
    EXPECT_EQ(data.getCurLen(), 1200);

    CCmd_Data ascii(2400);
    for (int i = 0; i < 1200; ++i) ascii.pushWord('q');
    ascii.resetRead();
    // The cap holds with an explicit count too: 1200 units of 'q' give 1023 bytes.
    EXPECT_EQ(ascii.readString(uint16_t{1200}), std::string(1023, 'q'));
}

TEST(CmdData, CreateHandsTheBufferToThePool) {
    auto* pool = cocos2d::AutoreleasePool::getInstance();
    const size_t before = pool->size();
    // create hands the buffer to the pool with a reference count of 1, so the pool is its only
    // owner.
    CCmd_Data* data = CCmd_Data::create(0);
    EXPECT_TRUE(pool->contains(data));
    EXPECT_EQ(data->getReferenceCount(), 1u);
    EXPECT_EQ(pool->size(), before + 1);
    pool->clear();  // ASan reports a leak when the pool does not free it
}

}  // namespace
