// Thread priorities for the load test, one implementation per platform (ThreadPriorityPosix.cpp,
// ThreadPriorityWin32.cpp). Idle connection workers poll without pause by design; lowering their
// priority keeps them from starving the test's own threads on a small machine.
#pragma once

#include <set>

namespace quorlink_test {

// The ids of this process's threads.
std::set<long> threadIds();

// Gives every thread of this process that is not among own the lowest priority.
void lowerPriorityOfNewThreads(const std::set<long>& own);

}  // namespace quorlink_test
