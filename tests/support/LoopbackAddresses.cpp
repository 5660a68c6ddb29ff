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

}  // namespace

StalledListener::StalledListener() {
    startTestSockets();
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener == kNoTestSocket) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(m_listener, 0) != 0) {
        return;
    }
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

}  // namespace quorlink_test
