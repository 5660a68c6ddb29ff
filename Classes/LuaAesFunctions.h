#pragma once

// The script globals `AesCipher` and `AesInvCipher`: single-block AES-128 with keys, blocks and
// results as decimal byte lists ("1,2,...,16,"; see parseDecimalByteList in AESEncrypt.h for how any
// text is read).
//
//   AesCipher(key)          -> the challenge block (AesSettings.h) encrypted under the key
//   AesInvCipher(key, data) -> the data block decrypted under the key
//
// Arguments are read as texts (strings, and numbers as their text); further arguments are ignored.
// A missing argument, or one that is neither a string nor a number, gives no result at all. Each call
// builds its own AESEncrypt; nothing is kept between calls. Main thread only.

#include "lua/LuaHeaders.h"

/// Sets the globals `AesCipher`, then `AesInvCipher` (plain functions without upvalues).
void registerAesFunctions(lua_State* L);
