// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "RunFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

constexpr const char* kLockName = "lock";
// The lock is made under this name and locked before it is renamed to
// kLockName: a lock file seen under its own name is held from the start.
constexpr const char* kLockInMaking = "lock.new";
// A folder with no lock yet is one being made, or an older version's: after
// this long it is no run's.
constexpr time_t kUnlockedAfterSeconds = 60 * 60;

// A folder of ours whose run is gone: its lock can be taken, or it has none
// and is old. Taken locks are held (in `held`) until the folder is gone.
bool isAbandoned(const std::string& folder, const struct stat& st, int& held) {
  held = open((folder + "/" + kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return errno == ENOENT && time(nullptr) - st.st_mtime > kUnlockedAfterSeconds;
  if (flock(held, LOCK_EX | LOCK_NB) == 0) return true;
  close(held);
  held = -1;
  return false;
}

void removeAbandoned(const std::string& base, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    const std::string folder = entry.path().string();
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    int held = -1;
    if (isAbandoned(folder, st, held)) std::filesystem::remove_all(folder, error);
    if (held >= 0) close(held);
  }
}

}  // namespace

std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

RunFolder::~RunFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  close(lock_);
}

bool RunFolder::make(const std::string& what, std::string& reason) {
  const std::string base = temporaryFolder(), prefix = "zindle-" + what + "-";
  removeAbandoned(base, prefix);
  std::string pattern = base + "/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    reason = std::strerror(errno);
    return false;
  }
  const std::string making = pattern + "/" + kLockInMaking;
  lock_ = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_ < 0 || flock(lock_, LOCK_EX) != 0 || rename(making.c_str(), (pattern + "/" + kLockName).c_str()) != 0) {
    reason = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
    return false;
  }
  path_ = pattern;
  return true;
}
