# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Sourced by the page's measuring tools, with $root the tree and $build the
# web build's folder: the tools they need, and the site built there (the
# folder configured for the browser the first time).
for tool in em++ chromium node; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-toolchain.cmake" >&2
fi
cmake --build "$build" -j"${ZINDLE_JOBS:-8}" >&2
