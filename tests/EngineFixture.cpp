#include "EngineFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void resetEngine() {
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    sampleEnvelope[v] = Off;
    sampleAmp[v] = sampleFilterLow[v] = sampleFilterMid[v] = 0.0f;
    WavInfo& slot = wavout_snd_wavinfo[v];
    slot.frames = slot.position = 0;
    slot.phase = 0.0f;
    slot.increment = 0.0f;
    slot.loopLength = 0;
    slot.voice = 0;
    slot.samples = nullptr;
    sampleData[v] = nullptr;
  }
  for (auto& s : scope) s = 0;
  for (auto& d : delayBuffer) d = 0;
  alien = 0;
  engineDefaults();
}

HandSample::HandSample(std::vector<int16_t> loop) : values(std::move(loop)) {
  info.frames = int32_t(values.size()) - 1;
  info.samples = values.data();
}

void EngineTest::SetUp() {
  resetEngine();
  buffer.mAudioDataBytesCapacity = uint32_t(storage.size() * 2);
  buffer.mAudioData = storage.data();
  aqc.frameCount = kFramesPerBuffer;
}

std::vector<int16_t> EngineTest::render(uint32_t frames) {
  aqc.frameCount = frames;
  AQBufferCallback(&aqc, queue, &buffer);
  return std::vector<int16_t>(storage.begin(), storage.begin() + 2 * frames);
}

void EngineTest::play(int v, HandSample& sample, float increment) {
  sampleData[v] = &sample.info;
  wavout_snd_wavinfo[v].increment = increment;
  wavPlay(v);
}

TempDir::TempDir() {
  char pattern[] = "/tmp/zindle-test-XXXXXX";
  path = mkdtemp(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
