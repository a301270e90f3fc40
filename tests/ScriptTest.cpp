// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless script parser: what it accepts, exactly what it yields, and
// the line and reason of everything it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "EngineFixture.h"
#include "ExactMath.h"
#include "Folders.h"
#include "RegularFile.h"
#include "RhythmEngine.h"
#include "Script.h"

namespace {

// Feeds short scripts to parseScript and compares the commands, times, end and errors in the
// returned ScriptResult with values written out by hand. Where a writer exists for an event (MIDI,
// touch, playing aids, voice), its words are put behind an `at` time and parsed again, so that
// writer and parser are held to each other. The last tests go one step back in the path:
// openRegularFile yields a descriptor, readAll fills a string from it up to a byte limit, and
// Failure carries the reason when either gives up. Script times are in milliseconds and parsed
// times in nanoseconds, which kMs converts.
constexpr int64_t kMs = 1000000;  // nanoseconds

// One script holds the events that need no setup beyond a finger, and its commands are checked by
// index, so a line added in the middle shifts every index and script line after it.
TEST(ScriptTest, ReadsEveryCommandWithItsTimePointAndLine) {
  const char* text =
      "# a whole performance\n"
      "\n"
      "at 0 screenshot before.png\n"
      "at 10 down 160 240   # the middle\n"
      "at 10.5 move 0 0\n"
      "at 12.000001 up -40.5 900\n"  // a drag may leave the screen

      "\tat 20 resign\n"
      "at 20 active\n"
      "at 30 memory\n"
      "at 31 interrupt begin\n"
      "at 32 interrupt end\n"
      "at 33 terminate\n"
      "at 34 key escape\n"
      "at 35 down 322.406006 -12   # a press in the bars beside the picture\n"
      "at 36 cancel\n"
      "at 37 down 1 1\n"
      "at 38 up 1 1\n"
      "end 40 1764\n";
  ScriptResult r = parseScript(text, kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.errorLine << ": " << r.error;
  const auto& c = r.script.commands;
  // The text has 18 lines; the opening comment, the blank line and `end` give no command, which
  // leaves 15.
  ASSERT_EQ(c.size(), 15u);
  EXPECT_EQ(c[0].action, ScriptAction::Screenshot);
  // The file name is looked up through the script that owns the command, so the ScriptResult has
  // to outlive such a lookup.
  EXPECT_EQ(r.script.file(c[0]), "before.png");
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].action, ScriptAction::Down);
  EXPECT_EQ(c[1].timeNs, 10 * kMs);
  EXPECT_EQ(c[1].x, 160.0f);
  EXPECT_EQ(c[1].y, 240.0f);
  EXPECT_EQ(c[2].action, ScriptAction::Move);
  // A fraction of a millisecond is kept: 10.5 ms is 10,500,000 ns.
  EXPECT_EQ(c[2].timeNs, 10 * kMs + kMs / 2);
  EXPECT_EQ(c[3].action, ScriptAction::Up);
  EXPECT_EQ(c[3].timeNs, 12 * kMs + 1);  // six decimals are kept exactly
  EXPECT_EQ(c[3].x, -40.5f);
  EXPECT_EQ(c[3].y, 900.0f);
  // These seven are the events from `resign` to `key escape`, which carry no point, in script
  // order; they are commands 4 to 10.
  const ScriptAction rest[] = {ScriptAction::Resign,         ScriptAction::Active,       ScriptAction::Memory,
                               ScriptAction::InterruptBegin, ScriptAction::InterruptEnd, ScriptAction::Terminate,
                               ScriptAction::KeyEscape};
  // The bound of 7 is the length of `rest`, and the offset of 4 skips the screenshot, down, move
  // and up before it. Change both when the script gains or loses a line there.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c[4 + i].action, rest[i]) << i;
  EXPECT_EQ(c[4].line, 7);
  EXPECT_EQ(c[11].action, ScriptAction::Down);
  // The comparison is exact, not within a tolerance, so a value read as a double and rounded
  // differently from the float literal would show.
  EXPECT_EQ(c[11].x, 322.406006f);
  EXPECT_EQ(c[11].y, -12.0f);
  EXPECT_EQ(c[12].action, ScriptAction::Cancel);
  EXPECT_EQ(c[13].action, ScriptAction::Down) << "a cancelled finger is down no more";
  EXPECT_EQ(r.script.endNs, 40 * kMs);
  EXPECT_EQ(r.script.endFrames, 1764);
  EXPECT_EQ(parseScript("end 40", kSettingsBytes).script.endFrames, -1) << "no length: all the run plays";
}

