// velmora-unzip-peak ARCHIVE DEST: one unpacking of ARCHIVE into DEST with unzipArchiveToFolder, in a
// process of its own, so that the memory it takes can be read apart from a test's or a benchmark's. DEST
// and its missing parents are made first. It prints one line,
//   result=R start_kb=S peak_kb=P
// R the unpacking's answer (1 or 0), S the process's resident memory (VmRSS) just before the unpacking,
// P its high-water mark (VmHWM) right after it, both from /proc/self/status and read before the program
// exits, so that nothing freed or done at exit counts. The high-water mark is first brought down to the
// memory held at S (where the kernel allows it; else it keeps the start-up's peak, which can only make
// P - S larger), so P - S is the most the unpacking added. Exit code 0 when the unpacking ran, whatever
// its answer; 1 when DEST cannot be made or the memory cannot be read; 2 on bad usage. It needs neither
// a display nor the Lua state.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "UnZipAsset.h"
#include "base/FileUtils.h"

namespace {

// A "Name:   N kB" field of /proc/self/status, in kB; -1 when it cannot be read.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    const size_t length = std::strlen(field);
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
        }
    }
    return -1;
}

// Brings the high-water mark down to the memory held now (Linux 4.0 and later).
void resetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!::write(fd, "5", 1);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE DEST\n", argv[0]);
        return 2;
    }
    std::error_code error;
    const std::string zip = std::filesystem::absolute(argv[1], error).string();
    const std::string dest = std::filesystem::absolute(argv[2], error).string();
    std::filesystem::create_directories(dest, error);
    if (!std::filesystem::is_directory(dest)) {
        std::fprintf(stderr, "cannot make %s\n", dest.c_str());
        return 1;
    }
    cocos2d::FileUtils::getInstance();  // made before the start is read: it is not the unpacking's

    resetPeak();
    const long startKb = statusKb("VmRSS");
    const bool result = cocos2d::unzipArchiveToFolder(zip, dest);
    const long peakKb = statusKb("VmHWM");
    if (startKb < 0 || peakKb < 0) {
        std::fprintf(stderr, "cannot read VmRSS and VmHWM from /proc/self/status\n");
        return 1;
    }
    std::printf("result=%d start_kb=%ld peak_kb=%ld\n", result ? 1 : 0, startKb, peakKb);
    return 0;
}
