// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The application delegate: starts the engine, the settings and the redraw
// timer at launch, and keeps the sound, the settings file and the redraw rate
// in step with the application's activity. It holds no logic of its own
// beyond these fixed sequences.
#pragma once

#include <memory>

#include "UIApplication.h"

class UIWindow;
class EAGLView;
class MIDIPlayer;
class ViewFinger;
class VoiceLibrary;

class ZindleAppDelegate : public UIApplicationDelegate, public UIVoices, public UIPlayingAidsHandler {
 public:
  ZindleAppDelegate();
  ~ZindleAppDelegate() override;

  void applicationDidFinishLaunching(UIApplication* application) override;
  void applicationDidBecomeActive(UIApplication* application) override;
  void applicationWillResignActive(UIApplication* application) override;
  void applicationDidReceiveMemoryWarning(UIApplication* application) override;
  void applicationWillTerminate(UIApplication* application) override;
  void applicationDidReceiveMIDI(UIApplication* application, const MIDIMessage& message) override;
  void applicationDidLoseFocus(UIApplication* application) override;
  UIVoices& applicationVoices(UIApplication*) override { return *this; }
  UIPlayingAidsHandler& applicationPlayingAids(UIApplication*) override { return *this; }
  bool applicationLostChanges(UIApplication* application) override;
  void applicationDidPressKey(UIApplication* application) override;
  UIScreenWords applicationScreenWords(UIApplication* application) override;

  std::vector<unsigned char> voice() override;
  void loadVoice(const std::vector<unsigned char>& bytes) override;
  void didLoadVoice() override;
  std::string voiceName() override;
  bool prepareVoiceStep(int by) override;
  void takeVoiceStep() override;
  void didTakeVoiceStep() override;
  void keepVoice() override;

  void playingAidsDidChange(const PlayingAids& aids) override;

  void setWindow(std::shared_ptr<UIWindow> w) { window = std::move(w); }
  void setGlView(std::shared_ptr<EAGLView> v) { glView = std::move(v); }

  // Set from the main interface when it is loaded; the delegate owns both.
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<EAGLView> glView;
  // Plays the view from a MIDI keyboard; made at launch.
  std::unique_ptr<ViewFinger> keyFinger;  // what midiPlayer plays
  std::unique_ptr<MIDIPlayer> midiPlayer;
  // The voices to step through and keep; made at launch.
  std::unique_ptr<VoiceLibrary> voiceLibrary;
};