// Decimals such as 31.9 have no exact float, so each expected value is a float literal, which the
// compiler rounds to the nearest float; the parser must land on the same one.
TEST(ScriptTest, CoordinatesAreReadAsTheNearestFloat) {
  ScriptResult r = parseScript("at 0 down 300 31.9\nat 1 move 256.5 448.5\nat 2 up 0.1 0\nend 3", kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.script.commands[0].y, 31.9f);
  EXPECT_EQ(r.script.commands[1].x, 256.5f);
  EXPECT_EQ(r.script.commands[2].x, 0.1f);
  // Below the smallest normal float (strtof says ERANGE), still a float.
  ScriptResult tiny = parseScript("at 0 down 1e-40 2e-45\nat 1 up 1e-60 -1e-40\nend 3", kSettingsBytes);
  // strtof may report ERANGE for a result that is tiny but usable, so a parser that took every
  // ERANGE for an error would refuse this script. Too large is another matter: 1e39 is refused in
  // the table of malformed lines.
  ASSERT_TRUE(tiny.ok()) << tiny.error;
  EXPECT_EQ(tiny.script.commands[0].x, 1e-40f);
  // The smallest float above zero is about 1.4e-45, so 2e-45 rounds to that one step and not to
  // zero.
  EXPECT_EQ(tiny.script.commands[0].y, 2e-45f);
  // 1e-60 is far less than half the smallest step, so it becomes zero and is still accepted as a
  // coordinate.
  EXPECT_EQ(tiny.script.commands[1].x, 0.0f);
  EXPECT_EQ(tiny.script.commands[1].y, -1e-40f);
}

// The queue a script plays with: normal unless it says low, before its events.
TEST(ScriptTest, ReadsTheLatencyItPlaysWith) {
  struct Case {
    const char* text;
    bool low;
  };
  // The three rows cover no latency line at all, which gives normal; a line after a comment, which
  // still counts as before the first event; and normal spelled out in a script without events.
  const Case cases[] = {{"at 1 resign\nend 2\n", false},
                        {"# a take\nlatency low\nat 1 resign\nend 2\n", true},
                        {"latency normal\nend 2\n", false}};
  for (const Case& c : cases) {
    ScriptResult r = parseScript(c.text, kSettingsBytes);
    ASSERT_TRUE(r.ok()) << c.text << " -> " << r.errorLine << ": " << r.error;
    EXPECT_EQ(r.script.lowLatency, c.low) << c.text;
  }
}

// A length of zero and a script without events are both valid; `end` alone is enough.
TEST(ScriptTest, AnEmptyPerformanceIsJustItsEnd) {
  ScriptResult r = parseScript("end 0", kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.script.commands.empty());
  EXPECT_EQ(r.script.endNs, 0);
}

