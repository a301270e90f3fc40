// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The scripted headless runner end to end: a short performance rendered by
// the zindle binary (twice, to the same bytes), heard at the pitches the
// touches ask for, with its screenshots and its settings file; the virtual
// clock's order of events and buffer completions; frames left out unseen.
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "AppFixture.h"
#include "EAGLView.h"
#include "AudioRecorder.h"
#include "HeadlessRunner.h"
#include "ScriptClock.h"
#include "PNGFile.h"
#include "RhythmEngine.h"
#include "Script.h"
#include "UIFixture.h"
#include "PitchMeter.h"

namespace {

// Every shipped loop holds 33 cycles in 32768 values.
double hzOf(float increment) { return 44100.0 * double(increment) * 33.0 / 32768.0; }
// The pitch a touch at height y asks for, worked out as the view does: in
// double, one rounding to float at the end.
float incrementAt(float y, float base, float range) {
  return float(double(base) + ((480.0 - double(y)) / 20.0) * (double(range) + 0.1));
}

constexpr double kFramesPerMs = 44.1;

double pitchBetween(const std::vector<int16_t>& stereo, double fromMs, double toMs) {
  size_t from = size_t(fromMs * kFramesPerMs), to = size_t(toMs * kFramesPerMs);
  if (stereo.size() < to * 2) return 0;
  return measurePitch(stereo.data() + from * 2, to - from, 2, 44100.0).hz;
}

bool silentBetween(const std::vector<int16_t>& stereo, size_t fromFrame, size_t toFrame) {
  for (size_t i = fromFrame * 2; i < toFrame * 2 && i < stereo.size(); ++i)
    if (stereo[i] != 0) return false;
  return true;
}

struct Shot {
  PNGPixels png;
  Rgb at(int x, int y) const {
    const uint8_t* p = &png.rgba[(size_t(y) * 320 + size_t(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  }
};

Shot readShot(const std::string& path) {
  Shot shot;
  std::string reason;
  EXPECT_TRUE(readPNG(path, shot.png, reason)) << path << ": " << reason;
  EXPECT_EQ(shot.png.width, 320);
  EXPECT_EQ(shot.png.height, 480);
  if (shot.png.rgba.size() != 320u * 480u * 4u) shot.png.rgba.assign(320u * 480u * 4u, 0);
  return shot;
}

// Touch, glide, release, corner tap, two slider drags, corner tap, touch
// again, resign, active. The gender thumb starts at x 60 (base 0) on row 88,
// the stable thumb at x 160 (range 0.5) on row 184: after the drags base is
// 0.5 and range 1.
const char* kPerformance =
    "at 0 screenshot title.png\n"
    "at 100 down 160 240\n"
    "at 600 move 160 210\n"
    "at 650 move 160 180\n"
    "at 700 move 160 150\n"
    "at 750 move 160 120\n"
    "at 1300 up 160 120\n"
    "at 1400 screenshot playing.png\n"
    "at 1500 down 300 10\n"
    "at 1510 up 300 10\n"
    "at 1600 screenshot overlay.png\n"
    "at 1700 down 60 88\n"
    "at 1750 move 110 88\n"
    "at 1800 move 160 88\n"
    "at 1850 up 160 88\n"
    "at 1900 down 160 184\n"
    "at 1950 move 260 184\n"
    "at 2000 up 260 184\n"
    "at 2100 down 300 10\n"
    "at 2110 up 300 10\n"
    "at 2200 screenshot closed.png\n"
    "at 2300 down 160 360\n"
    "at 2900 up 160 360\n"
    "at 3100 resign\n"
    "at 3300 active\n"
    "end 3500\n";

const std::string performance = kPerformance;

TEST(HeadlessRun, APerformanceRendersTheSameBytesEveryTimeAtThePitchesPlayed) {
  TempDir one, two;
  std::vector<unsigned char> wave[2];
  for (int run = 0; run < 2; ++run) {
    const TempDir& dir = run == 0 ? one : two;
    writeText(dir.file("play.txt"), performance);
    ZindleRun r = runZindle({"--headless", dir.file("play.txt"), "--record", dir.file("play.wav"), "--documents",
                             dir.file("docs"), "--resources", appResources(), "--shots", dir.path});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    wave[run] = readFile(dir.file("play.wav"));
  }
  EXPECT_EQ(wave[0], wave[1]);
  for (const char* shot : {"title.png", "playing.png", "overlay.png", "closed.png"})
    EXPECT_EQ(readFile(one.file(shot)), readFile(two.file(shot))) << shot;

  // 3500 ms at 44.1 frames a millisecond, in whole buffers; resigned for 200 ms.
  std::vector<int16_t> heard = readRecording(one.file("play.wav"));
  const size_t played = size_t(3300 * 44.1) / 512 * 512;
  ASSERT_EQ(heard.size(), played * 2);
  EXPECT_TRUE(silentBetween(heard, 0, 3 * 512)) << "the three primed buffers";

  const double first = hzOf(incrementAt(240, 0.0f, 0.5f));
  const double glided = hzOf(incrementAt(120, 0.0f, 0.5f));
  const double after = hzOf(incrementAt(360, 0.5f, 1.0f));
  EXPECT_NEAR(pitchBetween(heard, 250, 550), first, first * 0.01);
  EXPECT_NEAR(pitchBetween(heard, 900, 1250), glided, glided * 0.01);
  EXPECT_NEAR(pitchBetween(heard, 2450, 2850), after, after * 0.01)
      << "the drags' base and range (with the defaults it would be " << hzOf(incrementAt(360, 0, 0.5f)) << " Hz)";

  std::vector<unsigned char> settings = readFile(one.file("docs/data"));
  ASSERT_EQ(settings.size(), 116u);
  EXPECT_EQ(floatAt(settings, 92), 0.5f) << "base";
  EXPECT_EQ(floatAt(settings, 96), 1.0f) << "range";
  EXPECT_EQ(floatAt(settings, 0), 0.5f) << "the saw's level, from the gender slider";
  EXPECT_EQ(floatAt(settings, 8), 0.5f) << "the sine's level, from the gender slider";

  // Fixture art: the title is a 64 x 32 block in the middle, the English
  // labels cover the screen, the thumbs are 32 x 32 blocks.
  Shot title = readShot(one.file("title.png")), playing = readShot(one.file("playing.png"));
  Shot overlay = readShot(one.file("overlay.png")), closed = readShot(one.file("closed.png"));
  EXPECT_EQ(title.at(160, 240), kTitleColour);
  EXPECT_EQ(playing.at(160, 240), kGridColour) << "the first touch took the title away";
  EXPECT_EQ(overlay.at(160, 240), kEnglishColour);
  EXPECT_EQ(overlay.at(60, 88), kThumbColour) << "the gender thumb at base 0";
  EXPECT_EQ(closed.at(160, 240), kGridColour);
}

// Without a screenshot the run loads no GL driver at all (here there is none
// to load), and the sound and the settings come out the same.
TEST(HeadlessRun, WithoutScreenshotsItNeedsNoGLAndPlaysTheSame) {
  TempDir pictures, none;
  std::string withShots = kPerformance, withoutShots;
  std::istringstream lines(withShots);
  for (std::string line; std::getline(lines, line);)
    if (line.find("screenshot") == std::string::npos) withoutShots += line + "\n";
  writeText(pictures.file("play.txt"), withShots);
  writeText(none.file("play.txt"), withoutShots);
  ZindleRun r =
      runZindle({"--headless", pictures.file("play.txt"), "--record", pictures.file("play.wav"), "--documents",
                 pictures.file("docs"), "--resources", appResources(), "--shots", pictures.path});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> noDriver{"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json",
                                          "LIBGL_DRIVERS_PATH=/nonexistent"};
  r = runZindle({"--headless", none.file("play.txt"), "--record", none.file("play.wav"), "--documents",
                 none.file("docs"), "--resources", appResources()},
                noDriver);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(readFile(none.file("play.wav")), readFile(pictures.file("play.wav")));
  EXPECT_EQ(readFile(none.file("docs/data")), readFile(pictures.file("docs/data")));

  r = runZindle(
      {"--headless", pictures.file("play.txt"), "--documents", pictures.file("docs"), "--shots", pictures.path},
      noDriver);
  EXPECT_EQ(r.status, 1) << "screenshots need the driver";
}

// Guides asked for at the start are in the first picture, before the first
// tick of the redraw timer has drawn another.
TEST(HeadlessRun, GuidesAskedForAtTheStartAreInTheFirstPicture) {
  TempDir dir;
  writeText(dir.file("shots.txt"), "at 10 screenshot first.png\nat 200 screenshot later.png\nend 300\n");
  auto run = [&](const std::string& shots, std::vector<std::string> more) {
    std::vector<std::string> args{"--headless",  dir.file("shots.txt"), "--documents", dir.file("docs"),
                                  "--resources", appResources(),        "--shots",     dir.file(shots)};
    args.insert(args.end(), more.begin(), more.end());
    std::filesystem::create_directories(dir.file(shots));
    ZindleRun r = runZindle(args);
    EXPECT_EQ(r.status, 0) << r.errors;
  };
  run("guides", {"--guides"});
  run("plain", {});
  EXPECT_EQ(readFile(dir.file("guides/first.png")), readFile(dir.file("guides/later.png")));
  EXPECT_NE(readFile(dir.file("guides/first.png")), readFile(dir.file("plain/first.png")));
}

// Runs `script` in `dir` from the settings `saved` (kept in dir/docs),
// recording to dir/take.wav, its screenshots in `dir`.
ZindleRun runFromSettings(const TempDir& dir, const Settings& saved, const std::string& script) {
  std::filesystem::create_directory(dir.file("docs"));
  writeFile(dir.file("docs/data"), saved.bytes());
  writeText(dir.file("play.txt"), script);
  return runZindle({"--headless", dir.file("play.txt"), "--record", dir.file("take.wav"), "--documents",
                    dir.file("docs"), "--resources", appResources(), "--shots", dir.path});
}

// The surface thumb, its centre right of x = 240, reaches into the
// bottom-right corner zone: a tap there closes the overlay, and the finger's
// drag that follows moves nothing, since the overlay is gone. The same drag
// begun on the thumb outside the zone, the overlay still shown, moves it.
TEST(HeadlessRun, ATapOnTheSurfaceThumbThatClosesTheOverlayDragsNothing) {
  constexpr size_t kFeedbackAt = 84;  // the file's offset of delayFeedback
  struct Case {
    const char* press;
    bool moves;
  };
  for (const Case& c : {Case{"260 452", false}, Case{"240 440", true}}) {
    SCOPED_TRACE(c.press);
    TempDir dir;
    Settings saved;
    saved.delayFeedback = 0.62f;  // the thumb's centre at x 246
    const std::string press = c.press;
    const ZindleRun run = runFromSettings(dir, saved,
                                          "at 100 down 300 470\nat 150 up 300 470\n"  // opens the overlay
                                          "at 300 down " +
                                              press +
                                              "\nat 350 move 100 452\nat 400 move 60 452\n"
                                              "at 450 up 60 452\nat 500 resign\nend 600\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<unsigned char> file = readFile(dir.file("docs/data"));
    if (c.moves) {
      EXPECT_EQ(floatAt(file, kFeedbackAt), 0.0f) << "dragged to the track's left end";
    } else {
      EXPECT_EQ(file, saved.bytes());
    }
  }
}

// A settings file whose `base` is -1e30 or 1e30 (no finite value is
// range-tested on load): the run goes on rendering to its end, a touch neither hangs nor
// stops it, and the overlay still opens and closes. The gender thumb, which
// sets `base`, is then placed far beyond the screen, as a value outside a
// slider's range places it; a drag along its row begins on the label art
// and so changes nothing, and the damaged value stays.
TEST(HeadlessRun, ADamagedPitchBaseInTheSettingsKeepsTheInstrumentRunning) {
  for (float damaged : {-1e30f, 1e30f}) {
    SCOPED_TRACE(damaged);
    TempDir dir;
    Settings saved;
    saved.base = damaged;
    ZindleRun r = runFromSettings(dir, saved,
                                  "at 100 down 160 240\n"
                                  "at 600 up 160 240\n"
                                  "at 700 down 300 10\n"
                                  "at 710 up 300 10\n"
                                  "at 800 screenshot open.png\n"
                                  "at 900 down 60 88\n"  // where the thumb sits for base 0
                                  "at 950 move 160 88\n"
                                  "at 1000 up 160 88\n"
                                  "at 1100 down 300 10\n"
                                  "at 1110 up 300 10\n"
                                  "at 1200 screenshot closed.png\n"
                                  "at 1300 down 160 240\n"
                                  "at 1800 up 160 240\n"
                                  "end 2100\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readRecording(dir.file("take.wav")).size(), size_t(2100 * 44.1) / 512 * 512 * 2);
    Shot open = readShot(dir.file("open.png")), closed = readShot(dir.file("closed.png"));
    EXPECT_EQ(open.at(160, 240), kEnglishColour);
    EXPECT_EQ(open.at(160, 184), kThumbColour) << "the stable thumb, from a sound range";
    for (int x = 0; x < 320; ++x) ASSERT_NE(open.at(x, 88), kThumbColour) << "no gender thumb on screen, x " << x;
    EXPECT_EQ(closed.at(160, 240), kGridColour);
    EXPECT_EQ(floatAt(readFile(dir.file("docs/data")), 92), damaged) << "nothing on screen could change it";
  }
}

// A settings file whose `masterVolume` is NaN or infinite, as damage leaves
// it: the overlay opens (under the clang sanitizer stage no conversion on the
// way to pixels may overflow), the quiet thumb sits at its default and can
// be dragged, and the voice sounds.
TEST(HeadlessRun, ANonFiniteMasterVolumeInTheSettingsCanBeDraggedBackAndSounds) {
  for (float damaged : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(damaged);
    TempDir dir;
    Settings saved;
    saved.masterVolume = damaged;
    ZindleRun r = runFromSettings(dir, saved,
                                  "at 100 down 300 10\n"
                                  "at 110 up 300 10\n"
                                  "at 200 screenshot open.png\n"
                                  "at 300 down 160 56\n"  // the quiet thumb, at the default 0.6
                                  "at 350 move 210 56\n"
                                  "at 400 up 210 56\n"
                                  "at 500 down 300 10\n"
                                  "at 510 up 300 10\n"
                                  "at 600 down 160 240\n"
                                  "at 1100 up 160 240\n"
                                  "end 1300\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readShot(dir.file("open.png")).at(160, 56), kThumbColour);
    EXPECT_EQ(floatAt(readFile(dir.file("docs/data")), 88), float(0.75 + 0.1)) << "dragged to x 210";
    const std::vector<int16_t> heard = readRecording(dir.file("take.wav"));
    EXPECT_FALSE(silentBetween(heard, size_t(700 * kFramesPerMs), size_t(1000 * kFramesPerMs)));
  }
}

// Events just before 512-frame boundaries (the boundaries' moments rounded
// down to the nanosecond), so that both queues apply each one before the
// same completion; none at 0, where neither queue completes a buffer and the
// first completion comes one buffer later, 512 or 128 frames. The resign
// lasts 5120 ms, 441 such buffers. The refill of that completion plays after
// the buffers still queued: two long ones in the normal queue, 1024 frames,
// one short one in the low queue, 128 frames; otherwise the same sound. The screenshot's frame is
// drawn at the 11th tick, 8085 frames in, 405 past a boundary: there the
// short buffers' trace, their last four, shows the 512 frames of the normal
// queue's latest buffer.
TEST(HeadlessRun, TheLowLatencyQueuePlaysTheSameSoundSoonerAndTracesTheSameSpan) {
  const std::string script =
      "at 104.489795 down 100 300\n"
      "at 190 screenshot trace.png\n"
      "at 464.399092 move 200 150\n"
      "at 696.598639 up 200 150\n"
      "at 708.208616 down 250 400\n"
      "at 1160.997732 resign\n"
      "at 6280.997732 active\n"
      "at 6640.907029 move 50 100\n"
      "at 7093.696145 up 50 100\n"
      "end 7441.995464\n";
  TempDir normal, low;
  for (const TempDir* dir : {&normal, &low}) {
    writeText(dir->file("play.txt"), script);
    std::vector<std::string> args{"--headless",  dir->file("play.txt"), "--record", dir->file("play.wav"),
                                  "--resources", appResources(),        "--shots",  dir->path};
    if (dir == &low) args.insert(args.end(), {"--latency", "low"});
    ZindleRun r = runZindle(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
  }
  const std::vector<int16_t> late = readRecording(normal.file("play.wav"));
  const std::vector<int16_t> soon = readRecording(low.file("play.wav"));
  constexpr size_t kSooner = 2 * 512 - 128;
  ASSERT_GT(late.size(), kSooner * 2);
  ASSERT_GE(soon.size(), late.size());
  EXPECT_FALSE(silentBetween(late, 2000, 20000));
  EXPECT_TRUE(std::equal(late.begin() + kSooner * 2, late.end(), soon.begin()))
      << "the same sound, " << kSooner << " frames sooner";

  const std::vector<unsigned char> shot = readFile(low.file("trace.png"));
  EXPECT_EQ(shot, readFile(normal.file("trace.png")));
  const Shot trace = readShot(low.file("trace.png"));
  bool dots = false;
  for (int y = 22; y < 460 && !dots; ++y)
    for (int x = 0; x < 320 && !dots; ++x) dots = trace.at(x, y) == kDotColour;
  EXPECT_TRUE(dots) << "the trace of a sounding voice";
}

class HeadlessRunnerTest : public AppTest {
 protected:
  // Runs `text` in this process; returns whether it ran without a failure.
  bool run(const std::string& text, bool drawEveryFrame = false) {
    ScriptResult parsed = parseScript(text, kSettingsBytes);
    EXPECT_TRUE(parsed.ok()) << parsed.errorLine << ": " << parsed.error;
    recorder = std::make_unique<AudioRecorder>();
    EXPECT_TRUE(recorder->open(documents.file("take.wav")));
    runner = std::make_unique<HeadlessRunner>(app, device, recorder.get());
    runner->setDrawEveryFrame(drawEveryFrame);
    runner->setShotsFolder(documents.path);
    bool good = runner->run(parsed.script);
    EXPECT_TRUE(recorder->close()) << recorder->error();
    return good;
  }
  std::vector<int16_t> take() const { return readRecording(documents.file("take.wav")); }

  std::unique_ptr<AudioRecorder> recorder;
  std::unique_ptr<HeadlessRunner> runner;
};

TEST_F(HeadlessRunnerTest, ResigningWritesTheDraggedValuesAtOnce) {
  ScriptResult parsed = parseScript(performance, kSettingsBytes);
  ASSERT_TRUE(parsed.ok());
  HeadlessRunner steps(app, device, nullptr);
  steps.setShotsFolder(documents.path);
  steps.launch();
  for (const ScriptCommand& c : parsed.script.commands) {
    if (c.action == ScriptAction::Resign) {
      EXPECT_EQ(floatAt(readFile(settingsFile()), 92), 0.0f) << "not written before resigning";
      steps.deliver(parsed.script, c);
      std::vector<unsigned char> file = readFile(settingsFile());
      EXPECT_EQ(floatAt(file, 92), 0.5f);
      EXPECT_EQ(floatAt(file, 96), 1.0f);
      break;
    }
    steps.deliver(parsed.script, c);
  }
  steps.finish(parsed.script.commands.back().timeNs);
}

// Buffer k completes when 512 k frames have played, at 44.1 frames a
// millisecond. Buffer 441 completes at exactly 5120 ms: a touch at that very
// moment comes first, so the refill that completion renders, heard as buffer
// 444, already sounds; a touch a nanosecond later is first heard in 445.
TEST_F(HeadlessRunnerTest, AnEventAtAMomentComesBeforeTheBufferThatCompletesThen) {
  struct Case {
    const char* at;
    size_t firstSoundingBuffer;  // counted from 1
  };
  const Case cases[] = {{"5120", 444}, {"5120.000001", 445}, {"5119.999999", 444}, {"0", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TearDown();
    SetUp();
    std::string at = c.at;
    ASSERT_TRUE(run("at " + at + " down 160 240\nend 5200\n"));
    std::vector<int16_t> heard = take();
    const size_t start = (c.firstSoundingBuffer - 1) * 512;
    ASSERT_GE(heard.size(), (start + 512) * 2);
    EXPECT_TRUE(silentBetween(heard, 0, start));
    EXPECT_FALSE(silentBetween(heard, start, start + 512));
  }
}

// The recording holds every buffer played to its end, in order, and nothing
// for paused time; one that completes exactly at the end is not yet done.
TEST_F(HeadlessRunnerTest, TheRecordingHoldsTheWholeBuffersPlayedWhileRunning) {
  struct Case {
    const char* script;
    size_t frames;
  };
  const Case cases[] = {
      {"end 0\n", 0},
      {"end 11.6\n", 0},                                            // 511.56 frames
      {"end 11.7\n", 512},                                          // 515.97
      {"end 100\n", 4410 / 512 * 512},                              //
      {"at 50 resign\nat 80 active\nend 100\n", 3087 / 512 * 512},  // 70 ms running
      {"at 50 memory\nat 60 interrupt begin\nat 70 interrupt end\nat 80 active\nend 100\n", 3087 / 512 * 512},
      {"at 10 terminate\nend 20\n", 441 / 512 * 512},
      {"end 5120\n", 440 * 512},  // buffer 441 completes at 5120 ms exactly
      {"end 5120.000001\n", 441 * 512},
      // A length in frames: the recording stops there, within a buffer; and
      // a run that ends paused plays out the part of the buffer the live
      // device had taken.
      {"end 100 1000\n", 1000},
      {"end 100 0\n", 0},
      {"at 50 resign\nend 100 2300\n", 2300},  // 2205 frames played, 2048 whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TearDown();
    SetUp();
    ASSERT_TRUE(run(c.script));
    EXPECT_EQ(take().size(), c.frames * 2);
    EXPECT_EQ(runner->framesRecorded(), c.frames);
  }
}

// A press in the bars beside the picture goes down off the screen: it
// reaches no view but holds the one finger (a key is ignored meanwhile), and
// its moves reach no view either. A cancelled touch ends without a sound of
// its own, and the next press is a new touch that sounds.
TEST_F(HeadlessRunnerTest, APressOffTheScreenHoldsTheFingerAndACancelledOneMakesWayForTheNext) {
  constexpr size_t kFramesPerMs = 441;  // in tenths
  auto frameAt = [](size_t ms) { return ms * kFramesPerMs / 10; };
  ASSERT_TRUE(
      run("at 10 down 322.406006 12\nat 20 midi on 60 100\nat 200 move 160 240\nat 300 up 160 240\n"
          "at 400 midi on 64 100\nend 600\n"));
  std::vector<int16_t> heard = take();
  EXPECT_TRUE(silentBetween(heard, 0, frameAt(400))) << "nothing sounds while the finger is off the screen";
  EXPECT_FALSE(silentBetween(heard, frameAt(450), frameAt(550))) << "the key after the lift sounds";

  TearDown();
  SetUp();
  ASSERT_TRUE(run("at 10 down 160 480\nat 100 cancel\nat 200 down 160 100\nat 300 up 160 100\nend 500\n"));
  heard = take();
  EXPECT_TRUE(silentBetween(heard, 0, frameAt(200))) << "a touch at the bottom edge holds still, silent";
  EXPECT_FALSE(silentBetween(heard, frameAt(250), frameAt(300))) << "the press after the cancel sounds";
}

// Frames are left out only where no screenshot could see them, so the
// pictures (and the sound) are the same as when every tick is drawn. The
// screenshots fall just before, on and just after redraw ticks (every 1/60 s,
// every 1/600 s while resigned) and buffer completions, and after events that
// restart the timer.
TEST_F(HeadlessRunnerTest, LeavingOutUnseenFramesChangesNoByte) {
  const std::string script =
      "at 0 down 100 300\n"
      "at 16.666 screenshot a.png\n"
      "at 16.667 screenshot b.png\n"
      "at 50 screenshot c.png\n"
      "at 60 move 200 100\n"
      "at 69.659 screenshot d.png\n"
      "at 113.333 active\n"  // restarts the timer: no tick from 100 ms until 130 ms
      "at 125.833 screenshot i.png\n"
      "at 400 resign\n"
      "at 400.5 screenshot e.png\n"
      "at 402 screenshot f.png\n"
      "at 402 active\n"
      "at 402 screenshot g.png\n"
      "at 700 up 200 100\n"
      "at 1000 screenshot h.png\n"
      "end 3000\n";
  std::map<std::string, std::vector<unsigned char>> seen[2];
  std::vector<unsigned char> sound[2];
  uint64_t leftOut[2] = {};
  for (int all = 0; all < 2; ++all) {
    TearDown();
    SetUp();
    ASSERT_TRUE(run(script, all == 1));
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
      seen[all][name] = readFile(documents.file(std::string(name) + ".png"));
    sound[all] = readFile(documents.file("take.wav"));
    leftOut[all] = runner->framesLeftOut();
  }
  EXPECT_GT(leftOut[0], 100u) << "the test must leave frames out to mean anything";
  EXPECT_EQ(leftOut[1], 0u);
  for (const auto& [name, bytes] : seen[0]) {
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, seen[1][name]) << name;
  }
  EXPECT_EQ(sound[0], sound[1]);
  EXPECT_NE(seen[0]["c"], seen[0]["a"]) << "the trace moves between the shots";
}

// A full recording ends the run there and then: rendering on would make
// nothing but time (a billion-millisecond script would run for 45 minutes).
TEST_F(HeadlessRunnerTest, AFullRecordingStopsTheRunAtOnce) {
  ScriptResult parsed = parseScript("at 100 down 160 240\nend 1000000000\n", kSettingsBytes);
  ASSERT_TRUE(parsed.ok());
  const uint64_t room = 100 * 512 * 4 + 8;  // a hundred buffers and two frames stand in for 4 GiB
  AudioRecorder small(AudioRecorder::kDefaultRingFrames, room);
  ASSERT_TRUE(small.open(documents.file("take.wav")));
  HeadlessRunner runner(app, device, &small);
  EXPECT_TRUE(runner.run(parsed.script));
  EXPECT_TRUE(runner.stopped());
  EXPECT_TRUE(runner.recordingEnded());
  EXPECT_LT(runner.nowNs(), 2 * kNsPerSecond) << "stopped at the buffer that filled it";
  EXPECT_FALSE(small.close());
  EXPECT_NE(small.error().find("size limit"), std::string::npos) << small.error();
  EXPECT_EQ(take().size(), size_t(room / 4 * 2)) << "a valid file, full to its last frame";
}

uint32_t le32At(const std::vector<unsigned char>& file, size_t at) {
  return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}

// Ctrl-C or a SIGTERM in the middle of a long render: a valid recording of
// what was played, one line, and the status shells give a cut-short job.
// SIGKILL leaves no chance to finish: the header then still covers all but
// the last second or so of what the file holds.
TEST(HeadlessRun, ACutShortRenderSaysSoAndItsRecordingPlaysToTheCut) {
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGKILL, 137}};
  for (const auto& [signal, status] : cases) {
    SCOPED_TRACE(signal);
    TempDir dir;
    writeText(dir.file("long.txt"), "at 100 down 160 240\nend 1000000000\n");
    const std::string take = dir.file("take.wav");
    auto grown = [&] {
      std::error_code none;
      return std::filesystem::file_size(take, none) > 4u << 20 && !none;
    };
    ZindleRun r = runZindle({"--headless", dir.file("long.txt"), "--record", take, "--documents", dir.file("docs"),
                             "--resources", appResources()},
                            {}, "", {signal, grown});
    EXPECT_EQ(r.status, status) << r.errors;
    std::vector<unsigned char> file = readFile(take);
    ASSERT_GT(file.size(), 4u << 20);
    const uint64_t holds = file.size() - 44, claimed = le32At(file, 40);
    EXPECT_EQ(le32At(file, 4), claimed + 36);
    if (signal == SIGKILL) {
      EXPECT_LE(claimed, holds);
      EXPECT_GT(claimed + 2 * 176400, holds) << "within a second and the writer's buffer of the cut";
      continue;
    }
    EXPECT_EQ(claimed, holds);
    EXPECT_NE(r.errors.find("stopped by a signal at"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
  }
}

// Under nohup (SIGHUP ignored from the start) a hang-up does not stop the run.
TEST(HeadlessRun, ASignalIgnoredAtTheStartStaysIgnored) {
  TempDir dir;
  writeText(dir.file("long.txt"), "at 100 down 160 240\nend 600000\n");
  const std::string take = dir.file("take.wav");
  auto grown = [&] {
    std::error_code none;
    return std::filesystem::file_size(take, none) > 4u << 20 && !none;
  };
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &before);  // the child inherits it, as from nohup
  ZindleRun r = runZindle({"--headless", dir.file("long.txt"), "--record", take, "--documents", dir.file("docs"),
                           "--resources", appResources()},
                          {}, "", {SIGHUP, grown});
  sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readRecording(take).size(), size_t(600000 * 44.1) / 512 * 512 * 2) << "played to its end";
}

// A script read from standard input that never ends (a pipe nobody closes):
// Ctrl-C stops the reading.
TEST(HeadlessRun, CtrlCStopsAScriptThatIsStillComingIn) {
  TempDir dir;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "at 1 down 1 1\n", 14), 14);
  const std::string input = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(pipeFds[0]);
  const auto start = std::chrono::steady_clock::now();
  auto waited = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
  ZindleRun r = runZindle({"--headless", "-", "--documents", dir.file("docs"), "--resources", appResources()}, {}, "",
                          {SIGINT, waited}, input);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(r.status, 130) << r.errors;
  EXPECT_EQ(r.errors, "zindle: stopped by a signal while reading the script standard input\n");
}

}  // namespace
