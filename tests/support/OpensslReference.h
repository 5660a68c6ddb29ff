#pragma once

// OpenSSL as the reference that tests and benchmarks hold our MD5 and AES-128 against. Header-only;
// whoever includes it links OpenSSL::Crypto (the program never does).

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

namespace test_support {

/// Bytes as upper-case hexadecimal digits, high half of each byte first.
inline std::string upperHex(const unsigned char* bytes, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

/// OpenSSL's MD5 of the bytes as 32 upper-case hexadecimal digits; empty when OpenSSL fails.
inline std::string opensslMd5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) return std::string();
    return upperHex(digest, size);
}

using Block16 = std::array<unsigned char, 16>;

/// OpenSSL's AES-128 of one block (ECB, no padding), encrypting or decrypting. All zeros when OpenSSL
/// fails, which no test expects.
inline Block16 opensslAes128(const Block16& key, const Block16& block, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    Block16 out{};
    int written = 0;
    if (context == nullptr ||
        EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), out.data(), &written, block.data(), static_cast<int>(block.size())) !=
            1 ||
        written != static_cast<int>(block.size())) {
        return Block16{};
    }
    return out;
}

}  // namespace test_support
