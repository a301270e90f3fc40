#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then under clang's UndefinedBehaviorSanitizer, whose undefined group also
# checks float-to-integer conversions that overflow (GCC's does not): a NaN
# or huge value on its way to a pixel or a sample must go through a
# saturating conversion, and this build stops at any that does not.
source "$(dirname "$0")/harness.sh"
require clang++-14
build_preset sanitize
# The test preset runs Mesa's rasteriser on the calling thread
# (LP_NUM_THREADS=0), as the instrument asks of it anyway, and keeps no
# shader cache, whose writing thread a newly compiled shader starts:
# LeakSanitizer stops every thread at exit, and its tracer has crashed on
# the driver's own threads.
#
# The preset's ASan redzone of 32 bytes keeps LeakSanitizer's scan sane:
# for a library's dynamic TLS block that malloc placed 16 bytes past a page
# boundary, the sanitizer takes the 16 bytes before it for glibc 2.19's
# block header and reads ASan's own chunk header as a start and a size,
# then scans from near address 0 at exit ("Tracer caught signal 11"). Mesa
# loads libLLVM, whose TLS block is 24 bytes: with 16-byte redzones it shares
# a 48-byte size class, one chunk in 256 of which lands there (it did, for one
# folder's path length in four); with 32-byte redzones it is in the 64-byte
# class, whose blocks start 32 bytes past a multiple of 64, never there.
ctest --preset sanitize -j "$jobs"

build_preset float-cast
ctest --preset float-cast -j "$jobs"
