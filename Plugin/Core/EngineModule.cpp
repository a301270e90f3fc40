// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EngineModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// The engines loaded now, one an instance; hosts may make instances on
// several threads at once.
std::mutex loadedMutex;
// Keyed by the address of each engine's table: an address already in the set means dlopen handed
// back an object that another instance is using.
std::set<const EngineEntry*> loaded;

// The file at `path` copied into a new memory file: its descriptor, or -1 with `reason`.
int copyOf(const std::string& path, std::string& reason) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) {
    // The reason is built before close, which may change errno.
    reason = path + ": " + std::strerror(errno);
    if (in >= 0) close(in);
    return -1;
  }
  const int out = memfd_create("zindle-engine", MFD_CLOEXEC);
  // sendfile may copy less than asked, so the loop repeats with the offset it advanced until the
  // size fstat gave is reached; an error or an early end leaves the offset short and the copy is
  // refused.
  off_t offset = 0;
  while (out >= 0 && offset < st.st_size)
    if (sendfile(out, in, &offset, size_t(st.st_size - offset)) <= 0) break;
  const bool whole = out >= 0 && offset == st.st_size;
  if (!whole) reason = std::string("cannot copy the engine: ") + std::strerror(errno);
  close(in);
  if (!whole && out >= 0) close(out);
  return whole ? out : -1;
}

}  // namespace

std::unique_ptr<EngineModule> EngineModule::load(const std::string& path, std::string& reason) {
  const int copy = copyOf(path, reason);
  if (copy < 0) return nullptr;
  const std::string name = "/proc/self/fd/" + std::to_string(copy);
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
  // keeps this copy's symbols from serving objects loaded after it.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    reason = dlerror();
    close(copy);
    return nullptr;
  }
  using EntryFunction = const EngineEntry* (*)();
  auto function = reinterpret_cast<EntryFunction>(dlsym(handle, "zindle_engine_entry"));
  const EngineEntry* entry = function ? function() : nullptr;
  std::lock_guard<std::mutex> hold(loadedMutex);
  // A null entry is caught before insert, so the set never holds one. On a duplicate, dlclose
  // gives back only the reference this dlopen took, and the instance already playing keeps its
  // engine.
  if (!entry || !loaded.insert(entry).second) {
    reason = entry ? "the loader gave this instance the engine of another; a second instance cannot play here"
                   : path + " has no engine entry";
    dlclose(handle);
    close(copy);
    return nullptr;
  }
  return std::unique_ptr<EngineModule>(new EngineModule(copy, handle, entry));
}

EngineModule::~EngineModule() {
  // stop runs while the engine's code is still mapped. The address leaves the set before dlclose,
  // because a later load may be mapped at the same place and would be refused as a duplicate. The
  // descriptor closes last, so its number cannot name another copy while this object is loaded.
  entry_->stop();
  std::lock_guard<std::mutex> hold(loadedMutex);
  loaded.erase(entry_);
  dlclose(handle_);
  close(file_);
}
