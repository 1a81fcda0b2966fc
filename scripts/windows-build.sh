#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 (Release) into
# build-windows/, the folder the Windows tests, the setup and the Windows
# figures share:
#   scripts/windows-build.sh [-DOPTION=VALUE...] [TARGET...]
# The options go to CMake and stay in the folder's cache; without targets,
# everything is built (the programs, the tests, the setup and the zip).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
options=() targets=()
for a in "$@"; do
  case $a in
    -D*) options+=("$a") ;;
    *) targets+=(--target "$a") ;;
  esac
done
cmake -S . -B build-windows -Wno-dev -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF "${options[@]}" >/dev/null
cmake --build build-windows -j"$(nproc)" "${targets[@]}"
