// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The headless run: a script played on the virtual clock through the offline
// device, with a display that has no screen (and no GL at all when the script
// takes no screenshot).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ApplicationRun.h"
#include "AudioOffline.h"
#include "Display.h"
#include "Folders.h"
#include "HeadlessRunner.h"
#include "NSLog.h"
#include "RegularFile.h"
#include "RunOutputs.h"
#include "Script.h"
#include "TakeLink.h"
#include "UIApplication.h"

namespace {

// A script is a regular file, or standard input when named "-". It is
// refused beyond kMaxScriptBytes, and reading it stops at a quit signal.
bool readScriptText(const std::string& path, std::string& text, Failure& failure) {
  if (path == "-") return readAll(STDIN_FILENO, kMaxScriptBytes, text, failure, &quitSignal);
  int fd = openRegularFile(path, failure);
  if (fd < 0) return false;
  bool read = readAll(fd, kMaxScriptBytes, text, failure, &quitSignal);
  ::close(fd);
  return read;
}

// Only a screenshot looks at the pictures; without one the run needs no GL.
bool takesScreenshots(const Script& script) {
  return std::any_of(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& c) { return c.action == ScriptAction::Screenshot; });
}

// The first screenshot that would land among the instrument's own files
// (Zindle.app or a folder in it), whatever links lead there; nullptr: none.
const ScriptCommand* shotIntoResources(const Script& script, const std::string& shots) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path resources = fs::weakly_canonical(homeDirectory() + "/Zindle.app", error);
  if (error) return nullptr;
  for (const ScriptCommand& c : script.commands) {
    if (c.action != ScriptAction::Screenshot) continue;
    const fs::path folder = fs::weakly_canonical(fs::path(shots) / script.file(c), error).parent_path();
    if (error) continue;
    auto [inside, rest] = std::mismatch(resources.begin(), resources.end(), folder.begin(), folder.end());
    if (inside == resources.end()) return &c;
  }
  return nullptr;
}

class HeadlessRun : public ApplicationRun {
 public:
  HeadlessRun(const CommandLine& line, const KeptFiles& kept, size_t voiceBytes)
      : line_(line), kept_(kept), voiceBytes_(voiceBytes) {}

  int open() override {
    std::string text, reason;
    if (!line_.takeLink.empty()) {
      if (!readTakeLink(line_.takeLink, text, reason)) {
        say("--take-link: " + reason);
        return kExitBadInput;
      }
    } else if (Failure failure; !readScriptText(line_.headless, text, failure)) {
      if (quitSignal) {
        say("stopped by a signal while reading the script " + scriptName());
        return kExitSignalled + quitSignal;
      }
      say("cannot read the script " + scriptName() + ": " + failure.reason);
      return kExitBadInput;
    }
    ScriptResult parsed = parseScript(text, voiceBytes_);
    if (!parsed.ok()) {
      say(scriptName() + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error);
      return kExitBadInput;
    }
    script_ = std::move(parsed.script);
    if (script_.cut)
      say(scriptName() + ": cut after line " + std::to_string(script_.cutAfterLine) +
          " (no 'end T', as a take a kill cut short leaves it): playing to " + std::to_string(script_.endNs / 1000000) +
          " ms, a second past its last command");
    struct stat st;
    if (!line_.shots.empty() && (stat(line_.shots.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      say("--shots " + line_.shots + ": it is not a folder");
      return kExitBadInput;
    }
    if (const ScriptCommand* shot = shotIntoResources(script_, shotsFolder())) {
      say(scriptName() + ":" + std::to_string(shot->line) + ": the screenshot " + script_.file(*shot) +
          " would go among the instrument's own files in " + homeDirectory() +
          "/Zindle.app: give --shots another folder");
      return kExitBadInput;
    }
    if (std::string refused = refusedScreenshot(); !refused.empty()) {
      say(refused);
      return kExitBadInput;
    }
    if (writesNothing())
      say("nothing will be written: no --record, no screenshot in the script, and settings are kept only with "
          "--documents DIR");
    if (!takesScreenshots(script_)) {
      openPicturelessDisplay();
    } else if (!openHeadlessDisplay(reason)) {
      say("no headless display: " + reason);
      return kExitFailed;
    }
    return 0;
  }

  AudioDevice* device() override { return &device_; }
  // --latency, else the script's word: a take says what it was played with.
  AudioLatency latency() const override {
    return line_.latency.value_or(script_.lowLatency ? AudioLatency::Low : AudioLatency::Normal);
  }

  int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take, MIDIFileRecorder* midi) override {
    HeadlessRunner runner(application, device_, recorder);
    runner.setTake(take);
    runner.setMIDIFile(midi);
    runner.setStartingAids(startingAids(line_, PlayingAids{}));  // never the window's
    runner.setStopFlag(&quitSignal);
    runner.setScriptName(scriptName());
    runner.setShotsFolder(shotsFolder());
    const bool good = runner.run(script_);
    // Cut short: the recording is valid, but the render is not finished.
    if (runner.stopped() && !runner.recordingEnded()) return kExitSignalled + quitSignal;
    return good ? 0 : kExitFailed;
  }

  void close() override { closeDisplay(); }

 private:
  std::string scriptName() const {
    if (!line_.takeLink.empty()) return "the take link";
    return line_.headless == "-" ? "standard input" : line_.headless;
  }
  std::string shotsFolder() const { return line_.shots.empty() ? "." : line_.shots; }

  // The first screenshot that could not replace what is at its name (a
  // link, a FIFO, a folder; a folder on its way that is not one), or that
  // would replace a file the run reads: why, or empty.
  std::string refusedScreenshot() const {
    for (const ScriptCommand& c : script_.commands) {
      if (c.action != ScriptAction::Screenshot) continue;
      const std::string at = scriptName() + ":" + std::to_string(c.line) + ": the screenshot ";
      Failure failure;
      if (!mayReplace(shotsFolder(), script_.file(c), failure)) return at + failure.reason;
      if (std::string file = protectedFileAt(shotsFolder() + "/" + script_.file(c), kept_); !file.empty())
        return at + script_.file(c) + ": that is " + file + "; write to another file";
    }
    return "";
  }

  bool writesNothing() const {
    return line_.record.empty() && line_.recordScript.empty() && line_.recordMidi.empty() && line_.documents.empty() &&
           !takesScreenshots(script_);
  }

  const CommandLine& line_;
  const KeptFiles& kept_;
  size_t voiceBytes_;
  Script script_;
  OfflineAudioDevice device_;
};

}  // namespace

std::unique_ptr<ApplicationRun> makeHeadlessRun(const CommandLine& line, const KeptFiles& kept, size_t voiceBytes) {
  return std::make_unique<HeadlessRun>(line, kept, voiceBytes);
}
