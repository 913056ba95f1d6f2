#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on a virtual
# display. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -DBUILD_TESTING=ON ${KORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
scripts/with-display.sh ctest --test-dir build --output-on-failure
