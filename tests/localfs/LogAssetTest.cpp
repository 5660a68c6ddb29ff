// The log writer with its real worker thread, real files, and a clock seam that places records in chosen
// minutes. Files are checked by parsing them with a JSON parser. Also run under the thread sanitizer:
// init while the worker writes, and many records from two threads.
#include <dirent.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "CalendarTime.h"
#include "LogAsset.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Every wait for the worker to go idle gives up after this many seconds, so a stuck worker fails
// the test instead of hanging it.
constexpr double kDeadlineSeconds = 10;

// The clock the worker reads: a fixed local time that the test sets, and a gate that can hold the worker
// inside its clock reading so that a test can queue behind it.
struct TestClock {
    std::mutex mutex;
    std::condition_variable changed;
    std::tm now{};
    // While true, a call to read() blocks until hold(false) or until ten seconds pass.
    bool held = false;
    bool waiting = false;  // the worker is inside a held reading

    // Sets waiting and wakes waitUntilWorkerHeld before blocking, so the test knows the worker is
    // inside the reading. The ten-second bound keeps a forgotten hold from stalling the worker for
    // good. The time returned is the one last set, read under the mutex.
    static std::tm read() {
        TestClock& c = instance();
        std::unique_lock<std::mutex> lock(c.mutex);
        c.waiting = true;
        c.changed.notify_all();
        c.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !c.held; });
        c.waiting = false;
        return c.now;
    }
    // One function-local instance is shared by the test thread and the worker, because read is
    // handed to the log as a plain function with no object of its own.
    static TestClock& instance() {
        static TestClock clock;
        return clock;
    }
    void set(int year, int month, int day, int hour, int minute, int second) {
        std::lock_guard<std::mutex> lock(mutex);
        now = test_support::calendarTime(year, month, day, hour, minute, second);
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        held = on;
        changed.notify_all();
    }
    // Returns false if the worker has not entered read() within ten seconds, so a test that queues
    // behind the held worker can stop instead of racing it.
    bool waitUntilWorkerHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting; });
    }
};

class LogAssetTest : public ::testing::Test {
protected:
    // The clock is set and installed before init, so the first record of every test goes to the
    // 2021-08-15/09-03 folder, in the compact layout with logging on.
    void SetUp() override {
        clock().set(2021, 8, 15, 9, 3, 7);
        log->setLocalClock(&TestClock::read);
        log->init(folder.path(), true, false);
    }
    // The hold is released first so that a worker blocked in read() can finish before waitForIdle.
    // Turning logging off and dropping the clock keeps the shared singleton from carrying this
    // test's folder or time into the next test.
    void TearDown() override {
        clock().hold(false);
        EXPECT_TRUE(log->waitForIdle(kDeadlineSeconds));
        log->init("", false, false);
        log->setLocalClock(nullptr);
    }
    static TestClock& clock() { return TestClock::instance(); }

    // The parsed data.log of a minute folder ("2021-08-15/09-03").
    rapidjson::Document logOf(const std::string& minute) {
        // The file is read from log/<minute>/data.log below this test's folder.
        const std::string content = test_support::readFile(folder / ("log/" + minute + "/data.log"));
        rapidjson::Document document;
        document.Parse(content.data(), content.size());
        EXPECT_FALSE(document.HasParseError()) << minute << ": " << content;
        return document;
    }

    // The writer is one instance shared by every test in the process; only TearDown returns it to
    // a neutral state.
    LogAsset* log = LogAsset::getInstance();
    TempFolder folder{"velmora-log"};
};

TEST_F(LogAssetTest, RecordsLandInTheMinuteFolderInCallOrder) {
    // Text that parses as JSON keeps its value, other text becomes a string, the empty text
    // becomes "", and the timestamped record is wrapped with the clock's time.
    log->logData("123", false);
    log->logData("abc", false);
    log->logData("", false);
    log->logData("{\"a\":[1,2]}", false);
    log->logData("abc", true);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_EQ(test_support::readFile(folder / "log/2021-08-15/09-03/data.log"),
              "[123,\"abc\",\"\",{\"a\":[1,2]},{\"logtime\":\"2021/08/15 09:03:07\",\"logdata\":\"abc\"}]");
    EXPECT_EQ(LogAsset::getInstance(), log);
}

