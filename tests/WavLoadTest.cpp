// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The wave loader: which files are accepted, and where their loop starts.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "Folders.h"

namespace {

// Writes the low byte first, the order RIFF files use, on any host. Bits above the sixteenth are
// dropped by the casts, so 0x12345678 gives 78 56.
void put16(std::vector<unsigned char>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Low half first, each half through put16, so the four bytes also come out lowest first.
void put32(std::vector<unsigned char>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Appends the characters without the terminating zero. The length is not fixed at four: "WAVEfmt "
// goes in as eight bytes, the form type and the first chunk's id together.
void putId(std::vector<unsigned char>& b, const char* id) { b.insert(b.end(), id, id + std::strlen(id)); }

// A wave file described field by field. The defaults make an accepted one: 44 bytes of header and
// 8 of body, four mono frames. The fields are not checked against each other, so a test can make
// them disagree.
struct Wave {
  const char* riff = "RIFF";
  const char* waveFmt = "WAVEfmt ";
  // Only the number written in the size field. bytes() lays down the same 16 bytes of format
  // fields whatever it says.
  uint32_t fmtSize = 16;
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
  std::vector<unsigned char> before;  // chunks between the header and "data"
  // The size the data chunk claims; bodyBytes sets how much of it is really there.
  uint32_t dataSize = 8;
  int bodyBytes = -1;  // bytes of data body actually present (-1: dataSize)
  std::vector<unsigned char> after;

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> b;
    putId(b, riff);
    // The RIFF size stays 0 even in the files expected to load, so those cases also hold the
    // loader to accepting it.
    put32(b, 0);
    putId(b, waveFmt);
    put32(b, fmtSize);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * blockAlign);
    put16(b, blockAlign);
    put16(b, bits);
    b.insert(b.end(), before.begin(), before.end());
    putId(b, "data");
    put32(b, dataSize);
    int body = bodyBytes < 0 ? int(dataSize) : bodyBytes;
    // Counting bytes 0x11, 0x22, 0x33 and so on make the first sample 0x2211, a value the tests
    // can recognise at its place in the loop.
    for (int i = 0; i < body; ++i) b.push_back(uint8_t(0x11 * (i + 1)));
    b.insert(b.end(), after.begin(), after.end());
    return b;
  }
};

// size is what the header claims and body is the count of bytes that follow. They differ on
// purpose in some cases: 3 and 4 add a pad byte, 1000 and 10 point past the end of the file.
std::vector<unsigned char> chunk(const char* id, uint32_t size, int body) {
  std::vector<unsigned char> b;
  putId(b, id);
  put32(b, size);
  b.insert(b.end(), size_t(body), 0x7F);
  return b;
}

std::vector<unsigned char> joined(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test its own home folder with a Zindle.app in it, since wavLoad takes a bare file
// name and looks there.
class WavLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.file("Zindle.app"));
    setHomeDirectory(dir.path);
  }
  // The home directory outlives the fixture, so it is pointed back at the shipped resources for
  // whatever test runs next.
  void TearDown() override { setHomeDirectory(ZINDLE_SOURCE_DIR "/Resources"); }
  // Every call reuses the name test.wav. A block that comes back belongs to the caller, who
  // releases it with std::free.
  WavInfo* load(const std::vector<unsigned char>& bytes) {
    writeFile(dir.file("Zindle.app/test.wav"), bytes);
    return wavLoad("test.wav");
  }
  TempDir dir;
};

struct Case {
  const char* name;
  Wave wave;
  int32_t frames;  // 0: rejected
};

// Starts from the accepted default, so a case spells out only where it departs from it.
Wave with(std::function<void(Wave&)> change) {
  Wave w;
  change(w);
  return w;
}

}  // namespace

