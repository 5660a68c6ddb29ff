// What a window manager or a user does to the program's window, done from the test through the X
// server the program draws on (Xvfb on CI): find the top-level window of a process, read its title,
// ask it to close (the close button), and mark it iconified or restored.
//
// Windows are found by the _NET_WM_PID property that the program's window carries, so tests that run
// at the same time on one display do not see each other's windows. Every function opens its own
// display connection and closes it again.
#pragma once

#include <sys/types.h>

#include <string>

namespace program_test {

/// The width in pixels of the default screen of the display; 0 without a display.
int screenWidth();

/// The top-level window of process `pid`, 0 when there is none (or no display).
unsigned long findWindowOfProcess(pid_t pid);

/// The window's title (WM_NAME), empty when it has none.
std::string windowTitle(unsigned long window);

/// Sends WM_DELETE_WINDOW, as the window's close button does. False when it could not be sent.
bool requestClose(unsigned long window);

/// Sets the window's WM_STATE to iconic (true) or normal (false), as a window manager does when the
/// window is minimised or restored. False when it could not be set.
bool setIconified(unsigned long window, bool iconified);

}  // namespace program_test
