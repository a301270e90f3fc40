#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# A packager's check, by hand: builds the instrument as Debian would (build
# type None, dpkg-buildflags, prefix /usr, tests and benchmarks off, the
# licence left to debian/copyright), stages it with DESTDIR, wraps it in a
# .deb with placeholder packaging files (the control file, copyright,
# changelog: a real package's debian/ folder makes those) and runs lintian
# on it. The tags that matter here are about what we ship: the binary, the
# manual page, the desktop entry, the icons, the metainfo; tags about the
# placeholders themselves are left out.
#   packaging/check-deb.sh [WORK-FOLDER]   (default: a fresh folder under $TMPDIR,
#                                       left with the .deb in it to look at)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zindle-deb-XXXXXX")}
build=$work/build stage=$work/stage
mkdir -p "$work"
for tool in dpkg-buildflags dpkg-shlibdeps dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "check-deb: $tool is not installed (dpkg-dev, lintian)"; exit 1; }
done

cd "$root"
# Debian's flags, with every hardening option on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DZINDLE_INSTALL_LICENSE=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" --target zindle zindle_lv2 zindle_clap zindle_engine_module -j "${ZINDLE_JOBS:-$(nproc)}" >/dev/null
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" >/dev/null

# What dh_strip, dh_installchangelogs and dh_compress would do.
binaries=("$stage/usr/bin/zindle" "$stage"/usr/lib/lv2/zindle.lv2/*.so "$stage/usr/lib/clap/zindle.clap"
  "$stage/usr/lib/clap/zindle/zindle_engine.so")
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${binaries[@]}"
version=$(sed -n 's/^zindle \(.*\)/\1/p' <(LC_ALL=C "$stage/usr/bin/zindle" --version))
doc=$stage/usr/share/doc/zindle
gzip -9n "$stage/usr/share/man/man1/zindle.1"
gzip -9n "$doc/NEWS.md"
printf '%s\n' "zindle ($version-1) unstable; urgency=medium" "" "  * Placeholder package for a lintian check." "" \
  " -- Zindle developers <zindle@example.org>  $(date -R -d 2026-12-18)" | gzip -9n >"$doc/changelog.Debian.gz"
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zindle

Files: *
Copyright: 2026 The Zindle developers
License: Expat
$(sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /')
COPYRIGHT

mkdir -p "$work/shlibs/debian" "$stage/DEBIAN"
# What building it needs beyond build-essential, as the source package says.
build_depends="cmake, pkg-config, libsdl2-dev, libgles-dev, libegl-dev, libpng-dev, librtmidi-dev, libasound2-dev,
 libjack-jackd2-dev, libsamplerate0-dev, lv2-dev, dpf-source"
printf 'Source: zindle\nBuild-Depends: %s\n\nPackage: zindle\nArchitecture: any\n' "$build_depends" \
  >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
cat >"$stage/DEBIAN/control" <<CONTROL
Package: zindle
Version: $version-1
Architecture: $(dpkg --print-architecture)
Maintainer: Zindle developers <zindle@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://github.com/zindle/zindle
Description: touch-played voice synthesizer
 Zindle plays a buzzing, robot-like voice from one finger or the mouse: the
 height of the touch sets the pitch, its horizontal position opens a filter,
 and lifting lets the sound die away through an echo.
CONTROL
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) >"$stage/DEBIAN/md5sums"
deb=$work/zindle_${version}-1_$(dpkg --print-architecture).deb
dpkg-deb --root-owner-group --build "$stage" "$deb" >/dev/null
echo "check-deb: $deb"
# Every tag down to the pedantic ones; fails only when lintian itself does.
lintian --fail-on none --display-info --display-experimental --pedantic "$deb" 2>"$work/lintian.err"
grep -v '^running with root privileges' "$work/lintian.err" >&2 || true
