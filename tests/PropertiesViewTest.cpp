// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The settings overlay: its thirteen image views, the thumbs where the engine
// puts them, the label art by `alien`, and what each drag writes.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "Compositor.h"
#include "UIFixture.h"
#include "ExactMath.h"

namespace {

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    ASSERT_TRUE(instrument.made());
    overlay = instrument.view->propertiesView.get();
  }
  void TearDown() override { resetEngine(); }
  void open() {
    instrument.tap(300, 10);
    ASSERT_EQ(instrument.view->currentView, 1);
  }
  void close() { instrument.tap(300, 10); }

  Instrument instrument;
  PropertiesView* overlay = nullptr;
};

using Member = std::shared_ptr<UIImageView> PropertiesView::*;

// Sliders in order, with their rows.
// The float stores come back within a rounding; the integer ones (the clip
// ceiling, the echo time) lose up to one step of their scale.
constexpr float kFloatStore = 1e-4f;
struct Slider {
  const char* name;
  Member thumb;
  float row;
  float tolerance;  // how far the thumb may come back from where it was left
};
const Slider kSliders[] = {
    {"quiet", &PropertiesView::quietImageView, 56, kFloatStore},
    {"gender", &PropertiesView::genderImageView, 88, kFloatStore},
    {"weight", &PropertiesView::weightImageView, 120, kFloatStore},
    {"age", &PropertiesView::ageImageView, 152, kFloatStore},
    {"stable", &PropertiesView::stableImageView, 184, kFloatStore},
    {"broken", &PropertiesView::brokenImageView, 216, 200.0f / 65536},
    {"whisper", &PropertiesView::whisperImageView, 280, kFloatStore},
    {"speed", &PropertiesView::speedImageView, 312, kFloatStore},
    {"sing", &PropertiesView::singImageView, 344, kFloatStore},
    {"planet", &PropertiesView::planetImageView, 408, 200.0f / 44100},
    {"surface", &PropertiesView::surfaceImageView, 440, kFloatStore},
};

// Wherever a drag leaves it, each thumb is drawn as its 32 x 32 art centred
// there and takes every touch that begins inside that square, over the label
// art, which covers the rest of the screen and takes the touches there. The
// thumbs are left a column apart from those on the rows beside theirs.
TEST_F(Overlay, EachThumbIsDrawnAndHitInThe32PointSquareAroundItsCentre) {
  open();
  const float placed[] = {60, 110, 160, 210, 260, 60, 110, 160, 210, 60, 110};
  for (size_t k = 0; k < std::size(kSliders); ++k) {
    const CGPoint at = (overlay->*kSliders[k].thumb)->center();
    instrument.down(at.x, at.y);
    instrument.move(placed[k], kSliders[k].row);
    instrument.up(placed[k], kSliders[k].row);
  }
  const Screen screen = instrument.frame();
  const UIView* labels = overlay->backgroundImageView.get();
  auto hit = [&](float x, float y) { return instrument.window->hitTest(CGPointMake(x, y), nullptr); };
  for (size_t k = 0; k < std::size(kSliders); ++k) {
    const Slider& s = kSliders[k];
    SCOPED_TRACE(s.name);
    const UIView* thumb = (overlay->*s.thumb).get();
    ASSERT_EQ(thumb->center(), CGPointMake(placed[k], s.row));
    const int left = int(placed[k]) - 16, top = int(s.row) - 16;
    for (int y = top; y < top + 32; ++y)
      for (int x = left; x < left + 32; ++x) ASSERT_EQ(screen.at(x, y), kThumbColour) << x << ", " << y;
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(screen.at(left - 1, top + i), kEnglishColour) << "left of row " << top + i;
      EXPECT_EQ(screen.at(left + 32, top + i), kEnglishColour) << "right of row " << top + i;
      EXPECT_EQ(screen.at(left + i, top - 1), kEnglishColour) << "above column " << left + i;
      EXPECT_EQ(screen.at(left + i, top + 32), kEnglishColour) << "below column " << left + i;
    }
    const float near = 0.5f, far = 31.5f;  // inside the square, by its edges
    EXPECT_EQ(hit(left + near, top + near), thumb);
    EXPECT_EQ(hit(left + far, top + near), thumb);
    EXPECT_EQ(hit(left + near, top + far), thumb);
    EXPECT_EQ(hit(left + far, top + far), thumb);
    EXPECT_EQ(hit(left - near, s.row), labels);
    EXPECT_EQ(hit(left + 32 + near, s.row), labels);
    EXPECT_EQ(hit(placed[k], top - near), labels);
    EXPECT_EQ(hit(placed[k], top + 32 + near), labels);
  }
  for (CGPoint corner : {CGPointMake(0.5f, 0.5f), CGPointMake(319.5f, 479.5f)}) {
    EXPECT_EQ(hit(corner.x, corner.y), labels) << corner.x;
    EXPECT_EQ(screen.at(int(corner.x), int(corner.y)), kEnglishColour) << corner.x;
  }
}

