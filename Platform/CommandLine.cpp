/*
 * Turns the program's arguments into a CommandLine and supplies the help and version texts. The
 * parser goes left to right, stops at the first mistake with a message in `error`, and only
 * records what was asked: printing the texts and acting on the options is left to the caller.
 * Options seen before a mistake have already been written to `out`.
 */
#include "CommandLine.h"

#include <charconv>
#include <string_view>

#ifndef ZINDLE_VERSION
// Used when the build defines no version; a definition must be a quoted string, since
// versionText() joins it to a std::string.
#define ZINDLE_VERSION "unknown"
#endif

namespace {

// The length is checked first because the unsigned subtraction would wrap for a string shorter
// than the tail.
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The whole text must be the number: "2x" stops from_chars early and is refused, as are "+2", an
// overflow and 0. `scale` changes only on success.
bool parseScale(std::string_view text, int& scale) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > kMaxScale) return false;
  scale = v;
  return true;
}

}  // namespace

// A repeated option overwrites the earlier one.
bool parseCommandLine(int argc, const char* const argv[], CommandLine& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a mistake after --help still returns false.
      out.help = true;
      continue;
    }
    if (arg == "--version") {
      out.version = true;
      continue;
    }
    if (arg.substr(0, 2) != "--") {
      error = "unexpected argument '" + std::string(arg) + "' (try --help)";
      return false;
    }
    std::string_view name = arg, value;
    bool inlineValue = false;
    // Splits at the first '=' only: "--record=a=b.wav" gives the value "a=b.wav". "--help=x" also
    // lands here and ends as an unknown option.
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    // Stays null for --scale, whose value is a number; that branch must therefore continue before
    // the assignment through `target` below.
    std::string* target = name == "--resources" ? &out.resources
                          : name == "--documents" ? &out.documents
                          : name == "--record"    ? &out.record
                          : name == "--headless"  ? &out.headless
                                                  : nullptr;
    if (!target && name != "--scale") {
      error = "unknown option '" + std::string(name) + "' (try --help)";
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      // Advancing i consumes the value, so the loop doesn't read it as an option.
      value = argv[++i];
      // "--record --headless x" is a forgotten value, not a file named "--headless".
      if (value.substr(0, 2) == "--") {
        error = std::string(name) + " needs a value";
        return false;
      }
    }
    // Catches both "--record=" and an empty separate argument.
    if (value.empty()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    if (name == "--scale") {
      if (!parseScale(value, out.scale)) {
        error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
                std::string(value) + "'";
        return false;
      }
      continue;
    }
    // Only these two spellings pass; "take.Wav" is refused.
    if (name == "--record" && !endsWith(value, ".wav") && !endsWith(value, ".WAV")) {
      error = "--record writes a WAV file: give it a name ending in .wav, not '" + std::string(value) + "'";
      return false;
    }
    *target = std::string(value);
  }
  return true;
}

// Written by hand, so a change to the options above needs the same change here.
std::string usageText() {
  return "usage: zindle [options]\n"
         "A touch-played voice synthesizer: the finger's height sets the pitch, its\n"
         "horizontal position the filter; tap the top-right or bottom-right corner\n"
         "for the voice settings.\n"
         "\n"
         "  --scale N          show each point as N x N pixels (default: the largest\n"
         "                     that fits the screen)\n"
         "  --resources DIR    the folder that holds Zindle.app/ (the sounds and images)\n"
         "  --documents DIR    where the voice settings file 'data' is kept\n"
         "  --record FILE.wav  also write everything played to FILE.wav\n"
         "  --headless SCRIPT  play the timed touches of SCRIPT with no display and no\n"
         "                     sound card, faster than real time (use with --record)\n"
         "  --version          print the version and exit\n"
         "  --help             print this and exit\n"
         "\n"
         "A script has one command a line, times in milliseconds, '#' comments:\n"
         "  at T down X Y | at T move X Y | at T up X Y     (points, 320 x 480 screen)\n"
         "  at T resign | active | memory | terminate\n"
         "  at T interrupt begin | at T interrupt end\n"
         "  at T screenshot FILE.png\n"
         "  end T\n";
}

std::string versionText() { return std::string("zindle ") + ZINDLE_VERSION + "\n"; }
