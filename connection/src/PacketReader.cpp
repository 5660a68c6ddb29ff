/*
 * Tracks one packet's arrival in the receive buffer: each commit adds the bytes received and moves
 * from the 4-byte header phase to the announced packet size.
 */
#include "PacketReader.h"

#include <cstring>

#include "PacketFraming.h"

namespace quorlink {

PacketReader::PacketReader(uint8_t* buffer) : m_buffer(buffer) {
    std::memset(m_buffer, 0, SOCKET_BUFFER_SIZE);
}

PacketReader::Step PacketReader::commit(size_t received) {
    m_held += received;
    // The commit that completes the 4 header bytes reads packetSize; 20, for example, leaves
    // bytesWanted at 16.
    if (m_held < m_wanted) return Step::NeedMore;
    if (m_inBody) return Step::PacketComplete;
    const uint16_t announced = readU16(m_buffer + 2);
    if (announced < MIN_PACKET_SIZE || announced > MAX_PACKET_SIZE) return Step::BadSize;
    m_wanted = announced;
    m_inBody = true;
    return Step::NeedMore;  // announced >= 8 > 4: the body still has to come
}

void PacketReader::reset() {
    m_wanted = 4;
    m_held = 0;
    m_inBody = false;
}

}  // namespace quorlink
