// The settings file is never lost: a process killed at any moment of a save
// leaves one whole save on disk, and a Documents folder that refuses the
// save (read-only, or a full disk) keeps the last good file while the
// instrument plays on.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "Folders.h"

namespace {

constexpr size_t kFileBytes = 116;

void putWord(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putFloat(std::vector<unsigned char>& b, float f) { putWord(b, std::bit_cast<uint32_t>(f)); }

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
// saves new values in a loop and reports each finished save down the pipe.
[[noreturn]] void saveForever(const std::string& documents, int reportFd) {
  setDocumentsDirectory(documents);
  setSaveNumber(0);
  loadMemory();
  uint32_t n = uint32_t(int32_t(sampleDistortion[0]));
  for (;;) {
    setSaveNumber(++n);
    saveMemory();
    if (write(reportFd, &n, sizeof n) != sizeof n) _exit(1);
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
}

// ---- Documents folders that refuse the save ----------------------------------

// Mounts made by this process stay in a mount namespace of its own, so they
// vanish with it even if a test dies half-way.
bool canMount() {
  static const bool able = [] {
    if (geteuid() != 0) return false;
    if (unshare(CLONE_NEWNS) != 0) return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return able;
}

struct TinyDisk {
  std::string dir;
  bool mounted = false;
  TinyDisk(const std::string& at, const char* size) : dir(at) {
    std::string options = std::string("size=") + size;
    mounted = mount("zindle-test", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TinyDisk() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
  bool makeReadOnly() { return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Writes a filler file until the disk has no block left.
  bool fill() {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    bool full = errno == ENOSPC;
    close(fd);
    return full;
  }
};

enum class Refusal { ReadOnly, FullDisk };

class RefusingDocumentsTest : public EngineTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setDocumentsDirectory(documents.path);
  }

  // Turns the Documents folder into one that refuses writes; false, with a
  // reason, where this machine cannot make one.
  bool refuse(std::string& why) {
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

INSTANTIATE_TEST_SUITE_P(Folders, RefusingDocumentsTest, ::testing::Values(Refusal::ReadOnly, Refusal::FullDisk),
                         [](const auto& info) {
                           return std::string(info.param == Refusal::ReadOnly ? "ReadOnly" : "FullDisk");
                         });

}  // namespace
