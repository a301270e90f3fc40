// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "VoiceLibrary.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "AtomicFile.h"
#include "Folders.h"
#include "NSLog.h"
#include "RegularFile.h"

namespace {

constexpr const char* kKeptPrefix = "voice ";
// A run of taken names this long means something other than a race is wrong.
constexpr int kKeepTries = 1000;

// Each damaged file is named once a run, however often the voices are read.
std::set<std::string> toldDamaged;

void tellDamaged(const std::string& path, const std::string& why) {
  // insert reports true only for a path not yet in the set, so a repeated read of the same bad
  // file says nothing.
  if (toldDamaged.insert(path).second) say("skipped the voice " + path + ": " + why);
}

// A whole voice file, or nothing (having said why once).
bool readVoice(const std::string& path, VoiceBytes& bytes) {
  const FileStart read = readFileStart(path, bytes.data(), bytes.size());
  if (!read.holdsExactly(bytes.size())) {
    tellDamaged(path, read.failed() ? read.failure.reason : "it is not 116 bytes long, as a voice is");
    return false;
  }
  return true;
}

// The names in the voices folder that may be voices: not hidden (as a voice
// still being written is, see createBeside), not a folder.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st;
    // stat follows links, so a link to a folder is skipped too. A name whose stat fails stays in
    // the list, and readVoice then tells why it cannot be read.
    if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), naturalLess);
  return names;
}

// The list's own order is kept, unlike the sorted names of namesIn. A list that cannot be opened
// yields no names, since the first getline fails.
std::vector<std::string> factoryNames() {
  std::vector<std::string> names;
  std::ifstream list(homeDirectory() + "/Zindle.app/voices.list");
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// N of "voice N", or 0 for any other name.
long keptNumber(const std::string& name) {
  if (name.rfind(kKeptPrefix, 0) != 0) return 0;
  const std::string digits = name.substr(std::strlen(kKeptPrefix));
  // Nine digits at most keep stol, and the increments keep() makes afterwards, within a 32-bit
  // long. "voice 12" gives 12, while "voice 12b" and "voice " give 0.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(digits);
}

// The first match wins, so a factory voice is preferred to a player's with equal bytes. The
// pointer leads into `voices` and lasts only as long as that vector is left unchanged.
const Voice* holding(const std::vector<Voice>& voices, const VoiceBytes& bytes) {
  for (const Voice& v : voices)
    if (v.bytes == bytes) return &v;
  return nullptr;
}

}  // namespace

VoiceBytes currentVoiceBytes() {
  unsigned char bytes[kSettingsBytes];
  storedSettings(bytes);
  VoiceBytes out;
  std::copy(bytes, bytes + kSettingsBytes, out.begin());
  return out;
}

bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Leading zeros do not count: the longer run of what is left is larger.
      size_t zi = i, zj = j;
      while (zi + 1 < ei && a[zi] == '0') ++zi;
      while (zj + 1 < ej && b[zj] == '0') ++zj;
      // With leading zeros gone, more digits mean a larger number, so "voice 9" (one digit) sorts
      // before "voice 10" (two) without any conversion that a long run could overflow.
      if (ei - zi != ej - zj) return ei - zi < ej - zj;
      // Runs of equal length compare as text exactly as they do by value; equal ones are stepped
      // over whole, even where their zeros differ.
      if (int c = a.compare(zi, ei - zi, b, zj, ej - zj); c != 0) return c < 0;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return (unsigned char)a[i] < (unsigned char)b[j];
      ++i;
      ++j;
    }
  }
  // At least one name is used up here, so the one with nothing left sorts first: "voice" before
  // "voice 2".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal by value ("voice 01", "voice 1"): any fixed order
}

// The player's files are read first because only those that read whole may hide a factory voice; a
// damaged file leaves the factory voice of its name in the list.
std::vector<Voice> readVoices() {
  const std::string folder = voicesDirectory();
  std::vector<Voice> players;
  for (const std::string& name : namesIn(folder)) {
    Voice v{name, {}};
    if (readVoice(folder + "/" + name, v.bytes)) players.push_back(std::move(v));
  }
  std::vector<Voice> all;
  const std::string factory = homeDirectory() + "/Zindle.app/voices/";
  for (const std::string& name : factoryNames()) {
    const bool hidden = std::any_of(players.begin(), players.end(), [&](const Voice& p) { return p.name == name; });
    Voice v{name, {}};
    if (!hidden && readVoice(factory + name, v.bytes)) all.push_back(std::move(v));
  }
  all.insert(all.end(), players.begin(), players.end());
  return all;
}

// Only the name is taken, as the engine already holds these bytes. Without a match chosen_ stays
// empty, and a first step forward goes to the first voice.
void VoiceLibrary::startAtCurrent() {
  const std::vector<Voice> voices = readVoices();
  if (const Voice* v = holding(voices, currentVoiceBytes())) name(v->name, v->bytes);
}

