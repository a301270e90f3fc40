// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// MIDI out: the messages as they leave, each stamped with the frame of the
// sound it goes with (the output's frames from the first buffer rendered, at
// 44 100 a second), and the stream that hands them from the audio thread to
// their readers (the JACK port, the ALSA sequencer's sender, a MIDI file),
// one lock-free queue a reader.
//
// Two forms: MPE (a lower zone of 15 member channels, a note a channel, the
// pitch bend over 48 semitones), announced by the MPE configuration message
// and the bend ranges (RPN 0); or plain, everything on channel 1 with a bend
// range of 12 semitones.
// Leaves out: the upper zone, MIDI clock, system exclusive, release velocity.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "MIDIQueue.h"

enum class MIDIOutMode : uint8_t { MPE, Plain };

struct TimedMIDI {
  int64_t frame = 0;  // of the output's sound, from 0
  uint8_t size = 0;
  uint8_t bytes[3]{};
};

// A render makes a few messages; the slowest reader, the main loop writing
// a file, takes them at least ten times a second.
using MIDIOutQueue = LockFreeQueue<TimedMIDI, 4096>;

constexpr uint8_t kMIDINoteOn = 0x90, kMIDINoteOff = 0x80, kMIDIControl = 0xB0, kMIDIPitchBend = 0xE0;
constexpr int kMIDIChannels = 16;
constexpr int kMPEMemberChannels = 15;   // the lower zone: channel 1 manages, 2 to 16 play
constexpr int kMPEMemberBendRange = 48;  // semitones each way, the MPE default
constexpr int kMPEManagerBendRange = 2;
constexpr int kPlainBendRange = 12;
constexpr uint8_t kNoteVelocity = 100;  // the voice has none: a fixed, middling one
constexpr uint16_t kMIDIBendTop = 16383;

inline int bendRangeOf(MIDIOutMode mode) { return mode == MIDIOutMode::MPE ? kMPEMemberBendRange : kPlainBendRange; }

inline TimedMIDI channelMessage(int64_t frame, uint8_t status, int channel, uint8_t first, uint8_t second) {
  return TimedMIDI{frame, 3, {uint8_t(status | channel), first, second}};
}

inline TimedMIDI pitchBendMessage(int64_t frame, int channel, uint16_t value) {
  return channelMessage(frame, kMIDIPitchBend, channel, uint8_t(value & 0x7F), uint8_t(value >> 7));  // LSB first
}

// Every message the configuration takes, in MPE: RPN 6 and RPN 0 on the
// manager channel, RPN 0 on each member, each RPN closed by the null RPN.
constexpr size_t kMaxConfigurationMessages = 6 * (1 + kMIDIChannels);

// The configuration a receiver needs first, at `frame`, into `out`; how many.
inline size_t configurationMessages(MIDIOutMode mode, int64_t frame, TimedMIDI* out) {
  constexpr uint8_t kRPNHigh = 101, kRPNLow = 100, kDataHigh = 6, kDataLow = 38, kNullRPN = 127;
  constexpr uint8_t kBendRangeRPN = 0, kMPEConfigurationRPN = 6;
  size_t n = 0;
  auto rpn = [&](int channel, uint8_t number, uint8_t high, bool withLow) {
    out[n++] = channelMessage(frame, kMIDIControl, channel, kRPNHigh, 0);
    out[n++] = channelMessage(frame, kMIDIControl, channel, kRPNLow, number);
    out[n++] = channelMessage(frame, kMIDIControl, channel, kDataHigh, high);
    if (withLow) out[n++] = channelMessage(frame, kMIDIControl, channel, kDataLow, 0);
    out[n++] = channelMessage(frame, kMIDIControl, channel, kRPNHigh, kNullRPN);
    out[n++] = channelMessage(frame, kMIDIControl, channel, kRPNLow, kNullRPN);
  };
  if (mode == MIDIOutMode::Plain) {
    rpn(0, kBendRangeRPN, kPlainBendRange, true);
    return n;
  }
  rpn(0, kMPEConfigurationRPN, kMPEMemberChannels, false);
  rpn(0, kBendRangeRPN, kMPEManagerBendRange, true);
  for (int channel = 1; channel <= kMPEMemberChannels; ++channel)
    rpn(channel, kBendRangeRPN, kMPEMemberBendRange, true);
  return n;
}

// Where the instrument's messages go: the queues of up to three readers,
// each told (its `wake`, if any, lock-free) when a render has given it some.
// Readers are added before the audio starts and stay.
class MIDIOutStream {
 public:
  MIDIOutMode mode = MIDIOutMode::MPE;

  void add(MIDIOutQueue& queue, void (*wake)(void*) = nullptr, void* data = nullptr) {
    if (count_ < readers_.size()) readers_[count_++] = Reader{&queue, wake, data};
  }
  bool empty() const { return count_ == 0; }

  // The audio thread. A reader that far behind loses the message, counted.
  void push(const TimedMIDI& message) {
    for (size_t i = 0; i < count_; ++i)
      if (!readers_[i].queue->push(message)) lost_.fetch_add(1, std::memory_order_relaxed);
    pushed_ = true;
  }
  // The audio thread, after a render's messages.
  void wake() {
    if (!pushed_) return;
    pushed_ = false;
    for (size_t i = 0; i < count_; ++i)
      if (readers_[i].wake) readers_[i].wake(readers_[i].data);
  }
  uint64_t lost() const { return lost_.load(std::memory_order_relaxed); }

 private:
  struct Reader {
    MIDIOutQueue* queue = nullptr;
    void (*wake)(void*) = nullptr;
    void* data = nullptr;
  };
  std::array<Reader, 3> readers_{};
  size_t count_ = 0;
  bool pushed_ = false;
  std::atomic<uint64_t> lost_{0};
};
