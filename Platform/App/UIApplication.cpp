#include "UIApplication.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ApplicationRun.h"
#include "AudioQueue.h"
#include "AudioRecorder.h"
#include "CommandLine.h"
#include "Folders.h"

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

void UIApplication::willTerminate() {
  active_ = false;
  delegate()->applicationWillTerminate(this);
}

// ---- Start-up -----------------------------------------------------------------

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

bool openRecording(const CommandLine& line, AudioRecorder& recorder) {
  if (line.record.empty()) return true;
  if (!recorder.open(line.record)) {
    say(recorder.error());
    return false;
  }
  return true;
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
    std::string reason;
    if (!application.loadMainInterface(reason)) {
      say(reason);
      status = kExitFailed;
    } else if (!openRecording(line, recorder)) {
      status = kExitBadInput;
    } else {
      status = run.play(application, recorder.isOpen() ? &recorder : nullptr);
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
  if (!chooseFolders(line)) return kExitBadInput;
  installQuitSignals();
  std::unique_ptr<ApplicationRun> run = line.headless.empty() ? makeWindowRun(line) : makeHeadlessRun(line);
  return runApplication(line, *run);
}
