// PNG files: implements reading every PNG libpng knows (palette, grey, 16-bit,
// interlaced) as RGBA8 and writing RGBA8; leaves out gamma and colour
// management (pixels are taken as they are stored).
#include "PNGFile.h"

#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool readPNG(const std::string& path, PNGPixels& out, std::string& reason) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    reason = path + ": " + image.message;
    return false;
  }
  bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    reason = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  out.hasAlpha = hasAlpha;
  out.rgba = std::move(pixels);
  return true;
}

namespace {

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
  if (!describe(image, name, width, height, reason) || !(file = fdopen(fd, "wb"))) {
    if (!file && width > 0 && height > 0) reason = name + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  bool written = png_image_write_to_stdio(&image, file, 0, rgba, 0, nullptr);
  if (!written) reason = name + ": " + image.message;
  if (std::fclose(file) != 0 && written) {
    reason = name + ": " + std::strerror(errno);
    written = false;
  }
  return written;
}
