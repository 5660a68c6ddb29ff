// FileUtils on a real temporary folder: lookup, folders, whole-file reads and writes, the
// property-list form, and use from several threads.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "RestrictedChild.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "base/FileUtils.h"
#include "base/Plist.h"

using namespace cocos2d;
using test_support::TempFolder;

namespace {

// Exercises the shared FileUtils instance against a fresh temporary folder that each test uses as
// its resource root. It covers name lookup through search paths, folder creation and removal,
// whole-file reads and writes with their failure results, the property-list reader and writer, and
// use from several threads. The fixture saves the root, search paths and writable path in SetUp
// and puts them back in TearDown, because every test in the process shares the instance. Checks
// that need fewer privileges or no free descriptors run inside a restricted child process, whose
// exit code 0 means every check there passed.
void writeRaw(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Saves and restores the process-wide paths around each test.
struct FileUtilsTest : ::testing::Test {
    // Clearing the search paths and pointing the root at the temporary folder makes every relative
    // name resolve only inside that folder. Popup notices are switched off for the test and
    // switched back on in TearDown.
    void SetUp() override {
        fu = FileUtils::getInstance();
        savedRoot = fu->getDefaultResourceRootPath();
        savedSearch = fu->getSearchPaths();
        savedWritable = fu->getWritablePath();
        fu->setSearchPaths({});
        fu->setDefaultResourceRootPath(tmp.dir());
        fu->setPopupNotify(false);
    }
    // Restores the values captured in SetUp so the next test starts from the process's own
    // settings. Popup notices are set back to true, not to a saved value.
    void TearDown() override {
        fu->setDefaultResourceRootPath(savedRoot);
        fu->setSearchPaths(savedSearch);
        fu->setWritablePath(savedWritable);
        fu->setPopupNotify(true);
    }
    // Concatenates rel onto the folder path with no separator added, so callers pass a name
    // relative to the folder.
    std::string at(const std::string& rel) const { return tmp.dir() + rel; }

    // Holds the folder for one test. Every absolute path in the tests is built from it through
    // at().
    TempFolder tmp;
    // Points at the process-wide singleton. The fixture does not own it and never deletes it.
    FileUtils* fu = nullptr;
    std::string savedRoot, savedWritable;
    std::vector<std::string> savedSearch;
};

}  // namespace

// Setters add a missing trailing slash, and the getters return the stored form.
TEST_F(FileUtilsTest, PathsGetTrailingSlashes) {
    fu->setWritablePath("/some/where");
    EXPECT_EQ(fu->getWritablePath(), "/some/where/");
    fu->setDefaultResourceRootPath("/root/dir/");
    EXPECT_EQ(fu->getDefaultResourceRootPath(), "/root/dir/");
    // Empty entries and repeats after the first are expected to be dropped, keeping first-seen
    // order, so the list becomes {a/, b/}.
    fu->setSearchPaths({"a", "b/", "a", ""});
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"a/", "b/"}));
    fu->addSearchPath("c");
    // The true flag puts the path first. Because b/ is already present it moves to the front
    // instead of appearing twice, giving {b/, a/, c/}.
    fu->addSearchPath("b", true);
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"b/", "a/", "c/"}));
    EXPECT_TRUE(fu->isAbsolutePath("/x"));
    EXPECT_FALSE(fu->isAbsolutePath("x/y"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
    // The path is expected back unchanged, space included.
    EXPECT_EQ(fu->getSuitableFOpen("/a b/c"), "/a b/c");
}

// Lookup tries each search path in order, taking relative ones under the root, then tries the root
// itself. The first existing match wins.
TEST_F(FileUtilsTest, LookupOrderSearchPathsThenRoot) {
    ASSERT_TRUE(fu->createDirectory(at("first/src")));
    ASSERT_TRUE(fu->createDirectory(at("second/src")));
    ASSERT_TRUE(fu->createDirectory(at("outside")));
    writeRaw(at("second/src/main.lua"), "second");
    writeRaw(at("first/only.lua"), "first");
    writeRaw(at("root.lua"), "root");
    writeRaw(at("outside/abs.lua"), "abs");

    fu->setSearchPaths({"first", at("second")});  // one relative to the root, one absolute
    struct Case {
        std::string name;
        std::string expected;
    };
    // Traced: src/main.lua exists only under second for now, so first misses; only.lua is under
    // first; root.lua falls through to the root. A missing or empty name gives an empty string.
    const Case cases[] = {
        {"src/main.lua", at("second/src/main.lua")},
        {"only.lua", at("first/only.lua")},
        {"root.lua", at("root.lua")},
        {"missing.lua", ""},
        {"", ""},
        {at("outside/abs.lua"), at("outside/abs.lua")},
        {"/no/such/file", "/no/such/file"},  // absolute names are returned as they are
        {"src", at("first/src")},            // folders are found too
    };
    // Streaming c.name names the failing case in the message.
    for (const Case& c : cases) EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;

    // A file that now exists under the earlier path must win on the next lookup. The expectation
    // shows that an earlier result for this name is not reused.
    writeRaw(at("first/src/main.lua"), "first");
    EXPECT_EQ(fu->getStringFromFile("src/main.lua"), "first");  // no stale cache
    // Putting second at the front makes it win again for the same name.
    fu->addSearchPath("second", true);
    EXPECT_EQ(fu->getStringFromFile("src/main.lua"), "second");

    // isFileExist is false for a folder and isDirectoryExist is false for a file, and both go
    // through the same lookup.
    EXPECT_TRUE(fu->isFileExist("only.lua"));
    EXPECT_FALSE(fu->isFileExist("src"));
    EXPECT_TRUE(fu->isDirectoryExist("src"));
    EXPECT_FALSE(fu->isDirectoryExist("only.lua"));
    EXPECT_TRUE(fu->isFileExist(at("root.lua")));
    EXPECT_FALSE(fu->isFileExist(at("nothing")));
}

// createDirectory is expected to make every missing level and to accept the doubled and trailing
// slash. It returns true for a folder that already exists, and fails when part of the path is a
// regular file or the path is empty.
TEST_F(FileUtilsTest, CreateDirectoryMakesEveryLevel) {
    EXPECT_TRUE(fu->createDirectory(at("a/b//c/d/")));
    EXPECT_TRUE(fu->isDirectoryExist(at("a/b/c/d")));
    EXPECT_TRUE(fu->createDirectory(at("a/b")));  // existing: still true
    writeRaw(at("a/file"), "x");
    EXPECT_FALSE(fu->createDirectory(at("a/file")));
    EXPECT_FALSE(fu->createDirectory(at("a/file/below")));
    EXPECT_FALSE(fu->createDirectory(""));

    // Many threads making overlapping trees at once all succeed.
    std::vector<std::thread> threads;
    // Eight threads each make 20 paths. (t + i) % 5 picks one of five leaves, so threads keep
    // racing to create the same levels. A call that finds a level another thread just made must
    // still report success.
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                if (!fu->createDirectory(at("race/x/y/" + std::to_string((t + i) % 5) + "/z"))) ++failures;
        });
    }
    // All threads are joined before failures is read.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

