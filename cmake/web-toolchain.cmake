# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The browser build with Debian's emscripten:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/web-toolchain.cmake
# emscripten compiles its system libraries into a cache the first time they
# are linked (minutes). Debian's configuration freezes the cache in
# /usr/share/emscripten, so this build keeps its own in the build tree,
# through a copy of that configuration without the freeze. Its JS optimizer
# finds Debian's acorn only through NODE_PATH. Every compile and link gets
# both through a launcher, so that `cmake --build` needs no environment.
set(zindleEmscripten /usr/share/emscripten)
set(zindleEmHome ${CMAKE_BINARY_DIR}/emscripten)
if(NOT EXISTS ${zindleEmHome}/config)
  file(READ ${zindleEmscripten}/.emscripten debianConfig)
  string(REGEX REPLACE "\nFROZEN_CACHE[^\n]*" "" ownConfig "${debianConfig}")
  file(WRITE ${zindleEmHome}/config "${ownConfig}\nCACHE = '${zindleEmHome}/cache'\n")
endif()
set(ENV{EM_CONFIG} ${zindleEmHome}/config)
set(ENV{NODE_PATH} /usr/share/nodejs)
set(zindleEmLauncher ${CMAKE_COMMAND} -E env EM_CONFIG=${zindleEmHome}/config NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${zindleEmLauncher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${zindleEmLauncher})
set(CMAKE_C_LINKER_LAUNCHER ${zindleEmLauncher})
set(CMAKE_CXX_LINKER_LAUNCHER ${zindleEmLauncher})

# Optimised (-O3, compiling and linking), without debug information, which
# would triple the download.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")

include(${zindleEmscripten}/cmake/Modules/Platform/Emscripten.cmake)
