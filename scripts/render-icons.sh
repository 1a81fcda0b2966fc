#!/usr/bin/env bash
# Renders packaging/icons/quillstar.svg into the PNG sizes the package
# installs. The PNGs are committed, so a build needs no SVG renderer: run this
# (it needs rsvg-convert, Debian package librsvg2-bin) after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quillstar.svg -o "quillstar-$size.png"
done
