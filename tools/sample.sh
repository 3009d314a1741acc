#!/usr/bin/env bash
# Installs what is missing, builds libtalvane in Release and runs the system's main job.
# The main job: the benchmarks, then the command program on the sample sort task.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
source "$root/tools/ccache-env.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVANE_TESTS=OFF -DTALVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Programs that read data or a server their script under bench/ prepares are run by that script.
driven=" odbc_transfer_bench oracle_block_scan_bench oracle_direct_path_bench"
driven+=" oracle_direct_read_bench xml_extract_bench "
for b in "$build"/bench/*_bench; do
  case "$driven" in *" $(basename "$b") "*) continue ;; esac
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done

# The command program on the sample sort task (records of samples/sort.dat sorted by city, then
# name into sorted.out). Its exit status is shown; a run that succeeds is compared with GNU sort.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/samples/sort.dat" "$work/"
(cd "$work" && "$build/tools/talvane/talvane" <"$root/samples/sort.task") && status=0 || status=$?
echo "talvane: exit status $status"
if [ -f "$work/sorted.out" ]; then cat "$work/sorted.out"; fi
# The run must succeed and give what GNU sort gives for the same keys (city in columns 13-22,
# then name in columns 1-12), stable; otherwise the main job fails.
if [ "$status" -ne 0 ]; then
  echo "talvane: the sample sort failed; no output to compare with LC_ALL=C sort -s" >&2
  exit 1
fi
LC_ALL=C sort -s -k1.13,1.22 -k1.1,1.12 "$work/sort.dat" >"$work/expected.out"
if ! cmp -s "$work/expected.out" "$work/sorted.out"; then
  echo "talvane: sorted.out differs from LC_ALL=C sort -s on the same keys" >&2
  diff "$work/expected.out" "$work/sorted.out" >&2 || true
  exit 1
fi
echo "talvane: sorted.out equals LC_ALL=C sort -s on the same keys"

# A program that releases the records to the engine and fetches them sorted (records sorted in
# memory through the call interface).
cc -I "$root/include" "$root/samples/caller_sort.c" -o "$work/caller_sort" -L "$build" -ltalvane \
  -Wl,-rpath,"$build"
"$work/caller_sort" "$root/samples/sort.dat"
