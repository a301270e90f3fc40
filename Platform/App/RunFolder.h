// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// RunFolder: a folder of the run's own under $TMPDIR (else /tmp), for what
// it writes that nobody keeps.
//
// Implements: the folder made afresh ("zindle-<what>-XXXXXX"), held by a
// lock on its file "lock" while the run lives, and removed at the run's end.
// A run killed before its end leaves its folder with the lock released: the
// next run of the same user removes it (the lock, not the folder's age,
// tells a dead run from a long one).
// Leaves out: other users' folders.
#pragma once

#include <string>

class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder();

  // Removes the folders of `what` that dead runs left, then makes this
  // run's. false with `reason` (a full or unwritable temporary folder).
  bool make(const std::string& what, std::string& reason);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_ = -1;
};

// $TMPDIR, else /tmp.
std::string temporaryFolder();
