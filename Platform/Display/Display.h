// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The display: where GL contexts come from and where the window is shown.
// Chosen once at start-up, before any view is made: an on-screen SDL window
// or headless EGL with no surface at all (views draw into their own
// framebuffers either way). Nothing downstream asks which one it has.
#pragma once

#include <memory>
#include <string>

#include "PictureFit.h"

class UIWindow;

// What each backend does for the EAGL layer and the window.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual void* createContext() = 0;  // an OpenGL ES 1.1 context, nullptr on failure
  virtual void destroyContext(void* context) = 0;
  virtual bool makeCurrent(void* context) = 0;  // nullptr: no context current
  virtual void* procAddress(const char* name) = 0;
  // Puts the composed window on screen, all of it or what may have changed
  // since the last show; the headless backends show nothing.
  virtual void show(const UIWindow& window, bool whole) = 0;
  // Where the picture lies in the window now.
  virtual PictureFit fit() const = 0;
  // The window's own: fullscreen on and off, its title, the size to keep
  // for the next start (the last one outside fullscreen). Headless: nothing.
  virtual void toggleFullscreen() {}
  virtual void setTitle(const std::string&) {}
  virtual bool windowedSize(int&, int&) const { return false; }
};

// Opens a window showing the 320 x 480 screen: at the scale asked for, cut
// down (saying so on stderr) to what fits the desktop; else at the size
// kept, cut down to the desktop; else as large as the desktop allows. The
// window may then be resized freely. false, with `reason` saying why (no
// display, no OpenGL ES 1.1), if it cannot.
bool openWindowDisplay(const WindowRequest& request, std::string& reason);
// When the window's connection to its display server breaks (the server
// crashed, the session ended), `action` runs on the thread that found it,
// in the middle of a window system call that cannot go on: it must touch
// neither the window nor GL, and must end the process. Until one is set, or
// if it returns, the process exits with status 1.
void setDisplayLostAction(void (*action)());

// Headless: EGL on Mesa's surfaceless platform, no X server needed.
bool openHeadlessDisplay(std::string& reason);
// Headless with no pictures at all, for a run that takes no screenshot: no
// GL driver is loaded, and the views draw nothing (DisplayPictureless.cpp).
void openPicturelessDisplay();
// Closes whichever display is open. Every GL context must be gone first.
void closeDisplay();

DisplayBackend* currentDisplay();  // nullptr before a display is open
// The picture in the window; the whole 320 x 480 at one pixel a point when
// headless or closed.
PictureFit displayFit();
// Composes `window` and shows what changed (nothing when headless). Called
// after each present of the key window's GL layer; `whole` when the screen
// was exposed or resized and lost what it showed.
void presentWindow(const UIWindow& window, bool whole = false);
