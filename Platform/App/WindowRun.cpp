// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The window run: the SDL window and the real sound device, MIDI in and out, the
// event loop and the redraw timers on the real clock, the computer keyboard
// (KeyTable: the note keys as MIDI notes, Ctrl+G and Ctrl+L for the playing
// aids, the voice keys, Ctrl+Q quits, F11 toggles fullscreen, Escape goes to
// the views), the title, and the window's size and playing aids kept for the
// next start.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ApplicationRun.h"
#include "AudioJack.h"
#include "AudioRecorder.h"
#include "AudioSDL.h"
#include "Display.h"
#include "EAGL.h"
#include "ExactMath.h"
#include "Folders.h"
#include "JackClient.h"
#include "KeyTable.h"
#include "MIDIFile.h"
#include "MIDIInput.h"
#include "MIDIOutput.h"
#include "NSLog.h"
#include "NSTimer.h"
#include "QuotedWord.h"
#include "SDLInput.h"
#include "Script.h"
#include "Take.h"
#include "UIApplication.h"
#include "UIWindow.h"
#include "WindowState.h"
#include "WindowTitle.h"

namespace {

// The longest the loop sleeps: timers always run, so this only bounds how
// late a signal is noticed while no timer is scheduled.
constexpr int kMaxWaitMs = 100;

// Whether a tick of `timer` would draw a frame just like the one shown.
bool drawsNothingNew(const UIFrameSource* frames, const NSTimer& timer) {
  return frames && frames->tickDrawsNothingNew(timer);
}

// While the application is not active its sound is paused, so nothing but an
// event can change a frame: a tick that would draw nothing new is no reason
// to wake. (The timer keeps its dates; the next pass fires it if it is due.)
int waitMs(NSRunLoop& loop, const UIApplication& application) {
  const UIFrameSource* frames = application.frames();
  const NSTimer* frameTimer = frames ? frames->frameTimer() : nullptr;
  const bool idle = !application.isActive() && frameTimer && drawsNothingNew(frames, *frameTimer);
  std::optional<double> next = loop.nextFireDate(idle ? frameTimer : nullptr);
  if (!next) return kMaxWaitMs;
  return std::clamp(truncSat(std::ceil((*next - loop.now()) * 1000.0)), 0, kMaxWaitMs);
}

// SDL's device buffer: as asked, else no longer than the queue's own buffers.
int deviceFrames(const CommandLine& line) {
  if (line.buffer) return line.buffer;
  return line.latency == AudioLatency::Low ? kLowLatencyDeviceFrames : kDefaultDeviceFrames;
}

// The one choice of sound device, at start-up: SDL's unless --audio jack.
std::unique_ptr<AudioOutput> makeOutput(const CommandLine& line, JackClient& jack) {
  if (line.audio != "jack") return std::make_unique<SDLAudioDevice>(line.device, deviceFrames(line));
  return std::make_unique<JackAudioDevice>(jack, !line.noConnect);
}

// Wakes the main loop from another thread (MIDI's waker, JACK's on a lost
// server) with an SDL event of `type`: any thread may push one.
std::function<void()> pushEvent(Uint32 type) {
  return [type] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  };
}

class WindowRun : public ApplicationRun {
 public:
  explicit WindowRun(const CommandLine& line) : line_(line), audio_(makeOutput(line, jack_)) {}

  int open() override {
    if (int status = checkDevice()) return status;
    // Our handlers stay: SDL's own would turn a signal into a quit event only
    // while its event loop is polled, and not before the window exists.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string reason;
    WindowRequest request{line_.scale, 0, 0};
    if (!line_.scale) readWindowSize(request.width, request.height);
    if (!openWindowDisplay(request, reason)) {
      say("cannot show the instrument: " + reason + "; to play a script without a display, use --headless SCRIPT");
      SDL_Quit();  // a failed start may still have begun what SDL starts besides
      return kExitFailed;
    }
    // Only a run a user sees moves the settings: a script run leaves them be.
    if (SettingsMove moved = moveOldSettings(); !moved.to.empty())
      say("moved the settings from " + moved.from + " to " + moved.to);
    // Without an output the device plays silently, in real time, until a
    // later start finds one.
    if (!audio_->open()) say("no sound output (" + audio_->reason() + "); running silent");
    return 0;
  }

  AudioDevice* device() override { return audio_.get(); }
  AudioLatency latency() const override { return line_.latency.value_or(AudioLatency::Normal); }
  bool watched() const override { return true; }
  bool wordsInPicture() const override { return true; }

