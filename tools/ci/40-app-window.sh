#!/usr/bin/env bash
# The instrument in a real window: an X server of our own (Xvfb) and a
# PulseAudio server of our own with a null sink. xdotool presses, drags and
# releases in the window while parec records the sink: the recording must hold
# both notes at the pitches their heights give, a screenshot must show the
# trace, and closing the window (as a window manager's close button does)
# must end the run with status 0 and leave a 116-byte settings file; the
# window's class and the sound stream's name, icon and role must be what the
# desktop entry and the sound server expect. A second
# run ends by SIGTERM and must save the settings the same way; a third finds
# no sound output and must say so in one line and run silent.
# Skips (with a message) only where Xvfb or PulseAudio cannot start.
set -euo pipefail

build=${ZINDLE_BUILD:-build}

for tool in Xvfb xdotool import convert pulseaudio pactl parec pacat sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 0
  fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$ZINDLE_JOBS" --target zindle zindle_xclose zindle_wavpitch

run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-window-XXXXXX")
xvfb_pid="" pulse_pid="" keepalive_pid="" parec_pid="" app_pid=""
cleanup() {
  for pid in $app_pid $parec_pid $keepalive_pid $pulse_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in app.log app2.log app3.log; do [ -s "$run/$log" ] && { echo "--- $log"; cat "$run/$log"; }; done
  exit 1
}

# ---- An X server.
source "$(dirname "$0")/xvfb.sh"
start_xvfb 800x1000x24 || exit 0

# ---- A sound server with a null sink.
source "$(dirname "$0")/pulse.sh"
start_null_sink || exit 0
# An idle null sink sleeps in long blocks; a stream of zeros keeps them short.
pacat --latency-msec=10 --format=s16le --rate=44100 --channels=2 --raw /dev/zero &
keepalive_pid=$!
sleep 2.5

# ---- The instrument, shown one pixel a point.
start_app() {  # log file
  # No MIDI port: where there is no MIDI system it would add its own line.
  "$build/zindle" --scale 1 --no-midi --documents "$run/docs" --record "$run/played.wav" >"$run/$1" 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Zindle$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "zindle ended before showing its window"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no Zindle window appeared"
  sleep 0.5  # the first frames and the sound stream
}
start_app app.log
eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "wx=" $4} /Absolute upper-left Y/ {print "wy=" $4}')"
echo "window $window at ($wx, $wy)"

# ---- What the desktop and the sound server are told: the window's class is
# the desktop entry's StartupWMClass; the instrument's stream carries a name,
# the entry's icon and a media role.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$build"/*.desktop)
icon=$(sed -n 's/^Icon=//p' "$build"/*.desktop)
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

parec --latency-msec=20 -d zindle_null.monitor --format=s16le --rate=44100 --channels=2 \
  --file-format=wav "$run/heard.wav" &
parec_pid=$!
sleep 0.3

# Press in the middle (y 240), drag up to y 120, hold each for 1.5 s, release.
xdotool mousemove --window "$window" 160 240 mousedown 1
sleep 1.5
xdotool mousemove --window "$window" 160 200 sleep 0.05 mousemove --window "$window" 160 160 \
  sleep 0.05 mousemove --window "$window" 160 120
sleep 1.0
import -window root "$run/screen.png"
sleep 0.5
xdotool mouseup 1
sleep 1.0
kill -INT "$parec_pid"
wait "$parec_pid" || true
parec_pid=""

# ---- Close the window; the instrument must save and end cleanly.
"$build/zindle_xclose" "$window"
status=0
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "zindle still runs 10 s after its window was closed"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "zindle ended with status $status after its window was closed"
size=$(stat -c %s "$run/docs/data" 2>/dev/null || echo 0)
[ "$size" -eq 116 ] || fail "the settings file holds $size bytes, not 116"
echo "closed: status 0, settings file of 116 bytes"

# ---- The sound: both notes, at the pitch of their heights. Each shipped
# loop holds 33 cycles in 32768 values; increment = (480 - y) / 20 * (0.5 + 0.1).
hz() { awk -v y="$1" 'BEGIN { printf "%.2f", 44100 * ((480 - y) / 20 * 0.6) * 33 / 32768 }'; }
# Leading silence off, then the middle of each held note.
sox "$run/heard.wav" "$run/first.wav" silence 1 0.01 1% trim 0.3 0.9
sox "$run/heard.wav" "$run/second.wav" silence 1 0.01 1% trim 1.9 0.6
echo "the sink heard:"
"$build/zindle_wavpitch" "$run/first.wav" --expect "$(hz 240)" --tolerance 3 || fail "the first note is off"
"$build/zindle_wavpitch" "$run/second.wav" --expect "$(hz 120)" --tolerance 3 || fail "the dragged note is off"
echo "the recording (--record):"
sox "$run/played.wav" "$run/played-first.wav" silence 1 0.01 1% trim 0.3 0.9
"$build/zindle_wavpitch" "$run/played-first.wav" --expect "$(hz 240)" --tolerance 1 || fail "the recording is off"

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
sleep 0.5
rm -f "$run/docs/data"  # written at launch; termination must write it again
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "zindle ended with status $status on SIGTERM"
size=$(stat -c %s "$run/docs/data" 2>/dev/null || echo 0)
[ "$size" -eq 116 ] || fail "after SIGTERM the settings file holds $size bytes, not 116"
echo "SIGTERM: status 0, settings file of 116 bytes"

# ---- No sound output: one line, and the instrument runs silent.
SDL_AUDIODRIVER=none-such start_app app3.log
"$build/zindle_xclose" "$window"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "zindle ended with status $status when it had no sound output"
grep -q '^zindle: no sound output (.*); running silent$' "$run/app3.log" || fail "no line saying it runs silent"
[ "$(wc -l <"$run/app3.log")" -eq 1 ] || fail "more than one line without sound: $(cat "$run/app3.log")"
echo "no sound output: one line, status 0"
