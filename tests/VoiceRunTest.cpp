// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Voices in the zindle binary: --voice, --list-voices, a script's voice
// line, what the next save writes, and how each factory voice sounds.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppFixture.h"
#include "EAGLView.h"
#include "Folders.h"
#include "HeadlessRunner.h"
#include "PropertiesView.h"
#include "RhythmEngine.h"
#include "Script.h"
#include "KeyTable.h"
#include "UIWindow.h"
#include "VoiceMeter.h"

namespace {

const std::string kResources = std::string(ZINDLE_SOURCE_DIR) + "/Resources";

struct FactoryVoice {
  std::string name;
  std::vector<unsigned char> bytes;
};

std::vector<FactoryVoice> factoryVoices() {
  std::vector<FactoryVoice> out;
  std::ifstream list(kResources + "/Zindle.app/voices.list");
  for (std::string name; std::getline(list, name);)
    if (!name.empty() && name[0] != '#') out.push_back({name, readFile(kResources + "/Zindle.app/voices/" + name)});
  return out;
}

std::string factoryPath(const std::string& name) { return kResources + "/Zindle.app/voices/" + name; }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The fundamental a touch at y = 240 plays with the voice's base and range
// (offsets 92 and 96), as the view works it out.
double noteHz(const std::vector<unsigned char>& voice) {
  const double increment = float(double(floatAt(voice, 92)) + (240.0 / 20.0) * (double(floatAt(voice, 96)) + 0.1));
  return 44100.0 * increment * 33.0 / 32768.0;
}

// A headless run of `script` with the real resources, its own config folder
// (no voices of the user's) and its settings kept in `dir`/docs.
ZindleRun play(const TempDir& dir, const std::string& script, std::vector<std::string> extra = {}) {
  writeText(dir.file("play.txt"), script);
  std::vector<std::string> args = {"--headless", dir.file("play.txt"), "--resources",
                                   kResources,   "--record",           dir.file("play.wav")};
  if (std::find(extra.begin(), extra.end(), "--settings") == extra.end()) {
    args.push_back("--documents");
    args.push_back(dir.file("docs"));
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return runZindle(args, {"XDG_CONFIG_HOME=" + dir.file("config")});
}

size_t frameAt(double ms) { return size_t(ms * 44.1); }

TEST(VoiceRun, ListVoicesNamesTheFactorysThenThePlayersAndVoiceRefusesAnUnknownName) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("docs/voices"));
  writeFile(dir.file("docs/voices/voice 10"), readFile(factoryPath("buzz")));
  writeFile(dir.file("docs/voices/voice 9"), readFile(factoryPath("echo")));
  writeFile(dir.file("docs/voices/broken"), std::vector<unsigned char>(3, 0));  // damaged: skipped
  const std::vector<std::string> base = {"--resources", kResources, "--documents", dir.file("docs")};
  std::vector<std::string> args = base;
  args.push_back("--list-voices");
  ZindleRun listed = runZindle(args);
  ASSERT_EQ(listed.status, 0) << listed.errors;
  std::string expected;
  for (const FactoryVoice& v : factoryVoices()) expected += v.name + "\n";
  EXPECT_EQ(listed.output, expected + "voice 9\nvoice 10\n") << "a damaged 'broken' hides not the factory's";
  EXPECT_NE(listed.errors.find("skipped the voice " + dir.file("docs/voices/broken")), std::string::npos);
  ASSERT_EQ(factoryVoices().size(), 10u);

  args = base;
  args.insert(args.end(), {"--voice", "loud", "--headless", "-"});
  ZindleRun unknown = runZindle(args);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.errors.find("--voice 'loud': there is no such voice; the voices are 'default', 'buzz'"),
            std::string::npos)
      << unknown.errors;
  EXPECT_NE(unknown.errors.find("'voice 9', 'voice 10'\n"), std::string::npos) << unknown.errors;
}