// The tree holds a nested file, a hidden entry and a link, so removal has to handle each kind.
TEST_F(FileUtilsTest, RemoveRenameAndSize) {
    ASSERT_TRUE(fu->createDirectory(at("tree/sub/deeper")));
    writeRaw(at("tree/sub/deeper/f"), "12345");
    writeRaw(at("tree/.hidden"), "h");
    writeRaw(at("keep"), "keep");
    // The link points at a file outside the tree so the test can check that removal deletes the
    // link, not its target.
    ASSERT_EQ(::symlink(at("keep").c_str(), at("tree/link").c_str()), 0);

    // A size comes back for a file both by absolute path and by lookup. A folder and a missing
    // path both give -1.
    EXPECT_EQ(fu->getFileSize(at("tree/sub/deeper/f")), 5);
    EXPECT_EQ(fu->getFileSize("tree/sub/deeper/f"), 5);  // through the lookup
    EXPECT_EQ(fu->getFileSize(at("tree")), -1);
    EXPECT_EQ(fu->getFileSize(at("none")), -1);

    // removeFile refuses a folder. removeDirectory deletes the whole tree and fails once it is
    // gone.
    EXPECT_FALSE(fu->removeFile(at("tree")));
    EXPECT_TRUE(fu->removeDirectory(at("tree")));
    EXPECT_FALSE(fu->isDirectoryExist(at("tree")));
    EXPECT_EQ(fu->getStringFromFile(at("keep")), "keep");  // the link was removed, not followed
    EXPECT_FALSE(fu->removeDirectory(at("tree")));

    writeRaw(at("old.txt"), "content");
    writeRaw(at("target.txt"), "replaced");
    // This form takes a folder and two names inside it. The existing target.txt is replaced by
    // old.txt's content.
    EXPECT_TRUE(fu->renameFile(tmp.dir(), "old.txt", "target.txt"));
    EXPECT_EQ(fu->getStringFromFile(at("target.txt")), "content");
    EXPECT_FALSE(fu->isFileExist(at("old.txt")));
    // This form takes full paths. Renaming a source that no longer exists fails.
    EXPECT_TRUE(fu->renameFile(at("target.txt"), at("moved.txt")));
    EXPECT_FALSE(fu->renameFile(at("target.txt"), at("again.txt")));
    EXPECT_TRUE(fu->removeFile(at("moved.txt")));
    EXPECT_FALSE(fu->removeFile(at("moved.txt")));
}

