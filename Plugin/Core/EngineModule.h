// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// One instance's own copy of the engine: the engine's shared object loaded
// afresh, with globals nothing else in the process shares.
//
// The file is copied into an anonymous memory file (memfd_create) and that
// copy is dlopen'ed: the loader sees a new file each time, so it maps a new
// object with its own data, while the libraries it needs (the C and C++
// runtimes) stay the process's one copy. A new link-map namespace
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
  EngineModule(void* handle, const EngineEntry* entry) : handle_(handle), entry_(entry) {}

  void* handle_;
  const EngineEntry* entry_;
};
