// unzipArchiveToFolder on archives made by python3's zipfile: what lands where, what counts as success,
// and that names which would leave the destination folder are refused. The engine's zip reader is
// exercised through it (memory opener, entry walk, reads in pieces).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HandmadeZip.h"
#include "NetTestSupport.h"
#include "RestrictedChild.h"
#include "TempFolder.h"
#include "UnZipAsset.h"
#include "base/Log.h"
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
    bool matchesPython = false;            // the folder holds what python's zipfile reads from the archive
    std::vector<std::string> logged = {};  // the console's lines, in order: none by default
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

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

// Runs `run` with the console's lines copied into the file at `path`, and hands back what they were (the
// file is removed). Lines written by other threads meanwhile would land there too: the callers run alone.
template <typename Run>
std::string consoleLinesOf(const std::string& path, Run run) {
    std::FILE* log = std::fopen(path.c_str(), "w");
    EXPECT_NE(log, nullptr);
    if (log == nullptr) return "";
    cocos2d::setLogFile(log);
    run();
    cocos2d::setLogFile(nullptr);
    std::fclose(log);
    const std::string lines = readFile(path);
    fs::remove(path);
    return lines;
}

// An archive of 65,540 entries as a writer without zip64 lays it out: a plain end record whose counts
// are 4 (65,540 modulo 65,536). Every 4,096th entry and the last ten are files of their own (stored and
// deflated by turns), the others one folder entry repeated, so that it is quick to make and to unpack.
// python's zipfile reads all of them.
const char kModuloCountArchive[] =
    R"(names = ['f%05d.txt' % i if i % 4096 == 0 or i >= 65530 else 'd/' for i in range(65540)]
made = [entry(n, b'' if n == 'd/' else b'entry %d' % i * (i % 7 + 1), n != 'd/' and i % 2 == 1)
        for i, n in enumerate(names)]
offsets = [0]
for local, _ in made[:-1]:
    offsets.append(offsets[-1] + len(local))
write(archive([m[0] for m in made], [record(m[1], o) for m, o in zip(made, offsets)], count=65540 % 65536))
assert len(zipfile.ZipFile(sys.argv[1]).infolist()) == 65540
)";

}  // namespace

