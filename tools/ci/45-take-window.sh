#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# A live take in a real window (Xvfb, a PulseAudio null sink, xdotool):
# presses, glides, corner taps, a slider drag, Escape closing the overlay, the
# window hidden and shown, recorded with --record and --record-script
# together. The take replayed headless from its starting settings must hold
# exactly the live recording's bytes over the live recording's whole length.
source "$(dirname "$0")/harness.sh"
build_preset plain zindle zindle_xclose
show_logs app.log replay.log
start_xvfb 800x1000x24
start_awake_sink

# No MIDI port: where there is no MIDI system it would say so in a line.
start app.log "build/zindle" --scale 1 --no-midi --documents "$run/docs" --record "$run/live.wav" \
  --record-script "$run/take.txt"
app_pid=$pid
wait_for_window "$app_pid"
wait_for_stream "$app_pid"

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
at 200 260; xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; sleep 0.8

"build/zindle_xclose" "$window"
wait_exit "$app_pid" 0 "its window was closed"
[ ! -s "$run/app.log" ] || fail "zindle said something during the take"
grep -q ' resign$' "$run/take.txt" || fail "hiding the window is not in the take"
grep -q ' down 300 10$' "$run/take.txt" || fail "the corner tap is not in the take"
grep -q ' key escape$' "$run/take.txt" || fail "Escape is not in the take"

replay_take "$run/take.txt" "$run/live.wav"
replay=$(( $(stat -c %s "$run/replay.wav") - 44 ))
echo "live recording $((live / 4)) frames, replay $((replay / 4)) frames"
[ "$live" -gt 441000 ] || fail "the live recording is too short to be the take"
[ "$replay" -ge "$live" ] || fail "the replay is shorter than the live recording"
replays_live "$run/live.wav" || fail "the replay differs from the live recording"
events=$(grep -c '^at ' "$run/take.txt")
approximate=$(grep -c '^# approximate' "$run/take.txt" || true)
echo "the replay holds the live recording exactly: $events events, $approximate marked approximate"
grep -A1 "^# approximate" "$run/take.txt" || true
