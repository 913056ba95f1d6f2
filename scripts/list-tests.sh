#!/usr/bin/env bash
# Lists every test case of a build, under the CTest entry that runs it, with
# the line that runs one case alone.
#   scripts/list-tests.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)

gtest_cases() {  # gtest_cases BINARY: one Suite.Case a line
  "$1" --gtest_list_tests | sed -E 's/ *#.*//' |
    awk '/^[^ ]/ { suite = $1; next } NF { print "  " suite $1 }'
}

for entry in unit_tests engine_unit_tests window_tests; do
  binary=$build/tests/$entry
  [ "$entry" != window_tests ] || binary=$build/tests/tree/bin/window_tests
  echo "$entry: GTEST_FILTER='SUITE.CASE' ctest --test-dir $build -R '^$entry\$' -V"
  gtest_cases "$binary"
done
echo "program_tests: PROGRAM_TESTS='CASE' ctest --test-dir $build -R '^program_tests\$' -V"
python3 "$here/tests/program_tests.py" --list | sed 's/^/  /'
echo "Whole entries alone (ctest --test-dir $build -R '^ENTRY\$' --output-on-failure):"
ctest --test-dir "$build" -N | sed -nE 's/^ *Test +#[0-9]+: (.*)$/  \1/p'
