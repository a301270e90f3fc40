// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Touch-to-sound latency on the real audio device: from the wavPlay calls of
// a touch on the main thread to the moment the first non-zero frame is handed
// to SDL, or through JACK reaches the graph at out_left (a client of the
// bench's own listens there, so the conversion to the server's rate is in
// it), over many notes. Prints the median and the 95th percentile in ms and
// the device buffer SDL granted or the server's period, and the dropouts
// (pulls the queue could not fill, the server's xruns). Target: a median of
// 40 ms or less (the three queued 512-frame buffers account for up to 35 ms
// of it); with the low-latency queue (`low`, two 128-frame buffers, up to
// 5.8 ms), 15 ms or less on SDL and 10 ms or less through JACK at 48 000 Hz
// and a 128-frame period.
//
//   audio_latency_bench [low] [NOTES [FRAMES]]   (100 notes, a 256-frame device
//                                                 buffer unless given, 128 with
//                                                 low; SDL_AUDIODRIVER chooses)
//   audio_latency_bench jack [low] [NOTES]       (the running JACK server, at its period)
#include <SDL.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "RhythmEngine.h"
#include "AudioJack.h"
#include "AudioSDL.h"
#include "AudioSession.h"

namespace {

using Clock = std::chrono::steady_clock;

// On the audio thread: notes the time of the first block holding sound once armed.
struct FirstSound {
  std::atomic<bool> armed{false};
  std::atomic<int64_t> heardAt{0};  // steady-clock nanoseconds; 0 = not yet
  template <typename Sample>
  void look(const Sample* samples, size_t count) {
    if (!armed.load(std::memory_order_acquire)) return;
    for (size_t i = 0; i < count; ++i) {
      if (samples[i] != 0) {
        heardAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        armed.store(false, std::memory_order_relaxed);
        return;
      }
    }
  }
  static void take(void* self, const int16_t* frames, size_t count) {
    static_cast<FirstSound*>(self)->look(frames, 2 * count);
  }
};

// A JACK client of the bench's own with one input, fed from Zindle:out_left.
struct PortListener {
  jack_client_t* client = nullptr;
  jack_port_t* in = nullptr;
  FirstSound* probe = nullptr;
  static int process(jack_nframes_t frames, void* self) {
    auto* l = static_cast<PortListener*>(self);
    l->probe->look(static_cast<const float*>(jack_port_get_buffer(l->in, frames)), frames);
    return 0;
  }
  bool listen(const char* port, FirstSound& to) {
    probe = &to;
    client = jack_client_open("zindle-latency", JackNoStartServer, nullptr);
    if (!client) return false;
    in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    return in && jack_activate(client) == 0 && jack_connect(client, port, jack_port_name(in)) == 0;
  }
  ~PortListener() {
    if (client) jack_client_close(client);
  }
};

bool allVoicesOff() {
  for (int v = 0; v < kVoices; ++v)
    if (soundPlaying[v] != 0) return false;
  return true;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const bool jack = argc > 1 && std::strcmp(argv[1], "jack") == 0;
  if (jack) --argc, ++argv;
  const bool low = argc > 1 && std::strcmp(argv[1], "low") == 0;
  if (low) --argc, ++argv;
  int notes = argc > 1 ? std::atoi(argv[1]) : 100;
  if (notes < 1) notes = 100;
  const int usualFrames = low ? kLowLatencyDeviceFrames : kDefaultDeviceFrames;
  int frames = argc > 2 ? std::atoi(argv[2]) : usualFrames;
  if (frames < kMinDeviceFrames || frames > kMaxDeviceFrames) frames = usualFrames;
  JackClient client;  // outlives the device whose outputs it holds
  std::unique_ptr<AudioOutput> device;
  SDLAudioDevice* sdl = nullptr;
  JackAudioDevice* server = nullptr;
  if (jack)
    device.reset(server = new JackAudioDevice(client));
  else
    device.reset(sdl = new SDLAudioDevice("", frames));
  if (!device->open()) {
    std::fprintf(stderr, "zindle: no sound output: %s\n", device->reason().c_str());
    return 1;
  }
  FirstSound probe;
  PortListener listener;
  if (!jack) {
    device->setTap(FirstSound::take, &probe);
  } else if (!listener.listen("Zindle:out_left", probe)) {
    std::fprintf(stderr, "audio_latency_bench: cannot listen to Zindle:out_left\n");
    return 1;
  }
  AudioSetDevice(device.get());
  AudioSetLatency(low ? AudioLatency::Low : AudioLatency::Normal);
  AudioInit();
  AudioSessionInitialize(nullptr, nullptr, interruptionListenerCallback, nullptr);
  if (!sampleData[2]) {
    std::fprintf(stderr, "audio_latency_bench: sine.wav did not load\n");
    return 1;
  }

  // Pitches spread over the screen, so that notes start at different phases.
  std::vector<double> ms;
  int missed = 0;
  for (int n = 0; n < notes; ++n) {
    // Silence first: the release has ended and everything queued since is silent.
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!allVoicesOff() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(60 + n % 7));

    probe.heardAt.store(0);
    probe.armed.store(true, std::memory_order_release);
    float increment = 2.0f + float(n % 13);
    for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
    int64_t touchedAt = Clock::now().time_since_epoch().count();
    for (int v = 0; v < kVoices; ++v) wavPlay(v);

    deadline = Clock::now() + std::chrono::seconds(1);
    while (probe.heardAt.load(std::memory_order_acquire) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    int64_t heardAt = probe.heardAt.load(std::memory_order_acquire);
    if (heardAt == 0) {
      ++missed;
    } else {
      ms.push_back(double(heardAt - touchedAt) / 1e6);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stopSequencer();
  }
  AudioPause();

  if (jack)
    std::printf("JACK at %u Hz, period %u frames (%.1f ms)\n", server->serverRate(), server->period(),
                server->period() * 1000.0 / server->serverRate());
  else
    std::printf("driver %s, device buffer %d frames (%.1f ms)\n", SDL_GetCurrentAudioDriver(), sdl->grantedFrames(),
                sdl->grantedFrames() * 1000.0 / kAudioDeviceSampleRate);
  const int buffers = low ? kLowLatencyBuffers : kBuffers;
  std::printf("queue %d x %u frames (%.1f ms)\n", buffers, aqc.frameCount,
              buffers * aqc.frameCount * 1000.0 / kAudioDeviceSampleRate);
  std::printf("%llu pulls the queue could not fill", (unsigned long long)AudioQueueUnfilledPulls(aqc.queue));
  if (jack) std::printf(", %llu JACK xruns", (unsigned long long)client.xruns());
  std::printf("\n");
  if (ms.empty()) {
    std::printf("no note was heard (%d notes)\n", notes);
    return 1;
  }
  double median = percentile(ms, 0.5);
  const double target = !low ? 40.0 : jack ? 10.0 : 15.0;
  std::printf("touch to sound over %zu notes: median %.1f ms, p95 %.1f ms, min %.1f ms, max %.1f ms%s\n", ms.size(),
              median, percentile(ms, 0.95), *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), median <= target ? "" : "  (above the target)");
  if (missed) std::printf("%d notes not heard within a second\n", missed);
  device->close();
  return missed ? 1 : 0;
}
