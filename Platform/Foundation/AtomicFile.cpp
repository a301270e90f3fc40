// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// AtomicFile on POSIX: a new file of one's own, locked while it is written,
// write, fsync, rename, fsync of the folder; where durability is off, a plain
// write over the file.
// Everything happens relative to the folder's descriptor, so a folder
// renamed half-way cannot send a step somewhere else.
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "RegularFile.h"

namespace {

// A write of a small file takes well under a second: one begun an hour ago
// was cut short by a kill or a crash, and its file is left over. Only new
// files whose lock tells nothing are judged by their age.
constexpr time_t kAbandonedAfterSeconds = 60 * 60;
// A taken name (another writer's file, or a planted link) is passed over for
// a fresh random one; this many collisions in a row mean something else is
// wrong.
constexpr int kNameTries = 100;

std::atomic<bool> durably{true};

// "data" -> ".data.new.<pid>-<16 hex digits>": other processes, even with
// the same pid in another pid namespace, pick another name. Hidden, so that
// a folder read as a list of files (the voices) never shows one, and every
// visible name there is a file someone made.
std::string newFilePrefix(const std::string& name) { return "." + name + ".new."; }

// The same without the dot: the name earlier releases give their new files.
// They take no lock, so only its age tells a killed writer's from a live one's.
std::string unlockedNewFilePrefix(const std::string& name) { return name + ".new."; }

// Whether `entry` is `prefix` then "<pid>-<16 hex digits>", as freshName
// makes it; a file of the user's ("brand.new.lead") never is.
bool isNewFile(const char* entry, const std::string& prefix) {
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  const char* p = entry + prefix.size();
  const char* pid = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == pid || *p++ != '-') return false;
  const char* hex = p;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
  return p - hex == 16 && *p == '\0';
}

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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file open as `fd` is still the one named `entry` in `dir`.
bool stillNamed(int dir, const char* entry, int fd) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && fstatat(dir, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

// How a live writer's new file is told from a killed one's: its writer holds
// an exclusive flock on it from just after creating it until it is renamed
// (the lock goes with the writer's last descriptor, so a kill frees it).
// Between the creation and the lock a remover can take the lock itself; it
// unlinks the file only while holding it, and the writer, once it has the
// lock, looks whether the name still leads to its file, and starts again
// under a fresh name if not. Either the writer's lock came first, and no
// remover gets it, or the remover's did, and the writer sees the name gone:
// a live writer's file is never lost. Where the file system has no locks,
// neither side gets one, and the hour decides. A page's lock is always
// granted, which holds there: its one thread makes each new file and renames
// it within one call, so a new file that a save finds is a past visit's.
bool lockedUnderItsName(int dir, const std::string& temporary, int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;  // a remover's: the name goes
  return stillNamed(dir, temporary.c_str(), fd);
}

// Removes the new file `entry` if it is a regular file (a link or a folder
// under such a name is not ours) left by a gone writer: its lock is free or,
// where the lock cannot be tried, it is over an hour old.
void removeIfGone(int dir, const char* entry, bool locks) {
  struct stat st;
  if (fstatat(dir, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  bool gone = time(nullptr) - st.st_mtime > kAbandonedAfterSeconds;
  int fd = locks ? openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
    gone = stillNamed(dir, entry, fd);
  else if (fd >= 0 && errno == EWOULDBLOCK)
    gone = false;                     // its writer is at work
  if (gone) unlinkat(dir, entry, 0);  // while the lock is held: see lockedUnderItsName
  if (fd >= 0) close(fd);
}

// Removes the new files of `name` that writers killed or crashed left.
void removeAbandoned(int dir, const std::string& name) {
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (!entries) {
    close(listing);
    return;
  }
  const std::string locked = newFilePrefix(name), unlocked = unlockedNewFilePrefix(name);
  while (const dirent* e = readdir(entries)) {
    if (isNewFile(e->d_name, locked)) removeIfGone(dir, e->d_name, true);
    if (isNewFile(e->d_name, unlocked)) removeIfGone(dir, e->d_name, false);
  }
  closedir(entries);
}

// rename(2) that fails with EEXIST rather than replace `to`. Where the file
// system or the C library has no such rename, a hard link (which never
// replaces either) and an unlink of the new file's first name. A page's file
// system has no links, but it is the page's own and its one thread cannot
// race itself: a look first, then the rename.
bool renameWithoutReplacing(int dir, const char* from, const char* to, Failure& failure) {
#ifdef __EMSCRIPTEN__
  struct stat st;
  if (fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return failWith(EEXIST, failure);
  return renameat(dir, from, dir, to) == 0 || failWith(errno, failure);
#endif
#ifdef RENAME_NOREPLACE
  if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return failWith(errno, failure);
#endif
  if (linkat(dir, from, dir, to, 0) != 0) return failWith(errno, failure);
  unlinkat(dir, from, 0);
  return true;
}

// `mode`: the permission bits of the file replaced, or -1 for a new file.
bool placeIn(int dir, const std::string& name, const void* bytes, size_t size, int mode, bool replace,
             Failure& failure) {
  std::string temporary;
  const int fd = createBeside(dir, name, temporary, failure);
  if (fd < 0) return false;
  const int lock = dup(fd);  // keeps the new file locked past its close, through the rename

  bool done = lock >= 0 || failWith(errno, failure);
  if (done && mode >= 0 && fchmod(fd, mode_t(mode)) != 0) done = failWith(errno, failure);
  if (done) done = writeAll(fd, bytes, size, failure);
  if (done && fsync(fd) != 0) done = failWith(errno, failure);
  if (close(fd) != 0 && done) done = failWith(errno, failure);
  if (done && replace && renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) done = failWith(errno, failure);
  if (done && !replace) done = renameWithoutReplacing(dir, temporary.c_str(), name.c_str(), failure);
  if (!done) unlinkat(dir, temporary.c_str(), 0);
  if (lock >= 0) close(lock);
  if (!done) return false;
  // The rename itself lives in the folder: make it last through a power cut too.
  fsync(dir);
  return true;
}

// Without durability nothing else reads the file: it is written over in
// place. (A rename, or an emptying, would make ext4 write it out at once,
// as it does for a file replaced whole, and cost what the fsyncs did.)
bool overwriteIn(int dir, const std::string& name, const void* bytes, size_t size, Failure& failure) {
  int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failWith(errno, failure);
  bool done = writeAll(fd, bytes, size, failure, 0);
  struct stat st;
  if (done && fstat(fd, &st) == 0 && uint64_t(st.st_size) > size && ftruncate(fd, off_t(size)) != 0)
    done = failWith(errno, failure);
  if (close(fd) != 0 && done) done = failWith(errno, failure);
  return done;
}

std::string realPath(const std::string& path, Failure& failure) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) {
    failure = systemFailure(errno);
    return "";
  }
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// Links followed before a chain counts as a loop, as the system counts them.
constexpr int kMostLinks = 40;

// Where a link that leads to no file yet would have it: the name it gives,
// in the real path of its folder, when that folder is there (a dotfile
// manager's link before the first save). Links on to links are followed.
// "" with `failure` set when a folder on the way is missing, or for a loop.
std::string newFileBehind(const std::string& link, Failure& failure, int links = kMostLinks) {
  char target[4096];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0 || links == 0) {
    failure = systemFailure(links == 0 ? ELOOP : n < 0 ? errno : ENOENT);
    return "";
  }
  std::string next(target, size_t(n));
  if (next[0] != '/') next = link.substr(0, link.rfind('/') + 1) + next;
  const size_t slash = next.rfind('/');
  const std::string name = slash == std::string::npos ? next : next.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    failure = systemFailure(EISDIR);
    return "";
  }
  struct stat st;
  if (lstat(next.c_str(), &st) == 0)
    return S_ISLNK(st.st_mode) ? newFileBehind(next, failure, links - 1) : realPath(next, failure);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : next.substr(0, slash);
  const std::string real = realPath(folder, failure);
  return real.empty() ? "" : (real == "/" ? "" : real) + "/" + name;
}

// The file a save replaces: `path` itself, or where a symbolic link there
// leads (a file not made yet, see newFileBehind). "" with `failure` set when
// a link leads nowhere it could make a file, or round in a loop.
std::string fileToReplace(const char* path, Failure& failure) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string resolved = realPath(path, failure);
  if (resolved.empty() && failure.error == ENOENT) resolved = newFileBehind(path, failure);
  return resolved;
}

