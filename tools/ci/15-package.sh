#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# What a packager and a software centre read: the desktop entry
# (desktop-file-validate), the AppStream metainfo (appstreamcli, offline: no
# error, warning or info; the pedantic note on the capital in the ID is our
# choice) and the manual page (no groff or man warning), as configured; the
# metainfo's screenshots are in the tree. Then a .deb built as Debian would
# build it, with placeholder packaging files (packaging/check-deb.sh): lintian
# must report no tag but the placeholder's own. The Flatpak manifest parses
# with no warning (flatpak-builder --show-manifest: building it needs the
# freedesktop runtime from Flathub, which this machine cannot fetch).
source "$(dirname "$0")/harness.sh"
require desktop-file-validate appstreamcli groff man lintian dpkg-deb dpkg-shlibdeps flatpak-builder
# The files as a packager's configuration makes them.
build=build-packager
cmake --preset packager >/dev/null
entry=$(ls "$build"/*.desktop)
metainfo=$(ls "$build"/*.metainfo.xml)

desktop-file-validate "$entry" >"$run/desktop.log" 2>&1 || true
[ ! -s "$run/desktop.log" ] || fail "desktop-file-validate on $entry: $(cat "$run/desktop.log")"
echo "$(basename "$entry"): valid"

appstreamcli validate --no-net --pedantic "$metainfo" >"$run/appstream.log" 2>&1 || true
# Debian 12's appstream (0.16) predates <developer>, which Flathub's (1.0)
# asks for in place of <developer_name>: its note on the unknown tag is left out.
grep -v -e '^$' -e '^P: .* cid-contains-uppercase-letter ' -e '^I: .* unknown-tag developer$' \
  -e '^✔ Validation was successful' "$run/appstream.log" \
  >"$run/appstream-left.log" || true
grep -q '^✔ Validation was successful' "$run/appstream.log" && [ ! -s "$run/appstream-left.log" ] ||
  fail "appstreamcli validate on $metainfo: $(cat "$run/appstream.log")"
echo "$(basename "$metainfo"): valid"
for url in $(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo"); do
  [ -f "data/screenshots/$(basename "$url")" ] || fail "the screenshot $url is not in data/screenshots/"
done

manifest=packaging/flatpak/io.github.zindle.Zindle.yml
(cd "$run" && flatpak-builder --show-manifest "$OLDPWD/$manifest") >"$run/manifest.json" 2>"$run/manifest.log" ||
  fail "flatpak-builder cannot read $manifest: $(cat "$run/manifest.log")"
[ ! -s "$run/manifest.log" ] || fail "flatpak-builder on $manifest: $(cat "$run/manifest.log")"
grep -q '"id" : "'"$(basename "$manifest" .yml)"'"' "$run/manifest.json" || fail "$manifest is not for $(basename "$manifest" .yml)"
echo "$(basename "$manifest"): parses"

# As lintian reads a manual page: every groff warning, and man's own.
groff -man -ww -z "$build/zindle.1" >"$run/groff.log" 2>&1 || true
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$build/zindle.1" \
  >/dev/null 2>>"$run/groff.log" || true
[ ! -s "$run/groff.log" ] || fail "the manual page: $(cat "$run/groff.log")"
echo "zindle.1: no warnings"

packaging/check-deb.sh "$run/deb" >"$run/deb.log" 2>&1 || fail "building the .deb: $(cat "$run/deb.log")"
grep -E '^[EWIPX]: ' "$run/deb.log" | grep -v -e ' initial-upload-closes-no-bugs ' \
  >"$run/tags.log" || true
[ ! -s "$run/tags.log" ] || fail "lintian: $(cat "$run/tags.log")"
echo "lintian: $(grep -cE '^[EWIPX]: ' "$run/deb.log") expected tags and no other"
# The LV2 bundle ships whole: its Turtle files, the binary, the engine's
# object, the waves and the factory voices.
dpkg-deb -c "$(ls "$run"/deb/*.deb)" | awk '{print $NF}' >"$run/files.log"
bundle=./usr/lib/lv2/zindle.lv2
for file in manifest.ttl zindle.ttl presets.ttl zindle.so zindle_engine.so Zindle.app/saw.wav Zindle.app/square.wav \
  Zindle.app/sine.wav Zindle.app/noise.wav Zindle.app/voices/default Zindle.app/voices/pluck; do
  grep -qx "$bundle/$file" "$run/files.log" || fail "the package does not ship $bundle/$file"
done
echo "the package ships zindle.lv2: $(grep -c "^$bundle/" "$run/files.log") entries"
# The CLAP plugin, with its engine's object, the waves and the factory voices beside it.
clap=./usr/lib/clap
for file in zindle.clap zindle/zindle_engine.so zindle/Zindle.app/saw.wav zindle/Zindle.app/square.wav \
  zindle/Zindle.app/sine.wav zindle/Zindle.app/noise.wav zindle/Zindle.app/voices/default; do
  grep -qx "$clap/$file" "$run/files.log" || fail "the package does not ship $clap/$file"
done
echo "the package ships zindle.clap: $(grep -c "^$clap/" "$run/files.log") entries"
grep -E '^[EWIPX]: ' "$run/deb.log" || true
