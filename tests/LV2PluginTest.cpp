// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The LV2 plugin in a host built on lilv: a MIDI phrase rendered in any
// block size gives the headless run's bytes, shifted by the latency each
// reports; at another rate each note keeps its pitch; the state and the
// presets restore the voice exactly; a slider's port ramp is the overlay's
// drag; two instances on two threads each keep their own engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppFixture.h"
#include "LV2Host.h"
#include "PitchMeter.h"
#include "RhythmEngine.h"
#include "ScratchFolder.h"

// The shipped resources: the headless run plays the real waves, as the plugin does.
const std::string& appResources() {
  static const std::string resources = std::string(ZINDLE_SOURCE_DIR) + "/Resources";
  return resources;
}

namespace {

constexpr double kRate = 44100;
constexpr uint32_t kBuffer = 128;  // the low-latency queue's buffer, the plugin's own

// The headless run's low-latency queue holds two buffers; an event applied
// as the buffer playing ends is first heard after the one still queued.
constexpr uint64_t kHeadlessDelay = (kLowLatencyBuffers - 1) * kBuffer;

// An event at the start of buffer `k`, and its time in the script: the
// milliseconds cut (not rounded) to six decimals, so that it never falls
// past its frame.
uint64_t frameOf(uint64_t k) { return k * kBuffer; }
std::string millisecondsAt(uint64_t frame) {
  const auto nanoseconds = uint64_t(std::floor(double(frame) * 1e9 / kRate));  // millionths of a millisecond
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(nanoseconds / 1000000),
                static_cast<unsigned long long>(nanoseconds % 1000000));
  return text;
}

struct PhraseEvent {
  uint64_t buffer;
  std::array<uint8_t, 3> bytes;
  const char* line;  // the same event as the script writes it
};

// A3, E4 legato over it, the wheel bent up, the brightness opened, back
// to A3, and the release heard out: every message the keys play.
const PhraseEvent kPhrase[] = {
    {10, {0x90, 57, 100}, "midi on 57 100"},      {100, {0x90, 64, 90}, "midi on 64 90"},
    {180, {0xE0, 0x10, 0x4E}, "midi bend 10000"}, {240, {0xB0, 74, 100}, "midi cc 74 100"},
    {300, {0x80, 64, 0}, "midi off 64"},          {380, {0x80, 57, 0}, "midi off 57"},
};
constexpr uint64_t kPhraseBuffers = 460;

std::vector<HostMIDI> phraseMIDI() {
  std::vector<HostMIDI> out;
  for (const PhraseEvent& e : kPhrase) out.push_back({frameOf(e.buffer), e.bytes});
  return out;
}

// Renders a script headless with the low-latency queue from the factory
// voice `default`; the left channel.
std::vector<int16_t> headless(const std::string& lines, uint64_t frames) {
  const std::string folder = makeScratchFolder("headless");
  const std::string script = folder + "/phrase.txt", wav = folder + "/phrase.wav";
  std::ofstream(script) << "latency low\n" << lines << "end " << millisecondsAt(frames) << " " << frames << "\n";
  const ZindleRun run =
      runZindle({"--headless", script, "--settings",
                 std::string(ZINDLE_SOURCE_DIR) + "/Resources/Zindle.app/voices/default", "--record", wav});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<int16_t> stereo = readRecording(wav), left;
  for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

std::string phraseScript() {
  std::string lines;
  for (const PhraseEvent& e : kPhrase) lines += "at " + millisecondsAt(frameOf(e.buffer)) + " " + e.line + "\n";
  return lines;
}

// The first frame from which `got`, shifted by `gotDelay`, differs from
// `want` shifted by `wantDelay`; `frames` where none does.
uint64_t firstDifference(const std::vector<int16_t>& got, uint64_t gotDelay, const std::vector<int16_t>& want,
                         uint64_t wantDelay, uint64_t frames) {
  for (uint64_t t = 0; t < frames; ++t)
    if (got.at(t + gotDelay) != want.at(t + wantDelay)) return t;
  return frames;
}

class LV2Plugin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.plugin()) << "no plugin " << kZindleURI << " in the bundle"; }
  LV2World world;
};

