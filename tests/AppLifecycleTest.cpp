// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The delegate's fixed sequences, through the application object, with the
// real view on the headless display and the offline device; and the exit
// statuses of the zindle binary itself.
#include <fcntl.h>
#include <limits.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "AppFixture.h"
#include "EAGLView.h"
#include "ZindleAppDelegate.h"
#include "AudioSession.h"
#include "NSTimer.h"
#include "UIWindow.h"
#include "WindowState.h"

namespace {

constexpr double kActive = 1.0 / 60.0;
constexpr double kInactive = 1.0 / 60.0 / 10.0;  // a tenth of the active period

// Notes what the rest of the sequence had done by the time the output paused;
// and comes up, if asked, at a level of its own, as an output may that keeps
// its last one.
class WatchingDevice : public OfflineAudioDevice {
 public:
  void start(AudioQueueRef queue) override {
    if (comesUpAt != 0) AudioQueueSetParameter(queue, kAudioQueueParam_Volume, std::exchange(comesUpAt, 0.0f));
    OfflineAudioDevice::start(queue);
  }
  void pause(AudioQueueRef queue) override {
    OfflineAudioDevice::pause(queue);
    ++pauses;
    fileAtPause = readFile(path);
    releasedAtPause = true;
    for (int v = 0; v < kVoices; ++v) releasedAtPause = releasedAtPause && sampleEnvelope[v] == Release;
    intervalAtPause = view ? view->animationInterval : 0;
  }
  float comesUpAt = 0;  // the level the next start sets (0: none)
  std::string path;
  const EAGLView* view = nullptr;
  int pauses = 0;
  std::vector<unsigned char> fileAtPause;
  bool releasedAtPause = false;
  double intervalAtPause = 0;
};

class AppLifecycleTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    AudioSetDevice(&watching);
    watching.path = settingsFile();
    watching.view = &view();
  }
  void TearDown() override {
    watching.view = nullptr;  // the view goes before the queue
    AppTest::TearDown();
  }
  void launch() {
    app.didFinishLaunching();
    app.didBecomeActive();
  }
  void play(float x, float y) {
    window().sendTouch(1, UITouchPhase::Began, CGPoint{x, y});
    window().sendTouch(1, UITouchPhase::Ended, CGPoint{x, y});
  }
  // The one redraw timer, at `interval`, that fires.
  void expectRedrawEvery(double interval) {
    NSRunLoop& loop = *NSRunLoop::mainRunLoop();
    ASSERT_EQ(loop.timerCount(), 1u);
    ASSERT_TRUE(view().animationTimer && view().animationTimer->isValid());
    EXPECT_EQ(view().animationTimer->timeInterval(), interval);
    auto* layer = static_cast<CAEAGLLayer*>(view().layer());
    uint64_t before = layer->presentCount();
    loop.fireTimersDueBy(loop.now() + interval);
    EXPECT_EQ(layer->presentCount(), before + 1);
  }
  WatchingDevice watching;
};

TEST_F(AppLifecycleTest, LaunchStartsTheSoundThenLoadsTheSettingsOverItsDefaultsThenStartsTheTimer) {
  Settings saved;
  saved.base = 0.25f;
  saved.range = 0.75f;
  saved.volume[1] = 0.5f;
  writeFile(settingsFile(), saved.bytes());
  EXPECT_EQ(NSRunLoop::mainRunLoop()->timerCount(), 0u) << "no timer before launch";
  watching.comesUpAt = 0.25f;

  app.didFinishLaunching();
  EXPECT_EQ(float(base), 0.25f);
  EXPECT_EQ(float(range), 0.75f);
  EXPECT_EQ(float(sampleVolume[1]), 0.5f);
  EXPECT_EQ(float(sampleResonance[2]), 0.5f) << "not in the file: the default stays";
  EXPECT_TRUE(AudioQueueIsRunning(aqc.queue));
  EXPECT_TRUE(watching.running());
  EXPECT_EQ(AudioQueueQueuedCount(aqc.queue), 3) << "three primed buffers";
  EXPECT_EQ(AudioQueueVolume(aqc.queue), 1.0f) << "full, whatever level the output came up at";
  EXPECT_EQ(view().animationInterval, kActive);
  expectRedrawEvery(kActive);

  // The session's listener is ours: an interruption pauses, its end does not resume.
  AudioSessionInterrupt(kAudioSessionBeginInterruption);
  EXPECT_FALSE(AudioQueueIsRunning(aqc.queue));
  AudioSessionInterrupt(kAudioSessionEndInterruption);
  EXPECT_FALSE(AudioQueueIsRunning(aqc.queue));
  app.didBecomeActive();
  EXPECT_TRUE(AudioQueueIsRunning(aqc.queue));
}

