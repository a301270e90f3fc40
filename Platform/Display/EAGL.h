// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// EAGL: the OpenGL ES context and the GL-backed layer of a view.
//
// Implements: EAGLContext for OpenGL ES 1 (made through the display backend
// chosen at start-up), the current context, renderbuffer storage from a
// CAEAGLLayer sized to the layer in pixels (one pixel a point) with the
// layer's colour format, and presentRenderbuffer, which makes the frame's
// draws (FrameDraws) and copies what they drew of the picture into the
// layer; the run loop shows the window (once a pass, if anything was
// presented). Presenting saves and restores every GL binding it touches.
// Leaves out: OpenGL ES 2, sharegroups, retained backing (the picture is kept
// after presenting anyway; nothing may rely on it), multisampling.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "FrameDraws.h"
#include "GLES.h"
#include "RowSpans.h"
#include "UIView.h"

inline const std::string kEAGLDrawablePropertyRetainedBacking = "kEAGLDrawablePropertyRetainedBacking";
inline const std::string kEAGLDrawablePropertyColorFormat = "kEAGLDrawablePropertyColorFormat";
inline const std::string kEAGLColorFormatRGBA8 = "kEAGLColorFormatRGBA8";
inline const std::string kEAGLColorFormatRGB565 = "kEAGLColorFormatRGB565";

// A drawable property is a boolean number or a string.
using NSDictionary = std::map<std::string, std::variant<bool, std::string>>;

class CAEAGLLayer : public CALayer {
 public:
  static std::unique_ptr<CALayer> make() { return std::make_unique<CAEAGLLayer>(); }

  const NSDictionary& drawableProperties() const { return drawableProperties_; }
  void setDrawableProperties(NSDictionary properties) { drawableProperties_ = std::move(properties); }

  // The last presented picture, rows top to bottom, RGBA8; empty before the
  // first present.
  int pictureWidth() const { return pictureWidth_; }
  int pictureHeight() const { return pictureHeight_; }
  const std::vector<uint8_t>& picture() const { return picture_; }
  uint64_t presentCount() const { return presentCount_; }
  // Tells this picture apart from every other layer's and every earlier one
  // of this layer's (0 before the first present).
  uint64_t pictureSerial() const { return pictureSerial_; }
  // Where the picture may differ from the one with serial `since`, rows top
  // to bottom; nullptr when that is not known (another picture or an older
  // one): then all of it may.
  const std::vector<PixelRect>* changedSince(uint64_t since) const {
    return since != 0 && since == previousSerial_ ? &changed_ : nullptr;
  }

 private:
  friend class EAGLContext;
  NSDictionary drawableProperties_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  std::vector<uint8_t> picture_;
  uint64_t presentCount_ = 0;
  uint64_t pictureSerial_ = 0;
  uint64_t previousSerial_ = 0;
  std::vector<PixelRect> changed_;  // since the picture before
};

enum EAGLRenderingAPI { kEAGLRenderingAPIOpenGLES1 = 1 };

class EAGLContext {
 public:
  // nullptr when no display is open or the API is not OpenGL ES 1.
  static std::unique_ptr<EAGLContext> initWithAPI(EAGLRenderingAPI api);
  EAGLContext(const EAGLContext&) = delete;
  EAGLContext& operator=(const EAGLContext&) = delete;
  ~EAGLContext();  // stops being current first if it is

  static bool setCurrentContext(EAGLContext* context);
  static EAGLContext* currentContext();
  // Tells contexts apart even when one is freed and another takes its address.
  static uint64_t currentSerial();
  // Pictures presented by every context so far: the run loop shows the
  // window when this has moved.
  static uint64_t presentCount();

  // renderbufferStorage:fromDrawable: gives the renderbuffer bound to
  // `target` storage of the layer's pixel size and colour format.
  bool renderbufferStorage(GLenum target, CAEAGLLayer* drawable);
  // Shows the renderbuffer bound to `target`, which must have its storage
  // from a layer. Must be the current context.
  // It first makes the frame's draws, then reads back what they drew.
  bool presentRenderbuffer(GLenum target);

  // The draws of the frame being drawn (images, filled quads).
  FrameDraws& frameDraws() { return draws_; }
  // Makes them now, onto no surface reused.
  void finishDraws();

 private:
  explicit EAGLContext(void* native) : native_(native) {}
  void* native_;
  uint64_t serial_ = 0;
  GLuint storageRenderbuffer_ = 0;
  CAEAGLLayer* storageLayer_ = nullptr;
  GLsizei storageWidth_ = 0;
  GLsizei storageHeight_ = 0;
  uint64_t storageSerial_ = 0;  // tells the storage apart from every one before
  GLuint readFramebuffer_ = 0;  // our own, for reading the picture back
  std::vector<uint8_t> readback_;
  FrameDraws draws_;
  RowSpans drawn_;  // what the frame's draws drew
};