// --voice keeps the settings file's voice first (it is none of the kept
// ones), and the save at the end writes exactly the chosen voice's bytes.
TEST(VoiceRun, StartingFromAVoiceKeepsTheOldOneAndSavesTheNewOneExactly) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("docs"));
  std::vector<unsigned char> own = readFile(factoryPath("robot"));
  own[88] ^= 1;  // a master volume no voice has
  writeFile(dir.file("docs/data"), own);
  ZindleRun r = play(dir, "end 100\n", {"--voice", "drone"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readFile(dir.file("docs/data")), readFile(factoryPath("drone")));
  EXPECT_EQ(readFile(dir.file("docs/voices/voice 1")), own);
  EXPECT_NE(r.errors.find("kept the voice you left as 'voice 1'"), std::string::npos) << r.errors;

  // Started from a kept voice, nothing more is kept.
  r = play(dir, "end 100\n", {"--voice", "voice 1"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readFile(dir.file("docs/data")), own);
  EXPECT_FALSE(std::filesystem::exists(dir.file("docs/voices/voice 2")));
}

// A take of a run started from a voice starts from that voice, and a voice
// line in it is written back as it was read: the replay is the same sound.
TEST(VoiceRun, ATakeStartedFromAVoiceReplaysExactly) {
  TempDir dir;
  const std::string script = "at 100 down 160 240\nat 600 " + voiceScriptWords(readFile(factoryPath("echo"))) +
                             "\nat 1200 up 160 240\nend 2000\n";
  ZindleRun r = play(dir, script, {"--voice", "robot", "--record-script", dir.file("take.txt")});
  ASSERT_EQ(r.status, 0) << r.errors;
  std::ifstream take(dir.file("take.txt"));
  std::string first;
  while (std::getline(take, first) && first[0] == '#') {
  }
  EXPECT_EQ(first.rfind("at 0.00000", 0), 0u) << first;  // just after the launch's primed buffers
  EXPECT_EQ(first.substr(first.find(' ', 3) + 1), voiceScriptWords(readFile(factoryPath("robot"))));
  TempDir again;
  std::filesystem::copy_file(dir.file("take.txt"), again.file("take.txt"));
  r = runZindle({"--headless", again.file("take.txt"), "--settings", dir.file("take.txt.data"), "--resources",
                 kResources, "--record", again.file("play.wav")},
                {"XDG_CONFIG_HOME=" + again.file("config")});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readFile(again.file("play.wav")), readFile(dir.file("play.wav")));
}

