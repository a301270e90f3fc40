// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// On-screen display: implements one resizable SDL2 window showing the 320 x
// 480 points where PictureFit puts them (a whole scale kept sharp, else
// smoothed, dark bars around; maximised or fullscreen, filled, sharp to a
// whole scale and then smoothed), fullscreen on the desktop's own resolution
// and back to the window's place, size and maximised state from before,
// the title and the application's icon (Icon.png in the bundle, as on the
// phone); OpenGL ES 1.1 contexts on it (SDL's ES profile); and showing the
// composed window. On X11 the compositor's picture goes into the window's
// own surface, which SDL hands to the X server through shared memory, and
// only what changed since the last show is sent, as a few rectangles
// covering it: at a whole scale each pixel repeated, at any other blended
// from the picture taken sharp to the fit's whole scale. Elsewhere it goes
// into a texture of our own context, sharp to that scale, and is drawn
// smoothed over the picture's rectangle. The views' contexts never draw to
// the window itself.
// Leaves out: several windows, high-DPI drawables.
#include "DisplayWindow.h"

#include <SDL.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Compositor.h"
#include "GLES.h"
#include "NSLog.h"
#include "RowSpans.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UIWindow.h"
#include "XErrorTrap.h"

namespace {

constexpr int kPointsWide = UIScreen::kWidth;
constexpr int kPointsHigh = UIScreen::kHeight;
// What sending one more rectangle to the X server costs, in points of the
// picture: each is a request of its own, with its own copy.
constexpr long kSendRectCost = 512;

class WindowDisplay : public DisplayBackend {
 public:
  WindowDisplay(SDL_Window* window, SDL_GLContext own, bool surface)
      : window_(window), own_(own), surfaceShows_(surface) {
    frame_.resize(size_t(kPointsWide) * kPointsHigh * 4);
    shown_.resize(frame_.size());
  }
  ~WindowDisplay() override {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(own_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void* createContext() override {
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window_);
    SDL_GL_MakeCurrent(window_, previous);
    return context;
  }
  void destroyContext(void* context) override { SDL_GL_DeleteContext(context); }
  bool makeCurrent(void* context) override { return SDL_GL_MakeCurrent(window_, context) == 0; }
  void* procAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

  // Input comes in window coordinates, which are the drawable's pixels here.
  PictureFit fit() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return fitIn(w, h);
  }

