#pragma once

// The encrypted asset form as byte logic, without Lua or files: every script file and every Spine atlas and
// skeleton file is one XXTEA ciphertext (see xxtea.h) whose plaintext is the content passed through the
// inverse of the substitution table, followed by one byte without meaning.
//
//   file = xxtea_encrypt( T^-1[content[0]] ... T^-1[content[k-1]] , trailer )   (k + 1 plaintext bytes)
//
// Decoding decrypts, drops the last plaintext byte and maps every other byte b to T[b]. The form carries
// no marker: a file is taken to be encrypted because of where it is read. Pure functions; any thread.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace velmora {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
/// A buffer allocated with malloc, released with free.
using MallocBytes = std::unique_ptr<unsigned char[], FreeDeleter>;

/// Decodes one file of the form. An empty input fails without being decrypted; an input whose length word
/// is rejected fails (every input of 1 to 4 bytes does). On success *content holds the content bytes
/// followed by one zero byte (not counted) and *contentSize their count, which is 0 for a plaintext of one
/// byte. On failure both are cleared. Never reads past data + size.
bool decodeAsset(const unsigned char* data, size_t size, const unsigned char* key, size_t keyLength,
                 MallocBytes* content, size_t* contentSize);

/// Encodes content into the form under a 16-byte key; `trailer` is the meaningless last plaintext byte.
/// The result is 4 * (ceil((size + 1) / 4) + 1) bytes. Returns an empty vector when the content is too
/// large for the form.
std::vector<unsigned char> encodeAsset(const unsigned char* content, size_t size, const unsigned char* key,
                                       size_t keyLength, unsigned char trailer = 0);

}  // namespace velmora
