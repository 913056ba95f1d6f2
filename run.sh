#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane. Without a display it
# runs the program on a virtual one, saves a screenshot once the start page has
# had time to load, closes it, and prints where the picture is.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run
# A new build leaves the tests out, which need more (./test.sh turns them on).
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build "${testing[@]}" >/dev/null
# The first build takes a few minutes: its progress is shown.
cmake --build build --target korvane -j"$(nproc)"

# The build's start page on a name reserved for examples, as by default, is a
# placeholder that no server answers: the pane then says that the server could
# not be found. Say so, and what to do instead.
placeholder_note() {
  local start host
  start=$(sed -n 's/^KORVANE_START_PAGE_URL:STRING=//p' build/CMakeCache.txt)
  host=$(sed -E 's|^[a-zA-Z]+://([^/:?#]*).*|\1|' <<<"$start" | tr 'A-Z' 'a-z')
  grep -Eq '(^|\.)(example\.(com|net|org)|example|invalid|test)$' <<<"$host" || return 0
  cat >&2 <<NOTE
Note: this build's start page, $start,
is a placeholder on a name reserved for examples, so the pane shows "The server
could not be found". That is expected. To try Korvane with a page:
  - type an address (for example https://www.debian.org/) into the address box
    (请输入网址) and press 进入;
  - or serve a folder of your own, where python3 is installed:
    python3 -m http.server 8000 --bind 127.0.0.1, and type http://127.0.0.1:8000/;
  - or build with real addresses and run ./run.sh again (README.md, "Build-time
    settings", gives their form):
    cmake -S . -B build -DKORVANE_START_PAGE_URL='http://HOST/r/?u=NNNNNNN&l=http://LANDING/' \\
      -DKORVANE_HELP_LINK_URL='http://HOST/r/?u=NNNNNNN&l=http://OTHER-LANDING/'
NOTE
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  placeholder_note
  exec build/bin/korvane
fi
echo "No display: running Korvane on a virtual one." >&2
scripts/with-display.sh scripts/screenshot.sh build/bin/korvane build/screenshot.png
echo "Screenshot: $(pwd)/build/screenshot.png"
placeholder_note
