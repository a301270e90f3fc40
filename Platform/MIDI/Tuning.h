// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A tuning: the pitch each MIDI note plays, from Scala's scale (.scl) and
// keyboard mapping (.kbm) files, or twelve-tone equal temperament (A4 =
// 440 Hz) when none is given.
//
// Implements: .scl: lines starting with '!' skipped, a description line,
// the number of degrees, one pitch a line (cents when it holds a '.',
// else a ratio N/D or a whole number N; what follows it on the line is
// ignored), the last being the period, repeated up and down. .kbm: its map
// size (0: every key one degree up), first and last key mapped, middle key
// (degree 0), reference key and its frequency in Hz, the degree of the
// formal octave, one degree a key from the middle one on ('x' unmapped,
// the keys past the last entry unmapped too). Without a .kbm, key 60 plays
// degree 0 at C4 of equal temperament (261.63 Hz) and each key one degree
// up. LF or CRLF line ends.
// Leaves out: degrees that do not rise from 1/1 to the period, a reference
// key that is not mapped, files over kMaxTuningBytes, more than
// kMaxTuningDegrees degrees, pitches beyond kMaxTuningCents.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxTuningBytes = 64 * 1024;
constexpr int kMaxTuningDegrees = 1024;
constexpr double kMaxTuningCents = 100000;  // about 83 octaves: far past anything heard

class Tuning {
 public:
  static constexpr int kNotes = 128;

  // Twelve-tone equal temperament.
  Tuning() = default;

  // false with a one-line `error` (no file name, no newline) on a file that
  // is not one of Scala's; `kbm` empty: the default mapping.
  static bool parse(std::string_view scl, std::string_view kbm, Tuning& out, std::string& error);

  // Semitones above A4 that `note` plays; NaN for a key the mapping leaves
  // out (and for one outside 0-127). Equal temperament gives note - 69
  // exactly, and so does a tuning of 12 equal degrees of 100 cents.
  double semitones(int note) const;
  // The scale degree `note` plays (0 to degrees() - 1), -1 when unmapped.
  int degree(int note) const;
  // Which repetition of the period it lies in, counted as octaves are:
  // the middle key's (key 60's) is 4.
  int period(int note) const;
  int degrees() const;
  bool isEqualTemperament() const { return !data_; }

  // The files as read, for a take to carry; empty for equal temperament.
  const std::string& sclText() const;
  const std::string& kbmText() const;

  bool operator==(const Tuning& other) const;

 private:
  struct Data;
  std::shared_ptr<const Data> data_;  // never changed once made: copies share it
};

// As the guides name a note of a tuning that is not twelve-tone: its degree,
// and on degree 0 the period after a dot ("3", "0.4").
std::string degreeLabel(const Tuning& tuning, int note);
