#!/bin/sh
# Reads a generated Oracle-style datafile of M MiB (page cache warm) with `dd bs=1M` and with
# the direct read's block scanner (bench/oracle_block_scan_bench: every row put together and
# copied into a stage buffer), in the same run on the same file, and prints both rates and the
# scanner's share of dd's.
#
#   bench/oracle_block_scan_compare.sh [MiB] [build directory]
#
# MiB defaults to 1024; the build directory to build/release (a Release build with the
# benchmarks, configured here when missing). TMPDIR holds the file.
set -eu
mib=${1:-1024}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/prepare.sh"
build=${2:-$here/build/release}
if [ ! -x "$build/bench/oracle_block_scan_bench" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
    -DTALVANE_TESTS=OFF -DTALVANE_BENCH=ON >/dev/null
  ninja -C "$build" -j 3 bench/oracle_block_scan_bench >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_oraclescan.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/common/DatabaseIo/Oracle/tests/data/make_datafile.py" --big "$work/big.dbf" "$mib"
tlv_dd_rate "$work/big.dbf" "$mib"
line=$("$build/bench/oracle_block_scan_bench" "$work/big.dbf")
echo "block scanner $line"
scan_rate=$(echo "$line" | sed -E 's/.* ([0-9.]+) MB\/s.*/\1/')
printf "scanner / dd  %.2f\n" "$(echo "$scan_rate / $dd_rate" | bc -l)"
