#pragma once

// A local calendar time from its fields, for tests and benchmarks that pin a clock. Header-only.

#include <ctime>

namespace test_support {

/// The broken-down time of year-month-day hour:minute:second (month 1..12), daylight saving unknown.
inline std::tm calendarTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    return when;
}

}  // namespace test_support
