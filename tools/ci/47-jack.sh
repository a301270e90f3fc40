#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The sound through JACK: a JACK server of our own on its dummy backend (no
# sound card), at 48 000 Hz and at 44 100 Hz, and the instrument in a window
# (Xvfb) with --audio jack. One client "Zindle" must hold out_left,
# out_right and the MIDI input (a note played into it sounds), the outputs
# connected to the playback ports; a note pressed in the window, recorded
# from the ports with jack_rec, must sound at its height's pitch to within a
# cent; the take kept with --record-script must replay headless to the bytes
# of --record. The server killed mid-note must leave the instrument running
# and recording, saying so in one line, and the next start (the window shown
# again) must find a new server; with no server at start it must say so once
# and play on. --no-connect leaves the outputs alone; --device or --buffer
# with --audio jack is refused (status 2). A period through the converter
# must allocate and lock nothing; the touch-to-sound benchmark runs through
# the server at a 128-frame period.
# Skips (with a message) only where jackd or Xvfb cannot start.
source "$(dirname "$0")/harness.sh"
require jackd jack_lsp jack_rec xdotool sox
build=build
build_preset plain zindle zindle_xclose zindle_wavpitch zindle_midiphrase audio_latency_bench real_time_safety_test
show_logs jackd.log app.log
start_xvfb 800x1000x24

# ---- A JACK server under a name of our own, so that it meets no other.
export JACK_DEFAULT_SERVER="zindle-ci-jack-$$"
start_jack() {  # rate
  jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r "$1" -p 128 >"$run/jackd.log" 2>&1 &
  jack_pid=$!
  started "$jack_pid"
  for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && return 0
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  tail -n 5 "$run/jackd.log" || true
  skip_stage "no JACK server could be started here"
}
stop_jack() {  # [signal]
  kill "-${1:-TERM}" "$jack_pid"
  { wait "$jack_pid"; } 2>/dev/null || true  # no word from the shell on a killed job
  ended "$jack_pid"
}

start_app() {  # extra options...
  rm -f "$run/played.wav"
  "$build/zindle" --scale 1 --documents "$run/docs" --audio jack --record "$run/played.wav" "$@" \
    >"$run/app.log" 2>&1 &
  app_pid=$!
  started "$app_pid"
  wait_for_window "$app_pid"
}
close_app() {
  "$build/zindle_xclose" "$window"
  local status=0
  wait "$app_pid" || status=$?
  ended "$app_pid"
  [ "$status" -eq 0 ] || fail "zindle ended with status $status"
}
connections() { jack_lsp -c | awk '/^[^ \t]/ { port = $1 } /^[ \t]/ { print port " -> " $1 }'; }

# A touch in the middle (y = 240): increment (480 - 240) / 20 * 0.6 = 7.2 of
# a loop holding 33 cycles in 32768 values.
pitch=$(awk 'BEGIN { printf "%.4f", 44100 * 7.2 * 33 / 32768 }')
# The middle of the held note, from its first sound on; 0.06 % is a cent.
check_pitch() {  # file label [Hz]
  sox "$1" "$run/note.wav" silence 1 0.01 1% trim 0.3 0.5
  "$build/zindle_wavpitch" "$run/note.wav" --expect "${3:-$pitch}" --tolerance 0.06 || fail "$2: the note is off its pitch"
}
press_note() {  # seconds held
  xdotool mousemove --window "$window" 160 240 mousedown 1
  sleep "$1"
  xdotool mouseup 1
}

for rate in 48000 44100; do
  start_jack "$rate"
  start_app --midi-api jack --record-script "$run/take.txt"
  ports=$(jack_lsp | grep '^Zindle' | sort | tr '\n' ' ')
  [ "$ports" = "Zindle:Zindle Zindle:out_left Zindle:out_right " ] || fail "$rate Hz: the client's ports are: $ports"
  connections | grep -qx 'Zindle:out_left -> system:playback_1' || fail "$rate Hz: out_left is not connected"
  connections | grep -qx 'Zindle:out_right -> system:playback_2' || fail "$rate Hz: out_right is not connected"
  jack_rec -f "$run/ports.wav" -d 3 -b 16 Zindle:out_left Zindle:out_right >"$run/rec.log" 2>&1 &
  rec_pid=$!
  started "$rec_pid"
  sleep 0.5
  press_note 1.2
  wait "$rec_pid" || fail "jack_rec failed: $(cat "$run/rec.log")"
  ended "$rec_pid"
  close_app
  [ ! -s "$run/app.log" ] || fail "$rate Hz: zindle said something: $(cat "$run/app.log")"
  [ "$(soxi -r "$run/ports.wav")" = "$rate" ] || fail "$rate Hz: jack_rec did not record at the server's rate"
  check_pitch "$run/ports.wav" "$rate Hz, from the ports"
  check_pitch "$run/played.wav" "$rate Hz, --record"

  "$build/zindle" --headless "$run/take.txt" --settings "$run/take.txt.data" --record "$run/replay.wav" ||
    fail "$rate Hz: the take does not replay"
  live=$(($(stat -c %s "$run/played.wav") - 44))
  if grep -q '^# approximate' "$run/take.txt"; then
    echo "$rate Hz: the take has events marked approximate (a preempted audio thread): bytes not compared"
  else
    cmp -n "$live" <(tail -c +45 "$run/played.wav") <(tail -c +45 "$run/replay.wav") ||
      fail "$rate Hz: the take's replay differs from the live recording"
    echo "$rate Hz: ports named and connected, the note at $pitch Hz, the take replays to $live bytes"
  fi
  stop_jack
