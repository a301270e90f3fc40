#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The computer keyboard and the note guides in a real window (Xvfb, a
# PulseAudio null sink, xdotool). Typing A S D F G H J K must sound C4 to C5
# through the sink, each within a cent; X and Z shift an octave; a key let go
# after an octave change stops the note it started; a key held while the
# window loses the focus sounds no more. With --guides and --snap the title
# names the scale, the window at scale 1 shows exactly the headless
# screenshot of the same start, at scale 2 exactly that picture doubled, and
# at a size between it is that picture smoothly scaled; Ctrl+G and Ctrl+L
# turn the aids off, and the next start keeps them so.
# Skips (with a message) only where Xvfb or PulseAudio cannot start.
set -euo pipefail

build=${ZINDLE_BUILD:-build}
for tool in Xvfb xdotool xwininfo import convert compare pulseaudio pactl pacat parec sox; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh installs it)"; exit 0; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle zindle_xclose zindle_wavpitch

source "$(dirname "$0")/stage.sh"
logs="app.log app2.log app3.log"

source "$(dirname "$0")/xvfb.sh"
start_xvfb 1000x1100x24 || exit 0
started "$xvfb_pid"
source "$(dirname "$0")/pulse.sh"
start_awake_sink 1 || exit 0
started "$pulse_pid"
started "$keepalive_pid"

start_app() {  # log [options]: the instrument, no MIDI port, this run's settings
  local log=$1
  shift
  "$build/zindle" --no-midi --documents "$run/docs" "$@" >"$run/$log" 2>&1 &
  app_pid=$!
  started "$app_pid"
  wait_for_window "$app_pid"
}
close_app() {
  "$build/zindle_xclose" "$window"
  local status=0
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  ended "$app_pid"
  [ "$status" -eq 0 ] || fail "zindle ended with status $status"
}
press() {  # key seconds: held that long, then a pause
  xdotool keydown --window "$window" "$1"
  sleep "$2"
  xdotool keyup --window "$window" "$1"
  sleep 0.25
}

# ---- The notes through the sink.
start_app app.log --scale 1 --record-script "$run/take.txt" --buffer 2048  # fewer underruns under load
xdotool windowfocus --sync "$window"
parec --latency-msec=20 -d zindle_null.monitor --format=s16le --rate=44100 --channels=2 --file-format=wav \
  "$run/heard.wav" &
parec_pid=$!
started "$parec_pid"
sleep 0.3
for key in a s d f g h j k; do press "$key" 0.7; done
xdotool key --window "$window" x
press a 0.7                      # C5
xdotool key --window "$window" z z
press a 0.7                      # C3
xdotool key --window "$window" x
# Held across an octave change: its own note stops.
xdotool keydown --window "$window" d
sleep 0.7
xdotool key --window "$window" x
xdotool keyup --window "$window" d
sleep 0.4
# Held while the focus goes to the root window (G, an octave up now), the pointer away from ours
# (keys would follow it back): nothing sounds after.
xdotool keydown --window "$window" g
sleep 0.7
xdotool mousemove 990 1090
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
sleep 1.0
xdotool keyup g 2>/dev/null || true
kill -INT "$parec_pid"
wait "$parec_pid" || true
ended "$parec_pid"
xdotool windowfocus --sync "$window"
close_app

# The take says what was played, as MIDI notes.
for line in 'midi on 60 100' 'midi off 60' 'midi on 72 100' 'midi on 48 100' 'midi on 64 100' 'midi off 64' \
  'midi on 79 100' 'midi off 79'; do
  grep -q " $line\$" "$run/take.txt" || fail "the take lacks '$line'"
done
grep -q ' midi off 76$' "$run/take.txt" && fail "the key let go after X stopped the octave above, not its own note"

# One part a note, split at the silences between them.
sox "$run/heard.wav" "$run/part.wav" silence 1 0.01 1% 1 0.15 1% : newfile : restart
parts=()
for part in "$run"/part*.wav; do  # the split ends with an empty part
  awk -v s="$(soxi -D "$part")" 'BEGIN { exit !(s > 0.1) }' && parts+=("$part")
done
echo "the sink heard ${#parts[@]} notes"
if [ "${#parts[@]}" -ne 12 ]; then
  for part in "${parts[@]}"; do echo "${part##*/}: $(soxi -D "$part") s"; done
  grep ' midi ' "$run/take.txt"
  fail "the sink heard ${#parts[@]} notes, not 12"
