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
# LeakSanitizer's tracer, which stops every thread at exit to look for
# leaks, now and then crashes on a loaded machine ("Tracer caught signal
# 11") before it has looked, even in a run with one thread left: a known
# fault of the sanitizer itself (google/sanitizers#1353). A test that failed
# with that line alone runs once more; a leak report or any other failure
# stands.
ctest_under_lsan() {  # test-preset
  local preset=$1 results=$run/sanitize-results.xml crashed
  ctest --preset "$preset" --output-junit "$results" -j "$jobs" && return 0
  crashed=$(tracer_crashes_alone "$results") || return 1
  echo "LeakSanitizer's tracer crashed at the end of: $crashed; running that once more"
  ctest --preset "$preset" -R "^($crashed)\$"
}
# The failed tests' names, as one pattern, if each failed with the tracer's
# crash and nothing else failed.
tracer_crashes_alone() {  # junit-file
  awk '/<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                      gsub(/[.]/, "[.]", name); failed = /status="fail"/; crashed = 0 }
       /LeakSanitizer has encountered a fatal error/ { crashed = 1 }
       /<\/testcase>/ { if (failed && crashed) names = names (names ? "|" : "") name
                        else if (failed) other = 1 }
       END { if (other || names == "") exit 1; print names }' "$1"
}

build_preset sanitize
# The test preset runs Mesa's rasteriser on the calling thread
# (LP_NUM_THREADS=0), as the instrument asks of it anyway, and keeps no
# shader cache, whose writing thread a newly compiled shader starts:
# LeakSanitizer stops every thread at exit, and its tracer has crashed on
# the driver's own threads.
ctest_under_lsan sanitize

build_preset float-cast
ctest --preset float-cast -j "$jobs"
