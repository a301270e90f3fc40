// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless script parser (see Script.h). Every check that can be made
// from the text alone is made here, so that a run never stops half-way
// through on a typing mistake.
#include "Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Folders.h"
#include "QuotedWord.h"

namespace {

constexpr int kMaxDecimals = 6;  // nanoseconds: the finest the virtual clock counts
// The shortest line a command can be: "at 0 up 1 1", "at 0 memory" and its line end.
constexpr size_t kShortestCommandBytes = 12;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A comment begins with '#' at the start of a line or after a space or tab,
// so that a sharp inside a word ("snap minor:F#") stays part of it.
size_t commentStart(std::string_view line) {
  for (size_t i = line.find('#'); i != std::string_view::npos; i = line.find('#', i + 1))
    if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') return i;
  return line.size();
}

// Milliseconds as written ("12", "12.5", ".5") to whole nanoseconds, exactly.
std::optional<int64_t> parseTime(std::string_view text, std::string& error) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  bool digitsOnly = !text.empty() && (!whole.empty() || !fraction.empty());
  for (char c : whole) digitsOnly = digitsOnly && isDigit(c);
  for (char c : fraction) digitsOnly = digitsOnly && isDigit(c);
  if (!digitsOnly || text == ".") {
    error = quotedWord(text) + " is not a time in milliseconds";
    if (!text.empty() && text[0] == '-') error = "a time cannot be negative";
    return std::nullopt;
  }
  if (fraction.size() > size_t(kMaxDecimals)) {
    error = "time " + quotedWord(text) + " has more than six decimal places";
    return std::nullopt;
  }
  constexpr int64_t kNsPerMs = 1000000;
  constexpr int64_t kMaxMs = kMaxScriptNs / kNsPerMs;
  int64_t ms = 0;
  for (char c : whole) {
    ms = ms * 10 + (c - '0');
    if (ms > kMaxMs) {
      error = "time " + quotedWord(text) + " is beyond a billion milliseconds";
      return std::nullopt;
    }
  }
  int64_t ns = 0, scale = kNsPerMs;
  for (char c : fraction) {
    scale /= 10;
    ns += (c - '0') * scale;
  }
  int64_t total = ms * kNsPerMs + ns;
  if (total > kMaxScriptNs) {
    error = "time " + quotedWord(text) + " is beyond a billion milliseconds";
    return std::nullopt;
  }
  return total;
}

// Plain decimals only: a leading '-' but no '+', no hexadecimal, no spaces.
// strtof rounds correctly like from_chars, which not every C++ library has
// for floating point (the browser build's has not). Its ERANGE for a
// subnormal or underflowing value is no reason to refuse: the result is the
// nearest float all the same; only an overflow (infinite) is.
std::optional<float> parseCoordinate(std::string_view text) {
  if (text.empty() || text[0] == '+' || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    return std::nullopt;
  const std::string digits(text);
  char* end = nullptr;
  float v = std::strtof(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number from 0 to `top`, as written: digits only.
std::optional<int> parseWhole(std::string_view text, int top) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || v > top) return std::nullopt;
  return v;
}

// Frames as written: digits only, no more than a billion milliseconds play
// at 44.1 frames a millisecond.
constexpr int64_t kMaxScriptFrames = kMaxScriptNs / 1000000 * 441 / 10;

std::optional<int64_t> parseFrames(std::string_view text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || v > kMaxScriptFrames)
    return std::nullopt;
  return v;
}

