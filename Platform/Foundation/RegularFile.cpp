// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "AtomicFile.h"

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

constexpr const char* kLinkNotRegular = "it is a symbolic link, not a regular file";

// Why `path` cannot be opened as an output, from the open's `error`: what
// stands there when that is the cause (a FIFO or a socket with no reader
// gives ENXIO, a folder EISDIR, a link refused ELOOP).
Failure whyNotOutput(const std::string& path, bool followLink, int error) {
  struct stat st;
  const int looked = followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if ((error == ENXIO || error == EISDIR || error == ELOOP) && looked == 0 && !S_ISREG(st.st_mode))
    return refusal(S_ISLNK(st.st_mode) ? kLinkNotRegular : kindOf(st.st_mode));
  return systemFailure(error);
}

// The same failure, its words after the path they concern.
Failure about(const std::string& path, Failure failure) {
  failure.reason = path + ": " + failure.reason;
  return failure;
}

// Room for `needed` bytes: doubled, but to the limit `most` once doubling
// would reach it, so that an input refused at the limit costs no more
// memory than the largest one accepted. (A fresh string, since reserve
// itself may double past what it is asked for.)
void grow(std::string& text, size_t needed, size_t most) {
  size_t room = std::max(text.capacity() * 2, needed);
  if (room >= most - 1) room = most;
  std::string grown;
  grown.reserve(room);
  grown = text;
  text.swap(grown);
}

}  // namespace

int openRegularFile(const std::string& path, Failure& failure) {
  // O_NONBLOCK: opening a FIFO with no writer would wait for one forever.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    failure = systemFailure(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    failure = systemFailure(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    failure = refusal(kindOf(st.st_mode));
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    failure = systemFailure(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::FILE* fopenRegularFile(const char* path, Failure& failure) {
  int fd = openRegularFile(path, failure);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!file && fd >= 0) {
    failure = systemFailure(errno);
    close(fd);
  }
  return file;
}

bool readAll(int fd, size_t maxBytes, std::string& text, Failure& failure, const volatile std::sig_atomic_t* stop) {
  constexpr size_t kChunk = 64 * 1024;
  text.clear();
  // A file's own size is known: room for it (and the byte that tells a
  // longer one) at once, never copied as it grows.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) grow(text, std::min(size_t(st.st_size), maxBytes) + 1, maxBytes + 1);
  for (;;) {
    if (stop && *stop) {
      failure = refusal("stopped by a signal");
      return false;
    }
    // One byte beyond the limit tells a file of exactly maxBytes from a longer one.
    const size_t want = std::min(kChunk, maxBytes + 1 - text.size());
    const size_t had = text.size();
    if (had + want > text.capacity()) grow(text, had + want, maxBytes + 1);
    text.resize(had + want);
    ssize_t got = read(fd, text.data() + had, want);
    text.resize(had + size_t(got > 0 ? got : 0));
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;  // a signal: the loop looks at `stop`
      return failWith(errno, failure);
    }
    if (text.size() > maxBytes) {
      failure = refusal("it is longer than " + sizeInWords(maxBytes));
      std::string().swap(text);
      return false;
    }
  }
}

namespace {

// Up to `size` bytes from where `fd` stands (fewer at its end): how many.
// A read error stops it with `failure` set.
size_t readUpTo(int fd, void* bytes, size_t size, Failure& failure) {
  auto* p = static_cast<unsigned char*>(bytes);
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = systemFailure(errno);
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

}  // namespace

FileStart readFileStart(int fd, void* bytes, size_t size) {
  FileStart start;
  start.got = readUpTo(fd, bytes, size, start.failure);
  // One byte beyond tells a file of exactly `size` bytes from a longer one.
  unsigned char beyond;
  if (!start.failed() && start.got == size) start.longer = readUpTo(fd, &beyond, 1, start.failure) == 1;
  close(fd);
  return start;
}

FileStart readFileStart(const std::string& path, void* bytes, size_t size) {
  FileStart start;
  const int fd = openRegularFile(path, start.failure);
  return fd < 0 ? start : readFileStart(fd, bytes, size);
}

namespace {

// The folder `name` lies in beneath `folder`, each folder on the way opened
// from the one before and never through a link, with nothing but a regular
// file (or nothing) at `name` itself: its descriptor, and the last part of
// `name` in `leaf`; or -1 with `failure`.
int openFolderOf(const std::string& folder, const std::string& name, std::string& leaf, Failure& failure) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    failure = about(folder, systemFailure(errno));
    return -1;
  }
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = name.substr(start, slash - start);
    if (part.empty() || part == ".") continue;
    int next = part == ".." ? -1 : openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    close(dir);
    if (next < 0) {
      failure = about(name, part == ".."       ? refusal("it leads out of " + folder)
                            : error == ENOTDIR ? refusal("a folder on its way is a link or a file")
                                               : systemFailure(error));
      return -1;
    }
    dir = next;
  }
  leaf = name.substr(start);
  struct stat st;
  if (fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    failure = about(name, refusal(S_ISLNK(st.st_mode) ? kLinkNotRegular : kindOf(st.st_mode)));
    close(dir);
    return -1;
  }
  return dir;
}

}  // namespace

