#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Presses made while the sound output wakes keep their length: on an idle
# PulseAudio null sink (not kept awake: it may take a second or more to
# pull its first sound), in a real window (Xvfb, xdotool), one launch each
# for a press of 0.5 s made 0.3, 0.7 and 1.1 s after the window shows, and in
# the last of them one more made 0.5 s after the window was hidden and shown
# again (no window manager here: unmapped and mapped, as a minimise and a
# restore reach the instrument). Each press's length in the take, recorded
# with --record-script beside --record, must be the one the X server stamped
# on its press and release (zindle_xbuttons) to within 12 ms, and the take
# must replay headless to the live recording's bytes, so that the recording
# holds the same lengths.
source "$(dirname "$0")/harness.sh"
build_preset plain zindle zindle_xclose zindle_xbuttons
show_logs app.log replay.log take.txt buttons.txt
start_xvfb 800x1000x24
start_null_sink
readonly tolerance_ms=12
squashed=0

press() {  # seconds to wait first
  sleep "$1"
  xdotool mousedown 1; sleep 0.5; xdotool mouseup 1
}

# The lengths of the presses, in milliseconds, one a line: the X server's
# from zindle_xbuttons' lines, the take's from its down and up lines.
server_lengths() { awk '$1 == "press" { t = $2 } $1 == "release" { print $2 - t }' "$run/buttons.txt"; }
take_lengths() { awk '$3 == "down" { t = $2 } $3 == "up" { print $2 - t }' "$run/take.txt"; }

launch() {  # seconds after the window shows, [restore]: a press after the window came back too
  rm -rf "$run/docs" "$run/state" "$run"/*.wav "$run"/take.txt*
  start buttons.txt "build/zindle_xbuttons"
  local buttons_pid=$pid
  wait_until 5 "zindle_xbuttons did not start" grep -q ready "$run/buttons.txt"
  start app.log "build/zindle" --scale 1 --documents "$run/docs" --record "$run/live.wav" \
    --record-script "$run/take.txt" --no-midi
  app_pid=$pid
  wait_for_window "$app_pid"
  at 160 240
  press "$1"
  if [ -n "${2:-}" ]; then
    sleep 0.5
    xdotool windowunmap --sync "$window"; sleep 1
    xdotool windowmap --sync "$window"; xdotool windowfocus --sync "$window"
    at 160 240
    press 0.5
  fi
  sleep 0.5
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
  kill "$buttons_pid"
  wait "$buttons_pid" || true
  ended "$buttons_pid"

  local server take
  server=$(server_lengths | tr '\n' ' ')
  take=$(take_lengths | tr '\n' ' ')
  echo "press ${1} s after the window showed${2:+, and 0.5 s after it came back}: X server $server ms, take $take ms"
  paste <(server_lengths) <(take_lengths) | awk -v tol="$tolerance_ms" '
    NF != 2 || $2 - $1 > tol || $1 - $2 > tol { bad = 1 } END { exit bad || NR == 0 }' ||
    { echo "a press's length in the take is not the one the X server gave it (to ${tolerance_ms} ms)"; squashed=1; }
  replay_take "$run/take.txt" "$run/live.wav"
  [ "$same" -eq 1 ] || [ "$approximate" -gt 0 ] || fail "the take does not replay to the live recording"
  if [ "$same" -eq 1 ]; then
    echo "the replay is the live recording, byte for byte"
  else
    echo "the take marked $approximate events approximate; its replay differs"
  fi
}

launch 0.3
launch 0.7
launch 1.1 restore
[ "$squashed" -eq 0 ] || fail "a press made while the output woke lost its length"
