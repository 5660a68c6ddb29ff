// downFileAsync and unZipAsync from scripts: the argument checks, and every report reaching the
// handler through the connection service's queue and the bridge, against a loopback HTTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "HandmadeZip.h"
#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "BridgeScripts.h"
#include "TempFolder.h"
#include "zip/ZipReader.h"

namespace fs = std::filesystem;
using net_test::quoted;
using net_test::server;
using test_support::HttpTestServer;
using test_support::readFile;
using test_support::TempFolder;

namespace {

// Only the trickle test uses this wait, because that download ends only when the transfer times
// out.
constexpr test_support::Seconds kSlowWait{40.0};  // the 15-second low-speed window, on a busy machine

// Loads the helpers once: reports[name] lists "code,value" texts in order of arrival.
void loadHelpers(const test_support::TestScriptHost& host) {
    // reports persists between calls through reports or {}, while reporter(name) empties its own
    // list. In wellFormed, "1,2 1,4 1,100 3,0" passes. A list fails if its percents repeat or
    // fall, if a percent is odd, or if the last entry starts with "1,", since the last entry must
    // be a final code.
    EXPECT_EQ(host.run(R"(
reports = reports or {}
function reporter(name)
  reports[name] = {}
  return function(code, value) table.insert(reports[name], code .. ',' .. value) end
end
function finalOf(name)
  local list = reports[name]
  return list[#list]
end
-- True when the list is progress reports (1, even percents rising, at most 100) then one final one.
function wellFormed(name)
  local list, last = reports[name], 0
  for i = 1, #list - 1 do
    local code, value = list[i]:match('^(%d+),(%d+)$')
    code, value = tonumber(code), tonumber(value)
    if code ~= 1 or value % 2 ~= 0 or value <= last or value > 100 then return false end
    last = value
  end
  return #list >= 1 and not list[#list]:match('^1,')
end
)"),
              "");
}

// One downFileAsync case. The test compares the last report, the number of reports and the stored
// file's size.
struct DownloadCase {
    const char* name;
    std::string path;   // on the test server
    std::string final;  // the final report
    bool progress;      // whether progress reports come first
    size_t bytes;       // the file's size afterwards
};

}  // namespace

// Each case downloads file.bin into a new nested folder and waits for a report that is not
// progress. The progress before it must be well formed, and a case without progress must have no
// progress at all.
TEST(DownFileAsync, ReportsProgressAndOneFinalCode) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    ASSERT_TRUE(server().ok());
    const TempFolder tmp("velmora-down");

    // A 404 still stores the 25-byte page, yet it ends in 7,91. A redirect to a response with a
    // length reports progress just as a direct request does.
    const std::vector<DownloadCase> cases = {
        {"a length: even percents, then done", "/data?size=3000000", "3,0", true, 3000000},
        {"no length: no progress, then done", "/nolength?size=70000", "3,0", false, 70000},
        {"chunked", "/chunked?size=200000", "3,0", false, 200000},
        {"an empty body", "/empty", "3,0", false, 0},
        {"a redirect is followed", "/redirect?to=/data%3Fsize%3D1000", "3,0", true, 1000},
        {"404 keeps the page in the file", "/missing", "7,91", true, 25},
    };
    int n = 0;
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Names d1, d2, ... keep the cases' report lists apart.
        const std::string name = "d" + std::to_string(++n);
        // Every other case names a folder with a trailing "/", and a folder that does not exist yet.
        const std::string folder = tmp / ("folder" + std::to_string(n) + "/deeper") + (n % 2 ? "/" : "");
        EXPECT_EQ(host.run("result = downFileAsync(" + quoted(server().url(c.path)) + ", 'file.bin', " +
                           quoted(folder) + ", reporter('" + name + "'))"),
                  "");
        // The call answers true at once, and reports come only through later frames.
        EXPECT_TRUE(host.truth("result == true"));
        EXPECT_EQ(host.number("#reports['" + name + "']"), 0);  // never during the call
        ASSERT_TRUE(
            host.pumpUntil("finalOf('" + name + "') ~= nil and not finalOf('" + name + "'):match('^1,')"));
        EXPECT_EQ(host.eval("finalOf('" + name + "')"), c.final);
        EXPECT_TRUE(host.truth("wellFormed('" + name + "')"))
            << host.eval("table.concat(reports['" + name + "'], ' ')");
        // Cases without a length must have the final report as their only report.
        if (!c.progress) {
            EXPECT_EQ(host.number("#reports['" + name + "']"), 1);
        }
        // The file lands under deeper/ whichever form the folder name took.
        const std::string file = tmp / ("folder" + std::to_string(n) + "/deeper/file.bin");
        EXPECT_EQ(fs::file_size(file), c.bytes);
    }
    // The big one reports up to 100.
    EXPECT_TRUE(host.truth("reports.d1[#reports.d1 - 1] == '1,100'"));
}

