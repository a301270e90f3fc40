// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The CLAP plugin in a host of the tests' own: its entry, factory and
// descriptor; its ports and parameters; a MIDI phrase, as CLAP notes and
// raw MIDI, rendered in any block size gives the headless run's bytes,
// shifted by the latency it reports; at another rate each note keeps its
// pitch; the state restores the voice exactly; a parameter ramp is the
// overlay's drag, set in process or in flush; two instances on two threads
// each keep their own engine.
#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "CLAPHost.h"
#include "PluginCases.h"

namespace {

class CLAPPlugin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(library.error(), "") << library.path(); }
  auto maker() {
    return [this](double rate) { return std::make_unique<CLAPInstance>(library, rate); };
  }
  CLAPLibrary library;
};

std::string resources(const CLAPLibrary& library) {
  return library.path().substr(0, library.path().rfind('/')) + "/zindle";
}

TEST_F(CLAPPlugin, TheFactoryDescribesOneInstrument) {
  EXPECT_TRUE(clap_version_is_compatible(library.entry()->clap_version));
  ASSERT_EQ(library.factory()->get_plugin_count(library.factory()), 1u);
  EXPECT_EQ(library.factory()->get_plugin_descriptor(library.factory(), 1), nullptr);
  const clap_plugin_descriptor_t* d = library.factory()->get_plugin_descriptor(library.factory(), 0);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->id, kZindleCLAPID);
  EXPECT_STREQ(d->name, "Zindle");
  EXPECT_STREQ(d->vendor, "The Zindle developers");
  std::set<std::string> features;
  for (const char* const* f = d->features; *f; ++f) features.insert(*f);
  EXPECT_EQ(features, (std::set<std::string>{"instrument", "synthesizer", "stereo"}));
  clap_host_t host{CLAP_VERSION_INIT, nullptr, "", "", "", "", nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(library.factory()->create_plugin(library.factory(), &host, "io.github.zindle.other"), nullptr);
}

TEST_F(CLAPPlugin, OffersAStereoOutputANoteInputAndTheElevenSliders) {
  CLAPInstance instance(library, kRate);
  ASSERT_TRUE(instance.made());
  const clap_plugin_t* plugin = instance.plugin();
  const auto* audio =
      static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
  const auto* notes = static_cast<const clap_plugin_note_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
  ASSERT_TRUE(audio && notes);
  EXPECT_EQ(audio->count(plugin, true), 0u);
  ASSERT_EQ(audio->count(plugin, false), 1u);
  clap_audio_port_info_t port{};
  ASSERT_TRUE(audio->get(plugin, 0, false, &port));
  EXPECT_EQ(port.channel_count, 2u);
  EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
  EXPECT_EQ(notes->count(plugin, false), 0u);
  ASSERT_EQ(notes->count(plugin, true), 1u);
  clap_note_port_info_t notePort{};
  ASSERT_TRUE(notes->get(plugin, 0, true, &notePort));
  EXPECT_EQ(notePort.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));

  // The LV2 ports' symbols and defaults: where the voice `default` places each thumb.
  const struct {
    const char* name;
    double thumb;
  } kSlidersAtDefault[] = {{"quiet", 160},  {"gender", 60}, {"weight", 60},  {"age", 60},
                           {"stable", 160}, {"broken", 60}, {"whisper", 60}, {"speed", 60},
                           {"sing", 260},   {"planet", 60}, {"surface", 60}};
  const clap_plugin_params_t* params = instance.params();
  ASSERT_TRUE(params);
  ASSERT_EQ(params->count(plugin), std::size(kSlidersAtDefault));
  for (uint32_t i = 0; i < params->count(plugin); ++i) {
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(plugin, i, &info));
    EXPECT_EQ(info.id, i);
    EXPECT_STREQ(info.name, kSlidersAtDefault[i].name);
    EXPECT_EQ(info.min_value, 60);
    EXPECT_EQ(info.max_value, 260);
    EXPECT_NEAR(info.default_value, kSlidersAtDefault[i].thumb, 0.01) << info.name;
    EXPECT_EQ(instance.param(i), info.default_value) << info.name;
  }
  clap_param_info_t info{};
  EXPECT_FALSE(params->get_info(plugin, 11, &info));
}