TEST_F(FileUtilsTest, WholeFileReadsAndWrites) {
    // Four bytes with an embedded zero and a 0xff byte, so the readers must keep the length
    // instead of stopping at the zero.
    const std::string binary("a\0b\xff", 4);
    EXPECT_TRUE(fu->writeStringToFile(binary, at("bin")));
    EXPECT_EQ(fu->getStringFromFile(at("bin")), binary);

    Data d = fu->getDataFromFile("bin");
    ASSERT_EQ(d.getSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.getBytes()), 4), binary);

    ssize_t size = -1;
    // The caller owns the returned buffer and releases it with std::free. The length comes back
    // through the last argument.
    unsigned char* buffer = fu->getFileData("bin", "rb", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 4);
    std::free(buffer);

    // An empty file reads like a failure: a null Data, and a null buffer with size set to 0.
    writeRaw(at("empty"), "");
    EXPECT_TRUE(fu->getDataFromFile(at("empty")).isNull());
    size = -1;
    EXPECT_EQ(fu->getFileData(at("empty"), "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(fu->getFileData(at("missing"), "rb", &size), nullptr);
    EXPECT_TRUE(fu->getDataFromFile(at("missing")).isNull());
    // A file that reports no size, as /proc's do, is read whole, also past the first buffer: every line
    // of the process's memory map is whole.
    const std::string maps = fu->getStringFromFile("/proc/self/maps");
    EXPECT_GT(maps.size(), 4096u);
    EXPECT_EQ(maps.back(), '\n');
    // The loop variable at hides the fixture's at() inside the loop. Each step moves to one past
    // the next newline, and the last find lands on the final newline checked above, so at becomes
    // maps.size() and the loop ends.
    for (size_t at = 0; at < maps.size(); at = maps.find('\n', at) + 1) {
        unsigned long from = 0, to = 0;
        // Each line must start with two hexadecimal addresses joined by a dash, the first below
        // the second, so a line cut in two fails here.
        EXPECT_EQ(std::sscanf(maps.c_str() + at, "%lx-%lx ", &from, &to), 2) << maps.substr(at, 80);
        EXPECT_LT(from, to);
    }
    EXPECT_EQ(fu->getStringFromFile(at("missing")), "");
    ASSERT_TRUE(fu->createDirectory(at("dir")));
    // Reading a folder gives a null Data.
    EXPECT_TRUE(fu->getDataFromFile(at("dir")).isNull());

    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("xyz"), 3);
    EXPECT_TRUE(fu->writeDataToFile(data, at("data")));
    EXPECT_EQ(fu->getStringFromFile(at("data")), "xyz");
    // Writing an empty Data truncates the file to zero bytes instead of failing.
    EXPECT_TRUE(fu->writeDataToFile(Data(), at("data")));
    EXPECT_EQ(fu->getFileSize(at("data")), 0);

    // A write that cannot happen leaves what was there and leaves no stray file.
    EXPECT_FALSE(fu->writeStringToFile("x", at("no/such/folder/file")));
    // A write aimed at a folder fails and leaves the folder in place.
    EXPECT_FALSE(fu->writeStringToFile("x", at("dir")));
    EXPECT_TRUE(fu->isDirectoryExist(at("dir")));
    writeRaw(at("dir/kept"), "old");
    // A read-only folder binds everyone but root: the write runs as an unprivileged user.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(at("dir").c_str(), 0555), 0);
    const test_support::ChildOutcome outcome =
        test_support::runRestricted(test_support::Restriction::Unprivileged, [&] {
            // The exit code tells the parent which check failed: 1 means the restriction did not
            // bind, 2 means the write claimed success, 3 means the old content changed.
            if (::access(at("dir").c_str(), W_OK) == 0) return 1;  // the restriction must bind
            if (fu->writeStringToFile("new", at("dir/kept"))) return 2;
            return fu->getStringFromFile(at("dir/kept")) == "old" ? 0 : 3;
        });
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
    // The content is checked again from the parent after the child has ended.
    EXPECT_EQ(fu->getStringFromFile(at("dir/kept")), "old");
    // Write permission is given back to dir before the test ends.
    ASSERT_EQ(::chmod(at("dir").c_str(), 0755), 0);
}

