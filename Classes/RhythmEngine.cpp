// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The synthesis engine. See RhythmEngine.h for the shape of its state.
#include "RhythmEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "AtomicFile.h"
#include "AudioSession.h"
#include "EngineMirror.h"
#include "Folders.h"
#include "NSLog.h"
#include "RegularFile.h"
#include "ExactMath.h"

// ---- Engine globals, in static storage, zero until AudioInit --------------

Shared<int32_t> soundPlaying[kVoices];
Shared<EnvelopeStage> sampleEnvelope[kVoices];
Shared<float> sampleVolume[kVoices];
Shared<float> sampleAttack[kVoices];
Shared<float> sampleDecay[kVoices];
Shared<float> sampleSustain[kVoices];
Shared<float> sampleRelease[kVoices];
Shared<float> sampleCutoff[kVoices];
Shared<float> sampleResonance[kVoices];
Shared<int32_t> sampleDistortion[kVoices];

Shared<float> masterVolume;
Shared<float> base;
Shared<float> range;
Shared<int32_t> delayRate;
Shared<float> delayFeedback;
Shared<int32_t> delayInput;
Shared<int32_t> delayOutput;
Shared<int32_t> alien;

WavInfo* sampleData[kVoices];
WavInfo wavout_snd_wavinfo[kVoices];
Shared<int32_t> scope[kScopeSize];
Shared<RenderListener> renderListener;
QueueControl aqc;

float sampleAmp[kVoices];
float sampleFilterLow[kVoices];
float sampleFilterMid[kVoices];
int32_t delayBuffer[kEchoRingSize];

// ---- Defaults and triggering ----------------------------------------------

namespace {

// The parameters that the settings file keeps, in the file's order, each
// with its default: its value at launch, and what a stored float that is no
// finite number falls back to. Each is one 32-bit little-endian word.
template <typename Visit>
constexpr void eachStored(Visit&& visit) {
  for (int v = 0; v < kVoices; ++v) visit(sampleVolume[v], v == 2 ? 1.0f : 0.0f);  // only the sine is heard
  for (auto& attack : sampleAttack) visit(attack, 1.1f);
  for (auto& decay : sampleDecay) visit(decay, 0.0f);
  for (auto& sustain : sampleSustain) visit(sustain, 0.0f);
  for (auto& release : sampleRelease) visit(release, 1.01f);
  visit(delayRate, int32_t(0));
  visit(delayFeedback, 0.0f);
  visit(masterVolume, 0.6f);
  visit(base, 0.0f);
  visit(range, 0.5f);
  for (auto& ceiling : sampleDistortion) visit(ceiling, int32_t(65535));
}

constexpr size_t kStoredWordBytes = 4;

// Where a stored parameter's word starts in the file, counted from the list.
constexpr size_t storedOffsetOf(const void* parameter) {
  size_t at = 0, found = 0;
  eachStored([&](const auto& word, auto) {
    if (static_cast<const void*>(&word) == parameter) found = at;
    at += kStoredWordBytes;
  });
  return found;
}

constexpr size_t storedBytes() {
  size_t at = 0;
  eachStored([&](const auto&, auto) { at += kStoredWordBytes; });
  return at;
}

static_assert(storedBytes() == kSettingsBytes, "the stored list fills the settings file exactly");
static_assert(kSettingsBytes == 116, "a voice is 116 bytes: files already kept must still load");

}  // namespace

void engineDefaults() {
  for (int v = 0; v < kVoices; ++v) {
    soundPlaying[v] = 0;
    sampleEnvelope[v] = Off;
    sampleCutoff[v] = 0.5f;
    sampleResonance[v] = 0.5f;
  }
  eachStored([](auto& word, auto value) { word = value; });
  delayInput = 0;
  delayOutput = 0;
}

void wavPlay(int32_t v) {
  const WavInfo* sample = sampleData[v];
  if (!sample) return;  // its wave did not load: nothing to play
  sampleEnvelope[v] = Attack;
  WavInfo& slot = wavout_snd_wavinfo[v];
  slot.samples = static_cast<const int16_t*>(sample->samples);
  slot.voice = v;
  slot.loopLength = sample->frames;
  // Last, and a release: the audio thread must see the samples before the voice plays.
  soundPlaying[v].publish(1);
}

