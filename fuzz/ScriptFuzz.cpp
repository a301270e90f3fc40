// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless script parser on any text: it either refuses the script with
// a line and a one-line reason, or gives a performance the runner can play
// as it stands: times in order inside the end, every point finite (on the
// screen or off it), a finger that goes down before it moves, lifts or is
// cancelled, files that are PNGs, MIDI messages with data a keyboard could
// send, scales that exist and are written back as they were read, voices of
// exactly a settings file's bytes that write back as they were read, pitch
// axes that exist and read back, tunings with their files, a length
// in frames that is none or within the script's time.
#include <cmath>
#include <string_view>

#include "Folders.h"
#include "FuzzSupport.h"
#include "RhythmEngine.h"
#include "Script.h"

namespace {

void checkRefusal(const ScriptResult& r, std::string_view text) {
  require(r.errorLine >= 1, "a refusal without a line", r.errorLine);
  require(!r.error.empty(), "a refusal without a reason", r.errorLine);
  require(r.error.find('\n') == std::string::npos, "a reason of more than one line", r.errorLine);
  long lines = 1;
  for (char c : text) lines += c == '\n';
  require(r.errorLine <= lines, "a refusal past the last line", r.errorLine, lines);
  require(r.script.commands.empty(), "a refused script still has commands", long(r.script.commands.size()));
}

void checkPerformance(const ScriptResult& r) {
  const Script& s = r.script;
  require(s.endNs >= 0 && s.endNs <= kMaxScriptNs, "end outside the script's time", long(s.endNs / 1000000));
  require(s.endFrames >= -1 && s.endFrames <= kMaxScriptNs / 1000000 * 441 / 10, "a length beyond the script's time",
          long(s.endFrames));
  int64_t last = 0;
  int lastLine = 0;
  bool fingerDown = false;
  for (const ScriptCommand& c : s.commands) {
    require(c.timeNs >= last && c.timeNs <= s.endNs, "time out of order", c.line, long(c.timeNs / 1000000));
    require(c.line > lastLine, "lines out of order", c.line, lastLine);
    last = c.timeNs;
    lastLine = c.line;
    switch (c.action) {
      case ScriptAction::Down: require(!fingerDown, "a second finger", c.line); [[fallthrough]];
      case ScriptAction::Move:
      case ScriptAction::Up:  // a drag may leave the screen
        require(std::isfinite(c.x) && std::isfinite(c.y), "a point that is not finite", c.line);
        require(c.action == ScriptAction::Down || fingerDown, "a move or lift with no finger down", c.line);
        fingerDown = c.action != ScriptAction::Up;
        break;
      case ScriptAction::Cancel:
        require(fingerDown, "a cancel with no finger down", c.line);
        fingerDown = false;
        break;
      case ScriptAction::Midi: {
        const MIDIMessage& m = c.midi;
        const bool bend = m.kind == MIDIMessage::Kind::PitchBend;
        require(m.number <= 127 && m.value <= (bend ? 16383 : 127) && (!bend || m.number == 0),
                "MIDI data out of range", m.number, m.value);
        require(m.kind != MIDIMessage::Kind::NoteOn || m.value > 0, "a note-on of velocity 0", c.line);
        require(m.kind != MIDIMessage::Kind::NoteOff || m.value == 0, "a note-off with a velocity", c.line);
        break;
      }
      case ScriptAction::Snap:
        require(!c.on || (c.scale.root < 12 && c.scale.kind <= ScaleKind::Blues), "a scale out of range", c.line,
                c.scale.root);
        if (c.on) {
          MusicalScale back;
          require(parseMusicalScale(scaleWords(c.scale), back) && back == c.scale, "a scale that does not read back",
                  c.line);
        }
        break;
      case ScriptAction::Voice: {
        require(c.item < s.voices.size(), "a voice without its bytes", c.line);
        const std::vector<unsigned char>& voice = s.voice(c);
        require(voice.size() == kSettingsBytes, "a voice that is not a settings file's size", c.line,
                long(voice.size()));
        const Script again = parseScript("at 0 " + voiceScriptWords(voice) + "\nend 0\n", kSettingsBytes).script;
        require(again.voice(again.commands.at(0)) == voice, "a voice that does not read back as it was written",
                c.line);
        break;
      }
      case ScriptAction::Axis: {
        const PitchAxisChoice axis = c.axis();
        PitchAxisChoice back;
        require(!axis.even || (axis.octaves >= 1 && axis.octaves <= PitchAxisChoice::kMostOctaves),
                "an even axis of no octaves it takes", c.line, axis.octaves);
        require(parsePitchAxis(pitchAxisWords(axis), back) && back == axis, "an axis that does not read back", c.line);
        break;
      }
      case ScriptAction::Tuning:
        require(!c.on || c.item < s.tunings.size(), "a tuning without its files", c.line);
        break;
      case ScriptAction::Screenshot:
        require(c.item < s.shots.size(), "a screenshot without its name", c.line);
        require(s.file(c).size() > 4 && s.file(c).find_first_of(" \t\r\n") == std::string::npos, "a bad file name",
                c.line);
        break;
      default: break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ScriptResult r = parseScript(text, kSettingsBytes);
  if (r.ok())
    checkPerformance(r);
  else
    checkRefusal(r, text);
  return 0;
}
