#!/bin/sh
# Partitioned targets against the usual tools, on the same lines in the same run: `talvane`
# copying N lines round robin into 8 partition files against `split -n r/8`, and sorting them
# into one file per key (1000 keys) against GNU sort ("LC_ALL=C sort -s") piped into an awk
# script that writes each key's lines to its own file; the by-key sort also runs unpartitioned
# into one file, so that the partitioner's own cost shows. Checks that the files are identical
# and prints wall time, CPU time and peak resident size of each and the ratio of the wall times.
#
#   bench/partition_compare.sh [lines] [build directory]
#
# lines defaults to 10000000; the build directory to build/release (made when missing).
set -eu
lines=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" partition
label_width=30

# Lines "K%03d <number> <filler>": a key of 1000 values, then a distinct number.
python3 - "$lines" "$work/in.txt" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
with open(path, "w", buffering=1 << 24) as out:
    chunk = []
    for i in range(n):
        chunk.append("K%03d %010d %s\n" % (rng.randrange(1000), i, "y" * 40))
        if len(chunk) == 65536:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
PY

wall() { awk '{print $1}' "$work/time"; }
cd "$work"

echo "round robin into 8 partitions ($lines lines)"
mkdir split && (cd split && tlv_measure "split -n r/8" split -n r/8 ../in.txt x)
split_wall=$(wall)
printf '/PARTITION p RANDOM PARTITIONCOUNT 8\n/INFILE in.txt STREAM LF\n/COPY\n/OUTFILE out.txt STREAM LF PARTITION p\n' >rr.task
tlv_measure "talvane" "$program" <rr.task
i=1
for x in xaa xab xac xad xae xaf xag xah; do
  cmp -s "out_$i.txt" "split/$x" || { echo "out_$i.txt differs from $x" >&2; exit 1; }
  i=$((i + 1))
done
echo "files identical"
echo "wall ratio talvane/split: $(echo "scale=2; $(wall) / $split_wall" | bc)"
rm -f out_*.txt

echo "one file per key, 1000 keys ($lines lines)"
mkdir awk
tlv_measure "sort -s | awk" sh -c "LC_ALL=C sort -s -k1.1,1.4 -S 1G in.txt | \
  awk '{ print > (\"awk/out_\" substr(\$0, 1, 4) \".txt\") }'"
awk_wall=$(wall)
printf '/PARTITION p BYFIELD\n/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 4\n/KEYS k\n/MEMORY 1 GIGABYTES\n/WORKSPACE %s\n/OUTFILE out.txt STREAM LF PARTITION p\n' "$work" >key.task
tlv_measure "talvane" "$program" <key.task
for f in awk/out_*.txt; do
  cmp -s "$f" "$(basename "$f")" || { echo "$(basename "$f") differs" >&2; exit 1; }
done
[ "$(ls out_*.txt | wc -l)" -eq "$(ls awk/out_*.txt | wc -l)" ] || { echo "file counts differ" >&2; exit 1; }
echo "files identical"
key_wall=$(wall)
echo "wall ratio talvane/(sort | awk): $(echo "scale=2; $key_wall / $awk_wall" | bc)"
rm -f out_*.txt

sed -e '/^\/PARTITION/d' -e 's/ PARTITION p$//' key.task >plain.task
tlv_measure "talvane, unpartitioned" "$program" <plain.task
cat awk/out_*.txt | cmp -s - out.txt || { echo "the unpartitioned sort differs" >&2; exit 1; }
echo "wall ratio partitioned/unpartitioned: $(echo "scale=2; $key_wall / $(wall)" | bc)"
