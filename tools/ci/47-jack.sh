#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The sound through JACK: a JACK server of our own on its dummy backend (no
# sound card), at 48 000 Hz and at 44 100 Hz, and the instrument in a window
# (Xvfb) with --audio jack. One client "Zindle" must hold out_left,
# out_right and the MIDI input (a note played into it sounds; --verbose then
# tells the run's dropouts at its end), and with the
# sound on SDL the MIDI input alone, each back on one client when a stopped
# server starts again (MIDI plays again), the outputs
# connected to the playback ports; a note pressed in the window, recorded
# from the ports with jack_rec, must sound at its height's pitch to within a
# cent; the take kept with --record-script must replay headless to the bytes
# of --record. The server killed mid-note must leave the instrument running
# and recording, saying so in one line, and the next start (the window shown
# again) must find a new server; with no server at start it must say so once
# and play on, and say nothing more as a user who cannot write /dev/shm.
# --midi-out's port Zindle:midi_out, read by a client of the stage's own,
# sends what --record-midi writes, and again with it looped back into
# Zindle:Zindle; its take replays to the same MIDI file. --no-connect leaves the outputs alone; --device or --buffer
# with --audio jack is refused (status 2). A period through the converter
# must allocate and lock nothing; the touch-to-sound benchmark runs through
# the server at a 128-frame period.
source "$(dirname "$0")/harness.sh"
require jack_rec sox soxi
/usr/bin/python3 -c 'import mido' 2>/dev/null || missing "python3-mido is not installed (tools/setup.sh installs it)"
build_preset plain zindle zindle_xclose zindle_wavpitch zindle_midiphrase zindle_midireader audio_latency_bench \
  real_time_safety_test
show_logs jackd.log app.log rec.log replay.log rt.log title reader.log
start_xvfb 800x1000x24

start_app() {  # extra options...
  rm -f "$run/played.wav"
  start app.log "build/zindle" --scale 1 --documents "$run/docs" --audio jack --record "$run/played.wav" "$@"
  app_pid=$pid
  wait_for_window "$app_pid"
}
close_app() {
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
}
connections() { jack_list -c | awk '/^[^ \t]/ { port = $1 } /^[ \t]/ { print port " -> " $1 }'; }
connected() { connections | grep -qx "$1 -> $2"; }
wait_for_connection() {  # from to why
  wait_until 5 "$3: $1 is not connected to $2" connected "$1" "$2"
}
# The title tells of silence, or not; the one last read is kept in $run/title.
silent() { xdotool getwindowname "$window" >"$run/title" && [[ "$(cat "$run/title")" == *"(no sound output)" ]]; }
sounding() { xdotool getwindowname "$window" >"$run/title" && [[ "$(cat "$run/title")" != *"(no sound output)" ]]; }

# A touch in the middle (y = 240): increment (480 - 240) / 20 * 0.6 = 7.2 of
# a loop holding 33 cycles in 32768 values.
pitch=$(awk 'BEGIN { printf "%.4f", 44100 * 7.2 * 33 / 32768 }')
# The middle of the held note, from its first sound on; 0.06 % is a cent.
check_pitch() {  # file label [Hz]
  sox "$1" "$run/note.wav" silence 1 0.01 1% trim 0.3 0.5
  "build/zindle_wavpitch" "$run/note.wav" --expect "${3:-$pitch}" --tolerance 0.06 || fail "$2: the note is off its pitch"
}

