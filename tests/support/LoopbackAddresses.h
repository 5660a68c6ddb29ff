// Loopback addresses and ports for tests that must never leave the machine.
#pragma once

#include <cstdint>
#include <string>

namespace quorlink_test {

// A TCP port on 127.0.0.1 where nothing listens (bound once, never listened on, released).
uint16_t closedLoopbackPort();

// True when an IPv6 stream socket can be bound to ::1.
bool hasIPv6Loopback();

// The numeric text of the first address that "localhost" resolves to (as a client that connects
// by that name picks it), so that a test server listens where such a connection goes.
std::string localhostAddress();

// A host name that the resolver refuses without asking any name server (a label of 64
// characters is longer than DNS allows).
std::string unresolvableName();

}  // namespace quorlink_test
