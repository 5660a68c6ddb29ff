// downFileAsync and unZipAsync from scripts: the argument checks, and every report reaching the
// handler through the connection service's queue and the bridge, against a loopback HTTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HandmadeZip.h"
#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "BridgeScripts.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using net_test::quoted;
using net_test::server;
using test_support::HttpTestServer;
using test_support::readFile;
using test_support::TempFolder;

namespace {

constexpr test_support::Seconds kSlowWait{40.0};  // the 15-second low-speed window, on a busy machine

// Loads the helpers once: reports[name] lists "code,value" texts in order of arrival.
void loadHelpers(const test_support::TestScriptHost& host) {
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

struct DownloadCase {
    const char* name;
    std::string path;   // on the test server
    std::string final;  // the final report
    bool progress;      // whether progress reports come first
    size_t bytes;       // the file's size afterwards
};

}  // namespace

TEST(DownFileAsync, ReportsProgressAndOneFinalCode) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    ASSERT_TRUE(server().ok());
    const TempFolder tmp("velmora-down");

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
        const std::string name = "d" + std::to_string(++n);
        // Every other case names a folder with a trailing "/", and a folder that does not exist yet.
        const std::string folder = tmp / ("folder" + std::to_string(n) + "/deeper") + (n % 2 ? "/" : "");
        EXPECT_EQ(host.run("result = downFileAsync(" + quoted(server().url(c.path)) + ", 'file.bin', " +
                           quoted(folder) + ", reporter('" + name + "'))"),
                  "");
        EXPECT_TRUE(host.truth("result == true"));
        EXPECT_EQ(host.number("#reports['" + name + "']"), 0);  // never during the call
        ASSERT_TRUE(
            host.pumpUntil("finalOf('" + name + "') ~= nil and not finalOf('" + name + "'):match('^1,')"));
        EXPECT_EQ(host.eval("finalOf('" + name + "')"), c.final);
        EXPECT_TRUE(host.truth("wellFormed('" + name + "')"))
            << host.eval("table.concat(reports['" + name + "'], ' ')");
        if (!c.progress) {
            EXPECT_EQ(host.number("#reports['" + name + "']"), 1);
        }
        const std::string file = tmp / ("folder" + std::to_string(n) + "/deeper/file.bin");
        EXPECT_EQ(fs::file_size(file), c.bytes);
    }
    // The big one reports up to 100.
    EXPECT_TRUE(host.truth("reports.d1[#reports.d1 - 1] == '1,100'"));
}

TEST(DownFileAsync, FailuresEndInOneFinalReport) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    tmp.write("plain-file", "x");
    fs::create_directories(tmp / "dir/taken");

    const TempFolder certs("velmora-certs");
    ASSERT_TRUE(test_support::makeSelfSignedCertificate(certs.path()));
    HttpTestServer tls({certs / "cert.pem", certs / "key.pem", ""});
    ASSERT_TRUE(tls.ok());

    struct Failure {
        const char* name;
        std::string url, file, folder, final;
    };
    const std::vector<Failure> cases = {
        {"the folder cannot be made", server().url("/data?size=10"), "f", tmp / "plain-file/sub", "4,0"},
        {"the file cannot be opened", server().url("/data?size=10"), "taken", tmp / "dir", "5,0"},
        {"a self-signed certificate is refused", tls.url("/data?size=10"), "f", tmp / "dir", "7,60"},
        {"nobody listens", "http://127.0.0.1:1/x", "g", tmp / "dir", "7,7"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host.run("downFileAsync(" + quoted(c.url) + ", " + quoted(c.file) + ", " +
                           quoted(c.folder) + ", reporter('f'))"),
                  "");
        EXPECT_EQ(host.number("#reports.f"), 0);
        ASSERT_TRUE(host.pumpUntil("#reports.f > 0"));
        // One more frame or two: nothing else arrives.
        host.frame();
        host.frame();
        EXPECT_EQ(host.eval("table.concat(reports.f, ' ')"), c.final);
    }
    EXPECT_FALSE(fs::exists(tmp / "plain-file/sub"));
}

TEST(DownFileAsync, HostileServersAndFullDisksEndInAFailure) {
    // Each of these ran for ever, copied a local file, or reported a file that was never stored as done.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    int n = 0;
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
    EXPECT_EQ(readFile(tmp / "local.txt"), "not for the network");
}

