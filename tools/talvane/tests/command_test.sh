#!/usr/bin/env bash
# Runs the command program as a process: exit statuses, message lines on standard error, the
# banner, the client-server completion record, and the sample task checked against GNU sort.
# The program reads the task from its arguments and then from standard input, so every run here
# gets its standard input from /dev/null or from the task file.
# Usage: command_test.sh <talvane program> <samples folder>
set -u
talvane=$1
samples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "failed: $*" >&2
  failures=$((failures + 1))
}

# A numbered message line reads the issuer, " : (", the mnemonic and ") ".
message_line='^[A-Za-z]+ : \([A-Z0-9_]+\) '

# A task the engine refuses: status 2, the banner first, and numbered message lines.
"$talvane" /NOSUCH </dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "refused task: exit status $status, expected 2"
head -n 1 "$work/err" | grep -q ' release 6\.3 (' || fail "refused task: no banner line first"
grep -Eq "$message_line" "$work/err" || fail "refused task: no numbered message line"

# -h and --help print the usage text on standard output and exit 0, running nothing: no banner,
# no message line. Any other use of the words is a task text and is refused as one.
for word in -h --help; do
  "$talvane" "$word" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "$word: exit status $status, expected 0"
  head -n 1 "$work/out" | grep -q '^Usage: talvane ' || fail "$word: no usage line first"
  grep -q 'Exit status: 0 success, 1 success with warnings, 2 failure' "$work/out" ||
    fail "$word: the exit statuses are not explained"
  [ -s "$work/err" ] && fail "$word: wrote to standard error: $(cat "$work/err")"
done
"$talvane" -h /NOSUCH </dev/null >"$work/out" 2>"$work/err"
[ $? -eq 2 ] || fail "-h with a task: not refused as a task"
grep -q '^Usage:' "$work/out" && fail "-h with a task: usage printed"

# A fault is shown at its line: the lines of standard input count from 1 when there are no
# arguments, and after the arguments' line (line 1) when there are.
printf '/INFILE three.dat STREAM LF\n/NOSUCH\n/KEYS 1 CHARACTER 3\n' >"$work/bad.task"
"$talvane" <"$work/bad.task" 2>"$work/err"
grep -q 'A problem has been found at line 2 ' "$work/err" ||
  fail "fault on line 2 of standard input: $(grep 'A problem' "$work/err")"
"$talvane" /NOPRODUCTID <"$work/bad.task" 2>"$work/err"
grep -q 'A problem has been found at line 3 ' "$work/err" ||
  fail "fault on line 2 of standard input after the arguments: $(grep 'A problem' "$work/err")"

# /NOPRODUCTID (in any case, or its shortest accepted abbreviation /NOPROD) drops the banner;
# /NOPRO is no abbreviation of it and keeps the banner.
for word in /NOPRODUCTID /noproductid /NoProd; do
  "$talvane" "$word" /NOSUCH </dev/null 2>"$work/err"
  grep -q ' release 6\.3 (' "$work/err" && fail "$word: banner written"
done
"$talvane" /NOPRO /NOSUCH </dev/null 2>"$work/err"
grep -q ' release 6\.3 (' "$work/err" || fail "/NOPRO: no banner"

# Client-server mode: standard error ends with the 8-byte completion record {code, 0}; a failed
# run is code 3 (stopped) or 6 (failed), never 1 (success).
"$talvane" /CLIENT_SERVER /NOSUCH </dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "client-server: exit status $status, expected 2"
record=$(tail -c 8 "$work/err" | od -An -tu4 | tr -s ' ' | sed 's/^ //;s/ $//')
case "$record" in
  "3 0" | "6 0") ;;
  *) fail "client-server: completion record '$record'" ;;
esac
# Outside client-server mode no record follows the last message line.
"$talvane" /NOSUCH </dev/null 2>"$work/err"
[ "$(tail -c 1 "$work/err" | od -An -c | tr -d ' ')" = '\n' ] || fail "record outside client-server mode"

# The sample task runs cleanly and its output is what GNU sort makes of the input (by city,
# then name, stable).
cp "$samples/sort.dat" "$work/"
(cd "$work" && "$talvane" <"$samples/sort.task") 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "sample: exit status $status, expected 0: $(cat "$work/err")"
LC_ALL=C sort -s -k1.13,1.22 -k1.1,1.12 "$work/sort.dat" >"$work/expected"
cmp -s "$work/expected" "$work/sorted.out" || fail "sample: output differs from GNU sort"

