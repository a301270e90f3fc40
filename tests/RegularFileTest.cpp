// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The one reader of a small file's start and the one writer of whole
// buffers: what a voice, a settings copy or a take's data relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    EXPECT_FALSE(start.failed()) << c.length << ": " << start.failure.reason;
    EXPECT_EQ(start.got, c.got) << c.length;
    EXPECT_EQ(start.longer, c.longer) << c.length;
    EXPECT_EQ(start.holdsExactly(kAsked), c.exact) << c.length;
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + long(c.got), bytes.begin())) << c.length;
  }
}

// A refusal of the reader's own (what stands there is no regular file) has
// no errno, only words; the system's refusal has its errno and its words.
TEST(RegularFileTest, AFileStartOpensOnlyARegularFileAndNeverWaits) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  unsigned char bytes[kAsked];
  struct Case {
    std::string path;
    int error;
    const char* reason;
  };
  const Case cases[] = {{dir.file("fifo"), 0, "it is a FIFO, not a regular file"},
                        {dir.path, 0, "it is a folder"},
                        {dir.file("missing"), ENOENT, "No such file or directory"}};
  for (const auto& [path, error, reason] : cases) {
    const FileStart start = readFileStart(path, bytes, sizeof bytes);
    EXPECT_TRUE(start.failed()) << path;
    EXPECT_EQ(start.failure.error, error) << path;
    EXPECT_EQ(start.failure.reason, reason) << path;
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
  Failure failure;
  EXPECT_TRUE(writeAll(fd, "abcdef", 6, failure));
  EXPECT_TRUE(writeAll(fd, "XY", 2, failure, 1));
  EXPECT_TRUE(writeAll(fd, "gh", 2, failure));
  EXPECT_TRUE(writeAll(fd, "Z", 1, failure, 10)) << "beyond the end: a hole before it";
  EXPECT_EQ(failure.reason, "") << "nothing said of writes that went through";
  close(fd);
  const std::vector<unsigned char> want = {'a', 'X', 'Y', 'd', 'e', 'f', 'g', 'h', 0, 0, 'Z'};
  EXPECT_EQ(readFile(dir.file("f")), want);
}

TEST(RegularFileTest, AWriteThatCannotBeMadeGivesItsError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Case {
    int fd;
    long long at;
    int error;
    const char* why;
  };
  const Case cases[] = {{fds[0], kAtFilePosition, EBADF, "the reading end"},
                        {fds[1], 0, ESPIPE, "a pipe has no offsets"}};
  for (const Case& c : cases) {
    Failure failure;
    EXPECT_FALSE(writeAll(c.fd, "a", 1, failure, c.at)) << c.why;
    EXPECT_EQ(failure.error, c.error) << c.why;
    EXPECT_EQ(failure.reason, std::strerror(c.error)) << c.why;
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
