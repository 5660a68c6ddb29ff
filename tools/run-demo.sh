#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demo. Until the program exists, the demo is the
# connection service's example client (libquorlink.so through GetQuorlink) talking to the loopback
# test server: the server listens on the loopback address of "localhost" (an ephemeral port) and
# stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh

build=build/demo
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target quorlink_test_server quorlink_echo_client -j "$(nproc)"

port_file=$(mktemp)
rm -f "$port_file"
"$build/bin/quorlink_test_server" --port-file "$port_file" --seconds 60 --pieces 64 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$port_file"' EXIT

# Wait (at most 10 s) for the server to publish its port.
for _ in $(seq 1 100); do
  [ -s "$port_file" ] && break
  sleep 0.1
done
[ -s "$port_file" ] || { echo "the test server did not start" >&2; exit 1; }

"$build/bin/quorlink_echo_client" localhost "$(cat "$port_file")" 8
