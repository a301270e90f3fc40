#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# The tests as a distribution's build runs them: configured as a packager
# configures (build type None, every option at its default: no device or
# stress tests), built by the invoking user, then plain ctest as an
# unprivileged user (zindle-packager, made when missing) with a clean
# environment (no DISPLAY, no sound server, a home that does not exist), no
# network and, where a mount namespace can be made, no /dev/dri or /dev/snd
# and an empty read-only /tmp: every scratch file must go under $TMPDIR.
# GoogleTest alone may not honour it (it captures an output in a file it
# always makes in /tmp): a test that failed only for that runs again with a
# writable /tmp. Every test must pass, or skip saying why.
source "$(dirname "$0")/harness.sh"
require unshare runuser
build=build-packager
user=zindle-packager
show_logs build.log
build_preset packager >"$run/build.log" 2>&1
rm -rf "$build/tmp" "$build/Testing"
mkdir -p "$build/tmp"

# No variable of this shell reaches the tests.
ctest=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/nonexistent LC_ALL=C.UTF-8 TMPDIR="$PWD/$build/tmp"
  ctest --test-dir "$PWD/$build" -j "$jobs" --timeout 120 --no-tests=error --output-on-failure)

# The tests of a JUnit file that failed for any reason but GoogleTest's capture in /tmp.
failed_not_for_capture() {
  awk '
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/(  #|").*/, "", name); failed = 0; capture = 0 }
    /<failure/ { failed = 1 }
    /Failed to create tmp file \/tmp\/gtest_captured_stream/ { capture = 1 }
    /<\/testcase>/ && failed && !capture { print name }
  ' "$1"
}

# ctest as the user, in mount and network namespaces made as root (so that no
# user namespace is needed), after the MOUNTS (shell commands) are made there.
as_packager() {  # MOUNTS CTEST-ARGUMENTS...
  local mounts=$1
  shift
  unshare --mount --net sh -c "$mounts && exec \"\$@\"" sh runuser -u "$user" -- "${ctest[@]}" "$@"
}

if [ "$(id -u)" -ne 0 ]; then
  if unshare --user --net true 2>/dev/null; then
    echo "NOTE: not root: ctest runs as $(id -un), with the usual /tmp and devices"
    unshare --user --net "${ctest[@]}" --output-junit junit.xml
  else
    echo "NOTE: not root and no user namespace here: ctest runs as $(id -un), with the network"
    "${ctest[@]}" --output-junit junit.xml
  fi
else
  id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  runuser -u "$user" -- test -r "$PWD/CMakeLists.txt" ||
    fail "$user cannot read $PWD (a parent folder is private): clone where others can read"
  owner="$(id -u):$(id -g)"
  chown -R "$user:" "$build"
  at_exit "chown -R $owner $build"
  if ! unshare --mount --net true 2>/dev/null; then
    echo "NOTE: no mount or network namespace here: ctest runs with the network and the usual /tmp"
    runuser -u "$user" -- "${ctest[@]}" --output-junit junit.xml
  else
    no_devices=true
    for dev in /dev/dri /dev/snd; do
      [ ! -d "$dev" ] || no_devices="$no_devices && mount -t tmpfs -o ro,size=4k zindle-packager $dev"
    done
    readonly_tmp="mount -t tmpfs -o ro,size=4k zindle-packager /tmp"
    writable_tmp="mount -t tmpfs -o mode=1777,size=256m zindle-packager /tmp"
    case "$(realpath "$PWD")/" in
      /tmp/*) echo "NOTE: the tree is under /tmp, which stays as it is"; readonly_tmp=true writable_tmp=true ;;
    esac
    if ! as_packager "$no_devices && $readonly_tmp" --output-junit junit.xml; then
      left=$(failed_not_for_capture "$build/junit.xml")
      [ -z "$left" ] || fail "failed: $(tr '\n' ' ' <<<"$left")"
      echo "NOTE: again with a writable /tmp, the tests above that failed as GoogleTest could not capture there"
      as_packager "$no_devices && $writable_tmp" --rerun-failed
    fi
  fi
fi

# Every skip says why: GoogleTest's reason follows its "Skipped" line; a
# script prints "SKIP: why" and exits with its SKIP_RETURN_CODE.
awk '
  /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/(  #|").*/, "", name); skipped = 0; why = "" }
  /<skipped/ { skipped = 1 }
  reasonNext { why = $0; reasonNext = 0 }
  /: Skipped$/ { reasonNext = 1 }
  /SKIP: / { why = $0; sub(/.*SKIP: /, "", why) }
  /<\/testcase>/ && skipped {
    if (why == "") { print "FAIL: " name " skipped without saying why"; silent = 1 }
    else print "skipped: " name ": " why
  }
  END { exit silent }
' "$build/junit.xml"
