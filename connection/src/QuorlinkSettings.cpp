#include "QuorlinkSettings.h"

#include <mutex>

namespace quorlink {
namespace {

struct Nat64Settings {
    std::mutex mutex;
    std::string probeHost = DEFAULT_NAT64_PROBE_HOST;
    std::string prefix = DEFAULT_NAT64_PREFIX;
};

Nat64Settings& nat64Settings() {
    static Nat64Settings settings;
    return settings;
}

}  // namespace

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
