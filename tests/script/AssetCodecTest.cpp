// The encrypted asset form as bytes: the cipher, the length word, the dropped byte and the substitution.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/xxtea.h"

namespace {

using velmora::AssetKey;
using velmora::MallocBytes;

std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A fixed 16-byte key used as the non-default key: decoding with it must fail, and applying it as
// an override must yield exactly these bytes.
AssetKey otherKey() {
    AssetKey key{};
    std::memcpy(key.data(), "0123456789abcdef", 16);
    return key;
}

bool decode(const std::vector<unsigned char>& file, const AssetKey& key, std::string* content) {
    MallocBytes bytes;
    // The outputs are preset so that a failing decodeAsset is seen to reset the size to 0 and
    // leave the buffer null.
    size_t size = 123;
    const bool ok = velmora::decodeAsset(file.data(), file.size(), key.data(), key.size(), &bytes, &size);
    if (ok) {
        // On success the buffer holds one byte past the content, a zero terminator.
        EXPECT_EQ(bytes.get()[size], 0) << "content is followed by a zero byte";
        content->assign(reinterpret_cast<const char*>(bytes.get()), size);
    } else {
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(bytes.get(), nullptr);
    }
    return ok;
}

// An independent reference of the cipher, written from the published Corrected Block TEA (btea) for
// encryption only, to cross-check our routine and to forge files with any length word.
void referenceEncrypt(std::vector<uint32_t>& v, const uint32_t k[4]) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    // Fewer than two words are left unchanged.
    if (n < 2) return;
    // The round count falls as the word count grows: 2 words take 32 rounds, 3 take 23 and 7 take
    // 13.
    uint32_t rounds = 6 + 52 / n, sum = 0, z = v[n - 1], y, e, p;
    do {
        sum += 0x9E3779B9u;
        e = (sum >> 2) & 3;
        for (p = 0; p < n; ++p) {
            y = v[(p + 1) % n];
            // Each word is mixed with the word before it, already updated and held in z, and the
            // word after it, y, using the key word picked by (p & 3) ^ e.
            z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        }
    } while (--rounds);
}

std::vector<unsigned char> forge(const std::vector<uint32_t>& plainWords, const unsigned char key[16]) {
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) {
        // Key bytes form little-endian words, byte 4i being the lowest; the top byte is cast first
        // because shifting an int-promoted byte of 128 or more by 24 would overflow int.
        k[i] = key[4 * i] | key[4 * i + 1] << 8 | key[4 * i + 2] << 16 |
               static_cast<uint32_t>(key[4 * i + 3]) << 24;
    }
    std::vector<uint32_t> words = plainWords;
    referenceEncrypt(words, k);
    std::vector<unsigned char> bytes;
    for (uint32_t w : words) {
        // Words are written back as little-endian bytes, as the routine under test lays them out.
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(w >> (8 * b)));
    }
    return bytes;
}

TEST(XxteaTest, KnownVectorAndAgreementWithTheReference) {
    // A published vector of the cipher: the zero key takes the words {0, 0} to {0x053704ab, 0x575d8c80}.
    const unsigned char zeroKey[16] = {0};
    const std::vector<unsigned char> zeroWords = forge({0, 0}, zeroKey);
    const std::vector<unsigned char> expected = {0xab, 0x04, 0x37, 0x05, 0x80, 0x8c, 0x5d, 0x57};
    EXPECT_EQ(zeroWords, expected);

    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::mt19937 random(7);
    // Lengths 0 to 40 cover every remainder modulo 4 and many word counts.
    for (size_t length = 0; length <= 40; ++length) {
        std::vector<unsigned char> plain(length);
        for (auto& b : plain) b = static_cast<unsigned char>(random());
        size_t cipherLength = 0;
        MallocBytes cipher(xxtea_encrypt(plain.data(), plain.size(), key, 16, &cipherLength));
        ASSERT_TRUE(cipher);
        // The cipher holds the bytes padded up to whole words plus one length word: length 5 gives
        // 2 + 1 words, 12 bytes.
        ASSERT_EQ(cipherLength, 4 * ((length + 3) / 4 + 1)) << length;

        // Builds the same plaintext words independently: bytes packed little-endian and the last
        // word set to the byte length, so forge must reproduce the cipher exactly.
        std::vector<uint32_t> words((length + 3) / 4 + 1, 0);
        for (size_t i = 0; i < length; ++i) words[i / 4] |= static_cast<uint32_t>(plain[i]) << (8 * (i % 4));
        words.back() = static_cast<uint32_t>(length);
        EXPECT_EQ(std::vector<unsigned char>(cipher.get(), cipher.get() + cipherLength), forge(words, key))
            << length;

        // Preset to a nonzero value so a failing decrypt is seen to set 0.
        size_t plainLength = 7;
        MallocBytes back(xxtea_decrypt(cipher.get(), cipherLength, key, 16, &plainLength));
        if (length == 0) {
            // The length word 0 of a two-word file lies below 4n - 7 = 1.
            EXPECT_FALSE(back);
            EXPECT_EQ(plainLength, 0u);
            continue;
        }
        ASSERT_TRUE(back) << length;
        ASSERT_EQ(plainLength, length);
        EXPECT_EQ(0, std::memcmp(back.get(), plain.data(), length));
        // The decrypted buffer is zero-terminated after the content.
        EXPECT_EQ(back.get()[length], 0);
    }
}

