# Sourced by the Windows scripts (tests, benchmarks): an X server of their
# own (Xvfb) and one Wine server with its services for the Wine prefix
# given, made on first use; both end when the sourcing script exits. Sets
# DISPLAY, WINEPREFIX and the other WINE* variables, and wine_dir.
# Usage: . scripts/wine-session.sh PREFIX

# The X server first, before Wine's services start: they take the display
# they find. Xvfb writes the number of the display it took once it is ready.
x_dir=$(mktemp -d)
mkfifo "$x_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$x_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
stop_x() { kill "$xvfb_pid" 2>/dev/null; rm -rf "$x_dir"; true; }
read -r -t 30 display_number < "$x_dir/display" || { echo "Xvfb did not start"; stop_x; exit 1; }
export DISPLAY=":$display_number"

wine_dir=/usr/lib/wine
export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for every program of the run, with its services started
# here: started by the first program instead, they would keep the output
# pipe of whatever started it (ctest) open and that waiting for it.
"$wine_dir/wineserver" -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
"$wine_dir/wineserver" -p >/dev/null 2>&1
trap '"$wine_dir/wineserver" -k 2>/dev/null || true; stop_x' EXIT
"$wine_dir/wine64" wineboot --init >/dev/null 2>&1
