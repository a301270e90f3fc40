// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The computer keyboard: which key plays which note, what the octave keys
// and the modifiers do, that a key stops the note it started, and the
// commands, as the events the application (and a take) is handed; which
// keys step and keep the voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyTable.h"
#include "UIApplication.h"

namespace {

constexpr uint32_t usageOf(char letter) { return 0x04 + uint32_t(letter - 'a'); }

// What the keys hand the application, in order; applied only where asked.
struct Keys {
  UIApplication application{UIMainInterfaceFile{}};  // no interface: its aids are all it is asked for
  std::vector<std::string> events;
  KeyboardPlayer player{
      [this](const std::function<std::string()>& event, const std::function<bool()>&) { events.push_back(event()); }};

  std::optional<KeyAction> down(char place, bool control = false, bool alt = false, char typed = 0) {
    bool taken = false;
    return player.keyDown(application, usageOf(place), uint32_t(typed ? typed : place), control, alt, taken);
  }
  void up(char place) { player.keyUp(application, usageOf(place)); }
};

TEST(KeyTableTest, TheMiddleRowPlaysAnOctaveFromC4AndTheRowAboveItsSharps) {
  const char* const places = "awsedftgyhujk";  // C C# D D# E F F# G G# A A# B C
  Keys keys;
  for (int k = 0; places[k]; ++k) {
    keys.down(places[k]);
    keys.up(places[k]);
  }
  ASSERT_EQ(keys.events.size(), 26u);
  for (int k = 0; places[k]; ++k) {
    EXPECT_EQ(keys.events[size_t(2 * k)], "midi on " + std::to_string(60 + k) + " 100") << places[k];
    EXPECT_EQ(keys.events[size_t(2 * k + 1)], "midi off " + std::to_string(60 + k)) << places[k];
  }
}

TEST(KeyTableTest, ZAndXShiftTheOctaveWithinC1ToC7AndAHeldKeyStopsItsOwnNote) {
  Keys keys;
  keys.down('a');
  keys.down('x');  // held A keeps C4
  keys.down('s');
  keys.up('a');
  keys.up('s');
  EXPECT_EQ(keys.events, (std::vector<std::string>{"midi on 60 100", "midi on 74 100", "midi off 60", "midi off 74"}));
  keys.events.clear();
  for (int i = 0; i < 10; ++i) keys.down('x');
  keys.down('k');
  keys.up('k');
  for (int i = 0; i < 10; ++i) keys.down('z');
  keys.down('a');
  keys.up('a');
  EXPECT_EQ(keys.events, (std::vector<std::string>{"midi on 108 100", "midi off 108", "midi on 24 100", "midi off 24"}))
      << "C7's K is C8; C1 the lowest";
}

TEST(KeyTableTest, ModifiersRepeatsAndLostFocusNeverLeaveANoteOrPlayOne) {
  Keys keys;
  keys.down('a', true);
  keys.down('s', false, true);
  keys.up('a');
  keys.up('s');
  EXPECT_TRUE(keys.events.empty()) << "Ctrl or Alt: no note, and no note-off for one never started";
  keys.down('d');
  keys.down('d');  // held already: a repeat the run let through
  keys.down('f');
  keys.player.releaseAll(keys.application);
  keys.up('d');
  EXPECT_EQ(keys.events, (std::vector<std::string>{"midi on 64 100", "midi on 65 100", "midi off 64", "midi off 65"}));
}

TEST(KeyTableTest, CommandsGoByTheLetterTypedNotesByThePlace) {
  Keys keys;
  EXPECT_EQ(keys.down('a', true, false, 'q'), KeyAction::Quit) << "AZERTY: Ctrl and the key typing q";
  EXPECT_EQ(keys.down('q', true, false, 'a'), std::nullopt);
  EXPECT_EQ(keys.down('g', true), std::nullopt);
  EXPECT_EQ(keys.down('l', true), std::nullopt);
  EXPECT_EQ(keys.down('e', true), std::nullopt);
  EXPECT_EQ(keys.events, (std::vector<std::string>{"guides on", "snap chromatic", "axis even:4"}))
      << "the aids as they would become";
  keys.events.clear();
  keys.down('y', false, false, 'z');  // QWERTZ: the key at Y's place types z
  EXPECT_EQ(keys.events, (std::vector<std::string>{"midi on 68 100"}));
  bool taken = true;
  keys.player.keyDown(keys.application, 0x3a /* F1 */, 0, false, false, taken);
  EXPECT_FALSE(taken);
  keys.player.keyDown(keys.application, 0x44 /* F11 */, 0, true, false, taken);
  EXPECT_TRUE(taken);
}

// The voice keys go by the character typed (] wherever the layout has it),
// Page Down and Page Up by their place, none with Alt, only S with Ctrl.
TEST(KeyTableTest, TheVoiceKeysStepAndKeepAndLeaveTheNoteKeysAlone) {
  struct Case {
    uint32_t usage, character;
    bool control, alt;
    std::optional<KeyAction> action;
  };
  constexpr uint32_t kBracketPlace = 0x30, kPageUp = 0x4B, kPageDown = 0x4E;
  const Case cases[] = {
      {kBracketPlace, ']', false, false, KeyAction::NextVoice},
      {usageOf('p'), ']', false, false, KeyAction::NextVoice},  // a layout with ] elsewhere
      {0x2F, '[', false, false, KeyAction::PreviousVoice},
      {kPageDown, 0, false, false, KeyAction::NextVoice},
      {kPageUp, 0, false, false, KeyAction::PreviousVoice},
      {usageOf('s'), 's', true, false, KeyAction::KeepVoice},
      {usageOf('s'), 's', false, false, KeyAction::Note},
      {usageOf('s'), 's', true, true, std::nullopt},
      {kBracketPlace, ']', true, false, std::nullopt},
      {kPageDown, 0, false, true, std::nullopt},
      {kBracketPlace, '+', false, false, std::nullopt},  // the key there types something else
  };
  for (const Case& c : cases) {
    const KeyBinding* b = keyBindingOf(c.usage, c.character, c.control, c.alt);
    EXPECT_EQ(b ? std::optional<KeyAction>(b->action) : std::nullopt, c.action)
        << "usage " << c.usage << ", '" << char(c.character) << "', ctrl " << c.control << ", alt " << c.alt;
  }
}

}  // namespace
