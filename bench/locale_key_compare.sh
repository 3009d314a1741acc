#!/bin/sh
# Sorts N records by a character key collated by the locale (words of mixed case, accents,
# digits and punctuation, blank-padded to 16 bytes) with the command program `talvane` and with
# GNU sort's stable sort in the same locale (same memory and cores), checks that both give the
# same records in the same order and prints wall time, CPU time and peak resident size of each
# with the load average.
#
#   bench/locale_key_compare.sh [records] [build directory] [locale]
#
# records defaults to 2000000; the build directory to build/release, configured as a Release
# build (made here when missing); the locale to en_US.UTF-8. TMPDIR holds the data and outputs.
set -eu
records=${1:-2000000}
locale=${3:-en_US.UTF-8}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" lockey
label_width=10

python3 - "$records" "$work/in.txt" <<'PYEOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(11)
fragments = ["a", "b", "c", "A", "B", "C", "ä", "Ä", "ö", "é", "É", "ß", "-", " ", "1", "2", ".",
          "ç", "z", "Z", "'", "e", "o", "n", "t"]
with open(path, "wb", buffering=1 << 24) as f:
    out = []
    for r in range(n):
        word = b""
        for _ in range(rng.randint(1, 9)):
            p = rng.choice(fragments).encode()
            if len(word) + len(p) > 16:
                break
            word += p
        out.append(word.ljust(16) + b" %08d\n" % r)
        if len(out) == 65536:
            f.write(b"".join(out)); out = []
    f.write(b"".join(out))
PYEOF

cores=$(nproc)

# run <title> <talvane key> <GNU options>
run() {
  rm -f "$work/talvane.out" "$work/gnu.out"
  printf '/MEMORY 512 MEGABYTES\n/INFILE in.txt 26\n/KEYS %s\n/WORKSPACE %s\n/OUTFILE talvane.out 26\n' \
    "$2" "$work" >"$work/sort.task"
  echo "$1 ($records records, $cores cores, $locale)"
  (cd "$work" && tlv_measure talvane env LC_ALL="$locale" "$program" <"$work/sort.task")
  (cd "$work" && tlv_measure gnu env LC_ALL="$locale" sort -s $3 -S 512M --parallel="$cores" \
    -T "$work" -o gnu.out in.txt)
  if cmp -s "$work/talvane.out" "$work/gnu.out"; then echo "same order"; else
    echo "the orders differ" >&2
    exit 1
  fi
}

sep=$(printf '\001')
run "locale key" "1 CHARACTER 16 Locale" "-t $sep -k1.1,1.16"
run "locale key, descending" "1 CHARACTER 16 Locale DESCENDING" "-r -t $sep -k1.1,1.16"
