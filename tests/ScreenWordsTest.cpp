// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The words over the picture: the first run's hint until the first touch or
// key, the voice's name after a step or a keep for two seconds, and neither
// in a run nobody watches (a script's), whose screenshots stay as they were.
#include <filesystem>

#include "AppFixture.h"
#include "EngineFixture.h"
#include "Folders.h"
#include "EAGLView.h"
#include "EngineReset.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

// The player's voices "one", which the settings file holds, and "two".
class ScreenWordsTest : public AppTest {
 protected:
  void TearDown() override {
    AppTest::TearDown();
    setVoicesParent("");
  }
  void keepVoices() {
    setVoicesParent(documents.path);
    std::filesystem::create_directory(documents.file("voices"));
    Settings louder;
    louder.masterVolume = 0.9f;
    writeFile(documents.file("voices/one"), Settings{}.bytes());
    writeFile(documents.file("voices/two"), louder.bytes());
    writeFile(settingsFile(), Settings{}.bytes());
  }
  void launch(bool watched) {
    app.setLaunchOptions({"", true, watched, true});
    app.didFinishLaunching();
    app.didBecomeActive();
  }
  const UIFrameSource& frames() const { return *app.frames(); }
  void at(double seconds) { NSRunLoop::mainRunLoop()->setVirtualTime(seconds); }
};

TEST_F(ScreenWordsTest, TheFirstRunsHintIsInTheFirstPictureUntilTheFirstTouch) {
  ASSERT_FALSE(std::filesystem::exists(settingsFile()));
  launch(true);
  EXPECT_TRUE(view().hint);
  EXPECT_TRUE(view().drawnFrame.hint) << "drawn at once, before the first tick";
  window().sendTouch(1, UITouchPhase::Began, CGPoint{160, 240});
  EXPECT_FALSE(view().hint);
  EXPECT_TRUE(frames().frameWouldChange()) << "the next frame drops it";
  view().drawView();
  EXPECT_FALSE(view().drawnFrame.hint);
}

TEST_F(ScreenWordsTest, AKeyEndsTheHintAndALaterRunShowsNone) {
  launch(true);
  app.didPressKey();
  EXPECT_FALSE(view().hint);
  app.willTerminate();  // the settings written: the next run is no first one
  app.unloadMainInterface();
  stopEngine();  // as the process would end
  std::string reason;
  ASSERT_TRUE(app.loadMainInterface(reason)) << reason;
  launch(true);
  EXPECT_FALSE(view().hint);
}

TEST_F(ScreenWordsTest, AStepOrAKeepNamesTheVoiceForTwoSeconds) {
  keepVoices();
  launch(true);
  EXPECT_FALSE(view().hint) << "a settings file: no first run";
  EXPECT_EQ(app.voices().voiceName(), "one") << "the launch voice is named";
  at(10);
  ASSERT_TRUE(app.voices().prepareVoiceStep(1));
  app.voices().takeVoiceStep();
  app.voices().didTakeVoiceStep();
  EXPECT_EQ(view().messageShown(), "two");
  EXPECT_TRUE(frames().frameWouldChange());
  view().drawView();
  at(10 + EAGLView::kMessageSeconds - 0.01);
  EXPECT_FALSE(frames().frameWouldChange()) << "still shown";
  at(10 + EAGLView::kMessageSeconds);
  EXPECT_EQ(view().messageShown(), "");
  EXPECT_TRUE(frames().frameWouldChange()) << "the next frame drops it";
  app.voices().keepVoice();
  EXPECT_EQ(view().messageShown(), "kept as two");
}

TEST_F(ScreenWordsTest, ARunNobodyWatchesShowsNeitherTheHintNorAName) {
  keepVoices();
  std::filesystem::remove(settingsFile());
  launch(false);
  EXPECT_FALSE(view().hint);
  ASSERT_TRUE(app.voices().prepareVoiceStep(1));
  app.voices().takeVoiceStep();
  app.voices().didTakeVoiceStep();
  EXPECT_EQ(view().messageShown(), "");
  EXPECT_FALSE(view().drawnFrame.hint);
}

}  // namespace
