// The connection service's settings, each with its default value, in one place.
//
// - The packet mapping tables: SEND_MAP_TABLE is a fixed permutation of the byte values and
//   RECV_MAP_TABLE its inverse (derived at compile time, so the pair can never disagree). The
//   servers use the same pair: they map what they send with SEND_MAP_TABLE and unmap what they
//   receive with RECV_MAP_TABLE. Changing them breaks every deployed server.
// - The default validation blocks of the two builds: an identifier text in the form
//   8-4-4-4-12 hexadecimal digits, stored as UTF-16LE and zero-padded to 128 bytes.
// - The NAT64 probe host (a name whose resolution tells whether the local network hands out IPv4
//   or IPv6 addresses) and the NAT64 prefix that IPv4 literals are embedded in on IPv6 networks.
//
// - The queue bound of one connection: how many messages, and how many bytes, one connection may
//   have waiting in the service's queue. While a connection is at its bound, its worker stops
//   reading from its socket, so TCP holds the server back instead of the queue growing without
//   limit when the host dispatches slower than the server sends; the worker reads on once dispatch
//   has brought the queue below the bound.
//
// The tables and blocks are compile-time constants; the NAT64 values and the queue bound may be
// changed at run time (set them before connections start; any thread may call).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorlink {

inline constexpr std::array<uint8_t, 256> SEND_MAP_TABLE = {
    0xB9, 0x94, 0x8C, 0x88, 0x93, 0x0D, 0x49, 0x4E, 0xB4, 0x16, 0xEE, 0x14, 0x3B, 0x62, 0xFE, 0x23,
    0xD0, 0x6C, 0x8D, 0x84, 0x3A, 0xF0, 0xDB, 0x7B, 0x5E, 0x7D, 0x72, 0x96, 0xE4, 0x64, 0x1F, 0x74,
    0xD4, 0xB1, 0xCF, 0xEA, 0xBC, 0xA8, 0xFD, 0xEF, 0xED, 0xE0, 0x78, 0xC2, 0xE6, 0x04, 0xF2, 0x63,
    0xBA, 0x34, 0x56, 0xA9, 0x76, 0x61, 0x5A, 0x4A, 0x4D, 0xC7, 0x42, 0x59, 0xAA, 0x80, 0xA1, 0x58,
    0x67, 0x0E, 0x36, 0x1C, 0x9A, 0x95, 0xE5, 0x43, 0x11, 0xAB, 0x1D, 0xD3, 0x97, 0xA2, 0x6F, 0x29,
    0xDF, 0x81, 0xC1, 0xFF, 0x2E, 0xA4, 0x71, 0xF9, 0x4F, 0x39, 0xC4, 0x40, 0xFB, 0xC6, 0xD8, 0x9B,
    0xD7, 0xF6, 0x52, 0xDD, 0x4B, 0xD9, 0x21, 0x05, 0xF3, 0xFA, 0x09, 0x03, 0xEB, 0xAC, 0xB5, 0xBE,
    0x69, 0xD6, 0x28, 0x2A, 0x6A, 0xDA, 0x6B, 0x6D, 0xB8, 0xE3, 0xF8, 0x55, 0x19, 0xCE, 0xCC, 0x57,
    0x5D, 0x31, 0xE8, 0xAF, 0x44, 0x9E, 0x53, 0x12, 0x17, 0xAD, 0xA5, 0x8F, 0xC3, 0x98, 0x37, 0x9F,
    0xF4, 0x77, 0x3D, 0x5B, 0x25, 0xE9, 0xA7, 0x3C, 0xA6, 0x46, 0xE7, 0x50, 0x4C, 0xD5, 0x18, 0xB0,
    0x13, 0x47, 0x1B, 0x70, 0x79, 0x6E, 0x5C, 0x1E, 0x24, 0x20, 0x7F, 0xFC, 0x1A, 0x15, 0xCA, 0xA0,
    0xE2, 0xAE, 0xB6, 0xCB, 0x65, 0xF5, 0xB2, 0x89, 0x7E, 0x2D, 0x0A, 0xBB, 0x0B, 0xB7, 0x32, 0x0F,
    0x85, 0x41, 0x0C, 0x8E, 0x54, 0x00, 0x51, 0xDE, 0x66, 0x08, 0x07, 0xC9, 0x5F, 0x48, 0xD1, 0x3E,
    0xC8, 0x3F, 0x2C, 0x10, 0x92, 0x45, 0x01, 0xBF, 0x90, 0xC0, 0x2F, 0x83, 0xDC, 0x75, 0x86, 0x9C,
    0x8A, 0x7C, 0x35, 0x8B, 0xC5, 0x30, 0xD2, 0xF7, 0x02, 0x82, 0x7A, 0x33, 0xE1, 0xA3, 0xF1, 0x68,
    0xBD, 0x73, 0x2B, 0x91, 0xEC, 0x87, 0x99, 0x22, 0x26, 0x27, 0x60, 0x9D, 0x06, 0xB3, 0x38, 0xCD,
};