TEST_F(WavLoadTest, AcceptsExactlyTheFilesTheRulesAllow) {
  // Expected frames follow the claimed data size divided by the block align, rounded down: 16 / 4
  // is 4, 3 / 2 is 1, and 3 / 4 is 0, which is a rejection. In the wrapping case 0xFFFFFFF8 plus
  // the 8 header bytes is 0 in 32 bits, so a walk adding in that width would stay on the same
  // chunk.
  const Case cases[] = {
      {"canonical mono", Wave{}, 4},
      {"stereo", with([](Wave& w) { w.channels = 2, w.blockAlign = 4, w.dataSize = 16; }), 4},
      {"LIST stepped over", with([](Wave& w) { w.before = chunk("LIST", 10, 10); }), 4},
      {"odd chunk, no pad byte", with([](Wave& w) { w.before = chunk("junk", 3, 3); }), 4},
      // The pad byte after an odd chunk is honoured only where the end-to-end
      // walk runs out of the file; every other rule still holds.
      {"odd LIST, then its pad byte", with([](Wave& w) { w.before = chunk("LIST", 3, 4); }), 4},
      {"two odd chunks, each padded",
       with([](Wave& w) { w.before = joined(chunk("LIST", 3, 4), chunk("junk", 1, 2)); }), 4},
      {"padded, then fact", with([](Wave& w) { w.before = joined(chunk("LIST", 3, 4), chunk("fact", 4, 4)); }), 0},
      {"padded, data cut short by 5", with([](Wave& w) { w.before = chunk("LIST", 3, 4), w.bodyBytes = 3; }), 0},
      {"odd chunk past the end", with([](Wave& w) { w.before = chunk("LIST", 0xFFFFFFFFu, 0); }), 0},
      {"DATA is not data", with([](Wave& w) { w.before = chunk("DATA", 4, 4); }), 4},
      {"fact before data", with([](Wave& w) { w.before = chunk("fact", 4, 4); }), 0},
      {"fact after data", with([](Wave& w) { w.after = chunk("fact", 4, 4); }), 4},
      {"rate 8000", with([](Wave& w) { w.rate = 8000; }), 4},
      {"rate 48000", with([](Wave& w) { w.rate = 48000; }), 4},
      {"rate 7999", with([](Wave& w) { w.rate = 7999; }), 0},
      {"rate 48001", with([](Wave& w) { w.rate = 48001; }), 0},
      {"rate 0", with([](Wave& w) { w.rate = 0; }), 0},
      {"fmt size 18", with([](Wave& w) { w.fmtSize = 18; }), 0},
      {"8-bit", with([](Wave& w) { w.bits = 8; }), 0},
      {"24-bit", with([](Wave& w) { w.bits = 24, w.blockAlign = 3; }), 0},
      {"0 channels", with([](Wave& w) { w.channels = 0, w.blockAlign = 0; }), 0},
      {"3 channels", with([](Wave& w) { w.channels = 3, w.blockAlign = 6; }), 0},
      {"negative channels", with([](Wave& w) { w.channels = 0xFFFF, w.blockAlign = 0xFFFE; }), 0},
      {"mono with block align 4", with([](Wave& w) { w.blockAlign = 4; }), 0},
      {"format tag 3", with([](Wave& w) { w.tag = 3; }), 4},
      {"RIFX", with([](Wave& w) { w.riff = "RIFX"; }), 0},
      {"lower-case form", with([](Wave& w) { w.waveFmt = "wavefmt "; }), 0},
      {"data cut short by 4", with([](Wave& w) { w.bodyBytes = 4; }), 4},
      {"data cut short by 5", with([](Wave& w) { w.bodyBytes = 3; }), 0},
      {"S = 1 mono", with([](Wave& w) { w.dataSize = 1; }), 0},
      {"S = 3 mono", with([](Wave& w) { w.dataSize = 3; }), 1},
      {"S = 3 stereo", with([](Wave& w) { w.channels = 2, w.blockAlign = 4, w.dataSize = 3; }), 0},
      {"chunk past the end", with([](Wave& w) { w.before = chunk("LIST", 1000, 10); }), 0},
      {"chunk size wraps past 2^32", with([](Wave& w) { w.before = chunk("LIST", 0xFFFFFFF8u, 0); }), 0},
      {"S = 0", with([](Wave& w) { w.dataSize = 0; }), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes = c.wave.bytes();
    WavInfo* info = load(bytes);
    if (c.frames == 0) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->frames, c.frames);
    // The loop starts at the data chunk's size field, inside the copy.
    size_t dataAt =
        bytes.size() - c.wave.after.size() - size_t(c.wave.bodyBytes < 0 ? c.wave.dataSize : c.wave.bodyBytes) - 8;
    // The file's copy lies directly behind the WavInfo in one block, so a single free releases
    // both.
    const auto* copy = reinterpret_cast<const unsigned char*>(info + 1);
    // dataAt is counted back from the end of the file. For the canonical case it is 52 - 0 - 8 - 8
    // = 36, so the loop starts at byte 40, just past the "data" id.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(static_cast<const int16_t*>(info->samples)), copy + dataAt + 4);
    EXPECT_EQ(std::memcmp(copy, bytes.data(), bytes.size()), 0) << "an exact copy of the file";
    // The size field is heard as the loop's first two values: a size of 8 gives 8, then 0.
    EXPECT_EQ(loadSample(info->samples, 0), int16_t(c.wave.dataSize & 0xFFFF));
    EXPECT_EQ(loadSample(info->samples, 1), int16_t(c.wave.dataSize >> 16));
    EXPECT_EQ(loadSample(info->samples, 2), int16_t(0x2211)) << "the file's first sample is the third value";
    (void)loadSample(info->samples, info->frames);  // the loop end's extra read stays inside the block
    std::free(info);
  }
}

