/*
 * Runs the instrument from process start to exit status, either in a window driven by SDL events
 * and timers or from a script without a screen. UIApplicationMain checks the command line and the
 * folders, installs the signal handlers and picks runWindow or runHeadless. Both open a display,
 * then register an audio device, then build a UIApplication in an inner scope, so that it is
 * destroyed before the device is unregistered and the display closed. The signal handler shares
 * one variable, quitSignal, with both kinds of run.
 */
#include "UIApplication.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../Classes/EAGLView.h"
#include "../Classes/ZindleAppDelegate.h"
#include "AudioOffline.h"
#include "AudioRecorder.h"
#include "AudioSDL.h"
#include "CommandLine.h"
#include "Display.h"
#include "Folders.h"
#include "HeadlessRunner.h"
#include "NSTimer.h"
#include "SDLInput.h"
#include "Script.h"
#include "UIScreen.h"
#include "UIWindow.h"

// ---- The application object ------------------------------------------------

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() { unloadMainInterface(); }

bool UIApplication::loadMainInterface(std::string& reason) {
  auto window = std::make_shared<UIWindow>();
  auto glView = std::make_shared<EAGLView>();
  const NSCoder coder{UIScreen::mainScreen()->bounds()};
  // On failure delegate_ is still null, so window() returns null and the lifecycle calls must not
  // be made.
  if (!glView->initWithCoder(&coder)) {
    reason = "cannot make an OpenGL ES 1.1 context for the instrument view";
    return false;
  }
  window->addSubview(glView);
  delegate_ = std::make_unique<ZindleAppDelegate>();
  delegate_->setWindow(window);
  delegate_->setGlView(glView);
  // Visible at launch: the first layout builds the view's framebuffer.
  window->makeKeyAndVisible();
  return true;
}

UIWindow* UIApplication::window() const { return delegate_ ? delegate_->window.get() : nullptr; }

void UIApplication::unloadMainInterface() {
  delegate_.reset();
  active_ = false;
}

// Like the other lifecycle calls, this uses delegate_ unchecked: loadMainInterface must have
// succeeded first.
void UIApplication::didFinishLaunching() { delegate_->applicationDidFinishLaunching(this); }

void UIApplication::didBecomeActive() {
  // Set before the delegate is told, so isActive() already gives the new state inside the
  // callback. willResignActive and willTerminate keep the same order.
  active_ = true;
  delegate_->applicationDidBecomeActive(this);
}

void UIApplication::willResignActive() {
  active_ = false;
  delegate_->applicationWillResignActive(this);
}

void UIApplication::didReceiveMemoryWarning() { delegate_->applicationDidReceiveMemoryWarning(this); }

// Sends no applicationWillResignActive first: a delegate that must stop something at exit has to
// do it in applicationWillTerminate too.
void UIApplication::willTerminate() {
  active_ = false;
  delegate_->applicationWillTerminate(this);
}

// ---- Quitting by signal -----------------------------------------------------

namespace {

// SIGINT, SIGTERM and SIGHUP end the run as closing the window does. The
// handler only sets this; the main loop notices it within one timer period.
volatile std::sig_atomic_t quitSignal = 0;

// Storing to a volatile sig_atomic_t is one of the few things a signal handler may do; printing or
// freeing memory here could deadlock.
void onQuitSignal(int signal) { quitSignal = signal; }

void installQuitSignals() {
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal it ran in went away
}

// ---- Start-up checks ----------------------------------------------------------

constexpr int kExitBadInput = 2;
// The same status as kExitFailed, so a calling script can tell only bad input (2) from the other
// failures (1).
constexpr int kExitNoDisplay = 1;
constexpr int kExitFailed = 1;
// The settings file's path, "<dir>/data", is formed in 256 bytes.
constexpr size_t kMaxDocumentsPath = 250;

void say(const std::string& line) { std::fprintf(stderr, "zindle: %s\n", line.c_str()); }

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
    // 250 bytes still pass: with the 5 of "/data" and the closing zero they fill the 256 exactly.
    if (line.documents.size() > kMaxDocumentsPath) {
      say("--documents: the folder's path is longer than 250 bytes");
      return false;
    }
    setDocumentsDirectory(line.documents);
    if (!isDirectory(documentsDirectory())) {
      struct stat st;
      // Only picks the wording: something that is no folder has that name, or nothing does.
      bool exists = stat(line.documents.c_str(), &st) == 0;
      say("--documents " + line.documents + (exists ? ": it is not a folder" : ": cannot make that folder"));
      return false;
    }
  } else if (documentsDirectory().size() > kMaxDocumentsPath) {
    say("the settings folder's path is longer than 250 bytes; settings will not be kept: use --documents DIR");
  }
  return true;
}

