// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The application object: the platform's events handed to the delegate,
// and the launch both runs make.
#include "UIApplication.h"

#include "ApplicationRun.h"
#include "Folders.h"
#include "NSLog.h"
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
  delegate()->applicationPlayingAids(this).playingAidsDidChange(aids);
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
    take->apply([&] { return voiceScriptWords(application.voices().voice()); }, [] { return true; });
  application.didBecomeActive();
}
