// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// makeicons: draws the desktop icon, the playing screen in small: a rounded
// dark tile with the pitch grid and the glowing trace of a held note running
// up it. One description in a 256-unit square gives both the scalable SVG
// and the PNGs at each size the desktop asks for, so they cannot drift apart.
//
//   makeicons OUTPUT-FOLDER [WEB-FOLDER]
// writes zindle.svg and zindle-N.png (N = 16 ... 256) into OUTPUT-FOLDER, and
// the web page's icons into WEB-FOLDER: icon-N.png (the tile, N = 192 and
// 512), maskable-N.png (full bleed: the tile's shade fills the square and the
// design shrinks into the middle, where every launcher's mask keeps it) and
// apple-touch-icon.png (180 pixels, full bleed too: iOS rounds it itself).
//
// The output is the same on every run; tools/generate/make-resources.sh runs it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/Canvas.h"
#include "art/PngWrite.h"

using namespace art;

namespace {

constexpr float kBox = 256;  // design units: the SVG's view box
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWebSizes[] = {192, 512};
constexpr int kAppleTouchSize = 180;
// A maskable icon's safe zone is the circle of 40 % of its size about the
// middle; the trace with its glow reaches 137 units from the middle at its
// corners, so the design is drawn at 0.74 of its size.
constexpr float kFullBleedScale = 0.74f;
// Below this many pixels the grid's lines are thinner than a tenth of a
// pixel and only muddy the tile: the small icons show the trace alone.
constexpr int kGridFromSize = 32;

// The tile: a rounded square with a margin, as desktop icons have.
constexpr float kTileLeft = 12, kTileSize = 232, kTileRadius = 44, kRimWidth = 3;
constexpr uint32_t kTileTop = 0x13213a, kTileBottom = 0x05080f, kRim = 0x3a5a8c;
constexpr float kRimAlpha = 0.7f;

// The grid: a line every 32 units of height (the playing screen's pitch
// steps), two across, and the brighter centre line a silent trace sits on.
constexpr float kGridStep = 32, kGridWidth = 2, kCentre = kBox / 2;
constexpr float kColumns[] = {64, 192};
constexpr uint32_t kGridColour = 0x3a5a8c, kCentreColour = 0x3f7fa0;
constexpr float kGridAlpha = 0.45f, kCentreAlpha = 0.6f;

// The trace: one and a half cycles of a sine up the tile, as a held note
// draws it: a two-step faint glow, the mint line, a pale core.
constexpr float kTraceTop = 40, kTraceBottom = 216, kTraceSwing = 60, kTraceCycles = 1.5f;
constexpr int kTraceSegments = 96;
constexpr double kPi = 3.14159265358979323846;
struct Stroke {
  float width;
  uint32_t colour;
  float alpha;
};
constexpr float kLineWidth = 16;
constexpr Stroke kStrokes[] = {
    {44, 0x30e8a0, 0.08f}, {30, 0x30e8a0, 0.14f}, {kLineWidth, 0x30e8a0, 1.0f}, {6, 0xeafff6, 0.9f}};
// All widen together on the smallest icons, where the line would be
// one pixel wide and vanish into the tile.
constexpr float kMinLinePixels = 1.6f;

struct Point {
  float x, y;
};

std::vector<Point> tracePoints() {
  std::vector<Point> points;
  for (int i = 0; i <= kTraceSegments; ++i) {
    double t = double(i) / kTraceSegments;
    points.push_back({float(kCentre + kTraceSwing * std::sin(2 * kPi * kTraceCycles * t)),
                      float(kTraceBottom - (kTraceBottom - kTraceTop) * t)});
  }
  return points;
}

std::vector<float> gridRows() {
  std::vector<float> rows;
  for (float y = kTileLeft + kGridStep; y < kTileLeft + kTileSize; y += kGridStep) rows.push_back(y);
  return rows;
}

bool insideRoundedSquare(float x, float y, float left, float size, float radius) {
  float half = size / 2, c = left + half;
  float dx = std::max(std::fabs(x - c) - (half - radius), 0.0f);
  float dy = std::max(std::fabs(y - c) - (half - radius), 0.0f);
  return dx * dx + dy * dy <= radius * radius;
}

bool insideTile(float x, float y) { return insideRoundedSquare(x, y, kTileLeft, kTileSize, kTileRadius); }

float distanceToSegment(Point p, Point a, Point b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// ---------------------------------------------------------------- pixels

// fullBleed: the shade covers the whole square, without the rim, and the
// grid and the trace shrink by kFullBleedScale about the middle.
Canvas drawPng(int size, bool fullBleed = false) {
  Canvas c(size, size);
  const float scale = size / kBox * (fullBleed ? kFullBleedScale : 1.0f);  // pixels per unit
  const float middle = size / 2.0f;
  auto unit = [=](float px) { return fullBleed ? kCentre + (px - middle) / scale : px / scale; };
  const float end = float(size);
  auto inTile = [fullBleed](float ux, float uy) { return fullBleed || insideTile(ux, uy); };

  c.shadedShape(
      0, 0, end, end,
      [&](float, float y) {
        float t = std::clamp(fullBleed ? y / end : (unit(y) - kTileLeft) / kTileSize, 0.0f, 1.0f);
        return mix(rgb(kTileTop), rgb(kTileBottom), t);
      },
      [&](float x, float y) { return inTile(unit(x), unit(y)); });
  if (!fullBleed)
    c.shape(0, 0, end, end, rgb(kRim, kRimAlpha), [&](float x, float y) {
      float ux = unit(x), uy = unit(y);
      return inTile(ux, uy) &&
             !insideRoundedSquare(ux, uy, kTileLeft + kRimWidth, kTileSize - 2 * kRimWidth, kTileRadius - kRimWidth);
    });

  if (size >= kGridFromSize) {
    const std::vector<float> rows = gridRows();
    auto near = [](float v, float line) { return std::fabs(v - line) <= kGridWidth / 2; };
    c.shape(0, 0, end, end, rgb(kGridColour, kGridAlpha), [&](float x, float y) {
      float ux = unit(x), uy = unit(y);
      if (!inTile(ux, uy)) return false;
      for (float row : rows)
        if (near(uy, row)) return true;
      for (float column : kColumns)
        if (near(ux, column)) return true;
      return false;
    });
    c.shape(0, 0, end, end, rgb(kCentreColour, kCentreAlpha),
            [&](float x, float y) { return inTile(unit(x), unit(y)) && near(unit(x), kCentre); });
  }

  const std::vector<Point> trace = tracePoints();
  const float widen = std::max(1.0f, kMinLinePixels / (kLineWidth * scale));
  for (const Stroke& s : kStrokes) {
    const float half = s.width * widen / 2;
    c.shape(0, 0, end, end, rgb(s.colour, s.alpha), [&](float x, float y) {
      Point p{unit(x), unit(y)};
      for (size_t i = 0; i + 1 < trace.size(); ++i)
        if (distanceToSegment(p, trace[i], trace[i + 1]) <= half) return true;
      return false;
    });
  }
  return c;
}

// ---------------------------------------------------------------- SVG

std::string hex(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", unsigned(colour));
  return text;
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string svg() {
  const std::string tileEnd = number(kTileLeft + kTileSize);
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  out += "  <defs>\n";
  out += "    <linearGradient id=\"tile-shade\" x1=\"0\" y1=\"" + number(kTileLeft) + "\" x2=\"0\" y2=\"" + tileEnd +
         "\" gradientUnits=\"userSpaceOnUse\">\n";
  out += "      <stop offset=\"0\" stop-color=\"" + hex(kTileTop) + "\"/>\n";
  out += "      <stop offset=\"1\" stop-color=\"" + hex(kTileBottom) + "\"/>\n";
  out += "    </linearGradient>\n";
  out += "    <clipPath id=\"tile\"><rect x=\"" + number(kTileLeft) + "\" y=\"" + number(kTileLeft) + "\" width=\"" +
         number(kTileSize) + "\" height=\"" + number(kTileSize) + "\" rx=\"" + number(kTileRadius) +
         "\"/></clipPath>\n";
  out += "  </defs>\n";
  out += "  <rect x=\"" + number(kTileLeft) + "\" y=\"" + number(kTileLeft) + "\" width=\"" + number(kTileSize) +
         "\" height=\"" + number(kTileSize) + "\" rx=\"" + number(kTileRadius) + "\" fill=\"url(#tile-shade)\"/>\n";
  const float rimInset = kTileLeft + kRimWidth / 2;
  out += "  <rect x=\"" + number(rimInset) + "\" y=\"" + number(rimInset) + "\" width=\"" +
         number(kTileSize - kRimWidth) + "\" height=\"" + number(kTileSize - kRimWidth) + "\" rx=\"" +
         number(kTileRadius - kRimWidth / 2) + "\" fill=\"none\" stroke=\"" + hex(kRim) + "\" stroke-opacity=\"" +
         number(kRimAlpha) + "\" stroke-width=\"" + number(kRimWidth) + "\"/>\n";

  std::string grid;
  // Each command's letter is appended on its own: a one-letter string put in
  // front of a temporary trips GCC 12's -Wrestrict at -O3.
  for (float row : gridRows()) {
    grid += 'M';
    grid += number(kTileLeft) + " " + number(row) + "H" + tileEnd;
  }
  for (float column : kColumns) {
    grid += 'M';
    grid += number(column) + " " + number(kTileLeft) + "V" + tileEnd;
  }
  out += "  <g clip-path=\"url(#tile)\" fill=\"none\" stroke-width=\"" + number(kGridWidth) + "\">\n";
  out += "    <path d=\"" + grid + "\" stroke=\"" + hex(kGridColour) + "\" stroke-opacity=\"" + number(kGridAlpha) +
         "\"/>\n";
  out += "    <path d=\"M" + number(kCentre) + " " + number(kTileLeft) + "V" + tileEnd + "\" stroke=\"" +
         hex(kCentreColour) + "\" stroke-opacity=\"" + number(kCentreAlpha) + "\"/>\n";
  out += "  </g>\n";

  std::string trace;
  for (const Point& p : tracePoints()) {
    trace += trace.empty() ? 'M' : 'L';
    trace += number(p.x) + " " + number(p.y);
  }
  out += "  <g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const Stroke& s : kStrokes)
    out += "    <path d=\"" + trace + "\" stroke=\"" + hex(s.colour) + "\" stroke-opacity=\"" + number(s.alpha) +
           "\" stroke-width=\"" + number(s.width) + "\"/>\n";
  out += "  </g>\n";
  out += "</svg>\n";
  return out;
}

bool writeText(const std::string& text, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "makeicons: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: makeicons OUTPUT-FOLDER [WEB-FOLDER]\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!writeText(svg(), dir + "/zindle.svg")) return 1;
  for (int size : kSizes)
    if (!writePng(drawPng(size), dir + "/zindle-" + std::to_string(size) + ".png", "makeicons")) return 1;
  if (argc == 2) return 0;
  const std::string web = argv[2];
  for (int size : kWebSizes) {
    const std::string n = std::to_string(size);
    if (!writePng(drawPng(size), web + "/icon-" + n + ".png", "makeicons") ||
        !writePng(drawPng(size, true), web + "/maskable-" + n + ".png", "makeicons"))
      return 1;
  }
  return writePng(drawPng(kAppleTouchSize, true), web + "/apple-touch-icon.png", "makeicons") ? 0 : 1;
}
