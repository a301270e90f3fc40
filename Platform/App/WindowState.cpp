// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "WindowState.h"

#include <cstdio>
#include <string>

#include "AtomicFile.h"
#include "Folders.h"
#include "RegularFile.h"

namespace {

// Far beyond any desktop: a larger number is a damaged file.
constexpr int kLargestSide = 1 << 15;

// Empty when there is no home folder to keep it in.
std::string stateFile(const char* name) {
  const std::string dir = stateDirectory();
  return dir.empty() ? "" : dir + "/" + name;
}

std::string windowFile() { return stateFile("window"); }
std::string playingFile() { return stateFile("playing"); }

// Replaced in one step, as the settings file is; a failure is skipped quietly.
void writeState(const std::string& path, const std::string& text) {
  Failure ignored;
  if (!path.empty() && makeFolder(stateDirectory(), ignored))
    replaceFile(path.c_str(), text.data(), text.size(), ignored);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

bool readWindowSize(int& width, int& height) {
  const std::string path = windowFile();
  Failure ignored;  // a state file that cannot be read is as good as none
  std::FILE* f = path.empty() ? nullptr : fopenRegularFile(path.c_str(), ignored);
  if (!f) return false;
  int w = 0, h = 0;
  char after = 0;
  const int got = std::fscanf(f, "%d %d %c", &w, &h, &after);
  std::fclose(f);
  if (got != 2 || w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return false;
  width = w;
  height = h;
  return true;
}

void writeWindowSize(int width, int height) {
  writeState(windowFile(), std::to_string(width) + " " + std::to_string(height) + "\n");
}

PlayingAids readPlayingAids() {
  PlayingAids aids, none;
  const std::string path = playingFile();
  Failure ignored;  // a state file that cannot be read is as good as none
  std::FILE* f = path.empty() ? nullptr : fopenRegularFile(path.c_str(), ignored);
  if (!f) return aids;
  char name[16], value[64];
  bool good = true;
  while (good && std::fscanf(f, "%15s %63s", name, value) == 2) {
    const std::string n = name, v = value;
    if (n == "scale") {
      good = parseMusicalScale(v, aids.scale);
    } else if (n == "axis") {
      good = parsePitchAxis(v, aids.axis);
    } else if (v == "on" || v == "off") {
      if (n == "guides") aids.guides = v == "on";
      if (n == "snap") aids.snap = v == "on";
    } else {
      good = false;
    }
  }
  good = good && std::feof(f);
  std::fclose(f);
  return good ? aids : none;
}

void writePlayingAids(const PlayingAids& aids) {
  writeState(playingFile(), std::string("guides ") + onOff(aids.guides) + "\nsnap " + onOff(aids.snap) + "\nscale " +
                                scaleWords(aids.scale) + "\n" +
                                (aids.axis.even ? "axis " + pitchAxisWords(aids.axis) + "\n" : ""));
}