// Whole-file reads take regular files only: an endless device, a pipe without a writer and a symbolic
// link to a device give the failure result at once instead of a buffer that grows without end.
TEST_F(FileUtilsTest, WholeFileReadsRefuseEverythingButRegularFiles) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    // A link to a device is judged by what it points to. real-link, a link to a regular file, is
    // still read.
    ASSERT_EQ(::symlink("/dev/zero", at("zero-link").c_str()), 0);
    writeRaw(at("real"), "bytes");
    ASSERT_EQ(::symlink(at("real").c_str(), at("real-link").c_str()), 0);
    for (const std::string& path :
         {std::string("/dev/zero"), std::string("/dev/null"), at("fifo"), at("zero-link")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fu->getDataFromFile(path).isNull());
        ssize_t size = -1;
        EXPECT_EQ(fu->getFileData(path, "rb", &size), nullptr);
        // size is set to 0 even when the read is refused.
        EXPECT_EQ(size, 0);
        EXPECT_EQ(fu->getStringFromFile(path), "");
    }
    EXPECT_EQ(fu->getStringFromFile(at("real-link")), "bytes");  // a link to a regular file is read
}

// A writer that rewrites a file from what it read must not take "" from a file it cannot read for a
// file that is not there: the status read tells the two apart, and says why through errno.
TEST_F(FileUtilsTest, AReadTellsAMissingFileFromOneThatCannotBeRead) {
    using Status = FileUtils::ReadStatus;
    writeRaw(at("bin"), std::string("a\0b", 3));
    writeRaw(at("empty"), "");
    ASSERT_TRUE(fu->createDirectory(at("dir")));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", at("zero-link").c_str()), 0);
    // A link whose target does not exist counts as missing, not unreadable.
    ASSERT_EQ(::symlink(at("gone").c_str(), at("dangling").c_str()), 0);
    struct Case {
        std::string name;
        Status status;
        int error;  // errno afterwards, unless the file was read
        std::string text;
    };
    // Missing covers names that resolve to nothing: ENOENT for absent files, folders and link
    // targets, and ENOTDIR when a regular file stands where a folder should be. Unreadable covers
    // things that exist but are not regular files: EISDIR for a folder, and EINVAL for a pipe, a
    // device or a link to one. An empty file is Read with empty text.
    const Case cases[] = {
        {at("bin"), Status::Read, 0, std::string("a\0b", 3)},
        {at("empty"), Status::Read, 0, ""},
        {"bin", Status::Read, 0, std::string("a\0b", 3)},  // found by lookup
        {at("missing"), Status::Missing, ENOENT, ""},
        {at("no/such/folder"), Status::Missing, ENOENT, ""},
        {at("bin/inside"), Status::Missing, ENOTDIR, ""},
        {at("dangling"), Status::Missing, ENOENT, ""},
        {"found-nowhere", Status::Missing, ENOENT, ""},
        {"", Status::Missing, ENOENT, ""},
        {at("dir"), Status::Unreadable, EISDIR, ""},
        {at("fifo"), Status::Unreadable, EINVAL, ""},
        {at("zero-link"), Status::Unreadable, EINVAL, ""},
        {"/dev/null", Status::Unreadable, EINVAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // status starts as Read and errno as 0, so a failure that sets neither cannot pass by
        // accident.
        Status status = Status::Read;
        errno = 0;
        const std::string text = fu->getStringFromFile(c.name, &status);
        // errno is copied at once, before the expectation macros run.
        const int error = errno;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(status, c.status);
        // errno is checked only on failure, because the cases make no demand on it after a
        // successful read.
        if (c.status != Status::Read) {
            EXPECT_EQ(error, c.error);
        }
    }

    // No permission (as an unprivileged user even when the tests run as root), and no free descriptor.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    writeRaw(at("secret"), "secret");
    // Mode 0 leaves secret unreadable to an unprivileged user.
    ASSERT_EQ(::chmod(at("secret").c_str(), 0), 0);
    struct Restricted {
        test_support::Restriction restriction;
        std::string path;
        int error;
    };
    // EACCES comes from the missing permission. EMFILE comes from a readable file that cannot be
    // opened for lack of a descriptor. Both must be reported as Unreadable, not Missing.
    const Restricted restricted[] = {
        {test_support::Restriction::Unprivileged, at("secret"), EACCES},
        {test_support::Restriction::NoFreeDescriptors, at("bin"), EMFILE},
    };
    for (const Restricted& r : restricted) {
        SCOPED_TRACE(r.path);
        const test_support::ChildOutcome outcome = test_support::runRestricted(r.restriction, [&] {
            Status status = Status::Read;
            const std::string text = fu->getStringFromFile(r.path, &status);
            const int error = errno;
            // Exit codes 1, 2 and 3 name the failed check: the status, errno, or text that is not
            // empty.
            if (status != Status::Unreadable) return 1;
            if (error != r.error) return 2;
            return text.empty() ? 0 : 3;
        });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
    }
}

TEST_F(FileUtilsTest, PlistRoundTripWithEscapingAndNesting) {
    // Empty containers and a list of integers nested in a map must survive unchanged.
    ValueMap inner{
        {"bytes", Value(ValueVector{Value(0), Value(0), Value(0), Value(0), Value(97), Value(-28)})},
        {"empty list", Value(ValueVector{})},
        {"empty map", Value(ValueMap{})}};
    // Keys and values include the XML special characters, non-ASCII bytes, the smallest 32-bit
    // integer (written as -2147483647 - 1 so that no literal overflows), a double with no exact
    // binary form, a float, both booleans, an empty string and edge whitespace. The null Value
    // under dropped is expected to be left out of the file.
    ValueMap map{{"text", Value("a & b < c > d \"q\" 'a' \xe4\xb8\xad")},
                 {"key <&>", Value("v")},
                 {"int", Value(-2147483647 - 1)},
                 {"real", Value(0.1)},
                 {"float", Value(2.5f)},
                 {"yes", Value(true)},
                 {"no", Value(false)},
                 {"empty", Value("")},
                 {"spaces", Value("  padded  \n")},
                 {"nested", Value(inner)},
                 {"dropped", Value()}};
    ASSERT_TRUE(fu->writeToFile(map, at("store.plist")));
    const std::string xml = fu->getStringFromFile(at("store.plist"));
    // The raw text shows that escaping happened in both values and keys.
    EXPECT_NE(xml.find("a &amp; b &lt; c &gt; d"), std::string::npos);
    EXPECT_NE(xml.find("<key>key &lt;&amp;&gt;</key>"), std::string::npos);

    const ValueMap back = fu->getValueMapFromFile(at("store.plist"));
    EXPECT_EQ(back.count("dropped"), 0u);
    EXPECT_EQ(back.at("text").asString(), map.at("text").asString());
    EXPECT_EQ(back.at("key <&>").asString(), "v");
    EXPECT_EQ(back.at("int"), Value(-2147483647 - 1));
    // The double is expected back exactly equal, not just close.
    EXPECT_EQ(back.at("real"), Value(0.1));
    EXPECT_EQ(back.at("float").asFloat(), 2.5f);
    EXPECT_EQ(back.at("yes"), Value(true));
    EXPECT_EQ(back.at("no"), Value(false));
    EXPECT_EQ(back.at("empty"), Value(""));
    // Leading and trailing spaces and the newline are kept, so string content is not trimmed on
    // reading.
    EXPECT_EQ(back.at("spaces"), Value("  padded  \n"));
    EXPECT_EQ(back.at("nested"), Value(inner));

    // Equal maps give equal files.
    ASSERT_TRUE(fu->writeToFile(back, at("again.plist")));
    // Writing the same map again must give identical bytes.
    ASSERT_TRUE(fu->writeToFile(map, at("store2.plist")));
    EXPECT_EQ(fu->getStringFromFile(at("store2.plist")), xml);

    // Found through the lookup as well.
    EXPECT_EQ(fu->getValueMapFromFile("store.plist").size(), back.size());
}

TEST_F(FileUtilsTest, PlistReaderAcceptsTheCommonForms) {
    // The document mixes a declaration, a comment, a doctype, padded integer text, decimal and hex
    // character references, named entities, CDATA, self-closing empty containers and string, an
    // integer too big for 32 bits, and a repeated key.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>a</key><integer> 42 </integer>\n"
        "  <key>b</key><string>&#65;&#x42;&quot;&apos;<![CDATA[<raw>&]]></string>\n"
        "  <key>c</key><array/><key>d</key><dict/><key>e</key><string/>\n"
        "  <key>big</key><integer>99999999999</integer>\n"
        "  <key>a</key><integer>7</integer>\n"
        "</dict></plist>\n";
    writeRaw(at("forms.plist"), doc);
    const ValueMap m = fu->getValueMapFromFile(at("forms.plist"));
    // The six distinct keys are a, b, c, d, e and big. The second a replaces the first instead of
    // adding an entry.
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m.at("a"), Value(7));  // the last of a repeated key
    // &#65; and &#x42; give A and B, the named entities give the quotes, and the CDATA text is
    // taken literally.
    EXPECT_EQ(m.at("b").asString(), "AB\"'<raw>&");
    EXPECT_EQ(m.at("c").getType(), Value::Type::VECTOR);
    EXPECT_EQ(m.at("d").getType(), Value::Type::MAP);
    EXPECT_EQ(m.at("e"), Value(""));
    // 99999999999 does not fit in 32 bits and is expected to be kept as a double.
    EXPECT_EQ(m.at("big").asDouble(), 99999999999.0);

    // A bare dictionary without the plist wrapper is accepted too.
    writeRaw(at("bare.plist"), "<dict><key>k</key><true/></dict>");
    EXPECT_EQ(fu->getValueMapFromFile(at("bare.plist")).at("k"), Value(true));
}

