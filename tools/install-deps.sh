#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev rapidjson-dev libcurl4-openssl-dev
  libzip-dev libpng-dev libjpeg-dev libglfw3-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev
  python3 xvfb xauth googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev  # the reference of the MD5 and AES tests and benchmarks; never linked by the program
  libzbar-dev libqrencode-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64
  zip unzip curl openssl ca-certificates
  faketime  # steps the wall clock of a live connection in the timer tests
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
