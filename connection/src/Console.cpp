#include "Console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quorlink {
namespace {

std::atomic<ConsoleSink> g_sink{nullptr};

}  // namespace

void consolePrint(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);

    if (const ConsoleSink sink = g_sink.load(std::memory_order_acquire)) {
        sink(text);
        return;
    }
    // Some traces carry their own line end and some do not; each goes on a line of its own.
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fputs(text, stdout);
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setConsoleSinkForTests(ConsoleSink sink) {
    g_sink.store(sink, std::memory_order_release);
}

}  // namespace quorlink
