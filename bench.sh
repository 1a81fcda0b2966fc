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

# The Win32 view's terminal (display_view_win32_MBps), cross-built and run
# under Wine on an X server (Xvfb when there is no display), with the Qt
# view's figure beside it. Skipped, with the reason, without Wine or mingw-w64.
win32_display_view() {
  local wine64=/usr/lib/wine/wine64
  [ -x "$wine64" ] || wine64=$(command -v wine64 || true)
  if [ -z "$wine64" ]; then echo "display_view_win32_MBps skipped: no wine64"; return; fi
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "display_view_win32_MBps skipped: no mingw-w64 cross compiler"; return
  fi
  local dir=build-windows-bench
  cmake -S . -B "$dir" -Wno-dev -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=ON >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target bench_display_view_win32 >/dev/null
  local xvfb_pid= x_dir=
  if [ -z "${DISPLAY:-}" ]; then
    if ! command -v Xvfb >/dev/null; then echo "display_view_win32_MBps skipped: no display and no Xvfb"; return; fi
    x_dir=$(mktemp -d)
    mkfifo "$x_dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$x_dir/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r -t 30 number < "$x_dir/display" || { echo "display_view_win32_MBps skipped: Xvfb did not start"; kill "$xvfb_pid"; return; }
    export DISPLAY=":$number"
  fi
  export WINEPREFIX=$PWD/$dir/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$wine64" wineboot --init >/dev/null 2>&1
  echo "== bench_display_view_win32 (under Wine)"
  "$wine64" "$dir/bench/bench_display_view_win32.exe" | tee "$dir/display_view_win32.out" || true
  "$(dirname "$wine64")/wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid"; rm -rf "$x_dir"; unset DISPLAY; fi
  local win32 qt= linux=build-release/bench/bench_display_view
  win32=$(sed -n 's/^figure: display_view_win32_MBps = //p' "$dir/display_view_win32.out")
  [ -x "$linux" ] && qt=$(QT_QPA_PLATFORM=offscreen "$linux" 2>/dev/null | sed -n 's/^figure: display_ascii_view_MBps = //p')
  echo "display view: Win32 under Wine ${win32:-?}, Qt on Linux (display_ascii_view_MBps) ${qt:-not built}"
}
win32_display_view
