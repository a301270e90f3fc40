#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# What the web page costs in headless Chromium, run by hand (not part of CI),
# measured as tools/window-cost.sh measures the window: the share of one core
# that all of Chromium's processes use together in each state, the median of
# --repeats runs of --seconds after --settle (tools/web/cost.js says how).
# Builds the page first when it is missing or stale (ZINDLE_WEB_BUILD: its
# folder, default build-web in the source tree).
#
# States: blank (an empty page, for scale), title, idle, overlay, note, glide.
#
#   tools/web-cost.sh [--repeats N] [--seconds S] [--settle S] [--states "blank title ..."]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZINDLE_WEB_BUILD:-$root/build-web}
repeats=5 seconds=10 settle=3 states="blank title idle overlay note glide"
while [ $# -gt 0 ]; do
  case "$1" in
    --repeats) repeats=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --states) states=$2; shift 2 ;;
    *) echo "usage: $0 [--repeats N] [--seconds S] [--settle S] [--states LIST]" >&2; exit 2 ;;
  esac
done
source "$root/tools/web/site.sh"
echo "headless Chromium on SwiftShader, 360 x 640 at device scale 2; $repeats x $seconds s after $settle s; % of one core"
exec node "$root/tools/web/cost.js" "$build/site" "$repeats" "$seconds" "$settle" "$states"
