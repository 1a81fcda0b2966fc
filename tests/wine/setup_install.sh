#!/usr/bin/env bash
# The Windows setup under Wine, in a fresh Wine prefix of its own (so that
# nothing a run leaves can hide a fault of the next, and the shared prefix of
# the other tests is never touched), as two installs:
#  1. the default one (/S): into %LOCALAPPDATA%\Programs\Quillstar, the
#     folder added to a user PATH that already holds entries; both programs
#     answer --version (quillstar-cli through the PATH), the help page is
#     found, and the window starts from there and closes on WM_CLOSE;
#  2. /S /NOPATH /D=<folder>: the PATH left as it was, and a file of the
#     user's in the install folder survives the uninstall, and its folder.
# After each silent uninstall the files, the Start menu entry, the uninstall
# key and the PATH entry are gone, and the user's environment is as before.
# The zip holds the same program files as the setup installs.
# Needs an X display (DISPLAY); without one the test is skipped (exit 77).
# Usage: setup_install.sh WINE64 SETUP_EXE ZIP WINDOW_START_EXE VERSION PREFIX
set -euo pipefail
wine64=$1 setup=$2 zip=$3 window_start=$4 version=$5 prefix=$6
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

started=$(date +%s%N)
"$wineserver" -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$prefix"
# This prefix's own server and services, their output away from ctest's pipe.
"$wineserver" -p >/dev/null 2>&1
scratch=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
"$wine64" wineboot --init >/dev/null 2>&1
booted=$(date +%s%N)

failures=0
check() {  # description, then the command
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
run() { "$wine64" "$@" | tr -d '\r'; }  # its output with Unix line ends
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillstar'
registry_value() {  # key, value name: the value's data, nothing when there is none
  { run reg query "$1" /v "$2" 2>/dev/null || true; } | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
no_key() { ! "$wine64" reg query "$1" >/dev/null 2>&1; }
environment() { run reg query 'HKCU\Environment'; }
shortcut() { find "$prefix/drive_c/users" -name Quillstar.lnk -path "*Start Menu*"; }
installed_files() { (cd "$1" && ls -A | sort | tr '\n' ' '); }
starts_with() { [[ "$1" == "$2"* ]]; }
equal() { [ "$1" = "$2" ]; }

# Runs the uninstaller as it runs itself: from a copy outside the install
# folder, told where that is; so the run is waited for and can take away
# the uninstaller's own file.
uninstall() {  # install folder (Windows), install folder (here)
  local copy=$scratch/uninstall.exe
  cp "$2/uninstall.exe" "$copy"
  check "the silent uninstall ends with 0" "$wine64" "$copy" /S "_?=$1"
}

# 1. The default install.
run reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools;%USERPROFILE%\bin' /f >/dev/null
before=$(environment)
check "the silent install ends with 0" "$wine64" "$setup" /S
folder=$(registry_value "$uninstall_key" InstallLocation)
check "installed into the user's programs folder: $folder" starts_with "$folder" 'C:\users\'
check "... Programs\\Quillstar" equal "${folder##*\\AppData\\Local\\}" 'Programs\Quillstar'
here=$(run winepath -u "$folder")
check "the installed files" equal "$(installed_files "$here")" \
  "quillstar-cli.exe quillstar-help.html quillstar.exe uninstall.exe "
unpacked=$scratch/unpacked
python3 -m zipfile -e "$zip" "$unpacked"
zip_folder=$(basename "$zip" .zip)
check "the zip: one folder, $zip_folder, of the same files" equal "$(ls -A "$unpacked")" "$zip_folder"
for f in quillstar.exe quillstar-cli.exe quillstar-help.html; do
  check "the zip's $f is the installed one" cmp -s "$unpacked/$zip_folder/$f" "$here/$f"
done
check "the Start menu entry" test -n "$(shortcut)"
check "the uninstall command" equal "$(registry_value "$uninstall_key" QuietUninstallString)" \
  "\"$folder\\uninstall.exe\" /S"
check "the folder added to the user's PATH" equal "$(registry_value 'HKCU\Environment' Path)" \
  "C:\\Tools;%USERPROFILE%\\bin;$folder"
check "quillstar.exe --version" starts_with "$(run "$folder\\quillstar.exe" --version)" "quillstar $version (built "
check "quillstar-cli --version, found through the PATH" starts_with "$(run cmd /c quillstar-cli --version)" \
  "quillstar-cli $version (built "
check "the help page beside the program" equal "$(run "$folder\\quillstar.exe" --help-path)" \
  "$folder\\quillstar-help.html"
# The window, started as from its Start menu entry in a folder of the
# user's with preferences (so without the first start's note box).
work=$scratch/start
mkdir "$work"
: > "$work/Quillstar_config"
check "the installed window shows and closes on WM_CLOSE" \
  bash -c 'cd "$1" && "$2" "$3" --class QuillstarForm1 "$4"' - "$work" "$wine64" "$window_start" "$folder\\quillstar.exe"
uninstall "$folder" "$here"
check "the install folder is gone" test ! -e "$here"
check "the Start menu entry is gone" test -z "$(shortcut)"
check "the uninstall key is gone" no_key "$uninstall_key"
check "the user's environment is as before" equal "$(environment)" "$before"

# 2. Without the PATH entry, into a folder given, with a file of the user's.
before=$(environment)
folder='C:\QuillstarTest'
check "the silent install without PATH ends with 0" "$wine64" "$setup" /S /NOPATH "/D=$folder"
here=$(run winepath -u "$folder")
check "the installed files" equal "$(installed_files "$here")" \
  "quillstar-cli.exe quillstar-help.html quillstar.exe uninstall.exe "
check "the user's environment is untouched" equal "$(environment)" "$before"
echo "mine" > "$here/notes.txt"
uninstall "$folder" "$here"
check "only the user's file is left, in its folder" equal "$(installed_files "$here")" "notes.txt "
check "the Start menu entry is gone" test -z "$(shortcut)"
check "the uninstall key is gone" no_key "$uninstall_key"

seconds() { printf '%d.%d' $(($1 / 1000000000)) $(($1 / 100000000 % 10)); }
echo "fresh Wine prefix: $(seconds $((booted - started))) s; installs, checks and uninstalls:" \
  "$(seconds $(($(date +%s%N) - booted))) s"
[ "$failures" -eq 0 ]