bool readWhole(const std::string& path, std::string& text, std::string& reason) {
  if (isDirectory(path)) {
    reason = "it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  // An empty file sets the fail bit on `all`, not on `in`, so it is read as an empty text and not
  // as an error.
  all << in.rdbuf();
  if (in.bad()) {
    reason = "read error";
    return false;
  }
  text = all.str();
  return true;
}

// True also when no recording was asked for; the recorder then stays closed, and callers ask
// isOpen() before using it.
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

// ---- Headless ---------------------------------------------------------------

int runHeadless(const CommandLine& line) {
  std::string text, reason;
  // The script is read and parsed before a display is opened, so a mistake in it is reported even
  // where no display can be had.
  if (!readWhole(line.headless, text, reason)) {
    say("cannot read the script " + line.headless + ": " + reason);
    return kExitBadInput;
  }
  ScriptResult parsed = parseScript(text);
  if (!parsed.ok()) {
    say(line.headless + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error);
    return kExitBadInput;
  }
  if (!openHeadlessDisplay(reason)) {
    say("no headless display: " + reason);
    return kExitNoDisplay;
  }
  // Declared outside the inner scope so that it outlives the application and the runner that use
  // it.
  OfflineAudioDevice device;
  AudioSetDevice(&device);
  int status = 0;
  {
    UIApplication application;
    AudioRecorder recorder;
    if (!application.loadMainInterface(reason)) {
      say(reason);
      status = kExitFailed;
    } else if (!openRecording(line, recorder)) {
      status = kExitBadInput;
    } else {
      HeadlessRunner runner(application, device, recorder.isOpen() ? &recorder : nullptr);
      // The runner gets the address, not the value, so a signal that arrives during the script can
      // be seen.
      runner.setStopFlag(&quitSignal);
      runner.setScriptName(line.headless);
      status = runner.run(parsed.script) ? 0 : kExitFailed;
      // Closed even after a failed run, and a failed close turns a successful run's status into 1.
      if (!closeRecording(recorder)) status = kExitFailed;
    }
  }
  AudioSetDevice(nullptr);
  closeDisplay();
  return status;
}

// ---- On screen ----------------------------------------------------------------

// The longest the loop sleeps: timers always run, so this only bounds how
// late a signal is noticed while no timer is scheduled.
constexpr int kMaxWaitMs = 100;

int waitMs(NSRunLoop& loop) {
  std::optional<double> next = loop.nextFireDate();
  if (!next) return kMaxWaitMs;
  // Rounded up, so that the loop does not wake just before the timer is due and spin: 12.3 ms
  // waits 13, and 0.4 ms waits 1 rather than 0. An overdue timer gives 0. The limits are applied
  // while the value is still a double, so a timer far ahead cannot overflow the int.
  double ms = std::ceil((*next - loop.now()) * 1000.0);
  return ms <= 0 ? 0 : ms >= kMaxWaitMs ? kMaxWaitMs : int(ms);
}

// One SDL event; true when it ends the run.
bool handleEvent(const SDL_Event& event, UIApplication& application, SDLAudioDevice& audio) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: return true;
    case SDL_APP_LOWMEMORY: application.didReceiveMemoryWarning(); return false;
    case SDL_APP_WILLENTERBACKGROUND:
      if (application.isActive()) application.willResignActive();
      return false;
    case SDL_APP_DIDENTERFOREGROUND:
      if (!application.isActive()) application.didBecomeActive();
      return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!application.isActive()) application.didBecomeActive();
          return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Minimising can bring both a minimise and a focus-lost event; the check makes the
          // delegate hear of it once. The other activity events are guarded the same way.
          if (application.isActive()) application.willResignActive();
          return false;
        case SDL_WINDOWEVENT_EXPOSED:
          if (UIWindow* window = application.window()) presentWindow(*window);
          return false;
        default: return false;
      }
    default:
      // The audio device is offered the event first, and what it takes does not go on to the
      // window as input.
      if (audio.handleEvent(event)) return false;
      if (UIWindow* window = application.window()) handleInputEvent(event, *window);
      return false;
  }
}