TEST_F(WavLoadTest, TheReadPastAShortDataChunkFindsZeroedRoom) {
  Wave w;
  // The file ends at byte 48 while the loop starts at 40 and claims four frames. Value 4 is
  // therefore the first one past the file's copy, and it must read as zero.
  w.bodyBytes = 4;
  WavInfo* info = load(w.bytes());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(loadSample(info->samples, info->frames), 0);
  std::free(info);
}

TEST_F(WavLoadTest, FilesThatCannotBeReadGiveNoSample) {
  EXPECT_EQ(wavLoad("missing.wav"), nullptr);
  EXPECT_EQ(load(std::vector<unsigned char>(43, 0)), nullptr) << "shorter than 44 bytes";
  EXPECT_EQ(load({}), nullptr) << "empty";
  std::filesystem::create_directory(dir.file("Zindle.app/folder.wav"));
  EXPECT_EQ(wavLoad("folder.wav"), nullptr);
  std::string longName(1100, 'a');
  EXPECT_EQ(wavLoad(longName.c_str()), nullptr) << "a path longer than its buffer is as if missing";
}

// A FIFO in place of a wave (with no writer it would block open() for ever)
// or a device is refused as soon as it is opened.
TEST_F(WavLoadTest, OnlyARegularFileIsReadAndOpeningNeverWaits) {
  // If opening did wait, this test would hang rather than fail.
  ASSERT_EQ(mkfifo(dir.file("Zindle.app/fifo.wav").c_str(), 0600), 0);
  EXPECT_EQ(wavLoad("fifo.wav"), nullptr);
  std::filesystem::create_symlink("/dev/zero", dir.file("Zindle.app/zero.wav"));
  EXPECT_EQ(wavLoad("zero.wav"), nullptr);
  Wave w;
  // The link is made before its target exists, which is allowed; only the load needs the real file
  // in place.
  std::filesystem::create_symlink(dir.file("Zindle.app/real.wav"), dir.file("Zindle.app/link.wav"));
  writeFile(dir.file("Zindle.app/real.wav"), w.bytes());
  WavInfo* info = wavLoad("link.wav");
  EXPECT_NE(info, nullptr) << "a link to a regular file is fine";
  // Reached even when the check above fails, which is fine because free accepts null.
  std::free(info);
}

