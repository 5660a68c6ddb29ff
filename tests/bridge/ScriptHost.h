// The script side of the bridge tests: the program's one Lua state started by the shared test script
// host, the program's bridge, and frames driven by hand.
//
// A frame is what the program's per-frame step does with the bridge (pumpMessages) followed by the
// director's frame, which drains the autorelease pool. Waits run frames until a Lua condition holds
// or a deadline of seconds passes; every loop is bounded in time and in count.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ClientKernel.h"
#include "lua/LuaHeaders.h"

namespace bridge_test {

using Seconds = std::chrono::duration<double>;

// Generous: CI may run on two busy cores under sanitizers.
inline constexpr Seconds kWait{20.0};

class ScriptHost {
public:
    /// The process-wide host (one Lua state per process, like the program). The first call
    /// registers the native API and runs the test prelude (tests/bridge/prelude.lua is compiled in).
    static ScriptHost& get();

    lua_State* state() const;
    CClientKernel& kernel() { return *m_kernel; }

    /// Runs a chunk; fails the current test with the Lua message when it raises an error.
    void run(const std::string& chunk);
    /// Evaluates an expression and gives tostring of its value ("<error: ...>" on an error).
    std::string eval(const std::string& expression);
    /// Evaluates an expression as a number (0 on an error or a non-number).
    double number(const std::string& expression);
    /// True when the expression evaluates to true.
    bool truth(const std::string& expression) { return eval(expression) == "true"; }
    /// A new handler reference for the value of the expression (0 when it is not a function).
    int reference(const std::string& expression);

    /// One frame: the bridge's pump, then the director's frame (autorelease pool drained).
    void frame();
    /// Runs frames until `condition` (a Lua expression) is true or `timeout` has passed.
    bool pumpUntil(const std::string& condition, Seconds timeout = kWait);
    /// Runs frames until the native predicate is true or `timeout` has passed.
    template <typename Predicate>
    bool framesUntil(Predicate predicate, Seconds timeout = kWait);

private:
    ScriptHost();
    std::unique_ptr<CClientKernel> m_kernel;  // the program's bridge, also the service's log sink
};

bool pauseBriefly();  // yields the CPU for about a millisecond; always true

template <typename Predicate>
bool ScriptHost::framesUntil(Predicate predicate, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Bounded in count too, should the clock misbehave.
    for (int round = 0; round < 200000; ++round) {
        frame();
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pauseBriefly();
    }
    return false;
}

/// Bytes as lower-case hexadecimal text, two digits a byte.
std::string hex(const void* data, size_t size);
template <typename Container>
std::string hex(const Container& bytes) {
    return hex(bytes.data(), bytes.size());
}

}  // namespace bridge_test