// With the engine defaults: quiet and stable in the middle, sing at the right
// end, the rest at the left end (broken a hair right of it: 65535, not 65536).
TEST_F(Overlay, ThumbsSitWhereTheDefaultsPutThem) {
  open();
  const float expected[] = {160, 60, 60, 60, 160, 0x1.e0064p+5f, 0x1.dffffep+5f, 60, 260, 60, 60};
  for (size_t k = 0; k < std::size(kSliders); ++k) {
    SCOPED_TRACE(kSliders[k].name);
    EXPECT_EQ((overlay->*kSliders[k].thumb)->center(), CGPointMake(expected[k], kSliders[k].row));
  }
  // On screen: each thumb over the English labels.
  Screen screen = instrument.frame();
  for (size_t k = 0; k < std::size(kSliders); ++k) {
    EXPECT_EQ(screen.at(int(expected[k]), int(kSliders[k].row)), kThumbColour) << kSliders[k].name;
    EXPECT_EQ(screen.at(int(expected[k]) + 17, int(kSliders[k].row)), kEnglishColour) << kSliders[k].name;
  }
}

TEST_F(Overlay, LabelArtFollowsAlien) {
  open();
  EXPECT_EQ(overlay->backgroundImageView->center(), CGPointMake(160, 240));
  EXPECT_EQ(overlay->alienBackgroundImageView->center(), CGPointMake(480, 720));
  EXPECT_EQ(instrument.frame().at(10, 300), kEnglishColour);
  close();
  instrument.tap(300, 470);  // the bottom-right zone: alien labels
  EXPECT_EQ(overlay->alienBackgroundImageView->center(), CGPointMake(160, 240));
  EXPECT_EQ(overlay->backgroundImageView->center(), CGPointMake(480, 720));
  EXPECT_EQ(instrument.frame().at(10, 300), kAlienColour);
  alien = 2;  // any nonzero value
  overlay->updateScreen();
  EXPECT_EQ(instrument.frame().at(10, 300), kAlienColour);
  close();
  // Closed, the GL picture shows again.
  instrument.view->title = 0;
  EXPECT_EQ(instrument.frame().at(10, 300), kGridColour);
}