TEST(DownFileAsync, AServerThatStopsSendingEndsTheDownload) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-down");
    EXPECT_EQ(host.run("downFileAsync(" + quoted(server().url("/trickle")) + ", 'slow.bin', " +
                       quoted(tmp.path()) + ", reporter('slow'))"),
              "");
    ASSERT_TRUE(host.pumpUntil("finalOf('slow') ~= nil and finalOf('slow'):match('^7,') ~= nil", kSlowWait));
    EXPECT_EQ(host.eval("finalOf('slow')"), "7,28");  // libcurl's time-out
    EXPECT_EQ(readFile(tmp / "slow.bin"), std::string(10, 'x'));
}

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
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_FALSE(fs::exists(tmp / "never"));
}

TEST(UnZipAsync, ReportsSuccessOrFailureToTheHandler) {
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-unzipasync");
    const std::string good = tmp / "good.zip";
    const std::string bad = tmp / "bad.zip";
    ASSERT_TRUE(net_test::makeZip(good, "add('pic/', b'')\nadd('pic/a.txt', b'alpha')"));
    ASSERT_TRUE(net_test::makeZip(bad, "add('../out.txt', b'x')"));
    tmp.write("plain-file", "x");
    const std::string bzip2 = tmp / "bzip2.zip";
    const std::string empty = tmp / "empty.zip";
    const std::string bomb = tmp / "bomb.zip";
    ASSERT_TRUE(net_test::makeZip(bzip2, "z.writestr('packed.txt', b'bzip2 ' * 100, zipfile.ZIP_BZIP2)"));
    ASSERT_TRUE(net_test::makeZip(empty, ""));
    ASSERT_TRUE(net_test::makeHandmadeZip(bomb, net_test::sharedEntryBomb()));
    // A link below the destination folder, planted before the unpacking.
    const std::string planted = tmp / "planted.zip";
    ASSERT_TRUE(net_test::makeZip(planted, "add('planted/pwned.txt', b'x')"));
    fs::create_directories(tmp / "elsewhere");
    fs::create_directories(tmp / "dest8");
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
        {"a bzip2 entry is skipped", bzip2, tmp / "dest5", "1,0"},
        {"no entries", empty, tmp / "dest6", "1,0"},
        {"overlapping entries", bomb, tmp / "dest7", "0,0"},
        {"a link below the folder", planted, tmp / "dest8", "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            host.run("result = unZipAsync(" + quoted(c.zip) + ", " + quoted(c.dest) + ", reporter('u'))"),
            "");
        EXPECT_TRUE(host.truth("result == true"));
        EXPECT_EQ(host.number("#reports.u"), 0);
        ASSERT_TRUE(host.pumpUntil("#reports.u > 0"));
        host.frame();
        EXPECT_EQ(host.eval("table.concat(reports.u, ' ')"), c.final);
    }
    EXPECT_EQ(readFile(tmp / "dest1/pic/a.txt"), "alpha");
    EXPECT_TRUE(fs::is_directory(tmp / "dest3/made"));
    EXPECT_FALSE(fs::exists(tmp / "out.txt"));
    EXPECT_TRUE(fs::is_empty(tmp / "dest5"));
    EXPECT_TRUE(fs::is_empty(tmp / "dest7"));
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));

    // Wrong counts and handlers that are not functions: nothing returned, nothing started.
    const std::string args = quoted(good) + ", " + quoted(tmp / "never");
    for (const std::string& call : {"unZipAsync(" + args + ")", "unZipAsync(" + args + ", reporter('x'), 1)",
                                    "unZipAsync(" + args + ", 'text')"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(host.number("nvals(" + call + ")"), 0);
    }
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_FALSE(fs::exists(tmp / "never"));
    EXPECT_EQ(host.number("#reports.x"), 0);
}

namespace {

// Compares an unpacked folder with what python3's zipfile reads from the archive, entry for entry:
// each folder entry is a folder, each file holds its entry's bytes, and nothing else is there.
const char kCompareWithZipfile[] = R"(import os, sys, zipfile
archive, dest = sys.argv[1], os.path.normpath(sys.argv[2])
expected = set()
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        path = os.path.normpath(os.path.join(dest, info.filename))
        if info.is_dir():
            if not os.path.isdir(path):
                sys.exit('not a folder: ' + info.filename)
        else:
            with open(path, 'rb') as f:
                if f.read() != z.read(info):
                    sys.exit('other bytes: ' + info.filename)
        while path != dest:
            expected.add(path)
            path = os.path.dirname(path)
found = set()
for root, dirs, files in os.walk(dest):
    found.update(os.path.join(root, name) for name in dirs + files)
if found - expected:
    sys.exit('not in the archive: ' + ', '.join(sorted(found - expected)[:5]))
)";

}  // namespace

