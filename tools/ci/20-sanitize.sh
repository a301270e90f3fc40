#!/usr/bin/env bash
# The unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZINDLE_SANITIZE=address,undefined -DZINDLE_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$ZINDLE_JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tools/ci/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$ZINDLE_JOBS" -LE 'device|stress|bench'
