#!/bin/sh
# Sorts N stream records "YYYY-MM-DD HH:MI:SS nnnnnnnnnn" by their datetime field with the
# command program `talvane` (a DATETIME key, then a key by month) and with GNU sort over the same
# lines ("LC_ALL=C sort -s", whose byte order of this form is the order of the dates; the first
# seven characters for the month), same memory and cores; checks that both give the same lines
# and prints wall time, CPU time and peak resident size of each with the load average. A
# datetime key is read by its mask at each comparison, where the value lies.
#
#   bench/datetime_key_compare.sh [records] [build directory]
#
# records defaults to 5000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
records=${1:-5000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" datekey
label_width=10

python3 - "$records" "$work/in.txt" <<'EOF'
import datetime, random, sys
n = int(sys.argv[1])
rng = random.Random(3)
base = datetime.datetime(1950, 1, 1)
span = 99 * 365 * 86400
with open(sys.argv[2], "w", buffering=1 << 24) as out:
    chunk = []
    for r in range(n):
        t = base + datetime.timedelta(seconds=rng.randrange(span))
        chunk.append("%s %010d\n" % (t.strftime("%Y-%m-%d %H:%M:%S"), r))
        if len(chunk) == 65536:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
EOF

cores=$(nproc)

# run <title> <talvane key> <GNU key>
run() {
  rm -f "$work/talvane.out" "$work/gnu.out"
  printf '/MEMORY 512 MEGABYTES\n/INFILE in.txt STREAM LF\n/FIELDS d 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19\n/KEYS %s\n/WORKSPACE %s\n/OUTFILE talvane.out STREAM LF\n' \
    "$2" "$work" >"$work/sort.task"
  echo "$1 ($records records, $cores cores)"
  (cd "$work" && tlv_measure talvane "$program" <"$work/sort.task")
  (cd "$work" && tlv_measure gnu env LC_ALL=C sort -s $3 -S 512M --parallel="$cores" \
    -T "$work" -o gnu.out in.txt)
  if cmp -s "$work/talvane.out" "$work/gnu.out"; then echo "same order"; else
    echo "the orders differ" >&2
    exit 1
  fi
}

run "datetime key" "d" "-k1,2"
run "datetime key by month" "d BYMONTH" "-k1.1,1.7"
