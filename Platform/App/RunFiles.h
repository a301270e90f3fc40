// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The run's folders and its settings files: the resources and documents
// folders the command line chooses, a run's scratch copy of the settings
// (--settings, a headless run), and the old settings set aside
// (--default-settings).
#pragma once

#include <string>

#include "CommandLine.h"
#include "RunFolder.h"
#include "RunOutputs.h"

// Folders given on the command line must be usable, and the resources must
// be somewhere. 0, or the exit status (having said why).
int chooseFolders(const CommandLine& line, RunOutputs& outputs);

// --settings FILE, or a headless run without --documents: the run keeps its
// settings in a folder of its own that starts with a copy of FILE, or of the
// user's own settings file (none: the defaults), and goes at the end, so
// nothing is written back. `voiceBytes`: the settings file's size (a longer
// file's rest is never read).
class ScratchSettings {
 public:
  // 0, or the exit status (having said why).
  int make(const CommandLine& line, size_t voiceBytes);

 private:
  bool writeSettings(const std::string& bytes, std::string& reason) const;

  RunFolder folder_;
};

// --default-settings: the settings file there is moved aside, so that the
// launch finds none and saves the defaults in its place. It becomes
// data.bak, or data.bak.2, data.bak.3 ... when earlier ones are there: a
// backup is never replaced, whose voice may be the one to go back to.
bool setAsideSettings();