// What a drag to x writes, worked out apart from the code with correct
// rounding. Rows 5 to 9 each catch one store done in the wrong precision.
struct DragCase {
  float x, thumbX, e, master, volume2, resonance2, volume3;
  int32_t distortion;
  float attack, decay, release;
  int32_t rate, half;
  float feedback;
};
const DragCase kDrags[] = {
    {0x0.0p+0f, 0x1.e0p+5f, 0x0.0p+0f, 0x1.99999ap-4f, 0x1.0p+0f, 0x1.0p-1f, 0x0.0p+0f, 65536, 0x1.19999ap+0f,
     0x0.0p+0f, 0x1.47ae14p-7f, 0, 0, 0x0.0p+0f},
    {0x1.40p+8f, 0x1.04p+8f, 0x1.0p+0f, 0x1.19999ap+0f, 0x0.0p+0f, 0x0.0p+0f, 0x1.0p-1f, 0, 0x1.99999ap-4f, 0x1.0p-3f,
     0x1.028f5cp+0f, 44100, 22050, 0x1.555556p-1f},
    {0x1.40p+7f, 0x1.40p+7f, 0x1.0p-1f, 0x1.333334p-1f, 0x1.0p-1f, 0x1.0p-2f, 0x1.0p-2f, 32768, 0x1.333334p-1f,
     0x1.0p-4f, 0x1.051eb8p-1f, 22050, 11025, 0x1.555556p-2f},
    {0x1.03fed6p+8f, 0x1.03fed6p+8f, 0x1.fffd06p-1f, 0x1.19981cp+0f, 0x1.7dp-16f, 0x1.7dp-17f, 0x1.fffd06p-2f, 1,
     0x1.99b16ap-4f, 0x1.fffd06p-4f, 0x1.028de0p+0f, 44099, 22049, 0x1.55535ap-1f},  // an odd rate
    {0x1.3b1672p+6f, 0x1.3b1672p+6f, 0x1.8072ecp-4f, 0x1.8d0642p-3f, 0x1.cff1a2p-1f, 0x1.cff1a2p-2f, 0x1.8072ecp-5f,
     59384, 0x1.01926ap+0f, 0x1.8072ecp-7f, 0x1.a968aep-4f, 4139, 2069, 0x1.004c9ep-4f},
    {0x1.caf936p+7f, 0x1.caf936p+7f, 0x1.b1e2d4p-1f, 0x1.e51608p-1f, 0x1.3874b0p-3f, 0x1.3874b0p-4f, 0x1.b1e2d4p-2f,
     9998, 0x1.02a0bep-2f, 0x1.b1e2d4p-4f, 0x1.b7018cp-1f, 37371, 18685, 0x1.2141e2p-1f},
    {0x1.0b9ee4p+6f, 0x1.0b9ee4p+6f, 0x1.1ad5ecp-5f, 0x1.138248p-3f, 0x1.ee52a2p-1f, 0x1.ee52a2p-2f, 0x1.1ad5ecp-6f,
     63273, 0x1.10c2eap+0f, 0x1.1ad5ecp-8f, 0x1.6cc172p-5f, 1522, 761, 0x1.791d3ap-6f},
    {0x1.d95022p+6f, 0x1.d95022p+6f, 0x1.2aa402p-2f, 0x1.910a68p-2f, 0x1.6aaep-1f, 0x1.6aaep-2f, 0x1.2aa402p-3f, 46422,
     0x1.9de132p-1f, 0x1.2aa402p-5f, 0x1.34e172p-2f, 12861, 6430, 0x1.8e3002p-3f},
    {0x1.6399d4p+7f, 0x1.6399d4p+7f, 0x1.2d91b4p-1f, 0x1.60c4e8p-1f, 0x1.a4dc98p-2f, 0x1.a4dc98p-3f, 0x1.2d91b4p-2f,
     26935, 0x1.05a18p-1f, 0x1.2d91b4p-4f, 0x1.32b06cp-1f, 25975, 12987, 0x1.92179ap-2f},
};

