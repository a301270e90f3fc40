// The on-screen display backend: one SDL2 window with OpenGL ES 1.1 contexts.
#pragma once

#include <memory>
#include <string>

#include "Display.h"

std::unique_ptr<DisplayBackend> makeWindowDisplay(int scale, std::string& reason);
