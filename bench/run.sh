#!/usr/bin/env bash
# The start-up and memory benchmark (not part of ./test.sh): installs the
# peers (surf, Chromium), builds Korvane with its start page on a local site
# (once as it ships, once with its start's steps marked for the timeline), the
# floors (a bare window in C and in gtkmm, the bare engine, the module's floor)
# and the MapNotify watcher, and runs bench.py on a virtual display without a
# window manager, with the bare engine given the program's engine settings one
# at a time for the first page. Writes bench/results.md. Then Speedometer 3
# (speedometer.py) in the pane, the bare engine with the program's engine
# settings one at a time and surf: bench/speedometer.md. Ends with a line per
# target of both.
#   bench/run.sh [ROUNDS] [SPEEDOMETER_ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench surf chromium strace python3-matplotlib

addresses=(
  -DKORVANE_START_PAGE_URL='http://127.0.0.1:47321/r/?u=1234567&l=http://127.0.0.1:47322/'
  -DKORVANE_HELP_LINK_URL='http://127.0.0.1:47321/r/?u=1234567&l=http://127.0.0.1:47323/'
  -DKORVANE_DEFAULT_ADDRESS='http://127.0.0.1:47321/clicked'
)
build=build-bench
for traced in OFF ON; do
  dir=$build; [ $traced = ON ] && dir=$build-traced
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVANE_TRACE_START=$traced "${addresses[@]}" >/dev/null
  cmake --build "$dir" --target korvane -j"$(nproc)" >/dev/null
done
module=$(find "$build" -name libkorvane-webengine.so | head -n 1)
cc -O2 bench/floor.c -o "$build/floor" $(pkg-config --cflags --libs gtk+-3.0)
c++ -O2 bench/floor-gtkmm.cpp -o "$build/floor-gtkmm" $(pkg-config --cflags --libs gtkmm-3.0)
cc -O2 bench/enginefloor.c -o "$build/enginefloor" $(pkg-config --cflags --libs webkit2gtk-4.1)
cc -O2 bench/floor-module.c -o "$build/floor-module" $(pkg-config --cflags --libs gtk+-3.0) -ldl
cc -O2 bench/mapwatch.c -o "$build/mapwatch" -lX11
# Speedometer's build: its start page sends the pane to the benchmark's run.
cmake -S . -B "$build-speedometer" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DKORVANE_START_PAGE_URL='http://127.0.0.1:47331/r/?u=1234567&l=http://127.0.0.1:47331/' >/dev/null
cmake --build "$build-speedometer" --target korvane -j"$(nproc)" >/dev/null
cc -O2 bench/enginesettings.c -o "$build/enginesettings" $(pkg-config --cflags --libs webkit2gtk-4.1)
speedometer=${SPEEDOMETER:-../shared/bench/speedometer}

# Run as root, as on the benchmark's machines, the program shows pages only so.
export KORVANE_PAGES_AS_ROOT=1
# Debian's own Python, which has the charting package installed above.
ENGINESETTINGS="$build/enginesettings" KORVANE_NO_WM=1 scripts/with-display.sh /usr/bin/python3 bench/bench.py \
  "$build/bin/korvane" "$build-traced/bin/korvane" "$build/floor" "$build/floor-gtkmm" "$build/enginefloor" \
  "$build/floor-module" "$module" "$build/mapwatch" bench/results.md "${1:-7}" | tee "$build/startup.log"
KORVANE_NO_WM=1 scripts/with-display.sh /usr/bin/python3 bench/speedometer.py \
  "$speedometer" "$build-speedometer/bin/korvane" "$build/enginesettings" bench/speedometer.md "${2:-5}" \
  | tee "$build/speedometer.log"
echo
grep -h '^target: ' "$build/startup.log" "$build/speedometer.log"
