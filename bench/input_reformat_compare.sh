#!/bin/sh
# Sorts N lines (an 8-letter word, a blank and a number) by their first 3 letters with the
# command program `talvane`, each record reshaped as it is read (a task-level /REFORMAT before the
# target: the word and the record's number as ten digits), the same sort without the reformat,
# and GNU sort with awk on the same data ("awk" numbering the lines as read, then
# "LC_ALL=C sort -s -k1.1,1.3"); checks that the reshaped output equals GNU's and prints wall
# time, CPU time and peak resident size of each.
#
#   bench/input_reformat_compare.sh [lines] [build directory]
#
# lines defaults to 20000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
lines=${1:-20000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" inreformat
label_width=24

awk -v n="$lines" 'BEGIN { srand(5); for (i = 0; i < n; i++) {
  w = ""; for (j = 0; j < 8; j++) w = w sprintf("%c", 97 + int(rand() * 26)); print w, i } }' \
  >"$work/in.txt"

measure() {
  tlv_measure "$1" sh -c "$2"
}

rm -f "$work/out.txt" "$work/plain.txt" "$work/gnu.txt"
printf '/INFILE %s STREAM LF\n/FIELDS k 1 CHARACTER 3, w 1 CHARACTER 8\n/REFORMAT w, RECORDNUMBER\n/KEYS k\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n' \
  "$work/in.txt" "$work" "$work/out.txt" >"$work/job.task"
printf '/INFILE %s STREAM LF\n/FIELDS k 1 CHARACTER 3\n/KEYS k\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n' \
  "$work/in.txt" "$work" "$work/plain.txt" >"$work/plain.task"
measure "talvane, input reformat" "'$program' < '$work/job.task'"
measure "talvane, no reformat" "'$program' < '$work/plain.task'"
measure "GNU awk+sort" \
  "awk '{ printf \"%s%010d\\n\", substr(\$0, 1, 8), NR }' '$work/in.txt' | LC_ALL=C sort -s -T '$work' -k1.1,1.3 > '$work/gnu.txt'"
cmp "$work/out.txt" "$work/gnu.txt"