TEST(XxteaTest, LengthWordBounds) {
    const unsigned char key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    for (uint32_t n : {2u, 3u, 7u}) {
        // For n words the accepted length word runs from 4n - 7 to 4n - 4; the loop also tries two
        // values below and two above. For n = 2 it tries -1 to 6 and only 1 to 4 decrypt.
        for (int64_t length = static_cast<int64_t>(4 * n) - 9; length <= static_cast<int64_t>(4 * n) - 2;
             ++length) {
            std::vector<uint32_t> words(n, 0x01010101u);
            words.back() = static_cast<uint32_t>(length);  // negative values wrap like the file's word would
            const auto file = forge(words, key);
            size_t outLength = 99;
            MallocBytes plain(xxtea_decrypt(file.data(), file.size(), key, 16, &outLength));
            const bool inRange =
                length >= static_cast<int64_t>(4 * n) - 7 && length <= static_cast<int64_t>(4 * n) - 4;
            EXPECT_EQ(static_cast<bool>(plain), inRange) << "n=" << n << " L=" << length;
            // A rejected file also reports length 0.
            EXPECT_EQ(outLength, inRange ? static_cast<size_t>(length) : 0u);
        }
    }
    // A single word never passes, whatever it decrypts to.
    for (uint32_t word : {0u, 1u, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
            static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
        size_t outLength = 99;
        EXPECT_EQ(xxtea_decrypt(bytes, 4, key, 16, &outLength), nullptr);
        EXPECT_EQ(outLength, 0u);
    }
}

// The contents cover empty input, each remainder modulo 4, embedded zero bytes and a long body.
TEST(AssetCodecTest, RoundTripOfContents) {
    const AssetKey key = velmora::assetKey();
    const std::vector<std::string> contents = {"",
                                               "a",
                                               "ab",
                                               "abc",
                                               "abcd",
                                               "print('hello')\nreturn 7\n",
                                               std::string(1000, '\0') + "tail",
                                               std::string(4093, 'x')};
    for (const std::string& content : contents) {
        const auto packed = velmora::encodeAsset(reinterpret_cast<const unsigned char*>(content.data()),
                                                 content.size(), key.data(), key.size());
        // Packing adds one trailing byte to the content and then a length word: "abc" gives (3 + 1
        // + 3) / 4 + 1 = 2 words, 8 bytes, and "abcd" gives 3 words, 12 bytes.
        EXPECT_EQ(packed.size(), 4 * ((content.size() + 1 + 3) / 4 + 1));
        std::string back;
        ASSERT_TRUE(decode(packed, key, &back)) << content.size();
        EXPECT_EQ(back, content);
    }
}

TEST(AssetCodecTest, DroppedByteMayBeAnything) {
    const AssetKey key = velmora::assetKey();
    const std::string content = "return 42";
    for (int trailer : {0, 1, 0x7f, 0x80, 0xff}) {
        // The last argument is the trailing byte; decoding must return the same content whatever
        // it is.
        const auto packed =
            velmora::encodeAsset(reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                 key.data(), key.size(), static_cast<unsigned char>(trailer));
        std::string back;
        ASSERT_TRUE(decode(packed, key, &back)) << trailer;
        EXPECT_EQ(back, content) << trailer;
    }
}

TEST(AssetCodecTest, SubstitutionIsAppliedToTheBody) {
    // The plaintext bytes of a packed file are the content through the inverse table.
    const AssetKey key = velmora::assetKey();
    const std::string content = "ABC";
    const auto packed = velmora::encodeAsset(reinterpret_cast<const unsigned char*>(content.data()),
                                             content.size(), key.data(), key.size(), 9);
    size_t plainLength = 0;
    // Decrypting without decodeAsset exposes the inner bytes: the three content bytes and the
    // trailing byte.
    MallocBytes plain(xxtea_decrypt(packed.data(), packed.size(), key.data(), key.size(), &plainLength));
    ASSERT_EQ(plainLength, 4u);
    const auto& table = velmora::assetSubstitutionTable();
    const auto& inverse = velmora::assetInverseSubstitutionTable();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plain.get()[i], inverse[static_cast<unsigned char>(content[i])]);
        EXPECT_EQ(table[plain.get()[i]], static_cast<unsigned char>(content[i]));
    }
    // The trailing byte is stored as given, without substitution.
    EXPECT_EQ(plain.get()[3], 9);
}

