#include "WorkerSupport.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "base/Director.h"
#include "base/Ref.h"
#include "base/Scheduler.h"

namespace cocos2d {

namespace {

// Background work yields the processor to the main thread, whose frames must not wait for it. On
// Linux the nice value is per thread (its task id); failure only leaves the default priority.
void lowerThisThreadsPriority() {
#ifdef __linux__
    constexpr int kWorkerNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
#endif
}

}  // namespace

std::string joinFolderPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

bool startDetachedWorker(std::function<void()> work) {
    try {
        std::thread([work = std::move(work)] {
            lowerThisThreadsPriority();
            work();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void releaseOnMainThread(Ref* object) {
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([object] { object->release(); });
}

}  // namespace cocos2d
