// Packet framing: the 8-byte header and the in-place byte mapping of everything after byte 3.
//
//   offset 0  dataKind   u8   bit 0 set by the sender's mapping; never read by the receiver
//   offset 1  checkByte  u8   (256 - sum of the plain bytes 4..size-1) mod 256; never checked
//   offset 2  packetSize u16  payload length + 8, little-endian, travels plain
//   offset 4  mainCmd    u16  mapped
//   offset 6  subCmd     u16  mapped
//   offset 8  payload         mapped
//
// Mapping is one table lookup per byte, in place, without allocation or branches per byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "QuorlinkSettings.h"

namespace quorlink {

inline constexpr size_t PACKET_HEAD_SIZE = 8;
inline constexpr size_t SOCKET_BUFFER_SIZE = 16384;  // send and receive buffers
inline constexpr uint16_t MIN_PACKET_SIZE = 8;       // smallest packetSize accepted
inline constexpr uint32_t MAX_PACKET_SIZE = 16384;   // largest packetSize accepted
inline constexpr uint16_t SERVICE_MAIN_CMD = 0;
inline constexpr uint16_t SERVICE_SUB_HEARTBEAT = 1;
inline constexpr uint16_t SERVICE_SUB_VALIDATE = 2;

inline uint8_t mapSendByte(unsigned value) {
    return SEND_MAP_TABLE[value & 0xFFu];
}
inline uint8_t mapRecvByte(unsigned value) {
    return RECV_MAP_TABLE[value & 0xFFu];
}

// Maps bytes 4..length-1 for sending, sets bit 0 of byte 0 and the check byte at byte 1, and
// returns the 8-bit sum of the plain bytes. A null buffer or a length of 0 changes nothing and
// returns 0. The buffer must hold at least length bytes.
uint8_t encodePacketBody(uint8_t* buffer, uint16_t length);

// Unmaps bytes 4..length-1 in place and returns the 8-bit sum of the unmapped bytes. A null buffer
// or a length of 0 changes nothing and returns 0.
uint8_t decodePacketBody(uint8_t* buffer, uint16_t length);

// Little-endian fields of a header.
inline uint16_t readU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline void writeU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Builds a complete packet into buffer (SOCKET_BUFFER_SIZE bytes, zero-filled first): header,
// payload (zeros when payload is null), mapping. Returns the packet length, size + 8. The caller
// has checked size against its build's limit.
size_t buildPacket(uint8_t* buffer, uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload, uint16_t size);

}  // namespace quorlink
