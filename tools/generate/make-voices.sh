#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Makes the factory voices with the instrument itself: each script in
# tools/generate/voices/ opens the settings from the engine defaults, drags
# the thumbs to where the voice wants them and closes them again, and the
# settings file the headless run saves at its end is the voice. Writes
# OUT/voices/NAME and OUT/voices.list (their order,
# tools/generate/voices/order.list), OUT being Resources/Zindle.app unless
# given. The output is the same on every run;
# commit it when a script changes (the test command checks it is current).
#   usage: tools/generate/make-voices.sh [ZINDLE_BINARY [OUT]]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
zindle="${1:-$root/build/zindle}"
out="${2:-$root/Resources/Zindle.app}"
scripts="$root/tools/generate/voices"

work=$(mktemp -d "${TMPDIR:-/tmp}/zindle-voices-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/voices"
rm -f "$out/voices/"*
cp "$scripts/order.list" "$out/voices.list"
grep -v "^#" "$scripts/order.list" | while IFS= read -r name; do
  mkdir "$work/$name"
  # No voices of the user's are read or kept: the run's folder is its own.
  XDG_CONFIG_HOME="$work" "$zindle" --headless "$scripts/$name.txt" --documents "$work/$name" \
    --resources "$root/Resources" 2>"$work/$name.log" || { cat "$work/$name.log" >&2; exit 1; }
  cp "$work/$name/data" "$out/voices/$name"
done
echo "make-voices: wrote $(ls "$out/voices" | wc -l) voices to $out/voices"
