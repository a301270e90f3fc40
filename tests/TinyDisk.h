// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A full or read-only disk for a test: a small tmpfs mounted over a folder
// of the test's own. Mounting needs root (as the test command has in CI);
// where it cannot, canMount() is false and the test skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Mounts made by this process stay in a mount namespace of its own, so they
// vanish with it even if a test dies half-way.
inline bool canMount() {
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
