#include "LoopbackAddresses.h"

#include <chrono>

namespace quorlink_test {

uint16_t closedLoopbackPort() {
    startTestSockets();
    const TestSocket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    closeTestSocket(fd);  // bound but never listening: the port refuses connections
    return ntohs(address.sin_port);
}

bool hasIPv6Loopback() {
    startTestSockets();
    const TestSocket fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd == kNoTestSocket) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    closeTestSocket(fd);
    return bound;
}

std::string localhostAddress() {
    startTestSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (::getaddrinfo("localhost", nullptr, &hints, &result) != 0 || result == nullptr) return "127.0.0.1";
    char text[INET6_ADDRSTRLEN] = "127.0.0.1";
    if (result->ai_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr, text,
                    sizeof(text));
    } else if (result->ai_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof(text));
    }
    ::freeaddrinfo(result);
    return text;
}

std::string unresolvableName() {
    return std::string(64, 'q') + ".invalid";
}

namespace {

// Waits until a non-blocking connect has finished either way: true when it did within the time.
bool connectFinished(TestSocket socket, int timeoutMilliseconds) {
    TestPollEntry entry{};
    entry.fd = socket;
    entry.events = POLLOUT;
    return pollTestSockets(&entry, 1, timeoutMilliseconds) > 0;
}

// A listening socket on an ephemeral port of 127.0.0.1 with the given queue length, its receive
// buffer set first when receiveBuffer is above 0 (accepted connections inherit it). Fills *address
// with where it listens; kNoTestSocket when any step fails.
TestSocket listenOnLoopback(int backlog, int receiveBuffer, sockaddr_in* address) {
    startTestSockets();
    const TestSocket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener == kNoTestSocket) return kNoTestSocket;
    if (receiveBuffer > 0) setTestSocketOption(listener, SOL_SOCKET, SO_RCVBUF, receiveBuffer);
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(*address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(address), sizeof(*address)) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(address), &length) != 0 ||
        ::listen(listener, backlog) != 0) {
        closeTestSocket(listener);
        return kNoTestSocket;
    }
    return listener;
}

}  // namespace

StalledListener::StalledListener() {
    sockaddr_in address{};
    m_listener = listenOnLoopback(0, 0, &address);
    if (m_listener == kNoTestSocket) return;
    m_port = ntohs(address.sin_port);
    // Connect until one connect stays under way for a second (a loopback connect that is answered
    // finishes at once): the queue is full from then on. The kernel keeps a queue of a few entries
    // for a backlog of 0, so a handful of connections fill it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int attempt = 0; attempt < 16 && std::chrono::steady_clock::now() < deadline; ++attempt) {
        const TestSocket client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client == kNoTestSocket) return;
        setTestSocketNonBlocking(client);
        m_waiting.push_back(client);
        const int result = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        if (result != 0 && !connectFinished(client, 1000)) {
            m_full = true;
            return;
        }
    }
}

StalledListener::~StalledListener() {
    for (TestSocket socket : m_waiting) closeTestSocket(socket);
    closeTestSocket(m_listener);
}

DeafListener::DeafListener() {
    sockaddr_in address{};
    // The smallest buffer the system allows: a few kilobytes fill it.
    m_listener = listenOnLoopback(16, 1, &address);
    if (m_listener == kNoTestSocket) return;
    m_port = ntohs(address.sin_port);
    setTestSocketNonBlocking(m_listener);
}

DeafListener::~DeafListener() {
    closeAccepted();
    closeTestSocket(m_listener);
}

bool DeafListener::accept(int timeoutMilliseconds) {
    TestPollEntry entry{};
    entry.fd = m_listener;
    entry.events = POLLIN;
    if (pollTestSockets(&entry, 1, timeoutMilliseconds) <= 0) return false;
    const TestSocket accepted = ::accept(m_listener, nullptr, nullptr);
    if (accepted == kNoTestSocket) return false;
    m_accepted.push_back(accepted);
    return true;
}

void DeafListener::closeAccepted() {
    for (TestSocket socket : m_accepted) closeTestSocket(socket);
    m_accepted.clear();
}

void DeafListener::sendToAccepted(const std::vector<uint8_t>& bytes) {
    for (TestSocket socket : m_accepted) sendTestBytes(socket, bytes.data(), bytes.size());
}

void DeafListener::shutdownAcceptedWrites() {
    for (TestSocket socket : m_accepted) shutdownTestSocketWrites(socket);
}

}  // namespace quorlink_test
