#!/bin/sh
# Sorts N 100-byte lines (10-byte printable key, the line number, a newline) read three ways by the
# command program `talvane`: from the file, from a pipe on standard input and from a named pipe;
# and with GNU sort ("LC_ALL=C sort -s -S <GNU memory> --parallel=<cores>") from the file and from
# a pipe, all in the same run on the same data. Checks that every output is identical and prints
# wall time, CPU time and peak resident size of each, with the load average before it.
#
#   bench/pipe_input_compare.sh [records] [build directory]
#
# records defaults to 10000000 (1 GB); the build directory to build/release, configured as a
# Release build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" pipe

tlv_gensort "$records" "$work/in.dat"

cores=$(nproc)
gnu_memory=${TLV_GNU_MEMORY:-6G}
task="/KEYS 1 CHARACTER 10 /OUTFILE out.txt STREAM LF /END"

# measure <label> <shell command>: runs the command in the work directory and keeps its output
# as <label>.out.
measure() {
  rm -f "$work/out.txt"
  (cd "$work" && tlv_measure "$1" sh -c "$2") || exit 1
  mv "$work/out.txt" "$work/$1.out"
}

echo "$records records, $cores cores"
measure talvane-file "'$program' /INFILE in.dat STREAM LF $task"
measure talvane-stdin "cat in.dat | '$program' $task"
mkfifo "$work/in.fifo"
measure talvane-fifo "cat in.dat > in.fifo & '$program' /INFILE in.fifo STREAM LF $task; wait"
measure gnu-file "LC_ALL=C sort -s -k1.1,1.10 -S $gnu_memory --parallel=$cores in.dat > out.txt"
measure gnu-stdin "cat in.dat | LC_ALL=C sort -s -k1.1,1.10 -S $gnu_memory --parallel=$cores > out.txt"
for label in talvane-stdin talvane-fifo gnu-file gnu-stdin; do
  cmp -s "$work/talvane-file.out" "$work/$label.out" || {
    echo "$label differs from talvane-file" >&2
    exit 1
  }
done
echo "all outputs identical"
