// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "ZindleAppDelegate.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "AudioSession.h"
#include "Folders.h"
#include "UIWindow.h"
#include "EAGLView.h"
#include "MIDIPlayer.h"
#include "MIDISender.h"
#include "ViewFinger.h"
#include "RhythmEngine.h"
#include "VoiceLibrary.h"

namespace {

// Inactive, the timer keeps running, ten times as fast: one tenth of the period.
constexpr double kInactiveInterval = EAGLView::kRedrawInterval / 10.0;

}  // namespace

ZindleAppDelegate::ZindleAppDelegate() = default;

// The window goes first, then the view: the window's subview reference is
// then the last one but ours. The MIDI player holds both, so it goes before.
ZindleAppDelegate::~ZindleAppDelegate() {
  sendPlayedMIDI(nullptr);
  midiPlayer.reset();
  keyFinger.reset();
  window.reset();
  glView.reset();
}

// No settings file yet: the player's first run (loading makes the file).
static bool settingsMissing() {
  std::error_code error;
  const std::string path = settingsFilePath();
  return !path.empty() && !std::filesystem::exists(path, error);
}

void ZindleAppDelegate::applicationDidFinishLaunching(UIApplication* application) {
  const bool firstRun = settingsMissing();
  sendPlayedMIDI(&application->midiOut());  // from the buffers AudioInit primes on
  AudioInit();
  loadMemory();  // after AudioInit, so that the saved settings replace its defaults
  const UILaunchOptions& options = application->launchOptions();
  glView->showsMessages = options.watched;
  glView->drawsWords = options.wordsInPicture;
  if (firstRun) glView->showHint();
  voiceLibrary = std::make_unique<VoiceLibrary>(options.keepsVoices);
  voiceLibrary->startAtCurrent();
  if (!options.voice.empty()) voiceLibrary->choose(options.voice);
  AudioSessionInitialize(nullptr, nullptr, interruptionListenerCallback, this);
  glView->setAnimationInterval(EAGLView::kRedrawInterval);
  glView->startAnimation();
  keyFinger = std::make_unique<ViewFinger>(*glView, window.get());
  midiPlayer = std::make_unique<MIDIPlayer>(*keyFinger);
}

void ZindleAppDelegate::applicationDidBecomeActive(UIApplication*) {
  glView->setAnimationInterval(EAGLView::kRedrawInterval);
  AudioStart();
}

void ZindleAppDelegate::applicationWillResignActive(UIApplication*) {
  glView->setAnimationInterval(kInactiveInterval);
  stopSequencer();
  saveMemory();
  AudioPause();
}

void ZindleAppDelegate::applicationDidReceiveMemoryWarning(UIApplication*) {
  stopSequencer();
  saveMemory();
  AudioPause();
}

void ZindleAppDelegate::applicationWillTerminate(UIApplication*) {
  stopSequencer();
  saveMemory();
  AudioPause();
}

void ZindleAppDelegate::applicationDidReceiveMIDI(UIApplication*, const MIDIMessage& message) {
  if (midiPlayer) midiPlayer->receive(message);
}

// The instrument plays on while another window has the focus; the settings
// are written all the same, so that they are safe whatever comes next.
void ZindleAppDelegate::applicationDidLoseFocus(UIApplication*) { saveMemory(); }

void ZindleAppDelegate::playingAidsDidChange(const PlayingAids& aids) { glView->setPlayingAids(aids); }

std::vector<unsigned char> ZindleAppDelegate::voice() {
  const VoiceBytes bytes = currentVoiceBytes();
  return {bytes.begin(), bytes.end()};
}

// A script's voice loads as a key's would: the engine between two renders,
// the thumbs following after.
void ZindleAppDelegate::loadVoice(const std::vector<unsigned char>& bytes) {
  unsigned char voice[kSettingsBytes];
  if (bytes.size() != sizeof voice) return;
  std::copy(bytes.begin(), bytes.end(), voice);
  ::loadVoice(voice);  // the engine's
}

void ZindleAppDelegate::didLoadVoice() { glView->voiceLoaded(); }

bool ZindleAppDelegate::applicationLostChanges(UIApplication*) { return lastSaveFailed(); }

std::string ZindleAppDelegate::voiceName() { return voiceLibrary ? voiceLibrary->currentName() : ""; }

// ] and [ (Page Down and Page Up) step through the voices, Ctrl+S keeps the
// current one; nothing before the launch made the library.
bool ZindleAppDelegate::prepareVoiceStep(int by) { return voiceLibrary && voiceLibrary->prepareStep(by); }

void ZindleAppDelegate::takeVoiceStep() { voiceLibrary->takeStep(); }

void ZindleAppDelegate::didTakeVoiceStep() {
  glView->voiceLoaded();
  glView->showMessage(voiceLibrary->currentName());
}

void ZindleAppDelegate::keepVoice() {
  if (voiceLibrary && voiceLibrary->keepCurrent()) glView->showMessage("kept as " + voiceLibrary->currentName());
}

void ZindleAppDelegate::applicationDidPressKey(UIApplication*) { glView->dismissHint(); }

UIScreenWords ZindleAppDelegate::applicationScreenWords(UIApplication*) {
  return {glView->hint, glView->message, glView->messageSerial, EAGLView::kMessageSeconds};
}
