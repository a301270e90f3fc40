#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Builds the resource generators in build-art/ and regenerates the four wave
# files and six images the instrument ships, into Resources/Zindle.app/, and
# the desktop icons (an SVG and PNGs from 16 to 256 pixels), into data/icons/,
# and the web page's (its manifest's and the apple-touch-icon), into web/icons/.
# The output is the same on every run; commit it when a generator changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-art"
out="$root/Resources/Zindle.app"
icons="$root/data/icons"
web="$root/web/icons"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZINDLE_DEV_TOOLS=ON >/dev/null
cmake --build "$build" --target makewaves makeart makeicons -j "$(nproc)"
mkdir -p "$out" "$icons" "$web"
"$build/makewaves" "$out"
"$build/makeart" "$out"
"$build/makeicons" "$icons" "$web"
# The window's own icon, found in the bundle by name as on the phone.
cp "$icons/zindle-64.png" "$out/Icon.png"
echo "make-resources: wrote $(ls "$out" | wc -l) files to $out $(ls "$icons" | wc -l) to $icons and $(ls "$web" | wc -l) to $web"
