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
failed=()  # what failed, said again at the end, where a short log's tail shows it

fail() {  # fail <stage> [ctest build dir]
  local what=$1
  if [ -n "${2:-}" ] && [ -s "$2/Testing/Temporary/LastTestsFailed.log" ]; then
    what+=": $(cut -d: -f2- "$2/Testing/Temporary/LastTestsFailed.log" | paste -sd' ')"
  fi
  failed+=("$what")
}

build() {  # build <dir> <cmake args...>
  local dir=$1; shift
  cmake -S . -B "$dir" -Wno-dev "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== build and test (normal)"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs") || fail "normal build's tests" build

echo "== Debian package of the normal build"
scripts/check-package.sh build || fail "Debian package"

echo "== core tests under AddressSanitizer + UBSan"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLSTAR_SANITIZE=address,undefined \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF
(cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E '\.Slow') || fail "AddressSanitizer + UBSan" build-asan

echo "== core tests under ThreadSanitizer"
build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSTAR_SANITIZE=thread \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j"$jobs" -E '\.Slow') || fail "ThreadSanitizer" build-tsan

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== short fuzzing run"
  cmake -S . -B build-fuzz -Wno-dev -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLSTAR_FUZZ=ON -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF >/dev/null
  for src in tests/fuzz/*.cpp; do
    cmake --build build-fuzz -j"$jobs" --target "$(basename "$src" .cpp)"
  done
  for f in build-fuzz/tests/fuzz_*; do
    [ -x "$f" ] || continue
    if "$f" -max_total_time=20 -print_final_stats=1 >"$f.log" 2>&1; then
      tail -n 3 "$f.log"
    else
      tail -n 40 "$f.log"  # the finding and the input that shows it
      fail "fuzzing: $(basename "$f")"
    fi
  done
fi

echo "== Windows build: core tests and a COM port load under Wine"
scripts/windows-tests.sh build || fail "Windows build under Wine" build-windows

if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "== all passed"
