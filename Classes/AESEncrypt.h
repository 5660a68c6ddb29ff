#pragma once

// Single-block AES-128 (FIPS-197: Nk = 4, Nr = 10) and the decimal byte lists in which scripts pass
// keys, blocks and results.
//
//     AESEncrypt aes(key);   // copies the S-boxes, expands the key into 11 round keys
//     aes.Cipher(block);     // encrypts 16 bytes in place
//     aes.InvCipher(block);  // decrypts 16 bytes in place
//
// Byte order as in FIPS-197: byte i of a block is state row i mod 4, column i div 4; byte i of the key
// is key byte i. An object is cheap (under 1 KB, no allocation) and is meant to be built per use; it is
// not thread-safe, separate objects are independent. Knows nothing of scripts (see LuaAesFunctions.h).

#include <array>
#include <cstddef>
#include <string>

class AESEncrypt {
public:
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kKeySize = 16;
    static constexpr size_t kRounds = 10;

    /// Copies both substitution tables into the object and expands the 16-byte key.
    explicit AESEncrypt(const unsigned char key[kKeySize]);
    virtual ~AESEncrypt();

    /// FIPS-197 Cipher of one 16-byte block, in place.
    void Cipher(unsigned char block[kBlockSize]) const;
    /// FIPS-197 InvCipher of one 16-byte block, in place.
    void InvCipher(unsigned char block[kBlockSize]) const;

private:
    using State = unsigned char[4][4];  // [row][column]

    void KeyExpansion(const unsigned char key[kKeySize]);
    void AddRoundKey(State& state, size_t round) const;
    void SubBytes(State& state) const;
    void InvSubBytes(State& state) const;
    static void ShiftRows(State& state);
    static void InvShiftRows(State& state);
    static void MixColumns(State& state);
    static void InvMixColumns(State& state);

    unsigned char m_sbox[256];                          // FIPS-197 S-box
    unsigned char m_invSbox[256];                       // its inverse
    unsigned char m_roundKey[kRounds + 1][kBlockSize];  // key schedule, one 16-byte round key a row
};

/// 16 bytes: a key, a block or a result.
using AesBytes = std::array<unsigned char, 16>;

/// Parses a decimal byte list ("1,2,3,...,16,") into 16 bytes. Every text parses:
///  - the text ends at `length` or at its first zero byte;
///  - a comma stores the value read so far as the next byte (from the 17th comma on it is dropped) and
///    starts a new value at 0;
///  - any other character c makes the value (value x 10 + c - 48) modulo 256: a digit adds its value,
///    a blank, sign or letter changes the value by the same formula;
///  - a value not followed by a comma is dropped; bytes that no comma reached stay 0.
/// So "" is 16 zeros, "300," gives 44, and "7,8" gives 7 then zeros.
AesBytes parseDecimalByteList(const char* text, size_t length);

/// The 16 bytes as a decimal byte list: each unsigned value (0 to 255) followed by a comma, no blanks.
std::string formatDecimalByteList(const AesBytes& bytes);
