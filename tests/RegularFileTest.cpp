// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The one reader of a small file's start and the one writer of whole
// buffers: what a voice, a settings copy or a take's data relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "RegularFile.h"

namespace {

constexpr size_t kAsked = 116;

TEST(RegularFileTest, AFileStartTellsShortWholeAndLongerFilesApart) {
  struct Case {
    size_t length;
    size_t got;
    bool longer, exact;
  };
  const Case cases[] = {{0, 0, false, false},
                        {kAsked - 1, kAsked - 1, false, false},
                        {kAsked, kAsked, false, true},
                        {kAsked + 1, kAsked, true, false},
                        {4096, kAsked, true, false}};
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(c.length);
    for (size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    writeFile(dir.file("f"), bytes);
    std::vector<unsigned char> read(kAsked, 0);
    const FileStart start = readFileStart(dir.file("f"), read.data(), read.size());
    EXPECT_EQ(start.reason, "") << c.length;
    EXPECT_EQ(start.got, c.got) << c.length;
    EXPECT_EQ(start.longer, c.longer) << c.length;
    EXPECT_EQ(start.holdsExactly(kAsked), c.exact) << c.length;
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + long(c.got), bytes.begin())) << c.length;
  }
}

TEST(RegularFileTest, AFileStartOpensOnlyARegularFileAndNeverWaits) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  unsigned char bytes[kAsked];
  for (const auto& [path, reason] :
       {std::pair<std::string, std::string>{dir.file("fifo"), "it is a FIFO, not a regular file"},
        {dir.path, "it is a folder"},
        {dir.file("missing"), "No such file or directory"}}) {
    const FileStart start = readFileStart(path, bytes, sizeof bytes);
    EXPECT_EQ(start.reason, reason) << path;
    EXPECT_EQ(start.got, 0u) << path;
    EXPECT_FALSE(start.holdsExactly(0)) << path;
  }
}

// At an offset the bytes land there and the descriptor's own position stays,
// so that a later write from the position still follows what it wrote itself.
TEST(RegularFileTest, WritesLandAtTheOffsetOrAtTheFilesPosition) {
  TempDir dir;
  const int fd = open(dir.file("f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(writeAll(fd, "abcdef", 6), 0);
  EXPECT_EQ(writeAll(fd, "XY", 2, 1), 0);
  EXPECT_EQ(writeAll(fd, "gh", 2), 0);
  EXPECT_EQ(writeAll(fd, "Z", 1, 10), 0) << "beyond the end: a hole before it";
  close(fd);
  const std::vector<unsigned char> want = {'a', 'X', 'Y', 'd', 'e', 'f', 'g', 'h', 0, 0, 'Z'};
  EXPECT_EQ(readFile(dir.file("f")), want);
}

TEST(RegularFileTest, AWriteThatCannotBeMadeGivesItsError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(writeAll(fds[0], "a", 1), EBADF) << "the reading end";
  EXPECT_EQ(writeAll(fds[1], "a", 1, 0), ESPIPE) << "a pipe has no offsets";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
