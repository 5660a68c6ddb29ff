// AESEncrypt against the example of FIPS-197 appendix C.1 and against OpenSSL's AES-128 on a table of
// random keys and blocks; the decimal byte lists on every kind of text; the challenge block setting.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AESEncrypt.h"
#include "AesSettings.h"
#include "OpensslReference.h"

namespace {

// Reads two hex digits per byte for all 16 bytes, so hex must hold at least 32 digits.
AesBytes fromHex(const std::string& hex) {
    AesBytes bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

using test_support::opensslAes128;

// Cipher and InvCipher both work in place on the block, so the one buffer is checked after each
// call.
TEST(AesEncrypt, Fips197AppendixC1) {
    const AesBytes key = fromHex("000102030405060708090a0b0c0d0e0f");
    const AesBytes plain = fromHex("00112233445566778899aabbccddeeff");
    const AesBytes cipher = fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    AESEncrypt aes(key.data());
    AesBytes block = plain;
    aes.Cipher(block.data());
    EXPECT_EQ(block, cipher);
    aes.InvCipher(block.data());
    EXPECT_EQ(block, plain);
}

TEST(AesEncrypt, RandomKeysAgreeWithOpenssl) {
    // The fixed seed makes the 200 cases the same on every run, so a reported case number can be
    // replayed.
    std::mt19937 random(197);
    for (int i = 0; i < 200; ++i) {
        AesBytes key, block;
        for (auto& byte : key) byte = static_cast<unsigned char>(random());
        for (auto& byte : block) byte = static_cast<unsigned char>(random());
        const AESEncrypt aes(key.data());
        AesBytes encrypted = block;
        aes.Cipher(encrypted.data());
        ASSERT_EQ(encrypted, opensslAes128(key, block, true)) << "case " << i;
        // Decrypts the random block itself rather than the encrypted one, so InvCipher is checked
        // against OpenSSL without relying on Cipher.
        AesBytes decrypted = block;
        aes.InvCipher(decrypted.data());
        ASSERT_EQ(decrypted, opensslAes128(key, block, false)) << "case " << i;
    }
}

// Fills from the front; bytes not listed stay zero, so bytes({}) is sixteen zeros.
AesBytes bytes(std::initializer_list<int> values) {
    AesBytes out{};
    size_t i = 0;
    for (int value : values) out[i++] = static_cast<unsigned char>(value);
    return out;
}

TEST(DecimalByteList, EveryTextParses) {
    const struct {
        const char* name;
        std::string text;
        AesBytes expected;
    } cases[] = {
        {"empty", "", bytes({})},
        {"the regular form", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,255,",
         bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255})},
        {"too short", "9,8,", bytes({9, 8})},
        {"last number without its comma is dropped", "7,8", bytes({7})},
        {"no commas at all", "123456", bytes({})},
        {"more than 16 numbers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,",
         bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"over 255 is taken modulo 256", "256,300,65535,", bytes({0, 44, 255})},
        {"empty numbers are 0", ",,5,", bytes({0, 0, 5})},
        // '-' is 45: (0 x 10 + 45 - 48) mod 256 = 253, then (253 x 10 + 1) mod 256 = 227.
        {"a sign goes through the formula", "-1,", bytes({227})},
        // ' ' is 32: (32 - 48) mod 256 = 240, then (2400 + 5) mod 256 = 101.
        {"a blank goes through the formula", " 5,", bytes({101})},
        {"a letter goes through the formula", "a,", bytes({49})},
        {"a zero byte ends the text",
         std::string("4,\0"
                     "5,",
                     5),
         bytes({4})},
        {"a byte above 127", "\xff,", bytes({207})},
    };
    // Passes the string's full size rather than relying on a terminator, so the embedded zero byte
    // case reaches the parser with bytes after it.
    for (const auto& c : cases) {
        EXPECT_EQ(parseDecimalByteList(c.text.data(), c.text.size()), c.expected) << c.name;
    }
    // A null text with a nonzero size parses to all zeros, the same result as the empty text.
    EXPECT_EQ(parseDecimalByteList(nullptr, 5), bytes({}));
}

TEST(DecimalByteList, FormatsEveryValue) {
    // Formatting always writes all 16 numbers, each followed by a comma, including zero bytes left
    // unset.
    EXPECT_EQ(formatDecimalByteList(bytes({})), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
    EXPECT_EQ(formatDecimalByteList(bytes({255, 128, 7, 10})), "255,128,7,10,0,0,0,0,0,0,0,0,0,0,0,0,");
    // Round trip over random blocks: the formatted text must parse back to exactly the same 16
    // bytes.
    std::mt19937 random(3);
    for (int i = 0; i < 50; ++i) {
        AesBytes value;
        for (auto& byte : value) byte = static_cast<unsigned char>(random());
        const std::string text = formatDecimalByteList(value);
        ASSERT_EQ(parseDecimalByteList(text.data(), text.size()), value) << text;
    }
}

TEST(AesSettings, ChallengeBlockFromConfig) {
    // The challenge block is process-wide state, so the test starts from the default and restores
    // it at the end for later tests.
    velmora::resetAesChallengeToDefault();
    const AesBytes builtIn = velmora::aesChallengeBlock();
    std::string error;
    // A config without aes_challenge_block is accepted and leaves the block unchanged.
    EXPECT_TRUE(velmora::applyAesChallengeFromConfigJson(R"({"asset_key": "0123456789abcdef"})", &error));
    EXPECT_EQ(velmora::aesChallengeBlock(), builtIn);

    // Each text is rejected for a different reason: not JSON, not an object, a string instead of
    // an array, 3 or 17 entries, or an entry outside 0 to 255 or not an integer.
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"aes_challenge_block": "1,2,3,"})",
        R"({"aes_challenge_block": [1, 2, 3]})",
        R"({"aes_challenge_block": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})",
        R"({"aes_challenge_block": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]})",
        R"({"aes_challenge_block": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,-1]})",
        R"({"aes_challenge_block": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,1.5]})",
    };
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(velmora::applyAesChallengeFromConfigJson(text, &error)) << text;
        // A rejection must explain itself in error and must not replace the current block, even in
        // part.
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(velmora::aesChallengeBlock(), builtIn) << text;
    }

    // Exactly 16 integers from 0 to 255 are accepted, and the block becomes those values in order.
    EXPECT_TRUE(velmora::applyAesChallengeFromConfigJson(
        R"({"aes_challenge_block": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})", &error));
    EXPECT_EQ(velmora::aesChallengeBlock(), bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}));
    velmora::resetAesChallengeToDefault();
    EXPECT_EQ(velmora::aesChallengeBlock(), builtIn);
}

}  // namespace
