/*
 * Lists this process's threads by reading the numeric entries of /proc/self/task. It then sets
 * each thread missing from the caller's set to nice value 19, the lowest priority.
 */
#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>

#include "ThreadPriority.h"

namespace quorlink_test {

std::set<long> threadIds() {
    std::set<long> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            // Skips the "." and ".." entries; every other entry names one thread by its id.
            if (entry->d_name[0] != '.') ids.insert(std::strtol(entry->d_name, nullptr, 10));
        }
        ::closedir(tasks);
    }
    return ids;
}

void lowerPriorityOfNewThreads(const std::set<long>& own) {
    for (long id : threadIds()) {
        if (own.count(id) == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(id), 19);
    }
}

}  // namespace quorlink_test
