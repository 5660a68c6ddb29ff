#pragma once

// The settings of the encrypted asset form, in one place: the 16-byte asset key, the sign that start-up
// hands to the script stack with it, and the 256-byte substitution table. The script loader, the Spine
// file reader, velmora-pack and the tests all read them from here.
//
// The key has a built-in default and may be overridden once at start-up from the project's config.json
// (field kConfigKeyField, a text of exactly 16 printable ASCII characters). The sign and the table are
// constants. Nothing here ever logs or prints the key; error texts never quote it.
//
// Thread safety: every function may be called from any thread; the key is kept under a lock.

#include <array>
#include <cstddef>
#include <string>

namespace velmora {

using AssetKey = std::array<unsigned char, 16>;
using SubstitutionTable = std::array<unsigned char, 256>;

constexpr size_t kAssetKeyLength = 16;
constexpr size_t kAssetSignLength = 16;
/// The key reaches the script stack as the first 16 bytes of a text of this many characters.
constexpr size_t kAssetKeyTextLength = 18;
/// Top-level field of config.json that overrides the key.
constexpr const char* kConfigKeyField = "asset_key";

/// The key in force (the default unless an override was applied).
AssetKey assetKey();

/// The key in force as the 18-character text that start-up passes to LuaStack::setXXTEAKeyAndSign with the
/// length 16: the 16 key bytes followed by two filler characters.
std::string assetKeyText();

/// The 16-character sign handed to the script stack together with the key. Nothing compares it.
const char* assetSign();

/// Replaces the key when `key` is exactly 16 printable ASCII characters (0x20..0x7E) and returns true;
/// otherwise keeps the key in force and returns false.
bool applyAssetKeyOverride(const std::string& key);

/// Reads config.json text: when it holds kConfigKeyField, that value must pass applyAssetKeyOverride.
/// A document without the field keeps the key in force and succeeds. On failure returns false and sets
/// *error (when given) to a message that never contains the key.
bool applyAssetKeyFromConfigJson(const std::string& jsonText, std::string* error);

/// Restores the built-in key (for tests and tools that handle several projects).
void resetAssetKeyToDefault();

/// The substitution table T applied to every decrypted body byte b (b becomes T[b]). A permutation.
const SubstitutionTable& assetSubstitutionTable();

/// The inverse of T, used when packing: inverse[T[b]] == b for every byte b.
const SubstitutionTable& assetInverseSubstitutionTable();

}  // namespace velmora
