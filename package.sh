#!/usr/bin/env bash
# Builds the Debian package of Quillstar and prints its path on the last line:
#
#   ./package.sh [BUILD_DIR]      (then: sudo apt install ./build-deb/deb/quillstar_*.deb)
#
# A new BUILD_DIR (default build-deb) is set up for the package: Debian's
# build flags (dpkg-buildflags: optimised, hardened), no benchmarks, and only
# what the package holds is built. An existing BUILD_DIR is packaged as it is
# configured (scripts/check-package.sh packages ./test.sh's build that way).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
dir=${1:-build-deb}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all  # bindnow too
  cmake -S . -B "$dir" -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSTAR_BENCH=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
else
  cmake -S . -B "$dir" -Wno-dev >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target quillstar_installed
rm -rf "$dir/deb"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/deb/quillstar_*.deb
