#!/usr/bin/env bash
# Installs into a fresh prefix and runs the installed binary with no options
# and no ZINDLE_* variables: it must find its own resources beside it. To
# tell those apart from the source tree's, the second run finds its sine
# wave (the one voice the defaults let through) emptied, and so plays silence.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/zindle-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zindle share/zindle/Zindle.app/sine.wav share/zindle/Zindle.app/ZindleGrid.png \
  share/applications/zindle.desktop share/icons/hicolor/128x128/apps/zindle.png; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
grep -qx 'Exec=zindle' "$prefix/share/applications/zindle.desktop"
grep -qx 'Icon=zindle' "$prefix/share/applications/zindle.desktop"

printf 'at 100 down 160 240\nat 600 up 160 240\nend 800\n' >"$prefix/touch.txt"
mkdir -p "$prefix/home"
sounds() {  # recording: does it hold anything but silence?
  [ "$(tail -c +45 "$1" | tr -d '\0' | wc -c)" -gt 0 ]
}
play() {  # recording
  (cd "$prefix" && env -i HOME="$prefix/home" PATH=/usr/bin:/bin \
    "$prefix/bin/zindle" --headless touch.txt --record "$1")
}

play "$prefix/full.wav"
sounds "$prefix/full.wav" || { echo "FAIL: the installed instrument played nothing"; exit 1; }
[ "$(stat -c %s "$prefix/home/.local/share/zindle/data" 2>/dev/null || echo 0)" -eq 116 ] || { echo "FAIL: no 116-byte settings file in the default folder"; exit 1; }

: >"$prefix/share/zindle/Zindle.app/sine.wav"
play "$prefix/emptied.wav"
if sounds "$prefix/emptied.wav"; then
  echo "FAIL: the installed binary read its sounds from somewhere else than $prefix/share/zindle"
  exit 1
fi
echo "installed to $prefix: the binary finds its own resources"
