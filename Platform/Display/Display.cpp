#include "Display.h"

#include "DisplayHeadless.h"
#include "DisplayWindow.h"
#include "UIScreen.h"

static std::unique_ptr<DisplayBackend> theDisplay;

bool openWindowDisplay(const WindowRequest& request, std::string& reason) {
  if (theDisplay) {
    reason = "a display is already open";
    return false;
  }
  theDisplay = makeWindowDisplay(request, reason);
  return theDisplay != nullptr;
}

bool openHeadlessDisplay(std::string& reason) {
  if (theDisplay) {
    reason = "a display is already open";
    return false;
  }
  theDisplay = makeHeadlessDisplay(reason);
  return theDisplay != nullptr;
}

void closeDisplay() { theDisplay.reset(); }

DisplayBackend* currentDisplay() { return theDisplay.get(); }

PictureFit displayFit() { return theDisplay ? theDisplay->fit() : fitPicture(UIScreen::kWidth, UIScreen::kHeight); }

void presentWindow(const UIWindow& window) {
  if (theDisplay) theDisplay->show(window);
}
