// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// makeart: draws the instrument's six images into the folder given on the
// command line: the playing screen's grid, title and trace dot, and the
// settings overlay's two label sheets (English and alien) and slider thumb.
//
// Everything is drawn here from shapes and our own bitmap lettering: no fonts
// or pictures are read. The output is 8-bit RGBA PNG with straight alpha and
// is the same on every run.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "art/AlienScript.h"
#include "art/Canvas.h"
#include "art/PixelFont.h"
#include "art/PngWrite.h"

using namespace art;

namespace {

// The screen in points; one point is one pixel of these images.
constexpr int kScreenW = 320, kScreenH = 480;

// ---------------------------------------------------------------- lettering

// A one-pixel dark rim round the glyph cells keeps small text readable over
// whatever the overlay lets through.
template <typename Face>
void drawOutlinedText(Canvas& canvas, std::string_view text, int x, int y, Face face, TextStyle style, Colour ink,
                      Colour rim) {
  Canvas mask(canvas.width(), canvas.height());
  drawText(mask, text, x, y, face, style, rim);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) canvas.draw(mask, dx, dy);
  drawText(canvas, text, x, y, face, style, ink);
}

// ---------------------------------------------------------------- the playing screen

// Dark blue-black with faint lines: one every 20 points of height (a pitch
// step of the instrument), one every 40 across, and the trace's centre line.
Canvas grid() {
  Canvas c(kScreenW, kScreenH);
  const Colour top = rgb(0x0b1424), bottom = rgb(0x05080f);
  for (int y = 0; y < kScreenH; ++y) {
    Colour row = mix(top, bottom, y / float(kScreenH - 1));
    for (int x = 0; x < kScreenW; ++x) {
      float edge = std::fabs((x + 0.5f) / kScreenW - 0.5f) * 2.0f;  // 0 centre, 1 sides
      c.set(x, y, mix(row, rgb(0x030509), 0.35f * edge * edge));
    }
  }
  const Colour line = rgb(0x3a5a8c, 0.16f);
  for (int y = 20; y < kScreenH; y += 20) c.fillRect(0, y, kScreenW, y + 1, line);
  for (int x = 40; x < kScreenW; x += 40)
    if (x != kScreenW / 2) c.fillRect(x, 0, x + 1, kScreenH, line);
  // Two pixels either side of x = 160, where a silent trace would sit.
  c.fillRect(kScreenW / 2 - 1, 0, kScreenW / 2 + 1, kScreenH, rgb(0x3f7fa0, 0.30f));
  return c;
}

// A soft mint dot; drawn every two rows it fuses into a continuous line.
Canvas scopeDot() {
  constexpr int kSize = 8;
  Canvas c(kSize, kSize);
  const float r = kSize / 2.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
      float t = std::clamp(1.0f - d, 0.0f, 1.0f);
      Colour col = mix(rgb(0x30e8a0), rgb(0xeafff6), t * t * t);
      c.set(x, y, withAlpha(col, std::pow(t, 1.1f)));
    }
  return c;
}

Canvas title() {
  constexpr int kW = 320, kH = 160;
  Canvas c(kW, kH);
  const TextStyle big{6, 1};
  const std::string_view name = "ZINDLE";
  int nameX = (kW - textWidth(name, boldCapital, big)) / 2, nameY = 30;
  int nameH = 7 * big.scale;

  Canvas letters(kW, kH);
  drawText(letters, name, nameX, nameY, boldCapital, big, rgb(0xffffff));
  c.draw(letters.glow(7, rgb(0x2ad7b0), 0.9f), 0, 0);
  // Dark rim, then the letters lit from above, then a bright top edge per stroke.
  const Canvas rim = letters.glow(0, rgb(0x03110f), 1.0f);
  for (int dy = -2; dy <= 3; ++dy)
    for (int dx = -2; dx <= 2; ++dx) c.draw(rim, dx, dy);
  layoutText(name, nameX, nameY, boldCapital, big, [&](int x, int y, int size) {
    for (int yy = y; yy < y + size; ++yy) {
      float t = (yy - nameY) / float(nameH - 1);
      c.fillRect(x, yy, x + size, yy + 1, mix(rgb(0xf2fffa), rgb(0x38c8a8), t));
    }
  });
  layoutText(name, nameX, nameY, boldCapital, big, [&](int x, int y, int size) {
    bool topEdge = y == nameY;  // glyph row 0, or a cell with nothing above it
    if (!topEdge) {
      uint8_t above[4];
      letters.straight8(x, y - 1, above);
      topEdge = above[3] == 0;
    }
    if (topEdge) c.fillRect(x, y, x + size, y + 1, rgb(0xffffff, 0.9f));
  });

  // A few cycles of a band-limited saw as a motif between the name and the prompt.
  const Colour trace = rgb(0x6ff0c8, 0.8f);
  constexpr int kMotifW = 128, kHarmonics = 12;
  constexpr float kPi = 3.14159265f;
  float prevX = 0, prevY = 0;
  for (int i = 0; i <= kMotifW; ++i) {
    float x = (kW - kMotifW) / 2.0f + i;
    float phase = i / 32.0f * 2.0f * kPi + kPi;  // starts and ends on a drop
    float v = 0;
    for (int n = 1; n <= kHarmonics; ++n) {
      float taper = std::sin(kPi * n / (kHarmonics + 1)) / (kPi * n / (kHarmonics + 1));
      v += taper * std::sin(n * phase) / n * ((n % 2) ? 1.0f : -1.0f);
    }
    float y = 95 - v * 3.5f;
    if (i > 0) c.line(prevX, prevY, x, y, 1.5f, trace);
    prevX = x, prevY = y;
  }

  const TextStyle small{2, 1};
  const std::string_view prompt = "touch to sing";
  drawOutlinedText(c, prompt, (kW - textWidth(prompt, latin, small)) / 2, 108, latin, small, rgb(0xb8cce0),
                   rgb(0x03080f, 0.9f));
  return c;
}