// The expected messages stand in script order, one per millisecond, so the row index serves as the
// expected time too.
TEST(ScriptTest, ReadsAKeyboardsNotesBendAndControllers) {
  ScriptResult r = parseScript(
      "at 0 midi on 60 100\n"
      "at 1 midi on 127 0   # velocity 0: a note-off, as on the wire\n"
      "at 2 midi off 0\n"
      "at 3 midi bend 16383\n"
      "at 4 midi bend 0\n"
      "at 5 midi cc 74 127\n"
      "at 5 down 10 10\n"  // a finger and a key: the instrument, not the script, decides
      "at 6 up 10 10\n"
      "end 7",
      kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.errorLine << ": " << r.error;
  using K = MIDIMessage::Kind;
  // `number` is the note or controller and `value` the velocity, bend or controller value. What a
  // message has no use for is expected as 0, such as the number of a bend or the value of a
  // note-off.
  struct Want {
    K kind;
    int number, value;
  };
  // The second row is the special case: `midi on 127 0` is written as a note-on but must come out
  // as a NoteOff for note 127.
  const Want want[] = {{K::NoteOn, 60, 100},     {K::NoteOff, 127, 0}, {K::NoteOff, 0, 0},
                       {K::PitchBend, 0, 16383}, {K::PitchBend, 0, 0}, {K::ControlChange, 74, 127}};
  // Six MIDI commands plus the down and up make eight; the loop below looks at the first six.
  ASSERT_EQ(r.script.commands.size(), 8u);
  for (int i = 0; i < 6; ++i) {
    const ScriptCommand& c = r.script.commands[size_t(i)];
    EXPECT_EQ(c.action, ScriptAction::Midi) << i;
    EXPECT_EQ(c.timeNs, i * kMs);
    EXPECT_EQ(c.midi.kind, want[i].kind) << i;
    EXPECT_EQ(c.midi.number, want[i].number) << i;
    EXPECT_EQ(c.midi.value, want[i].value) << i;
  }
}

// Goes the other way from the test above: it starts from messages, has midiScriptWords write them,
// and expects the parser to return the same three fields.
TEST(ScriptTest, AMIDIMessageIsWrittenAsWordsThatReadBackToIt) {
  using K = MIDIMessage::Kind;
  // The note-ons here all have a velocity above 0. One with velocity 0 would read back as a
  // NoteOff and could not make the round trip.
  const MIDIMessage messages[] = {{K::NoteOn, 60, 100},      {K::NoteOn, 0, 1},        {K::NoteOff, 127, 0},
                                  {K::PitchBend, 0, 0},      {K::PitchBend, 0, 16383}, {K::ControlChange, 74, 127},
                                  {K::ControlChange, 123, 0}};
  for (const MIDIMessage& m : messages) {
    const std::string words = midiScriptWords(m);
    // The words hold just the event, so the time before them and the `end` after them are added
    // here to make a whole script.
    ScriptResult r = parseScript("at 1 " + words + "\nend 2", kSettingsBytes);
    ASSERT_TRUE(r.ok()) << words << ": " << r.error;
    const MIDIMessage& back = r.script.commands.at(0).midi;
    EXPECT_EQ(back.kind, m.kind) << words;
    EXPECT_EQ(back.number, m.number) << words;
    EXPECT_EQ(back.value, m.value) << words;
  }
  // The round trip would pass with any spelling both sides agree on; this fixes the spelling
  // itself, which scripts already written depend on.
  EXPECT_EQ(midiScriptWords({K::NoteOn, 60, 100}), "midi on 60 100");
}

// A touch written down reads back as the same action at the very same
// floats: a replayed take's finger is where the live one was, to the bit.
TEST(ScriptTest, TouchWordsReadBackToTheSameFloats) {
  // Several of these need up to nine significant digits to name one float, such as 319.999969; a
  // writer that printed six digits would come back as a neighbour.
  const float places[] = {0.0f, 0.1f, 1e-7f, 159.99998f, 319.999969f, 480.0f, -3.5f};
  for (ScriptAction action : {ScriptAction::Down, ScriptAction::Move, ScriptAction::Up}) {
    for (float x : places) {
      const float y = 480.0f - x;
      const std::string words = touchScriptWords(action, x, y);
      const bool down = action == ScriptAction::Down;
      // A move or an up is refused with no finger down, so those two get a `down` first. The
      // action under test is then the last command in every case, which is why back() is used.
      ScriptResult r =
          parseScript(std::string(down ? "" : "at 0 down 0 0\n") + "at 1 " + words + "\nend 2", kSettingsBytes);
      ASSERT_TRUE(r.ok()) << words << ": " << r.error;
      const ScriptCommand& back = r.script.commands.back();
      EXPECT_EQ(back.action, action) << words;
      // Comparing the bits is stricter than comparing floats, where -0 equals 0.
      EXPECT_EQ(bitCast<uint32_t>(back.x), bitCast<uint32_t>(x)) << words;
      EXPECT_EQ(bitCast<uint32_t>(back.y), bitCast<uint32_t>(y)) << words;
    }
  }
  EXPECT_EQ(touchScriptWords(ScriptAction::Cancel, 1, 2), "up 1 2") << "any other action is written as a lift";
}

// The playing aids: guides on and off, snapping to a scale and off, and the
// words a take writes for them read back to the same.
TEST(ScriptTest, ReadsThePlayingAidsAndWritesThemAsWordsThatReadBack) {
  ScriptResult r = parseScript(
      "at 1 guides on\nat 2 snap major:D\nat 3 snap off\nat 4 guides off\nat 5 snap blues\nend 6", kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.error;
  const std::vector<ScriptCommand>& c = r.script.commands;
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].action, ScriptAction::Guides);
  EXPECT_TRUE(c[0].on);
  EXPECT_EQ(c[1].action, ScriptAction::Snap);
  EXPECT_TRUE(c[1].on);
  // The second field is the key note in semitones above C: D is 2 and F# is 6. A scale named
  // without a note, as `blues` is below, gets 0.
  EXPECT_EQ(c[1].scale, (MusicalScale{ScaleKind::Major, 2}));
  EXPECT_FALSE(c[2].on);
  EXPECT_FALSE(c[3].on);
  EXPECT_EQ(c[4].scale, (MusicalScale{ScaleKind::Blues, 0}));
  // One set has both aids on with a scale and the other is whatever PlayingAids starts with, so
  // the writers are tried on a default value as well.
  for (const PlayingAids& aids : {PlayingAids{true, true, MusicalScale{ScaleKind::Minor, 6}, {}, {}}, PlayingAids{}}) {
    for (const std::string& words : {guidesScriptWords(aids), snapScriptWords(aids)}) {
      ScriptResult back = parseScript("at 1 " + words + "\nend 2", kSettingsBytes);
      ASSERT_TRUE(back.ok()) << words << ": " << back.error;
      const ScriptCommand& one = back.script.commands.at(0);
      // Both kinds of words run through the same loop, so the action read back decides which of
      // the two switches to compare with.
      EXPECT_EQ(one.on, one.action == ScriptAction::Guides ? aids.guides : aids.snap) << words;
      // `snap off` names no scale, so there is none to compare unless snapping is on.
      if (one.action == ScriptAction::Snap && one.on) {
        EXPECT_EQ(one.scale, aids.scale) << words;
      }
    }
  }
  EXPECT_EQ(snapScriptWords({false, true, MusicalScale{ScaleKind::Minor, 6}, {}, {}}), "snap minor:F#");
  // A `#` inside a word belongs to the word, as in `minor:F#`; one that begins a word starts a
  // comment, even with a tab straight after it.
  ScriptResult commented = parseScript("at 1 snap minor:F# # a sharp, then a comment\nend 2 #\tends\n", kSettingsBytes);
  ASSERT_TRUE(commented.ok()) << commented.error;
  EXPECT_EQ(commented.script.commands.at(0).scale, (MusicalScale{ScaleKind::Minor, 6}));
}

