// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "TakeLink.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// Pulls a take's script text out of a link. readTakeLink finds the take= word in the link's
// fragment, splits it at the first dot into a version and its data, then passes the data through
// base64url decoding, raw inflation and a text check. Each stage runs only if the one before it
// succeeded, and a refusal leaves a reason and an empty text.
constexpr std::string_view kKey = "take=";
constexpr int kRawDeflateWindow = -15;  // negative: no zlib header or trailer

// The fragment's take= word, without the key; none: npos in `found`.
std::string_view takeWord(std::string_view link, bool& found) {
  found = false;
  const size_t hash = link.find('#');
  if (hash == std::string_view::npos) return {};
  std::string_view rest = link.substr(hash + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    // With no '&' left, amp is npos and substr takes the whole rest, so the last word needs no
    // case of its own.
    const std::string_view word = rest.substr(0, amp);
    if (word.substr(0, kKey.size()) == kKey) {
      found = true;
      return word.substr(kKey.size());
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

int base64urlValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Unpadded base64url; false on any other character or a length no encoding gives.
bool fromBase64url(std::string_view text, std::vector<unsigned char>& bytes) {
  // A single character left over carries six bits, too few for a byte.
  if (text.size() % 4 == 1) return false;
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = base64urlValue(c);
    if (v < 0) return false;
    bits = (bits << 6) | uint32_t(v);
    held += 6;
    // A byte is ready once eight bits are held. "TWE" has the values 19, 22, 4: after two, bits is
    // 1238 with 12 held, giving 1238 >> 4 = 77 and keeping 6; the third makes 388 with 10 held,
    // giving 388 >> 2 = 97.
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<unsigned char>(bits >> held));
    }
    // Keeps just the bits not yet given out, fewer than eight, so the next shift by six cannot
    // overflow.
    bits &= (1u << held) - 1;
  }
  return true;
}

enum class Inflated { Whole, Damaged, TooLong };

Inflated inflateRaw(const std::vector<unsigned char>& packed, std::string& text) {
  z_stream z{};
  if (inflateInit2(&z, kRawDeflateWindow) != Z_OK) return Inflated::Damaged;
  z.next_in = const_cast<unsigned char*>(packed.data());
  z.avail_in = unsigned(packed.size());
  unsigned char chunk[16384];
  int status = Z_OK;
  Inflated result = Inflated::Whole;
  // Input that runs out before the stream's end makes inflate return Z_BUF_ERROR, which ends the
  // loop too.
  while (status == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
    // Checked after each chunk, so a small link that unpacks hugely costs at most one chunk beyond
    // the limit.
    if (text.size() > kMaxTakeLinkText) {
      result = Inflated::TooLong;
      break;
    }
  }
  // Whole: the stream's end reached with nothing after it.
  if (result == Inflated::Whole && (status != Z_STREAM_END || z.avail_in != 0)) result = Inflated::Damaged;
  inflateEnd(&z);
  return result;
}

// Well-formed UTF-8, no NUL: what the page's text can be.
bool isText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
    // in lead position gets 0 and is refused.
    const size_t length = c == 0 ? 0 : c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

}  // namespace

bool readTakeLink(std::string_view link, std::string& text, std::string& reason) {
  text.clear();
  if (link.size() > kMaxTakeLinkChars) {
    reason = "the take link is too long (" + std::to_string(link.size()) + " characters, at most " +
             std::to_string(kMaxTakeLinkChars) + "): share the take as a file";
    return false;
  }
  bool found = false;
  const std::string_view word = takeWord(link, found);
  const size_t dot = word.find('.');
  if (!found || dot == std::string_view::npos || dot == 0 ||
      word.substr(0, dot).find_first_not_of("0123456789") != std::string_view::npos) {
    reason = "that is no take link (one ends in #take=" + std::to_string(kTakeLinkVersion) + ".DATA)";
    return false;
  }
  const std::string_view version = word.substr(0, dot);
  // Compared as text, so a version of many digits cannot overflow a number.
  if (version != std::to_string(kTakeLinkVersion)) {
    reason = "the take link is of version " + std::string(version) + "; this zindle reads version " +
             std::to_string(kTakeLinkVersion) + " only";
    return false;
  }
  std::vector<unsigned char> packed;
  const Inflated inflated = fromBase64url(word.substr(dot + 1), packed) ? inflateRaw(packed, text) : Inflated::Damaged;
  if (inflated == Inflated::TooLong) {
    reason = "the take in the link unpacks to more than " + std::to_string(kMaxTakeLinkText) + " bytes";
  } else if (inflated == Inflated::Damaged || !isText(text)) {
    reason = "the take link is damaged (cut short or changed)";
  } else {
    return true;
  }
  // inflateRaw appends as it goes, so a failed link may have left part of a take here.
  text.clear();
  return false;
}
