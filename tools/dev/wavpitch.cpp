// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// zindle_wavpitch: how loud a recorded held note is, and at what pitch.
//
//   zindle_wavpitch FILE.wav [--expect HZ [--tolerance PERCENT]]
//
// Reads a 16-bit PCM WAV file (a recorder's or parec's), prints the length,
// loudness and fundamental of the note in it, and with --expect exits with 1
// unless the note is there and within the tolerance (default 3 %) of HZ.
// A "data" size of 0 or one past the end of the file, as a recorder that was
// cut off leaves it, is read as "up to the end of the file".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PitchMeter.h"

namespace {

// Quieter than this is taken for silence: about -50 dBFS.
constexpr double kSilentRms = 100.0;

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct Wave {
  int channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

bool readWave(const std::string& path, Wave& wave, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open " + path;
    return false;
  }
  std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) {
    why = path + " is not a WAV file";
    return false;
  }
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= f.size()) {
    const unsigned char* chunk = f.data() + at;
    size_t size = le32(chunk + 4);
    size_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && body + 16 <= f.size()) {
      if (le16(f.data() + body) != 1 || le16(f.data() + body + 14) != 16) {
        why = path + " is not 16-bit integer PCM";
        return false;
      }
      wave.channels = le16(f.data() + body + 2);
      wave.rate = le32(f.data() + body + 4);
      haveFormat = wave.channels > 0 && wave.rate > 0;
    } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
      if (size == 0 || body + size > f.size()) size = f.size() - body;
      wave.samples.resize(size / 2);
      std::memcpy(wave.samples.data(), f.data() + body, wave.samples.size() * 2);
      return true;
    }
    at = body + size + (size & 1);
  }
  why = path + " has no format or no data";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zindle_wavpitch FILE.wav [--expect HZ [--tolerance PERCENT]]\n");
    return 2;
  }
  double expect = 0, tolerance = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--expect") == 0)
      expect = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--tolerance") == 0)
      tolerance = std::atof(argv[i + 1]);
  }

  Wave wave;
  std::string why;
  if (!readWave(argv[1], wave, why)) {
    std::fprintf(stderr, "zindle_wavpitch: %s\n", why.c_str());
    return 2;
  }
  size_t frames = wave.samples.size() / size_t(wave.channels);
  PitchReading r = measurePitch(wave.samples.data(), frames, wave.channels, wave.rate);
  std::printf("%s: %.2f s recorded; the note: %.2f s, rms %.0f, peak %d, fundamental %.2f Hz\n", argv[1],
              double(frames) / wave.rate, r.seconds, r.rms, r.peak, r.hz);
  if (expect <= 0) return 0;
  if (r.rms < kSilentRms) {
    std::printf("FAIL: the recording is silent\n");
    return 1;
  }
  double off = 100.0 * (r.hz - expect) / expect;
  if (std::fabs(off) > tolerance) {
    std::printf("FAIL: %.2f Hz is %+.2f %% from the expected %.2f Hz\n", r.hz, off, expect);
    return 1;
  }
  std::printf("ok: %+.2f %% from the expected %.2f Hz\n", off, expect);
  return 0;
}
