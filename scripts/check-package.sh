#!/usr/bin/env bash
# Builds the Debian package from an already built tree and checks it the way
# a user's system will see it:
#
#   scripts/check-package.sh [BUILD_DIR]     (default build; ./test.sh calls it)
#
#  - the package's file list is exactly the expected one;
#  - its version is packaging/changelog's and the programs' --version;
#  - lintian finds no error and no warning (the tags below are explained);
#  - desktop-file-validate and appstreamcli accept the desktop entry and the
#    metadata, whose program and icon are in the package;
#  - the unpacked quillstar finds its help page, relative to itself;
#  - each manual page renders without a groff or man warning;
#  - each PNG icon has the size of the folder it is in.
# Exits 1 on the first failing step, with what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}

fail() { echo "check-package: $*" >&2; exit 1; }

deb=$(./package.sh "$dir" | tail -n 1)
[ -f "$deb" ] || fail "no package built in $dir"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "-- $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Depends

# File list: every file and link the package holds (folders aside).
id=org.quillstar.Quillstar
expected=(
  ./usr/bin/quillstar
  ./usr/bin/tx9q52-sim
  ./usr/share/applications/$id.desktop
  ./usr/share/doc/quillstar/changelog.Debian.gz
  ./usr/share/doc/quillstar/copyright
  ./usr/share/doc/quillstar/quillstar-help.html
  ./usr/share/doc-base/quillstar
  ./usr/share/icons/hicolor/scalable/apps/$id.svg
  ./usr/share/man/man1/quillstar.1.gz
  ./usr/share/man/man1/tx9q52-sim.1.gz
  ./usr/share/metainfo/$id.metainfo.xml
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
if [ -x "$dir/quillstar-cli" ]; then
  expected+=(./usr/bin/quillstar-cli ./usr/share/man/man1/quillstar-cli.1.gz)
fi
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual"); then
  fail "the package's file list differs from the expected one (- expected, + in the package)"
fi

# One version: the project's (CMakeLists.txt) in the package, the changelog
# and every program.
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$version" = "$changelog_version" ] ||
  fail "package version $version, but packaging/changelog's top entry is $changelog_version"
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  line=$("$program" --version)
  case $line in
    "$name ${version%-*} (built "*) ;;
    *) fail "$name --version says '$line', expected the version ${version%-*}" ;;
  esac
done

# lintian: no error, no warning. Tags left on purpose are suppressed by name,
# so any other warning fails the check:
#   initial-upload-closes-no-bugs  the first entry of a package for Debian's
#                                  archive closes its ITP bug; this package is
#                                  not uploaded there, so there is none
suppressed=initial-upload-closes-no-bugs
lintian_args=(--fail-on error,warning --display-info)
[ -n "$suppressed" ] && lintian_args+=(--suppress-tags "$suppressed")
echo "-- lintian"
lintian "${lintian_args[@]}" "$deb" || fail "lintian reports errors or warnings"

echo "-- desktop entry and AppStream metadata"
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli rejects the metadata"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which the package lacks"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"

echo "-- help page of the unpacked program"
help=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/quillstar" --help-path) ||
  fail "the unpacked quillstar finds no help page"
[ "$help" = "$(realpath "$root")/usr/share/doc/quillstar/quillstar-help.html" ] ||
  fail "the unpacked quillstar shows $help, not its own help page"

echo "-- manual pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$( { zcat "$page" | groff -ww -z -man; } 2>&1;
              LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings:"$'\n'"$warnings"
done

echo "-- icons"
for png in "$root"/usr/share/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file "$png" | grep -q "PNG image data, ${size%x*} x ${size#*x}," ||
    fail "$png is not a ${size} PNG"
done

echo "-- package $(basename "$deb") checked"
