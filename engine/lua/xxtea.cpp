/*
 * Encrypts and decrypts byte buffers with a block cipher over 32-bit little-endian words and a
 * 128-bit key taken from the first 16 key bytes, zero-padded when shorter. Encryption packs the
 * bytes, appends one word holding the plain length and mixes all words in place. Decryption undoes
 * the mixing and accepts the result only when that last word gives a length that fits the data
 * words. Both return a malloc'd buffer that the caller releases with free, or null with *outLength
 * set to 0.
 */
#include "lua/xxtea.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
// Inputs above this many bytes cannot carry their length in the 32-bit length word.
constexpr size_t kMaxBytes = 0xFFFFFFF0u;

struct Key {
    uint32_t words[4] = {0, 0, 0, 0};
};

Key readKey(const unsigned char* key, size_t keyLength) {
    unsigned char bytes[16] = {0};
    if (key != nullptr) std::memcpy(bytes, key, keyLength < 16 ? keyLength : 16);
    Key k;
    for (int i = 0; i < 4; ++i) {
        k.words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                     static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return k;
}

// Packs bytes little-endian into words; the words must already be zero.
void packWords(const unsigned char* data, size_t length, uint32_t* words) {
    for (size_t i = 0; i < length; ++i) words[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
}

void unpackWords(const uint32_t* words, size_t length, unsigned char* out) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
}

inline uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k.words[(p & 3) ^ e] ^ z));
}

void encryptWords(uint32_t* v, uint32_t n, const Key& k) {
    if (n < 2) return;
    // Fewer words get more rounds: 2 words take 32 rounds, 3 words take 23.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += mix(y, z, sum, p, e, k);
        }
        const uint32_t y = v[0];
        z = v[n - 1] += mix(y, z, sum, p, e, k);
    }
}

void decryptWords(uint32_t* v, uint32_t n, const Key& k) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    // Starts from the sum the last encryption round reached and walks the rounds backward, so the
    // same word count gives the same round count.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (rounds-- > 0) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= mix(y, z, sum, p, e, k);
        }
        const uint32_t z = v[n - 1];
        y = v[0] -= mix(y, z, sum, p, e, k);
        sum -= kDelta;
    }
}

}  // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, size_t length, const unsigned char* key,
                             size_t keyLength, size_t* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if ((data == nullptr && length != 0) || length > kMaxBytes - 8) return nullptr;
    // One word per 4 bytes, rounded up, plus the length word: 5 bytes give 3 words and a 12-byte
    // output. Empty input gives a single word, which encryptWords leaves as it is.
    const size_t n = (length + 3) / 4 + 1;
    std::vector<uint32_t> words(n, 0);
    if (length != 0) packWords(data, length, words.data());
    words[n - 1] = static_cast<uint32_t>(length);
    encryptWords(words.data(), static_cast<uint32_t>(n), readKey(key, keyLength));

    auto* out = static_cast<unsigned char*>(std::malloc(4 * n));
    if (out == nullptr) return nullptr;
    unpackWords(words.data(), 4 * n, out);
    if (outLength != nullptr) *outLength = 4 * n;
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, size_t length, const unsigned char* key,
                             size_t keyLength, size_t* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (data == nullptr || length == 0 || length > kMaxBytes) return nullptr;
    // A trailing partial word is filled with zero bytes, since the vector starts zeroed.
    const uint32_t n = static_cast<uint32_t>((length + 3) / 4);
    std::vector<uint32_t> words(n, 0);
    packWords(data, length, words.data());
    decryptWords(words.data(), n, readKey(key, keyLength));

    // Unsigned 32-bit bounds on purpose: for n = 1 the lower bound wraps to a huge value and nothing passes.
    const uint32_t plainLength = words[n - 1];
    const uint32_t lowest = 4 * n - 7;
    const uint32_t highest = 4 * n - 4;
    // The length must leave between 1 and 4 bytes in the last data word: for 12 input bytes (3
    // words), only 5 to 8 passes.
    if (plainLength < lowest || plainLength > highest) return nullptr;

    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(plainLength) + 1));
    if (out == nullptr) return nullptr;
    unpackWords(words.data(), plainLength, out);
    // Adds a zero byte beyond the counted length, so text output ends in a terminator.
    out[plainLength] = 0;
    if (outLength != nullptr) *outLength = plainLength;
    return out;
}