constexpr std::array<uint8_t, 256> invertByteTable(const std::array<uint8_t, 256>& table) {
    std::array<uint8_t, 256> inverse{};
    for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<uint8_t>(i);
    return inverse;
}

inline constexpr std::array<uint8_t, 256> RECV_MAP_TABLE = invertByteTable(SEND_MAP_TABLE);

// Payload of the validation packet (main 0, sub 2).
inline constexpr size_t VALIDATE_BLOCK_SIZE = 128;
using ValidateBlock = std::array<uint8_t, VALIDATE_BLOCK_SIZE>;

// An identifier text of exactly 36 characters, as UTF-16LE, followed by zeros.
constexpr ValidateBlock makeValidateBlock(const char (&identifier)[37]) {
    ValidateBlock block{};
    for (size_t i = 0; i < 36; ++i) block[2 * i] = static_cast<uint8_t>(identifier[i]);
    return block;
}

inline constexpr char LIBRARY_VALIDATE_IDENTIFIER[] = "75d1fb05-b257-4833-bb4c-bf5478a9685d";
inline constexpr char PROGRAM_VALIDATE_IDENTIFIER[] = "f6eecf32-bbb5-4052-8181-38672f850fc2";
inline constexpr ValidateBlock LIBRARY_VALIDATE_BLOCK = makeValidateBlock(LIBRARY_VALIDATE_IDENTIFIER);
inline constexpr ValidateBlock PROGRAM_VALIDATE_BLOCK = makeValidateBlock(PROGRAM_VALIDATE_IDENTIFIER);

// The well-known name of RFC 7050: resolves to IPv4 addresses only, so an IPv6 answer means that
// the network translates (NAT64).
inline constexpr char DEFAULT_NAT64_PROBE_HOST[] = "ipv4only.arpa";
// The RFC 6052 well-known prefix 64:ff9b::/96 as six groups of four digits; the IPv4 address
// fills the last two groups.
inline constexpr char DEFAULT_NAT64_PREFIX[] = "0064:ff9b:0000:0000:0000:0000";

// Defaults of the queue bound: 4096 messages or 32 MB, whichever is reached first.
inline constexpr uint32_t DEFAULT_QUEUE_LIMIT_MESSAGES = 4096;
inline constexpr uint64_t DEFAULT_QUEUE_LIMIT_BYTES = 32ull * 1024 * 1024;

struct QueueLimit {
    uint32_t messages;  // messages waiting; at least 1
    uint64_t bytes;     // payload bytes plus each message's record; at least 1
};

// The bound in force. Values of 0 are raised to 1: a connection always gets to post one message.
QueueLimit queueLimit();
void setQueueLimit(QueueLimit limit);

std::string nat64ProbeHost();
void setNat64ProbeHost(const std::string& host);
std::string nat64Prefix();
void setNat64Prefix(const std::string& prefix);

}  // namespace quorlink
