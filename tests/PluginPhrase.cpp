// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "PluginPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "AppFixture.h"
#include "ScratchFolder.h"

// The shipped resources: the headless run plays the real waves, as the plugin does.
const std::string& appResources() {
  static const std::string resources = std::string(ZINDLE_SOURCE_DIR) + "/Resources";
  return resources;
}

// The milliseconds cut (not rounded) to six decimals, so that an event
// never falls past its frame.
std::string millisecondsAt(uint64_t frame) {
  const auto nanoseconds = uint64_t(std::floor(double(frame) * 1e9 / kRate));  // millionths of a millisecond
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(nanoseconds / 1000000),
                static_cast<unsigned long long>(nanoseconds % 1000000));
  return text;
}

// A3, E4 legato over it, the wheel bent up, the brightness opened, back
// to A3, and the release heard out: every message the keys play.
const PhraseEvent kPhrase[6] = {
    {10, {0x90, 57, 100}, "midi on 57 100"},      {100, {0x90, 64, 90}, "midi on 64 90"},
    {180, {0xE0, 0x10, 0x4E}, "midi bend 10000"}, {240, {0xB0, 74, 100}, "midi cc 74 100"},
    {300, {0x80, 64, 0}, "midi off 64"},          {380, {0x80, 57, 0}, "midi off 57"},
};

std::vector<HostMIDI> phraseMIDI() {
  std::vector<HostMIDI> out;
  for (const PhraseEvent& e : kPhrase) out.push_back({frameOf(e.buffer), e.bytes});
  return out;
}

std::string phraseScript() {
  std::string lines;
  for (const PhraseEvent& e : kPhrase) lines += "at " + millisecondsAt(frameOf(e.buffer)) + " " + e.line + "\n";
  return lines;
}

std::vector<HostMIDI> shifted(std::vector<HostMIDI> midi, uint64_t shift) {
  for (HostMIDI& m : midi) m.frame += shift;
  return midi;
}

const TimedSlider kMoves[4] = {{0, 1, 171.5f}, {0, 9, 118.25f}, {0, 10, 190}, {0, 8, 97}};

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

uint64_t firstDifference(const std::vector<int16_t>& got, uint64_t gotDelay, const std::vector<int16_t>& want,
                         uint64_t wantDelay, uint64_t frames) {
  for (uint64_t t = 0; t < frames; ++t)
    if (got.at(t + gotDelay) != want.at(t + wantDelay)) return t;
  return frames;
}

int16_t toSample(float value) {
  return int16_t(std::clamp(std::lrint(double(value) * 32768.0), long(INT16_MIN), long(INT16_MAX)));
}

std::vector<unsigned char> voiceFile(const std::string& resources, const std::string& name) {
  std::ifstream in(resources + "/Zindle.app/voices/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Drag::at(uint64_t buffer, const std::string& line) {
  script += "at " + millisecondsAt(frameOf(buffer)) + " " + line + "\n";
}

void Drag::toggleOverlay(uint64_t buffer) {
  at(buffer, "down 300 10");
  at(buffer + 1, "up 300 10");
}

uint64_t Drag::drag(uint64_t buffer, size_t slider, int row, int from, const std::vector<int>& xs) {
  toggleOverlay(buffer);
  at(buffer + 2, "down " + std::to_string(from) + " " + std::to_string(row));
  buffer += 3;
  for (int x : xs) {
    at(buffer, "move " + std::to_string(x) + " " + std::to_string(row));
    sliders.push_back({frameOf(buffer++), slider, float(x)});
  }
  at(buffer, "up " + std::to_string(xs.back()) + " " + std::to_string(row));
  toggleOverlay(buffer + 1);
  return buffer + 3;
}

QuietRamp quietRamp() {
  constexpr size_t kQuiet = 0, kSing = 8;
  QuietRamp ramp;
  // The slowest release first, so that the note rings on while the overlay,
  // which silences the keys, is shown; then the note, then the quiet
  // slider dragged over its ring, up and past the track's end.
  const uint64_t noteAt = ramp.drag.drag(2, kSing, 344, 260, {200, 60});
  ramp.midi = {{frameOf(noteAt), {0x90, 69, 100}}, {frameOf(noteAt + 40), {0x80, 69, 0}}};
  ramp.drag.at(noteAt, "midi on 69 100");
  ramp.drag.at(noteAt + 40, "midi off 69");
  std::vector<int> xs;
  for (int x = 170; x <= 280; x += 10) xs.push_back(x);
  ramp.rampBuffer = noteAt + 53;
  ramp.end = ramp.drag.drag(noteAt + 50, kQuiet, 56, 160, xs) + 20;
  return ramp;
}