void stopSequencer() {
  for (int v = 0; v < kVoices; ++v) sampleEnvelope[v] = Release;
}

// ---- Render callback -------------------------------------------------------

int16_t loadSample(const int16_t* samples, int32_t index) {
  int16_t value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(samples) + 2 * ptrdiff_t(index), sizeof value);
  return value;
}

// One wrap per step of 1.0, done at once. Exact: for 1 < phase < 2^24 the
// subtraction of a whole number below it loses no bits. From 2^24 up (and at
// infinity) subtracting 1.0 no longer changes the phase, so stepping would
// never end: the phase drops to 0 and the position stays.
namespace {

inline void advance(float& phase, int32_t& position, int32_t loopLength) {
  constexpr float kNoLongerSteps = 16777216.0f;  // 2^24
  if (!(phase > 1.0f)) return;                   // also NaN
  if (phase >= kNoLongerSteps) {
    phase = 0.0f;
    return;
  }
  // ceil(phase) - 1: the whole part, one less when the phase is whole.
  int32_t whole = int32_t(phase);
  int32_t steps = float(whole) == phase ? whole - 1 : whole;
  phase -= float(steps);
  int64_t p = int64_t(position) + steps;
  if (p < loopLength) {
    position = int32_t(p);
  } else {
    int64_t afterWrap = steps - (int64_t(loopLength) - position);
    position = loopLength > 0 ? int32_t(afterWrap % loopLength) : 0;
  }
}

}  // namespace

void advancePhase(float& phase, int32_t& position, int32_t loopLength) { advance(phase, position, loopLength); }

