#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# ARCHITECTURE.md names the code it maps in backticks (and in its tree of
# targets): every such name must still be in the tree, so that a rename or
# a move that forgets the map fails here.
# - a file with a source's ending (Take.cpp, Platform/App/RunFiles.cpp) and
#   a folder (tests/support/) must be tracked, given whole or by its end;
#   a pattern (RhythmEngine*.cpp) must match a tracked file or a word;
# - any other path-like name (zindle_engine.so, a build's output) must occur
#   in the sources;
# - a name that looks like code (a capital or an underscore in it: kFoo,
#   fooBar, EAGLView::drawView, zindle_app) must occur, each of its words
#   whole, in the sources, and a member (WindowRun::touch) in a file that
#   also names its class. Prose is not a source: the Markdown files are
#   left out, so a name kept alive only by another document fails too.
set -euo pipefail
cd "$(dirname "$0")/.."
doc=ARCHITECTURE.md

# The tree's names come from git; a user other than the checkout's owner may
# read it too, with no home of its own.
git() { command git -c safe.directory='*' -c core.attributesFile=/dev/null "$@"; }
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: no git work tree here to read the sources' names from"
  exit 77
fi

# Names the map gives that are no part of our code, each with its reason.
notCode=(
  /proc/self/fd/N   # the loader's name for a descriptor, N standing for its number
  lib/clap/zindle/  # the installed folder, made by the install rules' variables
  LM_ID_NEWLM       # glibc's, for the way of loading that the map says is not taken
)

exempt() {
  local name
  for name in "${notCode[@]}"; do [ "$1" = "$name" ] && return 0; done
  return 1
}

tracked=$(git ls-files)
words=$(git grep -I -ohwE '[A-Za-z_][A-Za-z0-9_]*' -- ':!*.md' | sort -u)

# Every backticked span, joined across lines, and every line of the fenced
# tree.
spans() {
  perl -0777 -ne '
    s/^```\n(.*?)^```\n/ push @tree, $1; "" /gmse;
    print "$_\n" for @tree;
    while (/`([^`]+)`/g) { (my $s = $1) =~ s/\s+/ /g; print "$s\n" }
  ' "$doc"
}

# The spans cut into their path-like pieces.
pieces() {
  spans | tr -c 'A-Za-z0-9_.*/\n-' '\n' | sed -E 's/[.,-]+$//; s/^-+//' | grep -v '^$' | sort -u
}

isTracked() {
  local path=${1%/}
  grep -qE "(^|/)$(sed 's/[.]/\\&/g; s/\*/[^\/]*/g' <<<"$path")(/|$)" <<<"$tracked"
}

missing=()
while read -r piece; do
  exempt "$piece" || [[ ! $piece =~ [A-Za-z0-9] ]] && continue
  if [[ $piece == *'*'* ]]; then
    pattern="^$(sed 's/[.]/\\&/g; s/\*/.*/g' <<<"$piece")\$"
    isTracked "$piece" || grep -qE "$pattern" <<<"$words" || missing+=("$piece")
  elif [[ $piece =~ \.(cpp|h|sh|js|html|cmake|json|md|txt|py)$ || $piece == */* ]]; then
    isTracked "$piece" || missing+=("$piece")
  elif [[ $piece == *.* && $piece =~ \.[A-Za-z] ]]; then
    git grep -qF "$piece" -- ':!*.md' || missing+=("$piece")
  else
    for word in $(tr '.' ' ' <<<"$piece"); do
      [[ $word =~ ^[A-Za-z_][A-Za-z0-9_]+$ && $word =~ [A-Z_] ]] || continue
      grep -qxF "$word" <<<"$words" || missing+=("$word")
    done
  fi
done < <(pieces)

# Class::member, both in one source file.
while read -r owner member; do
  comm -12 <(git grep -lw "$owner" -- ':!*.md') <(git grep -lw "$member" -- ':!*.md') | grep -q . ||
    missing+=("$owner::$member")
done < <(spans | grep -oE '[A-Za-z_][A-Za-z0-9_]*::[A-Za-z0-9_]+' | sed 's/::/ /' | sort -u)

if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: $doc names what the tree no longer has: ${missing[*]}"
  exit 1
fi
