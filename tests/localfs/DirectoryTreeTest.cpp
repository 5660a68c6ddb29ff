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

// Modes that bind a user other than root, put on a row's tree before the call.
enum class Lock {
    None,
    ReadOnlySubfolder,  // tree/locked may be read and searched, not changed
    Unlistable,         // tree itself may be searched, not read
};

void applyLock(Lock lock, const TempFolder& folder) {
    if (lock == Lock::None) return;
    const auto searchOnly = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const auto readOnly = searchOnly | fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder / "tree", fs::perms::all);
    if (lock == Lock::ReadOnlySubfolder) fs::permissions(folder / "tree/locked", readOnly);
    if (lock == Lock::Unlistable) fs::permissions(folder / "tree", searchOnly);
}

// The answer tells whether anything stands at the path after the call; what the walk could not remove
// stays, and what it could goes, dot-named entries like any other. Locked rows run the call as a user
// that the folders' modes bind (the tests may run as root).
TEST(DirectoryTree, TheAnswerSaysWhetherAnythingStandsAtThePath) {
    // Every temporary folder of one prefix has a path of one length: tree/name fits the walk's limit
    // exactly with `fits`, and passes it by one with `tooLong`.
    const size_t longest = kMaxWalkPath - (TempFolder("velmora-walk") / "tree").size() - 1;
    const std::string fits = "tree/" + std::string(longest, 'f');
    const std::string tooLong = "tree/" + std::string(longest + 1, 'g');

    const struct {
        const char* name;
        std::vector<std::string> files;  // written below the row's folder
        const char* path;                // removed, below the row's folder; null names the empty path
        Lock lock;
        bool answer;
        const char* printed;  // all that the call prints, "{}" standing for the path; null: not checked
        std::vector<std::string> staying, gone;
    } cases[] = {
        {"dot-named files and folders go like any other",
         {"tree/.hidden", "tree/.git/objects/ab", "tree/sub/.keep", "tree/..double"},
         "tree",
         Lock::None,
         true,
         nullptr,
         {},
         {"tree"}},
        {"nothing at the path", {}, "missing", Lock::None, true, "chdir failed: {}\n", {}, {"missing"}},
        {"the empty path", {}, nullptr, Lock::None, true, "chdir failed: {}\n", {}, {}},
        {"a path below a file", {"file"}, "file/sub", Lock::None, true, "chdir failed: {}\n", {"file"}, {}},
        {"a file in place of the folder",
         {"file"},
         "file",
         Lock::None,
         false,
         "chdir failed: {}\n",
         {"file"},
         {}},
        {"a file in place of the folder, named with a trailing separator",
         {"file"},
         "file/",
         Lock::None,
         false,
         "chdir failed: {}\n",
         {"file"},
         {}},
        {"an entry beyond the walk's path limit",
         {fits, tooLong},
         "tree",
         Lock::None,
         false,
         nullptr,
         {tooLong},
         {fits}},
        {"an entry that cannot be removed",
         {"tree/other", "tree/locked/inner"},
         "tree",
         Lock::ReadOnlySubfolder,
         false,
         nullptr,
         {"tree/locked/inner"},
         {"tree/other"}},
        {"a folder that cannot be listed",
         {"tree/inner"},
         "tree",
         Lock::Unlistable,
         false,
         "",
         {"tree/inner"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("velmora-walk");
        for (const std::string& file : c.files) folder.write(file, "x");
        applyLock(c.lock, folder);
        const std::string path = c.path != nullptr ? folder / c.path : std::string();

        bool answer = !c.answer;
        std::string printed;
        if (c.lock != Lock::None) {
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
