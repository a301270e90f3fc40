# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Sourced by the stages that start programs: a scratch folder $run, and
# every process handed to `started` ended (newest first) and waited for at
# exit, with the folder. `fail` says why, shows the logs named in $logs
# (files in $run) and ends the stage.
run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-stage-XXXXXX")
started_pids=()
logs=""
started() { started_pids+=("$1"); }
# One the stage has ended and waited for itself: its number may be reused.
ended() {
  local kept=() pid
  for pid in "${started_pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  started_pids=("${kept[@]}")
}
cleanup() {
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    kill "${started_pids[$i]}" 2>/dev/null || true
    wait "${started_pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in $logs; do [ -s "$run/$log" ] && { echo "--- $log"; cat "$run/$log"; }; done
  exit 1
}
