#include "LogAsset.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "LogFile.h"
#include "SystemCalls.h"
#include "base/FileUtils.h"
#include "base/Log.h"

bool LogAsset::s_bWorkerRunning = false;

namespace {

std::tm systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

LogAsset::LogAsset()
    : m_clock(systemLocalTime), m_pTaskList(std::make_unique<std::deque<std::unique_ptr<LogTask>>>()) {}

LogAsset* LogAsset::getInstance() {
    static LogAsset* const instance = new LogAsset();  // lives until the process ends, workers included
    return instance;
}

void LogAsset::init(const std::string& folder, bool enabled, bool pretty) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strFolder = folder;
    m_bEnabled = enabled;
    m_bPretty = pretty;
}

void LogAsset::logData(const std::string& text, bool timestamped) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bEnabled) return;
    }
    enqueue(std::unique_ptr<LogTask>(new LogTask{text, timestamped}));
}

void LogAsset::enqueue(std::unique_ptr<LogTask> task) {
    {
        // The append and the look at the flag happen under one lock: the worker clears the flag under
        // it only when it finds the list empty, so every task is either found by the running worker
        // or starts a new one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pTaskList->push_back(std::move(task));
        if (s_bWorkerRunning) return;
        s_bWorkerRunning = true;
    }
    try {
        std::thread(&LogAsset::run, this).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        s_bWorkerRunning = false;  // the tasks stay; the next call tries again
        m_idle.notify_all();
    }
}

bool LogAsset::waitForIdle(double seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return !s_bWorkerRunning && m_pTaskList->empty(); });
}

void LogAsset::setLocalClock(LocalClock clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock != nullptr ? clock : systemLocalTime;
}

void LogAsset::run() {
    auto* files = cocos2d::FileUtils::getInstance();
    for (;;) {
        std::unique_ptr<LogTask> task;
        std::string folder;
        bool pretty = false;
        LocalClock clock = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pTaskList->empty()) {
                s_bWorkerRunning = false;
                m_idle.notify_all();
                return;
            }
            task = std::move(m_pTaskList->front());
            m_pTaskList->pop_front();
            // The settings as they are now, so that init may run while this task is written.
            folder = m_strFolder;
            pretty = m_bPretty;
            clock = m_clock;
        }

        const std::tm now = clock();
        const std::string minute = pathFromWorkingDirectory(log_file::minuteFolder(folder, now));
        if (!files->isDirectoryExist(minute)) files->createDirectory(minute);
        const std::string path = minute + "/data.log";

        cocos2d::FileUtils::ReadStatus status;
        const std::string existing = files->getStringFromFile(path, &status);
        if (status == cocos2d::FileUtils::ReadStatus::Unreadable) {
            // Rewriting it from what could not be read would lose its records: this one is lost instead.
            cocos2d::log("LogAsset: cannot read %s (%s); the record is dropped", path.c_str(),
                         std::strerror(errno));
            continue;
        }
        const bool exists = status == cocos2d::FileUtils::ReadStatus::Read;
        bool unusable = false;
        const std::string content =
            log_file::appendRecord(exists ? &existing : nullptr, task->m_strText, task->m_bTimestamped,
                                   log_file::logTime(now), pretty, &unusable);
        if (unusable && !backupFile(path)) continue;  // the file stays; backupFile has said why
        files->writeStringToFile(content, path);      // when it fails, this record is lost
    }
}

bool LogAsset::backupFile(const std::string& path) {
    auto* files = cocos2d::FileUtils::getInstance();
    cocos2d::FileUtils::ReadStatus status;
    const std::string bytes = files->getStringFromFile(path, &status);
    if (status == cocos2d::FileUtils::ReadStatus::Unreadable) {
        cocos2d::log("LogAsset: cannot read %s to back it up (%s); it is kept", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // The backup is written to a new file that replaces an older one only once it is whole.
    if (!bytes.empty() && !files->writeStringToFile(bytes, path + ".bak")) {
        cocos2d::log("LogAsset: cannot write the backup %s.bak (%s); %s is kept", path.c_str(),
                     std::strerror(errno), path.c_str());
        return false;
    }
    files->removeFile(path);
    return true;
}