TEST_F(CLAPPlugin, PlaysThePhraseToTheHeadlessRunsBytesInAnyBlockSize) { expectThePhraseInAnyBlockSize(maker()); }

// Two held notes ended by a note off for every key, as all-notes-off ends them.
TEST_F(CLAPPlugin, ANoteOffForEveryKeyEndsEveryNote) {
  const std::vector<HostMIDI> midi = {
      {frameOf(10), {0x90, 57, 100}}, {frameOf(20), {0x90, 64, 100}}, {frameOf(100), {0xB0, 123, 0}}};
  Drag script;
  script.at(10, "midi on 57 100");
  script.at(20, "midi on 64 100");
  script.at(100, "midi cc 123 0");
  const uint64_t frames = frameOf(200);
  const std::vector<int16_t> want = headless(script.script, frames + kHeadlessDelay);
  ASSERT_EQ(want.size(), frames + kHeadlessDelay);
  CLAPInstance plugin(library, kRate);
  ASSERT_TRUE(plugin.made());
  const std::vector<int16_t> got = plugin.run(frames, 512, midi, {});
  const uint64_t compared = frames - kBuffer;
  EXPECT_EQ(firstDifference(got, kBuffer, want, kHeadlessDelay, compared), compared);
  EXPECT_EQ(want.back(), 0) << "the notes still sound";
}

TEST_F(CLAPPlugin, KeepsEachNotesPitchAtAnotherRate) { expectEachNotesPitchAtAnotherRate(maker()); }

// Each value at its frame of the block, as the port's at the block's start is not.
TEST_F(CLAPPlugin, AParameterRampIsTheOverlaysDragAtTheSameBuffers) {
  for (uint32_t block : {128u, 512u, 1000u}) expectARampToBeTheOverlaysDrag(maker(), block);
}

void loadVoice(CLAPInstance& plugin, const std::string& resources, const char* name) {
  ASSERT_TRUE(plugin.loadState(voiceFile(resources, name))) << name;
}

TEST_F(CLAPPlugin, TwoInstancesOnTwoThreadsEachPlayTheirOwnVoice) {
  const std::string folder = resources(library);
  expectTwoInstancesOnTwoThreadsToKeepTheirVoices(
      maker(), [&](CLAPInstance& plugin, const char* name) { loadVoice(plugin, folder, name); });
}

// Loaded before activation, and while active (taken up by the next block).
TEST_F(CLAPPlugin, AStateLoadedIntoAFreshInstancePlaysOnAsTheOneSaved) {
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "while active" : "before activation");
    CLAPInstance saved(library, kRate);
    ASSERT_TRUE(saved.made());
    saved.run(4 * kBuffer, 64, {}, {std::begin(kMoves), std::end(kMoves)});
    const std::vector<unsigned char> state = saved.saveState();
    // The LV2 state's two chunks: the voice's bytes, then the overlay's.
    ASSERT_EQ(state.size(), 116u + 48u);
    CLAPInstance restored(library, kRate);
    ASSERT_TRUE(restored.made());
    if (!active) restored.deactivate();
    ASSERT_TRUE(restored.loadState(state));
    if (!active) {
      ASSERT_TRUE(restored.activate());
    }
    const uint64_t frames = frameOf(kPhraseBuffers);
    const std::vector<int16_t> want = saved.run(frames, 128, shifted(phraseMIDI(), 4 * kBuffer), {});
    const std::vector<int16_t> got = restored.run(frames, 128, phraseMIDI(), {});
    EXPECT_EQ(firstDifference(got, 0, want, 0, frames), frames);
    for (uint32_t i = 0; i < kSliders; ++i) EXPECT_EQ(restored.param(i), saved.param(i)) << "slider " << i;
    EXPECT_EQ(restored.saveState(), state);
  }
}

