/*
 * Serves every connection from one background thread that polls a wake channel, the listener and
 * each open socket, parses received bytes into packet records and writes each connection's queued
 * output. Test threads change a Connection only under m_mutex (queueing bytes, setting close,
 * reset, flood or pause), then signal the wake channel so the poll returns and the next pass sees
 * the change. The server thread notifies m_changed after each accept and each pass so waiters
 * re-check their conditions. Connections are never removed: a closed one keeps fd at
 * kNoTestSocket, so indices stay stable and its packets stay readable.
 */
#include "LoopbackServer.h"

#include <cstring>

namespace quorlink_test {

struct LoopbackServer::Connection {
    TestSocket fd = kNoTestSocket;
    std::vector<uint8_t> input;   // received, not yet parsed
    // Input is compacted only once at least half of it has been parsed.
    size_t inputStart = 0;        // parsed bytes at the front of input
    std::vector<uint8_t> output;  // queued, not yet written
    size_t outputStart = 0;       // written bytes at the front of output
    std::vector<ServerPacket> packets;
    bool closeWhenDrained = false;
    bool resetWhenClosed = false;  // abort (linger 0) instead of an orderly close
    PacketMaker floodMaker;
    size_t floodCount = 0;
    // The flood is finished when floodNext reaches floodCount.
    size_t floodNext = 0;  // packets of the flood queued so far
    bool peerClosed = false;
    // Once set, POLLIN is no longer requested, and any later parse stops at the same rejected
    // header.
    bool badHeader = false;
    bool paused = false;
};

LoopbackServer::LoopbackServer(LoopbackServerOptions options)
    : m_options(std::move(options)), m_random(0x9E3779B97F4A7C15ULL ^ m_options.seed) {
    startTestSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* result = nullptr;
    if (::getaddrinfo(m_options.bindAddress.c_str(), "0", &hints, &result) != 0 || result == nullptr) {
        m_error = "not a numeric address: " + m_options.bindAddress;
        return;
    }
    const TestSocket fd = ::socket(result->ai_family, SOCK_STREAM, 0);
    // The option is set before bind, which is the only point where it matters.
    if (fd != kNoTestSocket) setTestSocketOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    if (fd == kNoTestSocket || ::bind(fd, result->ai_addr, static_cast<int>(result->ai_addrlen)) != 0 ||
        ::listen(fd, 512) != 0) {
        m_error = "cannot listen on " + m_options.bindAddress + ": " + lastTestSocketError();
        closeTestSocket(fd);
        ::freeaddrinfo(result);
        return;
    }
    ::freeaddrinfo(result);
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Port "0" above asked for an ephemeral port; the real one is read from whichever family was
    // bound.
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // Non-blocking, so acceptAll can loop until accept fails with nothing waiting.
    setTestSocketNonBlocking(fd);
    if (!openWakeChannel(&m_wake)) {
        m_error = "no wake channel";
        closeTestSocket(fd);
        return;
    }
    // The listener is stored only after every step has succeeded, so ok() is false after any
    // earlier failure and no thread is started.
    m_listener = fd;
    m_thread = std::thread(&LoopbackServer::serve, this);
}

// Setting m_stopping under the lock and then waking makes poll return at once instead of after its
// one-second timeout; the sockets are closed only after the join, so the thread never polls a
// closed descriptor.
LoopbackServer::~LoopbackServer() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    for (auto& connection : m_connections) closeSocket(*connection);
    closeTestSocket(m_listener);
    closeWakeChannel(&m_wake);
}

void LoopbackServer::wake() {
    signalWakeChannel(m_wake);
}

