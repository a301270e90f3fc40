#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The version is written once, in project(VERSION): what the program says,
# the manual page, the metainfo's newest release and the news must all agree
# with it, and nothing may name a release newer than it (the news may carry
# one unreleased section above it).
#   version-test.sh ZINDLE VERSION BUILD_DIR SOURCE_DIR
set -euo pipefail
zindle=$1 version=$2 build=$3 source=$4
fail() { echo "FAIL: $*"; exit 1; }

said=$("$zindle" --version)
[ "$said" = "zindle $version" ] || fail "--version says '$said', the project is $version"

man_version=$(sed -n 's/^\.TH ZINDLE 1 [^ ]* "Zindle \([^"]*\)".*/\1/p' "$build/zindle.1")
[ "$man_version" = "$version" ] || fail "the manual page says '$man_version', the project is $version"

releases=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$build"/*.metainfo.xml)
newest=$(head -n 1 <<<"$releases")
[ "$newest" = "$version" ] || fail "the metainfo's first release is '$newest', the project is $version"
newer=$(printf '%s\n' $releases "$version" | sort -V | tail -n 1)
[ "$newer" = "$version" ] || fail "the metainfo lists $newer, newer than $version"

# The news: at most one unreleased section, then this version's.
mapfile -t sections < <(sed -n 's/^## //p' "$source/NEWS.md")
first=${sections[0]}
if [[ $first == Unreleased* ]]; then first=${sections[1]}; fi
[[ $first == "$version "* ]] || fail "NEWS.md's newest released section is '$first', the project is $version"
[[ $first != *preparation* && $first != *nreleased* ]] || fail "NEWS.md still has $version unreleased: '$first'"
echo "version $version: --version, the manual page, the metainfo and the news agree"
