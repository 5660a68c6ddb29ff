#include "Clock.h"

#include <atomic>
#include <chrono>

#include "platform/SocketPlatform.h"

namespace quorlink {
namespace {

std::atomic<TimeSource> g_timeSource{nullptr};

}  // namespace

int64_t currentTimeMs() {
    if (const TimeSource source = g_timeSource.load(std::memory_order_acquire)) return source();
    // steady_clock never steps with the wall clock (CLOCK_MONOTONIC on POSIX, the performance
    // counter on Windows).
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepSeconds(int32_t seconds) {
    platform::sleepMilliseconds(seconds > 0 ? static_cast<int64_t>(seconds) * 1000 : 0);
}

void setTimeSourceForTests(TimeSource source) {
    g_timeSource.store(source, std::memory_order_release);
}

}  // namespace quorlink
