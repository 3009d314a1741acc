#!/bin/sh
# Aggregates N fixed records (an 8-byte key out of K keys, an 8-digit amount; 18 bytes each) by
# their key with the command program `talvane` and with GNU sort and awk on the same data, checks
# that the outputs hold the same keys and totals and prints wall time, CPU time and peak resident
# size of each, in one run:
#   - talvane's summarising sort ("/KEYS k /SUMMARIZE TOTAL amt"), and the same with
#     "/MEMORY 1024 MEGABYTES", whose groups the engine then estimates to fit, so that it runs
#     as an aggregation of its key (the grouping-sort conversion),
#   - "LC_ALL=C sort -S 6G --parallel=8" piped into an awk fold of equal keys,
#   - awk's hash aggregation ('{s[$1]+=$2}') followed by sort,
#   - talvane's "/GROUPBY" of a SUBCUBE of one group (k).
#
#   bench/aggregate_compare.sh [lines] [keys...] [-- build directory]
#
# lines defaults to 10000000 and the keys to 10000 and 1000000; the build directory to
# build/release, configured as a Release build (made here when missing). TMPDIR holds the data,
# the outputs and the sortwork.
set -eu
lines=${1:-10000000}
[ $# -gt 0 ] && shift
keysets=""
build=""
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then build=${2:-}; break; fi
  keysets="$keysets $1"
  shift
done
[ -n "$keysets" ] || keysets="10000 1000000"
. "$(dirname "$0")/prepare.sh"
tlv_prepare "$build" aggregate
label_width=30

fold='{ k = substr($0, 1, 8); a = substr($0, 9, 8) + 0;
  if (n && k == key) { v += a } else { if (n) printf "%s %d\n", key, v; key = k; v = a; n = 1 } }
  END { if (n) printf "%s %d\n", key, v }'
normal='{ printf "%s %d\n", substr($0, 1, 8), substr($0, 9, 8) + 0 }'

for keys in $keysets; do
  awk -v n="$lines" -v k="$keys" 'BEGIN { srand(1); for (i = 0; i < n; i++)
    printf "k%07d%8d\n", int(rand() * k), int(rand() * 1000) }' >"$work/in.txt"
  echo "$lines records, $keys keys"
  fields="/INFILE $work/in.txt FIXED 17
/FIELDS k 1 CHARACTER 8, amt 9 EN 8
/WORKSPACE $work"
  printf '%s\n/KEYS k\n/SUMMARIZE TOTAL amt\n/OUTFILE %s OVERWRITE\n' "$fields" "$work/sort.txt" \
    >"$work/sort.task"
  printf '%s\n/MEMORY 1024 MEGABYTES\n/KEYS k\n/SUMMARIZE TOTAL amt\n/OUTFILE %s OVERWRITE\n' "$fields" \
    "$work/converted.txt" >"$work/converted.task"
  printf '%s\n/DIMENSIONSET S SUBCUBE (k)\n/GROUPBY S\n/SUMMARIZE TOTAL amt\n/OUTFILE %s OVERWRITE\n' \
    "$fields" "$work/group.txt" >"$work/group.task"
  tlv_measure "talvane summarising sort" sh -c "'$program' < '$work/sort.task'"
  tlv_measure "talvane sort, converted" sh -c "'$program' < '$work/converted.task'"
  tlv_measure "GNU sort -S 6G --parallel=8 | awk" sh -c \
    "LC_ALL=C sort -S 6G --parallel=8 -T '$work' -k1.1,1.8 '$work/in.txt' | awk '$fold' > '$work/gnu.txt'"
  tlv_measure "awk hash | sort" sh -c \
    "awk '{ s[substr(\$0, 1, 8)] += substr(\$0, 9, 8) } END { for (k in s) printf \"%s %d\\n\", k, s[k] }' '$work/in.txt' | LC_ALL=C sort > '$work/hash.txt'"
  tlv_measure "talvane GROUPBY SUBCUBE (k)" sh -c "'$program' < '$work/group.task'"
  cmp "$work/sort.txt" "$work/converted.txt"
  for out in sort group; do
    awk "$normal" "$work/$out.txt" | LC_ALL=C sort >"$work/$out.norm"
    cmp "$work/$out.norm" "$work/hash.txt"
  done
  cmp "$work/gnu.txt" "$work/hash.txt"
  rm -f "$work"/*.txt "$work"/*.norm
done
