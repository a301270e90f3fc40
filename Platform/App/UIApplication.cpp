#include "UIApplication.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ApplicationRun.h"
#include "AudioQueue.h"
#include "AudioRecorder.h"
#include "CommandLine.h"
#include "Folders.h"
#include "Take.h"

// ---- The application object ------------------------------------------------

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() { unloadMainInterface(); }

bool UIApplication::loadMainInterface(std::string& reason) { return UIApplicationLoadMainInterface(interface_, reason); }

void UIApplication::unloadMainInterface() {
  interface_ = UIMainInterface{};
  active_ = false;
}

void UIApplication::didFinishLaunching() { delegate()->applicationDidFinishLaunching(this); }

void UIApplication::didBecomeActive() {
  active_ = true;
  delegate()->applicationDidBecomeActive(this);
}

void UIApplication::willResignActive() {
  active_ = false;
  delegate()->applicationWillResignActive(this);
}

void UIApplication::didReceiveMemoryWarning() { delegate()->applicationDidReceiveMemoryWarning(this); }

void UIApplication::didLoseFocus() { delegate()->applicationDidLoseFocus(this); }

void UIApplication::willTerminate() {
  active_ = false;
  delegate()->applicationWillTerminate(this);
}

void UIApplication::didReceiveMIDI(const MIDIMessage& message) {
  delegate()->applicationDidReceiveMIDI(this, message);
}

// ---- Start-up -----------------------------------------------------------------

void launchApplication(UIApplication& application, TakeRecorder* take) {
  application.didFinishLaunching();
  std::string reason;
  if (take && !take->keepStartingSettings(settingsFilePath(), reason)) say(reason);
  application.didBecomeActive();
}

std::string scriptTouch(UITouchPhase phase, CGPoint point) {
  const char* verb = phase == UITouchPhase::Began ? "down" : phase == UITouchPhase::Moved ? "move" : "up";
  char text[64];
  std::snprintf(text, sizeof text, "%s %.9g %.9g", verb, double(point.x), double(point.y));
  return text;
}

volatile std::sig_atomic_t quitSignal = 0;

void say(const std::string& line) { std::fprintf(stderr, "zindle: %s\n", line.c_str()); }

namespace {

// The settings file's path, "<dir>/data", is formed in 256 bytes.
constexpr size_t kMaxDocumentsPath = 250;

void onQuitSignal(int signal) { quitSignal = signal; }

void installQuitSignals() {
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal it ran in went away
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders given on the command line must be usable; the defaults only warn.
bool chooseFolders(const CommandLine& line) {
  if (!line.resources.empty()) {
    if (!isDirectory(line.resources + "/Zindle.app")) {
      say("--resources " + line.resources + ": there is no Zindle.app folder in it");
      return false;
    }
    setHomeDirectory(line.resources);
  } else if (!isDirectory(homeDirectory() + "/Zindle.app")) {
    say("no Zindle.app folder found (looked in " + homeDirectory() +
        "); running without sounds and pictures: use --resources DIR");
  }
  if (!line.documents.empty()) {
    if (line.documents.size() > kMaxDocumentsPath) {
      say("--documents: the folder's path is longer than 250 bytes");
      return false;
    }
    setDocumentsDirectory(line.documents);
    if (!isDirectory(documentsDirectory())) {
      struct stat st;
      bool exists = stat(line.documents.c_str(), &st) == 0;
      say("--documents " + line.documents + (exists ? ": it is not a folder" : ": cannot make that folder"));
      return false;
    }
  } else if (documentsDirectory().size() > kMaxDocumentsPath) {
    say("the settings folder's path is longer than 250 bytes; settings will not be kept: use --documents DIR");
  }
  return true;
}

// --settings FILE: the run keeps its settings in a folder of its own that
// starts with a copy of FILE and goes at the end, so nothing is written back.
class ScratchSettings {
 public:
  ScratchSettings() = default;
  ScratchSettings(const ScratchSettings&) = delete;
  ScratchSettings& operator=(const ScratchSettings&) = delete;
  ~ScratchSettings() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  bool make(const CommandLine& line) {
    if (line.settings.empty()) return true;
    if (!line.documents.empty()) {
      say("--settings and --documents cannot go together: --settings writes nothing back");
      return false;
    }
    struct stat st;
    if (stat(line.settings.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      say("--settings " + line.settings + ": not a settings file");
      return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zindle-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      say("--settings: cannot make a folder for the run: " + std::string(std::strerror(errno)));
      return false;
    }
    dir_ = pattern;
    std::error_code error;
    std::filesystem::copy_file(line.settings, dir_ + "/" + kSettingsFileName, error);
    if (error) {
      say("--settings " + line.settings + ": " + error.message());
      return false;
    }
    setDocumentsDirectory(dir_);
    return true;
  }

 private:
  std::string dir_;
};

bool openRecording(const CommandLine& line, AudioRecorder& recorder) {
  if (line.record.empty()) return true;
  if (!recorder.open(line.record)) {
    say(recorder.error());
    return false;
  }
  return true;
}

bool openTake(const CommandLine& line, TakeRecorder& take) {
  std::string reason;
  if (line.recordScript.empty() || take.open(line.recordScript, reason)) return true;
  say(reason);
  return false;
}

bool closeRecording(AudioRecorder& recorder) {
  if (!recorder.isOpen()) return true;
  if (recorder.close()) return true;
  say(recorder.error());
  return false;
}

// --help and --version: a text on stdout; a failed write (a full disk, a
// closed pipe) is an error like any other.
int printOrFail(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    say(std::string("cannot write to standard output: ") + std::strerror(errno));
    return kExitFailed;
  }
  return 0;
}

// The start-up both runs share, in order: what the run opens, the sound
// device, the main interface, the recording; then the run itself; then all
// of it closed again in reverse.
int runApplication(const CommandLine& line, ApplicationRun& run) {
  if (int status = run.open()) return status;
  AudioSetDevice(run.device());
  int status = 0;
  {
    UIApplication application;
    AudioRecorder recorder;
    TakeRecorder take;
    std::string reason;
    if (!application.loadMainInterface(reason)) {
      say(reason);
      status = kExitFailed;
    } else if (!openRecording(line, recorder) || !openTake(line, take)) {
      status = kExitBadInput;
    } else {
      status = run.play(application, recorder.isOpen() ? &recorder : nullptr, take.isOpen() ? &take : nullptr);
      if (!take.error().empty()) say(take.error());
      if (!closeRecording(recorder)) status = kExitFailed;
    }
  }
  AudioSetDevice(nullptr);
  run.close();
  return status;
}

}  // namespace

// ---- Entry ------------------------------------------------------------------------

int UIApplicationMain(int argc, char* argv[], const char*, const char*) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(argc, argv, line, error)) {
    say(error);
    return kExitBadInput;
  }
  if (line.help) return printOrFail(usageText());
  if (line.version) return printOrFail(versionText());
  ScratchSettings scratch;
  if (!chooseFolders(line) || !scratch.make(line)) return kExitBadInput;
  installQuitSignals();
  std::unique_ptr<ApplicationRun> run = line.headless.empty() ? makeWindowRun(line) : makeHeadlessRun(line);
  return runApplication(line, *run);
}
