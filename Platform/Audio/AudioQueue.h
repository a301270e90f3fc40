// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Audio output queue: our own stand-in for the phone's audio-queue service.
//
// Implements: an output queue fed by a callback, buffers allocated from it,
// enqueueing in play order, start, pause (keeping what is queued), a volume
// parameter, and disposal. The queue plays through whichever AudioDevice was
// chosen at start-up (AudioSetDevice); with none chosen it plays nothing.
// The latency chosen at start-up (AudioSetLatency) is kept for the queue's
// owner, which sizes its buffers by it. The owner may set a mirror on its
// queue, for a device that renders in a second copy of the owner.
// It plays one format only, the one every device here opens: 44 100 Hz,
// interleaved stereo, signed 16-bit in host order; other formats are refused.
// Leaves out: input queues, timelines, packet descriptions, other parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using OSStatus = int32_t;
constexpr OSStatus noErr = 0;
constexpr OSStatus kAudioQueueErr_InvalidParameter = -1;
constexpr OSStatus kAudioQueueErr_NoMemory = -2;
constexpr OSStatus kAudioFormatUnsupportedDataFormatError = 0x666d743f;  // 'fmt?'

struct AudioStreamBasicDescription {
  double mSampleRate;
  uint32_t mFormatID;
  uint32_t mFormatFlags;
  uint32_t mBytesPerPacket;
  uint32_t mFramesPerPacket;
  uint32_t mBytesPerFrame;
  uint32_t mChannelsPerFrame;
  uint32_t mBitsPerChannel;
  uint32_t mReserved;
};

constexpr uint32_t fourCharCode(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint32_t(uint8_t(c[3]));
}
constexpr uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
constexpr uint32_t kLinearPCMFormatFlagIsSignedInteger = 4;
constexpr uint32_t kLinearPCMFormatFlagIsPacked = 8;
constexpr uint32_t kAudioQueueParam_Volume = 1;

struct AudioQueueBuffer {
  uint32_t mAudioDataBytesCapacity;
  void* mAudioData;
  uint32_t mAudioDataByteSize;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

struct AudioQueue;
using AudioQueueRef = AudioQueue*;

using AudioQueueOutputCallback = void (*)(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer);

OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format, AudioQueueOutputCallback callback,
                             void* userData, void* runLoop, void* runLoopMode, uint32_t flags, AudioQueueRef* outQueue);
OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, uint32_t bytes, AudioQueueBufferRef* outBuffer);
OSStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer, uint32_t packetDescCount,
                                 const void* packetDescs);
OSStatus AudioQueueSetParameter(AudioQueueRef queue, uint32_t parameter, float value);
OSStatus AudioQueueStart(AudioQueueRef queue, const void* startTime);
OSStatus AudioQueuePause(AudioQueueRef queue);
// Pauses the queue and frees it with its buffers. The engine never does this;
// tests that build a queue per case do.
OSStatus AudioQueueDispose(AudioQueueRef queue, bool immediate);

// ---- The device side of the queue (used by the audio backends only) ----

// The one rate every device here plays, and so the one a queue may ask for.
constexpr double kAudioDeviceSampleRate = 44100.0;
// A device's own buffer, in frames: asked for unless another is chosen, and
// the range allowed. 256 is small enough that the queue's own buffers stay
// the only real latency.
constexpr int kDefaultDeviceFrames = 256;
// With the low-latency queue: no more than its buffers hold, 128 frames.
constexpr int kLowLatencyDeviceFrames = 128;
constexpr int kMinDeviceFrames = 64;
constexpr int kMaxDeviceFrames = 4096;

// A device plays a queue. start/pause run on the main thread; the device
// pulls sound with AudioQueuePull on whatever thread it plays from.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void start(AudioQueueRef queue) = 0;
  virtual void pause(AudioQueueRef queue) = 0;
};

// Chosen once at start-up, before AudioQueueNewOutput; the device outlives the queue.
void AudioSetDevice(AudioDevice* device);

// How much sound the queue's owner keeps queued ahead of the device: its
// normal buffers, or short ones that a touch reaches sooner (--latency low).
// Chosen once at start-up, before AudioQueueNewOutput; the owner sizes the
// buffers it allocates by it.
enum class AudioLatency : uint8_t { Normal, Low };
void AudioSetLatency(AudioLatency latency);
AudioLatency AudioChosenLatency();

// Copies up to `bytes` bytes of queued sound into `out` in play order, filling
// the rest with silence when the queue runs dry. Each buffer that has been
// played to its end is taken off the queue and handed to the queue's callback,
// which refills it and enqueues it again. Returns the bytes that came from
// buffers (the rest is silence). Allocates nothing and takes no lock.
size_t AudioQueuePull(AudioQueueRef queue, void* out, size_t bytes);
// The pulls that ran dry before `bytes` (a device asked for sound and no
// rendered buffer was there): silence went out where sound was due. Counted
// from the queue's making; any thread may read it.
uint64_t AudioQueueUnfilledPulls(AudioQueueRef queue);

// A device that renders in a second copy of the queue's owner (a web page's
// sound worklet: this copy's render then never runs) keeps that copy in step
// through these, which the owner sets on its queue. Words travel as pairs of
// 32-bit words, the word's number and its bits; what they mean is the
// owner's.
struct AudioQueueMirror {
  // Every word the other copy starts from; the owner notes its writes from now on.
  std::function<std::vector<uint32_t>()> start;
  // The words written since the last call.
  std::function<std::vector<uint32_t>()> writes;
  // Each voice's looped wave by the voice's number (empty where it did not load).
  std::function<std::vector<std::vector<int16_t>>()> waves;
  // What the other copy rendered that this one shows: its trace.
  std::function<void(const int32_t* words, size_t count)> rendered;
};
void AudioQueueSetMirror(AudioQueueRef queue, AudioQueueMirror mirror);
// nullptr when the owner set none.
const AudioQueueMirror* AudioQueueGetMirror(AudioQueueRef queue);

// State a device or a test may look at.
bool AudioQueueIsRunning(AudioQueueRef queue);
// The queue made last (the engine makes one), nullptr when none is left.
AudioQueueRef AudioOutputQueue();
// Two marks for each buffer callback that AudioQueuePull has made: one as it
// begins and one as it ends, so odd while one runs. Read with acquire order;
// see AudioQueueApplyBetweenCallbacks for the use.
uint64_t AudioQueueCallbackMarks(AudioQueueRef queue);

// Main thread: runs `apply` between two buffer callbacks, waiting for a
// running one to end (at most `maxWaitNs`: the audio thread never waits, so
// a preempted one is not waited for without end). `callbacks` is how many
// callbacks had completed when `apply` ran, and so the next callback is the
// first that sees what it wrote; `exact` is false when that does not hold
// (the wait ran out, or a callback began while `apply` ran).
struct CallbackGap {
  uint64_t callbacks = 0;
  bool exact = true;
};
CallbackGap AudioQueueApplyBetweenCallbacks(AudioQueueRef queue, const std::function<void()>& apply, int64_t maxWaitNs);
// The frames each of the queue's buffers holds (the first one's capacity); 0 before any.
uint32_t AudioQueueBufferFrames(AudioQueueRef queue);
float AudioQueueVolume(AudioQueueRef queue);
int AudioQueueQueuedCount(AudioQueueRef queue);
