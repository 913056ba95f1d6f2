#!/bin/sh
# The leak check sees leaks of the program's own: the probe ($1) leaks a
# string and an object through GLib, and both must be reported with the
# suite's suppressions in force.
out=$("$1" 2>&1) && { echo "$out"; echo "the probe's leaks went unreported"; exit 1; }
for leak in LeakAString LeakAnObject; do
  echo "$out" | grep -q "in .*$leak" || { echo "$out"; echo "no leak reported from $leak"; exit 1; }
done
echo "both leaks reported"
