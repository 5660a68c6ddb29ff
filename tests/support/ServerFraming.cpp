/*
 * Frames and reads packets as the test server. Each packet has an 8-byte header: kind, check byte,
 * little-endian total length and four command bytes. The payload follows, and commands and payload
 * are mapped byte by byte through the configured tables. framePacket maps with SEND_MAP_TABLE and
 * parsePacket unmaps with RECV_MAP_TABLE. fnv1a64 lets parsed payloads be compared by hash.
 */
#include "ServerFraming.h"

#include "QuorlinkSettings.h"

namespace quorlink_test {

uint64_t fnv1a64(const uint8_t* data, size_t size) {
    uint64_t hash = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

uint8_t expectedCheckByte(uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload, size_t size) {
    // The bytes of both commands and the payload are summed and the sum negated mod 256, so
    // together with the check byte they total 0 mod 256: mainCmd 0x0102, subCmd 0 and payload {3}
    // sum to 6, giving 0xFA.
    unsigned sum = (mainCmd & 0xFF) + (mainCmd >> 8) + (subCmd & 0xFF) + (subCmd >> 8);
    for (size_t i = 0; i < size; ++i) sum += payload[i];
    return static_cast<uint8_t>(-static_cast<int>(sum & 0xFF));
}

std::vector<uint8_t> framePacket(uint16_t mainCmd, uint16_t subCmd, const uint8_t* payload, size_t size) {
    const auto& map = quorlink::SEND_MAP_TABLE;
    std::vector<uint8_t> bytes(8 + size);
    const size_t total = bytes.size();
    bytes[0] = 1;
    // The check byte covers the plain bytes, before mapping.
    bytes[1] = expectedCheckByte(mainCmd, subCmd, payload, size);
    bytes[2] = static_cast<uint8_t>(total & 0xFF);
    bytes[3] = static_cast<uint8_t>((total >> 8) & 0xFF);
    bytes[4] = map[mainCmd & 0xFF];
    bytes[5] = map[mainCmd >> 8];
    bytes[6] = map[subCmd & 0xFF];
    bytes[7] = map[subCmd >> 8];
    for (size_t i = 0; i < size; ++i) bytes[8 + i] = map[payload[i]];
    return bytes;
}

long parsePacket(const uint8_t* bytes, size_t size, bool keepPayload, ServerPacket* packet) {
    if (size < 4) return 0;
    const size_t announced = static_cast<size_t>(bytes[2]) | (static_cast<size_t>(bytes[3]) << 8);
    // Checked once four bytes are in, so a header announcing less than 8 fails without waiting for
    // more; bytes 2..3 of 0x10 0x00 announce 16, an 8-byte payload.
    if (announced < 8) return -1;
    if (size < announced) return 0;
    const auto& unmap = quorlink::RECV_MAP_TABLE;
    // Kind and check byte are recorded as received, not verified.
    packet->dataKind = bytes[0];
    packet->checkByte = bytes[1];
    packet->packetSize = static_cast<uint16_t>(announced);
    packet->mainCmd = static_cast<uint16_t>(unmap[bytes[4]] | (unmap[bytes[5]] << 8));
    packet->subCmd = static_cast<uint16_t>(unmap[bytes[6]] | (unmap[bytes[7]] << 8));
    packet->payloadSize = static_cast<uint32_t>(announced - 8);
    if (keepPayload) {
        packet->payload.assign(bytes + 8, bytes + announced);
        for (uint8_t& byte : packet->payload) byte = unmap[byte];
        packet->payloadHash = fnv1a64(packet->payload.data(), packet->payload.size());
    } else {
        packet->payload.clear();
        // These are the same FNV-1a steps as fnv1a64 over the unmapped bytes, so the hash matches
        // whether or not the payload is kept.
        uint64_t hash = 1469598103934665603ULL;
        for (size_t i = 8; i < announced; ++i) {
            hash ^= unmap[bytes[i]];
            hash *= 1099511628211ULL;
        }
        packet->payloadHash = hash;
    }
    return static_cast<long>(announced);
}

}  // namespace quorlink_test
