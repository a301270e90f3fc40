// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "QuotedWord.h"
#include "RegularFile.h"

#ifndef ZINDLE_VERSION
// This stands in when the build defines no ZINDLE_VERSION, so versionText then gives "zindle
// unknown". A build that sets it must pass a quoted string, because versionText appends it to a
// std::string.
#define ZINDLE_VERSION "unknown"
#endif

namespace {

// The length is checked first because the sizes are unsigned: for an s shorter than tail the
// subtraction would wrap round and substr would throw. The comparison is exact as to case, so
// callers that accept ".WAV" as well as ".wav" ask twice.
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The takers from here on share one contract: true with the value stored in `out`, or false with a
// whole message in `error` and `out` left as it was.
bool takeScale(std::string_view value, CommandLine& out, std::string& error) {
  int v = 0;
  // from_chars stops at the first character that is no digit, so the word counts as a number only
  // if `end` reaches its end: "2x" stops at the x and is refused. An empty word, a leading plus
  // sign and a number too big for an int are refused as well, the last two without any exception.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < 1 || v > kMaxScale) {
    error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not " + quotedWord(value);
    return false;
  }
  out.scale = v;
  return true;
}

// It reads its number as takeScale does. parseCommandLine later takes any buffer other than 0 as
// given by the user, so 0 must stay outside the accepted range.
bool takeBuffer(std::string_view value, CommandLine& out, std::string& error) {
  int v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < kMinDeviceFrames || v > kMaxDeviceFrames) {
    error = "--buffer takes a number of frames from " + std::to_string(kMinDeviceFrames) + " to " +
            std::to_string(kMaxDeviceFrames) + ", not " + quotedWord(value);
    return false;
  }
  out.buffer = v;
  return true;
}

// A file of a kind its name's ending says (in lower or upper case).
bool takeFileOfKind(const char* option, const char* kind, std::string_view lower, std::string_view upper,
                    std::string_view value, std::string& into, std::string& error) {
  // Only the two spellings handed in pass, not a mix: "a.wav" and "a.WAV" are taken, "a.Wav" is
  // refused.
  if (!endsWith(value, lower) && !endsWith(value, upper)) {
    error = std::string(option) + " writes " + kind + ": give it a name ending in " + std::string(lower) + ", not " +
            quotedWord(value);
    return false;
  }
  into = value;
  return true;
}

bool takeRecording(std::string_view value, CommandLine& out, std::string& error) {
  return takeFileOfKind("--record", "a WAV file", ".wav", ".WAV", value, out.record, error);
}

bool takeMidiRecording(std::string_view value, CommandLine& out, std::string& error) {
  return takeFileOfKind("--record-midi", "a Standard MIDI File", ".mid", ".MID", value, out.recordMidi, error);
}

// A word out of two: --midi-api alsa|jack, --audio sdl|jack.
bool takeChoice(const char* option, std::string_view value, const char* one, const char* other, std::string& into,
                std::string& error) {
  // The word must match in full and in lower case; no shortening is accepted, unlike the names of
  // the options themselves.
  if (value != one && value != other) {
    error = std::string(option) + " takes " + one + " or " + other + ", not " + quotedWord(value);
    return false;
  }
  into = value;
  return true;
}

bool takeMidiApi(std::string_view value, CommandLine& out, std::string& error) {
  return takeChoice("--midi-api", value, "alsa", "jack", out.midiApi, error);
}

bool takeMidiOutMode(std::string_view value, CommandLine& out, std::string& error) {
  return takeChoice("--midi-out-mode", value, "mpe", "plain", out.midiOutMode, error);
}

bool takeAudio(std::string_view value, CommandLine& out, std::string& error) {
  return takeChoice("--audio", value, "sdl", "jack", out.audio, error);
}

bool takeLatency(std::string_view value, CommandLine& out, std::string& error) {
  // takeChoice stores a string while CommandLine keeps an AudioLatency, so the word lands here
  // first and is turned into the enum once it is known to be one of the two.
  std::string word;
  if (!takeChoice("--latency", value, "low", "normal", word, error)) return false;
  out.latency = word == "low" ? AudioLatency::Low : AudioLatency::Normal;
  return true;
}

// guides is an optional with three states: unset when neither --guides nor --no-guides is given,
// which lets startingAids leave the kept setting alone. When both are given, the later one on the
// command line wins.
bool takeGuides(std::string_view, CommandLine& out, std::string&) {
  out.guides = true;
  return true;
}