namespace {

// The output counter counts the buffer's 16-bit values, left and right, so it
// grows by 2 a frame, and the envelope steps at each multiple of 256 values:
// every 128 frames (2.9 ms), on frames 0, 128, 256 and 384 of a 512-frame
// buffer, so the steps keep their spacing from one buffer to the next.
constexpr int32_t kValuesPerFrame = 2;
constexpr int32_t kValuesPerEnvelopeStep = 256;
static_assert(kLowLatencyFramesPerBuffer * kValuesPerFrame == kValuesPerEnvelopeStep &&
              kFramesPerBuffer % kLowLatencyFramesPerBuffer == 0);

// masterVolume holds the quiet slider's e + 0.1, and the gain is 0.2 less:
// silent a tenth of the way along the track, quiet and inverted (down to
// -0.1) left of that, 0.9 at the right end, 0.4 at the default 0.6. The float
// is widened before the double is taken off, so 0.2f leaves a gain of about
// 3e-9: silence for any sum below 300 million.
constexpr double kGainBelowMasterVolume = 0.2;

// The output is clamped symmetrically about 0, to +-32767: -32768, the one
// 16-bit value without a positive twin, becomes -32767.
constexpr int32_t kLoudest = 32767;

// The trace is drawn in pixels either side of the screen's centre line: an
// output / 256 is -127..127, inside the 160 points on each side.
constexpr int32_t kScopeDivisor = 256;

// The ring is 17 entries longer than delayRate: at delayRate 0 an echo comes
// back after 17 frames (0.4 ms).
constexpr int32_t kEchoRingBeyondRate = 16;

// Steps the envelope of slot j and returns its amplitude.
float stepEnvelope(int j) {
  float a = sampleAmp[j];
  switch (sampleEnvelope[j]) {
    case Off: soundPlaying[j] = 0; break;
    case Attack:
      a = float(double(a) + double(float(sampleAttack[j])) * 0.1);
      sampleAmp[j] = a;
      if (a > 1.0f) sampleEnvelope[j] = Decay;
      break;
    case Decay:
      a = float(double(a) - double(float(sampleDecay[j])) * 0.1);
      sampleAmp[j] = a;
      if (a < float(sampleSustain[j])) sampleEnvelope[j] = Sustain;
      break;
    case Sustain:
      if (double(a) < 0.01) sampleEnvelope[j] = Release;
      break;
    case Release:
      a = float(double(a) - double(float(sampleRelease[j])) * 0.1);
      sampleAmp[j] = a;
      if (a < 0.0f) {
        a = 0.0f;
        sampleAmp[j] = a;
        sampleEnvelope[j] = Off;
      }
      break;
  }
  return a;
}

// State-variable low-pass; returns the truncated low-pass output.
int32_t filter(int j, int32_t z, float f, float q) {
  float h = (float(z) - q * sampleFilterMid[j]) - sampleFilterLow[j];
  sampleFilterMid[j] = sampleFilterMid[j] + f * h;
  sampleFilterLow[j] = sampleFilterLow[j] + f * sampleFilterMid[j];
  return truncSat(sampleFilterLow[j]);
}

// One playing voice of one frame: its processed value.
int32_t renderVoice(int j, int32_t counter) {
  WavInfo& slot = wavout_snd_wavinfo[j];
  int32_t v = slot.voice;
  float f = sampleCutoff[v];
  float q = sampleResonance[v];

  float phi = slot.phase;
  int32_t p = slot.position;
  advance(phi, p, slot.loopLength);
  const int16_t* samples = slot.samples;
  int32_t a = loadSample(samples, p);
  int32_t b = loadSample(samples, p + 1);
  slot.position = p;

  int32_t x = truncSat(float(a) + phi * float(b - a));
  slot.phase = phi + float(slot.increment);

  int32_t y = truncSat(float(x) * float(sampleVolume[v]));
  float amp = (counter % kValuesPerEnvelopeStep == 0) ? stepEnvelope(j) : sampleAmp[j];
  int32_t z = truncSat(float(y) * amp);
  z = filter(j, z, f, q);
  int32_t ceiling = sampleDistortion[v];
  if (ceiling < z) z = ceiling;
  return z;
}

// The ring's last index, kept inside delayBuffer whatever delayRate holds.
int32_t echoLastIndex(int32_t rate) {
  int64_t last = int64_t(rate) + kEchoRingBeyondRate;
  if (last < 0) return 0;
  if (last > kEchoRingSize - 1) return kEchoRingSize - 1;
  return int32_t(last);
}

// An index that is not inside the ring's storage (only a foreign write can
// make one) starts again at 0 rather than reach past the buffer.
int32_t echoIndex(int32_t i) { return (i >= 0 && i < kEchoRingSize) ? i : 0; }

// A buffer shorter than kFramesPerBuffer keeps the trace to the latest
// kFramesPerBuffer frames: the newer entries of the ones before move down by
// its frames, and it writes its own after them. Returns its first entry.
int keepOlderTrace(uint32_t frames) {
  const int first = kScopeSize - int(kValuesPerFrame * frames);
  for (int i = 0; i < first; i += kValuesPerFrame) scope[i] = int32_t(scope[i + kScopeSize - first]);
  return first;
}

}  // namespace

// Runs on the audio thread: allocates nothing, takes no lock, does no I/O.
void AQBufferCallback(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer) {
  const auto* control = static_cast<const QueueControl*>(userData);
  uint32_t n = control->frameCount;
  if (n == 0) return;
  // More frames than the buffer or the scope can hold are never rendered.
  n = std::min({n, kFramesPerBuffer, buffer->mAudioDataBytesCapacity / 4});
  buffer->mAudioDataByteSize = n * 4;
  auto* out = static_cast<int16_t*>(buffer->mAudioData);
  const int traceFrom = keepOlderTrace(n);

  for (uint32_t k = 0; k < n; ++k) {
    int32_t counter = int32_t(kValuesPerFrame * k);
    int32_t dry = 0, send = 0;
#pragma GCC unroll 4
    for (int j = 0; j < kVoices; ++j) {
      if (soundPlaying[j].acquire() == 0) continue;
      int32_t z = renderVoice(j, counter);
      send = wrapSub(send, z);
      if (soundPlaying[j] != 0) dry = wrapAdd(dry, z);
    }

    int32_t readAt = echoIndex(delayOutput);
    int32_t r = delayBuffer[readAt];
    int32_t o = truncSat(double(wrapAdd(dry, r)) * (double(float(masterVolume)) - kGainBelowMasterVolume));
    o = std::clamp(o, -kLoudest, kLoudest);
    out[2 * k] = int16_t(o);
    out[2 * k + 1] = int16_t(o);
    scope[traceFrom + counter] = o / kScopeDivisor;  // at the left value's place: the odd entries stay 0

    int32_t writeAt = echoIndex(delayInput);
    delayBuffer[writeAt] = truncSat(float(wrapSub(send, r)) * float(delayFeedback));

    // The overlay may have moved delayInput since the write: advance what it holds now.
    int32_t last = echoLastIndex(delayRate);
    int32_t nextOut = echoIndex(delayOutput) + 1;
    delayOutput = nextOut > last ? 0 : nextOut;
    int32_t nextIn = echoIndex(delayInput) + 1;
    delayInput = nextIn > last ? 0 : nextIn;
  }

  if (RenderListener listener = renderListener.acquire()) listener(n);
  AudioQueueEnqueueBuffer(queue, buffer, 0, nullptr);
}

