#!/usr/bin/env python3
"""Writes XML targets whose values vary in length or are null, through the command program, and
reads the documents back with python3's xml.etree after xmllint vetted them against the schema
or DTD the engine exported: 5,000 delimited records (texts with & < > " ' and non-ASCII
letters, empty fields, blanks at either end) sorted into an XML target, in UTF-8 and UTF-16LE,
each value exactly as the source held it (no padding), and 200,000 short ones whose records
the engine's blocks cut at many places; an XML source whose nillable amount is
nil, absent or given, copied into a compressed XML layout: nil and absent amounts are written
as nil (XML Schema) or as an empty element (DTD), texts without the blanks of their place;
targets written with MAPPINGS in the XML layout of the task's own XML source.
Usage: xml_values_test.py <talvane program>
"""
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TALVANE = os.path.abspath(sys.argv[1])
C = dict(os.environ, LC_ALL="C")
NIL = "{http://www.w3.org/2001/XMLSchema-instance}nil"
failures = []

XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="customer" type="xs:string"/>
            <xs:element name="amount" type="xs:decimal" minOccurs="0" nillable="true"/>
            <xs:element name="note" type="xs:string" minOccurs="0" nillable="true"/>
          </xs:sequence>
          <xs:attribute name="id" type="xs:string" use="required"/>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
"""


def run(work, arguments):
    done = subprocess.run([TALVANE, "/NOPRODUCTID", *arguments, "/END"], cwd=work,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=C)
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def expect(case, condition, detail=""):
    if not condition:
        failures.append(case)
        sys.stderr.write("failed: %s %s\n" % (case, detail[-2000:]))


def xmllint(work, *arguments):
    done = subprocess.run(["xmllint", "--noout", *arguments], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode == 0, done.stdout.decode("latin-1")[:1000]


def records(path, names):
    """Each record element's children as (text or None for nil, or "absent"), in order."""
    rows = []
    for record in ET.parse(path).getroot():
        row = []
        for name in names:
            element = record.find(name) if record.tag != name else record
            if element is None:
                row.append("absent")
            elif element.get(NIL) == "true":
                row.append(None)
            else:
                row.append(element.text or "")
        rows.append(tuple(row))
    return rows


def flat(path, names):
    """The values of a document whose record elements' children follow the root directly."""
    children = list(ET.parse(path).getroot())
    width = len(names)
    rows = []
    for at in range(0, len(children), width):
        group = children[at:at + width]
        if [c.tag for c in group] != names:
            return None
        rows.append(tuple(None if c.get(NIL) == "true" else (c.text or "") for c in group))
    return rows


def delimited_sources(work):
    """Delimited fields of varying length reach the XML target as they are."""
    rng = random.Random(61)
    letters = "ab&<>\"' \u00e9\u00fc\u20ac\u00d1xyz"
    rows = []
    for ident in rng.sample(range(10000000), 5000):
        name = "".join(rng.choice(letters) for _ in range(rng.randint(0, 40)))
        note = rng.choice(["", " lead", "trail ", "x" * rng.randint(1, 300)])
        rows.append(("%08d" % ident, name, note))
    with open(os.path.join(work, "in.csv"), "wb") as f:
        for row in rows:
            f.write("|".join(row).encode() + b"\n")
    rows.sort(key=lambda r: r[0])
    for encoding, codec in (("UTF-8", "utf-8"), ("UTF-16LE", "utf-16-le")):
        status, text = run(work, ["/INFILE", "in.csv", "STREAM", "LF", "FIELDSEPARATOR", '"|"',
                                  "ENCODING", "UTF-8", "/FIELDS", "id", "1:", "-", "1:",
                                  "CHARACTER,", "name", "2:", "-", "2:", "CHARACTER,", "note",
                                  "3:", "-", "3:", "CHARACTER", "/DYNAMICLAYOUT", "R", "XML",
                                  "EXPORT", "SCHEMA", "VALUE", "id", "ALIAS", "id,", "name",
                                  "ALIAS", "name,", "note", "ALIAS", "note", "/KEYS", "id",
                                  "/OUTFILE", "out.xml", "OVERWRITE", "XML", "ENCODING", encoding,
                                  "/REFORMAT", "LAYOUT", "R"])
        case = "delimited values in " + encoding
        expect(case + ": run", status == 0, text)
        if status != 0:
            continue
        valid, why = xmllint(work, "--schema", "out.xml.xsd", "out.xml")
        expect(case + ": schema", valid, why)
        got = flat(os.path.join(work, "out.xml"), ["id", "name", "note"])
        differing = [(g, w) for g, w in zip(got or [], rows) if g != w][:1]
        expect(case + ": values", got == rows, "%d records against %d, first difference %r"
               % (len(got or []), len(rows), differing))
        with open(os.path.join(work, "out.xml"), "rb") as f:
            head = f.read(2)
        expect(case + ": byte order mark", head == (b"\xff\xfe" if codec == "utf-16-le"
                                                    else b"<?"), repr(head))


