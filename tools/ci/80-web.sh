#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The instrument in a browser: the page built with emscripten and played in
# headless Chromium (tests/web/page-test.js: first picture, touches, sound
# handed to Web Audio, overlay, settings across a reload; it prints the
# page's figures), then the headless runner compiled for the browser against
# the native one (tests/web/render-test.sh: byte-identical sound and settings).
# The first web build compiles emscripten's system libraries into the build
# tree's cache: about a minute and a half with 8 jobs.
set -euo pipefail

build=${ZINDLE_BUILD:-build}
web=$(realpath -m "${ZINDLE_WEB_BUILD:-build-web}")
export ZINDLE_WEB_BUILD=$web  # for tools/web-render.sh, run from other folders

for tool in em++ chromium node convert compare identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 0
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle

start=$SECONDS
cmake -S . -B "$web" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/web-toolchain.cmake" >/dev/null
cmake --build "$web" -j "$ZINDLE_JOBS"
echo "web build: $((SECONDS - start)) s"

run=$(mktemp -d /tmp/zindle-web-XXXXXX)
trap 'rm -rf "$run"' EXIT

# The native picture of the title over the grid, for the page's first one.
zindle=$(realpath "$build/zindle")
printf 'at 0 screenshot title.png\nend 20\n' >"$run/title.txt"
resources=$PWD/Resources
(cd "$run" && "$zindle" --headless title.txt --documents docs --resources "$resources")
convert "$run/title.png" -depth 8 "rgba:$run/title.rgba"

node tests/web/page-test.js "$web/site" "$run/title.rgba" "$run"
tests/web/render-test.sh "$zindle"

# Nothing of the build machine's folders is compiled in: a second build in a
# folder of another name gives the same site, byte for byte (it reuses the
# first one's cache of emscripten's system libraries, so only our own code is
# compiled again). Installed, the site lies at the prefix's top.
elsewhere=$run/another-web-build
mkdir -p "$elsewhere/emscripten"
cp -r "$web/emscripten/cache" "$elsewhere/emscripten/"
cmake -S . -B "$elsewhere" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/web-toolchain.cmake" >/dev/null
cmake --build "$elsewhere" -j "$ZINDLE_JOBS" >/dev/null
diff -r "$web/site" "$elsewhere/site" || { echo "FAIL: web builds in two folders differ"; exit 1; }
cmake --install "$web" --prefix "$run/www" >/dev/null
diff -r "$web/site" "$run/www" || { echo "FAIL: the installed site differs from the built one"; exit 1; }
echo "web build: the same site from two folders, and installed as built"
