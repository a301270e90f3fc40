// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "EAGL.h"

#include <algorithm>

#include "Display.h"
#include "ExactMath.h"

static EAGLContext* current = nullptr;
// Serials start at 1, which leaves 0 free to mean none: currentSerial() gives 0 without a current
// context, and finishDraws() passes 0 for no storage.
static uint64_t nextSerial = 1;
static uint64_t presents = 0;
static uint64_t nextStorage = 1;

// Reading back is done in rectangles covering what a frame drew. In a browser
// each read waits for the GPU process: there it is one rectangle.
#ifdef __EMSCRIPTEN__
constexpr long kReadRectCost = 1L << 30;
#else
constexpr long kReadRectCost = 8192;  // pixels, about what one more read costs
#endif

// The GL loader takes a plain function pointer, which cannot carry the display, so the display is
// left here. It has to be set before loadGLES runs.
static DisplayBackend* loaderDisplay = nullptr;
static void* displayProcAddress(const char* name) { return loaderDisplay->procAddress(name); }

// The context returned is not made current here; the caller does that with setCurrentContext. If
// the GL functions cannot be loaded, the native context is destroyed again, as no EAGLContext owns
// it yet.
std::unique_ptr<EAGLContext> EAGLContext::initWithAPI(EAGLRenderingAPI api) {
  DisplayBackend* display = currentDisplay();
  if (api != kEAGLRenderingAPIOpenGLES1 || !display) return nullptr;
  void* native = display->createContext();
  if (!native) return nullptr;
  loaderDisplay = display;
  if (!loadGLES(&displayProcAddress)) {
    display->destroyContext(native);
    return nullptr;
  }
  auto context = std::unique_ptr<EAGLContext>(new EAGLContext(native));
  context->serial_ = nextSerial++;
  return context;
}

EAGLContext::~EAGLContext() {
  if (current == this) setCurrentContext(nullptr);
  // Its objects, our read framebuffer among them, go with it.
  if (DisplayBackend* display = currentDisplay()) display->destroyContext(native_);
}

bool EAGLContext::setCurrentContext(EAGLContext* context) {
  DisplayBackend* display = currentDisplay();
  // Without a display, only a request for no context succeeds.
  if (!display) return context == nullptr;
  if (!display->makeCurrent(context ? context->native_ : nullptr)) return false;
  // Recorded only once the display has switched, so a refused switch leaves the earlier context as
  // the current one.
  current = context;
  return true;
}

EAGLContext* EAGLContext::currentContext() { return current; }

uint64_t EAGLContext::currentSerial() { return current ? current->serial_ : 0; }

uint64_t EAGLContext::presentCount() { return presents; }

// A layer without the property gets RGBA8. A boolean value or an unknown format name gives 0,
// which makes renderbufferStorage refuse the layer.
static GLenum colorFormatOf(const CAEAGLLayer& layer) {
  auto found = layer.drawableProperties().find(kEAGLDrawablePropertyColorFormat);
  if (found == layer.drawableProperties().end()) return GL_RGBA8_OES;
  const std::string* format = std::get_if<std::string>(&found->second);
  if (format && *format == kEAGLColorFormatRGBA8) return GL_RGBA8_OES;
  if (format && *format == kEAGLColorFormatRGB565) return GL_RGB565_OES;
  return 0;
}

