#include "CTCPSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BuildProfile.h"
#include "CQuorlink.h"
#include "Console.h"
#include "GlobalQuorlink.h"
#include "Nat64Address.h"
#include "QuorlinkSettings.h"

using quorlink::consolePrint;
using quorlink::kProfile;
namespace platform = quorlink::platform;

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* result) const { freeaddrinfo(result); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

bool startWinsock() {
    if (!kProfile.startsWinsock) return true;
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void cleanupWinsock() {
    if (kProfile.startsWinsock) WSACleanup();
}

}  // namespace

CTCPSocket::CTCPSocket(SOCKET socket) : m_socket(socket) {
    m_hints.ai_family = AF_UNSPEC;
    m_hints.ai_socktype = SOCK_STREAM;
    m_hints.ai_protocol = IPPROTO_TCP;
}

CTCPSocket::~CTCPSocket() {
    if (m_pAddrResult != nullptr) freeaddrinfo(m_pAddrResult);
}

bool CTCPSocket::OnEventSocketCreate(int32_t family, int32_t type, int32_t protocol) {
    if (!startWinsock()) return false;
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    m_bShutDown = false;
    m_sendWait = {};
    m_socket = socket(family, type, protocol);
    if (m_socket == INVALID_SOCKET) {
        if (kProfile.logsSocketCreateFailure) {
            char text[64];
            std::snprintf(text, sizeof(text), "OnEventSocketCreate fail%d", WSAGetLastError());
            if (CQuorlink* service = getGlobalQuorlink()) service->Log(text);
        }
        return false;
    }
    u_long nonBlocking = kProfile.blockingSockets ? 0 : 1;
    if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) != 0) {
        OnEventSocketClose();
        return false;
    }
    return true;
}

bool CTCPSocket::Connect(const char* host, uint16_t port) {
    const bool literal = quorlink::parseDottedIPv4(host);
    if (!startWinsock()) return false;
    const bool connected = literal ? OnEventSocketConnetByIP(host, port) : ConnectByName(host, port);
    if (m_pAddrResult != nullptr) {
        freeaddrinfo(m_pAddrResult);
        m_pAddrResult = nullptr;
    }
    if (!connected) cleanupWinsock();
    return connected;
}

bool CTCPSocket::ConnectByName(const char* host, uint16_t port) {
    char service[8];
    std::snprintf(service, sizeof(service), "%u", static_cast<unsigned>(port));
    if (m_pAddrResult != nullptr) {
        freeaddrinfo(m_pAddrResult);
        m_pAddrResult = nullptr;
    }
    const int resolved = getaddrinfo(host, service, &m_hints, &m_pAddrResult);
    if (resolved != 0) {
        m_pAddrResult = nullptr;
        consolePrint("getaddrinfo failed with error: %d\n", resolved);
        return false;
    }
    if (!OnEventSocketCreate(m_pAddrResult->ai_family, SOCK_STREAM, 0)) {
        consolePrint("OnEventSocketCreate fail");
        return false;
    }
    // Only the first address is ever tried.
    return connectTo(m_pAddrResult->ai_addr, static_cast<int>(m_pAddrResult->ai_addrlen));
}

bool CTCPSocket::OnEventSocketConnetByIP(const char* dottedIPv4, uint16_t port) {
    int family = AF_INET;
    AddrInfoPtr probe;
    if (!kProfile.literalsAlwaysIPv4) {
        const std::string probeHost = quorlink::nat64ProbeHost();
        addrinfo* probeResult = nullptr;
        if (getaddrinfo(probeHost.c_str(), nullptr, &m_hints, &probeResult) == 0) {
            probe.reset(probeResult);
            family = probe->ai_family;
        } else {
            // No answer for the probe: an offline network or a machine without a resolver. A
            // literal IPv4 address needs no name service, so it is reached over IPv4 directly.
            consolePrint("OnEventSocketConnetByIP getaddrinfo fail %s", probeHost.c_str());
        }
    }

    const bool created = OnEventSocketCreate(family, SOCK_STREAM, 0);
    if (!created) {
        consolePrint("OnEventSocketConnetByIP OnEventSocketCreate fail");
        return false;
    }

    if (family == AF_INET) {
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        if (inet_pton(AF_INET, dottedIPv4, &address.sin_addr) == 0) {
            consolePrint("inet_aton fail %s", dottedIPv4);
            return false;
        }
        return connectTo(reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof(address)));
    }
    if (family == AF_INET6) {
        std::array<int, 4> octets{};
        quorlink::parseDottedIPv4(dottedIPv4, &octets);
        const std::string text = quorlink::buildNat64AddressText(quorlink::nat64Prefix(), octets);
        sockaddr_in6 address;
        std::memset(&address, 0, sizeof(address));
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_flowinfo = 0;
        address.sin6_scope_id = 0;
        if (inet_pton(AF_INET6, text.c_str(), &address.sin6_addr) <= 0) {
            consolePrint("inet_pton fail %s", text.c_str());
            return false;
        }
        return connectTo(reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof(address)));
    }
    consolePrint("getaddrinfo unknow ai_family with %d\n", family);
    return false;
}

