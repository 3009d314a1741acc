#!/bin/sh
# Writes N generated records of five fixed fields (10, 12, 8, 16 and 6 bytes; texts with the
# XML markup characters and non-ASCII letters) as an XML document: `talvane` copies them into an
# XML target over an XML dynamic layout, and the C peer bench/xml_write_peer.c writes the same
# document from the same file with libxml2's xmlTextWriter; both in UTF-8 and in UTF-16LE. Checks
# that the two documents have the same text (cmp, after the one escape the peer does not make,
# "&apos;" for an apostrophe in element text; the UTF-16LE declarations aside), that
# the talvane document validates against its XML Schema (xmllint), and prints wall time, CPU
# time and peak resident size of each run, with the load and talvane's wall and CPU time as a
# share of the peer's (on a loaded machine the CPU times are the steadier figure).
#
#   bench/xml_write.sh [records] [build directory]
#
# records defaults to 1000000; the build directory to build/release (made here when missing).
set -eu
records=${1:-1000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" xmlwrite
label_width=28
peer="$work/xml_write_peer"
# shellcheck disable=SC2046
cc -O2 -o "$peer" "$here/bench/xml_write_peer.c" $(pkg-config --cflags --libs libxml-2.0)

python3 - "$records" "$work/in.txt" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(5)
letters = 'abcdefgh&<>"\' \u00e9\u00fc'
def text(width):
    while True:
        b = ''.join(rng.choice(letters) for _ in range(rng.randint(1, width - 2))).encode()
        if len(b) <= width:
            return b + b' ' * (width - len(b))
with open(path, 'wb', buffering=1 << 24) as out:
    for r in range(n):
        out.write(text(10) + text(12) + b'%08d' % rng.randint(0, 99999999) + text(16) +
                  b'%06d' % (r % 1000000) + b'\n')
PY
cat "$work/in.txt" >/dev/null
cd "$work"

run_pair() {
  encoding=$1
  printf '/INFILE in.txt STREAM LF ENCODING UTF-8\n/RECORDLAYOUT rec { R { a 10, b 12, c 8, d 16, e 6 } }\n/DYNAMICLAYOUT D XML SCHEMA BASELAYOUT rec\n/COPY\n/OUTFILE out.xml XML ENCODING %s OVERWRITE\n/REFORMAT LAYOUT D\n' \
    "$encoding" >job.task
  tlv_measure "talvane, $encoding" sh -c "'$program' < job.task"
  read -r tw tu ts _ <"$work/time"
  tlv_measure "xmlTextWriter, $encoding" "$peer" in.txt peer.xml "$encoding"
  read -r pw pu ps _ <"$work/time"
  echo "talvane / xmlTextWriter, $encoding: wall $(echo "scale=2; $tw / $pw" | bc)," \
    "cpu $(echo "scale=2; ($tu + $ts) / ($pu + $ps)" | bc)"
  if [ "$encoding" = UTF-8 ]; then
    sed "s/&apos;/'/g" out.xml | cmp - peer.xml
    xmllint --noout --stream --schema out.xml.xsd out.xml 2>&1 | tail -1
  else
    # The declarations differ in their quotes and the peer writes no byte-order mark.
    tail -c +3 out.xml | iconv -f UTF-16LE -t UTF-8 | tail -n +2 | sed "s/&apos;/'/g" >a.txt
    iconv -f UTF-16LE -t UTF-8 peer.xml | tail -n +2 >b.txt
    cmp a.txt b.txt
  fi
  rm -f out.xml peer.xml a.txt b.txt
}
run_pair UTF-8
run_pair UTF-16LE
echo "documents identical ($records records)"
