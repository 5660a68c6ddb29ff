#pragma once

// XXTEA (Corrected Block TEA) over whole buffers, the cipher of the encrypted asset form.
//
// A buffer of c bytes is read as n = ceil(c / 4) little-endian 32-bit words, the missing bytes of the last
// word being zero. The key is 16 bytes read as four little-endian words; a shorter key is padded with zero
// bytes, a longer one is cut, and a null key reads as all zero. Standard constants: delta 0x9E3779B9 and
// 6 + 52 / n cycles; a single word is left as it is.
//
// Both functions return a buffer allocated with malloc that the caller frees with free, or null.
// They keep no state and may be called from any thread.

#include <cstddef>

/// Encrypts `length` plaintext bytes: the bytes are packed into ceil(length / 4) words, one more word
/// holding `length` is appended, and all the words are encrypted together. Returns the 4 * (ceil(length / 4)
/// + 1) cipher bytes and sets *outLength to that size. Returns null with *outLength 0 when `data` is null
/// and `length` is not 0, or when `length` is too large for the 32-bit length word.
unsigned char* xxtea_encrypt(const unsigned char* data, size_t length, const unsigned char* key,
                             size_t keyLength, size_t* outLength);

/// Decrypts a buffer made by xxtea_encrypt. The last decrypted word is the plaintext length L; it is accepted
/// only when 4n - 7 <= L <= 4n - 4 in unsigned 32-bit arithmetic (so one word never passes). Returns a new
/// buffer holding the L plaintext bytes followed by one zero byte and sets *outLength to L; returns null
/// with *outLength 0 when the length word is rejected, the input is empty or null, or it is too large.
/// Never reads past `data + length`.
unsigned char* xxtea_decrypt(const unsigned char* data, size_t length, const unsigned char* key,
                             size_t keyLength, size_t* outLength);
