#include "Display.h"

#include "DisplayHeadless.h"
#include "DisplayWindow.h"

static std::unique_ptr<DisplayBackend> theDisplay;

bool openWindowDisplay(int scale, std::string& reason) {
  if (theDisplay) {
    reason = "a display is already open";
    return false;
  }
  theDisplay = makeWindowDisplay(scale, reason);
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

int displayScale() { return theDisplay ? theDisplay->scale() : 1; }


void presentWindow(const UIWindow& window) {
  if (theDisplay) theDisplay->show(window);
}
