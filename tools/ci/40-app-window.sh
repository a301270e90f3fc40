#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The instrument in a real window: an X server of our own (Xvfb) and a
# PulseAudio server of our own with a null sink. xdotool presses, drags and
# releases in the window while parec records the sink: the recording must hold
# both notes at the pitches their heights give, a screenshot must show the
# trace, and closing the window (as a window manager's close button does)
# must end the run with status 0 and leave a 116-byte settings file; the
# window's class and the sound stream's name, icon and role must be what the
# desktop entry and the sound server expect. A second
# run ends by SIGTERM and must save the settings the same way; a third finds
# no sound output and must say so in one line and run silent. A fourth is
# resized: a tap in the bars beside the picture opens nothing, one on the
# visible top-right corner opens the overlay, Escape closes it, Ctrl+Q quits
# with status 0, and the next start takes the size kept. A fifth reaches no
# sound server: the title says so, the trace moves, and its --record holds the
# whole run with the note in it. A sixth finds settings only where an older
# version kept them and moves them, saying so. A seventh loses its sound
# server mid-note and plays on silently: one line, the title says so, and its
# recording and take go on to the end of the run.
source "$(dirname "$0")/harness.sh"
require import convert xwininfo xprop parec sox soxi
build_preset plain zindle zindle_xclose zindle_wavpitch
show_logs 'app*.log' replay.log take.txt
start_xvfb 800x1100x24
start_awake_sink

