#!/bin/sh
# Sorts N lines (an 8-letter word and a number) by their first 3 letters with the command
# program `talvane`, each output record reformatted on the way (its number as ten digits and the
# word: /REFORMAT RECORDNUMBER, w), and with GNU sort and awk ("LC_ALL=C sort -s -k1.1,1.3 | awk"
# printing NR and the word) on the same data; checks that both outputs are identical and prints
# wall time, CPU time and peak resident size of each.
#
#   bench/reformat_compare.sh [lines] [build directory]
#
# lines defaults to 20000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
lines=${1:-20000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" reformat
label_width=20

awk -v n="$lines" 'BEGIN { srand(3); for (i = 0; i < n; i++) {
  w = ""; for (j = 0; j < 8; j++) w = w sprintf("%c", 97 + int(rand() * 26)); print w, i } }' \
  >"$work/in.txt"

# measure <label> <shell command>: tlv_measure of the shell command.
measure() {
  tlv_measure "$1" sh -c "$2"
}

rm -f "$work/out.txt" "$work/gnu.txt"
printf '/INFILE %s STREAM LF\n/FIELDS k 1 CHARACTER 3, w 1 CHARACTER 8\n/KEYS k\n/WORKSPACE %s\n/OUTFILE %s STREAM LF\n/REFORMAT RECORDNUMBER, w\n' \
  "$work/in.txt" "$work" "$work/out.txt" >"$work/job.task"
measure "talvane" "'$program' < '$work/job.task'"
measure "GNU sort+awk" \
  "LC_ALL=C sort -s -T '$work' -k1.1,1.3 '$work/in.txt' | awk '{ printf \"%010d%s\\n\", NR, substr(\$0, 1, 8) }' > '$work/gnu.txt'"
cmp "$work/out.txt" "$work/gnu.txt"
