#pragma once

// The system side of a few script globals: the wall clock in milliseconds, the desktop's file manager,
// and the emoji test on texts. Any thread.

#include <cstdint>
#include <string>

/// The clock's reading: whole seconds since 1970-01-01 00:00 UTC and the microseconds of the current
/// millisecond (a multiple of 1000).
struct TimeOfDay {
    int64_t seconds;
    int64_t microseconds;
};

/// Reads the real-time clock, to the millisecond.
TimeOfDay localTimeOfDay();

/// Milliseconds since 1970-01-01 00:00 UTC: seconds x 1000 + microseconds / 1000.
int64_t currentTimeMillis();

/// The path itself when it is absolute (or empty); else the working directory, "/" and the path.
/// FileUtils looks relative names up among the resource folders but creates and writes them under the
/// working directory; taking such a name from the working directory first makes both mean one file.
std::string pathFromWorkingDirectory(const std::string& path);

/// Opens `text` (a folder, for instance) in the desktop's file manager: xdg-open is started without a
/// shell, with the text as its one argument, and reaped by a detached thread when it ends. The text
/// reaches the program unchanged, so nothing in it is read as a command. False when it could not be
/// started (no xdg-open on the search path).
bool openFileManager(const std::string& text);

/// True when the UTF-8 text holds a character the game treats as an emoji (the symbol blocks
/// U+2100..U+27FF, U+2934..U+2935, U+2B05..U+2B07, U+3297..U+3299, the single characters U+00A9,
/// U+00AE, U+303D, U+3030, U+2B55, U+2B1C, U+2B1B, U+2B50, and U+1D000..U+1F77F). False for an empty
/// text and for a text that is not well-formed UTF-8.
bool containEmoji(const std::string& utf8);
