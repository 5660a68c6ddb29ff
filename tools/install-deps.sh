#!/usr/bin/env bash
# Installs the Debian packages that one of the two commands needs:
#   tools/install-deps.sh demo    building the program and running it on its demo (tools/run-demo.sh)
#   tools/install-deps.sh tests   the same, and the whole test toolchain (tools/run-tests.sh; the default)
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

# Building velmora and the demo's echo server, and running the demo.
demo_packages=(
  cmake ninja-build g++ pkg-config
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev rapidjson-dev libcurl4-openssl-dev
  libzip-dev libpng-dev libjpeg-dev libglfw3-dev libgl1-mesa-dev
  libgl1-mesa-dri     # software OpenGL, under Xvfb or a display without a driver of its own
  xvfb xauth          # the window on a machine without a display
  python3             # the demo's archive server
)

# What only the tests, benchmarks and fuzz targets add.
test_packages=(
  clang libclang-rt-14-dev  # the fuzz targets (libFuzzer) and the sanitizer builds
  clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev  # the program's tests read the window's properties
  libssl-dev  # the reference of the MD5 and AES tests and benchmarks; never linked by the program
  libzbar-dev libqrencode-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64
  zip unzip curl openssl ca-certificates
  faketime  # steps the wall clock of a live connection in the timer tests
)

# The demo takes the packages it names and what they depend on, without what apt merely recommends
# (Vulkan, Wayland and X11 headers for GLFW, among others).
case "${1:-tests}" in
  demo) packages=("${demo_packages[@]}") apt_options=(--no-install-recommends) ;;
  tests) packages=("${demo_packages[@]}" "${test_packages[@]}") apt_options=() ;;
  *)
    echo "usage: $0 [demo|tests]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${apt_options[@]}" "${missing[@]}"
fi
