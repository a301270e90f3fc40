// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// One instance's own copy of the engine: the engine's shared object loaded
// afresh, with globals nothing else in the process shares.
//
// The file is copied into an anonymous memory file (memfd_create) and that
// copy is dlopen'ed by its descriptor's name, /proc/self/fd/N: the loader
// sees a new file each time, so it maps a new object with its own data,
// while the libraries it needs (the C and C++ runtimes) stay the process's
// one copy. The descriptor stays open while the object is loaded: the
// loader knows an object by its name, and a number given again to another
// copy would name the loaded one. Should the loader still hand back an
// object already in use, the load is refused, never shared. A new link-map namespace
// (dlmopen) would copy those runtimes too, with a second malloc and a
// second set of thread-local blocks, which ThreadSanitizer cannot follow
// and glibc allows only a handful of.
#pragma once

#include <memory>
#include <string>

#include "EngineEntry.h"

class EngineModule {
 public:
  // The object at `path`, loaded as a copy of its own; null with `reason` when it cannot be.
  static std::unique_ptr<EngineModule> load(const std::string& path, std::string& reason);
  ~EngineModule();
  EngineModule(const EngineModule&) = delete;
  EngineModule& operator=(const EngineModule&) = delete;

  const EngineEntry& entry() const { return *entry_; }

 private:
  EngineModule(int file, void* handle, const EngineEntry* entry) : file_(file), handle_(handle), entry_(entry) {}

  int file_;
  void* handle_;
  const EngineEntry* entry_;
};
