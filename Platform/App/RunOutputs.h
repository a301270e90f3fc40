// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The files a run writes because its command line names them: --record,
// --record-script with the take's starting settings beside it, and
// --record-midi.
//
// Implements: refusing, at the start, an output that is a file the run
// reads or keeps (a resource, the settings file, a --settings source, the
// script it plays) or another output, whatever links lead there; opening
// each without blocking and without cutting it (only a regular file; the
// take's .data, which the user did not name, never through a symbolic
// link); cutting them only when the run begins, so that a run refused or
// failing before then leaves every file as it was and makes none.
// Leaves out: screenshots, which are written beside and renamed over (see
// beginReplacing), and whose names only the script gives.
#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"
#include "RegularFile.h"

class AudioRecorder;
class MIDIFileRecorder;
class TakeRecorder;

// What the run reads that its outputs must never replace, named as they
// were before a scratch folder stood in for the settings.
struct KeptFiles {
  std::string settings;              // the user's own (or --documents'), empty with no home
  std::string source;                // --settings FILE, if given
  std::string script;                // the script a headless run plays; empty: none, or standard input
  std::string tuningScl, tuningKbm;  // --tuning's files; empty: none
};

// What writing `target` would replace that the instrument or the user
// needs, as a message names it ("the settings file ..."); empty when nothing.
std::string protectedFileAt(const std::string& target, const KeptFiles& kept);

class RunOutputs {
 public:
  // --documents DIR, made now with every missing folder on its way: false
  // with the system's error (see ::makeFolder).
  bool makeFolder(const std::string& dir, Failure& failure);
  // Refuses what must not be written, then opens each output. 0, or the
  // exit status (having said why).
  int open(const CommandLine& line, const KeptFiles& kept);
  // The run begins: each output is cut and handed to its writer. 0, or the
  // exit status (having said why).
  int begin(AudioRecorder& recorder, TakeRecorder& take, MIDIFileRecorder& midi);

 private:
  // The folders made at the start, removed again (each when it is still
  // empty, the deepest first) by a run that ends there.
  struct MadeFolders {
    ~MadeFolders();
    std::vector<std::string> paths;  // the outermost first
  };
  MadeFolders folders_;               // before the files, which may lie in them and go first
  std::string record_, take_, midi_;  // the paths
  OutputFile recording_, takeFile_, takeData_, midiFile_;
};

// The run's end: the MIDI file cut at the recording's end, when there is
// one, then the recording closed, each failure said. Whether both closed whole.
bool closeRecorders(MIDIFileRecorder& midi, AudioRecorder& recorder);
