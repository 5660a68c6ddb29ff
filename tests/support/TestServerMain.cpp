// quorlink_test_server: the loopback test server as a program, for the demo and for trying the
// connection service by hand. Echoes every packet, answers heartbeats, and stops by itself.
//
//   quorlink_test_server [--port-file PATH] [--seconds N] [--pieces N] [--address A]
//
// It listens on an ephemeral port of the loopback address that "localhost" resolves to (clients
// connect by that name: in the library build a dotted IPv4 host first resolves the NAT64 probe
// host, a public name), or of loopback address A when given (the demo connects to 127.0.0.1,
// while "localhost" is ::1 first on a machine whose /etc/hosts names it so). It prints
// "listening on ADDRESS:PORT", writes the port to PATH when given, and exits after N seconds
// (default 60).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "LoopbackAddresses.h"
#include "LoopbackServer.h"

int main(int argc, char** argv) {
    std::string portFile;
    long seconds = 60;
    size_t pieces = 0;
    std::string address = quorlink_test::localhostAddress();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port-file") == 0)
            portFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--pieces") == 0)
            pieces = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--address") == 0)
            address = argv[i + 1];
    }
    quorlink_test::LoopbackServerOptions options;
    options.bindAddress = address;
    options.echo = true;
    options.answerHeartbeats = true;
    options.maxWritePiece = pieces;
    quorlink_test::LoopbackServer server(options);
    if (!server.ok()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    std::printf("listening on %s:%u\n", server.address().c_str(), static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    if (!portFile.empty()) {
        std::ofstream(portFile + ".tmp") << server.port() << "\n";
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 1));
    return 0;
}
