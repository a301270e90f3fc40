#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Whether the instrument plays without a break on a busy machine, run by
# hand (not part of CI): a finger gliding up and down in the window (60
# moves a second, so that llvmpipe draws all the while) under
# `stress-ng --cpu N`, for --minutes, through one device of the stages' own
# servers:
#   jack  JACK on its dummy backend at --rate Hz and --period frames (48 000,
#         128), without real-time scheduling as the stages run it (a busy
#         machine makes it late) or, with --realtime, with it (the server's
#         and every client's process thread at FIFO priority, as a studio
#         machine runs JACK); the instrument's --verbose line gives the
#         pulls the queue could not fill and the server's xruns
#   sdl   PulseAudio with a null sink, kept awake as a sound card is; the
#         --verbose line gives the unfilled pulls, the server's log (at debug
#         level) the buffer it granted the stream and the underruns it saw,
#         and `pactl list sink-inputs` the stream's latency, read halfway
# The queue is the --latency one (low unless given).
#
#   tools/dropout-run.sh [--build DIR] [--audio jack|sdl] [--latency low|normal] [--minutes M]
#                        [--cpu N] [--rate HZ] [--period FRAMES] [--realtime]
set -euo pipefail

build=build audio=jack latency=low minutes=10 cpu=$(nproc) rate=48000 period=128
usage="usage: $0 [--build DIR] [--audio jack|sdl] [--latency low|normal] [--minutes M] [--cpu N] [--rate HZ] [--period FRAMES] [--realtime]"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --audio) audio=$2; shift 2 ;;
    --latency) latency=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --period) period=$2; shift 2 ;;
    --realtime) jack_scheduling=--realtime; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case "$audio" in jack | sdl) ;; *) echo "$usage" >&2; exit 2 ;; esac

build=$(realpath "$build")
# The stages' harness: private servers, waits for readiness, everything ended at exit.
source "$(dirname "$0")/ci/harness.sh"
require stress-ng xdotool
[ -x "$build/zindle" ] || fail "$build/zindle is missing: build it first"
show_logs app.log
start_xvfb 1600x1200x24
if [ "$audio" = jack ]; then
  start_jack "$rate" "$period"
else
  # At debug level the server notes each underrun of a stream.
  PULSE_LOG=4 start_awake_sink
fi

start app.log "$build/zindle" --scale 2 --audio "$audio" --latency "$latency" --verbose --no-midi \
  --documents "$run/docs"
app_pid=$pid
wait_for_window "$app_pid"
xdotool windowfocus --sync "$window"
marks=0
if [ "$audio" = sdl ]; then
  wait_for_stream "$app_pid"
  marks=$(wc -l <"$run/pulse.log")
fi

start stress.log stress-ng --cpu "$cpu" --timeout "$((minutes * 60 + 30))s"
stress_pid=$pid

# Ten seconds of moves a run of xdotool, between heights 100 and 380 in
# steps of 4 points, a move each 1/60 s (points, as window pixels at scale 2).
y=100 step=4
glide_for_ten_seconds() {
  local args=()
  for _ in $(seq 600); do
    args+=(mousemove --window "$window" 320 $((y * 2)) sleep 0.0167)
    y=$((y + step))
    if [ "$y" -ge 380 ] || [ "$y" -le 100 ]; then step=$((-step)); fi
  done
  xdotool "${args[@]}"
}

echo "$audio, --latency $latency, a glide under stress-ng --cpu $cpu for $minutes min"
xdotool mousemove --sync --window "$window" 320 200 mousedown 1
end=$((SECONDS + minutes * 60)) half=$((SECONDS + minutes * 30)) latency_read=
while [ "$SECONDS" -lt "$end" ]; do
  glide_for_ten_seconds
  running "$app_pid" || fail "the instrument ended during the glide"
  if [ "$audio" = sdl ] && [ -z "$latency_read" ] && [ "$SECONDS" -ge "$half" ]; then
    latency_read=1
    pactl list sink-inputs | awk -v pid="$app_pid" '
      /^Sink Input/ { lat = ""; buf = "" }
      /Buffer Latency:/ { buf = $0 } /Sink Latency:/ { lat = $0 }
      index($0, "application.process.id = \"" pid "\"") { print "  sink input:" buf ";" lat }' | tr -s ' \t' ' '
  fi
done
xdotool mouseup 1

kill "$stress_pid"
wait "$stress_pid" 2>/dev/null || true
ended "$stress_pid"
kill -TERM "$app_pid"
wait_exit "$app_pid" 0 "the end of the run"
line=$(grep -E 'pulls the queue could not fill' "$run/app.log" || true)
[ -n "$line" ] || fail "the instrument did not tell its dropouts"
echo "  $line"
if [ "$audio" = sdl ]; then
  # What the server made of the stream's request (the last before the
  # glide: the instrument's stream came last), then its underrun lines
  # during the glide, alike ones counted together (numbers as N).
  head -n "$marks" "$run/pulse.log" | grep -E 'Requested tlength|Final latency' | tail -n 2 |
    sed -E 's/^[^]]*\] /  PulseAudio: /'
  tail -n +"$((marks + 1))" "$run/pulse.log" | grep -i 'underrun' | sed -E 's/^[^]]*\] //; s/[0-9]+(\.[0-9]+)?/N/g' |
    sort | uniq -c | sed 's/^ */  PulseAudio, during the glide: /' || echo "  PulseAudio, during the glide: no underrun"
fi
