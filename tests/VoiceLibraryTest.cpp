// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Voices: the factory's and the player's, stepped through, kept, never lost.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "AtomicFile.h"
#include "EngineFixture.h"
#include "ExactMath.h"
#include "Folders.h"
#include "VoiceLibrary.h"

namespace {

// A voice laid out by hand: the defaults with the master volume (offset 88) set.
VoiceBytes voiceOfVolume(float volume) {
  static const unsigned char kDefaults[] = {0,    0,    0,    0,    0,    0,    0,    0,
                                            0,    0,    0x80, 0x3f, 0,    0,    0,    0,  // volume
                                            0xcd, 0xcc, 0x8c, 0x3f, 0xcd, 0xcc, 0x8c, 0x3f,
                                            0xcd, 0xcc, 0x8c, 0x3f, 0xcd, 0xcc, 0x8c, 0x3f,  // attack 1.1
                                            0,    0,    0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,  // decay
                                            0,    0,    0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,  // sustain
                                            0xae, 0x47, 0x81, 0x3f, 0xae, 0x47, 0x81, 0x3f,
                                            0xae, 0x47, 0x81, 0x3f, 0xae, 0x47, 0x81, 0x3f,  // release 1.01
                                            0,    0,    0,    0,    0,    0,    0,    0,     // delayRate, feedback
                                            0x9a, 0x99, 0x19, 0x3f, 0,    0,    0,    0,
                                            0,    0,    0,    0x3f,  // master 0.6, base, range 0.5
                                            0xff, 0xff, 0,    0,    0xff, 0xff, 0,    0,
                                            0xff, 0xff, 0,    0,    0xff, 0xff, 0,    0};  // clip ceilings 65535
  // The array takes its length from its initialisers, so a byte lost or added while editing the
  // table stops the build here instead of shifting the values after it.
  static_assert(sizeof kDefaults == kSettingsBytes);
  VoiceBytes v;
  std::copy(std::begin(kDefaults), std::end(kDefaults), v.begin());
  // Writes the float's bits low byte first whatever the host's byte order: 1.0f has the bits
  // 0x3f800000, so bytes 88 to 91 become 00 00 80 3f.
  const uint32_t bits = bitCast<uint32_t>(volume);
  for (int i = 0; i < 4; ++i) v[88 + size_t(i)] = uint8_t(bits >> (8 * i));
  return v;
}

void writeVoice(const std::string& path, const VoiceBytes& v) { writeFile(path, {v.begin(), v.end()}); }

// A file of the wrong size fails the test but doesn't end it, so the copy is held to the shorter
// length and the remaining bytes stay zero.
VoiceBytes readVoice(const std::string& path) {
  const std::vector<unsigned char> b = readFile(path);
  EXPECT_EQ(b.size(), kSettingsBytes) << path;
  VoiceBytes v{};
  std::copy_n(b.begin(), std::min(b.size(), v.size()), v.begin());
  return v;
}

// Factory voices "soft" (the defaults), "loud" and "low" in that order, and
// the player's folder empty.
class VoiceLibraryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Read before the next line replaces it, so that TearDown can put it back.
    savedHome = homeDirectory();
    setHomeDirectory(resources.path);
    setVoicesParent(config.path);
    setDocumentsDirectory(config.path);
    std::filesystem::create_directories(resources.file("Zindle.app/voices"));
    // Deliberately not alphabetical, which would be loud, low, soft: a list that ignored this file
    // would fail the order checks.
    writeFile(resources.file("Zindle.app/voices.list"), text("# the order\nsoft\nloud\nlow\n"));
    factory("soft", voiceOfVolume(0.6f));
    factory("loud", voiceOfVolume(1.0f));
    factory("low", voiceOfVolume(0.2f));
  }
  void TearDown() override {
    setHomeDirectory(savedHome);
    setVoicesParent("");
    setDocumentsDirectory("");
  }
  static std::vector<unsigned char> text(const std::string& s) { return {s.begin(), s.end()}; }
  void factory(const std::string& name, const VoiceBytes& v) {
    writeVoice(resources.file("Zindle.app/voices/" + name), v);
  }
  std::string voices() const { return config.file("voices"); }
  // Makes the folder on demand. A test that calls this for no voice starts with no voices folder
  // at all, so keeping has to create it.
  void player(const std::string& name, const VoiceBytes& v) {
    std::filesystem::create_directories(voices());
    writeVoice(voices() + "/" + name, v);
  }
  // The merged list as the library reads it, factory voices included; kept() looks at the player's
  // folder itself.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Voice& v : readVoices()) out.push_back(v.name);
    return out;
  }
  // Lists hidden names too, so a leftover of an unfinished save shows up here. With the error code
  // given, a missing folder yields an empty list instead of throwing.
  std::vector<std::string> kept() const {
    std::vector<std::string> out;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(voices(), ignored)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end(), naturalLess);
    return out;
  }

  // Factory voices live under resources and the player's under config, so neither can be mistaken
  // for the other.
  TempDir resources, config;
  std::string savedHome;
};

