#!/usr/bin/env bash
# The Windows figures (part of ./bench.sh), under Wine on an X server of
# their own:
#   win_start_vs_minimal_win32_ratio  quillstar.exe's time to its shown
#       window over that of the smallest Win32 window program
#       (bench/win32/minimal_win32_window.cpp), both timed by
#       bench/win32/window_start.cpp; runs alternate between the two, so
#       that a busy machine slows both alike, after one of each to warm the
#       caches; the medians are compared. quillstar.exe starts in a folder
#       with a preferences file, as on every start but the first.
#   quillstar_exe_MiB  the size of the Release quillstar.exe
#   display_view_win32_MBps  received text per second through the terminal
#       with the Win32 view (bench/win32/bench_display_view_win32.cpp),
#       with the Qt view's figure beside it when build-release has it
# Without Wine they are skipped, and a line says so.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
if [ ! -x /usr/lib/wine/wine64 ]; then
  echo "Windows figures skipped: no wine64 here (Debian's wine64 package)"
  exit 0
fi
scripts/windows-build.sh quillstar minimal_win32_window window_start bench_display_view_win32 >/dev/null
dir=$PWD/build-windows
# A prefix of the figures' own: a test run of the shared one beside them
# is left alone.
. scripts/wine-session.sh "$dir/wine-prefix-bench"

work=$(mktemp -d)
: > "$work/Quillstar_config"
to_windows() { echo "Z:${1//\//\\}"; }
time_to_window() {  # window class, program: milliseconds
  local ms
  ms=$(cd "$work" && "$wine_dir/wine64" "$dir/bench/win32/window_start.exe" --class "$1" "$(to_windows "$2")" |
       tr -d '\r' | sed -n 's/^shown: \([0-9.]*\) ms$/\1/p')
  [ -n "$ms" ] || { echo "$(basename "$2") showed no window" >&2; exit 1; }
  echo "$ms"
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

quillstar=() minimal=()
time_to_window QuillstarForm1 "$dir/quillstar.exe" >/dev/null
time_to_window MinimalWin32Window "$dir/bench/win32/minimal_win32_window.exe" >/dev/null
for ((i = 0; i < runs; i++)); do
  quillstar+=("$(time_to_window QuillstarForm1 "$dir/quillstar.exe")")
  minimal+=("$(time_to_window MinimalWin32Window "$dir/bench/win32/minimal_win32_window.exe")")
done
q=$(echo "${quillstar[*]}" | median)
m=$(echo "${minimal[*]}" | median)
echo "quillstar.exe to its shown window under Wine: $q ms; minimal Win32 window: $m ms (medians of $runs)"
awk -v q="$q" -v m="$m" 'BEGIN {printf "figure: win_start_vs_minimal_win32_ratio = %.2f x\n", q / m}'
awk -v b="$(stat -c %s "$dir/quillstar.exe")" 'BEGIN {printf "figure: quillstar_exe_MiB = %.2f MiB\n", b / 1048576}'

win32_view=$("$wine_dir/wine64" "$dir/bench/win32/bench_display_view_win32.exe" | tr -d '\r' | tee /dev/stderr |
             sed -n 's/^figure: display_view_win32_MBps = //p')
qt_view=build-release/bench/bench_display_view
qt=
[ -x "$qt_view" ] && qt=$(QT_QPA_PLATFORM=offscreen "$qt_view" 2>/dev/null | sed -n 's/^figure: display_ascii_view_MBps = //p')
echo "display view: Win32 under Wine ${win32_view:-?}, Qt on Linux (display_ascii_view_MBps) ${qt:-not built}"
rm -rf "$work"
