/*
 * Tests the shell singleton's two configuration steps against a faked system. parseProjectConfig
 * finds the project folder from the arguments, makes it the resource root and fills only
 * config.json's values into the ProjectConfig it is given. setupProjectConfig builds the shell's
 * own ProjectConfig and adds the default command line when there are fewer than two argument
 * texts. FakeSystem installs the arguments, program folder and screen width, and counts how often
 * the width is asked, which shows whether a default command line was built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/FileUtils.h"
#include "shell/SimulatorWin.h"

using test_support::TempFolder;

namespace {

using Texts = std::vector<std::string>;

// Portrait, a 1280 by 720 view, an entry script and two ports, so every value read from the file
// differs from the defaults.
const char* const kPortraitConfig = R"({"init_cfg": {
    "width": 1280, "height": 720, "isLandscape": false, "entry": "src/start.lua",
    "consolePort": 7010, "uploadPort": 7020}})";

/// Points the shell at a program in `programFolder`, started with `options` on a screen `width`
/// pixels wide; counts how often the screen width is asked.
struct FakeSystem {
    // The lambdas capture this and read the fields only when called, so a FakeSystem must stay
    // alive while the shell can call them, and fields changed after install() are seen.
    Texts options;
    std::string programFolder;
    int width = 1920;
    int widthAsked = 0;

    void install() {
        ShellEnvironment environment;
        environment.arguments = [this] {
            Texts args{programFolder + "/velmora"};
            args.insert(args.end(), options.begin(), options.end());
            return args;
        };
        environment.applicationFolder = [this] { return programFolder; };
        environment.screenWidth = [this] {
            // Counting the calls tells the tests whether a default command line was built.
            ++widthAsked;
            return width;
        };
        SimulatorWin::getInstance()->setEnvironment(environment);
    }
};

std::string resourceRoot() {
    return cocos2d::FileUtils::getInstance()->getDefaultResourceRootPath();
}

TEST(ParseProjectConfig, WithoutArgumentsReadsTheProgramFoldersConfig) {
    TempFolder program;
    program.write("config.json", kPortraitConfig);
    FakeSystem system{{}, program.path()};
    system.install();

    ProjectConfig config;
    // Set beforehand to show that parsing leaves fields outside config.json as they were.
    config.setWindowPosition({30, 40});
    SimulatorWin::getInstance()->parseProjectConfig(config);

    EXPECT_EQ(resourceRoot(), program.path() + "/");
    // With no options, parsing builds the default command line, which asks for the width once.
    EXPECT_EQ(system.widthAsked, 1);
    EXPECT_EQ(config.getConsolePort(), 7010);
    EXPECT_EQ(config.getUploadPort(), 7020);
    // Portrait turns the file's 1280 x 720 view upright.
    EXPECT_FALSE(config.isLandscapeFrame());
    EXPECT_EQ(config.getFrameSize().width, 720.0f);
    EXPECT_EQ(config.getFrameSize().height, 1280.0f);
    EXPECT_EQ(config.getScriptFile(), "src/start.lua");
    // Only the config.json values are filled in; folders and the rest stay as they were.
    EXPECT_EQ(config.getProjectDir(), "");
    EXPECT_EQ(config.getWritablePath(), "");
    EXPECT_EQ(config.getWindowPosition().x, 30.0f);
}

TEST(ParseProjectConfig, TheProjectFolderComesFromTheArguments) {
    TempFolder program;
    TempFolder project;
    project.write("config.json", R"({"init_cfg": {"width": 600, "height": 800, "entry": "a.lua"}})");
    // The folder works as -workdir, as a lone second text and with a trailing slash; each form
    // gives the same root ending in one slash.
    const Texts cases[] = {{"-workdir", project.path()}, {project.path()}, {project.path() + "/"}};
    for (const auto& options : cases) {
        SCOPED_TRACE(options[0]);
        FakeSystem system{options, program.path()};
        system.install();
        ProjectConfig config;
        SimulatorWin::getInstance()->parseProjectConfig(config);
        EXPECT_EQ(resourceRoot(), project.path() + "/");
        EXPECT_EQ(system.widthAsked, 0);  // no default command line
        EXPECT_EQ(config.getScriptFile(), "a.lua");
        // Landscape is the default orientation: the 600 x 800 view is laid on its side.
        EXPECT_EQ(config.getFrameSize().width, 800.0f);
        EXPECT_EQ(config.getFrameSize().height, 600.0f);
    }
}

TEST(ParseProjectConfig, AMissingOrBrokenConfigGivesTheDefaults) {
    // nullptr writes no config.json at all; the other two give a cut-off object and text that is
    // not JSON.
    const char* const contents[] = {nullptr, "{\"init_cfg\": ", "not json at all"};
    for (const char* content : contents) {
        TempFolder project;
        if (content != nullptr) project.write("config.json", content);
        FakeSystem system{{"-workdir", project.path()}, "/nowhere"};
        system.install();
        ProjectConfig config;
        // Set first, so the test shows the default entry replacing it instead of the old value
        // staying.
        config.setScriptFile("left.lua");
        SimulatorWin::getInstance()->parseProjectConfig(config);
        EXPECT_FALSE(SimulatorWin::getInstance()->getConfigParser().getLastError().empty());
        EXPECT_EQ(config.getFrameSize().width, 960.0f);
        EXPECT_EQ(config.getFrameSize().height, 640.0f);
        EXPECT_TRUE(config.isLandscapeFrame());
        // All three cases fall back to 960 by 640 landscape, entry base/src/main.lua and console
        // port 6010, and leave an error text in the parser.
        EXPECT_EQ(config.getScriptFile(), "base/src/main.lua");
        EXPECT_EQ(config.getConsolePort(), 6010);
    }
}

TEST(ParseProjectConfig, AnEmptySecondTextIsNoFolder) {
    FakeSystem system{{""}, "/nowhere"};
    system.install();
    ProjectConfig config;
    SimulatorWin::getInstance()->parseProjectConfig(config);
    // An empty second text still makes two texts, so no default line is built, and it names no
    // folder, so the resource root stays empty.
    EXPECT_EQ(resourceRoot(), "");
}

// A lone relative folder is taken against the working folder by both steps: its own config.json is
// read, not the one of the working folder, and the run step's project folder is the same folder.
TEST(ParseProjectConfig, ALoneRelativeFolderReadsItsOwnConfig) {
    TempFolder work;
    work.write("config.json", R"({"init_cfg": {"width": 100, "height": 50, "entry": "wrong.lua"}})");
    work.write("g/config.json", R"({"init_cfg": {"width": 600, "height": 800, "entry": "a.lua"}})");
    // Its destructor restores the working folder, so the current_path change below is undone
    // however the test leaves.
    struct WorkingFolder {
        const std::filesystem::path start = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(start); }
    } restore;
    std::filesystem::current_path(work.path());
    SimulatorWin* shell = SimulatorWin::getInstance();
    for (const char* lone : {"g", "g/", "./g"}) {
        SCOPED_TRACE(lone);
        FakeSystem system{{lone}, "/nowhere"};
        system.install();
        ProjectConfig config;
        shell->parseProjectConfig(config);
        EXPECT_EQ(config.getScriptFile(), "a.lua");
        EXPECT_EQ(config.getFrameSize().width, 800.0f);
        const std::string root = resourceRoot();
        // The root is compared after canonicalising, so each of the spellings g, g/ and ./g can
        // match the real g folder.
        EXPECT_EQ(std::filesystem::weakly_canonical(root), std::filesystem::canonical(work.path() + "/g/"));

        shell->setupProjectConfig();
        // The setup step must land on the very same root text as the parse step.
        EXPECT_EQ(shell->getProjectConfig().getProjectDir(), root);
        EXPECT_EQ(shell->getProjectConfig().getScriptFile(), "a.lua");
    }
}

TEST(SetupProjectConfig, WithoutArgumentsTheDefaultsWin) {
    TempFolder program;
    program.write("config.json", kPortraitConfig);
    FakeSystem system{{}, program.path(), 1920};
    system.install();
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setupProjectConfig();

    const ProjectConfig& config = shell->getProjectConfig();
    EXPECT_EQ(config.getProjectDir(), program.path() + "/");
    // The writable path is the download folder named by the default command line, both as set and
    // as resolved.
    EXPECT_EQ(config.getWritablePath(), program.path() + "/download/");
    EXPECT_EQ(config.getWritableRealPath(), program.path() + "/download/");
    // The default command line's size replaces the view size of config.json.
    EXPECT_EQ(config.getFrameSize().width, 1728.0f);
    EXPECT_EQ(config.getFrameSize().height, 971.0f);
    EXPECT_EQ(config.getScriptFile(), "src/start.lua");
    EXPECT_EQ(config.getDebuggerType(), ProjectConfig::kDebuggerNone);
    EXPECT_EQ(system.widthAsked, 2);  // once per list, both from the same screen
}

TEST(SetupProjectConfig, NoArgumentsAtAllStillGetTheDefaults) {
    TempFolder program;
    ShellEnvironment environment;
    // An empty list, without even the program path, is still below two texts and gets the full
    // default line; the 1366 screen gives 1229 by 690.
    environment.arguments = [] { return Texts{}; };
    environment.applicationFolder = [&program] { return program.path(); };
    environment.screenWidth = [] { return 1366; };
    SimulatorWin::getInstance()->setEnvironment(environment);
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setupProjectConfig();
    EXPECT_EQ(resourceRoot(), program.path() + "/");
    EXPECT_EQ(shell->getProjectConfig().getProjectDir(), program.path() + "/");
    EXPECT_EQ(shell->getProjectConfig().getWritablePath(), program.path() + "/download/");
    EXPECT_EQ(shell->getProjectConfig().getFrameSize().width, 1229.0f);
    EXPECT_EQ(shell->getProjectConfig().getFrameSize().height, 690.0f);
}

// The default command line is the program's own: when the screen or the program's folder cannot be found
// (no display, say), the texts made from them are of no use and are left out without a word, since the
// user typed no option. Without a screen width the frame keeps the size of config.json.
TEST(SetupProjectConfig, TheDefaultCommandLineIsNeverNamedAsAProblem) {
    TempFolder program;
    program.write("config.json", R"({"init_cfg": {"width": 300, "height": 500}})");
    // With no screen the width of 0 gives a 0 by 0 default, so config.json's 300 by 500 stays and,
    // landscape by default, becomes 500 by 300; with no program folder the 1920 screen still gives
    // 1728 by 971.
    const struct {
        const char* name;
        std::string folder;
        int width;
        float frameWidth, frameHeight;
    } cases[] = {
        {"no screen", program.path(), 0, 500.0f, 300.0f},
        {"no program folder", "", 1920, 1728.0f, 971.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system{{}, c.folder, c.width};
        system.install();
        SimulatorWin* shell = SimulatorWin::getInstance();
        testing::internal::CaptureStdout();
        shell->setupProjectConfig();
        const std::string output = testing::internal::GetCapturedStdout();
        // Neither case may print a line naming the command line on standard output.
        EXPECT_EQ(output.find("command line:"), std::string::npos) << output;
        EXPECT_EQ(shell->getProjectConfig().getFrameSize().width, c.frameWidth);
        EXPECT_EQ(shell->getProjectConfig().getFrameSize().height, c.frameHeight);
    }
}

TEST(SetupProjectConfig, OneArgumentIsTheProjectFolderForTheDebugger) {
    TempFolder project;
    FakeSystem system{{project.path()}, "/nowhere"};
    system.install();
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setupProjectConfig();
    EXPECT_EQ(shell->getProjectConfig().getProjectDir(), project.path() + "/");
    // A lone project folder with no options turns on the Studio debugger and builds no default
    // line.
    EXPECT_EQ(shell->getProjectConfig().getDebuggerType(), ProjectConfig::kDebuggerStudio);
    EXPECT_EQ(system.widthAsked, 0);

    // An option alone is no folder.
    FakeSystem console{{"-console"}, "/nowhere"};
    // The same shell is set up again, and the Studio debugger and project folder of the previous
    // setup do not carry over.
    console.install();
    shell->setupProjectConfig();
    EXPECT_EQ(shell->getProjectConfig().getProjectDir(), "");
    EXPECT_EQ(shell->getProjectConfig().getDebuggerType(), ProjectConfig::kDebuggerNone);
    EXPECT_TRUE(shell->getProjectConfig().isShowConsole());
}

TEST(SetupProjectConfig, AResolutionAloneSetsOnlyTheFrame) {
    TempFolder project;
    project.write("config.json", kPortraitConfig);
    FakeSystem resolution{{"-resolution", "1024x600"}, project.path()};
    resolution.install();
    SimulatorWin* shell = SimulatorWin::getInstance();
    shell->setupProjectConfig();
    // Two texts mean no default line, so the width is never asked and the program folder, though
    // it holds a config.json, does not become the project folder.
    EXPECT_EQ(resolution.widthAsked, 0);
    EXPECT_EQ(shell->getProjectConfig().getFrameSize().width, 1024.0f);
    EXPECT_EQ(shell->getProjectConfig().getFrameSize().height, 600.0f);
    EXPECT_EQ(shell->getProjectConfig().getProjectDir(), "");
    EXPECT_EQ(shell->getProjectConfig().getWritablePath(), "");

    FakeSystem withFolder{{"-resolution", "1024x600", "-workdir", project.path()}, "/nowhere"};
    withFolder.install();
    shell->setupProjectConfig();
    EXPECT_EQ(shell->getProjectConfig().getProjectDir(), project.path() + "/");
    // Without -writable-path the writable path is the project folder itself, not a download folder
    // beneath it.
    EXPECT_EQ(shell->getProjectConfig().getWritablePath(), project.path() + "/");
    // The entry comes from the project's config.json, read through -workdir.
    EXPECT_EQ(shell->getProjectConfig().getScriptFile(), "src/start.lua");
}

}  // namespace
