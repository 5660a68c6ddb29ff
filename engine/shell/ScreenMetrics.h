#pragma once

/// What the shell asks of the screen before the window exists: the primary monitor's width in
/// pixels and its horizontal DPI. Main thread only (the window system's rule).
namespace shell {

/// Width of the primary monitor's current mode in pixels; 0 when no monitor can be reached.
int primaryScreenWidth();

/// Horizontal DPI of the primary monitor, 96 times its content scale; 96 when no monitor can be
/// reached.
int primaryScreenDpi();

}  // namespace shell
