// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Recording tap: writes what the audio device plays to a WAV file.
//
// Implements: a 44 100 Hz 16-bit stereo WAV writer fed from the audio thread
// through a preallocated lock-free single-producer/single-consumer ring. The
// audio thread only copies a block into the ring, or drops it whole when the
// ring is full and counts its frames; a writer thread of the recorder's own
// (or the main loop, through drain()) writes the ring to the file. The
// header's sizes are patched about once a second of sound as the file grows,
// to what the file really holds after a failed write, and at close(): a
// recording cut short by a kill, a crash or a full disk plays up to where it
// stopped, give or take that second.
// The same blocks give the same bytes whichever device feeds them.
// Leaves out: other formats, splitting long recordings across files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include "AudioQueue.h"

class AudioRecorder {
 public:
  // Two seconds of sound: the writer may stall that long without a loss.
  static constexpr size_t kDefaultRingFrames = 2 * size_t(kAudioDeviceSampleRate);
  // The most sound a WAV file can describe: its sizes are 32-bit.
  static constexpr uint64_t kMaxDataBytes = (0xffffffffull - 36) / 4 * 4;

  explicit AudioRecorder(size_t ringFrames = kDefaultRingFrames, uint64_t maxDataBytes = kMaxDataBytes);
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;
  ~AudioRecorder();

  // Creates the file with its header (only a regular file is written, and
  // a FIFO is refused, never waited on). On false, error() says why. Open
  // and close while nothing feeds the recorder (before the tap is set, or
  // with the device paused).
  bool open(const std::string& path);
  // The same into `fd`, open for writing at the start of an empty file,
  // which the recorder closes; `path` names it in messages.
  bool open(int fd, const std::string& path);
  // Drains the ring every few milliseconds on a thread of its own until close.
  void startWriter();

  // Audio thread (one producer): copies the block whole, or drops it whole.
  void write(const int16_t* frames, size_t frameCount);
  // An AudioTap for the real device; `recorder` is the AudioRecorder.
  static void tap(void* recorder, const int16_t* frames, size_t frameCount);

  // One consumer (the writer thread, or the main loop when there is none):
  // writes what the ring holds to the file. Returns the frames written.
  size_t drain();

  // Stops the writer, writes the rest and completes the header. False if the
  // file is incomplete: a write failed, or frames were dropped (error() says
  // which, in one line).
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  // The file takes no more: it reached the size limit, or a write failed.
  // (Any thread; what was written stays valid.)
  bool hasEnded() const { return ended_.load(std::memory_order_relaxed); }
  uint64_t framesWritten() const { return framesWritten_; }
  // Every frame the ring has taken: what the file holds once closed, unless
  // it ended early (any thread).
  uint64_t framesTaken() const { return writeAt_.load(std::memory_order_acquire); }
  // A write to the file failed (at open: it was made, but took not even the header).
  bool writeFailed() const { return writeFailed_; }
  uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
  const std::string& error() const { return error_; }

 private:
  void reset(const std::string& path);  // closed, with nothing written or said yet
  void writeHeader(uint64_t dataBytes);
  void patchHeader();
  void fail(const char* what);

  const size_t capacity_;  // frames
  const uint64_t maxDataBytes_;
  std::unique_ptr<int16_t[]> ring_;
  // Frame counters that only grow; their difference is what the ring holds.
  std::atomic<uint64_t> readAt_{0};
  std::atomic<uint64_t> writeAt_{0};
  std::atomic<uint64_t> dropped_{0};

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> fileBuffer_;  // the file's buffer, alive until it is closed
  std::string path_;
  uint64_t framesWritten_ = 0;
  uint64_t lostToWriter_ = 0;  // drained but not written (a failed write, the size limit)
  uint64_t patchedAt_ = 0;     // framesWritten_ when the header was last patched
  bool writeFailed_ = false;
  std::string error_;

  std::thread writer_;
  std::atomic<bool> stopWriter_{false};
  std::atomic<bool> ended_{false};
};
