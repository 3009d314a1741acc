#!/bin/sh
# Sorts N one-byte delimited records by a UTF-16LE text field without a length of its own (0-5
# characters: letters of both cases, accented, full-width and beyond one byte, blanks; a quarter
# enclosed in quotes) with the command program `talvane`: by code points and by the Unicode
# collator (TLV_UNICODE_COLLATION=1), each also null when blank; and the same lines as records
# of UTF-16LE characters by the text of the field, null when blank. Prints wall time, CPU time and
# peak resident size of each run with the load average; python3 sorts the decoded keys by code
# point in the same run (its time printed too) and the code-point orders are checked against it.
# With a second build directory (or command program) the same runs are made with its command
# program (an earlier build's, say) and its records checked to be the same as this build's (a
# run of it that fails is shown and passed over).
#
#   bench/unicode_key_compare.sh [records] [build directory] [second build directory]
#
# records defaults to 20000; the build directory to build/release, configured as a Release
# build (made here when missing). TMPDIR holds the data and outputs.
set -eu
records=${1:-20000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" unikey
other=${3:-}
if [ -d "$other" ]; then other=$(cd "$other" && pwd)/tools/talvane/talvane; fi
label_width=12

python3 - "$records" "$work/in.txt" <<'PYEOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(5)
letters = ["a", "b", "A", "\u00e9", "\u20ac", "\uff21", " ", "\U0001F600"]
with open(path, "wb") as f:
    for i in range(n):
        k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 6)))
        v = k.encode("utf-16-le")
        f.write(b"%d,%s,t%06d\n" % (i, b'"%s"' % v if rng.randrange(4) == 0 else v, i))
PYEOF
# The same lines as records of UTF-16LE characters.
python3 - "$work/in.txt" "$work/wide.txt" <<'PYEOF'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\n")[:-1]
with open(sys.argv[2], "wb") as f:
    for line in lines:
        n, rest = line.split(b",", 1)
        v, t = rest.rsplit(b",", 1)
        q = b'"'.decode().encode("utf-16-le") if v.startswith(b'"') else b""
        v = v[1:-1] if q else v
        f.write((n + b",").decode().encode("utf-16-le") + q + v + q +
                (b"," + t + b"\n").decode().encode("utf-16-le"))
PYEOF

# The code-point order python3 gives the decoded keys (the shorter filled with blanks), equal
# keys in input order; null when blank ("null"), blank and empty keys first.
# Of records of UTF-16LE characters ("wide"), the keys' characters in the order of their bytes.
cat >"$work/order.py" <<'PYEOF'
import sys
wide = sys.argv[2] == "wide"
lines = open(sys.argv[1], "rb").read().split("\n".encode("utf-16-le") if wide else b"\n")[:-1]
def key(line):
    text = line.decode("utf-16-le") if wide else line.decode("latin-1")
    v = text.split(",", 1)[1].rsplit(",", 1)[0]
    if v.startswith('"'):
        v = v[1:-1]
    return v if wide else v.encode("latin-1").decode("utf-16-le")
keys = [key(l) for l in lines]
longest = max(len(k) for k in keys)
if wide:
    filled = lambda k: [c.encode("utf-16-le") for c in k] + [b" \0"] * (longest - len(k))
else:
    filled = lambda k: [ord(c) for c in k] + [0x20] * (longest - len(k))
order = sorted(range(len(keys)), key=lambda i: filled(keys[i]))
if sys.argv[2] != "plain":
    order = [i for i in order if keys[i].strip(" \t") == ""] + \
            [i for i in order if keys[i].strip(" \t") != ""]
end = "\n".encode("utf-16-le") if wide else b"\n"
open(sys.argv[3], "wb").write(b"".join(lines[i] + end for i in order))
PYEOF

# run <title> <null test or ""> <environment setting or ""> <python3 order or ""> [wide]
run() {
  rm -f "$work/talvane.out"
  if [ "${5:-}" = wide ]; then
    printf "/INFILE wide.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING UTF-16LE\n/DELIMITEDRECORDLAYOUT d { n EN, k CHARACTER%s, t }\n/KEYS k\n/WORKSPACE %s\n/OUTFILE talvane.out OVERWRITE STREAM LF ENCODING UTF-16LE\n" \
      "$2" "$work" >"$work/sort.task"
  else
    printf "/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n/DELIMITEDRECORDLAYOUT d { n EN, k CHARACTER ENCODING UTF-16LE%s, t }\n/KEYS k\n/WORKSPACE %s\n/OUTFILE talvane.out OVERWRITE STREAM LF\n" \
      "$2" "$work" >"$work/sort.task"
  fi
  echo "$1 ($records records)"
  (cd "$work" && tlv_measure talvane env $3 "$program" <"$work/sort.task")
  if [ -n "$other" ]; then
    mv "$work/talvane.out" "$work/first.out"
    if (cd "$work" && tlv_measure second env $3 "$other" <"$work/sort.task") 2>&1; then
      if cmp -s "$work/talvane.out" "$work/first.out"; then echo "the same records"; else
        echo "the second build's records differ"
      fi
    fi
    mv "$work/first.out" "$work/talvane.out"
  fi
  if [ -n "$4" ]; then
    (cd "$work" && tlv_measure python3 python3 order.py "$([ "${5:-}" = wide ] && echo wide.txt ||
      echo in.txt)" "$4" python.out)
    if cmp -s "$work/talvane.out" "$work/python.out"; then echo "same order"; else
      echo "the orders differ" >&2
      exit 1
    fi
  fi
}

run "by code point" "" "" plain
run "by code point, null when blank" " NULLIFEMPTY" "" null
run "collated" "" "TLV_UNICODE_COLLATION=1" ""
run "collated, null when blank" " NULLIFEMPTY" "TLV_UNICODE_COLLATION=1" ""
run "UTF-16LE records, null when blank" " NULLIFEMPTY" "" wide wide
