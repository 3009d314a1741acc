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

# The sample task: when the run succeeds, its output must be what GNU sort makes of the input
# (by city, then name, stable); while the sort cannot run it must fail with a numbered message.
cp "$samples/sort.dat" "$work/"
(cd "$work" && "$talvane" <"$samples/sort.task") 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then
  LC_ALL=C sort -s -k1.13,1.22 -k1.1,1.12 "$work/sort.dat" >"$work/expected"
  cmp -s "$work/expected" "$work/sorted.out" || fail "sample: output differs from GNU sort"
else
  [ "$status" -eq 1 ] && fail "sample: warnings without output check"
  grep -Eq "$message_line" "$work/err" || fail "sample: failed without a numbered message"
fi

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