  void toggleFullscreen() override {
    if (!isFullscreen()) {
      windowed_ = placeOf(window_);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Back where it was, also where no window manager told SDL it changed; a
    // maximised window is maximised again, which keeps its size from before.
    if (windowed_.maximised) {
      SDL_MaximizeWindow(window_);
    } else {
      SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
  }

  // SDL hands the title to X11 through the C library's multibyte conversion,
  // and in the "C" locale a title's non-ASCII characters (the em dashes
  // between its parts) stop it short of the title bar. Such a title goes
  // through UTF-8's character type (the user's, else C.UTF-8); a plain ASCII
  // one stays a plain STRING property, as tools that read WM_NAME expect.
  void setTitle(const std::string& title) override {
    const bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return (unsigned char)c < 0x80; });
    const std::string was = std::setlocale(LC_CTYPE, nullptr);
    if (!ascii) {
      std::setlocale(LC_CTYPE, "");
      if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    SDL_SetWindowTitle(window_, title.c_str());
    std::setlocale(LC_CTYPE, was.c_str());
  }

  bool windowedSize(int& width, int& height) const override {
    if (isFullscreen() && windowed_.width > 0) {
      width = windowed_.width;
      height = windowed_.height;
    } else {
      SDL_GetWindowSize(window_, &width, &height);
    }
    return width > 0 && height > 0;
  }

  void show(const UIWindow& window, bool whole) override {
    composeChanges(window, frame_.data(), kPointsWide, kPointsHigh, composition_, composed_);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    const PictureFit fit = fitIn(w, h);
    const bool shown = surfaceShows_ && showOnSurface(fit, whole);
    if (!shown) showThroughGL(fit);
    onSurface_ = shown;
  }

 private:
  // The picture put into the window's surface as the fit scales it: all of
  // it with the bars when `whole`, the window's size or the fit changed, or
  // the last show went through GL; else only the rectangles covering what
  // changed. false if there is no surface to draw on (or, smoothed, none
  // of 32-bit words).
  bool showOnSurface(const PictureFit& fit, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w < fit.x + fit.width || surface->h < fit.y + fit.height) return false;
    if (!fit.whole && !takesWords(*surface->format)) return false;
    const SurfaceState state{surface, surface->w, surface->h, fit.x, fit.y, fit.width, fit.sharpScale};
    if (!fit.whole && !(state == surfaceState_)) {
      columns_ = tapsFor(fit.width, kPointsWide, fit.sharpScale);
      rows_ = tapsFor(fit.height, kPointsHigh, fit.sharpScale);
    }
    whole = whole || !onSurface_ || !(state == surfaceState_);
    changed_.reset(kPointsWide, kPointsHigh);
    if (whole) {
      changed_.addAll();
      shown_ = frame_;
    } else {
      findChanges();
    }
    if (!changed_.empty()) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
      if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the bars
      const std::vector<PixelRect> areas = changed_.cover(kSendRectCost);
      if (fit.whole) convertFor(*surface);
      sent_.clear();
      for (const PixelRect& area : areas) {
        const PixelRect target = targetOf(fit, area);
        if (fit.whole)
          putScaled(*surface, fit, area);
        else
          putSmooth(*surface, fit, target);
        sent_.push_back(SDL_Rect{fit.x + target.x, fit.y + target.y, target.width, target.height});
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      if (whole) sent_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
      SDL_UpdateWindowSurfaceRects(window_, sent_.data(), int(sent_.size()));
    }
    surfaceState_ = state;
    return true;
  }

  // The window's state picks the fit: filled while maximised or fullscreen.
  PictureFit fitIn(int width, int height) const {
    const bool fills = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
    return fills ? fillPicture(width, height) : fitPicture(width, height);
  }

  // The picture goes into the texture at the fit's sharp scale, each pixel
  // repeated, so that the smoothing between texels blurs only the last step.
  void showThroughGL(const PictureFit& fit) {
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(window_, own_);
    ZINDLE_GL_BEGIN();
    const int scale = fit.whole ? 1 : fit.sharpScale;
    if (!texture_) makeTexture();
    sizeTexture(kPointsWide * scale, kPointsHigh * scale);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pictureWidth_, pictureHeight_, GL_RGBA, GL_UNSIGNED_BYTE,
                    scale == 1 ? frame_.data() : sharpened(scale));
    const int w = fit.windowWidth, h = fit.windowHeight;
    // Mesa's software GL gives a drawable that changed size its new buffers
    // only at the swap after: the first frame at a new size is drawn twice,
    // since the window may show no other for a while.
    const bool resized = w != glWidth_ || h != glHeight_;
    glWidth_ = w;
    glHeight_ = h;
    for (int pass = resized ? 2 : 1; pass > 0; --pass) drawPicture(fit);
    SDL_GL_MakeCurrent(window_, previous);
  }

