#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Every C++ file laid out as .clang-format says, then the plain build
# (warnings as errors) and every unit test, and the README's Release build,
# which must print no warning either.
source "$(dirname "$0")/harness.sh"
require git clang-format-14
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror ||
  fail "these files are not laid out as .clang-format says: run clang-format-14 -i on them"
build_preset plain
ctest --preset plain -j "$jobs"
build_preset release
