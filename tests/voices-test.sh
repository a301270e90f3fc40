#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The factory voices are what their scripts make:
# tools/generate/make-voices.sh runs them again with this build and every
# file must come out byte for byte as shipped in Resources/Zindle.app. The default voice must be the engine
# defaults' bytes: the settings file a run from no file saves.
#   usage: tests/voices-test.sh ZINDLE_BINARY
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zindle="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/zindle-voices-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$root/tools/generate/make-voices.sh" "$zindle" "$work" >/dev/null
diff -r "$root/Resources/Zindle.app/voices" "$work/voices" ||
  { echo "FAIL: the shipped voices are not what tools/generate/voices/ makes: run tools/generate/make-voices.sh and commit"; exit 1; }
cmp "$root/Resources/Zindle.app/voices.list" "$work/voices.list" ||
  { echo "FAIL: Resources/Zindle.app/voices.list is not tools/generate/voices/order.list"; exit 1; }

# The defaults, with no script of ours at all: a run that plays nothing.
printf 'end 0\n' | XDG_CONFIG_HOME="$work" "$zindle" --headless - --documents "$work/plain" --resources "$root/Resources"
cmp "$work/plain/data" "$root/Resources/Zindle.app/voices/default" ||
  { echo "FAIL: the default voice is not the engine defaults"; exit 1; }
echo "the $(ls "$work/voices" | wc -l) factory voices are what their scripts make"
