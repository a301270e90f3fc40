// Takes: a performance written down as it is played re-renders to the same
// bytes, and the take of that replay is the same script again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"

namespace {

// The pinned scripts: notes and glides, the overlay and its sliders, every
// lifecycle event and an interruption.
const char* const kScripts[] = {"a-notes", "b-overlay", "c-life"};

std::string golden(const std::string& name) { return std::string(ZINDLE_SOURCE_DIR) + "/tests/golden/" + name + ".txt"; }

TEST(Take, APerformanceAndTheReplayOfItsTakeRenderTheSameBytes) {
  for (const char* name : kScripts) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string take = dir.file("take.txt"), again = dir.file("again.txt");
    ZindleRun played = runZindle({"--headless", golden(name), "--record", dir.file("played.wav"), "--documents",
                                  dir.file("docs"), "--record-script", take},
                                 {}, dir.path);
    ASSERT_EQ(played.status, 0) << played.errors;

    ZindleRun replayed = runZindle({"--headless", take, "--settings", take + ".data", "--record",
                                    dir.file("replayed.wav"), "--record-script", again});
    ASSERT_EQ(replayed.status, 0) << replayed.errors;
    EXPECT_EQ(readFile(dir.file("replayed.wav")), readFile(dir.file("played.wav")));
    EXPECT_EQ(readFile(again), readFile(take)) << "the second generation is the first";
  }
}

// Replaying must not change what the next replay starts from.
TEST(Take, ARunFromASettingsFileWritesNothingBack) {
  TempDir dir;
  ZindleRun first = runZindle({"--headless", golden("b-overlay"), "--documents", dir.file("docs"), "--record-script",
                               dir.file("take.txt")});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::vector<unsigned char> start = readFile(dir.file("take.txt.data"));
  ZindleRun replay = runZindle({"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data")});
  ASSERT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(readFile(dir.file("take.txt.data")), start) << "the replay dragged sliders, and saved them elsewhere";

  ZindleRun both = runZindle({"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data"),
                              "--documents", dir.file("docs")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.errors.find("cannot go together"), std::string::npos) << both.errors;
}

}  // namespace
