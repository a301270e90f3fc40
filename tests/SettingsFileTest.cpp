// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The settings file: 116 bytes of raw little-endian words in a fixed order.
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>

#include "EngineFixture.h"
#include "Folders.h"
#include "ExactMath.h"

namespace {

void putWord(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putFloat(std::vector<unsigned char>& b, float f) { putWord(b, bitCast<uint32_t>(f)); }

// The defaults as the file must hold them, laid out by hand.
std::vector<unsigned char> defaultFile() {
  std::vector<unsigned char> b;
  for (float v : {0.0f, 0.0f, 1.0f, 0.0f}) putFloat(b, v);
  for (int i = 0; i < 4; ++i) putFloat(b, 1.1f);
  for (int i = 0; i < 8; ++i) putFloat(b, 0.0f);  // decay, sustain
  for (int i = 0; i < 4; ++i) putFloat(b, 1.01f);
  putWord(b, 0);      // delayRate
  putFloat(b, 0.0f);  // delayFeedback
  putFloat(b, 0.6f);  // masterVolume
  putFloat(b, 0.0f);  // base
  putFloat(b, 0.5f);  // range
  for (int i = 0; i < 4; ++i) putWord(b, 65535);
  return b;
}

// A file whose every word is different: word i holds 0x3F000000 + i (floats near 0.5).
std::vector<unsigned char> patternFile(size_t bytes) {
  std::vector<unsigned char> b;
  for (uint32_t i = 0; b.size() < bytes; ++i) putWord(b, 0x3F000000u + i);
  b.resize(bytes);
  return b;
}

uint32_t bits(float f) { return bitCast<uint32_t>(f); }

float floatAtOffset(const std::vector<unsigned char>& file, size_t at) {
  return bitCast<float>(uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                        uint32_t(file[at + 3]) << 24);
}

class SettingsFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setDocumentsDirectory(dir.path);
  }
  std::string data() const { return dir.file("data"); }
  TempDir dir;
};

}  // namespace

TEST_F(SettingsFileTest, FirstLaunchWritesTheDefaultsIntoAFolderItCreates) {
  std::string nested = dir.file("new/zindle");
  setDocumentsDirectory(nested);
  loadMemory();
  EXPECT_EQ(readFile(nested + "/data"), defaultFile());
  EXPECT_FALSE(std::filesystem::exists(nested + "/data.new"));
}

TEST_F(SettingsFileTest, SaveAndLoadGiveBackEveryFiniteBitPattern) {
  const float odd[] = {-0.0f,
                       1.5f,
                       std::numeric_limits<float>::max(),
                       -std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::denorm_min(),
                       -std::numeric_limits<float>::min(),
                       1e30f,
                       -7.25f};
  int i = 0;
  auto next = [&] { return odd[i++ % 8]; };
  for (auto* block : {sampleVolume, sampleAttack, sampleDecay, sampleSustain, sampleRelease})
    for (int v = 0; v < kVoices; ++v) block[v] = next();
  delayRate = 12345;
  delayFeedback = next();
  masterVolume = next();
  base = next();
  range = next();
  for (int v = 0; v < kVoices; ++v) sampleDistortion[v] = -7 - v;

  saveMemory();
  std::vector<unsigned char> saved = readFile(data());
  ASSERT_EQ(saved.size(), 116u);
  EXPECT_EQ(saved[80], 0x39);  // 12345 little-endian
  EXPECT_EQ(saved[81], 0x30);

  resetEngine();
  loadMemory();
  i = 0;
  for (auto* block : {sampleVolume, sampleAttack, sampleDecay, sampleSustain, sampleRelease})
    for (int v = 0; v < kVoices; ++v) EXPECT_EQ(bits(block[v]), bits(next()));
  EXPECT_EQ(delayRate, 12345);
  for (Shared<float>* single : {&delayFeedback, &masterVolume, &base, &range}) EXPECT_EQ(bits(*single), bits(next()));
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(sampleDistortion[v], -7 - v);
  EXPECT_EQ(sampleCutoff[0], 0.5f) << "not stored";
  EXPECT_EQ(sampleResonance[2], 0.5f) << "not stored";
}