// A failure, whether before or during the transfer, gives exactly one report and no progress.
TEST(DownFileAsync, FailuresEndInOneFinalReport) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    // plain-file is a file, so plain-file/sub cannot be made as a folder.
    tmp.write("plain-file", "x");
    // dir/taken is a folder, so it cannot be opened as a file.
    fs::create_directories(tmp / "dir/taken");

    const TempFolder certs("velmora-certs");
    ASSERT_TRUE(test_support::makeSelfSignedCertificate(certs.path()));
    HttpTestServer tls({certs / "cert.pem", certs / "key.pem", ""});
    ASSERT_TRUE(tls.ok());

    struct Failure {
        const char* name;
        std::string url, file, folder, final;
    };
    // In these cases the first number marks where it failed: 4 for the folder, 5 for the file, 7
    // for the transfer. For transfer failures the second number is the transfer's code.
    const std::vector<Failure> cases = {
        {"the folder cannot be made", server().url("/data?size=10"), "f", tmp / "plain-file/sub", "4,0"},
        {"the file cannot be opened", server().url("/data?size=10"), "taken", tmp / "dir", "5,0"},
        {"a self-signed certificate is refused", tls.url("/data?size=10"), "f", tmp / "dir", "7,60"},
        {"nobody listens", "http://127.0.0.1:1/x", "g", tmp / "dir", "7,7"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share reporter('f'), which empties the list on each call.
        EXPECT_EQ(host.run("downFileAsync(" + quoted(c.url) + ", " + quoted(c.file) + ", " +
                           quoted(c.folder) + ", reporter('f'))"),
                  "");
        EXPECT_EQ(host.number("#reports.f"), 0);
        ASSERT_TRUE(host.pumpUntil("#reports.f > 0"));
        // One more frame or two: nothing else arrives.
        host.frame();
        host.frame();
        // The whole list is joined, so any second report would change the string.
        EXPECT_EQ(host.eval("table.concat(reports.f, ' ')"), c.final);
    }
    // The failed folder case made nothing below the plain file.
    EXPECT_FALSE(fs::exists(tmp / "plain-file/sub"));
}

TEST(DownFileAsync, HostileServersAndFullDisksEndInAFailure) {
    // Each of these ran for ever, copied a local file, or reported a file that was never stored as done.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    int n = 0;
    // Each hostile case must end in 7 plus its own code after well-formed progress, and a file
    // inside tmp itself must stay empty.
    for (const net_test::HostileDownload& c : net_test::hostileDownloads(tmp)) {
        SCOPED_TRACE(c.name);
        const std::string name = "h" + std::to_string(++n);
        EXPECT_EQ(host.run("downFileAsync(" + quoted(c.url) + ", " + quoted(c.file) + ", " +
                           quoted(c.folder) + ", reporter('" + name + "'))"),
                  "");
        ASSERT_TRUE(
            host.pumpUntil("finalOf('" + name + "') ~= nil and not finalOf('" + name + "'):match('^1,')"));
        EXPECT_EQ(host.eval("finalOf('" + name + "')"), "7," + std::to_string(c.code));
        EXPECT_TRUE(host.truth("wellFormed('" + name + "')"))
            << host.eval("table.concat(reports['" + name + "'], ' ')");
        if (c.folder == tmp.path()) {
            EXPECT_EQ(fs::file_size(tmp / c.file), 0u);
        }
    }
    // local.txt still holds exactly what it held before all the cases.
    EXPECT_EQ(readFile(tmp / "local.txt"), "not for the network");
}

