#!/bin/sh
# Sorts N records by a character key under a collating sequence that folds case and ignores
# every character that is neither a letter, a digit nor a blank (words of mixed case, digits
# and punctuation, blank-padded to 16 bytes) with the command program `talvane` and with GNU
# sort's stable dictionary-order, case-folding sort (-d -f) in the C locale (same memory and
# cores), checks that both give the same records in the same order and prints wall time, CPU
# time and peak resident size of each with the load average.
#
#   bench/ignoring_key_compare.sh [records] [build directory]
#
# records defaults to 2000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and outputs.
set -eu
records=${1:-2000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" ignkey
label_width=10

python3 - "$records" "$work/in.txt" <<'PYEOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(13)
fragments = ["a", "b", "c", "A", "B", "C", "-", " ", "1", "2", ".", "'", "z", "Z", "e", "o", "/"]
with open(path, "wb", buffering=1 << 24) as f:
    out = []
    for r in range(n):
        word = "".join(rng.choice(fragments) for _ in range(rng.randint(1, 16))).encode()
        out.append(word.ljust(16) + b" %08d\n" % r)
        if len(out) == 65536:
            f.write(b"".join(out)); out = []
    f.write(b"".join(out))
PYEOF

cores=$(nproc)
rm -f "$work/talvane.out" "$work/gnu.out"
printf '/COLLATINGSEQUENCE d ASCII NULLCHAR NONDICTIONARY FOLDED\n/MEMORY 512 MEGABYTES\n/INFILE in.txt 26\n/KEYS 1 CHARACTER 16 d\n/WORKSPACE %s\n/OUTFILE talvane.out 26\n' \
  "$work" >"$work/sort.task"
echo "folded dictionary-order key ($records records, $cores cores)"
(cd "$work" && tlv_measure talvane env LC_ALL=C "$program" <"$work/sort.task")
sep=$(printf '\001')
(cd "$work" && tlv_measure gnu env LC_ALL=C sort -s -d -f -t "$sep" -k1.1,1.16 -S 512M \
  --parallel="$cores" -T "$work" -o gnu.out in.txt)
if cmp -s "$work/talvane.out" "$work/gnu.out"; then echo "same order"; else
  echo "the orders differ" >&2
  exit 1
fi
