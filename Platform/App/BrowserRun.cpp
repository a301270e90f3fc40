// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The run on a web page, in place of the window run: the page's canvas, Web
// Audio, the browser's event loop. The lifecycle comes from the page: shown
// (and the start, if the page is shown) makes the application active, hidden
// makes it resign, and the page going away (pagehide: closed, reloaded, left)
// terminates it; a page the browser brings back from its history becomes
// active again. Browsers tell of no memory pressure, so no memory warning.
// The settings folder, the voices folder and the state folder with the
// playing aids live in the browser's storage (URL parameters, passed on as
// the options, may set the aids: ?guides=1&snap=major:D). A desktop
// browser's keyboard plays as the window's does (KeyTable), the browser's own
// use of those keys prevented; the page hidden or left for another window
// lets every key go. The page's title is the window's. The controls under the
// picture, for a screen without keys, press the keys' own commands (the
// guides, the snapping, the voices) and choose the scale; they are told the
// aids and the voice to show, and the page, where the voices folder lies.
// The words a window draws over its picture (a first run's hint, a stepped
// voice's name) are the page's elements over the canvas.
// play() never returns: emscripten_exit_with_live_runtime leaves main without
// unwinding it, so the application and all it holds stay alive on the stack
// while the page runs on; a page has no exit status.
#include <emscripten.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "ApplicationRun.h"
#include "AudioWeb.h"
#include "BrowserRunLoop.h"
#include "BrowserStorage.h"
#include "Display.h"
#include "EAGL.h"
#include "ExactMath.h"
#include "Folders.h"
#include "KeyTable.h"
#include "MusicalScale.h"
#include "PlayingAids.h"
#include "NSLog.h"
#include "NSTimer.h"
#include "Script.h"
#include "Take.h"
#include "UIApplication.h"
#include "UIWindow.h"
#include "WebInput.h"
#include "WindowState.h"
#include "WindowTitle.h"