// /trickle sends a few bytes and then stalls, so the download ends only through the transfer's
// low-speed time-out. That is why the wait is kSlowWait.
TEST(DownFileAsync, AServerThatStopsSendingEndsTheDownload) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    EXPECT_EQ(host.run("downFileAsync(" + quoted(server().url("/trickle")) + ", 'slow.bin', " +
                       quoted(tmp.path()) + ", reporter('slow'))"),
              "");
    // The wait looks for a final report starting with 7, so progress reports do not end it.
    ASSERT_TRUE(host.pumpUntil("finalOf('slow') ~= nil and finalOf('slow'):match('^7,') ~= nil", kSlowWait));
    EXPECT_EQ(host.eval("finalOf('slow')"), "7,28");  // libcurl's time-out
    // The ten bytes received before the stall stay in the file.
    EXPECT_EQ(readFile(tmp / "slow.bin"), std::string(10, 'x'));
}

// Each call has a wrong shape: no handler, one argument too many, or a number or nil as the
// handler. Each answers no value.
TEST(DownFileAsync, BadArgumentsStartNothing) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    const std::string url = quoted(server().url("/data?size=10"));
    const std::string folder = quoted(tmp / "never");
    const std::vector<std::string> calls = {
        "downFileAsync(" + url + ", 'f', " + folder + ")",
        "downFileAsync(" + url + ", 'f', " + folder + ", reporter('bad'), 1)",
        "downFileAsync(" + url + ", 'f', " + folder + ", 42)",
        "downFileAsync(" + url + ", 'f', " + folder + ", nil)",
    };
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(host.number("nvals(" + call + ")"), 0);
    }
    // A few frames would give a started transfer time to make its folder, so the folder's absence
    // shows that none ran.
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_FALSE(fs::exists(tmp / "never"));
}

