/*
 * Reads the running program's path and its command line from /proc/self. folderOfPath cuts a path
 * down to its folder, and the two folder functions apply it to the path that executablePath reads.
 */
#include "shell/ProcessInfo.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace shell {

namespace {

// Longest program path accepted; a path that does not fit counts as no path.
constexpr std::size_t kMaxExecutablePath = 64 * 1024;

std::string executablePath() {
    std::string buffer(256, '\0');
    while (buffer.size() <= kMaxExecutablePath) {
        // readlink writes no closing null and answers the number of bytes written; a count equal
        // to the buffer size may mean the path was cut, so only a shorter count is taken as the
        // whole path.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        // Sizes 256, 512 and so on up to 65536 are tried; a path that still fills 65536 bytes ends
        // the loop with an empty result.
        buffer.resize(buffer.size() * 2);  // possibly cut: try again with more room
    }
    return {};
}

}  // namespace

std::string folderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path such as "/prog", whose only slash comes first, also gives an empty folder, since
    // substr(0, 0) is empty.
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

std::string getApplicationFolder() {
    return folderOfPath(executablePath());
}

std::string getExecutableFolderWithSlashes() {
    return getApplicationFolder();
}

std::vector<std::string> processArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return {};
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each argument is followed by a null, so "a\0b\0" gives "a" and "b". The last null adds no
    // empty entry because start then equals the size, while an empty argument between two nulls is
    // kept as an empty text.
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace shell
