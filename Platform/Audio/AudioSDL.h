// Real audio device over SDL2 audio: plays the output queue through whatever
// driver SDL picks (PipeWire, PulseAudio, ALSA; SDL_AUDIODRIVER still chooses).
//
// Implements: opening the default output at 44 100 Hz, 16-bit stereo, with a
// device buffer of at most 256 frames so that the queue's own buffers are the
// only real latency; start and pause as pausing the device (the partly played
// queue buffer stays where it was); device loss, turned into an interruption
// of the audio session on the main thread, and reopening at the next start;
// a tap that sees every block handed to SDL (the recorder, the benchmarks).
// Leaves out: choosing among several devices, capture, other formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "AudioQueue.h"

union SDL_Event;

// Sees every block of frames handed to the device (interleaved left/right),
// on the audio thread: it must not allocate, lock or do I/O.
using AudioTap = void (*)(void* user, const int16_t* frames, size_t frameCount);

class SDLAudioDevice : public AudioDevice {
 public:
  SDLAudioDevice() = default;
  SDLAudioDevice(const SDLAudioDevice&) = delete;
  SDLAudioDevice& operator=(const SDLAudioDevice&) = delete;
  ~SDLAudioDevice() override;

  // Opens the output, paused. On false, reason() says why in a few words and
  // the instrument runs without sound: do not hand this device to the queue.
  bool open();
  void close();
  const std::string& reason() const { return reason_; }
  // The device buffer SDL granted, in frames (0 while closed).
  int grantedFrames() const { return grantedFrames_; }
  // SDL's id of the open output (0 while closed or lost), as in its events.
  uint32_t sdlDevice() const { return device_; }

  // Main thread. start reopens a device that was lost; if that fails it says
  // so once on stderr and the queue keeps what it holds for a later start.
  void start(AudioQueueRef queue) override;
  void pause(AudioQueueRef queue) override;

  // Main thread, for each SDL event. The loss of our output becomes the
  // beginning of an audio-session interruption. True if the event was ours.
  bool handleEvent(const SDL_Event& event);

  // Set on the main thread; takes effect from the next block.
  void setTap(AudioTap tap, void* user);

 private:
  static void fill(void* device, uint8_t* stream, int bytes);
  bool openDevice();

  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 while closed or lost
  bool subsystemUp_ = false;
  bool lossReported_ = false;
  int grantedFrames_ = 0;
  std::string reason_;
  // Read by the audio thread inside SDL's device lock, written under it.
  AudioQueueRef queue_ = nullptr;
  AudioTap tap_ = nullptr;
  void* tapUser_ = nullptr;
};
