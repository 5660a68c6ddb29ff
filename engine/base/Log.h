#pragma once

#include <cstddef>
#include <cstdio>

namespace cocos2d {

/// Prints the printf-style formatted text and a newline to standard output, as one write, and flushes.
/// When a debug log file is set (setLogFile), the same line goes there too, flushed. Any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes `length` bytes of `text` (zero bytes included) and a newline the way `log` does. Any thread.
void logText(const char* text, size_t length);

/// Sets the file that receives a copy of every log line from now on; null stops the copies. The caller
/// keeps owning the file and sets null again before it closes it: a line being written meanwhile is
/// finished first. Any thread.
void setLogFile(std::FILE* file);

}  // namespace cocos2d