bool takeNoGuides(std::string_view, CommandLine& out, std::string&) {
  out.guides = false;
  return true;
}

// --snap alone: the chromatic scale.
bool takeSnap(std::string_view value, CommandLine& out, std::string& error) {
  // "off" is tested before the scale is parsed, and snapScale is not touched, so turning snapping
  // off does not choose a scale.
  if (value == "off") {
    out.snap = false;
    return true;
  }
  MusicalScale scale;
  // An empty value can only mean that --snap stood alone, since parseCommandLine refuses "--snap="
  // before it gets here. The parse is then skipped and the scale keeps its default-constructed
  // value.
  if (!value.empty() && !parseMusicalScale(value, scale)) {
    error = "--snap takes off or a scale: " + std::string(kScaleForms) + "; not " + quotedWord(value);
    return false;
  }
  out.snap = true;
  out.snapScale = scale;
  return true;
}

bool takePitchAxis(std::string_view value, CommandLine& out, std::string& error) {
  // The choice is parsed into a local, so whatever a failed parse leaves in it never reaches
  // `out`.
  PitchAxisChoice axis;
  if (!parsePitchAxis(value, axis)) {
    error = "--pitch-axis takes " + std::string(kPitchAxisForms) + ", not " + quotedWord(value);
    return false;
  }
  out.axis = axis;
  return true;
}

// FILE.scl, or FILE.scl,FILE.kbm: split at the last comma before a .kbm name.
bool takeTuning(std::string_view value, CommandLine& out, std::string& error) {
  // Taking the last comma lets the scale's own name hold commas: "my,scale.scl,keys.kbm" splits
  // into "my,scale.scl" and "keys.kbm". Without a .kbm ending nothing is split, so "a,b.scl" is
  // one file name.
  const size_t comma = value.rfind(',');
  const bool mapped = comma != std::string_view::npos && endsWith(value, ".kbm");
  const std::string_view scl = mapped ? value.substr(0, comma) : value;
  // The second half refuses a mapping that is an ending and no name. In "a.scl,.kbm" the comma is
  // at 5 and the size is 10, so 5 + 1 equals 10 - 4.
  if (!endsWith(scl, ".scl") || (mapped && comma + 1 == value.size() - 4)) {
    error = "--tuning takes a Scala scale file and, after a comma, a keyboard mapping: FILE.scl[,FILE.kbm], not " +
            quotedWord(value);
    return false;
  }
  // Only the names are stored here; readTuningFiles opens them later. The mapping is assigned even
  // when there is none, so that a second --tuning without one clears the mapping of the first.
  out.tuningScl = scl;
  out.tuningKbm = mapped ? value.substr(comma + 1) : std::string_view();
  return true;
}

// One long option: a flag, a word kept as given, or a value checked by
// `take` (none at all for an option that takes no value).
enum class Value { None, Required, Optional };
// Each row of kOptions sets exactly one of `flag`, `word` and `take`; the function take tests them
// in that order and calls the last without a null check, so a row with none of them would crash.
// `value` matters only to rows that have no flag.
struct Option {
  const char* name;
  bool CommandLine::*flag;
  std::string CommandLine::*word;
  bool (*take)(std::string_view value, CommandLine& out, std::string& error);
  Value value = Value::Required;
};

