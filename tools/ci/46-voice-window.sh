#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The voice keys in a real window (Xvfb, a PulseAudio null sink, xdotool),
# played as a take: ] and [ and Page Down step through the factory voices
# while a note is held, the title naming each; a voice changed by a slider is
# kept as "voice 1" when Page Down steps away from it; Ctrl+S keeps a voice
# only once, as the next "voice N"; the settings saved at the end are the
# last voice's bytes. The take writes each change as a voice line and
# replays to the live recording's bytes (cmp, lengths included). A take that
# marks events approximate is played again, up to ZINDLE_TAKE_TRIES times
# (3); a mismatch in a take with none marked always fails.
source "$(dirname "$0")/harness.sh"
tries=${ZINDLE_TAKE_TRIES:-3}
build_preset plain zindle zindle_xclose
show_logs app.log replay.log take.txt
start_xvfb 800x1000x24
start_awake_sink

voices="$run/docs/voices"
factory=Resources/Zindle.app/voices
at() { xdotool mousemove --window "$window" "$1" "$2"; }
key() { xdotool key --window "$window" "$1"; sleep 0.3; }
title_is() {  # expected title, when
  local shown
  shown=$(xdotool getwindowname "$window")
  [ "$shown" = "$1" ] || fail "the title is '$shown' $2, not '$1'"
}

# One take, played live and replayed; sets `approximate` and `same`.
take_once() {
  rm -rf "$run/docs" "$run/config" "$run"/*.wav "$run"/take.txt*
  start app.log env XDG_CONFIG_HOME="$run/config" "build/zindle" --scale 1 --no-midi --documents "$run/docs" \
    --record "$run/live.wav" --record-script "$run/take.txt"
  app_pid=$pid
  wait_for_window "$app_pid"
  wait_for_stream "$app_pid"
  title_is "Zindle" "at the start, on the settings file's voice"
  at 160 240; xdotool mousedown 1; sleep 0.4
  key bracketright; title_is "Zindle — buzz" "after ]"
  key bracketright; title_is "Zindle — robot" "after ] again"
  key bracketleft; title_is "Zindle — buzz" "after ["
  xdotool mouseup 1; sleep 0.3
  [ ! -e "$voices" ] || fail "stepping between kept voices kept something: $(ls "$voices")"

  # The gender thumb of buzz (base 1, at x 260) dragged: no voice's any more.
  at 300 10; xdotool mousedown 1; sleep 0.05; xdotool mouseup 1; sleep 0.2
  at 260 88; xdotool mousedown 1; for x in 250 240 230 220 210 200; do at "$x" 88; sleep 0.02; done; xdotool mouseup 1
  sleep 0.2
  key Escape; title_is "Zindle" "once a slider moved"
  key Next; title_is "Zindle — robot" "after Page Down"
  [ -f "$voices/voice 1" ] || fail "the changed voice was not kept when Page Down stepped away from it"
  [ "$(stat -c %s "$voices/voice 1")" -eq 116 ] || fail "the kept voice is not 116 bytes"
  grep -q "kept the voice you left as 'voice 1'" "$run/app.log" || fail "no line said the voice was kept"

  key ctrl+s
  [ ! -e "$voices/voice 2" ] || fail "Ctrl+S kept robot, a factory voice, again"
  key Prior; title_is "Zindle — buzz" "after Page Up"
  at 300 10; xdotool mousedown 1; sleep 0.05; xdotool mouseup 1; sleep 0.2
  at 60 152; xdotool mousedown 1; for x in 80 100 120; do at "$x" 152; sleep 0.02; done; xdotool mouseup 1
  sleep 0.2
  key Escape
  key ctrl+s; title_is "Zindle — voice 2" "after Ctrl+S"
  [ -f "$voices/voice 2" ] || fail "Ctrl+S kept nothing"
  at 200 300; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.5

  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
  cmp "$run/docs/data" "$voices/voice 2" || fail "the settings saved at the end are not the last voice"
  cmp -s "$voices/voice 1" "$factory/buzz" && fail "voice 1 is buzz itself, not the changed voice"
  changes=$(grep -c ' voice [0-9a-f]\{232\}$' "$run/take.txt" || true)
  [ "$changes" -eq 5 ] || fail "the take holds $changes voice changes, not the 5 the keys made"
  approximate=$(grep -c '^# approximate' "$run/take.txt" || true)
  "build/zindle" --headless "$run/take.txt" --settings "$run/take.txt.data" --record "$run/replay.wav" \
    >"$run/replay.log" 2>&1 || fail "the take does not replay"
  [ "$(( $(stat -c %s "$run/live.wav") - 44 ))" -gt 88200 ] || fail "the live recording is too short to be the take"
  same=1
  cmp "$run/live.wav" "$run/replay.wav" || same=0
}

for try in $(seq 1 "$tries"); do
  take_once
  if [ "$same" -eq 1 ]; then
    echo "voice keys: stepped, kept on stepping away, kept by Ctrl+S once; $changes voice lines replay exactly" \
      "($approximate events marked approximate)"
    exit 0
  fi
  [ "$approximate" -gt 0 ] || fail "the replay differs from the live recording, and no event is marked approximate"
  echo "try $try: the take marked $approximate events approximate and its replay differs: playing it again"
  grep -A1 '^# approximate' "$run/take.txt" | cut -c1-80 || true
done
fail "$tries takes in a row were approximate and did not replay exactly"