# A sequence check that finds a record out of order stops the run: the fault is shown and the
# run fails (exit status 2) with no output; in order, the output is GNU sort's.
printf 'bbb\naaa\nccc\n' >"$work/unsorted.dat"
LC_ALL=C sort -s "$work/unsorted.dat" >"$work/sorted.dat"
for input in unsorted sorted; do
  rm -f "$work/checked.out"
  (cd "$work" && "$talvane" /INFILE $input.dat STREAM LF /KEYS 1 CHARACTER 3 /CHECKSEQUENCE \
    /OUTFILE checked.out STREAM LF) </dev/null 2>"$work/err"
  status=$?
  if [ "$input" = unsorted ]; then
    [ "$status" -eq 2 ] || fail "sequence check: exit status $status after a fault, expected 2"
    grep -q '(OFSEQ) record out of sequence in stream unsorted.dat: aaa' "$work/err" ||
      fail "sequence check: the fault is not shown"
    [ -e "$work/checked.out" ] && fail "sequence check: output written after a fault"
  else
    [ "$status" -eq 0 ] || fail "sequence check: exit status $status for sorted input"
    cmp -s "$work/sorted.dat" "$work/checked.out" || fail "sequence check: output differs from GNU sort"
  fi
done

# The statistics block of a text log: a line of four blanks, the title, four blanks, then cells
# of 40 columns (label, blanks, value) on the left.
printf 'ccc\naaa\nbbb\n' >"$work/three.dat"
task="/INFILE three.dat STREAM LF /KEYS 1 CHARACTER 3 /OUTFILE three.out STREAM LF"
(cd "$work" && "$talvane" $task) </dev/null 2>"$work/err"
[ "$(cat "$work/three.out" 2>/dev/null)" = "$(printf 'aaa\nbbb\nccc')" ] || fail "three records: not sorted"
title="                                Talvane statistics"
grep -n -x -F "$title" "$work/err" >"$work/title" || fail "statistics: no title line"
line=$(cut -d: -f1 "$work/title")
[ "$(sed -n "$((line - 1))p" "$work/err")" = "    " ] || fail "statistics: no blank line before the title"
[ "$(sed -n "$((line + 1))p" "$work/err")" = "    " ] || fail "statistics: no blank line after the title"
cell=$(sed -n "$((line + 2))p" "$work/err" | cut -c1-40)
[ "$cell" = "Records read:                          3" ] || fail "statistics: records-read cell '$cell'"

# The same run with the XML job log: well-formed fragments, the completion status and the
# statistics element; a failing run ends with its completion status too.
if command -v xmllint >/dev/null; then
  rm -f "$work/three.out"
  (cd "$work" && TLVJobLogFormat=1 "$talvane" $task) </dev/null 2>"$work/err.xml"
  { echo '<TalvaneJobLog xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
    cat "$work/err.xml"; echo '</TalvaneJobLog>'; } >"$work/log.xml"
  xmllint --noout "$work/log.xml" || fail "xml job log: not well-formed"
  grep -A3 -x '<CompletionStatus>' "$work/err.xml" >"$work/status"
  printf '<CompletionStatus>\n<Text>Talvane has completed</Text>\n<StatusCode>0</StatusCode>\n</CompletionStatus>\n' |
    cmp -s - "$work/status" || fail "xml job log: completion status"
  [ "$(xmllint --xpath 'string(//Statistics/Type)' "$work/log.xml")" = 1 ] || fail "xml job log: statistics type"
  [ "$(xmllint --xpath 'count(//Statistics//RecordsDeleted)' "$work/log.xml")" = 0 ] ||
    fail "xml job log: records deleted shown"
  # The output exists now: the run fails, and its log still closes with a completion status.
  (cd "$work" && TLVJobLogFormat=1 "$talvane" $task) </dev/null 2>"$work/err.xml"
  status=$?
  [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "xml job log: failed run ended with status $status"
  grep -q '<Text>Talvane has aborted</Text>' "$work/err.xml" || fail "xml job log: no aborted status"
fi

# A task that names the columns to extract from a source (/EXTRACTAS) is accepted and sorts as
# GNU sort does; a /EXTRACTAS that names a table instead of a source is refused with EXINDTKW.
awk 'BEGIN { srand(57); for (i = 0; i < 500; i++) printf "%06d%-10s\n", int(rand() * 1000000), "n" i % 37 }' \
  >"$work/extract.dat"
cat >"$work/extract.task" <<'TASK'
/INFILE extract.dat STREAM LF
/FIELDS id 1 CHARACTER 6, name 7 CHARACTER 10
/EXTRACTAS SOURCE extract id EXTRACTAS CHARACTER 6, name EXTRACTAS CHARACTER 10 ALIAS nm NULLABLE
/KEYS name, id
/OUTFILE extract.out STREAM LF
TASK
(cd "$work" && "$talvane" <extract.task) 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "/EXTRACTAS task: exit status $status: $(grep ' : (' "$work/err")"
LC_ALL=C sort -s -k1.7,1.16 -k1.1,1.6 "$work/extract.dat" >"$work/extract.expected"
cmp -s "$work/extract.out" "$work/extract.expected" || fail "/EXTRACTAS task: output differs from sort -s"
"$talvane" /EXTRACTAS TABLE emp a </dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "/EXTRACTAS TABLE: exit status $status, expected 2"
grep -q '(EXINDTKW) .*SOURCE' "$work/err" || fail "/EXTRACTAS TABLE: no EXINDTKW naming SOURCE"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
