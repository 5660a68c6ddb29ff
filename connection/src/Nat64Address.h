// Address texts for the socket layer's literal road.
#pragma once

#include <array>
#include <string>

namespace quorlink {

// True when the host reads as "%d.%d.%d.%d" with every number in 0..255 (text after the fourth
// number is ignored by this test, as the socket layer has always done). The four numbers go to
// octets when given.
bool parseDottedIPv4(const char* host, std::array<int, 4>* octets = nullptr);

// The NAT64 address of an IPv4 address: the prefix's six groups, then the four octets as two
// groups of four hex digits. With the default prefix 192.0.2.33 gives
// "0064:ff9b:0000:0000:0000:0000:c000:0221".
std::string buildNat64AddressText(const std::string& prefix, const std::array<int, 4>& octets);

}  // namespace quorlink
