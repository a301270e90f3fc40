// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The two ways of running the application, behind one start-up: in a window
// with the real sound device, or headless on the offline device with a
// script. UIApplicationMain opens the run, loads the main interface and the
// recording, has the run play, and closes everything in reverse order.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "Script.h"
#include "UITouch.h"

class AudioDevice;
class AudioRecorder;
class MIDIFileRecorder;
struct KeptFiles;
class TakeRecorder;
class UIApplication;

constexpr int kExitBadInput = 2;
constexpr int kExitFailed = 1;
// A headless run stopped by a signal exits as shells expect: 128 + the signal.
constexpr int kExitSignalled = 128;

class ApplicationRun {
 public:
  virtual ~ApplicationRun() = default;
  // Opens what the run needs before the main interface: its input, the
  // display, the sound device. 0, or the exit status (having said why).
  virtual int open() = 0;
  // The device the audio queue plays through; nullptr: it plays nothing.
  virtual AudioDevice* device() = 0;
  // The queue's buffers (AudioSetLatency), once open: normal unless the run
  // is asked for others.
  virtual AudioLatency latency() const { return AudioLatency::Normal; }
  // Whether a player watches the picture as it is drawn (not only its
  // screenshots), and whether the words over it go in the picture itself.
  virtual bool watched() const { return false; }
  virtual bool wordsInPicture() const { return false; }
  // Launches the application (launchApplication) and runs it to its end;
  // `recorder`, `take` and `midi`, if any, are open, and `midi` is among the
  // application's MIDI out readers: the run drains it on the main thread.
  // Returns the exit status.
  virtual int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take, MIDIFileRecorder* midi) = 0;
  // After the main interface is gone.
  virtual void close() = 0;
};

std::unique_ptr<ApplicationRun> makeWindowRun(const CommandLine& line);
// --list-devices: the outputs a window run may play through, one a line on
// stdout: SDL's for --device, or with --audio jack the JACK playback ports.
// The exit status.
int listSoundOutputs(const CommandLine& line);
// `kept`: what its screenshots must not replace either; `voiceBytes`: a
// voice line's bytes.
std::unique_ptr<ApplicationRun> makeHeadlessRun(const CommandLine& line, const KeptFiles& kept, size_t voiceBytes);

// The launch both runs make: finished launching, the playing aids `aids`,
// then active; a take keeps the settings the launch read and the aids.
void launchApplication(UIApplication& application, TakeRecorder* take, const PlayingAids& aids);

// A touch as a script writes it (see touchScriptWords): a touch cancelled
// is written as lifted.
inline std::string scriptTouch(UITouchPhase phase, CGPoint point) {
  const ScriptAction action = phase == UITouchPhase::Began   ? ScriptAction::Down
                              : phase == UITouchPhase::Moved ? ScriptAction::Move
                                                             : ScriptAction::Up;
  return touchScriptWords(action, point.x, point.y);
}

// A text on stdout (--help, --version, --list-devices): 0, or the exit status.
int printOrFail(const std::string& text);

// Set by SIGINT, SIGTERM or SIGHUP (the handler does nothing else); a run
// ends as if its window were closed when it sees it.
extern volatile std::sig_atomic_t quitSignal;
