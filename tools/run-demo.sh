#!/usr/bin/env bash
# Installs what the demo needs, builds the program, and runs it on its demo project (packed into the
# program's folder by the build), together with a loopback echo server for the demo to talk to.
# The window stays open until it is closed; VELMORA_DEMO_FRAMES=N makes the demo end after N frames.
# Without a display the program runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/normal

tools/install-deps.sh demo
# The program alone: no tests, benchmarks or fuzz targets, so no test-only package is looked for.
# The test command's plain step shares this folder and turns them back on.
cmake -S "$root" -B "$build" -G Ninja -DVELMORA_WERROR=ON \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_FUZZ=OFF > /dev/null
cmake --build "$build" --target velmora quorlink_test_server

# The echo server listens on an ephemeral port of 127.0.0.1, the demo's server_host, and tells it
# through a file.
work=$(mktemp -d)
server_pid=""
http_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bin/quorlink_test_server" --address 127.0.0.1 --port-file "$work/port" --seconds 86400 > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do  # up to 10 seconds
  [ -s "$work/port" ] && break
  sleep 0.1
done
if [ -s "$work/port" ]; then
  export VELMORA_DEMO_PORT=$(cat "$work/port")
  echo "run-demo: echo server on 127.0.0.1:$VELMORA_DEMO_PORT"
else
  echo "run-demo: the echo server did not start; the demo will show a failed connection" >&2
fi

# The archive server: python3's http.server on an ephemeral port of 127.0.0.1, serving a small zip
# made here from the demo's picture; the demo downloads, unpacks and shows it. Like many tools'
# archives it lists no folder entry: unpacking makes the picture's folder.
mkdir -p "$work/http"
python3 - "$work/http/pictures.zip" "$root/demo/res/ship.bmp" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[2], "pictures/ship.bmp")
PY
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/http" > "$work/http.log" 2>&1 &
http_pid=$!
for _ in $(seq 1 100); do  # up to 10 seconds
  grep -q "port" "$work/http.log" 2>/dev/null && break
  sleep 0.1
done
http_port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/http.log" | head -n 1)
if [ -n "$http_port" ]; then
  export VELMORA_DEMO_HTTP_PORT=$http_port
  echo "run-demo: archive server on 127.0.0.1:$VELMORA_DEMO_HTTP_PORT"
else
  echo "run-demo: the archive server did not start; the demo will skip its download" >&2
fi

set +e
if [ -z "${DISPLAY:-}" ]; then
  # Nobody can close a window on a virtual display: end the demo after about ten seconds.
  export VELMORA_DEMO_FRAMES=${VELMORA_DEMO_FRAMES:-600}
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/velmora"
else
  "$build/bin/velmora"
fi
status=$?
set -e
echo "run-demo: velmora exited with $status"
exit $status