bool writeAll(int fd, const void* bytes, size_t size, Failure& failure, long long at) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    ssize_t n = at == kAtFilePosition ? write(fd, p, size) : pwrite(fd, p, size, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failWith(errno, failure);
    if (n == 0) return failWith(ENOSPC, failure);
    p += n;
    size -= size_t(n);
    if (at != kAtFilePosition) at += n;
  }
  return true;
}

bool beginReplacing(const std::string& folder, const std::string& name, Replacement& r, Failure& failure) {
  const int dir = openFolderOf(folder, name, r.name, failure);
  if (dir < 0) return false;
  r.fd = createBeside(dir, r.name, r.temporary, failure);
  if (r.fd >= 0 && (r.lock = dup(r.fd)) < 0) {
    failure = systemFailure(errno);
    close(r.fd);
    unlinkat(dir, r.temporary.c_str(), 0);
    r.fd = -1;
  }
  if (r.fd < 0) {
    failure = about(name, failure);
    close(dir);
    r = Replacement{};
    return false;
  }
  r.folder = dir;
  return true;
}

bool mayReplace(const std::string& folder, const std::string& name, Failure& failure) {
  std::string leaf;
  const int dir = openFolderOf(folder, name, leaf, failure);
  if (dir >= 0) close(dir);
  return dir >= 0;
}

bool finishReplacing(Replacement& r, bool written, Failure& failure) {
  if (written && renameat(r.folder, r.temporary.c_str(), r.folder, r.name.c_str()) != 0) {
    failure = about(r.name, systemFailure(errno));
    written = false;
  }
  if (!written) unlinkat(r.folder, r.temporary.c_str(), 0);
  close(r.lock);
  close(r.folder);
  r = Replacement{};
  return written;
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  // Made by this run and never written: it goes, at the path the open
  // reached (the target of a link that led to nothing yet).
  std::error_code error;
  const std::string reached = std::filesystem::canonical(path_, error).string();
  struct stat mine, there;
  if (made_ && !error && fstat(fd_, &mine) == 0 && lstat(reached.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
      mine.st_ino == there.st_ino && there.st_size == 0)
    unlink(reached.c_str());
  close(fd_);
}

bool OutputFile::open(const std::string& path, bool followLink, Failure& failure) {
  const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    // Not following a link, the file made must be a new one at the path itself.
    fd = ::open(path.c_str(), flags | O_CREAT | (followLink ? 0 : O_EXCL), 0666);
    made = fd >= 0;
  }
  if (fd < 0) {
    failure = whyNotOutput(path, followLink, errno);
    return false;
  }
  Failure why;
  struct stat st;
  if (fstat(fd, &st) != 0)
    why = systemFailure(errno);
  else if (!S_ISREG(st.st_mode))
    why = refusal(kindOf(st.st_mode));
  else if (int now = fcntl(fd, F_GETFL); now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0)
    why = systemFailure(errno);
  if (!why.reason.empty()) {
    failure = why;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  made_ = made;
  return true;
}

int OutputFile::begin(Failure& failure) {
  if (ftruncate(fd_, 0) != 0) {
    failure = systemFailure(errno);
    return -1;
  }
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string sizeInWords(size_t bytes) {
  constexpr size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}
