#!/bin/sh
# Sorts N 100-byte lines (10-byte printable key, the line number, a newline) compressed with
# "gzip -1", in the same run on the same data: the command program `talvane` reading the .gz
# itself (COMPRESSED), GNU sort behind zcat ("zcat | LC_ALL=C sort -s -S <GNU memory>
# --parallel=<cores>") and GNU sort behind pigz ("pigz -dc | sort ..."). Checks that the outputs
# are identical and prints wall time, CPU time and peak resident size of each with the load
# average before it, and talvane's wall time over each peer's.
#
#   bench/gzip_input_compare.sh [records] [build directory]
#
# records defaults to 10000000 (1 GB before compression); the build directory to build/release,
# configured as a Release build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" gzip

tlv_gensort "$records" "$work/in.dat"
gzip -1 "$work/in.dat"

cores=$(nproc)
gnu_memory=${TLV_GNU_MEMORY:-6G}
gnu="LC_ALL=C sort -s -k1.1,1.10 -S $gnu_memory --parallel=$cores"

# measure <label> <shell command>: runs the command in the work directory and keeps its output
# as <label>.out and its wall time as <label>.wall.
measure() {
  rm -f "$work/out.txt"
  line=$(cd "$work" && tlv_measure "$1" sh -c "$2") || exit 1
  echo "$line"
  echo "$line" | awk '{ print $3 }' >"$work/$1.wall"
  mv "$work/out.txt" "$work/$1.out"
}

echo "$records records ($(du -m "$work/in.dat.gz" | cut -f1) MiB compressed), $cores cores"
measure talvane "'$program' /INFILE in.dat.gz STREAM LF COMPRESSED /KEYS 1 CHARACTER 10 /OUTFILE out.txt STREAM LF /END"
measure zcat-sort "zcat in.dat.gz | $gnu > out.txt"
measure pigz-sort "pigz -dc in.dat.gz | $gnu > out.txt"
for label in zcat-sort pigz-sort; do
  cmp -s "$work/talvane.out" "$work/$label.out" || {
    echo "$label differs from talvane" >&2
    exit 1
  }
  printf "talvane / %-10s %.3f\n" "$label" "$(echo "$(cat "$work/talvane.wall") / $(cat "$work/$label.wall")" | bc -l)"
done
echo "all outputs identical"
