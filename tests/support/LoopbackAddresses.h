// Loopback addresses and ports for tests that must never leave the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestSockets.h"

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

// A listener on 127.0.0.1 that never accepts and whose queue of waiting connections is full, so
// that a further connect to it stays under way (its opening segment goes unanswered) until the
// client gives up. Holds its sockets until it is destroyed.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    // False when the queue could not be seen to fill up within a few seconds.
    bool ok() const { return m_full; }
    uint16_t port() const { return m_port; }

private:
    TestSocket m_listener = kNoTestSocket;
    std::vector<TestSocket> m_waiting;  // connections filling the queue
    uint16_t m_port = 0;
    bool m_full = false;
};

// A listener on 127.0.0.1 that accepts connections and never reads from them. Its receive buffer
// is small, so what a client sends soon fills it and the client's socket, and a blocking send then
// waits until the connection ends. It can still talk to its clients and end its own sending side.
// Holds its sockets until it is destroyed.
class DeafListener {
public:
    DeafListener();
    ~DeafListener();
    DeafListener(const DeafListener&) = delete;
    DeafListener& operator=(const DeafListener&) = delete;

    bool ok() const { return m_listener != kNoTestSocket; }
    uint16_t port() const { return m_port; }
    // Accepts one waiting connection, waiting for it at most timeoutMilliseconds.
    bool accept(int timeoutMilliseconds);
    // Closes the accepted connections (with data unread: their clients see a reset).
    void closeAccepted();
    // Writes bytes to every accepted connection (what does not fit at once is dropped; small
    // writes to a client that reads always fit).
    void sendToAccepted(const std::vector<uint8_t>& bytes);
    // Ends the sending side of every accepted connection (half-close): the clients read an end of
    // stream, while their data still goes unread.
    void shutdownAcceptedWrites();

private:
    TestSocket m_listener = kNoTestSocket;
    std::vector<TestSocket> m_accepted;
    uint16_t m_port = 0;
};

}  // namespace quorlink_test