# ---- At each rate: the ports named and connected, a note heard from them at
# its pitch, the take replayed to the bytes of --record.
rate_take() {
  start_app --midi-api jack --record-script "$run/take.txt"
  wait_for_connection Zindle:out_left system:playback_1 "$rate Hz"
  wait_for_connection Zindle:out_right system:playback_2 "$rate Hz"
  wait_for_jack_port '^Zindle:Zindle$'
  ports=$(jack_list | grep '^Zindle' | sort | tr '\n' ' ')
  [ "$ports" = "Zindle:Zindle Zindle:out_left Zindle:out_right " ] || fail "$rate Hz: the client's ports are: $ports"
  # jack_rec's three seconds run from when its inputs are connected.
  start rec.log jack_rec -f "$run/ports.wav" -d 3 -b 16 Zindle:out_left Zindle:out_right
  rec_pid=$pid
  wait_for_connection Zindle:out_right jackrec:input2 "jack_rec"
  at 160 240; xdotool mousedown 1; sleep 1.2; xdotool mouseup 1
  wait_exit "$rec_pid" 0 "recording three seconds"
  close_app
  [ "$(grep -vc 'marked approximate' "$run/app.log")" -eq 0 ] || fail "$rate Hz: zindle said something: $(cat "$run/app.log")"
  [ "$(soxi -r "$run/ports.wav")" = "$rate" ] || fail "$rate Hz: jack_rec did not record at the server's rate"
  check_pitch "$run/ports.wav" "$rate Hz, from the ports"
  check_pitch "$run/played.wav" "$rate Hz, --record"
  echo "$rate Hz: ports named and connected, the note at $pitch Hz from the ports and in --record"
  replay_take "$run/take.txt" "$run/played.wav"
}
for rate in 48000 44100; do
  start_jack "$rate"
  until_exact "$rate Hz" rate_take
  stop_jack
done

# ---- The MIDI input on the sound's client: an A4 from zindle_midiphrase.
# With --verbose the run ends telling its dropouts.
start_jack 48000
start_app --midi-api jack --verbose
wait_for_jack_port '^Zindle:Zindle$'
"build/zindle_midiphrase" jack Zindle 900 200 69 || fail "no phrase into Zindle:Zindle"
close_app
check_pitch "$run/played.wav" "MIDI on the sound's client" 440
grep -Eqx 'zindle: [0-9]+ pulls the queue could not fill, [0-9]+ JACK xruns' "$run/app.log" ||
  fail "--verbose told no dropouts: $(cat "$run/app.log")"
echo "--verbose: $(tail -n 1 "$run/app.log")"
stop_jack

# ---- One client, whichever device the sound takes: the sound's outputs and
# the MIDI port on it with --audio jack, the MIDI port alone with the sound on
# SDL (its dummy driver). The server stopped and started again, and the window
# shown again (the next start): the same ports back on one client, the loss
# said in one line, and an A4 played into the MIDI port sounds.
zindle_clients() { jack_list | sed -n 's/^\(Zindle[^:]*\):.*/\1/p' | sort -u | tr '\n' ' '; }
zindle_ports() { jack_list | grep '^Zindle' | sort | tr '\n' ' '; }
one_client() {  # label, the ports
  [ "$(zindle_clients)" = "Zindle " ] || fail "$1: the JACK clients are: $(zindle_clients)"
  [ "$(zindle_ports)" = "$2" ] || fail "$1: the client's ports are: $(zindle_ports)"
}
said_loss() { grep -qx "$1" "$run/app.log"; }
server_again() {  # label, the ports, the line the loss is said in, zindle's sound options...
  local label=$1 ports=$2 line=$3
  shift 3
  start_jack 48000
  rm -f "$run/played.wav"
  start app.log env SDL_AUDIODRIVER=dummy "build/zindle" --scale 1 --documents "$run/docs" --midi-api jack \
    --record "$run/played.wav" "$@"
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_for_jack_port '^Zindle:Zindle$'
  one_client "$label" "$ports"
  stop_jack
  wait_until 5 "$label: the server's going away was not said" said_loss "$line"
  start_jack 48000
  xdotool windowunmap --sync "$window"; sleep 0.5
  xdotool windowmap --sync "$window"
  wait_until 5 "$label: the MIDI port did not come back with the server" jack_port '^Zindle:Zindle$'
  one_client "$label, the server started again" "$ports"
  "build/zindle_midiphrase" jack Zindle 900 200 69 || fail "$label: no phrase into Zindle:Zindle"
  close_app
  stop_jack
  [ "$(cat "$run/app.log")" = "$line" ] || fail "$label: zindle said: $(cat "$run/app.log")"
  check_pitch "$run/played.wav" "$label: MIDI after the server came back" 440
  echo "$label: one client Zindle before and after the server came back; MIDI plays again"
}
server_again "--audio jack" "Zindle:Zindle Zindle:out_left Zindle:out_right " \
  "zindle: no sound output: the JACK server has gone away; playing on silently" --audio jack
