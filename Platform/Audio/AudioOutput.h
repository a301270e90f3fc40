// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A real sound output as a window run uses it: SDL's device or JACK's, each
// falling back on the silent device (AudioSilent.h) while it has no output.
// The run chooses one at start-up and asks nothing more about which it has.
#pragma once

#include <string>

#include "AudioQueue.h"
#include "AudioSilent.h"

union SDL_Event;

class AudioOutput : public AudioDevice {
 public:
  // Opens the output, paused. On false, reason() says why in a few words;
  // handed to the queue all the same, the device then plays silently until
  // a later start finds an output.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual const std::string& reason() const = 0;
  // Whether there is an output now (the window's title says when not).
  virtual bool hasOutput() const = 0;
  // Main thread, for each SDL event: what the output's loss brings. True if
  // the event was the device's.
  virtual bool handleEvent(const SDL_Event& event) = 0;
  // Sees every block of the queue's own 44 100 Hz frames the device takes
  // (the recorder, the benchmarks). Set on the main thread; takes effect
  // from the next block.
  virtual void setTap(AudioTap tap, void* user) = 0;
};
