// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Presses of a hardware keyboard's keys, as the phone's view kit hands them
// to views: the key by its USB HID usage.
//
// Implements: the keys the instrument knows, and whether Control was held.
// Leaves out: the other modifier flags, key repeat, the characters a key types.
#pragma once

enum class UIKeyboardHIDUsage {
  KeyboardS = 0x16,
  KeyboardEscape = 0x29,
  KeyboardOpenBracket = 0x2F,
  KeyboardCloseBracket = 0x30,
  KeyboardPageUp = 0x4B,
  KeyboardPageDown = 0x4E,
};

struct UIPress {
  UIKeyboardHIDUsage key = UIKeyboardHIDUsage::KeyboardEscape;
  bool control = false;
};