server_again "--audio sdl" "Zindle:Zindle " \
  "zindle: no MIDI input: the JACK server has gone away; playing on without MIDI" --audio sdl

# ---- MIDI out: Zindle:midi_out on the one client, read by a reader of the
# stage's own (zindle_midireader). A key let go at once (its note on and off
# go out in one render), a note held at the middle, a glide up from it and
# two taps: the reader gets the configuration first, then just what
# --record-midi wrote (CC 74 and a touch's bend before each note, the member
# channels in turn), the held note decodes to its pitch within a cent, and
# the take replays to the same MIDI file. Then the loop: Zindle:midi_out
# connected back into Zindle:Zindle changes nothing the port sends (without
# the input leaving out the output's echoes, the key's note and its note off
# come back after it and play it again, for ever).
midi_out_take() {  # label, zindle's options...
  local label=$1
  shift
  start_app --midi-api jack --midi-out --record-midi "$run/live.mid" --record-script "$run/take.txt" "$@"
  wait_for_jack_port '^Zindle:midi_out$'
  [ "$label" = "unlooped" ] || jack_connect Zindle:midi_out Zindle:Zindle
  start reader.log "build/zindle_midireader" Zindle:midi_out "$run/read.txt"
  reader_pid=$pid
  wait_for_connection Zindle:midi_out zindle_midireader:in "the reader"
  # The connection is made before the instrument hears of it, which then
  # sends the configuration: the phrase waits for it.
  wait_until 5 "the reader was sent no configuration" tools/ci/midi-check.py configured "$run/read.txt"
  "build/zindle_midiphrase" jack Zindle 0 400 60 || fail "$label: no key into Zindle:Zindle"
  at 160 240; xdotool mousedown 1; sleep 0.6
  glide 160 240 300 40; xdotool mouseup 1; sleep 0.2
  tap 60 400; tap 200 300; sleep 0.3
  kill "$reader_pid"
  wait_exit "$reader_pid" 0 "the reader stopped"
  close_app
  tools/ci/midi-check.py file "$run/live.mid" >"$run/notes.txt" || fail "$label: the MIDI file"
  [ "$(grep -c '^on ' "$run/notes.txt")" -eq 4 ] || fail "$label: not four notes: $(cat "$run/notes.txt")"
  held=$(awk '/^on / && ++n == 2 { print $4 }' "$run/notes.txt")
  awk -v got="$held" -v want="$pitch" 'BEGIN { exit !(got / want < 1.0006 && want / got < 1.0006) }' ||
    fail "$label: the held note decodes to $held Hz, not $pitch"
  tools/ci/midi-check.py same "$run/read.txt" "$run/live.mid" || fail "$label: the port and the file differ"
  replay_take "$run/take.txt" "$run/played.wav" "$run/live.mid"
}
start_jack 48000
until_exact "MIDI out" midi_out_take unlooped
until_exact "MIDI out looped back into Zindle:Zindle" midi_out_take looped
stop_jack