// Such a value could never be mended: its thumb lies off every track, and
// every save would write it back.
TEST_F(SettingsFileTest, AStoredFloatThatIsNoFiniteNumberTakesItsDefault) {
  struct Row {
    const char* name;
    Shared<float>* word;
    size_t at;
    float fallback;
  };
  const Row rows[] = {{"sampleVolume[0]", &sampleVolume[0], 0, 0.0f},
                      {"sampleVolume[2]", &sampleVolume[2], 8, 1.0f},
                      {"sampleAttack[1]", &sampleAttack[1], 20, 1.1f},
                      {"sampleDecay[3]", &sampleDecay[3], 44, 0.0f},
                      {"sampleSustain[0]", &sampleSustain[0], 48, 0.0f},
                      {"sampleRelease[2]", &sampleRelease[2], 72, 1.01f},
                      {"delayFeedback", &delayFeedback, 84, 0.0f},
                      {"masterVolume", &masterVolume, 88, 0.6f},
                      {"base", &base, 92, 0.0f},
                      {"range", &range, 96, 0.5f}};
  const uint32_t notFinite[] = {0x7FC00000u, 0xFFC00000u, 0x7FA00001u, 0x7F800000u, 0xFF800000u};
  for (const Row& row : rows) {
    for (uint32_t stored : notFinite) {
      SCOPED_TRACE(std::string(row.name) + " stored as " + std::to_string(stored));
      std::vector<unsigned char> expected = defaultFile();
      expected[100] = 7;  // a first clip ceiling of 7, to show that the rest of the file is read
      expected[101] = expected[102] = expected[103] = 0;
      std::vector<unsigned char> file = expected;
      for (int i = 0; i < 4; ++i) file[row.at + size_t(i)] = uint8_t(stored >> (8 * i));
      writeFile(data(), file);
      resetEngine();
      *row.word = 0.25f;  // the default comes back, not the value before the load
      loadMemory();
      EXPECT_EQ(bits(*row.word), bits(row.fallback));
      saveMemory();
      EXPECT_EQ(readFile(data()), expected) << "the next save mends the file";
    }
  }
}

TEST_F(SettingsFileTest, AShortFileRestoresTheWholeValuesItHolds) {
  for (size_t length : {100u, 102u, 0u}) {
    SCOPED_TRACE(length);
    resetEngine();
    writeFile(data(), patternFile(length));
    loadMemory();
    for (int v = 0; v < kVoices; ++v) {
      EXPECT_EQ(sampleDistortion[v], 65535) << "beyond the end, or cut in two: kept";
      if (length) {
        EXPECT_EQ(bits(sampleVolume[v]), 0x3F000000u + uint32_t(v));
      }
    }
    if (length) {
      EXPECT_EQ(bits(range), 0x3F000000u + 24);
    }
    if (length == 0) {
      EXPECT_EQ(masterVolume, 0.6f);
      EXPECT_EQ(readFile(data()).size(), 0u) << "an empty file is not rewritten at load";
    }
  }
  saveMemory();
  EXPECT_EQ(readFile(data()).size(), 116u);
}

TEST_F(SettingsFileTest, ALongFileIsReadToItsFirst116BytesAndCutBackAtTheNextSave) {
  std::vector<unsigned char> file = patternFile(200);
  writeFile(data(), file);
  loadMemory();
  EXPECT_EQ(sampleDistortion[3], int32_t(0x3F000000u + 28));
  saveMemory();
  std::vector<unsigned char> saved = readFile(data());
  ASSERT_EQ(saved.size(), 116u);
  file.resize(116);
  // delayRate (word 20) came back clamped; everything else as it was.
  for (size_t i = 0; i < 116; ++i)
    if (i < 80 || i >= 84) {
      EXPECT_EQ(saved[i], file[i]) << "byte " << i;
    }
}