// ---------------------------------------------------------------- the settings overlay

struct Scheme {
  Colour panel, frame, track, trackEnd, tick, label, labelRim, heading, headingRule, close;
};

const Scheme kEnglish = {
    rgb(0x0a1322, 230 / 255.0f),
    rgb(0x2b4266),
    rgb(0x7890b2),
    rgb(0xb4c6de),
    rgb(0x3f5676),
    rgb(0xe4ecf6),
    rgb(0x02050a),
    rgb(0xf2ae4c),
    rgb(0x8a6430),
    rgb(0xc8d4e4),
};
const Scheme kAlien = {
    rgb(0x170a26, 230 / 255.0f),
    rgb(0x4a2270),
    rgb(0x9a5cd6),
    rgb(0xd0a8ff),
    rgb(0x5a3282),
    rgb(0x9cff6a),
    rgb(0x06020a),
    rgb(0xff66cc),
    rgb(0x8a2f70),
    rgb(0x9cff6a),
};

struct Slider {
  const char* name;
  int y;
};

// Row centres of the eleven sliders; their thumbs run from x 60 to x 260.
constexpr Slider kSliders[] = {
    {"quiet", 56},    {"gender", 88}, {"weight", 120}, {"age", 152},    {"stable", 184},  {"broken", 216},
    {"whisper", 280}, {"speed", 312}, {"sing", 344},   {"planet", 408}, {"surface", 440},
};
constexpr int kTrackLeft = 60, kTrackRight = 260;
// Labels end left of the thumb's reach (a thumb centred at 60 covers x >= 44).
constexpr int kLabelRight = 41;

// The corner zones that close the overlay: x > 256 and y < 32 or y > 448.
constexpr float kCloseX = 288;
constexpr float kCloseTopY = 16, kCloseBottomY = 464;

// A track two pixels thick, centred on the row, with end posts and a fine
// scale of tenths below it; the middle tick is a little longer.
void drawTrack(Canvas& c, int y, const Scheme& s) {
  c.fillRect(kTrackLeft, y - 1, kTrackRight, y + 1, s.track);
  for (int x : {kTrackLeft, kTrackRight}) c.fillRect(x - 1, y - 6, x + 1, y + 6, s.trackEnd);
  for (int k = 1; k < 10; ++k) {
    int x = kTrackLeft + 20 * k;
    int len = (k == 5) ? 6 : 4;
    c.fillRect(x - 1, y + 3, x + 1, y + 3 + len, s.tick);
    c.fillRect(x - 1, y - 3 - len, x + 1, y - 3, s.tick);
  }
}

template <typename Face>
void drawLabel(Canvas& c, const char* name, int y, Face face, TextStyle style, const Scheme& s) {
  int w = textWidth(name, face, style);
  // The x-height band (glyph rows 2-6) straddles the track's centre line.
  drawOutlinedText(c, name, kLabelRight - w, y - 4, face, style, s.label, s.labelRim);
}

// A group heading centred in the gap above its sliders, ruled either side
// as far as the tracks reach.
template <typename Face>
void drawHeading(Canvas& c, std::string_view text, int y, Face face, TextStyle style, const Scheme& s) {
  int w = textWidth(text, face, style);
  int x = (kScreenW - w) / 2;
  int glyphH = 7 * style.scale;
  drawOutlinedText(c, text, x, y - glyphH / 2, face, style, s.heading, s.labelRim);
  c.fillRect(kTrackLeft, y, x - 10, y + 1, s.headingRule);
  c.fillRect(x + w + 10, y, kTrackRight, y + 1, s.headingRule);
}