# ---- --no-connect; the server killed mid-note, the note held on past it
# (its first second and a half recorded: 0.5 s before, 1.5 s after).
start_jack 48000
start_app --no-midi --no-connect
wait_for_jack_port '^Zindle:out_right$'
at 160 240; xdotool mousedown 1; sleep 0.5
[ -z "$(connections | grep '^Zindle:')" ] || fail "--no-connect connected: $(connections)"
stop_jack KILL
sleep 1.5
running "$app_pid" || fail "zindle ended with its JACK server"
xdotool mouseup 1
wait_until 5 "the title does not tell of the silence" silent
# A server again, and the window hidden for half a second and shown: the
# next start finds it.
start_jack 48000
xdotool windowunmap --sync "$window"; sleep 0.5
xdotool windowmap --sync "$window"
wait_until 5 "the next start did not open the JACK client again" jack_port '^Zindle:out_left$'
wait_until 5 "the title still tells of silence" sounding
close_app
stop_jack
grep -qx 'zindle: no sound output: the JACK server has gone away; playing on silently' "$run/app.log" ||
  fail "no line saying the server went away"
[ "$(wc -l <"$run/app.log")" -eq 1 ] || fail "more than one line after the server went away: $(cat "$run/app.log")"
# The recording goes on past the loss: the note's 2 s from its first sound.
sox "$run/played.wav" "$run/after.wav" silence 1 0.01 1% trim 1.0 0.5
"build/zindle_wavpitch" "$run/after.wav" --expect "$pitch" --tolerance 0.06 ||
  fail "the recording lost the note with the server"
echo "server killed mid-note: one line, the title says so, the recording holds the note on; the next start found the new server"

# ---- No server at start: one line, the title says so, the instrument plays on.
start_app --no-midi
wait_until 5 "no server at start, and the title does not say so" silent
close_app
[ "$(cat "$run/app.log")" = 'zindle: no sound output (no JACK server is running); running silent' ] ||
  fail "no server at start: $(cat "$run/app.log")"
echo "no server at start: one line, the title says so"

# ---- The same, with MIDI on JACK too, as a user who cannot write /dev/shm
# (an empty, read-only one, in a mount namespace of the run's own): libjack's
# metadata store fails there, and its own line must not reach the terminal,
# only ours, one for the sound and one for MIDI.
if unshare --mount true 2>/dev/null; then
  nobody=$run/nobody
  chmod o+x "$run"
  mkdir -m 777 "$nobody"
  start app.log unshare --mount sh -c \
    'mount -t tmpfs -o ro,size=4k zindle-shm /dev/shm && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"' \
    sh env XDG_STATE_HOME="$nobody" XDG_CACHE_HOME="$nobody" "build/zindle" --scale 1 --documents "$nobody/docs" \
    --audio jack --midi-api jack
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_until 5 "no server and /dev/shm closed, and the title does not say so" silent
  close_app
  [ "$(cat "$run/app.log")" = "zindle: no sound output (no JACK server is running); running silent
zindle: no MIDI input: no JACK server is running; running without MIDI" ] ||
    fail "no server and /dev/shm closed: $(cat "$run/app.log")"
  echo "no server, /dev/shm closed to the user: our two lines alone"
else
  skip_part "/dev/shm closed" "no mount namespace of our own here (it needs root)"
fi

# ---- JACK's periods allocate nothing and lock nothing, with the converter in
# them; touch to sound through JACK, at a 128-frame period.
start_jack 48000 128
"build/real_time_safety_test" --gtest_filter='*Jack*' >"$run/rt.log" 2>&1 || fail "the JACK real-time test failed"
grep -q '^\[  PASSED  \] 1 test' "$run/rt.log" && ! grep -q SKIPPED "$run/rt.log" ||
  fail "the JACK real-time test did not run"
echo "a JACK period at 48000 Hz: no allocation, no lock"
"build/audio_latency_bench" jack 50 || fail "the latency benchmark heard no note through JACK"
stop_jack

# ---- SDL's options are refused with JACK's device, in one line.
for option in "--buffer 128" "--device default"; do  # each an option and its value
  status=0
  "build/zindle" --audio jack $option >"$run/refused.log" 2>&1 || status=$?
  [ "$status" -eq 2 ] && [ "$(wc -l <"$run/refused.log")" -eq 1 ] || fail "$option with --audio jack: status $status"
done
echo "--buffer and --device with --audio jack: refused, status 2"
