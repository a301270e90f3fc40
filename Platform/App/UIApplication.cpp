// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "UIApplication.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ApplicationRun.h"
#include "AtomicFile.h"
#include "AudioQueue.h"
#include "AudioRecorder.h"
#include "CommandLine.h"
#include "Folders.h"
#include "MIDIFile.h"
#include "QuotedWord.h"
#include "RegularFile.h"
#include "RunFolder.h"
#include "RunOutputs.h"
#include "Script.h"
#include "Take.h"

// ---- The application object ------------------------------------------------

UIApplication::UIApplication(const UIMainInterfaceFile& file) : file_(file) {}
UIApplication::~UIApplication() { unloadMainInterface(); }

bool UIApplication::loadMainInterface(std::string& reason) { return file_.load(interface_, reason); }

void UIApplication::unloadMainInterface() {
  interface_ = UIMainInterface{};
  active_ = false;
  aids_ = PlayingAids{};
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

void UIApplication::didReceiveMIDI(const MIDIMessage& message) { delegate()->applicationDidReceiveMIDI(this, message); }

void UIApplication::didChangePlayingAids(const PlayingAids& aids) {
  aids_ = aids;
  delegate()->applicationDidChangePlayingAids(this, aids);
}

// ---- Start-up -----------------------------------------------------------------

void launchApplication(UIApplication& application, TakeRecorder* take, const PlayingAids& aids) {
  application.didFinishLaunching();
  std::string reason;
  if (take && !take->keepStartingSettings(settingsFilePath(), reason)) say(reason);
  application.didChangePlayingAids(aids);
  if (take) take->keepStartingAids(aids);
  // A voice the launch chose (--voice) is not yet in the settings file the
  // take starts from: the take loads it first, as the launch did.
  if (take && !application.launchOptions().voice.empty())
    take->apply([&] { return voiceScriptWords(application.voice()); }, [] { return true; });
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

// A failed write (a full disk, a closed pipe) is an error like any other.
int printOrFail(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    say(std::string("cannot write to standard output: ") + std::strerror(errno));
    return kExitFailed;
  }
  return 0;
}

namespace {

void onQuitSignal(int signal) { quitSignal = signal; }

// A signal ignored at the start stays ignored: nohup ignores SIGHUP, a
// shell's background job SIGINT, so that the run outlives them.
void installQuitSignals() {
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // SIGHUP: the terminal it ran in went away.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every place the resources were looked for, for the message when none holds them.
std::string placesLooked() {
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
  size_t longest = app.size();
  for (const auto& entry : std::filesystem::directory_iterator(app, error))
    longest = std::max(longest, app.size() + 1 + entry.path().filename().string().size());
  return longest < PATH_MAX && error != std::errc::filename_too_long;
}

// Folders given on the command line must be usable, and the resources must
// be somewhere. 0, or the exit status (having said why).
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
    if (int error = outputs.makeFolder(line.documents); error != 0 || !isDirectory(line.documents)) {
      struct stat st;
      bool exists = stat(line.documents.c_str(), &st) == 0;
      say("--documents " + line.documents +
          (exists ? ": it is not a folder" : ": cannot make that folder: " + std::string(std::strerror(error))));
      return kExitBadInput;
    }
  } else if (documentsDirectory().empty()) {
    say("no home folder (HOME is unset or not an absolute path, and the password database has none); settings "
        "will not be saved: use --documents DIR");
  } else if (documentsDirectory().size() > kMaxDocumentsPath) {
    say("the settings folder's path is longer than " + std::to_string(kMaxDocumentsPath) +
        " bytes; settings will not be kept: use --documents DIR");
  }
  return 0;
}

// --settings FILE, or a headless run without --documents: the run keeps its
// settings in a folder of its own that starts with a copy of FILE, or of the
// user's own settings file (none: the defaults), and goes at the end, so
// nothing is written back.
class ScratchSettings {
 public:
  // 0, or the exit status (having said why).
  int make(const CommandLine& line) {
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
      from = settingsFilePath();  // read, never written
    }
    std::string bytes, reason;
    if (!from.empty() && !readSettings(from, bytes, reason)) {
      say("cannot read the settings " + from + ": " + reason);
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

 private:
  // The first kSettingsBytes of the file (a longer one's rest is never read).
  static bool readSettings(const std::string& path, std::string& bytes, std::string& reason) {
    bytes.resize(kSettingsBytes);
    FileStart read = readFileStart(path, bytes.data(), bytes.size());
    bytes.resize(read.got);
    reason = read.reason;
    return reason.empty();
  }

  bool writeSettings(const std::string& bytes, std::string& reason) const {
    const std::string path = folder_.path() + "/" + kSettingsFileName;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : writeAll(fd, bytes.data(), bytes.size());
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    if (error != 0) reason = std::strerror(error);
    return error == 0;
  }

  RunFolder folder_;
};

// --list-voices prints the voices' names; --voice NAME must name one. 0, or
// the exit status (having said why).
int lookAtVoices(const CommandLine& line, const UIMainInterfaceFile& file, bool& listed) {
  listed = line.listVoices;
  if (!line.listVoices && line.voice.empty()) return 0;
  const std::vector<std::string> names = file.voiceNames();
  if (line.listVoices) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return printOrFail(text);
  }
  if (std::find(names.begin(), names.end(), line.voice) != names.end()) return 0;
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "'" : ", '") + name + "'";
  say("--voice " + quotedWord(line.voice) + ": there is no such voice; the voices are " + (all.empty() ? "none" : all));
  return kExitBadInput;
}

