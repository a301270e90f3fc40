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
# one line and run on. A headless run's --record-midi, read back with
# python3-mido, holds its notes at their frames and pitches. The ALSA
# sequencer path (the same phrase, and --midi-out's port there) runs where
# /dev/snd/seq exists, and is skipped with the reason where it does not.
source "$(dirname "$0")/harness.sh"
require jack_midiseq sox
/usr/bin/python3 -c 'import mido' 2>/dev/null || missing "python3-mido is not installed (tools/setup.sh installs it)"
build_preset plain zindle zindle_xclose zindle_wavpitch zindle_midiphrase
show_logs jackd.log app.log replay.log headless.log
start_xvfb 800x1000x24
start_awake_sink
start_jack

start_app() {  # extra options...
  rm -f "$run/played.wav"
  start app.log "build/zindle" --scale 1 --documents "$run/docs" --record "$run/played.wav" "$@"
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_for_stream "$app_pid"
}
close_app() {
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
}
connected() { jack_list -c | grep -A1 '^Seq:' | grep -q 'Zindle:Zindle'; }
said() { grep -qx "$1" "$run/app.log"; }
# The ALSA sequencer's clients, as the kernel lists them.
alsa_client() { grep -q "$1" /proc/asound/seq/clients; }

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
    "build/zindle_wavpitch" "$run/note.wav" --expect "$(hz "$note")" --tolerance 0.06 ||
      fail "$1: note $((k + 1)) of the phrase (MIDI $note) is not at its pitch"
    k=$((k + 1))
  done
  echo "$1: the recording holds the phrase's ${#notes[@]} pitches in order"
}

# ---- No ALSA sequencer here, or one: the instrument chooses by itself. The
# take holds the keys as script lines and replays to the live recording.
phrase_take() {
  start_app --record-script "$run/take.txt"
  wait_for_jack_port '^Zindle:Zindle$'
  "build/zindle_midiphrase" jack Zindle "$hold_ms" "$gap_ms" "${notes[@]}" || fail "the phrase could not be played"
  sleep 0.5  # the last note's release, recorded
  close_app
  [ "$(grep -vc 'marked approximate' "$run/app.log")" -eq 0 ] ||
    fail "zindle said something with MIDI available: $(cat "$run/app.log")"
  check_phrase "JACK"
  [ "$(grep -c ' midi on ' "$run/take.txt")" -eq "${#notes[@]}" ] || fail "the take lacks the phrase's notes"
  replay_take "$run/take.txt" "$run/played.wav"
}
until_exact "JACK" phrase_take

# ---- --midi-port: a source named at start is connected (jack_midiseq loops
# A4 for half of every second).
start seq.log jack_midiseq Seq 44100 0 69 22050
seq_pid=$pid
wait_for_jack_port '^Seq:'
start_app --midi-api jack --midi-port Seq
wait_until 5 "--midi-port Seq left the port unconnected" connected
sleep 1.5  # the source's notes, one and a half of them, played
close_app
kill "$seq_pid"
wait "$seq_pid" || true
ended "$seq_pid"
sox "$run/played.wav" "$run/seq.wav" silence 1 0.01 1% trim 0.1 0.3
"build/zindle_wavpitch" "$run/seq.wav" --expect 440 --tolerance 0.06 || fail "the connected source's A4 is off"
echo "--midi-port: the source was connected at start and its notes played"

# ---- --record-midi in a headless run, read back with python3-mido: the
# notes at the frames they are heard from (a render's messages go with the
# buffer it fills, three buffers of 512 after the completion that follows
# the event), the held one decoding to its pitch within a cent.
cat >"$run/touches.txt" <<'SCRIPT'
at 100 down 160 240
at 600 up 160 240
at 700 down 100 400
at 800 up 100 400
end 1000
SCRIPT
"build/zindle" --headless "$run/touches.txt" --documents "$run/headless-docs" --record-midi "$run/touches.mid" \
  >"$run/headless.log" 2>&1 || fail "the headless run with --record-midi failed: $(cat "$run/headless.log")"
tools/ci/midi-check.py file "$run/touches.mid" >"$run/notes.txt" || fail "the headless MIDI file"
heard_at() { awk -v ms="$1" 'BEGIN { print (int(ms * 44.1 / 512) + 3) * 512 }'; }
notes_at=$(awk '{ print $1, $2 }' "$run/notes.txt" | tr '\n' ' ')
[ "$notes_at" = "on $(heard_at 100) off $(heard_at 600) on $(heard_at 700) off $(heard_at 800) " ] ||
  fail "the notes are not at their frames: $notes_at"
held=$(awk '/^on / { print $4; exit }' "$run/notes.txt")
want=$(awk 'BEGIN { printf "%.4f", 44100 * 7.2 * 33 / 32768 }')  # y = 240: increment 7.2
awk -v got="$held" -v want="$want" 'BEGIN { exit !(got / want < 1.0006 && want / got < 1.0006) }' ||
  fail "the held note decodes to $held Hz, not $want"
echo "--record-midi headless: mido reads the notes at their frames, the held one at $held Hz"

# ---- No JACK server: one line, and the instrument runs on.
stop_jack
start_app --midi-api jack
wait_until 5 "no line saying there is no JACK server" said \
  'zindle: no MIDI input: no JACK server is running; running without MIDI'
close_app
[ "$(wc -l <"$run/app.log")" -eq 1 ] || fail "more than one line without JACK: $(cat "$run/app.log")"
echo "no JACK server: one line, status 0"

# ---- The ALSA sequencer, where the kernel has one.
if [ ! -e /dev/snd/seq ]; then
  skip_part "ALSA sequencer" "/dev/snd/seq is missing: this kernel has no snd-seq module loaded"
  exit 0
fi
start_app --midi-api alsa
wait_until 5 "no ALSA sequencer client Zindle" alsa_client Zindle
"build/zindle_midiphrase" alsa Zindle "$hold_ms" "$gap_ms" "${notes[@]}" || fail "the phrase could not be played on ALSA"
sleep 0.5  # the last note's release, recorded
close_app
[ ! -s "$run/app.log" ] || fail "zindle said something on the ALSA sequencer: $(cat "$run/app.log")"
check_phrase "ALSA sequencer"
# --midi-out's port on the sequencer, beside the input's.
start_app --midi-api alsa --midi-out
wait_until 5 "no ALSA sequencer port midi_out" grep -q 'Port.*"midi_out"' /proc/asound/seq/clients
close_app
[ ! -s "$run/app.log" ] || fail "zindle said something with --midi-out on ALSA: $(cat "$run/app.log")"
echo "--midi-out: the port midi_out on the ALSA sequencer"
