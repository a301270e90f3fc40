// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "ImageTexture.h"

#include <algorithm>
#include <vector>

#include "EAGL.h"
#include "UIImage.h"

// Copies an image into a premultiplied RGBA texture with power-of-two sides and queues quads that
// show it. initWithImage uploads the pixels and records the current context's serial, which the
// destructor compares before it deletes the name. drawAtPoint makes no GL call itself: it hands a
// quad to the current context's FrameDraws, and finishDrawing has that context draw what is
// queued.
static int powerOfTwoAtLeast(int n) {
  // Starting at 1 gives 1 for zero or less; 320 gives 512, and 64 stays 64.
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

std::unique_ptr<ImageTexture> ImageTexture::initWithImage(const UIImage* image) {
  if (!image || !EAGLContext::currentContext()) return nullptr;
  std::unique_ptr<ImageTexture> texture(new ImageTexture);
  texture->width_ = image->width();
  texture->height_ = image->height();
  texture->opaque_ = image->isOpaque();
  texture->textureWidth_ = powerOfTwoAtLeast(image->width());
  texture->textureHeight_ = powerOfTwoAtLeast(image->height());
  texture->context_ = EAGLContext::currentSerial();

  // Image row 0 (its top) goes into texture row 0; the rest stays transparent.
  const int tw = texture->textureWidth_;
  std::vector<uint8_t> pixels(size_t(tw) * size_t(texture->textureHeight_) * 4, 0);
  const std::vector<uint8_t>& src = image->rgba();
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) {
      const uint8_t* s = &src[(size_t(y) * size_t(image->width()) + size_t(x)) * 4];
      uint8_t* d = &pixels[(size_t(y) * size_t(tw) + size_t(x)) * 4];
      unsigned a = image->hasAlpha() ? s[3] : 255;
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 255 the
      // colour is unchanged.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * a + 127) / 255);
      d[3] = uint8_t(a);
    }
  }

  ZINDLE_GL_BEGIN();
  // The caller's binding and unpack alignment are read first so both can be put back after the
  // upload.
  GLint previous = 0, unpackAlignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  glGenTextures(1, &texture->name_);
  glBindTexture(GL_TEXTURE_2D, texture->name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, texture->textureHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  ZINDLE_GL_CHECK();

  // The quad must stop where the padding starts: 320 texels in a 512 wide texture end at 0.625.
  texture->maxS_ = GLfloat(texture->width_) / GLfloat(tw);
  texture->maxT_ = GLfloat(texture->height_) / GLfloat(texture->textureHeight_);
  return texture;
}

ImageTexture::~ImageTexture() {
  // Only in the context it lives in; with that context gone it went too.
  if (name_ && EAGLContext::currentSerial() == context_) glDeleteTextures(1, &name_);
}

// t = 0 is the image's top row, so the picture stands upright in GL's y-up space.
void ImageTexture::drawAtPoint(CGPoint point) {
  EAGLContext* context = EAGLContext::currentContext();
  if (!context) return;
  const GLfloat halfWidth = GLfloat(width_) / 2;
  const GLfloat halfHeight = GLfloat(height_) / 2;
  // The queued quad holds only the GL name, so this texture must outlive the draw. An odd width
  // centred on a whole point starts on a half pixel (5 wide at 10 starts at 7.5), which makes the
  // quad not one to one.
  context->frameDraws().add(
      QuadDraw::image(name_, point.x - halfWidth, point.y - halfHeight, width_, height_, maxS_, maxT_, opaque_));
}

void ImageTexture::finishDrawing() {
  if (EAGLContext* context = EAGLContext::currentContext()) context->finishDraws();
}
