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
set -euo pipefail

native=${ZINDLE_BUILD:-build}
cross=${ZINDLE_CROSS_BUILD:-build-aarch64}
jobs=${ZINDLE_JOBS:-$(nproc)}

for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump qemu-aarch64; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (tools/setup.sh installs it)"
    exit 1
  fi
done

cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build "$native" -j "$jobs" --target zindle
cmake -S . -B "$cross" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZINDLE_BENCHMARKS=OFF >/dev/null
tests=(engine_tests audio_tests ui_tests script_tests)
cmake --build "$cross" -j "$jobs" --target zindle "${tests[@]}"

# Rounding as written, everywhere: every compile without contraction, and
# not one fused multiply-add (scalar or vector) in the instrument.
contracting=$(grep '"command"' "$cross/compile_commands.json" | grep -vc -- '-ffp-contract=off' || true)
if [ "$contracting" -ne 0 ]; then
  echo "FAIL: $contracting compiles in the cross build are without -ffp-contract=off"
  exit 1
fi
fused=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$cross/zindle" |
  grep -cE '^\s+[0-9a-f]+:\s+f(n?madd|n?msub|mla|mls)\s' || true)
if [ "$fused" -ne 0 ]; then
  echo "FAIL: the aarch64 zindle holds $fused fused multiply-adds"
  exit 1
fi
echo "no contraction: every compile has -ffp-contract=off, no fused instruction in zindle"

# The arm64 programs load the multiarch libraries and their own loader
# (/lib/ld-linux-aarch64.so.1): see cmake/toolchain-aarch64.cmake.
for test in "${tests[@]}"; do
  echo "$test under qemu-aarch64:"
  qemu-aarch64 "$cross/$test" --gtest_brief=1
done

run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-aarch64-XXXXXX")
trap 'rm -rf "$run"' EXIT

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
if [ "$(wc -w <<<"$files")" -ne 12 ]; then
  echo "FAIL: the native renders left $(wc -w <<<"$files") recordings and settings files, not 12"
  exit 1
fi
differ=0
for file in $files; do
  if cmp "$run/native/$file" "$run/aarch64/$file"; then
    echo "same: $file ($(stat -c %s "$run/native/$file") bytes)"
  else
    differ=1
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "FAIL: the aarch64 build plays or saves other bytes than the x86-64 one"
  exit 1
fi
echo "aarch64 and x86-64: the same recordings and settings files"

# With screenshots too (llvmpipe under qemu): the pinned checksums of the
# x86-64 outputs.
printf '#!/bin/sh\nexec qemu-aarch64 "%s" "$@"\n' "$(realpath "$cross/zindle")" >"$run/zindle"
chmod +x "$run/zindle"
bash tests/golden-test.sh "$run/zindle"
