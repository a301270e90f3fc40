// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "RunOutputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "ApplicationRun.h"
#include "AudioRecorder.h"
#include "Folders.h"
#include "MIDIFile.h"
#include "NSLog.h"
#include "Take.h"

namespace {

// Where a path leads, through the links at its end too when what they name
// does not exist yet (weakly_canonical leaves a dangling link as it is).
std::filesystem::path leadsTo(const std::string& path, std::error_code& error) {
  namespace fs = std::filesystem;
  constexpr int kMostLinks = 40;  // the system's own limit on a path's links
  fs::path at = path;
  for (int i = 0; i < kMostLinks && fs::is_symlink(at, error); ++i) {
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return fs::weakly_canonical(at, error);
}

// The one file, by device and inode, whatever path or link leads to it; or
// for one that does not exist yet (reached through a dangling link) the
// same canonical path.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const std::filesystem::path ca = leadsTo(a, ea), cb = leadsTo(b, eb);
  return !ea && !eb && ca == cb;
}

struct Output {
  std::string option, path;
};

std::vector<Output> outputsOf(const CommandLine& line) {
  std::vector<Output> outputs;
  if (!line.record.empty()) outputs.push_back({"--record", line.record});
  if (!line.recordScript.empty()) {
    outputs.push_back({"--record-script", line.recordScript});
    outputs.push_back({"--record-script", line.recordScript + ".data"});
  }
  if (!line.recordMidi.empty()) outputs.push_back({"--record-midi", line.recordMidi});
  return outputs;
}

// Each output writes only a file it may replace, and a file of its own.
// Empty, or why not.
std::string refusedOutput(const std::vector<Output>& outputs, const KeptFiles& kept) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output& o = outputs[i];
    if (std::string file = protectedFileAt(o.path, kept); !file.empty())
      return o.option + " " + o.path + ": that is " + file + "; write to another file";
    for (size_t j = 0; j < i; ++j)
      if (sameFile(o.path, outputs[j].path))
        return o.option + " " + o.path + ": that is the file " + outputs[j].option + " writes; give each its own";
  }
  return "";
}

}  // namespace

std::string protectedFileAt(const std::string& target, const KeptFiles& kept) {
  if (!kept.settings.empty() && sameFile(target, kept.settings)) return "the settings file " + kept.settings;
  if (!kept.source.empty() && sameFile(target, kept.source))
    return "the settings file " + kept.source + " it starts from";
  if (!kept.script.empty() && sameFile(target, kept.script)) return "the script " + kept.script + " it plays";
  for (const std::string& tuning : {kept.tuningScl, kept.tuningKbm})
    if (!tuning.empty() && sameFile(target, tuning)) return "the tuning file " + tuning + " it plays in";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(homeDirectory() + "/Zindle.app", ignored))
    if (sameFile(target, entry.path())) return "the instrument's own " + entry.path().string();
  return "";
}

RunOutputs::MadeFolders::~MadeFolders() {
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) rmdir(path->c_str());
}

bool RunOutputs::makeFolder(const std::string& dir, Failure& failure) {
  auto isFolder = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  };
  std::vector<std::string> missing;
  for (size_t end = 1; end <= dir.size(); ++end)
    if ((end == dir.size() || dir[end] == '/') && !isFolder(dir.substr(0, end))) missing.push_back(dir.substr(0, end));
  const bool made = ::makeFolder(dir, failure);
  for (const std::string& folder : missing)
    if (isFolder(folder)) folders_.paths.push_back(folder);
  return made;
}

int RunOutputs::open(const CommandLine& line, const KeptFiles& kept) {
  if (std::string refused = refusedOutput(outputsOf(line), kept); !refused.empty()) {
    say(refused);
    return kExitBadInput;
  }
  Failure failure;
  record_ = line.record;
  if (!record_.empty() && !recording_.open(record_, true, failure)) {
    say("cannot record to " + record_ + ": " + failure.reason);
    return kExitBadInput;
  }
  midi_ = line.recordMidi;
  if (!midi_.empty() && !midiFile_.open(midi_, true, failure)) {
    say("cannot write the MIDI file " + midi_ + ": " + failure.reason);
    return kExitBadInput;
  }
  take_ = line.recordScript;
  if (take_.empty()) return 0;
  if (!takeFile_.open(take_, true, failure)) {
    say("cannot write the take to " + take_ + ": " + failure.reason);
    return kExitBadInput;
  }
  // The user named the take, not its .data: that is never written elsewhere.
  if (!takeData_.open(take_ + ".data", false, failure)) {
    say("cannot keep the take's starting settings in " + take_ + ".data: " + failure.reason);
    return kExitBadInput;
  }
  return 0;
}

// A file made that takes not even its header (a full disk) is a failure.
int RunOutputs::begin(AudioRecorder& recorder, TakeRecorder& take, MIDIFileRecorder& midi) {
  folders_.paths.clear();
  Failure failure;
  if (recording_.isOpen()) {
    const int fd = recording_.begin(failure);
    if (fd < 0 || !recorder.open(fd, record_)) {
      say(fd < 0 ? "cannot record to " + record_ + ": " + failure.reason : recorder.error());
      return kExitFailed;
    }
  }
  if (midiFile_.isOpen()) {
    const int fd = midiFile_.begin(failure);
    if (fd < 0 || !midi.open(fd, midi_)) {
      say(fd < 0 ? "cannot write the MIDI file " + midi_ + ": " + failure.reason : midi.error());
      return kExitFailed;
    }
  }
  if (takeFile_.isOpen()) {
    const int fd = takeFile_.begin(failure), dataFd = fd < 0 ? -1 : takeData_.begin(failure);
    if (dataFd < 0) {
      if (fd >= 0) close(fd);
      say("cannot write the take to " + take_ + ": " + failure.reason);
      return kExitFailed;
    }
    take.open(fd, dataFd, take_);
  }
  return 0;
}

namespace {

// Cut at the recording's end, when there is one, which a replayed take's
// recording shares.
bool closeMIDIFile(MIDIFileRecorder& midi, const AudioRecorder& recorder) {
  if (!midi.isOpen()) return true;
  if (midi.close(recorder.isOpen() ? int64_t(recorder.framesTaken()) : -1)) return true;
  say(midi.error());
  return false;
}

bool closeRecording(AudioRecorder& recorder) {
  if (!recorder.isOpen()) return true;
  if (recorder.close()) return true;
  say(recorder.error());
  return false;
}

}  // namespace

bool closeRecorders(MIDIFileRecorder& midi, AudioRecorder& recorder) {
  const bool midiClosed = closeMIDIFile(midi, recorder);
  return closeRecording(recorder) && midiClosed;
}
