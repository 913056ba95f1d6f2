#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# any named as arguments (the benchmark's peers), when any is missing. Quiet
# when everything is there. Uses sudo when not root; without it, names the
# missing packages and the command that installs them, and stops.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config libglib2.0-dev-bin libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsqlite3-dev libgtest-dev libxtst-dev
  # the web engine's sandbox: what makes it, and the D-Bus proxy it starts in it
  bubblewrap xdg-dbus-proxy
  # the window font (metrics of Arial) and the face for the Chinese texts
  fonts-liberation2 fonts-wqy-microhei
  # the virtual display, its window manager, input, screenshots and the tests' tools
  xvfb xauth openbox wmctrl xdotool x11-utils imagemagick dbus xdg-utils python3
  # the test site's certificate, and a mount namespace for the tests that look up no name
  openssl util-linux mount
  # GNOME's compositor, headless, with and without XWayland
  mutter xwayland
  # the icon sizes, the Debian package and the checks of the installed files
  librsvg2-bin dpkg-dev desktop-file-utils appstream binutils file lintian
  "$@"
)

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
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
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