bool VoiceLibrary::choose(const std::string& name) {
  const std::vector<Voice> voices = readVoices();
  auto found = std::find_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.name == name; });
  bool kept = false;
  // The name is looked up before anything is kept, so an unknown name writes no file. `found`
  // stays valid because `voices` is not read again after the keeping.
  if (found == voices.end() || !keepUnlessKept(voices, kept)) return false;
  load(*found);
  return true;
}

bool VoiceLibrary::step(int direction) {
  if (!prepareStep(direction)) return false;
  takeStep();
  return true;
}

bool VoiceLibrary::prepareStep(int direction) {
  std::vector<Voice> voices = readVoices();
  if (voices.empty()) {
    say("no voices to step through (the resources hold none, and " + voicesDirectory() + " none)");
    return false;
  }
  bool kept = false;
  if (!keepUnlessKept(voices, kept)) return false;
  if (kept) voices = readVoices();  // with the one just kept, in its place
  const long n = long(voices.size());
  auto at = std::find_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.name == chosen_; });
  // Adding n keeps the left side of % from going negative on a step back: from index 0 of 5, (0 -
  // 1 + 5) % 5 = 4, the last voice. If chosen_ is not in the list, a step forward starts at the
  // first voice and a step back at the last.
  const long next = at == voices.end() ? (direction > 0 ? 0 : n - 1) : ((at - voices.begin()) + direction + n) % n;
  // A copy, since `voices` ends with this call; takeStep can then load it without touching a file.
  next_ = voices[size_t(next)];
  return true;
}

void VoiceLibrary::takeStep() { load(next_); }

bool VoiceLibrary::keepCurrent() {
  const VoiceBytes bytes = currentVoiceBytes();
  const std::vector<Voice> voices = readVoices();
  if (const Voice* v = holding(voices, bytes)) {
    say("the voice is kept already, as '" + v->name + "'");
    name(v->name, bytes);
    return true;
  }
  const std::string kept = keep(bytes);
  if (kept.empty()) return false;
  say("kept the voice as '" + kept + "' in " + voicesDirectory());
  name(kept, bytes);
  return true;
}

std::string VoiceLibrary::currentName() const { return currentVoiceBytes() == chosenBytes_ ? chosen_ : ""; }

// Numbering goes on from the highest name present and leaves gaps alone: with "voice 1" and "voice
// 4" the new one is "voice 5". Damaged files count too, because only their names are looked at.
std::string VoiceLibrary::keep(const VoiceBytes& bytes) {
  const std::string folder = voicesDirectory();
  auto cannot = [&](const std::string& why) {
    say("cannot keep the voice in " + (folder.empty() ? "the voices folder" : folder) + ": " + why +
        "; staying on it, so that it is not lost");
    return std::string();
  };
  if (folder.empty()) return cannot("there is no home folder");
  if (Failure failure; !makeFolder(folder, failure)) return cannot(failure.reason);
  long number = 0;
  for (const std::string& name : namesIn(folder)) number = std::max(number, keptNumber(name));
  for (int i = 0; i < kKeepTries; ++i) {
    const std::string name = kKeptPrefix + std::to_string(++number);
    Failure failure;
    if (createFile((folder + "/" + name).c_str(), bytes.data(), bytes.size(), failure)) return name;
    // EEXIST means the name was taken, perhaps since the folder was listed, so the next number is
    // tried. Another error would not go away with a new name and ends the attempt.
    if (failure.error != EEXIST) return cannot(failure.reason);
  }
  return cannot("every name tried was taken");
}

bool VoiceLibrary::keepUnlessKept(const std::vector<Voice>& voices, bool& kept) {
  const VoiceBytes bytes = currentVoiceBytes();
  // True means that the caller may replace the current voice, which covers a library that does not
  // keep. `kept` is written only after a file was made, so the caller has to start it at false.
  if (!keeps_ || holding(voices, bytes)) return true;
  const std::string name = keep(bytes);
  if (name.empty()) return false;
  kept = true;
  say("kept the voice you left as '" + name + "' in " + voicesDirectory());
  return true;
}

void VoiceLibrary::load(const Voice& voice) {
  unsigned char bytes[kSettingsBytes];
  std::copy(voice.bytes.begin(), voice.bytes.end(), bytes);
  loadVoice(bytes);
  // currentName compares bytes exactly, so with the file's raw bytes a voice holding such a value
  // would seem changed as soon as it was loaded.
  name(voice.name, currentVoiceBytes());  // as loaded: a non-finite value has its default now
}

// Both members are set together, because currentName trusts chosen_ only while the engine's bytes
// equal chosenBytes_.
void VoiceLibrary::name(const std::string& name, const VoiceBytes& bytes) {
  chosen_ = name;
  chosenBytes_ = bytes;
}