// The order of the rows carries meaning: parseCommandLine builds getopt_long's table from them one
// for one, and the index getopt_long reports is used to look the row up again here. A new option
// needs a row here and its own text in usageText, which is not made from this table.
const Option kOptions[] = {
    {"help", &CommandLine::help, nullptr, nullptr},
    {"version", &CommandLine::version, nullptr, nullptr},
    {"scale", nullptr, nullptr, takeScale},
    {"resources", nullptr, &CommandLine::resources, nullptr},
    {"documents", nullptr, &CommandLine::documents, nullptr},
    {"record", nullptr, nullptr, takeRecording},
    {"headless", nullptr, &CommandLine::headless, nullptr},
    {"take-link", nullptr, &CommandLine::takeLink, nullptr},
    {"record-script", nullptr, &CommandLine::recordScript, nullptr},
    {"settings", nullptr, &CommandLine::settings, nullptr},
    {"midi-api", nullptr, nullptr, takeMidiApi},
    {"midi-port", nullptr, &CommandLine::midiPort, nullptr},
    {"no-midi", &CommandLine::noMidi, nullptr, nullptr},
    {"midi-out", &CommandLine::midiOut, nullptr, nullptr},
    {"midi-out-mode", nullptr, nullptr, takeMidiOutMode},
    {"record-midi", nullptr, nullptr, takeMidiRecording},
    {"default-settings", &CommandLine::defaultSettings, nullptr, nullptr},
    {"audio", nullptr, nullptr, takeAudio},
    {"no-connect", &CommandLine::noConnect, nullptr, nullptr},
    {"voice", nullptr, &CommandLine::voice, nullptr},
    {"list-voices", &CommandLine::listVoices, nullptr, nullptr},
    {"list-devices", &CommandLine::listDevices, nullptr, nullptr},
    {"device", nullptr, &CommandLine::device, nullptr},
    {"buffer", nullptr, nullptr, takeBuffer},
    {"latency", nullptr, nullptr, takeLatency},
    {"verbose", &CommandLine::verbose, nullptr, nullptr},
    {"shots", nullptr, &CommandLine::shots, nullptr},
    {"guides", nullptr, nullptr, takeGuides, Value::None},
    {"no-guides", nullptr, nullptr, takeNoGuides, Value::None},
    {"snap", nullptr, nullptr, takeSnap, Value::Optional},
    {"pitch-axis", nullptr, nullptr, takePitchAxis},
    {"tuning", nullptr, nullptr, takeTuning},
};

int argumentKind(const Option& o) {
  // A flag is tested first because flag rows leave `value` at its default, Required, and would
  // otherwise demand an argument.
  if (o.flag || o.value == Value::None) return no_argument;
  return o.value == Value::Optional ? optional_argument : required_argument;
}

// Stores one parsed option. A flag can only be switched on, and a word given twice keeps its last
// value. The only failures come from the row's own taker, which has then filled `error`.
bool take(const Option& o, std::string_view value, CommandLine& out, std::string& error) {
  if (o.flag) {
    out.*o.flag = true;
    return true;
  }
  if (o.word) {
    out.*o.word = value;
    return true;
  }
  return o.take(value, out, error);
}

// "--re": every option whose name begins with what was typed, when no name
// is exactly that. getopt_long takes the first of several that differ in
// nothing it looks at, so it never calls them ambiguous itself.
std::vector<std::string> optionsBeginningWith(std::string_view typed) {
  std::vector<std::string> found;
  for (const Option& o : kOptions) {
    // An exact name always wins over longer ones: "--record" is accepted although
    // "--record-script" and "--record-midi" begin with it too. The empty result means there is
    // nothing to complain of here, as it does for a name nobody knows, which getopt_long reports
    // itself.
    if (o.name == typed) return {};
    if (std::string_view(o.name).substr(0, typed.size()) == typed) found.push_back(std::string("--") + o.name);
  }
  return found;
}

std::string oneOf(const std::vector<std::string>& names) {
  std::string text;
  // Commas go between the names and "or" before the last: typing "--d" gives "--documents,
  // --default-settings or --device". With two names only the "or" appears.
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

}  // namespace

