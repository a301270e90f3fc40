# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Every outside library, found once here so that each folder can link the
# imported targets by name.
# The browser build needs none: emscripten brings GL, EGL and SDL 1.2, and
# the page takes no MIDI.
if(NOT EMSCRIPTEN)
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
  pkg_check_modules(GLES1 REQUIRED IMPORTED_TARGET glesv1_cm)
  # MIDI in: RtMidi, and the two systems it is built on here (ALSA's own
  # library only to keep it quiet where it does not run); JACK carries the
  # sound too, converted to the server's rate by libsamplerate.
  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
  find_package(PNG REQUIRED)
  find_package(ZLIB REQUIRED)  # take links' raw deflate
  find_package(X11 QUIET)
  # The LV2 plugin: LV2's own headers, and lilv, a real host's
  # library, for its tests.
  if(ZINDLE_LV2)
    pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
    if(BUILD_TESTING)
      pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
    endif()
  endif()
  # The CLAP plugin: CLAP's C headers, as Debian's dpf-source ships them
  # (a trimmed set: a few extensions, no umbrella clap.h).
  if(ZINDLE_CLAP)
    find_path(CLAP_INCLUDE_DIR clap/entry.h PATHS /usr/share/dpf/distrho/src)
    if(NOT CLAP_INCLUDE_DIR)
      message(FATAL_ERROR "zindle: the CLAP plugin needs CLAP's headers (clap/entry.h), from Debian's dpf-source; "
                          "-DZINDLE_CLAP=OFF builds without it")
    endif()
    add_library(CLAP::headers INTERFACE IMPORTED)
    target_include_directories(CLAP::headers SYSTEM INTERFACE ${CLAP_INCLUDE_DIR})
  endif()
endif()

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZINDLE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