  void drawPicture(const PictureFit& fit) {
    const int w = fit.windowWidth, h = fit.windowHeight;
    glViewport(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT);                                      // the bars
    glViewport(fit.x, h - fit.y - fit.height, fit.width, fit.height);  // GL counts rows from the bottom
    setSmooth(!fit.whole);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat s = GLfloat(pictureWidth_) / GLfloat(textureWidth_);
    const GLfloat t = GLfloat(pictureHeight_) / GLfloat(textureHeight_);
    const GLfloat vertices[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLfloat coordinates[8] = {0, t, s, t, 0, 0, s, 0};  // texture row 0 is the top of the screen
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ZINDLE_GL_CHECK();
    SDL_GL_SwapWindow(window_);
  }

  // In each row of what was composed again, the span from the first to the
  // last pixel of frame_ that differs from shown_, in points, found a block
  // of pixels at a time, then the pixel within the block; shown_ takes it.
  void findChanges() {
    constexpr int kBlock = 16;  // pixels
    const size_t rowBytes = size_t(kPointsWide) * 4;
    auto differ = [](const uint8_t* a, const uint8_t* b, int pixels) {
      return std::memcmp(a, b, size_t(pixels) * 4) != 0;
    };
    for (const PixelRect& r : composed_.exactRects()) {
      for (int y = r.y; y < r.y + r.height; ++y) {
        const uint8_t* now = &frame_[size_t(y) * rowBytes];
        uint8_t* was = &shown_[size_t(y) * rowBytes];
        int left = r.x, right = r.x + r.width;
        if (!differ(now + left * 4, was + left * 4, right - left)) continue;
        while (right - left > kBlock && !differ(now + left * 4, was + left * 4, kBlock)) left += kBlock;
        while (!differ(now + left * 4, was + left * 4, 1)) ++left;
        while (right - left > kBlock && !differ(now + (right - kBlock) * 4, was + (right - kBlock) * 4, kBlock))
          right -= kBlock;
        while (!differ(now + (right - 1) * 4, was + (right - 1) * 4, 1)) --right;
        std::memcpy(was + left * 4, now + left * 4, size_t(right - left) * 4);
        changed_.add(left, y, right, y + 1);
      }
    }
  }

  // A surface of 32-bit pixels with 8-bit channels (what X offers at depth
  // 24) takes the words straight from the picture.
  static bool takesWords(const SDL_PixelFormat& f) {
    return f.BytesPerPixel == 4 && f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0;
  }

  // Any other surface takes the picture converted by SDL first.
  void convertFor(const SDL_Surface& surface) {
    const SDL_PixelFormat& f = *surface.format;
    if (takesWords(f)) return;
    converted_.resize(size_t(kPointsWide) * kPointsHigh * f.BytesPerPixel);
    SDL_ConvertPixels(kPointsWide, kPointsHigh, SDL_PIXELFORMAT_RGBA32, frame_.data(), kPointsWide * 4, f.format,
                      converted_.data(), kPointsWide * int(f.BytesPerPixel));
  }

  // Each pixel of `area` (points) repeated scale x scale times where the fit
  // puts it: nearest neighbour at a whole factor, exactly. The picture has
  // been converted for the surface if it needs it.
  void putScaled(SDL_Surface& surface, const PictureFit& fit, const PixelRect& area) {
    const SDL_PixelFormat& f = *surface.format;
    const bool words = takesWords(f);
    const size_t bytes = f.BytesPerPixel;
    const size_t scale = size_t(fit.width / kPointsWide), pitch = size_t(surface.pitch);
    const size_t rowBytes = size_t(area.width) * scale * bytes;
    uint8_t* origin = static_cast<uint8_t*>(surface.pixels) + size_t(fit.y) * pitch + size_t(fit.x) * bytes;
    for (int y = area.y; y < area.y + area.height; ++y) {
      uint8_t* first = origin + size_t(y) * scale * pitch + size_t(area.x) * scale * bytes;
      const size_t at = size_t(y) * kPointsWide + size_t(area.x);
      if (words) {
        putWords(&frame_[at * 4], first, area.width, int(scale), f);
      } else {
        const uint8_t* s = &converted_[at * bytes];
        uint8_t* d = first;
        for (int x = 0; x < area.width; ++x, s += bytes)
          for (size_t k = 0; k < scale; ++k, d += bytes) std::memcpy(d, s, bytes);
      }
      for (size_t k = 1; k < scale; ++k) std::memcpy(first + k * pitch, first, rowBytes);
    }
  }

  // The window pixels (from the picture's corner) that show `area` (points):
  // at a whole scale exactly its pixels; smoothed, those whose blend takes
  // in any of its points, a sharp pixel and one more on each side.
  static PixelRect targetOf(const PictureFit& fit, const PixelRect& area) {
    if (fit.whole) {
      const int scale = fit.width / kPointsWide;
      return PixelRect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
    }
    auto span = [&](int from, int to, int points, int pixels, int& first, int& length) {
      const int margin = pixels / (points * fit.sharpScale) + 2;
      const int a = std::max(from * pixels / points - margin, 0);
      const int b = std::min((to * pixels + points - 1) / points + margin, pixels);
      first = a;
      length = b - a;
    };
    PixelRect target;
    span(area.x, area.x + area.width, kPointsWide, fit.width, target.x, target.width);
    span(area.y, area.y + area.height, kPointsHigh, fit.height, target.y, target.height);
    return target;
  }

  // For each window pixel across (or down) the smoothed picture: the two
  // points it blends and the second one's weight, of 256. Its centre is
  // found in the picture taken sharp to `sharp` pixels a point, between that
  // picture's pixel centres, so that only the last step is smoothed.
  struct Taps {
    std::vector<int> first, second;
    std::vector<uint32_t> weight;
  };
  static Taps tapsFor(int pixels, int points, int sharp) {
    Taps taps;
    taps.first.resize(size_t(pixels));
    taps.second.resize(size_t(pixels));
    taps.weight.resize(size_t(pixels));
    const int64_t side = int64_t(points) * sharp;  // the sharp picture's pixels
    for (int p = 0; p < pixels; ++p) {
      const int64_t at =
          std::clamp((2 * p + 1) * side * 256 / (2 * int64_t(pixels)) - 128, int64_t(0), (side - 1) * 256);
      const int64_t i = at / 256;
      taps.first[size_t(p)] = int(i / sharp);
      taps.second[size_t(p)] = int(std::min(i + 1, side - 1) / sharp);
      taps.weight[size_t(p)] = uint32_t(at % 256);
    }
    return taps;
  }

  // The window pixels of `target` (from the picture's corner) blended from
  // the picture's four points around each, as the surface's words.
  void putSmooth(SDL_Surface& surface, const PictureFit& fit, const PixelRect& target) {
    const SDL_PixelFormat& f = *surface.format;
    const unsigned shift[3] = {f.Rshift, f.Gshift, f.Bshift};
    const uint32_t alpha = f.Amask;
    const size_t pitch = size_t(surface.pitch), rowBytes = size_t(kPointsWide) * 4;
    uint8_t* origin = static_cast<uint8_t*>(surface.pixels) + size_t(fit.y) * pitch + size_t(fit.x) * 4;
    for (int y = target.y; y < target.y + target.height; ++y) {
      const uint8_t* above = &frame_[size_t(rows_.first[size_t(y)]) * rowBytes];
      const uint8_t* below = &frame_[size_t(rows_.second[size_t(y)]) * rowBytes];
      const uint32_t down = rows_.weight[size_t(y)];
      uint8_t* d = origin + size_t(y) * pitch + size_t(target.x) * 4;
      for (int x = target.x; x < target.x + target.width; ++x, d += 4) {
        const size_t left = size_t(columns_.first[size_t(x)]) * 4, right = size_t(columns_.second[size_t(x)]) * 4;
        const uint32_t across = columns_.weight[size_t(x)];
        uint32_t word = alpha;
        for (size_t c = 0; c < 3; ++c) {
          const uint32_t top = above[left + c] * (256 - across) + above[right + c] * across;
          const uint32_t bottom = below[left + c] * (256 - across) + below[right + c] * across;
          word |= ((top * (256 - down) + bottom * down) >> 16) << shift[c];
        }
        std::memcpy(d, &word, 4);
      }
    }
  }

  // `count` pixels of the picture (RGBA bytes) as the surface's words, each
  // `scale` times. The format is read into locals once: stores through a
  // byte pointer could alias it, and the compiler would read it again for
  // every pixel. At scale 2, the usual one, a pixel's two words go out as one.
  static void putWords(const uint8_t* s, uint8_t* d, int count, int scale, const SDL_PixelFormat& f) {
    const unsigned r = f.Rshift, g = f.Gshift, b = f.Bshift;
    const uint32_t a = f.Amask;
    auto word = [&](const uint8_t* p) { return uint32_t(p[0]) << r | uint32_t(p[1]) << g | uint32_t(p[2]) << b | a; };
    if (scale == 2) {
      for (int x = 0; x < count; ++x, s += 4, d += 8) {
        const uint64_t pair = uint64_t(word(s)) * 0x100000001u;
        std::memcpy(d, &pair, 8);
      }
      return;
    }
    for (int x = 0; x < count; ++x, s += 4) {
      const uint32_t w = word(s);
      for (int k = 0; k < scale; ++k, d += 4) std::memcpy(d, &w, 4);
    }
  }

  // frame_ with each pixel repeated `scale` x `scale` times, RGBA.
  const uint8_t* sharpened(int scale) {
    const size_t k = size_t(scale), rowBytes = size_t(kPointsWide) * k * 4;
    sharp_.resize(rowBytes * kPointsHigh * k);
    for (size_t y = 0; y < size_t(kPointsHigh); ++y) {
      const uint8_t* s = &frame_[y * kPointsWide * 4];
      uint8_t* first = &sharp_[y * k * rowBytes];
      uint8_t* d = first;
      for (int x = 0; x < kPointsWide; ++x, s += 4)
        for (size_t c = 0; c < k; ++c, d += 4) std::memcpy(d, s, 4);
      for (size_t r = 1; r < k; ++r) std::memcpy(first + r * rowBytes, first, rowBytes);
    }
    return sharp_.data();
  }

  // Room in the texture for a picture of `width` x `height`: sides of
  // powers of two, as GL ES 1.1 asks, made anew (black) when it grows or shrinks.
  void sizeTexture(int width, int height) {
    pictureWidth_ = width;
    pictureHeight_ = height;
    int across = 1, down = 1;
    while (across < width) across *= 2;
    while (down < height) down *= 2;
    if (across == textureWidth_ && down == textureHeight_) return;
    textureWidth_ = across;
    textureHeight_ = down;
    glBindTexture(GL_TEXTURE_2D, texture_);
    std::vector<uint8_t> black(size_t(across) * size_t(down) * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, across, down, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
  }

  void makeTexture() {
    glGenTextures(1, &texture_);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClearColor(0, 0, 0, 1);
    // Showing must not wait for the monitor: the redraw timer sets the pace.
    SDL_GL_SetSwapInterval(0);
  }

  // Pixel art at a whole scale stays sharp; at any other it is smoothed.
  void setSmooth(bool smooth) {
    if (smooth == smooth_ && filterSet_) return;
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    smooth_ = smooth;
    filterSet_ = true;
  }

  bool isFullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  // Where a window was before fullscreen, to go back to.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximised = false;
  };
  static Place placeOf(SDL_Window* window) {
    Place p;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.width, &p.height);
    p.maximised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    return p;
  }

