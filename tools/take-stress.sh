#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# tools/take-stress.sh [TAKES]   (default 10; run by hand, not a CI stage)
# Records and replays TAKES live takes in a row (the take stage, once a take,
# with no second try) while stress-ng keeps the machine busy, and counts how
# they came out: replayed exactly, marked approximate (and whether those still
# replayed exactly), or differing with nothing marked, which is a fault.
# ZINDLE_STRESS: stress-ng's options (default: a CPU hog a core, disk and
# memory churn). Each take's output is kept in $TMPDIR/zindle-take-stress/.
set -euo pipefail
cd "$(dirname "$0")/.."
takes=${1:-10}
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (tools/setup.sh installs it)" >&2; exit 1; }
export ZINDLE_JOBS=${ZINDLE_JOBS:-8}
export ZINDLE_TAKE_TRIES=1
logs=${TMPDIR:-/tmp}/zindle-take-stress
mkdir -p "$logs"

# Built before the load starts.
cmake --preset plain >/dev/null
cmake --build --preset plain -j "$ZINDLE_JOBS" --target zindle zindle_xclose zindle_midiphrase >/dev/null

# shellcheck disable=SC2086
stress-ng ${ZINDLE_STRESS:-"--cpu $(nproc) --io 2 --vm 2 --vm-bytes 256M"} --quiet &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true' EXIT
sleep 2

exact=0 approximate=0 approximate_exact=0 unmarked=0 failed=0
for k in $(seq 1 "$takes"); do
  log="$logs/take-$k.log"
  status=0
  bash tools/ci/45-take-window.sh >"$log" 2>&1 || status=$?
  marked=$(sed -n 's/.*, \([0-9]*\) events marked approximate$/\1/p' "$log" | tail -n 1)
  if grep -q ': the replay is the live recording, byte for byte' "$log"; then
    exact=$((exact + 1))
    if [ "${marked:-0}" -gt 0 ]; then approximate=$((approximate + 1)); approximate_exact=$((approximate_exact + 1)); fi
    outcome="exact ($marked marked approximate)"
  elif grep -q 'no event is marked approximate' "$log"; then
    unmarked=$((unmarked + 1))
    outcome="DIFFERS with nothing marked approximate"
  elif grep -q 'were approximate and did not replay exactly' "$log"; then
    approximate=$((approximate + 1))
    outcome="differs, $marked marked approximate"
  else
    failed=$((failed + 1))
    outcome="FAILED otherwise: $(grep -m1 '^FAIL' "$log" || echo "status $status")"
  fi
  echo "take $k: $outcome"
done
echo "$takes takes under load: $exact replayed exactly; $approximate marked approximate ($approximate_exact of them" \
  "exact all the same); $unmarked differed with nothing marked; $failed failed otherwise (logs in $logs)"
[ "$unmarked" -eq 0 ] && [ "$failed" -eq 0 ]
