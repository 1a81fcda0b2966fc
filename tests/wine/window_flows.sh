#!/usr/bin/env bash
# quillstar.exe under Wine, worked by window_driver.exe through window
# messages, on tx9q52-sim through \\.\COM5. Needs an X display (DISPLAY);
# without one the test is skipped (exit 77).
# Usage: window_flows.sh WINE64 WINEPREFIX QUILLSTAR_EXE DRIVER_EXE TX9Q52_SIM HERE SCREENSHOT_PNG
set -euo pipefail
wine64=$1 prefix=$2 exe=$3 driver=$4 sim=$5 here=$6 screenshot=$7
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
. "$(dirname "$0")/com5_sim.sh"
mkdir "$work/start"
cp "$here/image.hex" "$work/start/"

to_windows() { echo "Z:${1//\//\\}"; }
"$wine64" "$driver" "$(to_windows "$exe")" "$(to_windows "$work/start")" "$(to_windows "$work/start/image.hex")" \
  "$(to_windows "$work/window.bmp")"
# The screenshot as PNG, beside the build's programs.
mkdir -p "$(dirname "$screenshot")"
python3 "$here/bmp_png.py" "$work/window.bmp" "$screenshot"
echo "screenshot: $screenshot"
