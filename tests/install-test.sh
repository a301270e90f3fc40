#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Installs into a fresh prefix, checks that everything a desktop reads is
# there under the application ID, and runs the installed binary with no
# options and no ZINDLE_* variables: it must find its own resources beside it. To
# tell those apart from the source tree's, the second run finds its sine
# wave (the one voice the defaults let through) emptied, and so plays silence.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zindle-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
# The application ID is the desktop entry's name; the icons and the metainfo carry it too.
entries=("$prefix"/share/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || { echo "FAIL: not one desktop entry: ${entries[*]}"; exit 1; }
id=$(basename "${entries[0]}" .desktop)
for f in bin/zindle share/zindle/Zindle.app/sine.wav share/zindle/Zindle.app/ZindleGrid.png \
  share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg share/man/man1/zindle.1 \
  share/doc/zindle/README.md share/doc/zindle/LICENSE share/doc/zindle/NEWS.md; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
for size in 16 32 48 64 128 256; do
  icon=share/icons/hicolor/${size}x$size/apps/$id.png
  [ -f "$prefix/$icon" ] || { echo "FAIL: $icon was not installed"; exit 1; }
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  [ "$(od -An -tx1 -j16 -N8 "$prefix/$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    { echo "FAIL: $icon is not $size x $size"; exit 1; }
done
holds() {  # grep-flags file text...: every text is in the file, else says which is not
  local flags=$1 file=$2
  shift 2
  for text; do grep -q "$flags" -- "$text" "$file" || { echo "FAIL: ${file#"$prefix"/} has no '$text'"; exit 1; }; done
}
holds -xF "${entries[0]}" 'Exec=zindle' "Icon=$id" "StartupWMClass=$id"
holds -F "$prefix/share/metainfo/$id.metainfo.xml" "<id>$id</id>" \
  "<launchable type=\"desktop-id\">$id.desktop</launchable>" '<binary>zindle</binary>'

printf 'at 100 down 160 240\nat 600 up 160 240\nend 800\n' >"$prefix/touch.txt"
mkdir -p "$prefix/home"
sounds() {  # recording: does it hold anything but silence?
  [ "$(tail -c +45 "$1" | tr -d '\0' | wc -c)" -gt 0 ]
}
play() {  # recording
  (cd "$prefix" && env -i HOME="$prefix/home" PATH=/usr/bin:/bin TMPDIR="${TMPDIR:-/tmp}" \
    "$prefix/bin/zindle" --headless touch.txt --record "$1")
}

# The user's own settings, in the default folder, are read but never written
# by a headless run: a file longer than 116 bytes would be cut back by a save.
(cd "$prefix" && env -i HOME="$prefix/home" PATH=/usr/bin:/bin TMPDIR="${TMPDIR:-/tmp}" \
  "$prefix/bin/zindle" --headless touch.txt --documents "$prefix/made" 2>/dev/null)
saved=$prefix/home/.config/zindle/data
mkdir -p "$(dirname "$saved")"
{ cat "$prefix/made/data"; printf 'tail'; } >"$saved"
cp -p "$saved" "$prefix/saved-before"
play "$prefix/full.wav"
sounds "$prefix/full.wav" || { echo "FAIL: the installed instrument played nothing"; exit 1; }
cmp -s "$saved" "$prefix/saved-before" || { echo "FAIL: a headless run changed the user's settings file"; exit 1; }
[ "$(stat -c %Y "$saved")" = "$(stat -c %Y "$prefix/saved-before")" ] ||
  { echo "FAIL: a headless run rewrote the user's settings file"; exit 1; }

: >"$prefix/share/zindle/Zindle.app/sine.wav"
play "$prefix/emptied.wav"
if sounds "$prefix/emptied.wav"; then
  echo "FAIL: the installed binary read its sounds from somewhere else than $prefix/share/zindle"
  exit 1
fi
echo "installed to $prefix: the binary finds its own resources"