void LoopbackServer::serve() {
    std::vector<TestPollEntry> fds;
    std::vector<Connection*> polled;
    for (;;) {
        fds.clear();
        polled.clear();
        // Slot 0 is the wake channel and slot 1 the listener; slot i + 2 belongs to polled[i]. The
        // raw pointers stay valid because a Connection is never erased, and a push_back into
        // m_connections moves only the unique_ptrs.
        fds.push_back({m_wake.readEnd, POLLIN, 0});
        fds.push_back({m_listener, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) return;
            for (auto& connection : m_connections) {
                if (connection->fd == kNoTestSocket) continue;
                // The flood is refilled before the events are chosen, so newly made packets
                // already count toward POLLOUT.
                refillFlood(*connection);
                short events = 0;
                // A paused or rejected connection is not read, so its data stays in the socket
                // buffers and the peer's sends eventually stall.
                if (!connection->paused && !connection->badHeader) events |= POLLIN;
                if (connection->outputStart < connection->output.size()) events |= POLLOUT;
                fds.push_back({connection->fd, events, 0});
                polled.push_back(connection.get());
            }
        }
        // The one-second timeout bounds each pass even when nothing wakes the thread; a poll error
        // ends the thread.
        if (pollTestSockets(fds.data(), fds.size(), 1000) < 0) return;
        if (fds[0].revents != 0) drainWakeChannel(m_wake);
        if (fds[1].revents != 0) acceptAll();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < polled.size(); ++i) {
            Connection& connection = *polled[i];
            const short revents = fds[i + 2].revents;
            if (connection.fd == kNoTestSocket || revents == 0) continue;
            // POLLHUP and POLLERR also lead to a read, so that recv reports the end or the error
            // and the connection is marked peerClosed.
            if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !connection.paused) readFrom(connection);
            // readFrom may have just closed the socket.
            if (connection.fd != kNoTestSocket && (revents & POLLOUT) != 0) writeTo(connection);
        }
        // Connections whose output drained in an earlier pass and that asked to be closed.
        for (auto& connection : m_connections) {
            // A connection closes only when both its written output and its flood are complete;
            // the floodNext check keeps it open between one refill and the next.
            if (connection->fd != kNoTestSocket && connection->closeWhenDrained &&
                connection->outputStart >= connection->output.size() &&
                connection->floodNext >= connection->floodCount) {
                closeSocket(*connection);
            }
        }
        m_changed.notify_all();
    }
}

void LoopbackServer::acceptAll() {
    for (;;) {
        // Loops until accept fails (nothing left on the non-blocking listener), so one readiness
        // drains every waiting connection.
        const TestSocket fd = ::accept(m_listener, nullptr, nullptr);
        if (fd == kNoTestSocket) return;
        setTestSocketNonBlocking(fd);
        setTestSocketOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);  // small pieces leave as written
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(std::move(connection));
        m_changed.notify_all();
    }
}

void LoopbackServer::readFrom(Connection& connection) {
    uint8_t chunk[65536];
    // At most 16 reads of 64 KiB per pass, so one busy connection cannot starve the others; a
    // short read means the socket is empty for now.
    for (int round = 0; round < 16; ++round) {
        const long received = recvTestBytes(connection.fd, chunk, sizeof(chunk));
        // End of stream and any error except would-block (a reset, for example) both count as the
        // peer closing.
        if (received == 0 || (received < 0 && !lastTestSocketCallWouldBlock())) {
            connection.peerClosed = true;
            closeSocket(connection);
            break;
        }
        if (received < 0) break;
        connection.input.insert(connection.input.end(), chunk, chunk + received);
        if (static_cast<size_t>(received) < sizeof(chunk)) break;
    }
    // Parse every complete packet.
    for (;;) {
        ServerPacket packet;
        const uint8_t* begin = connection.input.data() + connection.inputStart;
        const size_t available = connection.input.size() - connection.inputStart;
        // As used here, parsePacket answers a negative value for a header it rejects, 0 for an
        // incomplete packet, and otherwise the bytes the packet took.
        const long consumed = parsePacket(begin, available, m_options.keepPayloads, &packet);
        if (consumed < 0) {
            connection.badHeader = true;
            break;
        }
        if (consumed == 0) break;
        const bool heartbeat = packet.mainCmd == 0 && packet.subCmd == 1;
        const bool validation = packet.mainCmd == 0 && packet.subCmd == 2;
        if (m_options.echo && !heartbeat && !validation) {
            // The client mapped with SEND_MAP_TABLE, as a server does: the echo is the same bytes,
            // marked as sent by the server.
            connection.output.insert(connection.output.end(), begin, begin + consumed);
            connection.output[connection.output.size() - static_cast<size_t>(consumed)] = 1;
        }
        if (m_options.answerHeartbeats && heartbeat) {
            const std::vector<uint8_t> answer = framePacket(0, 1);
            connection.output.insert(connection.output.end(), answer.begin(), answer.end());
        }
        connection.inputStart += static_cast<size_t>(consumed);
        connection.packets.push_back(std::move(packet));
    }
    // Compaction waits until the parsed front is at least half the buffer: with 100 bytes held and
    // 60 parsed, 60 are erased and inputStart returns to 0; with only 40 parsed, nothing moves.
    if (connection.inputStart > 0 && connection.inputStart * 2 >= connection.input.size()) {
        connection.input.erase(connection.input.begin(), connection.input.begin() + connection.inputStart);
        connection.inputStart = 0;
    }
}

