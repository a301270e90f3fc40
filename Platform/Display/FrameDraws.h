// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A context's draws of one frame, made together when the frame ends.
//
// Implements: keeping each draw (an image: its texture, its quad, its texture
// coordinates; or a quad filled with one colour) until the frame ends, then
// drawing them in order, one GL draw for each run of the same texture or the
// same colour; an image whose texels fall one to one on whole pixels is
// sampled nearest, and drawn unblended when it is opaque (the same pixels
// for less). When the frame goes to the surface the last one went to, and
// both start with the same opaque image drawn one to one on whole pixels over
// all of it (the layer under all others), only the region that changed is
// drawn again, in a few rectangles: the region of the draws either frame has
// and the other has not, where first the bottom image is drawn again in parts
// (one to one it shows exactly its own pixels), then every other draw that
// meets a rectangle, scissored to it. The region drawn is told to whoever
// reads the frame back. What a frame draws is thus a list its view supplies,
// and any layer of it (a grid, guides over it, a trace) is reused by the same
// rule.
// Presumes: between a frame's first draw and its end the caller draws
// nothing else and keeps the state the draws are made in (texturing and
// blending on, premultiplied images blended over what lies under them, both
// client arrays, the texture environment replacing, the scissor test off,
// one unit a pixel, the same units as the frame before); a filled quad's run
// turns texturing and the coordinate array off for its draw and leaves the
// colour opaque white after it; the frame ends in the framebuffer it was
// drawn in.
// Leaves out: other shapes, state kept per draw.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "GLES.h"
#include "RowSpans.h"

// Premultiplied red, green, blue and alpha, 0 to 1.
using GLColour = std::array<GLfloat, 4>;

struct QuadDraw {
  GLuint texture = 0;                                    // 0: filled with `colour`
  GLfloat left = 0, bottom = 0, right = 0, top = 0;      // the quad, in pixels from the bottom left
  GLfloat sLeft = 0, tBottom = 0, sRight = 0, tTop = 0;  // texture coordinates at its edges
  bool opaque = false;                                   // every pixel it draws is opaque
  GLColour colour{};
  bool oneToOne = false;  // an image whose texels each fall on a whole pixel of their own
  bool operator==(const QuadDraw&) const = default;

  // An image of width x height texels at the top left of its texture, its
  // top row at t = 0, drawn at its own size with its bottom left corner at
  // (left, bottom); `maxS`, `maxT`: its right and bottom edges in the texture.
  static QuadDraw image(GLuint texture, GLfloat left, GLfloat bottom, int width, int height, GLfloat maxS, GLfloat maxT,
                        bool opaque) {
    QuadDraw d{texture, left, bottom, left + GLfloat(width), bottom + GLfloat(height), 0, maxT, maxS, 0, opaque};
    d.oneToOne = left == std::floor(left) && bottom == std::floor(bottom);
    return d;
  }
  static QuadDraw filled(GLfloat left, GLfloat bottom, GLfloat right, GLfloat top, const GLColour& colour) {
    return QuadDraw{0, left, bottom, right, top, 0, 0, 0, 0, colour[3] == 1, colour, false};
  }
};

class FrameDraws {
 public:
  void add(const QuadDraw& draw) { frame_.push_back(draw); }
  bool pending() const { return !frame_.empty(); }

  // Draws the frame onto `surface` (width x height pixels; 0: one nothing
  // is known of, which is then drawn whole) and tells in `drawn` what it drew.
  void finish(uint64_t surface, int width, int height, RowSpans& drawn);

 private:
  bool reusable(uint64_t surface, int width, int height) const;
  void findChanges(RowSpans& drawn);
  void drawChanges(const std::vector<PixelRect>& parts);
  void drawRuns(const std::vector<char>* only);
  void queueQuad(GLfloat l, GLfloat b, GLfloat r, GLfloat t, GLfloat s0, GLfloat t0, GLfloat s1, GLfloat t1);
  void drawQueued(const QuadDraw& kind);
  void drawImages(const QuadDraw& kind);
  void sampleNearest();
  void restoreFilters();

  std::vector<QuadDraw> frame_;
  std::vector<QuadDraw> last_;  // the frame before, as drawn on lastSurface_
  uint64_t lastSurface_ = 0;
  int lastWidth_ = 0, lastHeight_ = 0;
  struct KeptFilters {
    GLuint texture = 0;
    GLint minFilter = 0, magFilter = 0;
  };
  std::vector<KeptFilters> nearest_;  // sampled nearest while the frame is drawn
  std::vector<GLfloat> vertices_;     // x, y for each triangle corner
  std::vector<GLfloat> coordinates_;
};
