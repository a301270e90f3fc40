#!/usr/bin/env bash
# Builds the two resource generators in build-art/ and regenerates the four
# wave files and six images the instrument ships, into Resources/Zindle.app/.
# The output is the same on every run; commit it when a generator changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-art"
out="$root/Resources/Zindle.app"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZINDLE_TESTS=OFF -DZINDLE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target makewaves makeart -j "$(nproc)"
mkdir -p "$out"
"$build/makewaves" "$out"
"$build/makeart" "$out"
echo "make-resources: wrote $(ls "$out" | wc -l) files to $out"