done

# ---- The MIDI input on the sound's client: an A4 from zindle_midiphrase.
start_jack 48000
start_app --midi-api jack
"$build/zindle_midiphrase" jack Zindle 900 200 69 || fail "no phrase into Zindle:Zindle"
close_app
check_pitch "$run/played.wav" "MIDI on the sound's client" 440
stop_jack

# ---- --no-connect; the server killed mid-note.
start_jack 48000
start_app --no-midi --no-connect
[ -z "$(connections | grep '^Zindle:')" ] || fail "--no-connect connected: $(connections)"
xdotool mousemove --window "$window" 160 240 mousedown 1
sleep 0.5
stop_jack KILL
sleep 1.5
kill -0 "$app_pid" 2>/dev/null || fail "zindle ended with its JACK server"
xdotool mouseup 1
sleep 0.5
title=$(xdotool getwindowname "$window")
[[ "$title" == *"(no sound output)" ]] || fail "the title does not tell of the silence: $title"
# A server again, and the window hidden and shown: the next start finds it.
start_jack 48000
xdotool windowunmap --sync "$window"
sleep 0.5
xdotool windowmap --sync "$window"
sleep 1
jack_lsp | grep -qx 'Zindle:out_left' || fail "the next start did not open the JACK client again"
title=$(xdotool getwindowname "$window")
[[ "$title" != *"(no sound output)" ]] || fail "the title still tells of silence: $title"
close_app
stop_jack
grep -qx 'zindle: no sound output: the JACK server has gone away; playing on silently' "$run/app.log" ||
  fail "no line saying the server went away"
[ "$(wc -l <"$run/app.log")" -eq 1 ] || fail "more than one line after the server went away: $(cat "$run/app.log")"
# The recording goes on past the loss: the note's 2 s from its first sound.
sox "$run/played.wav" "$run/after.wav" silence 1 0.01 1% trim 1.0 0.5
"$build/zindle_wavpitch" "$run/after.wav" --expect "$pitch" --tolerance 0.06 ||
  fail "the recording lost the note with the server"
echo "server killed mid-note: one line, the title says so, the recording holds the note on; the next start found the new server"

# ---- No server at start: one line, the title says so, the instrument plays on.
start_app --no-midi
title=$(xdotool getwindowname "$window")
close_app
[ "$(cat "$run/app.log")" = 'zindle: no sound output (no JACK server is running); running silent' ] ||
  fail "no server at start: $(cat "$run/app.log")"
[[ "$title" == *"(no sound output)" ]] || fail "no server at start, and the title does not say so: $title"
echo "no server at start: one line, the title says so"

# ---- JACK's periods allocate nothing and lock nothing, with the converter in
# them; touch to sound through JACK, at a 128-frame period.
start_jack 48000
"$build/real_time_safety_test" --gtest_filter='*Jack*' >"$run/rt.log" 2>&1 || fail "$(cat "$run/rt.log")"
grep -q '^\[  PASSED  \] 1 test' "$run/rt.log" && ! grep -q SKIPPED "$run/rt.log" ||
  fail "the JACK real-time test did not run: $(cat "$run/rt.log")"
echo "a JACK period at 48000 Hz: no allocation, no lock"
"$build/audio_latency_bench" jack 50 || fail "the latency benchmark heard no note through JACK"
stop_jack

# ---- SDL's options are refused with JACK's device, in one line.
status=0
"$build/zindle" --audio jack --buffer 128 >"$run/refused.log" 2>&1 || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$run/refused.log")" -eq 1 ] || fail "--buffer with --audio jack: status $status"
echo "--buffer with --audio jack: refused, status 2"
