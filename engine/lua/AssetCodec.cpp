/*
 * Converts between asset content and its stored form. Decoding decrypts, then maps each body byte
 * through the substitution table. Encoding maps each byte through the inverse table, appends the
 * trailer and encrypts, so decoding under the same key gives back the content.
 */
#include "lua/AssetCodec.h"

#include "lua/AssetSettings.h"
#include "lua/xxtea.h"

namespace velmora {

bool decodeAsset(const unsigned char* data, size_t size, const unsigned char* key, size_t keyLength,
                 MallocBytes* content, size_t* contentSize) {
    // Outputs are cleared first so every false return leaves them empty.
    content->reset();
    *contentSize = 0;
    if (data == nullptr || size == 0) return false;

    size_t plainLength = 0;
    MallocBytes plain(xxtea_decrypt(data, size, key, keyLength, &plainLength));
    // A zero length must be rejected here because bodyLength below would wrap to the largest
    // size_t; a 4-byte plaintext gives 3 content bytes and the terminating zero.
    if (!plain || plainLength == 0) return false;

    // The last plaintext byte carries nothing; its place becomes the terminating zero.
    const size_t bodyLength = plainLength - 1;
    const SubstitutionTable& table = assetSubstitutionTable();
    unsigned char* bytes = plain.get();
    for (size_t i = 0; i < bodyLength; ++i) bytes[i] = table[bytes[i]];
    bytes[bodyLength] = 0;

    *content = std::move(plain);
    *contentSize = bodyLength;
    return true;
}

std::vector<unsigned char> encodeAsset(const unsigned char* content, size_t size, const unsigned char* key,
                                       size_t keyLength, unsigned char trailer) {
    std::vector<unsigned char> plain;
    plain.reserve(size + 1);
    const SubstitutionTable& inverse = assetInverseSubstitutionTable();
    for (size_t i = 0; i < size; ++i) plain.push_back(inverse[content[i]]);
    plain.push_back(trailer);

    size_t cipherLength = 0;
    MallocBytes cipher(xxtea_encrypt(plain.data(), plain.size(), key, keyLength, &cipherLength));
    if (!cipher) return {};
    return std::vector<unsigned char>(cipher.get(), cipher.get() + cipherLength);
}

}  // namespace velmora
