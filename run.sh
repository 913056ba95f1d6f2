#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane. Without a display it
# runs the program on a virtual one, saves a screenshot once the start page has
# had time to load, closes it, and prints where the picture is.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build >/dev/null
# The first build takes a few minutes: its progress is shown.
cmake --build build --target korvane -j"$(nproc)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/bin/korvane
fi
echo "No display: running Korvane on a virtual one." >&2
scripts/with-display.sh scripts/screenshot.sh build/bin/korvane build/screenshot.png
echo "Screenshot: $(pwd)/build/screenshot.png"