TEST_F(LV2Plugin, PlaysThePhraseToTheHeadlessRunsBytesInAnyBlockSize) {
  const uint64_t frames = frameOf(kPhraseBuffers);
  const std::vector<int16_t> want = headless(phraseScript(), frames + kHeadlessDelay);
  ASSERT_EQ(want.size(), frames + kHeadlessDelay);
  ASSERT_GT(measurePitch(want.data(), want.size(), 1, kRate).peak, 1000) << "the phrase is not heard";
  for (uint32_t block : {128u, 512u, 1000u, 1u}) {
    LV2Instance plugin(world, kRate);
    ASSERT_TRUE(plugin.made());
    const std::vector<int16_t> got = plugin.run(frames, block, phraseMIDI());
    const uint32_t latency = plugin.latency();
    EXPECT_EQ(latency, kBuffer) << "in blocks of " << block;
    const uint64_t compared = frames - latency;
    EXPECT_EQ(firstDifference(got, latency, want, kHeadlessDelay, compared), compared) << "in blocks of " << block;
    EXPECT_TRUE(plugin.channelsAgreed());
  }
}

// The phrase `shift` frames later.
std::vector<HostMIDI> shifted(std::vector<HostMIDI> midi, uint64_t shift) {
  for (HostMIDI& m : midi) m.frame += shift;
  return midi;
}

TEST_F(LV2Plugin, KeepsEachNotesPitchAtAnotherRate) {
  constexpr double kOtherRate = 48000;
  const uint64_t frames = frameOf(kPhraseBuffers);
  const std::vector<int16_t> want = headless(phraseScript(), frames + kHeadlessDelay);
  LV2Instance plugin(world, kOtherRate);
  ASSERT_TRUE(plugin.made());
  std::vector<HostMIDI> midi = phraseMIDI();
  for (HostMIDI& m : midi) m.frame = m.frame * 48000 / 44100;
  const std::vector<int16_t> got = plugin.run(uint64_t(double(frames) * kOtherRate / kRate) + 4096, 256, midi);
  const double latency = plugin.latency();
  // The latency: one buffer at 44 100 Hz, and the converter's filter.
  EXPECT_GE(latency, std::floor(kBuffer * kOtherRate / kRate));
  EXPECT_LE(latency, kBuffer * kOtherRate / kRate + 64);
  // Each note held between two events, its middle half.
  for (size_t i = 0; i + 1 < std::size(kPhrase); ++i) {
    const uint64_t from = frameOf(kPhrase[i].buffer), to = frameOf(kPhrase[i + 1].buffer);
    const uint64_t start = from + (to - from) / 4, length = (to - from) / 2;
    const PitchReading wanted = measurePitch(want.data() + start + kHeadlessDelay, length, 1, kRate);
    const auto otherStart = uint64_t(double(start) * kOtherRate / kRate + latency);
    const PitchReading heard =
        measurePitch(got.data() + otherStart, uint64_t(double(length) * kOtherRate / kRate), 1, kOtherRate);
    ASSERT_GT(wanted.hz, 100) << "after " << kPhrase[i].line;
    EXPECT_NEAR(heard.hz, wanted.hz, 0.1) << "after " << kPhrase[i].line;
  }
}

// Sliders moved on their ports, among them gender, whose filter damping the
// voice's bytes leave out, and planet, which places the echo.
const TimedSlider kMoves[] = {{0, 1, 171.5f}, {0, 9, 118.25f}, {0, 10, 190}, {0, 8, 97}};

