#!/usr/bin/env bash
# The Windows build, tried under Wine: cross-builds the core, the simulated
# chip's library, quillstar-cli and the core's unit and scenario tests with
# mingw-w64 into build-windows/, then runs them under wine64 in a prefix of
# their own (build-windows/wine-prefix, made on first use), and loads and
# verifies a file through \\.\COM5, a Wine COM port linked to tx9q52-sim of
# the Linux build on a pseudo-terminal; and works quillstar.exe, the Win32
# window, through window messages on an X server of its own (Xvfb).
# Usage: scripts/windows-tests.sh [LINUX_BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
started=$(date +%s)

linux_build=${1:-build}
cmake -S . -B "$linux_build" -Wno-dev >/dev/null
cmake --build "$linux_build" -j"$(nproc)" --target tx9q52-sim
sim=$(realpath "$linux_build/tx9q52-sim")

dir=build-windows
cmake -S . -B "$dir" -Wno-dev -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUILLSTAR_GUI=OFF -DQUILLSTAR_BENCH=OFF -DQUILLSTAR_LINUX_SIM="$sim" >/dev/null
cmake --build "$dir" -j"$(nproc)"

# One X server for the window's tests (the Win32 window under Wine), up
# before Wine's services start: they take the display they find.
# Xvfb writes the number of the display it took once it is ready.
x_dir=$(mktemp -d)
mkfifo "$x_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$x_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
stop_x() { kill "$xvfb_pid" 2>/dev/null; rm -rf "$x_dir"; true; }
read -r -t 30 display_number < "$x_dir/display" || { echo "Xvfb did not start"; stop_x; exit 1; }
export DISPLAY=":$display_number"

wine_dir=/usr/lib/wine
export WINEPREFIX=$PWD/$dir/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for every program of the run, with its services started
# here: started by the first test instead, they would keep ctest's output
# pipe open and ctest waiting for it.
"$wine_dir/wineserver" -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
"$wine_dir/wineserver" -p >/dev/null 2>&1
trap '"$wine_dir/wineserver" -k 2>/dev/null || true; stop_x' EXIT
"$wine_dir/wine64" wineboot --init >/dev/null 2>&1

status=0
(cd "$dir" && ctest --output-on-failure) || status=1
# What Windows cannot run, and why (ctest keeps every test's output here).
grep -h -A1 "Skipped$" "$dir/Testing/Temporary/LastTest.log" | grep -h "Linux only" | sort | uniq -c || true
echo "Windows build and tests under Wine: $(( $(date +%s) - started )) s"
exit $status
