#pragma once

#include <string>
#include <vector>

/// Size of the program's window frame in pixels (before any zoom).
struct FrameSize {
    float width = 0.0f;
    float height = 0.0f;
};

/// Position of the window's top-left corner on the screen; (0, 0) or any zero coordinate means
/// "leave the window where the view placed it".
struct WindowPosition {
    float x = 0.0f;
    float y = 0.0f;
};

/// The desktop shell's project settings: where the project and its writable files live, how the
/// window is sized and placed, and the development flags of the shell.
///
/// Folders are kept with a trailing "/" so that the project folder followed by a file name names a
/// file inside it. A relative project folder is made absolute against the current working folder
/// when it is set, because the shell later changes into the project folder.
///
/// The object is a plain value owned by its user (the shell keeps one, its project-configuration
/// step a temporary one). It is not shared between threads.
class ProjectConfig {
public:
    enum class Orientation { Landscape, Portrait };

    /// Debugger kinds that "-debugger" names: "none", "codeide", "studio".
    enum DebuggerType { kDebuggerNone = 0, kDebuggerCodeIDE = 1, kDebuggerStudio = 2 };

    ProjectConfig();

    /// Reads a command line (normally the program's path first, then the options) into these
    /// settings. Every text is looked at, the first one too.
    ///
    /// Options and their operands:
    ///   -workdir DIR          project folder; also the writable path while none is set
    ///   -writable-path DIR    writable path (relative paths are taken inside the project folder)
    ///   -resolution WxH       frame size; decimal integers from 1 to 100000, "x" after at least
    ///                         one character
    ///   -entry FILE           entry script
    ///   -landscape, -portrait orientation; the frame size is turned to match once all are read
    ///   -scale S              frame scale, a number above 0 and at most 1000
    ///   -write-debug-log      write the debug log (to the project folder's "debug.log")
    ///   -console              show the console
    ///   -position X,Y         window position, two numbers
    ///   -debugger NAME        "none", "codeide" or "studio"
    ///   -app-menu             show the application menu
    ///   -resize-window        let the user resize the window
    ///   -retina-display       create the window for the screen's DPI
    ///   -port N               console port, 1 to 65535
    ///   -listen ADDRESS       address the console listens on
    ///   -search-path A;B;...  search folders, appended in order
    /// Texts that are not options (such as a project folder given alone) are skipped. A bad operand,
    /// a missing operand at the end of the list or an unknown option changes nothing: the problem is
    /// returned, one text per problem, for the caller to report, and the walk goes on.
    std::vector<std::string> parseCommandLine(const std::vector<std::string>& args);

    /// A multi-line description of the settings, for the shell's log. Without a project folder its line
    /// reads "project folder: none"; without any writable path, "writable path: none (the working
    /// folder)".
    std::string toString() const;

    /// Project folder with a trailing "/", or empty while none is set (an empty text stays empty).
    const std::string& getProjectDir() const { return _projectDir; }
    void setProjectDir(const std::string& dir);

    /// Writable path as given, with a trailing "/"; empty while none is set.
    const std::string& getWritablePath() const { return _writablePath; }
    void setWritablePath(const std::string& path);
    /// The writable path resolved against the project folder: an absolute path as it is, a relative
    /// one inside the project folder, none at all the project folder itself.
    std::string getWritableRealPath() const;

    const std::string& getScriptFile() const { return _scriptFile; }
    void setScriptFile(const std::string& file) { _scriptFile = file; }

    FrameSize getFrameSize() const { return _frameSize; }
    void setFrameSize(FrameSize size) { _frameSize = size; }

    /// Stores the orientation and turns the frame size to match it: landscape makes the width the
    /// larger side, portrait the height.
    void setOrientation(Orientation orientation);
    Orientation getOrientation() const { return _orientation; }
    bool isLandscapeFrame() const { return _orientation == Orientation::Landscape; }

    float getFrameScale() const { return _frameScale; }
    void setFrameScale(float scale) { _frameScale = scale; }

    WindowPosition getWindowPosition() const { return _windowPosition; }
    void setWindowPosition(WindowPosition position) { _windowPosition = position; }

    bool isRetinaDisplay() const { return _retinaDisplay; }
    void setRetinaDisplay(bool on) { _retinaDisplay = on; }

    bool isWriteDebugLogToFile() const { return _writeDebugLog; }
    void setWriteDebugLogToFile(bool on) { _writeDebugLog = on; }
    /// The debug log's path: the one set, otherwise "debug.log" in the project folder.
    std::string getDebugLogFilePath() const;
    void setDebugLogFilePath(const std::string& path) { _debugLogFilePath = path; }

    bool isShowConsole() const { return _showConsole; }
    void setShowConsole(bool on) { _showConsole = on; }

    bool isAppMenu() const { return _appMenu; }
    void setAppMenu(bool on) { _appMenu = on; }

    bool isResizeWindow() const { return _resizeWindow; }
    void setResizeWindow(bool on) { _resizeWindow = on; }

    int getDebuggerType() const { return _debuggerType; }
    void setDebuggerType(int type) { _debuggerType = type; }

    int getConsolePort() const { return _consolePort; }
    void setConsolePort(int port) { _consolePort = port; }
    int getUploadPort() const { return _uploadPort; }
    void setUploadPort(int port) { _uploadPort = port; }

    const std::string& getBindAddress() const { return _bindAddress; }
    void setBindAddress(const std::string& address) { _bindAddress = address; }

    const std::vector<std::string>& getSearchPath() const { return _searchPaths; }
    void setSearchPath(const std::vector<std::string>& paths) { _searchPaths = paths; }
    void addSearchPath(const std::string& path) { _searchPaths.push_back(path); }

private:
    std::string _projectDir;                // absolute, ends with "/", or empty
    std::string _writablePath;              // as given, ends with "/", or empty
    std::string _scriptFile;                // entry script
    FrameSize _frameSize;                   // window frame in pixels
    float _frameScale;                      // zoom of the frame, 1 = none
    WindowPosition _windowPosition;         // (0, 0): where the view places it
    Orientation _orientation;               // frame orientation
    bool _retinaDisplay;                    // size the window for the screen's DPI
    bool _writeDebugLog;                    // write the debug log file
    std::string _debugLogFilePath;          // empty: the project folder's "debug.log"
    bool _showConsole;                      // show the console
    bool _appMenu;                          // show the application menu
    bool _resizeWindow;                     // window resizable by the user
    int _debuggerType;                      // a DebuggerType
    int _consolePort;                       // development console port
    int _uploadPort;                        // development upload port
    std::string _bindAddress;               // address the console listens on; empty: any
    std::vector<std::string> _searchPaths;  // extra search folders, in order
};
