// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Voices: settings files kept by name, to step through and to start from.
//
// A voice is exactly a 116-byte settings file. The factory voices ship with
// the resources (Zindle.app/voices/NAME, in the order of Zindle.app/voices.list);
// the player's own lie in the voices folder (see Folders.h), one file a
// voice, named by its file, sorted naturally ("voice 10" after "voice 9").
// A player's voice hides a factory voice of the same name. A file that is not
// 116 bytes, or cannot be read, is skipped with one line, once a run.
//
// Nothing is lost by stepping: a voice that matches no kept voice (the one
// the instrument started with, or one the sliders changed) is first kept as
// the next free "voice N"; when it cannot be kept the step is not taken.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "RhythmEngine.h"

using VoiceBytes = std::array<unsigned char, kSettingsBytes>;

struct Voice {
  std::string name;
  VoiceBytes bytes;
};

// The engine's stored parameters as they stand, as a voice's bytes.
VoiceBytes currentVoiceBytes();

// "voice 9" before "voice 10": runs of digits compare by their value.
bool naturalLess(const std::string& a, const std::string& b);

// Every voice, factory then the player's, as the files stand now.
std::vector<Voice> readVoices();

class VoiceLibrary {
 public:
  // false: the player's voices are read but never written (a headless run
  // that keeps no settings either); a voice to keep is then let go quietly.
  explicit VoiceLibrary(bool keeps = true) : keeps_(keeps) {}

  // After the settings are loaded: stepping starts at the voice they equal,
  // if one does, else before the first voice.
  void startAtCurrent();

  // Loads the voice `name`, having kept the current voice first if it
  // matches none. false when there is no such voice.
  bool choose(const std::string& name);

  // Steps to the next (+1) or the previous (-1) voice, wrapping around.
  // false when nothing changed (no voices, or the current one could not be
  // kept, as one line said).
  bool step(int direction);
  // The same step in two halves, so that the files are read and written
  // before the voice goes in between two of the audio thread's buffers:
  // the voice to go to found (the current one kept first), false as step
  // says; then that voice loaded.
  bool prepareStep(int direction);
  void takeStep();

  // Ctrl+S: keeps the current voice as the next free "voice N" (one line
  // says which) and makes it the chosen one; a voice already kept under a
  // name is not kept twice (the line names it). false when it could not be
  // written (one line says why).
  bool keepCurrent();

  // The chosen voice's name (the one the instrument started with, when a
  // voice held its settings) while the engine still holds exactly its
  // bytes; empty once a slider has moved it away.
  std::string currentName() const;

 private:
  // Keeps `bytes` as a new "voice N"; its name, or empty (having said why).
  std::string keep(const VoiceBytes& bytes);
  // Keeps the current voice unless a voice already holds it: false when it
  // matched none and could not be kept. `kept` tells whether a file was written.
  bool keepUnlessKept(const std::vector<Voice>& voices, bool& kept);
  void load(const Voice& voice);
  // The voice is now `name`, holding `bytes`, and the title names it.
  void name(const std::string& name, const VoiceBytes& bytes);

  bool keeps_;
  Voice next_;          // the voice prepareStep found
  std::string chosen_;  // the name stepping goes on from; empty: before the first
  VoiceBytes chosenBytes_{};
};
