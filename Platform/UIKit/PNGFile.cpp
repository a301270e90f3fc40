// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// PNG files: implements reading every PNG libpng knows (palette, grey, 16-bit,
// interlaced) as RGBA8 and writing RGBA8; leaves out gamma and colour
// management (pixels are taken as they are stored).
#include "PNGFile.h"

#include "RegularFile.h"

#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Reads and writes PNGs through libpng's png_image interface, with RGBA8 as the one pixel layout
// in both directions. Each function returns false with a reason that starts with the path or name.
// Reading goes in two steps, header then pixels, and `out` is assigned only after both succeed, so
// a failed read leaves it as it was.
bool readPNG(const std::string& path, PNGPixels& out, std::string& reason) {
  Failure failure;
  std::FILE* file = fopenRegularFile(path.c_str(), failure);
  if (!file) {
    reason = path + ": " + failure.reason;
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  bool read = png_image_begin_read_from_stdio(&image, file);
  // The header alone says how much decoding would take: a small file may
  // claim a picture of gigabytes.
  if (read && (image.width > kMaxPNGSide || image.height > kMaxPNGSide)) {
    reason = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
             " pixels is larger than " + std::to_string(kMaxPNGSide) + " x " + std::to_string(kMaxPNGSide);
    // Frees what the begin call allocated, since png_image_finish_read, which would otherwise do
    // so, is not reached.
    png_image_free(&image);
    std::fclose(file);
    return false;
  }
  std::vector<uint8_t> pixels;
  // Taken before the format is overwritten below: PNG_FORMAT_RGBA has the alpha flag set for every
  // picture.
  bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (read) {
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so that is set first: 320 x 480 as RGBA gives 614400
    // bytes.
    pixels.resize(PNG_IMAGE_SIZE(image));
    read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  }
  if (!read) {
    reason = path + ": " + image.message;
    png_image_free(&image);
  }
  std::fclose(file);
  if (!read) return false;
  out.width = int(image.width);
  out.height = int(image.height);
  out.hasAlpha = hasAlpha;
  out.rgba = std::move(pixels);
  return true;
}

namespace {

// Checks the size before the casts to unsigned, where -1 would turn into 4294967295.
bool describe(png_image& image, const std::string& name, int width, int height, std::string& reason) {
  if (width <= 0 || height <= 0) {
    reason = name + ": nothing to write (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  return true;
}

}  // namespace

bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& reason) {
  png_image image;
  if (!describe(image, path, width, height, reason)) return false;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr)) {
    reason = path + ": " + image.message;
    return false;
  }
  return true;
}

bool writePNG(int fd, const std::string& name, const uint8_t* rgba, int width, int height, std::string& reason) {
  png_image image;
  std::FILE* file = nullptr;
  // The order matters: with a bad size fdopen is not called, `file` stays null and describe's
  // reason stands.
  if (!describe(image, name, width, height, reason) || !(file = fdopen(fd, "wb"))) {
    if (!file && width > 0 && height > 0) reason = name + ": " + std::strerror(errno);
    // Without a stream nothing else owns the descriptor; once fdopen succeeds, fclose closes it.
    close(fd);
    return false;
  }
  bool written = png_image_write_to_stdio(&image, file, 0, rgba, 0, nullptr);
  if (!written) reason = name + ": " + image.message;
  // Buffered bytes may reach the disk only here, so a failed close fails the write. fclose comes
  // first in the test so that it runs even after a libpng error, whose message is then kept.
  if (std::fclose(file) != 0 && written) {
    reason = name + ": " + std::strerror(errno);
    written = false;
  }
  return written;
}
