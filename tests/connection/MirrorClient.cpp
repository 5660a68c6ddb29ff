// quorlink-mirror-client HOST PORT SECONDS: a host of the connection service in a process of its own,
// for tests that change what the whole process sees (its wall clock, under libfaketime). Where the
// example quorlink_echo_client sends and awaits its echoes, this one mirrors what the server sends.
//
// It opens one connection with the default settings, as a new user's program would through
// GetQuorlink, dispatches on its main thread and sends every data packet straight back with the
// same commands and payload, so the server sees what the client received. A packet with main
// command 3 ends the run: the client closes the connection and exits with 0. It prints one line per
// event ("connected", "error CODE"); an error event ends the run with 1, and so does reaching
// SECONDS (measured on the steady clock) without the server's end (2). Bad arguments exit with 3.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "quorlink/CMessage.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/ISocketServer.h"

namespace {

constexpr uint32_t kEndMainCmd = 3;

class MirrorOwner : public IMessageRespon, public ILog {
public:
    explicit MirrorOwner(ISocketServer* connection) : m_connection(connection) {}

    void ReceiveMessage(CMessage* message) override {
        switch (message->kind) {
            case MSG_KIND_CONNECTED:
                say("connected");
                break;
            case MSG_KIND_DATA:
                if (message->mainCmd == kEndMainCmd) {
                    ended = true;
                } else if (!m_connection->SendData(static_cast<uint16_t>(message->mainCmd),
                                                   static_cast<uint16_t>(message->subCmd), message->data,
                                                   static_cast<uint16_t>(message->dataSize))) {
                    say("echo not sent");
                }
                break;
            case MSG_KIND_ERROR:
                say(("error " + std::to_string(message->mainCmd)).c_str());
                failed = true;
                break;
            default:
                break;
        }
    }

    // The service's log: counts the parked connection objects it deletes.
    void WriteLog(const char* text) override {
        if (std::strcmp(text, "delete cash") == 0) deleted = true;
    }

    static void say(const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }

    bool ended = false;
    bool failed = false;
    bool deleted = false;

private:
    ISocketServer* m_connection;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOST PORT SECONDS\n", argv[0]);
        return 3;
    }
    const long port = std::strtol(argv[2], nullptr, 10);
    const long seconds = std::strtol(argv[3], nullptr, 10);
    IQuorlink* service = GetQuorlink();
    if (service == nullptr || port <= 0 || port > 65535 || seconds <= 0) return 3;
    ISocketServer* connection = service->CreateSocket(1);
    if (connection == nullptr) return 3;
    MirrorOwner owner(connection);
    service->SetLog(&owner);
    if (!connection->Connect(argv[1], static_cast<uint16_t>(port), nullptr)) return 3;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!owner.ended && !owner.failed && std::chrono::steady_clock::now() < deadline) {
        service->DispatchMessages(&owner, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Closed, and deleted by dispatch once its worker has finished, so the process ends with no
    // worker left running.
    connection->Close();
    const auto drainDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!owner.deleted && std::chrono::steady_clock::now() < drainDeadline) {
        service->DispatchMessages(nullptr, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    service->SetLog(nullptr);
    if (owner.failed) return 1;
    if (!owner.ended) MirrorOwner::say("no end before the deadline");
    return owner.ended ? 0 : 2;
}