def records_across_blocks(work):
    """200,000 short records of random lengths, so that the engine's blocks end at many places
    in records (in their length words too): every record still reaches the document whole."""
    rng = random.Random(62)
    rows = [("%06d" % i, "x" * rng.randint(0, 9)) for i in range(200000)]
    with open(os.path.join(work, "short.csv"), "wb") as f:
        f.write(b"".join(("%s|%s\n" % row).encode() for row in rows))
    status, text = run(work, ["/INFILE", "short.csv", "STREAM", "LF", "FIELDSEPARATOR", '"|"',
                              "/FIELDS", "id", "1:", "-", "1:", "CHARACTER,", "v", "2:", "-",
                              "2:", "CHARACTER", "/DYNAMICLAYOUT", "R", "XML", "VALUE", "id",
                              "ALIAS", "id,", "v", "ALIAS", "v", "/COPY", "/OUTFILE",
                              "short.xml", "OVERWRITE", "XML", "/REFORMAT", "LAYOUT", "R"])
    expect("short records: run", status == 0, text)
    if status == 0:
        got = flat(os.path.join(work, "short.xml"), ["id", "v"])
        expect("short records: values", got == rows, "%d records" % len(got or []))


def nulls_and_padding(work):
    """An XML source's nil and absent values stay null in an XML target; its texts lose the
    blanks of their fixed place when the layout is compressed (which trims both ends)."""
    with open(os.path.join(work, "n.xsd"), "w") as f:
        f.write(XSD)
    body = ('<order id="1"><customer>a</customer><amount xsi:nil="true"/><note>n</note></order>'
            '<order id="2"><customer> b &amp; c </customer><amount>2.5</amount>'
            '<note xsi:nil="true"/></order>'
            '<order id="3"><customer>\u00e9</customer></order>'
            '<order id="4"><customer></customer><amount>0</amount><note></note></order>')
    with open(os.path.join(work, "n.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/XMLSchema-'
                'instance" xsi:noNamespaceSchemaLocation="n.xsd">%s</orders>\n' % body)
    valid, why = xmllint(work, "--schema", "n.xsd", "n.xml")
    expect("nulls: fixture", valid, why)
    source = ["/INFILE", "n.xml", "XML", "/KEYS", "id"]
    layout = ["VALUE", "id", "ALIAS", "id,", "customer", "ALIAS", "customer,", "amount",
              "ALIAS", "amount"]
    # The schema's amounts: nil for nil and absent, the number (blanks of its place aside).
    want = [("1", "a", None), ("2", "b & c", "2.5"), ("3", "\u00e9", None), ("4", "", "0")]
    status, text = run(work, source + ["/DYNAMICLAYOUT", "S", "XML", "EXPORT", "SCHEMA",
                                       "COMPRESSED", *layout, "/OUTFILE", "s.xml", "OVERWRITE",
                                       "XML", "/REFORMAT", "LAYOUT", "S"])
    expect("nulls with a schema: run", status == 0, text)
    if status == 0:
        valid, why = xmllint(work, "--schema", "s.xml.xsd", "s.xml")
        expect("nulls with a schema: valid", valid, why)
        got = flat(os.path.join(work, "s.xml"), ["id", "customer", "amount"])
        got = [(i, c, a.strip() if a is not None else None) for i, c, a in got or []]
        expect("nulls with a schema: values", got == want, repr(got))
    # Without a schema no element can be nil: a null text is an empty element.
    status, text = run(work, source + ["/DYNAMICLAYOUT", "D", "XML", "EXPORT", "DTD",
                                       "COMPRESSED", "VALUE", "id", "ALIAS", "id,", "note",
                                       "ALIAS", "note", "/OUTFILE", "d.xml", "OVERWRITE", "XML",
                                       "/REFORMAT", "LAYOUT", "D"])
    expect("nulls with a DTD: run", status == 0, text)
    if status == 0:
        with open(os.path.join(work, "d.xml"), encoding="utf-8") as f:
            document = f.read()
        expect("nulls with a DTD: no nil", "nil" not in document, document[:500])
        # The exported DTD file holds the declarations as its internal subset.
        with open(os.path.join(work, "d.xml.dtd"), encoding="utf-8") as f:
            exported = f.read()
        with open(os.path.join(work, "subset.dtd"), "w", encoding="utf-8") as f:
            f.write(exported[exported.index("[") + 1:exported.rindex("]")])
        valid, why = xmllint(work, "--dtdvalid", "subset.dtd", "d.xml")
        expect("nulls with a DTD: valid", valid, why)
        got = flat(os.path.join(work, "d.xml"), ["id", "note"])
        expect("nulls with a DTD: values",
               got == [("1", "n"), ("2", ""), ("3", ""), ("4", "")], repr(got))
    # NOTNULLABLE keeps the value without its indicator: the null amount's place holds 0.
    status, text = run(work, source + ["/DYNAMICLAYOUT", "N", "XML", "EXPORT", "SCHEMA",
                                       "VALUE", "id", "ALIAS", "id,", "amount", "NOTNULLABLE",
                                       "ALIAS", "amount", "/OUTFILE", "n2.xml", "OVERWRITE",
                                       "XML", "/REFORMAT", "LAYOUT", "N"])
    expect("not nullable: run", status == 0, text)
    if status == 0:
        got = flat(os.path.join(work, "n2.xml"), ["id", "amount"])
        got = [(i.strip(), a.strip() if a is not None else None) for i, a in got or []]
        expect("not nullable: values", got == [("1", "0"), ("2", "2.5"), ("3", "0"), ("4", "0")],
               repr(got))


def mapped_layouts(work):
    """A target written in the XML layout of the task's XML source, its elements receiving
    mapped fields (MAPPINGS): values moved between elements (the document valid against the
    source's own schema; 2636 for a nillable value into an element that cannot be nil), a
    nillable element left unmapped (warning 2634, left out), a required one left unmapped
    (2632), a name the layout lacks (2633), a layout the task lacks (297), the faults of a
    mapping; and a layout of external metadata over fixed records."""
    if not os.path.exists(os.path.join(work, "n.xml")):
        nulls_and_padding(work)
    source = ["/INFILE", "n.xml", "XML", "/KEYS", "id"]
    target = ["/OUTFILE", "m.xml", "OVERWRITE", "XML", "/REFORMAT", "LAYOUT", "orders",
              "MAPPINGS"]
    status, text = run(work, source + target + [
        "orders.order.id", "EQ", "id,", "orders.order.customer", "EQ", "note,",
        "orders.order.amount", "EQ", "amount,", "orders.order.note", "EQ", "customer"])
    expect("mapped: run", status == 0, text)
    expect("mapped: a nillable value into an element that cannot be nil",
           "(RMAPNLST) nullable field \"note\" is mapped to non-nullable field "
           "\"orders.order.customer\"" in text and text.count("RMAPNLST") == 1, text)
    if status == 0:
        valid, why = xmllint(work, "--schema", "n.xsd", "m.xml")
        expect("mapped: valid against the source's schema", valid, why)
        got = records(os.path.join(work, "m.xml"), ["customer", "amount", "note"])
        ids = [r.get("id") for r in ET.parse(os.path.join(work, "m.xml")).getroot()]
        got = [tuple(v.strip() if v not in (None, "absent") else v for v in (i,) + row)
               for i, row in zip(ids, got)]
        # A null text reaches a text element that cannot be nil as an empty text; a null amount,
        # which the schema lets be left out, is left out.
        want = [("1", "n", "absent", "a"), ("2", "", "2.5", "b & c"),
                ("3", "", "absent", "\u00e9"), ("4", "", "0", "")]
        expect("mapped: values", got == want, repr(got))
    status, text = run(work, source + target + [
        "orders.order.id", "EQ", "id,", "orders.order.customer", "EQ", "customer,",
        "orders.order.amount", "EQ", "amount"])
    expect("mapped: nillable unmapped", status == 0 and "(RMAPNULL) reformat has no mapping "
           "specified for the target field \"note\", NULL will be inserted" in text, text)
    if status == 0:
        valid, why = xmllint(work, "--schema", "n.xsd", "m.xml")
        expect("mapped: nillable unmapped valid", valid, why)
        # The unmapped note has no value: the schema lets it be left out.
        got = records(os.path.join(work, "m.xml"), ["customer", "note"])
        got = [(c.strip(), n) for c, n in got]
        expect("mapped: nillable unmapped values",
               got == [("a", "absent"), ("b & c", "absent"), ("\u00e9", "absent"),
                       ("", "absent")], repr(got))
    faults = [
        (["orders.order.id", "EQ", "id,", "orders.order.amount", "EQ", "amount"],
         "(RMAPMISS) reformat has no mapping specified for the target field \"customer\""),
        (["orders.order.id", "EQ", "id,", "orders.order.id", "EQ", "customer"],
         "(RMAPMULT) target field \"orders.order.id\" has already been mapped"),
        (["orders.order", "EQ", "id"],
         "(RMAPCMFL) cannot map to composite target field \"orders.order\""),
    ]
    for mappings, message in faults:
        status, text = run(work, source + target + mappings)
        expect("mapped: " + message[:10], status != 0 and message in text, text)
    status, text = run(work, source + ["/OUTFILE", "m.xml", "OVERWRITE", "XML", "/REFORMAT",
                                       "LAYOUT", "nosuch", "MAPPINGS", "nosuch.a", "EQ", "id"])
    expect("mapped: no such layout", status != 0 and "(FLND) the referenced field \"nosuch\" "
           "is not defined" in text, text)
    status, text = run(work, source + target + [
        "orders.order.id", "EQ", "id,", "orders.order.customer", "EQ", "customer,",
        "orders.order.amount", "EQ", "amount,", "orders.order.nosuch", "EQ", "customer"])
    expect("mapped: a target the layout lacks", "(RMAPIGNR) unable to locate target field "
           "\"orders.order.nosuch\"" in text, text)
    # A layout of external metadata (an XML document naming its schema) over fixed records.
    with open(os.path.join(work, "meta.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/XMLSchema-'
                'instance" xsi:noNamespaceSchemaLocation="n.xsd"/>\n')
    rng = random.Random(62)
    rows = [("%03d" % i, "".join(rng.choice("ab &<>'\"") for _ in range(14)),
             "%6.2f" % (rng.randrange(100000) / 100)) for i in rng.sample(range(1000), 500)]
    with open(os.path.join(work, "fixed.txt"), "w") as f:
        f.writelines("%s%s%s\n" % row for row in rows)
    status, text = run(work, [
        "/DATADICTIONARY", "meta.xml", "XML", "/INFILE", "fixed.txt", "STREAM", "LF", "/FIELDS",
        "i", "1", "CHARACTER", "3,", "c", "4", "CHARACTER", "14,", "a", "18", "EN", "6", "/KEYS",
        "i", "/OUTFILE", "e.xml", "OVERWRITE", "XML", "/REFORMAT", "LAYOUT", "orders", "MAPPINGS",
        "orders.order.id", "EQ", "i,", "orders.order.customer", "EQ", "c,", "orders.order.amount",
        "EQ", "a,", "orders.order.note", "EQ", "c"])
    expect("mapped over external metadata: run", status == 0, text)
    if status == 0:
        valid, why = xmllint(work, "--schema", "n.xsd", "e.xml")
        expect("mapped over external metadata: valid", valid, why)
        root = ET.parse(os.path.join(work, "e.xml")).getroot()
        got = [(r.get("id"), r.findtext("customer"), r.findtext("amount"), r.findtext("note"))
               for r in root]
        want = [(i, c, a, c) for i, c, a in sorted(rows, key=lambda row: row[0])]
        expect("mapped over external metadata: values", got == want, repr(got[:3]))
    # A large object maps onto no XML element: refused before anything is written.
    with open(os.path.join(work, "lob.csv"), "w") as f:
        f.write("k1,lobs/a.bin\n")
    status, text = run(work, [
        "/DATADICTIONARY", "meta.xml", "XML", "/INFILE", "lob.csv", "STREAM", "LF",
        "FIELDSEPARATOR", "','", "/DELIMITEDRECORDLAYOUT", "rec", "{", "k,", "f", "LOB", "}",
        "/COPY", "/OUTFILE", "l.xml", "OVERWRITE", "XML", "/REFORMAT", "LAYOUT", "orders",
        "MAPPINGS", "orders.order.id", "EQ", "k,", "orders.order.note", "EQ", "f"])
    expect("mapped: a large object", status == 2 and "(RMAPNCMP) reformatted source field "
           "\"f\" is mapped to an incompatible target field \"orders.order.note\"" in text
           and not os.path.exists(os.path.join(work, "l.xml")), text)


def main():
    with tempfile.TemporaryDirectory() as work:
        delimited_sources(work)
        records_across_blocks(work)
        nulls_and_padding(work)
        mapped_layouts(work)
    if failures:
        sys.exit(1)
    print("all cases passed")


main()