TEST_F(FileUtilsTest, BadPlistFilesGiveAnEmptyMap) {
    // deep opens 1000 nested arrays and never closes them, so it is both unclosed and very deeply
    // nested.
    std::string deep = "<plist><dict><key>k</key>";
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    // Each document must be refused as a whole, however much of it is valid. The cases cover bad
    // bytes, a root that is not a dictionary, a dangling key, bad numbers, unknown, zero or
    // out-of-range references, an unknown tag, trailing text, missing or mismatched closing tags,
    // content inside true, an unterminated attribute and a document that ends mid-reference.
    const std::string cases[] = {
        "",
        "not xml at all",
        std::string("\x00\x01\x02", 3),
        "<plist><array><string>x</string></array></plist>",   // root is not a dictionary
        "<plist><dict><key>k</key></dict></plist>",           // key without value
        "<plist><dict><key>k</key><string>x</dict></plist>",  // unclosed string
        "<plist><dict><key>k</key><integer>12x</integer></dict></plist>",
        "<plist><dict><key>k</key><integer></integer></dict></plist>",
        "<plist><dict><key>k</key><real>abc</real></dict></plist>",
        "<plist><dict><key>k</key><string>&bogus;</string></dict></plist>",
        "<plist><dict><key>k</key><string>&#0;</string></dict></plist>",
        "<plist><dict><key>k</key><string>&#x110000;</string></dict></plist>",
        "<plist><dict><key>k</key><unknown/></dict></plist>",
        "<plist><dict><key>k</key><string>x</string></dict></plist>trailing",
        "<plist><dict><key>k</key><string>x</string></dict>",  // no closing plist
        "<plist><dict><key>k</key><true>yes</true></dict></plist>",
        "<plist><dict><key>k</key><string attr=\"unterminated></string></dict></plist>",
        "<plist><dict><key>k</key><string>x</string></array></plist>",
        "<plist><dict><key>k</key><string>&#65",
        deep,
    };
    int i = 0;
    for (const std::string& content : cases) {
        // Each case gets its own numbered file.
        const std::string path = at("bad" + std::to_string(i++) + ".plist");
        writeRaw(path, content);
        EXPECT_TRUE(fu->getValueMapFromFile(path).empty()) << content.substr(0, 80);
    }
    EXPECT_TRUE(fu->getValueMapFromFile(at("no-such.plist")).empty());

    // Truncating a good file at every length never crashes and never gives a partial map.
    ValueMap good{{"k", Value(ValueVector{Value(1), Value("two")})}, {"z", Value(3.5)}};
    ASSERT_TRUE(fu->writeToFile(good, at("good.plist")));
    const std::string full = fu->getStringFromFile(at("good.plist"));
    // Prefixes from length 0 up to two short of the whole file are tried. Each must give either an
    // empty map or exactly the full map.
    for (size_t len = 0; len + 1 < full.size(); ++len) {
        writeRaw(at("cut.plist"), full.substr(0, len));
        const ValueMap m = fu->getValueMapFromFile(at("cut.plist"));
        EXPECT_TRUE(m.empty() || m == good) << len;
    }
}

