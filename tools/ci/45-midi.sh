#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# MIDI in over a real transport: a JACK server of our own on its dummy
# backend (no sound card), the instrument in a window (Xvfb, a PulseAudio null
# sink for its sound) recording with --record, and zindle_midiphrase playing
# a phrase into its "Zindle" port. The recording must hold the phrase's
# pitches, in order, to within a cent, and the take kept with --record-script
# must replay headless to the same bytes. With no ALSA sequencer it must have
# chosen JACK by itself; a source named with --midi-port must be connected at
# start (jack_midiseq's); with no JACK server, --midi-api jack must say so in
# one line and run on. The ALSA sequencer path runs the same phrase where
# /dev/snd/seq exists, and is skipped with the reason where it does not.
# Skips (with a message) only where jackd, Xvfb or PulseAudio cannot start.
set -euo pipefail

build=${ZINDLE_BUILD:-build}

for tool in jackd jack_lsp jack_midiseq Xvfb xdotool pulseaudio pactl pacat sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 0
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle zindle_xclose zindle_wavpitch zindle_midiphrase

source "$(dirname "$0")/stage.sh"
logs="jackd.log app.log"

# ---- An X server and a sound server, as the window stage has them.
source "$(dirname "$0")/xvfb.sh"
start_xvfb 800x1000x24 || exit 0
started "$xvfb_pid"
source "$(dirname "$0")/pulse.sh"
start_awake_sink 2.5 || exit 0
started "$pulse_pid"
started "$keepalive_pid"

# ---- A JACK server under a name of our own, so that it meets no other.
export JACK_DEFAULT_SERVER="zindle-ci-$$"
start_jack() {
  jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 >"$run/jackd.log" 2>&1 &
  jack_pid=$!
  started "$jack_pid"
  for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && return 0
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
stop_jack() {
  kill "$jack_pid"
  wait "$jack_pid" || true
  ended "$jack_pid"
}
if ! start_jack; then
  echo "SKIP: no JACK server could be started here:"
  tail -n 5 "$run/jackd.log" || true
  exit 0
fi
echo "JACK server $JACK_DEFAULT_SERVER on the dummy backend"

start_app() {  # extra options...
  rm -f "$run/played.wav"
  "$build/zindle" --scale 1 --documents "$run/docs" --record "$run/played.wav" "$@" >"$run/app.log" 2>&1 &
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
wait_for_port() {  # jack_lsp pattern
  for _ in $(seq 50); do
    jack_lsp | grep -q "$1" && return 0
    sleep 0.1
  done
  fail "no JACK port $1 appeared"
}

# The notes of the phrase, their pitches (A4 = 440 Hz, equal temperament),
# and how each is played: held 600 ms, then 200 ms of silence.
notes=(57 64 69 72 76)
hold_ms=600 gap_ms=200
hz() { awk -v n="$1" 'BEGIN { printf "%.4f", 440 * 2 ^ ((n - 69) / 12) }'; }

# The recording, from the first sound on: each note's middle 400 ms.
check_phrase() {  # label
  sox "$run/played.wav" "$run/from-first.wav" silence 1 0.01 1%
  local k=0
  for note in "${notes[@]}"; do
    local start
    start=$(awk -v k="$k" -v h="$hold_ms" -v g="$gap_ms" 'BEGIN { printf "%.3f", k * (h + g) / 1000 + 0.1 }')
    sox "$run/from-first.wav" "$run/note.wav" trim "$start" 0.4
    # 0.06 % is a cent.
    "$build/zindle_wavpitch" "$run/note.wav" --expect "$(hz "$note")" --tolerance 0.06 ||
      fail "$1: note $((k + 1)) of the phrase (MIDI $note) is not at its pitch"
    k=$((k + 1))
  done
  echo "$1: the recording holds the phrase's ${#notes[@]} pitches in order"
}

# ---- No ALSA sequencer here, or one: the instrument chooses by itself.
start_app --record-script "$run/take.txt"
wait_for_port '^Zindle:Zindle$'
"$build/zindle_midiphrase" jack Zindle "$hold_ms" "$gap_ms" "${notes[@]}" || fail "the phrase could not be played"
sleep 0.5
close_app
[ "$(grep -vc 'marked approximate' "$run/app.log")" -eq 0 ] ||
  fail "zindle said something with MIDI available: $(cat "$run/app.log")"
check_phrase "JACK"

# The take holds the keys as script lines and replays to the live recording,
# the same file (its end gives the live recording's length).
[ "$(grep -c ' midi on ' "$run/take.txt")" -eq "${#notes[@]}" ] || fail "the take lacks the phrase's notes"
"$build/zindle" --headless "$run/take.txt" --settings "$run/take.txt.data" --record "$run/replay.wav" ||
  fail "the take does not replay"
if grep -q '^# approximate' "$run/take.txt"; then
  echo "the take has events marked approximate (a preempted audio thread): bytes not compared"
else
  cmp "$run/played.wav" "$run/replay.wav" || fail "the take's replay differs from the live recording"
  echo "the take replays to the live recording: $(stat -c %s "$run/played.wav") bytes"
fi

# ---- --midi-port: a source named at start is connected (jack_midiseq loops
# A4 for half of every second).
jack_midiseq Seq 44100 0 69 22050 >"$run/seq.log" 2>&1 &
seq_pid=$!
started "$seq_pid"
wait_for_port '^Seq:'
start_app --midi-api jack --midi-port Seq
wait_for_port '^Zindle:Zindle$'
sleep 2.5
jack_lsp -c | grep -A1 '^Seq:' | grep -q 'Zindle:Zindle' || fail "--midi-port Seq left the port unconnected"
close_app
kill "$seq_pid"
wait "$seq_pid" || true
ended "$seq_pid"
sox "$run/played.wav" "$run/seq.wav" silence 1 0.01 1% trim 0.1 0.3
"$build/zindle_wavpitch" "$run/seq.wav" --expect 440 --tolerance 0.06 || fail "the connected source's A4 is off"
echo "--midi-port: the source was connected at start and its notes played"

# ---- No JACK server: one line, and the instrument runs on.
stop_jack
start_app --midi-api jack
sleep 0.5
close_app
grep -qx 'zindle: no MIDI input: no JACK server is running; running without MIDI' "$run/app.log" ||
  fail "no line saying there is no JACK server"
[ "$(wc -l <"$run/app.log")" -eq 1 ] || fail "more than one line without JACK: $(cat "$run/app.log")"
echo "no JACK server: one line, status 0"

# ---- The ALSA sequencer, where the kernel has one.
if [ ! -e /dev/snd/seq ]; then
  echo "SKIP (ALSA sequencer): /dev/snd/seq is missing: this kernel has no snd-seq module loaded"
  exit 0
fi
start_app --midi-api alsa
sleep 0.5
"$build/zindle_midiphrase" alsa Zindle "$hold_ms" "$gap_ms" "${notes[@]}" || fail "the phrase could not be played on ALSA"
sleep 0.5
close_app
[ ! -s "$run/app.log" ] || fail "zindle said something on the ALSA sequencer: $(cat "$run/app.log")"
check_phrase "ALSA sequencer"