TEST_F(AppLifecycleTest, TheFirstLaunchWritesTheDefaults) {
  app.didFinishLaunching();
  EXPECT_EQ(readFile(settingsFile()), Settings{}.bytes());
}

// Resigning, a memory warning and termination each release the voices and
// write the settings before the output pauses, so whichever comes last, the
// file holds the values of that moment.
TEST_F(AppLifecycleTest, EachWayOfLeavingReleasesTheVoicesAndWritesTheSettingsBeforePausing) {
  launch();
  struct Way {
    const char* name;
    void (UIApplication::*event)();
    double interval;  // the redraw period afterwards
  };
  const Way ways[] = {
      {"resign", &UIApplication::willResignActive, kInactive},
      {"memory", &UIApplication::didReceiveMemoryWarning, kActive},
      {"terminate", &UIApplication::willTerminate, kActive},
  };
  float value = 0.125f;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    app.didBecomeActive();
    play(160, 240);
    window().sendTouch(1, UITouchPhase::Began, CGPoint{100, 100});  // a finger still down
    for (int v = 0; v < kVoices; ++v) ASSERT_EQ(sampleEnvelope[v], Attack);
    base = value;
    int pauses = watching.pauses;

    (app.*way.event)();
    window().sendTouch(1, UITouchPhase::Ended, CGPoint{100, 100});
    EXPECT_EQ(watching.pauses, pauses + 1);
    EXPECT_FALSE(AudioQueueIsRunning(aqc.queue));
    ASSERT_EQ(watching.fileAtPause.size(), 116u);
    EXPECT_EQ(floatAt(watching.fileAtPause, 92), value) << "written before the pause";
    EXPECT_TRUE(watching.releasedAtPause) << "released before the pause";
    EXPECT_EQ(watching.intervalAtPause, way.interval);
    expectRedrawEvery(way.interval);
    value *= 2;
  }
}

TEST_F(AppLifecycleTest, BecomingActiveRestoresTheRateAndTheSoundButNoVoice) {
  launch();
  play(160, 240);
  app.willResignActive();
  uint64_t played = watching.framesPlayed();
  watching.advance(2048);
  EXPECT_EQ(watching.framesPlayed(), played) << "paused: nothing plays";

  app.didBecomeActive();
  EXPECT_EQ(view().animationInterval, kActive);
  expectRedrawEvery(kActive);
  watching.advance(2048);
  EXPECT_EQ(watching.framesPlayed(), played + 2048);
  for (int v = 0; v < kVoices; ++v) EXPECT_TRUE(sampleEnvelope[v] == Release || sampleEnvelope[v] == Off) << v;
}

TEST_F(AppLifecycleTest, AfterAMemoryWarningTouchesBendThePitchInSilenceUntilTheNextActivation) {
  launch();
  app.didReceiveMemoryWarning();
  uint64_t played = watching.framesPlayed();
  window().sendTouch(1, UITouchPhase::Began, CGPoint{160, 480 - 20});
  // base 0 + (20 / 20) * (0.5 + 0.1), rounded once to float
  EXPECT_EQ(float(wavout_snd_wavinfo[0].increment), float(0.0 + 1.0 * (double(0.5f) + 0.1)));
  watching.advance(4096);
  EXPECT_EQ(watching.framesPlayed(), played);
  EXPECT_EQ(view().animationInterval, kActive) << "a memory warning leaves the rate alone";

  app.didBecomeActive();
  watching.advance(4096);
  EXPECT_EQ(watching.framesPlayed(), played + 4096);
  window().sendTouch(1, UITouchPhase::Ended, CGPoint{160, 460});
}

