// Any text parses into 16 bytes without reading past its end or its first zero byte; the canonical
// list of those bytes parses back to them; and AES-128 under a key parsed from the input decrypts what
// it encrypted. Input: the key list and the data list, separated by the first '|' (the whole input is
// the key list when there is none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AESEncrypt.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

/// Parses an exact-size heap copy, so that a read past the end is caught by the address sanitizer.
AesBytes parseCopy(const uint8_t* data, size_t size) {
    std::vector<char> copy(data, data + size);
    return parseDecimalByteList(copy.data(), copy.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, '|', size));
    const size_t keySize = split != nullptr ? static_cast<size_t>(split - data) : size;
    const AesBytes key = parseCopy(data, keySize);
    const AesBytes block = split != nullptr ? parseCopy(split + 1, size - keySize - 1) : AesBytes{};

    // The text ends at its first zero byte.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, keySize));
    if (zero != nullptr) check(parseCopy(data, static_cast<size_t>(zero - data)) == key);

    // The canonical form: 16 numbers of 0..255, each followed by a comma, that parse back to the bytes.
    const std::string text = formatDecimalByteList(key);
    size_t commas = 0;
    for (char c : text) {
        check(c == ',' || (c >= '0' && c <= '9'));
        commas += c == ',';
    }
    check(commas == 16 && text.back() == ',');
    check(parseDecimalByteList(text.data(), text.size()) == key);

    const AESEncrypt aes(key.data());
    AesBytes round = block;
    aes.Cipher(round.data());
    aes.InvCipher(round.data());
    check(round == block);
    return 0;
}
