#pragma once

// What the bridge suites add to the shared test script host: their Lua helpers (scripts/prelude.lua,
// loaded once), and bytes as text for comparisons.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ClientKernel.h"
#include "TempFolder.h"
#include "TestScriptHost.h"

namespace bridge_test {

/// The shared host with the prelude loaded.
inline test_support::TestScriptHost& bridgeHost() {
    static test_support::TestScriptHost& host = []() -> test_support::TestScriptHost& {
        test_support::TestScriptHost& shared = test_support::TestScriptHost::get();
        const std::string error =
            shared.run(test_support::readFile(std::string(BRIDGE_TEST_SCRIPTS) + "/prelude.lua"));
        if (!error.empty()) ADD_FAILURE() << "prelude.lua: " << error;
        return shared;
    }();
    return host;
}

/// Bytes as lower-case hexadecimal text, two digits a byte.
inline std::string hex(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

template <typename Container>
std::string hex(const Container& bytes) {
    return hex(bytes.data(), bytes.size());
}

}  // namespace bridge_test
