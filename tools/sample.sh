#!/usr/bin/env bash
# Installs what is missing, builds libtalvane in Release and runs the system's main job.
# Until the command program exists, the main job is the benchmark of the scheduling and
# allocation paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVANE_TESTS=OFF -DTALVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

for b in "$build"/bench/*_bench; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done
