// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// A take shared as a link: the take's script in the link's fragment, which
// never reaches a server, as the page writes it:
//
//   ANY-ADDRESS#take=VERSION.DATA
//
// VERSION is 1; DATA is the script's text compressed by raw deflate (RFC
// 1951, the browser's CompressionStream "deflate-raw"), in base64url without
// padding (RFC 4648's URL-safe alphabet). Other `&`-separated words may
// stand beside take= in the fragment.
// Implements: the link read back into the script's text, refused whole, with
// one reason, when its version is newer, its data is damaged (not base64url,
// not raw deflate, not UTF-8 text) or it is longer than the limits below.
// Leaves out: writing links (the page does), links that stand for a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr int kTakeLinkVersion = 1;
// The longest link taken (the address bars and share sheets of phones hold
// far longer ones), and the longest text it may unpack to: a take beyond
// these goes as a file.
constexpr size_t kMaxTakeLinkChars = 64 * 1024;
constexpr size_t kMaxTakeLinkText = 4 << 20;

// The script's text; false with `reason` ("the take link is damaged") else.
bool readTakeLink(std::string_view link, std::string& text, std::string& reason);