// Each archive unpacks into its own folder. The only report is 1,0 or 0,0, and the folders'
// contents are checked after the loop.
TEST(UnZipAsync, ReportsSuccessOrFailureToTheHandler) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-unzipasync");
    const std::string good = tmp / "good.zip";
    const std::string bad = tmp / "bad.zip";
    // good holds a folder entry and one file, and bad holds a single name that climbs out through
    // ../.
    ASSERT_TRUE(net_test::makeZip(good, "add('pic/', b'')\nadd('pic/a.txt', b'alpha')"));
    ASSERT_TRUE(net_test::makeZip(bad, "add('../out.txt', b'x')"));
    tmp.write("plain-file", "x");
    const std::string bzip2 = tmp / "bzip2.zip";
    const std::string empty = tmp / "empty.zip";
    const std::string bomb = tmp / "bomb.zip";
    const std::string damaged = tmp / "damaged.zip";
    const std::string unread = tmp / "unread.zip";
    // An archive with one bzip2 entry, which the cases expect to be left out.
    ASSERT_TRUE(net_test::makeZip(bzip2, "z.writestr('packed.txt', b'bzip2 ' * 100, zipfile.ZIP_BZIP2)"));
    // The second entry's record places its local header past the archive's end.
    ASSERT_TRUE(net_test::makeZip(damaged,
                                  "add('before.txt', b'b')\nadd('lost.txt', b'l')\nadd('after.txt', b'a')",
                                  "relocate(1, lambda size: size + 1000)"));
    // Entries that are never read (no password is ever given) beside one that is.
    ASSERT_TRUE(net_test::makeZip(
        unread,
        "add('secret.txt', b'sealed', False)\n"
        "z.writestr('packed.txt', b'bzip2 ' * 100, zipfile.ZIP_BZIP2)\nadd('good.txt', b'good')",
        "patch(b'PK\\x01\\x02', 8, b'\\x01')\npatch(b'PK\\x03\\x04', 6, b'\\x01')"));
    // An archive with no entries, which unpacks successfully.
    ASSERT_TRUE(net_test::makeZip(empty, ""));
    // Entries encrypted with AES-256, of 5 and of 5,000 bytes, beside a plain one.
    const std::string aes = tmp / "aes.zip";
    ASSERT_TRUE(
        net_test::makeHandmadeZip(aes,
                                  "laid([aes_entry('tiny.txt', b'tiny!'), entry('plain.txt', b'plain'), "
                                  "aes_entry('big.bin', bytes(range(250)) * 20, True)])"));
    // Many directory records over one entry. The overlap case must fail with its folder left
    // empty.
    ASSERT_TRUE(net_test::makeHandmadeZip(bomb, net_test::sharedEntryBomb()));
    // A link below the destination folder, planted before the unpacking.
    const std::string planted = tmp / "planted.zip";
    ASSERT_TRUE(net_test::makeZip(planted, "add('planted/pwned.txt', b'x')"));
    fs::create_directories(tmp / "elsewhere");
    fs::create_directories(tmp / "dest8");
    // dest8/planted is a link to elsewhere made before the unpacking. Following it would put
    // planted/pwned.txt outside dest8, so the case must fail and leave elsewhere empty.
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "dest8/planted");

    struct Case {
        const char* name;
        std::string zip, dest, final;
    };
    const std::vector<Case> cases = {
        {"unpacked", good, tmp / "dest1", "1,0"},
        {"a refused name", bad, tmp / "dest2", "0,0"},
        {"no archive: only the folder is made", tmp / "none.zip", tmp / "dest3/made", "0,0"},
        {"the folder cannot be made", good, tmp / "plain-file/sub", "0,0"},
        {"a bzip2 entry is left out", bzip2, tmp / "dest5", "0,0"},
        {"no entries", empty, tmp / "dest6", "1,0"},
        {"overlapping entries", bomb, tmp / "dest7", "0,0"},
        {"a link below the folder", planted, tmp / "dest8", "0,0"},
        {"a damaged entry", damaged, tmp / "dest9", "0,0"},
        {"bzip2 and encrypted entries beside a good one", unread, tmp / "dest10", "0,0"},
        {"AES entries beside a plain one", aes, tmp / "dest11", "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            host.run("result = unZipAsync(" + quoted(c.zip) + ", " + quoted(c.dest) + ", reporter('u'))"),
            "");
        // The call answers true at once, and the report arrives only through frames.
        EXPECT_TRUE(host.truth("result == true"));
        EXPECT_EQ(host.number("#reports.u"), 0);
        ASSERT_TRUE(host.pumpUntil("#reports.u > 0"));
        // One more frame gives any second report the chance to arrive, which would change the
        // joined string.
        host.frame();
        EXPECT_EQ(host.eval("table.concat(reports.u, ' ')"), c.final);
    }
    EXPECT_EQ(readFile(tmp / "dest1/pic/a.txt"), "alpha");
    EXPECT_TRUE(fs::is_directory(tmp / "dest3/made"));
    // tmp/out.txt is where the ../out.txt entry of the dest2 case would land.
    EXPECT_FALSE(fs::exists(tmp / "out.txt"));
    // Refused archives leave their folders empty: the bzip2 one, the overlapping one, and the link
    // case's target.
    EXPECT_TRUE(fs::is_empty(tmp / "dest5"));
    EXPECT_TRUE(fs::is_empty(tmp / "dest7"));
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    // The damaged archive fails as a whole, yet the entries before and after the lost one are
    // still written.
    EXPECT_EQ(readFile(tmp / "dest9/before.txt"), "b");
    EXPECT_FALSE(fs::exists(tmp / "dest9/lost.txt"));
    EXPECT_EQ(readFile(tmp / "dest9/after.txt"), "a");
    // Of the unread archive's entries only good.txt is written, so the folder holds exactly one
    // name.
    EXPECT_EQ(readFile(tmp / "dest10/good.txt"), "good");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "dest10"), fs::directory_iterator()), 1);
    // Of the AES archive only the plain entry is written.
    EXPECT_EQ(readFile(tmp / "dest11/plain.txt"), "plain");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "dest11"), fs::directory_iterator()), 1);

    // Wrong counts and handlers that are not functions: nothing returned, nothing started.
    const std::string args = quoted(good) + ", " + quoted(tmp / "never");
    // Wrong counts and a string as the handler. Each answers no value.
    for (const std::string& call : {"unZipAsync(" + args + ")", "unZipAsync(" + args + ", reporter('x'), 1)",
                                    "unZipAsync(" + args + ", 'text')"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(host.number("nvals(" + call + ")"), 0);
    }
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_FALSE(fs::exists(tmp / "never"));
    // reporter('x') ran while the arguments were built, so reports.x exists and stays empty.
    EXPECT_EQ(host.number("#reports.x"), 0);
}

