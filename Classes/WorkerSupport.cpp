#include "WorkerSupport.h"

#include <system_error>
#include <thread>

#include "base/Director.h"
#include "base/Ref.h"
#include "base/Scheduler.h"

namespace cocos2d {

std::string joinFolderPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

bool startDetachedWorker(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void releaseOnMainThread(Ref* object) {
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([object] { object->release(); });
}

}  // namespace cocos2d
