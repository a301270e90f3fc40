#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Builds and runs every test: each stage in tools/ci/ runs in name order, and
# the run fails if any stage fails. ZINDLE_STAGES="10 20" runs only those.
set -u
cd "$(dirname "$0")/.."
export ZINDLE_JOBS=${ZINDLE_JOBS:-$(nproc)}
# The stages' shared build: the developers' tools, the benchmarks, and the
# device and stress tests registered (the unit stage leaves those two out by
# label).
export ZINDLE_CI_OPTIONS="-DZINDLE_DEV_TOOLS=ON -DZINDLE_DEVICE_TESTS=ON -DZINDLE_STRESS_TESTS=ON -DZINDLE_BENCHMARKS=ON"
failed=()
for stage in tools/ci/[0-9]*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${ZINDLE_STAGES:-}" ] && ! grep -qw "${name%%-*}" <<<"$ZINDLE_STAGES"; then continue; fi
  echo "=== $name"
  start=$SECONDS
  if bash "$stage"; then
    echo "=== $name passed ($((SECONDS - start)) s)"
  else
    echo "=== $name FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
