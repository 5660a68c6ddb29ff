// Files that are there but cannot be read: a store file or a log file of mode 000 (read by an unprivileged
// user, also when the tests run as root) or any file while every descriptor is in use. The store and the
// log writer must leave such a file byte for byte as it was, make no backup of it, and log why. Each case
// runs the save or the record in a child process that carries the restriction; the checks run here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "ByteStore.h"
#include "CalendarTime.h"
#include "LogAsset.h"
#include "RestrictedChild.h"
#include "TempFolder.h"
#include "base/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using test_support::ChildOutcome;
using test_support::Restriction;
using test_support::TempFolder;

// The exit code of a child that could still open the file: its restriction did not bind.
constexpr int kStillReadable = 99;

const Restriction kRestrictions[] = {Restriction::Unprivileged, Restriction::NoFreeDescriptors};

const char* nameOf(Restriction restriction) {
    return restriction == Restriction::Unprivileged ? "unprivileged, mode 000" : "no free descriptor";
}

std::tm fixedClock() {
    return test_support::calendarTime(2021, 8, 15, 9, 3, 7);
}

// The log worker's clock for a child that must start the worker before its restriction: the worker asks
// it once per record before it touches the record's file. Call n waits while s_clockOpen is below n
// (at most 10 s); s_clockCalls counts the calls.
std::atomic<int> s_clockCalls{0};
std::atomic<int> s_clockOpen{0};

std::tm gatedClock() {
    const int call = ++s_clockCalls;
    for (int i = 0; i < 10000 && s_clockOpen < call; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fixedClock();
}

// Waits until the clock has been asked `calls` times (at most 10 s); whether it has.
bool clockAsked(int calls) {
    for (int i = 0; i < 10000 && s_clockCalls < calls; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s_clockCalls >= calls;
}

// The names in a folder.
std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class UnreadableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        files->setWritablePath(folder.path());
        files->setPopupNotify(false);
    }
    void TearDown() override { files->setPopupNotify(true); }

    // Runs `body` in a child under `restriction`, with `path` of mode 000 for an unprivileged child
    // (`prepare` runs in the child before the restriction). Every folder under the temporary folder is
    // open to everyone first, so that a child that wrongly replaced or removed the file could do so.
    ChildOutcome runWithUnreadable(Restriction restriction, const std::string& path,
                                   const std::function<int()>& body,
                                   const std::function<void()>& prepare = nullptr) {
        fs::permissions(folder.path(), fs::perms::all);
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
        }
        if (restriction == Restriction::Unprivileged) fs::permissions(path, fs::perms::none);
        const ChildOutcome outcome = test_support::runRestricted(
            restriction,
            [&] {
                const int fd = ::open(path.c_str(), O_RDONLY);
                if (fd >= 0) {
                    ::close(fd);
                    std::printf("%s can still be read\n", path.c_str());
                    return kStillReadable;
                }
                return body();
            },
            prepare);
        std::error_code gone;  // a child that wrongly removed the file leaves nothing to restore
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, gone);
        return outcome;
    }

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    TempFolder folder{"velmora-unreadable"};
};

TEST_F(UnreadableFiles, AStoreSaveChangesNothingAndAReadAnswersNoValue) {
    const std::string path = folder / "store";
    for (const Restriction restriction : kRestrictions) {
        SCOPED_TRACE(nameOf(restriction));
        ASSERT_TRUE(byte_store::save("store", "keep", "precious"));
        const std::string before = test_support::readFile(path);

        const ChildOutcome outcome = runWithUnreadable(restriction, path, [] {
            if (byte_store::save("store", "new", "value")) return 1;
            return byte_store::read("store", "keep").empty() ? 0 : 2;
        });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
        EXPECT_NE(outcome.output.find("cannot read " + path), std::string::npos) << outcome.describe();
        EXPECT_EQ(test_support::readFile(path), before);
        EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"store"});  // no backup, no stray file
        EXPECT_EQ(byte_store::read("store", "keep"), "precious");
        EXPECT_EQ(byte_store::read("store", "new"), "");
    }
}

TEST_F(UnreadableFiles, ALogFileIsNeitherReplacedNorRemoved) {
    const std::string minute = folder / "log/2021-08-15/09-03";
    const std::string path = minute + "/data.log";
    for (const Restriction restriction : kRestrictions) {
        SCOPED_TRACE(nameOf(restriction));
        test_support::writeFile(path, "[\"precious record\"]");

        LogAsset* log = LogAsset::getInstance();
        const ChildOutcome outcome = runWithUnreadable(
            restriction, path,
            [&] {
                s_clockOpen = 2;
                return clockAsked(3) ? 0 : 1;  // the new record is done with
            },
            [&] {
                // The sanitizers check a type through a free descriptor unless they have just met it
                // (see runRestricted), and a worker's thread is met as it starts and as it ends. So,
                // before the restriction, one worker writes a record elsewhere and then holds the new
                // one at its clock: its thread has started, and its way to the file has just been
                // taken. A third record keeps it from ending under the restriction: the child ends
                // with the worker held there.
                s_clockCalls = 0;
                s_clockOpen = 0;
                log->setLocalClock(gatedClock);
                log->init(folder / "warm-up", true, false);
                log->logData("warm-up", false);
                log->logData("new record", false);
                log->logData("held", false);
                clockAsked(1);  // the warm-up record has taken its folder
                log->init(folder.path(), true, false);
                s_clockOpen = 1;
                clockAsked(2);
            });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
        EXPECT_NE(outcome.output.find("cannot read " + path), std::string::npos) << outcome.describe();
        EXPECT_EQ(test_support::readFile(path), "[\"precious record\"]");
        EXPECT_EQ(entriesOf(minute), std::set<std::string>{"data.log"});
    }
}

TEST_F(UnreadableFiles, ABackupKeepsTheFileItCannotRead) {
    const std::string path = folder / "log/2021-08-15/09-03/data.log";
    for (const Restriction restriction : kRestrictions) {
        SCOPED_TRACE(nameOf(restriction));
        test_support::writeFile(path, "{\"not\": \"an array\"}");
        test_support::writeFile(path + ".bak", "older backup");

        const ChildOutcome outcome =
            runWithUnreadable(restriction, path, [&] { return LogAsset::backupFile(path) ? 1 : 0; });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
        EXPECT_NE(outcome.output.find(path), std::string::npos) << outcome.describe();
        EXPECT_EQ(test_support::readFile(path), "{\"not\": \"an array\"}");
        EXPECT_EQ(test_support::readFile(path + ".bak"), "older backup");
    }
}

}  // namespace