TEST_F(LogAssetTest, AMinuteBoundaryStartsANewFile) {
    clock().set(2021, 12, 31, 23, 59, 59);
    log->logData("first", false);
    // The worker reads the clock when it writes, so waiting here makes sure "first" is stamped
    // 23:59:59 before the clock moves to the next year.
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    // Minute, hour, day, month and year all change at once, and each appears in the folder name.
    clock().set(2022, 1, 1, 0, 0, 0);
    log->logData("second", true);
    log->logData("third", false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));

    const rapidjson::Document before = logOf("2021-12-31/23-59");
    ASSERT_TRUE(before.IsArray());
    ASSERT_EQ(before.Size(), 1u);
    EXPECT_STREQ(before[0].GetString(), "first");
    const rapidjson::Document after = logOf("2022-01-01/00-00");
    ASSERT_TRUE(after.IsArray());
    ASSERT_EQ(after.Size(), 2u);
    EXPECT_STREQ(after[0]["logtime"].GetString(), "2022/01/01 00:00:00");
    EXPECT_STREQ(after[0]["logdata"].GetString(), "second");
    EXPECT_STREQ(after[1].GetString(), "third");
}

TEST_F(LogAssetTest, NothingIsWrittenWhileLoggingIsOffButQueuedRecordsStillAre) {
    log->init(folder.path(), false, false);
    log->logData("dropped", false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_FALSE(fs::exists(folder / "log"));

    log->init(folder.path(), true, false);
    // The worker is held inside its clock reading while handling "queued before off", so "also
    // queued" is queued behind it before logging is turned off. Both are still written; only
    // "dropped too", logged after the switch, is lost.
    clock().hold(true);
    log->logData("queued before off", false);
    ASSERT_TRUE(clock().waitUntilWorkerHeld());
    log->logData("also queued", false);
    log->init(folder.path(), false, false);
    log->logData("dropped too", false);
    clock().hold(false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_EQ(test_support::readFile(folder / "log/2021-08-15/09-03/data.log"),
              "[\"queued before off\",\"also queued\"]");
}

TEST_F(LogAssetTest, UnusableFilesAreBackedUpByteForByte) {
    struct Case {
        std::string content;
        bool backedUp;
    };
    // A content that is not an array is copied unchanged to data.log.bak and replaced. An empty
    // file is replaced without a backup.
    const Case cases[] = {
        {"{\"not\": \"an array\"}", true},
        {"\x01\x02 not json \xFF", true},
        {"", false},
        {"\"text\"", true},
    };
    const std::string path = folder / "log/2021-08-15/09-03/data.log";
    for (const Case& c : cases) {
        // The previous case's backup is removed, so a stale copy cannot pass for this case's.
        fs::remove(path + ".bak");
        test_support::writeFile(path, c.content);
        log->logData("new", false);
        ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
        EXPECT_EQ(test_support::readFile(path), "[\"new\"]");
        if (c.backedUp) {
            EXPECT_EQ(test_support::readFile(path + ".bak"), c.content);
        } else {
            EXPECT_FALSE(fs::exists(path + ".bak"));
        }
    }
    // A usable file is extended, and the backup stays as it was.
    test_support::writeFile(path + ".bak", "older");
    log->logData("more", false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_EQ(test_support::readFile(path), "[\"new\",\"more\"]");
    EXPECT_EQ(test_support::readFile(path + ".bak"), "older");
}

// What cannot be read, or cannot be backed up, stays as it is: the record is dropped and the log says
// why. A pipe or a folder standing as data.log, and an unusable data.log whose backup place is a folder.
TEST_F(LogAssetTest, WhatCannotBeReadOrBackedUpIsLeftAlone) {
    const std::string path = folder / "log/2021-08-15/09-03/data.log";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    // Each case builds an obstacle at or beside data.log, and then checks that the obstacle is
    // still as it was after the record was dropped.
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, [&] { return fs::is_fifo(path); }},
        {"a folder",
         [&] {
             fs::create_directory(path);
             test_support::writeFile(path + "/inside", "kept");
         },
         [&] { return test_support::readFile(path + "/inside") == "kept"; }},
        {"not an array, and a folder where its backup would go",
         [&] {
             test_support::writeFile(path, "{\"not\": \"an array\"}");
             fs::create_directory(path + ".bak");
         },
         [&] {
             return test_support::readFile(path) == "{\"not\": \"an array\"}" &&
                    fs::is_directory(path + ".bak");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty minute folder, so an obstacle left by the previous case
        // cannot interfere.
        fs::remove_all(folder / "log");
        fs::create_directories(folder / "log/2021-08-15/09-03");
        c.make();
        ::testing::internal::CaptureStdout();
        log->logData("dropped", false);
        // The result is kept and asserted only after capture ends. An assert that failed while
        // stdout was still captured would return with the capture left on.
        const bool idle = log->waitForIdle(kDeadlineSeconds);
        const std::string logged = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(idle);
        EXPECT_TRUE(c.unchanged());
        EXPECT_NE(logged.find(path), std::string::npos) << logged;
    }
}

TEST_F(LogAssetTest, AnUnwritableFolderLosesOnlyItsRecords) {
    folder.write("blocker", "a file where the log tree would go");
    // A file stands where the log folder would have to be created, so the record cannot be
    // written, and the file itself must come through untouched.
    log->init(folder / "blocker", true, false);
    log->logData("lost", false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_EQ(test_support::readFile(folder / "blocker"), "a file where the log tree would go");

    // A later init with the pretty layout writes normally, so only the records sent to the blocked
    // folder were lost.
    log->init(folder.path(), true, true);
    log->logData("kept", false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    EXPECT_EQ(test_support::readFile(folder / "log/2021-08-15/09-03/data.log"), "[\n    \"kept\"\n]");
}

TEST_F(LogAssetTest, ARelativeFolderIsTakenFromTheWorkingDirectory) {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    const std::string cwd = buffer;
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    log->init("relative", true, false);
    log->logData("one", false);
    log->logData("two", false);
    // The wait happens while the temporary folder is still the working directory. The checks come
    // after the directory is restored, because a failed assert would return at once and leave the
    // process inside a folder that is about to be removed.
    const bool idle = log->waitForIdle(kDeadlineSeconds);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    ASSERT_TRUE(idle);
    EXPECT_EQ(test_support::readFile(folder / "relative/log/2021-08-15/09-03/data.log"), "[\"one\",\"two\"]");
}

// Counts the entries of /proc/self/task, one for each thread of the process, skipping names that
// start with a dot. Returns 0 when that folder cannot be opened.
size_t threadCount() {
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

TEST_F(LogAssetTest, ManyCallsInARowShareOneWorker) {
    // With the worker held inside its first reading, the next 199 calls can only queue. An
    // unchanged thread count shows that queuing starts no new thread.
    clock().hold(true);
    log->logData("0", false);
    ASSERT_TRUE(clock().waitUntilWorkerHeld());
    const size_t threads = threadCount();
    for (int i = 1; i < 200; ++i) log->logData(std::to_string(i), false);
    EXPECT_EQ(threadCount(), threads);
    clock().hold(false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));
    const rapidjson::Document document = logOf("2021-08-15/09-03");
    ASSERT_TRUE(document.IsArray());
    ASSERT_EQ(document.Size(), 200u);
    // Each text "0" to "199" parses as a number, so the array holds integers in call order.
    for (rapidjson::SizeType i = 0; i < 200; ++i) EXPECT_EQ(document[i].GetInt(), static_cast<int>(i));
}

TEST_F(LogAssetTest, InitWhileTheWorkerWritesIsSafe) {
    // Two folders and both layouts swap while records are written: every record lands whole in one of
    // the two trees, and each file stays one valid array.
    TempFolder other("velmora-log");
    constexpr int kRecords = 200;
    std::atomic<bool> writing{true};
    std::thread producer([&] {
        // Even-numbered records are timestamped, so both record shapes cross the layout swaps.
        for (int i = 0; i < kRecords; ++i) log->logData("{\"n\":" + std::to_string(i) + "}", i % 2 == 0);
        writing = false;
    });
    for (int i = 0; i < 100000 && writing; ++i) {
        // The loop alternates the two folders and turns the pretty layout on every third pass,
        // until the producer has finished or 100000 swaps have run.
        log->init(i % 2 == 0 ? other.path() : folder.path(), true, i % 3 == 0);
    }
    producer.join();
    // Setting a final folder before waiting lets the worker settle on a single tree.
    log->init(folder.path(), true, false);
    ASSERT_TRUE(log->waitForIdle(kDeadlineSeconds));

    size_t total = 0;
    for (const TempFolder* tree : {&folder, &other}) {
        const std::string content = test_support::readFile(*tree / "log/2021-08-15/09-03/data.log");
        // A tree that received no record reads back empty and adds nothing to the count.
        if (content.empty()) continue;
        rapidjson::Document document;
        document.Parse(content.data(), content.size());
        ASSERT_FALSE(document.HasParseError());
        ASSERT_TRUE(document.IsArray());
        total += document.Size();
    }
    // Logging stays on throughout, so exactly the 200 records must be found across the two files.
    EXPECT_EQ(total, static_cast<size_t>(kRecords));
}

}  // namespace
