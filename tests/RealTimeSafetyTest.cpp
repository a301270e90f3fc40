// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The render callback on its own thread allocates nothing and takes no lock,
// with the normal queue's buffers and the low-latency queue's shorter ones,
// nor does a whole period of JACK's process callback (where a server runs).
//
// This binary replaces malloc and its family, operator new and delete, and the
// pthread lock calls with versions that forward to the C library and count the
// calls made on a thread while it has `counting` set. The rendering thread sets
// it around each call of the render callback (or around its whole turn at the
// queue). A self-check makes sure a deliberate allocation or lock on that same
// path is really seen, so a silent failure of the interposition cannot pass.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <jack/jack.h>
#ifdef ZINDLE_BUILT_BUNDLE
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <string>
#endif

#ifdef ZINDLE_BUILT_CLAP
#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#endif

#include "AudioJack.h"
#include "MIDIInput.h"
#include "MIDIOutput.h"
#include "MIDISender.h"
#include "AudioSilent.h"
#include "EngineFixture.h"

// ---- The counting replacements ----------------------------------------------

namespace {

constinit thread_local bool counting = false;
std::atomic<int> allocatorCalls{0};
std::atomic<int> lockCalls{0};

void noteAllocator() {
  if (counting) allocatorCalls.fetch_add(1, std::memory_order_relaxed);
}
void noteLock() {
  if (counting) lockCalls.fetch_add(1, std::memory_order_relaxed);
}

template <typename F>
F nextSymbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using LockFn = int (*)(pthread_mutex_t*);
using RwLockFn = int (*)(pthread_rwlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
// Resolved before main: dlsym may itself allocate, and must not run while counting.
const LockFn realMutexLock = nextSymbol<LockFn>("pthread_mutex_lock");
const LockFn realMutexTrylock = nextSymbol<LockFn>("pthread_mutex_trylock");
const RwLockFn realRdlock = nextSymbol<RwLockFn>("pthread_rwlock_rdlock");
const RwLockFn realWrlock = nextSymbol<RwLockFn>("pthread_rwlock_wrlock");
const CondWaitFn realCondWait = nextSymbol<CondWaitFn>("pthread_cond_wait");
const CondTimedWaitFn realCondTimedWait = nextSymbol<CondTimedWaitFn>("pthread_cond_timedwait");
const CondClockWaitFn realCondClockWait = nextSymbol<CondClockWaitFn>("pthread_cond_clockwait");

}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);

void* malloc(size_t n) {
  noteAllocator();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  noteAllocator();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  noteAllocator();
  return __libc_realloc(p, n);
}
void free(void* p) {
  noteAllocator();
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  noteAllocator();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  noteAllocator();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  noteAllocator();
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) {
  noteAllocator();
  return __libc_valloc(n);
}

int pthread_mutex_lock(pthread_mutex_t* m) {
  noteLock();
  return realMutexLock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  noteLock();
  return realMutexTrylock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  noteLock();
  return realRdlock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  noteLock();
  return realWrlock(l);
}
// A condition variable's wait takes its mutex again inside the C library.
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  noteLock();
  return realCondWait(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
  noteLock();
  return realCondTimedWait(c, m, t);
}
int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t) {
  noteLock();
  return realCondClockWait(c, m, clock, t);
}
}  // extern "C"

// ---- JACK's period, counted from the device's first look at a port's buffer
// to the client's last part, one of the test's own: pulling, converting,
// writing the ports.

namespace {
std::atomic<bool> countJackPeriods{false};
std::atomic<int> jackPeriods{0};
using PortBufferFn = void* (*)(jack_port_t*, jack_nframes_t);
const PortBufferFn realPortBuffer = nextSymbol<PortBufferFn>("jack_port_get_buffer");

// On the client after the device and the MIDI port, so that its share of the
// period comes last.
struct EndOfJackPeriod : JackPart {
  bool attach(jack_client_t*, std::string&) override { return true; }
  void connect(jack_client_t*) override {}
  void detach(jack_client_t*) override {}
  void lost() override {}
  void process(uint32_t) override {
    counting = false;
    jackPeriods.fetch_add(1);
  }
};
}  // namespace

extern "C" void* jack_port_get_buffer(jack_port_t* port, jack_nframes_t frames) {
  if (countJackPeriods.load(std::memory_order_relaxed)) counting = true;
  return realPortBuffer(port, frames);
}

