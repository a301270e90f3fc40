// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Images from files: only regular files, no picture larger than the limit
// decoded, and a file that failed once not read again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "EngineFixture.h"
#include "Folders.h"
#include "PNGFile.h"
#include "UIImage.h"

namespace {

// Noise does not compress: the file holds about as many bytes as its pixels.
void writeNoisePNG(const std::string& path, int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  std::mt19937 noise(7);
  for (uint8_t& byte : rgba) byte = uint8_t(noise());
  std::string reason;
  ASSERT_TRUE(writePNG(path, rgba.data(), width, height, reason)) << reason;
}

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHome = homeDirectory();
    std::filesystem::create_directory(dir.file("Zindle.app"));
    setHomeDirectory(dir.path);
  }
  void TearDown() override { setHomeDirectory(previousHome); }
  std::string art(const std::string& name) const { return dir.file("Zindle.app/" + name); }

  TempDir dir;
  std::string previousHome;
};

// One pixel wider than the limit: refused from the header, having read a
// sliver of the megabyte of pixel data; the limit itself is decoded.
TEST_F(ImageFileTest, APictureLargerThanTheLimitIsRefusedBeforeDecoding) {
  writeNoisePNG(art("wide.png"), int(kMaxPNGSide) + 1, 64);
  writeNoisePNG(art("tall.png"), 64, int(kMaxPNGSide) + 1);
  ASSERT_GT(std::filesystem::file_size(art("wide.png")), 1000000u);
  for (const char* name : {"wide.png", "tall.png"}) {
    PNGPixels pixels;
    std::string reason;
    const uint64_t before = bytesRead();
    EXPECT_FALSE(readPNG(art(name), pixels, reason)) << name;
    EXPECT_LT(bytesRead() - before, 64u * 1024) << name;
    EXPECT_NE(reason.find("is larger than 4096 x 4096"), std::string::npos) << reason;
    EXPECT_TRUE(pixels.rgba.empty());
  }
  writeNoisePNG(art("limit.png"), int(kMaxPNGSide), 2);
  PNGPixels pixels;
  std::string reason;
  EXPECT_TRUE(readPNG(art("limit.png"), pixels, reason)) << reason;
  EXPECT_EQ(pixels.width, int(kMaxPNGSide));
}

// A FIFO in place of an image (open() would wait for a writer for ever), a
// device, a folder: refused at once.
TEST_F(ImageFileTest, OnlyARegularFileIsReadAndOpeningNeverWaits) {
  ASSERT_EQ(mkfifo(art("Title.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", art("scope.png"));
  std::filesystem::create_directory(art("slider.png"));
  const std::pair<const char*, const char*> cases[] = {
      {"Title.png", "it is a FIFO"}, {"scope.png", "it is a device"}, {"slider.png", "it is a folder"}};
  for (const auto& [name, says] : cases) {
    PNGPixels pixels;
    std::string reason;
    EXPECT_FALSE(readPNG(art(name), pixels, reason));
    EXPECT_NE(reason.find(says), std::string::npos) << reason;
    EXPECT_EQ(UIImage::imageNamed(name), nullptr) << name;
  }
}

// The overlay asks for the same thumb eleven times: a damaged file is read
// once, and stays failed for the run; a missing one is looked for again.
TEST_F(ImageFileTest, AFailedImageIsNotReadAgainButAMissingOneIsLookedFor) {
  writeNoisePNG(art("damaged.png"), 256, 256);
  std::filesystem::resize_file(art("damaged.png"), std::filesystem::file_size(art("damaged.png")) / 2);
  EXPECT_EQ(UIImage::imageNamed("damaged.png"), nullptr);
  const uint64_t before = bytesRead();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(UIImage::imageNamed("damaged.png"), nullptr);
  EXPECT_LT(bytesRead() - before, 1024u) << "no more than the look at /proc/self/io itself";

  EXPECT_EQ(UIImage::imageNamed("later.png"), nullptr);
  writeNoisePNG(art("later.png"), 2, 2);
  EXPECT_NE(UIImage::imageNamed("later.png"), nullptr);
}

}  // namespace
