#include "base/TextFormat.h"

#include <cstdio>

#include "base/Log.h"

namespace cocos2d {

std::string formatTextV(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatTextV(format, args);
    va_end(args);
    line += '\n';
    // One write per line, so that lines from several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace cocos2d
