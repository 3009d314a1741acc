#!/bin/sh
# tapeIO against dd in one run: write and read a file of the given size (1 GiB by default) in
# 64 KiB blocks through tapeIO (a plain file: blocks go straight through), then the same with
# dd bs=64k, both in the page cache. Prints the MB/s of each and the ratio tapeIO / dd.
#
#   bench/tape_bench.sh [MiB] [build directory]
#
# The build directory defaults to build/release (a Release build, made when missing, with
# TLV_BENCH_JOBS compile jobs, 3 by default).
set -eu
mib=${1:-1024}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$here/build/release"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
  -DTALVANE_TESTS=OFF >/dev/null
ninja -C "$build" -j "${TLV_BENCH_JOBS:-3}" tessjni tessjava >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_tape.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
javac -d "$work/classes" -cp "$build/java/tessjava.jar" "$here/bench/java/TapeBench.java"
now() { date +%s.%N; }
# The JVM runs with a fixed, pre-touched heap: every read returns a new 64 KiB array, and on a
# fresh heap the first touch of its pages, not the bridge, would set the pace.
jvm="-XX:+UseParallelGC -Xms1g -Xmx1g -Xmn600m -XX:+AlwaysPreTouch"
bench() {
  java $jvm -Djava.library.path="$build" -cp "$build/java/tessjava.jar:$work/classes" TapeBench "$work/tape.out" \
    "$mib" "$1" >> "$work/java.txt"
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Each file exists before its run, so that neither pays for making it; writes and reads alternate
# between tapeIO and dd so that both meet the machine in the same state.
: > "$work/tape.out"
: > "$work/dd.out"
bench write
t0=$(now)
dd if=/dev/zero of="$work/dd.out" bs=64k count=$((mib * 16)) conv=notrunc status=none
t1=$(now)
bench read
t2=$(now)
dd if="$work/dd.out" of=/dev/null bs=64k status=none
t3=$(now)
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v mib="$mib" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" '
  /tapeIO write/ { w = $3 } /tapeIO read/ { r = $3 }
  END {
    mb = mib * 1048576 / 1e6; dw = mb / (t1 - t0); dr = mb / (t3 - t2)
    printf "write: tapeIO %.0f MB/s, dd %.0f MB/s, ratio %.2f\n", w, dw, w / dw
    printf "read:  tapeIO %.0f MB/s, dd %.0f MB/s, ratio %.2f\n", r, dr, r / dr
  }' "$work/java.txt"
