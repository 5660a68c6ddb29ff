#pragma once

#include <string>
#include <vector>

/// The shell's defaults for a start without arguments, as pure functions of what the platform
/// reports (program folder, screen width, screen DPI), so that they can be checked on any machine.
namespace shell {

/// Window size in whole pixels.
struct WindowSize {
    int width = 0;
    int height = 0;
};

/// The default window size for a screen: W = trunc(screen width * 0.9), H = trunc(W * 0.56222),
/// both in double precision. A width of 0 or below gives 0 x 0.
WindowSize defaultWindowSize(int screenWidth);

/// The six texts appended to a command line of fewer than two texts:
/// "-workdir", folder, "-writable-path", folder + "/download", "-resolution", "WxH".
std::vector<std::string> defaultCommandLine(const std::string& programFolder, int screenWidth);

/// Appends the default command line when `args` holds fewer than two texts (the program's path
/// alone, or nothing); otherwise leaves `args` as it is.
void appendDefaultCommandLine(std::vector<std::string>& args, const std::string& programFolder,
                              int screenWidth);

/// Window zoom for a screen's horizontal DPI: below 120 -> 1, 120..143 -> 1.25, 144..191 -> 1.5,
/// 192 and above -> 2.
float dpiScale(int dpi);

}  // namespace shell
