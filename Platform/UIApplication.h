// The application object and UIApplicationMain: process start-up, the main
// run loop and the five lifecycle callbacks.
//
// Implements: the application delegate protocol; UIApplicationMain, which
// reads the command line, chooses the display and the audio device once,
// builds what the main interface file holds on the phone (the window, the
// EAGLView through its coder constructor, the delegate, connected), launches,
// and runs either the SDL main loop (events, timers) or the scripted headless
// runner. On a desktop the lifecycle comes from the window: focus gained (and
// the start) makes the application active; focus lost or minimising makes it
// resign; SDL's low-memory event is a memory warning; closing the window,
// SIGINT and SIGTERM terminate it, with exit status 0.
// Leaves out: principal and delegate classes by name, URLs, the status bar,
// background execution, several windows.
#pragma once

#include <memory>
#include <string>

class UIApplication;
class UIWindow;
class EAGLView;
class ZindleAppDelegate;

class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(UIApplication* application) = 0;
  virtual void applicationDidBecomeActive(UIApplication* application) = 0;
  virtual void applicationWillResignActive(UIApplication* application) = 0;
  virtual void applicationDidReceiveMemoryWarning(UIApplication* application) = 0;
  virtual void applicationWillTerminate(UIApplication* application) = 0;
};

class UIApplication {
 public:
  UIApplication();
  UIApplication(const UIApplication&) = delete;
  UIApplication& operator=(const UIApplication&) = delete;
  ~UIApplication();

  // What the main interface file makes: the window, shown, with the
  // EAGLView filling it, and the delegate holding both. A display must be
  // open. false, with `reason`, when the view cannot get a GL context.
  bool loadMainInterface(std::string& reason);
  ZindleAppDelegate* delegate() const { return delegate_.get(); }
  UIWindow* window() const;

  // Each hands one platform event to the delegate, on the calling (main) thread.
  void didFinishLaunching();
  void didBecomeActive();
  void willResignActive();
  void didReceiveMemoryWarning();
  void willTerminate();
  bool isActive() const { return active_; }

  // Releases the delegate and with it the window and the view.
  void unloadMainInterface();

 private:
  std::unique_ptr<ZindleAppDelegate> delegate_;
  bool active_ = false;
};

// No principal or delegate class is named: the main interface decides.
// Returns the process exit status.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName);
