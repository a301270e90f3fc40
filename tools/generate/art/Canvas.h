// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A small RGBA drawing surface for the resource generator: straight-alpha
// colours in, premultiplied floats inside (so "over" is one line and blurs do
// not bleed dark fringes), 8-bit straight alpha out for the PNG writer.
// Shapes are anti-aliased by 4 x 4 supersampling of an inside test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace art {

struct Colour {
  float r, g, b, a;
};

// 0xRRGGBB with an alpha from 0 to 1.
inline Colour rgb(uint32_t hex, float alpha = 1.0f) {
  return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, alpha};
}

inline Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Colour withAlpha(Colour c, float alpha) { return {c.r, c.g, c.b, alpha}; }

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), px_(static_cast<size_t>(width) * height * 4, 0.0f) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // Replaces every pixel.
  void fill(Colour c) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) set(x, y, c);
  }

  void set(int x, int y, Colour c) {
    if (!inside(x, y)) return;
    float* p = at(x, y);
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
  }

  // Paints c over pixel (x, y) with the given coverage.
  void blend(int x, int y, Colour c, float coverage = 1.0f) {
    if (!inside(x, y) || coverage <= 0.0f) return;
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    float* p = at(x, y);
    p[0] = c.r * a + p[0] * (1.0f - a);
    p[1] = c.g * a + p[1] * (1.0f - a);
    p[2] = c.b * a + p[2] * (1.0f - a);
    p[3] = a + p[3] * (1.0f - a);
  }

  // Paints another canvas over this one with its top-left corner at (x0, y0).
  void draw(const Canvas& src, int x0, int y0) {
    for (int y = 0; y < src.height_; ++y)
      for (int x = 0; x < src.width_; ++x) {
        if (!inside(x0 + x, y0 + y)) continue;
        const float* s = src.at(x, y);
        float* p = at(x0 + x, y0 + y);
        for (int k = 0; k < 4; ++k) p[k] = s[k] + p[k] * (1.0f - s[3]);
      }
  }

  void fillRect(int x0, int y0, int x1, int y1, Colour c) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c);
  }

  // Paints c wherever inside(px, py) holds, in continuous coordinates where
  // pixel (x, y) covers [x, x + 1) x [y, y + 1), within the given box.
  template <typename Inside>
  void shape(float left, float top, float right, float bottom, Colour c, Inside inside) {
    shadedShape(
        left, top, right, bottom, [c](float, float) { return c; }, inside);
  }

  // As shape, with the colour taken at each pixel's centre.
  template <typename Shade, typename Inside>
  void shadedShape(float left, float top, float right, float bottom, Shade shade, Inside inside) {
    constexpr int kSub = 4;
    int x0 = std::max(0, static_cast<int>(std::floor(left)));
    int y0 = std::max(0, static_cast<int>(std::floor(top)));
    int x1 = std::min(width_, static_cast<int>(std::ceil(right)) + 1);
    int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx)
            if (inside(x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub)) ++hits;
        if (hits) blend(x, y, shade(x + 0.5f, y + 0.5f), hits / float(kSub * kSub));
      }
  }

  void disc(float cx, float cy, float r, Colour c) {
    shape(cx - r, cy - r, cx + r, cy + r, c,
          [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }

  void ring(float cx, float cy, float r, float thickness, Colour c) {
    float inner = r - thickness;
    shape(cx - r, cy - r, cx + r, cy + r, c, [=](float x, float y) {
      float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      return d2 <= r * r && d2 >= inner * inner;
    });
  }

  // A straight stroke with round caps, from (ax, ay) to (bx, by).
  void line(float ax, float ay, float bx, float by, float thickness, Colour c) {
    float h = thickness / 2;
    float dx = bx - ax, dy = by - ay;
    float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    shape(std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h, c,
          [=](float x, float y) {
            float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f);
            float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
            return ex * ex + ey * ey <= h * h;
          });
  }

  // A soft halo: this canvas's alpha, blurred, tinted c and scaled by strength.
  Canvas glow(int radius, Colour c, float strength) const {
    std::vector<float> a(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) a[y * width_ + x] = at(x, y)[3];
    for (int pass = 0; pass < 3; ++pass) boxBlur(a, radius);  // three box passes: close to a Gaussian
    Canvas out(width_, height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.set(x, y, withAlpha(c, std::min(1.0f, a[y * width_ + x] * strength)));
    return out;
  }

  // The pixel in straight alpha, 8 bits per channel, rounded to nearest.
  void straight8(int x, int y, uint8_t out[4]) const {
    const float* p = at(x, y);
    float a = std::clamp(p[3], 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
      float v = a > 0.0f ? p[k] / a : 0.0f;
      out[k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    out[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
  }

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  float* at(int x, int y) { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  const float* at(int x, int y) const { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }

  void boxBlur(std::vector<float>& a, int r) const {
    std::vector<float> tmp(a.size());
    int n = 2 * r + 1;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) {
          int xx = x + k;
          if (xx >= 0 && xx < width_) s += a[y * width_ + xx];
        }
        tmp[y * width_ + x] = s / n;
      }
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) {
          int yy = y + k;
          if (yy >= 0 && yy < height_) s += tmp[yy * width_ + x];
        }
        a[y * width_ + x] = s / n;
      }
  }

  int width_, height_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

}  // namespace art
