// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The compositor: the window as the user sees it, one pixel a point.
//
// Implements: composing a view tree into an RGBA buffer: views in tree order,
// a GL layer's presented picture where its view lies, then every visible
// image view's image scaled to its frame (nearest neighbour) and blended by
// its alpha; hidden views and their subviews are skipped; a screenshot as a
// PNG file.
// Leaves out: view background colours, alpha of views, clipping to bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UIWindow;
class UIView;

// `rgba` holds width x height pixels, rows top to bottom; the window's origin
// is the buffer's top-left pixel and what lies outside is cut off.
void composeWindow(const UIView& root, uint8_t* rgba, int width, int height);
// The window's own size (320 x 480 points).
std::vector<uint8_t> composeWindow(const UIWindow& window);
// A PNG file `name` beneath `folder`, written beside it and renamed over it
// (see beginReplacing for which names and files it takes): a failed write
// leaves the old file as it was.
bool writeScreenshot(const UIWindow& window, const std::string& folder, const std::string& name,
                     std::string& reason);
