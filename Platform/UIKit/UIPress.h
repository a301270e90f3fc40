// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Presses of a hardware keyboard's keys, as the phone's view kit hands them
// to views: the key by its USB HID usage.
//
// Implements: the keys the instrument knows.
// Leaves out: modifier flags, key repeat, the characters a key types.
#pragma once

enum class UIKeyboardHIDUsage {
  KeyboardEscape = 0x29,
};

struct UIPress {
  UIKeyboardHIDUsage key = UIKeyboardHIDUsage::KeyboardEscape;
};
