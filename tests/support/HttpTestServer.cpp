/*
 * Starts the Python HTTP(S) test server as a child process with posix_spawnp and pipes the child's
 * standard output back to the parent, which reads the first line the child prints to learn its
 * port. The destructor sends SIGTERM and reaps the child. m_port stays 0 when the pipe, the spawn
 * or the port line fails, and ok() reports that. Two free helpers run shell commands through
 * std::system, one of them making a self-signed certificate with openssl.
 */
#include "HttpTestServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace test_support {

namespace {

constexpr std::chrono::seconds kStartDeadline{15};

// Reads the first line the server prints ("PORT <n>"), within the deadline.
uint16_t readPort(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    // Reads until a newline has arrived, 64 bytes at a time; the round cap bounds the loop even
    // when bytes keep coming without a newline.
    for (int round = 0; round < 10000 && line.find('\n') == std::string::npos; ++round) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd pfd{fd, POLLIN, 0};
        // Each poll waits only for the time still left, so every read together keeps to the one
        // deadline; a timeout, poll error or end of stream answers 0.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return 0;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return 0;
        line.append(buffer, static_cast<size_t>(n));
    }
    // Only the prefix is checked; strtol stops at the newline, so "PORT 8080\n" gives 8080, while
    // 0, negatives and values above 65535 give 0.
    if (line.compare(0, 5, "PORT ") != 0) return 0;
    const long port = std::strtol(line.c_str() + 5, nullptr, 10);
    return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

HttpTestServer::HttpTestServer(const HttpTestServerOptions& options) {
    std::vector<std::string> args = {"python3", "-u", VELMORA_HTTP_TEST_SERVER};
    if (!options.certFile.empty()) {
        args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
        m_tls = true;
    }
    if (!options.filesDir.empty()) args.insert(args.end(), {"--files", options.filesDir});
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must outlive the spawn call below.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes stdout and both original ends are closed; once the
    // parent closes its copy of the write end, only the child holds it, so a child that exits
    // makes read return 0 instead of blocking.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const int spawned = ::posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        // A pid of -1 keeps the destructor from signalling or waiting; a failed pipe leaves the
        // default -1 too.
        m_pid = -1;
        ::close(pipeFds[0]);
        return;
    }
    // A failed port read still leaves m_pid set, so the destructor stops the child anyway.
    m_port = readPort(pipeFds[0]);
    ::close(pipeFds[0]);
}

HttpTestServer::~HttpTestServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

std::string HttpTestServer::url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal counts the same as one the shell could not start.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool makeSelfSignedCertificate(const std::string& folder) {
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        folder + "/key.pem' -out '" + folder + "/cert.pem' >/dev/null 2>&1";
    // Both outputs of openssl are discarded; only its exit status decides the answer.
    return runCommand(command) == 0;
}

}  // namespace test_support
