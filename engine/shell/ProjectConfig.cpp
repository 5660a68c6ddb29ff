/*
 * Implements ProjectConfig's folder handling, orientation and log text. The helpers keep folders
 * ending in "/", so that the project folder joined with a relative path or a file name stays
 * inside it. setProjectDir pins a relative folder to the working folder at the time of the call.
 * getWritableRealPath and getDebugLogFilePath derive their paths from the stored folders, and
 * toString reports those resolved values.
 */
#include "shell/ProjectConfig.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "shell/ShellSettings.h"

namespace {

// An empty path stays empty, so an unset folder never turns into "/".
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// Only a leading "/" makes a path absolute, the Linux rule.
bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

const char* orientationName(ProjectConfig::Orientation orientation) {
    return orientation == ProjectConfig::Orientation::Landscape ? "landscape" : "portrait";
}

const char* yesNo(bool on) {
    return on ? "yes" : "no";
}

}  // namespace

// The default 960 x 640 frame is already wider than high, matching the landscape default, so
// nothing has to be turned here.
ProjectConfig::ProjectConfig()
    : _scriptFile(shell::kDefaultEntryFile),
      _frameSize{shell::kDefaultViewWidth, shell::kDefaultViewHeight},
      _frameScale(1.0f),
      _orientation(shell::kDefaultLandscape ? Orientation::Landscape : Orientation::Portrait),
      _retinaDisplay(false),
      _writeDebugLog(false),
      _showConsole(false),
      _appMenu(false),
      _resizeWindow(false),
      _debuggerType(kDebuggerNone),
      _consolePort(shell::kDefaultConsolePort),
      _uploadPort(shell::kDefaultUploadPort) {}

void ProjectConfig::setProjectDir(const std::string& dir) {
    if (dir.empty()) {
        _projectDir.clear();
        return;
    }
    std::string absolute = dir;
    if (!isAbsolute(dir)) {
        // The shell changes into the project folder before the engine starts, so a folder given
        // relative to where the program was started must be pinned down now.
        std::error_code error;
        const std::filesystem::path cwd = std::filesystem::current_path(error);
        // When the working folder cannot be read, the relative text is kept as given. For example,
        // working folder /work and dir "game" give /work/game/.
        if (!error) absolute = withTrailingSlash(cwd.string()) + dir;
    }
    _projectDir = withTrailingSlash(std::move(absolute));
}

void ProjectConfig::setWritablePath(const std::string& path) {
    _writablePath = withTrailingSlash(path);
}

std::string ProjectConfig::getWritableRealPath() const {
    // For example, project /p/ with writable "dl/" gives /p/dl/. With no writable path the result
    // is /p/ itself, and with neither set it is empty.
    if (_writablePath.empty()) return _projectDir;
    if (isAbsolute(_writablePath)) return _writablePath;
    return _projectDir + _writablePath;
}

void ProjectConfig::setOrientation(Orientation orientation) {
    _orientation = orientation;
    // A square frame counts as wide. A 640 x 960 frame set to Landscape is swapped to 960 x 640,
    // while an 800 x 800 frame looks the same whichever way it is set.
    const bool wide = _frameSize.width >= _frameSize.height;
    if (wide != (orientation == Orientation::Landscape)) std::swap(_frameSize.width, _frameSize.height);
}

std::string ProjectConfig::getDebugLogFilePath() const {
    if (!_debugLogFilePath.empty()) return _debugLogFilePath;
    // Without a project folder this is the bare file name, so the log lands in the working folder.
    return _projectDir + shell::kDebugLogFileName;
}

std::string ProjectConfig::toString() const {
    // Without a project folder (and without a writable path) the lines say so: the program then runs in
    // the working folder, where files written under the empty writable path go too.
    const std::string writable = getWritableRealPath();
    std::ostringstream out;
    out << "Project settings:\n"
        << "  project folder: " << (_projectDir.empty() ? std::string("none") : _projectDir) << '\n'
        << "  writable path: " << (writable.empty() ? std::string("none (the working folder)") : writable)
        << '\n'
        << "  entry script: " << _scriptFile << '\n'
        << "  frame size: " << _frameSize.width << " x " << _frameSize.height << '\n'
        << "  frame scale: " << _frameScale << '\n'
        << "  orientation: " << orientationName(_orientation) << '\n'
        << "  window position: " << _windowPosition.x << ", " << _windowPosition.y << '\n'
        << "  retina display: " << yesNo(_retinaDisplay) << '\n'
        << "  debug log: " << (_writeDebugLog ? getDebugLogFilePath() : std::string("no")) << '\n'
        << "  console: " << yesNo(_showConsole) << '\n'
        << "  app menu: " << yesNo(_appMenu) << '\n'
        << "  resize window: " << yesNo(_resizeWindow) << '\n'
        << "  debugger: " << _debuggerType << '\n'
        << "  console port: " << _consolePort << ", upload port: " << _uploadPort << '\n'
        << "  listen address: " << (_bindAddress.empty() ? std::string("any") : _bindAddress) << '\n'
        << "  search paths:";
    // Each search path is preceded by a space on the last line, which ends without a newline.
    for (const auto& path : _searchPaths) out << ' ' << path;
    return out.str();
}
