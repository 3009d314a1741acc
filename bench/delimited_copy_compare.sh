#!/bin/sh
# Copies N CSV records of 6 fields (about 70 bytes) with the command program `talvane`, writing
# fields 4 and 2 cut or blank-padded to 12 bytes each (/DERIVEDFIELD ... 12 CHARACTER,
# /REFORMAT c4, c2), and with mawk on the same unquoted file
# (mawk -F, '{printf "%-12.12s%-12.12s\n", $4, $2}'); checks that both outputs are identical and
# prints wall time, CPU time and peak resident size of each with the load average. Then copies a
# second file in which about 10% of the fields are quoted (holding commas and doubled quotes)
# with ENCLOSEDBY '"' and prints its time beside the unquoted run's.
#
#   bench/delimited_copy_compare.sh [records] [build directory]
#
# records defaults to 10000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs; both inputs are read once
# before the runs so that they are in the page cache.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" dlmcopy
label_width=24
command -v mawk >/dev/null || { echo "mawk is needed (tools/install-deps.sh installs it)" >&2; exit 1; }

python3 - "$records" "$work/plain.csv" "$work/quoted.csv" <<'PYEOF'
import random, sys
n, plain, quoted = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(11)
letters = 'abcdefghijklmnopqrstuvwxyz0123456789'
def word():
    return ''.join(rng.choice(letters) for _ in range(rng.randint(6, 16)))
with open(plain, 'w', buffering=1 << 24) as p, open(quoted, 'w', buffering=1 << 24) as q:
    ps, qs = [], []
    for r in range(n):
        fields = [word() for _ in range(6)]
        ps.append(','.join(fields) + '\n')
        out = []
        for f in fields:
            if rng.random() < 0.1:
                out.append('"' + f[:4] + ',' + '""' + f[4:] + '""' + '"')
            else:
                out.append(f)
        qs.append(','.join(out) + '\n')
        if len(ps) == 65536:
            p.write(''.join(ps)); q.write(''.join(qs)); ps, qs = [], []
    p.write(''.join(ps)); q.write(''.join(qs))
PYEOF
cat "$work/plain.csv" "$work/quoted.csv" >/dev/null

cores=$(nproc)
echo "copy of fields 4 and 2 of $records CSV records ($(du -m "$work/plain.csv" | cut -f1) MiB), $cores cores"

# job <input> <file> [enclosing]: the copy task of the input, with ENCLOSEDBY '"' when asked.
job() {
  printf '/INFILE %s STREAM LF FIELDSEPARATOR ","%s\n' "$1" "${3:+ ENCLOSEDBY '\"'}"
  printf '/FIELDS f2 2:, f4 4:\n/DERIVEDFIELD c2 f2 12 CHARACTER\n/DERIVEDFIELD c4 f4 12 CHARACTER\n'
  printf '/COPY\n/OUTFILE %s STREAM LF OVERWRITE\n/REFORMAT c4, c2\n' "$2"
}
job "$work/plain.csv" "$work/talvane.out" >"$work/plain.task"
job "$work/quoted.csv" "$work/quoted.out" enclosed >"$work/quoted.task"

(cd "$work" && tlv_measure "talvane" "$program" <"$work/plain.task")
(cd "$work" && tlv_measure "mawk" sh -c \
  "mawk -F, '{printf \"%-12.12s%-12.12s\\n\", \$4, \$2}' plain.csv > mawk.out")
if cmp -s "$work/talvane.out" "$work/mawk.out"; then echo "identical output"; else
  echo "the outputs differ" >&2
  exit 1
fi
(cd "$work" && tlv_measure "talvane, 10% quoted" "$program" <"$work/quoted.task")