# ---- The instrument, shown one pixel a point (unless other options are given).
start_app() {  # log file [scale: 1 unless given; "kept" for none, the size kept] [options]
  local log=$1 scale=(--scale "${2:-1}")
  [ "${2:-}" != kept ] || scale=()
  shift $(($# < 2 ? $# : 2))
  # Options: the test's settings folder and recording unless others are given.
  [ $# -gt 0 ] || set -- --documents "$run/docs" --record "$run/played.wav"
  # No MIDI port: where there is no MIDI system it would add its own line.
  start "$log" "build/zindle" "${scale[@]}" --no-midi "$@"
  app_pid=$pid
  wait_for_window "$app_pid"  # this run's own: a window of the run before may not be gone yet
}
start_app app.log
wait_for_stream "$app_pid"
echo "window $window at ($wx, $wy)"

# ---- What the desktop and the sound server are told: the window's class is
# the desktop entry's StartupWMClass; the instrument's stream carries a name,
# the entry's icon and a media role.
wm_class=$(sed -n 's/^StartupWMClass=//p' build/*.desktop)
icon=$(sed -n 's/^Icon=//p' build/*.desktop)
xprop -id "$window" WM_CLASS | grep -qxF "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ||
  fail "the window's class is not the desktop entry's $wm_class: $(xprop -id "$window" WM_CLASS)"
stream=$(pactl list sink-inputs | awk -v pid="application.process.id = \"$app_pid\"" '
  /^Sink Input #/ { if (mine) print block; block = ""; mine = 0 }
  { block = block $0 "\n"; if (index($0, pid)) mine = 1 }
  END { if (mine) print block }')
for property in 'media.name = "Voice"' "application.icon_name = \"$icon\"" 'media.role = "production"'; do
  grep -qF "$property" <<<"$stream" || fail "the sound stream lacks $property: $stream"
done
echo "window class $wm_class; stream named, with icon and role"
icon_property=$(xprop -id "$window" _NET_WM_ICON | awk 'NR == 1')  # reads it all: no SIGPIPE
grep -qF 'Icon (64 x 64):' <<<"$icon_property" || fail "the window shows no icon: $icon_property"

start_sink_recording "$run/heard.wav"

# Press in the middle (y 240), drag up to y 120, hold each for 1.5 s, release.
# The dragged note is heard from a third of a second after the drag ended,
# as timed here: a loaded machine may start xdotool late.
pressed=$(date +%s.%N)
xdotool mousemove --window "$window" 160 240 mousedown 1
sleep 1.5
xdotool mousemove --window "$window" 160 200 sleep 0.05 mousemove --window "$window" 160 160 \
  sleep 0.05 mousemove --window "$window" 160 120
dragged=$(awk -v a="$pressed" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a + 0.3 }')
sleep 1.0
import -window root "$run/screen.png"
sleep 0.5
xdotool mouseup 1
sleep 1.0
stop_sink_recording

# ---- Close the window; the instrument must save and end cleanly.
"build/zindle_xclose" "$window"
wait_exit "$app_pid" 0 "its window was closed"
size=$(stat -c %s "$run/docs/data" 2>/dev/null || echo 0)
[ "$size" -eq 116 ] || fail "the settings file holds $size bytes, not 116"
echo "closed: status 0, settings file of 116 bytes"

# ---- The sound: both notes, at the pitch of their heights. Each shipped
# loop holds 33 cycles in 32768 values; increment = (480 - y) / 20 * (0.5 + 0.1).
hz() { awk -v y="$1" 'BEGIN { printf "%.2f", 44100 * ((480 - y) / 20 * 0.6) * 33 / 32768 }'; }
# Leading silence off, then the middle of each held note.
sox "$run/heard.wav" "$run/first.wav" silence 1 0.01 1% trim 0.3 0.9
sox "$run/heard.wav" "$run/second.wav" silence 1 0.01 1% trim "$dragged" 0.6
echo "the sink heard:"
"build/zindle_wavpitch" "$run/first.wav" --expect "$(hz 240)" --tolerance 3 || fail "the first note is off"
"build/zindle_wavpitch" "$run/second.wav" --expect "$(hz 120)" --tolerance 3 || fail "the dragged note is off"
echo "the recording (--record):"
sox "$run/played.wav" "$run/played-first.wav" silence 1 0.01 1% trim 0.3 0.9
"build/zindle_wavpitch" "$run/played-first.wav" --expect "$(hz 240)" --tolerance 1 || fail "the recording is off"

# ---- The picture: the trace runs up the screen, above and below where the
# title was (bright green-blue dots over the dark grid).
convert "$run/screen.png" -crop "320x480+$wx+$wy" +repage "$run/window.png"
bright() {  # rows from, count
  convert "$run/window.png" -crop "320x$2+0+$1" +repage -channel G -separate +channel -threshold 60% \
    -format "%[fx:round(mean*w*h)]" info:
}
low=$(bright 30 100)
high=$(bright 350 100)
echo "trace pixels: $low in rows 30-129, $high in rows 350-449"
[ "$low" -gt 50 ] && [ "$high" -gt 50 ] || fail "the screenshot shows no trace"

# ---- SIGTERM: the same termination, the settings written again.
rm -f "$run/docs/data"
start_app app2.log
wait_until 10 "no settings file written at launch" test -s "$run/docs/data"
rm -f "$run/docs/data"  # termination must write it again
kill -TERM "$app_pid"
wait_exit "$app_pid" 0 "SIGTERM"
size=$(stat -c %s "$run/docs/data" 2>/dev/null || echo 0)
[ "$size" -eq 116 ] || fail "after SIGTERM the settings file holds $size bytes, not 116"
echo "SIGTERM: status 0, settings file of 116 bytes"

# ---- No sound output: one line, and the instrument runs silent.
SDL_AUDIODRIVER=none-such start_app app3.log
"build/zindle_xclose" "$window"
wait_exit "$app_pid" 0 "its window was closed without sound output"
grep -q '^zindle: no sound output (.*); running silent$' "$run/app3.log" || fail "no line saying it runs silent"
[ "$(wc -l <"$run/app3.log")" -eq 1 ] || fail "more than one line without sound: $(cat "$run/app3.log")"
echo "no sound output: one line, status 0"

# ---- Resized: the picture letterboxed at 2x in 700 x 1000 (at 30, 20, 640 x
# 960); a tap in the bar right of the top-right corner opens nothing, one on
# the corner itself opens the overlay, Escape closes it, Ctrl+Q quits.
quit_by_key() {  # Ctrl+Q: the key goes down in the window, which is gone before the key comes up
  xdotool keydown --window "$window" ctrl+q
  xdotool keyup ctrl+q 2>/dev/null || true
}
window_size() { xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w " " h}'; }
shot() {  # file: the picture's rectangle in the resized window
  import -window root "$run/root.png"
  window_origin "$window"
  convert "$run/root.png" -crop "640x960+$((wx + 30))+$((wy + 20))" +repage "$run/$1"
}
light() {  # file: pixels of the overlay's light art (the grid and the trace have no red)
  convert "$run/$1" -channel R -separate +channel -threshold 60% -format "%[fx:round(mean*w*h)]" info:
}
overlay_shown() { shot "$1" && [ "$(light "$1")" -gt 5000 ]; }
overlay_gone() { shot "$1" && [ "$(light "$1")" -lt 500 ]; }
start_app app4.log
xdotool windowmove "$window" 0 0 windowsize "$window" 700 1000  # all of it on the 800 x 1100 screen
wait_until 5 "the window would not be resized" eval '[ "$(window_size)" = "700 1000" ]'
wait_for_picture "$window" 320x480+350+500  # the lower right of the picture at 2x
xdotool mousemove --window "$window" 160 480 click 1  # clears the title
# In the bar, a point right of the screen: nothing may open there within a
# third of a second (twenty frames).
xdotool mousemove --window "$window" 690 30 click 1
sleep 0.3
shot bar.png
xdotool mousemove --window "$window" 650 40 click 1   # the corner: point (310, 10)
wait_until 5 "a tap on the visible top-right corner did not open the overlay" overlay_shown opened.png
xdotool key --window "$window" Escape
wait_until 5 "Escape did not close the overlay" overlay_gone closed.png
bar=$(light bar.png) opened=$(light opened.png) closed=$(light closed.png)
echo "light pixels: $bar after a tap in the bar, $opened after the corner, $closed after Escape"
[ "$bar" -lt 500 ] || fail "a tap in the bar opened the overlay"
quit_by_key
wait_exit "$app_pid" 0 "Ctrl+Q"
[ "$(cat "$XDG_STATE_HOME/zindle/window")" = "700 1000" ] || fail "the window's size was not kept"
start_app app5.log kept
[ "$(window_size)" = "700 1000" ] || fail "the next start did not take the size kept: $(window_size)"
quit_by_key
wait_exit "$app_pid" 0 "Ctrl+Q"
echo "resized: bars take no taps, the corner opens, Escape closes, Ctrl+Q quits, the size is kept"

# ---- No sound server at all: the silent device runs in real time.
started=$(date +%s.%N)
PULSE_SERVER="unix:$run/no-server" start_app app6.log
silent_title() { [ "$(xdotool getwindowname "$window")" = "Zindle — default (no sound output)" ]; }
wait_until 5 "the title does not say there is no sound: $(xdotool getwindowname "$window")" silent_title
xdotool mousemove --window "$window" 160 240 mousedown 1
sleep 1.5
import -window root "$run/screen.png"
xdotool mouseup 1
sleep 0.5
quit_by_key
wait_exit "$app_pid" 0 "Ctrl+Q without sound"
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
recorded=$(soxi -D "$run/played.wav")
echo "silent: ran $elapsed s, recorded $recorded s"
awk -v e="$elapsed" -v r="$recorded" 'BEGIN { exit !(r > e - 1.0 && r < e + 0.05) }' ||
  fail "the recording ($recorded s) is not as long as the run ($elapsed s)"
sox "$run/played.wav" "$run/silent-note.wav" silence 1 0.01 1% trim 0.3 0.9
"build/zindle_wavpitch" "$run/silent-note.wav" --expect "$(hz 240)" --tolerance 1 || fail "the silent run recorded no note"
convert "$run/screen.png" -crop "320x480+$wx+$wy" +repage "$run/window.png"
[ "$(bright 30 100)" -gt 50 ] || fail "the screenshot of the silent run shows no trace"
echo "no sound server: the title says so, the trace moves, the recording holds the whole run"

# ---- Settings only in the folder an older version used: moved, with one line.
home=$run/home
mkdir -p "$home/.local/share/zindle"
cp "$run/docs/data" "$home/.local/share/zindle/data"
HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= ZINDLE_DOCUMENTS= SDL_AUDIODRIVER=none-such start_app app7.log 1 --record "$run/moved.wav"
kill -TERM "$app_pid"
wait_exit "$app_pid" 0 "moving the settings"
grep -qx "zindle: moved the settings from $home/.local/share/zindle/data to $home/.config/zindle/data" \
  "$run/app7.log" || fail "no line saying the settings moved"
[ ! -e "$home/.local/share/zindle/data" ] || fail "the old settings file is still there"
size=$(stat -c %s "$home/.config/zindle/data" 2>/dev/null || echo 0)
[ "$size" -eq 116 ] || fail "the moved settings file holds $size bytes, not 116"
echo "old settings: moved once to the config folder, with one line"

# ---- The sound server killed in the middle of a run with --record and
# --record-script: the output is lost, and the instrument plays on, on the
# silent device in real time, saying so once on stderr and in the title.
# The recording goes on to the end of the run: as many frames as the take's
# end gives, as long as the run (from the take's starting settings, written
# at the launch, to the take closed at the end: the files' own times), and
# the take replays to its bytes.
lost_output_take() {
  [ -n "$pulse_pid" ] || start_awake_sink  # the try before killed it
  rm -rf "$run/docs" "$run/lost.wav" "$run"/take.txt*
  start_app app8.log 1 --documents "$run/docs" --record "$run/lost.wav" --record-script "$run/take.txt"
  wait_for_stream "$app_pid"
  at 160 240; xdotool mousedown 1; sleep 1
  kill -KILL "$pulse_pid"
  { wait "$pulse_pid"; } 2>/dev/null || true
  ended "$pulse_pid"
  pulse_pid=
  sleep 1.5
  xdotool mouseup 1
  wait_until 5 "the title does not tell of the lost output: $(xdotool getwindowname "$window")" \
    eval '[[ "$(xdotool getwindowname "$window")" == *"(no sound output)" ]]'
  at 100 300; xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; sleep 0.5
  "build/zindle_xclose" "$window"
  wait_exit "$app_pid" 0 "its window was closed after the output was lost"
  local frames ended_at wall recorded
  frames=$((($(stat -c %s "$run/lost.wav") - 44) / 4))
  ended_at=$(sed -n 's/^end [0-9.]* \([0-9]*\)$/\1/p' "$run/take.txt")
  wall=$(awk -v a="$(stat -c %.9Y "$run/take.txt.data")" -v b="$(stat -c %.9Y "$run/take.txt")" \
    'BEGIN { printf "%.3f", b - a }')
  recorded=$(awk -v f="$frames" 'BEGIN { printf "%.3f", f / 44100 }')
  echo "output lost: recorded $frames frames ($recorded s), the take ends at ${ended_at:-?} frames, the run lasted $wall s"
  [ "$frames" = "$ended_at" ] || fail "the recording holds $frames frames, the take's end ${ended_at:-none}"
  awk -v r="$recorded" -v w="$wall" 'BEGIN { exit !(r - w < 0.05 && w - r < 0.05) }' ||
    fail "the recording ($recorded s) is not as long as the run ($wall s)"
  [ "$(grep -v 'marked approximate' "$run/app8.log")" = \
    "zindle: no sound output: the sound output has gone away; playing on silently" ] ||
    fail "the lost output was not told in one line: $(cat "$run/app8.log")"
  replay_take "$run/take.txt" "$run/lost.wav"
}
until_exact "the output lost mid-run" lost_output_take
