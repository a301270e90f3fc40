#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The words over the picture in a real window (Xvfb, xdotool, the window's
# pixels): a first run, with no settings file yet, shows the hint under the
# title and beside the settings corners until the first touch; ] shows the
# next voice's name over the picture, gone three seconds later; the second
# run, the settings file there, shows no hint. The title names the voice the
# run started with, a factory voice.
source "$(dirname "$0")/harness.sh"
require import convert
build_preset plain zindle zindle_xclose
show_logs 'app*.log'
start_xvfb 800x1000x24

# Pixels of the words' light amber in a rectangle of the window (the grid,
# the title and the trace hold no red that bright).
words() {  # WxH+X+Y
  import -window "$window" "$run/shot.png"
  convert "$run/shot.png" -crop "$1" +repage -channel R -separate +channel -threshold 85% \
    -format "%[fx:round(mean*w*h)]" info:
}
hint_shown() { [ "$(words 300x50+10+328)" -gt 300 ] && [ "$(words 70x12+246+6)" -gt 40 ]; }
hint_gone() { [ "$(words 300x50+10+328)" -lt 20 ] && [ "$(words 70x12+246+6)" -lt 5 ]; }
name_shown() { [ "$(words 320x20+0+54)" -gt 40 ]; }
name_gone() { [ "$(words 320x20+0+54)" -lt 5 ]; }
start_run() {  # log
  # Sound is no part of this: the run plays silent. No MIDI port either.
  SDL_AUDIODRIVER=none-such start "$1" build/zindle --scale 1 --no-midi --documents "$run/docs"
  app_pid=$pid
  wait_for_window "$app_pid"
}

start_run app.log
wait_until 5 "the first run shows no hint" hint_shown
title_shows "Zindle — default (no sound output)" || fail "the title does not name the factory voice the run started with: $(cat "$run/title")"
tap 160 240
wait_until 5 "the hint stayed after the first touch" hint_gone
xdotool key --window "$window" bracketright
wait_until 5 "the title did not become 'Zindle — buzz (no sound output)' after ]" \
  title_shows "Zindle — buzz (no sound output)"
wait_until 2 "] showed no voice name over the picture" name_shown
stepped=$SECONDS
wait_until 5 "the voice's name stayed over the picture" name_gone
gone=$((SECONDS - stepped))
[ "$gone" -le 3 ] || fail "the voice's name stayed $gone s"
"build/zindle_xclose" "$window"
wait_exit "$app_pid" 0 "its window was closed"
echo "first run: the hint until the first touch, the voice's name after ] for about two seconds"

# The hint is in the first picture a window shows, when it is there at all.
start_run app2.log
hint_gone || fail "the second run shows the hint again"
"build/zindle_xclose" "$window"
wait_exit "$app_pid" 0 "its window was closed"
echo "second run: no hint"
