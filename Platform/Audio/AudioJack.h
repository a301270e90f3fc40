// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Real audio device over JACK: the instrument in a studio's patchbay, two
// outputs, out_left and out_right, on the instrument's JACK client "Zindle"
// (JackClient.h), which the MIDI input's port may share.
//
// Implements: the outputs on the client, opened on a running server (never
// starting one), connected to the system's playback ports unless asked not
// to; start and pause as pulling the queue or writing silence (the client
// stays active while paused, as JACK clients do, and keeps the MIDI port
// with it); the client's period pulling the queue as SDL's fill does (the
// queue's 512-frame buffers handed out in whatever period the server runs),
// through libsamplerate from 44 100 Hz to the server's rate when they
// differ; a tap that sees the queue's own frames before any conversion; a
// lost server (the client tells of it) turned into the silent device at
// once, said once, and the client opened again at the next start; listing
// the playback ports.
// Leaves out: a server that changes its rate while we run (the outputs go on
// at the rate they opened at), capture, more channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "JackClient.h"

typedef struct _jack_port jack_port_t;
typedef struct SRC_STATE_tag SRC_STATE;

// The JACK server's playback ports, for the outputs to go to; false, with
// `reason`, when no server is running.
bool listJackPlaybackPorts(std::vector<std::string>& names, std::string& reason);

class JackAudioDevice : public AudioOutput, private JackPart {
 public:
  // The outputs go on `client`; `connect`: to the first two playback ports
  // once open.
  explicit JackAudioDevice(JackClient& client, bool connect = true);
  JackAudioDevice(const JackAudioDevice&) = delete;
  JackAudioDevice& operator=(const JackAudioDevice&) = delete;
  ~JackAudioDevice() override;

  bool open() override;
  void close() override;
  const std::string& reason() const override { return reason_; }
  bool hasOutput() const override { return left_ != nullptr; }

  // Main thread. start opens the client again after a loss (or a failed
  // open); with no server it says so once on stderr and plays on the silent
  // device. pause returns once JACK's thread is out of the queue.
  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // The server's going away comes from the client (lost): the queue goes
  // on on the silent device.
  bool handleEvent(const SDL_Event&) override { return false; }
  void setTap(AudioTap tap, void* user) override;

  // The server's rate and period, once open (0 before).
  uint32_t serverRate() const { return rate_; }
  uint32_t period() const;

 private:
  bool attach(jack_client_t* client, std::string& reason) override;
  void connect(jack_client_t* client) override;
  void detach(jack_client_t* client) override;
  void lost() override;
  void process(uint32_t frames) override;
  static long feed(void* self, float** data);
  void render(float* left, float* right, uint32_t frames);
  void pullFrames(uint32_t frames);
  // Keeps JACK's thread out of the queue and the tap (it writes silence
  // meanwhile) until release, so that the main thread may change them.
  void hold();
  void release();

  JackClient& client_;
  const bool connect_;
  jack_port_t* left_ = nullptr;  // with right_, while the outputs are on the client
  jack_port_t* right_ = nullptr;
  SRC_STATE* converter_ = nullptr;  // only when the server's rate is not 44 100 Hz
  double ratio_ = 1.0;              // the server's frames for each of ours
  uint32_t rate_ = 0;
  bool retry_ = true;  // false: the next start does not try to reopen
  bool lossReported_ = false;
  std::string reason_;

  // Written on the main thread only while JACK's thread is held out.
  bool playing_ = false;  // the callback pulls the queue
  AudioQueueRef queue_ = nullptr;
  AudioTap tap_ = nullptr;
  void* tapUser_ = nullptr;
  std::atomic<bool> held_{false};
  std::atomic<bool> busy_{false};  // the period is running
  // The queue's frames as pulled, and as floats for the converter or the
  // ports: a fixed chunk, so that no period size needs an allocation.
  static constexpr uint32_t kChunkFrames = 128;
  int16_t pulled_[kChunkFrames * 2]{};
  float floats_[kChunkFrames * 2]{};
  float converted_[kChunkFrames * 2]{};
  SilentAudioDevice silent_;
};
