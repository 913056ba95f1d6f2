#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what lands there: the
# files a desktop needs, their validity, the program's hardening, that the
# installed program runs without the build tree, and the Debian package.
#   installation_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}" >/dev/null 2>&1; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/dest/usr
id=com.example.korvane
module=$(find "$usr/lib" -name libkorvane-webengine.so)
page=$(find "$usr/lib" -name libkorvane-page.so)

check "the executable" test -x "$usr/bin/korvane"
check "the web engine module, in a folder of the program's own" grep -q "/korvane/libkorvane-webengine.so$" <<<"$module"
check "the module's part in the page processes, in a folder of its own beside the module" \
  test "$page" = "$(dirname "$module")/page/libkorvane-page.so"
check "the program finds its module from its own file, not through a run path" \
  test -z "$(readelf -d "$usr/bin/korvane" | grep -E "RPATH|RUNPATH")"
check "the desktop entry" test -f "$usr/share/applications/$id.desktop"
check "the metainfo" test -f "$usr/share/metainfo/$id.metainfo.xml"
check "the scalable icon" test -f "$usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  check "the ${size}x${size} icon is ${size} pixels" \
    grep -q "PNG image data, $size x $size" <(file "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
check "the manual page" test -f "$usr/share/man/man1/korvane.1.gz"
check "the manual page reads without warnings" test -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/korvane.1.gz" 2>&1 >/dev/null)"
check "the copyright file: the MIT (Expat) licence of The Korvane authors" \
  grep -qzE "Copyright: [0-9]+ The Korvane authors.*License: Expat" "$usr/share/doc/korvane/copyright"
check "the change log" test -f "$usr/share/doc/korvane/changelog.gz"
files=$(find "$root/dest" -type f | wc -l)
check "nothing else is installed" test "$files" -eq 16 -o \( "$files" -eq 17 -a -f "$usr/share/lintian/overrides/korvane" \)
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$usr/share/applications/$id.desktop"
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
check "the metainfo, the copyright file and LICENSE name the same licence" \
  test "$(grep -o '<project_license>MIT</project_license>' "$usr/share/metainfo/$id.metainfo.xml")" -a \
  "$(head -n 1 "$(dirname "$0")/../LICENSE")" = "MIT License" -a \
  "$(grep -c "The Korvane authors" "$(dirname "$0")/../LICENSE")" -eq 1
check "the desktop entry's window class is the program's" grep -qx "StartupWMClass=Korvane" "$usr/share/applications/$id.desktop"

# Hardening, read from the installed executable and module.
exe=$usr/bin/korvane
check "position-independent executable" grep -q "DYN (Position-Independent Executable" <(readelf -h "$exe")
for elf in "$exe" "$module" "$page"; do
  name=$(basename "$elf")
  check "$name: full RELRO: a GNU_RELRO segment" grep -q GNU_RELRO <(readelf -lW "$elf")
  check "$name: full RELRO: immediate binding" grep -qE "BIND_NOW|Flags: NOW" <(readelf -d "$elf")
  check "$name: stack protector" grep -q __stack_chk_fail <(readelf --dyn-syms -W "$elf")
  check "$name: no executable stack" grep -qE "GNU_STACK +(0x[0-9a-f]+ +){5}RW " <(readelf -lW "$elf")
done
# g_log besides: it stands in for GLib's for the engine's libraries (src/engine/LaunchFailures.h).
check "the module exports its four entry points, g_log and nothing else of its own" test \
  "$(readelf --dyn-syms -W "$module" | awk '$7 != "UND" && $5 == "GLOBAL" {print $8}' | grep -v '^_' | sort | tr '\n' ' ')" \
  = "g_log korvane_heal_cookie_store korvane_logv korvane_web_view_load_uri korvane_web_view_new "
check "its part in the page processes exports the engine's entry point and nothing else of its own" test \
  "$(readelf --dyn-syms -W "$page" | awk '$7 != "UND" && $5 == "GLOBAL" {print $8}' | grep -v '^_' | sort | tr '\n' ' ')" \
  = "webkit_web_extension_initialize "
# A function the program exported would stand in for the same function inside
# the libraries it loads (inline code that the engine's libraries carry too):
# none but GLib's g_log, which it stands in for on purpose (src/engine/LaunchFailures.h).
check "the program exports no function but g_log" \
  test "$(readelf --dyn-syms -W "$exe" | awk '$7 != "UND" && $4 == "FUNC" {print $8}')" = g_log
