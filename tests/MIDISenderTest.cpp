// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What the instrument sends as MIDI, render by render: the configuration
// first, a touch's bend, CC 74 and note on in that order and on the next
// member channel, a glide's bends within a cent of the pitch the voices
// play, one bend and one CC a render and only on a change, a new note past
// the bend range, keys as their own notes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "MIDIPlayer.h"
#include "ViewFinger.h"
#include "MIDISender.h"
#include "UIFixture.h"

namespace {

struct Sent {
  int64_t frame;
  uint8_t status, first, second;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << s.frame << ": " << std::hex << int(s.status) << " " << int(s.first) << " " << int(s.second) << std::dec;
}

// The pitch an increment plays, worked out here: 33 cycles in 32768 values
// at 44 100 Hz, A4 (note 69) at 440 Hz.
double noteOf(float increment) { return 69 + 12 * std::log2(double(increment) * 44100 * 33 / 32768 / 440); }

class Sender : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    for (int v = 0; v < kVoices; ++v) sampleData[v] = &loop.info;
    base = 0.3f;  // the screen spans 0.3 to 26.7 (note 16 to 94), past MPE's bend range
    range = 1.0f;
    ASSERT_TRUE(instrument.made());
  }
  void TearDown() override {
    sendPlayedMIDI(nullptr);
    resetEngine();
  }

  void start(MIDIOutMode mode) {
    queue = std::make_unique<MIDIOutQueue>();
    stream = std::make_unique<MIDIOutStream>();
    stream->mode = mode;
    stream->add(*queue);
    sendPlayedMIDI(stream.get());
    frame = 0;
    render();  // the configuration
    taken();
  }
  // One buffer's render, as the engine tells of it.
  void render() {
    const RenderListener listener = renderListener;
    ASSERT_NE(listener, nullptr);
    listener(kFramesPerBuffer);
    frame += kFramesPerBuffer;
  }
  std::vector<Sent> taken() {
    std::vector<Sent> sent;
    while (std::optional<TimedMIDI> m = queue->pop()) {
      EXPECT_EQ(m->size, 3);
      sent.push_back({m->frame, m->bytes[0], m->bytes[1], m->bytes[2]});
    }
    return sent;
  }
  int64_t renderedAt() const { return frame - kFramesPerBuffer; }

  HandSample loop{std::vector<int16_t>(9, 100)};
  Instrument instrument;
  ViewFinger finger{*instrument.view, instrument.window.get()};
  MIDIPlayer keys{finger};
  std::unique_ptr<MIDIOutQueue> queue;
  std::unique_ptr<MIDIOutStream> stream;
  int64_t frame = 0;
};

struct ConfigurationCase {
  MIDIOutMode mode;
  std::vector<Sent> expected;
};

std::vector<Sent> rpn(uint8_t channel, uint8_t number, uint8_t value, bool fine) {
  const uint8_t cc = uint8_t(0xB0 | channel);
  std::vector<Sent> out = {{0, cc, 101, 0}, {0, cc, 100, number}, {0, cc, 6, value}};
  if (fine) out.push_back({0, cc, 38, 0});
  out.push_back({0, cc, 101, 127});
  out.push_back({0, cc, 100, 127});
  return out;
}

std::vector<Sent> mpeConfiguration() {
  std::vector<Sent> out = rpn(0, 6, 15, false);  // the lower zone, 15 members
  for (const Sent& s : rpn(0, 0, 2, true)) out.push_back(s);
  for (uint8_t channel = 1; channel <= 15; ++channel)
    for (const Sent& s : rpn(channel, 0, 48, true)) out.push_back(s);
  return out;
}

TEST_F(Sender, FirstRenderSendsTheConfigurationAtFrameZero) {
  const ConfigurationCase cases[] = {{MIDIOutMode::MPE, mpeConfiguration()}, {MIDIOutMode::Plain, rpn(0, 0, 12, true)}};
  for (const ConfigurationCase& c : cases) {
    queue = std::make_unique<MIDIOutQueue>();
    MIDIOutStream s;
    s.mode = c.mode;
    s.add(*queue);
    sendPlayedMIDI(&s);
    frame = 0;
    render();
    render();  // and nothing more while nothing plays
    EXPECT_EQ(taken(), c.expected) << (c.mode == MIDIOutMode::MPE ? "MPE" : "plain");
    sendPlayedMIDI(nullptr);
  }
}

// A glide from low to high: each render's bend decodes (note + bend x 48 /
// 8192) to within a cent of what the voices play; one bend and one CC a
// render at most; a render with nothing moved sends nothing.
TEST_F(Sender, GlideBendsWithinACentOfThePlayedPitch) {
  start(MIDIOutMode::MPE);
  instrument.view->fingerDown(CGPoint{0, 470});
  render();
  const std::vector<Sent> first = taken();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].status, 0xE1) << "the bend first, on channel 2";
  EXPECT_EQ(first[1], (Sent{renderedAt(), 0xB1, 74, 0})) << "CC 74 at the left edge";
  EXPECT_EQ(first[2].status, 0x91);
  EXPECT_EQ(first[2].second, 100);
  const int note = first[2].first;
  int bend = first[0].first | first[0].second << 7;
  for (float y = 470; y >= 300; y -= 3) {  // 45 semitones up
    instrument.view->fingerMoved(CGPoint{y * 320 / 480, y});
    render();
    int sentBends = 0, sentCCs = 0;
    for (const Sent& s : taken()) {
      ASSERT_EQ(s.frame, renderedAt());
      if (s.status == 0xE1) {
        bend = s.first | s.second << 7;
        ++sentBends;
      } else {
        ASSERT_EQ(s.status, 0xB1) << s;
        ++sentCCs;
      }
    }
    EXPECT_LE(sentBends, 1);
    EXPECT_LE(sentCCs, 1);
    const double decoded = note + (bend - 8192) * 48.0 / 8192;
    const double played = noteOf(wavout_snd_wavinfo[0].increment);
    EXPECT_NEAR(decoded, played, 0.01) << "at y " << y;
  }
  render();
  EXPECT_TRUE(taken().empty()) << "nothing changed";
  instrument.view->fingerUp();
  render();
  EXPECT_EQ(taken(), (std::vector<Sent>{{renderedAt(), 0x81, uint8_t(note), 0}}));
}

