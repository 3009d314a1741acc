#!/bin/sh
# Reads a generated Oracle-style datafile of M MiB (page cache warm) with `dd bs=1M` and with the
# direct read statement (bench/oracle_direct_read_bench: the dictionary and the lock through the
# Oracle wrapper stand-in, every row written as a record into stage buffers), by the block road
# and by the row road, in the same run on the same file, and prints the rates and each road's
# share of dd's. With CALLGRIND=1 it also counts the instructions a row of the read (everything
# under Oci8DirectReadSqlStatement::readRows, callgrind) of each road over a file of 16 MiB.
#
#   bench/oracle_direct_read_compare.sh [MiB] [build directory]
#
# MiB defaults to 1024; the build directory to build/release (a Release build with the
# benchmarks, configured here when missing). TMPDIR holds the file.
set -eu
mib=${1:-1024}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/prepare.sh"
build=${2:-$here/build/release}
if [ ! -x "$build/bench/oracle_direct_read_bench" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
    -DTALVANE_TESTS=ON -DTALVANE_BENCH=ON >/dev/null
  ninja -C "$build" -j 3 bench/oracle_direct_read_bench VHOracle111xDriver_64 >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_oracleread.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
generator="$here/common/DatabaseIo/Oracle/tests/data/make_datafile.py"
python3 "$generator" --big "$work/big.dbf" "$mib"
tlv_dd_rate "$work/big.dbf" "$mib"
for road in block row; do
  if [ "$road" = block ]; then
    line=$("$build/bench/oracle_direct_read_bench" "$work/big.dbf")
  else
    line=$("$build/bench/oracle_direct_read_bench" "$work/big.dbf" row)
  fi
  echo "$road road    $line"
  rate=$(echo "$line" | sed -E 's/.* ([0-9.]+) MB\/s.*/\1/')
  printf "%s road / dd  %.2f\n" "$road" "$(echo "$rate / $dd_rate" | bc -l)"
done
if [ "${CALLGRIND:-0}" = 1 ]; then
  python3 "$generator" --big "$work/small.dbf" 16 >/dev/null
  for road in block row; do
    option=""
    [ "$road" = row ] && option=row
    out=$(valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
      '--toggle-collect=Oci8DirectReadSqlStatement::readRows*' \
      "$build/bench/oracle_direct_read_bench" "$work/small.dbf" $option 2>&1)
    rows=$(echo "$out" | sed -nE 's/^rows ([0-9]+) .*/\1/p')
    collected=$(echo "$out" | sed -nE 's/.*Collected : ([0-9]+).*/\1/p')
    printf "%s road: %.1f instructions a row (callgrind, %s rows)\n" "$road" \
      "$(echo "$collected / $rows" | bc -l)" "$rows"
  done
fi
