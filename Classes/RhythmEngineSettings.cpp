// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's settings file: the stored parameters' layout, reading and
// repairing what a file holds, saving, and saying once when a save fails.
#include "RhythmEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AtomicFile.h"
#include "ExactMath.h"
#include "Folders.h"
#include "NSLog.h"
#include "RegularFile.h"
#include "RhythmEngineStored.h"

namespace {

constexpr size_t kStoredWordBytes = 4;

// Where a stored parameter's word starts in the file, counted from the list.
// At run time: the parameters are defined in another file, and a sanitizer's
// build cannot compare their addresses while it compiles.
size_t storedOffsetOf(const void* parameter) {
  size_t at = 0, found = 0;
  eachStored([&](const auto& word, auto) {
    if (static_cast<const void*>(&word) == parameter) found = at;
    at += kStoredWordBytes;
  });
  return found;
}

constexpr size_t storedBytes() {
  size_t at = 0;
  eachStored([&](const auto&, auto) { at += kStoredWordBytes; });
  return at;
}

static_assert(storedBytes() == kSettingsBytes, "the stored list fills the settings file exactly");
static_assert(kSettingsBytes == 116, "a voice is 116 bytes: files already kept must still load");

template <typename T>
uint32_t bitsOf(const Shared<T>& word) {
  return bitCast<uint32_t>(T(word));
}

// A stored value, as its raw bit pattern; but a float that is not a finite
// number takes its default: its thumb would lie off every track, no drag
// could mend it and every save would write it back.
float fromBits(uint32_t bits, float fallback) {
  float value = bitCast<float>(bits);
  return std::isfinite(value) ? value : fallback;
}
int32_t fromBits(uint32_t bits, int32_t) { return int32_t(bits); }

using SettingsPath = char[kSettingsPathBytes];

// "<Documents>/data"; false when the Documents path is too long for the buffer.
bool settingsPath(SettingsPath& path) {
  const std::string folder = documentsDirectory();
  if (folder.empty()) return false;  // no home folder at all: nowhere to keep them
  int len = std::snprintf(path, sizeof path, "%s/%s", folder.c_str(), kSettingsFileName);
  return len >= 0 && size_t(len) < sizeof path;
}

// Said at the first save that fails, and not again in this run: one line
// that the settings will not last, not one per deactivation.
bool unsavedToldThisRun;

bool saveFailed = false;  // the latest save failed: the values it meant to keep are lost

void tellUnsaved(int error) {
  saveFailed = true;
  if (unsavedToldThisRun) return;
  unsavedToldThisRun = true;
  if (documentsDirectory().empty()) return;  // no home folder at all: start-up said so
  say("the settings cannot be saved in " + documentsDirectory() + ": " + std::strerror(error) +
      "; changes will be lost when the instrument quits");
}

// A settings file that is there but could not be read (no permission, a
// link that leads nowhere or round in a loop, a FIFO) may still hold a
// voice: it is never saved over in this run.
std::string leftAlone;

// The file this run last read or wrote, when it held exactly a save's
// bytes. A save of the very same bytes is left out while the file is there,
// so an instance that changed nothing does not put back a voice another one
// saved meanwhile; a file deleted since is written again.
struct OnDisk {
  std::string path;
  unsigned char bytes[kSettingsBytes];
};
OnDisk lastOnDisk;

// Nothing there: no such name, or a folder on the way that is a file.
bool isMissing(const char* path) {
  struct stat st;
  return lstat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The start of the line that tells of such a file.
std::string heldBytes(const char* path, off_t size) {
  return std::string(path) + " held " + std::to_string(size) + " bytes, not a settings file's " +
         std::to_string(kSettingsBytes);
}

// A file of a size no save leaves (nor empty, as a file made by hand to be
// filled is) may be something else that was named like the settings file:
// before a save replaces it, it is kept beside the path as its backup, under
// a second name where it can (never a copy: any size costs nothing). False
// when it cannot be kept; the file is then left alone, and the save fails.
bool keepForeignFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size == off_t(kSettingsBytes))
    return true;
  // A folder of the run's own holds only a copy of the settings, gone at its end.
  if (!replacingDurably()) return true;
  std::string backup;
  Failure failure;
  bool kept = keepBackup(path, Backup::Link, backup, failure);
  struct stat at;
  // A file system without hard links: the file itself is moved (a link's target cannot be).
  if (!kept && failure.error != EEXIST && lstat(path, &at) == 0 && !S_ISLNK(at.st_mode))
    kept = keepBackup(path, Backup::Move, backup, failure);
  if (kept) {
    say(heldBytes(path, st.st_size) + ": it is kept as " + backup + ", and the settings are saved in its place");
    return true;
  }
  leftAlone = path;
  saveFailed = unsavedToldThisRun = true;
  say(heldBytes(path, st.st_size) + ", and cannot be kept as " + backup + ": " + failure.reason +
      "; leaving it as it is, so the settings will not be saved");
  return false;
}