// Works in three steps: a scan for ambiguous shortened names, the getopt_long loop that stores
// each option, and last the checks on options that exclude or need one another. It stops at the
// first error, and `out` may by then hold the options before it. --help does not end the parsing,
// so a later mistake still fails. No file is opened here: the caller runs readTuningFiles
// afterwards to load a tuning.
bool parseCommandLine(int argc, const char* const argv[], CommandLine& out, std::string& error) {
  std::vector<option> table;
  for (const Option& o : kOptions) table.push_back({o.name, argumentKind(o), nullptr, 0});
  // getopt_long knows no length and reads until a row of zeros, so this row must stay last. It has
  // no partner in kOptions and is never reported as an index.
  table.push_back({nullptr, 0, nullptr, 0});
  // Our own messages, not getopt's; optind 0 starts a fresh scan.
  opterr = 0;
  optind = 0;
  // getopt_long's signature wants pointers to non-const characters. The cast does not lead to a
  // write: the leading '+' in the option string below also keeps it from reordering the words.
  char* const* words = const_cast<char* const*>(argv);
  // The scan covers the whole line before any option is stored and ends at a bare "--", after
  // which nothing is an option. It has to come first, since getopt_long would quietly settle on
  // one of the candidates.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view word = argv[i];
    if (word.substr(0, 2) != "--") continue;
    // This cuts out the name between "--" and "=": in "--re=x" the sign is at 4, so two
    // characters, "re", are looked up. Without a sign find gives npos, and npos - 2 is still far
    // past the end, which substr clamps to the rest of the word.
    const std::vector<std::string> matches = optionsBeginningWith(word.substr(2, word.find('=') - 2));
    if (matches.size() > 1) {
      error = "option '" + std::string(word.substr(0, word.find('='))) + "' is ambiguous: " + oneOf(matches) +
              " (try --help)";
      return false;
    }
  }
  for (;;) {
    // getopt_long writes the index only when it matches a long option. For -h and for errors it
    // stays -1, so those cases must leave the loop body before kOptions[index] is used.
    int index = -1;
    // '+' stops at the first word that is no option instead of moving on past it, ':' makes a
    // missing value come back as ':' rather than '?', and h is the one short option. A matched
    // long option returns 0, the last field of its table row.
    const int c = getopt_long(argc, words, "+:h", table.data(), &index);
    if (c == -1) break;
    if (c == 'h') {
      out.help = true;
      continue;
    }
    // A short option's letter may sit inside a word ("-xh"), which optind has not passed yet.
    const std::string word = optopt && c == '?' ? std::string("-") + char(optopt) : argv[optind - 1];
    // The part after "=" is dropped so that the message names the option and not its value.
    const std::string name = word.substr(0, word.find('='));
    if (c == '?') {
      error = "unknown option " + quotedWord(name) + " (try --help)";
      return false;
    }
    // This is a required value missing at the very end of the line, as in "zindle --scale". A
    // value forgotten in the middle gets past getopt_long, which takes the next word for it, and
    // is caught further down.
    if (c == ':') {
      error = name + " needs a value";
      return false;
    }
    // An optional value may come as the next word too ("--snap major:D"),
    // when that is no option.
    if (!optarg && kOptions[index].value == Value::Optional && optind < argc && argv[optind][0] != '-')
      optarg = words[optind++];
    // A flag, or an optional value left out, reaches the taker as an empty view. An empty value
    // the user wrote is refused below, so the two cannot be confused.
    std::string_view value = optarg ? optarg : "";
    // "--record --headless x" is a forgotten value, not a file named "--headless".
    const bool separate = optarg && optarg == argv[optind - 1];
    // `separate` compares addresses: a value in a word of its own is that argv entry, while
    // "--name=value" points into the middle of its word. So a value that begins with "--" can
    // still be given with the equals sign, and a single "-", as in "--headless -", passes either
    // way.
    if (optarg && (value.empty() || (separate && value.rfind("--", 0) == 0))) {
      error = "--" + std::string(kOptions[index].name) + " needs a value";
      return false;
    }
    if (!take(kOptions[index], value, out, error)) return false;
  }
  // The program takes no bare arguments, so any word left over is an error, whether '+' stopped
  // the loop at it or it follows a bare "--".
  if (optind < argc) {
    error = "unexpected argument '" + std::string(argv[optind]) + "' (try --help)";
    return false;
  }
  // The checks from here on run after the loop, so the order of the options on the line makes no
  // difference to them. An empty string stands for an option not given, which holds because empty
  // values were refused above.
  if (out.noMidi && (!out.midiApi.empty() || !out.midiPort.empty())) {
    error = "--no-midi cannot go with --midi-api or --midi-port";
    return false;
  }
  if (out.midiOut && !out.headless.empty()) {
    error = "--midi-out is for a window run: a headless run plays faster than real time (--record-midi writes a file)";
    return false;
  }
  // The mode shapes both the live port and the recorded file, so either one is enough to give it a
  // meaning.
  if (!out.midiOutMode.empty() && !out.midiOut && out.recordMidi.empty()) {
    error = "--midi-out-mode is for --midi-out or --record-midi";
    return false;
  }
  const bool jack = out.audio == "jack";
  // One condition covers both directions: with JACK the SDL-only options are refused, otherwise
  // the JACK-only one is. No --audio at all leaves the word empty and counts as SDL.
  if (jack ? (!out.device.empty() || out.buffer != 0) : out.noConnect) {
    error = jack ? "--device and --buffer are for SDL's output: the JACK server sets its own ports and period"
                 : "--no-connect is for --audio jack";
    return false;
  }
  if (!out.takeLink.empty()) {
    if (!out.headless.empty()) {
      error = "--take-link plays the take in place of --headless SCRIPT: give one of them";
      return false;
    }
    // From here on the link sits in `headless`, so code that tests that field sees a headless run.
    // takeLink stays set as well and tells a link from a script's path. The check for both options
    // must come before this line, since afterwards they could no longer be told apart.
    out.headless = out.takeLink;
  }
  // Each of the three options names a voice to start from. If --settings and --default-settings
  // are both there beside --voice, the message mentions only --default-settings.
  if (!out.voice.empty() && (!out.settings.empty() || out.defaultSettings)) {
    error = std::string("--voice cannot go with ") + (out.defaultSettings ? "--default-settings" : "--settings") +
            ": choose one voice to start from";
    return false;
  }
  return true;
}

