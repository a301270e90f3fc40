// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// SDL2 audio device (see AudioSDL.h). SDL's audio thread calls fill() for
// every block it needs; fill() only copies queued sound out of the queue, and
// the queue's callback renders the next buffer right there. SDL holds its
// device lock around each fill(), and start, pause and setTap take the same
// lock, so the members fill() reads need no atomics of their own.
#include "AudioSDL.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QuotedWord.h"

namespace {

constexpr int kSampleRate = int(kAudioDeviceSampleRate);
constexpr int kChannels = 2;
constexpr size_t kBytesPerFrame = 4;

// ALSA's library prints its own failures on stderr (eight lines on a machine
// without a sound card) where we say the one reason ourselves. SDL loads the
// same library later and so gets it with this quiet handler.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
  using SetHandler = int (*)(decltype(&ignoreAlsaError));
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(ignoreAlsaError);
}

// What the sound server shows for us: "Zindle", a stream named for what it
// carries, the desktop icon, and the role of a program that makes music (the
// usual policies cork or duck the music and video roles when a call comes,
// and leave a performance alone). Set before the subsystem starts: the
// PulseAudio driver names its client as it connects, and libpulse reads its
// PULSE_PROP_* variables then. SDL's PulseAudio driver passes no role (its
// PipeWire driver reads the hint), so the role goes to libpulse as well; the
// server gives the client's properties to each of its streams. Hints and
// variables alike yield to what the environment already says.
constexpr const char* kStreamRole = "production";

void nameStream() {
  SDL_SetHint(SDL_HINT_APP_NAME, "Zindle");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Voice");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kStreamRole);
  setenv("PULSE_PROP_media.role", kStreamRole, 0);
  setenv("PULSE_PROP_application.icon_name", ZINDLE_APP_ID, 0);
}

}  // namespace

bool listOutputDevices(std::vector<std::string>& names, std::string& reason) {
  nameStream();
  quietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  names.clear();
  for (int i = 0, n = SDL_GetNumAudioDevices(0); i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

SDLAudioDevice::SDLAudioDevice(std::string name, int frames)
    : name_(std::move(name)), askedFrames_(frames), silent_(frames) {}

SDLAudioDevice::~SDLAudioDevice() { close(); }

bool SDLAudioDevice::open() {
  if (device_) return true;
  nameStream();
  if (!subsystemUp_) {
    quietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason_ = SDL_GetError();
      lossReported_ = true;  // the caller says why
      retry_ = false;        // and not again at once, at the launch's start
      return false;
    }
    subsystemUp_ = true;
  }
  if (openDevice()) return true;
  lossReported_ = true;
  retry_ = false;
  return false;
}

bool SDLAudioDevice::openDevice() {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = Uint16(askedFrames_);
  want.callback = fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL converts to whatever rate and format the hardware has; only the
  // buffer size may differ from what we ask, so that we learn the real one.
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0) {
    const char* why = SDL_GetError();
    reason_ = why && *why ? why : "SDL found no audio output device";
    if (!name_.empty()) reason_ = "cannot open " + quotedWord(name_) + ": " + reason_ + "; --list-devices lists them";
    return false;
  }
  device_ = id;
  grantedFrames_ = have.samples;
  lossReported_ = false;
  reason_.clear();
  return true;
}

void SDLAudioDevice::close() {
  silent_.pause(queue_);
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  resting_ = false;
  grantedFrames_ = 0;
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemUp_ = false;
}

void SDLAudioDevice::start(AudioQueueRef queue) {
  // A device that went away before its removal event was handled.
  if (device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  const bool reported = lossReported_;
  bool opened = device_ != 0;
  if (!opened && (retry_ || resting_)) opened = open();
  retry_ = true;
  resting_ = false;
  if (silent_.standIn(queue, opened, reported, reason_)) {
    lossReported_ = true;
    return;
  }
  SDL_LockAudioDevice(device_);
  queue_ = queue;
  SDL_UnlockAudioDevice(device_);
  silent_.bridge(queue);
  SDL_PauseAudioDevice(device_, 0);
}

void SDLAudioDevice::pause(AudioQueueRef) {
  silent_.pause(queue_);
  // Closed, not paused: SDL keeps a paused device's thread awake writing
  // silence, a closed one costs nothing, and the next start opens it again.
  // Closing returns once the audio thread is out of fill(): the queue's
  // partly played buffer keeps its place.
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  resting_ = true;
}

// The output lost (unplugged, or its sound server gone) is no interruption:
// the performance goes on, heard or not, and the recording with it. SDL's
// thread would go on calling fill() for a lost device, but on a delay of
// whole milliseconds, faster than the sound it takes; closing it ends that
// thread, and the silent device plays on in time.
bool SDLAudioDevice::handleEvent(const SDL_Event& event) {
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture) return false;
  if (device_ == 0 || event.adevice.which != device_) return false;
  // An open device is playing once a start has handed it the queue (a pause closes it).
  const bool playing = queue_ != nullptr;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  grantedFrames_ = 0;
  reason_ = "the sound output has gone away";
  lossReported_ = true;
  silent_.takeOver(queue_, playing, reason_);
  return true;
}

void SDLAudioDevice::setTap(AudioTap tap, void* user) {
  if (device_) SDL_LockAudioDevice(device_);
  tap_ = tap;
  tapUser_ = user;
  if (device_) SDL_UnlockAudioDevice(device_);
  silent_.setTap(tap, user);
}

// SDL's audio thread: no allocation, no lock of ours, no I/O.
void SDLAudioDevice::fill(void* device, uint8_t* stream, int bytes) {
  auto* self = static_cast<SDLAudioDevice*>(device);
  size_t n = bytes > 0 ? size_t(bytes) : 0;
  if (self->queue_ && self->silent_.isBridging()) {
    self->silent_.pullForDevice(self->queue_, reinterpret_cast<int16_t*>(stream), n / kBytesPerFrame);
    return;
  }
  if (self->queue_) {
    AudioQueuePull(self->queue_, stream, n);
  } else {
    std::memset(stream, 0, n);
  }
  if (self->tap_) self->tap_(self->tapUser_, reinterpret_cast<const int16_t*>(stream), n / kBytesPerFrame);
}
