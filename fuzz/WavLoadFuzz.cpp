// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// wavLoad on any bytes. Its verdict and its sample must match a reading of
// the format written here on its own; an accepted file must be an exact copy
// whose whole loop then plays without reading outside its block; a refused
// one must leave nothing allocated (LeakSanitizer sees to that).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "Folders.h"

namespace {

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
int32_t s16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// What a file must be to be played: the verdict, and where its loop lies.
struct Verdict {
  bool accepted = false;
  uint64_t samplesOffset = 0;  // of the "data" chunk's size field
  int32_t frames = 0;
};

// Where the "data" chunk lies, walking from the format chunk with or without
// a pad byte after each chunk of odd size: 0 at a "fact" chunk, 1 where the
// chunks run out of the file.
uint64_t dataChunkAt(const uint8_t* f, uint64_t length, bool padded) {
  uint64_t at = 36;
  for (;;) {
    if (at + 8 > length) return 1;
    if (!std::memcmp(f + at, "data", 4)) return at;
    if (!std::memcmp(f + at, "fact", 4)) return 0;
    const uint64_t size = u32(f + at + 4);
    at += 8 + size + (padded && size % 2 == 1);
  }
}

Verdict expectedVerdict(const uint8_t* f, uint64_t length) {
  Verdict no;
  if (length < 36) return no;
  if (std::memcmp(f, "RIFF", 4) || std::memcmp(f + 8, "WAVEfmt ", 8) || u32(f + 16) != 16) return no;
  // Pad bytes count only for a file whose chunks, end to end, run out.
  uint64_t at = dataChunkAt(f, length, false);
  if (at == 1) at = dataChunkAt(f, length, true);
  if (at < 36) return no;
  uint64_t size = u32(f + at + 4);
  if (at + 4 + size > length) return no;
  int32_t channels = s16(f + 22);
  uint32_t rate = u32(f + 24);
  if (channels != 1 && channels != 2) return no;
  if (rate < 8000 || rate > 48000) return no;
  if (s16(f + 32) != 2 * channels || (f[34] | f[35] << 8) != 16) return no;
  uint64_t frames = channels == 2 ? size / 4 : size / 2;
  if (frames == 0) return no;
  return Verdict{true, at + 4, int32_t(frames)};
}

const std::string& home() {
  static const std::string dir = [] {
    std::string d = scratchFolder("wavload");
    std::string app = d + "/Zindle.app";
    if (mkdir(app.c_str(), 0755) != 0) fuzzFail("cannot make Zindle.app");
    setHomeDirectory(d);
    return d;
  }();
  return dir;
}

// Plays the loop from position 0 at one stored value a frame, up to the
// frame that wraps back to 0: every position is read, the last one together
// with the value after it.
void playWholeLoop(WavInfo* sample) {
  sampleData[0] = sample;
  sampleVolume[0] = 1.0f;
  wavout_snd_wavinfo[0].increment = 1.0f;
  wavPlay(0);
  renderAndCheck(uint64_t(sample->frames) + 2);
  require(wavout_snd_wavinfo[0].position == 0, "the loop did not come round", wavout_snd_wavinfo[0].position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeWhole(home() + "/Zindle.app/fuzz.wav", data, size);
  resetEngine();
  Verdict expected = expectedVerdict(data, size);
  WavInfo* sample = wavLoad("fuzz.wav");
  require((sample != nullptr) == expected.accepted, "verdict differs from the format", sample != nullptr);
  if (!sample) return 0;

  const auto* copy = reinterpret_cast<const uint8_t*>(sample) + sizeof(WavInfo);
  require(std::memcmp(copy, data, size) == 0, "the copy is not the file");
  const auto* samples = reinterpret_cast<const uint8_t*>(static_cast<const int16_t*>(sample->samples));
  require(samples - copy == ptrdiff_t(expected.samplesOffset), "samples not at the data chunk's size field",
          long(samples - copy), long(expected.samplesOffset));
  require(sample->frames == expected.frames, "wrong frame count", sample->frames, expected.frames);
  playWholeLoop(sample);

  sampleData[0] = nullptr;
  std::free(sample);  // the instrument keeps its samples; one run here must leave nothing behind
  return 0;
}
