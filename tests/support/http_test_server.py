#!/usr/bin/env python3
"""A loopback HTTP(S) server for the transfer tests and benchmarks.

Listens on 127.0.0.1 at a port the system chooses and prints "PORT <n>" as its first line. Routes:
  /data?size=N        200, N bytes of a fixed pattern, with Content-Length
  /nolength?size=N    200, N bytes, no length: the body ends when the connection closes
  /chunked?size=N     200, N bytes in chunked transfer encoding
  /missing            404 with a short page and its length
  /redirect?to=PATH   302 to PATH on this server (or to another URL)
  /loop               302 to itself, for ever
  /endless            200 without a length, then the pattern for as long as the client reads (at most
                      60 s)
  /trickle            200 announcing 1000 bytes, sends 10 and then nothing more (until 60 s pass)
  /zero               200, the body "abc", a zero byte, "def"
  /empty              200 with an empty body
  POST /echo (or any other path)   answers with the request's own body; /missing: 404 with a page;
                      /zero: the body "abc", a zero byte, "def"; /loop and /endless as for GET
  /files/NAME         the file NAME from the folder given with --files
With --cert and --key it speaks HTTPS with that certificate.
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

PATTERN = bytes(range(256)) * 256  # 64 KiB


def pattern_bytes(size):
    whole, rest = divmod(size, len(PATTERN))
    for _ in range(whole):
        yield PATTERN
    if rest:
        yield PATTERN[:rest]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files = None

    def log_message(self, fmt, *args):  # quiet
        pass

    def size(self, query):
        try:
            return max(0, int(query.get("size", ["0"])[0]))
        except ValueError:
            return 0

    def send_body(self, status, body, extra=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect_to_itself(self):
        self.send_response(302)
        self.send_header("Location", self.path)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_endless(self):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        deadline = time.monotonic() + 60
        try:
            while time.monotonic() < deadline:
                self.wfile.write(PATTERN)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client has had enough

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        route = url.path
        if route == "/data":
            size = self.size(query)
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            for piece in pattern_bytes(size):
                self.wfile.write(piece)
        elif route == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            for piece in pattern_bytes(self.size(query)):
                self.wfile.write(piece)
            self.close_connection = True
        elif route == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in pattern_bytes(self.size(query)):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif route == "/missing":
            self.send_body(404, b"<html>no such page</html>")
        elif route == "/redirect":
            self.send_response(302)
            self.send_header("Location", query.get("to", ["/missing"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif route == "/loop":
            self.redirect_to_itself()
        elif route == "/endless":
            self.send_endless()
        elif route == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                time.sleep(0.2)
            self.close_connection = True
        elif route == "/zero":
            self.send_body(200, b"abc\0def")
        elif route == "/empty":
            self.send_body(200, b"")
        elif route.startswith("/files/") and self.files:
            name = os.path.basename(urllib.parse.unquote(route[len("/files/"):]))
            path = os.path.join(self.files, name)
            if not os.path.isfile(path):
                self.send_body(404, b"no such file")
                return
            self.send_response(200)
            self.send_header("Content-Length", str(os.path.getsize(path)))
            self.end_headers()
            with open(path, "rb") as source:
                while True:
                    piece = source.read(1 << 20)
                    if not piece:
                        break
                    self.wfile.write(piece)
        else:
            self.send_body(404, b"unknown route")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        route = urllib.parse.urlparse(self.path).path
        if route == "/missing":
            self.send_body(404, b"upload refused")
        elif route == "/zero":
            self.send_body(200, b"abc\0def")
        elif route == "/loop":
            self.redirect_to_itself()
        elif route == "/endless":
            self.send_endless()
        else:
            # The content type (with the form's boundary) leads the echoed body.
            kind = self.headers.get("Content-Type", "").encode()
            self.send_body(200, kind + b"\r\n" + body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def exit_with_parent():
    """Ends the server when the process that started it has gone (a test that crashed or was killed)."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--files")
    args = parser.parse_args()
    Handler.files = args.files
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert and args.key:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
