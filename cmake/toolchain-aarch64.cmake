# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) against the arm64 libraries of a multiarch install
# (libsdl2-dev:arm64 and the rest; tools/setup.sh installs them). The tests and
# the programs run under qemu-user:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch: CMake looks in /usr/lib/aarch64-linux-gnu, never in the build
# machine's /usr/lib/x86_64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Reads the .pc files of the arm64 libraries, never the build machine's.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# How ctest and the test discovery run an arm64 program on this machine. No
# -L /usr/aarch64-linux-gnu: that loader would meet the multiarch libc.so.6
# (a later build of the same glibc) through ld.so.cache, and a mismatched
# loader and libc hang in the first pthread_create. The multiarch loader in
# /lib (libc6:arm64) belongs with the libraries we link.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
