#include "Clock.h"

#include <atomic>
#include <ctime>

#include "platform/SocketPlatform.h"

namespace quorlink {
namespace {

std::atomic<TimeSource> g_timeSource{nullptr};

// mktime of the local broken-down time; the result only changes when the second does, so each
// thread converts a second once (the run time's conversion takes a process-wide lock).
int32_t localSecondsSince1970(const platform::LocalTimeOfDay& now) {
    const int64_t key =
        ((((static_cast<int64_t>(now.year) * 13 + now.month) * 32 + now.day) * 24 + now.hour) * 60 +
         now.minute) *
            61 +
        now.second;
    thread_local int64_t cachedKey = -1;
    thread_local int32_t cachedSeconds = 0;
    if (key != cachedKey) {
        std::tm local{};
        local.tm_year = now.year - 1900;
        local.tm_mon = now.month - 1;
        local.tm_mday = now.day;
        local.tm_hour = now.hour;
        local.tm_min = now.minute;
        local.tm_sec = now.second;
        local.tm_isdst = -1;
        std::lock_guard<std::mutex> lock(platform::timeConversionLock());
        cachedSeconds = static_cast<int32_t>(std::mktime(&local));
        cachedKey = key;
    }
    return cachedSeconds;
}

}  // namespace

std::mutex& platform::timeConversionLock() {
    static std::mutex lock;
    return lock;
}

int64_t currentTimeMs() {
    if (const TimeSource source = g_timeSource.load(std::memory_order_acquire)) return source();
    const platform::LocalTimeOfDay now = platform::getLocalTimeOfDay();
    return static_cast<int64_t>(localSecondsSince1970(now)) * 1000 + now.millisecond;
}

void sleepSeconds(int32_t seconds) {
    platform::sleepMilliseconds(seconds > 0 ? static_cast<int64_t>(seconds) * 1000 : 0);
}

void setTimeSourceForTests(TimeSource source) {
    g_timeSource.store(source, std::memory_order_release);
}

}  // namespace quorlink