// A voice's bytes go out as lower-case hex and come back the same, whatever
// case they were written in.
TEST(ScriptTest, AVoiceIsWrittenAsHexThatReadsBackToItsBytes) {
  std::vector<unsigned char> bytes;
  // The pattern starts 250, 31, 68, 105 (287, 324 and 361 less 256), which is fa 1f 44 69 in hex.
  // It mixes bytes above and below 128 and digits above and below 9.
  for (size_t i = 0; i < kSettingsBytes; ++i) bytes.push_back((unsigned char)(i * 37 + 250));
  const std::string words = voiceScriptWords(bytes);
  EXPECT_EQ(words.substr(0, 14), "voice fa1f4469");
  // Six characters for `voice` and its space, then two digits for each byte, with nothing between
  // or after them.
  EXPECT_EQ(words.size(), 6 + 2 * kSettingsBytes);
  std::string upper = words;
  // Starting at 6 leaves the word `voice` in lower case, so that the hex digits alone change.
  for (size_t i = 6; i < upper.size(); ++i) upper[i] = char(std::toupper((unsigned char)upper[i]));
  for (const std::string& text : {words, upper}) {
    ScriptResult r = parseScript("at 3 " + text + "\nend 4", kSettingsBytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.script.commands.at(0).action, ScriptAction::Voice);
    EXPECT_EQ(r.script.voice(r.script.commands.at(0)), bytes);
  }
}

// A UTF-8 byte-order mark, as some editors write, and line ends in CRLF; a
// screenshot may go into a subfolder of the shots folder.
TEST(ScriptTest, AcceptsAByteOrderMarkCrlfAndShotsInSubfolders) {
  // The mark is a literal of its own because a hex escape swallows all the hex digits after it,
  // and the `a` of `at` is one. The second name, `b..c.png`, has two dots inside a name, which is
  // fine; a path part that is `..` itself is refused.
  ScriptResult r = parseScript(
      "\xEF\xBB\xBF"
      "at 0 screenshot shots/a.png\r\nat 1 screenshot ./b..c.png\r\nend 2\r\n",
      kSettingsBytes);
  ASSERT_TRUE(r.ok()) << r.errorLine << ": " << r.error;
  ASSERT_EQ(r.script.commands.size(), 2u);
  EXPECT_EQ(r.script.file(r.script.commands[0]), "shots/a.png");
  EXPECT_EQ(r.script.file(r.script.commands[1]), "./b..c.png");
}

