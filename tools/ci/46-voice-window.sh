#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The voice keys in a real window (Xvfb, a PulseAudio null sink, xdotool),
# played as a take: ] and [ and Page Down step through the factory voices
# while a note is held, the title naming each; a voice changed by a slider is
# kept as "voice 1" when Page Down steps away from it; Ctrl+S keeps a voice
# only once, as the next "voice N"; the settings saved at the end are the
# last voice's bytes. The take writes each change as a voice line and
# replays to the live recording's file, byte for byte (played again while it
# marks events approximate and differs: until_exact).
source "$(dirname "$0")/harness.sh"
build_preset plain zindle zindle_xclose
show_logs app.log replay.log title
start_xvfb 800x1000x24
start_awake_sink

voices=$run/docs/voices
factory=Resources/Zindle.app/voices
# A key's work is done by the frame that shows its title: whatever it keeps
# is written before that frame (title_shows keeps the title last read in $run/title).
key() {  # key, the title it must bring
  xdotool key --window "$window" "$1"
  wait_until 5 "the title did not become '$2' after $1" title_shows "$2"
}
# A slider's thumb dragged in the overlay (opened at the top-right corner,
# closed with Escape): the voice is no factory voice any more.
drag_thumb() {  # from-x to-x row-y
  tap 300 10
  at "$1" "$3"; xdotool mousedown 1; glide "$1" "$3" "$2" "$3"; xdotool mouseup 1
  key Escape "Zindle"
}

# One take, played live and replayed.
take_once() {
  rm -rf "$run/docs" "$run/config" "$run"/*.wav "$run"/take.txt*
  # No MIDI port: where there is no MIDI system it would say so in a line.
  XDG_CONFIG_HOME="$run/config" start app.log "build/zindle" --scale 1 --no-midi --documents "$run/docs" \
    --record "$run/live.wav" --record-script "$run/take.txt"
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_for_stream "$app_pid"

  title_shows "Zindle — default" || fail "the title does not name the factory voice the settings file holds at the start"
  at 160 240; xdotool mousedown 1; sleep 0.4
  key bracketright "Zindle — buzz"
  key bracketright "Zindle — robot"
  key bracketleft "Zindle — buzz"
  xdotool mouseup 1
  [ ! -e "$voices" ] || fail "stepping between kept voices kept something: $(ls "$voices")"

  # The gender thumb of buzz (base 1, at x 260) dragged.
  drag_thumb 260 200 88
  key Next "Zindle — robot"
  [ -f "$voices/voice 1" ] || fail "the changed voice was not kept when Page Down stepped away from it"
  [ "$(stat -c %s "$voices/voice 1")" -eq 116 ] || fail "the kept voice is not 116 bytes"
  grep -q "kept the voice you left as 'voice 1'" "$run/app.log" || fail "no line said the voice was kept"

  # Ctrl+S on robot, a factory voice, keeps nothing: the Page Up after it
  # shows when it is done.
  xdotool key --window "$window" ctrl+s
  key Prior "Zindle — buzz"
  [ ! -e "$voices/voice 2" ] || fail "Ctrl+S kept robot, a factory voice, again"
  drag_thumb 60 120 152
  key ctrl+s "Zindle — voice 2"
  [ -f "$voices/voice 2" ] || fail "Ctrl+S kept nothing"
  at 200 300; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1
  sleep 0.5  # the note's release, recorded

  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
  cmp "$run/docs/data" "$voices/voice 2" || fail "the settings saved at the end are not the last voice"
  cmp -s "$voices/voice 1" "$factory/buzz" && fail "voice 1 is buzz itself, not the changed voice"
  changes=$(grep -c ' voice [0-9a-f]\{232\}$' "$run/take.txt" || true)
  [ "$changes" -eq 5 ] || fail "the take holds $changes voice changes, not the 5 the keys made"

  # Half a second past the header, at the least.
  [ "$(stat -c %s "$run/live.wav")" -gt $((44 + 88200)) ] || fail "the live recording is too short to be the take"
  replay_take "$run/take.txt" "$run/live.wav"
}

until_exact "the voice keys" take_once
echo "voice keys: stepped, kept on stepping away, kept by Ctrl+S once; $changes voice lines in the take"
