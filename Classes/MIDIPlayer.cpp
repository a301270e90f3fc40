// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDIPlayer.h"

#include <algorithm>
#include <cmath>

#include "PitchLine.h"
#include "UIScreen.h"

namespace {

constexpr double kBendSemitones = 2;  // the wheel's span each way

}  // namespace

// The bend is on top of the tuning's pitch, in equal-tempered semitones.
CGPoint MIDIPlayer::locationOf(uint8_t note) const {
  const double bent = double(int(bend_) - kMIDIBendCentre) * kBendSemitones / kMIDIBendCentre;
  return CGPoint{x_, heightOfIncrement(incrementOfSemitones(finger_.semitonesOf(note) + bent))};
}

void MIDIPlayer::receive(const MIDIMessage& m) {
  switch (m.kind) {
    case MIDIMessage::Kind::NoteOn: noteOn(m.number); break;
    case MIDIMessage::Kind::NoteOff: noteOff(m.number); break;
    case MIDIMessage::Kind::PitchBend: pitchBend(m.value); break;
    case MIDIMessage::Kind::ControlChange: controlChange(m.number, uint8_t(m.value)); break;
  }
}

void MIDIPlayer::noteOn(uint8_t note) {
  if (note >= held_.size() || std::isnan(finger_.semitonesOf(note))) return;  // no pitch: silent
  if (count_ == 0) {
    if (!finger_.down(locationOf(note), note)) return;  // a touch plays: this key is ignored
    held_[count_++] = note;
    return;
  }
  // Already held (a second note-on without its note-off): it becomes the newest.
  auto end = held_.begin() + count_;
  if (auto at = std::find(held_.begin(), end, note); at != end) {
    std::rotate(at, at + 1, end);
  } else {
    held_[count_++] = note;
  }
  finger_.moved(locationOf(note), note);
}

void MIDIPlayer::noteOff(uint8_t note) {
  auto end = held_.begin() + count_;
  auto at = std::find(held_.begin(), end, note);
  if (at == end) return;  // pressed while a touch played, or never pressed
  const bool sounding = at == end - 1;
  std::rotate(at, at + 1, end);
  --count_;
  if (count_ == 0) {
    liftAll();
  } else if (sounding) {
    finger_.moved(locationOf(held_[count_ - 1]), held_[count_ - 1]);
  }
}

void MIDIPlayer::pitchBend(uint16_t value) {
  bend_ = std::min<uint16_t>(value, 2 * kMIDIBendCentre - 1);
  if (isDown()) finger_.moved(locationOf(held_[count_ - 1]), held_[count_ - 1]);
}

void MIDIPlayer::controlChange(uint8_t number, uint8_t value) {
  if (number == kMIDIAllNotesOff || number == kMIDIAllSoundOff) {
    if (isDown()) liftAll();
    return;
  }
  if (number != kMIDIBrightness) return;
  // 0-127 across the whole width, so that 127 opens the filter fully.
  x_ = float(std::min(value, kMIDIDataTop)) * float(UIScreen::kWidth) / float(kMIDIDataTop);
  if (isDown()) finger_.moved(locationOf(held_[count_ - 1]), held_[count_ - 1]);
}

void MIDIPlayer::liftAll() {
  count_ = 0;
  finger_.up();
}
