// PacketReader: the receive side of the framing, as a small state machine over the worker's
// 16384-byte receive buffer.
//
// It first asks for the 4 bytes up to and including packetSize, then for the rest of the packet;
// it never asks for more than the rest of the current packet, so no byte of the next packet ever
// lands in the buffer, and it refuses a packetSize outside 8..16384 before anything more is read.
//
//   reader.bytesWanted()          how much the next receive may take (> 0)
//   reader.writePosition()        where it goes
//   reader.commit(n)              n bytes arrived (1..bytesWanted())
//
// Not thread-safe: one reader belongs to one worker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlink {

class PacketReader {
public:
    enum class Step {
        NeedMore,        // keep receiving
        PacketComplete,  // packetSize() bytes are in the buffer, still mapped
        BadSize          // the header announced a packetSize outside 8..16384
    };

    // buffer must hold SOCKET_BUFFER_SIZE bytes and outlive the reader; it is zero-filled.
    explicit PacketReader(uint8_t* buffer);

    uint8_t* writePosition() const { return m_buffer + m_held; }
    int bytesWanted() const { return static_cast<int>(m_wanted - m_held); }
    Step commit(size_t received);

    // After PacketComplete: the packet's total size and its bytes.
    size_t packetSize() const { return m_wanted; }
    uint8_t* packet() const { return m_buffer; }

    // Back to waiting for a header (after a complete packet was handled).
    void reset();

private:
    uint8_t* m_buffer;      // the worker's receive buffer
    size_t m_wanted = 4;    // bytes wanted in the current phase, counted from the buffer start
    size_t m_held = 0;      // bytes in the buffer
    bool m_inBody = false;  // header phase (first 4 bytes) or body phase
};

}  // namespace quorlink