bool EAGLContext::renderbufferStorage(GLenum target, CAEAGLLayer* drawable) {
  if (current != this || target != GL_RENDERBUFFER_OES || !drawable) return false;
  GLenum format = colorFormatOf(*drawable);
  if (!format) return false;
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
  if (renderbuffer == 0) return false;
  // One pixel a point: the drawing is laid out for a 320 x 480 surface.
  CGSize size = drawable->bounds().size;
  GLsizei width = std::max(truncSat(size.width + 0.5f), 0);
  GLsizei height = std::max(truncSat(size.height + 0.5f), 0);
  glRenderbufferStorageOES(target, format, width, height);
  // Starting at -1 makes the comparison below fail if GL writes no answer, even when the wanted
  // size is 0 x 0.
  GLint madeWidth = -1, madeHeight = -1;
  glGetRenderbufferParameterivOES(target, GL_RENDERBUFFER_WIDTH_OES, &madeWidth);
  glGetRenderbufferParameterivOES(target, GL_RENDERBUFFER_HEIGHT_OES, &madeHeight);
  if (madeWidth != width || madeHeight != height) return false;
  storageRenderbuffer_ = GLuint(renderbuffer);
  // The layer is not owned, yet presenting writes into it, so it must outlive its use here. One
  // storage is remembered per context: a later call replaces it.
  storageLayer_ = drawable;
  storageWidth_ = width;
  storageHeight_ = height;
  storageSerial_ = nextStorage++;
  return true;
}

void EAGLContext::finishDraws() {
  if (current == this) draws_.finish(0, storageWidth_, storageHeight_, drawn_);
}

// Every binding and pixel-store setting that reading back touches is put back.
bool EAGLContext::presentRenderbuffer(GLenum target) {
  if (current != this || target != GL_RENDERBUFFER_OES) return false;
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
  const bool stored = storageLayer_ && renderbuffer != 0 && GLuint(renderbuffer) == storageRenderbuffer_;
  // Done before the stored check, so a refused present still ends the frame's draws, and before
  // the framebuffer binding changes below.
  draws_.finish(stored ? storageSerial_ : 0, storageWidth_, storageHeight_, drawn_);
  if (!stored) return false;
  ZINDLE_GL_BEGIN();
  // Its size as its storage was made (asking GL each frame waits for a browser's GPU process).
  const GLint width = storageWidth_, height = storageHeight_;
  CAEAGLLayer& layer = *storageLayer_;
  const size_t stride = size_t(std::max(width, 0)) * 4;

  GLint framebuffer = 0, packAlignment = 4;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  if (!readFramebuffer_) glGenFramebuffersOES(1, &readFramebuffer_);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
  glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, storageRenderbuffer_);
  const bool complete = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  const bool readable = complete && width > 0 && height > 0;
  if (readable) {
    // A new size leaves no old pixels to keep, so the whole picture is read: at 320 x 480 the
    // stride is 1280 bytes and the buffer 614400.
    if (layer.pictureWidth_ != width || layer.pictureHeight_ != height) {
      layer.picture_.assign(stride * size_t(height), 0);
      drawn_.reset(width, height);
      drawn_.addAll();
    }
    // RGBA rows are multiples of 4 bytes, so this adds no padding. With a caller's alignment of 8,
    // a row 3 pixels wide would take 16 bytes instead of 12 and overrun readback_.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's rows run bottom to top; the picture's run top to bottom.
    layer.changed_.clear();
    for (const PixelRect& r : drawn_.cover(kReadRectCost)) {
      // Flipped to rows from the top: at height 480, a rectangle 10 rows high at GL row 0 starts
      // at row 470 here.
      layer.changed_.push_back(PixelRect{r.x, height - r.y - r.height, r.width, r.height});
      const size_t rowBytes = size_t(r.width) * 4;
      readback_.resize(rowBytes * size_t(r.height));
      glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
      for (int y = 0; y < r.height; ++y)
        std::copy_n(&readback_[size_t(y) * rowBytes], rowBytes,
                    &layer.picture_[size_t(height - 1 - (r.y + y)) * stride + size_t(r.x) * 4]);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  }
  // Detached again, so that deleting the renderbuffer frees it.
  glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(framebuffer));
  ZINDLE_GL_CHECK();
  if (!readable) return false;
  // The old serial moves here before it is overwritten, so changedSince can match it. If the
  // serial goes from 4 to 7, changedSince(4) returns this frame's rectangles and changedSince(3)
  // returns nullptr.
  layer.previousSerial_ = layer.pictureSerial_;
  layer.pictureWidth_ = width;
  layer.pictureHeight_ = height;
  layer.presentCount_ += 1;
  presents += 1;
  layer.pictureSerial_ = presents;
  return true;
}
