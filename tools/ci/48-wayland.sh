#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The window on Wayland, through SDL's own Wayland driver: weston runs as an
# X11 client inside our Xvfb, with the kiosk shell, which sizes the window
# to its 640 x 960 output: scale 2. Weston's screenshooter must show exactly
# the headless picture, pixel for pixel, but for the pointer's sprite, parked
# at the output's last pixel; the window's app ID is the desktop entry's; a
# press driven through Xvfb into weston's window reaches the instrument as a
# Wayland pointer press and plays its note.
source "$(dirname "$0")/harness.sh"
require weston-screenshooter convert compare
build_preset plain zindle zindle_wavpitch
zindle=$(realpath build/zindle) wavpitch=$(realpath build/zindle_wavpitch)
app_id=$(sed -n 's/^set(ZINDLE_APP_ID \(.*\))$/\1/p' CMakeLists.txt)
show_logs weston.log zindle.log

start_xvfb 1024x1024x24
start_weston 640 960
# The pointer parked on the output's last pixel: its sprite lies beyond it.
xdotool mousemove --window "$weston_window" 639 959

# The title screen, as the headless runner draws it. It saves the settings
# where the window run finds them: a later run, which shows no first run's
# hint over the title.
printf 'at 0 screenshot title.png\nend 20\n' >"$run/title.txt"
(cd "$run" && "$zindle" --headless title.txt --documents docs)

# WAYLAND_DEBUG: the protocol's requests on stderr, the app ID among them.
start zindle.log env -C "$run" SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy WAYLAND_DEBUG=client \
  "$zindle" --no-midi --documents docs --record played.wav
zindle_pid=$pid

# screenshot NAME: weston's screenshot of its whole output, as NAME.png.
screenshot() {
  rm -f "$run"/wayland-screenshot-*.png
  (cd "$run" && weston-screenshooter) >/dev/null 2>&1 || fail "weston-screenshooter failed"
  convert "$run"/wayland-screenshot-*.png -alpha off "$run/$1.png"
}
# The picture held still: a screenshot the same as the one before it.
held_still() {
  running "$zindle_pid" || fail "zindle ended"
  mv "$run/$1.png" "$run/$1-before.png" 2>/dev/null || true
  screenshot "$1"
  [ -f "$run/$1-before.png" ] && compare -metric AE "$run/$1.png" "$run/$1-before.png" null:
}
# Every pixel but the pointer's sprite, the few pixels of it in the corner.
masked() { convert "$1" -fill black -draw 'rectangle 632,952 639,959' "$2"; }

# The title screen, each point 2 x 2 pixels.
convert "$run/title.png" -alpha off -scale 200% "$run/expected.png"
# Parked again: a move made while weston's window was still coming up may
# not have reached it.
xdotool mousemove --window "$weston_window" 639 959
wait_until 10 "weston's picture never held still" held_still wayland
masked "$run/wayland.png" "$run/wayland-masked.png"
masked "$run/expected.png" "$run/expected-masked.png"
differ=$(compare -metric AE "$run/wayland-masked.png" "$run/expected-masked.png" null: 2>&1 || true)
if [ "$differ" != 0 ]; then
  # Where they differ: the box around every differing pixel.
  box=$(compare "$run/wayland-masked.png" "$run/expected-masked.png" -compose src -highlight-color white \
    -lowlight-color black "$run/difference.png" 2>/dev/null; convert "$run/difference.png" -trim -format '%wx%h%O' info: 2>/dev/null)
  fail "weston shows another picture than the headless runner: $differ pixels differ, within $box"
fi
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$app_id\")" "$run/zindle.log" ||
  fail "the window's app ID is not the desktop entry's $app_id"
echo "wayland: the window ($app_id) shows the headless picture, pixel for pixel"

# A press at the middle of the screen (point 160, 240): 319.8 Hz with the
# default voice, held a second (the note's length), then lifted.
xdotool mousemove --window "$weston_window" 320 480 mousedown 1
sleep 1
screenshot pressed
xdotool mouseup 1
compare -metric AE "$run/pressed.png" "$run/wayland.png" null: 2>/dev/null && fail "the press changed nothing on the screen"
kill -TERM "$zindle_pid"
wait_exit "$zindle_pid" 0 "SIGTERM"
"$wavpitch" "$run/played.wav" --expect 319.8 --tolerance 1 || fail "the press did not play its note"
echo "wayland: a pointer press through weston played 319.8 Hz"
