// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Audio output queue over a pluggable device (see AudioQueue.h).
//
// The queue is a small ring of buffer pointers in play order. It is filled by
// AudioQueueEnqueueBuffer (the render callback, on whichever thread plays) and
// drained by AudioQueuePull (the device's thread). Before the device starts,
// the main thread primes it; the device's start gives the ordering. Nothing
// here allocates or locks once the buffers exist.
#include "AudioQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "ExactMath.h"

namespace {

constexpr int kMaxBuffers = 8;  // the engine uses two or three; room for a few more

AudioDevice* chosenDevice = nullptr;
AudioLatency chosenLatency = AudioLatency::Normal;
AudioQueueRef outputQueue = nullptr;

// The one format the devices play: kAudioDeviceSampleRate, two interleaved channels of
// packed signed 16-bit integers in host order (4 bytes a frame).
bool isPlayableFormat(const AudioStreamBasicDescription& f) {
  constexpr uint32_t kBigEndian = 2, kFloat = 1, kNonInterleaved = 32;
  return f.mSampleRate == kAudioDeviceSampleRate && f.mFormatID == kAudioFormatLinearPCM &&
         (f.mFormatFlags & kLinearPCMFormatFlagIsSignedInteger) != 0 &&
         (f.mFormatFlags & (kBigEndian | kFloat | kNonInterleaved)) == 0 && f.mBytesPerPacket == 4 &&
         f.mFramesPerPacket == 1 && f.mBytesPerFrame == 4 && f.mChannelsPerFrame == 2 && f.mBitsPerChannel == 16;
}

}  // namespace

struct AudioQueue {
  AudioStreamBasicDescription format{};
  AudioQueueOutputCallback callback = nullptr;
  void* userData = nullptr;
  AudioDevice* device = nullptr;

  AudioQueueBuffer buffers[kMaxBuffers]{};
  int allocated = 0;

  // Ring of queued buffers: `head` is the one playing, `tail` the next free place.
  AudioQueueBufferRef ring[kMaxBuffers + 1]{};
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  uint32_t playedBytes = 0;  // of the buffer at `head`, kept across a pause

  // Two marks a callback made by the device's thread: odd while one runs.
  std::atomic<uint64_t> marks{0};
  std::atomic<uint64_t> unfilledPulls{0};

  AudioQueueMirror mirror;
  std::atomic<bool> running{false};
  std::atomic<float> volume{1.0f};
};

void AudioSetDevice(AudioDevice* device) { chosenDevice = device; }

void AudioSetLatency(AudioLatency latency) { chosenLatency = latency; }
AudioLatency AudioChosenLatency() { return chosenLatency; }

OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format, AudioQueueOutputCallback callback,
                             void* userData, void*, void*, uint32_t, AudioQueueRef* outQueue) {
  if (!format || !callback || !outQueue) return kAudioQueueErr_InvalidParameter;
  if (!isPlayableFormat(*format)) return kAudioFormatUnsupportedDataFormatError;
  auto* q = new (std::nothrow) AudioQueue;
  if (!q) return kAudioQueueErr_NoMemory;
  q->format = *format;
  q->callback = callback;
  q->userData = userData;
  q->device = chosenDevice;
  outputQueue = q;
  *outQueue = q;
  return noErr;
}

OSStatus AudioQueueAllocateBuffer(AudioQueueRef q, uint32_t bytes, AudioQueueBufferRef* outBuffer) {
  if (!q || q->allocated == kMaxBuffers) return kAudioQueueErr_InvalidParameter;
  void* data = ::operator new(bytes, std::nothrow);
  if (!data) return kAudioQueueErr_NoMemory;
  std::memset(data, 0, bytes);
  AudioQueueBuffer& b = q->buffers[q->allocated++];
  b.mAudioDataBytesCapacity = bytes;
  b.mAudioData = data;
  b.mAudioDataByteSize = 0;
  *outBuffer = &b;
  return noErr;
}

OSStatus AudioQueueEnqueueBuffer(AudioQueueRef q, AudioQueueBufferRef buffer, uint32_t, const void*) {
  if (!q || !buffer) return kAudioQueueErr_InvalidParameter;
  uint32_t t = q->tail.load(std::memory_order_relaxed);
  uint32_t next = (t + 1) % (kMaxBuffers + 1);
  // Full only if a buffer were queued twice: the ring has room for every buffer.
  if (next == q->head.load(std::memory_order_acquire)) return kAudioQueueErr_InvalidParameter;
  q->ring[t] = buffer;
  q->tail.store(next, std::memory_order_release);
  return noErr;
}

OSStatus AudioQueueSetParameter(AudioQueueRef q, uint32_t parameter, float value) {
  if (!q || parameter != kAudioQueueParam_Volume) return kAudioQueueErr_InvalidParameter;
  q->volume.store(value, std::memory_order_relaxed);
  return noErr;
}

