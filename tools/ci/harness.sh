# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The stage harness, sourced first by every stage in tools/ci/ (and by
# tools/window-cost.sh). A stage then reads as its needs, its build and its
# scenarios. It owns a scratch folder $run, removed at exit, and every
# process started through it, ended newest first at exit, on failure too.
#
# Needs and skips (tools/test.sh lists the skips, with their reasons):
#   require TOOL...        tools that tools/setup.sh installs: one missing is `missing`
#   missing WHY            a required thing is absent: the stage fails under CI=true, else skips
#   skip_stage WHY         what this machine cannot have: the stage skips, under CI too
#   skip_part PART WHY     the same for one part: noted as skipped, the stage goes on
#   fail WHY               the stage fails (the logs named by show_logs are printed)
# A skipped stage exits with status 77 after its "SKIP: why" line.
#
# Builds: build_preset PRESET [TARGET...] configures and builds a preset of
# CMakePresets.json (the plain one's folder is build/) with $ZINDLE_JOBS jobs.
#
# Processes and waits (each fails the stage when it times out):
#   started PID, ended PID          hand a process to the harness, take back one waited for
#   at_exit COMMAND                 run COMMAND at exit, before the processes end
#   show_logs NAME...               files (globs) in $run printed when the stage fails
#   start LOG COMMAND...            COMMAND in the background, its output in $run/LOG; sets pid
#   wait_until SECONDS WHAT CMD...  polls CMD until it succeeds; else fails "WHAT"
#   wait_exit PID STATUS WHAT [S]   PID must end within S seconds (10) with STATUS
#   wait_for_window PID [NAME]      its window drawn; sets window (the id), wx, wy (its origin)
#   wait_for_picture WINDOW [RECT]  something drawn in WINDOW (in RECT, WxH+X+Y, of it)
#   window_origin WINDOW            sets wx, wy
#   wait_for_stream PID             PID's sound stream plays into the null sink
#   wait_for_recording PID          PID (parec) records from the null sink's monitor
#   start_sink_recording FILE       parec records the null sink's monitor into FILE (WAV), waited for
#   stop_sink_recording             that recording ended, its file whole
#   title_shows TITLE               $window's title is TITLE (the one last read kept in $run/title)
#
# Servers, all private to the stage and waited for until ready (one that
# cannot start is `missing`):
#   start_xvfb SIZE                 X server, one screen of SIZE (800x1000x24); DISPLAY, xvfb_pid
#   start_null_sink                 PulseAudio with the null sink zindle_null; PULSE_SERVER, pulse_pid
#   start_awake_sink                that, kept awake (keep_awake: again after a reload); keepalive_pid
#   start_jack [RATE [PERIOD]]      JACK on its dummy backend (44100 Hz, 256 frames unless given);
#                                   JACK_DEFAULT_SERVER, jack_pid
#   stop_jack [SIGNAL]              that server ended (by SIGTERM unless given)
#   wait_for_jack_port PATTERN      a port that jack_lsp lists
#   start_weston [W H]              Wayland compositor on its X11 backend (in the Xvfb), a window
#                                   filling its output (kiosk shell), screenshots allowed (--debug);
#                                   WAYLAND_DISPLAY, weston_window (its output's X window)
#
# Gestures in $window (its points, one a pixel at --scale 1):
#   at X Y, tap X Y, glide FROM-X FROM-Y TO-X TO-Y
#
# Takes (--record-script beside --record), replayed headless:
#   replay_take TAKE LIVE [MID]     into $run/replay.wav (and .mid); sets same (1: LIVE's files exactly), approximate
#   until_exact LABEL COMMAND...    COMMAND (a take played, then replay_take) again while it is
#                                   approximate and differs, up to ZINDLE_TAKE_TRIES (3) times
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
stage=$(basename "$0" .sh)
run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-$stage-XXXXXX")
readonly skipped=77
started_pids=()
exit_commands=()
failure_logs=()
jobs=${ZINDLE_JOBS:-$(nproc)}

