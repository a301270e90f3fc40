// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EngineFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"

HandSample::HandSample(std::vector<int16_t> loop) : values(std::move(loop)) {
  // The last value is the extra readable one past the loop, so 65 values make 64 frames. `info`
  // points into `values`, so the sample must outlive its use in a voice slot.
  info.frames = int32_t(values.size()) - 1;
  info.samples = values.data();
}

void EngineTest::SetUp() {
  resetEngine();
  // The capacity is in bytes, two for each 16-bit value.
  buffer.mAudioDataBytesCapacity = uint32_t(storage.size() * 2);
  buffer.mAudioData = storage.data();
  aqc.frameCount = kFramesPerBuffer;
}

// `storage` is never resized, so `frames` may not exceed kFramesPerBuffer. The result is a copy
// that the next render leaves alone.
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

TempDir::TempDir() { path = makeScratchFolder("test"); }

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the folder's permissions, which would stop its removal. The error
  // code keeps the destructor from throwing.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path, ignored);
}

// A file that cannot be opened reads as empty.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void age(const std::string& path, int seconds) {
  timespec when[2];
  clock_gettime(CLOCK_REALTIME, &when[0]);
  when[0].tv_sec -= seconds;
  when[1] = when[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string stderrOf(const std::function<void()>& run) {
  TempDir dir;
  const std::string path = dir.file("stderr");
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  close(file);
  run();
  // Flushed while descriptor 2 still leads to the file, or buffered text would miss the capture.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const std::vector<unsigned char> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

uint64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  // Each line is a name with its colon and a number, such as "rchar: 4096"; 0 means the count was
  // not found.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}
