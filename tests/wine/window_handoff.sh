#!/usr/bin/env bash
# quillstar-cli.exe handing its job to quillstar.exe under Wine, the window
# holding \\.\COM5 on tx9q52-sim; handoff_driver.exe starts both and judges.
# Needs an X display (DISPLAY); without one the test is skipped (exit 77).
# Usage: window_handoff.sh WINE64 WINEPREFIX QUILLSTAR_EXE CLI_EXE DRIVER_EXE TX9Q52_SIM HERE
set -euo pipefail
wine64=$1 prefix=$2 exe=$3 cli=$4 driver=$5 sim=$6 here=$7
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
. "$(dirname "$0")/com5_sim.sh"
mkdir "$work/start"
cp "$here/image.hex" "$work/start/"

to_windows() { echo "Z:${1//\//\\}"; }
"$wine64" "$driver" "$(to_windows "$exe")" "$(to_windows "$cli")" "$(to_windows "$work/start")" \
  "$(to_windows "$work/start/image.hex")"
