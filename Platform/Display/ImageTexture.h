// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Image textures: an image in a GL texture, drawn as a quad of its own size.
//
// Implements: a texture of power-of-two sides holding the image in its
// top-left part (premultiplied alpha, minification GL_LINEAR, magnification
// left at GL's default); its GL name; drawing it centred on a point as a quad
// of two triangles from client arrays, binding its texture and pointing the
// two arrays at data of the context's and changing nothing else. The draws
// are made when the context presents its frame, or when drawing is finished
// before (FrameDraws: together, and where the frame changed).
// Leaves out: mipmaps, compressed formats, text.
#pragma once

#include <cstdint>
#include <memory>

#include "GLES.h"
#include "Geometry.h"

class UIImage;

class ImageTexture {
 public:
  // In the current GL context; nullptr when there is no image.
  static std::unique_ptr<ImageTexture> initWithImage(const UIImage* image);
  ImageTexture(const ImageTexture&) = delete;
  ImageTexture& operator=(const ImageTexture&) = delete;
  ~ImageTexture();

  GLuint name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int textureWidth() const { return textureWidth_; }
  int textureHeight() const { return textureHeight_; }
  // Whether every pixel of its image is fully opaque.
  bool isOpaque() const { return opaque_; }

  // The caller has enabled texturing, blending and both client arrays, and
  // keeps them so until the frame is presented or drawing finished.
  void drawAtPoint(CGPoint point);
  // Makes the current context's draws now, before GL is read or its state changed.
  static void finishDrawing();

 private:
  ImageTexture() = default;
  GLuint name_ = 0;
  uint64_t context_ = 0;  // serial of the context that holds it
  int width_ = 0;
  int height_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool opaque_ = false;
  GLfloat maxS_ = 0, maxT_ = 0;  // the image's right and bottom edges in texture coordinates
};
