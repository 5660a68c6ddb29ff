// Packet framing, mapping tables and the receive-side reader, checked against the test server's
// own framing code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "PacketFraming.h"
#include "PacketReader.h"
#include "QuorlinkSettings.h"
#include "ServerFraming.h"

namespace {

using namespace quorlink;

// Marking each output in seen proves no two inputs map to the same byte, so the 256 outputs are
// distinct and the table is a permutation; the two EXPECTs then check that RECV_MAP_TABLE undoes
// SEND_MAP_TABLE in both directions.
TEST(MappingTables, SendTableIsAPermutationAndRecvTableItsInverse) {
    std::vector<bool> seen(256, false);
    for (int value = 0; value < 256; ++value) {
        ASSERT_FALSE(seen[SEND_MAP_TABLE[value]]) << "value " << value;
        seen[SEND_MAP_TABLE[value]] = true;
        EXPECT_EQ(RECV_MAP_TABLE[SEND_MAP_TABLE[value]], value);
        EXPECT_EQ(SEND_MAP_TABLE[RECV_MAP_TABLE[value]], value);
    }
    // The one-byte helpers look up the low 8 bits of their argument.
    EXPECT_EQ(mapSendByte(0x1A5), SEND_MAP_TABLE[0xA5]);
    EXPECT_EQ(mapRecvByte(0x2FF), RECV_MAP_TABLE[0xFF]);
}

TEST(Framing, PacketWithoutPayloadCarriesKindBitAndCheckByteOverTheCommands) {
    uint8_t buffer[SOCKET_BUFFER_SIZE];
    ASSERT_EQ(buildPacket(buffer, 1, 2, nullptr, 0), 8u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0xFD);  // plain bytes 01 00 02 00 sum to 3
    EXPECT_EQ(readU16(buffer + 2), 8);
    EXPECT_EQ(buffer[4], SEND_MAP_TABLE[1]);
    EXPECT_EQ(buffer[5], SEND_MAP_TABLE[0]);
    EXPECT_EQ(buffer[6], SEND_MAP_TABLE[2]);
    EXPECT_EQ(buffer[7], SEND_MAP_TABLE[0]);
}

TEST(Framing, EncodeThenDecodeRestoresTheBodyAndLeavesTheFirstFourBytes) {
    std::mt19937 random(7);
    for (uint16_t length : {uint16_t{5}, uint16_t{8}, uint16_t{9}, uint16_t{300}, uint16_t{16384}}) {
        std::vector<uint8_t> plain(length);
        for (auto& byte : plain) byte = static_cast<uint8_t>(random());
        plain[0] = 0x40;  // bit 0 clear
        std::vector<uint8_t> packet = plain;
        unsigned sum = 0;
        for (size_t i = 4; i < length; ++i) sum += plain[i];

        // Encoding sums the plain bytes from offset 4 to the end, maps them, sets bit 0 of byte 0
        // and returns the low byte of that sum.
        EXPECT_EQ(encodePacketBody(packet.data(), length), static_cast<uint8_t>(sum));
        EXPECT_EQ(packet[0], 0x41);
        // The check byte is 256 minus the low byte of the sum; when that low byte is 0 the cast
        // turns 256 into 0.
        EXPECT_EQ(packet[1], static_cast<uint8_t>(256 - (sum & 0xFF)));
        EXPECT_EQ(packet[2], plain[2]);
        EXPECT_EQ(packet[3], plain[3]);

        // The encoded copy proves that decoding restores only bytes 4 onward and returns the same
        // sum as encoding did.
        const std::vector<uint8_t> encoded = packet;
        EXPECT_EQ(decodePacketBody(packet.data(), length), static_cast<uint8_t>(sum));
        EXPECT_EQ(0, std::memcmp(packet.data(), encoded.data(), 4)) << "decoding touched bytes 0..3";
        EXPECT_EQ(0, std::memcmp(packet.data() + 4, plain.data() + 4, length - 4u)) << "length " << length;
    }
}

TEST(Framing, EdgeLengthsOfTheMappingFunctions) {
    uint8_t bytes[4] = {0, 0x77, 0x12, 0x34};
    // With exactly 4 bytes there is no body: the sum is 0, byte 0 still gets its bit, and byte 1
    // becomes the truncated 256 - 0, which is 0.
    EXPECT_EQ(encodePacketBody(bytes, 4), 0);  // nothing to map
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0x12);