TEST(UnZipAsync, ArchivesOfCommonToolsUnpackAsPythonReadsThem) {
    // Archives as python3's zipfile and Info-ZIP's zip write them (zip64 ones, with and without an
    // archive comment, streamed ones with data descriptors, ones without folder entries, ones with
    // bytes before or after them), and handmade ones that keep fields in zip64 fields.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-unzip-tools");
    // What Info-ZIP's zip packs: a text, a folder with a file of random bytes, a long text and an empty
    // folder; with -fz every entry carries its sizes in zip64 fields.
    tmp.write("tree/a.txt", "alpha\n");
    tmp.write("tree/d/text.txt", std::string(100000, 't'));
    fs::create_directories(tmp / "tree/d/empty");
    // 70,000 random bytes from /dev/urandom for the Info-ZIP cases' tree.
    ASSERT_EQ(test_support::runCommand("head -c 70000 /dev/urandom > '" + tmp / "tree/d/random.bin" + "'"),
              0);
    // A shell command run in the tree, with the archive's path between `before` and `after`.
    const auto inTree = [&tmp](const std::string& before, const std::string& after = " .") {
        // inTree runs "before 'zip' after" inside the tree folder. after defaults to " .", so zip
        // packs the whole tree. The pipe cases pass "" because their input comes from find or
        // their output goes through cat.
        return [&tmp, before, after](const std::string& zip) {
            return test_support::runCommand("cd '" + tmp / "tree" + "' && " + before + " '" + zip + "'" +
                                            after) == 0;
        };
    };
    // Wraps makeZip: statements fill the archive, and after changes the file once it is written.
    const auto python = [](const std::string& statements, const std::string& after = "") {
        return
            [statements, after](const std::string& zip) { return net_test::makeZip(zip, statements, after); };
    };
    // Wraps makeHandmadeZip with one expression that lays out the whole archive.
    const auto handmade = [](const std::string& expression) {
        return [expression](const std::string& zip) { return net_test::makeHandmadeZip(zip, expression); };
    };
    // entries(3) writes f00000.txt to f00002.txt, each holding its own index.
    const auto entries = [](int count) {
        return "for i in range(" + std::to_string(count) + "):\n    z.writestr('f%05d.txt' % i, b'%d' % i)\n";
    };
    // With zipfile.ZIP_FILECOUNT_LIMIT set to 1, these three entries already pass the limit, which
    // is how the zip64 end record is forced.
    const std::string forcedZip64 =
        "zipfile.ZIP_FILECOUNT_LIMIT = 1\nadd('a.txt', b'alpha', False)\nadd('d/', b'')\n"
        "add('d/b.txt', b'beta ' * 100)\n";
    // Appends bytes after the archive's end.
    const std::string trailing = "open(sys.argv[1], 'ab').write(b'bytes after the end')";
    // Prepends a shell line and leaves the archive's offsets as they were.
    const std::string stub =
        "raw = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(b'#!/bin/sh stub\\n' + raw)";
    // zipfile uses data descriptors when it cannot seek back to a local header.
    const std::string unseekable =
        "z.close()\nclass Unseekable:\n    def __init__(self, f): self.f = f\n"
        "    def write(self, b): return self.f.write(b)\n    def flush(self): self.f.flush()\n"
        "z = zipfile.ZipFile(Unseekable(open(sys.argv[1], 'wb')), 'w')\n"
        "add('a.txt', b'alpha')\nadd('d/', b'')\nadd('d/b.txt', b'beta ' * 100, False)\n";
    const std::string twoEntries =
        "[entry('s.bin', bytes(range(256)) * 40), entry('t.txt', b'text ' * 3000, True)]";
    const std::string withoutData =
        "[entry('s.bin', bytes(range(256)) * 40), entry('empty.txt', b''), entry('d/', b''), "
        "entry('t.txt', b'text ' * 3000, True)]";
    const std::string emptyAndFolder =
        "[(i.filename, i.is_dir()) for i in z.infolist() if i.compress_size == 0] == "
        "[('empty.txt', False), ('d/', True)]";
    const char* noFolders = "not any(i.is_dir() for i in z.infolist())";
    // Names that collide in the string hash of libzip's name table, in slices of the directory.
    const auto hashedNames = [](const std::string& form) {
        return std::string(net_test::kHashedNames) + "for i, n in enumerate(hashed_names(1000, '" + form +
               "')):\n    add(n, b'%d' % i, i % 2 == 0)\n";
    };
    // Holds when the 1000 distinct names share one hash: start at 5381, for each byte h = h * 33 +
    // c kept to 32 bits, and then apply modulo.
    const auto oneHash = [](const std::string& modulo) {
        return "len({functools.reduce(lambda h, c: (h * 33 + c) & 0xffffffff, n.encode(), 5381)" + modulo +
               " for n in z.namelist()}) == 1 and len(set(z.namelist())) == 1000";
    };
    // If the slice were 4, the slices case would make records 3, 7, 11, ... folders, and each
    // folder's files would start the next slice.
    const std::string slice = std::to_string(cocos2d::UNZ_DIRECTORY_SLICE);

    struct ToolCase {
        const char* name;
        std::function<bool(const std::string&)> make;
        std::string holds;  // python over raw, z and records: the archive is laid out as its name says
        int unzipCode;      // what unzip -tqq exits with: 1 for a warning
    };
    const std::vector<ToolCase> cases = {
        {"zipfile, past 65,535 entries", python(entries(65600)), "", 0},
        {"zipfile, past 65,535 entries, a comment", python(entries(65600) + "z.comment = b'many entries'"),
         "", 0},
        // Every folder entry is the last record of a slice of the directory, its files in the next one.
        {"zipfile, past 65,535 entries, slices splitting folders from their files",
         python("folder = ''\nfor i in range(65600):\n    if i % " + slice + " == " + slice +
                " - 1:\n        folder = 'd%05d/' % i\n        add(folder, b'')\n    else:\n"
                "        z.writestr(folder + 'f%05d.txt' % i, b'%d' % i)\n"),
         "len(z.infolist()) == 65600 and all(i.is_dir() == (k % " + slice + " == " + slice +
             " - 1) for k, i in enumerate(z.infolist()))",
         0},
        {"zipfile, names of one hash", python(hashedNames("equal")), oneHash(""), 0},
        {"zipfile, names of one hash in their low 17 bits", python(hashedNames("low17")),
         oneHash(" % (1 << 17)"), 0},
        {"zipfile, 65,535 entries: no zip64 records", python(entries(65535)),
         R"(struct.unpack('<IHHHH', raw[-22:-10]) == (0x06054b50, 0, 0, 0xffff, 0xffff) and b'PK\x06\x06' not in raw)",
         0},
        {"zipfile, a comment of 65,535 bytes",
         python("add('a.txt', b'alpha')\nadd('d/b.txt', b'beta')\nz.comment = b'c' * 65535"),
         "len(z.comment) == 65535", 0},
        {"zipfile, folders without folder entries",
         python("z.writestr('a/b/c.txt', b'c')\nz.writestr('a/d.txt', b'd' * 100)\n"
                "z.writestr('e/f/g/h.bin', bytes(range(256)))"),
         noFolders, 0},
        {"zipfile, to a stream it cannot seek", python(unseekable),
         "all(i.flag_bits & 8 for i in z.infolist())", 0},
        {"zipfile, a zip64 end record forced, a comment",
         python(forcedZip64 + "z.comment = b'a zip64 end record and a comment'"), "", 0},
        {"zipfile, a zip64 end record forced, bytes after the end", python(forcedZip64, trailing), "", 0},
        {"zipfile, a comment, bytes after the end",
         python("add('a.txt', b'alpha')\nz.comment = b'remark'", trailing), "", 0},
        // unzip warns about the bytes in front, and tests every entry.
        {"zipfile, a stub in front, offsets not adjusted",
         python("add('a.txt', b'front')\nadd('d/', b'')\nadd('d/b.txt', b'back ' * 20)", stub),
         R"(raw.startswith(b'#!/bin/sh stub\n') and struct.unpack('<I', raw[-6:-2])[0] == raw.find(b'PK\x01\x02') - 15)",
         1},
        {"zip -r", inTree("zip -q -r"), "any(i.is_dir() for i in z.infolist())", 0},
        {"zip -r -D", inTree("zip -q -r -D"), noFolders, 0},
        {"zip -fz", inTree("zip -q -r -fz"), "", 0},
        {"zip -fz -z", inTree("echo 'an Info-ZIP comment' | zip -q -r -fz -z"), "", 0},
        {"zip -@, names from a pipe", inTree("find . -type f | zip -q -@", ""), noFolders, 0},
        {"zip into a pipe", inTree("zip -q -r - . | cat >", ""),
         "all(i.flag_bits & 8 for i in z.infolist() if not i.is_dir())", 0},
        {"zip64 sizes, a zip64 end record, a comment",
         handmade("laid([entry('s.bin', bytes(range(256)) * 40, False, False, True), "
                  "entry('t.txt', b'text ' * 3000, True, False, True)], True, b'handmade')"),
         "", 0},
        {"both sizes in zip64 fields of the records", handmade("laid(" + twoEntries + ", escape='uc')"),
         R"(all(r[16:24] == b'\xff' * 8 for r in records))", 0},
        {"the offset in zip64 fields of the records", handmade("laid(" + twoEntries + ", escape='o')"),
         R"(all(r[38:42] == b'\xff' * 4 for r in records))", 0},
        // Entries without data: an empty file and a folder, besides two with data.
        {"the offset in zip64 fields of the records, entries without data",
         handmade("laid(" + withoutData + ", escape='o')"),
         R"(all(r[38:42] == b'\xff' * 4 for r in records) and )" + emptyAndFolder, 0},
        {"every field in zip64 fields of the records, entries without data",
         handmade("laid(" + withoutData + ", escape='uco')"),
         R"(all(r[16:24] + r[38:42] == b'\xff' * 12 for r in records) and )" + emptyAndFolder, 0},
        {"zip64 fields followed by another extra field",
         handmade("laid(" + twoEntries + R"(, escape='uco', more=b'UT\x05\x00\x01\x00\x00\x00\x00'))"),
         R"(all(r[16:24] + r[38:42] == b'\xff' * 12 and b'UT\x05\x00\x01\0\0\0\0' in r for r in records))",
         0},
    };
    int n = 0;
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "t" + std::to_string(++n);
        const std::string zip = tmp / (name + ".zip");
        const std::string dest = tmp / ("out/" + name);
        // unzip -tqq checks each archive first, so a bad archive from its maker fails here and not
        // during the unpacking.
        ASSERT_TRUE(c.make(zip));
        ASSERT_EQ(test_support::runCommand("unzip -tqq '" + zip + "'"), c.unzipCode);
        EXPECT_EQ(host.run("result = unZipAsync(" + quoted(zip) + ", " + quoted(dest) + ", reporter('" +
                           name + "'))"),
                  "");
        EXPECT_TRUE(host.truth("result == true"));
        // 120 seconds covers the archives of 65,600 entries.
        ASSERT_TRUE(host.pumpUntil("#reports." + name + " > 0", test_support::Seconds{120}));
        // Exactly one report, 1,0, and no other.
        EXPECT_EQ(host.eval("table.concat(reports." + name + ", ' ')"), "1,0");
        // Compares dest with the archive as Python's zipfile reads it, with holds as a further
        // check on the archive's layout.
        EXPECT_TRUE(net_test::unpackedAsZipfileReads(zip, dest, c.holds));
    }
}

