// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "HeadlessRunner.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "AudioOffline.h"
#include "AudioQueue.h"
#include "ScriptClock.h"
#include "Take.h"
#include "AudioRecorder.h"
#include "MIDIFile.h"
#include "ApplicationRun.h"
#include "AudioSession.h"
#include "Compositor.h"
#include "NSLog.h"
#include "NSTimer.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

constexpr intptr_t kScriptFinger = 1;

using Wide = __int128;

double seconds(int64_t ns) { return double(ns) / double(kNsPerSecond); }

// A time on the script's clock, to the microsecond.
std::string milliseconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", double(ns) / 1e6);
  return text;
}

}  // namespace

HeadlessRunner::HeadlessRunner(UIApplication& application, OfflineAudioDevice& device, AudioRecorder* recorder)
    : application_(application), device_(device), recorder_(recorder) {
  device_.setSink([this](const int16_t* frames, size_t count) { record(frames, count); });
  NSRunLoop::mainRunLoop()->useVirtualClock(0);
}

uint64_t HeadlessRunner::framesPlayed() const { return device_.framesPlayed() - framesBefore_; }

bool HeadlessRunner::run(const Script& script) {
  lookAhead(script);
  setRecordingLength(script.endFrames);
  launch();
  for (nextCommand_ = 0; nextCommand_ < script.commands.size() && !stopped_; ++nextCommand_)
    deliver(script, script.commands[nextCommand_]);
  finish(script.endNs);
  lookingAhead_ = false;
  return !failed_;
}

void HeadlessRunner::lookAhead(const Script& script) {
  const size_t n = script.commands.size();
  const double none = std::numeric_limits<double>::infinity();
  nextScreenshot_.assign(n + 1, none);
  nextTimerChange_.assign(n + 1, none);
  for (size_t k = n; k-- > 0;) {
    const ScriptCommand& c = script.commands[k];
    const double at = seconds(c.timeNs);
    nextScreenshot_[k] = c.action == ScriptAction::Screenshot ? at : nextScreenshot_[k + 1];
    bool restarts = c.action == ScriptAction::Resign || c.action == ScriptAction::Active;
    nextTimerChange_[k] = restarts ? at : nextTimerChange_[k + 1];
  }
  nextCommand_ = 0;
  lookingAhead_ = true;
}

void HeadlessRunner::launch() {
  nowNs_ = runNs_ = 0;
  framesBefore_ = device_.framesPlayed();
  NSRunLoop::mainRunLoop()->useVirtualClock(0);
  launchApplication(application_, take_, startingAids_);
  // The queue exists from the launch on; its buffers set the boundaries.
  framesPerBuffer_ = AudioQueueBufferFrames(device_.queue());
  pending_.reserve(size_t(framesPerBuffer_) * 2);
  wholeFrames_ = application_.frames() && application_.frames()->framesAreWhole();
  NSRunLoop::mainRunLoop()->setSkipAction([this](const NSTimer& timer) { return leaveOut(timer); });
}

void HeadlessRunner::deliver(const Script& script, const ScriptCommand& c) {
  advanceTo(c.timeNs);
  if (stopped_) return;
  UIWindow& window = *application_.window();
  auto touch = [&](UITouchPhase phase) {
    const CGPoint point{c.x, c.y};
    act(scriptTouch(phase, point), [&] { return window.sendTouch(kScriptFinger, phase, point); });
  };
  auto lifecycle = [&](const char* event, void (UIApplication::*call)()) {
    act(event, [&] { return (application_.*call)(), true; });
  };
  switch (c.action) {
    case ScriptAction::Down: touch(UITouchPhase::Began); break;
    case ScriptAction::Move: touch(UITouchPhase::Moved); break;
    case ScriptAction::Up: touch(UITouchPhase::Ended); break;
    case ScriptAction::Cancel: act("cancel", [&] { return window.cancelTouch(); }); break;
    case ScriptAction::Resign: lifecycle("resign", &UIApplication::willResignActive); break;
    case ScriptAction::Active: lifecycle("active", &UIApplication::didBecomeActive); break;
    case ScriptAction::Memory: lifecycle("memory", &UIApplication::didReceiveMemoryWarning); break;
    case ScriptAction::Terminate: lifecycle("terminate", &UIApplication::willTerminate); break;
    case ScriptAction::InterruptBegin:
      act("interrupt begin", [] { return AudioSessionInterrupt(kAudioSessionBeginInterruption), true; });
      break;
    case ScriptAction::InterruptEnd:
      act("interrupt end", [] { return AudioSessionInterrupt(kAudioSessionEndInterruption), true; });
      break;
    case ScriptAction::KeyEscape:
      act("key escape", [&] { return window.sendPress(UIPress{UIKeyboardHIDUsage::KeyboardEscape}); });
      break;
    case ScriptAction::Screenshot: screenshot(script.file(c), c.line); break;
    case ScriptAction::Midi:
      act(midiScriptWords(c.midi), [&] { return application_.didReceiveMIDI(c.midi), true; });
      break;
    case ScriptAction::Guides:
    case ScriptAction::Snap:
    case ScriptAction::Axis:
    case ScriptAction::Tuning: changeAids(script, c); break;
    case ScriptAction::Voice:
      act(voiceScriptWords(script.voice(c)), [&] { return application_.voices().loadVoice(script.voice(c)), true; });
      application_.voices().didLoadVoice();
      break;
  }
}

