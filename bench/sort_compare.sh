#!/bin/sh
# Sorts N gensort-style 100-byte records (10-byte printable key) with the engine's sort core and
# with GNU sort ("LC_ALL=C sort -S <memory> --parallel=<cores>") on the same data, checks that
# both outputs are identical and prints wall time, CPU time and peak resident size of each and
# the ratio of the wall times: once with the memory the engine plans for itself (GNU sort given
# half the machine's memory) and once with 128 MiB for both (an external sort).
#
#   bench/sort_compare.sh [records] [build directory]
#
# records defaults to 10000000 (1 GB); the build directory to build/bench, configured as a Release
# build with -DTALVANE_BENCH=ON (made here when missing). TMPDIR holds the data and the sortwork.
set -eu
records=${1:-10000000}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$here/build/bench"}
if [ ! -x "$build/bench/sort_core_bench" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_BENCH=ON \
    -DTALVANE_SANITIZE=OFF -DTALVANE_TESTS=OFF >/dev/null
  ninja -C "$build" sort_core_bench >/dev/null
fi
TLV_BENCH_RECORDS=$records "$build/bench/sort_core_bench" --benchmark_counters_tabular=true