fi
# The pitch most of a note's twentieths of a second hold, in cents from MIDI
# note N: an underrun on a loaded machine (the device's or the capture's)
# throws out the few pieces it falls in, never many at one same pitch.
cents_heard() {  # file N
  local length from
  length=$(soxi -D "$1")
  for from in $(awk -v l="$length" 'BEGIN { for (t = 0.1; t + 0.05 <= l - 0.1; t += 0.05) print t }'); do
    sox "$1" "$run/piece.wav" trim "$from" 0.05
    "$build/zindle_wavpitch" "$run/piece.wav" | sed -n 's/.*fundamental \([0-9.]*\) Hz$/\1/p'
  done | awk -v n="$2" '
    $1 > 0 { c[NR] = 1200 * log($1 / (440 * 2 ^ ((n - 69) / 12))) / log(2) }
    END {
      for (i in c) { k = 0; for (j in c) k += (c[j] - c[i] < 0.5 && c[i] - c[j] < 0.5); if (k > best) { best = k; at = c[i] } }
      printf "%.2f cents, %d of %d pieces\n", at, best, length(c)
      exit !(2 * best > length(c))
    }'
}
notes=(60 62 64 65 67 69 71 72 72 48 64 79)
for i in "${!notes[@]}"; do
  heard=$(cents_heard "${parts[$i]}" "${notes[$i]}") || fail "note $((i + 1)) holds no one pitch: $heard"
  echo "note $((i + 1)): $heard from MIDI note ${notes[$i]}"
  awk -v c="${heard%% *}" 'BEGIN { exit !(c > -1 && c < 1) }' || fail "note $((i + 1)) is not MIDI note ${notes[$i]}"
done
# The last note, held when the focus went: heard for its 0.7 s, not the second after.
last=$(soxi -D "${parts[11]}")
awk -v s="$last" 'BEGIN { exit !(s < 1.0) }' || fail "the note held when the focus went sounded $last s"
echo "typed notes: C4 to C5 within a cent, octaves shifted, own notes stopped, none left after the focus went"

# ---- The guides in the window, as a headless screenshot shows them.
headless_shot() {  # file [options]: the first picture of a start, headless
  local file=$1
  shift
  printf 'at 100 screenshot %s\nend 200\n' "$file" >"$run/shot.txt"
  (cd "$run" && "$OLDPWD/$build/zindle" --headless shot.txt --documents "$run/shot-docs" "$@") || fail "no headless screenshot"
}
headless_shot start.png --guides --snap major:D
headless_shot plain-start.png
window_picture() {  # file width height: the picture's rectangle, centred in the window
  local ww wh wx wy
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "wx=" $4} /Absolute upper-left Y/ {print "wy=" $4}
    /Width:/ {print "ww=" $2} /Height:/ {print "wh=" $2}')"
  import -window root "$run/root.png"
  convert "$run/root.png" -crop "${2}x${3}+$((wx + (ww - $2) / 2))+$((wy + (wh - $3) / 2))" +repage "$run/$1"
}
start_app app2.log --scale 1 --guides --snap major:D
title=$(xdotool getwindowname "$window")
[ "$title" = "Zindle — D major" ] || fail "the title is '$title', not 'Zindle — D major'"
window_picture one.png 320 480
compare -metric AE "$run/one.png" "$run/start.png" null: 2>/dev/null || fail "at scale 1 the window is not the screenshot"
close_app
start_app app2.log --scale 2
window_picture two.png 640 960
convert "$run/start.png" -filter point -resize 200% "$run/start-2.png"
compare -metric AE "$run/two.png" "$run/start-2.png" null: 2>/dev/null || fail "at scale 2 the window is not the screenshot doubled"
# Smoothly scaled at 1.5 times (below three quarters of the twice that fits):
# alike, not the same pixels.
xdotool windowsize "$window" 480 720
sleep 0.5
window_picture smooth.png 480 720
rmse() {  # screenshot: against the window smoothly scaled, that picture resized alike
  convert "$run/$1" -resize 480x720 "$run/resized.png"
  compare -metric RMSE "$run/smooth.png" "$run/resized.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
}
error=$(rmse start.png) unlike=$(rmse plain-start.png)
echo "smoothly scaled: RMSE $error against the screenshot resized, $unlike against one without guides"
awk -v e="$error" -v u="$unlike" 'BEGIN { exit !(e < 0.02 && 2 * e < u) }' ||
  fail "at a smooth size the window is not the screenshot scaled"
# Ctrl+G and Ctrl+L turn both off; the title says so, the next start keeps it.
xdotool key --window "$window" ctrl+g ctrl+l
sleep 0.5
title=$(xdotool getwindowname "$window")
[ "$title" = "Zindle" ] || fail "after Ctrl+L the title is '$title'"
close_app
grep -qx 'guides off' "$XDG_STATE_HOME/zindle/playing" || fail "the guides' state was not kept"
grep -qx 'scale major:D' "$XDG_STATE_HOME/zindle/playing" || fail "the scale was not kept"
start_app app3.log --scale 1
window_picture plain.png 320 480
compare -metric AE "$run/plain.png" "$run/plain-start.png" null: 2>/dev/null || fail "the next start shows guides"
close_app
echo "guides: the window shows the screenshot at scale 1, 2 and smoothly; Ctrl+G, Ctrl+L and the kept state work"
