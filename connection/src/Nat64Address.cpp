/*
 * Parses dotted IPv4 texts and appends their four octets to a NAT64 prefix as two hex groups.
 */
#include "Nat64Address.h"

#include <cstdio>

namespace quorlink {

bool parseDottedIPv4(const char* host, std::array<int, 4>* octets) {
    if (host == nullptr) return false;
    int a = -1, b = -1, c = -1, d = -1;
    if (std::sscanf(host, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return false;
    for (int value : {a, b, c, d}) {
        if (value < 0 || value > 255) return false;
    }
    if (octets != nullptr) *octets = {a, b, c, d};
    return true;
}

std::string buildNat64AddressText(const std::string& prefix, const std::array<int, 4>& octets) {
    char groups[16];
    std::snprintf(groups, sizeof(groups), ":%02x%02x:%02x%02x", octets[0] & 0xFF, octets[1] & 0xFF,
                  octets[2] & 0xFF, octets[3] & 0xFF);
    return prefix + groups;
}

}  // namespace quorlink
