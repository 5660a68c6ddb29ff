/*
 * Runs the whole shell singleton against a fake environment and a probe application, and checks
 * what the launched application sees: title, frame size, zoom, position, working and writable
 * folders, search paths and the debug log. run() installs the environment and an application
 * factory, then calls the shell's run(); the probe copies the window state into the fixture's
 * Launch record and ends the Director so that run() returns. TearDown puts back the working folder
 * and resets the Director, because both singletons carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "shell/ProcessInfo.h"
#include "shell/SimulatorWin.h"

using test_support::TempFolder;

namespace {

using Texts = std::vector<std::string>;

/// What the application object saw when the engine launched it, with the window already open.
struct Launch {
    // Set as soon as the application is asked to launch, so a refused launch can be told apart
    // from one that never reached the application.
    bool launched = false;
    std::string title;
    float width = 0, height = 0, zoom = 0;
    int x = 0, y = 0;
    std::string workingFolder, writablePath;
    std::vector<std::string> searchPaths;
};

/// An application object that records the launch and then ends the loop (or refuses to launch).
class ProbeApplication : public cocos2d::Application {
public:
    ProbeApplication(Launch* launch, bool accept) : _launch(launch), _accept(accept) {}

    bool applicationDidFinishLaunching() override {
        // When there is no view, title, size, zoom and position keep their zero values while the
        // folders are still recorded.
        auto* view = static_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
        _launch->launched = true;
        if (view != nullptr) {
            _launch->title = view->getViewName();
            _launch->width = view->getFrameSize().width;
            _launch->height = view->getFrameSize().height;
            _launch->zoom = view->getFrameZoomFactor();
            view->getWindowPosition(&_launch->x, &_launch->y);
        }
        _launch->workingFolder = std::filesystem::current_path().string();
        _launch->writablePath = cocos2d::FileUtils::getInstance()->getWritablePath();
        _launch->searchPaths = cocos2d::FileUtils::getInstance()->getSearchPaths();
        // Ending the Director stops the loop the shell started, so each test returns after one
        // launch instead of running a game.
        cocos2d::Director::getInstance()->end();
        // False refuses the launch, which the shell's run() answers with 1.
        return _accept;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    Launch* _launch;
    bool _accept;
};

class SimulatorRun : public ::testing::Test {
protected:
    void SetUp() override { _startFolder = std::filesystem::current_path(); }
    void TearDown() override {
        std::filesystem::current_path(_startFolder);  // run() changes into the project folder
        // The Director is a singleton shared by every test, so it is reset after each one.
        cocos2d::Director::getInstance()->reset();
    }

    /// Runs the shell with `options` after the program path on a screen of `dpi`.
    int run(const Texts& options, int dpi, bool accept = true) {
        SimulatorWin* shell = SimulatorWin::getInstance();
        ShellEnvironment environment;
        // Options are captured by copy, so the lambda holds no reference to run()'s argument.
        environment.arguments = [options] {
            Texts args{"/opt/lumesca/velmora"};
            args.insert(args.end(), options.begin(), options.end());
            return args;
        };
        environment.applicationFolder = [] { return std::string("/opt/lumesca"); };
        environment.screenWidth = [] { return 1920; };
        environment.screenDpi = [dpi] { return dpi; };
        shell->setEnvironment(environment);
        shell->setApplicationFactory(
            [this, accept] { return std::make_unique<ProbeApplication>(&launch, accept); });
        return shell->run();
    }

    Launch launch;
    std::filesystem::path _startFolder;
};

TEST_F(SimulatorRun, RetinaSizesTheFrameForTheScreen) {
    // Without a project folder the creation zoom stays, so it can be seen.
    ASSERT_EQ(run({"-resolution", "1000x600", "-retina-display"}, 144), 0);
    EXPECT_EQ(launch.title, "Lumesca");
    // At DPI 144 the scale is 1.5; with -retina-display the 1000 by 600 resolution becomes a 1500
    // by 900 frame while the zoom stays 1, and the parser's initial view size shows the same 1500.
    EXPECT_EQ(launch.width, 1500.0f);
    EXPECT_EQ(launch.height, 900.0f);
    EXPECT_EQ(launch.zoom, 1.0f);
    EXPECT_EQ(SimulatorWin::getInstance()->getConfigParser().getInitViewSize().width, 1500.0f);
}

TEST_F(SimulatorRun, WithoutRetinaTheScreenScaleIsTheZoom) {
    // The same resolution and DPI without -retina-display keeps the 1000 by 600 frame and moves
    // the 1.5 into the zoom instead.
    ASSERT_EQ(run({"-resolution", "1000x600"}, 144), 0);
    EXPECT_EQ(launch.width, 1000.0f);
    EXPECT_EQ(launch.height, 600.0f);
    EXPECT_EQ(launch.zoom, 1.5f);
}

TEST_F(SimulatorRun, AProjectFolderSetsFoldersScaleAndPosition) {
    TempFolder project;
    project.write("config.json", R"({"init_cfg": {"width": 200, "height": 100}})");
    // The relative writable path "save" is expected under the project folder as project/save/, and
    // -resolution 400x300 wins over config.json's 200 by 100.
    ASSERT_EQ(run({"-workdir", project.path(), "-writable-path", "save", "-resolution", "400x300", "-scale",
                   "0.5", "-position", "30,40", "-write-debug-log"},
                  192),
              0);
    EXPECT_EQ(launch.title, "Lumesca");
    EXPECT_EQ(launch.width, 400.0f);
    EXPECT_EQ(launch.height, 300.0f);
    EXPECT_EQ(launch.zoom, 0.5f);  // the frame scale replaces the screen's zoom of 2
    EXPECT_EQ(launch.x, 30);
    EXPECT_EQ(launch.y, 40);
    EXPECT_EQ(launch.workingFolder, project.path());
    EXPECT_EQ(launch.writablePath, project.path() + "/save/");
    EXPECT_EQ(cocos2d::FileUtils::getInstance()->getDefaultResourceRootPath(), project.path() + "/");
    ASSERT_FALSE(launch.searchPaths.empty());
    // The executable's folder, with a trailing slash, is expected as the last search path.
    EXPECT_EQ(launch.searchPaths.back(), shell::getExecutableFolderWithSlashes() + "/");
    EXPECT_TRUE(std::filesystem::is_regular_file(project.path() + "/debug.log"));
}

// The debug log is opened once the start-up has made its folders: a project folder that is made as the
// writable folder gets its debug.log, which holds the lines on the folders. One that cannot be opened
// is named once on the console, with the reason, and the run goes on.
TEST_F(SimulatorRun, TheDebugLogIsWrittenWheneverItsFolderCanBeMade) {
    struct Case {
        const char* name;
        const char* projectFolder;  // inside a fresh temporary folder
        bool folderAtTheLogsName;   // a folder stands at debug.log's name beforehand
    };
    // The first case's project folder does not exist yet and lies two levels deep, so it is made
    // as the writable folder; the second puts a folder where debug.log would go, so opening the
    // log fails.
    const Case cases[] = {
        {"a project folder made as the writable folder", "new/deeper", false},
        {"a folder standing at the log's name", "game", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        const std::string project = top / c.projectFolder;
        const std::string logPath = project + "/debug.log";
        if (c.folderAtTheLogsName) std::filesystem::create_directories(logPath);

        ::testing::internal::CaptureStdout();
        const int result = run({"-workdir", project, "-write-debug-log", "-resolution", "320x200"}, 96);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(launch.launched);

        const std::string line = c.folderAtTheLogsName ? "shell: cannot open the debug log " + logPath +
                                                             ": Is a directory, the run goes on without it\n"
                                                       : "shell: made the writable folder " + project + "/\n";
        // Searching again from one past the first match checks that the line appears exactly once.
        const size_t at = console.find(line);
        ASSERT_NE(at, std::string::npos) << console;
        EXPECT_EQ(console.find(line, at + 1), std::string::npos) << console;
        if (c.folderAtTheLogsName) {
            // The folder standing at the log's name is still there after the run.
            EXPECT_TRUE(std::filesystem::is_directory(logPath));
        } else {
            EXPECT_EQ(console.find("cannot open the debug log"), std::string::npos) << console;
            ASSERT_TRUE(std::filesystem::is_regular_file(logPath));
            const std::string log = test_support::readFile(logPath);
            EXPECT_NE(log.find(line), std::string::npos) << log;
            // The log must hold both the console's line on the writable folder and the project
            // folder line, each with a trailing slash.
            EXPECT_NE(log.find("project folder: " + project + "/\n"), std::string::npos) << log;
        }
    }
}

TEST_F(SimulatorRun, ARefusedLaunchEndsTheRun) {
    // The probe reaches its launch and then refuses, and run() answers 1.
    EXPECT_EQ(run({"-resolution", "320x200"}, 96, false), 1);
    EXPECT_TRUE(launch.launched);
}

TEST_F(SimulatorRun, NoApplicationObjectNoRun) {
    SimulatorWin* shell = SimulatorWin::getInstance();
    ShellEnvironment environment;
    // Only the arguments are set; both a null factory and one yielding an empty pointer make run()
    // answer 1.
    environment.arguments = [] { return Texts{"/opt/lumesca/velmora", "-console"}; };
    shell->setEnvironment(environment);
    shell->setApplicationFactory(nullptr);
    EXPECT_EQ(shell->run(), 1);
    shell->setApplicationFactory([] { return std::unique_ptr<cocos2d::Application>(); });
    EXPECT_EQ(shell->run(), 1);
}

}  // namespace
