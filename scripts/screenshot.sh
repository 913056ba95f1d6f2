#!/usr/bin/env bash
# On the current display: starts PROGRAM, waits for its window and then a few
# seconds for its page to load, saves the screen to OUT.png, and closes the
# window. Fails when the window does not appear or the program does not end
# with status 0.
#   scripts/screenshot.sh PROGRAM OUT.png [SECONDS]
set -euo pipefail
program=$1 out=$2 settle=${3:-5}

"$program" &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null || true
  echo "screenshot: no window appeared" >&2
  exit 1
fi
sleep "$settle"
import -window root "$out"
wmctrl -i -c "$window"
wait "$pid"
