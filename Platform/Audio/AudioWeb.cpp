// Web Audio device (see AudioWeb.h). The page's thread is the only one: the
// node's callback runs between the page's other events, so start, pause and
// pull never overlap.
#include "AudioWeb.h"

#include <emscripten.h>

#include <algorithm>

namespace {

WebAudioDevice* playing = nullptr;  // the device the node pulls from

constexpr int kMinBlockFrames = 256;
constexpr int kMaxBlockFrames = 16384;

// 0 when there is no Web Audio, 1 when the context runs at another rate than
// asked, 2 when all is made.
EM_JS(int, openContext, (int blockFrames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  var context;
  try {
    context = new Context({sampleRate: 44100, latencyHint: 'interactive'});
  } catch (e) {
    return 0;
  }
  if (context.sampleRate != 44100) {
    context.close();
    return 1;
  }
  var node = context.createScriptProcessor(blockFrames, 0, 2);
  var sound = {context: context, node: node, running: false, unlocked: false, silent: true};
  Module.soundLatencies = [];
  node.onaudioprocess = function(event) {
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
  node.connect(context.destination);
  Module.sound = sound;
  Module.unlockSound = function() {
    sound.unlocked = true;
    if (sound.running) context.resume();
  };
  return 2;
});

EM_JS(void, setContextRunning, (bool running), {
  var sound = Module.sound;
  sound.running = running;
  if (!running) {
    sound.context.suspend();
  } else if (sound.unlocked) {
    sound.context.resume();
  }
});

}  // namespace

bool WebAudioDevice::open(int blockFrames) {
  if (blockFrames < kMinBlockFrames || blockFrames > kMaxBlockFrames || (blockFrames & (blockFrames - 1))) {
    reason_ = "a Web Audio block must be a power of two from 256 to 16384 frames";
    return false;
  }
  // Ready before the context exists: one the page may start at once calls pull at once.
  block_.assign(size_t(blockFrames) * 2, 0);
  playing = this;
  int made = openContext(blockFrames);
  if (made != 2) {
    reason_ = made == 0 ? "this browser has no Web Audio" : "this browser does not play sound at 44 100 Hz";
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

// Called by the node for each block.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* zindleSoundPull(int frames) { return playing->pull(frames); }
