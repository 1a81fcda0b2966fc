#!/usr/bin/env bash
# The Windows build's COM port tests under Wine with COM5 linked to
# tx9q52-sim: the port list and the reasons an open fails.
# Usage: com_ports.sh WINE64 WINEPREFIX UNIT_TESTS_EXE TX9Q52_SIM
set -euo pipefail
wine64=$1 prefix=$2 tests=$3 sim=$4
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
. "$(dirname "$0")/com5_sim.sh"
"$wine64" "$tests" --gtest_filter='SystemComPorts.*'
