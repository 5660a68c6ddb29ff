// What a hostile server does to a client, as data: the tables that the connection tests and the
// script-socket tests serve with LoopbackServer, so that both builds face the same modes.
//
// Each mode first sends a few whole packets (main kFloodMain, sub = their index), which the client
// must deliver once, whole and in order, and then misbehaves: a cut or lying packet, followed by a
// close, a reset or silence. The client must end the connection with the error the mode names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlink_test {

inline constexpr uint16_t kFloodMain = 7;

// The payload of packet seq of a flood or mode: its number (32 bits, little-endian), then bytes
// derived from it ((seq * 31 + i * 7) mod 256 at offset i), so a receiver can check it on arrival.
std::vector<uint8_t> floodPayload(size_t seq, size_t size);

// A packet header whose packetSize says `packetSize`, whatever follows it.
std::vector<uint8_t> lyingHeader(uint16_t packetSize);

enum class Ending { Close, Reset, Silence };

struct HostileMode {
    std::string name;
    size_t drip;  // the server writes at most this many bytes at once (0: whole)
    std::vector<std::vector<uint8_t>> payloads;  // whole packets the client gets first
    std::vector<uint8_t> tail;                   // then these bytes: a cut or lying packet
    Ending ending;
    int code;  // the error that ends the connection: 5 receive failure, 6 receive timeout
};

// Byte at a time, packet sizes 0-7 and above 16384, sizes larger than what follows, closes and
// resets mid-packet and mid-header, a header then silence. A mode with code 6 needs a short receive
// timeout on the client; every other mode fails the same way with the timeout off.
std::vector<HostileMode> hostileModes();

}  // namespace quorlink_test