void LoopbackServer::writeTo(Connection& connection) {
    // At most 64 writes per pass, for the same fairness as reading.
    for (int round = 0; round < 64 && connection.outputStart < connection.output.size(); ++round) {
        size_t piece = connection.output.size() - connection.outputStart;
        if (m_options.maxWritePiece > 0) {
            m_random ^= m_random << 13;
            m_random ^= m_random >> 7;
            m_random ^= m_random << 17;
            // The shared xorshift state advances only under m_mutex; with maxWritePiece 5,
            // m_random % 5 == 3 gives a piece of at most 4 bytes, and the limit is always between
            // 1 and 5.
            const size_t limit = 1 + static_cast<size_t>(m_random % m_options.maxWritePiece);
            if (piece > limit) piece = limit;
        }
        const long sent =
            sendTestBytes(connection.fd, connection.output.data() + connection.outputStart, piece);
        // A would-block leaves the rest queued for the next POLLOUT; any other send error counts
        // as the peer closing.
        if (sent < 0) {
            if (lastTestSocketCallWouldBlock()) break;
            connection.peerClosed = true;
            closeSocket(connection);
            return;
        }
        connection.outputStart += static_cast<size_t>(sent);
    }
    if (connection.outputStart >= connection.output.size()) {
        connection.output.clear();
        connection.outputStart = 0;
    } else if (connection.outputStart > (1u << 20)) {
        connection.output.erase(connection.output.begin(),
                                connection.output.begin() + connection.outputStart);
        connection.outputStart = 0;
    }
}

void LoopbackServer::refillFlood(Connection& connection) {
    // Packets are added only while unwritten output is below the window, so one large packet can
    // overshoot it: 200 KiB pending plus a 100 KiB packet leaves 300 KiB queued.
    constexpr size_t kFloodWindow = 256 * 1024;
    while (connection.floodNext < connection.floodCount &&
           connection.output.size() - connection.outputStart < kFloodWindow) {
        // floodMaker runs on the server thread while m_mutex is held.
        const std::vector<uint8_t> packet = connection.floodMaker(connection.floodNext++);
        connection.output.insert(connection.output.end(), packet.begin(), packet.end());
    }
}

void LoopbackServer::closeSocket(Connection& connection) {
    if (connection.fd != kNoTestSocket && connection.resetWhenClosed) {
        // With lingering on and a zero time, close drops any unsent data and sends a reset instead
        // of an orderly end.
        const linger abort{1, 0};  // closing now sends a reset
        ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                     sizeof(abort));
    }
    if (connection.fd != kNoTestSocket) {
        closeTestSocket(connection.fd);
        // Clearing fd marks the connection closed; later calls to closeSocket then do nothing.
        connection.fd = kNoTestSocket;
    }
}

