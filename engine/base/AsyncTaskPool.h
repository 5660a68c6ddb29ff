#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace cocos2d {

/// Runs slow work (file encoding and writing, for instance) off the main thread and reports back on it.
///
/// One worker thread per task type, started with the first task of that type; the tasks of a type run
/// one after another in the order they were queued. When a task has finished, its completion callback
/// runs on the main thread during a later frame (through `Scheduler::performFunctionInCocosThread` of
/// the Director's scheduler), so everything the task wrote is visible to the completion. A task that
/// throws is logged; its completion still runs.
///
/// `enqueue` and `stopTasks` may be called from any thread. The pool lives until `destroyInstance` or
/// the end of the process; destruction drops the tasks that have not started and waits for the ones
/// running.
class AsyncTaskPool {
public:
    typedef std::function<void(void*)> TaskCallBack;

    enum class TaskType {
        TASK_IO,
        TASK_NETWORK,
        TASK_OTHER,
        TASK_MAX_TYPE,
    };

    static AsyncTaskPool* getInstance();
    /// Stops every worker (see the class comment); a later getInstance makes a new pool.
    static void destroyInstance();

    /// Queues `task` on the worker of `type`; `callback(callbackParam)` runs on the main thread after it.
    /// An out-of-range type or an empty task is ignored.
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                 std::function<void()> task);
    /// Drops the tasks of `type` that have not started (their completions never run).
    void stopTasks(TaskType type);

    ~AsyncTaskPool();

private:
    class ThreadTasks;

    AsyncTaskPool();

    std::unique_ptr<ThreadTasks> _threadTasks[static_cast<int>(TaskType::TASK_MAX_TYPE)];
    std::mutex _mutex;  // guards the creation of the workers
};

}  // namespace cocos2d
