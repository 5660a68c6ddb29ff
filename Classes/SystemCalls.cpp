/*
 * Thin POSIX wrappers behind a few script globals. They provide a millisecond wall clock from
 * clock_gettime, resolution of relative paths against the working directory, and launching
 * xdg-open without a shell. The emoji test converts UTF-8 to UTF-16, checks single units against
 * fixed ranges and checks surrogate pairs against one supplementary range.
 */
#include "SystemCalls.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/StringUtils.h"

extern char** environ;

TimeOfDay localTimeOfDay() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // tv_nsec 123456789 gives 123 ms and so 123000 microseconds; time below a millisecond is
    // dropped.
    return TimeOfDay{static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec / 1000000) * 1000};
}

int64_t currentTimeMillis() {
    const TimeOfDay now = localTimeOfDay();
    return now.seconds * 1000 + now.microseconds / 1000;
}

std::string pathFromWorkingDirectory(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char buffer[4096];
    // If the working directory cannot be read, or is longer than the 4096-byte buffer, the path
    // comes back unchanged.
    if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
    return std::string(buffer) + "/" + path;
}

bool openFileManager(const std::string& text) {
    std::string program = "xdg-open";
    std::string argument = text;
    // posix_spawnp takes non-const char pointers, so both strings are copied into locals that
    // outlive the call.
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The file manager may stay open long after this call; its launcher is reaped when it ends.
    std::thread([child] {
        int status = 0;
        // Retries only when a signal interrupts the wait; any other error ends the thread.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

namespace {

bool isEmojiUnit(char16_t unit) {
    if (unit >= 0x2100 && unit <= 0x27FF) return true;
    if (unit >= 0x2B05 && unit <= 0x2B07) return true;
    if (unit >= 0x2934 && unit <= 0x2935) return true;
    if (unit >= 0x3297 && unit <= 0x3299) return true;
    switch (unit) {
        case 0x00A9:
        case 0x00AE:
        case 0x303D:
        case 0x3030:
        case 0x2B55:
        case 0x2B1C:
        case 0x2B1B:
        case 0x2B50:
            return true;
        default:
            return false;
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

bool containEmoji(const std::string& utf8) {
    std::u16string units;
    if (!cocos2d::StringUtils::UTF8ToUTF16(utf8, units) || units.empty()) return false;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (!isHighSurrogate(unit)) {
            if (isEmojiUnit(unit)) return true;
        } else if (i + 1 < units.size()) {
            // U+1F600 arrives as D83D DE00: 0x3D*0x400 + 0x200 + 0x10000 = 0x1F600, inside the
            // range.
            const int32_t codePoint = (unit - 0xD800) * 0x400 + (units[i + 1] - 0xDC00) + 0x10000;
            if (codePoint >= 0x1D000 && codePoint <= 0x1F77F) return true;
        }
    }
    return false;
}
