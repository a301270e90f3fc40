#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The window's states under a window manager (openbox on Xvfb, 1600 x 1200):
# maximised, then F11 and F11 again, the window comes back maximised where
# it was (xwininfo, xprop); a plain window comes back from fullscreen at its
# own place and size. Fullscreen, the picture fills the screen's height
# (800 x 1200 between bars, sharp to 2x and smoothed the last step), and a
# tap on the screen's top-right corner opens the overlay through the same
# rectangle.
source "$(dirname "$0")/harness.sh"
require xwininfo xprop import convert
build_preset plain zindle
show_logs app.log openbox.log
start_xvfb 1600x1200x24
start_window_manager

geometry() {  # the window's place and size on the screen
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
has_state() { xprop -id "$window" _NET_WM_STATE | grep -q "_NET_WM_STATE_$1"; }
lacks_state() { ! has_state "$1"; }
at_geometry() { [ "$(geometry)" = "$1" ]; }
press() {  # key...: to the window, focused first
  xdotool windowfocus --sync "$window"
  xdotool key "$@"
}
# The colour of a pixel of the screen as ImageMagick writes it, 0 to 255 a channel.
pixel() { convert "$run/root.png" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$1+$2" info:; }

# Sound is no part of this: the run plays silent.
SDL_AUDIODRIVER=none-such start app.log build/zindle --scale 1 --no-midi --documents "$run/docs"
app_pid=$pid
wait_for_window "$app_pid"
# Away from where it opened, so that a window put back there by chance would not pass.
opened=$(geometry)
xdotool windowmove "$window" 200 100
wait_until 5 "the window did not move" eval '[ "$(geometry)" != "$opened" ]'
plain=$(geometry)

# ---- Maximised, fullscreen and back: maximised again, where it was.
press super+Up
wait_until 5 "the window was not maximised" has_state MAXIMIZED_VERT
wait_until 5 "the maximised window did not grow" eval '[ "$(geometry)" != "$plain" ]'
maximised=$(geometry)
press F11
wait_until 5 "F11 did not make the window fullscreen" has_state FULLSCREEN
wait_until 5 "fullscreen is not the whole screen: $(geometry)" at_geometry "0 0 1600 1200"

# The picture fills the height: 800 x 1200 at x 400, black bars beside it.
filled() {
  import -window root "$run/root.png"
  [ "$(pixel 399 600)" = "0,0,0" ] && [ "$(pixel 1200 600)" = "0,0,0" ] &&
    [ "$(pixel 400 1199)" != "0,0,0" ] && [ "$(pixel 1199 0)" != "0,0,0" ]
}
wait_until 5 "the fullscreen picture does not fill the height between bars at 400 and 1200" filled
# The overlay's corner, point (310, 10), is at (400 + 310 x 2.5, 10 x 2.5).
light() { convert "$run/root.png" -crop 800x1200+400+0 -channel R -separate +channel -threshold 60% \
  -format "%[fx:round(mean*w*h)]" info:; }
overlay_shown() { import -window root "$run/root.png" && [ "$(light)" -gt 20000 ]; }
xdotool mousemove 1175 25 click 1
wait_until 5 "a tap on the fullscreen picture's top-right corner did not open the overlay" overlay_shown
press Escape

press F11
wait_until 5 "F11 again did not leave fullscreen" lacks_state FULLSCREEN
wait_until 5 "the window left fullscreen unmaximised" has_state MAXIMIZED_VERT
wait_until 5 "the window left fullscreen at $(geometry), not maximised at $maximised" at_geometry "$maximised"
echo "maximised $maximised: F11 filled the screen's height, F11 again restored it maximised"

# ---- A plain window: back from fullscreen at its own place and size.
press super+Down
wait_until 5 "the window was not restored from maximised" lacks_state MAXIMIZED_VERT
wait_until 5 "the window came back from maximised at $(geometry), not $plain" at_geometry "$plain"
press F11
wait_until 5 "F11 did not make the plain window fullscreen" at_geometry "0 0 1600 1200"
press F11
wait_until 5 "the plain window left fullscreen at $(geometry), not $plain" at_geometry "$plain"
lacks_state MAXIMIZED_VERT || fail "the plain window came back maximised"
echo "plain $plain: F11 twice restored its place and size"

xdotool windowfocus --sync "$window" keydown ctrl+q  # the window is gone before the key comes up
xdotool keyup ctrl+q 2>/dev/null || true
wait_exit "$app_pid" 0 "Ctrl+Q"
