#pragma once

// Small pieces shared by the services that run their work on a detached worker thread (HTTP
// transfers, background downloads, archive unpacking).

#include <functional>
#include <string>

namespace cocos2d {

class Ref;

/// `folder` + "/" + `name`, without doubling the separator when `folder` already ends with "/". An
/// empty folder counts as not ending with it ("/" + name).
std::string joinFolderPath(const std::string& folder, const std::string& name);

/// Starts `work` on a new detached thread, at a lower scheduling priority than the main thread (so that
/// frames do not wait for background work). False when the system cannot start a thread; `work` has
/// not run then.
bool startDetachedWorker(std::function<void()> work);

/// Hands one `release` of `object` to the main thread (the director's scheduler runs it in its next
/// frame). Any thread; the worker's reference is given up without the worker touching the count.
void releaseOnMainThread(Ref* object);

}  // namespace cocos2d
