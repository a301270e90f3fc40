// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The scripted headless runner: plays a script's timed events into the whole
// application on one virtual clock, with the offline audio device, so that
// the same script gives the same sound and pictures on every run.
//
// Implements the clock exactly:
// - launch at T = 0 (AudioInit primes the queue's buffers, three or with
//   --latency low two, and starts it),
//   then the application becomes active;
// - while the queue runs the device plays 44.1 frames a millisecond, and
//   nothing while it is paused; P counts the frames played;
// - buffer k completes (AQBufferCallback refills it) when P reaches k times
//   the queue's buffer size;
// - an event at T comes before every completion at or after T and after
//   every completion before T; redraw ticks come at their own times, after
//   the events and completions of the same moment; a screenshot composes the
//   screen as it stands at its moment;
// - the recording holds what the device played, in order, whole buffers only;
//   or, when `end` gives its length in frames, exactly that many (a take's
//   live recording stopped within a buffer);
// - end T runs the termination sequence and closes the recording.
// A buffer that completes exactly at a moment of the script completes after
// that moment's events, so one that completes exactly at end T is not in
// the recording.
// Frames that no screenshot can see are not drawn. That changes no byte of
// any output only because every frame draws the whole screen afresh (the
// grid is opaque and covers it), so a frame shows just the state at its own
// tick and the next frame replaces it whole; where the grid is missing or
// not opaque, every frame is drawn. The view's redraw timer stays on the run
// loop and keeps its dates; the runner only asks the loop to leave out the
// action of a tick whose frame would be unseen.
// Leaves out: real time, the window, sound cards.
#pragma once

#include <csignal>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Script.h"

class UIApplication;
class OfflineAudioDevice;
class AudioRecorder;
class NSTimer;
class TakeRecorder;
class MIDIFileRecorder;

class HeadlessRunner {
 public:
  // The application's main interface must be loaded; it is not launched yet.
  // `recorder`, if any, must be open.
  HeadlessRunner(UIApplication& application, OfflineAudioDevice& device, AudioRecorder* recorder);

  // The whole script: launch, every command, finish. false if a screenshot
  // could not be written (said on stderr; the run goes on to its end).
  bool run(const Script& script);

  // The same in steps: run is launch, deliver for each command, then finish.
  void launch();
  void deliver(const Script& script, const ScriptCommand& command);
  void finish(int64_t endNs);

  // A set flag (SIGINT, SIGTERM) ends the run early, as if `end` came now;
  // so does a recording that can take no more (full, or a failed write).
  void setStopFlag(volatile std::sig_atomic_t* flag) { stop_ = flag; }
  void setScriptName(std::string name) { scriptName_ = std::move(name); }
  // Where the script's screenshots go (their names are relative to it).
  void setShotsFolder(std::string folder) { shotsFolder_ = std::move(folder); }
  // Draws every redraw tick, seen or not (to show that leaving them out changes nothing).
  void setDrawEveryFrame(bool all) { drawEveryFrame_ = all; }
  // Writes what the run plays into a take (open) as it is delivered.
  void setTake(TakeRecorder* take) { take_ = take; }
  // Writes what the application sends as MIDI (open, and among its readers)
  // as the buffers complete.
  void setMIDIFile(MIDIFileRecorder* midi) { midi_ = midi; }
  // The playing aids the launch turns on (the options'; none by default).
  void setStartingAids(const PlayingAids& aids) { startingAids_ = aids; }
  // The frames the recording is to hold; negative: what the run plays (run() sets the script's).
  void setRecordingLength(int64_t frames) { length_ = frames; }

  int64_t nowNs() const { return nowNs_; }
  uint64_t framesPlayed() const;
  uint64_t framesRecorded() const { return framesRecorded_; }
  uint64_t framesLeftOut() const { return framesLeftOut_; }
  bool stopped() const { return stopped_; }  // by the flag or the recording
  bool recordingEnded() const { return recordingEnded_; }

 private:
  bool stopRequested() const { return (stop_ && *stop_) || recordingEnded_; }
  void advanceTo(int64_t t);
  void playTo(uint64_t frames);
  bool leaveOut(const NSTimer& timer);
  bool mayBeSeen(double fireDate, double period) const;
  bool screenshotAhead() const;
  void act(const std::string& event, const std::function<bool()>& apply);
  void changeAids(const Script& script, const ScriptCommand& command);
  void lookAhead(const Script& script);
  void screenshot(const std::string& file, int line);
  void record(const int16_t* frames, size_t count);
  void keep(uint64_t frames);
  void completeRecording();

  UIApplication& application_;
  OfflineAudioDevice& device_;
  AudioRecorder* recorder_;
  TakeRecorder* take_ = nullptr;
  MIDIFileRecorder* midi_ = nullptr;
  PlayingAids startingAids_;

  uint32_t framesPerBuffer_ = 0;  // the queue's, known from the launch on
  int64_t nowNs_ = 0;             // the clock, after the events delivered so far
  int64_t runNs_ = 0;             // virtual time during which the queue has run, up to nowNs_
  uint64_t framesBefore_ = 0;     // what the device had played before the launch

  bool drawEveryFrame_ = false;
  bool wholeFrames_ = false;

  // Looking ahead in the script: from command k on, the first screenshot and
  // the first event that may restart the redraw timer (seconds; none: +inf).
  std::vector<double> nextScreenshot_;
  std::vector<double> nextTimerChange_;
  size_t nextCommand_ = 0;  // the command being delivered; past the end while finishing
  bool lookingAhead_ = false;

  std::vector<int16_t> pending_;  // the frames of the buffer now playing, not yet whole
  uint64_t framesRecorded_ = 0;
  int64_t length_ = -1;
  uint64_t framesLeftOut_ = 0;

  volatile std::sig_atomic_t* stop_ = nullptr;
  bool stopped_ = false;
  bool recordingEnded_ = false;
  bool failed_ = false;
  std::string scriptName_ = "script";
  std::string shotsFolder_ = ".";
};