  int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take, MIDIFileRecorder* midi) override {
    if (recorder) {
      audio_->setTap(&AudioRecorder::tap, recorder);
      recorder->startWriter();
    }
    take_ = take;
    played_ = true;
    application_ = &application;
    recorder_ = recorder;
    midiFile_ = midi;
    playing = this;
    setDisplayLostAction(&endForLostDisplay);
    openMIDIOut(application);
    launchApplication(application, take, startingAids(line_, readPlayingAids()));
    openMIDI();
    runLoop(application, recorder);
    setDisplayLostAction(nullptr);
    playing = nullptr;
    const int status = terminate(application);
    if (line_.verbose) sayDropouts();
    return status;
  }

  void close() override {
    audio_->close();
    // A run that ended at its start leaves the size kept as it was.
    int width = 0, height = 0;
    if (DisplayBackend* display = currentDisplay(); played_ && display && display->windowedSize(width, height))
      writeWindowSize(width, height);
    closeDisplay();
    SDL_Quit();  // what SDL started besides (its D-Bus connection among it)
  }

 private:
  // A --device that names no output is a refused value, said before any
  // window opens (SDL would otherwise play on, silently).
  int checkDevice() const {
    if (line_.device.empty()) return 0;
    std::vector<std::string> names;
    std::string reason;
    if (listOutputDevices(names, reason) && std::find(names.begin(), names.end(), line_.device) != names.end())
      return 0;
    say("--device " + quotedWord(line_.device) + ": no such sound output" +
        (reason.empty() ? "" : " (" + reason + ")") + "; --list-devices lists them");
    return kExitBadInput;
  }

  // The end of every run: every key let go and the playing aids kept, the
  // termination (the settings saved), then the take closed. The exit status.
  int terminate(UIApplication& application) {
    keys_.releaseAll(application);
    writePlayingAids(application.playingAids());
    midi_.close();  // no message may come in after the termination
    application.willTerminate();
    midiOut_.close();  // the queue paused: the last render has sent its messages
    // The termination paused the output, so the tap has seen its last block.
    audio_->setTap(nullptr, nullptr);
    // The device had played into the buffer after the last completion.
    const int64_t recorded = recorder_ ? int64_t(recorder_->framesTaken()) : -1;
    return take_ && !take_->finish(true, recorded) ? kExitFailed : 0;
  }

  // What the run could not play in time: the queue's pulls that found no
  // sound rendered, and on JACK the periods the server missed.
  void sayDropouts() const {
    std::string line = std::to_string(AudioQueueUnfilledPulls(AudioOutputQueue())) + " pulls the queue could not fill";
    if (line_.audio == "jack") line += ", " + std::to_string(jack_.xruns()) + " JACK xruns";
    say(line);
  }

  // The display's server went away in the middle of a window system call:
  // the run ends there as at any other quit (settings, take and recording
  // closed), with status 1, never to return into that call.
  [[noreturn]] static void endForLostDisplay() {
    WindowRun& run = *playing;
    run.terminate(*run.application_);
    if (run.take_ && !run.take_->error().empty()) say(run.take_->error());
    if (run.midiFile_ && !run.midiFile_->close(run.recorder_ ? int64_t(run.recorder_->framesTaken()) : -1))
      say(run.midiFile_->error());
    if (run.recorder_ && !run.recorder_->close()) say(run.recorder_->error());
    say("the connection to the display was lost; the instrument quits");
    std::fflush(stderr);
    _exit(kExitFailed);
  }

  // Applies what one event does to the instrument, written into the take
  // when there is one; the take's line is formed only then.
  // Whatever acts on the instrument may move or show one of its views, so
  // the window is looked at again after it.
  void act(const std::string& event, const std::function<bool()>& apply) {
    act([&] { return event; }, apply);
  }
  void act(const std::function<std::string()>& event, const std::function<bool()>& apply) {
    if (take_)
      take_->apply(event, apply);
    else
      apply();
    acted_ = true;
  }

  // Out of sight, a button held down is never seen to come up: its touch is
  // cancelled first, so the next press is a new one.
  void resign(UIApplication& application) {
    if (UIWindow* window = application.window()) {
      lostRelease_.watchIfHeld(*window);
      cancelTouch(*window);
    }
    if (application.isActive()) act("resign", [&] { return application.willResignActive(), true; });
  }

  void cancelTouch(UIWindow& window) {
    act("cancel", [&] { return window.cancelTouch(false); });
    window.layoutIfNeeded();
  }

  // A start opens the JACK client again after a loss: JACK's sound does at
  // its start, MIDI alone here.
  void activate(UIApplication& application) {
    if (application.isActive()) return;
    act("active", [&] { return application.didBecomeActive(), true; });
    if ((midi_.onJack() && !midi_.isOpen()) || (midiOut_.onJack() && !midiOut_.jackOpen())) jack_.reopen();
  }

  // The server's going away takes the sound's outputs (the sound device
  // says so) and MIDI's port, said here when the sound is elsewhere.
  void loseJack() {
    const bool midi = midi_.isOpen(), midiOut = midiOut_.jackOpen();
    jack_.handleLoss();
    if (midi && !midi_.isOpen() && line_.audio != "jack")
      say("no MIDI input: the JACK server has gone away; playing on without MIDI");
    if (midiOut && line_.audio != "jack") say("no MIDI output on JACK: the JACK server has gone away");
  }

  void touch(const SDL_Event& event, UIWindow& window) {
    if (std::optional<InputTouch> t = touchOf(event, displayFit())) deliver(*t, window);
  }

  void deliver(const InputTouch& t, UIWindow& window) {
    // A press from a pointer whose touch is still down: its release was lost.
    if (t.phase == UITouchPhase::Began && window.isFollowing(t.id)) cancelTouch(window);
    // The views' touch handlers between two renders; the layout (and the
    // drawing it may bring) after, since it writes nothing a render reads.
    act([&] { return scriptTouch(t.phase, t.point); }, [&] { return window.sendTouch(t.id, t.phase, t.point, false); });
    window.layoutIfNeeded();
  }

  // Before the launch, so that the first buffers' messages reach the ports.
  void openMIDIOut(UIApplication& application) {
    if (!line_.midiOut) return;
    std::string message;
    if (!midiOut_.open(application.midiOut(), message)) say(message + "; playing on without MIDI out");
    if (midiOut_.onJack()) midi_.leaveOut(midiOut_.echoes());
  }

  // The MIDI thread wakes the loop with an SDL event of a type of our own
  // (any thread may push one); the messages themselves wait in midi_.
  void openMIDI() {
    if (line_.noMidi) return;
    midiWake_ = SDL_RegisterEvents(1);
    if (midiWake_ == kNoEvent) {
      say("no MIDI input: SDL has no event type left to wake the main loop with; running without MIDI");
      return;
    }
    const MIDIApi api = line_.midiApi == "alsa"   ? MIDIApi::ALSA
                        : line_.midiApi == "jack" ? MIDIApi::JACK
                                                  : MIDIApi::Any;
    std::string message;
    const bool open = midi_.open(api, line_.midiPort, pushEvent(midiWake_), message);
    if (!message.empty()) say(open ? message : message + "; running without MIDI");
  }

  void takeMIDI(UIApplication& application) {
    const size_t lost = midi_.drain([&](const MIDIMessage& m) {
      act([&] { return midiScriptWords(m); }, [&] { return application.didReceiveMIDI(m), true; });
    });
    if (lost) say(std::to_string(lost) + " MIDI messages lost: they came faster than the instrument took them");
  }

  // A key that went down; true when it ends the run. Commands go by the
  // character the layout types (a printable key's keycode is its character,
  // unshifted: a letter in lower case), notes by the key's place (SDL's
  // scancodes are the HID usages).
  bool keyDown(const SDL_KeyboardEvent& key, UIApplication& application) {
    if (key.repeat) return false;
    const SDL_Keycode sym = key.keysym.sym;
    const uint32_t character = sym > SDLK_SPACE && sym < SDLK_DELETE ? uint32_t(sym) : 0;
    bool taken = false;
    std::optional<KeyAction> left =
        keys_.keyDown(application, uint32_t(key.keysym.scancode), character, (key.keysym.mod & KMOD_CTRL) != 0,
                      (key.keysym.mod & KMOD_ALT) != 0, taken);
    if (left == KeyAction::Quit) return true;
    if (left == KeyAction::Fullscreen)
      if (DisplayBackend* display = currentDisplay()) display->toggleFullscreen();
    return false;
  }

  // One SDL event; true when it ends the run.
  bool handleEvent(const SDL_Event& event, UIApplication& application) {
    if (event.type == midiWake_) {
      takeMIDI(application);
      return false;
    }
    if (event.type == jackLost_) {
      loseJack();
      return false;
    }
    switch (event.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING: return true;
      case SDL_APP_LOWMEMORY: act("memory", [&] { return application.didReceiveMemoryWarning(), true; }); return false;
      case SDL_APP_WILLENTERBACKGROUND:
        keys_.releaseAll(application);
        resign(application);
        return false;
      case SDL_APP_DIDENTERFOREGROUND: activate(application); return false;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE: return true;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_FOCUS_GAINED: activate(application); return false;
          // Out of sight, the instrument resigns; another window taking the
          // focus leaves it playing.
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            keys_.releaseAll(application);
            resign(application);
            return false;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            keys_.releaseAll(application);
            application.didLoseFocus();
            return false;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: exposed_ = true; return false;
          default: return false;
        }
      case SDL_KEYDOWN: return keyDown(event.key, application);
      case SDL_KEYUP: keys_.keyUp(application, uint32_t(event.key.keysym.scancode)); return false;
      default:
        // A lost output: the sound goes on silently, nothing to replay.
        if (audio_->handleEvent(event)) return false;
        if (UIWindow* window = application.window()) touch(event, *window);
        return false;
    }
  }

  // A desktop launcher shows no stderr: the title tells of the silence
  // while it lasts, names the voice while it plays unchanged, and the scale
  // touches snap to.
  void showTitle(UIApplication& application) {
    const PlayingAids& aids = application.playingAids();
    const std::string title =
        windowTitle({application.voices().voiceName(), aids.snap ? scaleTitle(aids.scale) : "", !audio_->hasOutput()});
    if (title == title_) return;
    title_ = title;
    if (DisplayBackend* display = currentDisplay()) display->setTitle(title);
  }

  // Each pass: the events that came, the timers due, and then the key
  // window shown once if anything in it may look different: a picture was
  // presented, an event acted on the instrument, or the screen asks. A tick
  // whose frame would look just like the last one is left out. A recording
  // that can take no more ends the run (the recorder says why).
  void runLoop(UIApplication& application, const AudioRecorder* recorder) {
    NSRunLoop& loop = *NSRunLoop::mainRunLoop();
    const UIFrameSource* frames = application.frames();
    loop.setSkipAction([frames](const NSTimer& timer) { return drawsNothingNew(frames, timer); });
    uint64_t shown = 0;
    for (;;) {
      SDL_Event event;
      bool got = SDL_WaitEventTimeout(&event, waitMs(loop, application)) != 0;
      bool quit = false;
      while (got && !quit) {
        quit = handleEvent(event, application);
        got = !quit && SDL_PollEvent(&event) != 0;
      }
      if (quit || quitSignal || (recorder && recorder->hasEnded())) break;
      if (UIWindow* window = application.window())
        if (std::optional<InputTouch> press = lostRelease_.droppedPress(displayFit())) deliver(*press, *window);
      loop.fireDueTimers();
      if (take_) take_->flushDue();
      if (midiFile_) midiFile_->drain();  // a failed write is said when the file closes
      showTitle(application);
      UIWindow* key = UIWindow::keyWindow();
      const uint64_t presented = EAGLContext::presentCount();
      if (key && (presented != shown || exposed_ || acted_)) {
        presentWindow(*key, exposed_);
        shown = presented;
        exposed_ = acted_ = false;
      }
    }
    loop.setSkipAction(nullptr);
  }

  static inline WindowRun* playing = nullptr;  // the run endForLostDisplay ends

  const CommandLine& line_;
  UIApplication* application_ = nullptr;
  AudioRecorder* recorder_ = nullptr;
  TakeRecorder* take_ = nullptr;
  static constexpr Uint32 kNoEvent = Uint32(-1);  // what SDL_RegisterEvents gives when none is left
  const Uint32 jackLost_ = SDL_RegisterEvents(1);
  JackClient jack_{pushEvent(jackLost_)};  // the sound's outputs and MIDI's port, when on JACK
  std::unique_ptr<AudioOutput> audio_;
  bool exposed_ = false;
  MIDIInput midi_{jack_};
  MIDIOutput midiOut_{jack_};
  MIDIFileRecorder* midiFile_ = nullptr;
  Uint32 midiWake_ = kNoEvent;
  std::string title_ = "Zindle";  // as the window opened
  KeyboardPlayer keys_{
      [this](const std::function<std::string()>& event, const std::function<bool()>& apply) { act(event, apply); }};
  bool acted_ = false;
  bool played_ = false;
  LostRelease lostRelease_;
};

}  // namespace

int listSoundOutputs(const CommandLine& line) {
  std::vector<std::string> names;
  std::string reason;
  const bool listed = line.audio == "jack" ? listJackPlaybackPorts(names, reason) : listOutputDevices(names, reason);
  if (!listed) {
    say("no sound outputs to list: " + reason);
    return kExitFailed;
  }
  if (names.empty()) {
    say(line.audio == "jack" ? "no JACK playback port found (the server has no output to play to)"
                             : "no sound output found (no sound server, and no card the sound system can open)");
    return kExitFailed;
  }
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return printOrFail(text);
}

std::unique_ptr<ApplicationRun> makeWindowRun(const CommandLine& line) { return std::make_unique<WindowRun>(line); }
