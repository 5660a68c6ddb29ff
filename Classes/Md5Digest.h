#pragma once

// The MD5 message digest of RFC 1321 as a small object with the standard's four operations:
//
//     Md5Digest digest;            // constructed initialised; init() starts over
//     digest.update(bytes, n);     // any number of times, in pieces of any size
//     digest.finalize();           // pads, appends the bit count, fixes the result
//     digest.toHexString();        // 32 upper-case hexadecimal digits
//
// Plain object: no base, no virtual operations, no allocation. Knows nothing of scripts (the script
// global `md5` is in LuaMd5.h). Not thread-safe; separate objects may be used on separate threads.

#include <cstdint>
#include <string>

class Md5Digest {
public:
    /// Bytes of a digest.
    static constexpr unsigned kDigestSize = 16;

    /// Constructed ready for `update`, as after `init`.
    Md5Digest() { init(); }

    /// Starts a new digest: the standard's initial state, a bit count of 0, not finalised.
    void init();

    /// Adds `length` bytes. The bit count grows modulo 2^64. After `finalize` further bytes are
    /// ignored until `init` starts a new digest.
    void update(const unsigned char* input, uint32_t length);

    /// Pads the input to 56 bytes modulo 64, appends the bit count and fixes the digest. The block
    /// buffer and bit count are cleared. Does nothing when already finalised.
    void finalize();

    /// The 16 digest bytes as 32 upper-case hexadecimal digits, high half of each byte first; an empty
    /// text before `finalize`.
    std::string toHexString() const;

    /// The 16 digest bytes; valid once finalised.
    const unsigned char* digest() const { return m_digest; }
    bool isFinalized() const { return m_finalized; }

private:
    /// Compresses one 64-byte block into the state.
    void transform(const unsigned char block[64]);

    bool m_finalized;            // set once the digest has been finalised
    unsigned char m_buffer[64];  // input bytes not yet transformed
    uint32_t m_count[2];         // number of input bits modulo 2^64, low word first
    uint32_t m_state[4];         // A, B, C, D
    unsigned char m_digest[16];  // the result, valid once finalised
};

/// The digest of all bytes of `text` as 32 upper-case hexadecimal digits.
std::string md5OfString(const std::string& text);
