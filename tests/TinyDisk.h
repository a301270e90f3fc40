// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A full disk for a test: a small tmpfs of its own. Mounting needs root (as
// the test command has in CI); where it cannot, `mounted` is false and the
// test skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ScratchFolder.h"

// A file system of `kib` KiB, filled to its last byte by fill().
class TinyDisk {
 public:
  explicit TinyDisk(int kib) : path(makeScratchFolder("disk")) {
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + std::to_string(kib) + "k").c_str()) == 0;
  }
  ~TinyDisk() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void fill() const {
    int fd = open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char> block(4096, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
      while (write(fd, block.data(), size) == ssize_t(size)) {
      }
    close(fd);
  }

  const std::string path;
  bool mounted = false;
};
