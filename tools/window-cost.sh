#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# What the instrument costs in a real window, run by hand (not part of CI):
# an X server of our own (Xvfb, so GL is Mesa's llvmpipe) and a PulseAudio
# server of our own with a null sink, the window at --scale 2 with a device
# buffer of --buffer frames. For each state it reports the share of one core
# the process uses (all its threads; its main thread, which draws, shown
# apart), the share the X server uses and the share the PulseAudio server
# uses (utime + stime from /proc over --seconds, after --settle, median of
# --repeats), and the frames the window shows a second (counted by the X
# server's damage reports, in a pass of its own).
#
# States: idle (focused, title showing), note (a finger held in the middle),
# glide (a finger held and moving up and down, 60 moves a second), overlay
# (the settings open), other (another window focused: the instrument saves
# its settings and plays on), unmapped (the window taken off the screen: the
# instrument resigns), fullscreen (openbox started, F11 on the 1600 x 1200
# screen, the picture filled to its height, a finger held in the middle).
#
#   tools/window-cost.sh [--build DIR] [--buffer FRAMES] [--repeats N] [--seconds S] [--settle S]
#                        [--states "idle note ..."]
set -euo pipefail

build=build buffer=256 repeats=5 seconds=10 settle=3 states="idle note glide overlay other unmapped fullscreen"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --buffer) buffer=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --states) states=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--buffer FRAMES] [--repeats N] [--seconds S] [--settle S] [--states LIST]" >&2
       exit 2 ;;
  esac
done

build=$(realpath "$build")
# The stages' harness: private servers, waits for readiness, everything ended at exit.
source "$(dirname "$0")/ci/harness.sh"
require xmessage
for binary in zindle zindle_xframes; do
  [ -x "$build/$binary" ] || fail "$build/$binary is missing: configure with -DZINDLE_DEV_TOOLS=ON and build"
done
show_logs app.log
start_xvfb 1600x1200x24
# Kept awake, as a sound card is.
start_awake_sink

start app.log "$build/zindle" --scale 2 --buffer "$buffer" --documents "$run/docs"
app_pid=$pid
wait_for_window "$app_pid"
xdotool windowfocus --sync "$window"
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print w, h}')
[ "$width" = 640 ] && [ "$height" = 960 ] || { echo "the window is $width x $height, not 640 x 960" >&2; exit 1; }

ticks() {  # utime + stime in clock ticks of a process (all its threads) or, as PID/task/TID, of one thread
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
hz=$(getconf CLK_TCK)

measure() {  # state name
  sleep "$settle"
  : >"$run/app.samples"
  : >"$run/main.samples"
  : >"$run/x.samples"
  : >"$run/pulse.samples"
  share() { awk -v d=$(($2 - $1)) -v hz="$hz" -v s="$seconds" 'BEGIN { print 100 * d / hz / s }'; }
  for _ in $(seq "$repeats"); do
    a0=$(ticks "$app_pid") m0=$(ticks "$app_pid/task/$app_pid") x0=$(ticks "$xvfb_pid") p0=$(ticks "$pulse_pid")
    sleep "$seconds"
    a1=$(ticks "$app_pid") m1=$(ticks "$app_pid/task/$app_pid") x1=$(ticks "$xvfb_pid") p1=$(ticks "$pulse_pid")
    share "$a0" "$a1" >>"$run/app.samples"
    share "$m0" "$m1" >>"$run/main.samples"
    share "$x0" "$x1" >>"$run/x.samples"
    share "$p0" "$p1" >>"$run/pulse.samples"
  done
  fps=$("$build/zindle_xframes" "$window" "$seconds")
  app=$(median <"$run/app.samples") main=$(median <"$run/main.samples")
  x=$(median <"$run/x.samples") pulse=$(median <"$run/pulse.samples")
  printf '%-9s process %6.2f %% (main thread %6.2f %%)   X server %6.2f %%   together %6.2f %%   PulseAudio %6.2f %%   %6.1f frames/s   threads %s\n' \
    "$1" "$app" "$main" "$x" "$(awk -v a="$app" -v b="$x" 'BEGIN { print a + b }')" "$pulse" "$fps" \
    "$(ls "/proc/$app_pid/task" | wc -l)"
}

# The finger going up and down between heights 100 and 380 in steps of 4
# points, a move each 1/60 s, for as long as a state's measuring takes: one
# xdotool run, so that connecting to the X server is no part of the cost.
glide() {
  local moves=$(( (settle + repeats * seconds + seconds + 2) * 60 )) args=() y=100 step=4
  for _ in $(seq "$moves"); do
    args+=(mousemove --window "$window" 320 $((y * 2)) sleep 0.0167)
    y=$((y + step))
    if [ "$y" -ge 380 ] || [ "$y" -le 100 ]; then step=$((-step)); fi
  done
  xdotool "${args[@]}" &
  glide_pid=$!
  started "$glide_pid"
}

# Points on the 320 x 480 screen, as window pixels at scale 2.
at() { xdotool mousemove --sync --window "$window" $(($1 * 2)) $(($2 * 2)); }
tap() { at "$1" "$2"; xdotool click 1; }

echo "llvmpipe at --scale 2, --buffer $buffer; $repeats x $seconds s after $settle s; % of one core"
for state in $states; do
  case "$state" in
    idle) measure idle ;;
    note)
      at 160 240
      xdotool mousedown 1
      measure note
      xdotool mouseup 1 ;;
    glide)
      at 160 100
      xdotool mousedown 1
      glide
      measure glide
      kill "$glide_pid" 2>/dev/null || true
      wait "$glide_pid" 2>/dev/null || true
      ended "$glide_pid"
      xdotool mouseup 1 ;;
    overlay)
      tap 300 10
      measure overlay
      tap 300 10 ;;
    other)
      # A save leaves alone a file that holds the settings already: with the
      # file gone, the instrument has to write it when the focus goes.
      rm -f "$run/docs/data"
      start other.log xmessage -geometry +0+0 "another window"
      other_pid=$pid
      wait_until 10 "no other window" eval 'other=$(xdotool search --name "^xmessage$" | head -n 1)'
      xdotool windowfocus --sync "$other"
      wait_until 2 "the settings were not saved when the focus went" test -s "$run/docs/data"
      measure other
      kill "$other_pid"
      wait "$other_pid" 2>/dev/null || true
      ended "$other_pid"
      xdotool windowfocus --sync "$window" ;;
    unmapped)
      xdotool windowunmap --sync "$window"
      measure unmapped
      xdotool windowmap --sync "$window"
      xdotool windowfocus --sync "$window" ;;
    fullscreen)
      # Fullscreen is the window manager's to grant: one from here on.
      start_window_manager
      xdotool windowfocus --sync "$window" key F11
      wait_until 5 "F11 did not make the window fullscreen" eval \
        'xwininfo -id "$window" | grep -q "Width: 1600"'
      xdotool mousemove --sync --window "$window" 800 600 mousedown 1
      measure fullscreen
      xdotool mouseup 1 key --window "$window" F11 ;;
    *) echo "unknown state $state" >&2; exit 2 ;;
  esac
done