// operator new and delete go through the counted malloc and free.
namespace {
void* allocateOrThrow(size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* allocateAligned(size_t n, std::align_val_t a) {
  void* p = aligned_alloc(size_t(a), n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t n) { return allocateOrThrow(n); }
void* operator new[](size_t n) { return allocateOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new(size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

// ---- The rendering thread ---------------------------------------------------

namespace {

// What the self-check slips into the counted region after the real callback.
enum class Fault { None, Malloc, New, Vector, Mutex };
std::atomic<Fault> injected{Fault::None};

void commitFault(Fault fault) {
  switch (fault) {
    case Fault::None: break;
    case Fault::Malloc: {
      void* volatile p = std::malloc(16);
      std::free(p);
      break;
    }
    case Fault::New: {
      int* volatile p = new int(7);
      delete p;
      break;
    }
    case Fault::Vector: {
      std::vector<int> v;
      v.push_back(1);
      int volatile sink = v.back();
      (void)sink;
      break;
    }
    case Fault::Mutex: {
      static std::mutex m;
      std::lock_guard<std::mutex> hold(m);
      break;
    }
  }
}

enum class Span { Callback, WholeTurn };
std::atomic<Span> countedSpan{Span::Callback};

// The callback as the queue calls it, counted while it runs.
void countedCallback(void* userData, AudioQueueRef queue, AudioQueueBufferRef buffer) {
  bool callbackOnly = countedSpan.load() == Span::Callback;
  if (callbackOnly) counting = true;
  AQBufferCallback(userData, queue, buffer);
  commitFault(injected.load());
  if (callbackOnly) counting = false;
}

// One long-lived thread that plays the queue, one buffer per turn, when asked.
// It is told what to do through atomics, not a lock, so that the only locks
// it could ever take are the ones being looked for.
class RenderThread {
 public:
  RenderThread(AudioQueueRef queue, uint32_t frames)
      : queue_(queue), out_(2 * size_t(frames)), thread_([this] { run(); }) {}
  ~RenderThread() {
    quit_.store(true);
    thread_.join();
  }

  // Plays `buffers` buffers on the rendering thread and waits for them.
  void play(int buffers) {
    done_.store(false);
    pending_.store(buffers);
    while (!done_.load()) std::this_thread::yield();
  }

 private:
  void run() {
    while (!quit_.load()) {
      int n = pending_.exchange(0);
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      for (int i = 0; i < n; ++i) {
        bool wholeTurn = countedSpan.load() == Span::WholeTurn;
        if (wholeTurn) counting = true;
        AudioQueuePull(queue_, out_.data(), out_.size() * sizeof(int16_t));
        if (wholeTurn) counting = false;
      }
      done_.store(true);
    }
  }

  AudioQueueRef queue_;
  std::vector<int16_t> out_;  // one buffer's frames, made before any counting
  std::atomic<int> pending_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// Saw, square and noise at full scale, and the sine of a real voice.
std::vector<int16_t> fullScaleLoop(int kind) {
  constexpr int kLength = 1024;
  std::vector<int16_t> v(kLength + 1);
  uint32_t noise = 12345;
  for (int i = 0; i <= kLength; ++i) {
    switch (kind) {
      case 0: v[i] = int16_t(-32768 + (65535 * (i % kLength)) / kLength); break;
      case 1: v[i] = (i % kLength) < kLength / 2 ? 32767 : -32768; break;
      case 2: v[i] = int16_t(32767 * std::sin(6.283185307179586 * i / kLength)); break;
      default:
        noise = noise * 1664525u + 1013904223u;
        v[i] = int16_t(noise >> 16);
        break;
    }
  }
  return v;
}

class RealTimeSafetyTest : public ::testing::Test {
 public:
  void SetUp() override {
    resetEngine();
    for (int v = 0; v < kVoices; ++v) {
      samples.push_back(std::make_unique<HandSample>(fullScaleLoop(v)));
      sampleData[v] = &samples.back()->info;
    }
    aqc.frameCount = bufferFrames();
    AudioStreamBasicDescription format{44100.0,
                                       kAudioFormatLinearPCM,
                                       kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked,
                                       4,
                                       1,
                                       4,
                                       2,
                                       16,
                                       0};
    ASSERT_EQ(AudioQueueNewOutput(&format, countedCallback, &aqc, nullptr, nullptr, 0, &aqc.queue), noErr);
    for (auto& b : aqc.buffers) {
      ASSERT_EQ(AudioQueueAllocateBuffer(aqc.queue, 4 * bufferFrames(), &b), noErr);
      AQBufferCallback(&aqc, aqc.queue, b);
    }
    AudioQueueStart(aqc.queue, nullptr);
    renderer = std::make_unique<RenderThread>(aqc.queue, bufferFrames());
    allocatorCalls = 0;
    lockCalls = 0;
    injected = Fault::None;
    countedSpan = Span::Callback;
  }
  void TearDown() override {
    renderer.reset();
    AudioQueuePause(aqc.queue);  // the queue itself lives on, as in the instrument
  }

  void touchDown(float increment, float cutoff) {
    for (int v = 0; v < kVoices; ++v) wavout_snd_wavinfo[v].increment = increment;
    for (int v = 0; v < kVoices; ++v) sampleCutoff[v] = cutoff;
    for (int v = 0; v < kVoices; ++v) wavPlay(v);
  }

  // The queue's buffers, and how many of them play as long as `buffers` of the normal ones.
  virtual uint32_t bufferFrames() const { return kFramesPerBuffer; }
  int asLongAs(int buffers) const { return buffers * int(kFramesPerBuffer / bufferFrames()); }

  std::vector<std::unique_ptr<HandSample>> samples;
  std::unique_ptr<RenderThread> renderer;
};

// The signal path with the normal queue's buffers and the low-latency one's.
class QueueBuffersTest : public RealTimeSafetyTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  uint32_t bufferFrames() const override { return GetParam(); }
};

// Every way the signal path can go, one after the other on the same thread.
struct Scene {
  const char* name;
  std::function<void(RealTimeSafetyTest&)> set;
  int buffers;
};

TEST_P(QueueBuffersTest, RenderCallbackNeverAllocatesNorLocks) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Scene scenes[] = {
      {"silence, first call on the thread", [](auto&) {}, 2},
      {"four voices, attack into decay",
       [](auto& t) {
         for (int v = 0; v < kVoices; ++v) sampleVolume[v] = 1.0f;
         masterVolume = 1.1f;
         t.touchDown(7.3f, 0.8f);
       },
       8},
      {"decay into sustain and release",
       [](auto&) {
         for (int v = 0; v < kVoices; ++v) sampleDecay[v] = 0.125f;
       },
       16},
      {"release to off", [](auto&) { stopSequencer(); }, 16},
      {"long echo with feedback, clip",
       [](auto& t) {
         delayRate = kMaxDelayRate;
         delayInput = int32_t(delayOutput) + kMaxDelayRate / 2;
         delayFeedback = 0.66f;
         for (int v = 0; v < kVoices; ++v) sampleDistortion[v] = 0;
         t.touchDown(14.4f, 0.0f);
       },
       24},
      {"values no slider gives",
       [=](auto& t) {
         masterVolume = kNaN;
         delayFeedback = kInf;
         delayRate = std::numeric_limits<int32_t>::max();
         for (int v = 0; v < kVoices; ++v) {
           sampleAttack[v] = kInf;
           sampleResonance[v] = kNaN;
           sampleDistortion[v] = std::numeric_limits<int32_t>::min();
         }
         t.touchDown(3.0e38f, kInf);
       },
       8},
      {"negative pitch and rates",
       [](auto& t) {
         delayRate = -100;
         for (int v = 0; v < kVoices; ++v) sampleRelease[v] = -1.0f;
         t.touchDown(-5.5f, -0.5f);
       },
       8},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    allocatorCalls = 0;
    lockCalls = 0;
    scene.set(*this);
    renderer->play(asLongAs(scene.buffers));
    EXPECT_EQ(allocatorCalls.load(), 0);
    EXPECT_EQ(lockCalls.load(), 0);
  }
}

TEST_P(QueueBuffersTest, WholeTurnAtTheQueueNeverAllocatesNorLocks) {
  countedSpan = Span::WholeTurn;
  for (int v = 0; v < kVoices; ++v) sampleVolume[v] = 1.0f;
  touchDown(7.3f, 0.8f);
  renderer->play(asLongAs(32));
  stopSequencer();
  renderer->play(asLongAs(32));
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(lockCalls.load(), 0);
}

// MIDI out on the render: the configuration, a note, a glide past the bend
// range (a new note), the release, all into the readers' queues.
TEST_P(QueueBuffersTest, MIDIOutOnTheRenderNeverAllocatesNorLocks) {
  MIDIOutQueue queue;
  MIDIOutStream stream;
  stream.add(queue);
  sendPlayedMIDI(&stream);
  touchDown(0.5f, 0.1f);
  startPlayedNote(-1);
  renderer->play(asLongAs(4));
  for (float increment : {1.0f, 4.0f, 30.0f}) {
    touchDown(increment, increment / 40);
    renderer->play(asLongAs(2));
  }
  stopSequencer();
  renderer->play(asLongAs(2));
  sendPlayedMIDI(nullptr);
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(lockCalls.load(), 0);
  size_t notes = 0;
  while (std::optional<TimedMIDI> m = queue.pop()) notes += (m->bytes[0] & 0xF0) == kMIDINoteOn;
  EXPECT_EQ(notes, 2u) << "the render sent no note, or no new one past the range";
}

INSTANTIATE_TEST_SUITE_P(NormalAndLowLatency, QueueBuffersTest,
                         ::testing::Values(kFramesPerBuffer, kLowLatencyFramesPerBuffer));

// Waits (10 s at most) for `periods` more of JACK's periods.
bool waitForJackPeriods(int periods) {
  const int until = jackPeriods.load() + periods;
  for (int i = 0; i < 10000 && jackPeriods.load() < until; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return jackPeriods.load() >= until;
}

// Skipped with no JACK server; the JACK stage runs it at 48 000 Hz, so that
// the rate converter is in every period. The fault slipped in at the end
// shows that the counting sees this thread and path.
TEST_F(RealTimeSafetyTest, JackPeriodNeverAllocatesNorLocks) {
  EndOfJackPeriod end;  // outlives the client that calls it
  JackClient client;
  JackAudioDevice device(client, false);
  if (!device.open()) GTEST_SKIP() << device.reason();
  MIDIInput midi(client);  // its port's share of the period in the count too
  std::string reason;
  ASSERT_TRUE(midi.open(MIDIApi::JACK, "", nullptr, reason)) << reason;
  MIDIOutput out(client);  // and MIDI out's, fed by the render on the same thread
  MIDIOutStream stream;
  ASSERT_TRUE(out.open(stream, reason)) << reason;
  midi.leaveOut(out.echoes());
  sendPlayedMIDI(&stream);
  ASSERT_TRUE(client.join(end, reason)) << reason;
  std::printf("JACK at %u Hz, period %u frames\n", device.serverRate(), device.period());
  countedSpan = Span::WholeTurn;  // the queue's callback runs inside the counted period
  for (int v = 0; v < kVoices; ++v) sampleVolume[v] = 1.0f;
  touchDown(7.3f, 0.8f);
  startPlayedNote(-1);
  countJackPeriods = true;
  device.start(aqc.queue);
  ASSERT_TRUE(waitForJackPeriods(400));
  stopSequencer();
  ASSERT_TRUE(waitForJackPeriods(400));
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(lockCalls.load(), 0);
  injected = Fault::Malloc;
  ASSERT_TRUE(waitForJackPeriods(100));
  injected = Fault::None;
  EXPECT_GT(allocatorCalls.load(), 0) << "the counting does not see JACK's thread";
  device.pause(aqc.queue);
  countJackPeriods = false;
  client.leave(end);
  sendPlayedMIDI(nullptr);
  out.close();
  midi.close();
  device.close();
}

// The counting must see what it is there to see, on the same thread and path.
TEST_F(RealTimeSafetyTest, SelfCheckSeesADeliberateAllocationOrLock) {
  struct Case {
    Fault fault;
    const char* name;
    bool isLock;
  };
  for (Case c : {Case{Fault::Malloc, "malloc", false}, Case{Fault::New, "operator new", false},
                 Case{Fault::Vector, "vector growth", false}, Case{Fault::Mutex, "std::mutex", true}}) {
    SCOPED_TRACE(c.name);
    allocatorCalls = 0;
    lockCalls = 0;
    injected = c.fault;
    renderer->play(1);
    injected = Fault::None;
    EXPECT_GT(c.isLock ? lockCalls.load() : allocatorCalls.load(), 0);
  }
}

#if defined(ZINDLE_BUILT_BUNDLE) || defined(ZINDLE_BUILT_CLAP)
// Plays `block(frames, index)` on a thread of the test's own, counted
// throughout, in blocks of 1 to 1000 frames, 200 of each size.
void expectBlocksNeverAllocateNorLock(const std::function<void(uint32_t, int)>& block) {
  allocatorCalls = 0;
  lockCalls = 0;
  std::thread audio([&] {
    counting = true;
    int index = 0;
    for (uint32_t frames : {1u, 128u, 1000u, 37u, 512u})
      for (int k = 0; k < 200; ++k) block(frames, index++);
    counting = false;
  });
  audio.join();
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(lockCalls.load(), 0);
}
#endif

#ifdef ZINDLE_BUILT_BUNDLE
// The LV2 plugin's run, on a thread of the test's own, counted throughout:
// MIDI events and slider ports in every block, in blocks of 1 to 1000
// frames, at the engine's rate and through the converter. instantiate and
// activate, on the main thread, may allocate.
TEST_F(RealTimeSafetyTest, PluginRunNeverAllocatesNorLocks) {
  void* binary = dlopen(ZINDLE_BUILT_BUNDLE "/zindle.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(binary) << dlerror();
  using Entry = const LV2_Descriptor* (*)(uint32_t);
  const LV2_Descriptor* plugin = reinterpret_cast<Entry>(dlsym(binary, "lv2_descriptor"))(0);
  ASSERT_TRUE(plugin);
  static std::vector<std::string> uris;
  LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char* uri) {
                     for (size_t i = 0; i < uris.size(); ++i)
                       if (uris[i] == uri) return LV2_URID(i + 1);
                     uris.emplace_back(uri);
                     return LV2_URID(uris.size());
                   }};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  const LV2_URID midiEvent = map.map(nullptr, LV2_MIDI__MidiEvent), sequenceType = map.map(nullptr, LV2_ATOM__Sequence);
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    LV2_Handle instance = plugin->instantiate(plugin, rate, ZINDLE_BUILT_BUNDLE, features);
    ASSERT_TRUE(instance);
    constexpr uint32_t kMaxBlock = 1000;
    std::vector<float> left(kMaxBlock), right(kMaxBlock);
    float sliders[11], latency = 0;
    alignas(16) uint8_t sequence[4096];
    auto* midi = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
    plugin->connect_port(instance, 0, midi);
    plugin->connect_port(instance, 1, left.data());
    plugin->connect_port(instance, 2, right.data());
    plugin->connect_port(instance, 3, &latency);
    for (uint32_t i = 0; i < 11; ++i) plugin->connect_port(instance, 4 + i, &sliders[i]);
    plugin->activate(instance);
    expectBlocksNeverAllocateNorLock([&](uint32_t frames, int block) {
      midi->atom.type = sequenceType;
      midi->atom.size = sizeof(LV2_Atom_Sequence_Body);
      midi->body = {};
      struct {
        LV2_Atom_Event event;
        uint8_t bytes[3];
      } note{{{0}, {3, midiEvent}}, {uint8_t(block % 3 ? 0x90 : 0x80), uint8_t(48 + block % 24), 100}};
      lv2_atom_sequence_append_event(midi, sizeof sequence - sizeof(LV2_Atom), &note.event);
      for (float& x : sliders) x = float(60 + (block * 7) % 200);
      plugin->run(instance, frames);
    });
    plugin->deactivate(instance);
    plugin->cleanup(instance);
  }
  dlclose(binary);
  // The counting sees a thread of the test's own.
  allocatorCalls = 0;
  std::thread([] {
    counting = true;
    delete new int(1);
    counting = false;
  }).join();
  EXPECT_GT(allocatorCalls.load(), 0) << "the counting does not see the test's thread";
}
#endif

#ifdef ZINDLE_BUILT_CLAP
// The CLAP plugin's process and flush, on a thread of the test's own,
// counted throughout: CLAP notes, raw MIDI and parameter values in every
// block, a state loaded while active (which process takes up), in blocks of
// 1 to 1000 frames, at the engine's rate and through the converter. The
// factory, init and activate, on the main thread, may allocate.
namespace clapEvents {

const clap_event_header_t* const* list;
uint32_t listSize;
uint32_t size(const clap_input_events_t*) { return listSize; }
const clap_event_header_t* get(const clap_input_events_t*, uint32_t i) { return list[i]; }
bool push(const clap_output_events_t*, const clap_event_header_t*) { return true; }
clap_event_header_t header(uint32_t size, uint16_t type) { return {size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0}; }
const unsigned char* stateBytes;
uint64_t stateSize;
int64_t read(const clap_istream_t*, void* into, uint64_t size) {
  const uint64_t n = size < stateSize ? size : stateSize;
  std::memcpy(into, stateBytes, n);
  stateBytes += n;
  stateSize -= n;
  return int64_t(n);
}

}  // namespace clapEvents

TEST_F(RealTimeSafetyTest, CLAPPluginProcessNeverAllocatesNorLocks) {
  void* binary = dlopen(ZINDLE_BUILT_CLAP, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(binary) << dlerror();
  const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(binary, "clap_entry"));
  ASSERT_TRUE(entry && entry->init(ZINDLE_BUILT_CLAP));
  const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_TRUE(factory);
  const clap_host_t host{CLAP_VERSION_INIT,
                         nullptr,
                         "",
                         "",
                         "",
                         "",
                         [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                         [](const clap_host_t*) {},
                         [](const clap_host_t*) {},
                         [](const clap_host_t*) {}};
  // A voice to load, read before counting.
  std::ifstream voiceFile(std::string(ZINDLE_BUILT_CLAP).substr(0, std::string(ZINDLE_BUILT_CLAP).rfind('/')) +
                              "/zindle/Zindle.app/voices/pluck",
                          std::ios::binary);
  const std::vector<unsigned char> pluck{std::istreambuf_iterator<char>(voiceFile), {}};
  ASSERT_EQ(pluck.size(), 116u);
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    const clap_plugin_t* plugin =
        factory->create_plugin(factory, &host, factory->get_plugin_descriptor(factory, 0)->id);
    ASSERT_TRUE(plugin && plugin->init(plugin));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ASSERT_TRUE(params && state);
    constexpr uint32_t kMaxBlock = 1000;
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, kMaxBlock) && plugin->start_processing(plugin));
    clapEvents::stateBytes = pluck.data();
    clapEvents::stateSize = pluck.size();
    const clap_istream_t stream{nullptr, clapEvents::read};
    ASSERT_TRUE(state->load(plugin, &stream));
    std::vector<float> left(kMaxBlock), right(kMaxBlock);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    const clap_input_events_t in{nullptr, clapEvents::size, clapEvents::get};
    const clap_output_events_t out{nullptr, clapEvents::push};
    expectBlocksNeverAllocateNorLock([&](uint32_t frames, int block) {
      const auto x = double(60 + (block * 7) % 200);
      const clap_event_note_t note{
          .header = clapEvents::header(sizeof(clap_event_note_t), block % 3 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF),
          .note_id = -1,
          .port_index = 0,
          .channel = 0,
          .key = int16_t(48 + block % 24),
          .velocity = 0.8};
      const clap_event_midi_t bend{.header = clapEvents::header(sizeof(clap_event_midi_t), CLAP_EVENT_MIDI),
                                   .port_index = 0,
                                   .data = {0xE0, 0, uint8_t(block % 128)}};
      const clap_event_param_value_t param{
          .header = clapEvents::header(sizeof(clap_event_param_value_t), CLAP_EVENT_PARAM_VALUE),
          .param_id = uint32_t(block % 11),
          .cookie = nullptr,
          .note_id = -1,
          .port_index = -1,
          .channel = -1,
          .key = -1,
          .value = x};
      const clap_event_header_t* events[] = {&note.header, &bend.header, &param.header};
      clapEvents::list = events;
      clapEvents::listSize = 3;
      const clap_process_t process{block, frames, nullptr, nullptr, &output, 0, 1, &in, &out};
      plugin->process(plugin, &process);
      clapEvents::listSize = 1;
      clapEvents::list = events + 2;
      params->flush(plugin, &in, &out);
    });
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  entry->deinit();
  dlclose(binary);
}
#endif

// The silent device's own thread, counted from its first tap on: its pacing
// between blocks, its turn at the queue and the tap, across a pause and a
// new start from the main thread.
TEST_F(RealTimeSafetyTest, SilentDeviceThreadNeverLocksNorAllocates) {
  constexpr int kBlockFrames = 64;
  static std::atomic<int> taps{0};
  auto tap = [](void*, const int16_t*, size_t) {
    counting = true;
    taps.fetch_add(1);
  };
  auto waitForTaps = [](int n) {
    while (taps.load() < n) std::this_thread::yield();
  };
  renderer.reset();  // the device's thread is the only one at the queue
  taps = 0;
  SilentAudioDevice device(kBlockFrames);
  device.setTap(tap, nullptr);
  touchDown(7.3f, 0.8f);
  device.start(aqc.queue);
  waitForTaps(1);
  allocatorCalls = 0;
  lockCalls = 0;
  waitForTaps(20);
  device.pause(aqc.queue);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  device.start(aqc.queue);
  waitForTaps(40);
  device.pause(aqc.queue);
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(lockCalls.load(), 0);
}

}  // namespace
