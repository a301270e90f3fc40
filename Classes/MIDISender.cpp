// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "MIDISender.h"

#include <algorithm>
#include <cmath>

#include "EAGLView.h"
#include "ExactMath.h"
#include "PitchLine.h"
#include "RhythmEngine.h"
#include "Shared.h"
#include "UIScreen.h"

namespace {

// Written by the main thread: the notes started so far (published after
// the key), and the key of the latest.
Shared<uint32_t> notesStarted;
Shared<int32_t> latestKey;

// ---- The audio thread's own, from sendPlayedMIDI on. ----

struct Channel {
  int32_t bend = kMIDIBendCentre;  // as a receiver holds it; the centre at first
  int32_t brightness = -1;         // CC 74's last value; -1: none sent
};

MIDIOutStream* stream = nullptr;
int64_t frame = 0;  // of the render's first frame
bool configured = false;
uint32_t notesSeen = 0;
int sounding = -1;  // the channel of the note on, or -1
int soundingNote = 0;
int lastMember = 0;  // MPE's member channel last used, 1 to 15 (0: none yet)
Channel channels[kMIDIChannels];

void send(const TimedMIDI& message) { stream->push(message); }

int bendRange() { return bendRangeOf(stream->mode); }

int nextChannel() {
  if (stream->mode == MIDIOutMode::Plain) return 0;
  lastMember = lastMember % kMPEMemberChannels + 1;
  return lastMember;
}

// A pitch `distance` semitones from its note, on the 14-bit wheel.
int32_t bendOf(double distance) {
  const double value = std::round(kMIDIBendCentre + distance * kMIDIBendCentre / bendRange());
  return std::clamp(truncSat(value), 0, int32_t(kMIDIBendTop));
}

// The cutoff is x / kCutoffWidth: CC 74 spans the screen's width.
int32_t brightnessOf(float cutoff) {
  const double x = double(cutoff) * double(kCutoffWidth);
  return std::clamp(truncSat(std::round(x * kMIDIDataTop / UIScreen::kWidth)), 0, int32_t(kMIDIDataTop));
}

void sendBend(int channel, double pitch, bool always) {
  const int32_t bend = bendOf(pitch - soundingNote);
  if (!always && bend == channels[channel].bend) return;
  channels[channel].bend = bend;
  send(pitchBendMessage(frame, channel, uint16_t(bend)));
}

void sendBrightness(int channel, int32_t value, bool always) {
  if (!always && value == channels[channel].brightness) return;
  channels[channel].brightness = value;
  send(channelMessage(frame, kMIDIControl, channel, kMIDIBrightness, uint8_t(value)));
}

void noteOff() {
  if (sounding < 0) return;
  send(channelMessage(frame, kMIDINoteOff, sounding, uint8_t(soundingNote), 0));
  sounding = -1;
}

// The note nearest `pitch`, within MIDI's notes.
int nearestNote(double pitch) {
  const double lowest = 0, highest = kMIDIDataTop;
  return truncSat(std::clamp(std::round(pitch), lowest, highest));
}

// Past the bend range, where another note would bring it back within (not
// a pitch beyond every note).
bool pastRange(double pitch) {
  return std::fabs(pitch - soundingNote) > bendRange() && nearestNote(pitch) != soundingNote;
}

// A key's note sends the bend only where it bends; a touch's always.
void noteOn(double pitch, int key, int32_t brightness) {
  const int channel = nextChannel();
  soundingNote = key >= 0 ? key : nearestNote(pitch);
  sendBend(channel, pitch, key < 0);
  sendBrightness(channel, brightness, true);
  send(channelMessage(frame, kMIDINoteOn, channel, uint8_t(soundingNote), kNoteVelocity));
  sounding = channel;
}

bool voicesHeld() {
  for (int v = 0; v < kVoices; ++v) {
    const EnvelopeStage stage = sampleEnvelope[v];
    if (stage == Attack || stage == Decay || stage == Sustain) return true;
  }
  return false;
}

void configure() {
  TimedMIDI messages[kMaxConfigurationMessages];
  const size_t n = configurationMessages(stream->mode, frame, messages);
  for (size_t i = 0; i < n; ++i) send(messages[i]);
  configured = true;
}

// Runs on the audio thread: allocates nothing, takes no lock, does no I/O.
void afterRender(uint32_t frames) {
  if (!configured) configure();
  const uint32_t started = notesStarted.acquire();
  const bool held = voicesHeld();
  const double pitch = noteOfIncrement(double(float(wavout_snd_wavinfo[0].increment)));
  const int32_t brightness = brightnessOf(sampleCutoff[0]);
  if (started != notesSeen) {
    notesSeen = started;
    noteOff();
    noteOn(pitch, latestKey, brightness);
  } else if (sounding >= 0 && held && pastRange(pitch)) {
    noteOff();
    noteOn(pitch, -1, brightness);
  } else if (sounding >= 0 && held) {
    sendBend(sounding, pitch, false);
    sendBrightness(sounding, brightness, false);
  }
  if (!held) noteOff();  // also a note that started and ended within the render
  stream->wake();
  frame += frames;
}

}  // namespace

void sendPlayedMIDI(MIDIOutStream* to) {
  renderListener = nullptr;
  stream = to && !to->empty() ? to : nullptr;
  frame = 0;
  configured = false;
  notesSeen = notesStarted;
  sounding = -1;
  lastMember = 0;
  std::fill(std::begin(channels), std::end(channels), Channel{});
  if (stream) renderListener.publish(afterRender);
}

void startPlayedNote(int key) {
  latestKey = key;
  notesStarted.publish(notesStarted + 1);
}