TEST(UnZipAsync, ArchivesOfCommonToolsUnpackAsPythonReadsThem) {
    // zip64 archives as python3's zipfile and Info-ZIP's zip write them, with and without an archive
    // comment, and archives with bytes after their end.
    test_support::TestScriptHost& host = bridge_test::bridgeHost();
    loadHelpers(host);
    const TempFolder tmp("velmora-unzip-tools");
    const std::string compare = tmp.write("compare.py", kCompareWithZipfile);
    // What Info-ZIP's zip packs: a text, a folder with a file of random bytes, a long text and an empty
    // folder; with -fz every entry carries its sizes in zip64 fields.
    tmp.write("tree/a.txt", "alpha\n");
    tmp.write("tree/d/text.txt", std::string(100000, 't'));
    fs::create_directories(tmp / "tree/d/empty");
    ASSERT_EQ(test_support::runCommand("head -c 70000 /dev/urandom > '" + tmp / "tree/d/random.bin" + "'"),
              0);
    const auto infoZip = [&](const std::string& options) {
        return [&tmp, options](const std::string& zip) {
            return test_support::runCommand("cd '" + tmp / "tree" + "' && " + options + " '" + zip + "' .") ==
                   0;
        };
    };
    const auto python = [](const std::string& statements, const std::string& after = "") {
        return
            [statements, after](const std::string& zip) { return net_test::makeZip(zip, statements, after); };
    };
    const std::string manyEntries = "for i in range(65600):\n    z.writestr('f%05d.txt' % i, b'%d' % i)\n";
    const std::string forcedZip64 =
        "zipfile.ZIP_FILECOUNT_LIMIT = 1\nadd('a.txt', b'alpha', False)\nadd('d/', b'')\n"
        "add('d/b.txt', b'beta ' * 100)\n";
    const std::string trailing = "open(sys.argv[1], 'ab').write(b'bytes after the end')";

    struct ToolCase {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const std::vector<ToolCase> cases = {
        {"zipfile, past 65,535 entries", python(manyEntries)},
        {"zipfile, past 65,535 entries, a comment", python(manyEntries + "z.comment = b'many entries'")},
        {"zipfile, a zip64 end record forced, a comment",
         python(forcedZip64 + "z.comment = b'a zip64 end record and a comment'")},
        {"zipfile, a zip64 end record forced, bytes after the end", python(forcedZip64, trailing)},
        {"zipfile, a comment, bytes after the end",
         python("add('a.txt', b'alpha')\nz.comment = b'remark'", trailing)},
        {"zip -fz", infoZip("zip -q -r -fz")},
        {"zip -fz -z", infoZip("echo 'an Info-ZIP comment' | zip -q -r -fz -z")},
        {"zip64 sizes, a zip64 end record, a comment",
         [](const std::string& zip) {
             return net_test::makeHandmadeZip(
                 zip,
                 "laid([entry('s.bin', bytes(range(256)) * 40, False, False, True), "
                 "entry('t.txt', b'text ' * 3000, True, False, True)], True, b'handmade')");
         }},
    };
    int n = 0;
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "t" + std::to_string(++n);
        const std::string zip = tmp / (name + ".zip");
        const std::string dest = tmp / ("out/" + name);
        ASSERT_TRUE(c.make(zip));
        ASSERT_EQ(test_support::runCommand("unzip -tqq '" + zip + "'"), 0);
        EXPECT_EQ(host.run("result = unZipAsync(" + quoted(zip) + ", " + quoted(dest) + ", reporter('" +
                           name + "'))"),
                  "");
        EXPECT_TRUE(host.truth("result == true"));
        ASSERT_TRUE(host.pumpUntil("#reports." + name + " > 0", test_support::Seconds{120}));
        EXPECT_EQ(host.eval("table.concat(reports." + name + ", ' ')"), "1,0");
        EXPECT_EQ(test_support::runCommand("python3 '" + compare + "' '" + zip + "' '" + dest + "'"), 0);
    }
}
