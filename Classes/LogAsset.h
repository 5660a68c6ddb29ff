#pragma once

// LogAsset: the process's one writer of JSON log files. Scripts hand it texts; a single worker thread
// writes them later, one at a time and in call order, into "data.log" of the minute folder
// <folder>/log/YYYY-MM-DD/HH-MM of the local time at which the worker handles each record (LogFile.h
// gives the file's content). A relative folder is taken from the working directory. Every record reads,
// extends and rewrites its minute's file whole; a new minute starts a new file.
//
//   main thread (scripts)                     worker (at most one at a time)
//   logData -> enqueue: append under m_mutex  take the oldest task under m_mutex, with a copy of the
//              and start a worker when none   folder, the layout and the clock; write without the lock;
//              runs                           at the empty list: clear s_bWorkerRunning, end
//
// A data.log that is not a JSON array (empty, not JSON, another root type) is copied byte for byte to
// data.log.bak (an older backup is replaced; an empty file is not copied), removed, and started anew
// with the new record. Writes go through FileUtils (a new file that replaces the old one), so a failed
// write leaves the file as it was and only the record is lost. A data.log that is there but cannot be
// read (no permission, no free descriptor, an I/O error, a folder, a device or pipe), or that cannot be
// backed up, is left as it is and the record is dropped, with a log line saying why; no other failure
// is logged.
//
// The object is made on first use and never destroyed; records still queued when the process ends are
// not written.

#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

/// One record waiting for the worker.
struct LogTask {
    std::string m_strText;  // the record's text as the script passed it
    bool m_bTimestamped;    // wrap the value together with a time stamp
};

class LogAsset {
public:
    /// The local calendar time at which a record is handled.
    using LocalClock = std::tm (*)();

    /// The process-wide object, made on first use. Any thread.
    static LogAsset* getInstance();

    /// Replaces the three settings; a new folder or layout applies to every task the worker takes after
    /// this call (tasks already queued are still written, also when logging is now off). Any thread.
    void init(const std::string& folder, bool enabled, bool pretty);

    /// When logging is on, queues a copy of the text and returns at once; otherwise the text is dropped.
    /// Any thread.
    void logData(const std::string& text, bool timestamped);

    /// Appends the task and starts a worker when none is running. When no thread can be started the
    /// task stays queued for the next call to start one.
    void enqueue(std::unique_ptr<LogTask> task);

    /// Waits until the queue is empty and no worker runs, at most `seconds`. True when idle.
    bool waitForIdle(double seconds);

    /// Sets the clock that the worker reads for each task (null: the system's local time). For tests
    /// and benchmarks that must place records in a chosen minute. Any thread.
    void setLocalClock(LocalClock clock);

    /// Copies a data.log that is not usable to path + ".bak" (unless it is empty) and removes it. The file
    /// is removed only once its copy is written whole; when it cannot be read or copied it is kept, an
    /// older backup stays as it was, the reason is logged and the answer is false.
    static bool backupFile(const std::string& path);

private:
    LogAsset();

    // The worker: handles tasks until it finds the list empty.
    void run();

    std::string m_strFolder;         // base folder of the log tree; empty at first
    bool m_bEnabled = false;         // records are accepted only when true
    bool m_bPretty = false;          // files are written indented when true
    LocalClock m_clock;              // the clock of the next task taken
    std::mutex m_mutex;              // guards the settings, the task list and s_bWorkerRunning
    std::condition_variable m_idle;  // signalled when a worker ends
    std::unique_ptr<std::deque<std::unique_ptr<LogTask>>> m_pTaskList;  // not yet written, oldest first

    // True while a worker exists that will still look at the task list (guarded by m_mutex).
    static bool s_bWorkerRunning;
};
