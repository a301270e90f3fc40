// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "FrameDraws.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ExactMath.h"

namespace {

// What drawing in one more rectangle costs, in pixels drawn: each is a GL
// draw of its own, set up afresh.
constexpr long kRectCost = 4096;

// Asking GL for a texture's filters waits for a browser's GPU process: there
// the texels keep the filters they have.
#ifdef __EMSCRIPTEN__
constexpr bool kFilterTexelsQueried = false;
#else
constexpr bool kFilterTexelsQueried = true;
#endif

// Every pixel whose centre a quad may cover, and a few it does not.
PixelRect pixelsOf(const QuadDraw& d) {
  const int x0 = truncSat(std::floor(d.left)), y0 = truncSat(std::floor(d.bottom));
  const int x1 = truncSat(std::ceil(d.right)), y1 = truncSat(std::ceil(d.top));
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Opaque and exactly over the whole surface, on whole pixels.
bool coversAll(const QuadDraw& d, int width, int height) {
  return d.opaque && d.left == 0 && d.bottom == 0 && d.right == GLfloat(width) && d.top == GLfloat(height);
}

// A draw as words, for finding the same one again: the same words draw the same pixels.
using DrawKey = std::array<uint32_t, 14>;
DrawKey keyOf(const QuadDraw& d) {
  return DrawKey{d.texture,
                 bitCast<uint32_t>(d.bottom),
                 bitCast<uint32_t>(d.left),
                 bitCast<uint32_t>(d.right),
                 bitCast<uint32_t>(d.top),
                 bitCast<uint32_t>(d.sLeft),
                 bitCast<uint32_t>(d.tBottom),
                 bitCast<uint32_t>(d.sRight),
                 bitCast<uint32_t>(d.tTop),
                 uint32_t(d.opaque),
                 bitCast<uint32_t>(d.colour[0]),
                 bitCast<uint32_t>(d.colour[1]),
                 bitCast<uint32_t>(d.colour[2]),
                 bitCast<uint32_t>(d.colour[3])};
}

// An opaque texel blended over what lies under it is that texel, so an
// opaque image on whole pixels is drawn unblended, for less again.
bool unblended(const QuadDraw& d) { return d.oneToOne && d.opaque; }

// Draws one GL draw can make together: of one texture, blended alike, or filled with one colour.
bool sameRun(const QuadDraw& a, const QuadDraw& b) {
  return a.texture == b.texture && unblended(a) == unblended(b) && (a.texture != 0 || a.colour == b.colour);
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
  bool whole = !reusable(surface, width, height);
  if (!whole) {
    findChanges(drawn);
    // Past half the surface, parts cost more than drawing it all.
    whole = drawn.area() * 2 > long(width) * long(height);
  }
  // A frame that draws nothing leaves every texture, and the binding, alone.
  const bool draws = whole || !drawn.empty();
  if (draws) sampleNearest();
  if (whole) {
    drawn.reset(width, height);
    drawn.addAll();
    drawRuns(nullptr);
  } else if (draws) {
    drawChanges(drawn.exactRects());
  }
  if (draws) restoreFilters();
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

// A draw is kept when the last frame made it too, after every draw kept
// before it: what is kept then lies in the same order in both. Every other
// draw of either frame changed what its pixels show.
void FrameDraws::findChanges(RowSpans& drawn) {
  std::vector<std::pair<DrawKey, size_t>> before;
  before.reserve(last_.size());
  for (size_t j = 1; j < last_.size(); ++j) before.emplace_back(keyOf(last_[j]), j);
  std::sort(before.begin(), before.end());
  std::vector<char> kept(last_.size(), 0);
  size_t after = 0;  // the last frame's draws up to here are passed
  for (size_t k = 1; k < frame_.size(); ++k) {
    const DrawKey key = keyOf(frame_[k]);
    auto same = std::lower_bound(before.begin(), before.end(), std::make_pair(key, after + 1));
    if (same != before.end() && same->first == key) {
      kept[same->second] = 1;
      after = same->second;
      continue;
    }
    const PixelRect r = pixelsOf(frame_[k]);
    drawn.add(r.x, r.y, r.x + r.width, r.y + r.height);
  }
  for (size_t j = 1; j < last_.size(); ++j) {
    if (kept[j]) continue;
    const PixelRect r = pixelsOf(last_[j]);
    drawn.add(r.x, r.y, r.x + r.width, r.y + r.height);
  }
  // The region as the few rectangles it is drawn in.
  const std::vector<PixelRect> rects = drawn.cover(kRectCost);
  drawn.reset(drawn.width(), drawn.height());
  for (const PixelRect& r : rects) drawn.add(r.x, r.y, r.x + r.width, r.y + r.height);
}

// The bottom image in each part of the region, with the texture coordinates
// its whole quad gives there; then, scissored to each part, every other draw
// that meets it, in order: each pixel of the region gets what drawing the
// frame whole gives it, and no pixel outside is touched.
void FrameDraws::drawChanges(const std::vector<PixelRect>& parts) {
  const QuadDraw& image = frame_.front();
  auto s = [&](GLfloat x) {
    return image.sLeft + (x - image.left) / (image.right - image.left) * (image.sRight - image.sLeft);
  };
  auto t = [&](GLfloat y) {
    return image.tBottom + (y - image.bottom) / (image.top - image.bottom) * (image.tTop - image.tBottom);
  };
  for (const PixelRect& p : parts) {
    const GLfloat l = GLfloat(p.x), b = GLfloat(p.y), r = GLfloat(p.x + p.width), u = GLfloat(p.y + p.height);
    queueQuad(l, b, r, u, s(l), t(b), s(r), t(u));
  }
  drawQueued(image);
  std::vector<char> meets(frame_.size(), 0);
  glEnable(GL_SCISSOR_TEST);
  for (const PixelRect& p : parts) {
    bool any = false;
    for (size_t k = 1; k < frame_.size(); ++k) any = (meets[k] = overlap(pixelsOf(frame_[k]), p)) || any;
    if (!any) continue;
    glScissor(p.x, p.y, p.width, p.height);
    drawRuns(&meets);
  }
  glDisable(GL_SCISSOR_TEST);
}

// In order, one GL draw for each run of the same texture or colour; `only`: just the flagged draws.
void FrameDraws::drawRuns(const std::vector<char>* only) {
  const QuadDraw* run = nullptr;
  for (size_t k = 0; k < frame_.size(); ++k) {
    if (only && !(*only)[k]) continue;
    const QuadDraw& d = frame_[k];
    if (run && !sameRun(d, *run)) drawQueued(*run);
    run = &d;
    queueQuad(d.left, d.bottom, d.right, d.top, d.sLeft, d.tBottom, d.sRight, d.tTop);
  }
  if (run) drawQueued(*run);
}

// The two triangles a strip of bottom left, bottom right, top left, top right makes, in its order.
void FrameDraws::queueQuad(GLfloat l, GLfloat b, GLfloat r, GLfloat t, GLfloat s0, GLfloat t0, GLfloat s1, GLfloat t1) {
  const GLfloat corners[12] = {l, b, r, b, l, t, l, t, r, b, r, t};
  const GLfloat at[12] = {s0, t0, s1, t0, s0, t1, s0, t1, s1, t0, s1, t1};
  vertices_.insert(vertices_.end(), corners, corners + 12);
  coordinates_.insert(coordinates_.end(), at, at + 12);
}

void FrameDraws::drawQueued(const QuadDraw& kind) {
  glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
  if (kind.texture) {
    glBindTexture(GL_TEXTURE_2D, kind.texture);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates_.data());
    drawImages(kind);
  } else {
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(kind.colour[0], kind.colour[1], kind.colour[2], kind.colour[3]);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / 2));
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
  }
  vertices_.clear();
  coordinates_.clear();
}

