#!/usr/bin/env bash
# Runs the sample tasks of the README's tour as a person would (the task file on standard input,
# in a folder holding the sample data) and checks each output against what GNU sort or awk make
# of the same data: the sort, the merge of two sorted files, the copy with a selection and a
# reformat, the summary, and the program that sorts its records through the call interface.
# Usage: samples_test.sh <talvane program> <samples folder> <caller_sort program>
set -u
talvane=$(realpath "$1")
samples=$(realpath "$2")
caller_sort=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "failed: $*" >&2
  failures=$((failures + 1))
}

cp "$samples"/*.dat "$work/"

# Each task: its file, its output, and the oracle that writes the expected output.
oracle_sort() { LC_ALL=C sort -s -k1.13,1.22 -k1.1,1.12 sort.dat; }
oracle_merge() { LC_ALL=C sort -m -s -k1.13,1.22 -k1.1,1.12 north.dat south.dat; }
oracle_copy() {
  awk '{ city = substr($0, 13, 10) }
       city != "Osaka     " && city != "Uppsala   " { print city substr($0, 1, 12) }' sort.dat
}
oracle_summary() {
  awk '{ total[substr($0, 1, 12)] += substr($0, 13) }
       END { for (city in total) printf "%s%6.2f\n", city, total[city] }' sales.dat |
    LC_ALL=C sort
}
for entry in sort:sorted.out merge:merged.out copy:copied.out summary:totals.out; do
  task=${entry%%:*}
  out=${entry#*:}
  rm -f "$out"
  "$talvane" <"$samples/$task.task" >/dev/null 2>"$task.err"
  status=$?
  [ "$status" -eq 0 ] || { fail "$task.task: exit status $status: $(cat "$task.err")"; continue; }
  "oracle_$task" >"$task.expected"
  cmp -s "$task.expected" "$out" ||
    fail "$task.task: $out differs from the oracle: $(diff "$task.expected" "$out")"
done

# The caller's sort: the records released one by one come back in the sample sort's order.
"$caller_sort" "$work/sort.dat" >caller.out 2>caller.err
status=$?
[ "$status" -eq 0 ] || fail "caller_sort: exit status $status: $(cat caller.err)"
oracle_sort | sed 's/ *$//' >caller.expected
sed 's/ *$//' caller.out | cmp -s caller.expected - || fail "caller_sort: output differs from GNU sort"
grep -q '^6 records sorted$' caller.err || fail "caller_sort: statistics $(cat caller.err)"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
