#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The audio thread under load, twice: under ThreadSanitizer, where a single
# report fails the stage, and in the plain optimised build, which prints the
# render times of one buffer against its 11.6 ms budget. First the queue that
# carries MIDI messages from the MIDI thread to the main thread, under TSan.
source "$(dirname "$0")/harness.sh"
# The views and the compositor run several times slower under TSan: give
# that run longer, for a comparable number of gestures.
tsanSeconds=${ZINDLE_TSAN_SECONDS:-20}
seconds=${ZINDLE_STRESS_SECONDS:-5}

build_preset tsan audio_thread_stress_test midi_tests
echo "--- ThreadSanitizer: the MIDI thread's queue"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/midi_tests
echo "--- ThreadSanitizer, ${tsanSeconds} s"
# Mesa's software rasteriser draws on the main thread alone (LP_NUM_THREADS=0):
# its worker threads are not ours, and they synchronise in ways TSan cannot
# see into an uninstrumented library.
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" ZINDLE_STRESS_SECONDS=$tsanSeconds \
  build-tsan/audio_thread_stress_test

build_preset plain audio_thread_stress_test
echo "--- plain build, ${seconds} s: render times"
ZINDLE_STRESS_SECONDS=$seconds build/audio_thread_stress_test
