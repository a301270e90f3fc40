// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The Scala reader on any scale file and keyboard mapping (the input split
// at its first form feed: the scale before, the mapping after): it either
// refuses them with a one-line reason and leaves the tuning as it was, or
// gives every key a degree of the scale and a finite pitch, or none at all
// together; the same text read again gives the same pitches bit for bit,
// and a script's tuning line written from it reads back to it.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "RhythmEngine.h"
#include "Script.h"

namespace {

void checkTuning(const Tuning& t, std::string_view scl, std::string_view kbm) {
  require(t.degrees() >= 1 && t.degrees() <= kMaxTuningDegrees, "degrees out of range", t.degrees());
  require(t.sclText() == scl && t.kbmText() == kbm, "the files' text not kept as read");
  for (int key = 0; key < Tuning::kNotes; ++key) {
    const double s = t.semitones(key);
    const int d = t.degree(key);
    require(std::isnan(s) == (d < 0), "a key with a pitch but no degree, or a degree but no pitch", key, d);
    require(d < t.degrees(), "a degree past the scale's", key, d);
    require(std::isnan(s) || std::isfinite(s), "an infinite pitch", key);
  }
}

void checkAgain(const Tuning& t) {
  Tuning again;
  std::string error;
  require(Tuning::parse(t.sclText(), t.kbmText(), again, error), "the same text refused the second time");
  for (int key = 0; key < Tuning::kNotes; ++key) {
    const double a = t.semitones(key), b = again.semitones(key);
    require(std::memcmp(&a, &b, sizeof a) == 0, "the same text read to another pitch", key);
  }
  PlayingAids aids;
  aids.tuning = t;
  const ScriptResult r = parseScript("at 0 " + tuningScriptWords(aids) + "\nend 1\n", kSettingsBytes);
  require(r.ok() && r.script.tunings.size() == 1 && r.script.tunings[0] == t, "a tuning line that reads back wrong",
          r.errorLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\f');
  const std::string_view scl = input.substr(0, split);
  const std::string_view kbm = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  Tuning t;
  std::string error;
  if (!Tuning::parse(scl, kbm, t, error)) {
    require(!error.empty() && error.find('\n') == std::string::npos, "a refusal without a one-line reason");
    require(t.isEqualTemperament(), "a refused file changed the tuning");
    return 0;
  }
  checkTuning(t, scl, kbm);
  checkAgain(t);
  return 0;
}
