#!/usr/bin/env bash
# Runs a test program of the sanitizer build once more when every case passed but the leak
# scanner itself crashed at exit ("LeakSanitizer has encountered a fatal error": its tracer
# thread faulting while it stops the process's threads). That is the scanner's fault, not a
# test's: a leak it finds ("detected memory leaks") or a failed case is reported as it stands.
set -u
log=$(mktemp "${TMPDIR:-/tmp}/leak-scan.XXXXXX")
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" > "$log" 2>&1
  status=$?
  cat "$log"
  if [ "$status" -eq 0 ] || [ "$attempt" -eq 2 ] ||
     ! grep -q "LeakSanitizer has encountered a fatal error" "$log" ||
     grep -q "detected memory leaks\|\[  FAILED  \]" "$log" ||
     ! grep -q "\[  PASSED  \]" "$log"; then
    exit "$status"
  fi
  echo "leak-scan-rerun: the leak scanner crashed after every case passed; running once more"
done
