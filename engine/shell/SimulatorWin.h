#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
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
    /// The screen's horizontal DPI, asked when the window is made; 96 when not set.
    std::function<int()> screenDpi;

    /// This process and the primary monitor.
    static ShellEnvironment system();
};

/// The desktop shell: it turns the command line and the project's "config.json" into the
/// project settings the program starts with.
///
/// There is one shell per process, made on first use by getInstance() and kept until the process
/// ends. It owns its project settings, its config.json reader, the application object it runs and
/// the debug log file; its destructor deletes the application and closes the file. Main thread only.
class SimulatorWin {
public:
    /// Makes the program's application object (the engine's Application subclass).
    using ApplicationFactory = std::function<std::unique_ptr<cocos2d::Application>()>;

    static SimulatorWin* getInstance();
    ~SimulatorWin();

    /// Replaces the sources of arguments, program folder, screen width and DPI.
    void setEnvironment(ShellEnvironment environment);
    /// Sets how run() makes the application object; the program sets it before run().
    void setApplicationFactory(ApplicationFactory factory);

    /// The run step: fills the project settings (setupProjectConfig), makes the application object,
    /// changes into the project folder and hands the engine its resource root and writable path (made
    /// when missing), opens the debug log when asked (once that folder is made, so that the log holds
    /// the lines on the folders too), opens the window titled "Lumesca" (sized for the screen's DPI),
    /// sets its zoom and position, adds the program folder to the search paths and runs the engine's
    /// application loop. Answers the loop's result; 1 without an application factory or
    /// when no window can be opened.
    int run();

    /// The project-configuration step. In this order: builds the argument list (adding the default
    /// command line below two texts); an absolute second text becomes a temporary project folder,
    /// then the whole list is parsed into temporary settings, quietly; when that leaves no project
    /// folder, a lone argument that is neither empty nor an option becomes it (a relative one too, as
    /// the run step takes it); the engine's default resource root becomes that project folder; its
    /// "config.json" is read; `config` receives the console port, upload port, the initial view size
    /// as frame size, the orientation (turning the frame) and the entry file. Nothing else of
    /// `config` changes; the temporary settings are dropped.
    void parseProjectConfig(ProjectConfig& config);

    /// Fills the shell's own settings before the window is made: the project-configuration step,
    /// then the argument list built again and parsed into the settings, each problem of the command
    /// line logged once ("command line: ...") when the user typed it (a text of the default command
    /// line that is of no use, such as the size 0x0 without a screen, is skipped quietly); when that
    /// leaves no project folder and the list holds exactly two texts, the second (when it is neither
    /// empty nor an option) becomes the project folder and the debugger type is set to studio (2).
    void setupProjectConfig();

    /// The list the steps parse: the arguments, with the default command line appended when they
    /// are fewer than two texts. `madeDefaults`, when given, tells whether it was appended.
    std::vector<std::string> buildArgumentList(bool* madeDefaults = nullptr) const;

    const ProjectConfig& getProjectConfig() const { return _project; }
    ProjectConfig& getProjectConfig() { return _project; }

    /// The config.json reader, holding what the last project-configuration step read.
    const ConfigParser& getConfigParser() const { return _configParser; }
    ConfigParser& getConfigParser() { return _configParser; }

private:
    // The debug log receives a copy of every engine log line while it is open: it is unhooked from the
    // log before it is closed.
    struct FileCloser {
        void operator()(std::FILE* file) const;
    };

    SimulatorWin();

    // Opens the debug log file when the settings ask for it, and hooks it to the engine's log. When it
    // cannot be opened, a line naming its path and the reason is added to `lines` (the console alone
    // shows it), and the run goes on without the file.
    void openDebugLog(std::vector<std::string>* lines);

    ShellEnvironment _environment;                     // where arguments, folder, screen come from
    ApplicationFactory _applicationFactory;            // makes the application object
    ProjectConfig _project;                            // the shell's own project settings
    ConfigParser _configParser;                        // the project's config.json
    std::unique_ptr<cocos2d::Application> _app;        // made by run()
    std::unique_ptr<std::FILE, FileCloser> _debugLog;  // opened by run() when asked for
};
