// The program's entry point on Linux: hands control to the desktop shell, which reads the command
// line (or makes the default one), opens the window and runs the application loop. The loop's result
// is the process's exit code.
#include <cstdio>
#include <memory>

#include "AppDelegate.h"
#include "shell/SimulatorWin.h"

int main() {
    // The console is the program's log: scripts' print lines reach it at once and in order with the
    // engine's, also when it is redirected into a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The shell reads the arguments itself (from /proc/self/cmdline), as the Windows entry does.
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setApplicationFactory([] { return std::make_unique<AppDelegate>(); });
    return shell->run();
}
