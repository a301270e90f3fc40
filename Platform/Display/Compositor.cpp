// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EAGL.h"
#include "ExactMath.h"
#include "PNGFile.h"
#include "RegularFile.h"
#include "UIImageView.h"
#include "UIWindow.h"

namespace {

struct Target {
  uint8_t* rgba;
  int width;
  int height;
  PixelRect clip;  // the pixels composed, within the buffer
};

// Frames come from outside values (a thumb is placed from a stored setting,
// which may be huge): a coordinate is held within 2^16 pixels, off every
// screen yet small enough that sums and the scaling products below stay far
// inside int, and the conversion saturates.
constexpr CGFloat kFarPixel = 65536.0f;
int toPixel(CGFloat v) { return truncSat(std::floor(std::clamp(v, -kFarPixel, kFarPixel) + 0.5f)); }

bool isFinite(CGRect r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// One thing to put on the screen, in pixels of the target.
struct Layer {
  const CAEAGLLayer* picture = nullptr;  // either a GL picture
  std::shared_ptr<const UIImage> image;  // or an image scaled to w x h
  int left = 0, top = 0, w = 0, h = 0;

  bool opaque() const { return picture ? picture->isOpaque() : image->isOpaque(); }
  bool covers(const Target& t) const { return left <= 0 && top <= 0 && left + w >= t.width && top + h >= t.height; }
};

void collect(const UIView& view, CGPoint parentOrigin, std::vector<Layer>& out) {
  // A view with a NaN or infinite frame lies nowhere, and so do its subviews.
  if (view.isHidden() || !isFinite(view.frame())) return;
  const CGRect frame = view.frame();
  const CGPoint origin{parentOrigin.x + frame.origin.x, parentOrigin.y + frame.origin.y};
  const int left = toPixel(origin.x), top = toPixel(origin.y);
  if (auto* gl = dynamic_cast<const CAEAGLLayer*>(view.layerIfMade()); gl && !gl->picture().empty())
    out.push_back(Layer{gl, nullptr, left, top, gl->pictureWidth(), gl->pictureHeight()});
  if (auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image()) {
    const int w = toPixel(frame.size.width), h = toPixel(frame.size.height);
    if (w > 0 && h > 0) out.push_back(Layer{nullptr, imageView->image(), left, top, w, h});
  }
  for (const auto& child : view.subviews()) collect(*child, origin, out);
}

// Pixels are handled as little-endian 32-bit words: R in the low byte, A in the high one.
inline uint32_t load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
constexpr uint32_t kOpaque = 0xff000000u;

void copyRowOpaque(const uint8_t* s, uint8_t* d, int pixels) {
  for (int i = 0; i < pixels; ++i) store(d + i * 4, load(s + i * 4) | kOpaque);
}

// Straight alpha over an opaque target, rounded to nearest: two channels at a
// time in one word, each sum fitting its 16 bits, and (t + t / 256) / 256
// dividing by 255 exactly. No branch and no division, so it runs on vectors.
inline uint32_t mixPair(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t t = s * a + d * (255 - a) + 0x00800080u;
  return ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

void blendRow(const uint8_t* s, uint8_t* d, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    const uint32_t src = load(s + i * 4), dst = load(d + i * 4);
    const uint32_t a = src >> 24;
    const uint32_t rb = mixPair(src & 0x00ff00ffu, dst & 0x00ff00ffu, a);
    const uint32_t g = mixPair((src >> 8) & 0xffu, (dst >> 8) & 0xffu, a);
    store(d + i * 4, rb | (g << 8) | kOpaque);
  }
}

// An opaque layer covers what lies beneath; otherwise its picture, which GL
// made with premultiplied alpha, goes over it.
void putPicture(const Layer& l, const Target& t) {
  const CAEAGLLayer& layer = *l.picture;
  const uint8_t* src = layer.picture().data();
  const int x0 = std::max(l.left, t.clip.x), x1 = std::min(l.left + l.w, t.clip.x + t.clip.width);
  if (x0 >= x1) return;
  for (int y = std::max(l.top, t.clip.y); y < std::min(l.top + l.h, t.clip.y + t.clip.height); ++y) {
    const uint8_t* s = src + (size_t(y - l.top) * size_t(l.w) + size_t(x0 - l.left)) * 4;
    uint8_t* d = t.rgba + (size_t(y) * size_t(t.width) + size_t(x0)) * 4;
    if (layer.isOpaque()) {
      copyRowOpaque(s, d, x1 - x0);
      continue;
    }
    for (int x = x0; x < x1; ++x, s += 4, d += 4) {
      unsigned keep = 255u - s[3];
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255u, s[c] + (d[c] * keep + 127) / 255));
    }
  }
}

