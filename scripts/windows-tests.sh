#!/usr/bin/env bash
# The Windows build, tried under Wine: cross-builds the core, the simulated
# chip's library, quillstar-cli and the core's unit and scenario tests with
# mingw-w64 into build-windows/, then runs them under wine64 in a prefix of
# their own (build-windows/wine-prefix, made on first use), and loads and
# verifies a file through \\.\COM5, a Wine COM port linked to tx9q52-sim of
# the Linux build on a pseudo-terminal; works quillstar.exe, the Win32
# window, through window messages on an X server of its own (Xvfb); and
# installs and uninstalls the Windows setup in a fresh prefix.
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
scripts/windows-build.sh -DQUILLSTAR_LINUX_SIM="$sim"

# One X server for the window's tests (the Win32 window under Wine) and one
# Wine server for every program of the run.
. scripts/wine-session.sh "$PWD/$dir/wine-prefix"

status=0
(cd "$dir" && ctest --output-on-failure -j"$(nproc)") || status=1
# What Windows cannot run, and why (ctest keeps every test's output here).
grep -h -A1 "Skipped$" "$dir/Testing/Temporary/LastTest.log" | grep -h "Linux only" | sort | uniq -c || true
echo "Windows build and tests under Wine: $(( $(date +%s) - started )) s"
exit $status
