// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "KeyTable.h"

#include <algorithm>

#include "Script.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

// USB HID usages of the keys' places (the letters as a US keyboard has them).
constexpr uint32_t usageOf(char letter) { return 0x04 + uint32_t(letter - 'a'); }
constexpr uint32_t kEscapeUsage = 0x29;
constexpr uint32_t kF11Usage = 0x44;
constexpr uint32_t kPageUpUsage = 0x4B;
constexpr uint32_t kPageDownUsage = 0x4E;
constexpr int kSemitones = 12;

// Builds a row matched by place and refused when Ctrl or Alt is held, which leaves those
// combinations to the command rows. note('k', 12) gives usage 0x04 + 10 = 0x0E and the C an octave
// above the base.
constexpr KeyBinding note(char place, int semitone) {
  return {true, usageOf(place), KeyModifiers::None, KeyAction::Note, semitone};
}

// Searched from the top, and the first row that fits wins. The S key may match two rows, the note
// by its place and KeepVoice by its character, and only their modifiers keep them apart: with Ctrl
// held the note row refuses and the search goes on. A new row must not fit together with an
// earlier one, or it is never reached for that key.
constexpr KeyBinding kKeys[] = {
    note('a', 0),
    note('w', 1),
    note('s', 2),
    note('e', 3),
    note('d', 4),
    note('f', 5),
    note('t', 6),
    note('g', 7),
    note('y', 8),
    note('h', 9),
    note('u', 10),
    note('j', 11),
    note('k', 12),
    {true, usageOf('z'), KeyModifiers::None, KeyAction::OctaveDown},
    {true, usageOf('x'), KeyModifiers::None, KeyAction::OctaveUp},
    {true, kEscapeUsage, KeyModifiers::Any, KeyAction::Escape},
    {true, kF11Usage, KeyModifiers::Any, KeyAction::Fullscreen},
    {false, 'q', KeyModifiers::Control, KeyAction::Quit},
    {false, 'g', KeyModifiers::Control, KeyAction::ToggleGuides},
    {false, 'l', KeyModifiers::Control, KeyAction::ToggleSnap},
    {false, 'e', KeyModifiers::Control, KeyAction::TogglePitchAxis},
    {false, ']', KeyModifiers::None, KeyAction::NextVoice},
    {true, kPageDownUsage, KeyModifiers::None, KeyAction::NextVoice},
    {false, '[', KeyModifiers::None, KeyAction::PreviousVoice},
    {true, kPageUpUsage, KeyModifiers::None, KeyAction::PreviousVoice},
    {false, 's', KeyModifiers::Control, KeyAction::KeepVoice},
};

// Ctrl and Alt held together fit only Any, so Ctrl+Alt+Q does not quit.
bool modifiersFit(KeyModifiers wanted, bool control, bool alt) {
  switch (wanted) {
    case KeyModifiers::Any: return true;
    case KeyModifiers::None: return !control && !alt;
    case KeyModifiers::Control: return control && !alt;
  }
  return false;
}

}  // namespace

// The pointer leads into the static table, so it stays valid after the call and must not be freed.
const KeyBinding* keyBindingOf(uint32_t usage, uint32_t character, bool control, bool alt) {
  for (const KeyBinding& b : kKeys) {
    // A key that types nothing has character 0 and can match by its place alone.
    const bool matches = b.byPlace ? b.key == usage : character != 0 && b.key == character;
    if (matches && modifiersFit(b.modifiers, control, alt)) return &b;
  }
  return nullptr;
}

// A key already held gives no note, so a second press cannot overwrite the note its release must
// stop. Usages of 256 and above have no slot and are refused.
std::optional<uint8_t> KeyboardNotes::press(uint32_t usage, int semitone) {
  if (usage >= held_.size() || held_[usage] != kNone) return std::nullopt;
  // The lowest note is (1 + 1) * 12 + 0 = 24 and the highest (7 + 1) * 12 + 12 = 108, so the
  // result fits both MIDI's 0 to 127 and the narrowing below.
  const int n = (octave_ + 1) * kSemitones + semitone;  // octave 4 starts at C4, note 60
  held_[usage] = int16_t(n);
  return uint8_t(n);
}

// Gives back the stored note instead of working it out again, because the octave may have moved
// since: A pressed in octave 4 starts 60, and after an octave up its release still returns 60, not
// 72.
std::optional<uint8_t> KeyboardNotes::release(uint32_t usage) {
  if (usage >= held_.size() || held_[usage] == kNone) return std::nullopt;
  const auto n = uint8_t(held_[usage]);
  held_[usage] = kNone;
  return n;
}