namespace {

enum PageEvent { kShown = 0, kHidden = 1, kGone = 2 };

UIApplication* running = nullptr;

// The JavaScript below is not C++ to lay out.
// clang-format off
EM_JS(void, listenToPage, (), {
  document.addEventListener('visibilitychange', function() { _zindlePageEvent(document.hidden ? 1 : 0); });
  window.addEventListener('pagehide', function() { _zindlePageEvent(2); });
  window.addEventListener('pageshow', function(event) {
    if (event.persisted) _zindlePageEvent(0);
  });
});

EM_JS(bool, pageIsShown, (), { return !document.hidden; });

// Keys by their place (event.code, as HID usages: KeyA is 4) and the
// character they type; a key the instrument takes is kept from the browser.
EM_JS(void, listenToKeys, (), {
  var places = {'Escape': 0x29, 'PageUp': 0x4B, 'PageDown': 0x4E};
  var usage = function(code) {
    if (/^Key[A-Z]$/.test(code)) return 4 + code.charCodeAt(3) - 65;
    return places[code] || 0;
  };
  var character = function(key) { return /^[!-~]$/.test(key) ? key.toLowerCase().charCodeAt(0) : 0; };
  window.addEventListener('keydown', function(event) {
    if (event.repeat) {
      if (usage(event.code) && !event.ctrlKey && !event.altKey) event.preventDefault();
      return;
    }
    if (_zindleKey(1, usage(event.code), character(event.key), event.ctrlKey, event.altKey)) event.preventDefault();
  });
  window.addEventListener('keyup', function(event) { _zindleKey(0, usage(event.code), 0, false, false); });
  window.addEventListener('blur', function() { _zindleKey(2, 0, 0, false, false); });
});

EM_JS(void, tellVoicesFolder, (const char* folderText), { Module.voicesFolder = UTF8ToString(folderText); });

EM_JS(void, showTitle, (const char* titleText, const char* voiceText, bool guides, bool snap, const char* scaleText, bool even, bool tuned), {
  document.title = UTF8ToString(titleText);
  if (Module.showState) Module.showState({voice: UTF8ToString(voiceText), guides: guides, snap: snap, scale: UTF8ToString(scaleText), even: even, tuned: tuned});
});

// The words over the picture are the page's own, in its fonts: the canvas
// holds the instrument's picture alone.
EM_JS(void, showHint, (bool shown), {
  var hint = document.getElementById('hint');
  if (hint) hint.hidden = !shown;
});

EM_JS(void, flashLine, (const char* text, int ms), {
  var said = document.getElementById('said');
  if (!said) return;
  said.textContent = UTF8ToString(text);
  said.hidden = false;
  clearTimeout(said.timer);
  said.timer = setTimeout(function() { said.hidden = true; }, ms);
});
// clang-format on

// The key window is shown once a pass, when something in it was presented
// or an event may have changed its views (the display leaves out a picture
// it shows already); the title follows the voice and the scale touches snap
// to, and the controls the aids and the voice.
void showWhatMayHaveChanged(bool eventRan) {
  static uint64_t shown = 0;
  UIWindow* key = UIWindow::keyWindow();
  const uint64_t presented = EAGLContext::presentCount();
  if (key && (presented != shown || eventRan)) presentWindow(*key);
  shown = presented;
  if (!running) return;
  static std::string told;
  const PlayingAids& aids = running->playingAids();
  const std::string voice = running->voices().voiceName();
  const std::string title = windowTitle({voice, aids.snap ? scaleTitle(aids.scale) : "", false});
  const std::string scale = scaleWords(aids.scale);
  const std::string state = title + '\n' + voice + '\n' + (aids.guides ? "guides" : "") + '\n' + scale + '\n' +
                            (aids.axis.even ? "even" : "") + '\n' + tuningScriptWords(aids);
  if (state != told)
    showTitle(title.c_str(), voice.c_str(), aids.guides, aids.snap, scale.c_str(), aids.axis.even,
              !aids.tuning.isEqualTemperament());
  told = state;
  static UIScreenWords shownWords;
  const UIScreenWords words = running->screenWords();
  if (words.hint != shownWords.hint) showHint(words.hint);
  if (words.serial != shownWords.serial && !words.message.empty())
    flashLine(words.message.c_str(), truncSat(words.seconds * 1000.0));
  shownWords = words;
}

// The take the record button has begun, if any: its script goes into the
// module's file system, where the page reads it once the take is closed.
constexpr const char* kTakeFolder = "/zindle-take";
constexpr const char* kTakePath = "/zindle-take/take.txt";
std::unique_ptr<TakeRecorder> take;
// With the sound in its worklet, the take's times are the frames the
// worklet names for the batches of writes: the take starts from a batch
// sent at once, each pass's events go out in the batch sent at its end, and
// a stopped take closes at the frame of one more batch, so that every event
// before it is written first.
WebAudioDevice* sound = nullptr;
uint64_t takeStartBatch = 0;
uint64_t takeClosingBatch = 0;  // 0 while the take records

// clang-format off
EM_JS(void, tellTakeClosed, (bool closed), {
  if (Module.takeClosed) Module.takeClosed(closed);
});
// clang-format on

bool closeTake(const std::function<bool()>& finish) {
  const bool finished = finish();
  if (!finished) say(take->error());
  take.reset();
  takeClosingBatch = 0;
  tellTakeClosed(finished);
  return finished;
}

void stampTake(uint64_t batch, uint64_t frame) {
  if (!take || !take->holding() || batch < takeStartBatch) return;
  take->stampUpTo(batch, frame);
  if (batch == takeClosingBatch) closeTake([frame] { return take->finishAt(frame); });
}

// At the end of a pass: its writes go to the worklet, in a batch of their
// own when a take holds the pass's events.
void sendPassWrites() {
  if (!sound) return;
  const bool holding = take && take->holding();
  const uint64_t batch = sound->sendWrites(holding);
  if (holding && batch) take->seal(batch);
}

// Applies what one event does to the instrument, written into the take
// when there is one.
void act(const std::function<std::string()>& event, const std::function<bool()>& apply) {
  if (take)
    take->apply(event, apply);
  else
    apply();
}

KeyboardPlayer keys(act);

void deliverTouch(UIWindow& window, intptr_t id, UITouchPhase phase, CGPoint point) {
  act([&] { return scriptTouch(phase, point); }, [&] { return window.sendTouch(id, phase, point); });
}

void releaseKeys() {
  if (running) keys.releaseAll(*running);
}

// The frame timer sleeps while its tick would draw just what is shown: only
// the sound worklet's trace and the events, both on the page's one thread,
// change that.
const NSTimer* sleepingFrameTimer() {
  const UIFrameSource* frames = running ? running->frames() : nullptr;
  const NSTimer* timer = frames ? frames->frameTimer() : nullptr;
  return timer && frames->tickDrawsNothingNew(*timer) ? timer : nullptr;
}

class BrowserRun : public ApplicationRun {
 public:
  explicit BrowserRun(const CommandLine& line) : line_(line) {}