// Lays the command line over the aids kept from an earlier run. `kept` is a copy, and each field
// changes only if its option was given, so the caller gets back the stored choice for the rest.
PlayingAids startingAids(const CommandLine& line, PlayingAids kept) {
  if (line.guides) kept.guides = *line.guides;
  if (line.snap) kept.snap = *line.snap;
  // Comparing the optional with true is false both when --snap is missing and when it is off. In
  // those cases the kept scale survives, and is there when snapping is switched on again.
  if (line.snap == true) kept.scale = line.snapScale;
  if (line.axis) kept.axis = *line.axis;
  // The file name serves as the sign that --tuning was given. The tuning itself is filled by
  // readTuningFiles, which must have run with success before this.
  if (!line.tuningScl.empty()) kept.tuning = line.tuning;
  return kept;
}

namespace {

bool readTuningFile(const std::string& path, std::string& text, std::string& error) {
  Failure failure;
  const int fd = openRegularFile(path, failure);
  // The read is tried only on an opened file and is limited to kMaxTuningBytes. Whichever of the
  // two steps fails leaves its reason in `failure`, so one message below serves both.
  const bool read = fd >= 0 && readAll(fd, kMaxTuningBytes, text, failure);
  // The descriptor is closed after a failed read too; only a failed open has nothing to close.
  if (fd >= 0) ::close(fd);
  if (!read) error = "--tuning: cannot read " + quotedWord(path) + ": " + failure.reason;
  return read;
}

}  // namespace

// Call it after parseCommandLine, which fills in the names, and before startingAids, which hands
// on the result. Without --tuning there is nothing to do, and that counts as success.
bool readTuningFiles(CommandLine& line, std::string& error) {
  if (line.tuningScl.empty()) return true;
  std::string scl, kbm, reason;
  if (!readTuningFile(line.tuningScl, scl, error)) return false;
  // With no mapping file `kbm` stays empty, and the parser is given that empty text.
  if (!line.tuningKbm.empty() && !readTuningFile(line.tuningKbm, kbm, error)) return false;
  if (!Tuning::parse(scl, kbm, line.tuning, reason)) {
    // The message quotes the argument as the user typed it, with the comma put back when there are
    // two files, because the parser's reason may concern either of them.
    error = "--tuning: " + quotedWord(line.tuningKbm.empty() ? line.tuningScl : line.tuningScl + "," + line.tuningKbm) +
            ": " + reason;
    return false;
  }
  return true;
}

