#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The plain build (warnings on) and every unit test.
set -euo pipefail
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZINDLE_CI_OPTIONS:-} >/dev/null
cmake --build build -j "$ZINDLE_JOBS"
ctest --test-dir build --output-on-failure -j "$ZINDLE_JOBS" -LE 'device|stress'