// A huge file (sparse here, so it costs no disk) is refused from its size
// alone, with one line, before a byte is read; the limit itself still loads.
TEST_F(WavLoadTest, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead) {
  const uint64_t limit = uint64_t(64) << 20;
  Wave w;
  // Header and data together come to exactly the limit, so the last load below sees a complete
  // file.
  w.dataSize = uint32_t(limit - 44);
  w.bodyBytes = 0;
  // One byte over tests the edge. 6 GiB does not fit in 32 bits; cut to a signed 32-bit number it
  // would be negative and pass as small.
  for (uint64_t size : {limit + 1, uint64_t(6) << 30}) {
    writeFile(dir.file("Zindle.app/huge.wav"), w.bytes());
    // Only the 44 header bytes were written; growing the file fills the rest with zeros.
    std::filesystem::resize_file(dir.file("Zindle.app/huge.wav"), size);
    uint64_t read = 0;
    const std::string said = stderrOf([&] {
      const uint64_t before = bytesRead();
      EXPECT_EQ(wavLoad("huge.wav"), nullptr) << size;
      read = bytesRead() - before;
    });
    // Far below the file's size, so loading the contents before refusing would break it.
    EXPECT_LT(read, 4096u) << size;
    // Compared whole, so a second message would fail as well.
    EXPECT_EQ(said, "zindle: cannot load the wave " + dir.file("Zindle.app/huge.wav") +
                        ": it is larger than 64 MiB; its voice stays silent\n");
  }
  // Shrinking from 6 GiB keeps the header, which already claims limit - 44 bytes of data.
  std::filesystem::resize_file(dir.file("Zindle.app/huge.wav"), limit);
  WavInfo* info = wavLoad("huge.wav");
  ASSERT_NE(info, nullptr) << "exactly the limit loads";
  EXPECT_EQ(info->frames, int32_t((limit - 44) / 2));
  std::free(info);
}

TEST_F(WavLoadTest, FilesMadeBySoxLoadOrAreRejectedByTheRules) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  struct SoxCase {
    const char* options;
    bool loads;
    // The frame count of the whole clip: 0.1 s at 44100 is 4410, whatever the number of channels.
    int32_t framesPerSecond;  // 0.1 s of sound
  };
  const SoxCase cases[] = {
      {"-r 44100 -c 1 -b 16", true, 4410},
      {"-r 48000 -c 2 -b 16", true, 4800},
      {"-r 8000 -c 1 -b 16", true, 800},
      {"-r 96000 -c 1 -b 16", false, 0},
      {"-r 44100 -c 1 -b 8", false, 0},
      {"-r 44100 -c 1 -b 24", false, 0},
      {"-r 44100 -c 1 -e floating-point -b 32", false, 0},
  };
  for (const SoxCase& c : cases) {
    SCOPED_TRACE(c.options);
    std::string command =
        std::string("sox -n ") + c.options + " " + dir.file("Zindle.app/sox.wav") + " synth 0.1 sine 440 2>/dev/null";
    // Must stop here on failure: all cases write the same sox.wav, and the previous one's file
    // would be loaded instead.
    ASSERT_EQ(std::system(command.c_str()), 0);
    WavInfo* info = wavLoad("sox.wav");
    EXPECT_EQ(info != nullptr, c.loads);
    if (info) {
      EXPECT_EQ(info->frames, c.framesPerSecond);
    }
    std::free(info);
  }
}

// Does not use the fixture, so it sets the home directory itself.
TEST(ShippedWavesTest, AllFourLoadAsOneLoopEach) {
  setHomeDirectory(ZINDLE_SOURCE_DIR "/Resources");
  for (const char* name : {"saw.wav", "square.wav", "sine.wav", "noise.wav"}) {
    SCOPED_TRACE(name);
    WavInfo* info = wavLoad(name);
    ASSERT_NE(info, nullptr);
    // 32768 mono frames of two bytes are 65536 bytes, 0x10000, which is why the size field's
    // halves below read 0 and 1.
    EXPECT_EQ(info->frames, 32768);
    EXPECT_EQ(loadSample(info->samples, 0), 0) << "low half of the size field";
    EXPECT_EQ(loadSample(info->samples, 1), 1) << "high half of the size field";
    std::free(info);
  }
}
