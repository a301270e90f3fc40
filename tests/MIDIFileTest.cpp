// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The MIDI file a run records: its bytes worked out by hand (the header, the
// tempo, delta times of one to three bytes, the end), whole after every
// drain, cut at the recording's end with the notes still on ended there; a
// write that fails is said. And the JACK output's echoes, which its input
// leaves out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "MIDIFile.h"
#include "MIDIOutput.h"
#include "ScratchFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x56, 0x22};  // type 0, 1 track, 22050
const Bytes kTempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};                 // 500 000 us at tick 0
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes fileOf(const Bytes& events) {
  Bytes track = kTempo;
  track.insert(track.end(), events.begin(), events.end());
  track.insert(track.end(), kEnd.begin(), kEnd.end());
  Bytes file = kHeader;
  const uint32_t n = uint32_t(track.size());
  file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

Bytes contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class MIDIFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder + "/take.mid";
    ASSERT_TRUE(midi.open(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), path)) << midi.error();
  }
  void send(int64_t frame, uint8_t status, uint8_t a, uint8_t b) {
    ASSERT_TRUE(midi.queue().push(TimedMIDI{frame, 3, {status, a, b}}));
  }

  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string folder = makeScratchFolder("midi-file");
  std::string path;
  MIDIFileRecorder midi;
};

TEST_F(MIDIFile, TicksAreFramesAndTheFileIsWholeAfterEachDrain) {
  EXPECT_EQ(contents(path), fileOf({}));
  send(0, 0xE1, 0x00, 0x40);
  send(100, 0xB1, 74, 64);         // a delta of one byte
  send(100 + 200, 0x91, 60, 100);  // 200: two bytes, 0x81 0x48
  ASSERT_TRUE(midi.drain());
  const Bytes first = {0x00, 0xE1, 0x00, 0x40, 0x64, 0xB1, 74, 64, 0x81, 0x48, 0x91, 60, 100};
  EXPECT_EQ(contents(path), fileOf(first));
  send(300 + 200000, 0x81, 60, 0);  // 200 000: three bytes, 0x8C 0x9A 0x40
  ASSERT_TRUE(midi.close(-1));
  Bytes all = first;
  all.insert(all.end(), {0x8C, 0x9A, 0x40, 0x81, 60, 0});
  EXPECT_EQ(contents(path), fileOf(all));
}

// What lies at or past the end goes; the notes on then end at the end.
TEST_F(MIDIFile, TheEndCutsAndEndsTheNotesLeftOn) {
  send(0, 0x91, 60, 100);
  send(10, 0x92, 64, 100);
  send(20, 0x81, 60, 0);
  ASSERT_TRUE(midi.drain());
  send(512, 0x82, 64, 0);  // rendered ahead, past the recording
  send(512, 0x93, 67, 100);
  ASSERT_TRUE(midi.close(500));
  EXPECT_EQ(contents(path), fileOf({0x00, 0x91, 60, 100, 0x0A, 0x92, 64, 100, 0x0A, 0x81, 60, 0, 0x83, 0x60, 0x82, 64,
                                    0}));  // 480 frames later: 0x83 0x60
}

TEST(MIDIFileWrite, AFailedWriteIsSaid) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  MIDIFileRecorder midi;
  EXPECT_FALSE(midi.open(full, "full.mid"));
  EXPECT_NE(midi.error().find("cannot write the MIDI file full.mid: No space left on device"), std::string::npos)
      << midi.error();
  EXPECT_FALSE(midi.close(-1));
}

// Each message sent excuses one echo of it, for this period and the next.
TEST(JackEchoes, EachSentMessageExcusesOneEchoForTwoPeriods) {
  Echoes echoes;
  const uint8_t bend[3] = {0xE1, 0x00, 0x40}, other[3] = {0xE1, 0x01, 0x40};
  echoes.newPeriod();
  echoes.sent(bend, 3);
  EXPECT_FALSE(echoes.takeEcho(other, 3)) << "never sent";
  echoes.newPeriod();
  EXPECT_TRUE(echoes.takeEcho(bend, 3)) << "back a period later";
  EXPECT_FALSE(echoes.takeEcho(bend, 3)) << "a second one is another sender's";
  echoes.sent(bend, 3);
  echoes.newPeriod();
  echoes.newPeriod();
  EXPECT_FALSE(echoes.takeEcho(bend, 3)) << "two periods on, it is another sender's";
}

}  // namespace
