#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The plain build (warnings on) and every unit test.
source "$(dirname "$0")/harness.sh"
build_preset plain
ctest --test-dir build --output-on-failure -j "$jobs" -LE 'device|stress'
