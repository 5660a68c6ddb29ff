/*
 * Each global reads byte-list texts from the stack, runs one AES block operation in place through
 * a fresh AESEncrypt, and pushes the resulting block back as a byte-list text.
 */
#include "LuaAesFunctions.h"

#include <optional>
#include <string>

#include "AESEncrypt.h"
#include "AesSettings.h"
#include "lua/LuaBinding.h"

namespace {

/// Argument `index` parsed as a decimal byte list; nothing when it is missing or not text.
std::optional<AesBytes> byteListArgument(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    // lua_tolstring gives null for an absent index or a value that is neither string nor number.
    if (text == nullptr) return std::nullopt;
    return parseDecimalByteList(text, length);
}

int pushByteList(lua_State* L, const AesBytes& bytes) {
    const std::string text = formatDecimalByteList(bytes);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int lua_AesCipher(lua_State* L) {
    const std::optional<AesBytes> key = byteListArgument(L, 1);
    // Returning 0 pushes nothing, so the script receives no result.
    if (!key) return 0;
    AesBytes block = velmora::aesChallengeBlock();
    AESEncrypt(key->data()).Cipher(block.data());
    return pushByteList(L, block);
}

int lua_AesInvCipher(lua_State* L) {
    const std::optional<AesBytes> key = byteListArgument(L, 1);
    std::optional<AesBytes> block = byteListArgument(L, 2);
    if (!key || !block) return 0;
    // The parsed block is decrypted in place and then formatted back.
    AESEncrypt(key->data()).InvCipher(block->data());
    return pushByteList(L, *block);
}

}  // namespace

void registerAesFunctions(lua_State* L) {
    registerScriptGlobal(L, "AesCipher", lua_AesCipher);
    registerScriptGlobal(L, "AesInvCipher", lua_AesInvCipher);
}
