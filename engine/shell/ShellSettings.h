#pragma once

/// The desktop shell's settings: every built-in value of the shell, with its default, in one place.
///
/// The project settings (ProjectConfig) start from these values, the config.json reader answers them
/// while a file is missing or does not name a member, and the default command line is computed from
/// the two window-size factors below.
namespace shell {

/// The product name; the window title is this text alone.
constexpr const char* kProductName = "Lumesca";

/// Name of the project's configuration file inside the project folder.
constexpr const char* kConfigFileName = "config.json";

/// Folder appended to the program folder for the default writable path.
constexpr const char* kDefaultWritableSubfolder = "/download";

/// Name of the debug log file inside the project folder when no other path is set.
constexpr const char* kDebugLogFileName = "debug.log";

/// Default window size from the screen width: W = trunc(screen width * 0.9), H = trunc(W * 0.56222).
constexpr double kDefaultWidthFactor = 0.9;
constexpr double kDefaultHeightFactor = 0.56222;

/// The view size, orientation, entry file and ports used while config.json does not give them.
constexpr float kDefaultViewWidth = 960.0f;
constexpr float kDefaultViewHeight = 640.0f;
constexpr bool kDefaultLandscape = true;
constexpr const char* kDefaultEntryFile = "base/src/main.lua";
constexpr int kDefaultConsolePort = 6010;
constexpr int kDefaultUploadPort = 6020;

/// Largest frame side in pixels that the command line or config.json may ask for.
constexpr int kMaxFrameSide = 100000;

/// Separator of the "-search-path" operand's folders.
constexpr char kSearchPathSeparator = ';';

/// Bits of the window's GL context: red, green, blue, alpha, depth, stencil.
struct GLContextBits {
    int red, green, blue, alpha, depth, stencil;
};
constexpr GLContextBits kGLContextBits{8, 8, 8, 8, 24, 8};

}  // namespace shell
