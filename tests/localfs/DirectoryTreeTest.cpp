// Folder creation and the removal walk on real trees: what goes, what stays (dot entries, entries that
// cannot be removed, paths beyond the walk's limit), the printed lines, symbolic links never followed,
// and the working directory never moved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DirectoryTree.h"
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

TEST(DirectoryTree, DotEntriesAndTheFoldersHoldingThemStay) {
    TempFolder folder("velmora-walk");
    folder.write("tree/.hidden", "keep");
    folder.write("tree/plain", "go");
    folder.write("tree/sub/.keep/inner", "keep");
    folder.write("tree/sub/gone", "go");
    std::string printed;
    EXPECT_TRUE(removeCapturing(folder / "tree", &printed));
    EXPECT_TRUE(fs::exists(folder / "tree/.hidden"));
    EXPECT_TRUE(fs::exists(folder / "tree/sub/.keep/inner"));
    EXPECT_FALSE(fs::exists(folder / "tree/plain"));
    EXPECT_FALSE(fs::exists(folder / "tree/sub/gone"));
    EXPECT_NE(printed.find("remove dir: " + folder / "tree/sub\n"), std::string::npos);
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

    // A link given as the folder itself is not entered: its target keeps everything.
    fs::create_directory_symlink(folder / "outside", folder / "link");
    EXPECT_TRUE(removeCapturing(folder / "link", &printed));
    EXPECT_EQ(printed, "chdir failed: " + folder / "link" + "\n");
    EXPECT_TRUE(removeCapturing(folder / "link/", &printed));
    EXPECT_EQ(test_support::readFile(folder / "outside/precious.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
}

TEST(DirectoryTree, AFolderThatCannotBeEnteredAnswersTrueAndRemovesNothing) {
    TempFolder folder("velmora-walk");
    folder.write("file", "x");
    for (const std::string& path : {folder / "missing", folder / "file", std::string()}) {
        std::string printed;
        EXPECT_TRUE(removeCapturing(path, &printed)) << path;
        EXPECT_EQ(printed, "chdir failed: " + path + "\n");
    }
    EXPECT_TRUE(fs::exists(folder / "file"));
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

TEST(DirectoryTree, EntriesBeyondTheWalksPathLimitStay) {
    TempFolder folder("velmora-walk");
    const std::string tree = folder / "tree";
    ASSERT_LT(tree.size() + 20, kMaxWalkPath);
    const size_t longest = kMaxWalkPath - tree.size() - 1;  // tree + "/" + name is exactly the limit
    const std::string fits(longest, 'f');
    const std::string tooLong(longest + 1, 'g');
    folder.write("tree/" + fits, "go");
    folder.write("tree/" + tooLong, "stays");
    std::string printed;
    EXPECT_TRUE(removeCapturing(tree, &printed));
    EXPECT_FALSE(fs::exists(tree + "/" + fits));
    EXPECT_TRUE(fs::exists(tree + "/" + tooLong));
    EXPECT_EQ(printed, "remove file: " + tree + "/" + fits + "\n");
}

}  // namespace