TEST(UnZipAsync, HostileArchivesFailWithLittleWritten) {
    // Archives made to unpack to far more than they hold, or to hand out bytes that belong to other
    // entries: each ends in a failure, with under 1 MiB written. Those whose entries overlap are
    // refused before anything is written.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-unzip-hostile");
    // kZipRecords is placed ahead of the handmade cases' scripts.
    const std::string records = net_test::kZipRecords;

    struct HostileCase {
        const char* name;
        std::string statements, after;  // a zipfile archive and its changes, or a handmade one
        bool refusedWhole;              // nothing at all is written
    };
    // The spans touch by one byte in the patched cases: the compressed size grows by one, in both
    // headers, so that the reader takes the entry as coherent.
    const std::vector<HostileCase> cases = {
        {"forty directory records over one entry", "", records + "write(" + net_test::sharedEntryBomb() + ")",
         true},
        {"an entry inside another entry's data", "",
         records + "inner = entry('in.txt', b'inner')\n"
                   "outer = entry('out.bin', b'head' + inner[0] + b'tail')\n"
                   "write(archive([outer[0]], [record(outer[1], 0), record(inner[1], 30 + 7 + 4)]))",
         true},
        {"an entry's data reaching into the next entry's header",
         "add('a.txt', b'aaaa', False)\nadd('b.txt', b'bbbb', False)",
         "patch(b'PK\\x01\\x02', 20, (5).to_bytes(4, 'little'))\n"
         "patch(b'PK\\x03\\x04', 18, (5).to_bytes(4, 'little'))",
         true},
        {"an entry's data reaching into the central directory", "add('only.txt', b'x' * 10, False)",
         "patch(b'PK\\x01\\x02', 20, (11).to_bytes(4, 'little'))\n"
         "patch(b'PK\\x03\\x04', 18, (11).to_bytes(4, 'little'))",
         true},
        {"directory records over an entry behind other bytes", "",
         records + "write(b'stub' + " + net_test::sharedEntryBomb() + ")", true},
        {"directory records over an entry, zip64", "",
         records + "write(" + net_test::sharedEntryBomb(true) + ")", true},
        {"directory records over an entry, with a comment", "",
         records + "write(" + net_test::sharedEntryBomb(false, "b'remark'") + ")", true},
        {"directory records over an entry, zip64 with a comment", "",
         records + "write(" + net_test::sharedEntryBomb(true, "b'remark'") + ")", true},
        {"directory records over an entry, the entry count 0xffff", "",
         records + "write(" + net_test::sharedEntryBomb(false, "b''", "0xffff") + ")", true},
        // Read on past their compressed sizes, these entries are whole and right: 64 x 256 KiB.
        {"deflate streams chained through the entries after them", "", records + "write(chained_bomb())",
         false},
        {"a stored entry whose size reaches into the next entry", "", records + "write(quoting_stored())",
         false},
    };
    int n = 0;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "h" + std::to_string(++n);
        const std::string zip = tmp / (name + ".zip");
        const std::string dest = tmp / ("out/" + name);
        // Cases with empty statements build their whole archive in after.
        ASSERT_TRUE(net_test::makeZip(zip, c.statements, c.after));
        EXPECT_EQ(host.run("unZipAsync(" + quoted(zip) + ", " + quoted(dest) + ", reporter('" + name + "'))"),
                  "");
        ASSERT_TRUE(host.pumpUntil("#reports." + name + " > 0"));
        // Every hostile case ends in exactly one report, 0,0.
        EXPECT_EQ(host.eval("table.concat(reports." + name + ", ' ')"), "0,0");
        // The destination folder is made even when nothing is written into it.
        ASSERT_TRUE(fs::is_directory(dest));
        // The total written stays under 1 MiB, though the chained cases would unpack to 64 x 256
        // KiB.
        EXPECT_LT(test_support::bytesBelow(dest), 1u << 20);
        if (c.refusedWhole) {
            // Archives refused as a whole leave their folder empty.
            EXPECT_TRUE(fs::is_empty(dest));
        }
    }
}
