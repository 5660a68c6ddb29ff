// The connection workers' clock and pause.
//
// currentTimeMs reads the local date and time to the millisecond and converts it to seconds since
// 1970 with the C run time's local-time conversion (daylight saving left to the run time), as a
// signed 32-bit seconds value, times 1000, plus the milliseconds. Both worker timers (heartbeat
// and receive timeout) use it, so a change of the system clock moves them.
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
