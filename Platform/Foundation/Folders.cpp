// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Folders on a Linux desktop: resources beside the installed binary (or in the
// build folder while developing) and settings under the XDG config directory.
#include "Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AtomicFile.h"

namespace {

std::optional<std::string> homeOverride;
std::optional<std::string> documentsOverride;
std::optional<std::string> voicesParent;

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string settingsIn(const std::string& folder) { return folder + "/" + kSettingsFileName; }

std::string fromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "";
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// $HOME when it is an absolute path, else the home the password database
// gives the user; empty if none. A relative HOME would put the settings
// wherever the instrument happens to be started.
std::string homeFolder() {
  if (std::string home = fromEnvironment("HOME"); !home.empty() && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  struct passwd entry, *found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return "";
  return found->pw_dir[0] == '/' ? found->pw_dir : "";
}

// An XDG base folder: the variable when it holds an absolute path (the XDG
// rules ignore a relative one), else its default under the home folder.
std::string xdgFolder(const char* variable, const char* underHome) {
  if (std::string v = fromEnvironment(variable); !v.empty() && v[0] == '/') return v;
  std::string home = homeFolder();
  return home.empty() ? "" : home + underHome;
}

// Eleven slider values are configuration by the XDG rules; older versions
// kept them with the data.
std::string configFolder() {
  std::string base = xdgFolder("XDG_CONFIG_HOME", "/.config");
  return base.empty() ? "" : base + "/zindle";
}

std::string oldFolder() {
  std::string base = xdgFolder("XDG_DATA_HOME", "/.local/share");
  return base.empty() ? "" : base + "/zindle";
}

std::string executableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, size_t(n));
  return p.substr(0, p.find_last_of('/'));
}

}  // namespace

// Installed, the resources lie in share/zindle beside the binary's bin/; in a
// build folder, in Resources/ beside the binary; else in the prefix the
// binary was built for.
std::vector<std::string> resourcePlaces() {
  const std::string binary = executableDirectory();
  return {binary + "/../share/zindle", binary + "/Resources", ZINDLE_INSTALL_RESOURCES};
}

std::string homeDirectory() {
  if (homeOverride) return *homeOverride;
  std::string env = fromEnvironment("ZINDLE_RESOURCES");
  if (!env.empty()) return env;
  for (const std::string& dir : resourcePlaces())
    if (isDirectory(dir + "/Zindle.app")) return dir;
  return ZINDLE_INSTALL_RESOURCES;
}

void setHomeDirectory(const std::string& dir) { homeOverride = dir; }

std::string documentsDirectory() {
  if (documentsOverride) return *documentsOverride;
  if (std::string env = fromEnvironment("ZINDLE_DOCUMENTS"); !env.empty()) return env;
  const std::string config = configFolder(), old = oldFolder();
  return !config.empty() && !exists(settingsIn(config)) && exists(settingsIn(old)) ? old : config;
}

// Each missing folder on the way, in turn; an existing one is fine. `home`
// and the folders above it are looked at but never made.
bool makeFolder(const std::string& dir, Failure& failure) {
  const std::string home = homeFolder();
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (isDirectory(part)) continue;
    const bool homeOrAbove =
        home.compare(0, part.size(), part) == 0 && (home.size() == part.size() || home[part.size()] == '/');
    if (homeOrAbove) return failWith(ENOENT, failure);
    if (mkdir(part.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return failWith(errno, failure);
    // The name is taken: by a folder another instance made meanwhile, or by
    // something no folder can be made in (a file: ENOTDIR; a link that
    // leads nowhere: following it gives ENOENT).
    struct stat st;
    if (stat(part.c_str(), &st) != 0) return failWith(errno, failure);
    if (!S_ISDIR(st.st_mode)) return failWith(ENOTDIR, failure);
  }
  return true;
}

bool keepBackup(const std::string& path, Backup how, std::string& backup, Failure& failure) {
  constexpr int kMostBackups = 1000;
  failure = systemFailure(EEXIST);
  for (int n = 1; n <= kMostBackups && failure.error == EEXIST; ++n) {
    // Appended: GCC 12 at -O3 takes a literal joined to a string inside a
    // choice for an overlapping copy (a false -Wrestrict).
    backup = path + ".bak";
    if (n > 1) backup.append(".").append(std::to_string(n));
    bool kept = false;
    if (how == Backup::Move) {
      kept = renameWithoutReplacing(path.c_str(), backup.c_str(), failure);
    } else {
      kept =
          linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0 || failWith(errno, failure);
    }
    if (kept) return true;
  }
  return false;
}

SettingsMove moveOldSettings() {
  if (documentsOverride || !fromEnvironment("ZINDLE_DOCUMENTS").empty()) return {};
  const std::string config = configFolder(), old = oldFolder();
  if (config.empty() || exists(settingsIn(config)) || !exists(settingsIn(old))) return {};
  const std::string from = settingsIn(old), to = settingsIn(config);
  Failure ignored;  // another instance may have moved it: nothing to say
  if (!makeFolder(config, ignored) || !renameWithoutReplacing(from.c_str(), to.c_str(), ignored)) return {};
  return {from, to};
}

void setDocumentsDirectory(const std::string& dir) {
  if (dir.empty()) {
    documentsOverride.reset();
  } else {
    documentsOverride = dir;
  }
}

std::string voicesDirectory() {
  std::string parent = voicesParent ? *voicesParent : fromEnvironment("ZINDLE_DOCUMENTS");
  if (parent.empty()) parent = configFolder();
  return parent.empty() ? "" : parent + "/voices";
}

void setVoicesParent(const std::string& dir) { voicesParent = dir; }

std::string settingsFilePath() {
  const std::string dir = documentsDirectory();
  return dir.empty() ? "" : settingsIn(dir);
}

std::string stateDirectory() {
  std::string base = xdgFolder("XDG_STATE_HOME", "/.local/state");
  return base.empty() ? "" : base + "/zindle";
}
