// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A frame's draws: made together they show what each draw made alone with
// the textures' own filters shows; a frame that reuses the one before shows
// exactly what drawing it whole shows, whatever moved, went or came (images,
// and filled quads among them as the note guides are), and tells what it
// drew; a frame onto no known surface, or over another bottom image, is
// drawn whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "EAGL.h"
#include "FrameDraws.h"
#include "ImageTexture.h"
#include "UIImage.h"
#include "ViewDrawState.h"

namespace {

constexpr int kWidth = 256, kHeight = 192;

std::shared_ptr<UIImage> patterned(int width, int height, bool opaque, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(random());
  if (opaque)
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return UIImage::imageWithRGBA(width, height, std::move(rgba), !opaque);
}

QuadDraw drawOf(const ImageTexture& t, GLfloat x, GLfloat y) {
  const GLfloat w = GLfloat(t.width()) / 2, h = GLfloat(t.height()) / 2;
  return QuadDraw::image(t.name(), x - w, y - h, t.width(), t.height(), GLfloat(t.width()) / GLfloat(t.textureWidth()),
                         GLfloat(t.height()) / GLfloat(t.textureHeight()), t.isOpaque());
}

// Guides as the instrument draws them over its grid: a line of one pixel
// across every `gap` rows from `first`, every third one brighter, and a
// name's pixels over the brighter ones at the left edge, a colour each kind.
std::vector<QuadDraw> guides(int first, int gap, const GLColour& nameColour) {
  constexpr GLColour kLine = {0.30f, 0.22f, 0.10f, 0.30f}, kRoot = {0.50f, 0.37f, 0.17f, 0.50f};
  std::vector<QuadDraw> lines, roots, names;
  for (int row = first, k = 0; row < kHeight; row += gap, ++k) {
    const GLfloat y = GLfloat(row);
    (k % 3 ? lines : roots).push_back(QuadDraw::filled(0, y, kWidth, y + 1, k % 3 ? kLine : kRoot));
    if (k % 3) continue;
    for (int pixel = 0; pixel < 6; ++pixel) {
      const GLfloat x = GLfloat(2 + pixel % 3 + pixel / 3 * 4), top = y + 3 + GLfloat(pixel % 2);
      names.push_back(QuadDraw::filled(x, top, x + 1, top + 1, nameColour));
    }
  }
  lines.insert(lines.end(), roots.begin(), roots.end());
  lines.insert(lines.end(), names.begin(), names.end());
  return lines;
}

// Two surfaces of one context: one drawn reusing its last frame, one always whole.
class FrameDrawsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = EAGLContext::currentContext();
    context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(context && EAGLContext::setCurrentContext(context.get()));
    for (int k = 0; k < 2; ++k) {
      glGenFramebuffersOES(1, &framebuffers[k]);
      glGenRenderbuffersOES(1, &renderbuffers[k]);
      glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffers[k]);
      glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffers[k]);
      glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
      glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffers[k]);
      ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    }
    useTheViewsDrawState(kWidth, kHeight);
    // As the instrument's: a grid and a title sharp at their own size, a smooth dot.
    grid = ImageTexture::initWithImage(patterned(kWidth, kHeight, true, 1).get());
    title = ImageTexture::initWithImage(patterned(kWidth, kHeight, false, 2).get());
    for (const auto& t : {grid.get(), title.get()}) {
      glBindTexture(GL_TEXTURE_2D, t->name());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    dot = ImageTexture::initWithImage(patterned(7, 5, false, 3).get());
    ASSERT_TRUE(grid && title && dot);
  }
  void TearDown() override {
    context.reset();
    EAGLContext::setCurrentContext(previous);
  }

  // Draws `frame` onto surface k, reusing or not; the picture it then holds.
  std::vector<uint8_t> draw(int k, const std::vector<QuadDraw>& frame, uint64_t surface, RowSpans& drawn) {
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffers[k]);
    for (const QuadDraw& d : frame) draws[k].add(d);
    draws[k].finish(surface, kWidth, kHeight, drawn);
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // Each draw by itself, as a four-vertex strip, in the state the view leaves.
  std::vector<uint8_t> drawAlone(const std::vector<QuadDraw>& frame) {
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffers[1]);
    for (const QuadDraw& d : frame) {
      const GLfloat corners[8] = {d.left, d.bottom, d.right, d.bottom, d.left, d.top, d.right, d.top};
      const GLfloat at[8] = {d.sLeft, d.tBottom, d.sRight, d.tBottom, d.sLeft, d.tTop, d.sRight, d.tTop};
      glVertexPointer(2, GL_FLOAT, 0, corners);
      glTexCoordPointer(2, GL_FLOAT, 0, at);
      if (d.texture) {
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        continue;
      }
      glDisable(GL_TEXTURE_2D);
      glColor4f(d.colour[0], d.colour[1], d.colour[2], d.colour[3]);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glColor4f(1, 1, 1, 1);
      glEnable(GL_TEXTURE_2D);
    }
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  GLint filterOf(const ImageTexture& t, GLenum which) {
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, t.name());
    glGetTexParameteriv(GL_TEXTURE_2D, which, &filter);
    return filter;
  }

  EAGLContext* previous = nullptr;
  std::unique_ptr<EAGLContext> context;
  GLuint framebuffers[2] = {}, renderbuffers[2] = {};
  std::unique_ptr<ImageTexture> grid, title, dot;
  FrameDraws draws[2];
};

