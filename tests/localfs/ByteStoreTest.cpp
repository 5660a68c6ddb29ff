// The key-value store against real files: values round trip, other keys stay, hand-edited and broken
// files read as the store defines, and the file the program writes is a property list that another
// reader (python3's plistlib) reads as the documented arrays of signed bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ByteStore.h"
#include "TempFolder.h"
#include "base/FileUtils.h"

namespace {

using test_support::TempFolder;

// Each test gets a fresh temporary folder as the writable path so the store's files land there;
// popups are off during tests and turned back on in TearDown, since FileUtils is a shared
// instance.
class ByteStore : public ::testing::Test {
protected:
    void SetUp() override {
        files->setWritablePath(folder.path());
        files->setPopupNotify(false);
    }
    void TearDown() override { files->setPopupNotify(true); }

    // A plist dictionary holding one key with the given inner XML as its value.
    std::string writePlist(const std::string& name, const std::string& valueXml) {
        // Writes a file whose key "k" holds valueXml and returns its path.
        return folder.write(
            name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>" +
                      valueXml + "</dict></plist>\n");
    }

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    TempFolder folder{"velmora-store"};
};

// The output of a python3 program given the store file's path as its argument; "<failed>" when python3
// cannot run it.
std::string runPython(const std::string& program, const std::string& path) {
    // The script goes into a scratch folder separate from the store's folder.
    TempFolder scratch("velmora-py");
    const std::string script = scratch.write("read.py", program);
    // 2>&1 merges python's error output into what is read, so a failure's message follows
    // "<failed>".
    const std::string command = "python3 '" + script + "' '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "<failed>";
    std::string output;
    char chunk[512];
    // Reads at most 1000 chunks of 512 bytes, stopping early at the end of the output.
    for (int i = 0; i < 1000; ++i) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, pipe);
        if (got == 0) break;
        output.append(chunk, got);
    }
    // A nonzero exit status, python3 missing included, gives "<failed>" followed by whatever was
    // printed.
    return ::pclose(pipe) == 0 ? output : "<failed>" + output;
}

TEST_F(ByteStore, ValuesRoundTripUpToTheirFirstZeroByte) {
    struct Case {
        std::string value;
        std::string readBack;
    };
    // A value is kept only up to its first zero byte: "ab\0cd" reads back "ab". Bytes that are not
    // valid UTF-8 and a 5000-byte value round trip unchanged.
    const Case cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},
        {"\xE4\xB8\xAD\xFF\x80\x7F", "\xE4\xB8\xAD\xFF\x80\x7F"},
        {std::string(5000, 'x'), std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        // Every case saves under the same key, so each save replaces the previous value.
        EXPECT_TRUE(byte_store::save("cases.plist", "key", c.value));
        EXPECT_EQ(byte_store::read("cases.plist", "key"), c.readBack) << c.value.size() << " bytes";
    }
    // A key never saved and a file never written both read as empty.
    EXPECT_EQ(byte_store::read("cases.plist", "other"), "");
    EXPECT_EQ(byte_store::read("missing.plist", "key"), "");
}

TEST_F(ByteStore, KeysOfOneFileStayApartAndASaveReplacesOnlyItsKey) {
    ASSERT_TRUE(byte_store::save("keys", "first", "one"));
    ASSERT_TRUE(byte_store::save("keys", "second", "two"));
    ASSERT_TRUE(byte_store::save("keys", "first", "uno"));
    EXPECT_EQ(byte_store::read("keys", "first"), "uno");
    EXPECT_EQ(byte_store::read("keys", "second"), "two");
    // The store path joins the writable path and the name as given, with no extension added.
    EXPECT_EQ(byte_store::storePath("keys"), folder / "keys");
}

TEST_F(ByteStore, ARelativeWritablePathIsTakenFromTheWorkingDirectory) {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    const std::string cwd = buffer;
    // The working directory moves so the relative writable path resolves inside the temp folder;
    // results are kept in locals and checked only after it is restored, so a failed check cannot
    // leave the process there.
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    std::filesystem::create_directory("relative");
    files->setWritablePath("relative");
    const bool saved = byte_store::save("store", "k", "v1") && byte_store::save("store", "k2", "v2");
    const std::string first = byte_store::read("store", "k");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(saved);
    EXPECT_EQ(first, "v1");
    EXPECT_TRUE(std::filesystem::exists(folder / "relative/store"));
}

TEST_F(ByteStore, AnotherPropertyListReaderSeesSignedBytesAfterFourZeros) {
    ASSERT_TRUE(byte_store::save("store.plist", "k", "abc"));
    ASSERT_TRUE(byte_store::save("store.plist", "wide", "\xE4"));
    ASSERT_TRUE(byte_store::save("store.plist", "empty", ""));
    const std::string program =
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    d = plistlib.load(f)\n"
        "for key in sorted(d):\n"
        "    print(key, d[key])\n";
    // Each stored value is an array of four zeros followed by its bytes as signed integers: "abc"
    // gives 97, 98, 99, and the byte 0xE4, which is 228, becomes 228 - 256 = -28. An empty value
    // is an empty array with no zeros. Keys are sorted for a stable output.
    EXPECT_EQ(runPython(program, folder / "store.plist"),
              "empty []\n"
              "k [0, 0, 0, 0, 97, 98, 99]\n"
              "wide [0, 0, 0, 0, -28]\n");
}

