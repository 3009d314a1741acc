#!/bin/sh
# The engine's main jobs against the plain tools of the machine, in one run on the same data:
# each job runs with the command program `talvane` and with its peers alternately, three times
# each, the outputs are checked to be identical after every round, and one table shows the
# median wall time, CPU time and peak resident size of each program and the ratio of talvane's
# wall time to each peer's.
#
#   fixed sort        100-byte records (FIXED) on a 10-byte key; GNU sort
#                     ("LC_ALL=C sort -s -S 6G --parallel=<cores>") and cp of the file
#   line sort         the same bytes as text lines (STREAM LF); peer: the fixed sort
#   random lines      lines of 20-200 random bytes (STREAM LF), checked against GNU sort;
#                     peer: the fixed sort
#   sort under load   the fixed sort and GNU sort with a busy loop on every core; the note gives
#                     how much each one's wall time grew against its run without the load
#   copy fixed        /COPY of the fixed records; cp
#   copy lines        /COPY as STREAM LF; cp
#   copy reformat     /COPY with /INCLUDE and a /REFORMAT of three fields; cp, awk
#   merge 8           /MERGE of the sorted records dealt round into 8 files; cp, sort -m
#   external sort     the fixed sort with /MEMORY 128 MEGABYTES; sort -S 128M; sortwork must
#                     be gone after each run
#   2 records         the fixed sort of two records; GNU sort
#
#   bench/suite.sh [records] [build directory]
#
# records defaults to 10000000 (1 GB); the build directory to build/release, configured as a
# Release build (made here when missing). TMPDIR holds the data, the outputs and the sortwork.
# TLV_SUITE_RUNS sets the rounds (3); TLV_SUITE_LOAD=0 leaves out the job under load (the
# end-to-end test runs the suite that way on a few thousand records, one round).
set -eu
records=${1:-10000000}
runs=${TLV_SUITE_RUNS:-3}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" suite
cores=$(nproc)
trap 'tlv_stop_load; rm -rf "$work"' EXIT
trap 'exit 2' INT TERM
cd "$work"

# ---- data --------------------------------------------------------------------------------------
tlv_gensort "$records" in.dat
# Lines of 20 to 200 bytes, each byte from 33 to 255 (no blank, so GNU sort's first field is the
# whole line).
python3 - "$records" lines.txt <<'EOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(2)
table = bytes(33 + b % 223 for b in range(256))
with open(path, "wb", buffering=1 << 24) as out:
    done = 0
    while done < n:
        count = min(65536, n - done)
        lengths = [rng.randint(20, 200) for _ in range(count)]
        block = rng.randbytes(sum(lengths)).translate(table)
        lines, at = [], 0
        for length in lengths:
            lines.append(block[at:at + length])
            at += length
        out.write(b"\n".join(lines) + b"\n")
        done += count
EOF
head -n 2 in.dat >small.dat
gnu_sort="env LC_ALL=C sort -s -k1.1,1.10 -T $work"
# The sorted records, dealt round into 8 files (each still sorted, their keys interleaved).
$gnu_sort -S 6G --parallel="$cores" -o sorted.dat in.dat
awk -v dir="$work" '{ print > (dir "/part" ((NR - 1) % 8)) }' sorted.dat
parts="part0 part1 part2 part3 part4 part5 part6 part7"
mkdir sortwork gnuwork

task() { # task <file> <lines...>: writes the task file
  file=$1
  shift
  printf '%s\n' "$@" >"$file"
}
task fixed.task "/INFILE in.dat 100 FIXED" "/KEYS 1 CHARACTER 10" "/WORKSPACE $work/sortwork" \
  "/OUTFILE talvane.out 100 FIXED"
task lines.task "/INFILE in.dat STREAM LF" "/KEYS 1 CHARACTER 10" "/WORKSPACE $work/sortwork" \
  "/OUTFILE talvane.out STREAM LF"
task random.task "/INFILE lines.txt STREAM LF" "/KEYS 1 CHARACTER 10" \
  "/WORKSPACE $work/sortwork" "/OUTFILE talvane.out STREAM LF"
task external.task "/MEMORY 128 MEGABYTES" "/INFILE in.dat 100 FIXED" "/KEYS 1 CHARACTER 10" \
  "/WORKSPACE $work/sortwork" "/OUTFILE talvane.out 100 FIXED"
task small.task "/INFILE small.dat 100 FIXED" "/KEYS 1 CHARACTER 10" "/OUTFILE talvane.out 100 FIXED"
task copy.task "/INFILE in.dat 100 FIXED" "/COPY" "/OUTFILE talvane.out 100 FIXED"
task copylines.task "/INFILE in.dat STREAM LF" "/COPY" "/OUTFILE talvane.out STREAM LF"
task reformat.task "/INFILE in.dat 100 FIXED" \
  "/FIELDS key 1 CHARACTER 10, number 12 CHARACTER 10, tail 23 CHARACTER 5" \
  "/CONDITION low key LT \"P\"" "/COPY" "/INCLUDE low" "/OUTFILE talvane.out STREAM LF" \
  "/REFORMAT number, key, tail"
: >merge.task
for p in $parts; do echo "/INFILE $p 100 FIXED" >>merge.task; done
task merge.task.tail "/MERGE" "/KEYS 1 CHARACTER 10" "/OUTFILE talvane.out 100 FIXED"
cat merge.task.tail >>merge.task