// Another window taking the keyboard focus: the settings are written, and
// the instrument goes on as it was, sounding, at the active rate.
TEST_F(AppLifecycleTest, LosingTheFocusSavesTheSettingsAndChangesNothingElse) {
  launch();
  window().sendTouch(1, UITouchPhase::Began, CGPoint{160, 240});
  base = 0.25f;  // as a slider would
  std::filesystem::remove(settingsFile());
  const uint64_t played = watching.framesPlayed();
  app.didLoseFocus();
  Settings expected;
  expected.base = 0.25f;
  EXPECT_EQ(readFile(settingsFile()), expected.bytes());
  EXPECT_TRUE(app.isActive());
  EXPECT_EQ(watching.pauses, 0);
  EXPECT_EQ(view().animationInterval, kActive);
  for (int v = 0; v < kVoices; ++v) EXPECT_NE(EnvelopeStage(sampleEnvelope[v]), Release) << v;
  watching.advance(2048);
  EXPECT_EQ(watching.framesPlayed(), played + 2048);
  window().sendTouch(1, UITouchPhase::Ended, CGPoint{160, 240});
}

TEST_F(AppLifecycleTest, TheDelegateLetsGoOfTheWindowAndTheView) {
  std::weak_ptr<UIWindow> window = delegate().window;
  std::weak_ptr<EAGLView> glView = delegate().glView;
  ASSERT_TRUE(glView.lock()->isDescendantOfView(window.lock().get()));
  EXPECT_EQ(UIWindow::keyWindow(), window.lock().get()) << "visible at launch";
  app.unloadMainInterface();
  EXPECT_TRUE(window.expired());
  EXPECT_TRUE(glView.expired());
}