// A runaway token or binary junk is shown cut short and escaped: the
// message stays one short printable line.
TEST(ScriptTest, MessagesCutLongTokensAndEscapeUnprintableBytes) {
  const std::string longWord(1000 * 1000, 'x');
  // The long word stands in turn as the event, the first word of a line, the time and a
  // coordinate, since each place has its own message. In the last row `bell` is split off because
  // its `b` would be read as part of the hex escape.
  const std::string cases[] = {
      "at 1 " + longWord + "\nend 2\n",
      longWord + "\nend 2\n",
      "at " + longWord + " resign\nend 2\n",
      "at 1 down " + longWord + " 1\nend 2\n",
      "at 1 \x1b[2J\xff\x07"
      "bell\nend 2\n",
  };
  for (const std::string& text : cases) {
    ScriptResult r = parseScript(text, kSettingsBytes);
    ASSERT_FALSE(r.ok());
    EXPECT_LT(r.error.size(), 200u) << r.error.substr(0, 200);
    // Reading the bytes as unsigned char keeps those from 0x80 up above 0x7f, instead of negative
    // where char is signed, and lets the failure message print their real value.
    for (unsigned char c : r.error) ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << r.error;
  }
  // Each unprintable byte turns into four characters, `\x1b` or `\xff`, while the printable `[2J`
  // between them stays. The full list of events is part of the expected text, so a new event has
  // to be added here.
  EXPECT_EQ(parseScript("at 1 \x1b[2J\xff\nend 2", kSettingsBytes).error,
            "unknown event '\\x1b[2J\\xff' (down, move, up, cancel, resign, active, memory, terminate, interrupt, key, "
            "screenshot, midi, guides, snap, voice, axis, tuning)");
  // A long token is cut to its first 40 characters, and the dots come after the closing quote to
  // show that more followed.
  EXPECT_NE(parseScript(cases[0], kSettingsBytes).error.find("'" + std::string(40, 'x') + "'..."), std::string::npos);
}

// One script that must be refused, the script line to blame and a part of the reason. The text is
// a std::string because some rows are put together at run time and one holds a NUL byte.
struct Refused {
  std::string text;
  int line;
  const char* reasonHas;
};

// A take cut short by a kill: no `end`, and perhaps half a line last.
TEST(ScriptTest, ACutScriptPlaysToItsLastWholeLineAndOneSecondMore) {
  // What is left of a cut script: how many commands stay, the end it is given, and the last whole
  // line, after which it was cut.
  struct Cut {
    std::string_view text;
    size_t commands;
    int64_t endNs;
    int afterLine;
  };
  // The end is the time of the last whole event plus one second: 1.5 ms gives 1,500,000 +
  // 1,000,000,000 = 1,001,500,000 ns. With no event it counts from 0, which gives 1,000,000,000.
  // In the last row the added second would pass the longest time allowed, so the end is held at
  // kMaxScriptNs. A finger still down at the cut is no error.
  const Cut cases[] = {
      {"at 0 down 1 1\nat 1.5 up 1 1\n", 2, 1001500000, 2}, {"at 0 down 1 1\nat 1.5 up 1 1\nat 2 mo", 2, 1001500000, 2},
      {"at 0 down 1 1\nat 7 move 2 2", 1, 1000000000, 1},  // whole words, but no line end: left out
      {"# only the take's header\n", 0, 1000000000, 1},     {"at 5 resign\n# a comment half writ", 1, 1005000000, 1},
      {"at 999999999.5 resign\n", 1, kMaxScriptNs, 1},
  };
  for (const Cut& c : cases) {
    ScriptResult r = parseScript(c.text, kSettingsBytes);
    ASSERT_TRUE(r.ok()) << c.text << " -> " << r.errorLine << ": " << r.error;
    EXPECT_TRUE(r.script.cut) << c.text;
    EXPECT_EQ(r.script.commands.size(), c.commands) << c.text;
    EXPECT_EQ(r.script.endNs, c.endNs) << c.text;
    EXPECT_EQ(r.script.cutAfterLine, c.afterLine) << c.text;
  }
  ScriptResult whole = parseScript("at 1 resign\nend 3", kSettingsBytes);
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(whole.script.cut) << "an end with no line end after it is whole";
  EXPECT_EQ(whole.script.commands.size(), 1u);
  ScriptResult broken = parseScript("at 1 resign\nat 2 jump\n", kSettingsBytes);
  EXPECT_EQ(broken.errorLine, 2) << "a whole line is read as ever, cut script or not";
}

