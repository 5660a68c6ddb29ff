// LoopbackServer: a TCP server on a loopback address that speaks the connection service's packet
// format, for tests, benchmarks and the demo.
//
// It listens on an ephemeral port of 127.0.0.1 (or another loopback address such as ::1), accepts
// any number of connections and serves them all from one thread with poll() (WSAPoll on Windows). For each
// connection it records every packet received (unmapped), optionally echoes packets back, and sends what the
// test asks for: framed packets or raw bytes, whole or in random small pieces, or a flood of generated
// packets that the peer's reading paces. It can end a connection with a close or a reset, also in the
// middle of a packet. Connections are
// numbered from 0 in the order they were accepted.
//
// Every public operation may be called from any thread. Waits take a timeout and answer whether
// the condition was met before it ran out. The destructor stops the thread and closes every
// socket.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerFraming.h"
#include "TestSockets.h"

namespace quorlink_test {

struct LoopbackServerOptions {
    std::string bindAddress = "127.0.0.1";  // must be a loopback address
    bool echo = false;              // send each received packet back, except heartbeats and validation
    bool answerHeartbeats = false;  // answer each client heartbeat with one of its own
    size_t maxWritePiece = 0;       // 0: write whole; n: every write takes 1..n bytes at random
    bool keepPayloads = true;       // false: record sizes and hashes only (long runs)
    uint32_t seed = 1;              // for the piece sizes
};

class LoopbackServer {
public:
    using Duration = std::chrono::milliseconds;

    explicit LoopbackServer(LoopbackServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False (with error() set) when the address cannot be bound; then nothing runs.
    bool ok() const { return m_listener != kNoTestSocket; }
    const std::string& error() const { return m_error; }
    uint16_t port() const { return m_port; }
    const std::string& address() const { return m_options.bindAddress; }

    size_t connectionCount() const;
    bool waitForConnections(size_t count, Duration timeout) const;

    // Packets received on a connection so far (a copy), and waits on their number.
    std::vector<ServerPacket> packets(size_t connection) const;
    size_t packetCount(size_t connection) const;
    bool waitForPackets(size_t connection, size_t count, Duration timeout) const;

    // The peer closed its side (end of stream or reset seen).
    bool peerClosed(size_t connection) const;
    bool waitForPeerClosed(size_t connection, Duration timeout) const;
    // A header announced a size below 8 on this connection (the server stops reading it).
    bool sawBadHeader(size_t connection) const;

    // Queues a framed packet, or raw bytes exactly as given. These and the two below address a
    // connection that is not accepted yet by waiting for it (up to 10 seconds).
    void sendPacket(size_t connection, uint16_t mainCmd, uint16_t subCmd,
                    const std::vector<uint8_t>& payload = {});
    void sendRaw(size_t connection, std::vector<uint8_t> bytes);
    // Closes the connection once everything queued so far has been written.
    void closeConnection(size_t connection);
    // The same, but aborts it: the peer sees a reset instead of an orderly end of stream.
    void resetConnection(size_t connection);

    // Sends count packets made by makePacket(0..count-1) (called on the server thread), as fast as
    // the peer takes them but never queueing more than about 256 KB: a peer that stops reading
    // holds the flood back instead of the server's memory growing.
    using PacketMaker = std::function<std::vector<uint8_t>(size_t seq)>;
    void flood(size_t connection, size_t count, PacketMaker makePacket);
    // How many of the flood's packets have been queued for writing so far.
    size_t floodQueued(size_t connection) const;
    // Stops reading from a connection (its data stays in the socket).
    void pauseReading(size_t connection, bool paused);

    // Bytes queued but not yet written, over all connections.
    size_t pendingOutput() const;

private:
    struct Connection;

    void serve();
    void wake();
    void acceptAll();
    void readFrom(Connection& connection);
    void writeTo(Connection& connection);
    void closeSocket(Connection& connection);
    void refillFlood(Connection& connection);  // caller holds m_mutex
    Connection* find(size_t index) const;      // caller holds m_mutex
    // find, after waiting (bounded) for the connection to be accepted.
    Connection* awaitConnection(std::unique_lock<std::mutex>& lock, size_t index);

    LoopbackServerOptions m_options;
    std::string m_error;
    TestSocket m_listener = kNoTestSocket;
    WakeChannel m_wake;  // wakes the serving thread when output is queued or it must stop
    uint16_t m_port = 0;
    bool m_stopping = false;  // under m_mutex

    mutable std::mutex m_mutex;                 // guards everything below and each Connection
    mutable std::condition_variable m_changed;  // signalled on every accept, packet and close
    std::vector<std::unique_ptr<Connection>> m_connections;
    uint64_t m_random;  // xorshift state for piece sizes
    std::thread m_thread;
};

}  // namespace quorlink_test
