#!/bin/sh
# Merges and copies gensort-style 100-byte records (10-byte printable key, the record number, a
# newline) with the command program `talvane` and with the GNU tools on the same data in the same
# run, checks that the outputs are identical and prints wall time, CPU time and peak resident
# size of each and the ratio of the wall times:
#   - a merge of K sorted files ("/MERGE", against "LC_ALL=C sort -m -s"), with
#     VARNHOLT_HIGH_SPEED_MERGE unset and set to 0;
#   - a copy of the same records ("/COPY", against "cat"), with VARNHOLT_HIGH_SPEED_FILTER unset
#     and set to 0.
# The load average before each run is printed too.
#
#   bench/merge_copy_compare.sh [records] [inputs] [build directory]
#
# records defaults to 10000000 (1 GB) spread over inputs files (default 8); the build directory
# to build/release, configured as a Release build (made here when missing). TMPDIR holds the data
# and the outputs.
set -eu
records=${1:-10000000}
inputs=${2:-8}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${3:-}" mergecopy
label_width=34

# K files of records (record r in file r mod K), each sorted on its 10-byte key (stable, as the
# merge expects).
tlv_gensort "$records" "$work/all"
awk -v k="$inputs" -v dir="$work" '{ print > (dir "/raw" ((NR - 1) % k)) }' "$work/all"
rm -f "$work/all"
names=""
i=0
while [ "$i" -lt "$inputs" ]; do
  LC_ALL=C sort -s -k1.1,1.10 -T "$work" -o "$work/in$i" "$work/raw$i"
  rm -f "$work/raw$i"
  names="$names in$i"
  i=$((i + 1))
done

wall() { awk '{print $1}' "$work/time"; }

same() {
  if cmp -s "$work/$1" "$work/$2"; then
    echo "outputs identical"
  else
    echo "outputs differ: $1 $2" >&2
    exit 1
  fi
}

cd "$work"
: >merge.task
for n in $names; do echo "/INFILE $n STREAM LF" >>merge.task; done
printf '/MERGE\n/KEYS 1 CHARACTER 10\n/OUTFILE talvane.out STREAM LF\n' >>merge.task
: >copy.task
for n in $names; do echo "/INFILE $n STREAM LF" >>copy.task; done
printf '/COPY\n/OUTFILE talvane.out STREAM LF\n' >>copy.task

echo "merge of $inputs sorted files ($records records)"
# shellcheck disable=SC2086
tlv_measure "gnu sort -m" env LC_ALL=C sort -m -s -k1.1,1.10 -o gnu.out $names
gnu_wall=$(wall)
for setting in "" "VARNHOLT_HIGH_SPEED_MERGE=0"; do
  rm -f talvane.out
  tlv_measure "talvane ${setting:-(default)}" env $setting "$program" <merge.task
  same talvane.out gnu.out
  echo "wall ratio talvane/gnu: $(echo "scale=2; $(wall) / $gnu_wall" | bc)"
done

echo "copy of the same files ($records records)"
rm -f gnu.out
# shellcheck disable=SC2086
tlv_measure "cat" sh -c "cat $names > gnu.out"
gnu_wall=$(wall)
for setting in "" "VARNHOLT_HIGH_SPEED_FILTER=0"; do
  rm -f talvane.out
  tlv_measure "talvane ${setting:-(default)}" env $setting "$program" <copy.task
  same talvane.out gnu.out
  echo "wall ratio talvane/cat: $(echo "scale=2; $(wall) / $gnu_wall" | bc)"
done
