#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The real audio device: a PulseAudio server of our own with a null sink. A
# held note goes out through SDL's PulseAudio driver while parec records the
# sink's monitor; the recording must hold the note at the pitch its increment
# gives. Then the device tests, the touch-to-sound latency for the record, and
# a note that outlives its output: the sink is removed and brought back.
# Skips (with a message) only where no PulseAudio server can be started.
set -euo pipefail

build=${ZINDLE_BUILD:-build}
increment=7.2
# Each shipped loop holds 33 cycles in 32768 values.
expected=$(awk -v i="$increment" 'BEGIN { printf "%.4f", 44100 * i * 33 / 32768 }')

if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
  echo "SKIP: pulseaudio or parec is not installed (tools/setup.sh installs them)"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle_holdnote zindle_wavpitch audio_device_tests audio_latency_bench

run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-pulse-XXXXXX")
pulse_pid=""
keepalive_pid=""
parec_pid=""
holdnote_pid=""
cleanup() {
  for pid in $holdnote_pid $parec_pid $keepalive_pid $pulse_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT

# ---- A sound server with a null sink.
source "$(dirname "$0")/pulse.sh"
start_null_sink || exit 0
echo "PulseAudio $(pactl info | sed -n 's/^Server Version: //p') with a null sink"

# An idle null sink sleeps in two-second blocks and notices a new stream only
# when the block ends, so a player could stall for up to two seconds at its
# start. A stream of zeros (which adds nothing to the mix) keeps its blocks
# short once the block it was sleeping in has ended.
keep_alive() {
  pacat --latency-msec=10 --format=s16le --rate=44100 --channels=2 --raw /dev/zero 2>>"$run/keepalive.log" &
  keepalive_pid=$!
}
keep_alive
sleep 2.5

# A held note, heard through the sink's monitor. Low latencies, or parec
# would hold the sound back in two-second fragments.
parec --latency-msec=20 -d zindle_null.monitor --format=s16le --rate=44100 --channels=2 \
  --file-format=wav "$run/heard.wav" &
parec_pid=$!
sleep 0.3
"$build/zindle_holdnote" --increment "$increment" --seconds 1 --record "$run/played.wav"
sleep 0.3
kill -INT "$parec_pid"
wait "$parec_pid" || true
parec_pid=""

# sox's view, for the log: the left channel alone (stat reads stereo as one
# interleaved stream) and without the silence around the note.
if command -v sox >/dev/null; then
  sox "$run/heard.wav" -n remix 1 silence 1 0.01 1% reverse silence 1 0.01 1% reverse stat 2>&1 |
    grep -E 'Length|RMS +amplitude|Maximum amplitude|Rough +frequency' || true
fi
echo "what the device was handed:"
"$build/zindle_wavpitch" "$run/played.wav" --expect "$expected" --tolerance 1
echo "what the sink heard:"
"$build/zindle_wavpitch" "$run/heard.wav" --expect "$expected" --tolerance 3

ctest --test-dir "$build" --output-on-failure -L device -R '^AudioSDL\.'

"$build/audio_latency_bench" 100

# The loss of the output is an interruption: the sound pauses, and the next
# start reopens the device and carries on with what the queue holds. The
# second null sink stalls its first stream for up to its two-second idle
# block, hence the long note.
echo "a note that loses its output and finds it again:"
"$build/zindle_holdnote" --seconds 5 >"$run/loss.log" &
holdnote_pid=$!
sleep 1
pactl unload-module "$(pactl list short modules | awk '/module-null-sink/ { print $1; exit }')"
kill "$keepalive_pid" 2>/dev/null || true  # it ended with its sink
wait "$keepalive_pid" 2>/dev/null || true
sleep 0.5
pactl load-module module-null-sink sink_name=zindle_null rate=44100 channels=2 >/dev/null
keep_alive
wait "$holdnote_pid"
holdnote_pid=""
cat "$run/loss.log"
lost=$(sed -n 's/^output lost after \([0-9]*\) frames$/\1/p' "$run/loss.log")
back=$(sed -n 's/^output back after \([0-9]*\) frames$/\1/p' "$run/loss.log")
played=$(sed -n 's/^played \([0-9]*\) frames$/\1/p' "$run/loss.log")
if [ -z "$lost" ] || [ -z "$back" ] || [ -z "$played" ] || [ $((played - back)) -lt 22050 ]; then
  echo "FAIL: the loss of the output was not noticed, or the sound did not come back for half a second"
  exit 1
fi
echo "ok: lost after $lost frames, back and played on to $played frames"
