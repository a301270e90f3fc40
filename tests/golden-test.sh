#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Renders the scripts in tests/golden/ headless and compares every output
# (recordings, screenshots, saved settings) with the checksums kept beside
# them, so that a change meant to change nothing observable is seen to
# change nothing. d-* replays a-notes from the settings b-overlay saved. On
# a difference it names the outputs that differ and keeps the renders.
#   golden-test.sh ZINDLE            check
#   golden-test.sh ZINDLE --update   write new checksums (after a change meant to change them)
set -euo pipefail
zindle=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
run=$(mktemp -d "${TMPDIR:-/tmp}/zindle-golden-XXXXXX")
trap 'rm -rf "$run"' EXIT

render() {  # name script [settings]
  mkdir -p "$run/docs-$1"
  [ -z "${3:-}" ] || cp "$3" "$run/docs-$1/data"
  (cd "$run" && "$zindle" --headless "$golden/$2.txt" --record "$1.wav" --documents "docs-$1" \
    --resources "$here/../Resources")
}
for s in a-notes b-overlay c-life e-guides f-tunings; do render "$s" "$s"; done
render d-replay a-notes "$run/docs-b-overlay/data"

(cd "$run" && sha256sum ./*.wav ./*.png ./docs-*/data) >"$run/sums"
if [ "${2:-}" = --update ]; then
  cp "$run/sums" "$golden/expected.sha256"
  exit 0
fi
if ! cmp -s "$golden/expected.sha256" "$run/sums"; then
  # What was rendered stays, to be looked at.
  trap - EXIT
  echo "FAIL: outputs differ from tests/golden/expected.sha256; the renders are kept in $run:"
  awk 'NR == FNR { expected[$2] = $1; next }
       { rendered[$2] = 1; if (!($2 in expected)) print "  new:     " $2; else if (expected[$2] != $1) print "  differs: " $2 }
       END { for (name in expected) if (!(name in rendered)) print "  missing: " name }' \
    "$golden/expected.sha256" "$run/sums"
  exit 1
fi
echo "golden outputs identical"