# ---- measuring ---------------------------------------------------------------------------------
# measure <name> <shell command>: runs the command, its outputs gone first and everything written
# before on the disk, and adds "wall cpu peak" (seconds, seconds, KiB) to the file m.<name>; a
# failing command shows its messages and ends the script.
measure() {
  rm -f talvane.out peer.out
  sync
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o time.txt sh -c "$2" >run.log 2>&1 || {
    echo "failed: $2" >&2
    cat run.log >&2
    exit 1
  }
  end=$(date +%s%N)
  read -r user sys rss <time.txt
  echo "$(((end - start) / 1000)) $user $sys $rss" |
    awk '{ printf "%.4f %.2f %d\n", $1 / 1e6, $2 + $3, $4 }' >>"m.$1"
}

# median <name> <column>: the median of a column of m.<name>.
median() {
  awk -v c="$2" '{ print $c }' "m.$1" | sort -g |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

same() { # same <file> <expected file> <job>
  cmp -s "$1" "$2" || {
    echo "$3: talvane's output differs from $2" >&2
    exit 1
  }
}

# row <title> <program> <name> [<talvane's name>]: adds one row to the table; with talvane's
# name, the ratio of talvane's median wall time to this one's.
row() {
  ratio=""
  if [ $# -gt 3 ]; then
    ratio=$(awk -v a="$(median "$4" 1)" -v b="$(median "$3" 1)" 'BEGIN { printf "%.3f", a / b }')
  fi
  printf '%-16s %-24s %9.3f %8.2f %8d %9s\n' "$1" "$2" "$(median "$3" 1)" "$(median "$3" 2)" \
    "$(($(median "$3" 3) / 1024))" "$ratio" >>table.txt
}

# job <id> <title> <task> <expected file> <check> {<peer label> <peer id> <peer command>}...:
# runs talvane on the task and then each peer, $runs rounds; after each round talvane's output
# must equal the expected file ("peer.out" is the first peer's output) and the check command
# must succeed. Adds the job's rows to the table.
job() {
  id=$1 title=$2 tlv=$3 expected=$4 check=$5
  shift 5
  round=0
  while [ "$round" -lt "$runs" ]; do
    measure "$id.talvane" "'$program' <$tlv"
    mv talvane.out "$id.out"
    sh -c "$check" || {
      echo "$title: check failed: $check" >&2
      exit 1
    }
    i=1
    while [ "$i" -le $# ]; do
      eval "command=\${$((i + 2))}"
      eval "peer=\${$((i + 1))}"
      measure "$id.$peer" "$command"
      [ "$i" -gt 1 ] || [ "$expected" != peer.out ] || same "$id.out" peer.out "$title"
      i=$((i + 3))
    done
    [ "$expected" = peer.out ] || same "$id.out" "$expected" "$title"
    rm -f "$id.out" peer.out
    round=$((round + 1))
  done
  row "$title" "talvane" "$id.talvane"
  i=1
  while [ "$i" -le $# ]; do
    eval "label=\${$i}"
    eval "peer=\${$((i + 1))}"
    row "" "$label" "$id.$peer" "$id.talvane"
    i=$((i + 3))
  done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
gnu_big="$gnu_sort -S 6G --parallel=$cores"
fixed="'$program' <fixed.task"
job fixed "fixed sort" fixed.task peer.out true \
  "GNU sort" gnu "$gnu_big -o peer.out in.dat" \
  "cp" cp "cp in.dat peer.out"
job lines "line sort" lines.task sorted.dat true "talvane fixed sort" fixed "$fixed"
$gnu_big -o random.sorted lines.txt
job random "random lines" random.task random.sorted true "talvane fixed sort" fixed "$fixed"
load_note=""
if [ "${TLV_SUITE_LOAD:-1}" != 0 ]; then
  tlv_start_load "$cores"
  job load "sort under load" fixed.task sorted.dat true \
    "GNU sort" gnu "$gnu_big -o peer.out in.dat"
  tlv_stop_load
  load_note=$(awk -v t="$(median load.talvane 1)" -v t0="$(median fixed.talvane 1)" \
    -v g="$(median load.gnu 1)" -v g0="$(median fixed.gnu 1)" -v n="$cores" 'BEGIN {
      printf "under load (%d busy loops) the wall time grew %.2f times for talvane, %.2f times for GNU sort", n, t / t0, g / g0 }')
fi
job copy "copy fixed" copy.task in.dat true "cp" cp "cp in.dat peer.out"
job copylines "copy lines" copylines.task in.dat true "cp" cp "cp in.dat peer.out"
job reformat "copy reformat" reformat.task peer.out true \
  "awk" awk "LC_ALL=C awk 'substr(\$0, 1, 10) < \"P\" { print substr(\$0, 12, 10) substr(\$0, 1, 10) substr(\$0, 23, 5) }' in.dat >peer.out" \
  "cp" cp "cp in.dat peer.out"
job merge "merge 8" merge.task peer.out true \
  "sort -m" gnu "$gnu_sort -m -o peer.out $parts" \
  "cp" cp "cp in.dat peer.out"
job external "external sort" external.task peer.out "[ -z \"\$(ls -A '$work/sortwork')\" ]" \
  "GNU sort -S 128M" gnu "$gnu_sort -S 128M --parallel=$cores -T $work/gnuwork -o peer.out in.dat"
job small "2 records" small.task peer.out true "GNU sort" gnu "$gnu_sort -o peer.out small.dat"

echo "$records records ($(($(stat -c %s in.dat) / 1048576)) MiB), $cores cores, $runs rounds;" \
  "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %-24s %9s %8s %8s %9s\n' "job" "program" "wall s" "cpu s" "peak MiB" "talvane/"
cat table.txt
[ -z "$load_note" ] || echo "$load_note"
echo "outputs identical to the peers' in every round; sortwork removed after each external sort"
