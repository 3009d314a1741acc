#!/bin/sh
# A sort into a compressed target against GNU sort piped into pigz, in one run on the same data:
# talvane sorts gensort-style lines into "/OUTFILE out.gz STREAM LF COMPRESSED GZIP" (level 1,
# blocks compressed in parallel) and "LC_ALL=C sort -s -S 6G --parallel=<cores> | pigz -1"
# does the same; each runs alternately (TLV_GZIP_RUNS rounds, 2 by default), and after every
# round `gzip -dc` of both outputs must equal GNU sort's output.
#
#   bench/gzip_target_compare.sh [records] [build directory]
#
# records defaults to 10000000 (1 GB); the build directory to build/release.
set -eu
records=${1:-10000000}
runs=${TLV_GZIP_RUNS:-2}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" gzip_target
cores=$(nproc)
cd "$work"
tlv_gensort "$records" in.dat
LC_ALL=C sort -s -k1.1,1.10 -S 6G --parallel="$cores" in.dat > expected.txt
cat > sort.task <<TASK
/INFILE in.dat STREAM LF
/KEYS 1 CHARACTER 10
/OUTFILE tlv.gz STREAM LF COMPRESSED GZIP OVERWRITE
TASK
label_width=32
echo "$records records ($(du -m in.dat | cut -f1) MiB), $cores cores, $runs rounds"
round=1
while [ "$round" -le "$runs" ]; do
  tlv_measure "talvane into gzip target" "$program" <sort.task
  tlv_measure "GNU sort | pigz -1" sh -c \
    "LC_ALL=C sort -s -k1.1,1.10 -S 6G --parallel=$cores in.dat | pigz -1 -p $cores > gnu.gz"
  gzip -dc tlv.gz | cmp -s - expected.txt || { echo "talvane's output differs" >&2; exit 1; }
  gzip -dc gnu.gz | cmp -s - expected.txt || { echo "GNU sort's output differs" >&2; exit 1; }
  round=$((round + 1))
done
