#!/usr/bin/env bash
# Says, after a CTest run in BUILD_DIR, which tests did not run here, why, and
# what would run them: each test that skips writes a line "Skipped: WHAT: WHY;
# WHAT WOULD RUN IT", which CTest keeps in its log with the rest of the output.
#   scripts/skipped.sh BUILD_DIR
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
skipped=$(grep -ah '^Skipped: ' "$log" | sort -u) || exit 0
echo
# Counted in cases; ctest's own list above ("did not run") names only those
# of its entries that hold nothing but skipped cases.
echo "Not run here: $(wc -l <<<"$skipped") test cases (ctest's \"did not run\" above lists entries, not cases):"
sed 's/^Skipped: /  - /' <<<"$skipped"
