#!/bin/sh
# The suite's fixed sort (100-byte records on a 10-byte key) with two command programs, A and B,
# alternately round after round on the same data, quiet or with a busy loop on every processor
# the script may use; prints the median wall time of each in milliseconds, every round's times,
# and the median of B's time less A's in the same round (the host's other work moves both of a
# round alike, so this shows a difference the spread of the rounds hides). Each output is
# removed and everything written before reaches the disk before the run (outside its time);
# B's output must equal A's.
#
#   bench/ab_compare.sh <program A> <program B> [rounds] [load] [records]
#
# rounds defaults to 15, load to 0 (1: a busy loop on each processor), records to 10000000
# (1 GB). Pin the script (taskset) to the processors to measure on; the busy loops and the
# programs inherit them. TMPDIR holds the data and the outputs.
set -eu
[ $# -ge 2 ] || {
  echo "usage: $0 <program A> <program B> [rounds] [load] [records]" >&2
  exit 2
}
a=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
b=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
rounds=${3:-15}
load=${4:-0}
records=${5:-10000000}
. "$(dirname "$0")/prepare.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_ab.XXXXXX")
trap 'tlv_stop_load; rm -rf "$work"' EXIT
trap 'exit 2' INT TERM
cd "$work"
tlv_gensort "$records" in.dat
mkdir sortwork
printf '%s\n' "/INFILE in.dat 100 FIXED" "/KEYS 1 CHARACTER 10" "/WORKSPACE $work/sortwork" \
  "/OUTFILE out.dat 100 FIXED" >fixed.task
if [ "$load" != 0 ]; then
  tlv_start_load "$(nproc)"
fi
# once <program> <file of times>: one timed run of the program on the task.
once() {
  rm -f out.dat
  sync
  start=$(date +%s%N)
  "$1" <fixed.task >run.log 2>&1 || {
    echo "failed: $1" >&2
    cat run.log >&2
    exit 1
  }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000)) >>"$2"
}
: >a.times
: >b.times
round=0
while [ "$round" -lt "$rounds" ]; do
  once "$a" a.times
  mv out.dat a.out
  once "$b" b.times
  cmp -s a.out out.dat || {
    echo "round $((round + 1)): B's output differs from A's" >&2
    exit 1
  }
  round=$((round + 1))
done
tlv_stop_load
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "$records records, $rounds rounds, $([ "$load" != 0 ] && echo "$(nproc) busy loops" || echo quiet)"
echo "A $(median <a.times) ms: $(tr '\n' ' ' <a.times)"
echo "B $(median <b.times) ms: $(tr '\n' ' ' <b.times)"
echo "B - A in the same round, median: $(paste a.times b.times | awk '{ print $2 - $1 }' | median) ms"
