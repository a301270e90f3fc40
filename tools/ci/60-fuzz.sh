#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Each fuzz target for a short fixed budget (ZINDLE_FUZZ_SECONDS, default 60),
# all three at once, each from a copy of its committed seed corpus. A crash,
# a leak, undefined behaviour or a hang fails the stage and prints the input
# that did it, with the command that replays it.
set -euo pipefail
seconds=${ZINDLE_FUZZ_SECONDS:-60}
compiler=${ZINDLE_FUZZ_CXX:-clang++-14}
if ! command -v "$compiler" >/dev/null; then
  echo "60-fuzz: $compiler not found (tools/setup.sh installs clang-14 and libclang-rt-14-dev)"
  exit 1
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_C_COMPILER="${compiler/++/}" -DZINDLE_FUZZ=ON -DBUILD_TESTING=OFF -DZINDLE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$ZINDLE_JOBS" --target WavLoadFuzz SettingsFuzz ScriptFuzz

declare -A maxLength=([WavLoadFuzz]=70000 [SettingsFuzz]=256 [ScriptFuzz]=4096)
# wavLoad says a line for each file it refuses: kept out of the log (the
# sanitizers and libFuzzer still report there).
declare -A extra=([ScriptFuzz]="-dict=fuzz/ScriptFuzz.dict" [WavLoadFuzz]="-close_fd_mask=2")
work=build-fuzz/run
rm -rf "$work"
pids=()
for target in WavLoadFuzz SettingsFuzz ScriptFuzz; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/$target/* "$work/$target/corpus/"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build-fuzz/$target -max_total_time="$seconds" -max_len="${maxLength[$target]}" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 ${extra[$target]:-} \
      -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" >"$work/$target/log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in WavLoadFuzz SettingsFuzz ScriptFuzz; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units' "$work/$target/log" | sed "s/^/$target: /" || true
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "=== $target FAILED (exit $status); the end of its log:"
    tail -n 60 "$work/$target/log"
    for input in "$work/$target"/artifacts/*; do
      [ -e "$input" ] || continue
      echo "--- reproducer $input ($(stat -c %s "$input") bytes), first 512 bytes:"
      od -A d -t x1z -N 512 "$input"
      echo "--- replay it: build-fuzz/$target $input"
      echo "--- keep it: cp $input fuzz/corpus/$target/regression-<what it does>"
    done
  fi
done
exit $failed
