// unzipArchiveToFolder on archives made by python3's zipfile: what lands where, what counts as success,
// and that names which would leave the destination folder are refused. The engine's zip reader is
// exercised through it (memory opener, entry walk, reads in pieces).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "UnZipAsset.h"
#include "NetTestSupport.h"
#include "zip/ZipReader.h"

namespace fs = std::filesystem;
using cocos2d::unzipArchiveToFolder;
using test_support::readFile;
using test_support::TempFolder;

namespace {

const char kAbsent[] = "<absent>";
const char kFolder[] = "<folder>";

struct Expect {
    std::string path;     // relative to the destination folder
    std::string content;  // exact bytes, kAbsent or kFolder
};

struct UnzipCase {
    const char* name;
    std::string statements;  // python: entries of the archive
    std::string after;       // python: changes to the closed archive
    bool result;
    std::vector<Expect> expect;
};

// Every path under `root`, relative, sorted.
std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void checkExpectations(const std::string& dest, const std::vector<Expect>& expect) {
    for (const Expect& e : expect) {
        const std::string path = dest + "/" + e.path;
        if (e.content == kAbsent) {
            std::error_code error;  // a name too long for the file system counts as absent too
            EXPECT_FALSE(fs::exists(path, error)) << e.path;
        } else if (e.content == kFolder) {
            EXPECT_TRUE(fs::is_directory(path)) << e.path;
        } else {
            EXPECT_TRUE(fs::is_regular_file(path)) << e.path;
            const std::string bytes = readFile(path);
            EXPECT_EQ(bytes.size(), e.content.size()) << e.path;
            EXPECT_TRUE(bytes == e.content) << e.path;
        }
    }
}

}  // namespace

TEST(Unzip, ArchivesUnpackIntoTheFolderAndReportTheirOutcome) {
    const std::string longName(300, 'n');
    const std::vector<UnzipCase> cases = {
        {"stored, deflated and folder entries",
         "add('top.txt', b'stored text', False)\nadd('sub/', b'')\nadd('sub/inner.txt', b'deflated ' * 100)\n"
         "add('sub/deeper/', b'')\nadd('sub/deeper/empty.bin', b'')",
         "",
         true,
         {{"top.txt", "stored text"},
          {"sub", kFolder},
          {"sub/inner.txt",
           [] {
               std::string s;
               for (int i = 0; i < 100; ++i) s += "deflated ";
               return s;
           }()},
          {"sub/deeper/empty.bin", ""}}},
        {"only folder entries",
         "add('a/', b'')\nadd('a/b/c/', b'')\nadd('d/', b'')",
         "",
         true,
         {{"a/b/c", kFolder}, {"d", kFolder}}},
        // Nothing but its 22-byte end record.
        {"an archive without entries", "", "", true, {}},
        {"an archive without entries behind other bytes",
         "",
         "raw = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(b'stub' + raw)",
         true,
         {}},
        {"a file whose folder has no entry stops the unpacking",
         "add('first.txt', b'1')\nadd('nofolder/x.txt', b'x')\nadd('later.txt', b'2')",
         "",
         false,
         {{"first.txt", "1"}, {"nofolder", kAbsent}, {"later.txt", kAbsent}}},
        {"a '..' component is refused and the rest unpacks",
         "add('../escaped.txt', b'out')\nadd('ok.txt', b'in')\nadd('d/', b'')\nadd('d/../../up.txt', b'up')",
         "",
         false,
         {{"ok.txt", "in"}, {"../escaped.txt", kAbsent}, {"../up.txt", kAbsent}}},
        {"absolute names are refused",
         "add('/abs.txt', b'a')\nadd('\\\\back.txt', b'b')\nadd('C:drive.txt', b'c')\nadd('fine.txt', b'f')",
         "",
         false,
         {{"fine.txt", "f"}, {"abs.txt", kAbsent}}},
        {"a backslash '..' component is refused",
         "add('..\\\\win.txt', b'w')\nadd('x.txt', b'x')",
         "",
         false,
         {{"x.txt", "x"}, {"..\\win.txt", kAbsent}}},
        {"a name of 260 bytes or more is refused",
         "add('" + longName + "', b'long')\nadd('short.txt', b's')",
         "",
         false,
         {{"short.txt", "s"}, {longName.substr(0, 259), kAbsent}}},
        {"dots inside names are fine",
         "add('a..b.txt', b'1')\nadd('...', b'2')",
         "",
         true,
         {{"a..b.txt", "1"}, {"...", "2"}}},
        {"an entry whose size claims more than its data reads short",
         "add('short.bin', b'0123456789', False)\nadd('next.txt', b'n')",
         // Both headers, so that the reader takes the entry as coherent.
         "patch(b'PK\\x01\\x02', 24, (1000).to_bytes(4, 'little'))\n"
         "patch(b'PK\\x03\\x04', 22, (1000).to_bytes(4, 'little'))",
         false,
         {{"short.bin", "0123456789"}, {"next.txt", "n"}}},
        {"a deflated entry with a wrong check sum",
         "add('crc.txt', b'checked ' * 50)",
         "patch(b'PK\\x01\\x02', 16, b'\\x00\\x00\\x00\\x00')\npatch(b'PK\\x03\\x04', 14, "
         "b'\\x00\\x00\\x00\\x00')",
         false,
         {}},
        {"a corrupt central directory",
         "add('a.txt', b'a')\nadd('b.txt', b'b')",
         "patch(b'PK\\x01\\x02', 0, b'XXXX')",
         false,
         {{"a.txt", kAbsent}}},
        {"a truncated archive",
         "add('a.txt', b'a' * 5000)",
         "raw = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(raw[:len(raw) // 2])",
         false,
         {{"a.txt", kAbsent}}},
    };

    for (const UnzipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder tmp("velmora-unzip");
        const std::string zip = tmp / "archive.zip";
        ASSERT_TRUE(net_test::makeZip(zip, c.statements, c.after));
        const std::string dest = tmp / "out/dest";
        ASSERT_TRUE(fs::create_directories(dest));
        EXPECT_EQ(unzipArchiveToFolder(zip, dest), c.result);
        checkExpectations(dest, c.expect);
        // Nothing lands beside the destination folder.
        EXPECT_EQ(listTree(tmp / "out").front(), "dest");
        for (const std::string& path : listTree(tmp / "out")) EXPECT_EQ(path.rfind("dest", 0), 0u) << path;
        EXPECT_EQ(listTree(tmp.path()).size(), listTree(tmp / "out").size() + 2);  // archive.zip, out
    }
}