// FIFOs in place of a wave and an image (each would block its open() for
// ever): each is refused with its line, and the run goes on to its end.
TEST(ZindleExitStatus, FifosAmongTheResourcesAreRefusedAndTheRunFinishes) {
  TempDir dir;
  writeFile(dir.file("good.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  const std::string fifos = dir.file("fifos");
  std::filesystem::copy(appResources(), fifos, std::filesystem::copy_options::recursive);
  for (const char* name : {"saw.wav", "Title.png"}) {
    std::filesystem::remove(fifos + "/Zindle.app/" + name);
    ASSERT_EQ(mkfifo((fifos + "/Zindle.app/" + name).c_str(), 0600), 0);
  }
  ZindleRun run =
      runZindle({"--headless", dir.file("good.txt"), "--documents", dir.file("docs"), "--resources", fifos});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("saw.wav: it is a FIFO, not a regular file"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Title.png: it is a FIFO, not a regular file"), std::string::npos) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors;
}

// A FIFO in place of the settings file (would block the load, and a take's
// copy of them, for ever): it is left as it is, with its line, and the run
// finishes with the values it has.
TEST(ZindleExitStatus, AFifoInPlaceOfTheSettingsFileIsLeftAloneAndTheRunFinishes) {
  TempDir dir;
  writeFile(dir.file("good.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  std::filesystem::create_directory(dir.file("docs"));
  ASSERT_EQ(mkfifo(dir.file("docs/data").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const ZindleInterrupt hung{SIGKILL,
                             [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(10); }};
  ZindleRun run = runZindle({"--headless", dir.file("good.txt"), "--documents", dir.file("docs"), "--resources",
                             appResources(), "--record-script", dir.file("take.txt")},
                            {}, "", hung);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("cannot read the settings file " + dir.file("docs/data") + ": it is a FIFO"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("take.txt.data: it is a FIFO"), std::string::npos) << run.errors;
  struct stat st;
  EXPECT_TRUE(lstat(dir.file("docs/data").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// main returns what UIApplicationMain returns: 0 for a clean run or an answer,
// 2 for bad input, 1 when there is nothing to show the instrument on.
TEST(ZindleExitStatus, TellsEachOutcomeApartWithOneLine) {
  TempDir dir;
  writeFile(dir.file("bad.txt"), {'a', 't', ' ', '1', ' ', 'h', 'o', 'p', '\n', 'e', 'n', 'd', ' ', '2', '\n'});
  writeFile(dir.file("good.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  std::filesystem::create_directory(dir.file("empty"));
  // A copy of the resources, for a recording that must not replace one of them.
  const std::string copied = dir.file("copied");
  std::filesystem::copy(appResources(), copied, std::filesystem::copy_options::recursive);
  const std::string docs = "--documents=" + dir.file("docs");
  std::filesystem::create_symlink(dir.file("docs/data"), dir.file("settings.wav"));
  std::filesystem::create_symlink(dir.file("no/such/folder"), dir.file("nowhere"));
  // Settings an older version left in the data folder; a headless run reads them there.
  const std::string home = dir.file("home"), oldSettings = home + "/.local/share/zindle/data";
  std::filesystem::create_directories(home + "/.local/share/zindle");
  writeFile(oldSettings, Settings{}.bytes());
  const std::vector<std::string> onlyHome = {"HOME=" + home, "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "ZINDLE_DOCUMENTS="};
  const std::vector<unsigned char> square = readFile(copied + "/Zindle.app/square.wav");
  // Links to the user's own settings file (read there, headless, through the
  // scratch copy that stands in for it), to --settings' source, and a take
  // whose .data file would be the settings file.
  std::filesystem::create_symlink(oldSettings, dir.file("mine.wav"));
  writeFile(dir.file("voice.data"), Settings{}.bytes());
  std::filesystem::create_symlink(dir.file("voice.data"), dir.file("voice.wav"));
  std::filesystem::create_symlink(dir.file("docs/data"), dir.file("take.txt.data"));
  // Scripts that must not be replaced by what they play: by the take, the
  // recording (through a link), a screenshot; and a --settings source a
  // screenshot would replace. A script read from standard input is no file
  // of the run's.
  const std::vector<unsigned char> good = readFile(dir.file("good.txt"));
  for (const char* copy : {"played.txt", "played.wav", "piped.txt"}) writeFile(dir.file(copy), good);
  std::filesystem::create_symlink(dir.file("played.wav"), dir.file("script.wav"));
  writeText(dir.file("self.png"), "at 0 screenshot self.png\nend 10\n");
  writeText(dir.file("onvoice.txt"), "at 0 screenshot voice.png\nend 10\n");
  writeFile(dir.file("voice.png"), Settings{}.bytes());
  const std::string res = "--resources=" + appResources();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string says;        // on stderr; empty: nothing at all
    std::string input = "";  // standard input; empty: the test's own
  };
  const Case cases[] = {
      {{"--version"}, {}, 0, ""},
      {{"--help"}, {}, 0, ""},
      {{"--headless", dir.file("good.txt"), docs, res}, {}, 0, ""},
      {{"--headless", "-", docs, res}, {}, 0, "", dir.file("good.txt")},
      {{"--headless", dir.file("good.txt"), res, "--record", dir.file("home.wav")}, onlyHome, 0, ""},
      {{"--headless", "-", docs, res}, {}, 2, "standard input:1: unknown event 'hop'", dir.file("bad.txt")},
      {{"--headless", "/dev/urandom", docs}, {}, 2, "it is a device, not a regular file"},
      {{"--headless", dir.file("good.txt"), docs, "--resources", copied, "--record",
        copied + "/Zindle.app/../Zindle.app/square.wav"},
       {},
       2,
       "that is the instrument's own"},
      {{"--headless", dir.file("good.txt"), docs, res, "--record", dir.file("settings.wav")},
       {},
       2,
       "that is the settings file"},
      {{"--headless", dir.file("good.txt"), res, "--record", dir.file("mine.wav")},
       onlyHome,
       2,
       "that is the settings file " + oldSettings},
      {{"--headless", dir.file("good.txt"), res, "--settings", dir.file("voice.data"), "--record",
        dir.file("voice.wav")},
       {},
       2,
       "that is the settings file " + dir.file("voice.data") + " it starts from"},
      {{"--headless", dir.file("good.txt"), docs, "--resources", copied, "--record-script",
        copied + "/Zindle.app/square.wav"},
       {},
       2,
       "--record-script " + copied + "/Zindle.app/square.wav: that is"},
      {{"--headless", dir.file("good.txt"), docs, res, "--record-script", dir.file("settings.wav")},
       {},
       2,
       "that is the settings file"},
      {{"--headless", dir.file("good.txt"), docs, res, "--record-script", dir.file("take.txt")},
       {},
       2,
       "--record-script " + dir.file("take.txt.data") + ": that is the settings file"},
      {{"--headless", dir.file("good.txt"), res, "--record-script", dir.file("mine.wav")},
       onlyHome,
       2,
       "that is the settings file " + oldSettings},
      {{"--headless", dir.file("good.txt"), docs, res, "--record", dir.file("both.wav"), "--record-script",
        dir.file("both.wav")},
       {},
       2,
       "that is the file --record writes"},
      {{"--headless", dir.file("played.txt"), docs, res, "--record-script", dir.file("played.txt")},
       {},
       2,
       "--record-script " + dir.file("played.txt") + ": that is the script " + dir.file("played.txt") + " it plays"},
      {{"--headless", dir.file("played.wav"), docs, res, "--record", dir.file("script.wav")},
       {},
       2,
       "that is the script " + dir.file("played.wav") + " it plays"},
      {{"--headless", dir.file("self.png"), docs, res, "--shots", dir.path},
       {},
       2,
       "self.png:1: the screenshot self.png: that is the script " + dir.file("self.png") + " it plays"},
      {{"--headless", dir.file("good.txt"), res, "--settings", dir.file("voice.data"), "--record-script",
        dir.file("voice")},
       {},
       2,
       "--record-script " + dir.file("voice.data") + ": that is the settings file " + dir.file("voice.data")},
      {{"--headless", dir.file("onvoice.txt"), res, "--settings", dir.file("voice.png"), "--shots", dir.path},
       {},
       2,
       "the screenshot voice.png: that is the settings file " + dir.file("voice.png") + " it starts from"},
      {{"--headless", "-", docs, res, "--record-script", dir.file("piped.txt")}, {}, 0, "", dir.file("piped.txt")},
      {{"--headless", dir.file("good.txt"), docs, res, "--shots", dir.file("good.txt")},
       {},
       2,
       "--shots " + dir.file("good.txt") + ": it is not a folder"},
      {{"--louder"}, {}, 2, "unknown option '--louder'"},
      {{"--headless", dir.file("missing.txt"), docs}, {}, 2, "cannot read the script"},
      {{"--headless", dir.path, docs}, {}, 2, "it is a folder"},
      {{"--headless", dir.file("bad.txt"), docs}, {}, 2, "bad.txt:1: unknown event 'hop'"},
      {{"--headless", dir.file("good.txt"), "--resources", dir.file("empty"), docs}, {}, 2, "no Zindle.app"},
      {{"--headless", dir.file("good.txt"), "--documents", dir.file("good.txt"), res}, {}, 2, "it is not a folder"},
      {{"--headless", dir.file("good.txt"), "--documents", dir.file("nowhere"), res},
       {},
       2,
       "--documents " + dir.file("nowhere") + ": cannot make that folder: No such file or directory"},
      {{"--headless", dir.file("good.txt"), "--record", dir.file("no/such/dir/x.wav"), docs, res},
       {},
       2,
       "cannot record to"},
      {{"--headless", dir.file("good.txt"), docs},
       {"ZINDLE_RESOURCES=" + dir.file("empty")},
       1,
       "(looked in " + dir.file("empty") + " ($ZINDLE_RESOURCES))"},
      {{"--headless", dir.file("good.txt"), res},
       {"HOME=" + dir.file("home"), "XDG_DATA_HOME="},
       0,
       "nothing will be written"},
      {{"--headless", dir.file("good.txt"), "--settings", dir.file("good.txt"), "--default-settings", res},
       {},
       2,
       "cannot go together"},
      {{"--list-devices"}, {"SDL_AUDIODRIVER=no-such-driver"}, 1, "no sound outputs to list"},
      {{"--list-devices"},
       {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + dir.file("good.txt")},
       1,
       "no sound output found"},
      // Refused before the window: this machine has no display for it.
      {{"--device", "Speakers That Are Not There, With A Very Long Name", docs, res},
       {"SDL_AUDIODRIVER=dummy", "DISPLAY=", "WAYLAND_DISPLAY="},
       2,
       "--device 'Speakers That Are Not There, With A Very'...: no such sound output; --list-devices lists them"},
      {{"--audio", "jack", "--list-devices"},
       {"JACK_DEFAULT_SERVER=zindle-no-such-server"},
       1,
       "no sound outputs to list: no JACK server is running"},
      {{"--audio=jack", "--buffer", "128", docs, res}, {}, 2, "--device and --buffer are for SDL's output"},
      {{"--audio", "jack", "--device", "Speakers", docs, res}, {}, 2, "--device and --buffer are for SDL's output"},
      {{docs, res}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, 1, "--headless SCRIPT"},
      {{docs, res}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1, "--headless SCRIPT"},
      {{docs, res}, {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1, "--headless SCRIPT"},
  };
  for (const Case& c : cases) {
    ZindleRun run = runZindle(c.args, c.env, "", {}, c.input);
    SCOPED_TRACE(c.args[0] + " -> " + run.errors);
    EXPECT_EQ(run.status, c.status);
    if (!c.says.empty()) {
      EXPECT_NE(run.errors.find(c.says), std::string::npos);
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line";
      EXPECT_EQ(run.errors.rfind("zindle: ", 0), 0u);
    } else {
      EXPECT_EQ(run.errors, "");
    }
  }
  EXPECT_EQ(readFile(copied + "/Zindle.app/square.wav"), square) << "a refused recording truncates nothing";
  EXPECT_EQ(readFile(dir.file("docs/data")).size(), 116u) << "nor the settings file through a link";
  EXPECT_EQ(readFile(oldSettings), Settings{}.bytes()) << "nor the user's own, read through a scratch copy";
  EXPECT_EQ(readFile(dir.file("voice.data")), Settings{}.bytes()) << "nor the file --settings reads";
  EXPECT_FALSE(std::filesystem::exists(dir.file("both.wav")));
  for (const char* script : {"played.txt", "played.wav"}) EXPECT_EQ(readFile(dir.file(script)), good) << script;
  EXPECT_EQ(readFile(dir.file("voice.png")), Settings{}.bytes());
  EXPECT_EQ(readFile(dir.file("piped.txt"))[0], '#') << "a take replaced the script it read from standard input";
  EXPECT_TRUE(std::filesystem::exists(oldSettings)) << "a headless run never moves the settings";
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/zindle/data"));
}

// Each wave and image that will not load is named, with why, once; the
// instrument runs on without it.
TEST(ZindleResources, EachFileThatFailsIsNamedWithWhy) {
  TempDir dir;
  writeFile(dir.file("end.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  std::filesystem::copy(appResources(), dir.file("res"), std::filesystem::copy_options::recursive);
  std::filesystem::remove(dir.file("res/Zindle.app/saw.wav"));
  writeFile(dir.file("res/Zindle.app/square.wav"), {'R', 'I', 'F', 'F'});
  writeFile(dir.file("res/Zindle.app/Title.png"), {'n', 'o', 't'});
  ZindleRun run =
      runZindle({"--headless", dir.file("end.txt"), "--documents", dir.file("docs"), "--resources", dir.file("res")});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string app = dir.file("res") + "/Zindle.app/";
  for (const std::string& line : {"zindle: cannot load the wave " + app + "saw.wav: No such file or directory",
                                  "zindle: cannot load the wave " + app + "square.wav: not a 16-bit PCM WAVE",
                                  "zindle: cannot load the image " + app + "Title.png"})
    EXPECT_NE(run.errors.find(line), std::string::npos) << line << "\nin: " << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 3) << run.errors;
}

// A resources folder deep in the tree loads whole; one too deep for the
// system to open its files is one line and a failed run, never a silent one.
TEST(ZindleResources, ADeepFolderLoadsAndOneTooDeepIsRefused) {
  TempDir dir;
  writeFile(dir.file("end.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  // Folders of 200 bytes, down to about `length`, then a link to the resources.
  auto deep = [&](size_t length) {
    std::string path = dir.path;
    while (path.size() + 201 + 2 < length) path += "/" + std::string(200, 'd');
    path += "/" + std::string(length - path.size() - 3, 'e');
    std::filesystem::create_directories(path);
    std::filesystem::create_symlink(appResources(), path + "/r");
    return path + "/r";
  };
  const std::string past1024 = deep(1100);
  ZindleRun loads =
      runZindle({"--headless", dir.file("end.txt"), "--documents", dir.file("docs"), "--resources", past1024});
  EXPECT_EQ(loads.status, 0) << loads.errors;
  EXPECT_EQ(loads.errors, "") << "every wave and image loads";
  std::filesystem::remove_all(dir.path + "/" + std::string(200, 'd'));

  // Zindle.app itself can be opened, but not the files in it.
  const std::string tooDeep = deep(PATH_MAX - 1 - std::string("/Zindle.app/x").size());
  ZindleRun refused =
      runZindle({"--headless", dir.file("end.txt"), "--documents", dir.file("docs"), "--resources", tooDeep});
  EXPECT_EQ(refused.status, 1) << refused.errors;
  EXPECT_NE(refused.errors.find("is too long for the system to open the files in it"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(refused.errors.find('\n'), refused.errors.size() - 1) << "one line: " << refused.errors;
  std::filesystem::remove_all(dir.path + "/" + std::string(200, 'd'));
}

// --default-settings starts from the defaults and keeps the voice it
// replaced beside them; a headless run without --documents reads the user's
// own file and leaves it as it was.
TEST(ZindleSettingsFile, DefaultsOnRequestWithTheOldFileKeptAndHeadlessRunsWriteNothing) {
  TempDir dir;
  writeFile(dir.file("end.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  Settings voice;
  voice.base = 0.25f;
  voice.range = 0.8f;
  const std::vector<unsigned char> mine = voice.bytes(), defaults = Settings{}.bytes();
  const std::string res = "--resources=" + appResources();

  std::filesystem::create_directory(dir.file("docs"));
  writeFile(dir.file("docs/data"), mine);
  ZindleRun run =
      runZindle({"--headless", dir.file("end.txt"), "--documents", dir.file("docs"), "--default-settings", res});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readFile(dir.file("docs/data")), defaults);
  EXPECT_EQ(readFile(dir.file("docs/data.bak")), mine);
  EXPECT_NE(run.errors.find("the old settings are kept as " + dir.file("docs/data.bak") + "\n"), std::string::npos)
      << run.errors;
  // Again, and again: each voice it replaces is kept, the first one too.
  Settings second = voice;
  second.base = 0.75f;
  writeFile(dir.file("docs/data"), second.bytes());
  for (int again = 0; again < 2; ++again) {
    run = runZindle({"--headless", dir.file("end.txt"), "--documents", dir.file("docs"), "--default-settings", res});
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  EXPECT_EQ(readFile(dir.file("docs/data.bak")), mine);
  EXPECT_EQ(readFile(dir.file("docs/data.bak.2")), second.bytes());
  EXPECT_EQ(readFile(dir.file("docs/data.bak.3")), defaults);
  EXPECT_NE(run.errors.find("the old settings are kept as " + dir.file("docs/data.bak.3")), std::string::npos)
      << run.errors;
  EXPECT_EQ(readFile(dir.file("docs/data")), defaults);

  // The user's own file, in the default folder, longer than a save would leave it.
  std::vector<unsigned char> theirs = mine;
  theirs.push_back(7);
  std::filesystem::create_directories(dir.file("home/.local/share/zindle"));
  writeFile(dir.file("home/.local/share/zindle/data"), theirs);
  const std::vector<std::string> home{"HOME=" + dir.file("home"), "XDG_DATA_HOME=", "ZINDLE_DOCUMENTS="};
  for (const char* more : {"", "--default-settings"}) {
    std::vector<std::string> args{"--headless", dir.file("end.txt"), res, "--record", dir.file("take.wav")};
    if (*more) args.push_back(more);
    run = runZindle(args, home);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile(dir.file("home/.local/share/zindle/data")), theirs) << more;
    EXPECT_FALSE(std::filesystem::exists(dir.file("home/.local/share/zindle/data.bak"))) << more;
  }
}

// A file named like the settings that no save left (here a list of
// numbers) is read as settings, and kept whole as data.bak by the run's
// save, which says so; a save's own file is saved over without a word.
TEST(ZindleSettingsFile, AFileThatNoSaveLeftIsKeptBesideTheSettingsSavedOverIt) {
  TempDir dir;
  writeFile(dir.file("nothing.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  std::filesystem::create_directory(dir.file("docs"));
  std::string numbers;
  for (int i = 1; i <= 300; ++i) numbers += std::to_string(i) + "\n";
  writeText(dir.file("docs/data"), numbers);
  const std::vector<std::string> args = {"--headless",     dir.file("nothing.txt"), "--documents",
                                         dir.file("docs"), "--resources",           appResources()};
  ZindleRun run = runZindle(args);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "zindle: " + dir.file("docs/data") + " held " + std::to_string(numbers.size()) +
                            " bytes, not a settings file's 116: it is kept as " + dir.file("docs/data.bak") +
                            ", and the settings are saved in its place\n");
  const std::vector<unsigned char> kept = readFile(dir.file("docs/data.bak"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), numbers);
  const std::vector<unsigned char> saved = readFile(dir.file("docs/data"));
  ASSERT_EQ(saved.size(), 116u);
  // Its values, read as settings (the echo's rate, bytes 80 to 83, clamped to the ring).
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 80), numbers.substr(0, 80));
  EXPECT_EQ(std::string(saved.begin() + 84, saved.end()), numbers.substr(84, 32));

  writeFile(dir.file("docs/data"), Settings{}.bytes());
  run = runZindle(args);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("docs/data.bak.2")));

  // A headless run without --documents saves into a copy of its own, and keeps nothing.
  const std::string mine = dir.file("home/.config/zindle");
  std::filesystem::create_directories(mine);
  writeText(mine + "/data", numbers.substr(0, 50));
  run = runZindle(
      {"--headless", dir.file("nothing.txt"), "--resources", appResources(), "--record", dir.file("take.wav")},
      {"HOME=" + dir.file("home"), "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "ZINDLE_DOCUMENTS="});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), 1);
}

// No HOME and no home in the password database (a user id it does not
// know): one line says settings will not be saved, and the run goes on.
TEST(ZindleExitStatus, WithNoHomeAtAllItSaysOnceThatSettingsWillNotBeSaved) {
  constexpr uid_t kUnknownUser = 54321;
  if (getuid() != 0 || getpwuid(kUnknownUser)) GTEST_SKIP() << "needs root and a user id the system does not know";
  TempDir scratch;
  const std::string& dir = scratch.path;
  chmod(dir.c_str(), 0755);
  std::filesystem::create_directory(dir + "/Zindle.app");
  writeFile(dir + "/good.txt", {'e', 'n', 'd', ' ', '1', '0', '\n'});
  const std::string errors = dir + "/errors";
  pid_t child = fork();
  if (child == 0) {
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("ZINDLE_DOCUMENTS");
    if (setgid(kUnknownUser) != 0 || setuid(kUnknownUser) != 0) _exit(126);
    const std::string script = dir + "/good.txt";
    execl(zindleBinary(), zindleBinary(), "--headless", script.c_str(), "--resources", dir.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    GTEST_SKIP() << "user " << kUnknownUser << " cannot run " << zindleBinary()
                 << ": a folder on its path is closed to other users";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<unsigned char> said = readFile(errors);
  const std::string text(said.begin(), said.end());
  const std::string line = "settings will not be saved";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line), text.rfind(line)) << "once: " << text;
}

// libjack's metadata store writes its own line straight to stderr when it
// cannot make its folder under /dev/shm, before the open fails for want of
// a server. In a mount namespace of the test's own, whose /dev/shm is empty
// and read-only, a user who cannot write there hears our one line alone.
TEST(ZindleExitStatus, SaysOnlyItsOwnLineWhateverDevShmHolds) {
  constexpr uid_t kNobody = 65534;
  constexpr int kNoNamespace = 125;
  TempDir scratch;
  const std::string errors = scratch.file("errors");
  const char* const argv[] = {zindleBinary(), "--list-devices", "--audio", "jack", nullptr};
  pid_t child = fork();
  if (child == 0) {
    // Private, so that the read-only /dev/shm never reaches the machine's own tree.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zindle-shm", "/dev/shm", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4k") != 0)
      _exit(kNoNamespace);
    dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kNoNamespace);
    setenv("JACK_DEFAULT_SERVER", "zindle-no-such-server", 1);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "no mount namespace of our own here (it needs root), or no user " << kNobody << " to run as";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    GTEST_SKIP() << "user " << kNobody << " cannot run " << zindleBinary() << ": a folder on its path is closed";
  std::vector<unsigned char> said = readFile(errors);
  const std::string text(said.begin(), said.end());
  EXPECT_EQ(text, "zindle: no sound outputs to list: no JACK server is running\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A run that writes nothing makes no folder: neither the settings folder
// under an existing home nor a missing home itself.
TEST(ZindleSettingsFile, ARunThatWritesNothingMakesNoFolder) {
  TempDir dir;
  writeFile(dir.file("end.txt"), {'e', 'n', 'd', ' ', '1', '0', '\n'});
  std::filesystem::create_directory(dir.file("home"));
  for (const std::string& home : {dir.file("home"), dir.file("no-home")}) {
    ZindleRun run =
        runZindle({"--headless", dir.file("end.txt"), "--resources", appResources()},
                  {"HOME=" + home, "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "ZINDLE_DOCUMENTS="});
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("home")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-home")));
}

// A FIFO in place of the window's size file would block the start in its
// open for ever: it is read as no size at all.
TEST(WindowStateTest, AFifoInPlaceOfTheWindowSizeIsNoSize) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("state/zindle"));
  ASSERT_EQ(mkfifo(dir.file("state/zindle/window").c_str(), 0600), 0);
  pid_t child = fork();
  if (child == 0) {
    alarm(10);
    setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    int width = 0, height = 0;
    _exit(readWindowSize(width, height) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "blocked until the alarm" : "read a size from a FIFO");
}

}  // namespace
