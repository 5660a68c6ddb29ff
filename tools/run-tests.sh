#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite:
#   fuzz     clang libFuzzer targets, each for a bounded time on its seed corpus
#   tsan     the connection service's, the transfer and unpacking, and the log-file tests under the
#            thread sanitizer
#   asan     everything again under the address and undefined-behaviour sanitizers
#   normal   everything in a plain warnings-as-errors build (benchmarks are built, not timed)
#   windows  quorlink.dll and the connection service's tests cross-built with mingw-w64 and run
#            under Wine, in a Wine prefix of its own that is removed afterwards
# VELMORA_STEPS picks a subset, e.g. VELMORA_STEPS="normal" tools/run-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
steps=${VELMORA_STEPS:-"fuzz tsan asan windows normal"}
jobs=$(nproc)
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-30}

tools/install-deps.sh tests

# Tests that draw need a display: use Xvfb when there is none.
run_ctest() {
  local dir=$1; shift
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  fi
}

configure() {
  local dir=$1; shift
  # Line tables are enough for sanitizer reports and much cheaper to compile than full debug info.
  cmake -S "$root" -B "$dir" -G Ninja -DVELMORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
}

# Runs a command with a fresh Wine prefix in a temporary folder (quiet, without the Mono and Gecko
# installers), then stops that prefix's Wine server and removes the folder.
run_under_wine() {
  local prefix status=0
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i > "$prefix.log" 2>&1 \
    || { cat "$prefix.log"; rm -rf "$prefix" "$prefix.log"; return 1; }
  WINEPREFIX=$prefix WINEDEBUG=-all "$@" || status=$?
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.log"
  return $status
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan-suppressions.txt}

for step in $steps; do
  echo "=== $step ==="
  case $step in
    fuzz)
      mkdir -p build/fuzz
      configure build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_SANITIZE=address,undefined \
        -DVELMORA_FUZZ_SECONDS="$fuzz_seconds" "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" \
        "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link"
      cmake --build build/fuzz --target fuzz_suite -j "$jobs"
      ctest --test-dir build/fuzz --output-on-failure -j 2
      ;;
    tsan)
      mkdir -p build/tsan
      configure build/tsan -DVELMORA_SANITIZE=thread -DVELMORA_BENCH=OFF
      cmake --build build/tsan --target tsan_suite -j "$jobs"
      run_ctest build/tsan -L tsan
      ;;
    asan)
      mkdir -p build/asan
      configure build/asan -DVELMORA_SANITIZE=address,undefined -DVELMORA_BENCH=OFF
      cmake --build build/asan -j "$jobs"
      run_ctest build/asan
      ;;
    normal)
      mkdir -p build/normal
      # The demo command builds in this folder with the tests and benchmarks off: turn them back on.
      configure build/normal -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
      cmake --build build/normal -j "$jobs"
      run_ctest build/normal
      ;;
    windows)
      mkdir -p build/windows
      configure build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVELMORA_BENCH=OFF
      cmake --build build/windows -j "$jobs"
      run_under_wine ctest --test-dir build/windows --output-on-failure -j "$jobs"
      ;;
    *) echo "unknown step: $step" >&2; exit 2 ;;
  esac
done