bool CTCPSocket::connectTo(const sockaddr* address, int length) {
    if (connect(m_socket, address, static_cast<socklen_t>(length)) >= 0) return true;
    return OnEventSocketConnet();
}

bool CTCPSocket::OnEventSocketConnet() {
    const int error = WSAGetLastError();
    if (error == kProfile.connectPendingError) {
        if (platform::waitWritable(m_socket, CONNECT_WAIT_SECONDS * 1000) > 0) {
            int pending = 0;
            if (platform::pendingSocketError(m_socket, &pending)) {
                if (pending == 0) return true;
                consolePrint("OnEventSocketConnet getsockopt error:%d", pending);
            }
        }
    }
    consolePrint("OnEventSocketConnet error:%d", error);
    return false;
}

void CTCPSocket::ShutdownBeforeClose() {
    if (m_socket == INVALID_SOCKET || m_bShutDown) return;
    m_shutdownResult = shutdown(m_socket, SD_BOTH);
    platform::endBlockedSends(m_socket);
    m_bShutDown = true;
}

int32_t CTCPSocket::OnEventSocketClose() {
    int32_t result = 0;
    if (m_socket != INVALID_SOCKET) {
        ShutdownBeforeClose();
        const int closed = closesocket(m_socket);
        result = kProfile.closeTraceShowsShutdown ? m_shutdownResult : closed;
        m_bShutDown = false;
        m_socket = INVALID_SOCKET;
        cleanupWinsock();
    }
    consolePrint("OnEventSocketClose:%d", result);
    return result;
}

int32_t CTCPSocket::Poll() {
    const long wait = kProfile.pollWaitMicroseconds;
    const long busy = m_bDataSeen ? std::min(kProfile.pollBusyMicroseconds, wait) : 0;
    const int ready = waitReadable(busy, wait);
    int32_t result = POLL_NOT_SET;
    if (ready == -1) {
        result = POLL_ERROR;
    } else if (ready == 0) {
        result = POLL_IDLE;
    } else if (m_socket == INVALID_SOCKET) {
        result = POLL_ERROR;
    } else if (platform::readSetContains(m_readSet, m_socket)) {
        result = POLL_READABLE;
    }
    m_bDataSeen = result == POLL_READABLE;
    return result;
}

int CTCPSocket::waitReadable(long busyMicroseconds, long waitMicroseconds) {
    if (busyMicroseconds > 0) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const Clock::time_point busyEnd = start + std::chrono::microseconds(busyMicroseconds);
        Clock::time_point now = start;
        int ready = 0;
        for (;;) {
            platform::resetReadSet(m_readSet, m_socket);
            ready = platform::selectReadable(m_readSet, 0);
            now = Clock::now();
            if (ready != 0 || now >= busyEnd) break;
            // Let any other thread waiting for this processor go first (the peer, on a small machine).
            platform::sleepMilliseconds(0);
        }
        const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
        if (ready != 0 || spent >= waitMicroseconds) return ready;
        waitMicroseconds -= static_cast<long>(spent);
    }
    platform::resetReadSet(m_readSet, m_socket);
    const int ready = platform::selectReadable(m_readSet, waitMicroseconds);
    // A poll that does not wait is called again at once: let any other thread waiting for this
    // processor go first, so that continuous polling does not hold up the peer on a small machine.
    if (ready == 0 && waitMicroseconds == 0) platform::sleepMilliseconds(0);
    return ready;
}

int32_t CTCPSocket::Recv(uint8_t* buffer, int32_t length, int32_t flags) {
    if (m_socket == INVALID_SOCKET) return -1;
    return platform::recvBytes(m_socket, buffer, length, flags);
}

bool CTCPSocket::SendAll(const uint8_t* data, int32_t length, int32_t flags) {
    if (m_socket == INVALID_SOCKET) return false;
    if (length == 0) return true;
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole packet. A wait renewed at every bit of progress would let a peer
    // that opens its window a little now and then hold the sender for as long as it likes.
    const Clock::time_point start = Clock::now();
    long left = SEND_WAIT_MILLISECONDS;
    int32_t sent = 0;
    for (;;) {
        const int result = platform::sendWithin(m_socket, data + sent, length - sent, flags, left,
                                                kProfile.blockingSockets, m_sendWait);
        if (result < 0) break;
        sent += result;
        if (sent >= length) return true;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        left = SEND_WAIT_MILLISECONDS - static_cast<long>(spent.count());
        if (left <= 0) break;
    }
    // The packet did not go out whole: the peer may hold part of it, or a send that timed out left
    // the socket in an unknown state, so the stream cannot be framed any more. Shutting it down ends
    // the connection: the worker sees the end and reports it, instead of the peer misreading what
    // follows or the next send waiting for the same peer again.
    shutdown(m_socket, SD_BOTH);
    return false;
}
