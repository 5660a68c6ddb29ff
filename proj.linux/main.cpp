// The program's entry point on Linux: hands control to the desktop shell, which reads the command
// line (or makes the default one), opens the window and runs the application loop. The loop's result
// is the process's exit code.
#include <memory>

#include "AppDelegate.h"
#include "shell/SimulatorWin.h"

int main() {
    // The shell reads the arguments itself (from /proc/self/cmdline), as the Windows entry does.
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setApplicationFactory([] { return std::make_unique<AppDelegate>(); });
    return shell->run();
}
