// The program's entry point on Windows (a GUI executable): hands control to the desktop shell, which
// reads the command line (or makes the default one), opens the window and runs the application loop.
// The loop's result is the process's exit code. Built only on Windows.
#include <windows.h>

#include <memory>

#include "AppDelegate.h"
#include "shell/SimulatorWin.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand) {
    // The shell takes the command line from the process itself.
    UNREFERENCED_PARAMETER(instance);
    UNREFERENCED_PARAMETER(previousInstance);
    UNREFERENCED_PARAMETER(commandLine);
    UNREFERENCED_PARAMETER(showCommand);
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setApplicationFactory([] { return std::make_unique<AppDelegate>(); });
    return shell->run();
}
