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
// each context. For one 320 x 480 picture handing the work over costs more
// than it saves: with a held note at scale 2 on 15 cores the process took
// 17 % of a core with no drawing threads or one, 17.4 % with two and 22.6 %
// with fifteen, and no threads leaves 5 in the process instead of 65. Read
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
