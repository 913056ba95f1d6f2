#!/usr/bin/env bash
# Installs the Debian packages that a job needs, when any is missing, and any
# named after it (the benchmark's peers). Quiet when everything is there. Uses
# sudo when not root; without it, names the missing packages and the command
# that installs them, and stops.
#   scripts/install-deps.sh run|test|bench [PACKAGE...]
# run: building and running, on a virtual display where there is none;
# test: that, and what the test suite needs; bench: run's, and the benchmark's.
set -euo pipefail

# Building and running the program, and running it on a virtual display.
run=(
  # build: the compiler, the toolkit, the web engine, SQLite for the cookie
  # store's check, the resource compiler and the icons' rasteriser
  cmake g++ make pkg-config libglib2.0-dev-bin libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsqlite3-dev librsvg2-bin
  # the web engine's sandbox: what makes it, and the D-Bus proxy it starts in it
  bubblewrap xdg-dbus-proxy
  # the desktop's accessibility bus, started on demand, which screen readers
  # read the window and its page through (without it, the engine warns)
  at-spi2-core
  # the window font (metrics of Arial) and the face for the Chinese texts
  fonts-liberation2 fonts-wqy-microhei
  # the virtual display, its window manager and D-Bus session, and the screenshot
  xvfb openbox x11-utils dbus xdotool wmctrl imagemagick
)
# What only the tests need besides.
test=(
  # GoogleTest, and the input the window tests send
  libgtest-dev libxtst-dev
  # the tests' tools: the local site, its certificate, the default-browser
  # stand-in, a mount namespace for the tests that look up no name, and a
  # screen reader's view of the window (AT-SPI's Python bindings)
  python3 openssl xdg-utils xauth util-linux mount python3-gi gir1.2-atspi-2.0
  # GNOME's compositor, headless, with and without XWayland
  mutter xwayland
  # the Debian package and the checks of the installed files
  dpkg-dev desktop-file-utils appstream binutils file lintian man-db
)
# What only the benchmark needs besides: Debian's Python for its report.
bench=(python3)

job=${1:-}
case "$job" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  *) echo "usage: scripts/install-deps.sh run|test|bench [PACKAGE...]" >&2; exit 2 ;;
esac
packages+=("${@:2}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another apt (a desktop's updater, just after boot) may hold the locks: wait
# for it, up to ten minutes, rather than fail. apt waits for the package
# database's lock itself, but not for that of the package lists. Any other
# failure is apt's own, and apt says what it is.
wait_lock=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 120); do
  if errors=$("${sudo[@]}" apt-get "${wait_lock[@]}" update -qq 2>&1 >/dev/null); then break; fi
  if ! grep -q "Could not get lock" <<<"$errors" || [ "$attempt" -eq 120 ]; then
    echo "$errors" >&2
    exit 1
  fi
  [ "$attempt" -gt 1 ] || echo "Waiting for another apt to finish" >&2
  sleep 5
done
"${sudo[@]}" apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}" >/dev/null
