// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A context's image draws of one frame, made together when the frame ends.
//
// Implements: keeping each image draw (its texture, its quad, its texture
// coordinates) until the frame ends, then drawing them in order, one GL draw
// for each run of the same texture. When the frame goes to the surface the
// last one went to, and both start with the same opaque image drawn one to
// one on whole pixels over all of it (the layer under all others), only the
// region that changed is drawn again, in a few rectangles: the region of the
// draws either frame has and the other has not, where first the bottom image
// is drawn again in parts (one to one it shows exactly its own pixels), then
// every other draw that meets a rectangle, scissored to it. The region drawn
// is told to whoever reads the frame back. What a frame draws is thus a list
// its view supplies, and any layer of it (a grid, guides over it, a trace) is
// reused by the same rule.
// Presumes: between a frame's first image draw and its end the caller draws
// nothing else and keeps the state the draws are made in (texturing and
// blending on, both client arrays, the scissor test off, one unit a pixel,
// the same units as the frame before); the frame ends in the framebuffer it
// was drawn in.
// Leaves out: draws other than images, state kept per draw.
#pragma once

#include <cstdint>
#include <vector>

#include "GLES.h"
#include "RowSpans.h"

struct ImageDraw {
  GLuint texture = 0;
  GLfloat left = 0, bottom = 0, right = 0, top = 0;        // the quad, in pixels from the bottom left
  GLfloat sLeft = 0, tBottom = 0, sRight = 0, tTop = 0;  // texture coordinates at its edges
  bool opaque = false;                                   // every pixel of its image is opaque
  bool operator==(const ImageDraw&) const = default;
};

class FrameDraws {
 public:
  void add(const ImageDraw& draw) { frame_.push_back(draw); }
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
  void drawQueued(GLuint texture);

  std::vector<ImageDraw> frame_;
  std::vector<ImageDraw> last_;  // the frame before, as drawn on lastSurface_
  uint64_t lastSurface_ = 0;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::vector<GLfloat> vertices_;  // x, y for each triangle corner
  std::vector<GLfloat> coordinates_;
};
