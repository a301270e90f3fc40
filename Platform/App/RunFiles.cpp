// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "RunFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ApplicationRun.h"
#include "AtomicFile.h"
#include "Folders.h"
#include "NSLog.h"
#include "RegularFile.h"

namespace {

// Settles, before a run, which folders it reads its resources from and keeps its settings in.
// chooseFolders checks the resources and documents folders and sets them for the whole process;
// ScratchSettings::make may then point the documents directory at a temporary folder, holding a
// copy of the starting settings if there are any. Both return 0 to go on, or an exit code once the
// reason has been said. setAsideSettings moves an existing settings file to a backup and reports
// whether the way is clear.
bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every place the resources were looked for, for the message when none holds them.
std::string placesLooked() {
  // A variable set but empty counts as unset; otherwise it is the only place named.
  if (const char* env = std::getenv("ZINDLE_RESOURCES"); env && *env) return std::string(env) + " ($ZINDLE_RESOURCES)";
  std::string all;
  for (const std::string& place : resourcePlaces()) all += (all.empty() ? "" : ", ") + place;
  return all;
}

// The longest path to a file of the resources, where each must be opened
// by its path (PATH_MAX bytes with the ending NUL): longer, and the system
// refuses it, and a voice or a picture would be missing without a word.
bool resourcePathsFit() {
  const std::string app = homeDirectory() + "/Zindle.app";
  std::error_code error;
  // Starting from the folder itself keeps the check meaningful when it has no entries or cannot be
  // opened.
  size_t longest = app.size();
  for (const auto& entry : std::filesystem::directory_iterator(app, error))
    longest = std::max(longest, app.size() + 1 + entry.path().filename().string().size());
  // Strictly less, to leave room for the NUL: with a PATH_MAX of 4096, a folder path of 4000 bytes
  // and a name of 94 make 4095 and fit, while a name of 95 does not.
  return longest < PATH_MAX && error != std::errc::filename_too_long;
}

// The first `size` bytes of the file (a longer one's rest is never read).
bool readSettings(const std::string& path, size_t size, std::string& bytes, std::string& reason) {
  // Sized for the most that may be read, then cut to what came, so a shorter file gives a shorter
  // string and no padding.
  bytes.resize(size);
  FileStart read = readFileStart(path, bytes.data(), bytes.size());
  bytes.resize(read.got);
  reason = read.failure.reason;
  return !read.failed();
}

}  // namespace

int chooseFolders(const CommandLine& line, RunOutputs& outputs) {
  if (!line.resources.empty()) {
    if (!isDirectory(line.resources + "/Zindle.app")) {
      if (errno == ENAMETOOLONG) {
        say("--resources: the folder's path is too long for the system to open the files in it");
        return kExitFailed;
      }
      say("--resources " + line.resources + ": there is no Zindle.app folder in it");
      return kExitBadInput;
    }
    setHomeDirectory(line.resources);
  } else if (!isDirectory(homeDirectory() + "/Zindle.app")) {
    say("no Zindle.app folder with the sounds and pictures (looked in " + placesLooked() + "): use --resources DIR");
    return kExitFailed;
  }
  // Measured only now because homeDirectory() must already be the folder chosen above.
  if (!resourcePathsFit()) {
    say("the resources folder's path (" + std::to_string(homeDirectory().size()) +
        " bytes) is too long for the system to open the files in it");
    return kExitFailed;
  }
  if (!line.documents.empty()) {
    if (line.documents.size() > kMaxDocumentsPath) {
      say("--documents: the folder's path is longer than " + std::to_string(kMaxDocumentsPath) + " bytes");
      return kExitBadInput;
    }
    setDocumentsDirectory(line.documents);
    setVoicesParent(line.documents);
    // A run with --documents writes its settings there: the folder is made now.
    if (Failure failure; !outputs.makeFolder(line.documents, failure)) {
      // Looked up again only to pick the message: something already at that path, or a folder that
      // could not be made.
      struct stat st;
      bool exists = stat(line.documents.c_str(), &st) == 0;
      say("--documents " + line.documents +
          (exists ? ": it is not a folder" : ": cannot make that folder: " + failure.reason));
      return kExitBadInput;
    }
  } else if (documentsDirectory().empty()) {
    // Neither this case nor the next ends the run; they warn and fall through to 0.
    say("no home folder (HOME is unset or not an absolute path, and the password database has none); settings "
        "will not be saved: use --documents DIR");
  } else if (documentsDirectory().size() > kMaxDocumentsPath) {
    say("the settings folder's path is longer than " + std::to_string(kMaxDocumentsPath) +
        " bytes; settings will not be kept: use --documents DIR");
  }
  return 0;
}

// Makes the temporary copy for --settings, or for a headless run without --documents; any other
// run keeps the documents directory it has. The documents directory is redirected only after
// reading and writing have succeeded, so a failure leaves it as it was.
int ScratchSettings::make(const CommandLine& line, size_t voiceBytes) {
  std::string from = line.settings;
  struct stat st;
  if (!from.empty()) {
    if (!line.documents.empty()) {
      say("--settings and --documents cannot go together: --settings writes nothing back");
      return kExitBadInput;
    }
    if (line.defaultSettings) {
      say("--settings and --default-settings cannot go together: choose one voice to start from");
      return kExitBadInput;
    }
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      say("--settings " + from + ": not a settings file");
      return kExitBadInput;
    }
  } else if (line.headless.empty() || !line.documents.empty()) {
    return 0;
  } else if (!line.defaultSettings && stat(settingsFilePath().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Without such a file `from` stays empty, and the temporary folder starts with no settings
    // file.
    from = settingsFilePath();  // read, never written
  }
  std::string bytes, reason;
  if (!from.empty() && !readSettings(from, voiceBytes, bytes, reason)) {
    say("cannot read the settings " + from + ": " + reason);
    // A file named on the command line is the user's bad input; one picked up from the settings
    // folder is a failure of the run.
    return from == line.settings ? kExitBadInput : kExitFailed;
  }
  if (!folder_.make("settings", reason) || !(from.empty() || writeSettings(bytes, reason))) {
    say("cannot keep the run's settings in the temporary folder " + temporaryFolder() + ": " + reason +
        " (set TMPDIR, or keep them with --documents DIR)");
    return kExitFailed;
  }
  setDocumentsDirectory(folder_.path());
  setReplaceDurably(false);
  return 0;
}

bool ScratchSettings::writeSettings(const std::string& bytes, std::string& reason) const {
  const std::string path = folder_.path() + "/" + kSettingsFileName;
  // O_EXCL refuses a file or link already at that name, and 0600 lets only the owner read the
  // copy.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  Failure failure;
  bool written = fd >= 0 ? writeAll(fd, bytes.data(), bytes.size(), failure) : failWith(errno, failure);
  // A write error may show only at close, so that counts as a failure too, but it does not replace
  // the reason of an earlier one.
  if (fd >= 0 && close(fd) != 0 && written) written = failWith(errno, failure);
  if (!written) reason = failure.reason;
  return written;
}

bool setAsideSettings() {
  const std::string path = settingsFilePath();
  struct stat st;
  // Nothing to move counts as success. lstat looks at the link itself, so even a link that leads
  // nowhere is moved aside.
  if (path.empty() || lstat(path.c_str(), &st) != 0) return true;
  std::string backup;
  Failure failure;
  if (keepBackup(path, Backup::Move, backup, failure)) {
    say("--default-settings: the old settings are kept as " + backup);
    return true;
  }
  say("--default-settings: cannot keep the old settings as " + backup + ": " + failure.reason);
  return false;
}
