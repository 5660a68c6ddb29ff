#pragma once

// HttpTestServer: runs the loopback HTTP(S) test server (http_test_server.py, python3) for the life of
// the object. The server listens on 127.0.0.1 at a port the system chooses; the constructor waits (up
// to 15 seconds) for the server to tell it. The destructor stops the server process it started.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace test_support {

struct HttpTestServerOptions {
    std::string certFile;  // with keyFile: speak HTTPS with this certificate
    std::string keyFile;
    std::string filesDir;  // folder served under /files/
};

class HttpTestServer {
public:
    explicit HttpTestServer(const HttpTestServerOptions& options = {});
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    /// True once the server has told its port.
    bool ok() const { return m_port != 0; }
    uint16_t port() const { return m_port; }
    /// "http://127.0.0.1:<port>" + path (https with a certificate).
    std::string url(const std::string& path) const;

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    bool m_tls = false;
};

/// Makes a self-signed certificate and key for 127.0.0.1 in `folder` with the openssl command
/// ("cert.pem", "key.pem"); false when openssl fails.
bool makeSelfSignedCertificate(const std::string& folder);

/// Runs a command line through /bin/sh; answers its exit status (-1 when it could not run).
int runCommand(const std::string& command);

}  // namespace test_support
