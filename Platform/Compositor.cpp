/*
 * Paints a view tree into an RGBA buffer, back to front, and can hand the result on as a PNG. The
 * buffer is first filled with opaque black, then a depth-first walk draws each visible view before
 * its subviews, so later siblings and deeper views land on top. Both drawing helpers clip to the
 * buffer and blend into what is already there, so the order of the walk decides the picture.
 */
#include "Compositor.h"

#include <algorithm>
#include <cmath>

#include "EAGL.h"
#include "PNGFile.h"
#include "UIImageView.h"
#include "UIWindow.h"

namespace {

struct Target {
  uint8_t* rgba;
  int width;
  int height;
};

// Rounds to nearest with halves going up, also below zero: 2.5 gives 3 and -0.5 gives 0.
int toPixel(CGFloat v) { return int(std::floor(v + 0.5f)); }

// An opaque layer covers what lies beneath; otherwise its picture, which GL
// made with premultiplied alpha, goes over it.
void putPicture(const CAEAGLLayer& layer, int left, int top, const Target& t) {
  const int w = layer.pictureWidth(), h = layer.pictureHeight();
  const uint8_t* src = layer.picture().data();
  const int x0 = std::max(left, 0), x1 = std::min(left + w, t.width);
  if (x0 >= x1) return;
  for (int y = std::max(top, 0); y < std::min(top + h, t.height); ++y) {
    // Skips the source pixels cut off by clipping: with left = -10, x0 is 0 and reading starts at
    // column 10 of the picture.
    const uint8_t* s = src + (size_t(y - top) * size_t(w) + size_t(x0 - left)) * 4;
    uint8_t* d = t.rgba + (size_t(y) * size_t(t.width) + size_t(x0)) * 4;
    if (layer.isOpaque()) {
      std::copy_n(s, size_t(x1 - x0) * 4, d);
      for (int x = x0; x < x1; ++x, d += 4) d[3] = 255;
      continue;
    }
    for (int x = x0; x < x1; ++x, s += 4, d += 4) {
      // The source colour is already multiplied by its alpha, so only the target is weighted: s =
      // 128 at alpha 128 over d = 200 gives 128 + 100 = 228. The min stops a colour larger than
      // its alpha from wrapping the byte.
      unsigned keep = 255u - s[3];
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255u, s[c] + (d[c] * keep + 127) / 255));
    }
  }
}

// Scale to fill the frame, nearest neighbour; straight alpha over.
void putImage(const UIImage& image, int left, int top, int w, int h, const Target& t) {
  // Both sizes are divisors below.
  if (w <= 0 || h <= 0) return;
  const int iw = image.width(), ih = image.height();
  const uint8_t* src = image.rgba().data();
  const int x0 = std::max(left, 0), x1 = std::min(left + w, t.width);
  for (int y = std::max(top, 0); y < std::min(top + h, t.height); ++y) {
    // Integer division picks the source row: 2 rows stretched over 4 give 0, 0, 1, 1.
    const uint8_t* row = src + size_t((y - top) * ih / h) * size_t(iw) * 4;
    uint8_t* d = t.rgba + (size_t(y) * size_t(t.width) + size_t(std::max(x0, 0))) * 4;
    for (int x = x0; x < x1; ++x, d += 4) {
      const uint8_t* s = row + size_t((x - left) * iw / w) * 4;
      const unsigned a = image.hasAlpha() ? s[3] : 255;
      if (a == 0) continue;
      if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        continue;
      }
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * a + d[c] * (255 - a) + 127) / 255);
    }
  }
}

void composeView(const UIView& view, CGPoint parentOrigin, const Target& t) {
  if (view.isHidden()) return;
  const CGRect frame = view.frame();
  // Origins add up unrounded and are rounded only for drawing: nested offsets of 0.4 and 0.4 land
  // on pixel 1, not 0.
  const CGPoint origin{parentOrigin.x + frame.origin.x, parentOrigin.y + frame.origin.y};
  const int left = toPixel(origin.x), top = toPixel(origin.y);
  if (auto* gl = dynamic_cast<const CAEAGLLayer*>(view.layerIfMade()); gl && !gl->picture().empty())
    putPicture(*gl, left, top, t);
  if (auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image())
    putImage(*imageView->image(), left, top, toPixel(frame.size.width), toPixel(frame.size.height), t);
  for (const auto& child : view.subviews()) composeView(*child, origin, t);
}

}  // namespace

void composeWindow(const UIView& root, uint8_t* rgba, int width, int height) {
  // The window itself is opaque black.
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
    rgba[i * 4 + 3] = 255;
  }
  Target t{rgba, width, height};
  if (root.isHidden()) return;
  // The root's own origin, layer and image are not used; its children start at the buffer's
  // corner.
  for (const auto& child : root.subviews()) composeView(*child, CGPoint{}, t);
}

std::vector<uint8_t> composeWindow(const UIWindow& window) {
  const int w = toPixel(window.bounds().size.width), h = toPixel(window.bounds().size.height);
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  composeWindow(window, rgba.data(), w, h);
  return rgba;
}

bool writeScreenshot(const UIWindow& window, const std::string& path, std::string& reason) {
  std::vector<uint8_t> rgba = composeWindow(window);
  return writePNG(path, rgba.data(), toPixel(window.bounds().size.width), toPixel(window.bounds().size.height),
                  reason);
}
