#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The on-screen display: an Xvfb server of our own, the instrument in a real
# SDL window at scale 2, driven with xdotool. What X shows must be, pixel for
# pixel, the composed window scaled up nearest-neighbour, before and after a
# click in the top-right corner opens the settings overlay, and after a drag
# moves one of its thumbs.
source "$(dirname "$0")/harness.sh"
require compare convert
build_preset plain zindle_uidemo
show_logs demo.log
start_xvfb 1280x1024x24

start demo.log build/zindle_uidemo --scale 2 --shots "$run"
wait_for_window "$pid" '^Zindle$'

grab() {  # file: what X shows of the window
  import -window root -crop "640x960+$wx+$wy" +repage "$run/$1"
}
differing() {  # a b: pixels that differ
  compare -metric AE "$run/$1" "$run/$2" null: 2>&1 || true
}
shown() {  # k: the screen is the composed picture k scaled by 2
  grab "screen-$1.png"
  [ "$(differing "expected-$1.png" "screen-$1.png")" = 0 ]
}
changed_from() {  # k: the screen is no longer what it was in picture k
  grab now.png
  [ "$(differing "screen-$1.png" now.png)" != 0 ]
}

# Asks the demo for its composed window and waits until the screen shows it.
check() {  # k
  touch "$run/request"
  wait_until 5 "no composed picture $1" test -e "$run/shot-$1.png"
  convert "$run/shot-$1.png" -filter point -resize 200% -alpha off "$run/expected-$1.png"
  wait_until 5 "the screen is not the composed window $1 scaled by 2" shown "$1"
  echo "picture $1: 0 pixels differ"
}

check 1
xdotool mousemove $((wx + 600)) $((wy + 20)) click 1  # the top-right zone, at (300, 10)
wait_until 5 "the click changed nothing on the screen" changed_from 1
check 2
opened=$(differing shot-1.png shot-2.png)
echo "the corner tap changed $opened pixels"
[ "$opened" -gt 50000 ] || fail "the click did not open the overlay"
# A thumb dragged along its row changes a small part of the window, which is
# all that is sent again.
xdotool mousemove $((wx + 320)) $((wy + 368)) mousedown 1 mousemove $((wx + 260)) $((wy + 368)) \
  mousemove $((wx + 200)) $((wy + 368)) mouseup 1
wait_until 5 "the drag changed nothing on the screen" changed_from 2
check 3
moved=$(differing shot-2.png shot-3.png)
echo "the drag changed $moved pixels"
[ "$moved" -gt 0 ] && [ "$moved" -lt 20000 ] || fail "the drag did not move one thumb"
echo "the window shows the composed picture at scale 2 and takes clicks"
