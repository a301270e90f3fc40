// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The application object and UIApplicationMain: process start-up, the main
// run loop and the five lifecycle callbacks.
//
// Implements: the application delegate protocol; the main interface, which
// the application supplies as the phone's interface file does (the window,
// visible at launch, and the delegate, connected); UIApplicationMain, which
// reads the command line, chooses the display and the audio device once,
// loads the main interface, launches, and runs either the window (events,
// timers) or the scripted headless runner. On a desktop the lifecycle comes
// from the window: the start, showing it again and the focus gained make the
// application active; minimising or hiding it makes it resign; losing the
// focus alone only tells the delegate (applicationDidLoseFocus); SDL's
// low-memory event is a memory warning; closing the window, Ctrl+Q, SIGINT
// and SIGTERM terminate it, with exit status 0. MIDI input, opened at start
// unless asked not to, reaches the delegate on the main thread, and so do
// the computer keyboard's note keys, as MIDI notes; what is played may go
// out as MIDI (midiOut). The playing aids (note
// guides, snapping to a scale) are the application's to keep; the delegate
// hears of each change.
// Leaves out: principal and delegate classes by name, URLs, the status bar,
// background execution, several windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MIDIMessage.h"
#include "MIDIOut.h"
#include "PlayingAids.h"

class UIApplication;
class UIWindow;
class NSTimer;

// The hint of a first run, while it is up, and the latest line to show for
// a while (a stepped voice's name), told apart from the one before by its serial.
struct UIScreenWords {
  bool hint = false;
  std::string message;
  uint64_t serial = 0;
  double seconds = 0;  // how long the line stays
};

// The voice the application plays with, as a run asks for it and the keys
// change it.
class UIVoices {
 public:
  virtual ~UIVoices() = default;
  // The settings' bytes it plays with (what a take writes when a key changed
  // it), and loading one (a script's voice line) in two halves: the
  // engine's stores alone, which a run makes between two renders, then the
  // views following the voice, once that is done.
  virtual std::vector<unsigned char> voice() = 0;
  virtual void loadVoice(const std::vector<unsigned char>& bytes) = 0;
  virtual void didLoadVoice() = 0;
  // The voice's name for the window's title; empty: none to show.
  virtual std::string voiceName() = 0;
  // The voice keys: a step `by` voices through the kept ones (1: the next,
  // -1: the previous) in three parts, the files read and written first
  // (false: no step to take), then the voice loaded (between two renders, as
  // a load is), then the views following it; and the current voice kept by
  // a name of its own.
  virtual bool prepareVoiceStep(int by) = 0;
  virtual void takeVoiceStep() = 0;
  virtual void didTakeVoiceStep() = 0;
  virtual void keepVoice() = 0;
};

// What shows the playing aids.
class UIPlayingAidsHandler {
 public:
  virtual ~UIPlayingAidsHandler() = default;
  // The player turned a playing aid on or off, or chose another scale.
  virtual void playingAidsDidChange(const PlayingAids& aids) = 0;
};

class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(UIApplication* application) = 0;
  virtual void applicationDidBecomeActive(UIApplication* application) = 0;
  virtual void applicationWillResignActive(UIApplication* application) = 0;
  virtual void applicationDidReceiveMemoryWarning(UIApplication* application) = 0;
  virtual void applicationWillTerminate(UIApplication* application) = 0;
  // One message from a MIDI keyboard, on the main thread.
  virtual void applicationDidReceiveMIDI(UIApplication* application, const MIDIMessage& message) = 0;
  // A desktop's own: the window lost the keyboard focus but is still shown,
  // and the application stays active (an instrument plays on while another
  // window has the focus). Nothing by default.
  virtual void applicationDidLoseFocus(UIApplication*) {}
  // What plays the voices and what shows the playing aids, which the
  // application hands on to.
  virtual UIVoices& applicationVoices(UIApplication* application) = 0;
  virtual UIPlayingAidsHandler& applicationPlayingAids(UIApplication* application) = 0;
  // Whether the latest save of what the application keeps failed, losing the
  // run's changes (the run then ends with status 1). None by default.
  virtual bool applicationLostChanges(UIApplication*) { return false; }
  // A key of the computer's keyboard went down, whatever it does. Nothing by default.
  virtual void applicationDidPressKey(UIApplication*) {}
  // The words a watched run shows over the picture, for a run that shows
  // them itself. None by default.
  virtual UIScreenWords applicationScreenWords(UIApplication*) { return {}; }
};