// ---- Wave sample loader ----------------------------------------------------

namespace {

// Room after the copy of the file: the last interpolation of a loop can read
// up to two bytes past a "data" chunk that the file cuts short.
constexpr size_t kZeroedTail = 8;
// A loop of 32 Mi mono values, twelve minutes at 44.1 kHz and 500 times the
// shipped waves, fits; the four blocks stay for the whole run, so anything
// larger is refused before a byte of it is read or allocated.
constexpr uint64_t kMaxWaveBytes = uint64_t(64) << 20;

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum class ChunkWalk { FoundData, FoundFact, RanOut };

// Steps over the chunks after the format chunk to the first "data" chunk,
// whose offset it leaves in `offset`. `padded`: a chunk of odd size is
// followed by one pad byte, as RIFF writers add.
ChunkWalk walkChunks(const unsigned char* file, uint64_t length, bool padded, uint64_t& offset) {
  constexpr uint64_t kChunkHeader = 8;
  for (offset = 36; offset + kChunkHeader <= length;) {
    const unsigned char* chunk = file + offset;
    if (std::memcmp(chunk, "data", 4) == 0) return ChunkWalk::FoundData;
    if (std::memcmp(chunk, "fact", 4) == 0) return ChunkWalk::FoundFact;
    const uint64_t size = le32(chunk + 4);
    const uint64_t next = offset + kChunkHeader + size + (padded ? size & 1 : 0);
    if (next > length) return ChunkWalk::RanOut;
    offset = next;
  }
  return ChunkWalk::RanOut;
}

// Offset of the "data" chunk in the file, or 0 for a file to reject. The
// chunks are first taken to lie end to end, with no pad byte; only a file
// whose walk then runs out of it is walked again with the pad bytes (a
// 3-byte "LIST" chunk and its pad byte), so that every file the first walk
// reads is read at the chunk that walk finds, and a "fact" chunk still
// rejects the file.
uint64_t findDataChunk(const unsigned char* file, uint64_t length) {
  uint64_t offset = 0;
  ChunkWalk end = walkChunks(file, length, false, offset);
  if (end == ChunkWalk::RanOut) end = walkChunks(file, length, true, offset);
  return end == ChunkWalk::FoundData ? offset : 0;
}

// Runs the header and data tests on the copy; fills `info` when they pass.
bool acceptWave(WavInfo* info, const unsigned char* file, uint64_t length) {
  constexpr uint64_t kShortest = 44;  // the fixed header and one chunk header
  if (length < kShortest) return false;
  if (std::memcmp(file, "RIFF", 4) != 0) return false;
  if (std::memcmp(file + 8, "WAVEfmt ", 8) != 0) return false;
  if (le32(file + 16) != 16) return false;
  int32_t channels = int16_t(le16(file + 22));
  uint32_t rate = le32(file + 24);
  int32_t blockAlign = int16_t(le16(file + 32));
  uint32_t bits = le16(file + 34);

  uint64_t data = findDataChunk(file, length);
  if (data == 0) return false;
  uint32_t size = le32(file + data + 4);
  if (data + 4 + size > length) return false;
  if (uint32_t(channels - 1) > 1) return false;
  if (rate - 8000u > 40000u) return false;
  if (blockAlign != 2 * channels) return false;
  if (bits != 16) return false;
  uint32_t frames = channels == 2 ? size / 4 : size / 2;
  if (frames == 0) return false;

  info->frames = int32_t(frames);
  info->samples = reinterpret_cast<const int16_t*>(file + data + 4);
  return true;
}

}  // namespace

