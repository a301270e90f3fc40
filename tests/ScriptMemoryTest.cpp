// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// What parsing a script costs in memory beside its text: counted by the
// program's own operator new, so the figure is exact and the same on every
// machine.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "Script.h"

namespace {

std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};

}  // namespace

// Counted as the C library sizes each block.
void* operator new(size_t size) {
  void* block = std::malloc(size);
  if (!block) throw std::bad_alloc();
  const size_t now = live += malloc_usable_size(block);
  for (size_t was = peak; now > was && !peak.compare_exchange_weak(was, now);) {
  }
  return block;
}

void operator delete(void* block) noexcept {
  if (block) live -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

// The densest script there is: a command in every 12 bytes. Its commands
// stay within three times its size, however the vector would grow.
TEST(ScriptMemory, ACommandEveryTwelveBytesCostsAtMostThreeTimesTheText) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "at 0 memory\n";
  text += "end 1\n";
  const size_t before = live;
  peak = before;
  ScriptResult r = parseScript(text, 0);  // no voice line: their size does not matter
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.script.commands.size(), 1000000u);
  const size_t cost = peak - before;
  EXPECT_LE(cost, 3 * text.size()) << "the parse took " << cost << " bytes for " << text.size() << " of text";
  EXPECT_GT(cost, 0u);
  std::printf("parsing %zu bytes of script took %zu bytes more at most (%.2f times)\n", text.size(), cost,
              double(cost) / double(text.size()));
}

}  // namespace
