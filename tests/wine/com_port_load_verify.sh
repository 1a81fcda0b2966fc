#!/usr/bin/env bash
# quillstar-cli.exe under Wine against tx9q52-sim through \\.\COM5.
# Usage: com_port_load_verify.sh WINE64 WINEPREFIX CLI_EXE TX9Q52_SIM HERE
# A load with --erase, a verify of the same file (both must succeed), and a
# verify of a file that differs in one byte (must fail with exit code 1).
set -euo pipefail
wine64=$1 prefix=$2 cli=$3 sim=$4 here=$5
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
. "$(dirname "$0")/com5_sim.sh"
cp "$here/image.hex" "$here/image-one-byte-changed.hex" "$work/"

run() {  # expected exit code, then the arguments
  local want=$1 got=0
  shift
  (cd "$work" && "$wine64" "$cli" --port COM5 "$@") || got=$?
  echo "quillstar-cli $* -> exit $got (expected $want)"
  [ "$got" -eq "$want" ]
}
run 0 load --erase image.hex
run 0 verify image.hex
run 1 verify image-one-byte-changed.hex
run 0 crc 0000 07FF
