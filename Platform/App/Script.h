// The headless runner's script: a performance written down as timed events.
//
// One command a line; '#' starts a comment; blank lines are skipped. Times
// are milliseconds of the virtual clock (decimals allowed, at most six
// places), never decreasing, and the script closes with exactly one `end`:
//
//   at T down X Y | move X Y | up X Y      the one finger, in screen points
//   at T resign | active | memory | terminate
//   at T interrupt begin | interrupt end
//   at T screenshot FILE.png
//   end T
//
// Parsing is a pure function of the text (no files, no SDL, no GL), so that
// a malformed script is refused whole, with its line, before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptAction {
  Down,
  Move,
  Up,
  Resign,
  Active,
  Memory,
  Terminate,
  InterruptBegin,
  InterruptEnd,
  Screenshot,
};

struct ScriptCommand {
  int64_t timeNs = 0;  // virtual time in nanoseconds: exact for six decimals of a millisecond
  ScriptAction action = ScriptAction::Down;
  float x = 0;  // Down, Move, Up
  float y = 0;
  std::string file;  // Screenshot
  int line = 0;      // where it was written, for messages
};

struct Script {
  std::vector<ScriptCommand> commands;  // in time order, as written
  int64_t endNs = 0;
};

struct ScriptResult {
  Script script;
  int errorLine = 0;  // 0 when the script is good
  std::string error;  // what is wrong with that line (or with the whole script)
  bool ok() const { return errorLine == 0 && error.empty(); }
};

// The longest a script may run: keeps every time and frame count far inside 64 bits.
constexpr int64_t kMaxScriptNs = int64_t(1000000000) * 1000000;  // a billion milliseconds

ScriptResult parseScript(std::string_view text);
