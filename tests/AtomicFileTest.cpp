// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What saves killed half-way leave: a hidden new file, which the next save of
// the same file removes, but never the new file of a writer still at work,
// nor a file that only looks like a new file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "EngineFixture.h"
#include "RegularFile.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A save in another process (begun as a screenshot's is), stopped with its
// new file half written until it is killed or told to finish.
class HalfWaySave {
 public:
  HalfWaySave(const std::string& folder, const std::string& name) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0 || (pid_ = fork()) < 0) return;
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      Replacement r;
      Failure failure;
      if (!beginReplacing(folder, name, r, failure)) _exit(1);
      char c = 0;
      const bool told = write(r.fd, kContents, sizeof kContents - 1) == sizeof kContents - 1 &&
                        write(ready[1], r.temporary.data(), r.temporary.size()) == ssize_t(r.temporary.size()) &&
                        close(ready[1]) == 0 && read(go[0], &c, 1) == 1;
      close(r.fd);
      _exit(told && finishReplacing(r, true, failure) ? 0 : 2);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char buffer[256];
    for (ssize_t n; (n = read(ready[0], buffer, sizeof buffer)) > 0;) temporary_.append(buffer, size_t(n));
    close(ready[0]);
  }
  ~HalfWaySave() {
    if (pid_ > 0) kill();
    if (go_ >= 0) close(go_);
  }
  const std::string& temporary() const { return temporary_; }
  void kill() {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // true when the save ended whole.
  bool finish() {
    int status = 0;
    const bool told = write(go_, "!", 1) == 1 && waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static constexpr char kContents[] = "the new contents";

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  std::string temporary_;
};

}  // namespace

TEST(AtomicFileTest, AKilledSavesNewFileGoesWithTheNextSaveAndALiveOnesStays) {
  TempDir folder;
  const std::string data = folder.file("data");
  writeFile(data, {1, 2, 3});
  HalfWaySave killed(folder.path, "data");
  ASSERT_FALSE(killed.temporary().empty());
  EXPECT_EQ(killed.temporary()[0], '.') << "hidden: " << killed.temporary();
  killed.kill();
  ASSERT_TRUE(exists(folder.file(killed.temporary())));
  HalfWaySave live(folder.path, "data");
  ASSERT_FALSE(live.temporary().empty());

  Failure failure;
  ASSERT_TRUE(replaceFile(data.c_str(), "saved", 5, failure)) << failure.reason;
  EXPECT_FALSE(exists(folder.file(killed.temporary()))) << "its writer is gone";
  EXPECT_TRUE(exists(folder.file(live.temporary()))) << "its writer is at work";
  EXPECT_TRUE(live.finish());
  const std::string contents = HalfWaySave::kContents;
  EXPECT_EQ(readFile(data), std::vector<unsigned char>(contents.begin(), contents.end()))
      << "the live save ended whole";
  EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"data"});
}

// Beside a save of "brand": only a new file of the exact shape is taken for
// one. Those of earlier releases (no dot, no lock) go once an hour old; a
// hidden one whose lock is free goes at once, whatever its age.
TEST(AtomicFileTest, OnlyNewFilesOfTheExactShapeAreRemovedAndTheUnlockedOnesByAge) {
  constexpr int kHours2 = 2 * 60 * 60, kMinutes50 = 50 * 60;
  struct Case {
    const char* name;
    int ageSeconds;
    bool removed;
  };
  const Case cases[] = {
      {"brand.new.4242-00000000000000aa", kHours2, true},
      {"brand.new.4243-00000000000000bb", kMinutes50, false},
      {".brand.new.4244-00000000000000cc", kMinutes50, true},
      {".brand.new.4245-0123456789abcdef", 0, true},
      {"brand.new.lead", kHours2, false},
      {".brand.new.lead", kHours2, false},
      {"brand.new.4242-00000000000000AA", kHours2, false},
      {"brand.new.4242-00000000000000aaa", kHours2, false},
      {"brand.new.4242-00000000000000a", kHours2, false},
      {"brand.new.-00000000000000aa", kHours2, false},
      {"brand.new.4242-00000000000000aa.wav", kHours2, false},
      {"other.new.4242-00000000000000aa", kHours2, false},
  };
  TempDir folder;
  for (const Case& c : cases) {
    writeFile(folder.file(c.name), {7});
    age(folder.file(c.name), c.ageSeconds);
  }
  Failure failure;
  ASSERT_TRUE(replaceFile(folder.file("brand").c_str(), "saved", 5, failure)) << failure.reason;
  for (const Case& c : cases) EXPECT_EQ(exists(folder.file(c.name)), !c.removed) << c.name;
}

// Saves of one file from several processes at once, each removing what it
// takes for leftovers while the others create and lock theirs: not one save
// may find its new file gone.
TEST(AtomicFileTest, SavesAtOnceNeverRemoveEachOthersNewFiles) {
  constexpr int kWriters = 4, kSaves = 400;
  TempDir folder;
  const std::string data = folder.file("data");
  std::vector<pid_t> writers;
  for (int i = 0; i < kWriters; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      Failure failure;
      for (int k = 0; k < kSaves; ++k) failed += !replaceFile(data.c_str(), &k, sizeof k, failure);
      _exit(failed == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"data"});
}
