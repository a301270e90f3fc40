// The headless run: a script played on the virtual clock through the offline
// device, with a display that has no screen.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ApplicationRun.h"
#include "AudioOffline.h"
#include "Display.h"
#include "HeadlessRunner.h"
#include "Script.h"
#include "UIApplication.h"

namespace {

constexpr int kExitNoDisplay = 1;

bool readWhole(const std::string& path, std::string& text, std::string& reason) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    reason = "it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    reason = "read error";
    return false;
  }
  text = all.str();
  return true;
}

class HeadlessRun : public ApplicationRun {
 public:
  explicit HeadlessRun(const CommandLine& line) : line_(line) {}

  int open() override {
    std::string text, reason;
    if (!readWhole(line_.headless, text, reason)) {
      say("cannot read the script " + line_.headless + ": " + reason);
      return kExitBadInput;
    }
    ScriptResult parsed = parseScript(text);
    if (!parsed.ok()) {
      say(line_.headless + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error);
      return kExitBadInput;
    }
    script_ = std::move(parsed.script);
    if (writesNothing())
      say("nothing will be written: no --record, no screenshot in the script, and settings are kept only with "
          "--documents DIR");
    if (!openHeadlessDisplay(reason)) {
      say("no headless display: " + reason);
      return kExitNoDisplay;
    }
    return 0;
  }

  AudioDevice* device() override { return &device_; }

  int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take) override {
    HeadlessRunner runner(application, device_, recorder);
    runner.setTake(take);
    runner.setStopFlag(&quitSignal);
    runner.setScriptName(line_.headless);
    return runner.run(script_) ? 0 : kExitFailed;
  }

  void close() override { closeDisplay(); }

 private:
  bool writesNothing() const {
    if (!line_.record.empty() || !line_.recordScript.empty() || !line_.documents.empty()) return false;
    for (const ScriptCommand& c : script_.commands)
      if (c.action == ScriptAction::Screenshot) return false;
    return true;
  }

  const CommandLine& line_;
  Script script_;
  OfflineAudioDevice device_;
};

}  // namespace

std::unique_ptr<ApplicationRun> makeHeadlessRun(const CommandLine& line) {
  return std::make_unique<HeadlessRun>(line);
}
