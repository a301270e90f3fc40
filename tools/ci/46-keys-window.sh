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
source "$(dirname "$0")/harness.sh"
require xwininfo import convert compare parec sox soxi
build_preset plain zindle zindle_xclose zindle_wavpitch
show_logs 'app*.log' title rmse
start_xvfb 1000x1100x24
start_awake_sink
zindle=$PWD/build/zindle

start_app() {  # log [options]: the instrument, no MIDI port, this run's settings
  local log=$1
  shift
  start "$log" "$zindle" --no-midi --documents "$run/docs" "$@"
  app_pid=$pid
  wait_for_window "$app_pid"
}
close_app() {
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed"
}
# The note's length and the silence after it are what the sink must hear.
press() {  # key seconds: held that long, then a pause
  xdotool keydown --window "$window" "$1"
  sleep "$2"
  xdotool keyup --window "$window" "$1"
  sleep 0.25
}

# ---- The notes through the sink.
start_app app.log --scale 1 --record-script "$run/take.txt" --buffer 2048  # fewer underruns under load
wait_for_stream "$app_pid"
xdotool windowfocus --sync "$window"
start_sink_recording "$run/heard.wav"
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
# Held while the focus goes to the root window (G, an octave up now), the
# pointer away from ours (keys would follow it back): nothing sounds in the
# second after.
xdotool keydown --window "$window" g
sleep 0.7
xdotool mousemove 990 1090
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
sleep 1.0
xdotool keyup g 2>/dev/null || true
stop_sink_recording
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
    "build/zindle_wavpitch" "$run/piece.wav" | sed -n 's/.*fundamental \([0-9.]*\) Hz$/\1/p'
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
  (cd "$run" && "$zindle" --headless shot.txt --documents "$run/shot-docs" "$@") || fail "no headless screenshot"
}
headless_shot start.png --guides --snap major:D
headless_shot plain-start.png
window_picture() {  # file width height: the picture's rectangle, centred in the window
  local ww wh
  window_origin "$window"
  eval "$(xwininfo -id "$window" | awk '/Width:/ {print "ww=" $2} /Height:/ {print "wh=" $2}')"
  import -window root "$run/root.png"
  convert "$run/root.png" -crop "${2}x${3}+$((wx + (ww - $2) / 2))+$((wy + (wh - $3) / 2))" +repage "$run/$1"
}
same_picture() {  # file width height reference: the window shows exactly the reference
  window_picture "$1" "$2" "$3" && compare -metric AE "$run/$1" "$run/$4" null:
}
start_app app2.log --scale 1 --guides --snap major:D
wait_until 5 "the title did not become 'Zindle — default — D major'" title_shows "Zindle — default — D major"
wait_until 5 "at scale 1 the window is not the screenshot" same_picture one.png 320 480 start.png
close_app
start_app app2.log --scale 2
convert "$run/start.png" -filter point -resize 200% "$run/start-2.png"
wait_until 5 "at scale 2 the window is not the screenshot doubled" same_picture two.png 640 960 start-2.png
# Smoothly scaled at 1.5 times (below three quarters of the twice that fits):
# alike, not the same pixels.
rmse() {  # screenshot: against the window smoothly scaled, that picture resized alike
  convert "$run/$1" -resize 480x720 "$run/resized.png"
  compare -metric RMSE "$run/smooth.png" "$run/resized.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
}
smoothly_scaled() {  # the last figures kept in $run/rmse
  window_picture smooth.png 480 720
  local error unlike
  error=$(rmse start.png) unlike=$(rmse plain-start.png)
  echo "RMSE $error against the screenshot resized, $unlike against one without guides" >"$run/rmse"
  awk -v e="$error" -v u="$unlike" 'BEGIN { exit !(e < 0.02 && 2 * e < u) }'
}
xdotool windowsize "$window" 480 720
wait_until 5 "at a smooth size the window is not the screenshot scaled" smoothly_scaled
echo "smoothly scaled: $(cat "$run/rmse")"
# Ctrl+G and Ctrl+L turn both off; the title says so, the next start keeps it.
xdotool key --window "$window" ctrl+g ctrl+l
wait_until 5 "after Ctrl+G and Ctrl+L the title did not become 'Zindle — default'" title_shows "Zindle — default"
close_app
grep -qx 'guides off' "$XDG_STATE_HOME/zindle/playing" || fail "the guides' state was not kept"
grep -qx 'scale major:D' "$XDG_STATE_HOME/zindle/playing" || fail "the scale was not kept"
start_app app3.log --scale 1
wait_until 5 "the next start shows guides" same_picture plain.png 320 480 plain-start.png
close_app
echo "guides: the window shows the screenshot at scale 1, 2 and smoothly; Ctrl+G, Ctrl+L and the kept state work"