// A file of a size no save leaves may be anything that was named `data`:
// it is read as a settings file, but the save that replaces it first keeps
// it, whole, as the backup beside it, and says so. An empty file and a
// save's 116 bytes are saved over as they are.
TEST_F(SettingsFileTest, AFileOfAnotherSizeIsKeptAsABackupBeforeTheFirstSave) {
  std::string counted;
  for (int i = 1; i <= 300; ++i) counted += std::to_string(i) + "\n";
  struct Case {
    std::string name;
    std::vector<unsigned char> file;
    bool kept;
  };
  const Case cases[] = {
      {"1 byte", patternFile(1), true},
      {"115 bytes", patternFile(115), true},
      {"117 bytes", patternFile(117), true},
      {"64 KiB", patternFile(65536), true},
      {"the numbers 1 to 300", std::vector<unsigned char>(counted.begin(), counted.end()), true},
      {"empty", {}, false},
      {"a save's 116 bytes", patternFile(116), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir documents;
    setDocumentsDirectory(documents.path);
    writeFile(documents.file("data"), c.file);
    resetEngine();
    loadMemory();
    if (c.file.size() >= 4) {
      EXPECT_EQ(bits(sampleVolume[0]),
                uint32_t(c.file[0]) | uint32_t(c.file[1]) << 8 | uint32_t(c.file[2]) << 16 | uint32_t(c.file[3]) << 24)
          << "read as a settings file";
    }
    EXPECT_EQ(readFile(documents.file("data")), c.file) << "the load writes nothing";
    sampleAttack[1] = 0.75f;
    const std::string said = stderrOf([] {
      saveMemory();
      sampleAttack[1] = 0.5f;
      saveMemory();  // replaces the save's own file: nothing more to keep
    });
    EXPECT_FALSE(lastSaveFailed());
    EXPECT_EQ(readFile(documents.file("data")).size(), 116u);
    EXPECT_EQ(floatAtOffset(readFile(documents.file("data")), 20), 0.5f);
    EXPECT_FALSE(std::filesystem::exists(documents.file("data.bak.2")));
    if (c.kept) {
      EXPECT_EQ(readFile(documents.file("data.bak")), c.file);
      EXPECT_EQ(said, "zindle: " + documents.file("data") + " held " + std::to_string(c.file.size()) +
                          " bytes, not a settings file's 116: it is kept as " + documents.file("data.bak") +
                          ", and the settings are saved in its place\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(documents.file("data.bak")));
      EXPECT_EQ(said, "");
    }
  }
}

// Through a link, the file the link leads to is kept, and beside the link,
// which stays; a backup already there is never replaced, and a file that
// cannot be kept is not saved over.
TEST_F(SettingsFileTest, TheBackupGoesBesideTheLinkAndNeverReplacesOne) {
  const std::vector<unsigned char> foreign = patternFile(300), older = patternFile(7), oldest = patternFile(9);
  TempDir dotfiles;
  writeFile(dotfiles.file("zindle-data"), foreign);
  ASSERT_EQ(symlink(dotfiles.file("zindle-data").c_str(), data().c_str()), 0);
  writeFile(dir.file("data.bak"), oldest);
  writeFile(dir.file("data.bak.2"), older);
  loadMemory();
  const std::string said = stderrOf(saveMemory);
  EXPECT_NE(said.find("it is kept as " + dir.file("data.bak.3") + ","), std::string::npos) << said;
  EXPECT_EQ(readFile(dir.file("data.bak.3")), foreign);
  EXPECT_EQ(readFile(dir.file("data.bak")), oldest);
  EXPECT_EQ(readFile(dir.file("data.bak.2")), older);
  EXPECT_TRUE(std::filesystem::is_symlink(data()));
  EXPECT_EQ(readFile(dotfiles.file("zindle-data")).size(), 116u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dotfiles.path), {}), 1) << "nothing beside the target";

  // Every backup name taken: the file stays as it is, and the save fails.
  writeFile(data(), foreign);
  for (int n = 4; n <= 1000; ++n) writeFile(dir.file("data.bak." + std::to_string(n)), {});
  sampleAttack[1] = 0.25f;
  const std::string refused = stderrOf([] {
    saveMemory();
    saveMemory();
  });
  EXPECT_EQ(readFile(data()), foreign);
  EXPECT_TRUE(lastSaveFailed());
  EXPECT_NE(refused.find("cannot be kept as " + dir.file("data.bak.1000") + ": File exists; leaving it as it is"),
            std::string::npos)
      << refused;
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;
}

TEST_F(SettingsFileTest, AnEchoLongerThanTheRingIsClampedAndPlaybackStaysInBounds) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1000000000, 44100}, {44101, 44100}, {44100, 44100}, {-5, 0}, {std::numeric_limits<int32_t>::min(), 0}};
  for (auto [stored, loaded] : cases) {
    SCOPED_TRACE(stored);
    std::vector<unsigned char> file = defaultFile();
    for (int i = 0; i < 4; ++i) file[80 + size_t(i)] = uint8_t(uint32_t(stored) >> (8 * i));
    writeFile(data(), file);
    resetEngine();
    loadMemory();
    EXPECT_EQ(delayRate, loaded);
    delayFeedback = 0.5f;
    for (int b = 0; b < 200; ++b) render();
    EXPECT_LE(delayOutput, loaded + 16);
  }
}

