// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A take: a live performance written down as it is played, as a headless
// script that renders again to the same sound.
//
// Every event that acts on the instrument (a touch the window takes, a
// lifecycle event, an interruption, a key, a playing aid turned on or off, a
// voice loaded) is applied between two buffer callbacks of the output queue
// and written with a time on the instrument's own clock: just after the
// completion that came before the callback that first sees it, in the
// headless runner's units (the played frames at 44.1 a millisecond, plus the
// time spent paused), so the runner delivers it to the same callback. An event the audio thread kept from being applied
// between callbacks is marked with a comment as approximate. The file is
// written as it goes, in whole lines only, at every lifecycle event and at
// least once a second, and closed with `end T`: a take cut short by a kill
// or a crash holds everything up to its last second, and plays as a cut
// script. The settings the instrument started from lie beside it, in
// FILE.data. A take played with the low-latency queue says so first
// (`latency low`), since its times fall on that queue's buffer boundaries.
// Leaves out: screenshots (they change nothing that is heard).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AudioQueue.h"
#include "Failure.h"
#include "PlayingAids.h"

class TakeRecorder {
 public:
  TakeRecorder() = default;
  TakeRecorder(const TakeRecorder&) = delete;
  TakeRecorder& operator=(const TakeRecorder&) = delete;
  ~TakeRecorder();

  // Writes the take into `fd` and its starting settings into `dataFd`, both
  // open for writing at the start of an empty file, which the take closes;
  // `path` names the take in messages, its settings being `path`.data.
  // Without `dataFd` (-1) the take starts with its voice instead.
  void open(int fd, int dataFd, const std::string& path);
  // For a take begun while the instrument plays (the page's record button):
  // its clock starts at 0 here, the queue's callbacks so far left out.
  void startHere();
  // For a take whose events sound from frames named only later (the page's
  // sound worklet renders apart from the thread that applies them): each
  // event is held, with the mark of the batch of writes it goes out in,
  // until stampUpTo() names the frame that batch sounds from. The first
  // batch stamped is the one the take's clock starts from.
  void holdUntilStamped() { holding_ = true; }
  bool holding() const { return holding_; }
  // The held events not yet in a batch go out in the one marked `mark`.
  void seal(uint64_t mark);
  // The batches up to `mark` sound from `frame` (counted as the batches'
  // frames are): their events are written at that time on the take's clock.
  void stampUpTo(uint64_t mark, uint64_t frame);
  bool isOpen() const { return fd_ >= 0; }

  // Right after the launch: the settings file the launch read (or made), as
  // the take's starting settings. One that cannot be read (the launch left
  // it alone) is said, but fails nothing; a copy that cannot be written fails
  // the take.
  bool keepStartingSettings(const std::string& settingsFile, std::string& reason);
  // At the launch too: the playing aids the take starts with, as lines at
  // 0 (none for what a headless run starts with anyway).
  void keepStartingAids(const PlayingAids& aids);
  // A take without starting settings: the voice it starts from, at 0.
  void keepStartingVoice(const std::vector<unsigned char>& voice);

  // Applies one event; `act` returns whether the instrument took it, and a
  // taken one is written as "at T <event>".
  void apply(const std::string& event, const std::function<bool()>& act);
  // The same with the event's words known only once it is applied (a key
  // that changed the voice writes the voice it changed to); empty words:
  // nothing to write.
  void apply(const std::function<std::string()>& event, const std::function<bool()>& act);

  // Closes the take with `end T`, and the frames of the live recording when
  // there is one (`recordedFrames` >= 0), so that the replay's recording
  // stops at the same frame. `coverPlaying`: the end lies past the buffer now
  // playing (a live device has played part of it), else just after the last
  // completed one. false on a write error.
  bool finish(bool coverPlaying, int64_t recordedFrames);
  // A held take closed at `frame` (see holdUntilStamped), every batch stamped.
  bool finishAt(uint64_t frame);

  // Writes the lines taken a second or more ago, for a loop that may wait
  // that long between events.
  void flushDue();

  const std::string& error() const { return error_; }
  // A write failed: the take, or its starting settings (said at the time).
  bool failed() const { return failed_; }
  uint64_t approximateEvents() const { return approximate_; }

 private:
  int64_t nowNs();
  void runUntil(uint64_t frames);
  void writeEvent(const std::string& event, int64_t pausedNs, bool lifecycle);
  bool writeEnd(int64_t recordedFrames);
  void write(const std::string& line, bool flush);
  void flush();

  int fd_ = -1;
  int dataFd_ = -1;  // until the starting settings are in it
  std::string path_;
  std::string error_;
  std::string pending_;    // whole lines not yet written
  int64_t flushedAt_ = 0;  // real time of the last write, in ns
  Failure writeFailure_;   // the first failed write's (error 0: none yet)
  bool failed_ = false;
  // The headless runner's clock as it will stand at each event.
  int64_t runNs_ = 0;     // time the queue has run
  int64_t pausedNs_ = 0;  // time it has stood paused
  bool paused_ = false;   // the queue stood paused after the last event
  int64_t pausedSince_ = 0;
  uint64_t callbacksBefore_ = 0;  // the queue's callbacks before the take began
  uint64_t approximate_ = 0;
  // A held take's events, oldest first; a mark of 0: not yet in a batch.
  struct HeldEvent {
    uint64_t mark;
    int64_t pausedNs;
    std::string event;
    bool lifecycle;
  };
  bool holding_ = false;
  bool started_ = false;  // a held take's first batch stamped
  uint64_t startFrame_ = 0;
  std::deque<HeldEvent> held_;
};
