#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/ConfigParser.h"
#include "shell/ProjectConfig.h"

/// Where the shell takes what the operating system tells it. The defaults read this process and
/// the primary monitor; tests put their own functions in.
struct ShellEnvironment {
    /// The command-line arguments, the program's path first.
    std::function<std::vector<std::string>()> arguments;
    /// The program's folder, without a trailing separator; empty when unknown.
    std::function<std::string()> applicationFolder;
    /// The screen width in pixels, asked only when the default command line is built.
    std::function<int()> screenWidth;

    /// This process and the primary monitor.
    static ShellEnvironment system();
};

/// The desktop shell: it turns the command line and the project's "config.json" into the
/// project settings the program starts with.
///
/// There is one shell per process, made on first use by getInstance() and kept until the process
/// ends. It owns its project settings and its config.json reader. Main thread only.
class SimulatorWin {
public:
    static SimulatorWin* getInstance();

    /// Replaces the sources of arguments, program folder and screen width.
    void setEnvironment(ShellEnvironment environment);

    /// The project-configuration step. In this order: builds the argument list (adding the default
    /// command line below two texts); an absolute second text becomes a temporary project folder,
    /// then the whole list is parsed into temporary settings; the engine's default resource root
    /// becomes that project folder; its "config.json" is read; `config` receives the console port,
    /// upload port, the initial view size as frame size, the orientation (turning the frame) and
    /// the entry file. Nothing else of `config` changes; the temporary settings are dropped.
    void parseProjectConfig(ProjectConfig& config);

    /// Fills the shell's own settings before the window is made: the project-configuration step,
    /// then the argument list built again and parsed into the settings; when that leaves no project
    /// folder and the list holds exactly two texts, the second (when it is neither empty nor an
    /// option) becomes the project folder and the debugger type is set to studio (2).
    void setupProjectConfig();

    /// The list the steps parse: the arguments, with the default command line appended when they
    /// are fewer than two texts.
    std::vector<std::string> buildArgumentList() const;

    const ProjectConfig& getProjectConfig() const { return _project; }
    ProjectConfig& getProjectConfig() { return _project; }

    /// The config.json reader, holding what the last project-configuration step read.
    const ConfigParser& getConfigParser() const { return _configParser; }
    ConfigParser& getConfigParser() { return _configParser; }

private:
    SimulatorWin();

    ShellEnvironment _environment;  // where arguments, folder and screen width come from
    ProjectConfig _project;         // the shell's own project settings
    ConfigParser _configParser;     // the project's config.json
};