TEST(AssetCodecTest, InputsNotInTheFormFail) {
    const AssetKey key = velmora::assetKey();
    const std::string content = "local x = 1\nreturn x\n";
    const auto packed = velmora::encodeAsset(reinterpret_cast<const unsigned char*>(content.data()),
                                             content.size(), key.data(), key.size());
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        AssetKey key;
    };
    // Shortened by one word, shortened by one byte, and lengthened by one word of the packed file.
    std::vector<unsigned char> truncated(packed.begin(), packed.end() - 4);
    std::vector<unsigned char> oneShort(packed.begin(), packed.end() - 1);
    std::vector<unsigned char> longer = packed;
    longer.insert(longer.end(), {1, 2, 3, 4});
    // Each case must fail, and decode also checks that the outputs are reset.
    const std::vector<Case> cases = {
        {"empty", {}, key},
        {"one byte", {0x41}, key},
        {"two bytes", {0x41, 0x42}, key},
        {"three bytes", {1, 2, 3}, key},
        {"four bytes", {0xff, 0xff, 0xff, 0xff}, key},
        {"plain text", bytesOf(content), key},
        {"truncated by a word", truncated, key},
        {"truncated by a byte", oneShort, key},
        {"extended by a word", longer, key},
        {"other key", packed, otherKey()},
    };
    for (const Case& c : cases) {
        std::string back;
        EXPECT_FALSE(decode(c.file, c.key, &back)) << c.name;
    }
}

TEST(AssetSettingsTest, KeyOverrideIsValidated) {
    // Starts from the default key so overrides left by other tests do not count.
    velmora::resetAssetKeyToDefault();
    const AssetKey original = velmora::assetKey();
    EXPECT_EQ(velmora::assetKeyText().size(), velmora::kAssetKeyTextLength);
    // The text form's first 16 bytes are the key's bytes.
    EXPECT_EQ(0, std::memcmp(velmora::assetKeyText().data(), original.data(), 16));
    EXPECT_EQ(std::strlen(velmora::assetSign()), velmora::kAssetSignLength);

    // Wrong lengths 0, 5 and 17, a tab, an embedded zero byte and non-ASCII bytes must each be
    // refused while leaving the key unchanged.
    const std::vector<std::string> badKeys = {"",
                                              "short",
                                              "seventeen chars!!",
                                              "tab\there 16 char",
                                              std::string("nul\0here 16 char", 16),
                                              "\xc3\xa9\xc3\xa9 unicode 16!"};
    for (const std::string& bad : badKeys) {
        EXPECT_FALSE(velmora::applyAssetKeyOverride(bad)) << bad;
        EXPECT_EQ(velmora::assetKey(), original);
    }
    ASSERT_TRUE(velmora::applyAssetKeyOverride("0123456789abcdef"));
    EXPECT_EQ(velmora::assetKey(), otherKey());

    std::string error;
    velmora::resetAssetKeyToDefault();
    // Config without asset_key succeeds and keeps the current key.
    EXPECT_TRUE(velmora::applyAssetKeyFromConfigJson(R"({"init_cfg": {"width": 10}})", &error));
    EXPECT_EQ(velmora::assetKey(), original);
    EXPECT_TRUE(velmora::applyAssetKeyFromConfigJson(R"({"asset_key": "0123456789abcdef"})", &error));
    EXPECT_EQ(velmora::assetKey(), otherKey());
    // Text that is not JSON, a JSON array, a non-string key and a key of the wrong length each
    // fail with an error message; the key in force stays and the message never contains the bad
    // key's text.
    for (const char* bad :
         {"not json", "[1,2]", R"({"asset_key": 5})", R"({"asset_key": "secret-but-too-long-key"})"}) {
        error.clear();
        EXPECT_FALSE(velmora::applyAssetKeyFromConfigJson(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("secret"), std::string::npos) << "the message never quotes the key";
        EXPECT_EQ(velmora::assetKey(), otherKey()) << "a bad value keeps the key in force";
    }
    // Resets the key so later tests see the default.
    velmora::resetAssetKeyToDefault();
}

}  // namespace
