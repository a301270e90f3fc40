// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the instrument reads from a MIDI port's bytes, and the queue that
// carries it from the MIDI thread to the main thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MIDIMessage.h"
#include "MIDIQueue.h"

namespace {

using K = MIDIMessage::Kind;

struct Decoded {
  std::vector<uint8_t> bytes;
  bool read;
  K kind;
  int number, value;
};

TEST(MIDIMessageTest, ReadsNotesBendAndControllersOnAnyChannel) {
  const Decoded cases[] = {
      {{0x90, 60, 100}, true, K::NoteOn, 60, 100},
      {{0x9F, 127, 1}, true, K::NoteOn, 127, 1},  // channel 16
      {{0x90, 60, 0}, true, K::NoteOff, 60, 0},   // velocity 0 is a note-off
      {{0x85, 61, 64}, true, K::NoteOff, 61, 64},
      {{0xE0, 0x00, 0x40}, true, K::PitchBend, 0, 8192},  // the wheel at rest: LSB, then MSB
      {{0xE3, 0x7F, 0x7F}, true, K::PitchBend, 0, 16383},
      {{0xE0, 0x01, 0x00}, true, K::PitchBend, 0, 1},
      {{0xB0, 74, 127}, true, K::ControlChange, 74, 127},
      {{0xBA, 123, 0}, true, K::ControlChange, 123, 0},
      {{0xC0, 5}, false, K::NoteOn, 0, 0},                 // program change
      {{0xD0, 40}, false, K::NoteOn, 0, 0},                // channel pressure
      {{0xA0, 60, 40}, false, K::NoteOn, 0, 0},            // key pressure
      {{0xF8}, false, K::NoteOn, 0, 0},                    // clock
      {{0xF0, 0x7E, 0x7F, 0xF7}, false, K::NoteOn, 0, 0},  // system exclusive
      {{0x90, 60}, false, K::NoteOn, 0, 0},                // cut short
      {{0x90, 0x80, 100}, false, K::NoteOn, 0, 0},         // a status byte where data belongs
      {{60, 100, 0}, false, K::NoteOn, 0, 0},              // running status: RtMidi never hands it over alone
      {{}, false, K::NoteOn, 0, 0},
  };
  for (const Decoded& c : cases) {
    SCOPED_TRACE(testing::Message() << "first byte " << (c.bytes.empty() ? -1 : int(c.bytes[0])));
    std::optional<MIDIMessage> m = decodeMIDI(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(m.has_value(), c.read);
    if (!m) continue;
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->number, c.number);
    EXPECT_EQ(m->value, c.value);
  }
}

TEST(MIDIQueueTest, KeepsOrderAndRefusesWhatDoesNotFit) {
  auto queue = std::make_unique<MIDIQueue>();
  EXPECT_FALSE(queue->pop());
  for (size_t i = 0; i < MIDIQueue::kRoom; ++i) ASSERT_TRUE(queue->push({K::PitchBend, 0, uint16_t(i)}));
  EXPECT_FALSE(queue->push({K::NoteOn, 1, 1})) << "full";
  for (size_t i = 0; i < MIDIQueue::kRoom; ++i) ASSERT_EQ(queue->pop()->value, uint16_t(i));
  EXPECT_FALSE(queue->pop());
  EXPECT_TRUE(queue->push({K::NoteOn, 1, 1})) << "room again after the reader caught up";
}

// A writer thread and a reader thread, many times round the ring: every
// message arrives once, whole, in order.
TEST(MIDIQueueTest, CarriesEveryMessageFromOneThreadToAnother) {
  constexpr int kMessages = 200000;
  auto queue = std::make_unique<MIDIQueue>();
  std::thread writer([&] {
    for (int i = 0; i < kMessages;) {
      MIDIMessage m{K::ControlChange, uint8_t(i % 128), uint16_t(i % 16384)};
      if (queue->push(m)) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (int i = 0; i < kMessages;) {
    std::optional<MIDIMessage> m = queue->pop();
    if (!m) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(m->number, uint8_t(i % 128));
    ASSERT_EQ(m->value, uint16_t(i % 16384));
    ++i;
  }
  writer.join();
  EXPECT_FALSE(queue->pop());
}

}  // namespace
