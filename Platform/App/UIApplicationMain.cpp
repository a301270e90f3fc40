// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// UIApplicationMain: the process from its command line to its exit status,
// what it prints on stdout (printOrFail), and the signals that end a run.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ApplicationRun.h"
#include "AudioQueue.h"
#include "AudioRecorder.h"
#include "CommandLine.h"
#include "Folders.h"
#include "MIDIFile.h"
#include "NSLog.h"
#include "QuotedWord.h"
#include "RunFiles.h"
#include "RunOutputs.h"
#include "Take.h"
#include "UIApplication.h"

volatile std::sig_atomic_t quitSignal = 0;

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
      if (!closeRecorders(midi, recorder)) status = kExitFailed;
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
  if (int status = scratch.make(line, mainInterface.voiceBytes)) return status;
  installQuitSignals();
  std::unique_ptr<ApplicationRun> run =
      line.headless.empty() ? makeWindowRun(line) : makeHeadlessRun(line, kept, mainInterface.voiceBytes);
  return runApplication(line, mainInterface, kept, *run, outputs);
}
