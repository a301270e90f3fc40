// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Web Audio device (see AudioWeb.h). The page's thread is the only one here:
// the worklet's messages arrive between the page's other events.
#include "AudioWeb.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "BrowserRunLoop.h"

namespace {

WebAudioDevice* playing = nullptr;  // the device the worklet's messages are for
std::vector<int32_t> traceRoom;     // where the worklet's trace is copied in

// The JavaScript below is not C++ to lay out.
// clang-format off
// Making an AudioContext takes the browser a good while (the audio service
// starts), so it is made once the first picture is on screen, or at once by
// the unlocking gesture if that comes first. The worklet's module and the
// engine's are fetched meanwhile; the engine's is compiled here and handed
// to the worklet whole. A browser that will not run the context at
// 44 100 Hz, or has no AudioWorklet, gives no sound, and the page is told so.
// false when the browser has no Web Audio at all.
EM_JS(bool, openContext, (int rate, bool low), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return false;
  var sound = Module.sound = {context: null, running: false, unlocked: false, batches: 0, applied: null,
                              stats: {quanta: 0, unfilled: 0}, tapping: false};
  Module.soundLatencies = [];
  var where = function(name) { return Module.locateFile ? Module.locateFile(name) : name; };
  var silent = function(why) { err('zindle: no sound output (' + why + '); running silent'); };

  var hear = function(event) {
    var said = event.data;
    if (said.trace) {
      var at = _zindleSoundTraceRoom(said.trace.length) >> 2;
      HEAP32.set(said.trace, at);
      _zindleSoundTraced(said.trace.length);
    }
    if (said.applied) {
      sound.applied = said.applied;
      _zindleSoundApplied(said.applied.batch, said.applied.frame);
    }
    if (said.sounded !== undefined) Module.soundLatencies.push(said.sounded);
    if (said.stats) sound.stats = said.stats;
    if (said.frames && Module.soundTap) Module.soundTap(said.frames, said.at);
  };

  var made = false;
  sound.make = function() {
    if (made) return;
    made = true;
    var context;
    try {
      context = new Context({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      return silent(e.message);
    }
    if (context.sampleRate != rate) {
      context.close();
      return silent('this browser does not play sound at 44 100 Hz');
    }
    if (!context.audioWorklet) {
      context.close();
      return silent('this browser has no AudioWorklet');
    }
    sound.context = context;
    if (!sound.running || !sound.unlocked) context.suspend();
    var engine = fetch(where('zindle-sound.wasm')).then(function(response) {
      if (!response.ok) throw new Error('zindle-sound.wasm: ' + response.status);
      return response.arrayBuffer();
    }).then(function(bytes) { return WebAssembly.compile(bytes); });
    Promise.all([engine, context.audioWorklet.addModule(where('sound-worklet.js'))]).then(function(done) {
      sound.engine = done[0];
      _zindleSoundBegin();
    }, function(e) {
      context.close();
      sound.context = null;
      silent(e.message);
    });
  };
  // The node, given the engine's module, the latency, every word and the waves.
  sound.begin = function(words, waves) {
    var node = new AudioWorkletNode(sound.context, 'zindle-sound', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: {engine: sound.engine, low: low, words: words, waves: waves, tap: !!Module.soundTap}});
    sound.tapping = !!Module.soundTap;
    node.port.onmessage = hear;
    node.connect(sound.context.destination);
    sound.node = node;
    if (sound.running && sound.unlocked) sound.context.resume();
  };
  Module.unlockSound = function() {
    sound.unlocked = true;
    sound.make();
    if (sound.running && sound.context) sound.context.resume();
  };
  requestAnimationFrame(function() { setTimeout(sound.make, 0); });
  return true;
});

EM_JS(void, setContextRunning, (bool running), {
  var sound = Module.sound;
  sound.running = running;
  if (!sound.context) return;
  if (!running) {
    sound.context.suspend();
  } else if (sound.unlocked) {
    sound.context.resume();
  }
});

EM_JS(void, addWave, (const int16_t* values, int count), {
  var sound = Module.sound;
  (sound.waves = sound.waves || []).push(count ? HEAP16.slice(values >> 1, (values >> 1) + count) : null);
});

EM_JS(void, beginNode, (const uint32_t* words, int count), {
  var sound = Module.sound;
  sound.begin(HEAPU32.slice(words >> 2, (words >> 2) + count), sound.waves || []);
  sound.waves = null;
});

// A touch-down since the last batch goes with it, as its time on the clock
// the worklet reads (Date's, in milliseconds), for the latency figure. The
// batch's number, 0 for none.
EM_JS(double, postWrites, (const uint32_t* words, int count, bool always), {
  var sound = Module.sound;
  if (!sound.node) return 0;
  var message = {};
  if (count || always) {
    message.words = HEAPU32.slice(words >> 2, (words >> 2) + count);
    message.batch = ++sound.batches;
  }
  var touch = Module.lastTouchDownAt;
  if (touch !== undefined && touch !== sound.touchSent) {
    sound.touchSent = touch;
    message.touchAt = performance.timeOrigin + touch;
  }
  if (!!Module.soundTap !== sound.tapping) message.tap = sound.tapping = !!Module.soundTap;
  if (Object.keys(message).length) sound.node.port.postMessage(message);
  return message.batch || 0;
});
// clang-format on

}  // namespace