bool place(const std::string& file, const void* bytes, size_t size, int mode, bool replace, Failure& failure) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return failWith(errno, failure);
  bool done = false;
  if (replace && !durably) {
    done = overwriteIn(dir, name, bytes, size, failure);
  } else {
    removeAbandoned(dir, name);  // first: on a full disk their room may be what this save needs
    done = placeIn(dir, name, bytes, size, mode, replace, failure);
  }
  close(dir);
  return done;
}

}  // namespace

int createBeside(int dir, const std::string& name, std::string& temporary, Failure& failure) {
  for (int i = 0; i < kNameTries; ++i) {
    temporary = freshName(name);
    const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      failure = systemFailure(errno);
      return -1;
    }
    if (fd >= 0 && lockedUnderItsName(dir, temporary, fd)) return fd;
    if (fd >= 0) close(fd);
  }
  failure = systemFailure(EEXIST);
  return -1;
}

bool replaceFile(const char* path, const void* bytes, size_t size, Failure& failure) {
  const std::string file = fileToReplace(path, failure);
  if (file.empty()) return false;
  struct stat st;
  const bool replacing = stat(file.c_str(), &st) == 0;
  // Made read-only on purpose: root's writes would pass the permission check.
  if (replacing && (st.st_mode & 0222) == 0) return failWith(EACCES, failure);
  return place(file, bytes, size, replacing ? int(st.st_mode & 07777) : -1, true, failure);
}

bool leadsToNewFile(const char* path) {
  Failure ignored;
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0 && !fileToReplace(path, ignored).empty();
}

bool createFile(const char* path, const void* bytes, size_t size, Failure& failure) {
  return place(path, bytes, size, -1, false, failure);
}

bool renameWithoutReplacing(const char* from, const char* to, Failure& failure) {
  return renameWithoutReplacing(AT_FDCWD, from, to, failure);
}

void setReplaceDurably(bool durable) { durably = durable; }

bool replacingDurably() { return durably; }
