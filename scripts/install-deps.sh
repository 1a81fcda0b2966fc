#!/usr/bin/env bash
# Installs the Debian packages Quillstar needs to build, test and run, and
# nothing when they are all there already.
set -euo pipefail
packages=(cmake g++ clang libclang-rt-14-dev make qt6-base-dev libfontconfig-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool fonts-dejavu-core srecord sdcc
          dpkg-dev file lintian appstream desktop-file-utils man-db groff-base
          g++-mingw-w64-x86-64-posix wine64 wine nsis python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
