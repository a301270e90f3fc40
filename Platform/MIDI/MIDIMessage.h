// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The MIDI messages an instrument with one voice line reads: notes, the
// pitch bend wheel and controllers, on any channel. Decoded from the bytes a
// port delivers (one whole message at a time); everything else (program
// changes, pressure, system messages) is not for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct MIDIMessage {
  enum class Kind : uint8_t { NoteOn, NoteOff, PitchBend, ControlChange };
  Kind kind = Kind::NoteOn;
  uint8_t number = 0;  // the note (NoteOn, NoteOff) or the controller (ControlChange)
  uint16_t value = 0;  // the velocity (NoteOn), the controller's value, or the bend, 0-16383
};

constexpr uint16_t kMIDIBendCentre = 8192;  // the wheel at rest
constexpr uint8_t kMIDIAllSoundOff = 120;   // controllers that silence a channel
constexpr uint8_t kMIDIAllNotesOff = 123;
constexpr uint8_t kMIDIBrightness = 74;  // "sound controller 5", the usual filter knob
constexpr uint8_t kMIDIDataTop = 127;    // the largest 7-bit data byte: a controller fully open

inline std::optional<MIDIMessage> decodeMIDI(const uint8_t* bytes, size_t size) {
  if (size < 3) return std::nullopt;  // every message read here has two data bytes
  const uint8_t status = bytes[0], first = bytes[1], second = bytes[2];
  if (status < 0x80 || (first | second) >= 0x80) return std::nullopt;
  switch (status & 0xF0) {
    // A note-on of velocity 0 is a note-off (running status sends them so).
    case 0x90: return MIDIMessage{second ? MIDIMessage::Kind::NoteOn : MIDIMessage::Kind::NoteOff, first, second};
    case 0x80: return MIDIMessage{MIDIMessage::Kind::NoteOff, first, second};
    case 0xB0: return MIDIMessage{MIDIMessage::Kind::ControlChange, first, second};
    case 0xE0: return MIDIMessage{MIDIMessage::Kind::PitchBend, 0, uint16_t(first | second << 7)};  // LSB first
    default: return std::nullopt;
  }
}
