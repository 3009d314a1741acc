#!/bin/sh
# Joins L left and R right lines "key(10)|payload(20)" (unique right keys) with the command
# program `talvane` and with GNU tools on the same data, checks that the outputs are identical
# and prints wall time, CPU time and peak resident size of each:
# - the merge join (output in key order) against "LC_ALL=C sort -S 6G --parallel=8" of both files
#   and `join -t'|'`;
# - the hash join (/NOTSORTEDOUTPUT, output in the left file's order) against awk's hash join.
# - a target selection comparing both sides (evaluated on each joined record) against the same
#   GNU sort and join with an awk filter behind them.
#
#   bench/join_compare.sh [left lines] [right lines] [build directory]
#
# left lines default to 10000000, right lines to 1000000; the build directory to build/release,
# configured as a Release build (made here when missing). TMPDIR holds the data and the outputs.
# Run it with the files in the page cache (it reads them once before measuring).
set -eu
left=${1:-10000000}
right=${2:-1000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${3:-}" join
label_width=22

python3 - "$left" "$right" "$work" <<'PY'
import random, sys
left, right, work = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rng = random.Random(3)
keys = right * 2
with open(work + "/right.txt", "w", buffering=1 << 24) as f:
    f.writelines("K%09d|R%019d\n" % (k, i) for i, k in enumerate(rng.sample(range(keys), right)))
with open(work + "/left.txt", "w", buffering=1 << 24) as f:
    for start in range(0, left, 1 << 16):
        f.writelines("K%09d|L%019d\n" % (rng.randrange(keys), i)
                     for i in range(start, min(left, start + (1 << 16))))
PY
cat "$work/left.txt" "$work/right.txt" >/dev/null

measure() {
  tlv_measure "$1" sh -c "$2"
}

task() {
  printf '/INFILE %s STREAM LF\n/JOINKEYS lk\n/INFILE %s STREAM LF\n/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n%s/WORKSPACE %s\n/OUTFILE %s OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n' \
    "$work/left.txt" "$work/right.txt" "$1" "$work" "$work/out.txt" >"$work/job.task"
}

task ""
measure "talvane merge join" "'$program' < '$work/job.task'"
measure "GNU sort+join" "LC_ALL=C sort -S 6G --parallel=8 -s -t'|' -k1,1 -T '$work' '$work/left.txt' > '$work/l.s' && LC_ALL=C sort -S 6G --parallel=8 -s -t'|' -k1,1 -T '$work' '$work/right.txt' > '$work/r.s' && LC_ALL=C join -t'|' '$work/l.s' '$work/r.s' > '$work/gnu.txt'"
cmp "$work/out.txt" "$work/gnu.txt"

task "/NOTSORTEDOUTPUT
"
measure "talvane hash join" "'$program' < '$work/job.task'"
measure "awk hash join" "LC_ALL=C awk -F'|' 'NR==FNR{r[\$1]=substr(\$0,11);next} (\$1 in r){print \$0 r[\$1]}' '$work/right.txt' '$work/left.txt' > '$work/gnu.txt'"
cmp "$work/out.txt" "$work/gnu.txt"

# A target selection over both sides' payloads, evaluated on each joined record, against GNU
# sort and join as above with awk's filter behind the join.
printf '/INFILE %s STREAM LF\n/JOINKEYS lk\n/INFILE %s STREAM LF\n/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 10, lp 13 CHARACTER 19, rk 1 CHARACTER 10, rp 13 CHARACTER 19\n/CONDITION c LEFTSIDE:lp > RIGHTSIDE:rp\n/WORKSPACE %s\n/OUTFILE %s OVERWRITE STREAM LF\n/INCLUDE c\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n' \
  "$work/left.txt" "$work/right.txt" "$work" "$work/out.txt" >"$work/job.task"
measure "talvane join selection" "'$program' < '$work/job.task'"
measure "GNU sort+join+awk" "LC_ALL=C sort -S 6G --parallel=8 -s -t'|' -k1,1 -T '$work' '$work/left.txt' > '$work/l.s' && LC_ALL=C sort -S 6G --parallel=8 -s -t'|' -k1,1 -T '$work' '$work/right.txt' > '$work/r.s' && LC_ALL=C join -t'|' '$work/l.s' '$work/r.s' | LC_ALL=C awk -F'|' 'substr(\$2,2) > substr(\$3,2)' > '$work/gnu.txt'"
cmp "$work/out.txt" "$work/gnu.txt"
