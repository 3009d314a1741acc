#!/bin/sh
# Sorts N 16-byte fixed records by a binary key with the command program `talvane` and the same
# numbers written as text lines with GNU sort ("LC_ALL=C sort -s -n" for a 4-byte integer key,
# "-g" for a double key, same memory and cores), checks that both give the records in the same
# order and prints wall time, CPU time and peak resident size of each with the load average.
# A record holds a 4-byte integer, a double and its 4-byte record number (native order).
#
#   bench/numeric_key_compare.sh [records] [build directory]
#
# records defaults to 10000000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and the outputs.
set -eu
records=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" numkey
label_width=10

python3 - "$records" "$work/in.dat" "$work/in.txt" <<'EOF'
import random, struct, sys
n = int(sys.argv[1])
rng = random.Random(5)
pack = struct.Struct("<idi").pack
with open(sys.argv[2], "wb", buffering=1 << 24) as binary, \
     open(sys.argv[3], "w", buffering=1 << 24) as text:
    b, t = [], []
    for r in range(n):
        i = rng.randint(-2**31, 2**31 - 1)
        d = rng.randint(-2**40, 2**40) / 1024.0
        b.append(pack(i, d, r))
        t.append("%d\t%.17g\t%d\n" % (i, d, r))
        if len(b) == 65536:
            binary.write(b"".join(b)); text.write("".join(t)); b, t = [], []
    binary.write(b"".join(b)); text.write("".join(t))
EOF

cores=$(nproc)

# run <title> <talvane key> <GNU key>
run() {
  rm -f "$work/talvane.out" "$work/gnu.out"
  printf '/MEMORY 512 MEGABYTES\n/INFILE in.dat 16 FIXED\n/KEYS %s\n/WORKSPACE %s\n/OUTFILE talvane.out 16 FIXED\n' \
    "$2" "$work" >"$work/sort.task"
  echo "$1 ($records records, $cores cores)"
  (cd "$work" && tlv_measure talvane "$program" <"$work/sort.task")
  (cd "$work" && tlv_measure gnu env LC_ALL=C sort -s -t "$(printf '\t')" $3 -S 512M \
    --parallel="$cores" -T "$work" -o gnu.out in.txt)
  python3 - "$work/talvane.out" "$work/gnu.out" <<'EOF'
import struct, sys
with open(sys.argv[1], "rb") as f:
    data = f.read()
ours = [struct.unpack_from("<i", data, k + 12)[0] for k in range(0, len(data), 16)]
with open(sys.argv[2]) as f:
    theirs = [int(line.rsplit("\t", 1)[1]) for line in f]
if ours != theirs:
    sys.exit("the orders differ")
print("same order")
EOF
}

run "4-byte integer key" "1 INTEGER 4" "-k1,1n"
run "double key, descending" "5 DFLOAT 8 DESCENDING" "-k2,2gr"