bool endsWithPng(std::string_view name) {
  if (name.size() <= 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  return tail == ".png" || tail == ".PNG";
}

// A screenshot goes into the shots folder: a relative name that cannot
// climb out of it.
bool staysInside(std::string_view name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    if (name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..")
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

int nibble(char h) { return h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10; }

bool fromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  bytes.resize(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  return true;
}

std::string toHex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

struct Parser {
  explicit Parser(size_t voiceBytes) : voiceBytes(voiceBytes) {}

  size_t voiceBytes;  // a voice line's bytes
  ScriptResult result;
  int64_t lastNs = 0;
  bool ended = false;
  bool latencyGiven = false;
  int touchLine = 0;  // the line of the touch-down still in force, 0 when none

  bool fail(int line, std::string reason) {
    result.errorLine = line;
    result.error = std::move(reason);
    return false;
  }

  bool timeAt(int line, std::string_view text, int64_t& ns) {
    std::string error;
    std::optional<int64_t> t = parseTime(text, error);
    if (!t) return fail(line, error);
    if (*t < lastNs) return fail(line, "time " + quotedWord(text) + " is earlier than the command before it");
    ns = lastNs = *t;
    return true;
  }

  bool touch(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    std::string_view verb = w[2];
    if (w.size() != 5) return fail(line, quotedWord(verb) + " takes a point: at T " + std::string(verb) + " X Y");
    std::optional<float> x = parseCoordinate(w[3]), y = parseCoordinate(w[4]);
    if (!x || !y) return fail(line, quotedWord(x ? w[4] : w[3]) + " is not a coordinate in points");
    // Anywhere, as a take writes it: a press in the bars beside the picture
    // goes down off the screen and holds the finger, reaching no view.
    if (c.action == ScriptAction::Down && touchLine)
      return fail(line, "a finger is already down (since line " + std::to_string(touchLine) + "); lift it first");
    if (c.action != ScriptAction::Down && !touchLine) return fail(line, quotedWord(verb) + " with no finger down");
    touchLine = c.action == ScriptAction::Up ? 0 : (c.action == ScriptAction::Down ? line : touchLine);
    c.x = *x;
    c.y = *y;
    return true;
  }

  bool cancel(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    c.action = ScriptAction::Cancel;
    if (w.size() != 3) return fail(line, "unexpected " + quotedWord(w[3]) + " after 'cancel'");
    if (!touchLine) return fail(line, "'cancel' with no finger down");
    touchLine = 0;
    return true;
  }

  // at T midi on NOTE VEL | off NOTE | bend VALUE | cc NUMBER VALUE
  bool midi(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    constexpr int kDataTop = 127, kBendTop = 16383;
    std::string_view kind = w.size() > 3 ? w[3] : std::string_view();
    auto numbers = [&](size_t count, int top, std::string_view form) {
      bool good = w.size() == 4 + count;
      for (size_t i = 0; good && i < count; ++i) good = parseWhole(w[4 + i], i == 0 ? top : kDataTop).has_value();
      if (!good) return fail(line, "'midi " + std::string(kind) + "' takes " + std::string(form));
      return true;
    };
    auto at = [&](size_t i) { return uint16_t(*parseWhole(w[4 + i], kBendTop)); };
    c.action = ScriptAction::Midi;
    if (kind == "on") {
      if (!numbers(2, kDataTop, "a note and a velocity, 0-127 each: at T midi on NOTE VEL")) return false;
      // Velocity 0 is a note-off, as on the wire.
      c.midi = {at(1) ? MIDIMessage::Kind::NoteOn : MIDIMessage::Kind::NoteOff, uint8_t(at(0)), at(1)};
    } else if (kind == "off") {
      if (!numbers(1, kDataTop, "a note, 0-127: at T midi off NOTE")) return false;
      c.midi = {MIDIMessage::Kind::NoteOff, uint8_t(at(0)), 0};
    } else if (kind == "bend") {
      if (!numbers(1, kBendTop, "a value, 0-16383 (8192 at rest): at T midi bend VALUE")) return false;
      c.midi = {MIDIMessage::Kind::PitchBend, 0, at(0)};
    } else if (kind == "cc") {
      if (!numbers(2, kDataTop, "a controller and a value, 0-127 each: at T midi cc NUMBER VALUE")) return false;
      c.midi = {MIDIMessage::Kind::ControlChange, uint8_t(at(0)), at(1)};
    } else {
      return fail(line, "'midi' takes on, off, bend or cc");
    }
    return true;
  }

  // at T snap SCALE[:ROOT] | snap off
  bool snap(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    if (w.size() != 4) return fail(line, "'snap' takes a scale or 'off': at T snap major:D");
    c.action = ScriptAction::Snap;
    c.on = w[3] != "off";
    if (c.on && !parseMusicalScale(w[3], c.scale))
      return fail(line, "'snap' takes 'off' or a scale (" + std::string(kScaleForms) + "), not " + quotedWord(w[3]));
    return true;
  }

  // at T voice HEX: exactly two hex digits a byte, either case.
  bool voice(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    const bool good = w.size() == 4 && w[3].size() == 2 * voiceBytes &&
                      w[3].find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    if (!good)
      return fail(line, "'voice' takes the voice's " + std::to_string(voiceBytes) + " bytes as " +
                            std::to_string(2 * voiceBytes) + " hex digits: at T voice HEX");
    c.action = ScriptAction::Voice;
    c.item = uint32_t(result.script.voices.size());
    std::vector<unsigned char>& bytes = result.script.voices.emplace_back(voiceBytes);
    for (size_t i = 0; i < voiceBytes; ++i)
      bytes[i] = (unsigned char)(nibble(w[3][2 * i]) << 4 | nibble(w[3][2 * i + 1]));
    return true;
  }

  // at T axis linear | axis even[:OCTAVES]
  bool axis(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    c.action = ScriptAction::Axis;
    PitchAxisChoice axis;
    if (w.size() != 4 || !parsePitchAxis(w[3], axis))
      return fail(line, "'axis' takes " + std::string(kPitchAxisForms) + ": at T axis even:4");
    c.on = axis.even;
    c.item = uint32_t(axis.octaves);
    return true;
  }

  // at T tuning SCL [KBM] | tuning off: the files' bytes, two hex digits each.
  bool tuning(int line, ScriptCommand& c, const std::vector<std::string_view>& w) {
    c.action = ScriptAction::Tuning;
    c.on = !(w.size() == 4 && w[3] == "off");
    if (!c.on) return true;
    std::string files[2];
    const char* kForm = "'tuning' takes 'off' or the scale file's bytes in hex, and the mapping file's after a space";
    if (w.size() != 4 && w.size() != 5) return fail(line, kForm);
    for (size_t i = 3; i < w.size(); ++i)
      if (!fromHex(w[i], files[i - 3])) return fail(line, kForm);
    Tuning t;
    std::string error;
    if (!Tuning::parse(files[0], files[1], t, error)) return fail(line, "'tuning': " + error);
    c.item = uint32_t(result.script.tunings.size());
    result.script.tunings.push_back(std::move(t));
    return true;
  }

  // latency low | latency normal: the queue is made at the launch, before any event.
  bool latency(int line, const std::vector<std::string_view>& w) {
    if (w.size() != 2 || (w[1] != "low" && w[1] != "normal")) return fail(line, "'latency' takes 'low' or 'normal'");
    if (latencyGiven || !result.script.commands.empty())
      return fail(line, "'latency' comes once, before the first 'at'");
    latencyGiven = true;
    result.script.lowLatency = w[1] == "low";
    return true;
  }

  bool event(int line, const std::vector<std::string_view>& w) {
    ScriptCommand c;
    c.line = line;
    if (w.size() < 3) return fail(line, "'at T' needs an event after the time");
    if (!timeAt(line, w[1], c.timeNs)) return false;
    std::string_view verb = w[2];
    auto alone = [&](ScriptAction a) {
      c.action = a;
      if (w.size() != 3) return fail(line, "unexpected " + quotedWord(w[3]) + " after " + quotedWord(verb));
      return true;
    };
    bool good;
    if (verb == "down" || verb == "move" || verb == "up") {
      c.action = verb == "down" ? ScriptAction::Down : verb == "move" ? ScriptAction::Move : ScriptAction::Up;
      good = touch(line, c, w);
    } else if (verb == "cancel") {
      good = cancel(line, c, w);
    } else if (verb == "resign") {
      good = alone(ScriptAction::Resign);
    } else if (verb == "active") {
      good = alone(ScriptAction::Active);
    } else if (verb == "memory") {
      good = alone(ScriptAction::Memory);
    } else if (verb == "terminate") {
      good = alone(ScriptAction::Terminate);
    } else if (verb == "interrupt") {
      if (w.size() != 4 || (w[3] != "begin" && w[3] != "end")) return fail(line, "'interrupt' takes 'begin' or 'end'");
      c.action = w[3] == "begin" ? ScriptAction::InterruptBegin : ScriptAction::InterruptEnd;
      good = true;
    } else if (verb == "key") {
      if (w.size() != 4 || w[3] != "escape") return fail(line, "'key' takes 'escape'");
      c.action = ScriptAction::KeyEscape;
      good = true;
    } else if (verb == "screenshot") {
      if (w.size() != 4 || !endsWithPng(w[3])) return fail(line, "'screenshot' takes one file name ending in .png");
      if (!staysInside(w[3]))
        return fail(
            line, "'screenshot' takes a name inside the shots folder (not absolute, no '..'), not " + quotedWord(w[3]));
      c.action = ScriptAction::Screenshot;
      c.item = uint32_t(result.script.shots.size());
      result.script.shots.emplace_back(w[3]);
      good = true;
    } else if (verb == "midi") {
      good = midi(line, c, w);
    } else if (verb == "guides") {
      if (w.size() != 4 || (w[3] != "on" && w[3] != "off")) return fail(line, "'guides' takes 'on' or 'off'");
      c.action = ScriptAction::Guides;
      c.on = w[3] == "on";
      good = true;
    } else if (verb == "snap") {
      good = snap(line, c, w);
    } else if (verb == "voice") {
      good = voice(line, c, w);
    } else if (verb == "axis") {
      good = axis(line, c, w);
    } else if (verb == "tuning") {
      good = tuning(line, c, w);
    } else {
      return fail(line, "unknown event " + quotedWord(verb) +
                            " (down, move, up, cancel, resign, active, memory, terminate, interrupt, key, screenshot,"
                            " midi, guides, snap, voice, axis, tuning)");
    }
    if (good) result.script.commands.push_back(std::move(c));
    return good;
  }

  bool line(int number, std::string_view text) {
    text = text.substr(0, commentStart(text));
    std::vector<std::string_view> w = words(text);
    if (w.empty()) return true;
    if (ended) return fail(number, "nothing may follow 'end'");
    if (w[0] == "at") {
      if (w.size() < 2) return fail(number, "'at' needs a time");
      return event(number, w);
    }
    if (w[0] == "latency") return latency(number, w);
    if (w[0] == "end") {
      if (w.size() != 2 && w.size() != 3)
        return fail(number, "'end' takes a time and, if need be, frames: end T [FRAMES]");
      ended = true;
      if (w.size() == 3) {
        std::optional<int64_t> frames = parseFrames(w[2]);
        if (!frames)
          return fail(number,
                      quotedWord(w[2]) + " is not a number of frames (0 to " + std::to_string(kMaxScriptFrames) + ")");
        result.script.endFrames = *frames;
      }
      return timeAt(number, w[1], result.script.endNs);
    }
    return fail(number, "expected 'at T ...' or 'end T', found " + quotedWord(w[0]));
  }
};

// Only a file that has neither LF nor CRLF line ends, yet more than one line.
bool endsLinesWithCrAlone(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  size_t cr = text.find('\r');
  return cr != std::string_view::npos && text.find_first_not_of('\r', cr) != std::string_view::npos;
}

// The most commands `text` can hold: no more than its lines, nor than its
// bytes allow at the shortest command's length.
size_t mostCommands(std::string_view text) {
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  return std::min(lines, text.size() / kShortestCommandBytes + 1);
}

// A cut take's last line, written when the kill came, may be half a line.
bool isEndLine(std::string_view line) {
  std::vector<std::string_view> w = words(line.substr(0, commentStart(line)));
  return !w.empty() && w[0] == "end";
}

}  // namespace

ScriptResult parseScript(std::string_view text, size_t voiceBytes) {
  Parser p(voiceBytes);
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  if (endsLinesWithCrAlone(text)) {
    p.fail(1, "the lines end in a carriage return alone (CR, as on old Macs): save the script with LF line ends");
    return std::move(p.result);
  }
  if (text.empty()) {
    p.fail(1, "the script is empty (it needs at least 'end T')");
    return std::move(p.result);
  }
  p.result.script.commands.reserve(mostCommands(text));
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    std::string_view one =
        text.substr(start, newline == std::string_view::npos ? text.size() - start : newline - start);
    if (newline == std::string_view::npos && !p.ended && !isEndLine(one)) break;
    ++number;
    if (one.find('\0') != std::string_view::npos) {
      p.fail(number, "the script is not text (it holds a NUL byte)");
      p.result.script = Script{};
      return std::move(p.result);
    }
    if (!p.line(number, one)) {
      p.result.script = Script{};
      return std::move(p.result);
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  if (!p.ended) {
    Script& s = p.result.script;
    s.cut = true;
    s.cutAfterLine = number;
    s.endNs = std::min(p.lastNs + kCutScriptTailNs, kMaxScriptNs);
  }
  return std::move(p.result);
}

std::string touchScriptWords(ScriptAction touch, float x, float y) {
  const char* verb = touch == ScriptAction::Down ? "down" : touch == ScriptAction::Move ? "move" : "up";
  char text[64];
  std::snprintf(text, sizeof text, "%s %.9g %.9g", verb, double(x), double(y));
  return text;
}

std::string midiScriptWords(const MIDIMessage& m) {
  const std::string number = std::to_string(m.number), value = std::to_string(m.value);
  switch (m.kind) {
    case MIDIMessage::Kind::NoteOn: return "midi on " + number + " " + value;
    case MIDIMessage::Kind::NoteOff: return "midi off " + number;
    case MIDIMessage::Kind::PitchBend: return "midi bend " + value;
    case MIDIMessage::Kind::ControlChange: return "midi cc " + number + " " + value;
  }
  return "";
}

std::string guidesScriptWords(const PlayingAids& aids) { return aids.guides ? "guides on" : "guides off"; }

std::string snapScriptWords(const PlayingAids& aids) {
  return aids.snap ? "snap " + scaleWords(aids.scale) : "snap off";
}

std::string axisScriptWords(const PlayingAids& aids) { return "axis " + pitchAxisWords(aids.axis); }

std::string tuningScriptWords(const PlayingAids& aids) {
  const Tuning& t = aids.tuning;
  if (t.isEqualTemperament()) return "tuning off";
  std::string words = "tuning " + toHex(t.sclText());
  // Appended: GCC 12 at -O3 takes a literal joined to a string inside a
  // choice for an overlapping copy (a false -Wrestrict).
  if (!t.kbmText().empty()) words.append(" ").append(toHex(t.kbmText()));
  return words;
}

std::string voiceScriptWords(const std::vector<unsigned char>& bytes) {
  return "voice " + toHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
