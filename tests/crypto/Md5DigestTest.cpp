// Md5Digest against the test suite of RFC 1321, the padding boundaries, input fed in uneven pieces,
// and OpenSSL's MD5 on random texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Md5Digest.h"
#include "OpensslReference.h"

namespace {

using test_support::opensslMd5Hex;

std::string randomBytes(std::mt19937& random, size_t length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Md5Digest, Rfc1321TestSuite) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5OfString(c.input), c.digest) << '"' << c.input << '"';
}

// 55 bytes leave room for the 0x80 byte and the count in the same block; 56 to 63 need a second
// block; 64 and 65 start over in a new block.
TEST(Md5Digest, PaddingBoundaries) {
    std::mt19937 random(1321);
    for (size_t length : {55, 56, 63, 64, 65, 119, 120, 128}) {
        const std::string text = randomBytes(random, length);
        EXPECT_EQ(md5OfString(text), opensslMd5Hex(text)) << length << " bytes";
    }
    EXPECT_EQ(md5OfString(std::string(55, 'a')), "EF1772B6DFF9A122358552954AD0DF65");
    EXPECT_EQ(md5OfString(std::string(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
    EXPECT_EQ(md5OfString(std::string(64, 'a')), "014842D480B571495A4A0363793F7367");
}

TEST(Md5Digest, UnevenPiecesGiveTheSameDigest) {
    std::mt19937 random(7);
    const std::string text = randomBytes(random, 1000);
    const std::string expected = opensslMd5Hex(text);
    const std::vector<std::vector<uint32_t>> splits = {
        {1},           // byte by byte
        {63, 1, 64},   // fills the block exactly, then a whole block straight from the input
        {65, 127, 3},  // crosses block edges
        {0, 7, 0, 200},
        {999, 1},
    };
    for (const auto& pieces : splits) {
        Md5Digest digest;
        size_t offset = 0;
        for (size_t i = 0; offset < text.size(); ++i) {
            const uint32_t piece =
                std::min<uint32_t>(pieces[i % pieces.size()], static_cast<uint32_t>(text.size() - offset));
            digest.update(reinterpret_cast<const unsigned char*>(text.data()) + offset, piece);
            offset += piece;
            ASSERT_LT(i, 10000u);
        }
        digest.finalize();
        EXPECT_EQ(digest.toHexString(), expected) << "first piece " << pieces[0];
    }
}

TEST(Md5Digest, RandomTextsAgreeWithOpenssl) {
    std::mt19937 random(20240601);
    for (int i = 0; i < 300; ++i) {
        const std::string text = randomBytes(random, random() % 2048);
        ASSERT_EQ(md5OfString(text), opensslMd5Hex(text)) << text.size() << " bytes";
    }
}

TEST(Md5Digest, LifeCycle) {
    Md5Digest digest;
    EXPECT_EQ(digest.toHexString(), "");  // not finalised yet
    digest.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    digest.finalize();
    const std::string first = digest.toHexString();
    EXPECT_EQ(first, "900150983CD24FB0D6963F7D28E17F72");
    // A second finalize, and bytes added after it, change nothing.
    digest.finalize();
    digest.update(reinterpret_cast<const unsigned char*>("x"), 1);
    EXPECT_EQ(digest.toHexString(), first);
    // init starts a new digest.
    digest.init();
    digest.finalize();
    EXPECT_EQ(digest.toHexString(), "D41D8CD98F00B204E9800998ECF8427E");
    // The native operation digests every byte, zero bytes included.
    EXPECT_EQ(md5OfString(std::string("a\0b", 3)), opensslMd5Hex(std::string("a\0b", 3)));
}

}  // namespace
