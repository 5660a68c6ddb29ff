/*
 * Checks how ProjectConfig turns command-line options into settings and derives paths and the
 * frame size from them. parseCommandLine skips the first entry as the program path, walks the rest
 * and answers one problem per bad or unknown option; it leaves a bad option's setting untouched
 * and goes on with the next option. Folders are stored with one trailing separator, a relative
 * project folder is pinned to the working folder, and the writable path is resolved against the
 * project folder. The orientation decides which side of the frame is longer, whatever order the
 * options come in, and toString describes every setting so whole configs can be compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/ProjectConfig.h"

namespace {

using Texts = std::vector<std::string>;

/// Parses `options` after a program path into fresh settings; answers the problems reported.
Texts parse(ProjectConfig& config, Texts options) {
    // parseCommandLine treats the first entry as the program, so a program path is put in front of
    // the options under test.
    options.insert(options.begin(), "/opt/lumesca/velmora");
    return config.parseCommandLine(options);
}

TEST(ProjectConfigDefaults, AreTheShellDefaults) {
    const ProjectConfig config;
    EXPECT_EQ(config.getProjectDir(), "");
    EXPECT_EQ(config.getWritablePath(), "");
    EXPECT_EQ(config.getFrameScale(), 1.0f);
    EXPECT_EQ(config.getScriptFile(), "base/src/main.lua");
    EXPECT_TRUE(config.isLandscapeFrame());
    EXPECT_FALSE(config.isRetinaDisplay());
    EXPECT_FALSE(config.isWriteDebugLogToFile());
    EXPECT_EQ(config.getDebuggerType(), ProjectConfig::kDebuggerNone);
    EXPECT_EQ(config.getWindowPosition().x, 0.0f);
    EXPECT_EQ(config.getWindowPosition().y, 0.0f);
}

TEST(ProjectConfigOptions, EveryOptionSetsItsSetting) {
    struct Case {
        Texts options;
        std::function<void(const ProjectConfig&)> check;
    };
    const Case cases[] = {
        {{"-workdir", "/games/one"},
         [](const ProjectConfig& c) {
             EXPECT_EQ(c.getProjectDir(), "/games/one/");
             EXPECT_EQ(c.getWritablePath(), "/games/one/");  // none was set before
         }},
        {{"-writable-path", "/data/w"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getWritablePath(), "/data/w/"); }},
        {{"-resolution", "1280x720"},
         [](const ProjectConfig& c) {
             EXPECT_EQ(c.getFrameSize().width, 1280.0f);
             EXPECT_EQ(c.getFrameSize().height, 720.0f);
         }},
        {{"-entry", "src/start.lua"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getScriptFile(), "src/start.lua"); }},
        {{"-resolution", "1280x720", "-portrait"},
         [](const ProjectConfig& c) {
             // With -portrait the height becomes the longer side, so 1280x720 turns into 720 by
             // 1280.
             EXPECT_FALSE(c.isLandscapeFrame());
             EXPECT_EQ(c.getFrameSize().width, 720.0f);
             EXPECT_EQ(c.getFrameSize().height, 1280.0f);
         }},
        {{"-portrait", "-resolution", "1280x720"},  // the orientation wins whatever the order
         [](const ProjectConfig& c) { EXPECT_EQ(c.getFrameSize().height, 1280.0f); }},
        {{"-resolution", "600x800", "-landscape"},
         [](const ProjectConfig& c) {
             EXPECT_TRUE(c.isLandscapeFrame());
             // -landscape turns 600x800 the other way, making 800 the width.
             EXPECT_EQ(c.getFrameSize().width, 800.0f);
         }},
        {{"-scale", "0.5"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getFrameScale(), 0.5f); }},
        {{"-write-debug-log", "-workdir", "/games/one"},
         [](const ProjectConfig& c) {
             EXPECT_TRUE(c.isWriteDebugLogToFile());
             // The log file lands in the project folder even though -write-debug-log comes before
             // -workdir.
             EXPECT_EQ(c.getDebugLogFilePath(), "/games/one/debug.log");
         }},
        {{"-console"}, [](const ProjectConfig& c) { EXPECT_TRUE(c.isShowConsole()); }},
        {{"-position", "-40,25.5"},
         [](const ProjectConfig& c) {
             EXPECT_EQ(c.getWindowPosition().x, -40.0f);
             EXPECT_EQ(c.getWindowPosition().y, 25.5f);
         }},
        {{"-debugger", "studio"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getDebuggerType(), ProjectConfig::kDebuggerStudio); }},
        {{"-debugger", "codeide"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getDebuggerType(), ProjectConfig::kDebuggerCodeIDE); }},
        {{"-app-menu"}, [](const ProjectConfig& c) { EXPECT_TRUE(c.isAppMenu()); }},
        {{"-resize-window"}, [](const ProjectConfig& c) { EXPECT_TRUE(c.isResizeWindow()); }},
        {{"-retina-display"}, [](const ProjectConfig& c) { EXPECT_TRUE(c.isRetinaDisplay()); }},
        {{"-port", "7001"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getConsolePort(), 7001); }},
        {{"-listen", "127.0.0.1"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getBindAddress(), "127.0.0.1"); }},
        {{"-search-path", "res;;src/lib", "-search-path", "more"},
         [](const ProjectConfig& c) {
             // Operands are split at ';', empty pieces are dropped, and a repeated -search-path
             // appends to the list.
             EXPECT_EQ(c.getSearchPath(), (Texts{"res", "src/lib", "more"}));
         }},
        // A text that is not an option (a project folder given alone) is passed over quietly.
        {{"/games/one"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getProjectDir(), ""); }},
    };
    for (const auto& c : cases) {
        ProjectConfig config;
        const Texts problems = parse(config, c.options);
        SCOPED_TRACE(c.options[0]);
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only when the list is non-empty.
        EXPECT_TRUE(problems.empty()) << problems.front();
        c.check(config);
    }
}

TEST(ProjectConfigOptions, BadOperandsAreReportedAndChangeNothing) {
    // Each entry is a bad operand, an unknown option, or an option with no operand after it; for
    // example "1280X720" uses a capital X, "99999999999x1" is beyond range, "1e999" overflows and
    // "-fullscreen" is unknown.
    const Texts bad[] = {
        {"-resolution", "1280"},
        {"-resolution", "x720"},
        {"-resolution", "1280x"},
        {"-resolution", "wide x tall"},
        {"-resolution", "1280x720px"},
        {"-resolution", "0x720"},
        {"-resolution", "-1280x720"},
        {"-resolution", "99999999999x1"},
        {"-resolution", "1280X720"},
        {"-scale", "big"},
        {"-scale", "0"},
        {"-scale", "-2"},
        {"-scale", "nan"},
        {"-scale", "1e999"},
        {"-position", "10"},
        {"-position", "a,b"},
        {"-position", "1e20,3"},
        {"-debugger", "gdb"},
        {"-port", "0"},
        {"-port", "65536"},
        {"-port", "http"},
        {"-workdir", ""},
        {"-writable-path", ""},
        {"-entry", ""},
        {"-listen", ""},
        {"-search-path", ";;"},
        {"-fullscreen"},
        {"-workdir"},
        {"-resolution"},
        {"-writable-path"},
        {"-entry"},
        {"-scale"},
        {"-position"},
        {"-debugger"},
        {"-port"},
        {"-listen"},
        {"-search-path"},
    };
    const ProjectConfig defaults;
    for (const auto& options : bad) {
        ProjectConfig config;
        const Texts problems = parse(config, options);
        SCOPED_TRACE(options[0] + (options.size() > 1 ? " " + options[1] : std::string()));
        // Exactly one problem per bad entry, not one per rejected part of its operand.
        ASSERT_EQ(problems.size(), 1u);
        // toString covers every setting, so an equal text shows that the bad option changed
        // nothing.
        EXPECT_EQ(config.toString(), defaults.toString());
    }
}

// The scale's message states the rule the parser applies: digits with at most one decimal point, no sign
// or exponent, above 0 and at most 1000. Every text that the rule takes is taken, every other is named.
// A scale above 0 that the window's float makes 0 is refused as well.
TEST(ProjectConfigOptions, TheScaleIsTakenByTheRuleItsMessageStates) {
    // belowFloat passes the text rule but becomes 0 when stored as a float, so it exercises the
    // extra refusal; smallestFloat stays above 0 as a float and must be taken.
    const std::string belowFloat = "0." + std::string(47, '0') + "1";     // 1e-48: 0 as a float
    const std::string smallestFloat = "0." + std::string(44, '0') + "1";  // 1e-45: the smallest float
    const struct {
        std::string text;
        float scale;  // 0: refused
    } cases[] = {
        {"1.5", 1.5f},     {".5", 0.5f},  {"5.", 5.0f}, {"007", 7.0f},   {"1000", 1000.0f},
        {"0.001", 0.001f}, {"0", 0},      {"0.0", 0},   {"1e3", 0},      {"+1", 0},
        {"-2", 0},         {"1000.5", 0}, {" 1", 0},    {"1,5", 0},      {"1.2.3", 0},
        {"inf", 0},        {"0x10", 0},   {"", 0},      {belowFloat, 0}, {smallestFloat, 1e-45f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProjectConfig config;
        const Texts problems = parse(config, {"-scale", c.text});
        // A scale of 0 marks a case as refused; every accepted case has a nonzero scale, so the
        // marker cannot clash with a real value.
        if (c.scale != 0) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(config.getFrameScale(), c.scale);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            // The message quotes the operand exactly as given, including an empty one.
            EXPECT_EQ(problems[0], "-scale: '" + c.text +
                                       "' is not a scale (digits with at most one decimal point, no sign or "
                                       "exponent, above 0 and at most 1000), ignored");
            EXPECT_EQ(config.getFrameScale(), 1.0f);
        }
    }
}

TEST(ProjectConfigOptions, TheWalkGoesOnAfterABadOperand) {
    ProjectConfig config;
    // "huge" and the unknown "-bogus" give the two problems, and the options after each are still
    // applied.
    const Texts problems = parse(config, {"-scale", "huge", "-resolution", "800x600", "-bogus", "-console"});
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_EQ(config.getFrameScale(), 1.0f);
    EXPECT_EQ(config.getFrameSize().width, 800.0f);
    EXPECT_TRUE(config.isShowConsole());
}

// -workdir sets the writable path only when none is set yet, so an earlier -writable-path
// survives.
TEST(ProjectConfigOptions, TheWorkdirKeepsAWritablePathAlreadySet) {
    ProjectConfig config;
    parse(config, {"-writable-path", "/data/w", "-workdir", "/games/one"});
    EXPECT_EQ(config.getWritablePath(), "/data/w/");
    EXPECT_EQ(config.getProjectDir(), "/games/one/");
}

TEST(ProjectConfigOptions, AnEmptyListOrTheProgramAloneChangesNothing) {
    const ProjectConfig defaults;
    // An empty list lacks even the program entry; both forms must report nothing and leave the
    // defaults.
    for (const Texts& args : {Texts{}, Texts{"/opt/lumesca/velmora"}}) {
        ProjectConfig config;
        EXPECT_TRUE(config.parseCommandLine(args).empty());
        EXPECT_EQ(config.toString(), defaults.toString());
    }
}

// The settings' description says when there is no project folder, and where files are then written.
TEST(ProjectConfigPaths, TheDescriptionNamesTheFoldersOrSaysThereAreNone) {
    ProjectConfig config;
    const std::string none = config.toString();
    // The description lines start with two spaces and end with a newline, so including the
    // newlines on both sides matches whole lines only.
    EXPECT_NE(none.find("\n  project folder: none\n"), std::string::npos) << none;
    EXPECT_NE(none.find("\n  writable path: none (the working folder)\n"), std::string::npos) << none;
    config.setWritablePath("save");
    EXPECT_NE(config.toString().find("\n  writable path: save/\n"), std::string::npos) << config.toString();
    // Once a project folder is set, the relative writable path "save" is shown joined to it.
    config.setProjectDir("/games/one");
    const std::string named = config.toString();
    EXPECT_NE(named.find("\n  project folder: /games/one/\n"), std::string::npos) << named;
    EXPECT_NE(named.find("\n  writable path: /games/one/save/\n"), std::string::npos) << named;
}

TEST(ProjectConfigPaths, FoldersEndWithOneSeparator) {
    ProjectConfig config;
    config.setProjectDir("/games/one/");
    EXPECT_EQ(config.getProjectDir(), "/games/one/");
    // An empty folder stays empty rather than becoming a lone separator.
    config.setProjectDir("");
    EXPECT_EQ(config.getProjectDir(), "");
    config.setWritablePath("/w");
    EXPECT_EQ(config.getWritablePath(), "/w/");
}

TEST(ProjectConfigPaths, ARelativeProjectFolderIsPinnedToTheWorkingFolder) {
    ProjectConfig config;
    parse(config, {"-workdir", "games/one"});
    // A relative operand is joined to the current working folder at parse time.
    const std::string expected = std::filesystem::current_path().string() + "/games/one/";
    EXPECT_EQ(config.getProjectDir(), expected);
    // The writable path that "-workdir" set names the same folder, not one inside it.
    EXPECT_EQ(config.getWritableRealPath(), expected);
}

TEST(ProjectConfigPaths, TheWritablePathIsResolvedAgainstTheProjectFolder) {
    ProjectConfig config;
    config.setProjectDir("/games/one");
    // With no writable path set, the project folder itself is the writable place; a relative path
    // is joined to it and an absolute one is kept as it is.
    EXPECT_EQ(config.getWritableRealPath(), "/games/one/");  // none set: the project folder
    config.setWritablePath("save");
    EXPECT_EQ(config.getWritableRealPath(), "/games/one/save/");
    config.setWritablePath("/var/save");
    EXPECT_EQ(config.getWritableRealPath(), "/var/save/");
}

TEST(ProjectConfigOrientation, TurnsTheFrameOnlyWhenNeeded) {
    ProjectConfig config;
    // 1000x600 is already landscape, so Landscape leaves it alone; Portrait swaps it once, and a
    // second Portrait keeps the swapped size.
    config.setFrameSize({1000, 600});
    config.setOrientation(ProjectConfig::Orientation::Landscape);
    EXPECT_EQ(config.getFrameSize().width, 1000.0f);
    config.setOrientation(ProjectConfig::Orientation::Portrait);
    EXPECT_EQ(config.getFrameSize().width, 600.0f);
    EXPECT_EQ(config.getFrameSize().height, 1000.0f);
    config.setOrientation(ProjectConfig::Orientation::Portrait);
    EXPECT_EQ(config.getFrameSize().height, 1000.0f);
}

}  // namespace
