#include "EngineFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
