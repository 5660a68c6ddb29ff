// The connection service on loopback, in both builds in one run:
//   - round trip: 1 KB packets echoed by the loopback server, one at a time, sent with SendData and
//     collected by DispatchMessages; beside the reference, a plain blocking-socket client doing the
//     same exchange (framed packet out, whole echo in) with the same server. Target: 0.8 of the
//     reference's packets per second.
//   - idle cost: process CPU time while one connected, idle connection sits for 2 seconds.
// The program build is linked in; the library build is libquorlink.so, loaded with dlopen. Both
// connect by the name "localhost" (no NAT64 probe), so the server listens where that name goes.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "LoopbackAddresses.h"
#include "LoopbackServer.h"
#include "ServerFraming.h"
#include "quorlink/CMessage.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/ISocketServer.h"

namespace {

using namespace std::chrono_literals;
using quorlink_test::LoopbackServer;

constexpr uint16_t kPayload = 1024;

LoopbackServer& echoServer() {
    static LoopbackServer* server = [] {
        quorlink_test::LoopbackServerOptions options;
        options.bindAddress = quorlink_test::localhostAddress();
        options.echo = true;
        options.keepPayloads = false;
        return new LoopbackServer(options);  // lives until the program ends
    }();
    return *server;
}

IQuorlink* libraryBuild() {
    static IQuorlink* service = []() -> IQuorlink* {
        void* handle = ::dlopen(QUORLINK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);  // never closed
        if (handle == nullptr) return nullptr;
        auto get = reinterpret_cast<IQuorlink* (*)()>(::dlsym(handle, "GetQuorlink"));
        return get != nullptr ? get() : nullptr;
    }();
    return service;
}

IQuorlink* programBuild() {
    return GetQuorlink();
}

class Counter : public IMessageRespon {
public:
    void ReceiveMessage(CMessage* message) override {
        if (message->kind == MSG_KIND_CONNECTED) ++connected;
        if (message->kind == MSG_KIND_DATA) ++data;
        if (message->kind == MSG_KIND_ERROR) ++errors;
    }
    long connected = 0, data = 0, errors = 0;
};

// One connection of a service, connected to the echo server; closed and freed on destruction.
class Connected {
public:
    Connected(IQuorlink* service, Counter& counter) : m_service(service), m_counter(counter) {
        m_socket = service->CreateSocket(1);
        if (m_socket == nullptr || !m_socket->Connect("localhost", echoServer().port(), nullptr)) return;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (counter.connected == 0 && counter.errors == 0 && std::chrono::steady_clock::now() < deadline) {
            service->DispatchMessages(&counter, 100);
        }
    }
    ~Connected() {
        if (m_socket != nullptr) m_socket->Close();
        // Let dispatch delete the object once its worker has ended.
        for (int i = 0; i < 200; ++i) {
            m_service->DispatchMessages(&m_counter, 10);
            std::this_thread::sleep_for(1ms);
        }
    }
    bool ok() const { return m_counter.connected > 0 && m_counter.errors == 0; }
    ISocketServer* socket() const { return m_socket; }

private:
    IQuorlink* m_service;
    Counter& m_counter;
    ISocketServer* m_socket = nullptr;
};

void roundTrip(benchmark::State& state, IQuorlink* service) {
    if (service == nullptr) {
        state.SkipWithError("no service");
        return;
    }
    Counter counter;
    Connected connection(service, counter);
    if (!connection.ok()) {
        state.SkipWithError("not connected");
        return;
    }
    std::vector<uint8_t> payload(kPayload, 0x33);
    for (auto _ : state) {
        const long before = counter.data;
        if (!connection.socket()->SendData(9, 9, payload.data(), kPayload)) {
            state.SkipWithError("send failed");
            break;
        }
        // Dispatch until the echo is in, giving the processor away between empty passes as a
        // program's frame loop would (and as the blocking reference does while it waits).
        while (counter.data == before && counter.errors == 0) {
            service->DispatchMessages(&counter, 1);
            if (counter.data == before) std::this_thread::yield();
        }
    }
    state.counters["packets_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RoundTrip1K_LibraryBuild(benchmark::State& state) {
    roundTrip(state, libraryBuild());
}
void BM_RoundTrip1K_ProgramBuild(benchmark::State& state) {
    roundTrip(state, programBuild());
}

void BM_RoundTrip1K_BlockingSocket_Reference(benchmark::State& state) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const std::string port = std::to_string(echoServer().port());
    if (::getaddrinfo("localhost", port.c_str(), &hints, &result) != 0) {
        state.SkipWithError("no localhost");
        return;
    }
    const int fd = ::socket(result->ai_family, SOCK_STREAM, 0);
    const bool connected = ::connect(fd, result->ai_addr, result->ai_addrlen) == 0;
    ::freeaddrinfo(result);
    if (!connected) {
        ::close(fd);
        state.SkipWithError("not connected");
        return;
    }
    const std::vector<uint8_t> payload(kPayload, 0x33);
    std::vector<uint8_t> echo(kPayload + 8);
    for (auto _ : state) {
        // The same work as the connection: frame and map the packet, send it whole, read the whole
        // echo and unmap it.
        const std::vector<uint8_t> packet = quorlink_test::framePacket(9, 9, payload);
        size_t sent = 0;
        while (sent < packet.size()) {
            const ssize_t n = ::send(fd, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        size_t received = 0;
        while (received < echo.size()) {
            const ssize_t n = ::recv(fd, echo.data() + received, echo.size() - received, 0);
            if (n <= 0) break;
            received += static_cast<size_t>(n);
        }
        quorlink_test::ServerPacket parsed;
        benchmark::DoNotOptimize(quorlink_test::parsePacket(echo.data(), received, true, &parsed));
    }
    ::close(fd);
    state.counters["packets_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void idleCost(benchmark::State& state, IQuorlink* service) {
    if (service == nullptr) {
        state.SkipWithError("no service");
        return;
    }
    for (auto _ : state) {
        Counter counter;
        Connected connection(service, counter);
        if (!connection.ok()) {
            state.SkipWithError("not connected");
            break;
        }
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(2s);  // the measured interval itself, not a wait for an event
        state.counters["cpu_s_per_2s_idle"] = processCpuSeconds() - before;
    }
}

void BM_IdleConnection2s_LibraryBuild(benchmark::State& state) {
    idleCost(state, libraryBuild());
}
void BM_IdleConnection2s_ProgramBuild(benchmark::State& state) {
    idleCost(state, programBuild());
}

BENCHMARK(BM_RoundTrip1K_BlockingSocket_Reference)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_RoundTrip1K_LibraryBuild)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_RoundTrip1K_ProgramBuild)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IdleConnection2s_LibraryBuild)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleConnection2s_ProgramBuild)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
