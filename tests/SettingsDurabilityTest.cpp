// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The settings file is never lost: a process killed at any moment of a save,
// or two instances saving at once, leave one whole save on disk; nothing
// planted beside the file is written through; and a Documents folder that
// refuses the save (read-only, a full disk, a folder named like the file)
// keeps the last good file while the instrument plays on, and says so once.
// A file that is there but cannot be read is left as it is; a link is
// followed; a read-only file is not saved over; and a save of the bytes the
// file already holds is left out, so a stale instance puts back nothing.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "Folders.h"
#include "ExactMath.h"
#include "TinyDisk.h"

namespace {

constexpr size_t kFileBytes = 116;

void putWord(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putFloat(std::vector<unsigned char>& b, float f) { putWord(b, bitCast<uint32_t>(f)); }

// Save number n: every stored value depends on n, within the sliders' ranges,
// and the first clip ceiling holds n itself so that a file names its save.
float fraction(uint32_t n, int salt) { return float((n * 7919u + uint32_t(salt) * 104729u) % 1000u) / 1000.0f; }

void setSaveNumber(uint32_t n) {
  for (int v = 0; v < kVoices; ++v) {
    sampleVolume[v] = fraction(n, v);
    sampleAttack[v] = 0.1f + fraction(n, 4 + v);
    sampleDecay[v] = 0.125f * fraction(n, 8 + v);
    sampleSustain[v] = fraction(n, 12 + v);
    sampleRelease[v] = 0.01f + fraction(n, 16 + v);
    sampleDistortion[v] = v == 0 ? int32_t(n) : int32_t(65536 * fraction(n, 20 + v));
  }
  delayRate = int32_t(44100 * fraction(n, 24));
  delayFeedback = fraction(n, 25) / 1.5f;
  masterVolume = 0.1f + fraction(n, 26);
  base = fraction(n, 27);
  range = fraction(n, 28);
}

// The file that save number n must leave, laid out by hand.
std::vector<unsigned char> fileOfSave(uint32_t n) {
  std::vector<unsigned char> b;
  for (int v = 0; v < kVoices; ++v) putFloat(b, fraction(n, v));
  for (int v = 0; v < kVoices; ++v) putFloat(b, 0.1f + fraction(n, 4 + v));
  for (int v = 0; v < kVoices; ++v) putFloat(b, 0.125f * fraction(n, 8 + v));
  for (int v = 0; v < kVoices; ++v) putFloat(b, fraction(n, 12 + v));
  for (int v = 0; v < kVoices; ++v) putFloat(b, 0.01f + fraction(n, 16 + v));
  putWord(b, uint32_t(int32_t(44100 * fraction(n, 24))));
  putFloat(b, fraction(n, 25) / 1.5f);
  putFloat(b, 0.1f + fraction(n, 26));
  putFloat(b, fraction(n, 27));
  putFloat(b, fraction(n, 28));
  for (int v = 0; v < kVoices; ++v) putWord(b, v == 0 ? n : uint32_t(int32_t(65536 * fraction(n, 20 + v))));
  return b;
}

uint32_t saveNumberOf(const std::vector<unsigned char>& file) {
  return uint32_t(file[100]) | uint32_t(file[101]) << 8 | uint32_t(file[102]) << 16 | uint32_t(file[103]) << 24;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The child: picks up from the file, as the instrument does at launch, then
// saves new values in a loop and reports each finished save down the pipe
// (if it has one).
[[noreturn]] void saveForever(const std::string& documents, int reportFd) {
  setDocumentsDirectory(documents);
  setSaveNumber(0);
  loadMemory();
  uint32_t n = uint32_t(int32_t(sampleDistortion[0]));
  for (;;) {
    setSaveNumber(++n);
    saveMemory();
    if (reportFd >= 0 && write(reportFd, &n, sizeof n) != sizeof n) _exit(1);
  }
}

TEST(SettingsDurabilityTest, KillAtAnyMomentLeavesOneWholeSave) {
  constexpr int kKills = 300;
  constexpr int kLongestWaitMicroseconds = 4000;  // about eight saves
  TempDir documents;
  const std::string data = documents.file("data");
  std::random_device entropy;
  const unsigned seed = entropy();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> wait(0, kLongestWaitMicroseconds);

  bool everSaved = false;
  uint32_t onDisk = 0;  // the save the file held after the last kill
  int killedMidSave = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      saveForever(documents.path, report[1]);
    }
    close(report[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(wait(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

    uint32_t finished = onDisk, n;
    while (read(report[0], &n, sizeof n) == sizeof n) finished = n;
    close(report[0]);

    if (!exists(data)) {
      ASSERT_FALSE(everSaved) << "the file vanished after kill " << kill;
      continue;
    }
    everSaved = true;
    std::vector<unsigned char> file = readFile(data);
    ASSERT_EQ(file.size(), kFileBytes) << "after kill " << kill;
    uint32_t held = saveNumberOf(file);
    ASSERT_TRUE(held == finished || held == finished + 1)
        << "after kill " << kill << " the file holds save " << held << ", the last finished save was " << finished;
    ASSERT_EQ(file, fileOfSave(held)) << "save " << held << " is not whole";
    if (held == finished + 1) ++killedMidSave;
    onDisk = held;
  }
  EXPECT_TRUE(everSaved);
  std::printf("%d kills, %u saves, %d kills after a rename but before its report\n", kKills, onDisk, killedMidSave);
  // Each child's first save removed what the kill before it left.
  size_t leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(documents.path)) leftovers += e.path() != data;
  EXPECT_LE(leftovers, 1u) << "new files of killed saves stayed";
}

// Two instances, as when the instrument is started twice: both save as fast
// as they can while this process reads the file again and again, and both
// are killed at a random moment. The file is at every moment one whole save.
TEST(SettingsDurabilityTest, TwoInstancesSavingAndKilledNeverLeaveAnEmptyOrShortFile) {
  constexpr int kRounds = 150;
  constexpr int kLongestRoundMicroseconds = 4000;
  TempDir documents;
  const std::string data = documents.file("data");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> roundLength(0, kLongestRoundMicroseconds);

  int reads = 0, bad = 0;
  std::string firstBad;
  auto look = [&](const char* when) {
    int fd = open(data.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // not saved yet
    std::vector<unsigned char> file(2 * kFileBytes);
    ssize_t got = read(fd, file.data(), file.size());
    close(fd);
    file.resize(size_t(std::max<ssize_t>(got, 0)));
    ++reads;
    if (file.size() == kFileBytes && file == fileOfSave(saveNumberOf(file))) return;
    if (bad++ == 0) firstBad = std::string(when) + ": " + std::to_string(file.size()) + " bytes";
  };
  for (int round = 0; round < kRounds; ++round) {
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) saveForever(documents.path, -1);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(roundLength(rng));
    while (std::chrono::steady_clock::now() < end) look("while saving");
    for (pid_t child : children) ::kill(child, SIGKILL);
    for (pid_t child : children) ASSERT_EQ(waitpid(child, nullptr, 0), child);
    look("after the kill");
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first: " << firstBad;
  EXPECT_TRUE(exists(data));
  std::printf("%d rounds of two instances, %d reads of the file\n", kRounds, reads);
}

// Whatever waits under the name the temporary file once had is left as it
// is, and a link there is never followed.
TEST(SettingsDurabilityTest, APlantedNewFileIsNeverWrittenThrough) {
  enum Planted { LinkToAFile, LinkToNothing, Folder };
  for (Planted planted : {LinkToAFile, LinkToNothing, Folder}) {
    SCOPED_TRACE(planted);
    TempDir documents, elsewhere;
    const std::string target = elsewhere.file("precious");
    const std::vector<unsigned char> precious = {'k', 'e', 'e', 'p'};
    if (planted == LinkToAFile) writeFile(target, precious);
    if (planted == Folder) {
      ASSERT_EQ(mkdir(documents.file("data.new").c_str(), 0755), 0);
    } else {
      ASSERT_EQ(symlink(target.c_str(), documents.file("data.new").c_str()), 0);
    }
    setDocumentsDirectory(documents.path);
    setSaveNumber(3);
    saveMemory();

    EXPECT_EQ(readFile(documents.file("data")), fileOfSave(3));
    struct stat st;
    ASSERT_EQ(lstat(documents.file("data").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the file itself, not a link";
    if (planted == LinkToAFile) {
      EXPECT_EQ(readFile(target), precious);
    } else {
      EXPECT_FALSE(exists(target));
    }
    ASSERT_EQ(lstat(documents.file("data.new").c_str(), &st), 0);
    EXPECT_EQ(S_ISDIR(st.st_mode), planted == Folder) << "what was planted is still there";
  }
}

// A kill in the middle of an earlier release's save leaves its unlocked new
// file behind. Such a file is never read; once it is an hour old it is
// cleared away, but a younger one may be another instance's save in
// progress, and stays.
TEST(SettingsDurabilityTest, NewFilesLeftByAKillAreIgnoredAndClearedOnceOld) {
  TempDir documents, elsewhere;
  setDocumentsDirectory(documents.path);
  const std::string old = documents.file("data.new.4242-00000000000000aa");
  const std::string young = documents.file("data.new.4243-00000000000000bb");
  const std::string oldLink = documents.file("data.new.4244-00000000000000cc");
  writeFile(old, {1, 2, 3});
  age(old, 2 * 60 * 60);
  writeFile(young, {4, 5, 6});
  age(young, 50 * 60);
  writeFile(elsewhere.file("precious"), {7});
  ASSERT_EQ(symlink(elsewhere.file("precious").c_str(), oldLink.c_str()), 0);
  age(oldLink, 2 * 60 * 60);

  setSaveNumber(5);
  saveMemory();
  EXPECT_EQ(readFile(documents.file("data")), fileOfSave(5));
  EXPECT_FALSE(exists(old)) << "left two hours ago: a killed save";
  EXPECT_EQ(readFile(young), std::vector<unsigned char>({4, 5, 6})) << "may still be another instance's";
  struct stat st;
  EXPECT_EQ(lstat(oldLink.c_str(), &st), 0) << "not a file of ours";
  EXPECT_EQ(readFile(elsewhere.file("precious")), std::vector<unsigned char>({7}));

  setSaveNumber(6);
  loadMemory();  // what was left over is never read
  EXPECT_EQ(int32_t(sampleDistortion[0]), 5);
}

// ---- Documents folders that refuse the save ----------------------------------

enum class Refusal { ReadOnly, FullDisk, DataIsAFolder };

class RefusingDocumentsTest : public EngineTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setDocumentsDirectory(documents.path);
  }

  // Turns the Documents folder into one that refuses writes; false, with a
  // reason, where this machine cannot make one.
  bool refuse(std::string& why) {
    if (GetParam() == Refusal::DataIsAFolder) {
      std::filesystem::remove(documents.file("data"));
      return std::filesystem::create_directory(documents.file("data"));
    }
    if (GetParam() == Refusal::ReadOnly) {
      if (geteuid() != 0) return chmod(documents.path.c_str(), 0555) == 0;
      if (!disk || !disk->mounted) return (why = "cannot mount a read-only tmpfs here"), false;
      return disk->makeReadOnly() || ((why = "cannot remount the tmpfs read-only"), false);
    }
    if (!disk || !disk->mounted) return (why = "cannot mount a tiny tmpfs here"), false;
    return disk->fill() || ((why = "could not fill the tiny tmpfs"), false);
  }

  // Plays the sine voice for a few buffers; true if any of them was not silent.
  bool playsOn() {
    play(2, note, 1.0f);
    bool heard = false;
    for (int i = 0; i < 8; ++i)
      for (int16_t s : render()) heard = heard || s != 0;
    stopSequencer();
    return heard;
  }

  TempDir documents;
  std::unique_ptr<TinyDisk> disk = canMount() ? std::make_unique<TinyDisk>(documents.path, "16k") : nullptr;
  HandSample note{std::vector<int16_t>(257, 12000)};
};

TEST_P(RefusingDocumentsTest, FailedSaveKeepsTheOldFileAndThePlaying) {
  setSaveNumber(1);
  saveMemory();
  const std::vector<unsigned char> good = readFile(documents.file("data"));
  ASSERT_EQ(good, fileOfSave(1));

  std::string why;
  if (!refuse(why)) GTEST_SKIP() << why;

  setSaveNumber(2);
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_TRUE(playsOn());
    saveMemory();
  }
  EXPECT_EQ(readFile(documents.file("data")), good);
  EXPECT_FALSE(exists(documents.file("data.new"))) << "a half-made file was left behind";
  EXPECT_EQ(int32_t(sampleDistortion[0]), 2) << "a failed save changed the values";

  loadMemory();  // the old file still reads back
  EXPECT_EQ(int32_t(sampleDistortion[0]), 1);
  EXPECT_FLOAT_EQ(float(masterVolume), 0.1f + fraction(1, 26));
  EXPECT_TRUE(playsOn());
}

TEST_P(RefusingDocumentsTest, FirstLaunchWithoutAFileKeepsTheDefaults) {
  std::string why;
  if (!refuse(why)) GTEST_SKIP() << why;

  loadMemory();  // no file: it tries to create one, and cannot
  EXPECT_FALSE(exists(documents.file("data")));
  EXPECT_FALSE(exists(documents.file("data.new")));
  EXPECT_EQ(int32_t(sampleDistortion[0]), 65535);
  EXPECT_EQ(float(masterVolume), 0.6f);
  EXPECT_TRUE(playsOn());
}

std::string refusalName(const ::testing::TestParamInfo<Refusal>& info) {
  const char* names[] = {"ReadOnly", "FullDisk", "DataIsAFolder"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusingDocumentsTest, ::testing::Values(Refusal::ReadOnly, Refusal::FullDisk),
                         refusalName);

// What stands at `path`: a file's bytes, or a word for anything else.
std::string whatIsAt(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "nothing";
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? "a folder" : "something else";
  std::vector<unsigned char> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class UnsavedSettingsMessageTest : public RefusingDocumentsTest {
 protected:
  // The death test's child: saves three times, then leaves without the
  // fixture's teardown, so it cleans up itself.
  [[noreturn]] void saveThriceAndExit(const std::string& before) {
    setSaveNumber(2);
    for (int attempt = 0; attempt < 3; ++attempt) saveMemory();
    bool kept = whatIsAt(documents.file("data")) == before;
    disk.reset();
    chmod(documents.path.c_str(), 0755);
    std::error_code ignored;
    std::filesystem::remove_all(documents.path, ignored);
    _exit(kept ? 0 : 1);
  }
};

TEST_P(UnsavedSettingsMessageTest, SaysOnceARunThatTheSettingsCannotBeSaved) {
  setSaveNumber(1);
  saveMemory();
  std::string why;
  if (!refuse(why)) GTEST_SKIP() << why;
  const std::string before = whatIsAt(documents.file("data"));

  // A run of its own: the child starts this test afresh, so no earlier
  // failure of this process has been told already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(saveThriceAndExit(before), ::testing::ExitedWithCode(0),
              "^zindle: [^\n]*settings cannot be saved in [^\n]*\n$")
      << "one line for three failed saves, and what was there stays";
}

INSTANTIATE_TEST_SUITE_P(Folders, UnsavedSettingsMessageTest,
                         ::testing::Values(Refusal::ReadOnly, Refusal::FullDisk, Refusal::DataIsAFolder), refusalName);

// ---- Files that hold a voice the instrument cannot read or may not replace ----

// What a run in a child process did: its exit status (or 128 + the signal
// that ended it) and what it wrote on stderr.
struct ChildRun {
  int status = -1;
  std::string errors;
};

// Runs `body` in a child, as a user without root's privileges when
// `unprivileged` (nobody's id, when this process is root), stopped by an
// alarm after ten seconds: a start that blocks fails instead of hanging.
// The child exits 0 when `body` returns true; 125 when it could not drop
// root.
ChildRun inChild(const std::function<bool()>& body, bool unprivileged = false) {
  constexpr uid_t kNobody = 65534;
  TempDir scratch;
  const std::string errors = scratch.file("stderr");
  std::fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 2);
    alarm(10);
    if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
    const bool good = body();
    std::fflush(stderr);
    _exit(good ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ChildRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::vector<unsigned char> said = readFile(errors);
  run.errors.assign(said.begin(), said.end());
  return run;
}

// Everything about what stands at `path` that a save could change: its
// kind, a link's target, a file's mode and bytes.
std::string stateOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "a link to " + std::filesystem::read_symlink(path).string();
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o ", unsigned(st.st_mode & 07777));
  return mode + whatIsAt(path);
}

// A settings file that is there but cannot be opened may hold a voice: the
// load says why in one line and plays on with the values it has, and no save
// of the run goes over it. Only a missing file is made from the values.
TEST(SettingsLeftAloneTest, AFileThatIsThereButCannotBeReadIsNeverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* reason;
    bool unprivileged;  // root would read it
  };
  const Case cases[] = {
      {"no permission",
       [](const TempDir& d) {
         writeFile(d.file("data"), fileOfSave(4));
         chmod(d.file("data").c_str(), 0);
       },
       "Permission denied", true},
      {"a link loop", [](const TempDir& d) { symlink("data", d.file("data").c_str()); }, "Too many levels", false},
      {"a dangling link", [](const TempDir& d) { symlink("elsewhere/voice", d.file("data").c_str()); }, "No such file",
       false},
      {"a FIFO", [](const TempDir& d) { mkfifo(d.file("data").c_str(), 0644); }, "it is a FIFO", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir documents;
    chmod(documents.path.c_str(), 0777);  // for nobody, when the child drops root
    c.make(documents);
    const std::string before = stateOf(documents.file("data"));
    ChildRun run = inChild(
        [&] {
          setDocumentsDirectory(documents.path);
          setSaveNumber(7);
          loadMemory();
          const bool kept = int32_t(sampleDistortion[0]) == 7 && float(masterVolume) == 0.1f + fraction(7, 26);
          setSaveNumber(8);
          saveMemory();  // deactivation, and the quit
          saveMemory();
          return kept;
        },
        c.unprivileged);
    if (run.status == 125) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(run.status, 0) << "the values changed, or the start blocked (142: the alarm)";
    EXPECT_EQ(stateOf(documents.file("data")), before);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot read the settings file " + documents.file("data") + ": " + c.reason),
              std::string::npos)
        << run.errors;
    chmod(documents.file("data").c_str(), 0644);
  }
}

// A dotfile manager keeps the settings file as a link into its own folder:
// the save goes to the link's target, which keeps its mode, and the link
// stays. A file made read-only (no write permission bits) is not saved over,
// even by root, and one line says so.
TEST(SettingsLinkTest, ASaveFollowsALinkKeepsTheModeAndLeavesAReadOnlyFileAlone) {
  TempDir documents, dotfiles;
  writeFile(dotfiles.file("voice"), fileOfSave(1));
  chmod(dotfiles.file("voice").c_str(), 0640);
  ASSERT_EQ(symlink(dotfiles.file("voice").c_str(), documents.file("data").c_str()), 0);
  setDocumentsDirectory(documents.path);
  setSaveNumber(2);
  saveMemory();
  EXPECT_EQ(stateOf(documents.file("data")), "a link to " + dotfiles.file("voice"));
  EXPECT_EQ(readFile(dotfiles.file("voice")), fileOfSave(2));
  EXPECT_EQ(stateOf(dotfiles.file("voice")).substr(0, 4), "640 ");

  for (const std::string& readOnly : {dotfiles.file("voice"), documents.file("plain/data")}) {
    SCOPED_TRACE(readOnly);
    std::filesystem::create_directories(documents.file("plain"));
    if (readOnly != dotfiles.file("voice")) writeFile(readOnly, fileOfSave(2));
    chmod(readOnly.c_str(), 0444);
    const std::string folder = readOnly == dotfiles.file("voice") ? documents.path : documents.file("plain");
    ChildRun run = inChild([&] {
      setDocumentsDirectory(folder);
      setSaveNumber(3);
      saveMemory();
      saveMemory();
      return true;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(readOnly), fileOfSave(2)) << "saved over a read-only file";
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("settings cannot be saved in " + folder), std::string::npos) << run.errors;
  }
  EXPECT_EQ(stateOf(documents.file("data")), "a link to " + dotfiles.file("voice"));
}

// A dotfile manager's link before the first save leads to a file not made
// yet, in a folder that is there: the load makes it with the values it has,
// and the saves go there; the link stays as it was.
TEST(SettingsLinkTest, ALinkToAFileNotMadeYetInAFolderThatIsThereGetsIt) {
  struct Case {
    const char* name;
    const char* link;  // what `data` leads to, beside it
    const char* hop;   // what a link `hop` beside it leads to, if any
  };
  const Case cases[] = {
      {"relative", "dotfiles/zindle-data", nullptr},
      {"through a second link", "hop", "dotfiles/../dotfiles/zindle-data"},
      {"absolute", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir documents;
    std::filesystem::create_directory(documents.file("dotfiles"));
    const std::string target = documents.file("dotfiles/zindle-data");
    ASSERT_EQ(symlink(c.link ? c.link : target.c_str(), documents.file("data").c_str()), 0);
    if (c.hop) {
      ASSERT_EQ(symlink(c.hop, documents.file("hop").c_str()), 0);
    }
    const std::string before = stateOf(documents.file("data"));
    ChildRun run = inChild([&] {
      setDocumentsDirectory(documents.path);
      setSaveNumber(6);
      loadMemory();
      const bool made = readFile(target) == fileOfSave(6);
      setSaveNumber(7);
      saveMemory();
      return made && !lastSaveFailed();
    });
    EXPECT_EQ(run.status, 0) << "not made at the load, or the save failed";
    EXPECT_EQ(readFile(target), fileOfSave(7));
    EXPECT_EQ(stateOf(documents.file("data")), before);
    EXPECT_EQ(run.errors, "");
  }
}

// Two instances: the second saved a new voice after the first read the
// file. The first changed nothing, so at its quit it puts back nothing; once
// it does change a value, its save goes in as any other.
TEST(SettingsStaleCopyTest, AnInstanceThatChangedNothingDoesNotPutBackItsStaleCopy) {
  TempDir documents;
  setDocumentsDirectory(documents.path);
  writeFile(documents.file("data"), fileOfSave(1));
  setSaveNumber(0);
  loadMemory();
  ASSERT_EQ(int32_t(sampleDistortion[0]), 1);
  writeFile(documents.file("data"), fileOfSave(2));  // the other instance's save
  saveMemory();
  EXPECT_EQ(readFile(documents.file("data")), fileOfSave(2));
  setSaveNumber(3);
  saveMemory();
  EXPECT_EQ(readFile(documents.file("data")), fileOfSave(3));
  writeFile(documents.file("data"), fileOfSave(4));
  saveMemory();  // the bytes it wrote last, unchanged since
  EXPECT_EQ(readFile(documents.file("data")), fileOfSave(4));
  std::filesystem::remove(documents.file("data"));
  saveMemory();  // nothing there to keep: the voice goes back in
  EXPECT_EQ(readFile(documents.file("data")), fileOfSave(3));

  // A file of any other length is rewritten whole by the next save.
  for (size_t length : {0u, 100u, 117u}) {
    std::vector<unsigned char> file = fileOfSave(5);
    file.resize(length, 9);
    writeFile(documents.file("data"), file);
    setSaveNumber(5);
    loadMemory();
    saveMemory();
    EXPECT_EQ(readFile(documents.file("data")), fileOfSave(5)) << length << " bytes";
  }
}

}  // namespace
