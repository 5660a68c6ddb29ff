/*
 * Holds the asset key, the sign and the substitution tables. The key lives in one lock-guarded
 * state object, created on first use with the built-in default. assetKey copies it out under the
 * lock, and the override, config and reset functions replace it under the same lock. The table and
 * its inverse are compile-time constants: the inverse is computed and checked by constexpr code,
 * so lookups need no lock.
 */
#include "lua/AssetSettings.h"

#include <cstring>
#include <mutex>

#include <rapidjson/document.h>

namespace velmora {

namespace {

// Built-in values. The key text is 18 characters; the form uses its first 16.
constexpr char kDefaultKeyText[] = "Lm4#Vq8!Rz2@Kt6$Wp";
constexpr char kDefaultSign[] = "VelmoraAssetSign";
// These checks tie the built-in texts to the lengths the header declares, so changing a text
// without its constant fails to compile.
static_assert(sizeof(kDefaultKeyText) - 1 == kAssetKeyTextLength, "the key text has 18 characters");
static_assert(sizeof(kDefaultSign) - 1 == kAssetSignLength, "the sign has 16 characters");

constexpr SubstitutionTable kSubstitution = {
    0x42, 0xBB, 0xF9, 0x9E, 0xED, 0x8C, 0x93, 0x36, 0x1D, 0xDE, 0xF1, 0x62, 0x13, 0x8B, 0xF5, 0xBD,
    0xA8, 0xAF, 0xA2, 0x72, 0x56, 0x53, 0x68, 0x6D, 0xAE, 0x3C, 0x9F, 0xCB, 0xFB, 0x04, 0xB2, 0x52,
    0x2E, 0x01, 0x63, 0x22, 0x67, 0xCC, 0xA1, 0x26, 0x0C, 0x9A, 0xDA, 0x4D, 0x16, 0x00, 0xEB, 0x5E,
    0x88, 0xB9, 0x17, 0xD2, 0x69, 0xD0, 0x49, 0xFC, 0x7A, 0x50, 0xF2, 0x87, 0xA4, 0xDF, 0x84, 0xD1,
    0xB5, 0xAD, 0xFF, 0xE6, 0x30, 0x0E, 0x3D, 0xC9, 0x43, 0x10, 0x45, 0xA5, 0x3F, 0x89, 0xEC, 0xA0,
    0x0D, 0x78, 0x90, 0xFA, 0x07, 0x76, 0x1B, 0xE2, 0x23, 0x46, 0x8F, 0x4A, 0xCA, 0x99, 0xD7, 0x7B,
    0xBF, 0x41, 0xEF, 0x83, 0x2B, 0x25, 0x58, 0x4E, 0x5A, 0x91, 0x6E, 0x34, 0x6A, 0x7C, 0x5D, 0x32,
    0xBE, 0xC7, 0xAB, 0x27, 0xAC, 0x6C, 0x1A, 0x97, 0x73, 0x28, 0x8E, 0x6F, 0x1C, 0x14, 0x9D, 0x18,
    0x60, 0xCF, 0x47, 0x5F, 0xD4, 0x74, 0xDD, 0xAA, 0x21, 0x4F, 0xBC, 0x95, 0xF4, 0x35, 0xA9, 0xE4,
    0x6B, 0xC8, 0xD8, 0x70, 0xCE, 0xFE, 0xC6, 0x05, 0xE8, 0x4C, 0x7E, 0x44, 0x1F, 0x8A, 0x98, 0xE3,
    0x71, 0x57, 0xDC, 0xCD, 0xC3, 0xA3, 0x0F, 0xC1, 0x37, 0xB4, 0x94, 0xF6, 0x15, 0x19, 0x03, 0xB7,
    0xB6, 0xB0, 0xB1, 0x39, 0x40, 0x4B, 0xF8, 0x8D, 0x24, 0x86, 0x65, 0x64, 0x7F, 0x09, 0x12, 0x08,
    0x75, 0x96, 0x80, 0x51, 0x1E, 0x5B, 0xD6, 0xE9, 0x66, 0xF0, 0x3A, 0xD9, 0xFD, 0x3B, 0x20, 0x2F,
    0x81, 0xE0, 0x79, 0x92, 0x3E, 0x9C, 0x06, 0x2D, 0x2C, 0xEE, 0xE1, 0x29, 0x9B, 0xD3, 0xC4, 0x0B,
    0x0A, 0x48, 0xDB, 0xF3, 0xBA, 0x55, 0xC5, 0x38, 0xE7, 0x61, 0x54, 0xC2, 0x11, 0x77, 0x33, 0x82,
    0x85, 0xEA, 0x02, 0xA6, 0xB3, 0xE5, 0x59, 0xD5, 0x31, 0xC0, 0xB8, 0x5C, 0x2A, 0x7D, 0xF7, 0xA7,
};

// Writes each index at the position named by its table value; positions that no entry names stay
// 0, which isPermutation then detects.
constexpr SubstitutionTable invert(const SubstitutionTable& table) {
    SubstitutionTable inverse{};
    for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<unsigned char>(i);
    return inverse;
}

// The test is exact: if two entries shared a value, some byte v would appear nowhere, inverse[v]
// would stay 0, and table[0], being a present value, could not equal v.
constexpr bool isPermutation(const SubstitutionTable& table) {
    const SubstitutionTable inverse = invert(table);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[inverse[i]] != i) return false;
    }
    return true;
}