// The voice plays silent without its wave; the one line says which and why.
static WavInfo* refuseWave(const char* name, const char* why) {
  NSLog("zindle: cannot load the wave %s: %s; its voice stays silent", name, why);
  return nullptr;
}

WavInfo* wavLoad(const char* name) {
  const std::string fullPath = homeDirectory() + "/Zindle.app/" + name;
  const char* path = fullPath.c_str();

  struct stat st;
  if (stat(path, &st) != 0) return refuseWave(path, std::strerror(errno));
  uint64_t length = uint64_t(st.st_size);
  if (length > kMaxWaveBytes) return refuseWave(path, ("it is larger than " + sizeInWords(kMaxWaveBytes)).c_str());

  std::string reason;
  FILE* f = fopenRegularFile(path, reason);
  if (!f) return refuseWave(path, reason.c_str());
  void* block = valloc(sizeof(WavInfo) + length + kZeroedTail);
  if (!block) {
    std::fclose(f);
    return refuseWave(path, "out of memory");
  }
  auto* file = static_cast<unsigned char*>(block) + sizeof(WavInfo);
  size_t got = std::fread(file, 1, length, f);
  std::fclose(f);
  std::memset(file + length, 0, kZeroedTail);

  auto* info = new (block) WavInfo{};
  const bool whole = got == length;
  if (!whole || !acceptWave(info, file, length)) {
    wavUnload(info);
    return refuseWave(
        path, whole ? "not a 16-bit PCM WAVE file, mono or stereo, of 8000 to 48000 Hz" : "it could not be read whole");
  }
  return info;
}

void wavUnload(WavInfo* info) {
  if (!info) return;
  info->~WavInfo();
  std::free(info);  // the block begins with the record
}

// ---- Output queue and session ---------------------------------------------

void AudioInit() {
  engineDefaults();

  sampleData[0] = wavLoad("saw.wav");
  sampleData[1] = wavLoad("square.wav");
  sampleData[2] = wavLoad("sine.wav");
  sampleData[3] = wavLoad("noise.wav");
  openOutputQueue(chosenQueueBuffers());
  AudioQueueSetMirror(aqc.queue, engineMirror());

  AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, 1.0f);
  uint32_t category = kAudioSessionCategory_MediaPlayback;
  AudioSessionSetProperty(kAudioSessionProperty_AudioCategory, sizeof category, &category);
  AudioSessionSetActive(true);
  AudioQueueStart(aqc.queue, nullptr);
  AudioQueueSetParameter(aqc.queue, kAudioQueueParam_Volume, 1.0f);
}

int chosenQueueBuffers() { return AudioChosenLatency() == AudioLatency::Low ? kLowLatencyBuffers : kBuffers; }

void openOutputQueue(int buffers) {
  aqc.format = {};
  aqc.format.mSampleRate = kAudioDeviceSampleRate;
  aqc.format.mFormatID = kAudioFormatLinearPCM;
  aqc.format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
  aqc.format.mBytesPerPacket = 4;
  aqc.format.mFramesPerPacket = 1;
  aqc.format.mBytesPerFrame = 4;
  aqc.format.mChannelsPerFrame = 2;
  aqc.format.mBitsPerChannel = 16;

  AudioQueueNewOutput(&aqc.format, AQBufferCallback, &aqc, nullptr, nullptr, 0, &aqc.queue);
  aqc.frameCount = AudioChosenLatency() == AudioLatency::Low ? kLowLatencyFramesPerBuffer : kFramesPerBuffer;
  uint32_t capacity = aqc.format.mBytesPerFrame * aqc.frameCount;
  for (int i = 0; i < std::min(buffers, kBuffers); ++i) {
    // A buffer that could not be made is never handed to the callback.
    if (AudioQueueAllocateBuffer(aqc.queue, capacity, &aqc.buffers[i]) != noErr) continue;
    AQBufferCallback(&aqc, aqc.queue, aqc.buffers[i]);
  }
}

void AudioStart() {
  uint32_t category = kAudioSessionCategory_MediaPlayback;
  AudioSessionSetProperty(kAudioSessionProperty_AudioCategory, sizeof category, &category);
  AudioSessionSetActive(true);
  AudioQueueStart(aqc.queue, nullptr);
}