// What the command line asks of the launch: the voice to start from (empty:
// the settings file's), and whether the player's voices may be written (not
// in a run that keeps no settings either); and what the run asks: whether a
// player watches its picture, so that hints and names may be shown, and
// whether they are drawn in the picture (else the run shows them itself).
struct UILaunchOptions {
  std::string voice;
  bool keepsVoices = true;
  bool watched = false;
  bool wordsInPicture = false;
};

// What a run asks of the application's frames, so that it may leave out the
// ones nobody would see: an offline run those no screenshot will see, the
// window those that would show what is on the screen already.
class UIFrameSource {
 public:
  virtual ~UIFrameSource() = default;
  // The timer whose ticks draw a frame; nullptr while none runs.
  virtual const NSTimer* frameTimer() const = 0;
  // Whether every frame covers the whole screen afresh, so that it shows the
  // state at its own tick and nothing a frame before it left behind.
  virtual bool framesAreWhole() const = 0;
  // Whether a frame drawn now would differ from the last one drawn. Asked on
  // the main thread; what the views show besides the frames changes only
  // there, through touches.
  virtual bool frameWouldChange() const = 0;

  // Whether a tick of `timer` now would draw a frame just like the last one.
  bool tickDrawsNothingNew(const NSTimer& timer) const {
    return frameTimer() == &timer && framesAreWhole() && !frameWouldChange();
  }
};

// The main interface: the delegate, which owns the window; the window,
// visible, with the application's views in it; and what an offline run may
// ask of its frames (nullptr: every frame is drawn).
struct UIMainInterface {
  std::unique_ptr<UIApplicationDelegate> delegate;
  UIWindow* window = nullptr;
  std::unique_ptr<const UIFrameSource> frames;
};

// The main interface file, which on the phone the platform finds by name
// beside the program: here the program's main hands it to UIApplicationMain.
// `load` makes the main interface (a display must be open; false, with
// `reason`, when it cannot be made); `voiceNames` names the voices the
// application can start from, in the order stepping goes through them
// (--voice, --list-voices); `voiceBytes` is a voice's size, the settings
// file's, which a script's voice line and the run's copy of the settings
// carry.
struct UIMainInterfaceFile {
  bool (*load)(UIMainInterface& interface, std::string& reason);
  std::vector<std::string> (*voiceNames)();
  size_t voiceBytes;
};

class UIApplication {
 public:
  explicit UIApplication(const UIMainInterfaceFile& file);
  UIApplication(const UIApplication&) = delete;
  UIApplication& operator=(const UIApplication&) = delete;
  ~UIApplication();

  bool loadMainInterface(std::string& reason);
  UIApplicationDelegate* delegate() const { return interface_.delegate.get(); }
  UIWindow* window() const { return interface_.window; }
  const UIFrameSource* frames() const { return interface_.frames.get(); }

  // Each hands one platform event to the delegate, on the calling (main) thread.
  void didFinishLaunching();
  void didBecomeActive();
  void willResignActive();
  void didReceiveMemoryWarning();
  void willTerminate();
  void didReceiveMIDI(const MIDIMessage& message);
  void didLoseFocus();
  void didChangePlayingAids(const PlayingAids& aids);
  bool isActive() const { return active_; }
  const PlayingAids& playingAids() const { return aids_; }
  UIVoices& voices() { return delegate()->applicationVoices(this); }
  size_t voiceBytes() const { return file_.voiceBytes; }
  bool lostChanges() { return delegate() && delegate()->applicationLostChanges(this); }
  UIScreenWords screenWords() { return delegate() ? delegate()->applicationScreenWords(this) : UIScreenWords{}; }
  void didPressKey() {
    if (delegate()) delegate()->applicationDidPressKey(this);
  }

  // Where what the application plays goes as MIDI: readers are added before
  // the launch, which starts sending to them (none: nothing is sent).
  MIDIOutStream& midiOut() { return midiOut_; }

  const UILaunchOptions& launchOptions() const { return launchOptions_; }
  void setLaunchOptions(UILaunchOptions options) { launchOptions_ = std::move(options); }

  // Releases the delegate and with it the window and the views.
  void unloadMainInterface();

 private:
  UIMainInterfaceFile file_;
  UIMainInterface interface_;
  bool active_ = false;
  PlayingAids aids_;
  UILaunchOptions launchOptions_;
  MIDIOutStream midiOut_;
};

// No principal or delegate class is named: the main interface decides.
// Returns the process exit status.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName,
                      const UIMainInterfaceFile& mainInterface);