// The text is written by hand, so a change to an option, a limit or a default in the code must be
// repeated here. The times follow from 44100 frames a second: 256 / 44.1 is 5.8 ms, and three
// buffers of 512 are 1536 frames, 34.8 ms. The 22050 ticks are the half second a quarter note
// lasts at 120 bpm, and exit status 130 is kExitSignalled, 128, plus 2 for SIGINT.
std::string usageText() {
  return "usage: zindle [options]\n"
         "A touch-played voice synthesizer: the finger's height sets the pitch, its\n"
         "horizontal position the filter; tap the top-right or bottom-right corner\n"
         "for the voice settings. A MIDI keyboard plays it too: the note's pitch,\n"
         "CC 74 for the filter, the bend wheel two semitones each way.\n"
         "\n"
         "  --scale N          show each point as N x N pixels (default: the largest\n"
         "                     that fits the screen)\n"
         "  --resources DIR    the folder that holds Zindle.app/ (the sounds and images)\n"
         "  --documents DIR    where the voice settings file 'data' is kept (default:\n"
         "                     $XDG_CONFIG_HOME/zindle, else ~/.config/zindle)\n"
         "  --record FILE.wav  also write everything played to FILE.wav\n"
         "  --headless SCRIPT  play the timed touches of SCRIPT (a file of at most\n"
         "                     256 MiB, or - for standard input) with no display and no\n"
         "                     sound card, faster than real time (use with --record);\n"
         "                     Ctrl-C stops it early, with exit status 130\n"
         "  --take-link LINK   play the take shared as LINK (the page's share link, its\n"
         "                     take in the part after #) as --headless plays a script\n"
         "  --shots DIR        the folder a script's screenshots are written in\n"
         "                     (default: the current folder; never Zindle.app)\n"
         "  --record-script FILE.txt\n"
         "                     also write the performance itself to FILE.txt, as a\n"
         "                     script, with the starting settings in FILE.txt.data;\n"
         "                     replay it with --headless FILE.txt --settings\n"
         "                     FILE.txt.data --record OUT.wav\n"
         "  --settings FILE    start from the settings in FILE and write none back\n"
         "  --midi-api API     take MIDI on 'alsa' (the ALSA sequencer) or 'jack'\n"
         "                     (default: the ALSA sequencer where there is one, else\n"
         "                     JACK); the input port is called Zindle\n"
         "  --midi-port TEXT   connect the first MIDI source whose name contains TEXT\n"
         "  --no-midi          open no MIDI input port\n"
         "  --midi-out         send what is played as MIDI, from the port midi_out on\n"
         "                     the ALSA sequencer and on the JACK client Zindle (each\n"
         "                     where it runs): MPE, a member channel a note, the bend\n"
         "                     over 48 semitones and CC 74 from the finger's position\n"
         "  --midi-out-mode mpe|plain\n"
         "                     MPE (default), or plain: channel 1, a bend range of 12\n"
         "                     semitones, for synths without MPE\n"
         "  --record-midi FILE.mid\n"
         "                     also write what is played as a MIDI file (type 0, one\n"
         "                     tick a frame: 22050 a quarter note at 120 bpm)\n"
         "  --default-settings start from the default voice; the old settings file is\n"
         "                     kept beside the new one as data.bak (data.bak.2, ...\n"
         "                     when earlier ones are there: none is replaced)\n"
         "  --voice NAME       start from the voice NAME (the settings file's voice is\n"
         "                     kept as 'voice N' first if it is no kept voice)\n"
         "  --list-voices      print the names of the voices and exit\n"
         "  --audio sdl|jack   play through SDL (default: PipeWire, PulseAudio or ALSA)\n"
         "                     or as the JACK client Zindle, ports out_left and\n"
         "                     out_right, at the server's rate\n"
         "  --no-connect       leave the JACK outputs unconnected (default: the\n"
         "                     system's first two playback ports)\n"
         "  --guides, --no-guides\n"
         "                     show (or hide) the note guides: a line at each note of\n"
         "                     the scale, named at the left edge\n"
         "  --snap [SCALE[:ROOT]], --snap off\n"
         "                     pull each touch to the nearest note of SCALE (chromatic,\n"
         "                     major, minor, pentatonic, blues; ROOT C to B, with # or b;\n"
         "                     default chromatic:C), or not; the window keeps both\n"
         "                     for its next start, a headless run starts with both off\n"
         "  --pitch-axis even[:OCTAVES]|linear\n"
         "                     the screen's pitch axis: linear in frequency (default),\n"
         "                     or even, the same height for every octave, OCTAVES (1\n"
         "                     to 10, default 4) below the linear axis's top pitch;\n"
         "                     the window keeps it, Ctrl+E switches\n"
         "  --tuning FILE.scl[,FILE.kbm]\n"
         "                     play a Scala scale, mapped to the keys by FILE.kbm\n"
         "                     (default: key 60 is degree 0 at C4 = 261.63 Hz, each\n"
         "                     key a degree up): the guides, snapping, the note keys\n"
         "                     and MIDI use its notes; a take carries its text\n"
         "  --list-devices     print the SDL sound outputs for --device (with --audio\n"
         "                     jack, the JACK playback ports) and exit\n"
         "  --device NAME      play through the SDL output NAME (default: the system's)\n"
         "  --buffer FRAMES    the SDL device's buffer, 64 to 4096 frames (default\n"
         "                     256); it adds FRAMES / 44.1 ms from touch to sound\n"
         "                     (256: 5.8 ms, 1024: 23.2 ms), and more makes dropouts\n"
         "                     under load rarer\n"
         "  --latency low|normal\n"
         "                     the sound queued ahead of the device: normal, three\n"
         "                     buffers of 512 frames (34.8 ms from touch to sound),\n"
         "                     or low, two of 128 (5.8 ms), with SDL's device\n"
         "                     buffer 128 frames unless --buffer says otherwise; a\n"
         "                     take keeps it, and a headless run plays as its\n"
         "                     script says unless this is given\n"
         "  --verbose          at the end of a window run, say on stderr how often the\n"
         "                     device asked for sound the queue did not have (and,\n"
         "                     with --audio jack, the JACK server's xruns)\n"
         "  --version          print the version and exit\n"
         "  --help             print this and exit\n"
         "\n"
         "Keys: A S D F G H J K play C to C an octave up, W E T Y U the sharps between\n"
         "(by their place on the keyboard), Z and X shift an octave down and up (C1 to\n"
         "C7, from C4); Ctrl+G shows or hides the guides, Ctrl+L snaps or not, Ctrl+E\n"
         "switches the pitch axis between linear and even; ] and [\n"
         "(Page Down, Page Up) step through the voices, Ctrl+S keeps the voice as\n"
         "'voice N'; Escape closes the settings, F11 toggles fullscreen, Ctrl+Q quits.\n"
         "The window's size is kept for the next start (unless --scale is given).\n"
         "A headless run writes no settings unless --documents DIR is given.\n"
         "A long option may be shortened to any beginning no other option shares.\n"
         "\n"
         "A script has one command a line, times in milliseconds, '#' comments:\n"
         "  at T down X Y | at T move X Y | at T up X Y     (points, 320 x 480 screen;\n"
         "                              anywhere: off the screen it reaches no view)\n"
         "  at T cancel                (the finger lost: its touch cancelled)\n"
         "  at T resign | active | memory | terminate\n"
         "  at T interrupt begin | at T interrupt end\n"
         "  at T key escape\n"
         "  at T voice HEX             (a voice: its 116 bytes as 232 hex digits)\n"
         "  at T screenshot FILE.png   (a name inside the shots folder: not absolute,\n"
         "                              no '..'; replaces only a regular file there)\n"
         "  at T midi on NOTE VEL | at T midi off NOTE     (0-127; velocity 0: off)\n"
         "  at T midi bend VALUE                           (0-16383, 8192 at rest)\n"
         "  at T midi cc NUMBER VALUE                      (0-127 each)\n"
         "  at T guides on | at T guides off\n"
         "  at T snap SCALE[:ROOT] | at T snap off         (as --snap)\n"
         "  at T axis linear | at T axis even[:OCTAVES]    (as --pitch-axis)\n"
         "  at T tuning SCL [KBM] | at T tuning off        (the files' bytes in hex)\n"
         "  latency low | latency normal  (before the first 'at': the queue it plays\n"
         "                              with, as --latency; without it, normal)\n"
         "  end T [FRAMES]             (FRAMES: the recording's length, as a take writes;\n"
         "                              without an end, as a take cut short leaves it:\n"
         "                              the last whole line and a second more)\n"
         "\n"
         "Environment:\n"
         "  ZINDLE_RESOURCES   the folder for --resources when it is not given\n"
         "  ZINDLE_DOCUMENTS   the folder for --documents when it is not given\n"
         "  TMPDIR             where a run that writes no settings back keeps its\n"
         "                     copy of them (default /tmp)\n"
         "  SDL_AUDIODRIVER    the sound system to play through (pulseaudio, pipewire,\n"
         "                     alsa, ...)\n"
         "  JACK_DEFAULT_SERVER\n"
         "                     the JACK server for --audio jack and MIDI on JACK, when\n"
         "                     it is not the default one\n"
         "Settings file: $XDG_CONFIG_HOME/zindle/data (default ~/.config/zindle/data)\n"
         "Voices: $XDG_CONFIG_HOME/zindle/voices/ (with --documents DIR: DIR/voices/)\n";
}

std::string versionText() { return std::string("zindle ") + ZINDLE_VERSION + "\n"; }
