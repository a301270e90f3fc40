// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// AtomicFile on POSIX: a new file of one's own, write, fsync, rename, fsync
// of the folder; where durability is off, a plain write over the file. Everything happens relative to the folder's descriptor, so
// a folder renamed half-way cannot send a step somewhere else.
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A write of a small file takes well under a second: one begun an hour ago
// was cut short by a kill or a crash, and its file is left over.
constexpr time_t kAbandonedAfterSeconds = 60 * 60;
// A taken name (another writer's file, or a planted link) is passed over for
// a fresh random one; this many collisions in a row mean something else is
// wrong.
constexpr int kNameTries = 100;

std::atomic<bool> durably{true};
std::atomic<bool> lastFailed{false};

// "data" -> "data.new.<pid>-<16 hex digits>": other processes, even with the
// same pid in another pid namespace, pick another name.
std::string newFilePrefix(const std::string& name) { return name + ".new."; }

std::string freshName(const std::string& name) {
  static std::atomic<uint64_t> count;
  uint64_t r = 0;
  // getentropy rather than getrandom: emscripten's C library has only the former.
  if (getentropy(&r, sizeof r) != 0) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    r = uint64_t(t.tv_sec) << 32 ^ uint64_t(t.tv_nsec);
  }
  char tail[48];
  std::snprintf(tail, sizeof tail, "%ld-%016llx", long(getpid()), (unsigned long long)(r ^ ++count));
  return newFilePrefix(name) + tail;
}

int writeAll(int fd, const unsigned char* p, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    size -= size_t(n);
  }
  return 0;
}

// Removes new files of `name` that their writers left behind long ago. Only
// regular files: a link or a folder under such a name is not ours.
void removeAbandoned(int dir, const std::string& name) {
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (!entries) {
    close(listing);
    return;
  }
  const std::string prefix = newFilePrefix(name);
  const time_t now = time(nullptr);
  while (const dirent* e = readdir(entries)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    struct stat st;
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && now - st.st_mtime > kAbandonedAfterSeconds) unlinkat(dir, e->d_name, 0);
  }
  closedir(entries);
}

int replaceIn(int dir, const std::string& name, const void* bytes, size_t size) {
  std::string temporary;
  int fd = createBeside(dir, name, temporary);
  if (fd < 0) return -fd;

  int error = writeAll(fd, static_cast<const unsigned char*>(bytes), size);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlinkat(dir, temporary.c_str(), 0);
    return error;
  }
  // The rename itself lives in the folder: make it last through a power cut too.
  fsync(dir);
  return 0;
}

// Without durability nothing else reads the file: it is written over in
// place. (A rename, or an emptying, would make ext4 write it out at once,
// as it does for a file replaced whole, and cost what the fsyncs did.)
int overwriteIn(int dir, const std::string& name, const void* bytes, size_t size) {
  int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = 0;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t done = 0; done < size && error == 0;) {
    ssize_t n = pwrite(fd, p + done, size - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? errno : n == 0 ? ENOSPC : 0;
    if (n > 0) done += size_t(n);
  }
  struct stat st;
  if (error == 0 && fstat(fd, &st) == 0 && uint64_t(st.st_size) > size && ftruncate(fd, off_t(size)) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int createBeside(int dir, const std::string& name, std::string& temporary) {
  for (int i = 0; i < kNameTries; ++i) {
    temporary = freshName(name);
    int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

int replaceFile(const char* path, const void* bytes, size_t size) {
  const char* slash = std::strrchr(path, '/');
  std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, slash);
  std::string name = slash ? slash + 1 : path;
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  lastFailed = dir < 0;
  if (dir < 0) return errno;
  int error = 0;
  if (durably) {
    removeAbandoned(dir, name);  // first: on a full disk their room may be what this save needs
    error = replaceIn(dir, name, bytes, size);
  } else {
    error = overwriteIn(dir, name, bytes, size);
  }
  close(dir);
  lastFailed = error != 0;
  return error;
}

void setReplaceDurably(bool durable) { durably = durable; }

bool lastReplaceFailed() { return lastFailed; }
