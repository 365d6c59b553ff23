#!/usr/bin/env bash
# Prints kills, states_intact and acknowledged_lost of the crash-kill test (TOLVANE_KILLS kills
# of each kind, 100 unless set), then fuzz_execs and sanitizer_reports of scripts/sanitize.
set -uo pipefail
readonly BUILD="@CMAKE_BINARY_DIR@" SOURCE="@CMAKE_SOURCE_DIR@"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TOLVANE_RELIABILITY_REPORT="$work/totals.txt"
: >"$TOLVANE_RELIABILITY_REPORT"
: >"$work/sanitize.log"

(cd "$BUILD" && ctest --output-on-failure -j 5 -R '^apps\.CrashKillE2E') >&2
TOLVANE_SANITIZE_LOG="$work/sanitize.log" bash "$SOURCE/scripts/sanitize" >&2

for key in kills states_intact acknowledged_lost fuzz_execs; do
  awk -v key="$key" '$1 == key { total += $2 } END { print key, total + 0 }' \
    "$TOLVANE_RELIABILITY_REPORT"
done
echo "sanitizer_reports $(grep -c 'SUMMARY: [A-Za-z]*Sanitizer' "$work/sanitize.log")"
