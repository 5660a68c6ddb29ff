/*
 * Builds byte streams for tests of a server's packet framing: numbered flood payloads, four-byte
 * headers stating any size, and a list of named hostile modes that join payloads, raw bytes and an
 * Ending. Each call of hostileModes() builds the list anew.
 */
#include "HostileModes.h"

#include <algorithm>
#include <cstring>

#include "ServerFraming.h"

namespace quorlink_test {

std::vector<uint8_t> floodPayload(size_t seq, size_t size) {
    std::vector<uint8_t> payload(size);
    // Each byte is seq·31 + i·7 cut to eight bits, e.g. seq 1 gives 31, 38, 45 and on.
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(seq * 31 + i * 7);
    const uint8_t number[4] = {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8),
                               static_cast<uint8_t>(seq >> 16), static_cast<uint8_t>(seq >> 24)};
    // The first bytes are then overwritten with seq, low byte first; a payload shorter than four
    // takes only as many as it has.
    std::memcpy(payload.data(), number, std::min<size_t>(4, size));
    return payload;
}

std::vector<uint8_t> lyingHeader(uint16_t packetSize) {
    // The size follows the two fixed bytes 1 and 0, low byte first: 16385 gives 1, 0, 1, 64.
    return {1, 0, static_cast<uint8_t>(packetSize & 0xFF), static_cast<uint8_t>(packetSize >> 8)};
}

namespace {

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::vector<HostileMode> hostileModes() {
    const std::vector<uint8_t> packet = framePacket(9, 9, floodPayload(1, 100));
    // Only the first ten bytes of a whole framed packet, so the stream ends partway through it.
    const std::vector<uint8_t> cut(packet.begin(), packet.begin() + 10);
    // A header stating 108 followed by only 50 bytes.
    const std::vector<uint8_t> shortBody = concat(lyingHeader(108), std::vector<uint8_t>(50, 3));
    std::vector<HostileMode> modes = {
        {"drip, one byte at a time",
         1,
         {floodPayload(0, 1000), {}, floodPayload(2, 16376)},
         {},
         Ending::Close,
         5},
        {"size above 16384", 0, {floodPayload(0, 5)}, lyingHeader(16385), Ending::Silence, 5},
        {"size 65535", 0, {}, lyingHeader(65535), Ending::Silence, 5},
        {"size larger than what follows, then close", 0, {}, shortBody, Ending::Close, 5},
        {"size larger than what follows, then silence", 0, {}, shortBody, Ending::Silence, 6},
        {"close mid-packet", 0, {floodPayload(0, 300)}, cut, Ending::Close, 5},
        {"reset mid-packet", 0, {floodPayload(0, 300)}, cut, Ending::Reset, 5},
        {"close mid-header", 0, {floodPayload(0, 3)}, {1, 0}, Ending::Close, 5},
        {"header then silence", 0, {floodPayload(0, 3)}, lyingHeader(28), Ending::Silence, 6},
    };
    // Each stated size from 0 to 7 gets its own mode, each ending in silence.
    for (uint16_t size = 0; size < 8; ++size) {
        modes.push_back({"size " + std::to_string(size), 0, {}, lyingHeader(size), Ending::Silence, 5});
    }
    return modes;
}

}  // namespace quorlink_test