void AudioPause() { AudioQueuePause(aqc.queue); }

void interruptionListenerCallback(void*, uint32_t interruptionState) {
  if (interruptionState == kAudioSessionBeginInterruption) AudioQueuePause(aqc.queue);
}

// ---- Settings file -----------------------------------------------------------

namespace {

template <typename T>
uint32_t bitsOf(const Shared<T>& word) {
  return bitCast<uint32_t>(T(word));
}

// A stored value, as its raw bit pattern; but a float that is not a finite
// number takes its default: its thumb would lie off every track, no drag
// could mend it and every save would write it back.
float fromBits(uint32_t bits, float fallback) {
  float value = bitCast<float>(bits);
  return std::isfinite(value) ? value : fallback;
}
int32_t fromBits(uint32_t bits, int32_t) { return int32_t(bits); }

using SettingsPath = char[kSettingsPathBytes];

// "<Documents>/data"; false when the Documents path is too long for the buffer.
bool settingsPath(SettingsPath& path) {
  const std::string folder = documentsDirectory();
  if (folder.empty()) return false;  // no home folder at all: nowhere to keep them
  int len = std::snprintf(path, sizeof path, "%s/%s", folder.c_str(), kSettingsFileName);
  return len >= 0 && size_t(len) < sizeof path;
}

// Said at the first save that fails, and not again in this run: one line
// that the settings will not last, not one per deactivation.
bool unsavedToldThisRun;

bool saveFailed = false;  // the latest save failed: the values it meant to keep are lost

void tellUnsaved(int error) {
  saveFailed = true;
  if (unsavedToldThisRun) return;
  unsavedToldThisRun = true;
  if (documentsDirectory().empty()) return;  // no home folder at all: start-up said so
  NSLog("zindle: the settings cannot be saved in %s: %s; changes will be lost when the instrument quits",
        documentsDirectory().c_str(), std::strerror(error));
}

// A settings file that is there but could not be read (no permission, a
// link that leads nowhere or round in a loop, a FIFO) may still hold a
// voice: it is never saved over in this run.
std::string leftAlone;

// The file this run last read or wrote, when it held exactly a save's
// bytes. A save of the very same bytes is left out while the file is there,
// so an instance that changed nothing does not put back a voice another one
// saved meanwhile; a file deleted since is written again.
struct OnDisk {
  std::string path;
  unsigned char bytes[kSettingsBytes];
};
OnDisk lastOnDisk;

// Nothing there: no such name, or a folder on the way that is a file.
bool isMissing(const char* path) {
  struct stat st;
  return lstat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A file of a size no save leaves (nor empty, as a file made by hand to be
// filled is) may be something else that was named like the settings file:
// before a save replaces it, it is kept beside the path as its backup, under
// a second name where it can (never a copy: any size costs nothing). False
// when it cannot be kept; the file is then left alone, and the save fails.
bool keepForeignFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size == off_t(kSettingsBytes))
    return true;
  // A folder of the run's own holds only a copy of the settings, gone at its end.
  if (!replacingDurably()) return true;
  std::string backup;
  int error = keepBackup(path, Backup::Link, backup);
  struct stat at;
  // A file system without hard links: the file itself is moved (a link's target cannot be).
  if (error != 0 && error != EEXIST && lstat(path, &at) == 0 && !S_ISLNK(at.st_mode))
    error = keepBackup(path, Backup::Move, backup);
  if (error == 0) {
    NSLog(
        "zindle: %s held %lld bytes, not a settings file's %zu: it is kept as %s, and the settings are saved in "
        "its place",
        path, static_cast<long long>(st.st_size), kSettingsBytes, backup.c_str());
    return true;
  }
  leftAlone = path;
  saveFailed = unsavedToldThisRun = true;
  NSLog(
      "zindle: %s held %lld bytes, not a settings file's %zu, and cannot be kept as %s: %s; leaving it as it is, "
      "so the settings will not be saved",
      path, static_cast<long long>(st.st_size), kSettingsBytes, backup.c_str(), std::strerror(error));
  return false;
}

// Opens the settings file for reading, looking a second time when it is
// missing: another instance may have moved it from the older folder to the
// new one meanwhile, and the path then leads there.
int openSettings(SettingsPath& path, std::string& reason) {
  int fd = openRegularFile(path, reason);
  if (fd >= 0 || !isMissing(path)) return fd;
  SettingsPath again;
  if (!settingsPath(again) || std::strcmp(again, path) == 0) return -1;
  std::memcpy(path, again, sizeof path);
  return openRegularFile(path, reason);
}

// Only a damaged file holds an echo longer than the overlay can set. It is
// limited before it is stored, so the audio thread never sees it. A short
// file restores the values it holds whole; the rest keep theirs.
void storeSettings(const unsigned char* stored, size_t got) {
  unsigned char bytes[kSettingsBytes];
  std::memcpy(bytes, stored, std::min(got, sizeof bytes));
  constexpr size_t kDelayRateAt = storedOffsetOf(&delayRate);
  static_assert(kDelayRateAt == 80, "the echo rate follows the four voices' five stored parameters");
  if (got >= kDelayRateAt + kStoredWordBytes) {
    int32_t rate = std::clamp<int32_t>(int32_t(le32(bytes + kDelayRateAt)), 0, kMaxDelayRate);
    for (size_t i = 0; i < kStoredWordBytes; ++i) bytes[kDelayRateAt + i] = uint8_t(uint32_t(rate) >> (8 * i));
  }
  size_t at = 0;
  eachStored([&](auto& word, auto fallback) {
    if (at + kStoredWordBytes <= got) word = fromBits(le32(bytes + at), fallback);
    at += kStoredWordBytes;
  });
}

}  // namespace

