#!/bin/sh
# XML extraction on the same generated orders document in the same run: `talvane` copying the
# document's records (an XML source over the document's XML Schema; three text values with a fixed
# place of 256 bytes each, 768-byte records, go to /dev/null), the extraction engine alone
# (xml_extract_bench: the orders layout's program over the XML driver's pull reader parsing on a
# thread of its own ahead of the extraction, as `talvane` reads a plain file, records written as
# fixed lines), a bare xmlTextReader loop in C that only reads every node (the floor), and
# python3's xml.etree iterparse doing the same extraction. Checks that the engine's lines equal
# python's, and prints wall time, CPU time and peak resident size of each with the load average,
# the engine's time over each peer's, and the allocations per record of the engine and of the
# bare loop (LD_PRELOAD counter, bench/malloc_count.c).
#
#   bench/xml_extract.sh [orders] [build directory]
#
# orders defaults to 10000000 (about 1 GB); the build directory to build/release, configured as
# a Release build (the benchmark and the XML driver are built when missing). TMPDIR holds the
# data and the outputs.
set -eu
orders=${1:-10000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" xml
tlv_run "configuring $build" cmake -S "$here" -B "$build" -DTALVANE_BENCH=ON
tlv_run "building the benchmark, the XML driver and talvane" \
  ninja -C "$build" -j "${TLV_JOBS:-3}" xml_extract_bench ZIZOZUziver_64 talvane_command
talvane=$build/tools/talvane/talvane
bench=$build/bench/xml_extract_bench
driver=$build/drivers/libZIZOZUziver_64.so
tlv_run "compiling bench/xml_reader_loop.c" \
  cc -O2 -o "$work/xml_reader_loop" "$here/bench/xml_reader_loop.c" $(xml2-config --cflags --libs)
tlv_run "compiling bench/malloc_count.c" \
  cc -O2 -shared -fPIC -o "$work/malloc_count.so" "$here/bench/malloc_count.c" -ldl

python3 - "$orders" "$work/orders.xml" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
words = ["Alder", "Birch", "Cedar & Sons", "Dune <Ltd>", "Elm", "Fir", "Gorse", "Heath"]
with open(path, "w", encoding="utf-8", buffering=1 << 24) as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- orders -->\n<orders xmlns:xsi='
              '"http://www.w3.org/2001/XMLSchema-instance" '
              'xsi:noNamespaceSchemaLocation="orders.xsd">\n')
    chunk = []
    for i in range(1, n + 1):
        customer = rng.choice(words).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        amount = "%d.%02d" % (rng.randrange(100000), rng.randrange(100))
        if i % 7 == 0:
            chunk.append('  <order id="%d"><customer><![CDATA[%s]]></customer>'
                         '<amount>%s</amount></order>\n' % (i, rng.choice(words), amount))
        elif i % 11 == 0:
            chunk.append('  <?tick %d?><order id="&#%d;%d"><customer>%s</customer>'
                         '<amount/></order>\n' % (i, 49, i, customer))
        else:
            chunk.append('  <order id="%d"><customer>%s</customer><amount>%s</amount>'
                         '</order>\n' % (i, customer, amount))
        if len(chunk) == 65536:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
    out.write("</orders>\n")
PY

cat >"$work/orders.xsd" <<'XSD'
<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders"><xs:complexType><xs:sequence>
    <xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType>
      <xs:sequence>
        <xs:element name="customer" type="xs:string"/>
        <xs:element name="amount" type="xs:string"/>
      </xs:sequence>
      <xs:attribute name="id" type="xs:string" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
XSD

cat >"$work/iterparse.py" <<'PY'
import sys
import xml.etree.ElementTree as ET
def fixed(text, width):
    text = text or ""
    return (text + " " * width)[:width]
with open(sys.argv[2], "w", encoding="utf-8", buffering=1 << 24) as out:
    for event, element in ET.iterparse(sys.argv[1], events=("end",)):
        if element.tag == "order":
            out.write(fixed(element.get("id"), 10) + fixed(element.findtext("customer"), 30) +
                      fixed(element.findtext("amount"), 12) + "\n")
            element.clear()
PY

label_width=20
echo "$orders orders ($(du -m "$work/orders.xml" | cut -f1) MiB), load $(cut -d' ' -f1-3 /proc/loadavg)"
cd "$work"
measure() {
  line=$(tlv_measure "$@") || exit 1
  echo "$line"
  echo "$line" | awk '{ print $3 }' >"$work/$1.wall"
}
measure talvane "$talvane" /NOPRODUCTID /COPY /INFILE orders.xml XML /OUTFILE /dev/null \
  STREAM LF /END
measure extraction "$bench" orders.xml engine.out "$driver"
measure reader-loop ./xml_reader_loop orders.xml
measure iterparse python3 iterparse.py orders.xml python.out
cmp -s engine.out python.out || {
  echo "the extraction's records differ from iterparse's" >&2
  exit 1
}
for peer in reader-loop iterparse; do
  for own in talvane extraction; do
    printf "%-10s / %-12s %.3f\n" "$own" "$peer" \
      "$(echo "$(cat $own.wall) / $(cat $peer.wall)" | bc -l)"
  done
done
# count <name> <command...>: runs the command under the allocation counter into <name>.count and
# prints its allocations per order; a run that fails or leaves no count says so and ends here.
count() {
  name=$1
  shift
  rm -f "$work/$name.count"
  tlv_run "the allocation count of $name ($*)" \
    env TLV_MALLOC_COUNT="$work/$name.count" LD_PRELOAD="$work/malloc_count.so" "$@"
  calls=$(awk '$1 == "allocations" { print $2 }' "$work/$name.count" 2>/dev/null)
  [ -n "$calls" ] || tlv_failed "the allocation count of $name: no count written" 1 "$work/step.log"
  printf "allocations per order, %-6s %.2f\n" "$name" "$(echo "$calls / $orders" | bc -l)"
}
count engine "$bench" orders.xml engine.out "$driver"
count loop ./xml_reader_loop orders.xml
echo "records identical to iterparse's"