TEST_F(Overlay, EachSliderWritesItsParametersFromTheClampedX) {
  constexpr int32_t kReadIndex = 1000;
  for (const DragCase& c : kDrags) {
    SCOPED_TRACE(testing::Message() << "drag to x " << c.x);
    for (const Slider& s : kSliders) {
      SCOPED_TRACE(s.name);
      resetEngine();
      sampleDistortion[1] = 111;
      sampleDistortion[3] = 333;
      delayOutput = kReadIndex;
      open();
      const CGPoint start = (overlay->*s.thumb)->center();
      instrument.down(start.x, start.y);
      instrument.move(c.x, s.row + 5);  // off the row a little: only x counts
      EXPECT_EQ((overlay->*s.thumb)->center(), CGPointMake(c.thumbX, s.row));
      const std::string n = s.name;
      if (n == "quiet") {
        EXPECT_EQ(float(masterVolume), c.master);
      }
      if (n == "gender") {
        EXPECT_EQ(float(base), c.e);
        EXPECT_EQ(float(sampleVolume[0]), c.e);
        EXPECT_EQ(float(sampleVolume[2]), c.volume2);
        EXPECT_EQ(float(sampleResonance[2]), c.resonance2);
        EXPECT_EQ(float(sampleResonance[0]), 0.5f);
      }
      if (n == "weight") {
        EXPECT_EQ(float(sampleVolume[1]), c.e);
      }
      if (n == "age") {
        EXPECT_EQ(float(sampleVolume[3]), c.volume3);
      }
      if (n == "stable") {
        EXPECT_EQ(float(range), c.e);
      }
      if (n == "broken") {
        EXPECT_EQ(int32_t(sampleDistortion[0]), c.distortion);
        EXPECT_EQ(int32_t(sampleDistortion[2]), c.distortion);
        EXPECT_EQ(int32_t(sampleDistortion[1]), 111);
        EXPECT_EQ(int32_t(sampleDistortion[3]), 333);
      }
      for (int v = 0; v < kVoices; ++v) {
        if (n == "whisper") {
          EXPECT_EQ(float(sampleAttack[v]), c.attack);
        }
        if (n == "speed") {
          EXPECT_EQ(float(sampleDecay[v]), c.decay);
        }
        if (n == "sing") {
          EXPECT_EQ(float(sampleRelease[v]), c.release);
        }
      }
      if (n == "planet") {
        EXPECT_EQ(int32_t(delayRate), c.rate);
        EXPECT_EQ(int32_t(delayInput), kReadIndex + c.half);
      }
      if (n == "surface") {
        EXPECT_EQ(float(delayFeedback), c.feedback);
      }
      instrument.up(c.x, s.row);
      close();
    }
  }
}

// Every engine word a slider can write.
std::vector<uint32_t> sliderWords() {
  std::vector<uint32_t> words;
  auto add = [&](float f) { words.push_back(bitCast<uint32_t>(f)); };
  add(masterVolume), add(base), add(range), add(delayFeedback);
  words.push_back(uint32_t(int32_t(delayRate)));
  words.push_back(uint32_t(int32_t(delayInput)));
  for (int v = 0; v < kVoices; ++v) {
    add(sampleVolume[v]), add(sampleResonance[v]), add(sampleAttack[v]), add(sampleDecay[v]), add(sampleRelease[v]);
    words.push_back(uint32_t(int32_t(sampleDistortion[v])));
  }
  return words;
}

TEST_F(Overlay, ADragMovesOnlyTheSliderItBeganOn) {
  open();
  std::vector<uint32_t> before = sliderWords();
  const CGPoint surfaceAt = overlay->surfaceImageView->center();
  instrument.down(60, 88);    // the gender thumb
  instrument.move(200, 440);  // across onto the surface row
  instrument.move(200, 0);    // and off the top of the screen
  EXPECT_EQ(overlay->genderImageView->center(), CGPointMake(200, 88));
  EXPECT_EQ(overlay->surfaceImageView->center(), surfaceAt);
  EXPECT_EQ(float(base), 0.7f);
  EXPECT_EQ(float(delayFeedback), 0.0f);
  std::vector<uint32_t> after = sliderWords();
  int changed = 0;
  for (size_t k = 0; k < before.size(); ++k) changed += before[k] != after[k];
  EXPECT_EQ(changed, 4);  // base, two volumes and one resonance
  instrument.up(200, 0);

  // A drag that began on the label art changes nothing at all.
  before = sliderWords();
  instrument.down(10, 300);
  instrument.move(250, 56);
  instrument.up(250, 56);
  EXPECT_EQ(sliderWords(), before);
}

TEST_F(Overlay, ReopeningShowsEachThumbWhereItWasLeft) {
  open();
  const float x = 123.45f;
  for (const Slider& s : kSliders) {
    const CGPoint at = (overlay->*s.thumb)->center();
    instrument.down(at.x, at.y);
    instrument.move(x, s.row);
    instrument.up(x, s.row);
  }
  close();
  open();
  for (const Slider& s : kSliders) {
    EXPECT_NEAR((overlay->*s.thumb)->center().x, x, s.tolerance) << s.name;
    EXPECT_EQ((overlay->*s.thumb)->center().y, s.row) << s.name;
  }
}

