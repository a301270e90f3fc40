#!/usr/bin/env bash
# The tests as a distribution's build runs them: configured as a packager
# configures (build type None, every option at its default: no device or
# stress tests), built by the invoking user, then plain ctest as an
# unprivileged user (zindle-packager, made when missing) with a clean
# environment (no DISPLAY, no sound server, a home that does not exist), no
# network and, where a mount namespace can be made, an empty read-only /tmp
# (every scratch file must go under $TMPDIR) and no /dev/dri or /dev/snd.
# Every test must pass, or skip saying why.
set -euo pipefail
build=build-packager
user=zindle-packager
jobs=${ZINDLE_JOBS:-$(nproc)}
log=$(mktemp "${TMPDIR:-/tmp}/zindle-packager-XXXXXX")
trap 'rm -f "$log"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build" -j "$jobs" >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -rf "$build/tmp" "$build/Testing"
mkdir -p "$build/tmp"

# What the tests run with: no variable of this shell reaches them.
tests=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/nonexistent LC_ALL=C.UTF-8 TMPDIR="$PWD/$build/tmp"
  ctest --test-dir "$PWD/$build" -j "$jobs" --timeout 120 --no-tests=error --output-on-failure
  --output-junit junit.xml)

if [ "$(id -u)" -eq 0 ]; then
  id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  runuser -u "$user" -- test -r "$PWD/CMakeLists.txt" ||
    { echo "FAIL: $user cannot read $PWD (a parent folder is private): clone where others can read"; exit 1; }
  owner="$(id -u):$(id -g)"
  chown -R "$user:" "$build"
  trap 'chown -R "$owner" "$build"; rm -f "$log"' EXIT
  # The namespaces are made as root, so that no user namespace is needed.
  case "$(realpath "$PWD")/" in
    /tmp/*) hide="echo 'NOTE: the tree is under /tmp, which stays writable'" ;;
    *) hide="mount -t tmpfs -o ro,size=4k zindle-packager /tmp" ;;
  esac
  for dev in /dev/dri /dev/snd; do
    [ ! -d "$dev" ] || hide="$hide && mount -t tmpfs -o ro,size=4k zindle-packager $dev"
  done
  if unshare --mount --net true 2>/dev/null; then
    unshare --mount --net sh -c "$hide && exec \"\$@\"" sh runuser -u "$user" -- "${tests[@]}"
  else
    echo "NOTE: no mount or network namespace here: ctest runs with the network and the usual /tmp"
    runuser -u "$user" -- "${tests[@]}"
  fi
elif unshare --user --net true 2>/dev/null; then
  echo "NOTE: not root: ctest runs as $(id -un), with the usual /tmp and devices"
  unshare --user --net "${tests[@]}"
else
  echo "NOTE: not root and no user namespace here: ctest runs as $(id -un), with the network"
  "${tests[@]}"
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
