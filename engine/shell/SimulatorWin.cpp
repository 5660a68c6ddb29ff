#include "shell/SimulatorWin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <utility>

#include "base/Director.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "math/Geometry.h"
#include "platform/GLView.h"
#include "platform/GLViewImpl.h"
#include "shell/ProcessInfo.h"
#include "shell/ScreenMetrics.h"
#include "shell/ShellDefaults.h"
#include "shell/ShellLog.h"
#include "shell/ShellSettings.h"

namespace {

constexpr int kDefaultDpi = 96;                 // a screen at 100 %
constexpr float kFrameInterval = 1.0f / 60.0f;  // seconds per frame
constexpr float kMaxWindowCoordinate = 1.0e9f;  // farther positions are not taken

// True when the project folder is an existing folder; otherwise adds to `lines` why not. The program
// goes on either way (its scripts are then looked up in the search paths only).
bool checkProjectFolder(const std::string& folder, std::vector<std::string>* lines) {
    if (folder.empty()) return false;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        lines->push_back("shell: the project folder " + folder + " does not exist (" + std::strerror(errno) +
                         ")");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        lines->push_back("shell: the project folder " + folder + " is not a folder");
        return false;
    }
    return true;
}

// Captures, resized images and the store files go under the writable folder, and every one of those
// writes fails while it is missing: it is made at start, with its missing parents. What happened goes
// into `lines`, and the program goes on either way.
void makeWritableFolder(const std::string& folder, std::vector<std::string>* lines) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (folder.empty() || files->isDirectoryExist(folder)) return;
    errno = 0;
    if (files->createDirectory(folder)) {
        lines->push_back("shell: made the writable folder " + folder);
    } else {
        lines->push_back("shell: cannot make the writable folder " + folder + ": " + std::strerror(errno));
    }
}

// A lone argument that is no option names the project folder, as when a development tool starts the
// program on a project; an option alone (or an empty text) names no folder. Both steps ask this of the
// same list, so for a lone argument the folder whose config.json is read is the folder the program then
// runs in. That holds for -workdir too, but not for an absolute first argument followed by others: the
// project-configuration step reads that folder's config.json, and the run step names no project folder.
bool namesLoneFolder(const std::vector<std::string>& args) {
    return args.size() == 2 && !args[1].empty() && args[1].front() != '-';
}

}  // namespace

ShellEnvironment ShellEnvironment::system() {
    return {shell::processArguments, shell::getApplicationFolder, shell::primaryScreenWidth,
            shell::primaryScreenDpi};
}

void SimulatorWin::openDebugLog(std::vector<std::string>* lines) {
    _debugLog.reset();
    if (!_project.isWriteDebugLogToFile()) return;
    const std::string path = _project.getDebugLogFilePath();
    errno = 0;
    _debugLog.reset(std::fopen(path.c_str(), "w"));
    if (!_debugLog) {
        // Only the console hears of it; the run goes on without the file.
        lines->push_back("shell: cannot open the debug log " + path + ": " + std::strerror(errno) +
                         ", the run goes on without it");
        return;
    }
    // Every engine log line from here on goes to the file as well, flushed line by line.
    cocos2d::setLogFile(_debugLog.get());
}

void SimulatorWin::FileCloser::operator()(std::FILE* file) const {
    cocos2d::setLogFile(nullptr);
    std::fclose(file);
}

SimulatorWin* SimulatorWin::getInstance() {
    // Made on first use and kept until the process ends.
    static SimulatorWin instance;
    return &instance;
}

SimulatorWin::SimulatorWin() : _environment(ShellEnvironment::system()) {}

SimulatorWin::~SimulatorWin() = default;

void SimulatorWin::setApplicationFactory(ApplicationFactory factory) {
    _applicationFactory = std::move(factory);
}

void SimulatorWin::setEnvironment(ShellEnvironment environment) {
    _environment = std::move(environment);
}

std::vector<std::string> SimulatorWin::buildArgumentList(bool* madeDefaults) const {
    std::vector<std::string> args =
        _environment.arguments ? _environment.arguments() : std::vector<std::string>{};
    if (madeDefaults != nullptr) *madeDefaults = args.size() < 2;
    if (args.size() < 2) {
        const std::string folder =
            _environment.applicationFolder ? _environment.applicationFolder() : std::string();
        const int screenWidth = _environment.screenWidth ? _environment.screenWidth() : 0;
        shell::appendDefaultCommandLine(args, folder, screenWidth);
    }
    return args;
}

