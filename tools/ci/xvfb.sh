# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Sourced by the stages that need a window. start_xvfb SIZE starts an X
# server of our own (Xvfb picks a free display number and tells us) with one
# screen of SIZE (e.g. 800x1000x24), exports DISPLAY (and XDG_STATE_HOME
# under $run) and sets xvfb_pid. It returns 1, after saying why, when no
# server can start here. -noreset: by default Xvfb resets when its last
# client leaves, and a run that starts right then finds no display.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$run/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$run/display" ]; then
    echo "SKIP: Xvfb could not start here:"
    tail -n 5 "$run/xvfb.log" || true
    return 1
  fi
  export DISPLAY=":$(cat "$run/display")"
  unset WAYLAND_DISPLAY
  # A window run keeps its window's size in the state folder: the run's own.
  export XDG_STATE_HOME="$run/state"
  echo "Xvfb on $DISPLAY"
}

# wait_for_window PID: waits (10 s at most) for the window of the zindle
# started as PID and sets `window` to its id, or fails the stage; then gives
# it half a second for its first frames and its sound stream.
wait_for_window() {
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$1" --name '^Zindle' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$1" 2>/dev/null || fail "zindle ended before showing its window"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no Zindle window appeared"
  sleep 0.5
}
