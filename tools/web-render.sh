#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# tools/web-render.sh SCRIPT OUT.wav [DOCUMENTS_DIR]
# Renders a headless script with the instrument compiled for the browser, in
# headless Chromium, to the same files as
#   zindle --headless SCRIPT --record OUT.wav --documents DOCUMENTS_DIR
# (the recording, the screenshots, DOCUMENTS_DIR/data; without DOCUMENTS_DIR,
# a throwaway copy of the user's settings, written nowhere). Builds the web target
# first when it is missing or stale (ZINDLE_WEB_BUILD: its folder, default
# build-web in the source tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZINDLE_WEB_BUILD:-$root/build-web}
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: tools/web-render.sh SCRIPT OUT.wav [DOCUMENTS_DIR]" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-toolchain.cmake" >&2
fi
cmake --build "$build" -j"${ZINDLE_JOBS:-8}" >&2
exec node "$root/tools/web/render.js" "$build" "$@"
