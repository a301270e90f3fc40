// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// PNG files through libpng: reading any PNG as RGBA8, writing RGBA8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PNGPixels {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;      // the file had an alpha channel or a transparent colour
  std::vector<uint8_t> rgba;  // rows top to bottom, straight alpha
};

// The largest side read: the art is 320 x 480 at most, and a picture this
// size already takes 64 MiB as RGBA. A larger one is refused from its header,
// before anything is decoded.
constexpr unsigned kMaxPNGSide = 4096;

// Only a regular file is read (a FIFO or a device is refused, never waited on).
bool readPNG(const std::string& path, PNGPixels& out, std::string& reason);
bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& reason);
// The same into an open descriptor, which it closes; `name` is for messages.
bool writePNG(int fd, const std::string& name, const uint8_t* rgba, int width, int height, std::string& reason);