  // What the surface showed last: a change in any of it needs the whole window again.
  struct SurfaceState {
    const SDL_Surface* surface = nullptr;
    int width = 0, height = 0, x = 0, y = 0, pictureWidth = 0, sharpScale = 0;
    bool operator==(const SurfaceState&) const = default;
  };

  SDL_Window* window_;
  SDL_GLContext own_;
  const bool surfaceShows_;  // the window's surface is the X server's shared memory
  bool onSurface_ = false;   // the last show went to the surface
  SurfaceState surfaceState_;
  int glWidth_ = 0, glHeight_ = 0;  // the drawable's size at the last show through GL
  GLuint texture_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;  // its sides, powers of two
  int pictureWidth_ = 0, pictureHeight_ = 0;  // the part of it the picture takes
  bool smooth_ = false;
  bool filterSet_ = false;
  Place windowed_;                  // before fullscreen
  std::vector<uint8_t> frame_;      // the composed window, RGBA
  Composition composition_;         // what frame_ was composed of
  RowSpans composed_;               // what the last show composed again, in points
  std::vector<uint8_t> shown_;      // what the surface shows, once shown on it
  std::vector<uint8_t> converted_;  // frame_ in the surface's format
  std::vector<uint8_t> sharp_;      // frame_ at a fit's sharp scale
  RowSpans changed_;                // what differs from shown_, in points
  Taps columns_, rows_;             // the smoothed fit's blends, across and down
  std::vector<SDL_Rect> sent_;      // the window pixels to send
};

