// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The compositor: the window as the user sees it, one pixel a point.
//
// Implements: composing a view tree into an RGBA buffer: views in tree order,
// a GL layer's presented picture where its view lies, then every visible
// image view's image scaled to its frame (nearest neighbour) and blended by
// its alpha; hidden views and their subviews are skipped; composing again
// only where the window may have changed since the last composition into the
// same buffer (the same layers, a GL picture known to have changed in a few
// rectangles); a screenshot as a PNG file.
// Leaves out: view background colours, alpha of views, clipping to bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RowSpans.h"

class CAEAGLLayer;
class UIImage;
class UIWindow;
class UIView;

// What a buffer was composed of, to tell where the next composition into it may differ.
class Composition {
 public:
  struct Part {
    const CAEAGLLayer* picture = nullptr;  // a GL picture, as presented then
    uint64_t serial = 0;
    std::shared_ptr<const UIImage> image;  // or an image, kept so that no other takes its place
    int left = 0, top = 0, w = 0, h = 0;
  };
  std::vector<Part> parts;
  bool made = false;  // the buffer holds a composition
};

// `rgba` holds width x height pixels, rows top to bottom; the window's origin
// is the buffer's top-left pixel and what lies outside is cut off.
void composeWindow(const UIView& root, uint8_t* rgba, int width, int height);
// The same into a buffer that holds `last` (empty: nothing known), composed
// again only where it may differ; `changed` is reset to that region, and
// `last` becomes what the buffer now holds.
void composeChanges(const UIView& root, uint8_t* rgba, int width, int height, Composition& last, RowSpans& changed);
// The window's own size (320 x 480 points).
std::vector<uint8_t> composeWindow(const UIWindow& window);
// A PNG file `name` beneath `folder`, written beside it and renamed over it
// (see beginReplacing for which names and files it takes): a failed write
// leaves the old file as it was.
bool writeScreenshot(const UIWindow& window, const std::string& folder, const std::string& name, std::string& reason);