static_assert(isPermutation(kSubstitution), "packing needs the substitution table to be a permutation");
constexpr SubstitutionTable kInverseSubstitution = invert(kSubstitution);

AssetKey defaultKey() {
    AssetKey key{};
    std::memcpy(key.data(), kDefaultKeyText, kAssetKeyLength);
    return key;
}

struct KeyState {
    std::mutex mutex;
    AssetKey key = defaultKey();
};

// A function-local static is built once on the first call, thread-safely under C++11 rules, so the
// default key is in place before any reader or writer takes the lock.
KeyState& keyState() {
    static KeyState state;
    return state;
}

}  // namespace

AssetKey assetKey() {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.key;
}

std::string assetKeyText() {
    const AssetKey key = assetKey();
    std::string text(reinterpret_cast<const char*>(key.data()), key.size());
    // The two filler characters always come from the built-in text, even after an override, so the
    // result is always 18 characters.
    text.append(kDefaultKeyText + kAssetKeyLength, kAssetKeyTextLength - kAssetKeyLength);
    return text;
}

const char* assetSign() {
    return kDefaultSign;
}

bool applyAssetKeyOverride(const std::string& key) {
    // Validation runs before the lock, so a rejected key never touches the key in force.
    if (key.size() != kAssetKeyLength) return false;
    for (char c : key) {
        // Where plain char is signed, bytes above 0x7F read as negative and fail the lower bound,
        // so every non-ASCII byte is rejected.
        if (c < 0x20 || c > 0x7E) return false;
    }
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::memcpy(state.key.data(), key.data(), kAssetKeyLength);
    return true;
}

bool applyAssetKeyFromConfigJson(const std::string& jsonText, std::string* error) {
    rapidjson::Document document;
    // The file comes from outside: the iterative parser keeps deep nesting off the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(jsonText.c_str(), jsonText.size());
    if (document.HasParseError() || !document.IsObject()) {
        if (error != nullptr) *error = "config.json is not a JSON object";
        return false;
    }
    const auto field = document.FindMember(kConfigKeyField);
    // An absent field is success: the key in force, default or earlier override, stays.
    if (field == document.MemberEnd()) return true;
    if (!field->value.IsString() ||
        !applyAssetKeyOverride(std::string(field->value.GetString(), field->value.GetStringLength()))) {
        if (error != nullptr) {
            *error = std::string("config.json field \"") + kConfigKeyField +
                     "\" must be exactly 16 printable ASCII characters";
        }
        return false;
    }
    return true;
}

void resetAssetKeyToDefault() {
    KeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.key = defaultKey();
}

const SubstitutionTable& assetSubstitutionTable() {
    return kSubstitution;
}

const SubstitutionTable& assetInverseSubstitutionTable() {
    return kInverseSubstitution;
}

}  // namespace velmora
