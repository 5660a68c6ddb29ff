// The test server's side of the packet format, written apart from the library's own framing code
// so that tests compare two implementations. It uses the same mapping tables (the system's
// configuration): a server maps what it sends with SEND_MAP_TABLE and unmaps what it receives with
// RECV_MAP_TABLE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlink_test {

struct ServerPacket {
    uint8_t dataKind = 0;          // byte 0 as received
    uint8_t checkByte = 0;         // byte 1 as received
    uint16_t packetSize = 0;       // bytes 2..3
    uint16_t mainCmd = 0;          // unmapped
    uint16_t subCmd = 0;           // unmapped
    uint32_t payloadSize = 0;      // packetSize - 8
    uint64_t payloadHash = 0;      // fnv1a64 of the unmapped payload
    std::vector<uint8_t> payload;  // the unmapped payload, unless the server keeps hashes only
};

// FNV-1a, 64 bits: how tests compare payloads without keeping them.
uint64_t fnv1a64(const uint8_t* data, size_t size);

// The 8-bit check byte a correct sender puts at byte 1 for these plain bytes 4..end.
uint8_t expectedCheckByte(uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload, size_t size);

// A complete packet as a correct sender frames it: dataKind 1, the check byte, mapped commands and
// payload. size may be up to 16376 (a 16384-byte packet).
std::vector<uint8_t> framePacket(uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload, size_t size);
inline std::vector<uint8_t> framePacket(uint16_t mainCmd, uint16_t subCmd,
                                        const std::vector<uint8_t>& payload = {}) {
    return framePacket(mainCmd, subCmd, payload.data(), payload.size());
}

// Reads one packet from the front of bytes[0..size). Returns the packet length consumed, 0 when
// more bytes are needed, or -1 when the header announces a size below 8.
long parsePacket(const uint8_t* bytes, size_t size, bool keepPayload, ServerPacket* packet);

}  // namespace quorlink_test
