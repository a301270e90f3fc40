#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Builds and runs every test: each stage in tools/ci/ runs in name order, and
# the run fails if any stage fails. ZINDLE_STAGES="10 20" runs only those.
# A stage that exits with status 77 was skipped; it and the parts of stages
# that were skipped are listed apart, with their reasons (tools/ci/harness.sh).
# Under CI=true a skip for want of what tools/setup.sh installs is a failure.
set -u
cd "$(dirname "$0")/.."
export ZINDLE_JOBS=${ZINDLE_JOBS:-$(nproc)}
ZINDLE_SKIPS=$(mktemp "${TMPDIR:-/tmp}/zindle-skips-XXXXXX")
export ZINDLE_SKIPS
trap 'rm -f "$ZINDLE_SKIPS"' EXIT
passed=() failed=() skipped=()
begin=$SECONDS
for stage in tools/ci/[0-9]*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${ZINDLE_STAGES:-}" ] && ! grep -qw "${name%%-*}" <<<"$ZINDLE_STAGES"; then continue; fi
  echo "=== $name"
  start=$SECONDS
  status=0
  bash "$stage" || status=$?
  case $status in
    0) outcome=passed; passed+=("$name") ;;
    77) outcome=SKIPPED; skipped+=("$name") ;;
    *) outcome=FAILED; failed+=("$name") ;;
  esac
  echo "=== $name $outcome ($((SECONDS - start)) s)"
done
echo "=== summary ($((SECONDS - begin)) s)"
echo "passed: ${passed[*]:-none}"
echo "failed: ${failed[*]:-none}"
awk -F '\t' '{ print "SKIPPED: " $1 ($2 == "" ? "" : " (" $2 ")") ": " $3 }' "$ZINDLE_SKIPS"
for name in "${skipped[@]}"; do
  cut -f1 "$ZINDLE_SKIPS" | grep -qx "$name" || echo "SKIPPED: $name: gave no reason"
done
[ -s "$ZINDLE_SKIPS" ] || [ ${#skipped[@]} -gt 0 ] || echo "SKIPPED: none"
[ ${#failed[@]} -eq 0 ]
