// Byte mapping of a full 16 KB packet (encodePacketBody then decodePacketBody, in place) beside a
// plain memcpy of the same buffer, in bytes per second. The mapping is one table lookup per byte
// with no allocation; the memcpy is the reference it is measured against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PacketFraming.h"

namespace {

constexpr uint16_t kPacket = 16384;

void BM_EncodeDecode16K(benchmark::State& state) {
    std::vector<uint8_t> packet(kPacket);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i * 31);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlink::encodePacketBody(packet.data(), kPacket));
        benchmark::DoNotOptimize(quorlink::decodePacketBody(packet.data(), kPacket));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}
BENCHMARK(BM_EncodeDecode16K);

void BM_Memcpy16K_Reference(benchmark::State& state) {
    std::vector<uint8_t> from(kPacket, 0x5A);
    std::vector<uint8_t> to(kPacket);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kPacket);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}
BENCHMARK(BM_Memcpy16K_Reference);

}  // namespace

BENCHMARK_MAIN();
