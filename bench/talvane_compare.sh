#!/bin/sh
# Sorts N gensort-style 100-byte records (10-byte printable key, the record number, a newline)
# with the command program `talvane` on a task file and with GNU sort
# ("LC_ALL=C sort -s -S <GNU memory> --parallel=<cores>") on the same data, checks that all
# outputs are identical and prints wall time, CPU time and peak resident size of each and the
# ratio of the wall times: once with the memory each plans for itself (GNU sort given
# TLV_GNU_MEMORY, 6G by default), once with 128 MiB for both (an external sort through
# sortwork). `talvane` runs twice each time: with its parallel phase 1 as planned, and with
# VARNHOLT_ULTRA=0 (phase 1 on one thread). A third comparison at 128 MiB writes compressed
# sortwork ("/COMPRESSWORKFILES ON") against the plain run of the same task and against GNU sort
# compressing its temporary files with gzip, and prints the work space each run of `talvane`
# reports ("Workspace used") and the ratios. The load average before each run is printed too.
#
#   bench/talvane_compare.sh [records] [build directory]
#   TLV_COMPARE_ONLY=compressed bench/talvane_compare.sh ...   (the third comparison alone)
#
# records defaults to 10000000 (1 GB); the build directory to build/release, configured as a
# Release build (made here when missing). TMPDIR holds the data, the outputs and the sortwork.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" compare
label_width=26

tlv_gensort "$records" "$work/in.dat"

cores=$(nproc)
gnu_memory=${TLV_GNU_MEMORY:-6G}


compare() {
  title=$1
  memory_line=$2
  gnu_memory=$3
  cat >"$work/sort.task" <<EOF
$memory_line
/INFILE in.dat STREAM LF
/KEYS 1 CHARACTER 10
/WORKSPACE $work
/OUTFILE talvane.out STREAM LF
EOF
  rm -f "$work/talvane.out" "$work/parallel.out" "$work/gnu.out"
  echo "$title ($records records, $cores cores)"
  (cd "$work" && tlv_measure "talvane" "$program" <"$work/sort.task")
  talvane_wall=$(awk '{print $1}' "$work/time")
  mv "$work/talvane.out" "$work/parallel.out"
  (cd "$work" && tlv_measure "talvane VARNHOLT_ULTRA=0" env VARNHOLT_ULTRA=0 "$program" \
    <"$work/sort.task")
  if ! cmp -s "$work/talvane.out" "$work/parallel.out"; then
    echo "parallel and serial outputs differ" >&2
    exit 1
  fi
  rm -f "$work/parallel.out"
  (cd "$work" && tlv_measure "gnu" env LC_ALL=C sort -s -k1.1,1.10 -S "$gnu_memory" \
    --parallel="$cores" -T "$work" -o gnu.out in.dat)
  gnu_wall=$(awk '{print $1}' "$work/time")
  if cmp -s "$work/talvane.out" "$work/gnu.out"; then
    echo "outputs identical"
  else
    echo "outputs differ" >&2
    exit 1
  fi
  echo "wall ratio talvane/gnu: $(echo "scale=2; $talvane_wall / $gnu_wall" | bc)"
}

# TLV_COMPARE_ONLY=compressed runs the compressed-sortwork comparison alone.
if [ "${TLV_COMPARE_ONLY:-}" != compressed ]; then
  compare "memory each plans for itself (GNU sort -S $gnu_memory)" "" "$gnu_memory"
  compare "128 MiB each" "/MEMORY 128 MEGABYTES" "128M"
fi

# The work space a run of talvane reported, in bytes.
workspace() { sed -n 's/.*Workspace used (bytes): *\([0-9,]*\).*/\1/p' "$work/run.log" | tr -d ,; }

compare_compressed() {
  rm -f "$work/talvane.out" "$work/plain.out" "$work/gnu.out"
  echo "128 MiB each, compressed sortwork ($records records, $cores cores)"
  for setting in OFF ON; do
    printf '/MEMORY 128 MEGABYTES\n/COMPRESSWORKFILES %s\n/INFILE in.dat STREAM LF\n/KEYS 1 CHARACTER 10\n/WORKSPACE %s\n/OUTFILE talvane.out STREAM LF\n/STATISTICS\n' \
      "$setting" "$work" >"$work/sort.task"
    (cd "$work" && tlv_measure "talvane $setting" "$program" <"$work/sort.task")
    eval "wall_$setting=$(awk '{print $1}' "$work/time")"
    eval "space_$setting=$(workspace)"
    if [ "$setting" = OFF ]; then mv "$work/talvane.out" "$work/plain.out"; fi
  done
  cmp -s "$work/talvane.out" "$work/plain.out" || {
    echo "compressed and plain outputs differ" >&2
    exit 1
  }
  (cd "$work" && tlv_measure "gnu --compress-program=gzip" env LC_ALL=C sort -s -k1.1,1.10 \
    -S 128M --parallel="$cores" --compress-program=gzip -T "$work" -o gnu.out in.dat)
  gnu_wall=$(awk '{print $1}' "$work/time")
  cmp -s "$work/talvane.out" "$work/gnu.out" || {
    echo "outputs differ" >&2
    exit 1
  }
  echo "outputs identical"
  echo "work space: plain $space_OFF bytes, compressed $space_ON bytes," \
    "ratio $(echo "scale=3; $space_ON / $space_OFF" | bc)"
  echo "wall ratio compressed/plain: $(echo "scale=2; $wall_ON / $wall_OFF" | bc)"
  echo "wall ratio compressed/gnu (gzip): $(echo "scale=2; $wall_ON / $gnu_wall" | bc)"
}

compare_compressed
