#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then under clang's UndefinedBehaviorSanitizer, whose undefined group also
# checks float-to-integer conversions that overflow (GCC's does not): a NaN
# or huge value on its way to a pixel or a sample must go through a
# saturating conversion, and this build stops at any that does not.
source "$(dirname "$0")/harness.sh"
require clang++-14
build_preset sanitize
# Mesa's rasteriser draws on the calling thread (LP_NUM_THREADS=0), as the
# instrument asks of it anyway, and keeps no shader cache, whose writing
# thread a newly compiled shader starts: LeakSanitizer stops every thread at
# exit, and its tracer has crashed on the driver's own threads.
LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tools/ci/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'device|stress|bench'

build_preset float-cast
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-ubsan-clang --output-on-failure -j "$jobs" \
  -LE 'device|stress|bench'
