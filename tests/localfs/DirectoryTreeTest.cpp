// Folder creation and the removal walk on real trees: what goes, what stays (entries that cannot be
// removed, paths beyond the walk's limit) and what the answer says of it, the printed lines, symbolic
// links never followed, and the working directory never moved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DirectoryTree.h"
#include "RestrictedChild.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

std::string workingDirectory() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Runs the walk with standard output captured; returns its answer and what it printed.
bool removeCapturing(const std::string& path, std::string* printed) {
    ::testing::internal::CaptureStdout();
    const bool answer = removeDirectoryTree(path);
    std::fflush(stdout);
    *printed = ::testing::internal::GetCapturedStdout();
    return answer;
}

TEST(DirectoryTree, MakesEveryMissingLevel) {
    TempFolder folder("velmora-walk");
    EXPECT_TRUE(makeDirectory(folder / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(makeDirectory(folder / "a/b/c"));  // already there
    folder.write("file", "x");
    EXPECT_FALSE(makeDirectory(folder / "file/sub"));
}

TEST(DirectoryTree, RemovesAWholeTreeAndPrintsEachEntry) {
    TempFolder folder("velmora-walk");
    folder.write("tree/top.txt", "1");
    folder.write("tree/sub/inner.txt", "2");
    fs::create_directories(folder / "tree/sub/empty");
    const std::string cwd = workingDirectory();

    std::string printed;
    EXPECT_TRUE(removeCapturing(folder / "tree", &printed));
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_EQ(workingDirectory(), cwd);
    const std::string tree = folder / "tree";
    for (const std::string& line :
         {"remove file: " + tree + "/top.txt\n", "remove file: " + tree + "/sub/inner.txt\n",
          "remove dir: " + tree + "/sub/empty\n", "remove dir: " + tree + "/sub\n"}) {
        EXPECT_NE(printed.find(line), std::string::npos) << line << "in:\n" << printed;
    }
    // Depth first: a folder's line comes after the lines of what it held.
    EXPECT_LT(printed.find("sub/inner.txt"), printed.find("remove dir: " + tree + "/sub\n"));
}

TEST(DirectoryTree, SymbolicLinksAreRemovedNeverFollowed) {
    TempFolder folder("velmora-walk");
    folder.write("outside/precious.txt", "keep");
    folder.write("tree/file", "go");
    fs::create_directories(folder / "tree/sub");
    fs::create_directory_symlink(folder / "outside", folder / "tree/sub/link-to-folder");
    fs::create_symlink(folder / "outside/precious.txt", folder / "tree/link-to-file");
    fs::create_symlink(folder / "nowhere", folder / "tree/dangling");

    std::string printed;
    EXPECT_TRUE(removeCapturing(folder / "tree", &printed));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "tree")));
    EXPECT_EQ(test_support::readFile(folder / "outside/precious.txt"), "keep");

    // A link given as the folder itself is not entered: it stays, so the answer is false, and its
    // target keeps everything.
    fs::create_directory_symlink(folder / "outside", folder / "link");
    EXPECT_FALSE(removeCapturing(folder / "link", &printed));
    EXPECT_EQ(printed, "chdir failed: " + folder / "link" + "\n");
    EXPECT_FALSE(removeCapturing(folder / "link/", &printed));
    EXPECT_EQ(test_support::readFile(folder / "outside/precious.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
}

TEST(DirectoryTree, ARelativePathIsTakenFromTheWorkingDirectoryWhichNeverMoves) {
    TempFolder folder("velmora-walk");
    folder.write("tree/a/b/file", "x");
    const std::string cwd = workingDirectory();
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    std::string printed;
    const bool answer = removeCapturing("tree", &printed);
    const std::string during = workingDirectory();
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(answer);
    EXPECT_EQ(during, folder.path());
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_NE(printed.find("remove file: tree/a/b/file\n"), std::string::npos) << printed;
}

// The answer tells whether anything stands at the path after the call; what the walk could not remove
// stays, and what it could goes, dot-named entries like any other. Rows marked unprivileged run the call
// as a user that a folder's modes bind (the tests may run as root).
TEST(DirectoryTree, TheAnswerSaysWhetherAnythingStandsAtThePath) {
    struct Case {
        const char* name;
        // Makes what the row needs below `folder`; answers the path to remove.
        std::string (*setUp)(const TempFolder& folder);
        bool unprivileged;
        bool answer;
        // The printed lines, when the row checks them whole ("{}" stands for the path).
        const char* printed;
        // What stands afterwards, relative to the folder.
        std::vector<std::string> staying;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"dot-named files and folders go like any other",
         [](const TempFolder& f) {
             f.write("tree/.hidden", "x");
             f.write("tree/.git/objects/ab", "x");
             f.write("tree/sub/.keep", "x");
             f.write("tree/..double", "x");
             return f / "tree";
         },
         false,
         true,
         nullptr,
         {},
         {"tree"}},
        {"nothing at the path",
         [](const TempFolder& f) { return f / "missing"; },
         false,
         true,
         "chdir failed: {}\n",
         {},
         {"missing"}},
        {"an empty path",
         [](const TempFolder&) { return std::string(); },
         false,
         true,
         "chdir failed: \n",
         {},
         {}},
        {"a path below a file",
         [](const TempFolder& f) {
             f.write("file", "keep");
             return f / "file/sub";
         },
         false,
         true,
         "chdir failed: {}\n",
         {"file"},
         {}},
        {"a file named in place of the folder",
         [](const TempFolder& f) {
             f.write("file", "keep");
             return f / "file";
         },
         false,
         false,
         "chdir failed: {}\n",
         {"file"},
         {}},
        {"a file named in place of the folder, with a trailing separator",
         [](const TempFolder& f) {
             f.write("file", "keep");
             return f / "file/";
         },
         false,
         false,
         "chdir failed: {}\n",
         {"file"},
         {}},
        {"an entry beyond the walk's path limit",
         [](const TempFolder& f) {
             const size_t longest = kMaxWalkPath - (f / "tree").size() - 1;  // tree/name at the limit
             f.write("tree/" + std::string(longest, 'f'), "go");
             f.write("tree/" + std::string(longest + 1, 'g'), "stays");
             return f / "tree";
         },
         false,
         false,
         nullptr,
         {"tree"},
         {}},
        {"an entry that cannot be removed",
         [](const TempFolder& f) {
             f.write("tree/other", "go");
             f.write("tree/locked/inner", "stays");
             fs::permissions(f.path(), fs::perms::all);
             fs::permissions(f / "tree", fs::perms::all);
             const auto readAndSearch = fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec;
             fs::permissions(f / "tree/locked", readAndSearch);
             return f / "tree";
         },
         true,
         false,
         nullptr,
         {"tree/locked/inner"},
         {"tree/other"}},
        {"a folder that cannot be listed",
         [](const TempFolder& f) {
             f.write("tree/inner", "stays");
             fs::permissions(f.path(), fs::perms::all);
             fs::permissions(f / "tree",
                             fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
             return f / "tree";
         },
         true,
         false,
         "",
         {"tree/inner"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("velmora-walk");
        const std::string path = c.setUp(folder);
        bool answer = !c.answer;
        std::string printed;
        if (c.unprivileged) {
            const test_support::ChildOutcome outcome =
                test_support::runRestricted(test_support::Restriction::Unprivileged, [&] {
                    if (::geteuid() == 0) return 3;  // the restriction must bind
                    return removeDirectoryTree(path) ? 1 : 0;
                });
            ASSERT_TRUE(outcome.exited && outcome.code <= 1) << outcome.describe();
            answer = outcome.code == 1;
            printed = outcome.output;
        } else {
            answer = removeCapturing(path, &printed);
        }
        EXPECT_EQ(answer, c.answer) << printed;
        if (c.printed != nullptr) {
            std::string expected = c.printed;
            const size_t mark = expected.find("{}");
            if (mark != std::string::npos) expected.replace(mark, 2, path);
            EXPECT_EQ(printed, expected);
        }
        for (const std::string& name : c.staying) EXPECT_TRUE(fs::exists(folder / name)) << name;
        for (const std::string& name : c.gone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
        // Whatever the row locked is opened again, so that the folder can go.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

}  // namespace