  int open() override {
    std::string reason;
    if (!openWindowDisplay(WindowRequest{1, 0, 0}, reason)) {
      say("cannot show the instrument: " + reason);
      return kExitFailed;
    }
    if (audio_.open(latency())) {
      sound_ = &audio_;
    } else {
      say("no sound output (" + audio_.reason() + "); running silent");
    }
    return 0;
  }

  AudioDevice* device() override { return sound_; }
  bool watched() const override { return true; }
  AudioLatency latency() const override { return line_.latency.value_or(AudioLatency::Normal); }

  int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take, MIDIFileRecorder*) override {
    if (recorder || take)
      say("a page records nothing: --record and --record-script are for the desktop and --headless");
    keepFolderInBrowserStorage(documentsDirectory(), "zindle");
    keepFolderInBrowserStorage(voicesDirectory(), "zindle-voices");
    keepFolderInBrowserStorage(stateDirectory(), "zindle-state");
    tellVoicesFolder(voicesDirectory().c_str());
    running = &application;
    listenForTouches(application.window(), deliverTouch);
    listenToPage();
    listenToKeys();
    sound = &audio_;
    audio_.onApplied(stampTake);
    setRunLoopPassEnd([](bool eventRan) {
      sendPassWrites();  // what the pass wrote sounds as soon as the worklet can take it
      showWhatMayHaveChanged(eventRan);
    });
    const UIFrameSource* frames = application.frames();
    NSRunLoop::mainRunLoop()->setSkipAction(
        [frames](const NSTimer& timer) { return frames && frames->tickDrawsNothingNew(timer); });
    setRunLoopSleeper(sleepingFrameTimer);
    const PlayingAids aids = startingAids(line_, readPlayingAids());
    if (pageIsShown()) {
      launchApplication(application, nullptr, aids);
    } else {
      application.didFinishLaunching();
      application.didChangePlayingAids(aids);
    }
    finishRunLoopPass();
    emscripten_exit_with_live_runtime();
    return 0;
  }

  void close() override { closeDisplay(); }

