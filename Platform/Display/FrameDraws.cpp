// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "FrameDraws.h"

#include <cmath>

#include "ExactMath.h"

namespace {

// Every pixel whose centre a quad may cover, and a few it does not.
PixelRect pixelsOf(const ImageDraw& d) {
  const int x0 = truncSat(std::floor(d.left)), y0 = truncSat(std::floor(d.bottom));
  const int x1 = truncSat(std::ceil(d.right)), y1 = truncSat(std::ceil(d.top));
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

void grow(RowSpans& region, const PixelRect& r) { region.add(r.x, r.y, r.x + r.width, r.y + r.height); }
bool meets(const RowSpans& region, const PixelRect& r) { return region.meets(r.x, r.y, r.x + r.width, r.y + r.height); }

// Opaque and exactly over the whole surface, on whole pixels.
bool coversAll(const ImageDraw& d, int width, int height) {
  return d.opaque && d.left == 0 && d.bottom == 0 && d.right == GLfloat(width) && d.top == GLfloat(height);
}

}  // namespace

void FrameDraws::finish(uint64_t surface, int width, int height, RowSpans& drawn) {
  drawn.reset(width, height);
  if (frame_.empty()) {
    // Drawn some other way: all of it may have changed, and the next frame is drawn whole.
    drawn.addAll();
    lastSurface_ = 0;
    return;
  }
  // The draws are the caller's own: an error they meet (an incomplete
  // framebuffer may be drawn to) is the caller's, as if it had made them.
  std::vector<char> redraw;
  bool whole = !reusable(surface, width, height);
  if (!whole) {
    planChanges(redraw, drawn);
    // Past half the surface, parts cost more than drawing it all.
    whole = drawn.area() * 2 > long(width) * long(height);
  }
  if (whole) {
    drawn.reset(width, height);
    drawn.addAll();
    drawRuns(nullptr);
  } else if (!drawn.empty()) {
    drawParts(frame_.front(), drawn.exactRects());
    drawRuns(&redraw);
  }
  last_.swap(frame_);
  frame_.clear();
  lastSurface_ = surface;
  lastWidth_ = width;
  lastHeight_ = height;
}

bool FrameDraws::reusable(uint64_t surface, int width, int height) const {
  return surface != 0 && surface == lastSurface_ && width == lastWidth_ && height == lastHeight_ && !last_.empty() &&
         last_.front() == frame_.front() && coversAll(frame_.front(), width, height);
}

void FrameDraws::planChanges(std::vector<char>& redraw, RowSpans& drawn) {
  redraw.assign(frame_.size(), 1);
  redraw[0] = 0;  // the bottom image: drawn again in parts
  // A draw is kept when the last frame made it too, after every draw kept
  // before it: what is kept then lies in the same order in both.
  std::vector<char> kept(last_.size(), 0);
  size_t from = 1;
  for (size_t k = 1; k < frame_.size(); ++k) {
    for (size_t j = from; j < last_.size(); ++j) {
      if (!(last_[j] == frame_[k])) continue;
      redraw[k] = 0;
      kept[j] = 1;
      from = j + 1;
      break;
    }
  }
  for (size_t k = 1; k < frame_.size(); ++k)
    if (redraw[k]) grow(drawn, pixelsOf(frame_[k]));
  for (size_t j = 1; j < last_.size(); ++j)
    if (!kept[j]) grow(drawn, pixelsOf(last_[j]));
  // A kept draw that meets the region is drawn again whole, and the region
  // grows to hold it, until no draw is left partly in it.
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t k = 1; k < frame_.size(); ++k) {
      if (redraw[k] || !meets(drawn, pixelsOf(frame_[k]))) continue;
      grow(drawn, pixelsOf(frame_[k]));
      redraw[k] = 1;
      grew = true;
    }
  }
}

// Each part with the texture coordinates the whole quad gives its corners.
void FrameDraws::drawParts(const ImageDraw& image, const std::vector<PixelRect>& parts) {
  auto s = [&](GLfloat x) { return image.sLeft + (x - image.left) / (image.right - image.left) * (image.sRight - image.sLeft); };
  auto t = [&](GLfloat y) { return image.tBottom + (y - image.bottom) / (image.top - image.bottom) * (image.tTop - image.tBottom); };
  for (const PixelRect& p : parts) {
    const GLfloat l = GLfloat(p.x), b = GLfloat(p.y), r = GLfloat(p.x + p.width), u = GLfloat(p.y + p.height);
    queueQuad(l, b, r, u, s(l), t(b), s(r), t(u));
  }
  drawQueued(image.texture);
}

// In order, one GL draw for each run of the same texture; `only`: just the flagged draws.
void FrameDraws::drawRuns(const std::vector<char>* only) {
  GLuint texture = 0;
  for (size_t k = 0; k < frame_.size(); ++k) {
    if (only && !(*only)[k]) continue;
    const ImageDraw& d = frame_[k];
    if (!vertices_.empty() && d.texture != texture) drawQueued(texture);
    texture = d.texture;
    queueQuad(d.left, d.bottom, d.right, d.top, d.sLeft, d.tBottom, d.sRight, d.tTop);
  }
  if (!vertices_.empty()) drawQueued(texture);
}

// The two triangles a strip of bottom left, bottom right, top left, top right makes, in its order.
void FrameDraws::queueQuad(GLfloat l, GLfloat b, GLfloat r, GLfloat t, GLfloat s0, GLfloat t0, GLfloat s1,
                           GLfloat t1) {
  const GLfloat corners[12] = {l, b, r, b, l, t, l, t, r, b, r, t};
  const GLfloat at[12] = {s0, t0, s1, t0, s0, t1, s0, t1, s1, t0, s1, t1};
  vertices_.insert(vertices_.end(), corners, corners + 12);
  coordinates_.insert(coordinates_.end(), at, at + 12);
}

void FrameDraws::drawQueued(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
  glTexCoordPointer(2, GL_FLOAT, 0, coordinates_.data());
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / 2));
  vertices_.clear();
  coordinates_.clear();
}
