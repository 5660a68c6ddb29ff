/*
 * Implements the test socket calls over POSIX: there is nothing to start, errors come from errno,
 * and the wake channel is a pipe whose two ends are both non-blocking.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "TestSockets.h"

namespace quorlink_test {

void startTestSockets() {}

void closeTestSocket(TestSocket socket) {
    if (socket >= 0) ::close(socket);
}

void shutdownTestSocketWrites(TestSocket socket) {
    ::shutdown(socket, SHUT_WR);
}

void setTestSocketNonBlocking(TestSocket socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL, 0) | O_NONBLOCK);
}

void setTestSocketOption(TestSocket socket, int level, int name, int value) {
    ::setsockopt(socket, level, name, &value, sizeof(value));
}

bool lastTestSocketCallWouldBlock() {
    // EINTR counts too, so callers retry an interrupted call just as they would a blocked one.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

std::string lastTestSocketError() {
    return std::strerror(errno);
}

int pollTestSockets(TestPollEntry* entries, size_t count, int timeoutMilliseconds) {
    const int ready = ::poll(entries, count, timeoutMilliseconds);
    // An interrupted poll is reported as 0 ready entries, the same as a timeout.
    return ready < 0 && errno == EINTR ? 0 : ready;
}

long sendTestBytes(TestSocket socket, const uint8_t* data, size_t size) {
    return ::send(socket, data, size, MSG_NOSIGNAL);
}

long recvTestBytes(TestSocket socket, uint8_t* buffer, size_t size) {
    return ::recv(socket, buffer, size, 0);
}

bool openWakeChannel(WakeChannel* channel) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    setTestSocketNonBlocking(ends[0]);
    // A non-blocking write end means signalling a full pipe fails at once instead of stalling, and
    // the unread bytes still keep the read end readable.
    setTestSocketNonBlocking(ends[1]);
    channel->readEnd = ends[0];
    channel->writeEnd = ends[1];
    return true;
}

void signalWakeChannel(const WakeChannel& channel) {
    const uint8_t byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(channel.writeEnd, &byte, 1);
}

void drainWakeChannel(const WakeChannel& channel) {
    uint8_t drain[256];
    // At most 64 reads of 256 bytes each, stopping at the first read that finds the pipe empty.
    for (int round = 0; round < 64 && ::read(channel.readEnd, drain, sizeof(drain)) > 0; ++round) {
    }
}

void closeWakeChannel(WakeChannel* channel) {
    closeTestSocket(channel->readEnd);
    closeTestSocket(channel->writeEnd);
    *channel = WakeChannel{};
}

}  // namespace quorlink_test
