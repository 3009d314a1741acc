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
same() {
  if cmp -s "$work/$1" "$work/$2"; then echo "identical output"; else
    echo "the outputs $1 and $2 differ" >&2
    exit 1
  fi
}
(cd "$work" && tlv_measure "talvane ToUpper" "$program" <"$work/upper.task")
cp "$work/time" "$work/time.upper"
(cd "$work" && tlv_measure "sort -f" sh -c "LC_ALL=C sort -s -f -t, -k1,1 in.csv > sortf.out")
cp "$work/time" "$work/time.sortf"
same upper.out sortf.out
printf "talvane / sort wall, computed key: %.2f\n" "$(echo "$(wall upper) / $(wall sortf)" | bc -l)"
(cd "$work" && tlv_measure "talvane field" "$program" <"$work/field.task")
cp "$work/time" "$work/time.field"
(cd "$work" && tlv_measure "sort" sh -c "LC_ALL=C sort -s -t, -k1,1 in.csv > sort.out")
cp "$work/time" "$work/time.sort"
same field.out sort.out
printf "talvane / sort wall, the field: %.2f\n" "$(echo "$(wall field) / $(wall sort)" | bc -l)"

cc -O2 -shared -fPIC -o "$work/malloc_count.so" "$here/bench/malloc_count.c" -ldl
rm -f "$work/upper.out" "$work/tenth.out"
TLV_MALLOC_COUNT="$work/count.all" LD_PRELOAD="$work/malloc_count.so" "$program" \
  <"$work/upper.task" >/dev/null 2>&1
TLV_MALLOC_COUNT="$work/count.tenth" LD_PRELOAD="$work/malloc_count.so" "$program" \
  <"$work/tenth.task" >/dev/null 2>&1
all=$(cut -d' ' -f2 "$work/count.all")
tenth=$(cut -d' ' -f2 "$work/count.tenth")
small=$(wc -l <"$work/tenth.csv")
printf "allocations: %s lines %s, %s lines %s, per line %.6f\n" "$lines" "$all" "$small" "$tenth" \
  "$(echo "($all - $tenth) / ($lines - $small)" | bc -l)"
