// Input: SDL mouse and finger events turned into touches of the window.
//
// Implements: the left mouse button as one finger (down, drag, up), SDL's
// finger events for real touch screens, each finger taken once (the mouse
// events SDL makes up from touches are ignored), window pixels mapped back
// to points by the display's scale.
// Leaves out: the keyboard, other mouse buttons, the wheel, pens.
#pragma once

union SDL_Event;
class UIWindow;

// Hands one event to the window; true when it was a touch the input layer
// took (whether or not a view used it).
bool handleInputEvent(const SDL_Event& event, UIWindow& window);
// The same at a given scale (window pixels a point).
bool handleInputEvent(const SDL_Event& event, UIWindow& window, int scale);
