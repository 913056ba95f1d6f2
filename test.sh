#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on a virtual
# display. Fails when any test fails. KORVANE_BUILD_DIR (default build) and
# KORVANE_CMAKE_ARGS choose another build, such as the sanitizer one in CI.
#   ./test.sh          the whole suite
#   ./test.sh --list   builds, then lists every case and how to run it alone
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  "" | --list) ;;
  *) sed -n '2,6p' "$0" | sed 's/^# \?//' >&2; exit 2 ;;
esac

scripts/install-deps.sh test
build=${KORVANE_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build" -DBUILD_TESTING=ON ${KORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
if [ "${1:-}" = --list ]; then exec scripts/list-tests.sh "$build"; fi
# Each test that needs a display starts a virtual one of its own. The window
# tests and the program's, each with a site of its own, run side by side where
# there are cores enough for both.
jobs=1
if [ "$(nproc)" -ge 4 ]; then jobs=2; fi
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
scripts/skipped.sh "$build"
exit $status
