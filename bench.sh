#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all; each prints its
# headline figures as "figure: <name> = <value> <unit>".
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build-release -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)"
for b in build-release/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue  # skip the build system's folders
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
echo "== Windows, under Wine"
scripts/windows-bench.sh
