/*
 * Maps packet bodies in place through the send and receive tables and assembles outgoing packets.
 * buildPacket writes the plain header and payload, then encodePacketBody maps everything from byte
 * 4 on and stamps the check byte.
 */
#include "PacketFraming.h"

#include <cstring>

namespace quorlink {

uint8_t encodePacketBody(uint8_t* buffer, uint16_t length) {
    if (buffer == nullptr || length == 0) return 0;
    unsigned sum = 0;
    for (size_t i = 4; i < length; ++i) {
        const uint8_t plain = buffer[i];
        sum += plain;
        buffer[i] = SEND_MAP_TABLE[plain];
    }
    const auto plainSum = static_cast<uint8_t>(sum);
    buffer[0] |= 1;
    // The check byte plus the plain sum is 0 mod 256: a plain sum of 0x30 gives 0xD0.
    buffer[1] = static_cast<uint8_t>(0x100u - plainSum);
    return plainSum;
}

uint8_t decodePacketBody(uint8_t* buffer, uint16_t length) {
    if (buffer == nullptr || length == 0) return 0;
    unsigned sum = 0;
    for (size_t i = 4; i < length; ++i) {
        const uint8_t plain = RECV_MAP_TABLE[buffer[i]];
        buffer[i] = plain;
        sum += plain;
    }
    return static_cast<uint8_t>(sum);
}

size_t buildPacket(uint8_t* buffer, uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload,
                   uint16_t size) {
    // Zero-filling leaves byte 0 at 0, so once the encode sets its bit 0, dataKind goes out as 1.
    std::memset(buffer, 0, SOCKET_BUFFER_SIZE);
    const auto packetSize = static_cast<uint16_t>(size + PACKET_HEAD_SIZE);
    writeU16(buffer + 2, packetSize);
    writeU16(buffer + 4, mainCmd);
    writeU16(buffer + 6, subCmd);
    if (size > 0 && payload != nullptr) std::memcpy(buffer + PACKET_HEAD_SIZE, payload, size);
    encodePacketBody(buffer, packetSize);
    return packetSize;
}

}  // namespace quorlink
