// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "WindowState.h"

#include <cstdio>
#include <string>

#include "Folders.h"
#include "RegularFile.h"

namespace {

// Far beyond any desktop: a larger number is a damaged file.
constexpr int kLargestSide = 1 << 15;

// Empty when there is no home folder to keep it in.
std::string windowFile() {
  const std::string dir = stateDirectory();
  return dir.empty() ? "" : dir + "/window";
}

}  // namespace

bool readWindowSize(int& width, int& height) {
  const std::string path = windowFile();
  std::string reason;
  std::FILE* f = path.empty() ? nullptr : fopenRegularFile(path.c_str(), reason);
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
  const std::string path = windowFile(), temporary = path + ".new";
  if (path.empty() || makeFolder(stateDirectory()) != 0) return;
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return;
  bool written = std::fprintf(f, "%d %d\n", width, height) > 0;
  written = std::fclose(f) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}
