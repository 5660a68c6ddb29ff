/*
 * Lazily creates one worker per task type under a mutex and hands each task to that worker's
 * queue. A worker thread waits on its condition variable, runs tasks one at a time outside the
 * lock, and posts each completion to the Director's scheduler for the main thread. The singleton
 * sits behind its own mutex. destroyInstance moves the singleton out under that mutex and destroys
 * it only after the mutex is released.
 */
#include "base/AsyncTaskPool.h"

#include <exception>

#include "base/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"

namespace cocos2d {

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<AsyncTaskPool> g_instance;
}  // namespace

/// One worker thread and its queue.
class AsyncTaskPool::ThreadTasks {
public:
    ThreadTasks() : _thread([this]() { work(); }) {}

    ~ThreadTasks() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
            // Pending tasks are dropped before the worker is woken, so only a task already running
            // delays the join.
            _tasks.clear();
        }
        _condition.notify_all();
        _thread.join();
    }

    void enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Once stopping, new tasks are discarded and their completions never run.
            if (_stop) return;
            _tasks.push_back(Task{std::move(task), callback, callbackParam});
        }
        _condition.notify_one();
    }

    void clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _tasks.clear();
    }

private:
    struct Task {
        std::function<void()> work;
        TaskCallBack callback;
        void* callbackParam;
    };

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _condition.wait(lock, [this]() { return _stop || !_tasks.empty(); });
                // Stop is checked before the queue, so the worker leaves without taking another
                // task.
                if (_stop) return;
                task = std::move(_tasks.front());
                _tasks.pop_front();
            }
            // Exceptions are caught so a failing task neither escapes the thread (which would call
            // std::terminate) nor skips its completion.
            try {
                task.work();
            } catch (const std::exception& e) {
                log("AsyncTaskPool: a task failed: %s", e.what());
            } catch (...) {
                log("AsyncTaskPool: a task failed");
            }
            if (task.callback) {
                TaskCallBack callback = std::move(task.callback);
                void* param = task.callbackParam;
                // The callback and its parameter are captured by value because the task itself is
                // destroyed at the next turn of the loop.
                Director::getInstance()->getScheduler()->performFunctionInCocosThread(
                    [callback, param]() { callback(param); });
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _condition;
    std::deque<Task> _tasks;
    bool _stop = false;
    std::thread _thread;  // last: started once everything it uses exists
};

AsyncTaskPool* AsyncTaskPool::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) g_instance.reset(new AsyncTaskPool());
    return g_instance.get();
}

void AsyncTaskPool::destroyInstance() {
    std::unique_ptr<AsyncTaskPool> pool;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        // The pool is destroyed when `pool` leaves scope, after the lock is released, so joining
        // the workers' threads does not hold the instance mutex.
        pool = std::move(g_instance);
    }
}

AsyncTaskPool::AsyncTaskPool() = default;

AsyncTaskPool::~AsyncTaskPool() = default;

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            std::function<void()> task) {
    const int index = static_cast<int>(type);
    // TASK_MAX_TYPE is 3, so only indices 0 to 2 are accepted; a value cast from outside that
    // range is dropped.
    if (index < 0 || index >= static_cast<int>(TaskType::TASK_MAX_TYPE) || !task) return;
    ThreadTasks* tasks = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A worker is created with the first task of its type; this lock covers only creation,
        // since each queue has its own mutex.
        if (!_threadTasks[index]) _threadTasks[index] = std::make_unique<ThreadTasks>();
        tasks = _threadTasks[index].get();
    }
    tasks->enqueue(callback, callbackParam, std::move(task));
}

void AsyncTaskPool::stopTasks(TaskType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(TaskType::TASK_MAX_TYPE)) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // A type that never had a task has no worker and nothing to clear.
    if (_threadTasks[index]) _threadTasks[index]->clear();
}

}  // namespace cocos2d
