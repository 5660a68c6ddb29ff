/*
 * Computes MD5 digests. init sets the state, update feeds bytes into 64-byte blocks that transform
 * mixes into the state, finalize pads the message and appends the bit count, and toHexString
 * prints the stored digest. md5OfString runs these steps over a whole text.
 */
#include "Md5Digest.h"

#include <cstring>

namespace {

// The four round functions of RFC 1321, in forms that need no NOT where the standard has one
// (F: (x & y) | (~x & z); G: (x & z) | (y & ~z)); they give the same bits.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (z & (x ^ y));
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

template <unsigned S>
inline uint32_t rotateLeft(uint32_t x) {
    // S is never 0 in any step below, so the right shift by 32 - S stays below 32.
    return (x << S) | (x >> (32 - S));
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, t, s) (a) = (b) + rotateLeft<s>((a) + f((b), (c), (d)) + (x) + (t))

inline uint32_t loadLittleEndian(const unsigned char* p) {
    // Bytes 01 02 03 04 load as 0x04030201.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void storeLittleEndian(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

void Md5Digest::init() {
    m_finalized = false;
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count[0] = m_count[1] = 0;
    // The standard's initial chaining values.
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    std::memset(m_digest, 0, sizeof m_digest);
}

void Md5Digest::update(const unsigned char* input, uint32_t length) {
    // After finalize, more input is ignored until init runs again.
    if (m_finalized || length == 0) return;
    // The number of bytes already waiting in the buffer, taken as the byte count modulo 64.
    uint32_t index = (m_count[0] >> 3) & 0x3F;

    // Bit count += 8 x length, with the carry into the high word.
    const uint32_t low = m_count[0] + (length << 3);
    if (low < m_count[0]) ++m_count[1];
    m_count[0] = low;
    // length >> 29 adds the bits lost from length << 3: a piece of 2^30 bytes adds 0 to the low
    // word and 2 to the high word, which is 2^33 bits.
    m_count[1] += length >> 29;

    const uint32_t partLength = 64 - index;
    uint32_t i = 0;
    // For example, with 10 bytes waiting and 100 new ones: 54 complete the buffer and are
    // transformed, the loop stops because 54 + 63 is not below 100, and the last 46 bytes start a
    // new buffer.
    if (length >= partLength) {
        std::memcpy(&m_buffer[index], input, partLength);
        transform(m_buffer);
        for (i = partLength; i + 63 < length; i += 64) transform(&input[i]);
        index = 0;
    }
    std::memcpy(&m_buffer[index], &input[i], length - i);
}

void Md5Digest::finalize() {
    if (m_finalized) return;
    static const unsigned char kPadding[64] = {0x80};

    unsigned char bits[8];
    // The bit count is saved before the padding is fed in, because those update calls change
    // m_count.
    storeLittleEndian(bits, m_count[0]);
    storeLittleEndian(bits + 4, m_count[1]);

    const uint32_t index = (m_count[0] >> 3) & 0x3F;
    // The padding ends at 56 bytes modulo 64, leaving room for the 8-byte count: with 10 bytes
    // waiting the padding is 46 bytes, and with 60 waiting it is 60 bytes, which reaches 120.
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    // These update calls run while m_finalized is still false, so they are not ignored.
    update(kPadding, padLength);
    update(bits, 8);

    for (unsigned i = 0; i < 4; ++i) storeLittleEndian(&m_digest[4 * i], m_state[i]);

    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count[0] = m_count[1] = 0;
    // Set only after the digest is stored; toHexString returns an empty text until then.
    m_finalized = true;
}

std::string Md5Digest::toHexString() const {
    if (!m_finalized) return std::string();
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(2 * kDigestSize, '0');
    for (unsigned i = 0; i < kDigestSize; ++i) {
        // Upper-case pairs, high nibble first: the byte 0x3C prints as "3C".
        text[2 * i] = kDigits[m_digest[i] >> 4];
        text[2 * i + 1] = kDigits[m_digest[i] & 0x0F];
    }
    return text;
}

void Md5Digest::transform(const unsigned char block[64]) {
    uint32_t x[16];
    for (unsigned i = 0; i < 16; ++i) x[i] = loadLittleEndian(block + 4 * i);
    // Each step updates one of a, b, c, d and rotates their roles, with the standard's constants
    // and shift counts.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // Round 1.
    MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2.
    MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3.
    MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4.
    MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

    // The block's result is added to the state rather than replacing it, which chains the blocks
    // together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

#undef MD5_STEP

std::string md5OfString(const std::string& text) {
    Md5Digest digest;
    // update takes 32-bit lengths; longer texts go in pieces (the digest is the same).
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    // 2^30 bytes fits update's 32-bit length, and the bit-count carry still adds up correctly.
    constexpr size_t kPiece = 0x40000000;
    while (left > 0) {
        const size_t piece = left < kPiece ? left : kPiece;
        digest.update(bytes, static_cast<uint32_t>(piece));
        bytes += piece;
        left -= piece;
    }
    // Also pads an empty text, so "" still gets a digest.
    digest.finalize();
    return digest.toHexString();
}
