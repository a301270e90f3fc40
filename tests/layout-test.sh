#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The parts use only the ones below them: Foundation < UIKit, JACK <
# Display, Audio, MIDI < App < the instrument (Classes), which never sees
# JACK < the plugin's core < its LV2 and CLAP glue. Three checks:
# - every include names a header alone, so that a folder reaches just the
#   services its build target links (a path would get round that);
# - no file includes a header of a part above its own;
# - given the built archives (FOLDER=ARCHIVE ...), none needs a symbol that
#   only a part above its own defines: a call up that would have to be
#   resolved by linking the two together.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0

if grep -rnE '#include "[^"]*(\.\./|/)' Platform Classes main.cpp; then
  echo "FAIL: the includes above name a path; include headers by name (the build gives each folder its services)"
  failed=1
fi

# The folders a part may use besides its own.
below() {
  case "$1" in
    Platform/Foundation) ;;
    Platform/UIKit | Platform/JACK) echo Platform/Foundation ;;
    Platform/Display) echo Platform/Foundation Platform/UIKit ;;
    Platform/Audio | Platform/MIDI) echo Platform/Foundation Platform/UIKit Platform/JACK ;;
    Platform/App) echo Platform/Foundation Platform/UIKit Platform/JACK Platform/Display Platform/Audio Platform/MIDI ;;
    Classes) echo Platform/Foundation Platform/UIKit Platform/Display Platform/Audio Platform/MIDI Platform/App ;;
    # The plugin plays the instrument's engine with no view: never the
    # display, the application or a device of its own.
    Plugin/Core) echo Platform/Foundation Platform/UIKit Platform/Audio Platform/MIDI Classes ;;
    Plugin/LV2 | Plugin/CLAP) echo Plugin/Core ;;
    *) echo "FAIL: $1 is no part of the layout" >&2; return 1 ;;
  esac
}
parts="Platform/Foundation Platform/UIKit Platform/JACK Platform/Display Platform/Audio Platform/MIDI Platform/App Classes
  Plugin/Core Plugin/LV2 Plugin/CLAP"

allowed() {  # part, other part
  [ "$1" = "$2" ] && return 0
  for p in $(below "$1"); do [ "$p" = "$2" ] && return 0; done
  return 1
}

shopt -s nullglob  # a part may have no header of its own
for part in $parts; do
  for file in "$part"/*.cpp "$part"/*.h; do
    while read -r header; do
      for other in $parts; do
        if [ -e "$other/$header" ] && ! allowed "$part" "$other"; then
          echo "FAIL: $file includes $header of $other, above it"
          failed=1
        fi
      done
    done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
  done
done

# Symbols: FOLDER=ARCHIVE arguments, one a built library.
declare -A partOf
for arg in "$@"; do partOf["${arg#*=}"]="${arg%%=*}"; done
defined() { nm --defined-only --format=posix "$1" 2>/dev/null | awk 'NF >= 2 && $2 !~ /^[Uw]$/ {print $1}' | sort -u; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for archive in "${!partOf[@]}"; do defined "$archive" > "$scratch/$(basename "$archive").defined"; done
for archive in "${!partOf[@]}"; do
  part=${partOf[$archive]}
  nm --undefined-only --format=posix "$archive" 2>/dev/null | awk '{print $1}' | sort -u > "$scratch/needed"
  # What its own part and the ones below define is fine wherever else it is defined too.
  : > "$scratch/reachable"
  for other in "${!partOf[@]}"; do
    allowed "$part" "${partOf[$other]}" && cat "$scratch/$(basename "$other").defined" >> "$scratch/reachable"
  done
  sort -u -o "$scratch/reachable" "$scratch/reachable"
  comm -23 "$scratch/needed" "$scratch/reachable" > "$scratch/unresolved"
  for other in "${!partOf[@]}"; do
    allowed "$part" "${partOf[$other]}" && continue
    comm -12 "$scratch/unresolved" "$scratch/$(basename "$other").defined" > "$scratch/up"
    if [ -s "$scratch/up" ]; then
      echo "FAIL: $(basename "$archive") ($part) needs what only $(basename "$other") (${partOf[$other]}) defines:"
      c++filt < "$scratch/up" | sed 's/^/  /'
      failed=1
    fi
  done
done

[ "$failed" = 0 ] && echo "every include names a header alone, and each part uses only the ones below it"
exit "$failed"
