// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Web Audio device (see AudioWeb.h). The page's thread is the only one: the
// node's callback runs between the page's other events, so start, pause and
// pull never overlap.
#include "AudioWeb.h"

#include <emscripten.h>

#include <algorithm>

#include "BrowserRunLoop.h"

namespace {

WebAudioDevice* playing = nullptr;  // the device the node pulls from

constexpr int kMinBlockFrames = 256;
constexpr int kMaxBlockFrames = 16384;

// The JavaScript below is not C++ to lay out.
// clang-format off
// Making an AudioContext takes the browser a good while (the audio service
// starts), so it is made once the first picture is on screen, or at once by
// the unlocking gesture if that comes first. A browser that will not run it
// at 44 100 Hz gives no sound, and the page is told so.
// false when the browser has no Web Audio at all.
EM_JS(bool, openContext, (int blockFrames, int rate), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return false;
  var sound = Module.sound = {context: null, running: false, unlocked: false, silent: true};
  Module.soundLatencies = [];

  var play = function(event) {
    var out = event.outputBuffer;
    var left = out.getChannelData(0), right = out.getChannelData(1);
    var n = out.length;
    var at = _zindleSoundPull(n) >> 1;
    var frames = HEAP16.subarray(at, at + 2 * n);
    var sounding = false;
    for (var i = 0; i < n; ++i) {
      var l = frames[2 * i], r = frames[2 * i + 1];
      left[i] = l / 32768;
      right[i] = r / 32768;
      if (l != 0 || r != 0) sounding = true;
    }
    var touchAt = Module.lastTouchDownAt;
    if (touchAt !== undefined && touchAt !== sound.touchSeen) {
      sound.touchSeen = touchAt;
      sound.waitingSince = sound.silent ? touchAt : undefined;
    }
    if (sounding && sound.waitingSince !== undefined) {
      Module.soundLatencies.push(performance.now() - sound.waitingSince);
      sound.waitingSince = undefined;
    }
    sound.silent = !sounding;
    if (Module.soundTap) Module.soundTap(frames.slice());
  };

  var made = false;
  sound.make = function() {
    if (made) return;
    made = true;
    var context;
    try {
      context = new Context({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      err('zindle: no sound output (' + e.message + '); running silent');
      return;
    }
    if (context.sampleRate != rate) {
      context.close();
      err('zindle: no sound output (this browser does not play sound at 44 100 Hz); running silent');
      return;
    }
    var node = context.createScriptProcessor(blockFrames, 0, 2);
    node.onaudioprocess = play;
    node.connect(context.destination);
    sound.context = context;
    sound.node = node;
    if (!sound.running) context.suspend();
    else if (sound.unlocked) context.resume();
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
// clang-format on

}  // namespace

bool WebAudioDevice::open(int blockFrames) {
  if (blockFrames < kMinBlockFrames || blockFrames > kMaxBlockFrames || (blockFrames & (blockFrames - 1))) {
    reason_ = "a Web Audio block must be a power of two from 256 to 16384 frames";
    return false;
  }
  block_.assign(size_t(blockFrames) * 2, 0);
  playing = this;
  if (!openContext(blockFrames, int(kAudioDeviceSampleRate))) {
    reason_ = "this browser has no Web Audio";
    playing = nullptr;
    return false;
  }
  return true;
}

void WebAudioDevice::start(AudioQueueRef queue) {
  queue_ = queue;
  running_ = true;
  setContextRunning(true);
}

void WebAudioDevice::pause(AudioQueueRef queue) {
  queue_ = queue;
  running_ = false;
  setContextRunning(false);
}

const int16_t* WebAudioDevice::pull(int frames) {
  // The node asks for the block size it was made with, which block_ holds.
  if (running_ && queue_) {
    AudioQueuePull(queue_, block_.data(), size_t(frames) * 4);
  } else {
    std::fill_n(block_.data(), size_t(frames) * 2, int16_t(0));
  }
  return block_.data();
}

// Called by the node for each block. The block may change what a frame
// shows (the trace), so a frame timer left sleeping may be due again.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* zindleSoundPull(int frames) {
  const int16_t* block = playing->pull(frames);
  rearmRunLoopTimeout();
  return block;
}
