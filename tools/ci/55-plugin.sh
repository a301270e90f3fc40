#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The LV2 plugin: the bundle installed by cmake --install into lib/lv2 of a
# scratch prefix; lv2_validate and sord_validate find no error in it (with
# the LV2 vocabularies it uses); lv2ls and lv2info list it with its
# fifteen ports and the ten factory voices as presets. The lilv host's tests
# on the installed bundle: the MIDI phrase to the headless run's bytes in
# any block size, the pitch at 48 000 Hz, the state, the presets, a port
# ramp; two instances on two threads under ThreadSanitizer. A real host:
# jalv under a JACK dummy server plays the plugin from a JACK MIDI phrase,
# and the note sounds at its pitch. The CLAP plugin installed into lib/clap
# with its engine and waves beside it, exporting clap_entry alone; the
# tests' own CLAP host on it (the same cases, and its descriptor, ports,
# parameters, flush and state), two instances under ThreadSanitizer.
source "$(dirname "$0")/harness.sh"
require lv2_validate sord_validate lv2ls lv2info jalv jack_rec jack_connect sox nm
build_preset plain zindle zindle_lv2 zindle_clap zindle_engine_module lv2_tests clap_tests zindle_wavpitch \
  zindle_midiphrase
show_logs validate.log lv2info.log tests.log tsan.log clap.log clap-tsan.log jackd.log jalv.log rec.log

prefix=$run/prefix
cmake --install build --prefix "$prefix" >"$run/install.log" || fail "cmake --install: $(cat "$run/install.log")"
bundle=$prefix/lib/lv2/zindle.lv2
[ -f "$bundle/manifest.ttl" ] || fail "cmake --install put no bundle in $prefix/lib/lv2"
specs=$(find /usr/lib/lv2 -name '*.ttl')

# ---- The Turtle files.
# shellcheck disable=SC2086 # one word a file
for tool in lv2_validate sord_validate; do
  $tool $specs "$bundle"/*.ttl >"$run/validate.log" 2>&1 || fail "$tool failed"
  grep -v '^Skipping file ' "$run/validate.log" | grep -qvx 'Found 0 errors among [0-9]* files (checked [0-9]* restrictions)' &&
    fail "$tool: $(cat "$run/validate.log")"
done
echo "lv2_validate and sord_validate: no error in $(ls "$bundle"/*.ttl | wc -l) files"

# ---- As a host lists it.
export LV2_PATH=$prefix/lib/lv2
uri=https://github.com/zindle/zindle/plugins/zindle
[ "$(lv2ls)" = "$uri" ] || fail "lv2ls lists: $(lv2ls)"
lv2info "$uri" >"$run/lv2info.log" 2>&1 || fail "lv2info $uri failed"
ports=$(grep -c '^	Port [0-9]*:$' "$run/lv2info.log")
[ "$ports" -eq 15 ] || fail "lv2info shows $ports ports, not 15"
symbols=$(sed -n 's/^		Symbol: *//p' "$run/lv2info.log" | tr '\n' ' ')
want="midi_in out_left out_right latency quiet gender weight age stable broken whisper speed sing planet surface "
[ "$symbols" = "$want" ] || fail "the ports' symbols are: $symbols"
presets=$(sed -n '/^	Presets:/,/^$/p' "$run/lv2info.log" | sed -n 's/^[[:space:]]*\([a-z][a-z]*\)$/\1/p' | sort | tr '\n' ' ')
voices=$(grep -v '^#' Resources/Zindle.app/voices.list | sort | tr '\n' ' ')
[ "$presets" = "$voices" ] || fail "the presets are: $presets"
echo "lv2ls and lv2info: $uri, its ports $symbols, its presets $presets"

# ---- The lilv host, on the installed bundle.
ZINDLE_LV2_BUNDLE=$bundle build/lv2_tests >"$run/tests.log" 2>&1 || fail "the lilv host's tests failed"
echo "the lilv host's tests on the installed bundle: $(grep -c '^\[       OK \]' "$run/tests.log") passed"

build_preset tsan lv2_tests clap_tests zindle zindle_lv2 zindle_clap zindle_engine_module
TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/lv2_tests --gtest_filter='*TwoInstances*' >"$run/tsan.log" 2>&1 ||
  fail "two instances under ThreadSanitizer"
echo "two instances on two threads under ThreadSanitizer: no report"

# ---- The CLAP plugin, installed, and the tests' own CLAP host on it.
clap=$prefix/lib/clap/zindle.clap
for file in "$clap" "$prefix"/lib/clap/zindle/zindle_engine.so "$prefix"/lib/clap/zindle/Zindle.app/{saw,square,sine,noise}.wav \
  "$prefix"/lib/clap/zindle/Zindle.app/voices/default; do
  [ -f "$file" ] || fail "cmake --install put no ${file#"$prefix"/}"
done
exported=$(nm -D --defined-only "$clap" | awk '{print $NF}' | tr '\n' ' ')
[ "$exported" = "clap_entry " ] || fail "zindle.clap exports: $exported"
ZINDLE_CLAP_PLUGIN=$clap build/clap_tests >"$run/clap.log" 2>&1 || fail "the CLAP host's tests failed"
echo "zindle.clap exports clap_entry alone; the CLAP host's tests on it: $(grep -c '^\[       OK \]' "$run/clap.log") passed"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" build-tsan/clap_tests --gtest_filter='*TwoInstances*:*WhileAnother*' >"$run/clap-tsan.log" 2>&1 ||
  fail "two CLAP instances, or a save while playing, under ThreadSanitizer"
echo "two CLAP instances on two threads, and a save while one plays, under ThreadSanitizer: no report"

# ---- jalv, a real host, under a JACK dummy server at 48 000 Hz: an A4
# from zindle_midiphrase into its MIDI input, recorded from its outputs.
start_jack 48000
mkfifo "$run/jalv.in"
exec {keep}<>"$run/jalv.in"  # jalv ends at the end of its input: none comes
at_exit "exec $keep>&-"
# A background command reads /dev/null unless its own line says otherwise.
jalv_on_fifo() { exec jalv "$@" <"$run/jalv.in"; }
start jalv.log jalv_on_fifo -x -n zindle-jalv "$uri"
jalv_pid=$pid
wait_for_jack_port '^zindle-jalv:out_right$'
start rec.log jack_rec -f "$run/jalv.wav" -d 2 -b 16 zindle-jalv:out_left zindle-jalv:out_right
rec_pid=$pid
recording() { jack_list -c zindle-jalv:out_right | grep -qx '[[:space:]]*jackrec:input2'; }
wait_until 5 "jack_rec is not connected to zindle-jalv:out_right" recording
build/zindle_midiphrase jack zindle-jalv 900 200 69 || fail "no phrase into zindle-jalv's MIDI input"
wait_exit "$rec_pid" 0 "recording two seconds"
running "$jalv_pid" || fail "jalv ended: $(cat "$run/jalv.log")"
kill "$jalv_pid"
wait "$jalv_pid" 2>/dev/null || true
ended "$jalv_pid"
stop_jack
sox "$run/jalv.wav" "$run/note.wav" silence 1 0.01 1% trim 0.2 0.5
build/zindle_wavpitch "$run/note.wav" --expect 440 --tolerance 0.06 || fail "jalv: the A4 is off its pitch"
echo "jalv under JACK at 48 000 Hz: the A4 from a JACK MIDI phrase sounds at 440 Hz"
