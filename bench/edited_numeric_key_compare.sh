#!/bin/sh
# Sorts N text lines by an edited-numeric key (grouped numbers with a decimal character, signs,
# right-justified in 15 positions) with the command program `talvane` and with GNU sort's stable
# numeric sort in the same locale ("sort -s -n", same memory and cores), checks that both give
# the same lines in the same order and prints wall time, CPU time and peak resident size of each
# with the load average.
#
#   bench/edited_numeric_key_compare.sh [records] [build directory] [locale]
#
# records defaults to 5000000; the build directory to build/release, configured as a Release
# build (made here when missing); the locale to de_DE.utf8 (decimal comma, grouping point; C
# writes a decimal point and no grouping). TMPDIR holds the data and the outputs.
set -eu
records=${1:-5000000}
locale=${3:-de_DE.utf8}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" enkey
label_width=10

case "$locale" in
  C|POSIX) point=. group= ;;
  *) point=, group=. ;;
esac
python3 - "$records" "$work/in.txt" "$point" "$group" <<'EOF'
import random, sys
n, path, point, group = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
rng = random.Random(7)
def grouped(v):
    s = str(v)
    if not group:
        return s
    out = []
    for i, c in enumerate(s):
        if i and (len(s) - i) % 3 == 0:
            out.append(group)
        out.append(c)
    return "".join(out)
with open(path, "w", buffering=1 << 24) as f:
    lines = []
    for r in range(n):
        v = ("-" if rng.random() < 0.4 else "") + grouped(rng.randrange(10 ** rng.randint(1, 8)))
        if rng.random() < 0.7:
            k = rng.randint(1, 3)
            v += point + "%0*d" % (k, rng.randrange(10 ** k))
        lines.append("%15s %08d\n" % (v, r))
        if len(lines) == 65536:
            f.write("".join(lines)); lines = []
    f.write("".join(lines))
EOF

cores=$(nproc)

# run <title> <talvane key> <GNU key>
run() {
  rm -f "$work/talvane.out" "$work/gnu.out"
  printf '/MEMORY 512 MEGABYTES\n/INFILE in.txt 24\n/KEYS %s\n/WORKSPACE %s\n/OUTFILE talvane.out 24\n' \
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

run "edited-numeric key" "1 EN 15" "-k1,1n"
run "edited-numeric key, descending" "1 EN 15 DESCENDING" "-k1,1nr"