// --default-settings: the settings file there is moved aside, so that the
// launch finds none and saves the defaults in its place. It becomes
// data.bak, or data.bak.2, data.bak.3 ... when earlier ones are there: a
// backup is never replaced, whose voice may be the one to go back to.
bool setAsideSettings() {
  const std::string path = settingsFilePath();
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return true;
  std::string backup;
  const int error = keepBackup(path, Backup::Move, backup);
  if (error == 0) {
    say("--default-settings: the old settings are kept as " + backup);
    return true;
  }
  say("--default-settings: cannot keep the old settings as " + backup + ": " + std::strerror(error));
  return false;
}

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

// The start-up both runs share, in order: the outputs, what the run opens,
// the sound device, the main interface, the old settings set aside; then the
// outputs cut and the run itself; then all of it closed again in reverse. A
// run that ends before the outputs are cut leaves every file it names as it
// was, and removes those it made.
int runApplication(const CommandLine& line, const UIMainInterfaceFile& file, const KeptFiles& kept, ApplicationRun& run,
                   RunOutputs& outputs) {
  // Opened first, so that a FIFO or a refused file is said before anything
  // else starts, but cut only once the run begins.
  if (int status = outputs.open(line, kept)) return status;
  if (int status = run.open()) return status;
  AudioSetDevice(run.device());
  AudioSetLatency(run.latency());
  int status = 0;
  {
    UIApplication application(file);
    // A run that writes no settings back writes no voices either.
    application.setLaunchOptions({line.voice,
                                  line.settings.empty() && (line.headless.empty() || !line.documents.empty()),
                                  run.watched(), run.wordsInPicture()});
    AudioRecorder recorder;
    TakeRecorder take;
    MIDIFileRecorder midi;
    std::string reason;
    if (!application.loadMainInterface(reason)) {
      say(reason);
      status = kExitFailed;
    } else if (line.defaultSettings && !setAsideSettings()) {
      status = kExitFailed;
    } else if (int begun = outputs.begin(recorder, take, midi)) {
      status = begun;
    } else {
      application.midiOut().mode = line.midiOutMode == "plain" ? MIDIOutMode::Plain : MIDIOutMode::MPE;
      if (midi.isOpen()) application.midiOut().add(midi.queue());
      status = run.play(application, recorder.isOpen() ? &recorder : nullptr, take.isOpen() ? &take : nullptr,
                        midi.isOpen() ? &midi : nullptr);
      if (!take.error().empty()) say(take.error());
      if (uint64_t approximate = take.approximateEvents())
        say("the take " + line.recordScript + " has " + std::to_string(approximate) +
            (approximate == 1 ? " event" : " events") +
            " marked approximate (applied while the audio thread rendered): its replay may differ from the live run");
      if (take.failed() && status == 0) status = kExitFailed;
      // The last save of the settings failed (said when it did): the run's changes are lost.
      if (application.lostChanges() && status == 0) status = kExitFailed;
      if (!closeMIDIFile(midi, recorder)) status = kExitFailed;
      if (!closeRecording(recorder)) status = kExitFailed;
    }
  }
  AudioSetDevice(nullptr);
  AudioSetLatency(AudioLatency::Normal);
  run.close();
  return status;
}

}  // namespace

// ---- Entry ------------------------------------------------------------------------

int UIApplicationMain(int argc, char* argv[], const char*, const char*, const UIMainInterfaceFile& mainInterface) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(argc, argv, line, error)) {
    say(error);
    return kExitBadInput;
  }
  if (line.help) return printOrFail(usageText());
  if (line.version) return printOrFail(versionText());
  if (line.listDevices) return listSoundOutputs(line);
  if (!readTuningFiles(line, error)) {
    say(error);
    return kExitBadInput;
  }
  RunOutputs outputs;
  if (int status = chooseFolders(line, outputs)) return status;
  const KeptFiles kept{settingsFilePath(), line.settings, line.headless == "-" ? "" : line.headless, line.tuningScl,
                       line.tuningKbm};
  bool listed = false;
  if (int status = lookAtVoices(line, mainInterface, listed); status || listed) return status;
  ScratchSettings scratch;
  if (int status = scratch.make(line)) return status;
  installQuitSignals();
  std::unique_ptr<ApplicationRun> run = line.headless.empty() ? makeWindowRun(line) : makeHeadlessRun(line, kept);
  return runApplication(line, mainInterface, kept, *run, outputs);
}
