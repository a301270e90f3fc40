// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "Take.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "NSTimer.h"
#include "RegularFile.h"
#include "Script.h"
#include "ScriptClock.h"

namespace {

// Far beyond the 116 bytes a settings file holds: a larger one is no
// settings file the take could start from.
constexpr size_t kMaxSettingsCopy = 64 * 1024;

// A callback renders in tens of microseconds; one still running after this
// long has been preempted, and the event goes in without waiting further.
constexpr int64_t kMaxWaitNs = 5000000;
// How long a taken line may wait in memory: what a kill can lose.
constexpr int64_t kFlushEveryNs = 1000000000;
// Lines are written sooner when this many bytes wait (a dense headless take).
constexpr size_t kFlushBytes = 64 * 1024;

int64_t realNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string milliseconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(ns / 1000000),
                static_cast<long long>(ns % 1000000));
  return text;
}

// All of `text` into `fd`, which it closes.
bool writeWhole(int fd, const std::string& text) {
  Failure failure;  // the message names the file alone
  const bool written = writeAll(fd, text.data(), text.size(), failure);
  return ::close(fd) == 0 && written;
}

}  // namespace

TakeRecorder::~TakeRecorder() {
  if (fd_ >= 0) ::close(fd_);
  if (dataFd_ >= 0) ::close(dataFd_);
}

void TakeRecorder::open(int fd, int dataFd, const std::string& path) {
  fd_ = fd;
  dataFd_ = dataFd;
  path_ = path;
  write(dataFd >= 0 ? "# A take: replay it with zindle --headless TAKE --settings TAKE.data --record OUT.wav"
                    : "# A take: replay it with zindle --headless TAKE --record OUT.wav",
        false);
  // Its events are stamped on the queue's buffer boundaries: the replay
  // needs the same buffers to meet the same callbacks.
  if (AudioChosenLatency() == AudioLatency::Low) write("latency low", false);
  flush();
}

bool TakeRecorder::keepStartingSettings(const std::string& settingsFile, std::string& reason) {
  // Through the regular-file opener: a FIFO there must not block the launch.
  std::string text(kMaxSettingsCopy, '\0');
  Failure why;
  const int fd = openRegularFile(settingsFile, why);
  if (fd >= 0) {
    const FileStart start = readFileStart(fd, text.data(), text.size());
    why = start.longer ? refusal("it is longer than " + sizeInWords(kMaxSettingsCopy)) : start.failure;
    text.resize(start.got);
  }
  const bool read = fd >= 0 && why.reason.empty();
  const bool written = dataFd_ >= 0 && writeWhole(dataFd_, read ? text : "");
  dataFd_ = -1;
  if (!read || !written) {
    reason = "cannot keep the take's starting settings in " + path_ + ".data" + (read ? "" : ": " + why.reason);
    // A file the launch could not open either gave the run no values of its
    // own: the empty copy starts a replay from the defaults it played with.
    failed_ = fd >= 0;
    return false;
  }
  return true;
}

// A headless run starts with both aids off, the chromatic scale, the linear
// axis and equal temperament; a tuning goes in whole, so that the take
// replays where its files are not. A scale
// kept while snapping is off is set by snapping to it and off again.
void TakeRecorder::keepStartingAids(const PlayingAids& aids) {
  if (fd_ < 0) return;
  if (aids.guides) write("at 0 " + guidesScriptWords(aids), false);
  if (aids.scale != MusicalScale{} || aids.snap) {
    write("at 0 snap " + scaleWords(aids.scale), false);
    if (!aids.snap) write("at 0 snap off", false);
  }
  if (aids.axis.even) write("at 0 " + axisScriptWords(aids), false);
  if (!aids.tuning.isEqualTemperament()) write("at 0 " + tuningScriptWords(aids), false);
}

void TakeRecorder::startHere() {
  AudioQueueRef queue = AudioOutputQueue();
  callbacksBefore_ = AudioQueueCallbackMarks(queue) / 2;
  paused_ = !AudioQueueIsRunning(queue);
  pausedSince_ = nowNs();
}

void TakeRecorder::keepStartingVoice(const std::vector<unsigned char>& voice) {
  if (fd_ >= 0) write("at 0 " + voiceScriptWords(voice), false);
}

// The run loop's clock: real in a window, virtual in a headless run.
int64_t TakeRecorder::nowNs() { return int64_t(std::llround(NSRunLoop::mainRunLoop()->now() * 1e9)); }

void TakeRecorder::apply(const std::string& event, const std::function<bool()>& act) {
  apply([&] { return event; }, act);
}