// Images on whole pixels and between them, opaque and not, sharp and smooth,
// and guides over them: sampled and blended as each draw alone would be, and
// every filter and the blending are as they were after. One smooth texture
// is drawn only on whole pixels, the other also between them.
TEST_F(FrameDrawsTest, DrawnTogetherTheyShowWhatEachDrawAloneShows) {
  std::mt19937 random(5);
  const std::unique_ptr<ImageTexture> ring = ImageTexture::initWithImage(patterned(8, 8, false, 4).get());
  ASSERT_TRUE(ring);
  std::vector<QuadDraw> frame{drawOf(*grid, kWidth / 2, kHeight / 2)};
  const std::vector<QuadDraw> lines = guides(6, 11, {0.85f, 0.64f, 0.30f, 0.85f});
  frame.insert(frame.end(), lines.begin(), lines.end());
  for (int i = 0; i < 40; ++i)
    frame.push_back(drawOf(*dot, GLfloat(random() % kWidth) + (i % 2 ? 0.5f : 0), GLfloat(random() % kHeight) + 0.5f));
  frame.push_back(drawOf(*grid, kWidth / 2 + 0.5f, kHeight / 2 + 0.5f));  // an opaque image off whole pixels
  frame.push_back(drawOf(*title, kWidth / 2, kHeight / 2));
  for (int i = 0; i < 10; ++i)
    frame.push_back(drawOf(*dot, GLfloat(random() % kWidth) + 0.5f, GLfloat(random() % kHeight)));
  for (int i = 0; i < 30; ++i) frame.push_back(drawOf(*ring, GLfloat(random() % kWidth), GLfloat(random() % kHeight)));
  RowSpans drawn;
  EXPECT_EQ(draw(0, frame, 0, drawn), drawAlone(frame));
  EXPECT_EQ(filterOf(*dot, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(filterOf(*dot, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(filterOf(*ring, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(filterOf(*ring, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(filterOf(*grid, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(FrameDrawsTest, AReusingFrameShowsWhatDrawingItWholeShows) {
  std::mt19937 random(7);
  auto coordinate = [&](int range) { return GLfloat(int(random() % uint32_t(range * 2))) / 2; };  // half pixels too
  std::vector<QuadDraw> dots;
  for (int i = 0; i < 30; ++i) dots.push_back(drawOf(*dot, coordinate(kWidth), coordinate(kHeight)));
  RowSpans drawn, whole;
  long reused = 0;
  for (int f = 0; f < 60; ++f) {
    // Some dots move, some go, some come; now and then the title is over them.
    for (QuadDraw& d : dots)
      if (random() % 5 == 0) d = drawOf(*dot, coordinate(kWidth), coordinate(kHeight));
    if (f % 7 == 3) dots.erase(dots.begin() + int(random() % dots.size()));
    if (f % 5 == 1) dots.insert(dots.begin() + int(random() % dots.size()), drawOf(*dot, coordinate(kWidth), 40));
    std::vector<QuadDraw> frame{drawOf(*grid, kWidth / 2, kHeight / 2)};
    frame.insert(frame.end(), dots.begin(), dots.end());
    if (f % 11 == 5) frame.push_back(drawOf(*title, kWidth / 2, kHeight / 2));
    const std::vector<uint8_t> reusing = draw(0, frame, 1, drawn);
    ASSERT_EQ(reusing, draw(1, frame, 0, whole)) << "frame " << f;
    EXPECT_EQ(whole.area(), long(kWidth) * kHeight);
    if (drawn.area() < whole.area()) reused += 1;
  }
  EXPECT_GT(reused, 30);  // most frames drew only a part

  // The same frame again draws nothing, and leaves the caller's texture bound.
  std::vector<QuadDraw> frame{drawOf(*grid, kWidth / 2, kHeight / 2), drawOf(*dot, 10, 10)};
  draw(0, frame, 1, drawn);
  glBindTexture(GL_TEXTURE_2D, title->name());
  draw(0, frame, 1, drawn);
  EXPECT_TRUE(drawn.empty());
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), title->name());
}

TEST_F(FrameDrawsTest, ANewSurfaceOrBottomImageIsDrawnWhole) {
  RowSpans drawn;
  const std::vector<QuadDraw> frame{drawOf(*grid, kWidth / 2, kHeight / 2), drawOf(*dot, 10, 10)};
  draw(0, frame, 1, drawn);
  draw(0, frame, 2, drawn);
  EXPECT_EQ(drawn.area(), long(kWidth) * kHeight);
  // A bottom image that is not opaque, or not over all of it, is no layer to reuse.
  for (const QuadDraw& bottom :
       {drawOf(*title, kWidth / 2, kHeight / 2), drawOf(*grid, kWidth / 2 + 0.5f, kHeight / 2)}) {
    const std::vector<QuadDraw> over{bottom, drawOf(*dot, 10, 10)};
    draw(0, over, 1, drawn);
    draw(0, over, 1, drawn);
    EXPECT_EQ(drawn.area(), long(kWidth) * kHeight);
  }
}

// The guides lie over the grid and under the trace; the sliders move them,
// the toggle takes them away and brings them back, a colour may change alone.
TEST_F(FrameDrawsTest, GuidesAmongTheImagesAreReusedAsTheyAre) {
  constexpr GLColour kName = {0.85f, 0.64f, 0.30f, 0.85f}, kOtherName = {0.2f, 0.6f, 0.3f, 0.6f};
  std::mt19937 random(11);
  std::vector<QuadDraw> dots;
  for (int i = 0; i < 20; ++i) dots.push_back(drawOf(*dot, GLfloat(random() % kWidth), GLfloat(random() % kHeight)));
  RowSpans drawn, whole;
  long reused = 0;
  for (int f = 0; f < 40; ++f) {
    for (QuadDraw& d : dots)
      if (random() % 4 == 0) d = drawOf(*dot, GLfloat(random() % kWidth), GLfloat(random() % kHeight));
    std::vector<QuadDraw> frame{drawOf(*grid, kWidth / 2, kHeight / 2)};
    if (f % 10 != 4) {
      const std::vector<QuadDraw> lines = guides(f < 20 ? 5 : 8, f < 30 ? 9 : 7, f % 10 == 7 ? kOtherName : kName);
      frame.insert(frame.end(), lines.begin(), lines.end());
    }
    frame.insert(frame.end(), dots.begin(), dots.end());
    const std::vector<uint8_t> reusing = draw(0, frame, 1, drawn);
    ASSERT_EQ(reusing, draw(1, frame, 0, whole)) << "frame " << f;
    if (drawn.area() < whole.area()) reused += 1;
  }
  EXPECT_GT(reused, 20);

  // Drawn at all, and a frame of nothing new draws nothing.
  const std::vector<QuadDraw> bare{drawOf(*grid, kWidth / 2, kHeight / 2)};
  std::vector<QuadDraw> frame = bare;
  const std::vector<QuadDraw> lines = guides(5, 9, kName);
  frame.insert(frame.end(), lines.begin(), lines.end());
  EXPECT_NE(draw(1, frame, 0, whole), draw(1, bare, 0, whole));
  draw(0, frame, 1, drawn);
  draw(0, frame, 1, drawn);
  EXPECT_TRUE(drawn.empty());
  // Only the names' colour changed: only where they lie is drawn.
  frame.resize(bare.size());
  const std::vector<QuadDraw> recoloured = guides(5, 9, kOtherName);
  frame.insert(frame.end(), recoloured.begin(), recoloured.end());
  draw(0, frame, 1, drawn);
  EXPECT_FALSE(drawn.empty());
  EXPECT_FALSE(drawn.meets(0, 0, 2, kHeight)) << "the names stand from the third column";
}

}  // namespace