// Opens the settings file for reading, looking a second time when it is
// missing: another instance may have moved it from the older folder to the
// new one meanwhile, and the path then leads there.
int openSettings(SettingsPath& path, Failure& failure) {
  int fd = openRegularFile(path, failure);
  if (fd >= 0 || !isMissing(path)) return fd;
  SettingsPath again;
  if (!settingsPath(again) || std::strcmp(again, path) == 0) return -1;
  std::memcpy(path, again, sizeof path);
  return openRegularFile(path, failure);
}

// Only a damaged file holds an echo longer than the overlay can set. It is
// limited before it is stored, so the audio thread never sees it. A short
// file restores the values it holds whole; the rest keep theirs.
void storeSettings(const unsigned char* stored, size_t got) {
  unsigned char bytes[kSettingsBytes];
  std::memcpy(bytes, stored, std::min(got, sizeof bytes));
  const size_t delayRateAt = storedOffsetOf(&delayRate);
  if (got >= delayRateAt + kStoredWordBytes) {
    int32_t rate = std::clamp<int32_t>(int32_t(le32(bytes + delayRateAt)), 0, kMaxDelayRate);
    for (size_t i = 0; i < kStoredWordBytes; ++i) bytes[delayRateAt + i] = uint8_t(uint32_t(rate) >> (8 * i));
  }
  size_t at = 0;
  eachStored([&](auto& word, auto fallback) {
    if (at + kStoredWordBytes <= got) word = fromBits(le32(bytes + at), fallback);
    at += kStoredWordBytes;
  });
}

}  // namespace

void storedSettings(unsigned char (&bytes)[kSettingsBytes]) {
  size_t at = 0;
  eachStored([&](const auto& word, auto) {
    uint32_t b = bitsOf(word);
    for (size_t i = 0; i < kStoredWordBytes; ++i) bytes[at++] = uint8_t(b >> (8 * i));
  });
}

void loadVoice(const unsigned char (&bytes)[kSettingsBytes]) {
  storeSettings(bytes, kSettingsBytes);
  placeEchoWriteIndex();
}

void placeEchoWriteIndex() { delayInput = wrapAdd(delayOutput, delayRate / 2); }

// Replaced in one step (see AtomicFile.h): a save cut short by a kill, a crash
// or a full disk, or racing another instance's, leaves a whole file in place.
void saveMemory() {
  unsigned char bytes[kSettingsBytes];
  storedSettings(bytes);
  SettingsPath path;
  if (!settingsPath(path)) return tellUnsaved(ENAMETOOLONG);
  if (path == leftAlone) return;
  const bool unchanged = path == lastOnDisk.path && std::memcmp(bytes, lastOnDisk.bytes, sizeof bytes) == 0;
  if (unchanged && !isMissing(path)) {
    saveFailed = false;  // the values this run last saved: nothing of it is lost
    return;
  }
  Failure failure;
  bool saved = makeFolder(documentsDirectory(), failure);
  if (saved && !keepForeignFile(path)) return;
  if (saved) saved = replaceFile(path, bytes, sizeof bytes, failure);
  if (!saved) return tellUnsaved(failure.error);
  saveFailed = false;
  lastOnDisk.path = path;
  std::memcpy(lastOnDisk.bytes, bytes, sizeof bytes);
}

bool lastSaveFailed() { return saveFailed; }

void loadMemory() {
  SettingsPath path;
  if (!settingsPath(path)) return;
  Failure failure;
  int fd = openSettings(path, failure);
  if (fd < 0) {
    // A dotfile manager's link before its first save leads to a file not made yet: it is made there.
    if (isMissing(path) || leadsToNewFile(path)) return saveMemory();
    leftAlone = path;
    say(std::string("cannot read the settings file ") + path + ": " + failure.reason +
        "; playing with the values it has, and leaving the file as it is");
    return;
  }
  unsigned char bytes[kSettingsBytes];
  const FileStart read = readFileStart(fd, bytes, sizeof bytes);
  const bool whole = read.got == kSettingsBytes && !read.longer;
  lastOnDisk.path = whole ? path : "";
  if (whole) std::memcpy(lastOnDisk.bytes, bytes, kSettingsBytes);
  storeSettings(bytes, read.got);
}
