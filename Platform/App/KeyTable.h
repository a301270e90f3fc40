// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The computer keyboard: what each key does, in one table for the window and
// the page, and the note keys as a keyboard of one octave and a half.
//
// Implements: notes by the key's place (USB HID usages, which SDL's scancodes
// and the page's key codes name alike, so that AZERTY and QWERTZ keyboards
// play the same places): the middle row A to K plays C to the C an octave up,
// W E T Y U the sharps between, Z and X move the octave down and up (C1 to
// C7, from C4). A note key pressed with Ctrl or Alt plays nothing. The
// commands go by the character the key types (Ctrl+Q quits whatever the
// layout; ] and [ step to the next and the previous voice, Ctrl+S keeps the
// voice, Ctrl+G, Ctrl+L and Ctrl+E switch the guides, snapping and the pitch
// axis), Escape, F11, Page Down and Page Up (the voice steps again) by their
// place. A key held down keeps the note it started, whatever the octave does
// meanwhile.
// KeyboardPlayer plays the application by the table: notes as MIDI notes
// (velocity 100) into the delegate, as a MIDI keyboard's, the aids toggled,
// the voice stepped or kept, Escape to the views; what only a run can do it
// hands back.
// Leaves out: key repeat (a run hands over first presses only).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MIDIMessage.h"

class UIApplication;

enum class KeyAction {
  Note,
  OctaveDown,
  OctaveUp,
  Escape,      // closes the settings overlay
  Fullscreen,  // the window's; the page has its browser's
  Quit,
  ToggleGuides,
  ToggleSnap,
  TogglePitchAxis,  // linear or even, keeping the octaves last chosen
  NextVoice,
  PreviousVoice,
  KeepVoice,
};

// Which modifiers a binding asks for. Shift never matters.
enum class KeyModifiers {
  Any,      // whatever is held
  None,     // neither Ctrl nor Alt
  Control,  // Ctrl, without Alt
};

struct KeyBinding {
  bool byPlace;  // `key` is a HID usage (where the key lies), else the character it types (lower case)
  uint32_t key;
  KeyModifiers modifiers;
  KeyAction action;
  int semitone = 0;  // for a note: above the octave's C
};

// What a key going down does; nullptr: nothing. `usage` is where the key
// lies, `character` the printable ASCII character it types on this layout,
// a letter in lower case (0: none).
const KeyBinding* keyBindingOf(uint32_t usage, uint32_t character, bool control, bool alt);

// The note keys held, each with the MIDI note it started.
class KeyboardNotes {
 public:
  static constexpr int kLowestOctave = 1, kHighestOctave = 7, kStartOctave = 4;

  // The note a note key going down plays; none when it is held already.
  std::optional<uint8_t> press(uint32_t usage, int semitone);
  // The note a key going up stops; none when it started none.
  std::optional<uint8_t> release(uint32_t usage);
  // Every key let go at once (the focus lost): the notes they had started.
  std::vector<uint8_t> releaseAll();
  void shiftOctave(int by);
  int octave() const { return octave_; }

 private:
  static constexpr int16_t kNone = -1;
  int octave_ = kStartOctave;
  std::array<int16_t, 256> held_ = filled();  // by HID usage: the note, or kNone

  static constexpr std::array<int16_t, 256> filled() {
    std::array<int16_t, 256> a{};
    a.fill(kNone);
    return a;
  }
};

class KeyboardPlayer {
 public:
  // How an event reaches the application: `apply` it (it says whether the
  // application took it), written in a take, if there is one, as the words
  // `event` gives once it is applied (empty: nothing to write).
  using Act = std::function<void(const std::function<std::string()>& event, const std::function<bool()>& apply)>;
  explicit KeyboardPlayer(Act act) : act_(std::move(act)) {}

  // A key gone down (not a repeat). The action left for the run (Fullscreen,
  // Quit), if the key has one; `taken` tells whether the key meant anything.
  std::optional<KeyAction> keyDown(UIApplication& application, uint32_t usage, uint32_t character, bool control,
                                   bool alt, bool& taken);
  void keyUp(UIApplication& application, uint32_t usage);
  // Every key let go: the focus went, the window or the page is out of sight.
  void releaseAll(UIApplication& application);

 private:
  void play(UIApplication& application, MIDIMessage::Kind kind, uint8_t note);
  void act(const std::string& event, const std::function<bool()>& apply);
  void stepVoice(UIApplication& application, int by);

  Act act_;
  KeyboardNotes notes_;
};
