#!/bin/sh
# Summarises N lines (a 5-byte key out of K keys, an 8-digit amount, a tag; 18 bytes each; keys
# past 10000 widen the key to as many digits as the largest needs after its "k") by
# their key with the command program `talvane` (/SUMMARIZE TOTAL) and with GNU sort and awk
# ("LC_ALL=C sort -s -k1.1,1.5 | awk" summing the amounts of each key) on the same data, checks
# that both outputs are identical and prints wall time, CPU time and peak resident size of each:
# once with the memory each plans for itself, once with 64 MiB for both (through sortwork); then
# the same with /SUMMARIZE AVERAGE against an awk fold that averages, rounding half away from
# zero; and the same lines as comma-separated fields (key,amount,tag with the amount's magnitude
# without padding) summed by a delimited amount, whose records widen as their totals grow, against
# "LC_ALL=C sort -s -t, -k1,1 | awk -F,".
#
#   bench/summary_compare.sh [lines] [keys] [build directory]
#
# lines defaults to 20000000, keys to 10000 (as many as lines for keys that hardly repeat); the
# build directory to build/release, configured
# as a Release build (made here when missing). TMPDIR holds the data, the outputs and the
# sortwork.
set -eu
lines=${1:-20000000}
keys=${2:-10000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${3:-}" summary
label_width=26

digits=$(awk -v k="$keys" 'BEGIN { d = length(sprintf("%d", k - 1)); print d < 4 ? 4 : d }')
width=$((digits + 1))
awk -v n="$lines" -v k="$keys" -v d="$digits" 'BEGIN { srand(1); key = "k%0" d "d"
  for (i = 0; i < n; i++)
  printf key "%8d%04d\n", int(rand() * k), int(rand() * 20001) - 10000, i % 10000 }' \
  >"$work/in.txt"

# measure <label> <shell command>: tlv_measure of the shell command.
measure() {
  tlv_measure "$1" sh -c "$2"
}

fold='{ k = substr($0, 1, '$width'); a = substr($0, '$((width + 1))', 8) + 0; t = substr($0, '$((width + 9))', 4);
  if (n && k == key) { v += a } else { if (n) printf "%s%8d%s\n", key, v, tag; key = k; v = a; tag = t; n = 1 } }
  END { if (n) printf "%s%8d%s\n", key, v, tag }'

for memory in "" 64; do
  rm -f "$work/out.txt" "$work/gnu.txt"
  gnu_memory=""
  task_memory=""
  if [ -n "$memory" ]; then
    gnu_memory="-S ${memory}M"
    task_memory="/MEMORY $memory MEGABYTES"
  fi
  printf '%s\n/INFILE %s STREAM LF\n/FIELDS k 1 CHARACTER %s, amount %s EN 8\n/KEYS k\n/SUMMARIZE TOTAL amount\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n' \
    "$task_memory" "$work/in.txt" "$width" "$((width + 1))" "$work" "$work/out.txt" >"$work/job.task"
  measure "talvane ${memory:-own}" "'$program' < '$work/job.task'"
  measure "GNU sort+awk ${memory:-own}" \
    "LC_ALL=C sort -s $gnu_memory -T '$work' -k1.1,1.$width '$work/in.txt' | awk '$fold' > '$work/gnu.txt'"
  cmp "$work/out.txt" "$work/gnu.txt"
done

average='{ k = substr($0, 1, '$width'); a = substr($0, '$((width + 1))', 8) + 0; t = substr($0, '$((width + 9))', 4);
  if (n && k == key) { v += a; c++ } else { if (n) out(); key = k; v = a; c = 1; tag = t; n = 1 } }
  function out(  q) { q = v / c; q = q < 0 ? -int(-q + 0.5) : int(q + 0.5); printf "%s%8d%s\n", key, q, tag }
  END { if (n) out() }'

for memory in "" 64; do
  rm -f "$work/out.txt" "$work/gnu.txt"
  gnu_memory=""
  task_memory=""
  if [ -n "$memory" ]; then
    gnu_memory="-S ${memory}M"
    task_memory="/MEMORY $memory MEGABYTES"
  fi
  printf '%s\n/INFILE %s STREAM LF\n/FIELDS k 1 CHARACTER %s, amount %s EN 8\n/KEYS k\n/SUMMARIZE AVERAGE amount\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n' \
    "$task_memory" "$work/in.txt" "$width" "$((width + 1))" "$work" "$work/out.txt" >"$work/job.task"
  measure "talvane avg ${memory:-own}" "'$program' < '$work/job.task'"
  measure "GNU sort+awk avg ${memory:-own}" \
    "LC_ALL=C sort -s $gnu_memory -T '$work' -k1.1,1.$width '$work/in.txt' | awk '$average' > '$work/gnu.txt'"
  cmp "$work/out.txt" "$work/gnu.txt"
done

# The amounts as delimited fields: each summary record is rebuilt at its total's width.
# Amounts without sign: a total never narrower than its group's first amount is written as awk
# prints it (a narrower one keeps the field's width, right-aligned).
awk -v w="$width" '{ a = substr($0, w + 1, 8) + 0; printf "%s,%d,%s\n", substr($0, 1, w), a < 0 ? -a : a, substr($0, w + 9, 4) }' \
  "$work/in.txt" >"$work/in.csv"
delimited='BEGIN { FS = OFS = "," } NR == 1 || $1 != key { if (NR > 1) print key, v, tag; key = $1; v = 0; tag = $3 }
  { v += $2 } END { if (NR) print key, v, tag }'

for memory in "" 64; do
  rm -f "$work/out.txt" "$work/gnu.txt"
  gnu_memory=""
  task_memory=""
  if [ -n "$memory" ]; then
    gnu_memory="-S ${memory}M"
    task_memory="/MEMORY $memory MEGABYTES"
  fi
  printf '%s\n/INFILE %s STREAM LF FIELDSEPARATOR ","\n/FIELDS k 1: - 1: CHARACTER, amount 2: - 2: EN\n/KEYS k\n/SUMMARIZE TOTAL amount\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n' \
    "$task_memory" "$work/in.csv" "$work" "$work/out.txt" >"$work/job.task"
  measure "talvane delimited ${memory:-own}" "'$program' < '$work/job.task'"
  measure "GNU sort+awk delimited ${memory:-own}" \
    "LC_ALL=C sort -s $gnu_memory -T '$work' -t, -k1,1 '$work/in.csv' | awk '$delimited' > '$work/gnu.txt'"
  cmp "$work/out.txt" "$work/gnu.txt"
done
