// makeicon: draws the desktop icon from the instrument's own art: a square
// of the grid background with the trace of a held note running up it, drawn
// with the trace dot, as the playing screen shows it.
//
//   zindle_makeicon ZINDLE.APP-FOLDER OUT.png
#include <cmath>
#include <cstdio>
#include <string>

#include "PNGFile.h"

namespace {

constexpr int kSide = 128;
constexpr double kPi = 3.14159265358979323846;

// Straight alpha over an opaque pixel, rounded to nearest.
void blend(uint8_t* dst, const uint8_t* src) {
  const int a = src[3];
  for (int c = 0; c < 3; ++c) dst[c] = uint8_t((src[c] * a + dst[c] * (255 - a) + 127) / 255);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zindle_makeicon ZINDLE.APP-FOLDER OUT.png\n");
    return 2;
  }
  const std::string art = argv[1];
  PNGPixels grid, dot;
  std::string reason;
  if (!readPNG(art + "/ZindleGrid.png", grid, reason) || !readPNG(art + "/scope.png", dot, reason)) {
    std::fprintf(stderr, "zindle_makeicon: %s\n", reason.c_str());
    return 1;
  }
  if (grid.width < kSide || grid.height < kSide) {
    std::fprintf(stderr, "zindle_makeicon: the grid is smaller than the icon\n");
    return 1;
  }
  // The middle of the grid, where the centre line runs.
  std::vector<uint8_t> icon(size_t(kSide) * kSide * 4);
  const int left = (grid.width - kSide) / 2, top = (grid.height - kSide) / 2;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < 4; ++c)
        icon[(size_t(y) * kSide + size_t(x)) * 4 + size_t(c)] =
            grid.rgba[(size_t(y + top) * size_t(grid.width) + size_t(x + left)) * 4 + size_t(c)];

  // One and a half cycles of a sine up the icon, a dot every row.
  for (int row = 10; row < kSide - 10; ++row) {
    const double phase = 2 * kPi * 1.5 * (row - 10) / (kSide - 20);
    const int cx = int(std::lround(kSide / 2 + 38 * std::sin(phase)));
    for (int y = 0; y < dot.height; ++y)
      for (int x = 0; x < dot.width; ++x) {
        const int ix = cx - dot.width / 2 + x, iy = row - dot.height / 2 + y;
        if (ix < 0 || iy < 0 || ix >= kSide || iy >= kSide) continue;
        blend(&icon[(size_t(iy) * kSide + size_t(ix)) * 4], &dot.rgba[(size_t(y) * size_t(dot.width) + size_t(x)) * 4]);
      }
  }
  if (!writePNG(argv[2], icon.data(), kSide, kSide, reason)) {
    std::fprintf(stderr, "zindle_makeicon: %s\n", reason.c_str());
    return 1;
  }
  return 0;
}