# Any host can load it (the benchmark's engine floor does): it needs no symbol of the program's.
check "the module loads in a process of its own, all its symbols bound" \
  python3 -c 'import ctypes, os, sys; ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW)' "$module"
# _FORTIFY_SOURCE leaves a trace in the executable only where it could check a
# call; that it was on for every one of the program's own files is in the build's
# compile commands. It needs optimisation, so a Debug build (-O0) goes without.
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
check "$type build: _FORTIFY_SOURCE=2 with optimisation in every compile command, none in Debug" \
  python3 - "$build/compile_commands.json" "$type" <<'PY'
import json, re, sys
commands = [c["command"] for c in json.load(open(sys.argv[1])) if "/src/" in c["file"]]
fortified = [bool(re.search(r"-D_FORTIFY_SOURCE=2\b", c)) and bool(re.search(r"(^| )-O[123s]\b", c)) for c in commands]
expected = sys.argv[2] != "Debug"
sys.exit(0 if commands and all(f == expected for f in fortified) else 1)
PY

# The installed program runs on its own: its window appears and it ends with
# status 0, in a mount namespace of its own where the build tree is covered by
# an empty folder (the tree itself stays as it is, whatever ends this test).
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
check "the installed program starts without the build tree, shows its window and exits with 0" \
  unshare --mount --propagation private "${as_root[@]}" sh -c \
  'mount -t tmpfs -o size=1m,mode=0755 korvane-no-build "$1" && test ! -e "$1/CMakeCache.txt" && exec "$2" "$3" "$4" 1' \
  sh "$build" "$(dirname "$0")/../scripts/screenshot.sh" "$exe" "$root/shot.png"

# Without its module, the program shows why in the error box and ends with 0
# once the box is closed.
mkdir -p "$root/bare/bin"
cp "$exe" "$root/bare/bin/korvane"
"$root/bare/bin/korvane" &
pid=$!
# Polled rather than "search --sync", which gives up (BadWindow) when a window
# it is looking at goes, as the windows of the run before may.
box=""
for _ in $(seq 200); do
  box=$(xdotool search --onlyvisible --pid "$pid" --name '^korvane$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && break
  sleep 0.1
done
check "without its module, the program shows the error box" test -n "$box"
[ -z "$box" ] || xdotool windowactivate --sync "$box" key --clearmodifiers Return
ended=$(timeout 20 bash -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done; echo yes" || true)
check "once the box is closed, the program ends" test "$ended" = yes
[ "$ended" = yes ] || kill "$pid"
status=0
wait "$pid" || status=$?
check "and its exit status is 0" test "$status" -eq 0

# The Debian package: dependencies from the shared libraries, the same files.
(cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/package" >/dev/null)
deb=$(ls "$root"/package/korvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libwebkit2gtk-4.1-0 libgtkmm-3.0-1v5 libgtk-3-0 libglib2.0-0 libc6 libstdc++6; do
  check "the package depends on $library" grep -q "$library" <<<"$depends"
done
check "the package depends on the Liberation fonts" grep -qE "(^|, )fonts-liberation2 \| fonts-liberation(,|$)" <<<"$depends"
check "the package depends on a font with the Chinese glyphs" \
  grep -qE "(^|, )fonts-wqy-microhei \| fonts-wqy-zenhei \| fonts-noto-cjk(,|$)" <<<"$depends"
for sandbox in bubblewrap xdg-dbus-proxy; do
  check "the package depends on $sandbox, for the web engine's sandbox" grep -qE "(^|, )$sandbox(,|$)" <<<"$depends"
done
check "the package recommends the accessibility bus" test "$(dpkg-deb -f "$deb" Recommends)" = at-spi2-core
check "the package holds the installed files" test "$(dpkg-deb -c "$deb" | grep -c "^-")" -eq "$files"
check "the package's program and module are stripped" \
  bash -c "dpkg-deb -x '$deb' '$root/unpacked' && ! file \$(find '$root/unpacked' -name korvane -type f -o -name '*.so') | grep -q 'not stripped'"
lint=$(lintian --info "$deb" 2>&1 | grep -E "^[EW]: |(unused|mismatched)-override" || true)
[ -z "$lint" ] || echo "$lint"
check "lintian reports no errors, no warnings and no override that matches nothing" test -z "$lint"

echo "$failures failed"
[ "$failures" -eq 0 ]
