#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The same bytes on a second architecture. The instrument and the tests of
# the engine, the sound output, the views and the script parser are
# cross-built for aarch64 (Debian's cross compiler, the arm64 libraries of a
# multiarch install) and run under qemu-user: the tests must pass, and
# headless renders of sound-only scripts (touches, glides, every overlay
# slider, lifecycle events, runs that start from a saved settings file) must
# give, byte for byte, the recordings and settings files that the x86-64
# build gives, and the golden scripts their pinned recordings, screenshots
# and settings files. aarch64 compilers fuse a*b+c into one fma by default,
# so the build must also hold no fused instruction at all.
source "$(dirname "$0")/harness.sh"
require aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump qemu-aarch64
native=build cross=build-aarch64
build_preset plain zindle
tests=(engine_tests audio_tests ui_tests script_tests)
build_preset aarch64 zindle "${tests[@]}"

# Rounding as written, everywhere: every compile without contraction, and
# not one fused multiply-add (scalar or vector) in the instrument.
contracting=$(grep '"command"' "$cross/compile_commands.json" | grep -vc -- '-ffp-contract=off' || true)
[ "$contracting" -eq 0 ] || fail "$contracting compiles in the cross build are without -ffp-contract=off"
fused=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$cross/zindle" |
  grep -cE '^\s+[0-9a-f]+:\s+f(n?madd|n?msub|mla|mls)\s' || true)
[ "$fused" -eq 0 ] || fail "the aarch64 zindle holds $fused fused multiply-adds"
echo "no contraction: every compile has -ffp-contract=off, no fused instruction in zindle"

# The arm64 programs load the multiarch libraries and their own loader
# (/lib/ld-linux-aarch64.so.1): see cmake/toolchain-aarch64.cmake.
for test in "${tests[@]}"; do
  echo "$test under qemu-aarch64:"
  qemu-aarch64 "$cross/$test" --gtest_brief=1
done

render() {  # machine name script [settings]
  local machine=$1 name=$2 script=$3 settings=${4:-}
  local out=$run/$machine
  mkdir -p "$out/docs-$name"
  [ -z "$settings" ] || cp "$out/docs-$settings/data" "$out/docs-$name/data"
  grep -v screenshot "$script" >"$out/$name.txt"
  local zindle=("$native/zindle")
  [ "$machine" = native ] || zindle=(qemu-aarch64 "$cross/zindle")
  "${zindle[@]}" --headless "$out/$name.txt" --record "$out/$name.wav" --documents "$out/docs-$name" \
    --resources Resources
}
renders() {  # machine
  render "$1" a-notes tests/golden/a-notes.txt
  render "$1" b-overlay tests/golden/b-overlay.txt
  render "$1" c-life tests/golden/c-life.txt
  render "$1" d-replay tests/golden/a-notes.txt b-overlay
  render "$1" sliders tests/cross/sliders.txt
  render "$1" e-replay tests/golden/c-life.txt sliders
}
renders native
renders aarch64

files=$(cd "$run/native" && ls ./*.wav ./docs-*/data)
[ "$(wc -w <<<"$files")" -eq 12 ] ||
  fail "the native renders left $(wc -w <<<"$files") recordings and settings files, not 12"
differ=0
for file in $files; do
  if cmp "$run/native/$file" "$run/aarch64/$file"; then
    echo "same: $file ($(stat -c %s "$run/native/$file") bytes)"
  else
    differ=1
  fi
done
[ "$differ" -eq 0 ] || fail "the aarch64 build plays or saves other bytes than the x86-64 one"
echo "aarch64 and x86-64: the same recordings and settings files"

# With screenshots too (llvmpipe under qemu): the pinned checksums of the
# x86-64 outputs.
printf '#!/bin/sh\nexec qemu-aarch64 "%s" "$@"\n' "$(realpath "$cross/zindle")" >"$run/zindle"
chmod +x "$run/zindle"
bash tests/golden-test.sh "$run/zindle"