// Past the bend range from its note (MPE 48 semitones, plain 12), a glide
// goes on as a new note on the next channel, never at a wrong pitch.
TEST_F(Sender, PastTheBendRangeANewNoteStarts) {
  struct Case {
    MIDIOutMode mode;
    int span;
    uint8_t firstChannel;
  };
  for (const Case c : {Case{MIDIOutMode::MPE, 48, 1}, Case{MIDIOutMode::Plain, 12, 0}}) {
    SCOPED_TRACE(c.span);
    start(c.mode);
    instrument.view->fingerDown(CGPoint{160, 479});
    render();
    std::vector<Sent> sent = taken();
    ASSERT_EQ(sent.back().status, 0x90 | c.firstChannel);
    int note = sent.back().first, bend = sent[0].first | sent[0].second << 7, notes = 1, soundingOn = c.firstChannel;
    const double lowest = noteOf(wavout_snd_wavinfo[0].increment);
    for (float y = 479; y >= 0; y -= 2) {
      instrument.view->fingerMoved(CGPoint{160, y});
      render();
      sent = taken();
      for (size_t i = 0; i < sent.size(); ++i) {
        const int kind = sent[i].status & 0xF0, channel = sent[i].status & 0x0F;
        if (kind == 0xE0) bend = sent[i].first | sent[i].second << 7;
        if (kind != 0x90) continue;
        ASSERT_EQ(i, 3u) << "the old note's off, then the new one's bend and CC first";
        EXPECT_EQ(sent[0], (Sent{renderedAt(), uint8_t(0x80 | soundingOn), uint8_t(note), 0}));
        EXPECT_EQ(channel, c.mode == MIDIOutMode::MPE ? 1 + notes % 15 : 0) << "the next channel";
        note = sent[i].first;
        soundingOn = channel;
        ++notes;
      }
      const double played = noteOf(wavout_snd_wavinfo[0].increment);
      EXPECT_NEAR(note + (bend - 8192) * double(c.span) / 8192, played, 0.01) << "at y " << y;
    }
    const double spanned = noteOf(wavout_snd_wavinfo[0].increment) - lowest;
    EXPECT_GE(notes - 1, int(spanned / (c.span + 1))) << "over " << spanned << " semitones";
    instrument.view->fingerUp();
    render();
    sendPlayedMIDI(nullptr);
  }
}

// Member channels in turn, 2 to 16 and round again; a tap shorter than a
// render still sends its note, on and off.
TEST_F(Sender, NotesTakeTheMemberChannelsInTurn) {
  start(MIDIOutMode::MPE);
  std::vector<int> channels;
  for (int i = 0; i < 17; ++i) {
    instrument.view->fingerDown(CGPoint{160, 240});
    instrument.view->fingerUp();
    render();
    const std::vector<Sent> sent = taken();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].status & 0xF0, 0x90);
    EXPECT_EQ(sent[3], (Sent{renderedAt(), uint8_t(0x80 | (sent[2].status & 0x0F)), sent[2].first, 0}));
    channels.push_back(sent[2].status & 0x0F);
  }
  std::vector<int> expected;
  for (int i = 0; i < 17; ++i) expected.push_back(1 + i % 15);
  EXPECT_EQ(channels, expected);
}

// A key goes out as its own note, with no bend unless the wheel bends it; a
// legato glide to another key is that key's note.
TEST_F(Sender, KeysGoOutAsTheirNotes) {
  start(MIDIOutMode::MPE);
  keys.noteOn(60);
  render();
  EXPECT_EQ(taken(), (std::vector<Sent>{{renderedAt(), 0xB1, 74, 64}, {renderedAt(), 0x91, 60, 100}}));
  keys.noteOn(64);
  render();
  EXPECT_EQ(taken(), (std::vector<Sent>{
                         {renderedAt(), 0x81, 60, 0}, {renderedAt(), 0xB2, 74, 64}, {renderedAt(), 0x92, 64, 100}}));
  keys.pitchBend(16383);  // two semitones up: 2 / 48 of the member's wheel
  render();
  const std::vector<Sent> bent = taken();
  ASSERT_EQ(bent.size(), 1u);
  EXPECT_EQ(bent[0].status, 0xE2);
  EXPECT_NEAR((bent[0].first | bent[0].second << 7) - 8192, 2.0 / 48 * 8192, 1);
  keys.noteOff(60);
  keys.noteOff(64);
  render();
  EXPECT_EQ(taken(), (std::vector<Sent>{{renderedAt(), 0x82, 64, 0}}));
}

}  // namespace
