/*
 * Keeps the process-wide 16-byte challenge block under a mutex and lets it be read, replaced
 * directly, replaced from JSON configuration text, or reset to the built-in value. All access goes
 * through one function-local static state, so every reader and writer shares the same lock and
 * copy. The JSON path checks the whole array into a local block before storing anything, so a
 * rejected document leaves the block as it was.
 */
#include "AesSettings.h"

#include <mutex>

#include <rapidjson/document.h>

namespace velmora {

namespace {

// Built-in challenge block.
constexpr AesBytes kDefaultChallengeBlock = {0x6C, 0x72, 0xCF, 0x29, 0x31, 0xDD, 0xB0, 0x37,
                                             0xFA, 0x9A, 0xD6, 0x92, 0x97, 0xB4, 0x13, 0x59};

struct ChallengeState {
    std::mutex mutex;
    AesBytes block = kDefaultChallengeBlock;
};

// Created on the first call; C++ runs this initialisation once even when first calls race.
ChallengeState& challengeState() {
    static ChallengeState state;
    return state;
}

}  // namespace

AesBytes aesChallengeBlock() {
    ChallengeState& state = challengeState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Returns a copy taken under the lock, so a caller never sees a half-written block.
    return state.block;
}

void applyAesChallengeOverride(const AesBytes& block) {
    ChallengeState& state = challengeState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.block = block;
}

bool applyAesChallengeFromConfigJson(const std::string& jsonText, std::string* error) {
    rapidjson::Document document;
    // The file comes from outside: the iterative parser keeps deep nesting off the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(jsonText.c_str(), jsonText.size());
    // A parse error and a top level that is not an object (an array, a number) fail alike.
    if (document.HasParseError() || !document.IsObject()) {
        if (error != nullptr) *error = "config.json is not a JSON object";
        return false;
    }
    const auto field = document.FindMember(kConfigAesChallengeField);
    // A missing field counts as success and leaves the block untouched.
    if (field == document.MemberEnd()) return true;

    AesBytes block{};
    bool valid = field->value.IsArray() && field->value.Size() == block.size();
    for (rapidjson::SizeType i = 0; valid && i < block.size(); ++i) {
        const rapidjson::Value& item = field->value[i];
        // The loop stops at the first bad item. IsInt rejects 1.0 and text, and the range rejects
        // -1 and 256.
        valid = item.IsInt() && item.GetInt() >= 0 && item.GetInt() <= 255;
        if (valid) block[i] = static_cast<unsigned char>(item.GetInt());
    }
    if (!valid) {
        if (error != nullptr) {
            *error = std::string("config.json field \"") + kConfigAesChallengeField +
                     "\" must be an array of 16 integers from 0 to 255";
        }
        return false;
    }
    // Stored only after all 16 items passed, under the lock that applyAesChallengeOverride takes.
    applyAesChallengeOverride(block);
    return true;
}

void resetAesChallengeToDefault() {
    applyAesChallengeOverride(kDefaultChallengeBlock);
}

}  // namespace velmora
