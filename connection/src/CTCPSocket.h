// CTCPSocket: one TCP socket of one connection object.
//
// Connects to a host given as a name or as a dotted IPv4 text, polls for readable data, receives,
// sends whole buffers and closes. The library build creates non-blocking sockets, waits up to 10
// seconds for a pending connect and polls without waiting; on an IPv6-only network (the NAT64
// probe host resolves to IPv6) it reaches IPv4 literals through the NAT64 prefix, and where the
// probe cannot be resolved at all (an offline network) it connects them over IPv4. The program
// build (BuildProfile.h) uses blocking sockets, connects literals over IPv4 directly and polls
// with a wait of at most 100 microseconds; right after data the first part of that wait checks
// without sleeping, since waking a sleeping thread takes about as long as a loopback round trip.
//
// Sends, in both builds: SendAll gives one buffer SEND_WAIT_MILLISECONDS in all to go out whole,
// however the peer paces its reading; a buffer that does not (or any other send failure) shuts the
// socket down in both directions, so the connection ends. Each send call waits only for the time
// left (platform::sendWithin: a poll before a non-blocking send on POSIX, the send time-out of a
// blocking Windows socket), and a buffer that fits goes out at once with no extra call.
// Closing always shuts the socket down first, so a send that waits in it on another thread ends
// at once; the close trace shows the shutdown's result in the program build, the close's in the
// library build.
//
// Traces go to the console; a failed socket creation goes to the service log (library build).
//
// Threads: owned by one connection object. Create, connect, poll, receive, shutdown and close run
// on its worker thread; SendAll also runs on the owner's thread. The wrapper has no lock of its
// own: the connection serialises SendAll against close. Shutting down does not need that lock,
// since the descriptor stays open (and so cannot be reused) until the close. The destructor does
// not close the socket; the owner calls OnEventSocketClose first.
#pragma once

#include <cstdint>

#include "platform/SocketPlatform.h"

class CTCPSocket {
public:
    enum PollResult {
        POLL_ERROR = -1,     // select failed, or there is no socket
        POLL_IDLE = 0,       // nothing to read
        POLL_READABLE = -2,  // data, end of stream or an error waits to be received
        POLL_NOT_SET = -3,   // select reported something, but not for this socket
    };

    // Seconds that a pending connect may take before it counts as failed.
    static constexpr long CONNECT_WAIT_SECONDS = 10;
    // Milliseconds that SendAll gives one buffer, in all, to go out whole before it fails.
    static constexpr long SEND_WAIT_MILLISECONDS = 10000;

    explicit CTCPSocket(SOCKET socket);
    virtual ~CTCPSocket();
    CTCPSocket(const CTCPSocket&) = delete;
    CTCPSocket& operator=(const CTCPSocket&) = delete;

    // Creates a socket (closing one already held) in the build's blocking mode.
    bool OnEventSocketCreate(int32_t family, int32_t type, int32_t protocol);
    // Creates the connection's socket and connects it; true once connected.
    bool Connect(const char* host, uint16_t port);
    bool ConnectByName(const char* host, uint16_t port);
    bool OnEventSocketConnetByIP(const char* dottedIPv4, uint16_t port);
    // Completes a connect that did not finish at once.
    bool OnEventSocketConnet();
    // One of the four PollResult values; waits as the build does (see above).
    int32_t Poll();
    // -1 without a socket, else the result of recv.
    int32_t Recv(uint8_t* buffer, int32_t length, int32_t flags);
    // True once every byte is out within SEND_WAIT_MILLISECONDS; true at once for length 0; false
    // without a socket. On any other false the socket has been shut down in both directions (the
    // descriptor stays open until OnEventSocketClose), so every later send fails at once.
    bool SendAll(const uint8_t* data, int32_t length, int32_t flags);
    // The first step of closing: shuts the socket down in both directions, once, and keeps the
    // result for OnEventSocketClose. A send that waits in this socket on another thread then fails
    // at once. Called only by the thread that closes the socket.
    void ShutdownBeforeClose();
    // Shuts the socket down (unless ShutdownBeforeClose did) and closes it, once; returns the result
    // that the build traces, 0 without a socket: the shutdown's in the program build, the close's
    // in the library build.
    int32_t OnEventSocketClose();

    bool HasSocket() const { return m_socket != INVALID_SOCKET; }

private:
    // Connects m_socket to address; completes a pending connect as the build does.
    bool connectTo(const sockaddr* address, int length);
    // select for readability, waiting at most waitMicroseconds; the first busyMicroseconds of the
    // wait are spent checking without sleeping. Result as platform::selectReadable.
    int waitReadable(long busyMicroseconds, long waitMicroseconds);

    SOCKET m_socket;                               // INVALID_SOCKET: none
    quorlink::platform::SocketReadSet m_readSet;   // rebuilt by every Poll
    addrinfo* m_pAddrResult = nullptr;             // result of resolving a host name; freed by Connect
    addrinfo m_hints{};                            // any family, stream, TCP
    bool m_bDataSeen = false;                      // the last Poll found data (worker thread only)
    quorlink::platform::SendWaitState m_sendWait;  // SendAll's (under the connection's send lock)
    bool m_bShutDown = false;                      // ShutdownBeforeClose ran on this socket
    int32_t m_shutdownResult = 0;                  // what its shutdown answered
};