OSStatus AudioQueueStart(AudioQueueRef q, const void*) {
  if (!q) return kAudioQueueErr_InvalidParameter;
  q->running.store(true, std::memory_order_relaxed);
  if (q->device) q->device->start(q);
  return noErr;
}

OSStatus AudioQueuePause(AudioQueueRef q) {
  if (!q) return kAudioQueueErr_InvalidParameter;
  q->running.store(false, std::memory_order_relaxed);
  if (q->device) q->device->pause(q);
  return noErr;
}

OSStatus AudioQueueDispose(AudioQueueRef q, bool) {
  if (!q) return kAudioQueueErr_InvalidParameter;
  AudioQueuePause(q);  // the device stops pulling before the buffers go
  for (int i = 0; i < q->allocated; ++i) ::operator delete(q->buffers[i].mAudioData);
  if (outputQueue == q) outputQueue = nullptr;
  delete q;
  return noErr;
}

namespace {

// Copies with the queue's volume; at full volume the bytes pass untouched.
void copyScaled(uint8_t* out, const uint8_t* in, size_t bytes, float volume) {
  if (volume == 1.0f) {
    std::memcpy(out, in, bytes);
    return;
  }
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    int16_t s;
    std::memcpy(&s, in + i, 2);
    s = int16_t(std::clamp(truncSat(float(s) * volume), -32768, 32767));
    std::memcpy(out + i, &s, 2);
  }
}

}  // namespace

size_t AudioQueuePull(AudioQueueRef q, void* out, size_t bytes) {
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  float volume = q->volume.load(std::memory_order_relaxed);
  while (done < bytes) {
    uint32_t h = q->head.load(std::memory_order_relaxed);
    if (h == q->tail.load(std::memory_order_acquire)) break;  // ran dry
    AudioQueueBufferRef b = q->ring[h];
    uint32_t size = std::min(b->mAudioDataByteSize, b->mAudioDataBytesCapacity);
    size_t n = std::min<size_t>(size - q->playedBytes, bytes - done);
    copyScaled(dst + done, static_cast<const uint8_t*>(b->mAudioData) + q->playedBytes, n, volume);
    done += n;
    q->playedBytes += uint32_t(n);
    if (q->playedBytes >= size) {
      q->playedBytes = 0;
      q->head.store((h + 1) % (kMaxBuffers + 1), std::memory_order_release);
      // The fence keeps the callback's reads of what the main thread writes
      // after the odd mark, even on weakly ordered processors: a main thread
      // that still sees the even mark after its writes knows this callback
      // will see all of them.
      q->marks.fetch_add(1, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      q->callback(q->userData, q, b);
      q->marks.fetch_add(1, std::memory_order_release);
    }
  }
  if (done < bytes) q->unfilledPulls.fetch_add(1, std::memory_order_relaxed);
  std::memset(dst + done, 0, bytes - done);
  return done;
}

void AudioQueueSetMirror(AudioQueueRef q, AudioQueueMirror mirror) {
  if (q) q->mirror = std::move(mirror);
}

const AudioQueueMirror* AudioQueueGetMirror(AudioQueueRef q) { return q && q->mirror.start ? &q->mirror : nullptr; }

bool AudioQueueIsRunning(AudioQueueRef q) { return q && q->running.load(std::memory_order_relaxed); }
float AudioQueueVolume(AudioQueueRef q) { return q ? q->volume.load(std::memory_order_relaxed) : 0.0f; }

AudioQueueRef AudioOutputQueue() { return outputQueue; }

uint64_t AudioQueueUnfilledPulls(AudioQueueRef q) { return q ? q->unfilledPulls.load(std::memory_order_relaxed) : 0; }

uint64_t AudioQueueCallbackMarks(AudioQueueRef q) { return q ? q->marks.load(std::memory_order_acquire) : 0; }

CallbackGap AudioQueueApplyBetweenCallbacks(AudioQueueRef q, const std::function<void()>& apply, int64_t maxWaitNs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + std::chrono::nanoseconds(maxWaitNs);
  uint64_t before = AudioQueueCallbackMarks(q);
  bool waited = true;
  while (before % 2 != 0) {
    if (Clock::now() >= give_up) {
      waited = false;
      break;
    }
    std::this_thread::yield();
    before = AudioQueueCallbackMarks(q);
  }
  apply();
  // The other half of the fence in AudioQueuePull: the writes above are
  // ordered before the second look at the marks.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const uint64_t after = q ? q->marks.load(std::memory_order_relaxed) : 0;
  return CallbackGap{before / 2, waited && after == before};
}

uint32_t AudioQueueBufferFrames(AudioQueueRef q) {
  return q && q->allocated > 0 ? q->buffers[0].mAudioDataBytesCapacity / q->format.mBytesPerFrame : 0;
}

int AudioQueueQueuedCount(AudioQueueRef q) {
  if (!q) return 0;
  uint32_t h = q->head.load(std::memory_order_acquire), t = q->tail.load(std::memory_order_acquire);
  return int((t + kMaxBuffers + 1 - h) % (kMaxBuffers + 1));
}