TEST_F(LV2Plugin, AStateRestoredIntoAFreshInstancePlaysOnAsTheOneSaved) {
  LV2Instance saved(world, kRate);
  ASSERT_TRUE(saved.made());
  saved.run(4 * kBuffer, 64, {}, {std::begin(kMoves), std::end(kMoves)});
  LilvState* state = saved.saveState();
  ASSERT_TRUE(state);
  LV2Instance restored(world, kRate);
  ASSERT_TRUE(restored.made());
  restored.restore(state);
  lilv_state_free(state);
  for (size_t i = 0; i < kSliderPorts; ++i) EXPECT_EQ(restored.slider(i), saved.slider(i)) << "port " << i;

  const uint64_t frames = frameOf(kPhraseBuffers);
  const std::vector<int16_t> want = saved.run(frames, 128, shifted(phraseMIDI(), 4 * kBuffer));
  const std::vector<int16_t> got = restored.run(frames, 128, phraseMIDI());
  EXPECT_EQ(firstDifference(got, 0, want, 0, frames), frames);
  EXPECT_EQ(restored.voiceBytes(), saved.voiceBytes());
}

void loadPreset(LV2World& world, LV2Instance& plugin, const std::string& name) {
  LilvNode* uri = lilv_new_uri(world.world(), (std::string(kZindleURI) + "/presets#" + name).c_str());
  LilvState* preset =
      lilv_state_new_from_world(world.world(), static_cast<LV2_URID_Map*>(world.features()[0]->data), uri);
  lilv_node_free(uri);
  ASSERT_TRUE(preset) << name;
  plugin.restore(preset);
  lilv_state_free(preset);
}

