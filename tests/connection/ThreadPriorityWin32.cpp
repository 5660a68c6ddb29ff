/*
 * Lists this process's threads by taking a Toolhelp snapshot of every thread in the system and
 * keeping those whose owner is the current process. It then opens each thread missing from the
 * caller's set and gives it idle priority.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <tlhelp32.h>

#include "ThreadPriority.h"

namespace quorlink_test {

std::set<long> threadIds() {
    std::set<long> ids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof(entry);
    const DWORD process = ::GetCurrentProcessId();
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) ids.insert(static_cast<long>(entry.th32ThreadID));
    }
    ::CloseHandle(snapshot);
    return ids;
}

void lowerPriorityOfNewThreads(const std::set<long>& own) {
    for (long id : threadIds()) {
        if (own.count(id) != 0) continue;
        const HANDLE thread = ::OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(id));
        // Skips threads that have exited since the snapshot or cannot be opened for setting
        // information.
        if (thread == nullptr) continue;
        ::SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
        ::CloseHandle(thread);
    }
}

}  // namespace quorlink_test