    uint8_t untouched[8] = {0, 9, 8, 7, 6, 5, 4, 3};
    // Length 0 leaves even byte 0 alone, and a null buffer with a nonzero length answers 0.
    EXPECT_EQ(encodePacketBody(untouched, 0), 0);
    EXPECT_EQ(decodePacketBody(untouched, 0), 0);
    EXPECT_EQ(untouched[0], 0);
    EXPECT_EQ(untouched[1], 9);
    EXPECT_EQ(untouched[4], 6);
    EXPECT_EQ(encodePacketBody(nullptr, 8), 0);
    EXPECT_EQ(decodePacketBody(nullptr, 8), 0);
}

TEST(Framing, BuiltPacketsMatchTheServersFramingByteForByte) {
    std::mt19937 random(11);
    // Being static keeps the SOCKET_BUFFER_SIZE buffer off the stack. The sizes include 16367 and
    // 16375, the largest payloads that build() gives for the library and program builds.
    static uint8_t buffer[SOCKET_BUFFER_SIZE];
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{4096}, size_t{16367}, size_t{16375}}) {
        std::vector<uint8_t> payload(size);
        for (auto& byte : payload) byte = static_cast<uint8_t>(random());
        const auto mainCmd = static_cast<uint16_t>(random());
        const auto subCmd = static_cast<uint16_t>(random());
        const size_t length =
            buildPacket(buffer, mainCmd, subCmd, payload.data(), static_cast<uint16_t>(size));
        // framePacket is the server's own framing, so equal lengths and bytes show that both sides
        // agree on the header, the mapping and the check byte.
        const std::vector<uint8_t> expected = quorlink_test::framePacket(mainCmd, subCmd, payload);
        ASSERT_EQ(length, expected.size());
        EXPECT_EQ(0, std::memcmp(buffer, expected.data(), length)) << "payload size " << size;
    }
}

