// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// PNG files on a web page: implements reading the images the page had the
// browser decode before start (exact pixels: no premultiplying, no colour
// conversion), by their path in the in-memory file system, and writing RGBA8
// as an uncompressed PNG (stored deflate blocks), valid for every reader.
// Leaves out: decoding a PNG the page did not decode, compression.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PNGFile.h"

namespace {

// The JavaScript below is not C++ to lay out.
// clang-format off
// Module.images[path]: {width, height, hasAlpha, rgba (Uint8Array)}.
EM_JS(int, decodedSize, (const char* pathText, int* width, int* height, int* hasAlpha), {
  var image = Module.images && Module.images[UTF8ToString(pathText)];
  if (!image) return 0;
  HEAP32[width >> 2] = image.width;
  HEAP32[height >> 2] = image.height;
  HEAP32[hasAlpha >> 2] = image.hasAlpha ? 1 : 0;
  return 1;
});

EM_JS(void, copyDecoded, (const char* pathText, uint8_t* out), {
  HEAPU8.set(Module.images[UTF8ToString(pathText)].rgba, out);
});
// clang-format on

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void putBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  putBE32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBE32(out, crc32(&out[start], out.size() - start));
}

// A zlib stream of stored blocks: no compression, 65535 bytes a block at most.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
  constexpr size_t kMaxBlock = 65535;
  std::vector<uint8_t> z = {0x78, 0x01};
  uint32_t a = 1, b = 0;  // Adler-32
  size_t at = 0;
  do {
    const size_t n = std::min(kMaxBlock, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);  // the last block says so
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    for (size_t i = at; i < at + n; ++i) {
      z.push_back(raw[i]);
      a = (a + raw[i]) % 65521;
      b = (b + a) % 65521;
    }
    at += n;
  } while (at < raw.size());
  putBE32(z, b << 16 | a);
  return z;
}

}  // namespace

bool readPNG(const std::string& path, PNGPixels& out, std::string& reason) {
  int width = 0, height = 0, hasAlpha = 0;
  if (!decodedSize(path.c_str(), &width, &height, &hasAlpha)) {
    reason = path + ": not among the images the page decoded";
    return false;
  }
  out.width = width;
  out.height = height;
  out.hasAlpha = hasAlpha != 0;
  out.rgba.resize(size_t(width) * size_t(height) * 4);
  copyDecoded(path.c_str(), out.rgba.data());
  return true;
}

namespace {

// The whole file of an RGBA8 picture; width and height above 0.
std::vector<uint8_t> encodePNG(const uint8_t* rgba, int width, int height) {
  const size_t stride = size_t(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba + size_t(y) * stride, rgba + size_t(y + 1) * stride);
  }
  std::vector<uint8_t> header;
  putBE32(header, uint32_t(width));
  putBE32(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  putChunk(file, "IHDR", header);
  putChunk(file, "IDAT", storedZlib(raw));
  putChunk(file, "IEND", {});
  return file;
}

bool nothingToWrite(const std::string& name, int width, int height, std::string& reason) {
  if (width > 0 && height > 0) return false;
  reason = name + ": nothing to write (" + std::to_string(width) + " x " + std::to_string(height) + ")";
  return true;
}

// Writes and closes `f` (which may be null: a failed open).
bool writeAndClose(std::FILE* f, const std::vector<uint8_t>& file, const std::string& name, std::string& reason) {
  bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f && std::fclose(f) != 0) written = false;
  if (!written) reason = name + ": " + std::strerror(errno);
  return written;
}

}  // namespace

bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& reason) {
  if (nothingToWrite(path, width, height, reason)) return false;
  return writeAndClose(std::fopen(path.c_str(), "wb"), encodePNG(rgba, width, height), path, reason);
}

bool writePNG(int fd, const std::string& name, const uint8_t* rgba, int width, int height, std::string& reason) {
  if (nothingToWrite(name, width, height, reason)) {
    close(fd);
    return false;
  }
  std::FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return writeAndClose(f, encodePNG(rgba, width, height), name, reason);
}
