#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The real audio device: a PulseAudio server of our own with a null sink. A
# held note goes out through SDL's PulseAudio driver while parec records the
# sink's monitor; the recording must hold the note at the pitch its increment
# gives. Then the device tests, the touch-to-sound latency for the record, and
# a note that outlives its output: the sink is removed and brought back.
source "$(dirname "$0")/harness.sh"
require parec sox
build_preset plain zindle_holdnote zindle_wavpitch audio_device_tests audio_latency_bench
show_logs loss.log

increment=7.2
# Each shipped loop holds 33 cycles in 32768 values.
expected=$(awk -v i="$increment" 'BEGIN { printf "%.4f", 44100 * i * 33 / 32768 }')

start_awake_sink

# A held note, heard through the sink's monitor. The recording goes on a
# third of a second past the note, for the sound still in the sink.
start_sink_recording "$run/heard.wav"
build/zindle_holdnote --increment "$increment" --seconds 1 --record "$run/played.wav"
sleep 0.3
stop_sink_recording

# sox's view, for the log: the left channel alone (stat reads stereo as one
# interleaved stream) and without the silence around the note.
sox "$run/heard.wav" -n remix 1 silence 1 0.01 1% reverse silence 1 0.01 1% reverse stat 2>&1 |
  grep -E 'Length|RMS +amplitude|Maximum amplitude|Rough +frequency' || true
echo "what the device was handed:"
build/zindle_wavpitch "$run/played.wav" --expect "$expected" --tolerance 1
echo "what the sink heard:"
build/zindle_wavpitch "$run/heard.wav" --expect "$expected" --tolerance 3

ctest --test-dir build --output-on-failure -L device -R '^AudioSDL\.'

build/audio_latency_bench 100

# The loss of the output is no interruption: the sound plays on silently, and
# the next start reopens the device and carries on with what the queue holds. The note
# plays a second, its output is gone for half a second, and it must play on
# for half a second at least once the sink is back; the second null sink
# stalls its first stream for up to its two-second idle block, hence the
# long note.
echo "a note that loses its output and finds it again:"
start loss.log build/zindle_holdnote --seconds 5
holdnote_pid=$pid
wait_for_stream "$holdnote_pid"
sleep 1
pactl unload-module "$(pactl list short modules | awk '/module-null-sink/ { print $1; exit }')"
wait "$keepalive_pid" 2>/dev/null || true  # it ended with its sink
ended "$keepalive_pid"
sleep 0.5
pactl load-module module-null-sink sink_name=zindle_null rate=44100 channels=2 >/dev/null
keep_awake
wait_exit "$holdnote_pid" 0 "a note of 5 s" 15
cat "$run/loss.log"
lost=$(sed -n 's/^output lost after \([0-9]*\) frames$/\1/p' "$run/loss.log")
back=$(sed -n 's/^output back after \([0-9]*\) frames$/\1/p' "$run/loss.log")
played=$(sed -n 's/^played \([0-9]*\) frames$/\1/p' "$run/loss.log")
[ -n "$lost" ] && [ -n "$back" ] && [ -n "$played" ] && [ $((played - back)) -ge 22050 ] ||
  fail "the loss of the output was not noticed, or the sound did not come back for half a second"
echo "ok: lost after $lost frames, back and played on to $played frames"
