// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// --record-midi: what the instrument sends as MIDI, written as a Standard
// MIDI File of type 0 (one track), at 22 050 ticks a quarter note and
// 500 000 us a quarter (120 bpm): one tick a frame at 44 100 Hz, so a
// message's tick is the frame it was stamped with, tick 0 the recording's
// first frame.
//
// A writer of our own: the format's part used here is a header, a tempo, the
// three-byte channel messages and an end, in some forty lines; Debian's MIDI
// file libraries bring players and sequencers we would not use.
//
// Implements: the file written as it goes, whole each time (the track's
// length and its end always in place), so that a run killed leaves a file
// that reads up to its last drain; the end cut at a frame (the recording's
// length), every note still on ended there.
// Leaves out: running status, other meta events, other file types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MIDIOut.h"

class MIDIFileRecorder {
 public:
  MIDIFileRecorder() = default;
  MIDIFileRecorder(const MIDIFileRecorder&) = delete;
  MIDIFileRecorder& operator=(const MIDIFileRecorder&) = delete;
  ~MIDIFileRecorder();

  // Writes into `fd`, open for writing at the start of an empty file, which
  // the recorder closes; `path` names it in messages. false on a write error.
  bool open(int fd, const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // What the instrument sends to the file: its reader is the main thread.
  MIDIOutQueue& queue() { return queue_; }

  // Main thread: the messages waiting written. false on a write error.
  bool drain();
  // The last of them, those at or after `endFrame` left out (negative: none),
  // every note still on ended at the end, and the file closed. false on a
  // write error.
  bool close(int64_t endFrame);

  const std::string& error() const { return error_; }

 private:
  void append(const TimedMIDI& message);
  bool writeFrom(size_t trackOffset);

  int fd_ = -1;
  std::string path_, error_;
  MIDIOutQueue queue_;
  std::vector<TimedMIDI> messages_;
  std::vector<size_t> offsets_;  // where each message's delta time starts in the track
  std::vector<uint8_t> track_;   // the track's events so far, without its end
  size_t written_ = 0;           // of track_, in the file
  int64_t lastFrame_ = 0;
};
