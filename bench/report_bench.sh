#!/bin/sh
# A paged report of N 100-byte records (region, branch, name, amount and filler) with two section
# levels and three aggregates (counts, totals, a running total) printed by the command program
# `talvane`; the same report from GNU sort and awk (bench/report.awk) on the same data, which must
# give the same bytes; and talvane's own sort of the data into a plain file. Prints wall time, CPU
# time and peak resident size of each, the two ratios (report against the peer, report against the
# plain sort) and the allocations the report costs per detail line beyond the plain sort's, counted
# by an LD_PRELOAD malloc counter (bench/malloc_count.c).
#
#   bench/report_bench.sh [records] [build directory]
#
# records defaults to 10000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" report
label_width=24

python3 - "$records" "$work/in.txt" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(59)
letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open(path, "wb", buffering=1 << 24) as out:
    chunk = []
    for r in range(n):
        region = bytes([letters[rng.randrange(10)], letters[rng.randrange(4)]])
        branch = b"%02d" % rng.randrange(30)
        name = bytes(rng.choices(letters, k=10))
        amount = b"%9d" % rng.randint(-99999, 999999)
        line = region + branch + name + amount + b" " + b"%010d" % r
        chunk.append(line + b"x" * (99 - len(line)) + b"\n")
        if len(chunk) == 65536:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
PY

cc -O2 -shared -fPIC -o "$work/malloc_count.so" "$here/bench/malloc_count.c" -ldl

fields='/FIELDS region 1 CHARACTER 2, branch 3 CHARACTER 2, name 5 CHARACTER 10, amount 15 EN 9'
cat >"$work/report.task" <<TASK
/INFILE $work/in.txt STREAM LF
$fields
/KEYS region, branch, name
/AGGREGATE rcnt COUNT
/AGGREGATE rtot TOTAL amount EN 15
/AGGREGATE bcnt COUNT
/AGGREGATE btot TOTAL amount EN 15
/AGGREGATE gtot RUNTOTAL amount EN 15
/WORKSPACE $work
/OUTFILE $work/report.txt STREAM LF
/REPORT 60 LINES
/PAGEHEADER "PAGE ", PAGENUMBER
/SECTION region
/SECTIONFOOTER "REGION ", region, rcnt, rtot, gtot
/SECTION branch
/SECTIONFOOTER "BRANCH ", branch, bcnt, btot
TASK
cat >"$work/plain.task" <<TASK
/INFILE $work/in.txt STREAM LF
$fields
/KEYS region, branch, name
/WORKSPACE $work
/OUTFILE $work/plain.txt STREAM LF
TASK

measure() {
  tlv_measure "$1" sh -c "$2"
  cat "$work/time" >"$work/time.$3"
}
measure "talvane, report" "'$program' < '$work/report.task'" report
measure "talvane, plain sort" "'$program' < '$work/plain.task'" plain
measure "GNU sort + awk" \
  "LC_ALL=C sort --parallel=8 -s -T '$work' -t '|' -k1.1,1.14 '$work/in.txt' | LC_ALL=C awk -f '$here/bench/report.awk' > '$work/peer.txt'" peer
cmp "$work/report.txt" "$work/peer.txt"
echo "report equals the peer's: $(wc -l <"$work/report.txt") lines"

wall() { cut -d' ' -f1 "$work/time.$1"; }
printf "report / peer wall:       %.2f\n" "$(echo "$(wall report) / $(wall peer)" | bc -l)"
printf "report / plain sort wall: %.2f\n" "$(echo "$(wall report) / $(wall plain)" | bc -l)"

# Allocations: the report run against the plain sort, per detail line (the outputs go first: a
# run does not replace a file it did not make).
rm -f "$work/report.txt" "$work/plain.txt"
TLV_MALLOC_COUNT="$work/count.report" LD_PRELOAD="$work/malloc_count.so" "$program" \
  <"$work/report.task" >/dev/null 2>&1
TLV_MALLOC_COUNT="$work/count.plain" LD_PRELOAD="$work/malloc_count.so" "$program" \
  <"$work/plain.task" >/dev/null 2>&1
report=$(cut -d' ' -f2 "$work/count.report")
plain=$(cut -d' ' -f2 "$work/count.plain")
printf "allocations: report %s, plain sort %s, per detail line %.4f\n" "$report" "$plain" \
  "$(echo "($report - $plain) / $records" | bc -l)"
