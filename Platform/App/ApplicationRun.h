// The two ways of running the application, behind one start-up: in a window
// with the real sound device, or headless on the offline device with a
// script. UIApplicationMain opens the run, loads the main interface and the
// recording, has the run play, and closes everything in reverse order.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "CommandLine.h"

class AudioDevice;
class AudioRecorder;
class UIApplication;

constexpr int kExitBadInput = 2;
constexpr int kExitFailed = 1;

class ApplicationRun {
 public:
  virtual ~ApplicationRun() = default;
  // Opens what the run needs before the main interface: its input, the
  // display, the sound device. 0, or the exit status (having said why).
  virtual int open() = 0;
  // The device the audio queue plays through; nullptr: it plays nothing.
  virtual AudioDevice* device() = 0;
  // Launches the application and runs it to its end; `recorder`, if any, is
  // open. Returns the exit status.
  virtual int play(UIApplication& application, AudioRecorder* recorder) = 0;
  // After the main interface is gone.
  virtual void close() = 0;
};

std::unique_ptr<ApplicationRun> makeWindowRun(const CommandLine& line);
std::unique_ptr<ApplicationRun> makeHeadlessRun(const CommandLine& line);

// One line on stderr, "zindle: " first.
void say(const std::string& line);

// Set by SIGINT, SIGTERM or SIGHUP (the handler does nothing else); a run
// ends as if its window were closed when it sees it.
extern volatile std::sig_atomic_t quitSignal;
