// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// loadMemory on a settings file of any length and content, then the
// instrument plays all four voices through several buffers and lets them
// go: nothing may index outside the echo ring or the scope, no value (NaN,
// infinity, huge) may lead to undefined behaviour, and a save right after
// must give back what was loaded, bit for bit: the file's whole words, but
// the echo length limited and a float that is no finite number at its
// default. A file of any other size than a save's (but empty) is kept
// whole as its backup by that save.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Folders.h"
#include "ExactMath.h"

namespace {

constexpr size_t kStoredBytes = 116;
constexpr size_t kDelayRateAt = 80;
constexpr size_t kDistortionAt = 100;  // the integers from here on

const std::string& documents() {
  static const std::string dir = [] {
    std::string d = scratchFolder("settings");
    setDocumentsDirectory(d);
    return d;
  }();
  return dir;
}

// Full-scale loops for the four voices, including the two extreme values.
struct Loops {
  std::vector<int16_t> values[kVoices];
  WavInfo info[kVoices]{};
  Loops() {
    constexpr int kLength = 300;
    for (int v = 0; v < kVoices; ++v) {
      values[v].resize(kLength + 1);
      for (int i = 0; i <= kLength; ++i) {
        int32_t saw = -32768 + (65535 * (i % kLength)) / (kLength - 1);
        int32_t square = (i % kLength) < kLength / 2 ? 32767 : -32768;
        int32_t sine = int32_t(32767 * std::sin(6.283185307179586 * i / kLength));
        int32_t noise = int32_t((uint32_t(i) * 2654435761u) >> 16) - 32768;
        int32_t pick[] = {saw, square, sine, noise};
        values[v][size_t(i)] = int16_t(std::clamp(pick[v], -32768, 32767));
      }
      info[v].frames = kLength;
      info[v].samples = values[v].data();
    }
  }
};

uint32_t word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A touch wherever the two words after the stored ones say (any float at
// all), else in the middle of the screen, as the touch-down handler does it.
void touchDown(const uint8_t* data, size_t size) {
  float x = 160, y = 240;
  if (size >= kStoredBytes + 8) {
    y = bitCast<float>(word(data + kStoredBytes));
    x = bitCast<float>(word(data + kStoredBytes + 4));
  }
  float increment = float(double(base) + ((480.0 - double(y)) / 20.0) * (double(range) + 0.1));
  for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
  for (int v = 0; v < kVoices; ++v) sampleCutoff[v] = x / 400.0f;
  for (int v = 0; v < kVoices; ++v) wavPlay(v);
}

std::vector<uint8_t> readBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Loops loops;
  const std::string path = documents() + "/data";
  resetEngine();
  saveMemory();
  std::vector<uint8_t> expected = readBack(path);  // the defaults, to be overlaid with the file's whole words
  require(expected.size() == kStoredBytes, "the defaults did not save", long(expected.size()));
  for (size_t at = 0; at + 4 <= std::min(size, kStoredBytes); at += 4) {
    bool isFloat = at != kDelayRateAt && at < kDistortionAt;
    if (isFloat && !std::isfinite(bitCast<float>(word(data + at)))) continue;
    std::memcpy(&expected[at], data + at, 4);
  }
  int32_t rate = int32_t(word(&expected[kDelayRateAt]));
  rate = std::clamp(rate, 0, kMaxDelayRate);  // the one value a load limits
  for (int i = 0; i < 4; ++i) expected[kDelayRateAt + size_t(i)] = uint8_t(uint32_t(rate) >> (8 * i));

  writeWhole(path, data, size);
  for (int v = 0; v < kVoices; ++v) sampleData[v] = &loops.info[v];
  loadMemory();

  touchDown(data, size);
  renderAndCheck(5 * kFramesPerBuffer);
  stopSequencer();
  renderAndCheck(3 * kFramesPerBuffer);

  saveMemory();
  require(readBack(path) == expected, "the save after a load does not give back what was loaded");
  // A file of a size no save leaves is kept whole beside it; the next input starts without it.
  const std::string backup = path + ".bak";
  const bool kept = size != 0 && size != kStoredBytes;
  require(std::filesystem::exists(backup) == kept, "a backup was made, or not, against the file's size", long(size));
  require(!kept || readBack(backup) == std::vector<uint8_t>(data, data + size), "the backup is not the file whole");
  std::filesystem::remove(backup);
  return 0;
}
