// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// makewaves: writes the four looping waveforms the voices play, saw.wav,
// square.wav, sine.wav and noise.wav, into the folder given on the command line.
//
// Each file is a canonical 44-byte-header WAVE file, 16-bit mono at 44100 Hz,
// whose "data" chunk holds 65536 bytes. Playback reads its loop starting at the
// chunk's 4-byte size field rather than at the first sample, so the loop it
// repeats is
//   v[0], v[1]   the low and high halves of the size, 0 and 1,
//   v[p]         file sample p - 2, for p = 2 .. 32767,
// and at the end of the loop it interpolates towards v[32768], file sample
// 32766. The last file sample, 32767, is never played.
//
// So every waveform is designed as one function w(p) over the 32768 loop
// positions, with w(0) = 0 where the size field's 0 stands, and the file holds
// w(2) .. w(32768) (= w(0)) followed by w(1). Running this twice gives the same
// bytes: no clock, no system randomness, no library but the C++ one.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kDataBytes = 65536;        // S: the "data" chunk's size
constexpr int kLoopValues = kDataBytes / 2;   // 32768 values per loop
constexpr int kFileSamples = kDataBytes / 2;  // 32768 samples in the chunk
// 33 cycles per loop puts the middle of the screen (increment 7.2) at 319.8 Hz.
constexpr int kCyclesPerLoop = 33;
constexpr double kPeak = 20000.0;       // about -4.3 dBFS: room for the filters
constexpr double kNoisePeak = 16000.0;  // noise sounds louder at equal peak
// At the top of the screen (increment 14.4, 639.6 Hz) harmonic 31 sits at
// 19.8 kHz and 32 would pass 20 kHz, so the additive waves stop at 31.
constexpr int kTopHarmonic = 31;
constexpr uint32_t kNoiseSeed = 0x5A17D1E;

constexpr double kPi = 3.14159265358979323846;

using Wave = std::vector<double>;  // w(p), p = 0 .. kLoopValues - 1

// sin(2 pi * k / kLoopValues) for the integer k reduced modulo the loop, so the
// wave repeats exactly and w(kLoopValues) is w(0) to the last bit.
double loopSine(int64_t k) {
  int64_t turn = k % kLoopValues;
  if (turn < 0) turn += kLoopValues;
  return std::sin(2.0 * kPi * static_cast<double>(turn) / kLoopValues);
}

// Lanczos sigma factor: tapers the series towards its top harmonic so the
// band-limited edges overshoot by about 1% instead of the 9% of a bare sum.
double sigma(int n) {
  double x = kPi * n / (kTopHarmonic + 1);
  return std::sin(x) / x;
}

// Sum of sin(n theta) * gain(n) for harmonics 1 .. kTopHarmonic, theta running
// kCyclesPerLoop turns over the loop. gain(n) = 0 leaves a harmonic out.
template <typename Gain>
Wave additive(Gain gain) {
  Wave w(kLoopValues, 0.0);
  for (int p = 0; p < kLoopValues; ++p) {
    double sum = 0.0;
    for (int n = 1; n <= kTopHarmonic; ++n) {
      double g = gain(n);
      if (g != 0.0) sum += g * sigma(n) * loopSine(static_cast<int64_t>(n) * kCyclesPerLoop * p);
    }
    w[p] = sum;
  }
  return w;
}

void normalise(Wave& w, double peak) {
  double top = 0.0;
  for (double x : w) top = std::fmax(top, std::fabs(x));
  for (double& x : w) x *= peak / top;
}

// A rising ramp that crosses zero at p = 0 and drops half a cycle later.
Wave saw() {
  Wave w = additive([](int n) { return (n % 2 ? 1.0 : -1.0) / n; });
  normalise(w, kPeak);
  return w;
}

// Odd harmonics only; p = 0 is the middle of a rising edge.
Wave square() {
  Wave w = additive([](int n) { return n % 2 ? 1.0 / n : 0.0; });
  normalise(w, kPeak);
  return w;
}

Wave sine() {
  Wave w(kLoopValues);
  for (int p = 0; p < kLoopValues; ++p) w[p] = kPeak * loopSine(static_cast<int64_t>(kCyclesPerLoop) * p);
  return w;
}

// Marsaglia's xorshift32: small, fixed, the same on every machine.
uint32_t xorshift32(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Uniform white noise; w(0) and w(1) copy the size field's 0 and 1 so the loop
// joins without a jump.
Wave noise() {
  Wave w(kLoopValues);
  uint32_t state = kNoiseSeed;
  w[0] = 0.0;
  w[1] = 1.0;
  for (int p = 2; p < kLoopValues; ++p) {
    double unit = xorshift32(state) / 4294967296.0;  // [0, 1)
    w[p] = (2.0 * unit - 1.0) * kNoisePeak;
  }
  return w;
}

int16_t toSample(double x) {
  double r = std::round(x);
  if (r > 32767.0) r = 32767.0;
  if (r < -32768.0) r = -32768.0;
  return static_cast<int16_t>(r);
}

void putU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  putU16(out, v & 0xFFFF);
  putU16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + std::strlen(tag)); }

std::vector<uint8_t> waveFile(const Wave& w) {
  constexpr uint32_t kChannels = 1;
  constexpr uint32_t kBits = 16;
  constexpr uint32_t kBlockAlign = kChannels * kBits / 8;
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  putU32(out, 36 + kDataBytes);  // everything after this field
  putTag(out, "WAVEfmt ");
  putU32(out, 16);  // plain PCM format chunk
  putU16(out, 1);   // PCM
  putU16(out, kChannels);
  putU32(out, kSampleRate);
  putU32(out, kSampleRate * kBlockAlign);
  putU16(out, kBlockAlign);
  putU16(out, kBits);
  putTag(out, "data");
  putU32(out, kDataBytes);
  // File sample i is loop value i + 2; the last one wraps round to w(1).
  for (int i = 0; i < kFileSamples; ++i) {
    int p = (i + 2) % kLoopValues;
    putU16(out, static_cast<uint16_t>(toSample(w[p])));
  }
  return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "makewaves: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "makewaves: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makewaves OUTPUT-FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Named {
    const char* name;
    Wave (*make)();
  };
  const Named waves[] = {{"saw.wav", saw}, {"square.wav", square}, {"sine.wav", sine}, {"noise.wav", noise}};
  for (const Named& wave : waves) {
    if (!writeFile(dir + "/" + wave.name, waveFile(wave.make()))) return 1;
  }
  return 0;
}
