#!/bin/sh
# Copies N generated 100-byte lines with the command program `talvane` into a positional dynamic
# layout derived from a record layout (`/RECORDLAYOUT rec { a 8, b 10, c 6, d 4 }`, b deleted and
# d moved before a: each output line is bytes 25-28, 1-8 and 19-24 of its input), once with every
# processor and once with VARNHOLT_MAXIMUM_CPU_PROCESSES=1, and the same with mawk
# ('{ print substr($0,25,4) substr($0,1,8) substr($0,19,6) }'); checks that the outputs are
# identical (cmp) and prints wall time, CPU time and peak resident size of each, with the load.
# The input is read once before the runs, so that all of them find it in the page cache.
#
#   bench/layout_reformat_compare.sh [lines] [build directory]
#
# lines defaults to 10000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
lines=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" layoutreformat
label_width=28

tlv_gensort "$lines" "$work/in.txt"
cat "$work/in.txt" >/dev/null

measure() {
  tlv_measure "$1" sh -c "$2"
}

printf '/INFILE %s STREAM LF\n/RECORDLAYOUT rec { a 8, b 10, c 6, d 4 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec MODIFICATION out.b DELETE, out.d MOVEBEFORE out.a\n/COPY\n/OUTFILE %s STREAM LF OVERWRITE\n/REFORMAT LAYOUT out\n' \
  "$work/in.txt" "$work/out.txt" >"$work/job.task"
measure "talvane, layout" "'$program' < '$work/job.task'"
measure "talvane, layout, 1 process" \
  "VARNHOLT_MAXIMUM_CPU_PROCESSES=1 '$program' < '$work/job.task'"
measure "mawk" \
  "mawk '{ print substr(\$0,25,4) substr(\$0,1,8) substr(\$0,19,6) }' '$work/in.txt' > '$work/mawk.txt'"
cmp "$work/out.txt" "$work/mawk.txt"
echo "outputs identical ($lines lines)"