std::vector<unsigned char> voiceFile(const std::string& bundle, const std::string& name) {
  std::ifstream in(bundle + "/Zindle.app/voices/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(LV2Plugin, APresetLoadsItsVoicesBytesAndPortsWrittenBackChangeNothing) {
  LV2Instance plugin(world, kRate);
  ASSERT_TRUE(plugin.made());
  plugin.run(2 * kBuffer, 128, {}, {std::begin(kMoves), std::end(kMoves)});
  for (const char* name : {"pluck", "echo", "default"}) {
    loadPreset(world, plugin, name);
    const std::vector<unsigned char> file = voiceFile(world.bundlePath(), name);
    ASSERT_EQ(file.size(), 116u);
    EXPECT_EQ(plugin.voiceBytes(), file) << name;
    // The host's ports hold what they held, written again at every block.
    plugin.run(2 * kBuffer, 100);
    EXPECT_EQ(plugin.voiceBytes(), file) << name << ", its ports written back";
  }
}

TEST_F(LV2Plugin, PortsWrittenBackAfterAStateLoadChangeNothing) {
  LV2Instance saved(world, kRate);
  ASSERT_TRUE(saved.made());
  saved.run(kBuffer, 128, {}, {std::begin(kMoves), std::end(kMoves)});
  LilvState* state = saved.saveState();
  LV2Instance restored(world, kRate);
  ASSERT_TRUE(restored.made());
  restored.restore(state);
  lilv_state_free(state);
  const std::vector<unsigned char> bytes = restored.voiceBytes();
  EXPECT_EQ(bytes, saved.voiceBytes());
  restored.run(2 * kBuffer, 128);  // the restored ports' values written at each block
  EXPECT_EQ(restored.voiceBytes(), bytes);
}

// Each engine is its instance's own: two voices rendered at once, on two
// threads (under ThreadSanitizer in the plugin stage), each as it sounds alone.
TEST_F(LV2Plugin, TwoInstancesOnTwoThreadsEachPlayTheirOwnVoice) {
  const uint64_t frames = frameOf(kPhraseBuffers);
  const char* voices[2] = {"buzz", "drone"};
  std::vector<int16_t> alone[2];
  for (int i = 0; i < 2; ++i) {
    LV2Instance plugin(world, kRate);
    ASSERT_TRUE(plugin.made());
    loadPreset(world, plugin, voices[i]);
    alone[i] = plugin.run(frames, 100, phraseMIDI());
  }
  ASSERT_NE(alone[0], alone[1]);
  LV2Instance first(world, kRate), second(world, kRate);
  ASSERT_TRUE(first.made() && second.made());
  loadPreset(world, first, voices[0]);
  loadPreset(world, second, voices[1]);
  std::vector<int16_t> together[2];
  std::thread other([&] { together[1] = second.run(frames, 100, phraseMIDI()); });
  together[0] = first.run(frames, 100, phraseMIDI());
  other.join();
  EXPECT_EQ(firstDifference(together[0], 0, alone[0], 0, frames), frames) << voices[0];
  EXPECT_EQ(firstDifference(together[1], 0, alone[1], 0, frames), frames) << voices[1];
}

// The overlay as the headless run drags it: opened and closed by a tap in
// the top-right corner, a thumb pressed where it stands and moved, one
// move a buffer; the same moves as the slider's port written at those buffers.
struct Drag {
  std::string script;
  std::vector<TimedSlider> ports;
  void at(uint64_t buffer, const std::string& line) {
    script += "at " + millisecondsAt(frameOf(buffer)) + " " + line + "\n";
  }
  void toggleOverlay(uint64_t buffer) {
    at(buffer, "down 300 10");
    at(buffer + 1, "up 300 10");
  }
  // Slider `slider` (row `row`) from `from` through `xs`, one buffer each from `buffer` on.
  uint64_t drag(uint64_t buffer, size_t slider, int row, int from, const std::vector<int>& xs) {
    toggleOverlay(buffer);
    at(buffer + 2, "down " + std::to_string(from) + " " + std::to_string(row));
    buffer += 3;
    for (int x : xs) {
      at(buffer, "move " + std::to_string(x) + " " + std::to_string(row));
      ports.push_back({frameOf(buffer++), slider, float(x)});
    }
    at(buffer, "up " + std::to_string(xs.back()) + " " + std::to_string(row));
    toggleOverlay(buffer + 1);
    return buffer + 3;
  }
};

TEST_F(LV2Plugin, APortRampIsTheOverlaysDragAtTheSameBuffers) {
  constexpr size_t kQuiet = 0, kSing = 8;
  Drag drag;
  // The slowest release first, so that the note rings on while the overlay,
  // which silences the keys, is shown; then the note, then the quiet
  // slider dragged over its ring, up and past the track's end.
  const uint64_t noteAt = drag.drag(2, kSing, 344, 260, {200, 60});
  std::vector<HostMIDI> midi = {{frameOf(noteAt), {0x90, 69, 100}}, {frameOf(noteAt + 40), {0x80, 69, 0}}};
  drag.at(noteAt, "midi on 69 100");
  drag.at(noteAt + 40, "midi off 69");
  std::vector<int> ramp;
  for (int x = 170; x <= 280; x += 10) ramp.push_back(x);
  const uint64_t end = drag.drag(noteAt + 50, kQuiet, 56, 160, ramp) + 20;

  const uint64_t frames = frameOf(end);
  const std::vector<int16_t> want = headless(drag.script, frames + kHeadlessDelay);
  ASSERT_EQ(want.size(), frames + kHeadlessDelay);
  LV2Instance plugin(world, kRate);
  ASSERT_TRUE(plugin.made());
  const std::vector<int16_t> got = plugin.run(frames, kBuffer, midi, drag.ports);
  const uint64_t compared = frames - kBuffer;
  EXPECT_EQ(firstDifference(got, kBuffer, want, kHeadlessDelay, compared), compared);
  // The ramp is heard: the ring grows louder buffer by buffer.
  const uint64_t rampAt = frameOf(noteAt + 53) + kHeadlessDelay;
  const auto loudness = [&](uint64_t from) { return measurePitch(want.data() + from, kBuffer, 1, kRate).peak; };
  EXPECT_LT(loudness(rampAt), loudness(rampAt + frameOf(8)));
}

}  // namespace