TEST(ScriptTest, RefusesMalformedLinesWithTheirLineAndReason) {
  // Most rows break one rule each. Seven decimals would be a tenth of a nanosecond and are
  // refused, not rounded; a time of 23 digits must say `beyond a billion`, not wrap round to a
  // small number; equal times are fine but 9.999 after 10 is not. The last row gives its length,
  // 19, because a string made from a plain literal would stop at the NUL.
  const Refused cases[] = {
      {"", 1, "the script is empty"},
      {"play 0\nend 1", 1, "expected 'at T ...' or 'end T'"},
      {"at\nend 1", 1, "needs a time"},
      {"at 5\nend 10", 1, "needs an event"},
      {"at five down 1 1\nend 9", 1, "not a time"},
      {"at -1 resign\nend 9", 1, "negative"},
      {"at 1e3 resign\nend 9", 1, "not a time"},
      {"at . resign\nend 9", 1, "not a time"},
      {"at 1.2.3 resign\nend 9", 1, "not a time"},
      {"at 0.0000001 resign\nend 9", 1, "six decimal places"},
      {"at 1000000001 resign\nend 2000000000", 1, "beyond a billion"},
      {"at 99999999999999999999999 resign\nend 1", 1, "beyond a billion"},
      {"at 10 resign\nat 9.999 active\nend 20", 2, "earlier"},
      {"at 10 resign\nend 5", 2, "earlier"},
      {"at 1 jump\nend 2", 1, "unknown event 'jump'"},
      {"at 1 down 10\nend 2", 1, "takes a point"},
      {"at 1 down 10 20 30\nend 2", 1, "takes a point"},
      {"at 1 down x 20\nend 2", 1, "'x' is not a coordinate"},
      {"at 1 down 10 nan\nend 2", 1, "'nan' is not a coordinate"},
      {"at 1 down 10 inf\nend 2", 1, "'inf' is not a coordinate"},
      {"at 1 down 10 1e39\nend 2", 1, "'1e39' is not a coordinate"},
      {"at 1 down 10 20,\nend 2", 1, "'20,' is not a coordinate"},
      {"at 1 down 1e39 10\nend 2", 1, "'1e39' is not a coordinate"},
      {"at 1 cancel\nend 2", 1, "'cancel' with no finger down"},
      {"at 1 down 1 1\nat 2 cancel\nat 3 up 1 1\nend 4", 3, "no finger down"},
      {"at 1 down 1 1\nat 2 cancel now\nend 4", 2, "unexpected 'now' after 'cancel'"},
      {"at 1 down 10 10\nat 2 move 10 -inf\nend 3", 2, "'-inf' is not a coordinate"},
      {"at 1 move 10 10\nend 2", 1, "no finger down"},
      {"at 1 up 10 10\nend 2", 1, "no finger down"},
      {"at 1 down 1 1\nat 2 up 1 1\nat 3 up 1 1\nend 4", 3, "no finger down"},
      {"at 1 down 1 1\n\nat 2 down 5 5\nend 4", 3, "already down (since line 1)"},
      {"at 1 resign now\nend 2", 1, "unexpected 'now'"},
      {"at 1 interrupt\nend 2", 1, "'begin' or 'end'"},
      {"at 1 interrupt pause\nend 2", 1, "'begin' or 'end'"},
      {"at 1 key q\nend 2", 1, "'key' takes 'escape'"},
      {"at 1 screenshot\nend 2", 1, "ending in .png"},
      {"at 1 screenshot shot.jpg\nend 2", 1, "ending in .png"},
      {"at 1 screenshot a.png b.png\nend 2", 1, "ending in .png"},
      {"at 1 midi\nend 2", 1, "on, off, bend or cc"},
      {"at 1 midi play 60\nend 2", 1, "on, off, bend or cc"},
      {"at 1 midi on 60\nend 2", 1, "a note and a velocity"},
      {"at 1 midi on 128 1\nend 2", 1, "0-127 each"},
      {"at 1 midi on 60 128\nend 2", 1, "0-127 each"},
      {"at 1 midi on -1 1\nend 2", 1, "0-127 each"},
      {"at 1 midi on 60.5 1\nend 2", 1, "0-127 each"},
      {"at 1 midi off 60 64\nend 2", 1, "a note, 0-127"},
      {"at 1 midi off\nend 2", 1, "a note, 0-127"},
      {"at 1 midi bend 16384\nend 2", 1, "0-16383"},
      {"at 1 midi bend -8192\nend 2", 1, "0-16383"},
      {"at 1 midi bend 0x2000\nend 2", 1, "0-16383"},
      {"at 1 midi cc 74\nend 2", 1, "a controller and a value"},
      {"at 1 midi cc 128 0\nend 2", 1, "0-127 each"},
      {"at 1 voice\nend 2", 1, "116 bytes as 232 hex digits"},
      {"at 1 voice " + std::string(231, '0') + "\nend 2", 1, "232 hex digits"},
      {"at 1 voice " + std::string(233, '0') + "\nend 2", 1, "232 hex digits"},
      {"at 1 voice " + std::string(231, '0') + "g\nend 2", 1, "232 hex digits"},
      {"at 1 voice " + std::string(230, '0') + "-1\nend 2", 1, "232 hex digits"},
      {"at 1 voice " + std::string(232, '0') + " 00\nend 2", 1, "232 hex digits"},
      {"at 1 screenshot /tmp/a.png\nend 2", 1, "not absolute, no '..'"},
      {"at 1 screenshot ../a.png\nend 2", 1, "not absolute, no '..'"},
      {"at 1 screenshot a/../../b.png\nend 2", 1, "not absolute, no '..'"},
      {"at 1 down 1 1\rat 2 up 1 1\rend 3\r", 1, "carriage return alone"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "end 1\n",
       1, "found '\\xef\\xbb\\xbfend'"},
      {"at 1 guides\nend 2", 1, "'guides' takes 'on' or 'off'"},
      {"at 1 guides yes\nend 2", 1, "'guides' takes 'on' or 'off'"},
      {"at 1 snap\nend 2", 1, "'snap' takes a scale or 'off'"},
      {"at 1 snap major D\nend 2", 1, "'snap' takes a scale or 'off'"},
      {"at 1 snap on\nend 2", 1, "not 'on'"},
      {"at 1 snap major:H\nend 2", 1, "not 'major:H'"},
      {"end\n", 1, "takes a time and, if need be, frames"},
      {"end 1 2 3\n", 1, "takes a time and, if need be, frames"},
      {"end 1 -2\n", 1, "'-2' is not a number of frames"},
      {"end 1 2.5\n", 1, "'2.5' is not a number of frames"},
      {"end 1 99999999999999999999\n", 1, "not a number of frames"},
      {"end 5\nat 6 resign\n", 2, "nothing may follow 'end'"},
      {"end 5\nend 6\n", 2, "nothing may follow 'end'"},
      {"latency\nend 1\n", 1, "'latency' takes 'low' or 'normal'"},
      {"latency fast\nend 1\n", 1, "'latency' takes 'low' or 'normal'"},
      {"latency low now\nend 1\n", 1, "'latency' takes 'low' or 'normal'"},
      {"at 0 resign\nlatency low\nend 1\n", 2, "once, before the first 'at'"},
      {"latency low\nlatency normal\nend 1\n", 2, "once, before the first 'at'"},
      {"end 5\nlatency low\n", 2, "nothing may follow 'end'"},
      {std::string("at 1 resign\n\0\nend 2", 19), 2, "NUL"},
  };
  // These are EXPECTs so that one wrong row does not hide the rows after it; each prints its
  // script to tell which one it was.
  for (const Refused& c : cases) {
    ScriptResult r = parseScript(c.text, kSettingsBytes);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.errorLine, c.line) << c.text;
    EXPECT_NE(r.error.find(c.reasonHas), std::string::npos) << c.text << " -> " << r.error;
    EXPECT_TRUE(r.script.commands.empty()) << "a refused script yields nothing to run: " << c.text;
  }
}