TEST_F(ByteStore, HandEditedEntriesReadAsTheStoreDefines) {
    struct Case {
        const char* valueXml;
        std::string expected;
    };
    // The first four entries are skipped whatever they hold, so arrays of three or four entries
    // read empty and 9, -1, 7, 5, 97 reads "a". Later entries count modulo 256: 353 - 256 = 97 and
    // -159 + 256 = 97 give "aa", the string "98" gives 98 ("b") and the real 99.7 gives 99 ("c").
    // A value that is not an array reads empty.
    const Case cases[] = {
        {"<array><integer>0</integer><integer>0</integer><integer>97</integer></array>", ""},
        {"<array><integer>0</integer><integer>0</integer><integer>0</integer><integer>97</integer></array>",
         ""},
        {"<array><integer>9</integer><integer>-1</integer><integer>7</integer><integer>5</integer>"
         "<integer>97</integer></array>",
         "a"},
        {"<array><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer>"
         "<integer>353</integer><integer>-159</integer><string>98</string><real>99.7</real></array>",
         "aabc"},
        {"<array/>", ""},
        {"<string>abcdef</string>", ""},
        {"<dict><key>x</key><integer>1</integer></dict>", ""},
        {"<integer>97</integer>", ""},
    };
    for (const Case& c : cases) {
        writePlist("edited", c.valueXml);
        EXPECT_EQ(byte_store::read("edited", "k"), c.expected) << c.valueXml;
    }
}

TEST_F(ByteStore, BrokenFilesReadEmptyAndASaveKeepsTheirBytes) {
    struct Case {
        const char* name;
        std::string content;
        bool backedUp;
    };
    // An empty file has nothing to keep and gets no backup; any other unreadable file is copied
    // byte for byte to name.bak before the save replaces it. The binary case is built with length
    // 13 so its zero bytes stay in the content.
    const Case cases[] = {
        {"empty", "", false},
        {"text", "not a property list at all", true},
        {"array-root", "<plist><array><integer>1</integer></array></plist>", true},
        {"cut-off", "<plist><dict><key>k</key><array><integer>0</inte", true},
        {"binary", std::string("bplist00\xD1\x01\x02\0\0", 13), true},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.content);
        EXPECT_EQ(byte_store::read(c.name, "k"), "") << c.name;
        EXPECT_TRUE(byte_store::save(c.name, "k", "new")) << c.name;
        EXPECT_EQ(byte_store::read(c.name, "k"), "new") << c.name;
        if (c.backedUp) {
            EXPECT_EQ(test_support::readFile(path + ".bak"), c.content) << c.name;
        } else {
            EXPECT_FALSE(files->isFileExist(path + ".bak")) << c.name;
        }
    }
}

// Only a regular file is a store file: a folder, a pipe or a link to a device at the store's path is
// something the save cannot read, so it stays what it is, and nothing is backed up.
TEST_F(ByteStore, WhatIsNotARegularFileIsNeverReplaced) {
    ASSERT_TRUE(std::filesystem::create_directory(folder / "folder"));
    folder.write("folder/inside", "kept");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "device").c_str()), 0);
    for (const char* name : {"folder", "pipe", "device"}) {
        SCOPED_TRACE(name);
        // std::filesystem::status follows the link, so for "device" the saved type is that of the
        // link's target.
        const std::filesystem::file_status before = std::filesystem::status(folder / name);
        ::testing::internal::CaptureStdout();
        // The save fails and prints the refused path to standard output, captured here.
        EXPECT_FALSE(byte_store::save(name, "k", "v"));
        const std::string logged = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(folder / name), std::string::npos) << logged;
        EXPECT_EQ(byte_store::read(name, "k"), "");
        // The entry keeps its type and no backup is made.
        EXPECT_EQ(std::filesystem::status(folder / name).type(), before.type());
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(name) + ".bak")));
    }
    EXPECT_EQ(test_support::readFile(folder / "folder/inside"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "device"));
}

TEST_F(ByteStore, AnUnwritablePlaceFailsWithoutTouchingAnything) {
    // The writable path names a folder that does not exist; the save fails and does not create it.
    files->setWritablePath(folder / "no-such-folder");
    EXPECT_FALSE(byte_store::save("store", "k", "v"));
    EXPECT_EQ(byte_store::read("store", "k"), "");
    EXPECT_FALSE(files->isDirectoryExist(folder / "no-such-folder"));
}

}  // namespace