// Stored values (as a settings file could hold them) for which working the
// thumb position in single precision would land a bit off.
TEST_F(Overlay, ThumbsAreWorkedInDoubleFromTheStoredValues) {
  masterVolume = 0x1.73919cp-1f;
  base = 0x1.e7c922p-2f;
  sampleVolume[1] = 0x1.450c74p-1f;
  sampleVolume[3] = 0x1.0bde68p-2f;
  range = 0x1.40d80cp-1f;
  sampleDistortion[0] = 12345;
  sampleAttack[0] = 0x1.0b727ep+0f;
  sampleDecay[0] = 0x1.2c8c72p-4f;
  sampleRelease[0] = 0x1.3a6536p-3f;
  delayRate = 7893;
  delayFeedback = 0x1.9ce1c4p-2f;
  open();
  const float expected[] = {0x1.7249c2p+7f, 0x1.368a92p+7f, 0x1.75f1bap+7f, 0x1.4945c2p+7f,
                            0x1.72a8cap+7f, 0x1.bca6f0p+7f, 0x1.1c3a36p+6f, 0x1.62cdbap+7f,
                            0x1.62cf8ap+6f, 0x1.7f2f06p+6f, 0x1.69ec48p+7f};
  for (size_t k = 0; k < std::size(kSliders); ++k)
    EXPECT_EQ((overlay->*kSliders[k].thumb)->center(), CGPointMake(expected[k], kSliders[k].row)) << kSliders[k].name;
}

TEST_F(Overlay, NothingIsClampedWhenItOpens) {
  masterVolume = 1.5f;  // say, from the settings file
  open();
  EXPECT_EQ(overlay->quietImageView->center().x, 340.0f);
}

// Values no slider makes, set by hand (a damaged settings file could once
// load them): each frame of the overlay is drawn and composed with them, the
// thumbs they place lie nowhere or off the screen, and the other thumbs are
// drawn and dragged as usual. No conversion on the way to pixels overflows
// (the clang sanitizer stage runs this).
TEST_F(Overlay, NonFiniteAndHugeValuesPutTheirThumbsNowhere) {
  for (float damaged : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -3e38f}) {
    SCOPED_TRACE(damaged);
    resetEngine();
    masterVolume = damaged;
    base = damaged;
    delayFeedback = damaged;
    open();
    for (int k = 0; k < 3; ++k) {
      Screen screen = instrument.frame();
      for (int x = 0; x < 320; ++x) {
        ASSERT_NE(screen.at(x, 56), kThumbColour) << "quiet, x " << x;
        ASSERT_NE(screen.at(x, 88), kThumbColour) << "gender, x " << x;
      }
      EXPECT_EQ(screen.at(160, 184), kThumbColour) << "stable, from a sound range";
    }
    instrument.down(160, 184);
    instrument.move(260, 184);
    instrument.up(260, 184);
    EXPECT_EQ(float(range), 1.0f);
    EXPECT_EQ(instrument.frame().at(260, 184), kThumbColour);
    close();
  }
}

// A touch-down on a thumb reaches the instrument as well: the surface thumb,
// pushed right, reaches into the bottom-right zone, and a tap there closes.
TEST_F(Overlay, TheSurfaceThumbInTheCornerZoneCloses) {
  open();
  instrument.down(60, 440);
  instrument.move(260, 440);
  instrument.up(260, 440);
  ASSERT_EQ(overlay->surfaceImageView->center(), CGPointMake(260, 440));
  EXPECT_EQ(instrument.window->hitTest(CGPointMake(270, 450), nullptr), overlay->surfaceImageView.get());
  instrument.down(270, 450);
  EXPECT_EQ(instrument.view->currentView, 0);
  EXPECT_EQ(int32_t(alien), 1);
  instrument.up(270, 450);
}

}  // namespace