// Snapping turned off keeps its scale for the guides and for the next time.
void HeadlessRunner::changeAids(const Script& script, const ScriptCommand& c) {
  PlayingAids next = application_.playingAids();
  std::string words;
  switch (c.action) {
    case ScriptAction::Guides:
      next.guides = c.on;
      words = guidesScriptWords(next);
      break;
    case ScriptAction::Snap:
      next.snap = c.on;
      if (c.on) next.scale = c.scale;
      words = snapScriptWords(next);
      break;
    case ScriptAction::Axis:
      next.axis = c.axis();
      words = axisScriptWords(next);
      break;
    default:
      next.tuning = c.on ? script.tuning(c) : Tuning{};
      words = tuningScriptWords(next);
      break;
  }
  act(words, [&] { return application_.didChangePlayingAids(next), true; });
}

// An event goes into the take, when there is one, as it is applied.
void HeadlessRunner::act(const std::string& event, const std::function<bool()>& apply) {
  if (take_)
    take_->apply(event, apply);
  else
    apply();
}

void HeadlessRunner::finish(int64_t endNs) {
  if (!stopped_) advanceTo(endNs);
  if (stopped_ && !recordingEnded_) say("stopped by a signal at " + milliseconds(nowNs_) + " ms of " + scriptName_);
  if (!stopped_) completeRecording();
  // The end covers the buffers completed so far, as the recording does.
  if (take_ && !take_->finish(false, recorder_ ? int64_t(framesRecorded_) : -1)) failed_ = true;
  application_.willTerminate();
  // A buffer not played to its end is not part of the recording.
  pending_.clear();
  NSRunLoop::mainRunLoop()->setSkipAction(nullptr);
}

// Everything due before `t`, in time order: buffer completions and redraw
// ticks (a completion first when both fall on the same moment). Then the
// device plays on to the position at `t`, stopping one frame short of a
// boundary that falls exactly at `t`: that completion comes after the events.
void HeadlessRunner::advanceTo(int64_t t) {
  NSRunLoop& loop = *NSRunLoop::mainRunLoop();
  const bool running = device_.running();
  const int64_t runAtT = runNs_ + (running ? t - nowNs_ : 0);
  const Wide positionAtT = Wide(kFramesPerUnit) * runAtT;  // in frames x kNsPerUnit
  const double tSeconds = seconds(t);
  for (;;) {
    if (stopRequested()) {
      // The clock stands where the device got to.
      if (running) {
        int64_t ran = int64_t(Wide(framesPlayed()) * kNsPerUnit / kFramesPerUnit);
        nowNs_ += ran - runNs_;
        runNs_ = ran;
      }
      stopped_ = true;
      return;
    }
    std::optional<double> tick = loop.nextFireDate();
    bool tickDue = tick && *tick < tSeconds;
    uint64_t boundary = (framesPlayed() / framesPerBuffer_ + 1) * framesPerBuffer_;
    Wide boundaryAt = Wide(kNsPerUnit) * Wide(boundary);
    bool completionDue = running && boundaryAt < positionAtT;
    if (completionDue && tickDue) {
      // The completion's moment: nowNs_ plus the running time still to go.
      Wide units = Wide(kFramesPerUnit) * (nowNs_ - runNs_) + boundaryAt;  // moment x 441, in ns
      double completionSeconds = double(units) / (double(kFramesPerUnit) * double(kNsPerSecond));
      completionDue = completionSeconds <= *tick;
    }
    if (completionDue) {
      playTo(boundary);
    } else if (tickDue) {
      loop.fireTimersDueBy(*tick);
    } else {
      break;
    }
  }
  runNs_ = runAtT;
  nowNs_ = t;
  if (running) {
    uint64_t target = uint64_t(positionAtT / kNsPerUnit);
    bool onBoundary = target % framesPerBuffer_ == 0 && Wide(target) * kNsPerUnit == positionAtT;
    if (onBoundary && target > framesPlayed()) target -= 1;
    playTo(target);
  }
  loop.setVirtualTime(tSeconds);
}