void runMainLoop(UIApplication& application, SDLAudioDevice& audio) {
  NSRunLoop& loop = *NSRunLoop::mainRunLoop();
  for (;;) {
    SDL_Event event;
    // Sleeps until an event comes or the next timer is due. The inner loop then empties the queue
    // before the timers fire, so they act on all input that has arrived.
    bool got = SDL_WaitEventTimeout(&event, waitMs(loop)) != 0;
    while (got) {
      if (handleEvent(event, application, audio)) return;
      got = SDL_PollEvent(&event) != 0;
    }
    // Checked after each wait, even one without events, because a signal brings no SDL event of
    // its own here.
    if (quitSignal) return;
    loop.fireDueTimers();
  }
}

int runWindow(const CommandLine& line) {
  // Our handlers stay: SDL's own would turn a signal into a quit event only
  // while its event loop is polled, and not before the window exists.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string reason;
  if (!openWindowDisplay(line.scale, reason)) {
    say("cannot show the instrument: " + reason + "; to play a script without a display, use --headless SCRIPT");
    SDL_Quit();  // a failed start may still have begun what SDL starts besides
    return kExitNoDisplay;
  }
  SDLAudioDevice audio;
  // A missing sound device does not end the run: no device is registered and the instrument starts
  // silent.
  if (audio.open()) {
    AudioSetDevice(&audio);
  } else {
    say("no sound output (" + audio.reason() + "); running silent");
  }
  int status = 0;
  {
    UIApplication application;
    AudioRecorder recorder;
    if (!application.loadMainInterface(reason)) {
      say(reason);
      status = kExitFailed;
    } else if (!openRecording(line, recorder)) {
      status = kExitBadInput;
    } else {
      if (recorder.isOpen()) {
        // Set before launching, so that sound started by the launch is recorded too. The tap holds
        // a bare pointer to `recorder`, so it must be cleared before that is closed or goes out of
        // scope.
        audio.setTap(&AudioRecorder::tap, &recorder);
        recorder.startWriter();
      }
      // Launch comes before activation, the order the delegate protocol has on the phone. No focus
      // event is needed for the first activation; a later one is ignored while active.
      application.didFinishLaunching();
      application.didBecomeActive();
      runMainLoop(application, audio);
      application.willTerminate();
      // The termination paused the output, so the tap has seen its last block.
      audio.setTap(nullptr, nullptr);
      if (!closeRecording(recorder)) status = kExitFailed;
    }
  }
  // Unregistered before it is closed, so that no sound call made through the registration reaches
  // a closed device.
  AudioSetDevice(nullptr);
  audio.close();
  closeDisplay();
  SDL_Quit();  // what SDL started besides (its D-Bus connection among it)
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
  if (line.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(versionText().c_str(), stdout);
    return 0;
  }
  if (!chooseFolders(line)) return kExitBadInput;
  // Installed before either run starts: a signal during start-up is kept in quitSignal until the
  // run first looks at it.
  installQuitSignals();
  return line.headless.empty() ? runWindow(line) : runHeadless(line);
}
