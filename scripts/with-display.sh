#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb, 1920x1080 unless
# KORVANE_SCREEN says otherwise, with the openbox window manager unless
# KORVANE_NO_WM is set), with its own
# XDG_RUNTIME_DIR and D-Bus session, so that nothing it starts outlives it.
# Exits with the command's status.
#   scripts/with-display.sh COMMAND [ARG...]
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
wm=""
bus=""
xvfb=""
# Whatever has already ended is fine: a kill that fails must not turn the
# command's status into a failure (the trap runs under set -e).
cleanup() {
  for pid in $bus $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts
# connections, so two suites started at once never race for one.
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 "${KORVANE_SCREEN:-1920x1080}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
number=""
read -r -t 30 number <&"$ready" || true
exec {ready}>&-
[ -n "$number" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }
display=":$number"

export DISPLAY=$display XDG_RUNTIME_DIR=$runtime NO_AT_BRIDGE=1
if [ -z "${KORVANE_NO_WM:-}" ]; then
  # Kept running: without it no window is activated or closed on request, and
  # every test after it would fail for a reason that is not the program's.
  # When the display ends, so does the window manager.
  (
    while :; do
      openbox >>"$runtime/wm.log" 2>&1 || true
      xdpyinfo >/dev/null 2>&1 || exit 0
      echo "with-display: the window manager ended; starting it again" >&2
      tail -n 5 "$runtime/wm.log" >&2
      sleep 0.2
    done
  ) &
  wm=$!
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "with-display: the window manager did not start" >&2; cat "$runtime/wm.log" >&2; exit 1; }
fi

# A private session bus; its daemon's chatter stays out of the command's output.
bus_info=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
bus=$(sed -n 2p <<<"$bus_info")

status=0
"$@" || status=$?
exit $status