void HeadlessRunner::playTo(uint64_t frames) {
  uint64_t played = framesPlayed();
  if (frames > played) device_.advance(size_t(frames - played));
}

void HeadlessRunner::record(const int16_t* frames, size_t count) {
  if (midi_) midi_->drain();  // a failed write is said when the file closes
  if (!recorder_) return;
  // The device hands over buffer by buffer (it stops at each boundary), so
  // a block never spans two buffers.
  pending_.insert(pending_.end(), frames, frames + count * 2);
  if (pending_.size() < size_t(framesPerBuffer_) * 2) return;
  keep(framesPerBuffer_);
  pending_.clear();
}

// Writes the first `frames` of the pending ones, as far as the length allows.
void HeadlessRunner::keep(uint64_t frames) {
  if (length_ >= 0) frames = std::min(frames, uint64_t(length_) - std::min(uint64_t(length_), framesRecorded_));
  if (frames == 0) return;
  recorder_->write(pending_.data(), size_t(frames));
  recorder_->drain();
  framesRecorded_ += frames;
  // Rendering on would produce nothing more; the recorder says why at close.
  if (recorder_->hasEnded()) recordingEnded_ = true;
}

// With a length, the recording holds exactly that many frames: the part of
// the buffer now playing up to it, and if the end came before it (the live
// run paused with part of a buffer played), that part played out.
void HeadlessRunner::completeRecording() {
  if (!recorder_ || length_ < 0) return;
  const uint64_t held = framesRecorded_ + pending_.size() / 2;
  if (uint64_t(length_) > held) {
    const uint64_t toBoundary = framesPerBuffer_ - pending_.size() / 2;
    device_.playOut(size_t(std::min(uint64_t(length_) - held, toBoundary)));
  }
  keep(pending_.size() / 2);
}

// ---- Redraw ticks ------------------------------------------------------------

// Asked by the run loop at each tick: the view's frames that no screenshot
// will see are left out, where every frame is whole, and all of them once no
// screenshot is to come (whole or not, nothing will ever show them).
bool HeadlessRunner::leaveOut(const NSTimer& timer) {
  const UIFrameSource* frames = application_.frames();
  if (!frames || frames->frameTimer() != &timer) return false;
  const bool unseen =
      !drawEveryFrame_ &&
      (!screenshotAhead() || (wholeFrames_ && !mayBeSeen(NSRunLoop::mainRunLoop()->now(), timer.timeInterval())));
  if (unseen) ++framesLeftOut_;
  return unseen;
}

// A frame drawn at `fireDate` is seen if a screenshot comes before the next
// tick replaces it. Counted safe only with half a period to spare, and only
// if no event can move that next tick meanwhile.
bool HeadlessRunner::mayBeSeen(double fireDate, double period) const {
  if (!lookingAhead_) return true;
  if (!screenshotAhead()) return false;
  const double horizon = fireDate + 1.5 * period;
  const size_t k = std::min(nextCommand_, nextScreenshot_.size() - 1);
  return nextScreenshot_[k] <= horizon || nextTimerChange_[k] <= horizon;
}

bool HeadlessRunner::screenshotAhead() const {
  if (!lookingAhead_) return true;
  const size_t k = std::min(nextCommand_, nextScreenshot_.size() - 1);
  return nextScreenshot_[k] != std::numeric_limits<double>::infinity();
}

void HeadlessRunner::screenshot(const std::string& file, int line) {
  std::string reason;
  if (!writeScreenshot(*application_.window(), shotsFolder_, file, reason)) {
    say(scriptName_ + ":" + std::to_string(line) + ": " + reason);
    failed_ = true;
  }
}