// A script's voice line loads the voice at once; the save right after it
// writes exactly its bytes.
TEST(VoiceRun, SavingRightAfterAVoiceLineWritesExactlyThatVoice) {
  for (const FactoryVoice& v : factoryVoices()) {
    TempDir dir;
    ZindleRun r = play(dir, "at 50 " + voiceScriptWords(v.bytes) + "\nat 51 resign\nend 100\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readFile(dir.file("docs/data")), v.bytes) << v.name;
  }
}

std::string describe(const std::string& name, const VoiceReading& r) {
  std::ostringstream out;
  char line[160];
  std::snprintf(line, sizeof line, "%-8s centroid %7.1f Hz, harmonics 1-5:", name.c_str(), r.centroidHz);
  out << line;
  for (double db : r.harmonicsDb) {
    std::snprintf(line, sizeof line, " %6.1f", db);
    out << line;
  }
  return out.str() + " dB";
}

// One note held through a voice line for every factory voice: each voice
// sounds measurably unlike the one before it (its centroid by more than 3 %
// or one of its first five harmonics by more than 1 dB). And a note started
// after a voice line sounds as a note does in a run started from that
// voice's file, over the first 186 ms of the note: the centroid within 6 %,
// each harmonic louder than -40 dB (above the noise voice's floor) within
// 2 dB. What differs between the two runs is the loops' phases, the noise,
// and the echo's length: a voice line sets the echo's write index as the
// planet slider does (half the echo rate ahead of the read index), while a
// run started from a file leaves both indices at 0, as loading the settings
// file always has.
TEST(VoiceRun, EveryFactoryVoiceSoundsItsOwnAndAsItsFileDoes) {
  const std::vector<FactoryVoice> voices = factoryVoices();
  constexpr double kStepMs = 1000, kFirstMs = 500, kHeard = 10;
  std::string held = "at 100 down 160 240\n";
  for (size_t k = 0; k < voices.size(); ++k)
    held +=
        "at " + std::to_string(int(kFirstMs + kStepMs * double(k))) + " " + voiceScriptWords(voices[k].bytes) + "\n";
  held += "end " + std::to_string(int(kFirstMs + kStepMs * double(voices.size()))) + "\n";
  TempDir heldDir;
  ZindleRun r = play(heldDir, held, {"--default-settings"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<int16_t> heldSound = readRecording(heldDir.file("play.wav"));

  constexpr double kNoteMs = 3000, kDownMs = 100;
  std::string notes;
  for (size_t k = 0; k < voices.size(); ++k) {
    const double at = kNoteMs * double(k) + 50;
    notes += "at " + std::to_string(int(at)) + " " + voiceScriptWords(voices[k].bytes) + "\n";
    notes += "at " + std::to_string(int(at + kDownMs)) + " down 160 240\n";
    notes += "at " + std::to_string(int(at + kDownMs + 1000)) + " up 160 240\n";
  }
  notes += "end " + std::to_string(int(kNoteMs * double(voices.size()))) + "\n";
  TempDir notesDir;
  r = play(notesDir, notes, {"--default-settings"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<int16_t> notesSound = readRecording(notesDir.file("play.wav"));

  VoiceReading before;
  for (size_t k = 0; k < voices.size(); ++k) {
    const FactoryVoice& v = voices[k];
    const double hz = noteHz(v.bytes);
    // The held note keeps the pitch it went down with, from the defaults.
    const VoiceReading whileHeld =
        measureVoice(heldSound, frameAt(kFirstMs + kStepMs * double(k) + kHeard), noteHz(voices[0].bytes));
    std::printf("held:  %s\n", describe(v.name, whileHeld).c_str());
    if (k > 0) {
      bool differs = std::fabs(whileHeld.centroidHz - before.centroidHz) > 0.03 * before.centroidHz;
      for (size_t h = 0; h < whileHeld.harmonicsDb.size(); ++h)
        differs = differs || std::fabs(whileHeld.harmonicsDb[h] - before.harmonicsDb[h]) > 1.0;
      EXPECT_TRUE(differs) << v.name << " sounds like " << voices[k - 1].name;
    }
    before = whileHeld;

    TempDir fromFile;
    ZindleRun own =
        play(fromFile, "at 150 down 160 240\nat 1150 up 160 240\nend 1300\n", {"--settings", factoryPath(v.name)});
    ASSERT_EQ(own.status, 0) << own.errors;
    const VoiceReading alone = measureVoice(readRecording(fromFile.file("play.wav")), frameAt(150 + kHeard), hz);
    const VoiceReading changed = measureVoice(notesSound, frameAt(kNoteMs * double(k) + 50 + kDownMs + kHeard), hz);
    std::printf("file:  %s\nafter: %s\n", describe(v.name, alone).c_str(), describe(v.name, changed).c_str());
    EXPECT_NEAR(changed.centroidHz, alone.centroidHz, 0.06 * alone.centroidHz) << v.name;
    for (size_t h = 0; h < alone.harmonicsDb.size(); ++h) {
      if (alone.harmonicsDb[h] > -40) {
        EXPECT_NEAR(changed.harmonicsDb[h], alone.harmonicsDb[h], 2.0) << v.name << ", harmonic " << h + 1;
      }
    }
  }
}

// The keys in the application itself, through the key table: while the
// overlay is shown its thumbs move to each voice a key steps to, once the
// step's load (what a run applies between two renders) is done; and a take
// writes each step as the voice it came to.
class VoiceKeysTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    savedHome = homeDirectory();
    setHomeDirectory(kResources);  // the real voices; the views' art is loaded already
    setVoicesParent(documents.path);
  }
  void TearDown() override {
    setHomeDirectory(savedHome);
    setVoicesParent("");
    AppTest::TearDown();
  }
  std::string savedHome;
};

TEST_F(VoiceKeysTest, TheShownOverlaysThumbsFollowTheVoiceAKeyStepsTo) {
  std::vector<std::string> written;
  const PropertiesView* shown = nullptr;
  std::vector<float> thumbAsLoaded;  // the gender thumb's x as each step's load returns
  KeyboardPlayer keys([&](const std::function<std::string()>& event, const std::function<bool()>& apply) {
    const bool taken = apply();
    if (shown) thumbAsLoaded.push_back(shown->genderImageView->center().x);
    if (taken) written.push_back(event());
  });
  auto press = [&](uint32_t usage, uint32_t character, bool control) {
    bool taken = false;
    keys.keyDown(app, usage, character, control, false, taken);
    EXPECT_TRUE(taken) << usage;
  };
  constexpr uint32_t kBracket = 0x30, kPageUp = 0x4B, kS = 0x16;
  app.didFinishLaunching();
  view().changeSettings();
  const PropertiesView& overlay = *view().propertiesView;
  shown = &overlay;
  EXPECT_EQ(overlay.genderImageView->center().x, 60) << "the default voice: base 0";
  press(kBracket, ']', false);
  EXPECT_EQ(overlay.genderImageView->center().x, 260) << "buzz: base 1";
  EXPECT_EQ(app.voices().voiceName(), "buzz");
  press(kPageUp, 0, false);
  EXPECT_EQ(overlay.genderImageView->center().x, 60);
  EXPECT_EQ(app.voices().voiceName(), "default");
  EXPECT_EQ(thumbAsLoaded, (std::vector<float>{60, 260})) << "no thumb moves between two renders";
  press(kS, 's', true);
  EXPECT_FALSE(std::filesystem::exists(documents.file("voices"))) << "default is kept already";
  ASSERT_EQ(written.size(), 2u) << "Ctrl+S changed no sound: nothing for a take";
  EXPECT_EQ(written[0], voiceScriptWords(factoryVoices().at(1).bytes)) << "the step to buzz, as buzz's bytes";
  EXPECT_EQ(written[1], voiceScriptWords(factoryVoices().at(0).bytes));
}

// A script's voice line (or the page's voice link) loads in two halves: the
// engine's stores, which a run applies between two renders, leave the views
// alone; the thumbs follow the voice after, as the runner delivers it.
using VoiceLineTest = AppTest;

TEST_F(VoiceLineTest, TheEngineTakesTheVoiceBetweenTwoRendersAndTheThumbsFollowAfter) {
  const std::vector<unsigned char> buzz = factoryVoices().at(1).bytes, plain = factoryVoices().at(0).bytes;
  ScriptResult parsed = parseScript("at 10 " + voiceScriptWords(buzz) + "\nend 20\n", kSettingsBytes);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  HeadlessRunner runner(app, device, nullptr);
  runner.launch();
  view().changeSettings();
  const PropertiesView& overlay = *view().propertiesView;
  ASSERT_EQ(overlay.genderImageView->center().x, 60) << "base 0";
  runner.deliver(parsed.script, parsed.script.commands.at(0));
  EXPECT_EQ(overlay.genderImageView->center().x, 260) << "buzz: base 1";

  app.voices().loadVoice(plain);
  EXPECT_EQ(float(base), 0.0f) << "the engine plays the voice";
  EXPECT_EQ(overlay.genderImageView->center().x, 260) << "the views are not the load's";
  app.voices().didLoadVoice();
  EXPECT_EQ(overlay.genderImageView->center().x, 60);
  runner.finish(parsed.script.commands.back().timeNs);
}

}  // namespace