TEST(NaturalOrder, DigitRunsCompareByValue) {
  const std::vector<std::string> sorted = {"a",         "a1",       "a2",       "a10",     "b",
                                           "voice 01",  "voice 1",  "voice 2",  "voice 9", "voice 10",
                                           "voice 10b", "voice 99", "voice 100"};
  // Each neighbouring pair is tried both ways round, so names of equal value such as "voice 01"
  // and "voice 1" must still have one fixed order.
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(naturalLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(naturalLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
  }
  // A name is not less than itself, which std::sort requires of its comparison.
  EXPECT_FALSE(naturalLess("voice 3", "voice 3"));
}

TEST_F(VoiceLibraryTest, FactoryVoicesInTheirOrderThenThePlayersAndThePlayersWinsAName) {
  player("voice 10", voiceOfVolume(0.3f));
  player("voice 9", voiceOfVolume(0.4f));
  player("loud", voiceOfVolume(0.9f));
  player(".hidden", voiceOfVolume(0.5f));
  // The player's "loud" leaves the factory's second place and sorts among the player's own voices,
  // "voice 9" comes before "voice 10" by value, and the dotted name is left out.
  EXPECT_EQ(names(), (std::vector<std::string>{"soft", "low", "loud", "voice 9", "voice 10"}));
  const std::vector<Voice> all = readVoices();
  EXPECT_EQ(all[2].bytes, voiceOfVolume(0.9f)) << "the player's 'loud' is the one chosen";
}

// From the launch voice (here the defaults, which "soft" holds) and wrapping
// at both ends; a launch voice that is none starts before the first.
TEST_F(VoiceLibraryTest, StepsWrapAroundFromTheLaunchVoice) {
  player("voice 1", voiceOfVolume(0.3f));
  VoiceLibrary library;
  library.startAtCurrent();
  EXPECT_EQ(library.currentName(), "soft") << "the title names the factory voice the launch holds";
  // The ring is soft 0.6, loud 1.0, low 0.2, voice 1 0.3. Five steps from soft pass the end once
  // and finish on loud; the two steps back below then pass the start, by way of soft, to voice 1.
  const float expected[] = {1.0f, 0.2f, 0.3f, 0.6f, 1.0f};
  for (float volume : expected) {
    ASSERT_TRUE(library.step(1));
    EXPECT_EQ(float(masterVolume), volume);
  }
  EXPECT_EQ(library.currentName(), "loud");
  ASSERT_TRUE(library.step(-1));
  ASSERT_TRUE(library.step(-1));
  EXPECT_EQ(library.currentName(), "voice 1");
  EXPECT_EQ(kept(), (std::vector<std::string>{"voice 1"})) << "only known voices were left: nothing to keep";

  // "voice 1" differs from the defaults in its volume alone, so setting that one value makes the
  // current settings match it.
  masterVolume = 0.3f;
  VoiceLibrary again;
  again.startAtCurrent();
  EXPECT_EQ(again.currentName(), "voice 1") << "and a kept one";

  masterVolume = 0.8f;  // none of them: the first step keeps it, and starts before the first
  VoiceLibrary fresh;
  fresh.startAtCurrent();
  EXPECT_EQ(fresh.currentName(), "");
  masterVolume = 0.8f;
  // The step first keeps 0.8 as "voice 2", the number after "voice 1", which makes it the end of
  // the list. One step back from before the first then wraps round to it.
  ASSERT_TRUE(fresh.step(-1));
  EXPECT_EQ(fresh.currentName(), "voice 2") << "the last voice is now the one just kept";
}

TEST_F(VoiceLibraryTest, AVoiceMatchingNoneIsKeptWhenSteppedAwayFromAndOnlyThen) {
  VoiceLibrary library;
  library.startAtCurrent();
  ASSERT_TRUE(library.step(1));  // to "loud"
  EXPECT_EQ(library.currentName(), "loud");
  masterVolume = 0.75f;  // a slider moves it away
  EXPECT_EQ(library.currentName(), "") << "the title names a voice only while it is unchanged";
  // Taken before the step, which loads "low" over these settings.
  const VoiceBytes changed = currentVoiceBytes();
  // The name is gone but the place in the list is not: the library still stands at "loud", so the
  // next voice is "low".
  std::string said = stderrOf([&] { ASSERT_TRUE(library.step(1)); });
  EXPECT_EQ(library.currentName(), "low") << "the step goes on from where the player was";
  EXPECT_EQ(kept(), (std::vector<std::string>{"voice 1"}));
  EXPECT_EQ(readVoice(voices() + "/voice 1"), changed);
  EXPECT_NE(said.find("kept the voice you left as 'voice 1'"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  said = stderrOf([&] { ASSERT_TRUE(library.step(1)); });
  EXPECT_EQ(said, "") << "an unchanged voice is kept already";
  EXPECT_EQ(kept().size(), 1u);
}

TEST_F(VoiceLibraryTest, LoadingWritesTheValuesAsTheFileDoesAndSetsTheEchoAsThePlanetSliderDoes) {
  // The volume is a NaN and the rate is odd, so one file shows both the repair of a bad value and
  // the rounding of the halved rate.
  VoiceBytes echo = voiceOfVolume(std::numeric_limits<float>::quiet_NaN());
  const uint32_t rate = 44099;
  for (int i = 0; i < 4; ++i) echo[80 + size_t(i)] = uint8_t(rate >> (8 * i));
  player("echo", echo);
  // Neither value is one the load should leave in delayInput: 99 would show that it was not set,
  // and a non-zero delayOutput shows that the distance is counted from there.
  delayOutput = 1234;
  delayInput = 99;
  VoiceLibrary library;
  ASSERT_TRUE(library.choose("echo"));
  EXPECT_EQ(int32_t(delayRate), 44099);
  EXPECT_EQ(float(masterVolume), 0.6f) << "a stored NaN loads as its default";
  // Half the rate ahead of delayOutput, in whole numbers: 44099 / 2 gives 22049.
  EXPECT_EQ(int32_t(delayInput), 1234 + 22049);
  EXPECT_EQ(library.currentName(), "echo") << "repaired as it was loaded, and still the voice";

  for (int i = 0; i < 4; ++i) echo[80 + size_t(i)] = 0xff;  // -1: no echo the overlay can set
  player("wild", echo);
  ASSERT_TRUE(library.choose("wild"));
  EXPECT_EQ(int32_t(delayRate), 0);
  // With the rate brought to 0 the distance is 0 too, so input and output meet at 1234.
  EXPECT_EQ(int32_t(delayInput), 1234);
  EXPECT_FALSE(library.choose("no such voice"));
}

// Ctrl+S: the next free number, after the highest one kept; never a copy.
TEST_F(VoiceLibraryTest, KeepingTakesTheNextFreeNumberAndNamesTheVoice) {
  player("voice 1", voiceOfVolume(0.3f));
  // Leaves a gap from 2 to 6 that must not be filled; "voice seven" has no digits and so doesn't
  // count towards the highest number.
  player("voice 7", voiceOfVolume(0.4f));
  player("voice seven", voiceOfVolume(0.45f));
  masterVolume = 0.55f;
  VoiceLibrary library;
  std::string said = stderrOf([&] { EXPECT_TRUE(library.keepCurrent()); });
  EXPECT_NE(said.find("kept the voice as 'voice 8'"), std::string::npos) << said;
  EXPECT_EQ(readVoice(voices() + "/voice 8"), currentVoiceBytes());
  EXPECT_EQ(library.currentName(), "voice 8");
  // Keeping an unchanged voice again succeeds without writing: the folder still holds the three
  // voices from above and "voice 8".
  said = stderrOf([&] { EXPECT_TRUE(library.keepCurrent()); });
  EXPECT_NE(said.find("kept already, as 'voice 8'"), std::string::npos) << said;
  EXPECT_EQ(kept().size(), 4u);
}

// A save's new file, as a kill half-way through keeping "voice 1" leaves it,
// is hidden: every visible name is a voice, whatever it holds ("brand.new.lead"
// too), and the next keep clears the leftover away.
TEST_F(VoiceLibraryTest, EveryVisibleNameIsAVoiceAndAKeepLeavesNothingElse) {
  player("brand.new.lead", voiceOfVolume(0.5f));
  const int folder = open(voices().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  std::string leftover;
  Failure failure;
  // Creates the save's new file just as a real keep would, then stops after 12 bytes without
  // giving it its final name.
  const int half = createBeside(folder, "voice 1", leftover, failure);
  ASSERT_GE(half, 0) << failure.reason;
  ASSERT_EQ(write(half, "half a voice", 12), 12);
  close(half);
  close(folder);

  std::vector<std::string> got;
  EXPECT_EQ(stderrOf([&] { got = names(); }), "") << "nothing to skip";
  EXPECT_EQ(got, (std::vector<std::string>{"soft", "loud", "low", "brand.new.lead"}));
  VoiceLibrary library;
  ASSERT_TRUE(library.choose("brand.new.lead"));
  EXPECT_EQ(float(masterVolume), 0.5f);

  masterVolume = 0.9f;
  ASSERT_TRUE(library.keepCurrent());
  // The leftover was meant for "voice 1" but doesn't use up that number.
  EXPECT_EQ(kept(), (std::vector<std::string>{"brand.new.lead", "voice 1"})) << "and nothing hidden";
}

TEST_F(VoiceLibraryTest, ADamagedVoiceFileIsSkippedWithOneLineOnce) {
  player("voice 1", voiceOfVolume(0.3f));
  // One byte short and one byte over the 116 of a whole voice; the factory's "low" is emptied as
  // well, so three files earn a line each.
  writeFile(voices() + "/short", std::vector<unsigned char>(115, 0));
  writeFile(voices() + "/long", std::vector<unsigned char>(117, 0));
  writeFile(resources.file("Zindle.app/voices/low"), std::vector<unsigned char>(0));
  std::vector<std::string> got;
  std::string said = stderrOf([&] { got = names(); });
  EXPECT_EQ(got, (std::vector<std::string>{"soft", "loud", "voice 1"}));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_NE(said.find("/short: it is not 116 bytes long"), std::string::npos) << said;
  EXPECT_EQ(stderrOf([&] { names(); }), "") << "once a run";
}

// A voices folder that cannot be written (here a file stands in its place):
// one line, and the step is not taken, so the voice is still there to keep.
TEST_F(VoiceLibraryTest, AnUnwritableFolderHoldsTheStepAndLosesNothing) {
  writeFile(voices(), text("not a folder"));
  // Matches no factory voice, so the step has to keep it first and fails there.
  masterVolume = 0.77f;
  const VoiceBytes unkept = currentVoiceBytes();
  VoiceLibrary library;
  library.startAtCurrent();
  std::string said = stderrOf([&] { EXPECT_FALSE(library.step(1)); });
  EXPECT_EQ(currentVoiceBytes(), unkept);
  EXPECT_NE(said.find("cannot keep the voice in " + voices()), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Unlike the line for a damaged file, this one is said again at each failed attempt.
  said = stderrOf([&] { EXPECT_FALSE(library.keepCurrent()); });
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(readFile(voices()), text("not a folder"));
}

// Eight instances keeping five voices each, all at once: forty whole files,
// each voice once, and no file left half-written or unnamed.
TEST_F(VoiceLibraryTest, InstancesKeepingAtOnceLoseNoVoice) {
  constexpr int kInstances = 8, kEach = 5;
  std::vector<pid_t> children;
  for (int i = 0; i < kInstances; ++i) {
    // Each child has its own copy of the engine's settings; only the folder on disk is shared, so
    // that is where they compete for numbers.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      VoiceLibrary library;
      bool all = true;
      for (int k = 0; k < kEach; ++k) {
        // The numerators run from 0 to 39, giving volumes from 2.0 to 2.609375. Sixty-fourths are
        // exact in a float, so all forty differ.
        masterVolume = float(i * kEach + k) / 64.0f + 2.0f;  // no factory voice
        // The call stands first so that a failed keep doesn't stop the later ones from being
        // tried.
        all = library.keepCurrent() && all;
      }
      // Ends the child here, so it neither goes on to the parent's checks nor tears down the
      // fixture whose folders the others still use.
      _exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  // All children must have ended before the folder is listed. One killed by a signal counts as a
  // failure too.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> files = kept();
  // kept() shows hidden files, so a leftover would push the count past forty and an overwritten
  // voice would bring it below.
  ASSERT_EQ(files.size(), size_t(kInstances * kEach));
  std::set<float> volumes;
  for (const std::string& name : files) {
    ASSERT_EQ(name.rfind("voice ", 0), 0u) << name;
    const VoiceBytes v = readVoice(voices() + "/" + name);
    // The top byte is widened to unsigned first, since as an int a value of 0x80 or more shifted
    // by 24 would not fit.
    volumes.insert(bitCast<float>(uint32_t(v[88] | v[89] << 8 | v[90] << 16 | uint32_t(v[91]) << 24)));
  }
  // Forty files with forty different volumes: no voice is missing and none was kept twice.
  EXPECT_EQ(volumes.size(), size_t(kInstances * kEach));
}

}  // namespace