void TakeRecorder::apply(const std::function<std::string()>& words, const std::function<bool()>& act) {
  AudioQueueRef queue = AudioOutputQueue();
  bool taken = false;
  CallbackGap gap = AudioQueueApplyBetweenCallbacks(
      queue, [&] { taken = act(); }, kMaxWaitNs);
  if (fd_ < 0 || !taken) return;
  const std::string event = words();
  if (event.empty()) return;
  // Where the runner's clock stands: past the completion the callbacks so
  // far made while the queue runs; on by the time passed while it stands.
  const int64_t now = nowNs();
  if (paused_) {
    pausedNs_ += now - pausedSince_;
    pausedSince_ = now;
  } else if (!holding_) {
    runUntil((gap.callbacks - callbacksBefore_) * AudioQueueBufferFrames(queue));
  }
  if (!gap.exact) {
    ++approximate_;
    write("# approximate: the audio thread was rendering when this was applied", false);
  }
  const bool nowPaused = !AudioQueueIsRunning(queue);
  if (nowPaused && !paused_) pausedSince_ = now;
  const bool lifecycle = nowPaused != paused_;
  paused_ = nowPaused;
  if (holding_)
    held_.push_back({0, pausedNs_, event, lifecycle});
  else
    writeEvent(event, pausedNs_, lifecycle);
}

void TakeRecorder::seal(uint64_t mark) {
  for (auto held = held_.rbegin(); held != held_.rend() && held->mark == 0; ++held) held->mark = mark;
}

void TakeRecorder::stampUpTo(uint64_t mark, uint64_t frame) {
  if (!started_) startFrame_ = frame;
  started_ = true;
  runUntil(frame > startFrame_ ? frame - startFrame_ : 0);
  while (!held_.empty() && held_.front().mark != 0 && held_.front().mark <= mark) {
    writeEvent(held_.front().event, held_.front().pausedNs, held_.front().lifecycle);
    held_.pop_front();
  }
}

// The frames the queue has played: the runner's clock is past them.
void TakeRecorder::runUntil(uint64_t frames) {
  const int64_t after = runNsJustAfter(frames);
  if (after > runNs_) runNs_ = after;
}

void TakeRecorder::writeEvent(const std::string& event, int64_t pausedNs, bool lifecycle) {
  write("at " + milliseconds(runNs_ + pausedNs) + " " + event, lifecycle);
}

bool TakeRecorder::finish(bool coverPlaying, int64_t recordedFrames) {
  if (fd_ < 0) return true;
  AudioQueueRef queue = AudioOutputQueue();
  const uint64_t callbacks = AudioQueueCallbackMarks(queue) / 2 - callbacksBefore_ + (coverPlaying ? 1 : 0);
  if (paused_)
    pausedNs_ += nowNs() - pausedSince_;
  else
    runUntil(callbacks * AudioQueueBufferFrames(queue));
  return writeEnd(recordedFrames);
}

bool TakeRecorder::finishAt(uint64_t frame) {
  if (fd_ < 0) return true;
  stampUpTo(UINT64_MAX, frame);
  if (paused_) pausedNs_ += nowNs() - pausedSince_;
  // Events applied since the last batch went out: nothing sounded of them.
  for (const HeldEvent& held : held_) writeEvent(held.event, held.pausedNs, held.lifecycle);
  held_.clear();
  return writeEnd(-1);
}

bool TakeRecorder::writeEnd(int64_t recordedFrames) {
  std::string end = "end " + milliseconds(runNs_ + pausedNs_);
  // Appended: GCC 12 at -O3 takes a literal joined to a string inside a
  // choice for an overlapping copy (a false -Wrestrict).
  if (recordedFrames >= 0) end.append(" ").append(std::to_string(recordedFrames));
  write(end, true);
  if (::close(fd_) != 0 && writeFailure_.error == 0) writeFailure_ = systemFailure(errno);
  fd_ = -1;
  if (writeFailure_.error != 0) {
    error_ = "cannot write the take to " + path_ + ": " + writeFailure_.reason;
    failed_ = true;
    return false;
  }
  return true;
}

void TakeRecorder::write(const std::string& line, bool now) {
  pending_ += line;
  pending_ += '\n';
  if (now || pending_.size() >= kFlushBytes || realNs() - flushedAt_ >= kFlushEveryNs) flush();
}

void TakeRecorder::flushDue() {
  if (fd_ >= 0 && !pending_.empty() && realNs() - flushedAt_ >= kFlushEveryNs) flush();
}

// One write of whole lines: a kill leaves the file at a line's end.
void TakeRecorder::flush() {
  flushedAt_ = realNs();
  if (writeFailure_.error == 0) writeAll(fd_, pending_.data(), pending_.size(), writeFailure_);
  pending_.clear();
}
