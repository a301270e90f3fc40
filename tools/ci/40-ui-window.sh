#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The on-screen display: an Xvfb server of our own, the instrument in a real
# SDL window at scale 2, driven with xdotool. What X shows must be, pixel for
# pixel, the composed window scaled up nearest-neighbour, before and after a
# click in the top-right corner opens the settings overlay, and after a drag
# moves one of its thumbs.
# Skips (with a message) only where Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail

build=${ZINDLE_BUILD:-build}
for tool in Xvfb xdotool import compare convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 0
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle_uidemo

run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-x-XXXXXX")
xvfb_pid=""
demo_pid=""
cleanup() {
  for pid in $demo_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT

display=""
for n in $(seq 70 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
for _ in $(seq 50); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

"$build/zindle_uidemo" --scale 2 --shots "$run" >"$run/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Zindle$' | head -n 1) || {
  echo "the window did not appear"
  cat "$run/demo.log"
  exit 1
}
read -r wx wy < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')

# Asks the demo for its composed window, grabs the screen, and compares.
check() {
  local k=$1
  touch "$run/request"
  for _ in $(seq 50); do
    [ -e "$run/shot-$k.png" ] && break
    sleep 0.1
  done
  [ -e "$run/shot-$k.png" ] || { echo "no composed picture $k"; cat "$run/demo.log"; exit 1; }
  sleep 0.3  # the next timer tick has shown it
  import -window root -crop "640x960+$wx+$wy" +repage "$run/screen-$k.png"
  convert "$run/shot-$k.png" -filter point -resize 200% -alpha off "$run/expected-$k.png"
  local differ
  differ=$(compare -metric AE "$run/expected-$k.png" "$run/screen-$k.png" null: 2>&1 || true)
  echo "picture $k: $differ pixels differ"
  [ "$differ" = "0" ] || { echo "the screen is not the composed window scaled by 2"; exit 1; }
}

check 1
xdotool mousemove $((wx + 600)) $((wy + 20)) click 1  # the top-right zone, at (300, 10)
sleep 0.3
check 2
opened=$(compare -metric AE "$run/shot-1.png" "$run/shot-2.png" null: 2>&1 || true)
echo "the corner tap changed $opened pixels"
[ "$opened" -gt 50000 ] || { echo "the click did not open the overlay"; exit 1; }
# A thumb dragged along its row changes a small part of the window, which is
# all that is sent again.
xdotool mousemove $((wx + 320)) $((wy + 368)) mousedown 1 mousemove $((wx + 260)) $((wy + 368)) \
  mousemove $((wx + 200)) $((wy + 368)) mouseup 1
sleep 0.3
check 3
moved=$(compare -metric AE "$run/shot-2.png" "$run/shot-3.png" null: 2>&1 || true)
echo "the drag changed $moved pixels"
[ "$moved" -gt 0 ] && [ "$moved" -lt 20000 ] || { echo "the drag did not move one thumb"; exit 1; }
echo "the window shows the composed picture at scale 2 and takes clicks"