void SimulatorWin::parseProjectConfig(ProjectConfig& config) {
    ProjectConfig project;
    const std::vector<std::string> args = buildArgumentList();
    if (args.size() >= 2) {
        if (!args[1].empty() && args[1].front() == '/') project.setProjectDir(args[1]);
        // The run step reads the same list again and names its problems; this reading stays quiet.
        project.parseCommandLine(args);
        if (project.getProjectDir().empty() && namesLoneFolder(args)) project.setProjectDir(args[1]);
    }

    cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(project.getProjectDir());
    _configParser.readConfig(project.getProjectDir() + shell::kConfigFileName);

    config.setConsolePort(_configParser.getConsolePort());
    config.setUploadPort(_configParser.getUploadPort());
    config.setFrameSize(_configParser.getInitViewSize());
    config.setOrientation(_configParser.isLandscape() ? ProjectConfig::Orientation::Landscape
                                                      : ProjectConfig::Orientation::Portrait);
    config.setScriptFile(_configParser.getEntryFile());
}

void SimulatorWin::setupProjectConfig() {
    _project = ProjectConfig();
    parseProjectConfig(_project);

    bool madeDefaults = false;
    const std::vector<std::string> args = buildArgumentList(&madeDefaults);
    const std::vector<std::string> problems = _project.parseCommandLine(args);
    // The default command line is the program's own: a text of it that is of no use (a size of 0x0 where
    // no screen can be found, as without a display; an empty program folder) is left out without a word,
    // since the user typed no option.
    if (!madeDefaults) {
        for (const std::string& problem : problems) shell::shellLog("command line: " + problem);
    }
    if (_project.getProjectDir().empty() && namesLoneFolder(args)) {
        _project.setProjectDir(args[1]);
        _project.setDebuggerType(ProjectConfig::kDebuggerStudio);
    }
}

int SimulatorWin::run() {
    setupProjectConfig();

    if (!_applicationFactory) {
        shell::shellLog("shell: no application object to run");
        return 1;
    }
    // The engine knows one application object at a time: the old one goes before the new one comes.
    _app.reset();
    _app = _applicationFactory();
    if (!_app) {
        shell::shellLog("shell: the application object could not be made");
        return 1;
    }

    // The debug log lies in the project folder, which may be the writable folder that is made below: it
    // is opened once the folders are there, and the lines on them wait for it, so that it holds them too.
    std::vector<std::string> folderLines;
    const std::string projectDir = _project.getProjectDir();
    if (checkProjectFolder(projectDir, &folderLines) && ::chdir(projectDir.c_str()) != 0) {
        folderLines.push_back("shell: cannot change into the project folder " + projectDir);
    }
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    files->setDefaultResourceRootPath(projectDir);
    files->setWritablePath(_project.getWritableRealPath());
    makeWritableFolder(files->getWritablePath(), &folderLines);
    openDebugLog(&folderLines);
    for (const std::string& line : folderLines) shell::shellLog(line);

    const int dpi = _environment.screenDpi ? _environment.screenDpi() : kDefaultDpi;
    const float dpiScale = shell::dpiScale(dpi);

    FrameSize frame = _project.getFrameSize();
    float zoom = dpiScale;
    if (_project.isRetinaDisplay()) {
        frame.width *= dpiScale;
        frame.height *= dpiScale;
        zoom = 1.0f;
    }
    const cocos2d::Rect rect(0.0f, 0.0f, frame.width, frame.height);
    _configParser.setInitViewSize(frame);

    cocos2d::GLContextAttrs attrs;
    attrs.redBits = shell::kGLContextBits.red;
    attrs.greenBits = shell::kGLContextBits.green;
    attrs.blueBits = shell::kGLContextBits.blue;
    attrs.alphaBits = shell::kGLContextBits.alpha;
    attrs.depthBits = shell::kGLContextBits.depth;
    attrs.stencilBits = shell::kGLContextBits.stencil;
    cocos2d::GLView::setGLContextAttrs(attrs);

    cocos2d::GLViewImpl* view = cocos2d::GLViewImpl::createWithRect(shell::kProductName, rect, zoom);
    if (view == nullptr) {
        shell::shellLog("shell: cannot open the window");
        return 1;
    }
    // The view is autoreleased; the shell keeps it until the loop has ended.
    view->retain();

    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->setOpenGLView(view);
    director->setAnimationInterval(kFrameInterval);

    if (!projectDir.empty()) {
        const float scale = _project.getFrameScale();
        _project.setFrameScale(scale);
        view->setFrameZoomFactor(scale);
    }

    const WindowPosition position = _project.getWindowPosition();
    const auto onScreen = [](float v) { return std::isfinite(v) && std::fabs(v) < kMaxWindowCoordinate; };
    if (position.x != 0.0f && position.y != 0.0f && onScreen(position.x) && onScreen(position.y)) {
        view->setWindowPosition(static_cast<int>(position.x), static_cast<int>(position.y));
    }

    // The engine looks in its resource root only after every search path, so the project folder goes
    // in first: the project's own files are found before same-named files beside the program.
    files->addSearchPath(projectDir);
    files->addSearchPath(shell::getExecutableFolderWithSlashes());
    files->setPopupNotify(false);
    shell::shellLog(_project.toString());

    const int result = _app->run();
    view->release();
    return result;
}
