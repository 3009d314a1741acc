#!/bin/sh
# Rewrites N generated lines of 16 letters and digits with the command program `talvane`
# (/DERIVEDFIELD r FUNCTIONCALL RegExReplace(t, U'([a-z]+)([0-9]+)', U'\2\1') 16 CHARACTER) and
# with GNU sed on the same file (sed -E 's/([a-z]+)([0-9]+)/\2\1/g'); checks that both outputs are
# identical and prints wall time, CPU time and peak resident size of each with the load average.
#
#   bench/regex_replace_compare.sh [lines] [build directory]
#
# lines defaults to 10000000; the build directory to build/release, configured as a Release build
# (made here when missing). TMPDIR holds the data and the outputs; the input is read once before
# the runs so that it is in the page cache.
set -eu
lines=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" regex
label_width=12

python3 - "$lines" "$work/in.txt" <<'PYEOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(50)
alphabet = 'abcdefghijklmnopqrstuvwxyz0123456789'
with open(path, 'w', buffering=1 << 24) as out:
    chunk = []
    for _ in range(n):
        chunk.append(''.join(rng.choice(alphabet) for _ in range(16)) + '\n')
        if len(chunk) == 65536:
            out.write(''.join(chunk))
            chunk = []
    out.write(''.join(chunk))
PYEOF
cat "$work/in.txt" >/dev/null
echo "RegExReplace of $lines lines of 16 bytes ($(du -m "$work/in.txt" | cut -f1) MiB), $(nproc) cores"

cat >"$work/job.task" <<TASK
/COPY /INFILE $work/in.txt STREAM LF
/FIELDS t 1 CHARACTER 16
/DERIVEDFIELD r FUNCTIONCALL RegExReplace(t, U'([a-z]+)([0-9]+)', U'\\2\\1') 16 CHARACTER
/OUTFILE $work/talvane.out STREAM LF OVERWRITE
/REFORMAT r
TASK

(cd "$work" && tlv_measure "talvane" "$program" <"$work/job.task")
(cd "$work" && tlv_measure "sed -E" sh -c "sed -E 's/([a-z]+)([0-9]+)/\\2\\1/g' in.txt > sed.out")
if cmp -s "$work/talvane.out" "$work/sed.out"; then echo "identical output"; else
  echo "the outputs differ" >&2
  exit 1
fi