// ---- Reading the script's file ----------------------------------------------

// An endless input is cut off at its limit (here 1 MiB, the script's own is
// 256 MiB) and refused, having read no more than the limit and one chunk.
TEST(ScriptFile, AnEndlessInputIsRefusedAtItsLimit) {
  // Opened directly, since openRegularFile turns a device away before a byte is read.
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string text;
  Failure failure;
  const uint64_t before = bytesRead();
  EXPECT_FALSE(readAll(fd, size_t(1) << 20, text, failure));
  // The difference is taken before the second reading below, which would otherwise be counted with
  // it.
  const uint64_t read = bytesRead() - before;
  close(fd);
  EXPECT_EQ(failure.reason, "it is longer than 1 MiB");
  EXPECT_TRUE(text.empty());
  EXPECT_LT(text.capacity(), size_t(1) << 20) << "what it read is let go";

  // Read to the limit exactly: the memory held stops there too, never
  // doubling past it (a refused input would cost the same again).
  TempDir dir;
  writeFile(dir.file("full.txt"), std::vector<unsigned char>(size_t(1) << 20, '#'));
  fd = open(dir.file("full.txt").c_str(), O_RDONLY | O_CLOEXEC);
  // The same string and Failure serve again, so this also shows that a refused reading does not
  // spoil the next one.
  EXPECT_TRUE(readAll(fd, size_t(1) << 20, text, failure)) << failure.reason;
  close(fd);
  EXPECT_EQ(text.size(), size_t(1) << 20);
  EXPECT_LE(text.capacity(), (size_t(1) << 20) + 1);
  // It has to read past the limit: input of exactly 1 MiB is accepted, so only a further byte
  // proves that there is too much.
  EXPECT_GT(read, uint64_t(1) << 20);
  EXPECT_LE(read, (uint64_t(1) << 20) + 64 * 1024 + 4096);
}

