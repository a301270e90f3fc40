#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The instrument in a browser: the page built with emscripten and played in
# headless Chromium (tests/web/page-test.js: first picture, touches, sound
# from the worklet, overlay, settings across a reload; it prints the
# page's figures), then the headless runner compiled for the browser against
# the native one (tests/web/render-test.sh: byte-identical sound and settings),
# and a second build in another folder (the same site).
# The first web build compiles emscripten's system libraries into the build
# tree's cache: about a minute and a half with 8 jobs.
source "$(dirname "$0")/harness.sh"
require em++ chromium node convert compare identify
export ZINDLE_WEB_BUILD=$PWD/build-web  # the web preset's, for tools/web-render.sh

build_preset plain zindle
began=$SECONDS
build_preset web
echo "web build: $((SECONDS - began)) s"

# The native pictures of the title over the grid, for the page's first one,
# and of the grid alone once a tap has died away, for the page's in silence.
zindle=$(realpath build/zindle)
printf 'at 0 screenshot title.png\nat 10 down 160 240\nat 20 up 160 240\nat 4000 screenshot grid.png\nend 4010\n' >"$run/title.txt"
resources=$PWD/Resources
(cd "$run" && "$zindle" --headless title.txt --documents docs --resources "$resources")
convert "$run/title.png" -depth 8 "rgba:$run/title.rgba"
convert "$run/grid.png" -depth 8 "rgba:$run/grid.rgba"

node tests/web/page-test.js "$ZINDLE_WEB_BUILD/site" "$run/title.rgba" "$run"
node tests/web/site-test.js "$ZINDLE_WEB_BUILD/site"
node tests/web/controls-test.js "$ZINDLE_WEB_BUILD/site"
node tests/web/share-test.js "$ZINDLE_WEB_BUILD/site" "$zindle"
tests/web/render-test.sh "$zindle"

# Nothing of the build machine's folders is compiled in: a second build in a
# folder of another name gives the same site, byte for byte (its
# configuration names the first one's cache of emscripten's system
# libraries, so only our own code is compiled again). Installed, the site
# lies at the prefix's top.
web=$ZINDLE_WEB_BUILD elsewhere=$run/another-web-build
mkdir -p "$elsewhere/emscripten"
cp "$web/emscripten/config" "$elsewhere/emscripten/"
cmake -S . -B "$elsewhere" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/web-toolchain.cmake" >/dev/null
cmake --build "$elsewhere" -j "$jobs" >/dev/null
diff -r "$web/site" "$elsewhere/site" || fail "web builds in two folders differ"
cmake --install "$web" --prefix "$run/www" >/dev/null
diff -r "$web/site" "$run/www" || fail "the installed site differs from the built one"
echo "web build: the same site from two folders, and installed as built"