bool WebAudioDevice::open(AudioLatency latency) {
  playing = this;
  if (!openContext(int(kAudioDeviceSampleRate), latency == AudioLatency::Low)) {
    reason_ = "this browser has no Web Audio";
    playing = nullptr;
    return false;
  }
  return true;
}

void WebAudioDevice::start(AudioQueueRef queue) {
  queue_ = queue;
  setContextRunning(true);
}

void WebAudioDevice::pause(AudioQueueRef queue) {
  queue_ = queue;
  setContextRunning(false);
}

void WebAudioDevice::begin() {
  const AudioQueueMirror* mirror = AudioQueueGetMirror(queue_);
  if (!mirror || begun_) return;
  begun_ = true;
  const std::vector<uint32_t> words = mirror->start();
  for (const std::vector<int16_t>& wave : mirror->waves()) addWave(wave.data(), int(wave.size()));
  beginNode(words.data(), int(words.size()));
}

uint64_t WebAudioDevice::sendWrites(bool always) {
  const AudioQueueMirror* mirror = begun_ ? AudioQueueGetMirror(queue_) : nullptr;
  if (!mirror) return 0;
  const std::vector<uint32_t> words = mirror->writes();
  return uint64_t(postWrites(words.data(), int(words.size()), always));
}

void WebAudioDevice::applied(uint64_t batch, uint64_t frame) {
  if (heard_) heard_(batch, frame);
}

// The trace may change what a frame shows, so a frame timer left sleeping
// may be due again.
void WebAudioDevice::showRendered(const int32_t* words, size_t count) {
  const AudioQueueMirror* mirror = AudioQueueGetMirror(queue_);
  if (mirror) mirror->rendered(words, count);
  rearmRunLoopTimeout();
}

extern "C" EMSCRIPTEN_KEEPALIVE void zindleSoundBegin() {
  if (playing) playing->begin();
}

// The worklet applied `batch`, to sound from `frame` (whole numbers, exact in a double).
extern "C" EMSCRIPTEN_KEEPALIVE void zindleSoundApplied(double batch, double frame) {
  if (playing) playing->applied(uint64_t(batch), uint64_t(frame));
}

extern "C" EMSCRIPTEN_KEEPALIVE int32_t* zindleSoundTraceRoom(int count) {
  traceRoom.assign(size_t(count), 0);
  return traceRoom.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void zindleSoundTraced(int count) {
  if (playing) playing->showRendered(traceRoom.data(), std::min(size_t(count), traceRoom.size()));
}
