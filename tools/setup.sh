#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Installs the system packages on Debian 12: `setup.sh run` what building
# and running the instrument needs, plain `setup.sh` that and everything the
# tests and the CI checks need too. Safe to run again: apt-get skips what is
# already there.
set -euo pipefail

run_packages=(
  build-essential g++ cmake pkg-config
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libpng-dev zlib1g-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev libsamplerate0-dev
  lv2-dev  # the LV2 plugin's headers
  dpf-source  # CLAP's headers, for the CLAP plugin
)
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  pulseaudio pulseaudio-utils sox xvfb xdotool imagemagick x11-utils jackd2 libxdamage-dev weston
  openbox  # a window manager for the window stage's maximised and fullscreen states
  appstream desktop-file-utils flatpak-builder lintian dpkg-dev man-db groff-base
  # The LV2 plugin's checks: lv2_validate (lv2-dev), sord_validate, a real
  # host's library and its lv2ls and lv2info, a real JACK host.
  sordi liblilv-dev lilv-utils jalv
  strace  # which system calls a run makes (no fsync into its throwaway folder)
  python3-mido  # the MIDI stages read --record-midi's files back with it
  # Keeps the machine busy for tools/take-stress.sh (run by hand).
  stress-ng
  # The aarch64 cross build, run under qemu-user (tools/ci/70-aarch64.sh):
  # the arm64 libraries come through multiarch, beside the amd64 ones, with
  # their loader (libc6) and aarch64-linux-gnu-pkg-config (pkgconf).
  g++-aarch64-linux-gnu qemu-user libc6:arm64 pkgconf:arm64
  libsdl2-dev:arm64 libgles-dev:arm64 libegl-dev:arm64 libegl-mesa0:arm64 libgl1-mesa-dri:arm64
  libpng-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 librtmidi-dev:arm64 libasound2-dev:arm64 libjack-jackd2-dev:arm64
  libsamplerate0-dev:arm64
  # The page, built with emscripten and tested in headless Chromium (tools/ci/80-web.sh).
  emscripten nodejs chromium
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/setup.sh [run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if [[ " ${missing[*]} " == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
