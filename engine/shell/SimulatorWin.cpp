#include "shell/SimulatorWin.h"

#include <utility>

#include "base/FileUtils.h"
#include "shell/ProcessInfo.h"
#include "shell/ScreenMetrics.h"
#include "shell/ShellDefaults.h"
#include "shell/ShellSettings.h"

ShellEnvironment ShellEnvironment::system() {
    return {shell::processArguments, shell::getApplicationFolder, shell::primaryScreenWidth};
}

SimulatorWin* SimulatorWin::getInstance() {
    // Made on first use and kept until the process ends.
    static SimulatorWin instance;
    return &instance;
}

SimulatorWin::SimulatorWin() : _environment(ShellEnvironment::system()) {}

void SimulatorWin::setEnvironment(ShellEnvironment environment) {
    _environment = std::move(environment);
}

std::vector<std::string> SimulatorWin::buildArgumentList() const {
    std::vector<std::string> args =
        _environment.arguments ? _environment.arguments() : std::vector<std::string>{};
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
        project.parseCommandLine(args);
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

    const std::vector<std::string> args = buildArgumentList();
    _project.parseCommandLine(args);
    // A lone argument that is no option names the project folder, as when a development tool
    // starts the program on a project; an option alone (or an empty text) names no folder.
    if (_project.getProjectDir().empty() && args.size() == 2 && !args[1].empty() && args[1].front() != '-') {
        _project.setProjectDir(args[1]);
        _project.setDebuggerType(ProjectConfig::kDebuggerStudio);
    }
}