// A ring with a cross in it, or with the given glyph (drawn double size) in it.
void drawCloseMark(Canvas& c, float cx, float cy, const Scheme& s, const Glyph* glyph) {
  c.ring(cx, cy, 11.0f, 1.5f, s.close);
  if (!glyph) {
    c.line(cx - 4, cy - 4, cx + 4, cy + 4, 2.0f, s.close);
    c.line(cx - 4, cy + 4, cx + 4, cy - 4, 2.0f, s.close);
    return;
  }
  constexpr int kScale = 2;
  int x0 = static_cast<int>(cx) - glyph->width * kScale / 2, y0 = static_cast<int>(cy) - 7 * kScale / 2;
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < glyph->width; ++col)
      if (glyph->ink(col, row))
        c.fillRect(x0 + col * kScale, y0 + row * kScale, x0 + (col + 1) * kScale, y0 + (row + 1) * kScale, s.close);
}

template <typename Face>
Canvas settings(const Scheme& s, Face face, TextStyle labelStyle, TextStyle headingStyle, bool capitals,
                const Glyph* closeGlyph) {
  Canvas c(kScreenW, kScreenH);
  c.fill(s.panel);
  // A thin frame just inside the screen's edge.
  c.fillRect(3, 3, kScreenW - 3, 4, s.frame);
  c.fillRect(3, kScreenH - 4, kScreenW - 3, kScreenH - 3, s.frame);
  c.fillRect(3, 3, 4, kScreenH - 3, s.frame);
  c.fillRect(kScreenW - 4, 3, kScreenW - 3, kScreenH - 3, s.frame);

  auto heading = [&](const char* lower, const char* upper, int y) {
    drawHeading(c, capitals ? upper : lower, y, face, headingStyle, s);
  };
  heading("voice", "VOICE", 22);
  heading("envelope", "ENVELOPE", 248);
  heading("echo", "ECHO", 376);

  for (const Slider& slider : kSliders) {
    drawTrack(c, slider.y, s);
    drawLabel(c, slider.name, slider.y, face, labelStyle, s);
  }
  drawCloseMark(c, kCloseX, kCloseTopY, s, closeGlyph);
  drawCloseMark(c, kCloseX, kCloseBottomY, s, closeGlyph);
  return c;
}

Canvas englishSettings() { return settings(kEnglish, latin, TextStyle{1, 1}, TextStyle{1, 2}, true, nullptr); }

Canvas alienSettings() {
  // The alien glyphs carry their own gap in the headline, so no tracking.
  return settings(kAlien, alienScript, TextStyle{1, 0}, TextStyle{2, 0}, false, &alienScript('x'));
}

// The thumb: a round cap on a soft shadow, lit from above, with a red index
// line through its centre that points at the value on the track.
Canvas slider() {
  constexpr int kSize = 32;
  constexpr float kC = kSize / 2.0f;
  Canvas c(kSize, kSize);
  Canvas shadow(kSize, kSize);
  shadow.disc(kC, kC + 1.5f, 13.5f, rgb(0x000000));
  c.draw(shadow.glow(1, rgb(0x000000), 0.55f), 0, 0);

  auto round = [](float r) {
    return [r](float x, float y) { return (x - kC) * (x - kC) + (y - kC) * (y - kC) <= r * r; };
  };
  c.shape(kC - 14, kC - 14, kC + 14, kC + 14, rgb(0x141a22), round(13.5f));
  c.shadedShape(
      kC - 13, kC - 13, kC + 13, kC + 13, [](float, float y) { return mix(rgb(0xf4f7fb), rgb(0x7d889a), y / kSize); },
      round(12.5f));
  c.shadedShape(
      kC - 10, kC - 10, kC + 10, kC + 10, [](float, float y) { return mix(rgb(0x9aa5b6), rgb(0xe2e8f0), y / kSize); },
      round(9.0f));
  c.fillRect(15, 4, 17, 28, rgb(0xe8412c));
  c.fillRect(15, 4, 16, 28, rgb(0xff7a5c));  // a lit edge on the index line
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeart OUTPUT-FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Named {
    const char* name;
    Canvas (*draw)();
  };
  const Named images[] = {
      {"ZindleGrid.png", grid},
      {"Title.png", title},
      {"scope.png", scopeDot},
      {"EnglishSettings.png", englishSettings},
      {"AlienSettings.png", alienSettings},
      {"slider.png", slider},
  };
  for (const Named& image : images)
    if (!writePng(image.draw(), dir + "/" + image.name, "makeart")) return 1;
  return 0;
}
