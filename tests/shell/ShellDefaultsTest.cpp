/*
 * Checks the shell's start-up defaults as plain functions of their inputs: the window size for a
 * screen width, the six-text default command line built from a program folder and that size, when
 * that line is appended to an argument list, the scale for a screen DPI, and the folder cut from a
 * path. The last test asks the running process for its own folder and arguments, so it passes only
 * when run as the shell_tests program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/ProcessInfo.h"
#include "shell/ShellDefaults.h"

namespace {

using Texts = std::vector<std::string>;

TEST(DefaultWindowSize, FollowsTheScreenWidth) {
    struct Case {
        int screenWidth;
        int width;
        int height;
    };
    // Each expected width is nine tenths of the screen width rounded down, e.g. 1366 × 0.9 =
    // 1229.4 gives 1229, so screen widths of 1 or below all give 0 by 0.
    const Case cases[] = {
        {1920, 1728, 971},  {1366, 1229, 690}, {1280, 1152, 647}, {2560, 2304, 1295},
        {3840, 3456, 1943}, {1, 0, 0},         {0, 0, 0},         {-5, 0, 0},
    };
    for (const auto& c : cases) {
        const shell::WindowSize size = shell::defaultWindowSize(c.screenWidth);
        EXPECT_EQ(size.width, c.width) << "screen " << c.screenWidth;
        EXPECT_EQ(size.height, c.height) << "screen " << c.screenWidth;
    }
}

TEST(DefaultCommandLine, IsTheSixTextsInOrder) {
    EXPECT_EQ(shell::defaultCommandLine("/opt/lumesca", 1920),
              (Texts{"-workdir", "/opt/lumesca", "-writable-path", "/opt/lumesca/download", "-resolution",
                     "1728x971"}));
    // Without a program path the folder is empty, and so the writable path is "/download" alone.
    EXPECT_EQ(shell::defaultCommandLine("", 1366),
              (Texts{"-workdir", "", "-writable-path", "/download", "-resolution", "1229x690"}));
}

TEST(DefaultCommandLine, IsAppendedOnlyBelowTwoTexts) {
    Texts none;
    shell::appendDefaultCommandLine(none, "/p", 1280);
    EXPECT_EQ(none, (Texts{"-workdir", "/p", "-writable-path", "/p/download", "-resolution", "1152x647"}));

    // A list holding only the program path still counts as below two texts, so the six defaults
    // follow it and it grows from 1 text to 7, the resolution last.
    Texts programOnly{"/p/velmora"};
    shell::appendDefaultCommandLine(programOnly, "/p", 1280);
    EXPECT_EQ(programOnly.size(), 7u);
    EXPECT_EQ(programOnly[0], "/p/velmora");
    EXPECT_EQ(programOnly[6], "1152x647");

    // With two texts the list is the user's own command line and stays exactly as it was.
    Texts withFolder{"/p/velmora", "/games/one"};
    shell::appendDefaultCommandLine(withFolder, "/p", 1280);
    EXPECT_EQ(withFolder, (Texts{"/p/velmora", "/games/one"}));
}

TEST(DpiScale, StepsAtTheTableEdges) {
    struct Case {
        int dpi;
        float scale;
    };
    // Each step is checked on both sides of its edge (119 and 120, 143 and 144, 191 and 192), and
    // 480 shows the scale stays at 2 past the last edge.
    const Case cases[] = {{0, 1.0f},   {96, 1.0f},  {119, 1.0f}, {120, 1.25f}, {143, 1.25f},
                          {144, 1.5f}, {191, 1.5f}, {192, 2.0f}, {480, 2.0f}};
    for (const auto& c : cases) EXPECT_EQ(shell::dpiScale(c.dpi), c.scale) << "dpi " << c.dpi;
}

TEST(ProcessInfo, FolderIsCutBeforeTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {{"/opt/lumesca/velmora", "/opt/lumesca"},
                          {"/velmora", ""},
                          {"velmora", ""},
                          {"", ""},
                          {"/a/b/", "/a/b"}};
    for (const auto& c : cases) EXPECT_EQ(shell::folderOfPath(c.path), c.folder) << c.path;
}

TEST(ProcessInfo, KnowsThisProgram) {
    const std::string folder = shell::getApplicationFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/shell_tests"));
    EXPECT_EQ(shell::getExecutableFolderWithSlashes(), folder);

    const Texts args = shell::processArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(std::filesystem::path(args[0]).filename(), "shell_tests");
}

}  // namespace
