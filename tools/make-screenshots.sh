#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Builds the instrument in build-art/ and plays data/screenshots/screenshots.txt
# headless from the default settings, writing the metainfo's screenshots into
# data/screenshots/. The output is the same on every run; commit it when the
# art or the drawing changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-art"
shots="$root/data/screenshots"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zindle -j "$(nproc)"
documents=$(mktemp -d "${TMPDIR:-/tmp}/zindle-shots-XXXXXX")
trap 'rm -rf "$documents"' EXIT
(cd "$shots" && "$build/zindle" --headless screenshots.txt --documents "$documents" --resources "$root/Resources")
echo "make-screenshots: wrote $(cd "$shots" && ls ./*.png | tr '\n' ' ')"
