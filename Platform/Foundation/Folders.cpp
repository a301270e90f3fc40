// Folders on a Linux desktop: resources beside the installed binary (or in the
// source tree while developing) and settings under the XDG data directory.
#include "Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

std::optional<std::string> homeOverride;
std::optional<std::string> documentsOverride;

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "";
}

std::string executableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, size_t(n));
  return p.substr(0, p.find_last_of('/'));
}

// mkdir -p: each missing parent is made in turn; an existing one is fine.
void makeDirectories(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
    }
  }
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
  std::string dir;
  if (documentsOverride) {
    dir = *documentsOverride;
  } else if (std::string env = fromEnvironment("ZINDLE_DOCUMENTS"); !env.empty()) {
    dir = env;
  } else if (std::string xdg = fromEnvironment("XDG_DATA_HOME"); !xdg.empty()) {
    dir = xdg + "/zindle";
  } else {
    dir = fromEnvironment("HOME") + "/.local/share/zindle";
  }
  if (!isDirectory(dir)) makeDirectories(dir);
  return dir;
}

void setDocumentsDirectory(const std::string& dir) { documentsOverride = dir; }

std::string stateDirectory() {
  std::string xdg = fromEnvironment("XDG_STATE_HOME");
  std::string dir = !xdg.empty() ? xdg + "/zindle" : fromEnvironment("HOME") + "/.local/state/zindle";
  if (!isDirectory(dir)) makeDirectories(dir);
  return dir;
}

std::string settingsFilePath() { return documentsDirectory() + "/" + kSettingsFileName; }