// A voice file's 116 bytes load as a factory voice does, and are the state
// until the next block plays them; a stream of any other length is refused
// and leaves the voice as it was.
TEST_F(CLAPPlugin, AVoiceAloneLoadsAndOtherLengthsAreRefused) {
  CLAPInstance plugin(library, kRate);
  ASSERT_TRUE(plugin.made());
  const std::vector<unsigned char> pluck = voiceFile(resources(library), "pluck");
  ASSERT_EQ(pluck.size(), 116u);
  ASSERT_TRUE(plugin.loadState(pluck));
  EXPECT_EQ(plugin.saveState(), pluck) << "before a block takes the load up";
  plugin.run(1, 1, {}, {});
  const std::vector<unsigned char> state = plugin.saveState();
  ASSERT_EQ(state.size(), 164u);
  EXPECT_TRUE(std::equal(pluck.begin(), pluck.end(), state.begin()));
  std::vector<unsigned char> longer = state;
  longer.push_back(0);
  for (const std::vector<unsigned char>& bad :
       {std::vector<unsigned char>(pluck.begin(), pluck.end() - 1),
        std::vector<unsigned char>(state.begin(), state.end() - 1), longer, std::vector<unsigned char>{}}) {
    EXPECT_FALSE(plugin.loadState(bad)) << bad.size() << " bytes";
    EXPECT_EQ(plugin.saveState(), state) << bad.size() << " bytes";
  }
}

// CLAP saves on the main thread while the audio thread may play on: each
// save a whole state, with no race (under ThreadSanitizer in the plugin
// stage), and the last the one the instance ends at.
TEST_F(CLAPPlugin, AStateSavedWhileAnotherThreadPlaysIsWhole) {
  CLAPInstance plugin(library, kRate);
  ASSERT_TRUE(plugin.made());
  const QuietRamp ramp = quietRamp();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    plugin.run(frameOf(ramp.end), 1, ramp.midi, ramp.drag.sliders);
    done = true;
  });
  while (!done) EXPECT_EQ(plugin.saveState().size(), 164u);
  audio.join();
  const std::vector<unsigned char> last = plugin.saveState();
  CLAPInstance alone(library, kRate);
  ASSERT_TRUE(alone.made());
  alone.run(frameOf(ramp.end), 1, ramp.midi, ramp.drag.sliders);
  EXPECT_EQ(last, alone.saveState());
}

// Sliders handed to flush, outside process, inactive and between two
// blocks, play as the same values sent in a block at the same frame.
TEST_F(CLAPPlugin, FlushedParametersPlayAsThoseSentInProcess) {
  const std::vector<TimedSlider> moves(std::begin(kMoves), std::end(kMoves));
  const uint64_t frames = frameOf(kPhraseBuffers);
  CLAPInstance sent(library, kRate);
  ASSERT_TRUE(sent.made());
  const std::vector<int16_t> want = sent.run(frames, 128, phraseMIDI(), moves);
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "while active" : "before activation");
    CLAPInstance flushed(library, kRate);
    ASSERT_TRUE(flushed.made());
    if (!active) flushed.deactivate();
    flushed.flush(moves);
    for (const TimedSlider& move : moves) EXPECT_EQ(flushed.param(uint32_t(move.slider)), move.x);
    if (!active) {
      ASSERT_TRUE(flushed.activate());
    }
    const std::vector<int16_t> got = flushed.run(frames, 128, phraseMIDI(), {});
    EXPECT_EQ(firstDifference(got, 0, want, 0, frames), frames);
    EXPECT_EQ(flushed.saveState(), sent.saveState());
  }
}

}  // namespace
