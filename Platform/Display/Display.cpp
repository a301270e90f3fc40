// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
#include "Display.h"

#include <cstdlib>

#include "DisplayHeadless.h"
#include "DisplayPictureless.h"
#include "DisplayWindow.h"
#include "UIScreen.h"

static std::unique_ptr<DisplayBackend> theDisplay;

// Mesa's software rasteriser (llvmpipe) starts a drawing thread per core for
// each context. A 320 x 480 picture is too small to gain from them: handing
// the work over costs more than it saves, and each thread is one more in the
// process (tools/window-cost.sh measures the window's share of a core). Read
// when the driver loads; a user's own setting stays.
static void chooseRasterThreads() { setenv("LP_NUM_THREADS", "0", 0); }

bool openWindowDisplay(const WindowRequest& request, std::string& reason) {
  if (theDisplay) {
    reason = "a display is already open";
    return false;
  }
  chooseRasterThreads();
  theDisplay = makeWindowDisplay(request, reason);
  return theDisplay != nullptr;
}

bool openHeadlessDisplay(std::string& reason) {
  if (theDisplay) {
    reason = "a display is already open";
    return false;
  }
  chooseRasterThreads();
  theDisplay = makeHeadlessDisplay(reason);
  return theDisplay != nullptr;
}

void openPicturelessDisplay() {
  if (!theDisplay) theDisplay = makePicturelessDisplay();
}

void closeDisplay() { theDisplay.reset(); }

DisplayBackend* currentDisplay() { return theDisplay.get(); }

PictureFit displayFit() { return theDisplay ? theDisplay->fit() : fitPicture(UIScreen::kWidth, UIScreen::kHeight); }

void presentWindow(const UIWindow& window, bool whole) {
  if (theDisplay) theDisplay->show(window, whole);
}
