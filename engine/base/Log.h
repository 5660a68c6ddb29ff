#pragma once

namespace cocos2d {

/// Prints the printf-style formatted text and a newline to standard output, as one write, and flushes.
/// Any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cocos2d