TEST_F(SettingsFileTest, DocumentsPathsUpTo250BytesFitTheirBuffer) {
  std::string dir250 = dir.path + "/";
  dir250 += std::string(250 - dir250.size(), 'd');
  ASSERT_EQ(dir250.size(), 250u);
  setDocumentsDirectory(dir250);
  saveMemory();
  EXPECT_EQ(readFile(dir250 + "/data").size(), 116u);

  std::string dir251 = dir250.substr(0, 249) + "xy";
  setDocumentsDirectory(dir251);
  saveMemory();
  loadMemory();  // neither can form its path: both do nothing
  EXPECT_FALSE(std::filesystem::exists(dir251 + "/data"));
  EXPECT_EQ(masterVolume, 0.6f);
}

// ---- Where the settings file lives -------------------------------------------

namespace {

// Sets the variables a case names (an empty value unsets one) and puts back
// what was there, and the default folder, at the end.
class SettingsFolderTest : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ZINDLE_DOCUMENTS"};
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
    setDocumentsDirectory("");
  }
  void TearDown() override {
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i]) {
        setenv(kNames[i], saved[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    setDocumentsDirectory("");
  }
  void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

  std::vector<std::optional<std::string>> saved;
  TempDir dir;
};

}  // namespace

TEST_F(SettingsFolderTest, TheConfigFolderOfTheXdgRulesAndNoRelativeVariable) {
  set("HOME", dir.path);
  EXPECT_EQ(documentsDirectory(), dir.file(".config/zindle"));
  EXPECT_FALSE(std::filesystem::exists(dir.file(".config"))) << "made only when a file goes in";
  set("XDG_CONFIG_HOME", "relative/config");
  set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(documentsDirectory(), dir.file(".config/zindle")) << "a relative XDG_* variable is ignored";
  set("XDG_CONFIG_HOME", dir.file("cfg"));
  EXPECT_EQ(documentsDirectory(), dir.file("cfg/zindle"));
  set("ZINDLE_DOCUMENTS", dir.file("mine"));
  EXPECT_EQ(documentsDirectory(), dir.file("mine"));
  setDocumentsDirectory(dir.file("given"));
  EXPECT_EQ(documentsDirectory(), dir.file("given"));
}

// HOME unset: the home the password database gives, never "/.local/...".
TEST_F(SettingsFolderTest, WithHomeUnsetThePasswordDatabasesHomeIsUsed) {
  const passwd* me = getpwuid(getuid());
  if (!me || !me->pw_dir || me->pw_dir[0] != '/') GTEST_SKIP() << "this user has no home in the password database";
  const std::string home = me->pw_dir, folder = documentsDirectory();
  // The older folder, if that home holds settings there from an older version.
  EXPECT_TRUE(folder == home + "/.config/zindle" || folder == home + "/.local/share/zindle") << folder;
}

// The settings an older version kept in the data folder are read there until
// a window run moves them, once, to the config folder; the move never
// replaces a file already there.
TEST_F(SettingsFolderTest, OldSettingsAreReadInPlaceUntilMovedAndAMoveNeverReplaces) {
  set("HOME", dir.path);
  const std::string old = dir.file(".local/share/zindle"), config = dir.file(".config/zindle");
  std::filesystem::create_directories(old);
  const std::vector<unsigned char> kept = patternFile(116);
  writeFile(old + "/data", kept);
  EXPECT_EQ(documentsDirectory(), old) << "no file in the config folder yet";

  SettingsMove moved = moveOldSettings();
  EXPECT_EQ(moved.from, old + "/data");
  EXPECT_EQ(moved.to, config + "/data");
  EXPECT_EQ(readFile(config + "/data"), kept);
  EXPECT_FALSE(std::filesystem::exists(old + "/data"));
  EXPECT_EQ(documentsDirectory(), config);
  EXPECT_TRUE(moveOldSettings().to.empty()) << "once";

  // An instance that finds a file in both places uses the new one and moves nothing.
  writeFile(old + "/data", patternFile(100));
  EXPECT_EQ(documentsDirectory(), config);
  EXPECT_TRUE(moveOldSettings().to.empty());
  EXPECT_EQ(readFile(config + "/data"), kept);
  EXPECT_EQ(readFile(old + "/data").size(), 100u);

  // --documents or ZINDLE_DOCUMENTS: nothing is moved anywhere.
  std::filesystem::remove(config + "/data");
  set("ZINDLE_DOCUMENTS", dir.file("mine"));
  EXPECT_TRUE(moveOldSettings().to.empty());
  EXPECT_TRUE(std::filesystem::exists(old + "/data"));
}

