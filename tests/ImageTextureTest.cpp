// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Image textures: power-of-two storage with the image top-left, premultiplied
// alpha, the filters they are made with, an upright quad of the image's own
// size centred on the point, and no GL state changed by drawing.
#include <gtest/gtest.h>

#include <array>

#include "EAGL.h"
#include "ImageTexture.h"
#include "UIImage.h"
#include "ViewDrawState.h"

namespace {

// A context of its own drawing into a small framebuffer cleared to black.
class TextureTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 16;
  void SetUp() override {
    previous = EAGLContext::currentContext();
    context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(context && EAGLContext::setCurrentContext(context.get()));
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kSide, kSide);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    useTheViewsDrawState(kSide, kSide);
  }
  void TearDown() override {
    context.reset();
    EAGLContext::setCurrentContext(previous);
  }
  // GL's pixel (x, y), y counted up from the bottom row.
  std::array<uint8_t, 4> pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  EAGLContext* previous = nullptr;
  std::unique_ptr<EAGLContext> context;
  GLuint framebuffer = 0, renderbuffer = 0;
};

// 3 x 2: top row opaque red, green, blue; bottom row white at half alpha, then
// fully transparent white, then opaque grey.
std::shared_ptr<UIImage> sixPixels() {
  return UIImage::imageWithRGBA(3, 2, {255, 0,   0,   255, 0,   255, 0,   255, 0,  0,  255, 255,  //
                                       255, 255, 255, 128, 255, 255, 255, 0,   90, 90, 90,  255},
                                true);
}

TEST_F(TextureTest, HoldsTheImageTopLeftInPowerOfTwoSidesWithLinearMinification) {
  auto texture = ImageTexture::initWithImage(sixPixels().get());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->textureWidth(), 4);
  EXPECT_EQ(texture->textureHeight(), 2);
  EXPECT_NE(texture->name(), 0u);
  GLint min = 0, mag = 0;
  glBindTexture(GL_TEXTURE_2D, texture->name());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(min, GL_LINEAR);
  EXPECT_EQ(mag, GL_LINEAR);

  auto big =
      ImageTexture::initWithImage(UIImage::imageWithRGBA(320, 480, std::vector<uint8_t>(320 * 480 * 4), false).get());
  EXPECT_EQ(big->textureWidth(), 512);
  EXPECT_EQ(big->textureHeight(), 512);
  EXPECT_EQ(ImageTexture::initWithImage(nullptr), nullptr);
}

TEST_F(TextureTest, DrawsUprightCentredAndPremultiplied) {
  auto texture = ImageTexture::initWithImage(sixPixels().get());
  ASSERT_TRUE(texture);
  // Nearest sampling, so that each pixel shows one texel.
  glBindTexture(GL_TEXTURE_2D, texture->name());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  texture->drawAtPoint(CGPointMake(5.5f, 8));  // covers x 4..7, y 7..9
  ImageTexture::finishDrawing();
  using P = std::array<uint8_t, 4>;
  EXPECT_EQ(pixel(4, 8), (P{255, 0, 0, 255}));  // the top row lies above
  EXPECT_EQ(pixel(5, 8), (P{0, 255, 0, 255}));
  EXPECT_EQ(pixel(6, 8), (P{0, 0, 255, 255}));
  // Half-alpha white over black gives half grey only if it was premultiplied.
  P half = pixel(4, 7);
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_NEAR(half[1], 128, 1);
  EXPECT_EQ(pixel(5, 7), (P{0, 0, 0, 255}));
  EXPECT_EQ(pixel(6, 7), (P{90, 90, 90, 255}));
  // Nothing outside the quad.
  EXPECT_EQ(pixel(3, 8), (P{0, 0, 0, 255}));
  EXPECT_EQ(pixel(7, 8), (P{0, 0, 0, 255}));
  EXPECT_EQ(pixel(5, 9), (P{0, 0, 0, 255}));
  EXPECT_EQ(pixel(5, 6), (P{0, 0, 0, 255}));
}

TEST_F(TextureTest, DrawingChangesNoOtherState) {
  auto texture = ImageTexture::initWithImage(sixPixels().get());
  ASSERT_TRUE(texture);
  struct State {
    GLint blendSrc, blendDst, envMode, matrixMode, viewport[4], shade;
    GLboolean blend, tex2d, vertexArray, coordArray, colorArray, depth, lighting;
    bool operator==(const State&) const = default;
  };
  auto read = [] {
    State s{};
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SHADE_MODEL, &s.shade);
    s.blend = glIsEnabled(GL_BLEND);
    s.tex2d = glIsEnabled(GL_TEXTURE_2D);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.coordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    s.colorArray = glIsEnabled(GL_COLOR_ARRAY);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    return s;
  };
  glShadeModel(GL_FLAT);
  State before = read();
  texture->drawAtPoint(CGPointMake(8, 8));
  ImageTexture::finishDrawing();
  EXPECT_EQ(read(), before);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture->name());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
