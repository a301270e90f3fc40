// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The main interface: what the phone's interface file holds. The window,
// visible at launch, with the EAGLView filling it (made through its coder
// constructor), and the delegate holding both.
#pragma once

#include "UIApplication.h"

// What main hands to UIApplicationMain.
extern const UIMainInterfaceFile kMainWindow;