LoopbackServer::Connection* LoopbackServer::find(size_t index) const {
    return index < m_connections.size() ? m_connections[index].get() : nullptr;
}

LoopbackServer::Connection* LoopbackServer::awaitConnection(std::unique_lock<std::mutex>& lock,
                                                            size_t index) {
    // A client may count as connected before the server thread has accepted it.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return index < m_connections.size(); });
    return find(index);
}

size_t LoopbackServer::connectionCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.size();
}

bool LoopbackServer::waitForConnections(size_t count, Duration timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_connections.size() >= count; });
}

std::vector<ServerPacket> LoopbackServer::packets(size_t connection) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Connection* found = find(connection);
    // The packets are copied while the lock is held, so the caller's vector does not change while
    // the server keeps receiving.
    return found != nullptr ? found->packets : std::vector<ServerPacket>{};
}

size_t LoopbackServer::packetCount(size_t connection) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Connection* found = find(connection);
    return found != nullptr ? found->packets.size() : 0;
}

bool LoopbackServer::waitForPackets(size_t connection, size_t count, Duration timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        const Connection* found = find(connection);
        return found != nullptr && found->packets.size() >= count;
    });
}

bool LoopbackServer::peerClosed(size_t connection) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Connection* found = find(connection);
    return found != nullptr && found->peerClosed;
}

bool LoopbackServer::waitForPeerClosed(size_t connection, Duration timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        const Connection* found = find(connection);
        return found != nullptr && found->peerClosed;
    });
}

bool LoopbackServer::sawBadHeader(size_t connection) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Connection* found = find(connection);
    return found != nullptr && found->badHeader;
}

void LoopbackServer::sendPacket(size_t connection, uint16_t mainCmd, uint16_t subCmd,
                                const std::vector<uint8_t>& payload) {
    sendRaw(connection, framePacket(mainCmd, subCmd, payload));
}

void LoopbackServer::sendRaw(size_t connection, std::vector<uint8_t> bytes) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Connection* found = awaitConnection(lock, connection);
        // Bytes for a connection that has already closed are dropped without notice.
        if (found == nullptr || found->fd == kNoTestSocket) return;
        found->output.insert(found->output.end(), bytes.begin(), bytes.end());
    }
    // The wake comes after the lock is released, so the server thread can take the lock at once.
    wake();
}

void LoopbackServer::closeConnection(size_t connection) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Connection* found = awaitConnection(lock, connection);
        if (found == nullptr) return;
        // Only a flag is set here: serve closes the socket once its output and flood have been
        // written.
        found->closeWhenDrained = true;
    }
    wake();
}

void LoopbackServer::resetConnection(size_t connection) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Connection* found = awaitConnection(lock, connection);
        if (found == nullptr) return;
        found->closeWhenDrained = true;
        found->resetWhenClosed = true;
    }
    wake();
}

void LoopbackServer::flood(size_t connection, size_t count, PacketMaker makePacket) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Connection* found = awaitConnection(lock, connection);
        if (found == nullptr) return;
        // Replaces any earlier flood and restarts numbering at 0; bytes already queued by the old
        // flood stay queued.
        found->floodMaker = std::move(makePacket);
        found->floodCount = count;
        found->floodNext = 0;
    }
    wake();
}

size_t LoopbackServer::floodQueued(size_t connection) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Connection* found = find(connection);
    // Counts packets queued for writing, not packets the peer has read.
    return found != nullptr ? found->floodNext : 0;
}

void LoopbackServer::pauseReading(size_t connection, bool paused) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Connection* found = awaitConnection(lock, connection);
        if (found == nullptr) return;
        found->paused = paused;
    }
    // Waking lets the next pass add or drop POLLIN at once instead of after the poll timeout.
    wake();
}

size_t LoopbackServer::pendingOutput() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t total = 0;
    // Counts flood packets already queued, but not those floodMaker has not yet made.
    for (const auto& connection : m_connections) total += connection->output.size() - connection->outputStart;
    return total;
}

}  // namespace quorlink_test
