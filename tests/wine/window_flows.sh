#!/usr/bin/env bash
# quillstar.exe under Wine, worked by window_driver.exe through window
# messages and keys, on one tx9q52-sim through \\.\COM5 that refuses the
# first record six times (the refused load's flow uses them up). Then the
# window once more at 144 dpi (Wine's LogPixels), whose places the driver
# holds against those of the first run; 96 dpi is set back afterwards.
# Needs an X display (DISPLAY); without one the test is skipped (exit 77).
# Usage: window_flows.sh WINE64 WINEPREFIX QUILLSTAR_EXE DRIVER_EXE TX9Q52_SIM HERE SCREENSHOT_PNG
set -euo pipefail
wine64=$1 prefix=$2 exe=$3 driver=$4 sim=$5 here=$6 screenshot=$7
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
sim_options=(--refuse 0:P:6 --log)
. "$(dirname "$0")/com5_sim.sh"
mkdir "$work/start" "$work/dpi"
cp "$here/image.hex" "$here/image-one-byte-changed.hex" "$work/start/"

to_windows() { echo "Z:${1//\//\\}"; }
start=$work/start

# Wine 8 takes the screen's dpi from HKCU\Control Panel\Desktop\LogPixels
# when a program starts.
dpi_key='HKCU\Control Panel\Desktop'
set_dpi() { "$wine64" reg add "$dpi_key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null; }
dpi_set=
trap '[ -z "$dpi_set" ] || set_dpi 96; cleanup' EXIT
"$wine64" "$driver" flows "$(to_windows "$exe")" "$(to_windows "$start")" "$(to_windows "$start/image.hex")" \
  "$(to_windows "$start/image-one-byte-changed.hex")" "$(to_windows "$start/dump.hex")" \
  "$(to_windows "$work/window.bmp")" "$(to_windows "$work/layout.txt")" "$(to_windows "$work/sim.log")" \
  || { echo "the chip's last words:"; tail -c 1500 "$work/sim.log"; echo; exit 1; }
# The screenshot as PNG, beside the build's programs.
mkdir -p "$(dirname "$screenshot")"
python3 "$here/bmp_png.py" "$work/window.bmp" "$screenshot"
echo "screenshot: $screenshot"

dpi_set=yes
set_dpi 144
"$wine64" "$driver" layout "$(to_windows "$exe")" "$(to_windows "$work/dpi")" "$(to_windows "$work/layout.txt")" 144
