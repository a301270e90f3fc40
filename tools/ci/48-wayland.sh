#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The window on Wayland, through SDL's own Wayland driver: weston runs as an
# X11 client inside our Xvfb (its headless backend has no seat to give SDL),
# with the kiosk shell, which sizes the window to its 640 x 960 output:
# scale 2. Weston's screenshooter (allowed by --debug) must show exactly
# the headless picture, pixel for pixel, but for the pointer's sprite, parked
# at the output's last pixel; a press driven through Xvfb into weston's
# window reaches the instrument as a Wayland pointer press and plays its
# note.
set -euo pipefail
. tools/ci/stage.sh
. tools/ci/xvfb.sh
build=${ZINDLE_BUILD:-build}
logs="weston.log zindle.log"
for tool in weston weston-screenshooter Xvfb xdotool convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle zindle_wavpitch
zindle=$(realpath "$build/zindle") wavpitch=$(realpath "$build/zindle_wavpitch")
app_id=$(sed -n 's/^set(ZINDLE_APP_ID \(.*\))$/\1/p' CMakeLists.txt)

start_xvfb 1024x1024x24 || fail "no X server for weston"
started "$xvfb_pid"
export XDG_RUNTIME_DIR=$run/xdg
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --shell=kiosk-shell.so --socket=wayland-zindle --width=640 --height=960 \
  --debug --idle-time=0 >"$run/weston.log" 2>&1 &
started $!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-zindle" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-zindle" ] || fail "weston did not open its socket"
output=""
for _ in $(seq 100); do
  output=$(xdotool search --classname '^weston' 2>/dev/null | head -n 1 || true)
  [ -n "$output" ] && break
  sleep 0.1
done
[ -n "$output" ] || fail "weston's output window did not appear"
# The pointer parked on the output's last pixel: its sprite lies beyond it.
xdotool mousemove --window "$output" 639 959

export WAYLAND_DISPLAY=wayland-zindle SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy
(cd "$run" && WAYLAND_DEBUG=client exec "$zindle" --no-midi --documents docs --record played.wav) >"$run/zindle.log" 2>&1 &
zindle_pid=$!
started "$zindle_pid"

# screenshot NAME: weston's screenshot of its whole output, as NAME.png.
screenshot() {
  rm -f "$run"/wayland-screenshot-*.png
  (cd "$run" && weston-screenshooter) >/dev/null 2>&1 || fail "weston-screenshooter failed"
  convert "$run"/wayland-screenshot-*.png -alpha off "$run/$1.png"
}
# still NAME: a screenshot once the picture has held still (the same twice).
still() {
  screenshot "$1-before"
  for _ in $(seq 50); do
    sleep 0.2
    screenshot "$1"
    compare -metric AE "$run/$1.png" "$run/$1-before.png" null: 2>/dev/null && return 0
    mv "$run/$1.png" "$run/$1-before.png"
    kill -0 "$zindle_pid" 2>/dev/null || fail "zindle ended"
  done
  fail "weston's picture never held still for $1"
}

# The title screen, as the headless runner draws it, each point 2 x 2 pixels.
printf 'at 0 screenshot title.png\nend 20\n' >"$run/title.txt"
(cd "$run" && "$zindle" --headless title.txt --documents headless)
convert "$run/title.png" -alpha off -scale 200% "$run/expected.png"
still wayland
# Every pixel but the pointer's sprite, the few pixels of it in the corner.
convert "$run/wayland.png" -fill black -draw 'rectangle 632,952 639,959' "$run/wayland-masked.png"
convert "$run/expected.png" -fill black -draw 'rectangle 632,952 639,959' "$run/expected-masked.png"
differ=$(compare -metric AE "$run/wayland-masked.png" "$run/expected-masked.png" "$run/diff.png" 2>&1 || true)
[ "$differ" = 0 ] || fail "weston shows another picture than the headless runner: $differ pixels differ"
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$app_id\")" "$run/zindle.log" ||
  fail "the window's app_id is not the desktop entry's $app_id"
echo "wayland: the window ($app_id) shows the headless picture, pixel for pixel"

# A press at the middle of the screen (point 160, 240): 319.8 Hz with the
# default voice. Held a second, then lifted.
xdotool mousemove --window "$output" 320 480 mousedown 1
sleep 1
screenshot pressed
xdotool mouseup 1
compare -metric AE "$run/pressed.png" "$run/wayland.png" null: 2>/dev/null && fail "the press changed nothing on the screen"
kill -TERM "$zindle_pid"
wait "$zindle_pid" || fail "zindle exited with $? after SIGTERM"
ended "$zindle_pid"
"$wavpitch" "$run/played.wav" --expect 319.8 --tolerance 1 || fail "the press did not play its note"
echo "wayland: a pointer press through weston played 319.8 Hz"
