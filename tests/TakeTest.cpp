// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Takes: a performance written down as it is played re-renders to the same
// bytes, and the take of that replay is the same script again.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "RhythmEngine.h"
#include "Script.h"
#include "Take.h"

namespace {

// The pinned scripts: notes and glides, the overlay and its sliders, every
// lifecycle event and an interruption.
const char* const kScripts[] = {"a-notes", "b-overlay", "c-life"};

const char* const kKeys =
    "at 100 midi on 57 100\n"
    "at 300 down 160 100\n"  // the keys went down first: this touch is ignored
    "at 400 up 160 100\n"
    "at 600 midi on 64 90\n"
    "at 1100 midi off 64\n"
    "at 1500 midi off 57\n"
    "at 1700 midi bend 12288\n"
    "at 1800 midi cc 74 127\n"
    "at 1900 midi on 69 80\n"
    "at 2400 midi bend 8192\n"
    "at 2900 midi off 69\n"
    "end 3300\n";

std::string golden(const std::string& name) {
  return std::string(ZINDLE_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

// Plays `script` in `dir` with its take kept, replays the take, and checks
// the replay's bytes and its own take. Returns the take.
std::string playAndReplay(const TempDir& dir, const std::string& script, const std::vector<std::string>& options = {}) {
  const std::string take = dir.file("take.txt"), again = dir.file("again.txt");
  std::vector<std::string> play{"--headless",  script,           "--record",        dir.file("played.wav"),
                                "--documents", dir.file("docs"), "--record-script", take};
  play.insert(play.end(), options.begin(), options.end());
  ZindleRun played = runZindle(play, {}, dir.path);
  EXPECT_EQ(played.status, 0) << played.errors;
  ZindleRun replayed = runZindle({"--headless", take, "--settings", take + ".data", "--record",
                                  dir.file("replayed.wav"), "--record-script", again});
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(readFile(dir.file("replayed.wav")), readFile(dir.file("played.wav")));
  EXPECT_EQ(readFile(again), readFile(take)) << "the second generation is the first";
  const std::vector<unsigned char> bytes = readFile(take);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Take, APerformanceAndTheReplayOfItsTakeRenderTheSameBytes) {
  for (const char* name : kScripts) {
    SCOPED_TRACE(name);
    TempDir dir;
    playAndReplay(dir, golden(name));
  }
}

// A take played with the low-latency queue says so before its events, and
// its replay, reading that, meets the same short buffers: a replay with the
// normal queue would hear every event up to three 512-frame buffers later.
TEST(Take, ALowLatencyTakeSaysSoAndReplaysToTheSameBytes) {
  TempDir dir;
  const std::string text = playAndReplay(dir, golden("a-notes"), {"--latency", "low"});
  EXPECT_LT(text.find("\nlatency low\n"), text.find("\nat ")) << text;
  ZindleRun normal = runZindle({"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data"), "--record",
                                dir.file("normal.wav"), "--latency", "normal"});
  ASSERT_EQ(normal.status, 0) << normal.errors;
  EXPECT_NE(readFile(dir.file("normal.wav")), readFile(dir.file("played.wav")));
}

// A keyboard's notes, bends and controllers, with a touch that the keys keep
// from playing, go into the take as the script lines that replay them.
TEST(Take, AKeyboardsTakeRendersTheSameBytes) {
  TempDir dir;
  const std::string script = dir.file("keys.txt");
  writeFile(script, std::vector<unsigned char>(kKeys, kKeys + std::char_traits<char>::length(kKeys)));
  const std::string text = playAndReplay(dir, script);
  for (const char* line : {" midi on 57 100\n", " midi bend 12288\n", " midi cc 74 127\n", " midi off 69\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
}

// The aids a take starts with are its first lines, at 0; each change comes
// as the script line that makes it, and screenshots show the guides.
TEST(Take, TheAidsItStartsWithAndEachChangeReplayToTheSameBytes) {
  TempDir dir;
  const std::string script = dir.file("aids.txt");
  const std::string text =
      "at 100 down 160 250\n"
      "at 400 move 160 200\n"
      "at 500 snap off\n"
      "at 600 move 160 190\n"
      "at 700 snap blues:A\n"
      "at 800 move 160 150\n"
      "at 900 guides off\n"
      "at 1000 up 160 150\n"
      "end 1300\n";
  writeFile(script, std::vector<unsigned char>(text.begin(), text.end()));
  const std::string take = dir.file("take.txt");
  ZindleRun played = runZindle({"--headless", script, "--record", dir.file("played.wav"), "--documents",
                                dir.file("docs"), "--record-script", take, "--guides", "--snap", "major:D"});
  ASSERT_EQ(played.status, 0) << played.errors;
  const std::vector<unsigned char> bytes = readFile(take);
  const std::string written(bytes.begin(), bytes.end());
  EXPECT_NE(written.find("\nat 0 guides on\nat 0 snap major:D\n"), std::string::npos) << written;
  for (const char* line : {" snap off\n", " snap blues:A\n", " guides off\n"})
    EXPECT_NE(written.find(line), std::string::npos) << line << "in:\n" << written;
  ZindleRun replayed = runZindle({"--headless", take, "--settings", take + ".data", "--record", dir.file("again.wav")});
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(readFile(dir.file("again.wav")), readFile(dir.file("played.wav")));
  ZindleRun unsnapped =
      runZindle({"--headless", script, "--record", dir.file("plain.wav"), "--documents", dir.file("docs2")});
  ASSERT_EQ(unsnapped.status, 0) << unsnapped.errors;
  EXPECT_NE(readFile(dir.file("plain.wav")), readFile(dir.file("played.wav"))) << "snapping was heard";
}

// Replaying must not change what the next replay starts from.
TEST(Take, ARunFromASettingsFileWritesNothingBack) {
  TempDir dir;
  ZindleRun first = runZindle(
      {"--headless", golden("b-overlay"), "--documents", dir.file("docs"), "--record-script", dir.file("take.txt")});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::vector<unsigned char> start = readFile(dir.file("take.txt.data"));
  ZindleRun replay = runZindle({"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data")});
  ASSERT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(readFile(dir.file("take.txt.data")), start) << "the replay dragged sliders, and saved them elsewhere";

  ZindleRun both = runZindle(
      {"--headless", dir.file("take.txt"), "--settings", dir.file("take.txt.data"), "--documents", dir.file("docs")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.errors.find("cannot go together"), std::string::npos) << both.errors;
}

// A kill in the middle of a take: the file ends at a line's end, holds all
// but the last second or so, and replays as a cut script.
TEST(Take, AKilledTakeKeepsWholeLinesAndReplaysToItsLastSecond) {
  TempDir dir;
  std::string glide = "at 0 down 160 240\n";
  for (int ms = 1; ms <= 300000; ++ms)
    glide += "at " + std::to_string(ms) + " move 160 " + std::to_string(ms % 400) + "\n";
  glide += "end 300001\n";
  writeText(dir.file("glide.txt"), glide);
  const std::string take = dir.file("take.txt");
  auto grown = [&] {
    std::error_code none;
    return std::filesystem::file_size(take, none) > 256u << 10 && !none;
  };
  ZindleRun played =
      runZindle({"--headless", dir.file("glide.txt"), "--documents", dir.file("docs"), "--record-script", take}, {}, "",
                {SIGKILL, grown});
  ASSERT_EQ(played.status, 128 + SIGKILL) << played.errors;
  const std::vector<unsigned char> bytes = readFile(take);
  ASSERT_GT(bytes.size(), 256u << 10);
  EXPECT_EQ(bytes.back(), '\n') << "the take ends at a line's end";
  const ScriptResult cut =
      parseScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kSettingsBytes);
  ASSERT_TRUE(cut.ok()) << cut.errorLine << ": " << cut.error;
  EXPECT_TRUE(cut.script.cut);
  ASSERT_FALSE(cut.script.commands.empty());
  EXPECT_EQ(cut.script.endNs, cut.script.commands.back().timeNs + kCutScriptTailNs);

  ZindleRun replayed = runZindle({"--headless", take, "--settings", take + ".data", "--record", dir.file("again.wav")});
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_NE(replayed.errors.find(": cut after line "), std::string::npos) << replayed.errors;
  EXPECT_EQ(replayed.errors.find('\n'), replayed.errors.size() - 1) << "one line: " << replayed.errors;
  EXPECT_GT(readRecording(dir.file("again.wav")).size(), size_t(cut.script.commands.back().timeNs / 1000000 * 44 * 2));
}

// A take whose starting settings cannot be kept is refused at the start,
// and the take itself is not made.
TEST(Take, ATakeWithoutItsStartingSettingsIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("take.txt.data"));  // nothing can be written there, even by root
  ZindleRun r = runZindle(
      {"--headless", golden("a-notes"), "--documents", dir.file("docs"), "--record-script", dir.file("take.txt")});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_NE(r.errors.find("cannot keep the take's starting settings in " + dir.file("take.txt.data")),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.file("take.txt")));
}

// A take whose events sound from frames named only later: each event is
// written at the frame of the batch it went out in, the first batch named
// starting the clock, and the end stamps the last batch at its own frame.
TEST(Take, HeldEventsAreWrittenAtTheFramesTheirBatchesSoundFrom) {
  TempDir dir;
  const std::string path = dir.file("take.txt");
  openOutputQueue(1);
  AudioQueueStart(aqc.queue, nullptr);
  {
    TakeRecorder take;
    take.open(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), -1, path);
    take.startHere();
    take.holdUntilStamped();
    const auto event = [&](const char* words) { take.apply(words, [] { return true; }); };
    constexpr uint64_t kStart = 5120;
    take.stampUpTo(1, kStart);
    event("down 160 120");
    take.seal(2);
    event("move 160 130");
    event("move 160 140");
    take.seal(3);
    event("up 160 140");
    take.seal(4);
    take.stampUpTo(2, kStart + 512);
    take.stampUpTo(3, kStart + 2048);
    ASSERT_TRUE(take.finishAt(kStart + 4096));
  }
  AudioQueueDispose(aqc.queue, true);
  aqc = {};
  const std::vector<unsigned char> bytes = readFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "# A take: replay it with zindle --headless TAKE --record OUT.wav\n"
            "at 11.609978 down 160 120\n"
            "at 46.439910 move 160 130\n"
            "at 46.439910 move 160 140\n"
            "at 92.879819 up 160 140\n"
            "end 92.879819\n");
}

}  // namespace
