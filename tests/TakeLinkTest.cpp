// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A take link read back into its script, and every kind of link refused
// with its one reason: links are made here as the page makes them (raw
// deflate, unpadded base64url).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "TakeLink.h"

namespace {

// A window of -15 bits makes zlib write the bare deflate stream, with no header or checksum around
// it. The buffer is sized by deflateBound, so one call with Z_FINISH must reach the end of the
// stream.
std::string deflateRaw(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cut to the bytes written: the zeros left over from the bound would otherwise be encoded into
  // the link.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Bits queue up in `bits` and leave six at a time from the top; the mask drops those already sent,
// so their running off the high end does no harm. The last 2 or 4 bits are filled with zeros on
// the right, with no '=' after them: the single byte 0xff gives 63 and then 48, "_w".
std::string base64url(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) out += kAlphabet[(bits >> (held -= 6)) & 63];
  }
  if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63];
  return out;
}

std::string linkOf(const std::string& text, const std::string& version = "1") {
  return "https://example.org/zindle/#take=" + version + "." + base64url(deflateRaw(text));
}

const std::string kTake = "latency low\nat 0 voice 00ff\nat 10.5 down 160 240\nat 700 up 160 240\nend 1000\n";

TEST(TakeLinkTest, GivesBackTheTakeAmongOtherWords) {
  // The first 28 characters of a link run up to and including the '#', so the second link has its
  // take= between two other fields of the fragment.
  for (const std::string& link : {linkOf(kTake), "index.html?guides=1#voice=x&" + linkOf(kTake).substr(28) + "&y"}) {
    std::string text, reason;
    EXPECT_TRUE(readTakeLink(link, text, reason)) << link << ": " << reason;
    EXPECT_EQ(text, kTake);
  }
}

TEST(TakeLinkTest, RefusesEveryDamagedLinkWithItsReason) {
  const std::string good = linkOf(kTake);
  // The search for the dot starts at "take=" because the host name has a dot too.
  const std::string data = good.substr(good.find('.', good.find("take=")) + 1);
  const std::string base = "https://example.org/#take=1.";
  std::string bomb(kMaxTakeLinkText + 1, 'a');
  // Two cases hold text that unpacks but is refused: one with a zero byte, its length given so
  // that the string doesn't end there, and one where 0xc3 lacks the continuation byte UTF-8
  // requires.
  const struct {
    std::string link, reason;
  } cases[] = {
      {"https://example.org/", "that is no take link"},
      {"https://example.org/#voice=1.abc", "that is no take link"},
      {"https://example.org/#take=abc", "that is no take link"},
      {linkOf(kTake, "2"), "the take link is of version 2; this zindle reads version 1 only"},
      {base + data.substr(0, data.size() / 2), "the take link is damaged"},
      {base + data + "AAAA", "the take link is damaged"},
      {base + "not+base64/", "the take link is damaged"},
      {base + base64url(std::string("\xff\xfe", 2)), "the take link is damaged"},
      {linkOf(std::string("at 0 down\0 1 2\n", 15)), "the take link is damaged"},
      {linkOf("\xc3(\n"), "the take link is damaged"},
      {base + std::string(kMaxTakeLinkChars, 'A'), "the take link is too long"},
      {linkOf(bomb), "the take in the link unpacks to more than"},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so that the check for empty text shows a refusal clears it.
    std::string text = "left over", reason;
    EXPECT_FALSE(readTakeLink(c.link, text, reason)) << c.link.substr(0, 80);
    // Only the start has to match, as the last case leaves out the limit that follows.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.link.substr(0, 80) << ": " << reason;
    EXPECT_TRUE(text.empty());
  }
}

TEST(TakeLinkTest, TheOptionPlaysTheLinkInPlaceOfAScript) {
  std::vector<const char*> words = {"zindle", "--take-link", "x#take=1.AA", "--record", "out.wav"};
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parseCommandLine(int(words.size()), words.data(), line, error)) << error;
  EXPECT_EQ(line.takeLink, "x#take=1.AA");
  EXPECT_EQ(line.headless, line.takeLink) << "a headless run";
  std::vector<const char*> both = {"zindle", "--take-link", "x", "--headless", "play.txt"};
  CommandLine refused;
  EXPECT_FALSE(parseCommandLine(int(both.size()), both.data(), refused, error));
  EXPECT_EQ(error, "--take-link plays the take in place of --headless SCRIPT: give one of them");
}

}  // namespace