// Texels that fall one to one on whole pixels are sampled at their centres,
// where linear filtering gives the texel itself: a texture the frame draws
// only so is sampled nearest while the frame is drawn, the same pixels for
// less; its filters are put back after. Set once a frame, as llvmpipe slows
// sharply when a frame changes its state often.
void FrameDraws::sampleNearest() {
  nearest_.clear();
  if (!kFilterTexelsQueried) return;
  std::vector<GLuint> smooth;  // textures drawn off whole pixels too
  for (const QuadDraw& d : frame_)
    if (d.texture && !d.oneToOne && std::find(smooth.begin(), smooth.end(), d.texture) == smooth.end())
      smooth.push_back(d.texture);
  for (const QuadDraw& d : frame_) {
    if (!d.texture || std::find(smooth.begin(), smooth.end(), d.texture) != smooth.end()) continue;
    if (std::none_of(nearest_.begin(), nearest_.end(), [&](const KeptFilters& k) { return k.texture == d.texture; }))
      nearest_.push_back(KeptFilters{d.texture, 0, 0});
  }
  for (KeptFilters& k : nearest_) {
    glBindTexture(GL_TEXTURE_2D, k.texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &k.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &k.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

void FrameDraws::restoreFilters() {
  if (nearest_.empty()) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  for (const KeptFilters& k : nearest_) {
    glBindTexture(GL_TEXTURE_2D, k.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, k.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, k.magFilter);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void FrameDraws::drawImages(const QuadDraw& kind) {
  const bool alone = unblended(kind);
  if (alone) glDisable(GL_BLEND);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / 2));
  if (alone) glEnable(GL_BLEND);
}
