/*
 * Holds the run-time settings. The NAT64 texts sit behind one mutex, and each read returns a copy.
 * The queue bound is kept in two separate atomics.
 */
#include "QuorlinkSettings.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quorlink {
namespace {

struct Nat64Settings {
    std::mutex mutex;
    std::string probeHost = DEFAULT_NAT64_PROBE_HOST;
    std::string prefix = DEFAULT_NAT64_PREFIX;
};

// A function-local static is built on first use, so a caller during another module's static
// initialisation still finds the defaults.
Nat64Settings& nat64Settings() {
    static Nat64Settings settings;
    return settings;
}

std::atomic<uint32_t> g_queueLimitMessages{DEFAULT_QUEUE_LIMIT_MESSAGES};
std::atomic<uint64_t> g_queueLimitBytes{DEFAULT_QUEUE_LIMIT_BYTES};

}  // namespace

QueueLimit queueLimit() {
    // The two counts are read separately, so a reader racing setQueueLimit may see the new message
    // count with the old byte count.
    return {g_queueLimitMessages.load(std::memory_order_relaxed),
            g_queueLimitBytes.load(std::memory_order_relaxed)};
}

void setQueueLimit(QueueLimit limit) {
    g_queueLimitMessages.store(std::max<uint32_t>(limit.messages, 1));
    g_queueLimitBytes.store(std::max<uint64_t>(limit.bytes, 1));
}

std::string nat64ProbeHost() {
    std::lock_guard<std::mutex> lock(nat64Settings().mutex);
    return nat64Settings().probeHost;
}

void setNat64ProbeHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(nat64Settings().mutex);
    nat64Settings().probeHost = host;
}

std::string nat64Prefix() {
    std::lock_guard<std::mutex> lock(nat64Settings().mutex);
    return nat64Settings().prefix;
}

void setNat64Prefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(nat64Settings().mutex);
    nat64Settings().prefix = prefix;
}

}  // namespace quorlink
