# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Sourced by the stages that need sound. start_null_sink starts a private
# PulseAudio server with a null sink under $run (its own runtime and home
# folders, so that it meets no other server and no user's settings; CI runs as
# root, which PulseAudio allows outside --system with a warning; anonymous
# clients, since ours carry no cookie), exports what clients need and sets
# pulse_pid. It returns 1, after saying why, when no server can start here.
start_null_sink() {
  export PULSE_RUNTIME_PATH="$run/runtime" XDG_RUNTIME_DIR="$run/xdg"
  mkdir -m 700 -p "$PULSE_RUNTIME_PATH" "$XDG_RUNTIME_DIR" "$run/home"
  HOME="$run/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --disable-shm=yes --log-target=file:"$run/pulse.log" \
    --load="module-null-sink sink_name=zindle_null rate=44100 channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$run/native" &
  pulse_pid=$!
  export PULSE_SERVER="unix:$run/native" SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "SKIP: no PulseAudio server could be started here:"
    tail -n 5 "$run/pulse.log" 2>/dev/null || true
    return 1
  fi
}

# start_awake_sink: start_null_sink, then a stream of zeros into it (an idle
# null sink sleeps in long blocks; the stream keeps them short), and a wait
# for both to settle. Sets pulse_pid and keepalive_pid.
start_awake_sink() {
  start_null_sink || return 1
  pacat --latency-msec=10 --format=s16le --rate=44100 --channels=2 --raw /dev/zero &
  keepalive_pid=$!
  sleep "${1:-1}"
}