 private:
  const CommandLine& line_;
  WebAudioDevice audio_;
  AudioDevice* sound_ = nullptr;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zindlePageEvent(int event) {
  if (!running) return;
  UIApplication& application = *running;
  if (event != kShown) releaseKeys();
  if (event == kShown && !application.isActive())
    act([] { return "active"; }, [&] { return application.didBecomeActive(), true; });
  if (event == kHidden && application.isActive())
    act([] { return "resign"; }, [&] { return application.willResignActive(), true; });
  if (event == kGone) application.willTerminate();
  finishRunLoopPass();
}

// The record button: true begins a take where the instrument stands (its
// voice and aids at 0), false stops it, to be closed into kTakePath (at
// once without sound) and told to the page (Module.takeClosed), which reads
// it from there. Whether that went well so far.
extern "C" EMSCRIPTEN_KEEPALIVE bool zindleRecord(bool begin) {
  if (!running) return false;
  if (!begin) {
    if (!take) return false;
    if (takeClosingBatch) return true;
    takeClosingBatch = take->holding() ? sound->sendWrites(true) : 0;
    if (!takeClosingBatch) return closeTake([] { return take->finish(true, -1); });
    take->seal(takeClosingBatch);
    return true;
  }
  take.reset();
  takeClosingBatch = 0;
  ::mkdir(kTakeFolder, 0755);
  const int fd = ::open(kTakePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    say(std::string("cannot record a take: ") + std::strerror(errno));
    return false;
  }
  take = std::make_unique<TakeRecorder>();
  take->open(fd, -1, kTakePath);
  take->startHere();
  if (sound && sound->namesFrames()) {
    take->holdUntilStamped();
    takeStartBatch = sound->sendWrites(true);
  }
  take->keepStartingVoice(running->voices().voice());
  take->keepStartingAids(running->playingAids());
  return true;
}

enum KeyEvent { kKeyUp = 0, kKeyDown = 1, kKeysLost = 2 };

// Whether the instrument took the key (the page then keeps it from the browser).
extern "C" EMSCRIPTEN_KEEPALIVE bool zindleKey(int event, int usage, int character, bool control, bool alt) {
  if (!running) return false;
  bool taken = false;
  const PlayingAids before = running->playingAids();
  if (event == kKeyDown) {
    // What only a window does (fullscreen, quitting) is left to the browser.
    taken = !keys.keyDown(*running, uint32_t(usage), uint32_t(character), control, alt, taken) && taken;
  } else if (event == kKeyUp) {
    keys.keyUp(*running, uint32_t(usage));
  } else {
    releaseKeys();
  }
  if (running->playingAids() != before) writePlayingAids(running->playingAids());  // a page may go at any moment
  finishRunLoopPass();
  return taken;
}

namespace {

// What a control under the picture presses: the key with the same command.
struct ControlKey {
  uint32_t character;
  bool control;
};
constexpr ControlKey kControlKeys[] = {
    {'g', true},   // guides on or off
    {'l', true},   // snapping on or off
    {'[', false},  // the previous voice
    {']', false},  // the next voice
    {'s', true},   // keep this voice
    {'e', true},   // the pitch axis, linear or even
};

}  // namespace

// A control under the picture, by its place in kControlKeys.
extern "C" EMSCRIPTEN_KEEPALIVE void zindleControl(int which) {
  if (!running || which < 0 || which >= int(std::size(kControlKeys))) return;
  const ControlKey& key = kControlKeys[which];
  bool taken = false;
  const PlayingAids before = running->playingAids();
  keys.keyDown(*running, 0, key.character, key.control, false, taken);
  if (running->playingAids() != before) writePlayingAids(running->playingAids());
  finishRunLoopPass();
}

// The voice's 116 bytes, for the page's voice link (held until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const unsigned char* zindleVoice() {
  static std::vector<unsigned char> bytes;
  bytes = running ? running->voices().voice() : std::vector<unsigned char>();
  return bytes.data();
}

// A voice from a link, loaded as a script's voice line loads one.
extern "C" EMSCRIPTEN_KEEPALIVE void zindleLoadVoice(const unsigned char* bytes, int size) {
  if (!running || size_t(size) != running->voiceBytes()) return;
  const std::vector<unsigned char> voice(bytes, bytes + size);
  act([&] { return voiceScriptWords(voice); }, [&] { return running->voices().loadVoice(voice), true; });
  running->voices().didLoadVoice();
  finishRunLoopPass();
}

// The scale the guides show and touches snap to, in the words of --snap.
extern "C" EMSCRIPTEN_KEEPALIVE void zindleChooseScale(const char* words) {
  MusicalScale scale;
  if (!running || !parseMusicalScale(words, scale)) return;
  PlayingAids aids = running->playingAids();
  aids.scale = scale;
  // Heard only while snapping is on: a take writes nothing else.
  act([&] { return aids.snap ? snapScriptWords(aids) : ""; },
      [&] { return running->didChangePlayingAids(aids), true; });
  writePlayingAids(aids);
  finishRunLoopPass();
}

// A Scala tuning the page's file chooser read (`kbm` empty: the default
// mapping), or none (`scl` empty), as --tuning sets one. What was wrong with
// a file the chooser read, in one line, or empty; a damaged file changes
// nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zindleChooseTuning(const char* scl, const char* kbm) {
  static std::string error;
  error.clear();
  if (!running) return error.c_str();
  PlayingAids aids = running->playingAids();
  if (*scl == 0) {
    aids.tuning = Tuning();
  } else if (!Tuning::parse(scl, kbm, aids.tuning, error)) {
    error = "the tuning file: " + error;
    return error.c_str();
  }
  act([&] { return tuningScriptWords(aids); }, [&] { return running->didChangePlayingAids(aids), true; });
  finishRunLoopPass();
  return error.c_str();
}

// The page plays through the browser's own output; it has none to choose.
int listSoundOutputs(const CommandLine&) { return printOrFail("the browser's own output\n"); }

std::unique_ptr<ApplicationRun> makeWindowRun(const CommandLine& line) { return std::make_unique<BrowserRun>(line); }