void storedSettings(unsigned char (&bytes)[kSettingsBytes]) {
  size_t at = 0;
  eachStored([&](const auto& word, auto) {
    uint32_t b = bitsOf(word);
    for (size_t i = 0; i < kStoredWordBytes; ++i) bytes[at++] = uint8_t(b >> (8 * i));
  });
}

void loadVoice(const unsigned char (&bytes)[kSettingsBytes]) {
  storeSettings(bytes, kSettingsBytes);
  placeEchoWriteIndex();
}

void placeEchoWriteIndex() { delayInput = wrapAdd(delayOutput, delayRate / 2); }

// Replaced in one step (see AtomicFile.h): a save cut short by a kill, a crash
// or a full disk, or racing another instance's, leaves a whole file in place.
void saveMemory() {
  unsigned char bytes[kSettingsBytes];
  storedSettings(bytes);
  SettingsPath path;
  if (!settingsPath(path)) return tellUnsaved(ENAMETOOLONG);
  if (path == leftAlone) return;
  const bool unchanged = path == lastOnDisk.path && std::memcmp(bytes, lastOnDisk.bytes, sizeof bytes) == 0;
  if (unchanged && !isMissing(path)) {
    saveFailed = false;  // the values this run last saved: nothing of it is lost
    return;
  }
  int error = makeFolder(documentsDirectory());
  if (error == 0 && !keepForeignFile(path)) return;
  if (error == 0) error = replaceFile(path, bytes, sizeof bytes);
  if (error != 0) return tellUnsaved(error);
  saveFailed = false;
  lastOnDisk.path = path;
  std::memcpy(lastOnDisk.bytes, bytes, sizeof bytes);
}

bool lastSaveFailed() { return saveFailed; }

void loadMemory() {
  SettingsPath path;
  if (!settingsPath(path)) return;
  std::string reason;
  int fd = openSettings(path, reason);
  if (fd < 0) {
    // A dotfile manager's link before its first save leads to a file not made yet: it is made there.
    if (isMissing(path) || leadsToNewFile(path)) return saveMemory();
    leftAlone = path;
    NSLog(
        "zindle: cannot read the settings file %s: %s; playing with the values it has, and leaving the file as "
        "it is",
        path, reason.c_str());
    return;
  }
  unsigned char bytes[kSettingsBytes];
  const FileStart read = readFileStart(fd, bytes, sizeof bytes);
  const bool whole = read.got == kSettingsBytes && !read.longer;
  lastOnDisk.path = whole ? path : "";
  if (whole) std::memcpy(lastOnDisk.bytes, bytes, kSettingsBytes);
  storeSettings(bytes, read.got);
}
