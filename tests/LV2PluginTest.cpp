// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The LV2 plugin in a host built on lilv: a MIDI phrase rendered in any
// block size gives the headless run's bytes, shifted by the latency each
// reports; at another rate each note keeps its pitch; the state and the
// presets restore the voice exactly; a slider's port ramp is the overlay's
// drag; two instances on two threads each keep their own engine.
#include <gtest/gtest.h>

#include <memory>

#include "LV2Host.h"
#include "PluginCases.h"

namespace {

class LV2Plugin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.plugin()) << "no plugin " << kZindleURI << " in the bundle"; }
  LV2World world;
};

// A fresh instance, as PluginCases.h makes them.
auto maker(LV2World& world) {
  return [&world](double rate) { return std::make_unique<LV2Instance>(world, rate); };
}

TEST_F(LV2Plugin, PlaysThePhraseToTheHeadlessRunsBytesInAnyBlockSize) { expectThePhraseInAnyBlockSize(maker(world)); }

TEST_F(LV2Plugin, KeepsEachNotesPitchAtAnotherRate) { expectEachNotesPitchAtAnotherRate(maker(world)); }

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

TEST_F(LV2Plugin, TwoInstancesOnTwoThreadsEachPlayTheirOwnVoice) {
  expectTwoInstancesOnTwoThreadsToKeepTheirVoices(
      maker(world), [&](LV2Instance& plugin, const char* name) { loadPreset(world, plugin, name); });
}

TEST_F(LV2Plugin, APortRampIsTheOverlaysDragAtTheSameBuffers) { expectARampToBeTheOverlaysDrag(maker(world), kBuffer); }

}  // namespace