TEST(Unzip, ArchivesUnpackIntoTheFolderAndReportTheirOutcome) {
    const std::string longName(300, 'n');
    // Made once, and copied (or changed) by the cases that read it.
    const TempFolder shared("velmora-unzip-shared");
    const std::string moduloCount = shared / "modulo-count.zip";
    ASSERT_TRUE(net_test::makeZip(moduloCount, "", std::string(net_test::kZipRecords) + kModuloCountArchive));
    const std::string copyModuloCount = "import shutil\nshutil.copy('" + moduloCount + "', sys.argv[1])\n";
    const std::vector<UnzipCase> cases = {
        {"stored, deflated and folder entries",
         "add('top.txt', b'stored text', False)\nadd('sub/', b'')\nadd('sub/inner.txt', b'deflated ' * 100)\n"
         "add('sub/deeper/', b'')\nadd('sub/deeper/empty.bin', b'')",
         "",
         true,
         {{"top.txt", "stored text"},
          {"sub", kFolder},
          {"sub/inner.txt", repeated("deflated ", 100)},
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
        {"an archive with entries behind other bytes",
         "add('a.txt', b'front')\nadd('d/', b'')\nadd('d/b.txt', b'back ' * 20)",
         "raw = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(b'#!/bin/sh stub\\n' + raw)",
         true,
         {{"a.txt", "front"}, {"d/b.txt", repeated("back ", 20)}}},
        {"a zip64 archive behind other bytes",
         "zipfile.ZIP_FILECOUNT_LIMIT = 1\nadd('a.txt', b'front')\nadd('d/b.txt', b'back ' * 20)",
         "raw = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(b'stub' * 100 + raw)",
         true,
         {{"a.txt", "front"}, {"d/b.txt", repeated("back ", 20)}}},
        // The first end record's comment holds a directory of a.txt alone and a second end record for
        // it; python's zipfile and unzip read the last one, whatever another reading might prefer.
        {"of two end records the last one is read",
         "add('a.txt', b'alpha')\nadd('b.txt', b'beta')",
         "import struct\nraw = open(sys.argv[1], 'rb').read()\n"
         "size, offset = struct.unpack('<II', raw[-10:-2])\ncd = raw[offset:offset + size]\n"
         "n, e, c = struct.unpack('<HHH', cd[28:34])\nfirst = cd[:46 + n + e + c]\n"
         "tail = first + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(first), len(raw), 0)\n"
         "open(sys.argv[1], 'wb').write(raw[:-2] + struct.pack('<H', len(tail)) + tail)",
         true,
         {{"a.txt", "alpha"}, {"b.txt", kAbsent}}},
        {"an archive with a comment",
         "z.comment = b'a comment after the directory'\nadd('c.txt', b'commented')",
         "",
         true,
         {{"c.txt", "commented"}}},
        {"entries with data descriptors",
         "",
         std::string(net_test::kZipRecords) +
             "write(laid([entry('d1.txt', b'one ' * 50, True, True), entry('d2.txt', b'two', False, True), "
             "entry('d3.txt', b'three')]))",
         true,
         {{"d1.txt", repeated("one ", 50)}, {"d2.txt", "two"}, {"d3.txt", "three"}}},
        {"a zip64 end record",
         "",
         std::string(net_test::kZipRecords) +
             "write(laid([entry('a.txt', b'alpha'), entry('b.txt', b'beta ' * 40, True)], True))",
         true,
         {{"a.txt", "alpha"}, {"b.txt", repeated("beta ", 40)}}},
        {"an entry with a zip64 field in its local header",
         "with z.open('local64.txt', 'w', force_zip64=True) as f:\n    f.write(b'zip64 ' * 10)\n"
         "add('after.txt', b'after')",
         "",
         true,
         {{"local64.txt", repeated("zip64 ", 10)}, {"after.txt", "after"}}},
        // Their bytes would be written as they are stored, compressed: the entries are left out, each
        // named with its method (bzip2 12, LZMA 14, Deflate64 9 patched into both headers), a name too
        // long to unpack cut on the console.
        {"entries compressed with other methods are left out and named",
         "z.writestr('bzip2.txt', b'bzip2 ' * 100, zipfile.ZIP_BZIP2)\nadd('plain.txt', b'plain')\n"
         "z.writestr('lzma.txt', b'lzma ' * 100, zipfile.ZIP_LZMA)\nadd('d64.txt', b'deflate64 ' * 9)\n"
         "z.writestr('" +
             longName + "', b'long', zipfile.ZIP_BZIP2)",
         "patch(b'PK\\x01\\x02', 10, b'\\x09', 3)\npatch(b'PK\\x03\\x04', 8, b'\\x09', 3)",
         false,
         {{"bzip2.txt", kAbsent}, {"plain.txt", "plain"}, {"lzma.txt", kAbsent}, {"d64.txt", kAbsent}},
         false,
         {"unzip: bzip2.txt is not unpacked, it is compressed with method 12",
          "unzip: lzma.txt is not unpacked, it is compressed with method 14",
          "unzip: d64.txt is not unpacked, it is compressed with method 9",
          "unzip: " + longName.substr(0, 259) + "... is not unpacked, it is compressed with method 12"}},
        // No password is ever given, so it cannot be opened (its flag set in both headers).
        {"an encrypted entry is left out and named",
         "add('secret.txt', b'sealed ' * 10, False)\nadd('plain.txt', b'plain')",
         "patch(b'PK\\x01\\x02', 8, b'\\x01')\npatch(b'PK\\x03\\x04', 6, b'\\x01')",
         false,
         {{"secret.txt", kAbsent}, {"plain.txt", "plain"}},
         false,
         {"unzip: secret.txt is not unpacked, it is encrypted"}},
        // As 7-Zip encrypts them with AES-256 (see aes_entry): left out like other encrypted entries, the
        // small one too, although libzip keeps no check sum of an AE-2 entry under 20 bytes.
        {"WinZip AES entries are left out and named, small ones too",
         "",
         std::string(net_test::kZipRecords) +
             "write(laid([aes_entry('tiny.txt', b'tiny!'), entry('plain.txt', b'plain ' * 20, True), "
             "aes_entry('big.bin', bytes(range(250)) * 20, True)]))",
         false,
         {{"tiny.txt", kAbsent}, {"plain.txt", repeated("plain ", 20)}, {"big.bin", kAbsent}},
         false,
         {"unzip: tiny.txt is not unpacked, it is encrypted",
          "unzip: big.bin is not unpacked, it is encrypted"}},
        // As zip -D, python's writestr and many build tools write them: no folder entries.
        {"a file's missing folders are made",
         "add('first.txt', b'1')\nadd('nofolder/deeper/x.txt', b'x')\nadd('later.txt', b'2')",
         "",
         true,
         {{"first.txt", "1"}, {"nofolder/deeper/x.txt", "x"}, {"later.txt", "2"}}},
        {"a file standing where a folder must be stops the unpacking",
         "add('first.txt', b'1')\nadd('first.txt/x.txt', b'x')\nadd('later.txt', b'2')",
         "",
         false,
         {{"first.txt", "1"}, {"later.txt", kAbsent}}},
        {"a folder standing at a file's name stops the unpacking",
         "add('first.txt', b'1')\nadd('taken/', b'')\nadd('taken', b'x')\nadd('later.txt', b'2')",
         "",
         false,
         {{"first.txt", "1"}, {"taken", kFolder}, {"later.txt", kAbsent}}},
        {"a file standing at a folder entry's name stops the unpacking",
         "add('first.txt', b'1')\nadd('first.txt/', b'')\nadd('later.txt', b'2')",
         "",
         false,
         {{"first.txt", "1"}, {"later.txt", kAbsent}}},
        // Made by a file's path, then named by a folder entry twice.
        {"a folder entry whose folder exists already",
         "import warnings\nwarnings.simplefilter('ignore')\n"
         "add('d/x.txt', b'x')\nadd('d/', b'')\nadd('d/', b'')\nadd('after.txt', b'a')",
         "",
         true,
         {{"d/x.txt", "x"}, {"after.txt", "a"}},
         true},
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
        {"an entry whose data is longer than its declared size is cut there",
         "add('long.bin', b'0123456789', False)\nadd('next.txt', b'n')",
         "patch(b'PK\\x01\\x02', 24, (4).to_bytes(4, 'little'))\n"
         "patch(b'PK\\x03\\x04', 22, (4).to_bytes(4, 'little'))",
         false,
         {{"long.bin", "0123"}, {"next.txt", "n"}}},
        {"a deflated entry with a wrong check sum",
         "add('crc.txt', b'checked ' * 50)",
         "patch(b'PK\\x01\\x02', 16, b'\\x00\\x00\\x00\\x00')\npatch(b'PK\\x03\\x04', 14, "
         "b'\\x00\\x00\\x00\\x00')",
         false,
         {}},
        // Sizes in zip64 fields (as Info-ZIP's zip -fz writes them) are the entries' real sizes, and
        // their data is held to them and to its check sum like any other entry's.
        {"zip64 sizes",
         "",
         std::string(net_test::kZipRecords) +
             "write(laid([entry('s.txt', b'stored ' * 30, False, False, True), "
             "entry('d.txt', b'deflated ' * 500, True, False, True)]))",
         true,
         {{"s.txt", repeated("stored ", 30)}, {"d.txt", repeated("deflated ", 500)}}},
        {"zip64 sizes with a wrong check sum",
         "",
         std::string(net_test::kZipRecords) + "write(laid([entry('s.txt', b'stored ' * 30, False, False, "
                                              "True)]).replace(b'stored', b'Stored', 1))",
         false,
         {}},
        {"zip64 sizes claiming more than the data",
         "",
         std::string(net_test::kZipRecords) +
             "e = entry('more.txt', b'more ' * 100, True, False, True)\n"
             "write(archive([e[0]], [record(e[1][:5] + (510,) + e[1][6:], 0)]))",
         false,
         {{"more.txt", repeated("more ", 100)}}},
        {"zip64 sizes claiming less than the data",
         "",
         std::string(net_test::kZipRecords) +
             "e = entry('less.txt', b'less ' * 100, True, False, True)\n"
             "write(archive([e[0]], [record(e[1][:5] + (490,) + e[1][6:], 0)]))",
         false,
         {{"less.txt", repeated("less ", 98)}}},
        // The second record places its local header past the archive's end, the third far past it.
        {"damaged entries fail and the rest unpacks",
         "add('first.txt', b'1')\nadd('past.txt', b'p')\nadd('far.txt', b'f')\nadd('last.txt', b'2')",
         "relocate(1, lambda size: size + 1000)\nrelocate(2, lambda size: 0x7fffff00)",
         false,
         {{"first.txt", "1"}, {"past.txt", kAbsent}, {"far.txt", kAbsent}, {"last.txt", "2"}}},
        // The second local header begins "PK\3\5": unzip -t and python's zipfile refuse that entry.
        {"a local header without its signature is damaged",
         "add('a.txt', b'alpha')\nadd('b.txt', b'beta')\nadd('c.txt', b'gamma')",
         "patch(b'PK\\x03\\x04', 3, b'\\x05', 1)",
         false,
         {{"a.txt", "alpha"}, {"b.txt", kAbsent}, {"c.txt", "gamma"}}},
        // An entry without data has a local header all the same, which must be there and whole.
        {"an empty entry whose local header lies far past the end is damaged",
         "add('a.txt', b'alpha')\nadd('empty.txt', b'', False)\nadd('c.txt', b'gamma')",
         "relocate(1, lambda size: 0x7fffff00)",
         false,
         {{"a.txt", "alpha"}, {"empty.txt", kAbsent}, {"c.txt", "gamma"}}},
        {"an empty entry whose local header lacks its signature is damaged",
         "add('a.txt', b'alpha')\nadd('empty.txt', b'', False)\nadd('c.txt', b'gamma')",
         "patch(b'PK\\x03\\x04', 3, b'\\x05', 1)",
         false,
         {{"a.txt", "alpha"}, {"empty.txt", kAbsent}, {"c.txt", "gamma"}}},
        // Its header is cut after 20 bytes, right before the central directory.
        {"an empty entry whose local header runs into the central directory is damaged",
         "",
         std::string(net_test::kZipRecords) +
             "a, e, c = entry('a.txt', b'alpha'), entry('empty.txt', b''), entry('c.txt', b'gamma')\n"
             "write(archive([a[0], c[0], e[0][:20]], [record(a[1], 0), record(e[1], len(a[0]) + len(c[0])), "
             "record(c[1], len(a[0]))]))",
         false,
         {{"a.txt", "alpha"}, {"empty.txt", kAbsent}, {"c.txt", "gamma"}}},
        // As libzip reads end records: an archive on several disks, or one whose count of records on this
        // disk differs from its count of all records, is refused whole.
        {"an end record on another disk",
         "add('a.txt', b'a')",
         "patch(b'PK\\x05\\x06', 4, b'\\x01')",
         false,
         {{"a.txt", kAbsent}}},
        {"an end record whose counts differ",
         "add('a.txt', b'a')\nadd('b.txt', b'b')",
         "patch(b'PK\\x05\\x06', 8, b'\\x01')",
         false,
         {{"a.txt", kAbsent}}},
        {"a zip64 end record on another disk",
         "zipfile.ZIP_FILECOUNT_LIMIT = 1\nadd('a.txt', b'a')\nadd('b.txt', b'b')",
         "patch(b'PK\\x06\\x07', 4, b'\\x01')",
         false,
         {{"a.txt", kAbsent}}},
        {"a zip64 end record whose counts differ",
         "zipfile.ZIP_FILECOUNT_LIMIT = 1\nadd('a.txt', b'a')\nadd('b.txt', b'b')",
         "patch(b'PK\\x06\\x06', 24, b'\\x01')",
         false,
         {{"a.txt", kAbsent}}},
        {"a corrupt central directory",
         "add('a.txt', b'a')\nadd('b.txt', b'b')",
         "patch(b'PK\\x01\\x02', 0, b'XXXX')",
         false,
         {{"a.txt", kAbsent}}},
        // Ten bytes between the last record and the end record, which counts them in the directory.
        {"a central directory longer than its records",
         "add('a.txt', b'a')\nadd('b.txt', b'b')",
         "import struct\nraw = open(sys.argv[1], 'rb').read()\nend = list(struct.unpack('<IHHHHIIH', "
         "raw[-22:]))\n"
         "end[5] += 10\nopen(sys.argv[1], 'wb').write(raw[:-22] + bytes(10) + struct.pack('<IHHHHIIH', "
         "*end))",
         false,
         {{"a.txt", kAbsent}}},
        // The last record's comment ends in what looks like a zip64 locator, 20 bytes before the end
        // record; no zip64 end record stands where it points, and the end record holds all its values.
        {"a comment that ends like a zip64 locator",
         "add('a.txt', b'alpha')\ninfo = zipfile.ZipInfo('b.txt')\ninfo.comment = b'note PK\\x06\\x07' + "
         "bytes(16)\nz.writestr(info, b'beta ' * 30)",
         "",
         true,
         {{"a.txt", "alpha"}, {"b.txt", repeated("beta ", 30)}}},
        // The same, with the end record's offset escaped: it needs the zip64 end record it lacks.
        {"a locator-like comment before an end record that escapes a value",
         "add('a.txt', b'alpha')\ninfo = zipfile.ZipInfo('b.txt')\ninfo.comment = b'note PK\\x06\\x07' + "
         "bytes(16)\nz.writestr(info, b'beta ' * 30)",
         "patch(b'PK\\x05\\x06', 16, b'\\xff\\xff\\xff\\xff')",
         false,
         {{"a.txt", kAbsent}, {"b.txt", kAbsent}}},
        {"more than 65,535 entries counted modulo 65,536",
         "",
         copyModuloCount,
         true,
         {{"f00000.txt", "entry 0"},
          {"f61440.txt", repeated("entry 61440", 61440 % 7 + 1)},
          {"f65535.txt", repeated("entry 65535", 65535 % 7 + 1)},
          {"f65536.txt", repeated("entry 65536", 65536 % 7 + 1)},
          {"f65539.txt", repeated("entry 65539", 65539 % 7 + 1)},
          {"d", kFolder}},
         true},
        // 5 records counted as 4, and the large archive's 65,540 counted as 5.
        {"a count that is neither the records' number nor it modulo 65,536",
         "add('a.txt', b'a')\nadd('b.txt', b'b')\nadd('c.txt', b'c')\nadd('d.txt', b'd')\nadd('e.txt', b'e')",
         "patch(b'PK\\x05\\x06', 8, b'\\x04\\x00\\x04\\x00')",
         false,
         {{"a.txt", kAbsent}}},
        {"a large archive whose count is neither the records' number nor it modulo 65,536",
         "",
         copyModuloCount + "raw = open(sys.argv[1], 'rb').read()\n"
                           "open(sys.argv[1], 'wb').write(raw[:-14] + b'\\x05\\x00\\x05\\x00' + raw[-10:])",
         false,
         {{"f00000.txt", kAbsent}}},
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
        const std::string logged =
            consoleLinesOf(tmp / "log.txt", [&] { EXPECT_EQ(unzipArchiveToFolder(zip, dest), c.result); });
        std::string lines;
        for (const std::string& line : c.logged) lines += line + "\n";
        EXPECT_EQ(logged, lines);
        checkExpectations(dest, c.expect);
        if (c.matchesPython) {
            EXPECT_TRUE(net_test::unpackedAsZipfileReads(zip, dest));
        }
        // Nothing lands beside the destination folder.
        EXPECT_EQ(listTree(tmp / "out").front(), "dest");
        for (const std::string& path : listTree(tmp / "out")) EXPECT_EQ(path.rfind("dest", 0), 0u) << path;
        EXPECT_EQ(listTree(tmp.path()).size(), listTree(tmp / "out").size() + 2);  // archive.zip, out
        // Nor does a file written under a temporary name stay behind.
        for (const std::string& path : listTree(dest))
            EXPECT_EQ(path.find(".velmora-unzip-"), std::string::npos);
    }
}

TEST(Unzip, AFolderThatCannotBeMadeStopsTheUnpacking) {
    // A folder without write permission binds everyone but root: the unpacking runs as an unprivileged
    // user. The file before it is written, nothing after it, whether a file's path or a folder entry
    // needs the folder.
    for (const std::string entry : {"add('locked/new/x.txt', b'x')", "add('locked/new/', b'')"}) {
        SCOPED_TRACE(entry);
        const TempFolder tmp("velmora-unzip");
        const std::string zip = tmp / "locked.zip";
        ASSERT_TRUE(net_test::makeZip(zip, "add('first.txt', b'1')\n" + entry + "\nadd('later.txt', b'2')"));
        const std::string dest = tmp / "dest";
        fs::create_directories(dest + "/locked");
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(zip.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(dest.c_str(), 0777), 0);
        ASSERT_EQ(::chmod((dest + "/locked").c_str(), 0555), 0);
        const test_support::ChildOutcome outcome =
            test_support::runRestricted(test_support::Restriction::Unprivileged, [&] {
                if (::access((dest + "/locked").c_str(), W_OK) == 0) return 1;  // the restriction must bind
                return unzipArchiveToFolder(zip, dest) ? 2 : 0;
            });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
        EXPECT_EQ(readFile(dest + "/first.txt"), "1");
        EXPECT_TRUE(fs::is_empty(dest + "/locked"));
        EXPECT_FALSE(fs::exists(dest + "/later.txt"));
        ASSERT_EQ(::chmod((dest + "/locked").c_str(), 0755), 0);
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

TEST(Unzip, NoFileIsWrittenThroughAHardLinkPlantedAtItsName) {
    // Fifty entries of one name, each replacing the file before it, while another thread keeps linking
    // a file from outside the destination folder to that name: whatever the link catches, the outside
    // file never changes.
    const TempFolder tmp("velmora-unzip");
    const std::string zip = tmp / "same-name.zip";
    ASSERT_TRUE(net_test::makeZip(zip,
                                  "import warnings\nwarnings.simplefilter('ignore')\n"
                                  "for i in range(50):\n    add('victim.txt', b'entry %d' % i, i % 2 == 0)"));
    const std::string outside = tmp.write("outside.txt", "never written by the unpacking");
    const std::string dest = tmp / "dest";
    fs::create_directories(dest);
    const std::string victim = dest + "/victim.txt";

    std::atomic<bool> stop{false};
    std::atomic<long> planted{0};
    std::thread linker([&] {
        while (!stop) {
            ::unlink(victim.c_str());
            if (::link(outside.c_str(), victim.c_str()) == 0) ++planted;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    int whole = 0;  // unpackings the linker did not disturb
    while (rounds < 3000 && std::chrono::steady_clock::now() < deadline) {
        ++rounds;
        if (unzipArchiveToFolder(zip, dest)) ++whole;
    }
    stop = true;
    linker.join();

    EXPECT_EQ(readFile(outside), "never written by the unpacking");
    EXPECT_GT(planted.load(), 0) << "the link never caught the name in " << rounds << " unpackings";
    // Without the linker every unpacking is whole, and the last entry wins.
    EXPECT_TRUE(unzipArchiveToFolder(zip, dest));
    EXPECT_EQ(readFile(victim), "entry 49");
    EXPECT_EQ(readFile(outside), "never written by the unpacking");
    std::printf("%d unpackings, %d whole, %ld links planted\n", rounds, whole, planted.load());
}

TEST(Unzip, UnpackingsIntoOneFolderAtOnceAllSucceed) {
    // Several unpackings of one archive into one folder at the same time replace each other's files;
    // each entry is written whole by one of them.
    const TempFolder tmp("velmora-unzip");
    const std::string zip = tmp / "shared.zip";
    ASSERT_TRUE(net_test::makeZip(zip,
                                  "add('d/', b'')\n"
                                  "for i in range(40):\n"
                                  "    add('d/f%02d.txt' % i, b'file %d ' % i * 200, i % 2 == 0)"));
    const std::string dest = tmp / "dest";
    fs::create_directories(dest);
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                if (!unzipArchiveToFolder(zip, dest)) ++failures;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d/f%02d.txt", i);
        EXPECT_EQ(readFile(dest + "/" + name), repeated("file " + std::to_string(i) + " ", 200)) << name;
    }
    EXPECT_EQ(listTree(dest).size(), 41u);

    // One name written 300 times by each of eight unpackings at once: every write replaces the file
    // whole, so none of them fails, and one copy stands at the end, whole, with nothing left beside it.
    const std::string repeatedZip = tmp / "repeated.zip";
    ASSERT_TRUE(net_test::makeZip(repeatedZip,
                                  "import warnings\nwarnings.simplefilter('ignore')\n"
                                  "for i in range(300):\n"
                                  "    add('same.txt', b'copy %d ' % i * 20, i % 2 == 0)\n"
                                  "add('after.txt', b'after')"));
    const std::string shared = tmp / "shared";
    fs::create_directories(shared);
    std::atomic<int> repeatedFailures{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    workers.clear();
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            for (int round = 0; round < 2 && std::chrono::steady_clock::now() < deadline; ++round) {
                if (!unzipArchiveToFolder(repeatedZip, shared)) ++repeatedFailures;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(repeatedFailures.load(), 0);
    const std::string same = readFile(shared + "/same.txt");
    bool aCopy = false;
    for (int i = 0; i < 300 && !aCopy; ++i) aCopy = same == repeated("copy " + std::to_string(i) + " ", 20);
    EXPECT_TRUE(aCopy) << same;
    EXPECT_EQ(readFile(shared + "/after.txt"), "after");
    EXPECT_EQ(listTree(shared), (std::vector<std::string>{"after.txt", "same.txt"}));
}

TEST(Unzip, NoEntryIsWrittenThroughASymbolicLinkBelowTheFolder) {
    const TempFolder tmp("velmora-unzip");
    const std::string zip = tmp / "links.zip";
    ASSERT_TRUE(net_test::makeZip(
        zip,
        "add('planted/pwned.txt', b'p')\nadd('planted/', b'')\nadd('planted/made/', b'')\n"
        "add('real/inner/deep.txt', b'd')\nadd('real/kept.txt', b'k')\nadd('ok.txt', b'ok')"));
    const std::string elsewhere = tmp / "elsewhere";
    const std::string dest = tmp / "dest";
    fs::create_directories(elsewhere);
    fs::create_directories(dest + "/real");
    fs::create_directory_symlink(elsewhere, dest + "/planted");
    fs::create_directory_symlink("../../elsewhere", dest + "/real/inner");  // a relative one

    bool result = true;
    const std::string logged =
        consoleLinesOf(tmp / "log.txt", [&] { result = unzipArchiveToFolder(zip, dest); });

    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_symlink(dest + "/planted"));
    EXPECT_TRUE(fs::is_symlink(dest + "/real/inner"));
    EXPECT_EQ(readFile(dest + "/real/kept.txt"), "k");
    EXPECT_EQ(readFile(dest + "/ok.txt"), "ok");
    for (const char* name : {"planted/pwned.txt", "planted/made/", "real/inner/deep.txt"}) {
        EXPECT_NE(logged.find(name), std::string::npos) << name << " in " << logged;
    }

    // The destination folder itself may be a link: what is below it is unpacked there.
    const std::string target = tmp / "target";
    fs::create_directories(target);
    fs::create_directory_symlink(target, tmp / "via");
    ASSERT_TRUE(net_test::makeZip(zip, "add('sub/', b'')\nadd('sub/f.txt', b'f')"));
    EXPECT_TRUE(unzipArchiveToFolder(zip, tmp / "via"));
    EXPECT_EQ(readFile(target + "/sub/f.txt"), "f");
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
    // The smallest archive: its end record alone, listing no entries.
    const unsigned char empty[22] = {'P', 'K', 5, 6};
    cocos2d::unzFile file = cocos2d::unzOpenBuffer(empty, sizeof empty);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(cocos2d::unzGoToFirstFile(file), cocos2d::UNZ_END_OF_LIST_OF_FILE);
    cocos2d::unzClose(file);

    EXPECT_EQ(cocos2d::unzOpenBuffer(nullptr, 10), nullptr);
    const char text[] = "plain text, no archive";
    EXPECT_EQ(cocos2d::unzOpenBuffer(text, sizeof text), nullptr);
    EXPECT_EQ(cocos2d::unzOpenBuffer(text, 0), nullptr);
}