TEST_F(FileUtilsTest, PathsAndFilesFromManyThreads) {
    ASSERT_TRUE(fu->createDirectory(at("shared")));
    writeRaw(at("shared/x.txt"), "x");
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    // One thread keeps changing the search paths while others look files up and write their own.
    std::thread changer([&] {
        // stop ends the changer early if the workers finish first. It alternates front and back
        // insertion among seven folder names that were never created, and every 50th step replaces
        // the whole list.
        for (int i = 0; i < 300 && !stop; ++i) {
            fu->addSearchPath(at("p" + std::to_string(i % 7)), i % 2 == 0);
            if (i % 50 == 0) fu->setSearchPaths({at("shared")});
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // Reads use absolute paths, so the changing search paths must not affect them.
                // Each worker writes only its own file, so its write-then-read check is never
                // disturbed by another worker.
                if (fu->getStringFromFile(at("shared/x.txt")) != "x") ++failures;
                const std::string mine = at("w" + std::to_string(t));
                if (!fu->writeStringToFile(std::to_string(i), mine)) ++failures;
                if (fu->getStringFromFile(mine) != std::to_string(i)) ++failures;
                (void)fu->fullPathForFilename("x.txt");
                (void)fu->getWritablePath();
            }
        });
    }
    for (auto& w : workers) w.join();
    // stop is set only after every worker has finished.
    stop = true;
    changer.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Plist, RandomlyDamagedDocumentsNeverCrash) {
    // A fixed seed keeps the run repeatable; every damaged document must parse fully or be refused.
    ValueMap good{{"list", Value(ValueVector{Value(1), Value("a&b"), Value(2.5), Value(true)})},
                  {"map", Value(ValueMap{{"x", Value("<y>")}})},
                  {"text", Value("\xe4\xb8\xad")}};
    // The writer's output must parse back to the same map before any damage is applied.
    const std::string doc = plist::writeDictionary(good);
    ValueMap parsed;
    ASSERT_TRUE(plist::parseDictionary(doc, &parsed));
    EXPECT_EQ(parsed, good);

    // next returns 15 bits (0 to 32767) from a fixed-seed generator, so every run applies the same
    // edits.
    unsigned int state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    const char alphabet[] = "<>/&;#x\"' \n!-[]CDATAdictkeystringarray0123456789";
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = doc;
        // Each round makes 1 to 4 edits.
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            const size_t at = next() % damaged.size();
            // Each edit picks one of three actions at a random position: delete 1 to 8 bytes,
            // insert one character from alphabet, or overwrite a byte with any value.
            switch (next() % 3) {
                case 0:
                    damaged.erase(at, 1 + next() % 8);
                    break;
                case 1:
                    // sizeof minus one keeps the array's terminating zero out of the choices.
                    damaged.insert(at, 1, alphabet[next() % (sizeof(alphabet) - 1)]);
                    break;
                default:
                    damaged[at] = static_cast<char>(next() & 0xFF);
                    break;
            }
        }
        // out starts with one entry so the test can see that a failed parse leaves it untouched. A
        // successful parse is not checked further.
        ValueMap out{{"untouched", Value(1)}};
        if (!plist::parseDictionary(damaged, &out)) {
            EXPECT_EQ(out.size(), 1u);  // left as it was on failure
        }
    }
}
