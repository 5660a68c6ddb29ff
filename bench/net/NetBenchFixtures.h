#pragma once

// What the transfer and unpacking benchmarks share: the 50 MB mixed archive, the 70,000-file archive,
// the archives of names that collide in libzip's name table, the archive of 1,000,000 empty entries, the
// 20 MB archives of a directory of empty extra fields and of ordinary entries, the 100 MB file behind the
// loopback HTTP server, and the program's script host with its bridge, pumped frame by frame.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "ClientKernel.h"
#include "HandmadeZip.h"
#include "HttpTestServer.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "base/Director.h"

namespace net_bench {

/// The scratch folder of the run (removed at exit).
inline const test_support::TempFolder& scratch() {
    static const test_support::TempFolder* folder = new test_support::TempFolder("velmora-net-bench");
    return *folder;
}

/// The archive `name` in the scratch folder, made by the python3 `script` (given the archive's path).
inline std::string makeArchive(const std::string& name, const std::string& script) {
    const std::string zip = scratch() / name;
    test_support::runCommand("python3 '" + scratch().write(name + ".py", script) + "' '" + zip + "'");
    return zip;
}

/// A 50 MB archive of mixed entries, made once per run by python3's zipfile: 3000 small files (text
/// and random bytes, stored and deflated) in 30 folders, and four large ones (8 MB each: random
/// stored, random deflated, text deflated, zeros deflated).
inline const std::string& mixedArchive() {
    static const std::string path = makeArchive("mixed.zip", R"(import random, sys, zipfile
random.seed(11)
z = zipfile.ZipFile(sys.argv[1], 'w')
def add(name, data, deflate):
    if name.endswith('/'):
        z.writestr(zipfile.ZipInfo(name), b'')
    else:
        z.writestr(name, data, zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED)
words = b'velmora archive entry text '
for d in range(30):
    add('d%02d/' % d, b'', False)
    for f in range(100):
        size = random.randint(500, 12000)
        text = (f % 2 == 0)
        data = (words * (size // len(words) + 1))[:size] if text else random.randbytes(size)
        add('d%02d/f%03d.%s' % (d, f, 'txt' if text else 'bin'), data, f % 3 != 0)
big = 8 * 1024 * 1024
add('large/', b'', False)
add('large/random-stored.bin', random.randbytes(big), False)
add('large/random-deflated.bin', random.randbytes(big), True)
add('large/text.txt', (words * (big // len(words) + 1))[:big], True)
add('large/zeros.bin', bytes(big), True)
z.close()
)");
    return path;
}

/// An archive of 70,000 small files (past the 65,535 entries that need zip64 records) with a comment,
/// made once per run by python3's zipfile: 70 folders of 1000 files of 20 to 500 bytes, stored and
/// deflated.
inline const std::string& manyEntryArchive() {
    static const std::string path = makeArchive("many.zip", R"(import random, sys, zipfile
random.seed(13)
z = zipfile.ZipFile(sys.argv[1], 'w')
for d in range(70):
    z.writestr(zipfile.ZipInfo('d%02d/' % d), b'')
    for f in range(1000):
        data = b'entry %d.%d ' % (d, f) * random.randint(2, 30)
        z.writestr('d%02d/f%04d.txt' % (d, f), data, zipfile.ZIP_DEFLATED if f % 2 else zipfile.ZIP_STORED)
z.comment = b'70,000 entries'
z.close()
)");
    return path;
}

/// An archive of 65,535 empty entries with names of 32 letters and digits, made once per run and per
/// form by python3's zipfile: names that all share one hash of libzip's name table ("equal"), that
/// share its low 17 bits ("low17"), or ordinary ones ("plain"); see kHashedNames.
inline std::string hashedNameArchive(const std::string& form) {
    return makeArchive("names-" + form + ".zip", "import sys, zipfile\n" +
                                                     std::string(net_test::kHashedNames) +
                                                     "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                     "for name in hashed_names(65535, '" +
                                                     form + "'):\n    z.writestr(name, b'')\nz.close()\n");
}

/// An archive of 1,000,000 empty entries with short names (zip64), made on first use by python3's
/// zipfile: about 85 MB of headers, 50 MB of them directory, over no data at all.
inline const std::string& emptyEntryArchive() {
    static const std::string path = makeArchive("empty.zip", R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
for i in range(1000000):
    z.writestr('%x' % i, b'')
z.close()
)");
    return path;
}

/// About 20 MB, nearly all directory: 300 one-byte entries whose directory records each carry 16,383
/// empty extra fields (net_test::emptyExtraFieldArchive), made on first use.
inline const std::string& extraFieldArchive() {
    static const std::string path =
        makeArchive("extra-fields.zip", "import sys\n" + std::string(net_test::kZipRecords) + "write(" +
                                            net_test::emptyExtraFieldArchive(300) + ")\n");
    return path;
}

/// An ordinary archive of about the same size as extraFieldArchive, made on first use by python3's
/// zipfile: 300 stored entries of 64 KiB of random bytes.
inline const std::string& ordinaryArchive() {
    static const std::string path = makeArchive("ordinary.zip", R"(import random, sys, zipfile
random.seed(17)
z = zipfile.ZipFile(sys.argv[1], 'w')
for i in range(300):
    z.writestr('f%05d.bin' % i, random.randbytes(65536), zipfile.ZIP_STORED)
z.close()
)");
    return path;
}

/// The loopback HTTP server, serving a 100 MB file of random bytes as /files/big.bin.
inline test_support::HttpTestServer& fileServer() {
    static test_support::HttpTestServer* server = [] {
        const std::string files = scratch() / "served";
        test_support::runCommand("mkdir -p '" + files + "' && head -c 104857600 /dev/urandom > '" + files +
                                 "/big.bin'");
        return new test_support::HttpTestServer({"", "", files});
    }();
    return *server;
}

/// Starts the file server (and makes its file); false, with a line on stderr, when it does not start.
inline bool fileServerReady() {
    if (fileServer().ok()) return true;
    std::fprintf(stderr, "the loopback HTTP server did not start\n");
    return false;
}

/// The program's Lua state and bridge, as the program runs them each frame.
class FrameHost {
public:
    FrameHost() : L(test_support::startScriptHost()) { m_kernel.init(); }

    lua_State* state() const { return L; }

    /// One frame: the bridge's pump, then the director's frame.
    void frame(float dt = 1.0f / 60.0f) {
        m_kernel.pumpMessages(dt);
        cocos2d::Director::getInstance()->mainLoop(dt);
    }

    /// Runs a Lua chunk; false (and the message on stderr) on an error.
    bool run(const std::string& chunk) {
        const std::string error = test_support::runChunk(L, chunk, "=bench");
        if (!error.empty()) std::fprintf(stderr, "Lua error: %s\n", error.c_str());
        return error.empty();
    }

    bool truth(const std::string& expression) { return test_support::evalText(L, expression) == "true"; }

    /// Frames (a millisecond apart) until the expression is true or `seconds` pass.
    bool framesUntil(const std::string& expression, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (int round = 0; round < 10000000; ++round) {
            frame();
            if (truth(expression)) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

private:
    lua_State* L;
    CClientKernel m_kernel;
};

}  // namespace net_bench
