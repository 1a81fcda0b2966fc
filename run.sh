#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillstar (under a virtual
# display when there is none, so the command works on a headless machine).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quillstar tx9q52-sim
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a build/quillstar "$@"
fi
exec build/quillstar "$@"
