// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A MIDI keyboard as one more finger on the instrument. A key goes down as a
// finger would at the height whose pitch is the note's in the view's tuning
// (A4 = 440 Hz, equal temperament, unless one is given; a key the tuning
// leaves unmapped plays nothing) and at the width the brightness controller
// (CC 74) last set, the centre until it moves. Keys held together glide, legato, to the newest;
// lifting it glides back to the newest still held; lifting the last lifts the
// finger. The bend wheel (two semitones each way) and CC 74 move the finger;
// with no key down they are kept for the next one. All-notes-off and
// all-sound-off lift it. Velocity is not heard: the voice has none.
//
// It plays a KeyFinger: in the instrument, the main view directly, on the
// pitch line whatever axis the screen shows (no hit testing, no corner
// zones: a high note lies above the top edge and must not open the
// overlay), under the window's one-finger rule (ViewFinger.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Geometry.h"
#include "MIDIMessage.h"
#include "UIScreen.h"

// What the keys play, as one finger.
class KeyFinger {
 public:
  virtual ~KeyFinger() = default;
  // Down at, or moved to, where `note` (the key that sounds) plays. false:
  // the finger is taken elsewhere (a touch plays), and the key is ignored.
  virtual bool down(CGPoint location, uint8_t note) = 0;
  virtual void moved(CGPoint location, uint8_t note) = 0;
  virtual void up() = 0;
  // Semitones above A4 that `note` plays (NaN: a key the tuning leaves
  // unmapped, which plays nothing); equal temperament, A4 being note 69,
  // unless the finger's player tunes otherwise.
  virtual double semitonesOf(uint8_t note) const { return double(note) - 69.0; }
};

class MIDIPlayer {
 public:
  explicit MIDIPlayer(KeyFinger& finger) : finger_(finger) {}

  void receive(const MIDIMessage& message);
  void noteOn(uint8_t note);
  void noteOff(uint8_t note);
  void pitchBend(uint16_t value);
  void controlChange(uint8_t number, uint8_t value);

  bool isDown() const { return count_ > 0; }
  // Where the newest held key (or the next one, for `note`) plays, with the
  // bend and the brightness as they stand.
  CGPoint locationOf(uint8_t note) const;

 private:
  void liftAll();

  KeyFinger& finger_;
  std::array<uint8_t, 128> held_{};  // the keys down, oldest first; the last one sounds
  size_t count_ = 0;
  uint16_t bend_ = kMIDIBendCentre;
  CGFloat x_ = UIScreen::kWidth / 2;  // the centre until CC 74 says otherwise
};
