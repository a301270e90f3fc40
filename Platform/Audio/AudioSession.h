// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Audio session: our own stand-in for the phone's audio-session service.
//
// Implements: category and active state kept as plain state (there is nothing
// to set on a desktop), and interruption notices delivered to the registered
// listener on the main thread (AudioSessionInterrupt: a script's interrupt
// events). Leaves out: routes, other properties, and any notice from the
// system: a desktop has no other audio user that takes the sound away, and a
// lost output is no interruption (the device plays on silently, AudioSilent.h).
#pragma once

#include <cstdint>

#include "AudioQueue.h"

constexpr uint32_t kAudioSessionProperty_AudioCategory = fourCharCode("acat");
constexpr uint32_t kAudioSessionCategory_MediaPlayback = fourCharCode("medi");
constexpr uint32_t kAudioSessionBeginInterruption = 1;
constexpr uint32_t kAudioSessionEndInterruption = 0;

using AudioSessionInterruptionListener = void (*)(void* clientData, uint32_t interruptionState);

OSStatus AudioSessionInitialize(void* runLoop, void* runLoopMode, AudioSessionInterruptionListener listener,
                                void* clientData);
OSStatus AudioSessionSetProperty(uint32_t property, uint32_t dataSize, const void* data);
OSStatus AudioSessionSetActive(bool active);

// Main thread only: tells the listener that an interruption begins or ends.
void AudioSessionInterrupt(uint32_t interruptionState);

uint32_t AudioSessionCategory();
bool AudioSessionIsActive();
