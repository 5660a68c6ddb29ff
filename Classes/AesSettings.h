#pragma once

// The setting of the script cipher functions, in one place: the 16-byte challenge block that
// `AesCipher` encrypts under the script's key. Whoever checks those results (the game's servers)
// must use the same block.
//
// The block has a built-in default and may be overridden once at start-up from the project's
// config.json (field kConfigAesChallengeField, an array of exactly 16 integers from 0 to 255).
// Nothing here ever logs the block; error texts never quote it.
//
// Thread safety: every function may be called from any thread; the block is kept under a lock.

#include <string>

#include "AESEncrypt.h"

namespace velmora {

/// Top-level field of config.json that overrides the challenge block.
constexpr const char* kConfigAesChallengeField = "aes_challenge_block";

/// The challenge block in force (the default unless an override was applied).
AesBytes aesChallengeBlock();

/// Replaces the challenge block.
void applyAesChallengeOverride(const AesBytes& block);

/// Reads config.json text: when it holds kConfigAesChallengeField, that value must be an array of
/// exactly 16 integers from 0 to 255, which then becomes the block. A document without the field keeps
/// the block in force and succeeds. On failure keeps the block, returns false and sets *error (when
/// given) to a message that never contains the block.
bool applyAesChallengeFromConfigJson(const std::string& jsonText, std::string* error);

/// Restores the built-in block (for tests and tools that handle several projects).
void resetAesChallengeToDefault();

}  // namespace velmora
