// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The engine's words by number (see EngineMirror.h).
#include "EngineMirror.h"

#include <algorithm>
#include <unordered_map>

#include "ExactMath.h"
#include "RhythmEngine.h"

namespace {

// Lies outside the voice numbers, so applyEngineWrites fails its range check on it and stores a
// null wave pointer.
constexpr uint32_t kNoWave = 0xffffffff;
constexpr int kMirrorBuffers = 1;
constexpr int kValuesPerFrame = 2;  // left and right

// Plain words travel as their own bits and Wave as a voice number. For EchoWriteIndex only the
// fact of the write counts, and the receiver ignores the bits.
enum class Kind : uint8_t { Plain, Wave, EchoWriteIndex };

// For a Wave entry read and write are null, so check kind before calling either.
struct Word {
  void* at;
  Kind kind;
  uint32_t (*read)(const void* at);
  void (*write)(void* at, uint32_t bits);
};

template <typename T>
uint32_t readBits(const void* at) {
  return bitCast<uint32_t>(T(*static_cast<const Shared<T>*>(at)));
}

template <typename T>
void writeBits(void* at, uint32_t bits) {
  *static_cast<Shared<T>*>(at) = bitCast<T>(bits);
}

template <typename T>
void add(std::vector<Word>& words, Shared<T>& word, Kind kind = Kind::Plain) {
  static_assert(sizeof(T) == 4, "every word travels as 32 bits");
  words.push_back({&word, kind, readBits<T>, writeBits<T>});
}

// A wave pointer is as wide as the machine's: it travels as its voice's number.
void addWave(std::vector<Word>& words, Shared<const int16_t*>& samples) {
  words.push_back({&samples, Kind::Wave, nullptr, nullptr});
}

template <typename T>
void addAll(std::vector<Word>& words, Shared<T> (&array)[kVoices]) {
  for (auto& word : array) add(words, word);
}

// What the main thread writes: the triggers, the parameters and the slots'
// pitch and wave. The render's own state (amplitudes, filters, positions,
// the echo ring and its read index, the trace) is the rendering copy's.
std::vector<Word> makeTable() {
  // A word's number is its position here, so both copies must build the table in the same order;
  // inserting a word renumbers all that follow. With four voices, soundPlaying takes 0 to 3 and
  // number 5 is sampleEnvelope[1].
  std::vector<Word> words;
  addAll(words, soundPlaying);
  addAll(words, sampleEnvelope);
  addAll(words, sampleVolume);
  addAll(words, sampleAttack);
  addAll(words, sampleDecay);
  addAll(words, sampleSustain);
  addAll(words, sampleRelease);
  addAll(words, sampleCutoff);
  addAll(words, sampleResonance);
  addAll(words, sampleDistortion);
  for (Shared<float>* word : {&masterVolume, &base, &range, &delayFeedback}) add(words, *word);
  add(words, delayRate);
  add(words, delayInput, Kind::EchoWriteIndex);
  for (WavInfo& slot : wavout_snd_wavinfo) {
    add(words, slot.increment);
    add(words, slot.loopLength);
    add(words, slot.voice);
    addWave(words, slot.samples);
  }
  return words;
}

const std::vector<Word>& table() {
  static const std::vector<Word> words = makeTable();
  return words;
}

std::vector<bool> written;  // by number, since the last take

// Sets a flag and keeps no value, so repeated writes to a word collapse into one pair. Addresses
// outside the table are ignored. The flag is set without a bounds check, so written must already
// have the table's size.
void noteWrite(const void* word) {
  static const std::unordered_map<const void*, size_t> numbers = [] {
    std::unordered_map<const void*, size_t> byAddress;
    for (size_t i = 0; i < table().size(); ++i) byAddress[table()[i].at] = i;
    return byAddress;
  }();
  const auto found = numbers.find(word);
  if (found != numbers.end()) written[found->second] = true;
}

// Finds the voice by comparing pointers. One that matches no loaded voice's samples gives kNoWave,
// and if two voices shared samples the lower number would win.
uint32_t waveNumber(const int16_t* samples) {
  for (int v = 0; v < kVoices; ++v)
    if (sampleData[v] && samples == static_cast<const int16_t*>(sampleData[v]->samples)) return uint32_t(v);
  return kNoWave;
}

uint32_t bitsOf(const Word& word) {
  if (word.kind == Kind::Wave) return waveNumber(*static_cast<Shared<const int16_t*>*>(word.at));
  return word.read(word.at);
}

void appendWrite(std::vector<uint32_t>& pairs, size_t number) {
  pairs.push_back(uint32_t(number));
  pairs.push_back(bitsOf(table()[number]));
}

}  // namespace

