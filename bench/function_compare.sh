#!/bin/sh
# Runs three expression functions over N generated `word,number` lines (words of 1-12 letters)
# with the command program `talvane` (Substring(w, 2, 3) in 3 characters, ToUpper(w) in 12,
# LengthOf(w) as ten digits) and with mawk on the same file
# (mawk -F, '{printf "%-3.3s%-12.12s%010d\n", substr($1,2,3), toupper($1), length($1)}');
# checks that both outputs are identical and prints wall time, CPU time and peak resident size
# of each with the load average, the ratio of the wall times, and the allocations per record
# (an LD_PRELOAD counter, bench/malloc_count.c: a run over all lines against a run over a tenth).
#
#   bench/function_compare.sh [lines] [build directory]
#
# lines defaults to 10000000; the build directory to build/release, configured as a Release build
# (made here when missing). TMPDIR holds the data and the outputs; the input is read once before
# the runs so that it is in the page cache.
set -eu
lines=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" functions
label_width=12
command -v mawk >/dev/null || { echo "mawk is needed (tools/install-deps.sh installs it)" >&2; exit 1; }

python3 - "$lines" "$work/in.csv" "$work/tenth.csv" <<'PYEOF'
import random, sys
n, path, tenth = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(52)
letters = 'abcdefghijklmnopqrstuvwxyz'
with open(path, 'w', buffering=1 << 24) as out, open(tenth, 'w', buffering=1 << 24) as small:
    chunk = []
    for r in range(n):
        word = ''.join(rng.choice(letters) for _ in range(rng.randint(1, 12)))
        chunk.append('%s,%d\n' % (word, rng.randint(-999999, 999999)))
        if len(chunk) == 65536:
            text = ''.join(chunk)
            out.write(text)
            if r < n // 10: small.write(text)
            chunk = []
    out.write(''.join(chunk))
PYEOF
cat "$work/in.csv" >/dev/null
echo "Substring, ToUpper and LengthOf of $lines lines ($(du -m "$work/in.csv" | cut -f1) MiB)," \
  "$(nproc) cores"

# job <input> <output>: the task.
job() {
  printf '/COPY /INFILE %s STREAM LF FIELDSEPARATOR ","\n/FIELDS w 1:, n 2: EN\n' "$1"
  printf '/DERIVEDFIELD s FUNCTIONCALL Substring(w, 2, 3) 3 CHARACTER\n'
  printf '/DERIVEDFIELD u FUNCTIONCALL ToUpper(w) 12 CHARACTER\n'
  printf '/DERIVEDFIELD l FUNCTIONCALL LengthOf(w)\n'
  printf '/OUTFILE %s STREAM LF OVERWRITE\n/REFORMAT s, u, l\n' "$2"
}
job "$work/in.csv" "$work/talvane.out" >"$work/job.task"
job "$work/tenth.csv" "$work/tenth.out" >"$work/tenth.task"

(cd "$work" && tlv_measure "talvane" "$program" <"$work/job.task")
cp "$work/time" "$work/time.talvane"
(cd "$work" && tlv_measure "mawk" sh -c \
  "mawk -F, '{printf \"%-3.3s%-12.12s%010d\\n\", substr(\$1,2,3), toupper(\$1), length(\$1)}' in.csv > mawk.out")
cp "$work/time" "$work/time.mawk"
if cmp -s "$work/talvane.out" "$work/mawk.out"; then echo "identical output"; else
  echo "the outputs differ" >&2
  exit 1
fi
wall() { cut -d' ' -f1 "$work/time.$1"; }
printf "talvane / mawk wall: %.2f\n" "$(echo "$(wall talvane) / $(wall mawk)" | bc -l)"

rm -f "$work/talvane.out" "$work/tenth.out"
tlv_allocations_per_line "$work/job.task" "$lines" "$work/tenth.task" "$(wc -l <"$work/tenth.csv")"