# ---- Needs and skips.
note_skip() {  # what why
  echo "SKIP${1:+ ($1)}: $2"
  [ -z "${ZINDLE_SKIPS:-}" ] || printf '%s\t%s\t%s\n' "$stage" "$1" "$2" >>"$ZINDLE_SKIPS"
}
skip_stage() { note_skip "" "$1"; exit "$skipped"; }
skip_part() { note_skip "$1" "$2"; }
missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1; under CI=true that fails the stage"
    exit 1
  fi
  skip_stage "$1"
}
require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing "$tool is not installed (tools/setup.sh installs it)"
  done
}
fail() {
  echo "FAIL: $*"
  exit 1
}

# ---- Builds.
build_preset() {  # preset [target...]
  local preset=$1 targets=()
  shift
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

# ---- Processes, logs and the end of the stage.
started() { started_pids+=("$1"); }
ended() {  # one the stage has waited for itself: its number may be reused
  local kept=() p
  for p in "${started_pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  started_pids=("${kept[@]}")
}
at_exit() { exit_commands+=("$1"); }
show_logs() { failure_logs+=("$@"); }
finish() {
  local status=$? i log
  if [ "$status" -ne 0 ] && [ "$status" -ne "$skipped" ]; then
    for log in "${failure_logs[@]}"; do
      for log in "$run"/$log; do [ -s "$log" ] && { echo "--- ${log##*/}"; cat "$log"; }; done
    done
  fi
  for ((i = ${#exit_commands[@]} - 1; i >= 0; i--)); do eval "${exit_commands[$i]}" || true; done
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    kill "${started_pids[$i]}" 2>/dev/null || true
    wait "${started_pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$run"
  exit "$status"
}
trap finish EXIT

start() {  # log command...
  local log=$1
  shift
  "$@" >"$run/$log" 2>&1 &
  pid=$!
  started "$pid"
}

# Polls every 50 ms: readiness is a condition met, never a time slept.
wait_until() {  # seconds what command...
  local tries=$(($1 * 20)) what=$2
  shift 2
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "$what"
    sleep 0.05
  done
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

wait_exit() {  # pid status what [seconds]
  local status=0
  wait_until "${4:-10}" "still running ${4:-10} s after $3" not_running "$1"
  wait "$1" || status=$?
  ended "$1"
  [ "$status" -eq "$2" ] || fail "ended with status $status (not $2) after $3"
}

# A server that must come up but did not: the end of its log, then `missing`.
not_up() {  # what log
  echo "$1 could not start here; the end of its log:"
  tail -n 5 "$run/$2" 2>/dev/null || true
  missing "$1 could not start"
}
up_or_ended() {  # pid command...: the command succeeds, or the server is gone
  local server=$1
  shift
  "$@" >/dev/null 2>&1 || ! running "$server"
}

# ---- An X server (Xvfb picks a free display number and tells us). -noreset:
# by default Xvfb resets when its last client leaves, and a run that starts
# right then finds no display.
start_xvfb() {  # size
  require Xvfb xdotool import
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
  xvfb_pid=$!
  started "$xvfb_pid"
  wait_until 10 "Xvfb wrote no display number" up_or_ended "$xvfb_pid" test -s "$run/display"
  [ -s "$run/display" ] || not_up Xvfb xvfb.log
  export DISPLAY=":$(cat "$run/display")"
  unset WAYLAND_DISPLAY
  # A window run keeps its window's size in the state folder: the run's own.
  export XDG_STATE_HOME="$run/state"
  echo "Xvfb on $DISPLAY"
}

# ---- Openbox on the X server, with a key of ours to maximise (Super+Up) and
# restore (Super+Down) the focused window; up once it owns the screen's
# window manager selection.
start_window_manager() {
  require openbox xprop
  mkdir -p "$run/openbox"
  cat >"$run/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-Up"><action name="Maximize"/></keybind>
    <keybind key="W-Down"><action name="Unmaximize"/></keybind>
  </keyboard>
</openbox_config>
XML
  start openbox.log openbox --config-file "$run/openbox/rc.xml"
  wm_pid=$pid
  wait_until 10 "openbox did not take the screen" up_or_ended "$wm_pid" eval \
    'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  running "$wm_pid" || not_up openbox openbox.log
  echo "openbox on $DISPLAY"
}

# The folder for the servers' sockets, private to the stage.
runtime_dir() {
  export XDG_RUNTIME_DIR="$run/xdg"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# ---- A PulseAudio server with a null sink (its own runtime and home folders,
# so that it meets no other server and no user's settings; CI runs as root,
# which PulseAudio allows outside --system with a warning; anonymous clients,
# since ours carry no cookie).
start_null_sink() {
  require pulseaudio pactl
  runtime_dir
  export PULSE_RUNTIME_PATH="$run/pulse-runtime"
  mkdir -m 700 -p "$PULSE_RUNTIME_PATH" "$run/home"
  HOME="$run/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --disable-shm=yes --log-target=file:"$run/pulse.log" \
    --load="module-null-sink sink_name=zindle_null rate=44100 channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$run/native" &
  pulse_pid=$!
  started "$pulse_pid"
  export PULSE_SERVER="unix:$run/native" SDL_AUDIODRIVER=pulseaudio
  wait_until 10 "PulseAudio did not answer" up_or_ended "$pulse_pid" pactl info
  pactl info >/dev/null 2>&1 || not_up PulseAudio pulse.log
}

# An idle null sink sleeps in two-second blocks and notices a new stream only
# when its block ends, so a player could stall for up to two seconds at its
# start. A stream of zeros (which adds nothing to the mix) keeps its blocks
# short once the block it was sleeping in has ended: its first sound at the
# monitor is that end.
keep_awake() {
  require pacat parec
  start keepalive.log pacat --latency-msec=10 --format=s16le --rate=44100 --channels=2 --raw /dev/zero
  keepalive_pid=$pid
  rm -f "$run/awake.raw"
  start awake.log parec --latency-msec=10 -d zindle_null.monitor --format=s16le --rate=44100 --channels=2 \
    --raw "$run/awake.raw"
  wait_until 10 "the null sink did not wake" test -s "$run/awake.raw"
  kill "$pid"
  wait "$pid" || true
  ended "$pid"
}
start_awake_sink() {
  start_null_sink
  keep_awake
  echo "PulseAudio $(pactl info | sed -n 's/^Server Version: //p') with a null sink, awake"
}

# The sink input (or source output) of a process, as pactl lists it.
pulse_client_of() {  # kind pid
  pactl list "$1" | grep -qF "application.process.id = \"$2\""
}
wait_for_stream() { wait_until 10 "no sound stream from process $1" pulse_client_of sink-inputs "$1"; }
wait_for_recording() { wait_until 10 "no recording stream from process $1" pulse_client_of source-outputs "$1"; }
# Low latency, or parec would hold the sound back in two-second fragments.
start_sink_recording() {  # file
  require parec
  start parec.log parec --latency-msec=20 -d zindle_null.monitor --format=s16le --rate=44100 --channels=2 \
    --file-format=wav "$1"
  parec_pid=$pid
  wait_for_recording "$parec_pid"
}
stop_sink_recording() {
  kill -INT "$parec_pid"
  wait "$parec_pid" || true
  ended "$parec_pid"
}

# ---- A JACK server on its dummy backend (no sound card), under a name of
# our own so that it meets no other; one started again after stop_jack
# takes the same name, so that the instrument's next start finds it.
# The stages run it without real-time scheduling, which a CI machine may
# refuse; jack_scheduling=--realtime (tools/dropout-run.sh) asks for it, as a
# studio machine runs it.
start_jack() {  # [rate [period in frames]]
  require jackd jack_lsp
  local rate=${1:-44100} period=${2:-256}
  export JACK_DEFAULT_SERVER="zindle-ci-$$"
  start jackd.log jackd "${jack_scheduling:---no-realtime}" --name "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$period"
  jack_pid=$pid
  wait_until 10 "JACK did not answer" up_or_ended "$jack_pid" jack_list
  running "$jack_pid" || not_up JACK jackd.log
  echo "JACK server $JACK_DEFAULT_SERVER on the dummy backend at $rate Hz, $period frames a period"
}
# jack_lsp can hang while a client is being activated: each look is bounded.
jack_list() { timeout 2 jack_lsp "$@"; }
jack_port() { jack_list | grep -q "$1"; }
wait_for_jack_port() { wait_until 5 "no JACK port $1 appeared" jack_port "$1"; }
stop_jack() {  # [signal]: KILL, for a server that dies
  kill "-${1:-TERM}" "$jack_pid"
  { wait "$jack_pid"; } 2>/dev/null || true  # no word from the shell on a killed server
  ended "$jack_pid"
}

# ---- A Wayland compositor in a window of the X server (start_xvfb first):
# weston's X11 backend, since its headless one has no seat to give SDL.
start_weston() {  # [width height]
  require weston
  runtime_dir
  export WAYLAND_DISPLAY="zindle-$$"
  start weston.log weston --backend=x11-backend.so --shell=kiosk-shell.so --debug --socket="$WAYLAND_DISPLAY" \
    --idle-time=0 --width="${1:-800}" --height="${2:-1000}"
  weston_pid=$pid
  wait_until 10 "weston made no socket" up_or_ended "$weston_pid" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  running "$weston_pid" || not_up weston weston.log
  wait_until 10 "weston showed no output window" weston_output
  echo "weston on $WAYLAND_DISPLAY"
}
weston_output() { weston_window=$(xdotool search --classname '^weston' 2>/dev/null | head -n 1) && [ -n "$weston_window" ]; }

# ---- Windows.
window_origin() {  # window
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=/wx=/p; s/^Y=/wy=/p')"
}
window_of() {  # pid name
  window=$(xdotool search --pid "$1" --name "$2" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_for_window() {  # pid [name pattern: ^Zindle]
  wait_until 10 "no window from process $1" up_or_ended "$1" window_of "$1" "${2:-^Zindle}"
  [ -n "${window:-}" ] || fail "process $1 ended before showing its window"
  window_origin "$window"
  wait_for_picture "$window"
}
# Something drawn (a pixel not black) in the window, or in a rectangle of it.
drawn() {  # window [WxH+X+Y in the window]
  [ "$(import -window "$1" ${2:+-crop "$2"} -format '%[fx:maxima > 0]' info: 2>/dev/null)" = 1 ]
}
wait_for_picture() { wait_until 10 "nothing drawn in window $1${2:+ at $2}" drawn "$@"; }
title_shows() { xdotool getwindowname "$window" >"$run/title" && [ "$(cat "$run/title")" = "$1" ]; }

# ---- Gestures in the window, as a finger plays them.
at() { xdotool mousemove --window "$window" "$1" "$2"; }
tap() { at "$1" "$2"; xdotool mousedown 1; sleep 0.05; xdotool mouseup 1; sleep 0.1; }
glide() {  # from-x from-y to-x to-y: ten steps 20 ms apart
  local i
  for i in $(seq 1 10); do
    at $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
    sleep 0.02
  done
}

# ---- Takes: a live run kept with --record-script beside its --record,
# replayed headless from the settings it started from (TAKE.data). The
# replay must be the live recording's file, byte for byte, its length too.
# With a live MIDI file too, the replay's --record-midi must be its bytes.
replay_take() {  # take live-recording [live-midi]: sets same (1 or 0) and approximate (events the take marks)
  "build/zindle" --headless "$1" --settings "$1.data" --record "$run/replay.wav" \
    ${3:+--record-midi "$run/replay.mid"} >"$run/replay.log" 2>&1 || fail "the take does not replay"
  approximate=$(grep -c '^# approximate' "$1" || true)
  same=1
  cmp "$2" "$run/replay.wav" || same=0
  [ -z "${3:-}" ] || cmp "$3" "$run/replay.mid" || same=0
}
# COMMAND plays a take live and ends with replay_take. An event marked
# approximate was applied while the audio thread rendered, so such a take is
# played again, up to ZINDLE_TAKE_TRIES (3) times; a mismatch in a take with
# none marked fails at once.
until_exact() {  # label command...
  local label=$1 try tries=${ZINDLE_TAKE_TRIES:-3}
  shift
  for try in $(seq 1 "$tries"); do
    "$@"
    if [ "$same" -eq 1 ]; then
      echo "$label: the replay is the live recording, byte for byte ($approximate events marked approximate)"
      return 0
    fi
    [ "$approximate" -gt 0 ] || fail "$label: the replay differs from the live recording, and no event is marked approximate"
    echo "$label: try $try marked $approximate events approximate and did not replay exactly: playing it again"
    grep -A1 '^# approximate' "$run/take.txt" | cut -c1-80 || true
  done
  fail "$label: $tries takes in a row were approximate and did not replay exactly"
}
