#include "base/TextFormat.h"

#include <cstdio>
#include <mutex>

#include "base/Log.h"

namespace cocos2d {

namespace {

// One lock over both outputs: lines from several threads keep one order in the console and the file,
// and the file is never swapped while a line is being written to it.
std::mutex& logMutex() {
    static std::mutex* const mutex = new std::mutex();  // outlives static destruction: workers log at exit
    return *mutex;
}
std::FILE* g_logFile = nullptr;  // guarded by logMutex()

void writeLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (g_logFile != nullptr) {
        std::fwrite(line.data(), 1, line.size(), g_logFile);
        std::fflush(g_logFile);
    }
}

}  // namespace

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
    writeLine(line);
}

void logText(const char* text, size_t length) {
    std::string line;
    if (text != nullptr) line.assign(text, length);
    line += '\n';
    writeLine(line);
}

void setLogFile(std::FILE* file) {
    std::lock_guard<std::mutex> lock(logMutex());
    g_logFile = file;
}

}  // namespace cocos2d