void watchEngineWrites() {
  // Sized before the hook goes in, because noteWrite indexes it directly.
  written.assign(table().size(), false);
  sharedWordWatch = noteWrite;
}

std::vector<uint32_t> allEngineWords() {
  std::vector<uint32_t> pairs;
  for (size_t i = 0; i < table().size(); ++i)
    if (table()[i].kind != Kind::EchoWriteIndex) appendWrite(pairs, i);
  // The pairs already hold the current values, so sending the noted words again would be
  // redundant.
  std::fill(written.begin(), written.end(), false);
  return pairs;
}

std::vector<uint32_t> takeEngineWrites() {
  std::vector<uint32_t> pairs;
  for (size_t i = 0; i < written.size(); ++i)
    if (written[i]) appendWrite(pairs, i);
  std::fill(written.begin(), written.end(), false);
  return pairs;
}

// A number beyond the table is skipped, and so is an odd last word: with a count of 5, two pairs
// are applied and the fifth word is left.
void applyEngineWrites(const uint32_t* pairs, size_t count) {
  bool placeEcho = false;
  for (size_t i = 0; i + 1 < count; i += 2) {
    if (pairs[i] >= table().size()) continue;
    const Word& word = table()[pairs[i]];
    const uint32_t bits = pairs[i + 1];
    if (word.kind == Kind::EchoWriteIndex) {
      placeEcho = true;
    } else if (word.kind == Kind::Wave) {
      // Looks the number up among this copy's own waves, so they must be loaded first; a voice
      // without one gets null.
      const WavInfo* wave = bits < uint32_t(kVoices) ? sampleData[bits] : nullptr;
      *static_cast<Shared<const int16_t*>*>(word.at) = wave ? static_cast<const int16_t*>(wave->samples) : nullptr;
    } else {
      word.write(word.at, bits);
    }
  }
  // After the rate it is placed by, whichever order the pairs came in.
  if (placeEcho) placeEchoWriteIndex();
}

void openMirrorQueue() {
  openOutputQueue(kMirrorBuffers);
  // Room for one whole render, reused by each pull since its contents are discarded.
  std::vector<int16_t> unheard(size_t(kValuesPerFrame) * aqc.frameCount);
  for (int i = kMirrorBuffers; i < chosenQueueBuffers(); ++i)
    AudioQueuePull(aqc.queue, unheard.data(), unheard.size() * sizeof(int16_t));
  AudioQueueStart(aqc.queue, nullptr);
}

uint64_t nextRenderFrame() {
  // Two marks make one render, and the buffers queued at the opening are added: 10 marks give 5 +
  // 1 = 6 renders, which at 256 frames each is frame 1536.
  const uint64_t renders = AudioQueueCallbackMarks(aqc.queue) / 2 + kMirrorBuffers;
  return renders * aqc.frameCount;
}

// Equals the frames openMirrorQueue pulls unheard: with 3 buffers chosen and 256 frames each, 2 ×
// 256 = 512.
uint64_t firstHeardFrame() { return uint64_t(chosenQueueBuffers() - kMirrorBuffers) * aqc.frameCount; }

AudioQueueMirror engineMirror() {
  AudioQueueMirror mirror;
  // Watching begins before the snapshot, so a write made after it is noted for the next take.
  mirror.start = [] {
    watchEngineWrites();
    return allEngineWords();
  };
  mirror.writes = takeEngineWrites;
  mirror.waves = [] {
    // A voice without a wave keeps an empty entry, so that positions still match the voice numbers
    // sent in the pairs.
    std::vector<std::vector<int16_t>> waves(kVoices);
    for (int v = 0; v < kVoices; ++v) {
      const WavInfo* wave = sampleData[v];
      for (int32_t i = 0; wave && i < wave->frames; ++i) waves[size_t(v)].push_back(loadSample(wave->samples, i));
    }
    return waves;
  };
  mirror.rendered = [](const int32_t* words, size_t count) {
    // Words beyond kScopeSize are dropped; a shorter trace leaves the remaining rows as they were.
    for (size_t i = 0; i < std::min(count, size_t(kScopeSize)); ++i) scope[i] = words[i];
  };
  return mirror;
}
