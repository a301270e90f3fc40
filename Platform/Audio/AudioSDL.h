// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Real audio device over SDL2 audio: plays the output queue through whatever
// driver SDL picks (PipeWire, PulseAudio, ALSA; SDL_AUDIODRIVER still chooses).
//
// Implements: opening the default output, or one named, at 44 100 Hz, 16-bit
// stereo, with a chosen device buffer (256 frames by default, small enough
// that the queue's own buffers are the only real latency); listing the
// outputs; start as opening (if need be) and unpausing the device, pause as
// closing it, so that a paused instrument keeps no thread busy (the partly
// played queue buffer stays where it was); with no output to open, or the
// output lost while it plays, playing on a silent device in real time
// (AudioSilent.h), a loss said once, until a later start finds an output;
// from every start until the output pulls in time, the queue kept on the
// silent device's clock (an idle sound server may take a second to wake); a
// tap that sees every block handed to SDL or to the silent device (the
// recorder, the benchmarks).
// Leaves out: capture, other formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "AudioOutput.h"

// The names of SDL's outputs, for choosing one; false, with `reason`, when
// SDL's audio cannot start.
bool listOutputDevices(std::vector<std::string>& names, std::string& reason);

class SDLAudioDevice : public AudioOutput {
 public:
  // `name`: an output of listOutputDevices, empty for the default one;
  // `frames`: the device buffer to ask for.
  explicit SDLAudioDevice(std::string name = "", int frames = kDefaultDeviceFrames);
  SDLAudioDevice(const SDLAudioDevice&) = delete;
  SDLAudioDevice& operator=(const SDLAudioDevice&) = delete;
  ~SDLAudioDevice() override;

  // Opens the output, paused. On false, reason() says why in a few words;
  // handed to the queue all the same, the device then plays silently until
  // a start after the next finds an output.
  bool open() override;
  void close() override;
  const std::string& reason() const override { return reason_; }
  // The device buffer SDL granted, in frames (0 before an open and after a
  // loss; a pause keeps it for the next start).
  int grantedFrames() const { return grantedFrames_; }
  // SDL's id of the open output (0 while closed, paused or lost), as in its events.
  uint32_t sdlDevice() const { return device_; }

  // Whether there is an output (none before the first open, after a loss, or
  // while no start has found one again; a pause that closed it keeps it).
  bool hasOutput() const override { return device_ != 0 || resting_; }
  // Playing on the silent device, for want of an output (not while it
  // bridges the output's wake).
  bool isSilent() const { return silent_.isRunning() && !silent_.isBridging(); }

  // Main thread. start reopens a device that a pause closed or that was lost
  // (or never opened); if that fails it says so once on stderr and plays on
  // the silent device.
  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // Main thread, for each SDL event. On the loss of our output the queue
  // plays on on the silent device. True if the event was ours.
  bool handleEvent(const SDL_Event& event) override;

  // Set on the main thread; takes effect from the next block.
  void setTap(AudioTap tap, void* user) override;

 private:
  static void fill(void* device, uint8_t* stream, int bytes);
  bool openDevice();

  const std::string name_;
  const int askedFrames_;
  uint32_t device_ = 0;   // SDL_AudioDeviceID; 0 while closed or lost
  bool retry_ = true;     // false: the next start does not try to reopen
  bool resting_ = false;  // closed by a pause; the next start opens it again
  bool subsystemUp_ = false;
  bool lossReported_ = false;
  int grantedFrames_ = 0;
  std::string reason_;
  // Read by the audio thread inside SDL's device lock, written under it.
  AudioQueueRef queue_ = nullptr;
  AudioTap tap_ = nullptr;
  void* tapUser_ = nullptr;
  SilentAudioDevice silent_;
};