std::string sdlReason(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

bool isSet(const char* name) {
  const char* v = SDL_getenv(name);
  return v && *v;
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when it
// finds no display; unless one was asked for by name, that is no display.
bool showsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
         !isSet("SDL_VIDEODRIVER");
}

// A desktop ties a window to its menu entry and icon by the window's class
// (WM_CLASS on X11, the app id on Wayland), which SDL takes from these
// variables as its video starts, else from the program's file name. The entry
// is named by the application ID, and so is the class, unless the user's
// environment names another.
void nameWindowClass() {
  setenv("SDL_VIDEO_X11_WMCLASS", ZINDLE_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", ZINDLE_APP_ID, 0);
}

// The free part of the desktop a window may take: the usable bounds less
// room for a window manager's title bar and frame, which SDL cannot tell
// before the window is shown.
constexpr int kFrameAllowance = 48;

void freeArea(int& width, int& height) {
  SDL_Rect usable{0, 0, kPointsWide, kPointsHigh + kFrameAllowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  width = usable.w;
  height = usable.h - kFrameAllowance;
}

// Shown in the task bar and the window's corner; a bundle without one
// leaves the window manager's own.
void setIcon(SDL_Window* window) {
  std::shared_ptr<UIImage> icon = UIImage::imageNamed("Icon.png");
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->rgba().data()), icon->width(),
                                                            icon->height(), 32, icon->width() * 4,
                                                            SDL_PIXELFORMAT_ABGR8888);  // R, G, B, A in memory
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

std::unique_ptr<DisplayBackend> makeWindowDisplay(const WindowRequest& request, std::string& reason) {
  // Each finger once: as touches, not again as the mouse events SDL makes of them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // With neither session named, trying them only adds the libraries' own
  // complaints to ours (a console display can still be asked for by name).
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
    reason = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // An X session alone: try no Wayland, whose library would complain on stderr.
  // (Overriding an empty SDL_VIDEODRIVER too, which SDL would read as "any".)
  if (!isSet("SDL_VIDEODRIVER") && !isSet("WAYLAND_DISPLAY"))
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  nameWindowClass();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = sdlReason("no display to open a window on");
    return nullptr;
  }
  if (showsNothing(SDL_GetCurrentVideoDriver())) {
    reason = std::string("no display to open a window on (only SDL's ") + SDL_GetCurrentVideoDriver() + " driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // X11 takes the window's surface through shared memory; left to choose,
  // SDL would draw it as a GL texture in a context of its own instead.
  const bool surface = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  if (surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int areaWidth = 0, areaHeight = 0;
  freeArea(areaWidth, areaHeight);
  const WindowChoice size = chooseWindowSize(request, areaWidth, areaHeight);
  if (!size.note.empty()) say(size.note);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  // An X error here (no GL driver, a context refused) is a reason like any other.
  XErrorTrap trap;
  SDL_Window* window = SDL_CreateWindow("Zindle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                        size.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window || trap.caught(window, reason)) {
    if (!window) reason = sdlReason("cannot open a window");
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext own = SDL_GL_CreateContext(window);
  std::string refused;
  const bool trapped = trap.caught(window, refused);
  const char* version = own && !trapped ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
  if (trapped || !own || !version || std::strncmp(version, "OpenGL ES-CM 1.", 15) != 0) {
    reason = !refused.empty() ? "no OpenGL ES 1.1 context for the window (" + refused + ")"
             : own ? std::string("the window's GL is not OpenGL ES 1.1 (") + (version ? version : "none") + ")"
                   : sdlReason("no OpenGL ES 1.1 context for the window");
    if (own) SDL_GL_DeleteContext(own);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
  setIcon(window);
  if (surface) watchDisplayConnection();  // the X11 driver
  return std::make_unique<WindowDisplay>(window, own, surface);
}
