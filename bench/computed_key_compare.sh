#!/bin/sh
# Sorts N generated `word,word,number` lines (words of 0-20 letters of both cases) with the
# command program `talvane` by ToUpper of the first field, a value computed without a length of
# its own (kept behind each record), and with GNU sort on the same file
# (LC_ALL=C sort -s -f -t, -k1,1); then both by the first field itself (sort -s -t, -k1,1), the
# road such keys took before. Checks that each pair of outputs is identical and prints wall time,
# CPU time and peak resident size of each with the load average, the ratios of the wall times, and
# the allocations per line of the computed key's sort (an LD_PRELOAD counter, bench/malloc_count.c:
# a run over all lines against a run over a tenth).
#
#   bench/computed_key_compare.sh [lines] [build directory]
#
# lines defaults to 5000000; the build directory to build/release, configured as a Release build
# (made here when missing). TMPDIR holds the data and the outputs; the input is read once before
# the runs so that it is in the page cache.
set -eu
lines=${1:-5000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" computedkey
label_width=20

python3 - "$lines" "$work/in.csv" "$work/tenth.csv" <<'PYEOF'
import random, sys
n, path, tenth = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(53)
letters = 'abcdefghijABCDEFGHIJ'
with open(path, 'w', buffering=1 << 24) as out, open(tenth, 'w', buffering=1 << 24) as small:
    chunk = []
    for r in range(n):
        a = ''.join(rng.choice(letters) for _ in range(rng.randint(0, 20)))
        b = ''.join(rng.choice(letters) for _ in range(rng.randint(0, 20)))
        chunk.append('%s,%s,%d\n' % (a, b, r))
        if len(chunk) == 65536:
            text = ''.join(chunk)
            out.write(text)
            if r < n // 10: small.write(text)
            chunk = []
    out.write(''.join(chunk))
PYEOF
cat "$work/in.csv" >/dev/null
echo "sorts of $lines lines ($(du -m "$work/in.csv" | cut -f1) MiB), $(nproc) cores"

# job <input> <output> <key statements>: the task.
job() {
  printf '/INFILE %s STREAM LF FIELDSEPARATOR ","\n/FIELDS w 1: CHARACTER\n' "$1"
  printf '%s\n/OUTFILE %s STREAM LF OVERWRITE\n' "$3" "$2"
}
upper='/DERIVEDFIELD u FUNCTIONCALL ToUpper(w)
/KEYS u'
job "$work/in.csv" "$work/upper.out" "$upper" >"$work/upper.task"
job "$work/tenth.csv" "$work/tenth.out" "$upper" >"$work/tenth.task"
job "$work/in.csv" "$work/field.out" "/KEYS w" >"$work/field.task"

wall() { cut -d' ' -f1 "$work/time.$1"; }
# pair <name> <talvane task> <sort options> <what>: the task and GNU sort over in.csv, their
# outputs compared and the ratio of their wall times printed.
pair() {
  (cd "$work" && tlv_measure "talvane $1" "$program" <"$work/$2.task")
  cp "$work/time" "$work/time.talvane"
  (cd "$work" && tlv_measure "sort $3" sh -c "LC_ALL=C sort -s $3 -t, -k1,1 in.csv > sort.out")
  cp "$work/time" "$work/time.sort"
  if cmp -s "$work/$2.out" "$work/sort.out"; then echo "identical output"; else
    echo "the outputs of talvane $1 and sort differ" >&2
    exit 1
  fi
  printf "talvane / sort wall, %s: %.2f\n" "$4" "$(echo "$(wall talvane) / $(wall sort)" | bc -l)"
}
pair ToUpper upper -f "computed key"
pair field field "" "the field"

rm -f "$work/upper.out" "$work/tenth.out"
tlv_allocations_per_line "$work/upper.task" "$lines" "$work/tenth.task" "$(wc -l <"$work/tenth.csv")"
