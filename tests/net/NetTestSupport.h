#pragma once

// What the transfer and unpacking tests share: archives made at test time by python3's zipfile module,
// the process's loopback HTTP server, and Lua text literals.

#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "TempFolder.h"

namespace net_test {

/// Runs python3 with `statements` after "import zipfile, sys; z = zipfile.ZipFile(sys.argv[1], 'w')"
/// and closes the archive afterwards; helpers in scope: add(name, data, deflate=True),
/// patch(find, offset, bytes, nth=0) (rewrites bytes of the closed archive after the `nth` occurrence of
/// `find`, 0 the first; fails when there is none) and
/// relocate(record, place) (the closed archive's directory record number `record`, 0 first, then says
/// that its entry's local header stands at `place`, a function of the archive's length).
/// Answers whether python3 succeeded.
inline bool makeZip(const std::string& zipPath, const std::string& statements,
                    const std::string& after = "") {
    const test_support::TempFolder scratch("velmora-zipmaker");
    const std::string script = scratch.write("make.py", R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
def add(name, data, deflate=True):
    info = zipfile.ZipInfo(name)
    info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
    z.writestr(info, data)
def patch(find, offset, data, nth=0):
    raw = bytearray(open(sys.argv[1], 'rb').read())
    at = -1
    for _ in range(nth + 1):
        at = raw.find(find, at + 1)
    assert at >= 0, find
    raw[at + offset:at + offset + len(data)] = data
    open(sys.argv[1], 'wb').write(bytes(raw))
def relocate(record, place):
    raw = bytearray(open(sys.argv[1], 'rb').read())
    at = [i for i in range(len(raw) - 3) if raw[i:i + 4] == b'PK\x01\x02'][record]
    raw[at + 42:at + 46] = place(len(raw)).to_bytes(4, 'little')
    open(sys.argv[1], 'wb').write(bytes(raw))
)" + statements + "\nz.close()\n" + after + "\n");
    return test_support::runCommand("python3 '" + script + "' '" + zipPath + "'") == 0;
}

/// Compares the folder `dest` that `zip` was unpacked into with what python3's zipfile reads from the
/// archive, entry for entry: each folder entry is a folder, each file holds its entry's bytes, and
/// nothing else is there. A non-empty `holds` is a python expression over the archive's bytes `raw`, its
/// open ZipFile `z` and its directory records `records` (split at their signatures) that must be true:
/// that the archive really has the layout its case is about. Answers whether all of it holds (python's
/// complaint goes to the test's output).
inline bool unpackedAsZipfileReads(const std::string& zip, const std::string& dest,
                                   const std::string& holds = "") {
    const test_support::TempFolder scratch("velmora-zipcheck");
    const std::string script = scratch.write("compare.py", R"(import functools, os, struct, sys, zipfile
archive, dest = sys.argv[1], os.path.normpath(sys.argv[2])
expected = set()
with zipfile.ZipFile(archive) as z:
    if len(sys.argv) > 3:
        raw = open(archive, 'rb').read()
        records = raw[raw.find(b'PK\x01\x02'):].split(b'PK\x01\x02')[1:]
        if not eval(open(sys.argv[3]).read()):
            sys.exit('not laid out as its case says: ' + open(sys.argv[3]).read())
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
)");
    const std::string layout = holds.empty() ? "" : " '" + scratch.write("holds.py", holds) + "'";
    return test_support::runCommand("python3 '" + script + "' '" + zip + "' '" + dest + "'" + layout) == 0;
}

/// The loopback HTTP test server shared by the tests of the process (started on first use).
inline test_support::HttpTestServer& server() {
    static test_support::HttpTestServer* instance = new test_support::HttpTestServer();
    return *instance;
}

/// A download that a hostile server or a full disk must end in a failure, with libcurl's `code`. Its file
/// goes into the test's folder, where a refused URL leaves it empty, or onto the full device /dev/full.
struct HostileDownload {
    const char* name;
    std::string url, folder, file;
    int code;
};

/// The same cases for every kind of download: a page that redirects to itself, schemes other than http
/// and https (also behind a redirect), and bodies that cannot be stored. Writes "local.txt" into `tmp`,
/// which no transfer may read (the test checks that it is unchanged).
inline std::vector<HostileDownload> hostileDownloads(const test_support::TempFolder& tmp) {
    const std::string local = "file://" + tmp.write("local.txt", "not for the network");
    return {
        {"a page that redirects to itself", server().url("/loop"), tmp.path(), "loop.bin", 47},
        {"a local file", local, tmp.path(), "local.bin", 1},
        {"a redirect to a local file", server().url("/redirect?to=" + local), tmp.path(), "redirected.bin",
         1},
        {"a redirect to another scheme", server().url("/redirect?to=ftp://127.0.0.1:1/x"), tmp.path(),
         "ftp.bin", 1},
        {"a whole body into a full device", server().url("/data?size=1000"), "/dev", "full", 23},
        {"an endless body into a full device", server().url("/endless"), "/dev/", "full", 23},
    };
}

/// `text` as a Lua string literal.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace net_test
