// The headless display backend: EGL on Mesa's surfaceless platform.
#pragma once

#include <memory>
#include <string>

#include "Display.h"

std::unique_ptr<DisplayBackend> makeHeadlessDisplay(std::string& reason);