// Scaled to fill the frame, nearest neighbour.
void putImage(const Layer& l, const Target& t) {
  const UIImage& image = *l.image;
  const int iw = image.width(), ih = image.height();
  const bool oneToOne = iw == l.w && ih == l.h;
  const uint8_t* src = image.rgba().data();
  const int x0 = std::max(l.left, t.clip.x), x1 = std::min(l.left + l.w, t.clip.x + t.clip.width);
  if (x0 >= x1) return;
  for (int y = std::max(l.top, t.clip.y); y < std::min(l.top + l.h, t.clip.y + t.clip.height); ++y) {
    const uint8_t* row = src + size_t((y - l.top) * ih / l.h) * size_t(iw) * 4;
    uint8_t* d = t.rgba + (size_t(y) * size_t(t.width) + size_t(x0)) * 4;
    if (oneToOne) {
      const uint8_t* s = row + size_t(x0 - l.left) * 4;
      if (image.isOpaque()) {
        copyRowOpaque(s, d, x1 - x0);
      } else {
        blendRow(s, d, x1 - x0);
      }
      continue;
    }
    for (int x = x0; x < x1; ++x, d += 4) {
      const uint8_t* s = row + size_t((x - l.left) * iw / l.w) * 4;
      image.isOpaque() ? copyRowOpaque(s, d, 1) : blendRow(s, d, 1);
    }
  }
}

std::vector<Layer> layersOf(const UIView& root) {
  std::vector<Layer> layers;
  if (!root.isHidden())
    for (const auto& child : root.subviews()) collect(*child, CGPoint{}, layers);
  return layers;
}

// Composes the pixels of t.clip.
void compose(const std::vector<Layer>& layers, const Target& t) {
  // Whatever lies under an opaque layer that covers the whole target is never seen.
  size_t first = 0;
  for (size_t k = layers.size(); k-- > 0;) {
    if (layers[k].opaque() && layers[k].covers(t)) {
      first = k;
      break;
    }
  }
  if (first == 0 && !(layers.size() && layers[0].opaque() && layers[0].covers(t))) {
    // The window itself is opaque black.
    for (int y = t.clip.y; y < t.clip.y + t.clip.height; ++y) {
      uint8_t* d = t.rgba + (size_t(y) * size_t(t.width) + size_t(t.clip.x)) * 4;
      for (int x = 0; x < t.clip.width; ++x) store(d + size_t(x) * 4, kOpaque);
    }
  }
  for (size_t k = first; k < layers.size(); ++k) layers[k].picture ? putPicture(layers[k], t) : putImage(layers[k], t);
}

Composition::Part partOf(const Layer& l) {
  return Composition::Part{l.picture, l.picture ? l.picture->pictureSerial() : 0, l.image, l.left, l.top, l.w, l.h};
}

// Where the layers may show other pixels than the ones `last` was made of:
// the rectangles a picture changed in since, else everywhere.
void findChanges(const std::vector<Layer>& layers, const Composition& last, RowSpans& changed) {
  if (!last.made || layers.size() != last.parts.size()) return changed.addAll();
  for (size_t k = 0; k < layers.size(); ++k) {
    const Layer& l = layers[k];
    const Composition::Part& p = last.parts[k];
    if (l.picture != p.picture || l.image != p.image || l.left != p.left || l.top != p.top || l.w != p.w || l.h != p.h)
      return changed.addAll();
    if (!l.picture || l.picture->pictureSerial() == p.serial) continue;
    const std::vector<PixelRect>* rects = l.picture->changedSince(p.serial);
    if (!rects) return changed.addAll();
    for (const PixelRect& r : *rects)
      changed.add(l.left + r.x, l.top + r.y, l.left + r.x + r.width, l.top + r.y + r.height);
  }
}

}  // namespace

void composeWindow(const UIView& root, uint8_t* rgba, int width, int height) {
  compose(layersOf(root), Target{rgba, width, height, PixelRect{0, 0, width, height}});
}

void composeChanges(const UIView& root, uint8_t* rgba, int width, int height, Composition& last, RowSpans& changed) {
  const std::vector<Layer> layers = layersOf(root);
  changed.reset(width, height);
  findChanges(layers, last, changed);
  for (const PixelRect& r : changed.exactRects()) compose(layers, Target{rgba, width, height, r});
  last.parts.clear();
  for (const Layer& l : layers) last.parts.push_back(partOf(l));
  last.made = true;
}

std::vector<uint8_t> composeWindow(const UIWindow& window) {
  const int w = toPixel(window.bounds().size.width), h = toPixel(window.bounds().size.height);
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  composeWindow(window, rgba.data(), w, h);
  return rgba;
}

bool writeScreenshot(const UIWindow& window, const std::string& folder, const std::string& name, std::string& reason) {
  std::vector<uint8_t> rgba = composeWindow(window);
  Replacement file;
  Failure failure;
  if (!beginReplacing(folder, name, file, failure)) {
    reason = failure.reason;
    return false;
  }
  const bool written = writePNG(file.fd, name, rgba.data(), toPixel(window.bounds().size.width),
                                toPixel(window.bounds().size.height), reason);
  if (finishReplacing(file, written, failure)) return true;
  if (written) reason = failure.reason;  // the rename's; else writePNG said why
  return false;
}
