/*
 * Computes the start-up defaults from the screen width and DPI alone, with no platform calls. The
 * default command line is added only to a list of fewer than two texts.
 */
#include "shell/ShellDefaults.h"

#include "shell/ShellSettings.h"

namespace shell {

WindowSize defaultWindowSize(int screenWidth) {
    if (screenWidth <= 0) return {};
    // Both products stay below the screen width, so they fit an int.
    const int width = static_cast<int>(static_cast<double>(screenWidth) * kDefaultWidthFactor);
    const int height = static_cast<int>(static_cast<double>(width) * kDefaultHeightFactor);
    return {width, height};
}

std::vector<std::string> defaultCommandLine(const std::string& programFolder, int screenWidth) {
    const WindowSize size = defaultWindowSize(screenWidth);
    return {"-workdir",       programFolder,
            "-writable-path", programFolder + kDefaultWritableSubfolder,
            "-resolution",    std::to_string(size.width) + "x" + std::to_string(size.height)};
}

void appendDefaultCommandLine(std::vector<std::string>& args, const std::string& programFolder,
                              int screenWidth) {
    // A list that holds the program's path and anything more came from the user and is left
    // unchanged.
    if (args.size() >= 2) return;
    for (auto& text : defaultCommandLine(programFolder, screenWidth)) args.push_back(std::move(text));
}

float dpiScale(int dpi) {
    // The bounds are checked from the highest down, so 200 DPI gives 2 and 130 gives 1.25.
    if (dpi >= 192) return 2.0f;
    if (dpi >= 144) return 1.5f;
    if (dpi >= 120) return 1.25f;
    return 1.0f;
}

}  // namespace shell
