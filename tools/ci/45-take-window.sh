#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# A live take in a real window (Xvfb, a PulseAudio null sink, xdotool, and a
# JACK server of our own on its dummy backend for MIDI): presses, glides,
# corner taps, a slider drag, Escape closing the overlay, the window resized
# with presses in the bars beside the picture, hidden while a note is held
# (its release lost) and shown again for a click that must sound, MIDI
# notes, recorded with --record and --record-script together, once with the
# normal queue and once with --latency low. The take replayed headless from
# its starting settings must be the live recording, byte for byte (cmp,
# lengths included). A take that marks events
# approximate is recorded again, up to ZINDLE_TAKE_TRIES times (3); a
# mismatch in a take with none marked always fails.
source "$(dirname "$0")/harness.sh"
require sox
build_preset plain zindle zindle_xclose zindle_midiphrase
show_logs app.log replay.log take.txt
start_xvfb 800x1000x24
start_awake_sink

start_jack

# The performance, in the window whose id is $window (320 x 480 at first).
perform() {
  # A note, a glide up, a second note.
  at 160 240; xdotool mousedown 1; sleep 0.6
  glide 160 240 160 120; sleep 0.4
  xdotool mouseup 1; sleep 0.3
  at 100 300; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.3
  # The overlay: the gender thumb (base 0, at x 60) dragged along its row,
  # closed with Escape; opened at the other corner and closed by a tap there.
  tap 300 10
  at 60 88; xdotool mousedown 1; glide 60 88 200 88; xdotool mouseup 1; sleep 0.2
  xdotool key --window "$window" Escape; sleep 0.2
  tap 300 470
  tap 300 470
  # The new voice, then the window hidden and shown again, and one more note.
  at 160 200; xdotool mousedown 1; sleep 0.5; glide 160 200 250 100; xdotool mouseup 1; sleep 0.3
  xdotool windowunmap --sync "$window"; sleep 0.5
  xdotool windowmap --sync "$window"; xdotool windowfocus --sync "$window"; sleep 0.5
  at 200 260; xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; sleep 0.3
  # Wider than 2 : 3: the picture between bars 140 pixels wide. A press in
  # the left bar, dragged onto the picture (it holds the finger and plays
  # nothing), then a note.
  xdotool windowsize --sync "$window" 600 480; sleep 0.3
  at 40 240; xdotool mousedown 1; sleep 0.2; glide 40 240 300 240; xdotool mouseup 1; sleep 0.2
  at 300 200; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.3
  # A note held while the window is hidden: its release never reaches the
  # window. Shown again, a click plays a new note.
  at 300 300; xdotool mousedown 1; sleep 0.4
  xdotool windowunmap --sync "$window"; sleep 0.2; xdotool mouseup 1; sleep 0.3
  xdotool windowmap --sync "$window"; xdotool windowfocus --sync "$window"; sleep 0.5
  at 260 120; xdotool mousedown 1; sleep 0.6; xdotool mouseup 1; sleep 0.3
  # Keys.
  "build/zindle_midiphrase" jack Zindle 300 100 57 64 69 || fail "the MIDI notes could not be played"
  sleep 0.8
}

# One take, live and replayed, with the options given; sets `approximate` and `same`.
take_once() {
  rm -rf "$run/docs" "$run/state" "$run"/*.wav "$run"/take.txt*
  start app.log "build/zindle" --scale 1 --midi-api jack --documents "$run/docs" --record "$run/live.wav" \
    --record-script "$run/take.txt" "$@"
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_for_stream "$app_pid"
  perform
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
  approximate=$(grep -c '^# approximate' "$run/take.txt" || true)
  # One line at the end of the run tells of approximate events; nothing else may be said.
  if [ "$approximate" -gt 0 ]; then
    grep -q 'marked approximate' "$run/app.log" || fail "the approximate events are not told at the end of the run"
    [ "$(grep -vc 'marked approximate' "$run/app.log")" -eq 0 ] || fail "zindle said something during the take"
  else
    [ ! -s "$run/app.log" ] || fail "zindle said something during the take"
  fi
  grep -q ' resign$' "$run/take.txt" || fail "hiding the window is not in the take"
  grep -q ' down 300 10$' "$run/take.txt" || fail "the corner tap is not in the take"
  grep -q ' key escape$' "$run/take.txt" || fail "Escape is not in the take"
  grep -q ' down -100 240$' "$run/take.txt" || fail "the press in the bar is not in the take as it went down"
  grep -q ' cancel$' "$run/take.txt" || fail "the note held while hidden was not cancelled"
  grep -q ' down 120 120$' "$run/take.txt" || fail "the click after the window came back is not a new press"
  [ "$(grep -c ' midi on ' "$run/take.txt")" -eq 3 ] || fail "the take lacks the MIDI notes"
  grep -qE '^end [0-9.]+ [0-9]+$' "$run/take.txt" || fail "the take's end gives no length in frames"
  local low=0
  [ "$*" != "--latency low" ] || low=1
  [ "$(grep -c '^latency low$' "$run/take.txt")" -eq "$low" ] || fail "the take does not say which queue it had"

  replay_take "$run/take.txt" "$run/live.wav"
  local live replay
  live=$(( $(stat -c %s "$run/live.wav") - 44 ))
  replay=$(( $(stat -c %s "$run/replay.wav") - 44 ))
  echo "live recording $((live / 4)) frames, replay $((replay / 4)) frames, $approximate events marked approximate"
  [ "$live" -gt 441000 ] || fail "the live recording is too short to be the take"
}

until_exact "the low-latency take" take_once --latency low
until_exact "the take" take_once
echo "$(grep -c '^at ' "$run/take.txt") events in the take"
grep -A1 "^# approximate" "$run/take.txt" || true
# The click after the window came back sounds (the last of it, before the keys).
sox "$run/replay.wav" -n trim "$(grep ' down 120 120$' "$run/take.txt" | awk '{ print ($2 + 200) / 1000 }')" 0.3 \
  stat 2>"$run/stat.txt"
peak=$(awk '/^Maximum amplitude/ { print $3 }' "$run/stat.txt")
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the click after the window came back is silent"
echo "the click after the window came back sounds (peak $peak)"
