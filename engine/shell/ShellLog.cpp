#include "shell/ShellLog.h"

#include <cstdio>

namespace shell {

void shellLog(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace shell
