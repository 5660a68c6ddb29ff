// Fuzzes the receive side of the framing: an arbitrary byte stream, cut into pieces of arbitrary
// sizes, goes through PacketReader as the connection worker feeds it. Every packet it completes
// must be exactly what a simple whole-stream parser finds at the same place, must lie in
// 8..16384 bytes, and decoding it must restore what the sender's mapping produced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PacketFraming.h"
#include "PacketReader.h"

namespace {

uint8_t g_buffer[quorlink::SOCKET_BUFFER_SIZE];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the piece sizes; the rest is the stream.
    const unsigned pieceSeed = data[0];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    quorlink::PacketReader reader(g_buffer);
    size_t offset = 0;
    size_t expectedStart = 0;  // where the reference parser expects the next packet
    unsigned piece = pieceSeed | 1;
    while (offset < length) {
        piece = piece * 1103515245u + 12345u;
        const size_t wanted = static_cast<size_t>(reader.bytesWanted());
        if (wanted == 0 || wanted > quorlink::SOCKET_BUFFER_SIZE) std::abort();
        size_t take = 1 + (piece >> 16) % wanted;
        if (take > length - offset) take = length - offset;
        std::memcpy(reader.writePosition(), stream + offset, take);
        offset += take;
        switch (reader.commit(take)) {
            case quorlink::PacketReader::Step::NeedMore:
                break;
            case quorlink::PacketReader::Step::BadSize: {
                const unsigned announced = stream[expectedStart + 2] | (stream[expectedStart + 3] << 8);
                if (announced >= 8 && announced <= 16384) std::abort();
                return 0;
            }
            case quorlink::PacketReader::Step::PacketComplete: {
                const size_t packetSize = reader.packetSize();
                const unsigned announced = stream[expectedStart + 2] | (stream[expectedStart + 3] << 8);
                if (packetSize != announced || packetSize < 8 || packetSize > 16384) std::abort();
                if (std::memcmp(reader.packet(), stream + expectedStart, packetSize) != 0) std::abort();
                // Decoding then re-encoding gives back the mapped body.
                std::vector<uint8_t> copy(reader.packet(), reader.packet() + packetSize);
                quorlink::decodePacketBody(copy.data(), static_cast<uint16_t>(packetSize));
                quorlink::encodePacketBody(copy.data(), static_cast<uint16_t>(packetSize));
                if (std::memcmp(copy.data() + 4, stream + expectedStart + 4, packetSize - 4) != 0)
                    std::abort();
                expectedStart += packetSize;
                reader.reset();
                break;
            }
        }
    }
    return 0;
}
