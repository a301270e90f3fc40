#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Each platform service and the instrument include headers by name only, so
# that a folder reaches just the services its build target links: an include
# that climbs out of its folder would get round that.
set -euo pipefail
cd "$(dirname "$0")/.."
if grep -rnE '#include "[^"]*(\.\./|/)' Platform Classes main.cpp; then
  echo "FAIL: the includes above name a path; include headers by name (the build gives each folder its services)"
  exit 1
fi
echo "every include names a header alone"