TEST(Unzip, LargeEntriesAreCopiedWhole) {
    // 5 MiB exactly, one byte more (two pieces), and a deflated entry of three pieces.
    const TempFolder tmp("velmora-unzip");
    const std::string zip = tmp / "big.zip";
    ASSERT_TRUE(net_test::makeZip(zip,
                                  "import random\nrandom.seed(7)\n"
                                  "add('exact.bin', random.randbytes(5242880), False)\n"
                                  "add('over.bin', random.randbytes(5242881))\n"
                                  "add('three.bin', bytes(range(256)) * 50000)"));
    const std::string dest = tmp / "out";
    fs::create_directories(dest);
    ASSERT_TRUE(unzipArchiveToFolder(zip, dest));  // without a trailing "/"
    EXPECT_EQ(fs::file_size(dest + "/exact.bin"), 5242880u);
    EXPECT_EQ(fs::file_size(dest + "/over.bin"), 5242881u);
    const std::string three = readFile(dest + "/three.bin");
    ASSERT_EQ(three.size(), 256u * 50000u);
    bool same = true;
    for (size_t i = 0; i < three.size() && same; ++i) same = static_cast<unsigned char>(three[i]) == i % 256;
    EXPECT_TRUE(same);
    // Cross-check one entry against the unzip command.
    const std::string reference = tmp / "reference";
    ASSERT_EQ(test_support::runCommand("unzip -o -q '" + zip + "' over.bin -d '" + reference + "'"), 0);
    EXPECT_TRUE(readFile(reference + "/over.bin") == readFile(dest + "/over.bin"));
}

TEST(Unzip, ExistingFilesAreReplacedAndTheFolderMayEndWithASlash) {
    const TempFolder tmp("velmora-unzip");
    const std::string zip = tmp / "a.zip";
    ASSERT_TRUE(net_test::makeZip(zip, "add('f.txt', b'new')"));
    tmp.write("out/f.txt", "an older and longer content");
    EXPECT_TRUE(unzipArchiveToFolder(zip, tmp / "out/"));
    EXPECT_EQ(readFile(tmp / "out/f.txt"), "new");

    // A link at the entry's name is replaced, never written through.
    const std::string outside = tmp.write("outside.txt", "kept");
    fs::remove(tmp / "out/f.txt");
    fs::create_symlink(outside, tmp / "out/f.txt");
    EXPECT_TRUE(unzipArchiveToFolder(zip, tmp / "out"));
    EXPECT_FALSE(fs::is_symlink(tmp / "out/f.txt"));
    EXPECT_EQ(readFile(tmp / "out/f.txt"), "new");
    EXPECT_EQ(readFile(outside), "kept");
}

TEST(Unzip, WhatIsNotAnArchiveFails) {
    const TempFolder tmp("velmora-unzip");
    const std::string dest = tmp / "out";
    fs::create_directories(dest);
    EXPECT_FALSE(unzipArchiveToFolder(tmp / "missing.zip", dest));
    EXPECT_FALSE(unzipArchiveToFolder(tmp.write("text.zip", "this is not a zip archive"), dest));
    EXPECT_FALSE(unzipArchiveToFolder(tmp.write("empty.zip", ""), dest));
    EXPECT_FALSE(unzipArchiveToFolder(tmp.path(), dest));  // a folder
    EXPECT_TRUE(fs::is_empty(dest));
}

TEST(ZipReader, OpensOnlyReadableBuffers) {
    EXPECT_EQ(cocos2d::unzOpenBuffer(nullptr, 10), nullptr);
    const char text[] = "plain text, no archive";
    EXPECT_EQ(cocos2d::unzOpenBuffer(text, sizeof text), nullptr);
    EXPECT_EQ(cocos2d::unzOpenBuffer(text, 0), nullptr);
}
