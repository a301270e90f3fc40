// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The run on a web page, in place of the window run: the page's canvas, Web
// Audio, the browser's event loop. The lifecycle comes from the page: shown
// (and the start, if the page is shown) makes the application active, hidden
// makes it resign, and the page going away (pagehide: closed, reloaded, left)
// terminates it; a page the browser brings back from its history becomes
// active again. Browsers tell of no memory pressure, so no memory warning.
// The settings folder and the voices folder live in the browser's storage.
// The keys are the window's (] and [, Page Down and Page Up, Ctrl+S,
// Escape); the page's title names the voice as the window's does, and a
// line under the picture (on a touch screen) names it too and steps on a tap.
// play() never returns: emscripten_exit_with_live_runtime leaves main without
// unwinding it, so the application and all it holds stay alive on the stack
// while the page runs on; a page has no exit status.
#include <emscripten.h>

#include "ApplicationRun.h"
#include "AudioWeb.h"
#include "BrowserRunLoop.h"
#include "BrowserStorage.h"
#include "Display.h"
#include "EAGL.h"
#include "Folders.h"
#include "NSTimer.h"
#include "UIApplication.h"
#include "UIPress.h"
#include "UIWindow.h"
#include "WebInput.h"
#include "WindowTitle.h"

namespace {

constexpr int kExitNoDisplay = 1;

enum PageEvent { kShown = 0, kHidden = 1, kGone = 2 };

UIApplication* running = nullptr;

EM_JS(void, listenToPage, (), {
  document.addEventListener('visibilitychange', function() { _zindlePageEvent(document.hidden ? 1 : 0); });
  window.addEventListener('pagehide', function() { _zindlePageEvent(2); });
  window.addEventListener('pageshow', function(event) {
    if (event.persisted) _zindlePageEvent(0);
  });
});

EM_JS(bool, pageIsShown, (), { return !document.hidden; });

// The keys the window run hands to the views, by their HID usage; Ctrl+S
// would otherwise save the page.
EM_JS(void, listenToKeys, (), {
  var usages = {'s': 0x16, 'Escape': 0x29, '[': 0x2F, ']': 0x30, 'PageUp': 0x4B, 'PageDown': 0x4E};
  document.addEventListener('keydown', function(event) {
    var usage = usages[event.key];
    if (usage === undefined || event.repeat || event.altKey || event.metaKey) return;
    if ((usage == 0x16) != event.ctrlKey) return;
    event.preventDefault();
    _zindleKey(usage, event.ctrlKey ? 1 : 0);
  });
  var line = document.getElementById('voice');
  if (line) line.addEventListener('click', function() { _zindleKey(0x30, 0); });
});

EM_JS(void, showTitle, (const char* titleText, const char* voiceText), {
  document.title = UTF8ToString(titleText);
  var line = document.getElementById('voice');
  if (line) line.textContent = UTF8ToString(voiceText) || 'next voice';
});

// The key window is shown once a pass, when something in it was presented
// or an event may have changed its views (the display leaves out a picture
// it shows already); the title follows the voice.
void showWhatMayHaveChanged(bool eventRan) {
  static uint64_t shown = 0;
  UIWindow* key = UIWindow::keyWindow();
  const uint64_t presented = EAGLContext::presentCount();
  if (key && (presented != shown || eventRan)) presentWindow(*key);
  shown = presented;
  static std::string titled;
  const std::string voice = running ? running->voiceName() : "";
  if (voice != titled || titled.empty()) showTitle(windowTitle({voice}, false).c_str(), voice.c_str());
  titled = voice;
}

// The frame timer sleeps while its tick would draw just what is shown: only
// the sound's pull and the events, all on the page's one thread, change that.
const NSTimer* sleepingFrameTimer() {
  const UIFrameSource* frames = running ? running->frames() : nullptr;
  const NSTimer* timer = frames ? frames->frameTimer() : nullptr;
  return timer && frames->tickDrawsNothingNew(*timer) ? timer : nullptr;
}

class BrowserRun : public ApplicationRun {
 public:
  int open() override {
    std::string reason;
    if (!openWindowDisplay(WindowRequest{1, 0, 0}, reason)) {
      say("cannot show the instrument: " + reason);
      return kExitNoDisplay;
    }
    if (audio_.open()) {
      sound_ = &audio_;
    } else {
      say("no sound output (" + audio_.reason() + "); running silent");
    }
    return 0;
  }

  AudioDevice* device() override { return sound_; }

  int play(UIApplication& application, AudioRecorder* recorder, TakeRecorder* take) override {
    if (recorder || take) say("a page records nothing: --record and --record-script are for the desktop and --headless");
    keepFolderInBrowserStorage(documentsDirectory(), "zindle");
    keepFolderInBrowserStorage(voicesDirectory(), "zindle-voices");
    running = &application;
    listenForTouches(application.window());
    listenToPage();
    listenToKeys();
    setRunLoopPassEnd(showWhatMayHaveChanged);
    const UIFrameSource* frames = application.frames();
    NSRunLoop::mainRunLoop()->setSkipAction(
        [frames](const NSTimer& timer) { return frames && frames->tickDrawsNothingNew(timer); });
    setRunLoopSleeper(sleepingFrameTimer);
    if (pageIsShown()) {
      launchApplication(application, nullptr);
    } else {
      application.didFinishLaunching();
    }
    finishRunLoopPass();
    emscripten_exit_with_live_runtime();
    return 0;
  }

  void close() override { closeDisplay(); }

 private:
  WebAudioDevice audio_;
  AudioDevice* sound_ = nullptr;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zindlePageEvent(int event) {
  if (!running) return;
  if (event == kShown && !running->isActive()) running->didBecomeActive();
  if (event == kHidden && running->isActive()) running->willResignActive();
  if (event == kGone) running->willTerminate();
  finishRunLoopPass();
}

extern "C" EMSCRIPTEN_KEEPALIVE void zindleKey(int usage, int control) {
  UIWindow* window = running ? running->window() : nullptr;
  if (!window) return;
  window->sendPress(UIPress{UIKeyboardHIDUsage(usage), control != 0});
  finishRunLoopPass();
}

// The page plays through the browser's own output; it has none to choose.
int listSoundOutputs(const CommandLine&) { return printOrFail("the browser's own output\n"); }

std::unique_ptr<ApplicationRun> makeWindowRun(const CommandLine&) { return std::make_unique<BrowserRun>(); }