TEST(Framing, NullPayloadSendsThatManyZeroBytes) {
    uint8_t buffer[SOCKET_BUFFER_SIZE];
    std::memset(buffer, 0xEE, sizeof(buffer));  // leftovers of an earlier packet
    // A null payload of size 10 still gives 8 + 10 bytes; the 0xEE fill would show through if the
    // body were not zero-filled.
    ASSERT_EQ(buildPacket(buffer, 3, 4, nullptr, 10), 18u);
    quorlink_test::ServerPacket packet;
    ASSERT_EQ(quorlink_test::parsePacket(buffer, 18, true, &packet), 18);
    EXPECT_EQ(packet.payload, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(packet.checkByte, quorlink_test::expectedCheckByte(3, 4, packet.payload.data(), 10));
}

// Feeds a stream to the reader in pieces of the given size, as the worker does, and collects the
// packets it completes.
struct ReaderRun {
    // Each completed packet's bytes, copied out before the reader is reset.
    std::vector<std::vector<uint8_t>> packets;
    // Set when commit reports an announced size out of range; feeding stops there.
    bool badSize = false;
};

// Each round copies no more than bytesWanted(), the piece size or what is left of the stream, so
// the reader is never handed more than it asks for; piece 7 on an 8-byte packet gives 7 bytes and
// then 1. A completed packet is copied out and the reader is reset before the next write, because
// every packet is assembled in the same buffer.
ReaderRun feed(const std::vector<uint8_t>& stream, size_t piece) {
    static uint8_t buffer[SOCKET_BUFFER_SIZE];
    PacketReader reader(buffer);
    ReaderRun run;
    size_t offset = 0;
    while (offset < stream.size()) {
        const size_t take =
            std::min({piece, static_cast<size_t>(reader.bytesWanted()), stream.size() - offset});
        std::memcpy(reader.writePosition(), stream.data() + offset, take);
        offset += take;
        const PacketReader::Step step = reader.commit(take);
        if (step == PacketReader::Step::BadSize) {
            run.badSize = true;
            break;
        }
        if (step == PacketReader::Step::PacketComplete) {
            run.packets.emplace_back(reader.packet(), reader.packet() + reader.packetSize());
            reader.reset();
        }
    }
    return run;
}

TEST(PacketReader, ReassemblesBackToBackPacketsWhateverThePieceSize) {
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint8_t>> sent;
    // Payloads of 0, 5, 16376, 1 and 0 bytes make packets of 8, 13, 16384, 9 and 8 bytes; the size
    // also serves as the sub command.
    for (size_t size : {size_t{0}, size_t{5}, size_t{16376}, size_t{1}, size_t{0}}) {
        sent.push_back(
            quorlink_test::framePacket(9, static_cast<uint16_t>(size), std::vector<uint8_t>(size, 0x5A)));
        stream.insert(stream.end(), sent.back().begin(), sent.back().end());
    }
    // Small pieces split headers and bodies at differing offsets; 1 << 20 is larger than the whole
    // stream, so only bytesWanted() limits each take.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{1000}, size_t{1} << 20}) {
        const ReaderRun run = feed(stream, piece);
        EXPECT_FALSE(run.badSize);
        EXPECT_EQ(run.packets, sent) << "piece " << piece;
    }
}

TEST(PacketReader, AcceptsPacketSizesFrom8To16384Only) {
    struct Case {
        uint16_t announced;
        bool accepted;
    };
    // Sizes below 8, the bounds 8 and 16384, one past the upper bound, and the largest value a
    // 16-bit field holds.
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{7, false}, Case{8, true}, Case{16384, true},
                          Case{16385, false}, Case{65535, false}}) {
        // A refused size gets only the 4 header bytes, which is enough for the reader to judge the
        // length; an accepted size gets a full zeroed packet of that length.
        std::vector<uint8_t> stream(c.accepted ? c.announced : 4, 0);
        stream[2] = static_cast<uint8_t>(c.announced & 0xFF);
        stream[3] = static_cast<uint8_t>(c.announced >> 8);
        const ReaderRun run = feed(stream, 4096);
        EXPECT_EQ(run.badSize, !c.accepted) << c.announced;
        EXPECT_EQ(run.packets.size(), c.accepted ? 1u : 0u) << c.announced;
    }
}

TEST(ValidateBlocks, EachBuildHasItsOwnIdentifierAsUtf16LeZeroPadded) {
    for (const ValidateBlock* block : {&LIBRARY_VALIDATE_BLOCK, &PROGRAM_VALIDATE_BLOCK}) {
        std::string text;
        // Each of the 36 characters is stored low byte first with a zero high byte, filling bytes
        // 0..71; the rest of the block must be zero.
        for (size_t i = 0; i < 36; ++i) {
            EXPECT_EQ((*block)[2 * i + 1], 0);
            text += static_cast<char>((*block)[2 * i]);
        }
        for (size_t i = 72; i < VALIDATE_BLOCK_SIZE; ++i) EXPECT_EQ((*block)[i], 0) << i;
        ASSERT_EQ(text.size(), 36u);
        for (size_t i = 0; i < text.size(); ++i) {
            // Dashes at 8, 13, 18 and 23 split the hex digits into groups of 8, 4, 4, 4 and 12.
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                EXPECT_EQ(text[i], '-') << text;
            } else {
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i]))) << text;
            }
        }
    }
    // The two builds must not share an identifier.
    EXPECT_NE(LIBRARY_VALIDATE_BLOCK, PROGRAM_VALIDATE_BLOCK);
}

}  // namespace
