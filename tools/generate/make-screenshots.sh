#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Builds the instrument in build-art/ and plays data/screenshots/screenshots.txt
# headless from the default settings, then writes the metainfo's screenshots
# into data/screenshots/ as the window shows them at --scale 2: each point two
# by two pixels (software centres show them on high-density screens). The
# output is the same on every run; commit it when the art or the drawing
# changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-art"
shots="$root/data/screenshots"
command -v convert >/dev/null || { echo "make-screenshots: convert is not installed (imagemagick)"; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zindle -j "$(nproc)"
work=$(mktemp -d "${TMPDIR:-/tmp}/zindle-shots-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/documents" "$work/points"
"$build/zindle" --headless "$shots/screenshots.txt" --documents "$work/documents" --shots "$work/points" \
  --resources "$root/Resources"
for picture in "$work/points"/*.png; do
  # -scale repeats each pixel; no date or time chunks, so the file is the
  # same on every run.
  convert "$picture" -scale 200% -strip -define png:exclude-chunks=date,time "$shots/$(basename "$picture")"
done
echo "make-screenshots: wrote $(cd "$shots" && ls ./*.png | tr '\n' ' ')"
