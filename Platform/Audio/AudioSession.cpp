// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Audio session for a desktop: the category and the active flag are plain
// state, since there is nothing to switch; interruptions come from a script
// alone (see AudioSession.h).
#include "AudioSession.h"

#include <cstring>

namespace {

uint32_t category = 0;
bool active = false;
AudioSessionInterruptionListener listener = nullptr;
void* listenerData = nullptr;

}  // namespace

OSStatus AudioSessionInitialize(void*, void*, AudioSessionInterruptionListener l, void* clientData) {
  listener = l;
  listenerData = clientData;
  return noErr;
}

OSStatus AudioSessionSetProperty(uint32_t property, uint32_t dataSize, const void* data) {
  if (property != kAudioSessionProperty_AudioCategory || dataSize != sizeof(uint32_t) || !data) return -1;
  std::memcpy(&category, data, sizeof category);
  return noErr;
}

OSStatus AudioSessionSetActive(bool a) {
  active = a;
  return noErr;
}

void AudioSessionInterrupt(uint32_t interruptionState) {
  if (listener) listener(listenerData, interruptionState);
}

uint32_t AudioSessionCategory() { return category; }
bool AudioSessionIsActive() { return active; }
