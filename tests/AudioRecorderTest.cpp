// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The WAV recorder: its header, its bytes, and what it does when it cannot keep up.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "EngineFixture.h"
#include "AudioOffline.h"
#include "AudioRecorder.h"

namespace {

// Frames whose every value differs from its neighbours, starting at `from`.
std::vector<int16_t> pattern(size_t frames, int from) {
  std::vector<int16_t> v(2 * frames);
  for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(from + 7919 * int(i));
  return v;
}

// The canonical 44-byte header of a 44.1 kHz 16-bit stereo file, written out by hand.
std::vector<unsigned char> expectedHeader(uint32_t dataBytes) {
  auto le32 = [](uint32_t v) {
    return std::vector<unsigned char>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  std::vector<unsigned char> h;
  auto add = [&](const std::vector<unsigned char>& b) { h.insert(h.end(), b.begin(), b.end()); };
  add({'R', 'I', 'F', 'F'});
  add(le32(36 + dataBytes));
  add({'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0});
  add({0x44, 0xac, 0, 0});     // 44100
  add({0x10, 0xb1, 0x02, 0});  // 176400 bytes a second
  add({4, 0, 16, 0, 'd', 'a', 't', 'a'});
  add(le32(dataBytes));
  return h;
}

std::vector<unsigned char> bytesOf(const std::vector<int16_t>& samples) {
  std::vector<unsigned char> b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}

std::vector<unsigned char> wavFile(const std::vector<int16_t>& samples) {
  std::vector<unsigned char> file = expectedHeader(uint32_t(samples.size() * 2));
  std::vector<unsigned char> data = bytesOf(samples);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

void append(std::vector<int16_t>& to, const std::vector<int16_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST(AudioRecorder, WritesAValidHeaderAndExactlyTheFramesItWasGiven) {
  TempDir dir;
  AudioRecorder recorder(1000);
  ASSERT_TRUE(recorder.open(dir.file("take.wav"))) << recorder.error();
  std::vector<int16_t> all;
  // The second block wraps round the end of the ring; the last is a single frame.
  for (auto [frames, drainAfter] : {std::pair{600, true}, {600, true}, {399, false}, {1, false}}) {
    std::vector<int16_t> block = pattern(size_t(frames), int(all.size()));
    recorder.write(block.data(), size_t(frames));
    append(all, block);
    if (drainAfter) recorder.drain();
  }
  EXPECT_TRUE(recorder.close()) << recorder.error();
  EXPECT_EQ(recorder.framesWritten(), 1600u);
  EXPECT_EQ(readFile(dir.file("take.wav")), wavFile(all));
}

TEST(AudioRecorder, AnEmptyRecordingIsStillAValidFile) {
  TempDir dir;
  AudioRecorder recorder;
  ASSERT_TRUE(recorder.open(dir.file("empty.wav")));
  EXPECT_TRUE(recorder.close());
  EXPECT_EQ(readFile(dir.file("empty.wav")), expectedHeader(0));
}

TEST(AudioRecorder, AFullRingDropsWholeBlocksAndSaysHowManyFrames) {
  TempDir dir;
  AudioRecorder recorder(1000);
  ASSERT_TRUE(recorder.open(dir.file("late.wav")));
  std::vector<int16_t> a = pattern(600, 1), b = pattern(600, 2), c = pattern(400, 3), d = pattern(1, 4);
  recorder.write(a.data(), 600);
  recorder.write(b.data(), 600);  // only 400 free: dropped whole
  recorder.write(c.data(), 400);  // fills the ring exactly
  recorder.write(d.data(), 1);
  EXPECT_EQ(recorder.droppedFrames(), 601u);
  EXPECT_FALSE(recorder.close());
  EXPECT_NE(recorder.error().find("601 frames dropped"), std::string::npos) << recorder.error();
  std::vector<int16_t> kept = a;
  append(kept, c);
  EXPECT_EQ(readFile(dir.file("late.wav")), wavFile(kept)) << "what was kept is complete and valid";
}

TEST(AudioRecorder, StopsAtTheSizeAWavHeaderCanHold) {
  TempDir dir;
  AudioRecorder recorder(2000, 4000);  // a limit of 1000 frames stands in for 4 GiB
  ASSERT_TRUE(recorder.open(dir.file("long.wav")));
  std::vector<int16_t> block = pattern(1500, 5);
  recorder.write(block.data(), 1500);
  EXPECT_FALSE(recorder.close());
  EXPECT_NE(recorder.error().find("500 frames not written"), std::string::npos) << recorder.error();
  EXPECT_EQ(readFile(dir.file("long.wav")), wavFile(std::vector<int16_t>(block.begin(), block.begin() + 2000)));
}

uint32_t le32At(const std::vector<unsigned char>& file, size_t at) {
  return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}

// While it records, the header follows the file about once a second of
// sound, so a recording cut off by a kill plays up to there.
TEST(AudioRecorder, TheHeaderFollowsTheFileAsItGrows) {
  TempDir dir;
  AudioRecorder recorder;
  ASSERT_TRUE(recorder.open(dir.file("take.wav")));
  std::vector<int16_t> block = pattern(4410, 3);  // a tenth of a second
  for (int i = 0; i < 35; ++i) {
    recorder.write(block.data(), 4410);
    recorder.drain();
  }
  std::vector<unsigned char> file = readFile(dir.file("take.wav"));  // as a kill would leave it
  ASSERT_GE(file.size(), 44u);
  const uint32_t claimed = le32At(file, 40);
  EXPECT_EQ(le32At(file, 4), claimed + 36);
  EXPECT_EQ(claimed, 3u * 44100 * 4) << "patched at each whole second";
  EXPECT_GE(file.size() - 44, claimed) << "never more than the file holds";
  EXPECT_TRUE(recorder.close());
}

// A disk that fills (here a file size limit, which fails writes the same
// way): the header claims exactly the whole frames the file got, and the
// run learns at once that the recording can take no more.
TEST(AudioRecorder, AFailedWriteLeavesAHeaderTrueToWhatTheFileHolds) {
  TempDir dir;
  AudioRecorder recorder;
  ASSERT_TRUE(recorder.open(dir.file("take.wav")));
  struct rlimit old {
  }, small{};
  getrlimit(RLIMIT_FSIZE, &old);
  small = old;
  small.rlim_cur = 100 * 1000 + 2;  // not a whole frame past the header
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<int16_t> block = pattern(4410, 3);
  for (int i = 0; i < 10 && !recorder.hasEnded(); ++i) {
    recorder.write(block.data(), 4410);
    recorder.drain();
  }
  EXPECT_TRUE(recorder.hasEnded());
  EXPECT_FALSE(recorder.close());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(recorder.error().find("File too large"), std::string::npos) << recorder.error();
  std::vector<unsigned char> file = readFile(dir.file("take.wav"));
  ASSERT_EQ(file.size(), 100u * 1000 + 2);
  EXPECT_EQ(le32At(file, 40), (100u * 1000 + 2 - 44) / 4 * 4);
  EXPECT_EQ(le32At(file, 4), le32At(file, 40) + 36);
}

TEST(AudioRecorder, AFileThatCannotBeMadeIsRefusedWithTheReason) {
  TempDir dir;
  AudioRecorder recorder;
  std::string path = dir.file("no/such/folder/take.wav");
  EXPECT_FALSE(recorder.open(path));
  EXPECT_FALSE(recorder.isOpen());
  EXPECT_NE(recorder.error().find(path), std::string::npos) << recorder.error();
  EXPECT_NE(recorder.error().find("No such file or directory"), std::string::npos) << recorder.error();
  std::vector<int16_t> block = pattern(10, 0);
  recorder.write(block.data(), 10);  // harmless
  recorder.close();
}

// The offline device feeds the recorder while its writer thread drains it.
TEST(AudioRecorder, RecordsWhatTheOfflineDevicePlaysByteForByte) {
  TempDir dir;
  AudioRecorder recorder;
  ASSERT_TRUE(recorder.open(dir.file("offline.wav")));
  recorder.startWriter();
  OfflineAudioDevice device;
  std::vector<int16_t> played;
  device.setSink([&](const int16_t* f, size_t n) {
    played.insert(played.end(), f, f + 2 * n);
    recorder.write(f, n);
  });
  startEngine(&device);
  ASSERT_NE(sampleData[2], nullptr) << "sine.wav did not load";
  holdNote(7.2f);
  for (int i = 0; i < 100; ++i) device.advance(441);
  AudioPause();
  stopEngine();
  EXPECT_TRUE(recorder.close()) << recorder.error();

  ASSERT_TRUE(std::any_of(played.begin(), played.end(), [](int16_t s) { return s != 0; }));
  EXPECT_EQ(readFile(dir.file("offline.wav")), wavFile(played));
}

}  // namespace
