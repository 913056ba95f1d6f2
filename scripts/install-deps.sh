#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# any named as arguments (the benchmark's peers), when any is missing. Quiet
# when everything is there. Uses sudo when not root.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config libglib2.0-dev-bin libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libgtest-dev libxtst-dev
  # the web engine's sandbox: what makes it, and the D-Bus proxy it starts in it
  bubblewrap xdg-dbus-proxy
  # the window font (metrics of Arial) and the face for the Chinese texts
  fonts-liberation2 fonts-wqy-microhei
  # the virtual display, its window manager, input, screenshots and the tests' tools
  xvfb xauth openbox wmctrl xdotool x11-utils imagemagick dbus xdg-utils python3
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

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another apt (a desktop's updater, just after boot) may hold the locks: wait
# for it, up to ten minutes, rather than fail.
wait_lock=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 60); do
  "${sudo[@]}" apt-get "${wait_lock[@]}" update -q >/dev/null && break
  [ "$attempt" -lt 60 ] || exit 1
  echo "apt-get update failed (another apt running?); trying again in 10 s" >&2
  sleep 10
done
"${sudo[@]}" apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}" >/dev/null
