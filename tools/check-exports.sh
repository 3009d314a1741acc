#!/usr/bin/env bash
# Fails when the shared library exports anything but the system's C entry points.
set -euo pipefail
lib="$1"
unexpected=$(nm -D --defined-only "$lib" | awk '{print $3}' |
  grep -v -E '^(varn_|tlv_|vh|xsortf_$|xsortr_$|initializeCustomDebugReporting$)' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exports:"; echo "$unexpected"; exit 1
fi
echo "exports: $(nm -D --defined-only "$lib" | wc -l) C entry points"
