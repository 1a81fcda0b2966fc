#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# and its Debian package (scripts/check-package.sh),
# the core tests under AddressSanitizer + UBSan and under ThreadSanitizer,
# a short fuzzing run of the HEX checker, and the Windows build's tests
# under Wine (scripts/windows-tests.sh). Tests whose name starts with
# "Slow" (long real time-outs) run in the normal build only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)
status=0

build() {  # build <dir> <cmake args...>
  local dir=$1; shift
  cmake -S . -B "$dir" -Wno-dev "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== build and test (normal)"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs") || status=1

echo "== Debian package of the normal build"
scripts/check-package.sh build || status=1

echo "== core tests under AddressSanitizer + UBSan"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLSTAR_SANITIZE=address,undefined \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF
(cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E '\.Slow') || status=1

echo "== core tests under ThreadSanitizer"
build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSTAR_SANITIZE=thread \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j"$jobs" -E '\.Slow') || status=1

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== short fuzzing run"
  cmake -S . -B build-fuzz -Wno-dev -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLSTAR_FUZZ=ON -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF >/dev/null
  for src in tests/fuzz/*.cpp; do
    cmake --build build-fuzz -j"$jobs" --target "$(basename "$src" .cpp)"
  done
  for f in build-fuzz/tests/fuzz_*; do
    [ -x "$f" ] || continue
    "$f" -max_total_time=20 -print_final_stats=1 2>&1 | tail -n 3 || status=1
  done
fi

echo "== Windows build: core tests and a COM port load under Wine"
scripts/windows-tests.sh build || status=1

exit $status