TEST(ScriptFile, OnlyRegularFilesAreOpenedAndOpeningNeverWaits) {
  TempDir scratch;
  const std::string& dir = scratch.path;
  const std::string fifo = dir + "/play.txt", plain = dir + "/plain.txt";
  // Nobody opens the other end, so a plain blocking open for reading would hang here for good.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The stream is a temporary that closes at the end of the statement, so the six bytes are in the
  // file before it is opened below.
  std::ofstream(plain) << "end 1\n";
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {{fifo, "it is a FIFO, not a regular file"},
                        {"/dev/urandom", "it is a device, not a regular file"},
                        {dir, "it is a folder"},
                        {dir + "/missing.txt", "No such file or directory"}};
  for (const Case& c : cases) {
    Failure failure;
    EXPECT_EQ(openRegularFile(c.path, failure), -1) << c.path;
    EXPECT_EQ(failure.reason, c.reason) << c.path;
  }
  std::string text;
  Failure failure;
  int fd = openRegularFile(plain, failure);
  ASSERT_GE(fd, 0) << failure.reason;
  // F_GETFL shows the flags the descriptor is left with: not waiting is meant for the opening
  // alone.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads block again, as for any file";
  // With close-on-exec set, a program started from this one does not inherit the file.
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // `end 1` and its line end are six bytes, so 6 is the smallest limit that lets the file through
  // and 5, below, the largest that does not.
  EXPECT_TRUE(readAll(fd, 6, text, failure)) << "exactly the limit is fine";
  EXPECT_EQ(text, "end 1\n");
  close(fd);
  // Opened anew because the first reading left its descriptor at the end of the file; from there
  // nothing would be read and the limit of 5 would not be passed.
  fd = openRegularFile(plain, failure);
  EXPECT_FALSE(readAll(fd, 5, text, failure));
  EXPECT_EQ(failure.reason, "it is longer than 5 bytes");
  close(fd);
}

// Ctrl-C while waiting on a pipe nobody writes: the signal's handler sets
// the flag, the read is interrupted, and the reading gives up.
volatile std::sig_atomic_t stopFlag = 0;
// Does no more than store the flag, since a handler may run in the middle of anything, and few
// calls are allowed there.
void onSignal(int) { stopFlag = 1; }

TEST(ScriptFile, ASignalStopsTheReadingWhileItWaits) {
  // The empty braces zero both structures, so no flags are set on the new action.
  struct sigaction action {
  }, old{};
  action.sa_handler = onSignal;  // no SA_RESTART: the read returns EINTR
  sigemptyset(&action.sa_mask);
  // The earlier action is kept in `old` and put back at the end.
  sigaction(SIGUSR1, &action, &old);
  int pipeFds[2];
  // This process holds the write end open throughout. With it closed, the read would return end of
  // file at once instead of waiting.
  ASSERT_EQ(pipe(pipeFds), 0);
  // Cleared here because the flag outlives the test, and a repeated run in the same process would
  // otherwise start out stopped.
  stopFlag = 0;
  // The signal must go to the thread that sits in read; sent to the process as a whole, it could
  // be taken by the other thread and interrupt nothing.
  const pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  // Signals again every 20 ms until told to stop. A single signal could arrive after the flag was
  // looked at but before the read began to wait, and the read would then wait on; the next one
  // wakes it.
  std::thread interrupter([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(reader, SIGUSR1);
    }
  });
  std::string text;
  Failure failure;
  // An EXPECT and not an ASSERT: leaving the test here would destroy a thread that is still
  // running, which ends the whole program.
  EXPECT_FALSE(readAll(pipeFds[0], 1024, text, failure, &stopFlag));
  // Must be set before the join, or the interrupter would go on signalling and the join would not
  // return.
  done = true;
  interrupter.join();
  EXPECT_EQ(failure.reason, "stopped by a signal");
  close(pipeFds[0]);
  close(pipeFds[1]);
  // Restored after the join, when no more signals are sent: the default action for SIGUSR1 would
  // kill the process.
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
