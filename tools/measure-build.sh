#!/usr/bin/env bash
# Measures the CI run (.ci/run: build with the sanitizers, every test) as CI meets it, on a few
# processors: first in a fresh clone with an empty compiler cache (cold), then in a fresh clone in
# another folder with the cache the first run filled (warm). Clones the committed HEAD of this
# checkout; the checkout itself and the scripts' usual cache are not touched.
#
#   tools/measure-build.sh [processors]     a count (2: the first two processors) or a list for
#                                           taskset (0,1 or 2-5); default two processors
#
# Prints the load before and after each run, the whole run's time, the build and test parts, the
# cache hits, and the slowest compiles of the cold build (from ninja's log).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-2}
# A plain count names the first that many processors.
if [[ $cpus =~ ^[0-9]+$ ]]; then
  cpus="0-$((cpus - 1))"
fi
rev=$(git -C "$root" rev-parse HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/talvane-measure.XXXXXX")
# The tests start servers as other users (PostgreSQL as postgres), which must reach the trees.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
export TALVANE_CCACHE_DIR="$work/ccache"
export CCACHE_DIR="$TALVANE_CCACHE_DIR"

echo "revision $(git -C "$root" log --oneline -1 "$rev")"
echo "processors $cpus ($(taskset -c "$cpus" nproc) for the run), machine $(nproc)"

# run <name>: clones into $work/<name>, runs .ci/run there on $cpus and reports.
run() {
  local name=$1 dir="$work/$1" log="$work/$1.log"
  git clone -q "$root" "$dir"
  git -C "$dir" checkout -q "$rev"
  ccache -z >/dev/null
  echo
  echo "== $name: $dir"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  local start end status=0
  start=$(date +%s.%N)
  taskset -c "$cpus" bash "$dir/.ci/run" >"$log" 2>&1 || status=$?
  end=$(date +%s.%N)
  echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
  local total tests
  total=$(echo "$end - $start" | bc)
  tests=$(sed -nE 's/^Total Test time \(real\) = *([0-9.]+) sec/\1/p' "$log")
  printf 'whole run %.0f s (exit status %d): build %.0f s, tests %.0f s\n' \
    "$total" "$status" "$(echo "$total - ${tests:-0}" | bc)" "${tests:-0}"
  grep -E 'tests passed|tests failed' "$log" || true
  ccache -s | grep -E '^ *(Hits|Misses|Direct|Preprocessed|Cache size)' || true
  if [ "$status" -ne 0 ]; then
    echo "-- last lines of the log:"
    tail -30 "$log"
  fi
}

run cold
echo "slowest compiles of the cold build (s, ninja log):"
awk 'NR > 1 && $4 ~ /\.(o|gch)$/ { printf "%7.1f %s\n", ($2 - $1) / 1000, $4 }' \
  "$work/cold/build/test/.ninja_log" | sort -rn | head -15 || true
# The test programs' compiles are their batches, sources compiled alone, the support units and
# the precompiled header they share.
awk 'NR > 1 && $4 ~ /\.(o|gch)$/ { t = ($2 - $1) / 1000
       if ($4 ~ /\/tests\// || $4 ~ /^CMakeFiles\/(test_|talvane_test_support)/) s += t; else l += t }
     END { printf "compile time, summed: library and tools %.0f s, test programs %.0f s, all %.0f s\n", l, s, l + s }' \
  "$work/cold/build/test/.ninja_log"
echo "slowest tests of the cold run (s):"
sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$work/cold.log" | sort -rn | head -10 || true

run warm
