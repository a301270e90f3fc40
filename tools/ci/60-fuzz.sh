#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Each fuzz target for a short fixed budget (ZINDLE_FUZZ_SECONDS, default 60),
# all four at once, each from a copy of its committed seed corpus. A crash,
# a leak, undefined behaviour or a hang fails the stage and prints the input
# that did it, with the command that replays it.
source "$(dirname "$0")/harness.sh"
require clang++-14
seconds=${ZINDLE_FUZZ_SECONDS:-60}
build_preset fuzz WavLoadFuzz SettingsFuzz ScriptFuzz TuningFuzz TakeLinkFuzz

declare -A maxLength=([WavLoadFuzz]=70000 [SettingsFuzz]=256 [ScriptFuzz]=4096 [TuningFuzz]=4096 [TakeLinkFuzz]=8192)
# wavLoad says a line for each file it refuses: kept out of the log (the
# sanitizers and libFuzzer still report there).
declare -A extra=([ScriptFuzz]="-dict=fuzz/ScriptFuzz.dict" [WavLoadFuzz]="-close_fd_mask=2")
work=build-fuzz/run
rm -rf "$work"
fuzzer_pids=()
for target in WavLoadFuzz SettingsFuzz ScriptFuzz TuningFuzz TakeLinkFuzz; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/$target/* "$work/$target/corpus/"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build-fuzz/$target -max_total_time="$seconds" -max_len="${maxLength[$target]}" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 ${extra[$target]:-} \
      -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" >"$work/$target/log" 2>&1 &
  fuzzer_pids+=($!)
  started "$!"
done

failed=0
i=0
for target in WavLoadFuzz SettingsFuzz ScriptFuzz TuningFuzz TakeLinkFuzz; do
  status=0
  wait "${fuzzer_pids[$i]}" || status=$?
  ended "${fuzzer_pids[$i]}"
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
