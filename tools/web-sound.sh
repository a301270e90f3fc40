#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The page's sound in headless Chromium, run by hand (not part of CI): the
# touch-to-sound latency through the worklet, median of --taps touches made
# in silence, and the quanta it could not fill in a glide of --seconds with
# the page drawing (tools/web/sound.js says how), with the page's
# --latency low or normal. Builds the page first when it is missing or stale
# (ZINDLE_WEB_BUILD: its folder, default build-web in the source tree).
#
#   tools/web-sound.sh [--latency low|normal] [--taps N] [--seconds S]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZINDLE_WEB_BUILD:-$root/build-web}
latency=low taps=30 seconds=120
while [ $# -gt 0 ]; do
  case "$1" in
    --latency) latency=$2; shift 2 ;;
    --taps) taps=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--latency low|normal] [--taps N] [--seconds S]" >&2; exit 2 ;;
  esac
done
case "$latency" in
  low | normal) ;;
  *) echo "$0: --latency is low or normal, not $latency" >&2; exit 2 ;;
esac
source "$root/tools/web/site.sh"
echo "headless Chromium on SwiftShader, 360 x 640 at device scale 2"
exec node "$root/tools/web/sound.js" "$build/site" "$latency" "$taps" "$seconds"