// A relative HOME is ignored, as a relative XDG_* variable is: the home the
// password database gives is used instead.
TEST_F(SettingsFolderTest, ARelativeHomeIsIgnored) {
  const passwd* me = getpwuid(getuid());
  if (!me || !me->pw_dir || me->pw_dir[0] != '/') GTEST_SKIP() << "this user has no home in the password database";
  const std::string home = me->pw_dir;
  set("HOME", "relative/home");
  EXPECT_EQ(documentsDirectory().rfind(home + "/", 0), 0u) << documentsDirectory();
  EXPECT_EQ(stateDirectory(), home + "/.local/state/zindle");
}

// Asking where the files live makes nothing; a save makes the folders it
// needs, each for this user alone, but never a missing home (a folder made
// in its place would hide the mistake).
TEST_F(SettingsFolderTest, FoldersAreMadeOnlyForAFileEachPrivateAndNeverTheHome) {
  const std::string home = dir.file("home");
  set("HOME", home);
  EXPECT_EQ(documentsDirectory(), home + "/.config/zindle");
  EXPECT_EQ(stateDirectory(), home + "/.local/state/zindle");
  saveMemory();
  EXPECT_FALSE(std::filesystem::exists(home)) << "the home was made";

  std::filesystem::create_directory(home);
  EXPECT_EQ(settingsFilePath(), home + "/.config/zindle/data");
  EXPECT_TRUE(std::filesystem::is_empty(home)) << "a folder was made with no file to go in it";
  saveMemory();
  EXPECT_EQ(readFile(home + "/.config/zindle/data").size(), 116u);
  for (const char* made : {"/.config", "/.config/zindle"})
    EXPECT_EQ(std::filesystem::status(home + made).permissions(), std::filesystem::perms::owner_all) << made;
}

// No HOME and no home in the password database (a user id it does not
// know): there is no settings path at all, rather than a root-level "/data".
TEST_F(SettingsFolderTest, WithNoHomeAtAllThereIsNoSettingsPath) {
  constexpr uid_t kUnknownUser = 54321;
  if (getuid() != 0 || getpwuid(kUnknownUser)) GTEST_SKIP() << "needs root and a user id the system does not know";
  pid_t child = fork();
  if (child == 0) {
    if (setgid(kUnknownUser) != 0 || setuid(kUnknownUser) != 0) _exit(126);
    _exit(settingsFilePath().empty() && documentsDirectory().empty() && stateDirectory().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a path without a home";
}

// One window instance moves the settings from the older folder while a
// second is opening them there: the second must find them where they went,
// not save its defaults over them. The move is started at a random moment of
// the second's load, round after round.
TEST_F(SettingsFolderTest, AMoveRacingALoadNeverLosesTheVoice) {
  constexpr int kRounds = 3000;
  constexpr int kLongestDelayMicroseconds = 60;
  std::vector<unsigned char> voice = defaultFile();
  const uint32_t range075 = bits(0.75f);
  for (int i = 0; i < 4; ++i) voice[96 + size_t(i)] = uint8_t(range075 >> (8 * i));
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
  int lost = 0, movedDuringLoad = 0;
  for (int round = 0; round < kRounds && lost == 0; ++round) {
    const std::string home = dir.file("home" + std::to_string(round));
    set("HOME", home);
    std::filesystem::create_directories(home + "/.local/share/zindle");
    writeFile(home + "/.local/share/zindle/data", voice);
    const int wait = delay(rng);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t mover = fork();
    if (mover == 0) {
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(1);
      for (auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(wait);
           std::chrono::steady_clock::now() < until;) {
      }
      _exit(moveOldSettings().to.empty() ? 1 : 0);
    }
    resetEngine();
    ASSERT_EQ(write(go[1], "g", 1), 1);
    loadMemory();
    int status = 0;
    ASSERT_EQ(waitpid(mover, &status, 0), mover);
    close(go[0]);
    close(go[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the move failed";
    saveMemory();  // the quit
    const bool loaded = range == 0.75f;
    if (!loaded || readFile(home + "/.config/zindle/data") != voice) ++lost;
    if (std::filesystem::exists(home + "/.local/share/zindle/data")) ++movedDuringLoad;
  }
  EXPECT_EQ(lost, 0) << "a load racing the move replaced the voice with the defaults";
  EXPECT_EQ(movedDuringLoad, 0) << "the defaults were saved in the older folder";
}
