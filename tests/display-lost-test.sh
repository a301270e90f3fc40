#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The X server dying under a window run (a crashed server, a logout): the
# run ends as at any other quit, with status 1 and its line. The settings
# are saved (over a short file, which the save keeps first as data.bak and
# says so), the take ends with its `end` line and the recording's header
# covers all it holds. Skips (77)
# where no X server or no OpenGL ES for a window can start.
#   display-lost-test.sh ZINDLE
set -euo pipefail
zindle=$(realpath "$1")
run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-display-lost-XXXXXX")
xvfb_pid="" app_pid=""
cleanup() {
  for pid in $app_pid $xvfb_pid; do kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; echo "--- stderr"; cat "$run/errors"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (tools/setup.sh installs it)"
Xvfb -displayfd 3 -screen 0 640x960x24 -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$run/display" ] || { kill -0 "$xvfb_pid" 2>/dev/null && sleep 0.1 && continue; }
  break
done
[ -s "$run/display" ] || skip "Xvfb could not start here: $(tail -n 1 "$run/xvfb.log")"

mkdir "$run/docs" "$run/cache"
seq 1 30 >"$run/docs/data"  # 81 bytes, not settings
cp "$run/docs/data" "$run/short"
# GL's shader cache in a folder of the test's own: where HOME/.cache cannot
# be written (the packager's stage has no home), Mesa says so on stderr.
DISPLAY=":$(cat "$run/display")" XDG_STATE_HOME="$run/state" XDG_CACHE_HOME="$run/cache" SDL_AUDIODRIVER=dummy \
  WAYLAND_DISPLAY= \
  "$zindle" --scale 1 --no-midi --documents "$run/docs" --record "$run/played.wav" \
  --record-script "$run/take.txt" 2>"$run/errors" &
app_pid=$!
# The take's starting settings are kept right after the launch.
for _ in $(seq 100); do
  [ -s "$run/take.txt.data" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$run/take.txt.data" ]; then
  grep -q 'cannot show the instrument' "$run/errors" && skip "no window here: $(head -n 1 "$run/errors")"
  fail "the instrument did not launch"
fi
sleep 1  # a second of sound, so that the recording's header has been brought up to date once

kill -9 "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null && sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after its display went away"
wait "$app_pid" || status=$?
app_pid=""

[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(wc -l <"$run/errors")" -eq 2 ] || fail "not two lines on stderr"
grep -q '^zindle: the connection to the display was lost' "$run/errors" || fail "no line about the lost display"
grep -q "^zindle: .*: it is kept as $run/docs/data.bak," "$run/errors" || fail "no line about the backup"
[ "$(stat -c %s "$run/docs/data")" -eq 116 ] || fail "the settings were not saved at the end"
cmp -s "$run/short" "$run/docs/data.bak" || fail "the short file was not kept as data.bak"
tail -n 1 "$run/take.txt" | grep -q '^end ' || fail "the take has no end: $(tail -n 1 "$run/take.txt")"
size=$(stat -c %s "$run/played.wav")
data=$(od -An -tu4 -j40 -N4 "$run/played.wav" | tr -d ' ')
[ "$size" -gt 44 ] && [ "$data" -eq $((size - 44)) ] || fail "the recording's header says $data bytes of $((size - 44))"
echo "ended with status 1, its line, the settings saved, the take and the recording closed"
