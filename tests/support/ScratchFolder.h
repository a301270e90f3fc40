// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Scratch files of the tests and benchmarks, under the temporary folder the
// caller chose ($TMPDIR, as a packager's build or a shared machine sets it,
// else /tmp): never a fixed path, so two runs and two users never collide.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

// "<temporary folder>/zindle-<what>-XXXXXX", for mkstemp or mkdtemp.
inline std::string scratchPattern(const char* what) {
  return (std::filesystem::temp_directory_path() / (std::string("zindle-") + what + "-XXXXXX")).string();
}

// A new folder only this user can read; throws, naming it, when it cannot be made.
inline std::string makeScratchFolder(const char* what) {
  std::string path = scratchPattern(what);
  if (!mkdtemp(path.data())) throw std::system_error(errno, std::generic_category(), "cannot make " + path);
  return path;
}
