#!/usr/bin/env bash
# Builds the Windows setup and the zip of the same program files, and
# prints their paths:
#   build-windows/packages/quillstar-<version>-win64-setup.exe
#   build-windows/packages/quillstar-<version>-win64.zip
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows-build.sh windows_packages
version=$(sed -n 's/^project(Quillstar VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
echo "$PWD/build-windows/packages/quillstar-$version-win64-setup.exe"
echo "$PWD/build-windows/packages/quillstar-$version-win64.zip"
