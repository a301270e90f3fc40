#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# tests/web/render-test.sh ZINDLE
# The headless runner compiled for the browser (tools/web-render.sh) against
# the native one (ZINDLE --headless): for each script and settings file the
# recording and the saved settings must be byte for byte the same, and each
# screenshot the same size with at most 0.1% of its pixels differing by more
# than 1% of full scale (the two GL rasterisers may round differently).
# Scripts that take no screenshot render too, and a page that fails (a
# test hook makes the run throw, or hang) ends the render at once with one
# line and status 1.
set -euo pipefail
zindle=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-web-render-XXXXXX")
trap 'rm -rf "$run"' EXIT

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# name script [settings kind]
check() {
  local name=$1 script=$2 kind=${3:-} before=$failures
  for side in native web; do
    mkdir -p "$run/$side/$name/docs"
    [ -z "$kind" ] || node "$here/settings.js" "$kind" "$run/$side/$name/docs/data"
  done
  (cd "$run/native/$name" && "$zindle" --headless "$script" --record take.wav --documents docs \
    --resources "$root/Resources") || fail "$name: the native run failed"
  (cd "$run/web/$name" && "$root/tools/web-render.sh" "$script" take.wav docs 2>"$run/web/$name.log") ||
    { cat "$run/web/$name.log"; fail "$name: the web run failed"; }
  cmp -s "$run/native/$name/take.wav" "$run/web/$name/take.wav" || fail "$name: the recordings differ"
  cmp -s "$run/native/$name/docs/data" "$run/web/$name/docs/data" || fail "$name: the saved settings differ"
  local shots=0
  for png in "$run/native/$name"/*.png; do
    [ -e "$png" ] || continue
    local other=$run/web/$name/$(basename "$png")
    shots=$((shots + 1))
    if [ ! -f "$other" ]; then
      fail "$name: no $(basename "$png") from the web run"
    elif [ "$(identify -format %wx%h "$png")" != "$(identify -format %wx%h "$other")" ]; then
      fail "$name: $(basename "$png") has another size"
    else
      local off
      off=$(compare -metric AE -fuzz 1% "$png" "$other" null: 2>&1 || true)
      [ "$off" -le $((320 * 480 / 1000)) ] 2>/dev/null || fail "$name: $(basename "$png"): $off pixels differ"
    fi
  done
  [ "$failures" -ne "$before" ] ||
    echo "ok   $name: recording and settings identical, $shots screenshots alike ($(stat -c %s "$run/web/$name/take.wav") bytes of WAV)"
}

check a-notes "$root/tests/golden/a-notes.txt"
check b-overlay "$root/tests/golden/b-overlay.txt"
check c-life "$root/tests/golden/c-life.txt"
check glide "$here/scripts/glide.txt" full
check glide-short "$here/scripts/glide.txt" short
check glide-damaged "$here/scripts/glide.txt" damaged
# The same performances with no screenshot: no picture is ever looked at.
for name in a-notes b-overlay; do
  grep -v ' screenshot ' "$root/tests/golden/$name.txt" >"$run/$name-sound.txt"
  check "$name-sound" "$run/$name-sound.txt"
done

# A page that fails: one line saying why, status 1, within the time limit.
for hook in throw hang; do
  start=$SECONDS status=0
  (cd "$run" && ZINDLE_WEB_RENDER_HOOK=$hook "$root/tools/web-render.sh" a-notes-sound.txt hook.wav docs-hook \
    2>"hook-$hook.err") || status=$?
  said=$(grep -v '^\[' "$run/hook-$hook.err" | grep -v '^--' || true)
  if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$said")" -ne 1 ] || [ $((SECONDS - start)) -gt 40 ]; then
    fail "a page that fails ($hook): status $status after $((SECONDS - start)) s, said '$said'"
  else
    echo "ok   a page that fails ($hook): status 1 after $((SECONDS - start)) s: $said"
  fi
done

# A script with a mistake: the same message and status from both.
printf 'at 10 down 160 240\nat 5 up 160 240\nend 100\n' >"$run/bad.txt"
native_status=0 web_status=0
(cd "$run" && "$zindle" --headless bad.txt --record bad.wav --documents docs-bad 2>native.err) || native_status=$?
(cd "$run" && "$root/tools/web-render.sh" bad.txt bad.wav docs-bad 2>web.err) || web_status=$?
if [ "$native_status" != "$web_status" ] || ! diff -q "$run/native.err" <(grep '^zindle: ' "$run/web.err") >/dev/null; then
  fail "a bad script: native said ($native_status) '$(cat "$run/native.err")', the web run ($web_status) '$(cat "$run/web.err")'"
else
  echo "ok   a bad script: the same message and exit status $web_status"
fi

# Without DOCUMENTS_DIR both start from the user's own voice and write
# nothing back: the same sound, and the user's folders as they were.
home=$run/home
mkdir -p "$home/.config/zindle"
node "$here/settings.js" full "$home/.config/zindle/data"
cp "$home/.config/zindle/data" "$run/voice"
mkdir -p "$run/native/own" "$run/web/own"
(cd "$run/native/own" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u ZINDLE_DOCUMENTS HOME="$home" \
  "$zindle" --headless "$root/tests/golden/b-overlay.txt" --record take.wav --resources "$root/Resources" 2>/dev/null) ||
  fail "own voice: the native run failed"
(cd "$run/web/own" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u ZINDLE_DOCUMENTS HOME="$home" \
  "$root/tools/web-render.sh" "$root/tests/golden/b-overlay.txt" take.wav 2>"$run/web/own.log") ||
  { cat "$run/web/own.log"; fail "own voice: the web run failed"; }
if ! cmp -s "$run/native/own/take.wav" "$run/web/own/take.wav"; then
  fail "own voice: the recordings differ"
elif ! cmp -s "$home/.config/zindle/data" "$run/voice" || [ -e "$home/.local/share/zindle" ]; then
  fail "own voice: the web run wrote into the user's folders"
else
  echo "ok   own voice: the same recording from the user's settings, and nothing written back"
fi

[ "$failures" -eq 0 ]
