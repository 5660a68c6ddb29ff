// quorlink_echo_client: a small host of the connection service, as a program would use it.
//
//   quorlink_echo_client HOST PORT [COUNT]
//
// Obtains the service through GetQuorlink (libquorlink.so), opens one connection, sends COUNT
// packets (default 5) of growing size once connected, and prints every event that the dispatch
// loop delivers until all echoes are back. Then it closes the connection and dispatches until the
// service has deleted the connection object. Gives up after 20 seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quorlink/CMessage.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/ISocketServer.h"

namespace {

class EchoHost : public IMessageRespon, public ILog {
public:
    void ReceiveMessage(CMessage* message) override {
        switch (message->kind) {
            case MSG_KIND_CONNECTED:
                std::printf("connected (server id %d)\n", message->serverId);
                connected = true;
                break;
            case MSG_KIND_DATA:
                std::printf("received command (%u, %u) with %u payload bytes\n", message->mainCmd,
                            message->subCmd, message->dataSize);
                ++echoes;
                break;
            case MSG_KIND_ERROR:
                std::printf("connection error, code %u\n", message->mainCmd);
                failed = true;
                break;
            default:
                std::printf("message of kind %u\n", message->kind);
        }
    }

    void WriteLog(const char* text) override {
        std::lock_guard<std::mutex> lock(m_mutex);  // called from worker threads too: one line at a time
        std::printf("[quorlink] %s\n", text);
        if (std::strcmp(text, "delete cash") == 0) deleted = true;
    }

    bool connected = false;
    bool failed = false;
    bool deleted = false;  // "delete cash" is logged during dispatch, on the dispatching thread
    int echoes = 0;

private:
    std::mutex m_mutex;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOST PORT [COUNT]\n", argv[0]);
        return 2;
    }
    const char* host = argv[1];
    const auto port = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10));
    const int count = argc > 3 ? std::atoi(argv[3]) : 5;

    IQuorlink* service = GetQuorlink();
    if (service == nullptr) {
        std::fprintf(stderr, "no connection service\n");
        return 1;
    }
    std::printf("quorlink %s\n", service->GetVersion());
    EchoHost host_;
    service->SetLog(&host_);

    ISocketServer* connection = service->CreateSocket(7);
    if (connection == nullptr || !connection->Connect(host, port, nullptr)) {
        std::fprintf(stderr, "connect refused\n");
        return 1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool sent = false;
    while (std::chrono::steady_clock::now() < deadline && !host_.failed && host_.echoes < count) {
        service->DispatchMessages(&host_, 100);
        if (host_.connected && !sent) {
            for (int i = 0; i < count; ++i) {
                std::vector<uint8_t> payload(static_cast<size_t>(i) * 100, static_cast<uint8_t>(i));
                connection->SendData(1, static_cast<uint16_t>(i), payload.data(),
                                     static_cast<uint16_t>(payload.size()));
            }
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool ok = !host_.failed && host_.echoes == count;
    connection->Close();
    while (std::chrono::steady_clock::now() < deadline) {
        service->DispatchMessages(&host_, 100);
        if (host_.deleted) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    service->SetLog(nullptr);
    std::printf(ok ? "all %d echoes received\n" : "failed after %d echoes\n", host_.echoes);
    return ok ? 0 : 1;
}