// Goes through release(), so each slot is emptied and a key-up arriving later finds nothing to
// stop. The notes come in order of usage, not of pressing.
std::vector<uint8_t> KeyboardNotes::releaseAll() {
  std::vector<uint8_t> notes;
  for (uint32_t usage = 0; usage < held_.size(); ++usage)
    if (std::optional<uint8_t> n = release(usage)) notes.push_back(*n);
  return notes;
}

void KeyboardNotes::shiftOctave(int by) { octave_ = std::clamp(octave_ + by, kLowestOctave, kHighestOctave); }

std::optional<KeyAction> KeyboardPlayer::keyDown(UIApplication& application, uint32_t usage, uint32_t character,
                                                 bool control, bool alt, bool& taken) {
  application.didPressKey();
  const KeyBinding* binding = keyBindingOf(usage, character, control, alt);
  // Set before the action is tried, so a bound key counts as taken even when it changes nothing,
  // such as a note key already held.
  taken = binding != nullptr;
  if (!binding) return std::nullopt;
  // A copy: the cases below flip one field in it, and the application gets the whole set back
  // through changeAids.
  PlayingAids aids = application.playingAids();
  // The words must be made after the flip, since they describe the new state; apply then reports
  // true in every case.
  auto changeAids = [&](const std::string& words) {
    act(words, [&] { return application.didChangePlayingAids(aids), true; });
  };
  switch (binding->action) {
    case KeyAction::Note:
      if (std::optional<uint8_t> note = notes_.press(binding->key, binding->semitone))
        play(application, MIDIMessage::Kind::NoteOn, *note);
      break;
    case KeyAction::OctaveDown: notes_.shiftOctave(-1); break;
    case KeyAction::OctaveUp: notes_.shiftOctave(1); break;
    case KeyAction::Escape:
      if (UIWindow* window = application.window())
        act("key escape", [&] { return window->sendPress(UIPress{UIKeyboardHIDUsage::KeyboardEscape}); });
      break;
    case KeyAction::ToggleGuides:
      aids.guides = !aids.guides;
      changeAids(guidesScriptWords(aids));
      break;
    case KeyAction::ToggleSnap:
      aids.snap = !aids.snap;
      changeAids(snapScriptWords(aids));
      break;
    case KeyAction::TogglePitchAxis:
      aids.axis.even = !aids.axis.even;
      changeAids(axisScriptWords(aids));
      break;
    case KeyAction::NextVoice: stepVoice(application, 1); break;
    case KeyAction::PreviousVoice: stepVoice(application, -1); break;
    case KeyAction::KeepVoice:
      application.voices().keepVoice();
      break;  // a file written: nothing heard, nothing for a take
    // Nothing is applied here; the action goes back to the caller to carry out.
    case KeyAction::Fullscreen:
    case KeyAction::Quit: return binding->action;
  }
  return std::nullopt;
}

// Letting go of a key that started no note, such as Escape or an octave key, sends nothing.
void KeyboardPlayer::keyUp(UIApplication& application, uint32_t usage) {
  if (std::optional<uint8_t> note = notes_.release(usage)) play(application, MIDIMessage::Kind::NoteOff, *note);
}

void KeyboardPlayer::releaseAll(UIApplication& application) {
  for (uint8_t note : notes_.releaseAll()) play(application, MIDIMessage::Kind::NoteOff, note);
}

void KeyboardPlayer::play(UIApplication& application, MIDIMessage::Kind kind, uint8_t note) {
  constexpr uint16_t kKeyVelocity = 100;  // a computer key has none of its own
  const MIDIMessage m{kind, note, kind == MIDIMessage::Kind::NoteOn ? kKeyVelocity : uint16_t(0)};
  act(midiScriptWords(m), [&] { return application.didReceiveMIDI(m), true; });
}

// For events whose words are known beforehand; stepVoice calls act_ directly because its words
// depend on the outcome.
void KeyboardPlayer::act(const std::string& event, const std::function<bool()>& apply) {
  act_([&] { return event; }, apply);
}

// The voices' files are read (and the current voice kept) first and the
// views follow after, so that only the loading goes in between two buffers,
// as a touch's layout follows its delivery. A take writes the step as
// the voice it came to, so that it replays without the voices it stepped
// through; one that changed nothing it leaves out.
void KeyboardPlayer::stepVoice(UIApplication& application, int by) {
  // With no step prepared, act_ is not called at all.
  if (!application.voices().prepareVoiceStep(by)) return;
  std::vector<unsigned char> before;
  // Both functions hold references to this call's locals, so act_ must be done with them before it
  // returns. It must also apply first: the words compare the voice with `before`, which is filled
  // only while applying.
  act_(
      [&]() -> std::string {
        const std::vector<unsigned char> after = application.voices().voice();
        return after == before ? "" : voiceScriptWords(after);
      },
      [&] {
        before = application.voices().voice();
        application.voices().takeVoiceStep();
        return true;
      });
  application.voices().didTakeVoiceStep();
}
