// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless runner's script: a performance written down as timed events.
//
// One command a line (LF or CRLF ends; a UTF-8 byte-order mark at the start
// is skipped); '#' at the start of a line or after a space or tab starts a
// comment (inside a word it is a sharp); blank lines are skipped. Times
// are milliseconds of the virtual clock (decimals allowed, at most six
// places), never decreasing, and the script closes with exactly one `end`
// (one without it, a take cut short by a kill or a crash, plays to its last
// whole line and one second more; a last line with no line end is then left
// out, as a line the kill cut):
//
//   at T down X Y | move X Y | up X Y      the one finger, in screen points,
//                                          anywhere (off the screen it reaches no view)
//   at T cancel                            the finger lost, as a view's cancelled touch
//   at T resign | active | memory | terminate
//   at T interrupt begin | interrupt end
//   at T key escape                        a key pressed on the keyboard
//   at T voice HEX                         a voice loaded: its 116 settings bytes
//                                          as 232 hex digits, in the file's order
//   at T screenshot FILE.png              relative, without '..'
//   at T midi on NOTE VEL | midi off NOTE    a MIDI keyboard's keys (0-127 each;
//   at T midi bend VALUE                     velocity 0 is a note-off), its bend
//   at T midi cc NUMBER VALUE                wheel (0-16383, 8192 at rest), its
//                                            controllers (0-127 each)
//   at T guides on | guides off             the note guides on the screen
//   at T snap SCALE[:ROOT] | snap off       touches pulled to a scale's notes
//                                          (see MusicalScale.h); off keeps
//                                          the scale for the guides
//   at T axis linear | axis even[:OCTAVES]  the screen's pitch axis (as --pitch-axis)
//   at T tuning SCL [KBM] | tuning off     a Scala scale (and keyboard mapping): the
//                                          files' bytes in hex, either case; off:
//                                          equal temperament
//   latency low | latency normal           the audio queue played with: its short
//                                          buffers or its normal ones (--latency),
//                                          once, before the first `at`; without
//                                          it, normal
//   end T [FRAMES]                         FRAMES: where the recording stops, in frames
//
// Parsing is a pure function of the text (no files, no SDL, no GL), so that
// a malformed script is refused whole, with its line, before anything runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MIDIMessage.h"
#include "MusicalScale.h"
#include "PlayingAids.h"

enum class ScriptAction : uint8_t {
  Down,
  Move,
  Up,
  Cancel,
  Resign,
  Active,
  Memory,
  Terminate,
  InterruptBegin,
  InterruptEnd,
  KeyEscape,
  Screenshot,
  Midi,
  Guides,
  Snap,
  Voice,
  Axis,
  Tuning,
};

// Small, since a script holds one for every 12 bytes or so of its text
// (a screenshot's file name lies in Script::shots, a voice in Script::voices).
struct ScriptCommand {
  int64_t timeNs = 0;  // virtual time in nanoseconds: exact for six decimals of a millisecond
  float x = 0;         // Down, Move, Up
  float y = 0;
  int32_t line = 0;  // where it was written, for messages
  // Screenshot: its index in Script::shots; Voice: in Script::voices; Tuning:
  // in Script::tunings; Axis: the octaves of an even one.
  uint32_t item = 0;
  MIDIMessage midi;  // Midi
  ScriptAction action = ScriptAction::Down;
  bool on = false;     // Guides, Snap, Tuning; Axis: even
  MusicalScale scale;  // Snap, when on

  PitchAxisChoice axis() const { return on ? PitchAxisChoice{true, int(item)} : PitchAxisChoice{}; }
};

struct Script {
  std::vector<ScriptCommand> commands;             // in time order, as written
  std::vector<std::string> shots;                  // the screenshots' file names
  std::vector<std::vector<unsigned char>> voices;  // the voices' bytes, a settings file's each
  std::vector<Tuning> tunings;                     // the tunings read
  bool lowLatency = false;                         // `latency low`
  int64_t endNs = 0;
  // The frames the recording holds at the end (a take's live recording had
  // these); negative: all it played.
  int64_t endFrames = -1;
  // No `end` line: the script was cut after line `cutAfterLine` (a line
  // with no line end after it is left out), and ends a second after its
  // last command.
  bool cut = false;
  int cutAfterLine = 0;

  const std::string& file(const ScriptCommand& c) const { return shots[c.item]; }
  const std::vector<unsigned char>& voice(const ScriptCommand& c) const { return voices[c.item]; }
  const Tuning& tuning(const ScriptCommand& c) const { return tunings[c.item]; }
};

struct ScriptResult {
  Script script;
  int errorLine = 0;  // 0 when the script is good
  std::string error;  // what is wrong with that line (or with the whole script)
  bool ok() const { return errorLine == 0 && error.empty(); }
};

// The largest script read: an hour of dense playing recorded as events (a
// move every millisecond is about 110 MB) fits with room to spare.
constexpr size_t kMaxScriptBytes = size_t(256) << 20;

// The time a cut script plays on after its last whole line.
constexpr int64_t kCutScriptTailNs = 1000000000;

// The longest a script may run: keeps every time and frame count far inside 64 bits.
constexpr int64_t kMaxScriptNs = int64_t(1000000000) * 1000000;  // a billion milliseconds

// Its memory beside the text: room for as many commands as the text can
// hold (the shortest command, "at 0 up 1 1" and its line end, is 12 bytes),
// reserved once and never grown by copying: at most 32 / 12 of the text's
// size, and the screenshots' names and the voices' bytes (each shorter than
// the line that wrote it). A voice line carries `voiceBytes` bytes.
ScriptResult parseScript(std::string_view text, size_t voiceBytes);

// A touch of the one finger (Down, Move or Up; any other action is written
// as its lift) as the words after "at T": "down X Y", "move X Y" or "up X Y",
// each coordinate printed so that it reads back as the same float.
std::string touchScriptWords(ScriptAction touch, float x, float y);

// A MIDI message as the words after "at T" that read back to it ("midi on 60
// 100", "midi off 60", "midi bend 8192", "midi cc 74 127"): for writing a
// live performance down as a script.
std::string midiScriptWords(const MIDIMessage& message);
// The words that turn the guides or the snapping to how `aids` has them
// ("guides on", "snap major:D", "snap off").
std::string guidesScriptWords(const PlayingAids& aids);
std::string snapScriptWords(const PlayingAids& aids);
// "axis even:4", "axis linear"; "tuning HEX [HEX]", "tuning off".
std::string axisScriptWords(const PlayingAids& aids);
std::string tuningScriptWords(const PlayingAids& aids);
// A voice's bytes as the words after "at T" that read back to them ("voice
// 00000000...", lower-case hex).
std::string voiceScriptWords(const std::vector<unsigned char>& bytes);
