// The connection workers' clock and pause.
//
// currentTimeMs reads a monotonic clock in milliseconds from an arbitrary starting point: only
// differences between two readings mean anything. Both worker timers (heartbeat and receive
// timeout) use it, so a step of the wall clock (the end of daylight-saving time, an NTP step, a
// user setting the clock) moves neither of them, and the count does not wrap in 2038.
//
// Tests can replace the time source (setTimeSourceForTests) to drive the 15-second heartbeat and
// the receive timeout without waiting; nothing else calls it. Any thread may call everything here.
#pragma once

#include <cstdint>

namespace quorlink {

int64_t currentTimeMs();

// Pauses the calling thread for seconds * 1000 ms. Zero or a negative value only yields, so no
// value can turn into an endless sleep.
void sleepSeconds(int32_t seconds);

using TimeSource = int64_t (*)();
// Replaces the clock (null restores the real one).
void setTimeSourceForTests(TimeSource source);

}  // namespace quorlink
