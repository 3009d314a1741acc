#!/usr/bin/env python3
"""Reads XML sources through the command program and checks the records they deliver against
python3's xml.etree on the same documents: 20,000 generated orders (entity and numeric character
references, CDATA, comments and processing instructions between records, whitespace, optional
amounts) described by an XML Schema and by a DTD, copied, sorted by /KEYS over the document's
fields and selected by a condition; the same document in ISO-8859-1; /XMLEXTRACT selecting and
renaming; id, customer and amount reformatted into a delimited file; a nillable value with its
indicator byte; a gzip-compressed document; an XML target written by the engine read back over
its own schema; an empty document (no records, a normal end). Each value has a fixed place
(whole records into variable targets too; fields reformatted into variable and fixed targets):
text 256 bytes left-aligned, numbers 32 right-aligned; a longer text is cut at a character
boundary with a warning; UTF-16 documents keep their encoding and blanks (checked with iconv);
booleans and binary values; texts of whitespace alone kept as xml.etree reads them. Tasks
whose keys, conditions and target reformats read only numbers and booleans get the records in
their varying form (texts through the offset table) with the same output, joins among them. A
lone document's texts written into a UTF-16 target are converted once from the document's
encoding, and a constant beyond ASCII matches a UTF-8 document's text under any locale. The
fixtures are vetted by xmllint first.
Usage: xml_records_test.py <talvane program>
"""
import base64
import binascii
import codecs
import collections
import gzip
import itertools
import locale
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from decimal import Decimal

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from collation_weights import multinational_weights  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
C = dict(os.environ, LC_ALL="C")
failures = []

# The widths of the values in the records of an XML source: text 256 bytes, numbers 32.
TEXT = 256
NUMBER = 32

XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="customer" type="xs:string"/>
            <xs:element name="amount" type="xs:decimal" minOccurs="0"/>
          </xs:sequence>
          <xs:attribute name="id" type="xs:string" use="required"/>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
"""

DTD = """<!ELEMENT orders (order*)>
<!ELEMENT order (customer, amount?)>
<!ATTLIST order id CDATA #REQUIRED>
<!ELEMENT customer (#PCDATA)>
<!ELEMENT amount (#PCDATA)>
"""

NAMES = ["Ana & Bo", "<Cy>", "Dü Eve", "Fay \"F\"", "Gus's", "Hal", "Ivy Ñ", "Jo"]


def orders(count, seed):
    """The orders as (id, customer, amount or None) and the document's body."""
    rng = random.Random(seed)
    rows = []
    parts = []
    for i in range(count):
        ident = "%06d" % rng.randrange(1000000)
        customer = rng.choice(NAMES) + " %d" % rng.randrange(100)
        amount = None if rng.random() < 0.1 else "%d.%02d" % (rng.randrange(10000),
                                                             rng.randrange(100))
        rows.append((ident, customer, amount))
        escaped = customer.replace("&", "&amp;").replace("<", "&lt;")
        if i % 7 == 0:
            escaped = "<![CDATA[%s]]>" % customer
        elif i % 5 == 0:
            escaped = "".join("&#%d;" % ord(c) for c in customer)
        body = '<order id="%s">\n  <customer>%s</customer>' % (ident, escaped)
        if amount is not None:
            body += "<amount>%s</amount>" % amount
        body += "</order>"
        if i % 11 == 0:
            body += "<!-- between --><?note x?>"
        parts.append(body + "\n")
    return rows, "".join(parts)


def schema_document(body, encoding="UTF-8"):
    return ('<?xml version="1.0" encoding="%s"?>\n<orders xmlns:xsi='
            '"http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation='
            '"orders.xsd">\n%s</orders>\n' % (encoding, body))


def dtd_document(body):
    return '<?xml version="1.0"?>\n<!DOCTYPE orders SYSTEM "orders.dtd">\n<orders>\n%s</orders>\n' % body


def oracle(path):
    """The records python3's xml.etree reads from the document, as the engine lays them out."""
    records = []
    for order in ET.parse(path).getroot().iter("order"):
        amount = order.findtext("amount")
        records.append((order.get("id"), order.findtext("customer"), amount))
    return records


def fixed(record, encoding="utf-8", amount_width=NUMBER):
    """A record as the engine lays it out: a DTD types the amount as text (left-aligned, empty
    when absent), a schema as a number (right-aligned, 0 when absent)."""
    ident, customer, amount = record
    head = ident.encode(encoding).ljust(TEXT) + customer.encode(encoding).ljust(TEXT)
    if amount_width == NUMBER:
        return head + (amount or "0").encode("ascii").rjust(NUMBER)
    return head + (amount or "").encode("ascii").ljust(amount_width)


def cut_utf8(text, width=TEXT):
    """The longest head of the text's UTF-8 bytes that fits the place and ends on a character."""
    data = text.encode()
    if len(data) <= width:
        return data
    n = width
    while data[n] & 0xC0 == 0x80:
        n -= 1
    return data[:n]


def cut_utf16(text, order, width=TEXT):
    """The same in UTF-16 of the byte order: whole units, no surrogate pair split."""
    data = text.encode("utf-16-" + order)
    if len(data) <= width:
        return data
    n = width & ~1
    high = data[n - 1] if order == "le" else data[n - 2]
    return data[:n - 2] if high & 0xFC == 0xD8 else data[:n]


def iconv(data, source):
    return subprocess.run(["iconv", "-f", source, "-t", "UTF-8"], input=data,
                          stdout=subprocess.PIPE, check=True).stdout


def run(work, arguments, environment=None):
    done = subprocess.run([TALVANE, "/NOPRODUCTID", *arguments, "/END"], cwd=work,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(C, **(environment or {})))
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def check(case, work, arguments, expected, output="out.txt", target=()):
    """Runs the task into a file of LF lines (target: what follows the target's LF) and
    compares the file with the expected records."""
    status, text = run(work, arguments + ["/OUTFILE", output, "OVERWRITE", "STREAM", "LF",
                                          *target])
    path = os.path.join(work, output)
    got = open(path, "rb").read() if os.path.exists(path) else b""
    want = b"".join(r + b"\n" for r in expected)
    if status != 0 or got != want:
        failures.append(case)
        got_lines = got.split(b"\n")
        want_lines = want.split(b"\n")
        first = next((i for i, (a, b) in enumerate(zip(got_lines, want_lines)) if a != b),
                     min(len(got_lines), len(want_lines)))
        sys.stderr.write("failed: %s: status %d, %d lines against %d, first difference at %d\n"
                         "got  %r\nwant %r\n%s\n"
                         % (case, status, len(got_lines), len(want_lines), first,
                            got_lines[first][:80] if first < len(got_lines) else b"",
                            want_lines[first][:80] if first < len(want_lines) else b"",
                            text[-2000:]))


def check_target(case, work, arguments, target, expected, output):
    """Runs the task into a target of its own format (target: what follows the name) and
    compares the file's bytes with the expected ones."""
    status, text = run(work, arguments + ["/OUTFILE", output, "OVERWRITE", *target])
    path = os.path.join(work, output)
    got = open(path, "rb").read() if os.path.exists(path) else b""
    if status != 0 or got != expected:
        failures.append(case)
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                     min(len(got), len(expected)))
        sys.stderr.write("failed: %s: status %d, %d bytes against %d, first difference at %d\n"
                         "got  %r\nwant %r\n%s\n"
                         % (case, status, len(got), len(expected), first,
                            got[first:first + 80], expected[first:first + 80], text[-2000:]))


def tell_difference(name, status, got, want, report, more=""):
    """Writes where a case's output first differs from the bytes it should hold."""
    first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                 min(len(got), len(want)))
    sys.stderr.write("failed: %s: status %d, %d bytes against %d, first difference at %d%s\n"
                     "%r\n%r\n%s\n" % (name, status, len(got), len(want), first, more,
                                       got[first:first + 80], want[first:first + 80],
                                       report[-1500:]))


def with_length_words(records):
    """Records of a variable target: each after its length in two bytes, high byte first."""
    return b"".join(len(r).to_bytes(2, "big") + r for r in records)


def write(work, name, data):
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)


def vet(work, name, schema):
    arguments = ["--schema", "orders.xsd", name] if schema else ["--valid", name]
    done = subprocess.run(["xmllint", "--noout", *arguments], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        failures.append("fixture " + name)
        sys.stderr.write("xmllint refused %s: %s\n" % (name, done.stdout.decode()[:500]))


VARYING_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="customer" type="xs:string"/>
            <xs:element name="amount" type="xs:decimal"/>
            <xs:element name="disc" type="xs:decimal" nillable="true"/>
            <xs:element name="qty" type="xs:integer"/>
            <xs:element name="paid" type="xs:boolean"/>
          </xs:sequence>
          <xs:attribute name="id" type="xs:integer" use="required"/>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
"""


# A field of the task's own given by place, which the task never reads, keeps the fixed form.
FIXED_FORM = ["/FIELDS", "unused", "1", "CHARACTER", "1"]


def varying_records(work):
    """Tasks whose keys, conditions and target reformats name only numbers, booleans and
    nillable numbers read the records in their varying form (texts through the offset table,
    the record as long as its values): the same output as the fixed form, which a condition
    naming the text (never used) keeps, both against xml.etree. The reported input record
    length tells the form: the longest record's values, or every value at its place."""
    write(work, "v.xsd", VARYING_XSD.encode())
    rng = random.Random(620)
    parts = []
    for n in rng.sample(range(1000000), 3000):
        customer = rng.choice(NAMES) + " " * rng.randrange(3) + "x" * rng.randrange(40)
        disc = '<disc xsi:nil="true"/>' if rng.random() < 0.2 else "<disc>%d.%d</disc>" % (
            rng.randrange(100), rng.randrange(10))
        parts.append('<order id="%d"><customer>%s</customer><amount>%d.%02d</amount>%s'
                     "<qty>%d</qty><paid>%s</paid></order>\n"
                     % (n, customer.replace("&", "&amp;").replace("<", "&lt;"),
                        rng.randrange(10000), rng.randrange(100), disc, rng.randrange(100),
                        rng.choice(["true", "false", "1", "0"])))
        if n % 13 == 0:
            parts.append("<!-- c --><?p x?>\n")
    write(work, "v.xml", schema_document("".join(parts)).replace('"orders.xsd"', '"v.xsd"')
          .encode())
    done = subprocess.run(["xmllint", "--noout", "--schema", "v.xsd", "v.xml"], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        failures.append("fixture v.xml")
    rows = []
    for order in ET.parse(os.path.join(work, "v.xml")).getroot().iter("order"):
        nil = order.find("disc").get("{http://www.w3.org/2001/XMLSchema-instance}nil")
        rows.append({"id": int(order.get("id")), "customer": order.findtext("customer"),
                     "amount": order.findtext("amount"), "qty": int(order.findtext("qty")),
                     "disc": None if nil == "true" else order.findtext("disc"),
                     "paid": order.findtext("paid") in ("true", "1")})

    def number(text):
        return text.encode().rjust(NUMBER)

    def summarised(records):
        # One record a qty in its order: the ids' total, the largest amount as written.
        groups = {}
        for r in records:
            g = groups.setdefault(r["qty"], dict(r, id=0))
            g["id"] += r["id"]
            if Decimal(r["amount"]) > Decimal(g["amount"]):
                g["amount"] = r["amount"]
        return [groups[q] for q in sorted(groups)]

    def place(row, name):
        if name == "paid":
            return b"\x80" if row["paid"] else b"\x00"
        value = row[name]
        return number("0" if value is None else str(value))

    # The values at fixed places: id, amount, disc's indicator and value, qty (32 each and one
    # byte), paid; the customer through the table (one two-byte entry). Selected by /XMLEXTRACT:
    # id and qty.
    longest = max(len(r["customer"].encode()) for r in rows)
    everything = NUMBER * 4 + 1 + 1
    source = ["/INFILE", "v.xml", "XML"]
    write(work, "v2.xml", open(os.path.join(work, "v.xml"), "rb").read())
    extracted = ["/XMLEXTRACT", "orders", "{", "order", "{", "id", "ALIAS", "oid,", "qty",
                 "ALIAS", "q,", "customer", "}", "NORMALIZE", "}", "/INFILE", "v*.xml",
                 "EXPANDWILDCARDS", "XML"]
    cases = [
        ("sorted by amount and id, numbers reformatted", source, everything,
         ["/KEYS", "amount,", "id"], ["/REFORMAT", "id,", "amount,", "disc,", "qty,", "paid"],
         sorted(rows, key=lambda r: (Decimal(r["amount"]), r["id"])),
         ["id", "amount", "disc", "qty", "paid"], b""),
        ("selected by a condition on numbers, sorted descending", source, everything,
         ["/KEYS", "qty", "DESCENDING,", "id", "/CONDITION", "some", "qty", "GT", "60", "AND",
          "(amount", "LT", "5000", "OR", "id", "LE", "400000)"],
         ["/INCLUDE", "some", "/REFORMAT", "qty,", "id"],
         sorted((r for r in rows if r["qty"] > 60 and (Decimal(r["amount"]) < 5000
                                                      or r["id"] <= 400000)),
                key=lambda r: (-r["qty"], r["id"])),
         ["qty", "id"], b""),
        ("copied into a delimited file, one group omitted", source, everything,
         ["/COPY", "/CONDITION", "cheap", "amount", "*", "qty", "LT", "20000"],
         ["','", "/REFORMAT", "amount,", "qty,", "id", "/OMIT", "cheap"],
         [r for r in rows if not Decimal(r["amount"]) * r["qty"] < 20000],
         ["amount", "qty", "id"], b","),
        ("extracted under aliases from a pattern of two files", extracted, 2 * NUMBER,
         ["/KEYS", "q,", "oid"], ["/REFORMAT", "oid,", "q"],
         sorted(rows + rows, key=lambda r: (r["qty"], r["id"])), ["id", "qty"], b""),
        ("sorted by a value derived by a condition", source, everything,
         ["/CONDITION", "big", "qty", "GT", "50", "/DERIVEDFIELD", "k", "IF", "big", "THEN",
          "amount", "ELSE", "qty", "8", "EN", "/KEYS", "k,", "id"],
         ["/REFORMAT", "qty,", "id,", "amount"],
         sorted(rows, key=lambda r: (Decimal(r["amount"]) if r["qty"] > 50 else r["qty"],
                                     r["id"])),
         ["qty", "id", "amount"], b""),
        ("summarised by qty", source, everything,
         ["/KEYS", "qty", "/SUMMARIZE", "TOTAL", "id,", "MAXIMUM", "amount"],
         ["/REFORMAT", "qty,", "id,", "amount"], summarised(rows), ["qty", "id", "amount"], b""),
        ("summarised by qty through sortwork", source, everything,
         ["/MEMORY", "1", "MEGABYTES", "/WORKSPACE", ".", "/KEYS", "qty", "/SUMMARIZE", "TOTAL",
          "id,", "MAXIMUM", "amount"],
         ["/REFORMAT", "qty,", "id,", "amount"], summarised(rows), ["qty", "id", "amount"], b""),
    ]
    # Records whose values could pass the 32,767 bytes a variable record's length word tells
    # keep the fixed form: 130 texts of 256 bytes beside the number.
    texts = ["t%d" % k for k in range(130)]
    write(work, "w.xsd", VARYING_XSD.replace(
        '<xs:element name="customer" type="xs:string"/>',
        "".join('<xs:element name="%s" type="xs:string"/>' % t for t in texts)).encode())
    wide = ['<order id="%d">%s<amount>1</amount><disc>2</disc><qty>%d</qty><paid>1</paid>'
            "</order>\n" % (n, "".join("<%s>%s</%s>" % (t, chr(97 + n) * 256, t) for t in texts),
                            n) for n in range(3)]
    write(work, "w.xml", schema_document("".join(wide)).replace('"orders.xsd"', '"w.xsd"')
          .encode())
    status, text = run(work, ["/INFILE", "w.xml", "XML", "/KEYS", "qty", "DESCENDING",
                              "/OUTFILE", "w.out", "OVERWRITE", "STREAM", "LF", "/REFORMAT",
                              "id"])
    path = os.path.join(work, "w.out")
    got = open(path, "rb").read() if os.path.exists(path) else b""
    if status != 0 or got != b"".join(number(str(n)) + b"\n" for n in (2, 1, 0)):
        failures.append("varying: records past a length word's reach")
        sys.stderr.write("failed: varying: records past a length word's reach: status %d\n%r\n%s\n"
                         % (status, got[:200], text[-1500:]))

    for case, read, fixed_part, task, target, selected, names, separator in cases:
        want = [separator.join(place(r, n) for n in names) for r in selected]
        written = {}
        for form, extra, length in (
                ("varying", [], 2 + fixed_part + longest),
                ("fixed", FIXED_FORM, TEXT + fixed_part)):
            name = "varying %s: %s" % (form, case)
            status, text = run(work, [*read, *task, *extra, "/OUTFILE",
                                      "v.out", "OVERWRITE", "STREAM", "LF", *target])
            got = open(os.path.join(work, "v.out"), "rb").read()
            reported = "Input record length:%s" % str(length).rjust(20)
            if status != 0 or got != b"".join(w + b"\n" for w in want) or reported not in text:
                failures.append(name)
                sys.stderr.write("failed: %s: status %d, %d bytes against %d\n%r\n%r\n%s\n"
                                 % (name, status, len(got), sum(len(w) + 1 for w in want),
                                    got[:200], b"\n".join(want)[:200], text[-1500:]))
            figure = text.split("Workspace used (bytes):")[-1].split("\n")[0]
            written[form] = int("".join(c for c in figure if c.isdigit()) or -1)
        # Through sortwork the varying records write well under the fixed ones' sortwork.
        if "/MEMORY" in task and not 0 <= 2 * written["varying"] < written["fixed"]:
            failures.append("varying sortwork: " + case)
            sys.stderr.write("failed: varying sortwork: %s: %r\n" % (case, written))


# The second layout of several_sources: the same names in another order, a text more.
OTHER_XSD = VARYING_XSD.replace(
    '<xs:element name="customer" type="xs:string"/>\n'
    '            <xs:element name="amount" type="xs:decimal"/>\n'
    '            <xs:element name="disc" type="xs:decimal" nillable="true"/>\n'
    '            <xs:element name="qty" type="xs:integer"/>\n'
    '            <xs:element name="paid" type="xs:boolean"/>',
    '<xs:element name="note" type="xs:string"/>\n'
    '            <xs:element name="qty" type="xs:integer"/>\n'
    '            <xs:element name="disc" type="xs:decimal" nillable="true"/>\n'
    '            <xs:element name="customer" type="xs:string"/>\n'
    '            <xs:element name="amount" type="xs:decimal"/>')


def several_sources(work):
    """Tasks over several XML sources: two documents of one layout, and two whose layouts place
    the names apart (another order, a text more, no boolean). Each name is read in each record
    where its own source's layout places it, missing where that layout lacks it; every case in
    both forms against xml.etree, a copy through the parallel filter and the serial copy loop;
    numbers placed apart summarised, in memory and through sortwork, against python3's Decimal.
    The reported input record length (the longest source's) tells the form: the varying records
    of the longest values, or every value at its place."""
    write(work, "m1.xsd", VARYING_XSD.encode())
    if OTHER_XSD == VARYING_XSD:
        failures.append("fixture m2.xsd")
    write(work, "m2.xsd", OTHER_XSD.encode())
    rng = random.Random(6202)
    ids = iter(rng.sample(range(1000000), 4500))
    rows = {}

    def document(name, schema, count, other):
        parts = []
        rows[name] = []
        for _ in range(count):
            n = next(ids)
            customer = rng.choice(NAMES) + " " * rng.randrange(3) + "x" * rng.randrange(30)
            note = rng.choice(["", "n%d" % rng.randrange(99), "Z" * rng.randrange(60)])
            amount = "%d.%02d" % (rng.randrange(10000), rng.randrange(100))
            disc = None if rng.random() < 0.2 else "%d.%d" % (rng.randrange(100),
                                                              rng.randrange(10))
            qty = rng.randrange(100)
            values = {"customer": "<customer>%s</customer>"
                      % customer.replace("&", "&amp;").replace("<", "&lt;"),
                      "amount": "<amount>%s</amount>" % amount,
                      "disc": '<disc xsi:nil="true"/>' if disc is None
                      else "<disc>%s</disc>" % disc,
                      "qty": "<qty>%d</qty>" % qty,
                      "paid": "<paid>%s</paid>" % ("true" if n % 3 else "false"),
                      "note": "<note>%s</note>" % note}
            order = (["note", "qty", "disc", "customer", "amount"] if other
                     else ["customer", "amount", "disc", "qty", "paid"])
            parts.append('<order id="%d">%s</order>\n' % (n, "".join(values[k] for k in order)))
        write(work, name, schema_document("".join(parts)).replace('"orders.xsd"', '"%s"' % schema)
              .encode())
        done = subprocess.run(["xmllint", "--noout", "--schema", schema, name], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            failures.append("fixture " + name)
        nil = "{http://www.w3.org/2001/XMLSchema-instance}nil"
        for order in ET.parse(os.path.join(work, name)).getroot().iter("order"):
            rows[name].append({
                "id": int(order.get("id")), "customer": order.findtext("customer"),
                "amount": order.findtext("amount"), "qty": int(order.findtext("qty")),
                "disc": None if order.find("disc").get(nil) == "true" else order.findtext("disc"),
                "note": order.findtext("note"), "paid": order.findtext("paid")})

    document("m1.xml", "m1.xsd", 1500, False)
    document("m2.xml", "m1.xsd", 1500, False)
    document("m3.xml", "m2.xsd", 1500, True)

    def place(row, name):
        if name == "paid":
            # A boolean is the first bit of its byte; one a layout lacks is false.
            return b"\x80" if row[name] in ("true", "1") else b"\x00"
        if name in ("customer", "note"):
            return (row[name] or "").encode().ljust(TEXT)
        return str("0" if row[name] is None else row[name]).encode().rjust(NUMBER)

    def text(row, name):
        return (row[name] or "").encode().ljust(TEXT)

    def longest(name):
        """The engine's length of the source's longest varying record: the offset table (after
        the length word the engine does not count), the values at fixed places, the texts."""
        tables, fixed_part = (2, NUMBER * 4 + 1) if name == "m3.xml" else (1, NUMBER * 4 + 2)
        return 2 * tables + fixed_part + max(
            len(text(r, "customer").rstrip()) + len(text(r, "note").rstrip())
            for r in rows[name])

    fixed_lengths = {"m1.xml": TEXT + NUMBER * 4 + 2, "m3.xml": 2 * TEXT + NUMBER * 4 + 1}
    fixed_lengths["m2.xml"] = fixed_lengths["m1.xml"]
    reformat = ["/REFORMAT", "id,", "customer,", "amount,", "disc,", "qty"]
    names = ["id", "customer", "amount", "disc", "qty"]
    cases = [
        ("one layout, sorted by customer and id", ["m1.xml", "m2.xml"],
         ["/KEYS", "customer,", "id"], ["STREAM", "LF", *reformat],
         lambda rs: sorted(rs, key=lambda r: (text(r, "customer"), r["id"])), names, b"", b"\n"),
        ("layouts apart, sorted by amount descending and id", ["m1.xml", "m3.xml"],
         ["/KEYS", "amount", "DESCENDING,", "id"], ["STREAM", "LF", *reformat],
         lambda rs: sorted(rs, key=lambda r: (-Decimal(r["amount"]), r["id"])), names, b"",
         b"\n"),
        ("layouts apart, a condition on a text and numbers into a delimited file",
         ["m3.xml", "m1.xml", "m2.xml"],
         ["/KEYS", "id", "/CONDITION", "some", "customer", "GT", "'G'", "AND", "(qty", "LT",
          "50", "OR", "amount", "GE", "9000)"],
         ["STREAM", "LF", "','", "/INCLUDE", "some", "/REFORMAT", "qty,", "customer,", "id,",
          "disc"],
         lambda rs: sorted((r for r in rs if text(r, "customer") > b"G".ljust(TEXT) and
                            (r["qty"] < 50 or Decimal(r["amount"]) >= 9000)),
                           key=lambda r: r["id"]),
         ["qty", "customer", "id", "disc"], b",", b"\n"),
        # A copy hands each record on with the number of its source, selected or not.
        ("layouts apart, copied", ["m3.xml", "m1.xml"],
         ["/COPY", "/CONDITION", "many", "qty", "GE", "10"],
         ["STREAM", "LF", "','", "/INCLUDE", "many", "/REFORMAT", "customer,", "disc,", "note"],
         lambda rs: [r for r in rs if not r["qty"] < 10], ["customer", "disc", "note"], b",",
         b"\n"),
        ("layouts apart, copied whole, a boolean one layout lacks", ["m1.xml", "m3.xml"],
         ["/COPY"],
         [str(2 * TEXT + NUMBER + 1), "FIXED", "/REFORMAT", "note,", "paid,", "amount,",
          "customer"],
         lambda rs: rs, ["note", "paid", "amount", "customer"], b"", b""),
        ("layouts apart, a text one layout lacks, into a fixed target", ["m1.xml", "m3.xml"],
         ["/KEYS", "qty,", "id"],
         [str(2 * TEXT + 2 * NUMBER), "FIXED", "/REFORMAT", "note,", "qty,", "customer,", "id"],
         lambda rs: sorted(rs, key=lambda r: (r["qty"], r["id"])),
         ["note", "qty", "customer", "id"], b"", b""),
        # A boolean is a bit of its byte, read where each record's layout places it.
        ("layouts apart, a boolean one layout lacks, into a fixed target",
         ["m3.xml", "m1.xml", "m2.xml"], ["/KEYS", "id"],
         [str(2 * NUMBER + 1), "FIXED", "/REFORMAT", "id,", "paid,", "qty"],
         lambda rs: sorted(rs, key=lambda r: r["id"]), ["id", "paid", "qty"], b"", b""),
        # Keys on a boolean: its bits compared where each record's layout places them (one a
        # layout lacks is false), true first when descending.
        ("layouts apart, keys on a boolean one layout lacks, descending",
         ["m3.xml", "m1.xml", "m2.xml"], ["/KEYS", "paid", "DESCENDING,", "id"],
         [str(2 * NUMBER + 1), "FIXED", "/REFORMAT", "id,", "paid,", "qty"],
         lambda rs: sorted(rs, key=lambda r: (r["paid"] not in ("true", "1"), r["id"])),
         ["id", "paid", "qty"], b"", b""),
        ("layouts apart, keys on a boolean one layout lacks, through sortwork",
         ["m3.xml", "m1.xml", "m2.xml"],
         ["/KEYS", "paid,", "id", "DESCENDING", "/MEMORY", "300", "KILOBYTES"],
         [str(2 * NUMBER + 1), "FIXED", "/REFORMAT", "id,", "paid,", "qty"],
         lambda rs: sorted(rs, key=lambda r: (r["paid"] in ("true", "1"), -r["id"])),
         ["id", "paid", "qty"], b"", b""),
        ("layouts apart, keys on a number, a boolean and a text",
         ["m1.xml", "m3.xml"], ["/KEYS", "qty,", "paid,", "customer", "DESCENDING,", "id"],
         ["STREAM", "LF", "';'", "/REFORMAT", "qty,", "customer,", "id"],
         lambda rs: sorted(sorted(rs, key=lambda r: (text(r, "customer"), -r["id"]),
                                  reverse=True),
                           key=lambda r: (r["qty"], r["paid"] in ("true", "1"))),
         ["qty", "customer", "id"], b";", b"\n"),
    ]
    for case, documents, task, target, select, wanted, separator, end in cases:
        selected = select([r for d in documents for r in rows[d]])
        want = b"".join(separator.join(place(r, n) for n in wanted) + end for r in selected)
        read = [a for d in documents for a in ("/INFILE", d, "XML")]
        copies = ["", "0"] if "copied" in case else [""]
        for (form, extra, length), copy in ((f, c) for f in (
                ("varying", [], max(longest(d) for d in documents)),
                ("fixed", FIXED_FORM, max(fixed_lengths[d] for d in documents)))
                for c in copies):
            name = "several sources %s: %s%s" % (form, case, ", serial" if copy else "")
            status, report = run(work, [*read, *task, *extra, "/OUTFILE", "m.out", "OVERWRITE",
                                        *target],
                                 {"VARNHOLT_HIGH_SPEED_FILTER": copy} if copy else None)
            path = os.path.join(work, "m.out")
            got = open(path, "rb").read() if os.path.exists(path) else b""
            reported = "Input record length:%s" % str(length).rjust(20)
            if status != 0 or got != want or reported not in report:
                failures.append(name)
                tell_difference(name, status, got, want, report)
    # Summaries of numbers the layouts place apart: each record's value read where its own
    # source's layout places it, each key's total, largest and smallest written where the
    # summary record's own layout places them; in both forms, in memory and through sortwork,
    # against python3's Decimal.
    documents = ["m1.xml", "m3.xml", "m2.xml"]
    groups = {}
    for r in (r for d in documents for r in rows[d]):
        groups.setdefault(r["qty"], []).append(r)
    # The numbers and the boolean m3.xml lacks (its records leave the group's value as it is;
    # each group's first record, stable, is one of m1.xml, which holds it) in the varying form;
    # with a text (the largest compared as its place holds it) the fixed one.
    def summarised(g, text):
        values = [sum(Decimal(r["amount"]) for r in g),
                  max((r["disc"] for r in g if r["disc"] is not None), key=Decimal),
                  min(r["id"] for r in g)]
        return (b"".join(str(v).encode().rjust(NUMBER) for v in values) +
                (max(place(r, "customer") for r in g) if text else b"") +
                max(place(r, "paid") for r in g if r["paid"] is not None))

    if any(groups[q][0] not in rows["m1.xml"] for q in groups):
        failures.append("fixture: a key without a record of m1.xml")
    read = [a for d in documents for a in ("/INFILE", d, "XML")]
    for text in (False, True):
        want = b"".join(str(q).encode().rjust(NUMBER) + summarised(g, text) + b"\n"
                        for q, g in sorted(groups.items()))
        listed = ["MAXIMUM", "customer,"] if text else []
        kept = ["customer,"] if text else []
        for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
            for memory in ([], ["/MEMORY", "300", "KILOBYTES"]):
                name = "several sources %s: layouts apart, summarised%s%s" % (
                    form, " with a text" if text else "", " through sortwork" if memory else "")
                status, report = run(work, [
                    *read, "/KEYS", "qty", "/STABLE", "/SUMMARIZE", "TOTAL", "amount,",
                    "MAXIMUM", "disc,", "MINIMUM", "id,", *listed, "MAXIMUM", "paid", *memory,
                    *extra, "/OUTFILE", "m.out", "OVERWRITE", "STREAM", "LF", "/REFORMAT",
                    "qty,", "amount,", "disc,", "id,", *kept, "paid"])
                path = os.path.join(work, "m.out")
                got = open(path, "rb").read() if os.path.exists(path) else b""
                # The varying form's records are shorter than the fixed form's.
                fixed = "Input record length:%s" % str(
                    max(fixed_lengths[d] for d in documents)).rjust(20)
                varying = fixed not in report
                if status != 0 or got != want or varying != (form == "varying" and not text):
                    failures.append(name)
                    tell_difference(name, status, got, want, report)
    # A number one layout lacks: a record without it leaves its key's total as it is; a summary
    # record without it has no place for one, and a record with it starts a summary record of
    # its own (SHSUM), the one without it written as it was (its missing number as blanks).
    line = '            <xs:element name="disc" type="xs:decimal" nillable="true"/>\n'
    if line not in VARYING_XSD:
        failures.append("fixture n.xsd")
    write(work, "n.xsd", VARYING_XSD.replace(line, "").encode())
    order = ('<order id="%d"><customer>c</customer><amount>1</amount>%s<qty>7</qty>'
             "<paid>true</paid></order>\n")
    for name, schema, discs in (("h.xml", "m1.xsd", ["2.5", "4.0"]), ("n.xml", "n.xsd", [""])):
        body = "".join(order % (n, "<disc>%s</disc>" % d if d else "") for n, d in
                       enumerate(discs))
        write(work, name, schema_document(body).replace('"orders.xsd"', '"%s"' % schema).encode())
    cut = b"7".rjust(NUMBER)
    for documents, want in ((["h.xml", "n.xml"], [cut + b"6.5".rjust(NUMBER)]),
                            (["n.xml", "h.xml"], [cut + b" " * NUMBER,
                                                  cut + b"6.5".rjust(NUMBER)])):
        name = "several sources: a number one layout lacks, read from %s" % documents
        status, report = run(work, [*(a for d in documents for a in ("/INFILE", d, "XML")),
                                    "/KEYS", "qty", "/STABLE", "/SUMMARIZE", "TOTAL", "disc",
                                    "/OUTFILE", "m.out", "OVERWRITE", "STREAM", "LF",
                                    "/REFORMAT", "qty,", "disc"])
        path = os.path.join(work, "m.out")
        got = open(path, "rb").read().split(b"\n")[:-1] if os.path.exists(path) else []
        if status not in (0, 1) or got != want or (len(want) > 1) != ("(SHSUM)" in report):
            failures.append(name)
            sys.stderr.write("failed: %s: status %d, %r\n%s\n" % (name, status, got,
                                                                  report[-1500:]))


TABLE_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="customer" type="xs:string" minOccurs="0"/>
            <xs:element name="note" type="xs:string" minOccurs="0" nillable="true"/>
            <xs:element name="city" type="xs:string" minOccurs="0"/>
            <xs:element name="qty" type="xs:integer"/>
          </xs:sequence>
          <xs:attribute name="id" type="xs:integer" use="required"/>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
"""


def fold_extremes(functions, rows, weigh):
    """The rows grouped by qty, in qty order, each group the first row of its qty with each
    (name, function) of functions holding the largest (MAXIMUM) or smallest value of the group by
    weigh(row, name); a null value changes nothing."""
    groups = {}
    for r in rows:
        g = groups.get(r["qty"])
        if g is None:
            groups[r["qty"]] = dict(r)
            continue
        for name, function in functions:
            if r[name] is None:
                continue
            if g[name] is None:
                g[name] = r[name]
                continue
            have, kept = weigh(r, name), weigh(g, name)
            if have > kept if function == "MAXIMUM" else have < kept:
                g[name] = r[name]
    return [groups[q] for q in sorted(groups)]


def table_texts(work):
    """Tasks whose keys, conditions and target reformats name texts read them through the
    offset table of the varying form: the same output as the fixed form, both against xml.etree.
    Texts empty (<customer></customer>, <customer/>), absent, blank, with markup, two-byte
    characters, 256 bytes and longer (cut at a character boundary in both forms, 2833); a
    nillable text nil, absent (null as well), empty, given with xsi:nil="false", between them.
    A null text is written as blanks and orders before every text; a text is compared at its
    place's 256 bytes, filled with blanks; a null text matches no comparison, descending it
    orders after every text. The largest or smallest text of a summary's group (one-byte or
    UTF-16 of either byte order, compared filled with its blanks; a nil one null) is written back
    through the offset table at its own width. The reported input record length tells the
    form."""
    write(work, "t.xsd", TABLE_XSD.encode())
    rng = random.Random(6201)
    customers = ["", "<customer></customer>", "<customer/>", "<customer> </customer>",
                 "<customer>%s</customer>" % ("y" * 256)]
    long_customers = ["<customer>%s</customer>" % ("x" + "\u00e9" * 130),
                      "<customer>%s</customer>" % ("z" * 300)]
    notes = ["", '<note xsi:nil="true"/>', "<note></note>", "<note/>",
             '<note xsi:nil="false">k%d</note>', "<note>a &amp; %d</note>"]
    parts = []
    for n in rng.sample(range(100000), 1000):
        # Few long texts: each cut one gives a warning, and warnings stop at a limit.
        if rng.random() < 0.02:
            customer = rng.choice(long_customers)
        elif rng.random() < 0.3:
            customer = rng.choice(customers)
        else:
            text = rng.choice(NAMES) + " %d" % rng.randrange(30)
            customer = "<customer>%s</customer>" % text.replace("&", "&amp;").replace("<", "&lt;")
        note = rng.choice(notes) if rng.random() > 0.02 else "<note>%s</note>" % ("\u00fc" * 140)
        if "%d" in note:
            note = note % rng.randrange(50)
        city = rng.choice(["", "<city/>", "<city>Oslo</city>", "<city>K\u00f6ln</city>",
                           "<city>%s</city>" % ("c" * 255)])
        parts.append('<order id="%d">%s%s%s<qty>%d</qty></order>\n'
                     % (n, customer, note, city, rng.randrange(100)))
    write(work, "t.xml", schema_document("".join(parts)).replace('"orders.xsd"', '"t.xsd"')
          .encode())
    done = subprocess.run(["xmllint", "--noout", "--schema", "t.xsd", "t.xml"], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        failures.append("fixture t.xml")
    nil = "{http://www.w3.org/2001/XMLSchema-instance}nil"
    rows = []
    for order in ET.parse(os.path.join(work, "t.xml")).getroot().iter("order"):
        note = order.find("note")
        texts = [order.findtext("customer") or "", None if note is None or
                 note.get(nil) in ("true", "1") else note.text or "",
                 order.findtext("city") or ""]
        rows.append({"id": int(order.get("id")), "qty": int(order.findtext("qty")),
                     "customer": cut_utf8(texts[0]),
                     "note": None if texts[1] is None else cut_utf8(texts[1]),
                     "city": cut_utf8(texts[2]),
                     "cut": any(t is not None and len(t.encode()) > TEXT for t in texts)})

    def text(value):
        return b" " * TEXT if value is None else value.ljust(TEXT)

    def value(row, name):
        if name in ("customer", "note", "city"):
            return text(row[name])
        return str(row[name]).encode().rjust(NUMBER)

    def key(row, name):
        """Ascending order of a text: null first, then the filled bytes."""
        return (row[name] is not None, text(row[name]))

    def compare(row, name, op, constant):
        if row[name] is None:
            return False
        have, want = text(row[name]), constant.encode().ljust(TEXT)
        return {"EQ": have == want, "LT": have < want, "GT": have > want,
                "GE": have >= want}[op]

    cut = sum(1 for r in rows if r["cut"])
    longest = max(sum(len(r[t] or b"") for t in ("customer", "note", "city")) for r in rows)
    fixed_part = 2 * NUMBER + 1
    by_id = sorted(rows, key=lambda r: r["id"])

    def merge_order(r):
        return (key(r, "note"), key(r, "customer"), r["id"])

    # The same orders in two documents, each in the order of a nillable text, a text and the id
    # (as the engine orders them), every other order of that order in each.
    ordered = sorted(range(len(rows)), key=lambda i: merge_order(rows[i]))
    for name, half in (("m1.xml", ordered[0::2]), ("m2.xml", ordered[1::2])):
        write(work, name, schema_document("".join(parts[i] for i in half))
              .replace('"orders.xsd"', '"t.xsd"').encode())
    merged = ["/MERGE", "/INFILE", "m1.xml", "XML", "/INFILE", "m2.xml", "XML"]

    def summed(name):
        """Rows of equal keys on a text folded into the first, qty totalled, in key order."""
        groups = {}
        for r in sorted(by_id, key=lambda r: key(r, name)):
            first = groups.setdefault(key(r, name), dict(r, qty=0))
            first["qty"] += r["qty"]
        return [groups[k] for k in sorted(groups)]

    source = ["/INFILE", "t.xml", "XML"]
    cases = [
        ("keys on a text, texts into a file of lines", ["/KEYS", "customer,", "id"],
         ["STREAM", "LF", "/REFORMAT", "id,", "customer,", "city"],
         sorted(by_id, key=lambda r: key(r, "customer")), ["id", "customer", "city"], b"",
         b"\n"),
        ("conditions on texts, into a delimited file",
         ["/COPY", "/CONDITION", "some", "(customer", "GT", "'M'", "AND", "city", "LT", "'L')",
          "OR", "customer", "EQ", "''", "OR", "city", "EQ", "'Oslo'"],
         ["STREAM", "LF", "','", "/INCLUDE", "some", "/REFORMAT", "city,", "qty,", "customer"],
         [r for r in rows if (compare(r, "customer", "GT", "M") and compare(r, "city", "LT", "L"))
          or compare(r, "customer", "EQ", "") or compare(r, "city", "EQ", "Oslo")],
         ["city", "qty", "customer"], b",", b"\n"),
        ("a text descending, texts into a fixed target",
         ["/KEYS", "city", "DESCENDING,", "id", "/CONDITION", "named", "customer", "NE", "''"],
         [str(2 * TEXT + NUMBER), "FIXED", "/INCLUDE", "named", "/REFORMAT", "customer,",
          "city,", "id"],
         [r for r in sorted(by_id, key=lambda r: key(r, "city"), reverse=True)
          if not compare(r, "customer", "EQ", "")], ["customer", "city", "id"], b"", b""),
        # The texts the keys copy are written from those copies: twice, beside each other and
        # after the number, through sortwork.
        ("keys on two texts the target writes, through sortwork",
         ["/KEYS", "city", "DESCENDING,", "customer,", "id", "/MEMORY", "300", "KILOBYTES"],
         [str(3 * TEXT + NUMBER), "FIXED", "/REFORMAT", "customer,", "city,", "id,", "customer"],
         sorted(sorted(by_id, key=lambda r: key(r, "customer")), key=lambda r: key(r, "city"),
                reverse=True), ["customer", "city", "id", "customer"], b"", b""),
        ("a nillable text, null first", ["/KEYS", "note,", "id"],
         ["STREAM", "LF", "/REFORMAT", "note,", "id"],
         sorted(by_id, key=lambda r: key(r, "note")), ["note", "id"], b"", b"\n"),
        ("a nillable text descending and in conditions, into a delimited file",
         ["/KEYS", "note", "DESCENDING,", "id", "/CONDITION", "some", "note", "LT", "'k3'",
          "OR", "note", "EQ", "''", "OR", "(note", "GE", "'a'", "AND", "qty", "LT", "50)"],
         ["STREAM", "LF", "';'", "/INCLUDE", "some", "/REFORMAT", "id,", "note,", "city"],
         [r for r in sorted(by_id, key=lambda r: key(r, "note"), reverse=True)
          if compare(r, "note", "LT", "k3") or compare(r, "note", "EQ", "") or
          (compare(r, "note", "GE", "a") and r["qty"] < 50)], ["id", "note", "city"], b";",
         b"\n"),
        # A summary folds records of equal texts (read at their places: the varying form does
        # not serve summaries), also through sortwork.
        ("a summary by a text the target writes", ["/KEYS", "customer", "/SUMMARIZE", "TOTAL",
                                                   "qty"],
         [str(2 * TEXT + NUMBER), "FIXED", "/REFORMAT", "customer,", "qty,", "customer"],
         summed("customer"), ["customer", "qty", "customer"], b"", b""),
        ("a summary by a nillable text, through sortwork",
         ["/KEYS", "note", "/SUMMARIZE", "TOTAL", "qty", "/MEMORY", "300", "KILOBYTES"],
         ["STREAM", "LF", "';'", "/REFORMAT", "note,", "qty"], summed("note"), ["note", "qty"],
         b";", b"\n"),
        # A merge of two documents in the order of the keys, whose texts the target writes.
        ("a merge by a nillable text and a text the target writes",
         ["/KEYS", "note,", "customer,", "id"],
         [str(3 * TEXT + NUMBER), "FIXED", "/REFORMAT", "note,", "customer,", "id,", "note"],
         sorted(rows, key=merge_order), ["note", "customer", "id", "note"], b"", b"", merged),
        ("a merge by a text into a file of lines", ["/KEYS", "note,", "customer,", "id"],
         ["STREAM", "LF", "/REFORMAT", "customer,", "city,", "id"],
         sorted(rows, key=merge_order), ["customer", "city", "id"], b"", b"\n", merged),
    ]
    for case, task, target, selected, names, separator, end, *inputs in cases:
        want = b"".join(separator.join(value(r, n) for n in names) + end for r in selected)
        inputs = inputs[0] if inputs else source
        documents = [inputs[i + 1] for i, word in enumerate(inputs) if word == "/INFILE"]
        for form, extra, length in (("varying", [], 6 + fixed_part + longest),
                                    ("fixed", FIXED_FORM, 3 * TEXT + fixed_part)):
            name = "table texts %s: %s" % (form, case)
            status, report = run(work, [*inputs, *task, *extra, "/OUTFILE", "t.out",
                                        "OVERWRITE", *target])
            got = open(os.path.join(work, "t.out"), "rb").read()
            reported = "Input record length:%s" % str(length).rjust(20)
            if "/SUMMARIZE" in task:
                reported = "Input record length:"
            cuts = sum(report.count("one or more values were truncated while extracting a "
                                    "record from source \"%s\"" % d) for d in documents)
            if status != 1 or got != want or reported not in report or cuts != cut:
                failures.append(name)
                tell_difference(name, status, got, want, report,
                                ", %d reports of 2833 against %d" % (cuts, cut))

    # Summaries of texts: the largest or smallest text of each group is compared at its place's
    # 256 bytes, filled with blanks (an absent or empty text is blanks), a null one changes
    # nothing. The varying form writes it back through the offset table at its own width, and
    # the texts behind it move (in memory, and through sortwork, where phase 1 folds too); a
    # nillable text keeps the fixed form.
    # Texts with characters below the blank, which order before the blank that fills them.
    tabs = ["<customer>a\t</customer>", "<customer>a</customer>", "<customer>a\tb</customer>",
            "<customer>a\n</customer>", "<customer>a\t</customer>"]
    tab_rows = []
    parts_with_tabs = []
    for n in range(60):
        customer = tabs[(n * 7) % len(tabs)]
        city = ["<city>x\t</city>", "<city>x</city>", ""][n % 3]
        parts_with_tabs.append('<order id="%d">%s%s<qty>%d</qty></order>\n'
                               % (n, customer, city, n % 4))
        tab_rows.append({"id": n, "qty": n % 4, "note": None,
                         "customer": customer[10:-11].encode() if "</" in customer else b"",
                         "city": city[6:-7].encode() if city else b""})
    write(work, "tab.xml", schema_document("".join(parts_with_tabs))
          .replace('"orders.xsd"', '"t.xsd"').encode())
    longest_tab = max(len(r["customer"]) + len(r["city"]) for r in tab_rows)

    def folded(functions, rows):
        return fold_extremes(functions, rows, lambda r, name: text(r[name]))

    text_summaries = [
        ("the largest customer and the smallest city of each qty",
         [("customer", "MAXIMUM"), ("city", "MINIMUM")], []),
        ("the smallest customer and the largest city, through sortwork",
         [("customer", "MINIMUM"), ("city", "MAXIMUM")], ["/MEMORY", "300", "KILOBYTES"]),
        ("the largest customer alone, the texts behind it moved, through sortwork",
         [("customer", "MAXIMUM")], ["/MEMORY", "300", "KILOBYTES"]),
        # A nil note is null by its indicator byte: it changes nothing, and a group whose first
        # note is nil takes the next one given (its indicator set again).
        ("the largest nillable note", [("note", "MAXIMUM"), ("customer", "MINIMUM")], []),
        ("the smallest nillable note and the largest city, through sortwork",
         [("note", "MINIMUM"), ("city", "MAXIMUM")], ["/MEMORY", "300", "KILOBYTES"]),
        ("texts with tabs and line feeds", [("customer", "MAXIMUM"), ("city", "MAXIMUM")],
         []),
        # Groups whose notes are all absent (null): the summary record's note stays null.
        ("texts with tabs beside notes never given",
         [("note", "MINIMUM"), ("customer", "MINIMUM")], []),
    ]
    for case, functions, more in text_summaries:
        document, records, most = ("t.xml", rows, longest)
        if "tabs" in case:
            document, records, most = ("tab.xml", tab_rows, longest_tab)
        listed = []
        for name, function in functions:
            listed += [function, name + ","]
        listed[-1] = listed[-1].rstrip(",")
        want = b"".join(value(r, "qty") + value(r, "id") + value(r, "customer") +
                        value(r, "note") + value(r, "city") + b"\n"
                        for r in folded(functions, records))
        written = {}
        for form, extra, length in (("varying", [], 6 + fixed_part + most),
                                    ("fixed", FIXED_FORM, 3 * TEXT + fixed_part)):
            name = "table texts %s: %s" % (form, case)
            status, report = run(work, ["/INFILE", document, "XML", "/KEYS", "qty",
                                        "/SUMMARIZE", *listed, *more,
                                        *extra, "/OUTFILE", "t.out", "OVERWRITE", "STREAM", "LF",
                                        "/REFORMAT", "qty,", "id,", "customer,", "note,", "city"])
            got = open(os.path.join(work, "t.out"), "rb").read()
            reported = "Input record length:%s" % str(length).rjust(20)
            if status != (0 if records is tab_rows else 1) or got != want or \
                    reported not in report:
                failures.append(name)
                tell_difference(name, status, got, want, report)
            figure = report.split("Workspace used (bytes):")[-1].split("\n")[0]
            written[form] = int("".join(c for c in figure if c.isdigit()) or -1)
        # Through sortwork the varying records write well under the fixed ones' sortwork.
        if "/MEMORY" in more and not 0 < 2 * written["varying"] < written["fixed"]:
            failures.append("table texts sortwork: " + case)
            sys.stderr.write("failed: table texts sortwork: %s: %r\n" % (case, written))

    # A merge of more records than one output block's room for records with their key areas
    # (eight inputs, each document four times): equal keys keep their inputs' order.
    want = b"".join((value(r, "customer") + value(r, "note") + value(r, "id") + b"\n") * 4
                    for r in sorted(rows, key=merge_order))
    name = "table texts: a merge of eight inputs by texts the target writes"
    status, report = run(work, ["/MERGE", *(["/INFILE", "m1.xml", "XML", "/INFILE", "m2.xml",
                                             "XML"] * 4), "/KEYS", "note,", "customer,", "id",
                                "/OUTFILE", "t.out", "OVERWRITE", "STREAM", "LF", "/REFORMAT",
                                "customer,", "note,", "id"])
    got = open(os.path.join(work, "t.out"), "rb").read()
    if status != 1 or got != want:
        failures.append(name)
        tell_difference(name, status, got, want, report)

    # Partitioned targets write the texts the keys copy as the other targets do: a sort into
    # partitions of 300 records and a merge into three partitions taking 100 records a turn.
    def partitioned(records, names, turn, count=None):
        files = {}
        for i, r in enumerate(records):
            part = (i // turn) % count if count else i // turn
            files.setdefault(part, []).append(b"".join(value(r, n) for n in names) + b"\n")
        return [b"".join(files.get(k, [])) for k in range(count or len(files))]

    def by_groups(records, names, group, count):
        """Groups of equal keys, in key order, each whole to the partition holding the fewest
        records (ties: the one that got a group least recently, at first 1, 2, 3 ...)."""
        files = [[] for _ in range(count)]
        last = list(range(-count, 0))
        groups = 0
        previous = None
        for i, r in enumerate(records):
            if i == 0 or group(r) != previous:
                target = min(range(count), key=lambda k: (len(files[k]), last[k]))
                last[target] = groups
                groups += 1
                previous = group(r)
            files[target].append(b"".join(value(r, n) for n in names) + b"\n")
        return [b"".join(f) for f in files]

    # A merge of eight inputs (its output blocks break inside key groups) by a nillable text into
    # three partitions taking each group of equal notes whole, null notes one group.
    halves = [[rows[i] for i in ordered[0::2]], [rows[i] for i in ordered[1::2]]]
    eight = sorted((halves[0] + halves[1]) * 4, key=lambda r: key(r, "note"))

    partition_cases = [
        ("a sort by a text into partitions of 300 records",
         [*source, "/PARTITION", "p", "RANDOM", "PARTITIONSIZE", "300", "RECORDS",
          "/KEYS", "customer,", "id"], ["id,", "customer"],
         partitioned(sorted(by_id, key=lambda r: key(r, "customer")), ["id", "customer"], 300)),
        ("a merge by texts into three partitions, 100 records a turn",
         [*merged, "/PARTITION", "p", "RANDOM", "100", "RECORDS", "PARTITIONCOUNT", "3",
          "/KEYS", "note,", "customer,", "id"], ["customer,", "note,", "id"],
         partitioned(sorted(rows, key=merge_order), ["customer", "note", "id"], 100, 3)),
        ("a merge by a nillable text into three partitions by its value",
         ["/MERGE", *(["/INFILE", "m1.xml", "XML", "/INFILE", "m2.xml", "XML"] * 4),
          "/PARTITION", "p", "BYFIELD", "PARTITIONCOUNT", "3", "/KEYS", "note"],
         ["note,", "customer,", "id"],
         by_groups(eight, ["note", "customer", "id"], lambda r: key(r, "note"), 3)),
    ]
    for case, task, items, wanted in partition_cases:
        for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
            name = "table texts %s: %s" % (form, case)
            for old in os.listdir(work):
                if old.startswith("p_"):
                    os.remove(os.path.join(work, old))
            status, report = run(work, [*task, *extra, "/OUTFILE", "p.txt", "STREAM", "LF",
                                        "PARTITION", "p", "/REFORMAT", *items])
            got = [open(os.path.join(work, "p_%d.txt" % (k + 1)), "rb").read()
                   if os.path.exists(os.path.join(work, "p_%d.txt" % (k + 1))) else None
                   for k in range(len(wanted))]
            if status != 1 or got != wanted or os.path.exists(
                    os.path.join(work, "p_%d.txt" % (len(wanted) + 1))):
                failures.append(name)
                tell_difference(name, status, b"".join(g or b"" for g in got),
                                b"".join(wanted), report)

    # A text the key compares by the locale's weights: the target writes each record's text,
    # not the weights the key area holds of it (the lines as a set: the order is the locale's).
    want = b"".join(sorted(value(r, "customer") + value(r, "id") + b"\n" for r in rows))
    name = "table texts: a text collated by the locale"
    status, report = run(work, ["/COLLATINGSEQUENCE", "DEFAULT", "LOCALE", *source, "/KEYS",
                                "customer,", "id", "/OUTFILE", "t.out", "OVERWRITE", "STREAM",
                                "LF", "/REFORMAT", "customer,", "id"], {"LC_ALL": "en_US.utf8"})
    got = b"".join(sorted(open(os.path.join(work, "t.out"), "rb").read().splitlines(True)))
    if status != 1 or got != want:
        failures.append(name)
        tell_difference(name, status, got, want, report)

    # The document in UTF-16LE: texts are read in their encoding, filled with UTF-16LE blanks,
    # through the table in the varying form; keys on them collate by code point (a nil note
    # first), a condition on them compares by code point, a nil note never matches. Numbers are
    # ASCII in every document, and keys read them so.
    data = open(os.path.join(work, "t.xml"), encoding="utf-8").read()
    write(work, "t16.xml", b"\xff\xfe" + data.replace('encoding="UTF-8"', 'encoding="UTF-16"')
          .encode("utf-16-le"))
    wide = []
    for order in ET.parse(os.path.join(work, "t.xml")).getroot().iter("order"):
        note = order.find("note")
        wide.append({"id": int(order.get("id")), "customer": order.findtext("customer") or "",
                     "note": None if note is None or note.get(nil) in ("true", "1")
                     else note.text or "", "city": order.findtext("city") or ""})
    for r in wide:
        for name in ("customer", "note", "city"):
            if r[name] is not None:
                r[name] = cut_utf16(r[name], "le").decode("utf-16-le")

    def wide_text(row, name):
        return ((row[name] or "") + " " * (TEXT // 2)).encode("utf-16-le")[:TEXT]

    def wide_key(row, name):
        return (row[name] is not None, (row[name] or "").ljust(TEXT // 2))

    def wide_compare(row, name, op, constant):
        if row[name] is None:
            return False
        have, want = row[name].ljust(TEXT // 2), constant.ljust(TEXT // 2)
        return {"EQ": have == want, "LT": have < want, "GT": have > want}[op]

    def wide_record(r):
        return (str(r["id"]).encode().rjust(NUMBER) + wide_text(r, "customer") +
                wide_text(r, "note") + wide_text(r, "city"))

    longest16 = max(sum(len((r[n] or "").encode("utf-16-le")) for n in ("customer", "note", "city"))
                    for r in wide)
    wide_by_id = sorted(wide, key=lambda r: r["id"])
    wide_cases = [
        ("a text", ["/KEYS", "customer,", "id"],
         sorted(wide_by_id, key=lambda r: wide_key(r, "customer"))),
        ("a nillable text descending", ["/KEYS", "note", "DESCENDING,", "id"],
         sorted(wide_by_id, key=lambda r: wide_key(r, "note"), reverse=True)),
        ("two texts", ["/KEYS", "city,", "customer", "DESCENDING,", "id"],
         sorted(sorted(wide_by_id, key=lambda r: wide_key(r, "customer"), reverse=True),
                key=lambda r: wide_key(r, "city"))),
        ("a number descending", ["/KEYS", "id", "DESCENDING"],
         sorted(wide, key=lambda r: r["id"], reverse=True)),
    ]
    for case, keys, ordered in wide_cases:
        want = b"".join(wide_record(r) for r in ordered)
        for form, extra, length in (("varying", [], 6 + fixed_part + longest16),
                                    ("fixed", FIXED_FORM, 3 * TEXT + fixed_part)):
            name = "table texts: UTF-16 keys, %s, %s" % (case, form)
            status, report = run(work, ["/INFILE", "t16.xml", "XML", *keys, *extra, "/OUTFILE",
                                        "t.out", "OVERWRITE", str(NUMBER + 3 * TEXT), "FIXED",
                                        "/REFORMAT", "id,", "customer,", "note,", "city"])
            got = open(os.path.join(work, "t.out"), "rb").read()
            reported = "Input record length:%s" % str(length).rjust(20)
            if status != 1 or got != want or reported not in report:
                failures.append(name)
                tell_difference(name, status, got, want, report)

    chosen = [r for r in wide
              if (wide_compare(r, "customer", "GT", "M") and wide_compare(r, "city", "LT", "L"))
              or wide_compare(r, "note", "EQ", "")]
    want = b"".join(wide_record(r) for r in chosen)
    for form, extra, length in (("varying", [], 6 + fixed_part + longest16),
                                ("fixed", FIXED_FORM, 3 * TEXT + fixed_part)):
        name = "table texts: UTF-16 texts in conditions and reformats, %s" % form
        status, report = run(work, ["/INFILE", "t16.xml", "XML", "/COPY", "/CONDITION",
                                    "some", "(customer", "GT", "'M'", "AND", "city", "LT", "'L')",
                                    "OR", "note", "EQ", "''", *extra, "/OUTFILE", "t.out",
                                    "OVERWRITE", str(NUMBER + 3 * TEXT), "FIXED", "/INCLUDE",
                                    "some", "/REFORMAT", "id,", "customer,", "note,", "city"])
        got = open(os.path.join(work, "t.out"), "rb").read()
        reported = "Input record length:%s" % str(length).rjust(20)
        if status != 1 or got != want or reported not in report:
            failures.append(name)
            tell_difference(name, status, got, want, report)

    # Summaries of UTF-16 texts, little- and big-endian: the largest or smallest text of a group
    # is compared as the fixed form compares it, its bytes filled with the blanks of its byte
    # order to 256 (a nil note null), and written back at its own width.
    write(work, "t16be.xml", b"\xfe\xff" + data.replace('encoding="UTF-8"', 'encoding="UTF-16"')
          .encode("utf-16-be"))
    for r in wide:
        r["qty"] = next(row["qty"] for row in rows if row["id"] == r["id"])
    # Texts that go on after a shorter one's end with a blank, beside texts that end in blanks
    # or a tab (a UTF-16 blank is two bytes: one of them is below the other's byte).
    spaced = []
    parts_spaced = []
    for n in range(42):
        customer = ["a", "a b", "a  ", "a\t", None, "b", " ", "a\tb"][(n * 5) % 8]
        note = [None, "n", "n m", "", "n "][(n * 3) % 5]
        parts_spaced.append('<order id="%d">%s%s<qty>%d</qty></order>\n' % (
            n, "" if customer is None else "<customer>%s</customer>" % customer,
            '<note xsi:nil="true"/>' if note is None else "<note>%s</note>" % note, n % 3))
        spaced.append({"id": n, "qty": n % 3, "customer": customer or "", "note": note,
                       "city": ""})
    spaced_document = schema_document("".join(parts_spaced)).replace('"orders.xsd"', '"t.xsd"')
    write(work, "s16.xml", b"\xff\xfe" + spaced_document.replace(
        'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-le"))
    write(work, "s16be.xml", b"\xfe\xff" + spaced_document.replace(
        'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-be"))
    longest_spaced = max(sum(len((r[n] or "").encode("utf-16-le")) for n in ("customer", "note"))
                         for r in spaced)

    def wide_folded(functions, order, records):
        def weigh(r, name):
            return wide_text(r, name).decode("utf-16-le").encode("utf-16-" + order)
        return [(g["qty"], g) for g in fold_extremes(functions, records, weigh)]

    wide_summaries = [
        ("the largest customer and the smallest nillable note",
         [("customer", "MAXIMUM"), ("note", "MINIMUM")], []),
        ("the smallest customer and the largest city, through sortwork",
         [("customer", "MINIMUM"), ("city", "MAXIMUM")], ["/MEMORY", "300", "KILOBYTES"]),
        ("the largest nillable note alone, through sortwork", [("note", "MAXIMUM")],
         ["/MEMORY", "300", "KILOBYTES"]),
        ("texts going on with blanks, the largest customer and the smallest note",
         [("customer", "MAXIMUM"), ("note", "MINIMUM")], []),
        ("texts going on with blanks, the smallest customer and the largest note",
         [("customer", "MINIMUM"), ("note", "MAXIMUM")], []),
    ]
    for order in ("le", "be"):
        for case, functions, more in wide_summaries:
            document, records, most, status_wanted = "t16%s.xml", wide, longest16, 1
            if "going on" in case:
                document, records, most, status_wanted = "s16%s.xml", spaced, longest_spaced, 0
            document %= "" if order == "le" else "be"
            listed = []
            for field, function in functions:
                listed += [function, field + ","]
            listed[-1] = listed[-1].rstrip(",")
            want = b"".join(str(q).encode().rjust(NUMBER) + b"".join(
                wide_text(r, n).decode("utf-16-le").encode("utf-16-" + order)
                for n in ("customer", "note", "city"))
                for q, r in wide_folded(functions, order, records))
            written = {}
            for form, extra, length in (("varying", [], 6 + fixed_part + most),
                                        ("fixed", FIXED_FORM, 3 * TEXT + fixed_part)):
                name = "table texts: UTF-16%s summaries, %s, %s" % (order.upper(), case, form)
                status, report = run(work, ["/INFILE", document, "XML", "/KEYS", "qty",
                                            "/SUMMARIZE", *listed, *more, *extra, "/OUTFILE",
                                            "t.out", "OVERWRITE", str(NUMBER + 3 * TEXT),
                                            "FIXED", "/REFORMAT", "qty,", "customer,", "note,",
                                            "city"])
                got = open(os.path.join(work, "t.out"), "rb").read()
                reported = "Input record length:%s" % str(length).rjust(20)
                if status != status_wanted or got != want or reported not in report:
                    failures.append(name)
                    tell_difference(name, status, got, want, report)
                figure = report.split("Workspace used (bytes):")[-1].split("\n")[0]
                written[form] = int("".join(c for c in figure if c.isdigit()) or -1)
            if "/MEMORY" in more and not 0 < 2 * written["varying"] < written["fixed"]:
                failures.append("UTF-16 summaries sortwork: " + case)
                sys.stderr.write("failed: UTF-16 summaries sortwork: %s: %r\n" % (case, written))

    # A group whose UTF-16 notes are all nil keeps its note null: written as the blanks of its
    # byte order, as a copy writes a nil note (not as one-byte blanks, which read as other
    # characters in UTF-16), in both forms.
    nils = ('<order id="1"><customer>b</customer><note xsi:nil="true"/><qty>3</qty></order>\n'
            '<order id="2"><customer>a</customer><note xsi:nil="true"/><qty>3</qty></order>\n'
            '<order id="3"><customer>c</customer><note>n</note><qty>2</qty></order>\n')
    nil_document = schema_document(nils).replace('"orders.xsd"', '"t.xsd"')
    for order in ("le", "be"):
        write(work, "n16.xml", (b"\xff\xfe" if order == "le" else b"\xfe\xff") + nil_document
              .replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-" + order))
        wide_blanks = (" " * (TEXT // 2)).encode("utf-16-" + order)
        want = b"".join(str(q).encode().rjust(NUMBER) + (c + " " * (TEXT // 2 - 1)).encode(
            "utf-16-" + order) + (wide_blanks if n is None else (n + " " * (TEXT // 2 - 1))
                                  .encode("utf-16-" + order))
            for q, c, n in ((2, "c", "n"), (3, "b", None)))
        for (function, (form, extra, length)) in [
                (f, w) for f in ("MINIMUM", "MAXIMUM")
                for w in (("varying", [], 6 + NUMBER * 2 + 1 + 4),
                          ("fixed", FIXED_FORM, 3 * TEXT + NUMBER * 2 + 1))]:
            name = "table texts: UTF-16%s summaries, the %s of notes all nil, %s" % (
                order.upper(), function.lower(), form)
            status, report = run(work, ["/INFILE", "n16.xml", "XML", "/KEYS", "qty",
                                        "/SUMMARIZE", function, "note,", "MAXIMUM", "customer",
                                        *extra, "/OUTFILE", "t.out", "OVERWRITE",
                                        str(NUMBER + 2 * TEXT), "FIXED", "/REFORMAT", "qty,",
                                        "customer,", "note"])
            got = open(os.path.join(work, "t.out"), "rb").read()
            if status != 0 or got != want or \
                    "Input record length:%s" % str(length).rjust(20) not in report:
                failures.append(name)
                tell_difference(name, status, got, want, report)


def aggregations(work):
    """Aggregations whose dimensions and folded values are numbers and booleans at fixed places
    read the records in their varying form (the texts the task never names through the offset
    table): a ROLLUP and a CUBE over a hierarchy of quantities and a boolean, and a SUBCUBE of
    every order spilled to a work file, each in both forms against a GROUP BY over xml.etree's
    values (the lines as a multiset), the varying records reported shorter and spilling less. A
    dimension or a folded value that is a text keeps the fixed form."""
    write(work, "v.xsd", VARYING_XSD.encode())
    rng = random.Random(4917)
    parts = []
    for n in range(40000):
        customer = rng.choice(NAMES) + " " + "x" * rng.randrange(60)
        disc = '<disc xsi:nil="true"/>' if rng.random() < 0.2 else "<disc>%d</disc>" % (
            rng.randrange(100))
        parts.append('<order id="%d"><customer>%s</customer><amount>%d.%02d</amount>%s'
                     "<qty>%d</qty><paid>%s</paid></order>\n"
                     % (n, customer.replace("&", "&amp;").replace("<", "&lt;"),
                        rng.randrange(10000), rng.randrange(100), disc, rng.randrange(100),
                        rng.choice(["true", "false", "1", "0"])))
    write(work, "g.xml", schema_document("".join(parts)).replace('"orders.xsd"', '"v.xsd"')
          .encode())
    done = subprocess.run(["xmllint", "--noout", "--schema", "v.xsd", "g.xml"], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        failures.append("fixture g.xml")
    rows = []
    for order in ET.parse(os.path.join(work, "g.xml")).getroot().iter("order"):
        rows.append({"id": int(order.get("id")), "customer": order.findtext("customer"),
                     "amount": order.findtext("amount"), "qty": int(order.findtext("qty")),
                     "paid": order.findtext("paid") in ("true", "1")})
    longest = max(len(r["customer"].encode()) for r in rows)
    everything = NUMBER * 4 + 1 + 1

    # Quantities up to 98 under the parent 999; 99 is an orphan, aggregated as itself.
    hierarchy = ["/HIERARCHY", "Q", "PARENT", "999", "OFFSPRING", "LOW", "0", "HIGH", "49,",
                 "OFFSPRING", "LOW", "50", "HIGH", "98"]

    def levels(name, row, hierarchical):
        if name == "qty" and hierarchical and row["qty"] <= 98:
            return [row["qty"], 999]
        return [row[name]]

    def grouped(sets, hierarchical):
        """The lines: qty, paid, the ids' total and the largest amount as written; a dimension
        a set drops is null (blanks, a boolean's zero byte); paid, when no dimension, as the
        group's record holds it (every such group here is one order)."""
        groups = {}
        for r in rows:
            for dims in sets:
                combos = [()]
                for name in ("qty", "id", "paid"):
                    if name in dims:
                        combos = [c + ((name, v),) for c in combos
                                  for v in levels(name, r, hierarchical)]
                for combo in combos:
                    g = groups.setdefault((dims, combo), [0, None, r["paid"]])
                    g[0] += r["id"]
                    if g[1] is None or Decimal(r["amount"]) > Decimal(g[1]):
                        g[1] = r["amount"]
        lines = collections.Counter()
        named = {name for dims in sets for name in dims}
        for (dims, combo), (total, amount, own) in groups.items():
            values = dict(combo)
            qty = str(values["qty"]).encode().rjust(NUMBER) if "qty" in values else b" " * NUMBER
            paid = b"\x80" if (values.get("paid") if "paid" in named else own) else b"\x00"
            ident = str(values["id"] if "id" in values else total).encode().rjust(NUMBER)
            lines[qty + paid + ident + amount.encode().rjust(NUMBER)] += 1
        return lines

    spill = ["/MEMORY", "1", "MEGABYTES", "/WORKSPACE", "."]
    cases = [
        ("a rollup of quantities under a hierarchy and a boolean", [], "ROLLUP",
         "(qty HIERARCHY Q, paid)", [("qty", "paid"), ("qty",), ()], True),
        ("a cube of quantities under a hierarchy and a boolean", [], "CUBE",
         "(qty HIERARCHY Q, paid)", [("qty", "paid"), ("qty",), ("paid",), ()], True),
        ("a subcube of every order, spilled", spill, "SUBCUBE", "(qty, id)", [("qty", "id")],
         False),
    ]
    for case, more, kind, dimensions, sets, hierarchical in cases:
        want = grouped(sets, hierarchical)
        written = {}
        for form, extra, length in (("varying", [], 2 + everything + longest),
                                    ("fixed", FIXED_FORM, TEXT + everything)):
            name = "aggregations %s: %s" % (form, case)
            status, report = run(work, ["/INFILE", "g.xml", "XML", *more, *hierarchy,
                                        "/DIMENSIONSET", "S", kind, *dimensions.split(),
                                        "ORPHANVALUES", "Q", "INCLUDE", "NOWARN", "/GROUPBY",
                                        "S", "/SUMMARIZE", "TOTAL", "id,", "MAXIMUM", "amount",
                                        *extra, "/OUTFILE", "g.out", "OVERWRITE", "STREAM", "LF",
                                        "/REFORMAT", "qty,", "paid,", "id,", "amount"])
            path = os.path.join(work, "g.out")
            got = collections.Counter(open(path, "rb").read().split(b"\n")[:-1]) \
                if os.path.exists(path) else collections.Counter()
            reported = "Input record length:%s" % str(length).rjust(20)
            if status != 0 or got != want or reported not in report:
                failures.append(name)
                sys.stderr.write("failed: %s: status %d, %d lines against %d, %r unexpected, "
                                 "%r missing\n%s\n"
                                 % (name, status, sum(got.values()), sum(want.values()),
                                    list(got - want)[:2], list(want - got)[:2], report[-1500:]))
            figure = report.split("Workspace used (bytes):")[-1].split("\n")[0]
            written[form] = int("".join(c for c in figure if c.isdigit()) or -1)
        if more and not 0 < 3 * written["varying"] < 2 * written["fixed"]:
            failures.append("aggregations work space: " + case)
            sys.stderr.write("failed: aggregations work space: %s: %r\n" % (case, written))

    # A text as a dimension, or as a value folded, keeps the fixed form (in the varying form
    # its label, and a cube's hash table folding it, would have no place to read it at): the
    # lines a GROUP BY over xml.etree's values gives, qty and customer (a quantity as its
    # total where it is no dimension, the largest customer where it is folded; a dimension a
    # set drops is blanks), the text compared as its fixed place holds it.
    def text_lines(sets, folded):
        groups = {}
        for r in rows:
            for dims in sets:
                key = (dims, tuple(r[name] for name in dims))
                customer = cut_utf8(r["customer"]).ljust(TEXT)
                g = groups.setdefault(key, [0, customer])
                g[0] += r["qty"]
                g[1] = max(g[1], customer)
        lines = collections.Counter()
        for (dims, values), (total, largest) in groups.items():
            values = dict(zip(dims, values))
            qty = values["qty"] if "qty" in values else None if folded else total
            customer = largest if folded else (cut_utf8(values["customer"]).ljust(TEXT)
                                               if "customer" in values else b" " * TEXT)
            lines[(b" " * NUMBER if qty is None else str(qty).encode().rjust(NUMBER)) +
                  customer] += 1
        return lines

    for case, dimensions, summary, want in (
            ("a text as a dimension", "ROLLUP (customer)", ["TOTAL", "qty"],
             text_lines([("customer",), ()], False)),
            ("a text folded in a cube", "CUBE (qty, paid)", ["TOTAL", "id,", "MAXIMUM",
                                                              "customer"],
             text_lines([("qty", "paid"), ("qty",), ("paid",), ()], True))):
        name = "aggregations: " + case
        status, report = run(work, ["/INFILE", "g.xml", "XML", "/DIMENSIONSET", "S",
                                    *dimensions.split(), "/GROUPBY", "S", "/SUMMARIZE", *summary,
                                    "/OUTFILE", "g.out", "OVERWRITE", "STREAM", "LF",
                                    "/REFORMAT", "qty,", "customer"])
        path = os.path.join(work, "g.out")
        got = collections.Counter(open(path, "rb").read().split(b"\n")[:-1]) \
            if os.path.exists(path) else collections.Counter()
        reported = "Input record length:%s" % str(TEXT + everything).rjust(20)
        if status != 0 or got != want or reported not in report:
            failures.append(name)
            sys.stderr.write("failed: %s: status %d, %d lines against %d, %r unexpected, "
                             "%r missing\n%s\n"
                             % (name, status, sum(got.values()), sum(want.values()),
                                list(got - want)[:2], list(want - got)[:2], report[-1500:]))


def input_reformats(work):
    """The task's input reformat keeps texts of the offset table: each is laid out where the
    fixed form holds it (256 bytes, filled with its encoding's blanks), so the reshaped records
    are the fixed form's, read by keys, conditions and target reformats or written whole; the
    varying form reads only the values' bytes. Every case in both forms against xml.etree (the
    documents of table_texts and several_sources): the reported input record length tells the
    form, the varying records read under half the fixed ones' bytes. A nillable text is refused
    in both forms (2083); a name the sources' layouts place apart is kept from where each
    record's own source holds it, and read where the reshaped records hold it."""
    nil = "{http://www.w3.org/2001/XMLSchema-instance}nil"

    def texts(name, cut):
        rows = []
        for order in ET.parse(os.path.join(work, name)).getroot().iter("order"):
            note = order.find("note")
            row = {"id": int(order.get("id")), "qty": int(order.findtext("qty"))}
            for t in ("customer", "city", "note"):
                row[t] = cut(order.findtext(t) or "")
            row["nil"] = note is not None and note.get(nil) in ("true", "1")
            rows.append(row)
        return rows

    def value(row, name, blank=b" ", width=TEXT):
        if name in ("customer", "city", "note"):
            return (row[name] + blank * width)[:width]
        if name == "c":  # the derived character field: the customer in ISO-8859-1, ten bytes
            return row["customer"].decode().encode("latin-1").ljust(10)[:10]
        return str(row[name]).encode().rjust(NUMBER)

    def compare(row, name, op, constant):
        have, want = value(row, name), constant.encode().ljust(TEXT)
        return {"EQ": have == want, "LT": have < want, "GT": have > want}[op]

    # In the documents' order, and by id (keys end with the id).
    in_order = texts("t.xml", cut_utf8)
    utf8 = sorted(in_order, key=lambda r: r["id"])
    wide = sorted(texts("t16.xml", lambda t: cut_utf16(t, "le")), key=lambda r: r["id"])
    apart = texts("m1.xml", str.encode) + texts("m3.xml", str.encode)
    alike = texts("m1.xml", str.encode) + texts("m2.xml", str.encode)
    for r in apart + alike:
        r["amount"] = None
    # t.xml's orders by id, every other one in each of two documents: inputs of a merge by id.
    data = open(os.path.join(work, "t.xml"), encoding="utf-8").read()
    orders_by_id = sorted((line for line in data.split("\n") if line.startswith("<order ")),
                          key=lambda line: int(line.split('"')[1]))
    for name, part in (("ts1.xml", orders_by_id[0::2]), ("ts2.xml", orders_by_id[1::2])):
        write(work, name, (data[:data.index("<order ")] + "\n".join(part) + "\n</orders>\n")
              .encode())
    read = {"t": ["/INFILE", "t.xml", "XML"], "t16": ["/INFILE", "t16.xml", "XML"],
            "ts": ["/INFILE", "ts1.xml", "XML", "/INFILE", "ts2.xml", "XML"],
            "apart": ["/INFILE", "m1.xml", "XML", "/INFILE", "m3.xml", "XML"],
            "alike": ["/INFILE", "m1.xml", "XML", "/INFILE", "m2.xml", "XML"]}
    # The fixed form's records: three texts and two numbers and a nillable text's indicator; m1's
    # a text, four numbers, an indicator and a boolean; m3's two texts, three numbers, an indicator.
    fixed_length = {"t": 3 * TEXT + 2 * NUMBER + 1, "t16": 3 * TEXT + 2 * NUMBER + 1,
                    "ts": 3 * TEXT + 2 * NUMBER + 1,
                    "apart": 2 * TEXT + 4 * NUMBER + 1, "alike": TEXT + 4 * NUMBER + 2}
    stream = ["STREAM", "LF"]
    # (case, source, status, task, target, records, names, separator, end)
    cases = [
        ("keys on a kept text, the kept texts into a file of lines", "t", 1,
         ["/KEYS", "customer,", "id", "/REFORMAT", "id,", "customer,", "city"],
         [*stream, "/REFORMAT", "id,", "customer,", "city"],
         sorted(utf8, key=lambda r: value(r, "customer")), ["id", "customer", "city"], b"",
         b"\n"),
        ("a condition on kept texts, the records written whole", "t", 1,
         ["/COPY", "/REFORMAT", "city,", "qty,", "customer", "/CONDITION", "some", "(customer",
          "GT", "'M'", "AND", "city", "LT", "'L')", "OR", "customer", "EQ", "''"],
         [*stream, "/INCLUDE", "some"],
         [r for r in in_order if (compare(r, "customer", "GT", "M") and
                                  compare(r, "city", "LT", "L")) or
          compare(r, "customer", "EQ", "")],
         ["city", "qty", "customer"], b"", b"\n"),
        ("keys on two kept texts through sortwork, whole into a fixed target", "t", 1,
         ["/KEYS", "city", "DESCENDING,", "customer,", "id", "/MEMORY", "300", "KILOBYTES",
          "/WORKSPACE", ".", "/REFORMAT", "customer,", "city,", "id"],
         [str(2 * TEXT + NUMBER), "FIXED"],
         sorted(sorted(utf8, key=lambda r: value(r, "customer")),
                key=lambda r: value(r, "city"), reverse=True), ["customer", "city", "id"], b"",
         b""),
        ("a derived field of a text kept, into a delimited file", "t", 1,
         ["/DERIVEDFIELD", "c", "customer", "10", "CHARACTER", "/KEYS", "c,", "id", "/REFORMAT",
          "id,", "c,", "qty"],
         [*stream, "','", "/REFORMAT", "c,", "id,", "qty"],
         sorted(utf8, key=lambda r: value(r, "c")), ["c", "id", "qty"], b",", b"\n"),
        ("a merge by id, the kept texts written whole", "ts", 1,
         ["/MERGE", "/KEYS", "id", "/REFORMAT", "customer,", "id,", "city"], stream, utf8,
         ["customer", "id", "city"], b"", b"\n"),
        # UTF-16 texts collate by code point.
        ("UTF-16 texts kept, keys on one descending", "t16", 1,
         ["/KEYS", "customer", "DESCENDING,", "id", "/REFORMAT", "id,", "customer,", "city"],
         [str(NUMBER + 2 * TEXT), "FIXED"],
         sorted(wide, key=lambda r: r["customer"].decode("utf-16-le").ljust(TEXT // 2),
                reverse=True), ["id", "customer", "city"], b"", b""),
        ("layouts apart, a text one layout lacks, sorted by a kept text", "apart", 0,
         ["/KEYS", "customer,", "id", "/REFORMAT", "id,", "customer,", "note,", "qty"],
         [*stream, "';'", "/REFORMAT", "note,", "customer,", "id,", "qty"],
         sorted(apart, key=lambda r: (value(r, "customer"), r["id"])),
         ["note", "customer", "id", "qty"], b";", b"\n"),
        ("one layout, copied whole", "alike", 0,
         ["/COPY", "/REFORMAT", "qty,", "customer,", "id"], stream, alike,
         ["qty", "customer", "id"], b"", b"\n"),
    ]
    for case, source, status_wanted, task, target, selected, names, separator, end in cases:
        blank = " ".encode("utf-16-le") if source == "t16" else b" "
        want = b"".join(separator.join(value(r, n, blank) for n in names) + end
                        for r in selected)
        read_bytes = {}
        for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
            name = "input reformats %s: %s" % (form, case)
            status, report = run(work, [*read[source], *task, *extra, "/OUTFILE", "r.out",
                                        "OVERWRITE", *target])
            path = os.path.join(work, "r.out")
            got = open(path, "rb").read() if os.path.exists(path) else b""
            length = report.split("Input record length:")[-1].split()[0]
            fixed_reported = length == str(fixed_length[source])
            figure = report.split("Data read (bytes):")[-1].split("\n")[0]
            read_bytes[form] = int("".join(c for c in figure if c.isdigit()) or -1)
            if status != status_wanted or got != want or fixed_reported != (form == "fixed"):
                failures.append(name)
                tell_difference(name, status, got, want, report,
                                ", input record length %s" % length)
        if not 0 <= 2 * read_bytes["varying"] < read_bytes["fixed"]:
            failures.append("input reformats, data read: " + case)
            sys.stderr.write("failed: input reformats, data read: %s: %r\n" % (case, read_bytes))
    # A nillable text is refused in both forms, before a record is read.
    for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
        status, report = run(work, [*read["t"], "/KEYS", "id", "/REFORMAT", "id,", "note", *extra,
                                    "/OUTFILE", "r.out", "OVERWRITE", *stream])
        if status != 2 or "(IRNULLVU)" not in report:
            failures.append("input reformats %s: a nillable text refused" % form)
            sys.stderr.write("failed: input reformats %s: a nillable text: status %d\n%s\n"
                             % (form, status, report[-1500:]))


def joins(work):
    """A join of two XML sources whose keys and target items name numbers and texts of the offset
    table reads both sides' records in the varying form: keys on a number and on a text (empty,
    absent, blank-ended, with a tab, cut at 256 bytes), items of a nillable text, paired only and
    with both sides' unpaired records, through the merge and the hash join and over sides read as
    sorted (copied by their runs), in UTF-8 and in UTF-16LE; the output equals the fixed form's
    byte for byte and, as a set of records, the pairs python3 forms from the values as the fixed
    form places them: a null text and the missing side's texts are blanks of the document's
    encoding. The reported input record lengths tell the form."""
    write(work, "j.xsd", TABLE_XSD.encode())
    rng = random.Random(4907)

    def side(count, first):
        parts, rows = [], []
        for i in range(count):
            customer = rng.choice([None, "", "a", "a ", "b\tc", "D\u00fc", "e" * 300, "F & G",
                                    "k%d" % rng.randrange(60), "k%d " % rng.randrange(60)])
            note = rng.choice([None, "nil", "", "n%d" % rng.randrange(5)])
            city = rng.choice([None, "Oslo", "K\u00f6ln", "c" * 255])
            qty = rng.randrange(40)
            parts.append('<order id="%d">%s%s%s<qty>%d</qty></order>\n' % (
                first + i, "" if customer is None else
                "<customer>%s</customer>" % customer.replace("&", "&amp;"),
                "" if note is None else '<note xsi:nil="true"/>' if note == "nil" else
                "<note>%s</note>" % note, "" if city is None else "<city>%s</city>" % city, qty))
            rows.append({"id": first + i, "qty": qty, "customer": customer or "",
                         "note": None if note == "nil" else note or "", "city": city or ""})
        # Also in the order of the quantity, for sides read as sorted.
        ordered = [p for _, p in sorted(zip((r["qty"] for r in rows), parts), key=lambda q: q[0])]
        return [schema_document("".join(each)).replace('"orders.xsd"', '"j.xsd"')
                for each in (parts, ordered)], rows

    left_documents, left = side(800, 0)
    right_documents, right = side(150, 100000)
    width = 2 * NUMBER + 3 * TEXT
    items = ["LEFTSIDE:id,", "LEFTSIDE:customer,", "LEFTSIDE:note,", "RIGHTSIDE:city,",
             "RIGHTSIDE:id"]
    for encoding in ("utf-16-le", "utf-8"):
        def text(value):
            if encoding == "utf-8":
                return cut_utf8(value or "").ljust(TEXT)
            return cut_utf16(value or "", "le") + " ".encode(encoding) * (
                (TEXT - len(cut_utf16(value or "", "le"))) // 2)

        def number(value):
            return str(value).encode().rjust(NUMBER)

        for name, document in (("jl.xml", left_documents[0]), ("jr.xml", right_documents[0]),
                               ("jls.xml", left_documents[1]), ("jrs.xml", right_documents[1])):
            if encoding == "utf-8":
                write(work, name, document.encode())
            else:
                write(work, name, b"\xff\xfe" + document.replace(
                    'encoding="UTF-8"', 'encoding="UTF-16"').encode(encoding))
        for key in ("qty", "customer"):
            groups = collections.defaultdict(lambda: ([], []))
            for at, rows in ((0, left), (1, right)):
                for r in rows:
                    groups[r[key] if key == "qty" else text(r[key])][at].append(r)
            for unpaired in (False, True):
                want = []
                for lefts, rights in groups.values():
                    want += [number(a["id"]) + text(a["customer"]) + text(a["note"]) +
                             text(b["city"]) + number(b["id"]) for a in lefts for b in rights]
                    if unpaired and not rights:
                        want += [number(a["id"]) + text(a["customer"]) + text(a["note"]) +
                                 text(None) + b" " * NUMBER for a in lefts]
                    if unpaired and not lefts:
                        want += [b" " * NUMBER + text(None) * 2 + text(b["city"]) +
                                 number(b["id"]) for b in rights]
                # The merge join over sorted sides, the hash join, and (by the quantity) sides
                # read as sorted, whose runs copy their records.
                ways = [("", {}, ""), (", hash join", {"TLV_SMALL_JOIN_SIDE": "2"}, "")]
                if key == "qty":
                    ways.append((", sides read as sorted", {}, "s"))
                for way, setting, order in ways:
                    written = {}
                    for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
                        case = "joins: %s, by %s%s%s, %s" % (
                            encoding, key, ", unpaired" if unpaired else "", way, form)
                        keys = ["SORTED", key] if order else [key]
                        status, report = run(work, [
                            "/INFILE", "jl%s.xml" % order, "XML", "/JOINKEYS", *keys, "/INFILE",
                            "jr%s.xml" % order, "XML", "/JOINKEYS", *keys,
                            *(["/JOIN", "UNPAIRED"] if unpaired else []),
                            *extra, "/OUTFILE", "j.out", "OVERWRITE", str(width), "FIXED",
                            "/REFORMAT", *items], setting)
                        got = open(os.path.join(work, "j.out"), "rb").read()
                        written[form] = got
                        lines = sorted(got[i:i + width] for i in range(0, len(got), width))
                        length = report.split("Left input record length:")[-1].split()[0]
                        fixed_form = length == str(3 * TEXT + 2 * NUMBER + 1)
                        # A side that cut values warns, and the join ends with status 1, as a
                        # run of that document alone does.
                        cut = "were truncated while extracting a record" in report
                        if status != (1 if cut else 0) or lines != sorted(want) or \
                                fixed_form != (form == "fixed"):
                            failures.append(case)
                            tell_difference(case, status, b"".join(lines), b"".join(sorted(want)),
                                            report)
                    if written["varying"] != written["fixed"]:
                        failures.append("joins: the forms differ: %s, by %s%s%s" % (
                            encoding, key, ", unpaired" if unpaired else "", way))


def joins_beside_header_sources(work):
    """A join of an XML source with a delimited source whose header names its fields, the XML
    side left or right, both holding the names "customer" and "id": each side's key and items
    read the name as its own source places it, an unqualified name only one source holds goes
    to its side; paired and unpaired, merge and hash join, in both forms. The output equals
    the fixed form's byte for byte and, as a set of lines, the pairs python3 forms (an XML text
    of 256 bytes, a missing side's XML text blank, its delimited field empty)."""
    rng = random.Random(4911)
    body = []
    xml_rows = []
    for i in range(700):
        customer = rng.choice(["k%d" % rng.randrange(90), "x%d" % i, "F & G", "D\u00fc"])
        body.append('<order id="o%d"><customer>%s</customer></order>\n'
                    % (i, customer.replace("&", "&amp;")))
        xml_rows.append(("o%d" % i, customer))
    write(work, "hx.xml", schema_document("".join(body)).encode())
    csv_rows = [(rng.choice(["k%d" % rng.randrange(120), "F & G", "D\u00fc", "y%d" % i]),
                 "".join(rng.choice("abcXYZ") for _ in range(rng.randrange(1, 9))), "r%d" % i)
                for i in range(250)]
    write(work, "hc.csv", ("customer,city,id\n" + "".join(
        ",".join(r) + "\n" for r in csv_rows)).encode())
    header = ["/HEADER", "h", "1", "RECORDS", "NAMESRECORD", "1", "LAYOUT", "names"]
    xml_side = ["/INFILE", "hx.xml", "XML", "/JOINKEYS", "customer"]
    csv_side = ["/INFILE", "hc.csv", "STREAM", "LF", "FIELDSEPARATOR", "','", "HEADER", "h",
                "LAYOUT", "names", "/JOINKEYS", "customer"]

    def text(value):
        return cut_utf8(value).ljust(TEXT)

    def joined(task, items, setting=None):
        """The run's status and report and the lines it wrote into a ','-delimited target."""
        path = os.path.join(work, "hj.out")
        if os.path.exists(path):
            os.remove(path)
        status, report = run(work, [*task, "/OUTFILE", "hj.out", "OVERWRITE", "STREAM", "LF",
                                    "','", "/REFORMAT", *items], setting)
        return status, report, open(path, "rb").read() if os.path.exists(path) else b""

    groups = collections.defaultdict(lambda: ([], []))
    for r in xml_rows:
        groups[r[1]][0].append(r)
    for r in csv_rows:
        groups[r[0]][1].append(r)
    for xml_left in (True, False):
        x, c = ("LEFTSIDE:", "RIGHTSIDE:") if xml_left else ("RIGHTSIDE:", "LEFTSIDE:")
        items = [x + "id,", "city,", c + "id,", c + "customer,", x + "customer"]
        sides = header + (xml_side + csv_side if xml_left else csv_side + xml_side)
        for unpaired in (False, True):
            want = []
            for xs, cs in groups.values():
                want += [b",".join((text(a[0]), b[1].encode(), b[2].encode(), b[0].encode(),
                                    text(a[1]))) for a in xs for b in cs]
                if unpaired and not cs:
                    want += [b",".join((text(a[0]), b"", b"", b"", text(a[1]))) for a in xs]
                if unpaired and not xs:
                    want += [b",".join((text(""), b[1].encode(), b[2].encode(), b[0].encode(),
                                        text(""))) for b in cs]
            for way, setting in (("", {}), (", hash join", {"TLV_SMALL_JOIN_SIDE": "2"})):
                written = {}
                for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
                    case = "joins beside a header: XML %s%s%s, %s" % (
                        "left" if xml_left else "right", ", unpaired" if unpaired else "", way,
                        form)
                    status, report, got = joined(
                        [*sides, *(["/JOIN", "UNPAIRED"] if unpaired else []), *extra], items,
                        setting)
                    written[form] = got
                    lines = sorted(got.split(b"\n")[:-1])
                    side = "Left" if xml_left else "Right"
                    length = report.split(side + " input record length:")[-1].split()[0]
                    fixed_form = length == str(2 * TEXT + NUMBER)
                    if status != 0 or lines != sorted(want) or \
                            fixed_form != (form == "fixed"):
                        failures.append(case)
                        tell_difference(case, status, b"\n".join(lines),
                                        b"\n".join(sorted(want)), report)
                if written["varying"] != written["fixed"]:
                    failures.append("joins beside a header: the forms differ: XML %s%s%s" % (
                        "left" if xml_left else "right", ", unpaired" if unpaired else "", way))

    # A side of two XML documents beside the header's source: a missing side's texts are
    # blank in both forms, as where a single document makes the side.
    second = [("p%d" % i, rng.choice(["k%d" % rng.randrange(90), "z%d" % i])) for i in range(300)]
    write(work, "hx2.xml", schema_document("".join(
        '<order id="%s"><customer>%s</customer></order>\n' % r for r in second)).encode())
    pairs = collections.defaultdict(lambda: ([], []))
    for r in xml_rows + second:
        pairs[r[1]][0].append(r)
    for r in csv_rows:
        pairs[r[0]][1].append(r)
    want = []
    for xs, cs in pairs.values():
        want += [b",".join((text(a[0]), text(a[1]), b[1].encode())) for a in xs for b in cs]
        want += [b",".join((text(a[0]), text(a[1]), b"")) for a in xs if not cs]
        want += [b",".join((text(""), text(""), b[1].encode())) for b in cs if not xs]
    written = {}
    for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
        case = "joins beside a header: a side of two XML documents, %s" % form
        status, report, got = joined(
            ["/INFILE", "hx.xml", "XML", "/INFILE", "hx2.xml", "XML", "/JOINKEYS", "customer",
             *header, *csv_side, "/JOIN", "UNPAIRED", *extra],
            ["LEFTSIDE:id,", "LEFTSIDE:customer,", "city"])
        written[form] = got
        if status != 0 or sorted(got.split(b"\n")[:-1]) != sorted(want):
            failures.append(case)
            tell_difference(case, status, b"\n".join(sorted(got.split(b"\n")[:-1])),
                            b"\n".join(sorted(want)), report)
    if written["varying"] != written["fixed"]:
        failures.append("joins beside a header: the forms differ: a side of two XML documents")

    # One side of both sources, the XML source first or second, joined with a third source
    # whose header names "customer" and "n": each record's key and item read as its own
    # source places the name (a missing side's item, of no one length on that side, empty).
    numbers = [(rng.choice(["k%d" % rng.randrange(120), "F & G", "x%d" % rng.randrange(700)]),
                str(i)) for i in range(150)]
    write(work, "hn.csv", ("customer,n\n" + "".join(",".join(r) + "\n" for r in numbers))
          .encode())
    third = ["/HEADER", "g", "1", "RECORDS", "NAMESRECORD", "1", "LAYOUT", "numbers",
             "/INFILE", "hn.csv", "STREAM", "LF", "FIELDSEPARATOR", "','", "HEADER", "g",
             "LAYOUT", "numbers", "/JOINKEYS", "customer"]
    by_customer = collections.defaultdict(lambda: ([], []))
    for r in xml_rows:
        by_customer[r[1]][0].append(text(r[1]))
    for r in csv_rows:
        by_customer[r[0]][0].append(r[0].encode())
    for r in numbers:
        by_customer[r[0]][1].append(r[1].encode())
    for xml_first in (True, False):
        both = header + (xml_side[:3] + csv_side if xml_first else csv_side[:-2] + xml_side)
        for unpaired in (False, True):
            want = []
            for lefts, ns in by_customer.values():
                want += [a + b"," + n for a in lefts for n in ns]
                if unpaired and not ns:
                    want += [a + b"," for a in lefts]
                if unpaired and not lefts:
                    want += [b"," + n for n in ns]
            written = {}
            for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
                case = "joins beside a header: a side of both, XML %s%s, %s" % (
                    "first" if xml_first else "second", ", unpaired" if unpaired else "", form)
                status, report, got = joined(
                    [*both, *third, *(["/JOIN", "UNPAIRED"] if unpaired else []), *extra],
                    ["LEFTSIDE:customer,", "n"])
                written[form] = got
                lines = sorted(got.split(b"\n")[:-1])
                if status != 0 or lines != sorted(want):
                    failures.append(case)
                    tell_difference(case, status, b"\n".join(lines), b"\n".join(sorted(want)),
                                    report)
            if written["varying"] != written["fixed"]:
                failures.append("joins beside a header: the forms differ: a side of both, XML %s%s"
                                % ("first" if xml_first else "second",
                                   ", unpaired" if unpaired else ""))


WIDE_ORDERS_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="orders"><xs:complexType><xs:sequence>
<xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
<xs:element name="customer" type="xs:string"/>
<xs:element name="city" type="xs:string"/>
</xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element>
</xs:schema>
"""


def conditions_beside_header_sources_of_wide_characters(work):
    """A condition over "customer", a text of 128 characters at a fixed place of a UTF-16
    document's records (filled with the encoding's blanks) and a delimited field of a UTF-16 file
    beside it whose header names it, selects each source's records as their text stands, the
    fill not part of it: customer = "k1" takes the XML records of "k1" too (it took only the
    header's), and NE, LT, GE and a constant that is another value's start ("k") or longer
    ("k10") hold as python3 compares the texts, both filled with blanks (code points, in UTF-16
    their order, "\u00e9" above the letters); little- and big-endian, the XML source first and
    second, in both forms of its records, and in UTF-8 alike; a constant beyond ASCII ("\u00e9")
    matches the texts holding it in UTF-16 too. Under TLV_UNICODE_COLLATION=1 the UTF-16 values
    and the constant are collated as filled to one length: the same selections for =, NE and a
    value's start, LT, GE and GT in the collator's order."""
    rng = random.Random(4913)
    write(work, "hw.xsd", WIDE_ORDERS_XSD.encode())
    values = ["k1", "k10", "k", "k2", "K1", "\u00e9", "k1x", "a", "k0", "k1"]
    xml_rows = [(rng.choice(values), "x%d" % i) for i in range(60)]
    csv_rows = [(rng.choice(values) + rng.choice(["", "", " ", "  "]), "h%d" % i)
                for i in range(60)]
    filled = lambda v: v.ljust(140)
    conditions = (
        ('customer = "k1"', lambda v: filled(v) == filled("k1")),
        ('customer NE "k1"', lambda v: filled(v) != filled("k1")),
        ('customer < "k1"', lambda v: filled(v) < filled("k1")),
        ('customer >= "k10"', lambda v: filled(v) >= filled("k10")),
        ('customer = "k"', lambda v: filled(v) == filled("k")),
        ('customer = "\u00e9"', lambda v: filled(v) == filled("\u00e9")),
    )
    # Under TLV_UNICODE_COLLATION=1 (where the collator's driver is built) the same selections
    # in UTF-16, the value and the constant filled with blanks to one length and collated whole:
    # in the order en_US.utf8's strxfrm gives them (the collator and the locale agree on these
    # letters and the blanks last), "\u00e9" and "K1" placed among the letters.
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    weight = lambda v: locale.strxfrm(filled(v))
    collated = (
        ('customer = "k1"', lambda v: filled(v) == filled("k1")),
        ('customer NE "k1"', lambda v: filled(v) != filled("k1")),
        ('customer < "k1"', lambda v: weight(v) < weight("k1")),
        ('customer >= "k10"', lambda v: weight(v) >= weight("k10")),
        ('customer = "k"', lambda v: filled(v) == filled("k")),
        ('customer > "K1"', lambda v: weight(v) > weight("K1")),
        ('customer < "\u00e9"', lambda v: weight(v) < weight("\u00e9")),
    )
    driver = os.path.join(os.path.dirname(TALVANE), "..", "..", "drivers", "libROZOVAzadov.so")
    for encoding, codec, bom in (("UTF-16LE", "utf-16-le", b"\xff\xfe"),
                                 ("UTF-16BE", "utf-16-be", b"\xfe\xff"), ("UTF-8", "utf-8", b"")):
        declared = "UTF-16" if bom else "UTF-8"
        write(work, "hw.xml", bom + (
            '<?xml version="1.0" encoding="%s"?>\n<orders xmlns:xsi='
            '"http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation='
            '"hw.xsd">\n%s</orders>\n' % (declared, "".join(
                "<order><customer>%s</customer><city>%s</city></order>\n" % r
                for r in xml_rows))).encode(codec))
        write(work, "hw.csv", ("customer,city\n" + "".join(
            "%s,%s\n" % r for r in csv_rows)).encode(codec))
        xml = ["/INFILE", "hw.xml", "XML"]
        csv = ["/INFILE", "hw.csv", "STREAM", "LF", "FIELDSEPARATOR", "','", "HEADER", "h",
               "ENCODING", encoding, "LAYOUT", "names"]
        cases = [("", condition, holds, {}) for condition, holds in conditions]
        if bom and os.path.exists(driver):
            cases += [(", collated", condition, holds, {"TLV_UNICODE_COLLATION": "1"})
                      for condition, holds in collated]
        for (way, condition, holds, setting), xml_first, (form, extra) in itertools.product(
                cases, (True, False), (("varying", []), ("fixed", FIXED_FORM))):
            rows = xml_rows + csv_rows if xml_first else csv_rows + xml_rows
            want = [city for customer, city in rows if holds(customer)]
            case = "condition beside a header in %s%s: %s, XML %s, %s" % (
                encoding, way, condition, "first" if xml_first else "second", form)
            path = os.path.join(work, "hw.out")
            if os.path.exists(path):
                os.remove(path)
            status, report = run(work, [
                "/COPY", "/HEADER", "h", "1", "RECORDS", "NAMESRECORD", "1", "LAYOUT", "names",
                *(xml + csv if xml_first else csv + xml), *extra, "/CONDITION", "c", condition,
                "/INCLUDE", "c", "/OUTFILE", "hw.out", "OVERWRITE", "STREAM", "LF",
                "ENCODING", encoding, "/REFORMAT", "city"], setting)
            got = open(path, "rb").read().decode(codec) if os.path.exists(path) else ""
            # The XML record's city is written as its place holds it, filled with blanks.
            got = [line.rstrip(" ") for line in got.split("\n")[:-1]]
            if status != 0 or got != want:
                failures.append(case)
                sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                                 % (case, status, got[:8], want[:8], report[-1500:]))


def lone_documents_into_targets_and_constants(work):
    """A lone XML document, UTF-16 of either byte order or UTF-8, its cities written by a
    reformat into a file of lines in UTF-16LE, UTF-16BE or UTF-8: each city converted once from
    the document's encoding (a UTF-16 city into a UTF-16LE target is not taken for one-byte text
    and widened again, nor written into a UTF-8 target as its UTF-16 bytes), as python3's codecs
    give xml.etree's value, filled with blanks; the same for a join of the document with itself
    into a UTF-8 target, merge and hash join. Then a condition comparing a text of the document
    with a constant beyond ASCII ("\u00e9", "K\u00f6ln") under LC_ALL C and C.UTF-8 alike: the
    constant is compared as the task wrote it, as python3 compares the texts filled with blanks
    (UTF-8 bytes, UTF-16 code points). Both forms of the records."""
    write(work, "lw.xsd", WIDE_ORDERS_XSD.encode())
    rows = [("\u00e9", "x 2"), ("k1", "K\u00f6ln"), ("\u00e9a", ""), ("e", "\u00e9"),
            ("K\u00f6ln", "Oslo"), ("", "\u00fc" * 20)]
    body = ('<orders xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xsi:noNamespaceSchemaLocation="lw.xsd">\n%s</orders>\n' % "".join(
                "<order><customer>%s</customer><city>%s</city></order>\n" % r for r in rows))
    forms = (("varying", []), ("fixed", FIXED_FORM))
    documents = (("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"), ("utf-8", b""))
    path = os.path.join(work, "lw.out")

    def written(arguments, codec, environment=None):
        """The run's status and report and the lines of its target decoded (None when they are
        no text of the codec), each without the blanks it is filled with."""
        if os.path.exists(path):
            os.remove(path)
        status, report = run(work, arguments, environment)
        data = open(path, "rb").read() if os.path.exists(path) else b""
        try:
            lines = [line.rstrip(" ") for line in codecs.decode(data, codec).split("\n")[:-1]]
        except UnicodeDecodeError:
            lines = None
        return status, report, data, lines

    def document(codec, bom):
        write(work, "lw.xml", bom + ('<?xml version="1.0" encoding="%s"?>\n%s' % (
            "UTF-16" if bom else "UTF-8", body)).encode(codec))
        return [(order.findtext("customer") or "", order.findtext("city") or "") for order in
                ET.parse(os.path.join(work, "lw.xml")).getroot().iter("order")]

    for (codec, bom), (target, target_codec) in itertools.product(
            documents, (("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"),
                        ("UTF-8", "utf-8"))):
        want = [city for customer, city in document(codec, bom)]
        for form, extra in forms:
            case = "lone %s document into a %s target, %s" % (codec, target, form)
            status, report, data, got = written(
                ["/COPY", "/INFILE", "lw.xml", "XML", *extra, "/OUTFILE", "lw.out", "OVERWRITE",
                 "STREAM", "LF", "ENCODING", target, "/REFORMAT", "city"], target_codec)
            if status != 0 or got != want:
                failures.append(case)
                sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                                 % (case, status, data[:48], want, report[-1500:]))

    # The document joined with itself on the customer: each pair's city and customer.
    for (codec, bom), (way, setting), (form, extra) in itertools.product(
            documents, (("", {}), (", hash join", {"TLV_SMALL_JOIN_SIDE": "2"})), forms):
        read = document(codec, bom)
        want = sorted("%s,%s" % (a[1], b[0]) for a in read for b in read if a[0] == b[0])
        case = "lone %s document joined with itself into a UTF-8 target%s, %s" % (codec, way,
                                                                                 form)
        status, report, data, got = written(
            ["/INFILE", "lw.xml", "XML", "/JOINKEYS", "customer", "/INFILE", "lw.xml", "XML",
             "/JOINKEYS", "customer", *extra, "/OUTFILE", "lw.out", "OVERWRITE", "STREAM", "LF",
             "','", "ENCODING", "UTF-8", "/REFORMAT", "LEFTSIDE:city,", "RIGHTSIDE:customer"],
            "utf-8", setting)
        got = sorted(",".join(v.rstrip(" ") for v in line.split(",")) for line in got or [])
        if status != 0 or got != want:
            failures.append(case)
            sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                             % (case, status, data[:48], want, report[-1500:]))

    conditions = (
        ('customer = "\u00e9"', lambda c, t, f: f(c) == f("\u00e9")),
        ('customer NE "\u00e9"', lambda c, t, f: f(c) != f("\u00e9")),
        ('customer > "\u00e9"', lambda c, t, f: f(c) > f("\u00e9")),
        ('city = "K\u00f6ln" OR city = "\u00e9"',
         lambda c, t, f: f(t) in (f("K\u00f6ln"), f("\u00e9"))),
    )
    for (codec, bom), (condition, holds), locale_name, (form, extra) in itertools.product(
            documents, conditions, ("C", "C.UTF-8"), forms):
        read = document(codec, bom)
        # UTF-8 text orders as its bytes, UTF-16 text (of these letters) as its code points.
        filled = ((lambda v: v.encode().ljust(TEXT)) if codec == "utf-8"
                  else (lambda v: v.ljust(TEXT // 2)))
        case = "%s document: %s under %s, %s" % (codec, condition, locale_name, form)
        want = [t for c, t in read if holds(c, t, filled)]
        # The cities of a UTF-8 document into a target naming no encoding, a UTF-16 one's into
        # a UTF-8 target.
        status, report, data, got = written(
            ["/COPY", "/INFILE", "lw.xml", "XML", *extra, "/CONDITION", "c", condition,
             "/INCLUDE", "c", "/OUTFILE", "lw.out", "OVERWRITE", "STREAM", "LF",
             *(["ENCODING", "UTF-8"] if bom else []), "/REFORMAT", "city"], "utf-8",
            {"LC_ALL": locale_name})
        if status != 0 or got != want:
            failures.append(case)
            sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                             % (case, status, got, want, report[-1500:]))


def documents_of_differing_encodings(work):
    """Two documents a task reads together whose encodings differ (UTF-16 of either byte order by
    their byte-order marks, both declaring "UTF-16"; UTF-8 beside UTF-16) are refused before the
    run with 2546 naming both (the task's records hold one encoding: the second document's
    records were read in the first one's and came out garbled), on one side of a join and on
    its two sides; two documents of one encoding are copied, sorted and merged together, their
    cities as xml.etree reads them."""
    write(work, "lw.xsd", WIDE_ORDERS_XSD.encode())
    forms = {"le": ("utf-16-le", b"\xff\xfe", "UTF-16"), "be": ("utf-16-be", b"\xfe\xff", "UTF-16"),
             "u8": ("utf-8", b"", "UTF-8")}
    names = {"le": "UTF-16LE", "be": "UTF-16BE", "u8": "UTF-8"}
    documents = (("x1.xml", [("k2", "Oslo"), ("k5", "K\u00f6ln")]),
                 ("x2.xml", [("k1", "Bern"), ("k3", "\u00c9vian")]))

    def document(name, rows, form):
        codec, bom, declared = forms[form]
        write(work, name, bom + ('<?xml version="1.0" encoding="%s"?>\n<orders xmlns:xsi='
                                 '"http://www.w3.org/2001/XMLSchema-instance" '
                                 'xsi:noNamespaceSchemaLocation="lw.xsd">\n%s</orders>\n' % (
                                     declared, "".join(
                                         "<order><customer>%s</customer><city>%s</city></order>\n"
                                         % r for r in rows))).encode(codec))
        return [(o.findtext("customer"), o.findtext("city"))
                for o in ET.parse(os.path.join(work, name)).getroot().iter("order")]

    path = os.path.join(work, "de.out")
    for (first, second), (way, task) in itertools.product(
            (("le", "be"), ("be", "le"), ("u8", "le"), ("le", "le"), ("be", "be")),
            (("copied", ["/COPY"]), ("sorted", ["/KEYS", "customer"]),
             ("merged", ["/MERGE", "/KEYS", "customer"]))):
        case = "documents in %s and %s %s" % (names[first], names[second], way)
        rows = document("x1.xml", documents[0][1], first) + \
            document("x2.xml", documents[1][1], second)
        if os.path.exists(path):
            os.remove(path)
        status, report = run(work, ["/INFILE", "x1.xml", "XML", "/INFILE", "x2.xml", "XML", *task,
                                    "/OUTFILE", "de.out", "OVERWRITE", "STREAM", "LF",
                                    "ENCODING", "UTF-8", "/REFORMAT", "city"])
        if first != second:
            message = ('(CESD) the %s character encoding for the source "x1.xml" is different '
                       'from the %s character encoding of another source "x2.xml"' % (
                           names[first], names[second]))
            if status == 0 or message not in report:
                failures.append(case)
                sys.stderr.write("failed: %s: status %d, not refused\n%s\n"
                                 % (case, status, report[-1500:]))
            continue
        want = [c for _, c in (rows if way == "copied" else sorted(rows))]
        got = open(path, "rb").read().decode("utf-8", "replace") if os.path.exists(path) else ""
        got = [line.rstrip(" ") for line in got.split("\n")[:-1]]
        if status != 0 or got != want:
            failures.append(case)
            sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                             % (case, status, got, want, report[-1500:]))
    # So too on a join's side (its sides' documents are read by runs of their own, each side's
    # in its own encoding).
    document("x1.xml", documents[0][1], "le")
    document("x2.xml", documents[1][1], "be")
    document("x3.xml", documents[1][1], "u8")
    case = "a join side of documents in UTF-16LE and UTF-16BE"
    status, report = run(work, ["/INFILE", "x1.xml", "XML", "/INFILE", "x2.xml", "XML",
                                "/JOINKEYS", "customer", "/INFILE", "x3.xml", "XML", "/JOINKEYS",
                                "customer", "/JOIN", "UNPAIRED", "/OUTFILE", "de.out", "OVERWRITE",
                                "STREAM", "LF", "ENCODING", "UTF-8", "/REFORMAT", "LEFTSIDE:city,",
                                "RIGHTSIDE:city"])
    refused = '(CESD) the UTF-16LE character encoding for the source "x1.xml"'
    if status == 0 or refused not in report:
        failures.append(case)
        sys.stderr.write("failed: %s: status %d, not refused\n%s\n"
                         % (case, status, report[-1500:]))
    # And across a join's sides, by each way the join runs: the sides read one set of fields,
    # of the first document's encoding (the other side's keys paired nothing, its texts went
    # out unconverted and a missing side's texts were filled with the other encoding's blanks).
    for (left, right), (way, setting) in itertools.product(
            (("le", "u8"), ("u8", "le"), ("le", "be")),
            (("", {}), (", hash join", {"TLV_SMALL_JOIN_SIDE": "2"}))):
        case = "a join of documents in %s and %s%s" % (names[left], names[right], way)
        document("x1.xml", documents[0][1], left)
        document("x2.xml", documents[0][1], right)
        if os.path.exists(path):
            os.remove(path)
        status, report = run(work, ["/INFILE", "x1.xml", "XML", "/JOINKEYS", "customer",
                                    "/INFILE", "x2.xml", "XML", "/JOINKEYS", "customer", "/JOIN",
                                    "UNPAIRED", "/OUTFILE", "de.out", "OVERWRITE", "STREAM", "LF",
                                    "','", "ENCODING", "UTF-8", "/REFORMAT", "LEFTSIDE:city,",
                                    "RIGHTSIDE:city"], setting)
        message = ('(CESD) the %s character encoding for the source "x1.xml" is different '
                   'from the %s character encoding of another source "x2.xml"' % (
                       names[left], names[right]))
        if status == 0 or message not in report or os.path.exists(path):
            failures.append(case)
            sys.stderr.write("failed: %s: status %d, not refused\n%s\n"
                             % (case, status, report[-1500:]))


def weighed_keys_reformatted(work):
    """A text of the offset table keyed by MULTINATIONAL or by the locale (de_DE.iso88591) in an
    ISO-8859-1 document read in the varying form, named by the target's reformat as it stands
    or through a derived field that is the key: the target gets each record's text, not the
    weights the key area holds of it (it got their weights), in the order python3 gives the
    texts' MULTINATIONAL weights and, under the locale, the order of the fixed form."""
    write(work, "wk.xsd", TABLE_XSD.encode())
    texts = ["b\u00e9c", "Abc", "abd", "\u00e9a", "ab", "Zoe", "\u00e4b", "a-b"]
    body = "".join('<order id="%d"><customer>%s</customer><qty>%d</qty></order>\n' % (n, t, n)
                   for n, t in enumerate(texts))
    write(work, "wk.xml", schema_document(body, "ISO-8859-1").replace('"orders.xsd"', '"wk.xsd"')
          .encode("latin-1"))
    by_weights = [n for n, _ in sorted(enumerate(texts),
                                       key=lambda r: multinational_weights(r[1]))]
    path = os.path.join(work, "wk.out")

    def lines(task, setting):
        if os.path.exists(path):
            os.remove(path)
        status, report = run(work, task, setting)
        got = open(path, "rb").read() if os.path.exists(path) else b""
        return status, report, [tuple(v.strip() for v in line.split(b","))
                                for line in got.split(b"\n")[:-1]]

    for sequence, setting in (("MULTINATIONAL", {}),
                              ("LOCALE", {"LC_ALL": "de_DE.iso88591"})):
        for named, keys in (("the text", ["/KEYS", "customer"]),
                            ("a derived field", ["/DERIVEDFIELD", "d", "customer", "/KEYS", "d"])):
            item = keys[-1]
            written = {}
            for form, extra in (("varying", []), ("fixed", FIXED_FORM)):
                case = "a text keyed by %s named by the reformat as %s, %s" % (sequence, named,
                                                                               form)
                status, report, got = lines(
                    ["/COLLATINGSEQUENCE", "DEFAULT", sequence, "/INFILE", "wk.xml", "XML",
                     *extra, *keys, "/STABLE", "/OUTFILE", "wk.out", "OVERWRITE", "STREAM", "LF",
                     "','", "/REFORMAT", "qty,", item], setting)
                written[form] = got
                values = [(str(n).encode(), texts[n].encode("latin-1")) for n in
                          (by_weights if sequence == "MULTINATIONAL" else
                           sorted(range(len(texts)), key=lambda n: texts[n]))]
                fixed_form = report.split("Input record length:")[-1].split()[0] != "" and \
                    int(report.split("Input record length:")[-1].split()[0]) > TEXT
                if status != 0 or sorted(got) != sorted(values) or \
                        (sequence == "MULTINATIONAL" and got != values) or \
                        fixed_form != (form == "fixed"):
                    failures.append(case)
                    sys.stderr.write("failed: %s: status %d, %r != %r\n%s\n"
                                     % (case, status, got, values, report[-1500:]))
            if written["varying"] != written["fixed"]:
                failures.append("a text keyed by %s named as %s: the forms differ" % (sequence,
                                                                                     named))


def main():
    with tempfile.TemporaryDirectory() as work:
        write(work, "orders.xsd", XSD.encode())
        write(work, "orders.dtd", DTD.encode())
        rows, body = orders(20000, 62)
        write(work, "s.xml", schema_document(body).encode())
        write(work, "d.xml", dtd_document(body).encode())
        vet(work, "s.xml", True)
        vet(work, "d.xml", False)
        records = oracle(os.path.join(work, "s.xml"))
        if records != rows:
            failures.append("oracle")
        lines = [fixed(r) for r in records]
        keyed_records = sorted(records, key=lambda r: (r[1].encode(), r[0].encode()))
        keyed = [fixed(r) for r in keyed_records]
        dtd_lines = [fixed(r, amount_width=TEXT) for r in records]
        dtd_keyed = [fixed(r, amount_width=TEXT) for r in keyed_records]

        check("schema copy", work, ["/COPY", "/INFILE", "s.xml", "XML"], lines)
        check("DTD copy", work, ["/COPY", "/INFILE", "d.xml", "XML"], dtd_lines)
        # Order id, customer and amount into a delimited file, each value as its place holds
        # it, against xml.etree's values laid out alike.
        for case, document, width in (("schema", "s.xml", NUMBER), ("DTD", "d.xml", TEXT)):
            check(case + " fields into a delimited file", work,
                  ["/COPY", "/INFILE", document, "XML"],
                  [b",".join((r[0].encode().ljust(TEXT), r[1].encode().ljust(TEXT),
                              fixed(r, amount_width=width)[2 * TEXT:])) for r in records],
                  "fields.csv", ["','", "/REFORMAT", "id,", "customer,", "amount"])
        check("schema sorted by customer and id", work,
              ["/INFILE", "s.xml", "XML", "/KEYS", "customer,", "id"], keyed)
        check("DTD sorted by customer and id", work,
              ["/INFILE", "d.xml", "XML", "/KEYS", "customer,", "id"], dtd_keyed)
        # Whole records into a variable target hold the values at their places, as a line does;
        # reformatted ones into a variable and a fixed target hold the fields as they are placed.
        check_target("schema copy into a variable target", work,
                     ["/COPY", "/INFILE", "s.xml", "XML"], ["VARIABLE"],
                     with_length_words(lines), "copy.var")
        check_target("schema sorted into a variable target", work,
                     ["/INFILE", "s.xml", "XML", "/KEYS", "customer,", "id"], ["VARIABLE"],
                     with_length_words(keyed), "sorted.var")
        check_target("fields reformatted into a variable target", work,
                     ["/COPY", "/INFILE", "s.xml", "XML"],
                     ["VARIABLE", "/REFORMAT", "customer,", "id"],
                     with_length_words([r[1].encode().ljust(TEXT) + r[0].encode().ljust(TEXT)
                                        for r in records]), "fields.var")
        check_target("fields reformatted into a fixed target", work,
                     ["/COPY", "/INFILE", "s.xml", "XML"],
                     [str(NUMBER + TEXT), "FIXED", "/REFORMAT", "amount,", "customer"],
                     b"".join(fixed(r)[2 * TEXT:] + r[1].encode().ljust(TEXT) for r in records),
                     "fields.fix")
        by_amount = sorted((r for r in records if r[2] is not None and Decimal(r[2]) > 5000),
                           key=lambda r: (Decimal(r[2]), r[0]))
        check("numbers selected and sorted by value", work,
              ["/INFILE", "s.xml", "XML", "/KEYS", "amount,", "id", "/CONDITION", "big",
               "amount", "GT", "5000", "/INCLUDE", "big"],
              [fixed(r) for r in by_amount])

        # The same document in UTF-16 of either byte order, and the UTF-8 one declared as
        # EBCDIC: its numbers are ASCII in the records whatever the document's encoding (its
        # texts UTF-16, filled with UTF-16 blanks), and keys, conditions, expressions and
        # summaries read them so: the amounts over 5000 sorted by value; in document order,
        # those whose double is over 10000; the largest amount of each customer (expressions
        # and summaries used to read them as text of the source's encoding, failing each).
        def largest_amounts(rows):
            groups = {}
            for r in rows:
                g = groups.setdefault(r[1], r)
                if Decimal(r[2] or "0") > Decimal(g[2] or "0"):
                    groups[r[1]] = (g[0], g[1], r[2])
            return [groups[c] for c in sorted(groups, key=lambda c: c.encode("utf-16-be"))]

        doubled = [r for r in records if r[2] is not None and Decimal(r[2]) * 2 > 10000]
        for order, mark in (("le", b"\xff\xfe"), ("be", b"\xfe\xff"), ("cp037", None)):
            document, encoding = "o16%s.xml" % order, []
            if mark is None:
                document, encoding = "s.xml", ["ENCODING", "CP37USA"]
            else:
                write(work, document,
                      mark + schema_document(body, "UTF-16").encode("utf-16-" + order))

            def wide_fixed(r):
                if mark is None:
                    return fixed(r)
                return b"".join((t + " " * (TEXT // 2)).encode("utf-16-" + order)[:TEXT]
                                for t in r[:2]) + (r[2] or "0").encode().rjust(NUMBER)
            source = ["/INFILE", document, "XML", *encoding]
            wide_target = [str(2 * TEXT + NUMBER), "FIXED"]
            case = "%s document" % ("UTF-16" + order.upper() if mark else "EBCDIC-declared")
            check_target(case + ": numbers selected and sorted by value", work,
                         source + ["/KEYS", "amount,", "id", "/CONDITION", "big", "amount",
                                   "GT", "5000"], wide_target + ["/INCLUDE", "big"],
                         b"".join(wide_fixed(r) for r in by_amount), "wide.fix")
            check_target(case + ": numbers in an expression", work,
                         source + ["/DERIVEDFIELD", "twice", "amount", "*", "2", "EN", "12",
                                   "/CONDITION", "big", "twice", "GT", "10000", "/COPY"],
                         wide_target + ["/INCLUDE", "big"],
                         b"".join(wide_fixed(r) for r in doubled), "wide.fix")
            # Customers of UTF-16 text order by code point, as their UTF-16BE bytes do.
            check_target(case + ": the largest amount of each customer", work,
                         source + ["/KEYS", "customer", "/SUMMARIZE", "MAXIMUM", "amount"],
                         wide_target, b"".join(wide_fixed(r) for r in largest_amounts(records)),
                         "wide.fix")

        # The same document in ISO-8859-1.
        latin = schema_document(body, "ISO-8859-1").encode("latin-1", "xmlcharrefreplace")
        write(work, "l1.xml", latin)
        check("ISO-8859-1", work, ["/COPY", "/INFILE", "l1.xml", "XML"],
              [fixed(r, "latin-1") for r in records], "l1.txt")

        # A compressed document reads as the plain one.
        write(work, "s.xml.gz", gzip.compress(schema_document(body).encode()))
        check("gzip", work, ["/COPY", "/INFILE", "s.xml.gz", "COMPRESSED", "XML"], lines)

        # /XMLEXTRACT takes the elements it names, under the names it gives them.
        check("extract with aliases", work,
              ["/XMLEXTRACT", "orders", "{", "order", "{", "id", "ALIAS", "oid,", "customer",
               "ALIAS", "who", "}", "NORMALIZE", "}", "/INFILE", "s.xml", "XML", "/KEYS",
               "who,", "oid"],
              [r[0].encode().ljust(TEXT) + r[1].encode().ljust(TEXT) for r in keyed_records])

        # A nillable amount has its indicator byte before it: 0 for xsi:nil="true", 1 with a
        # value; a null number's place holds 0.
        write(work, "n.xsd", XSD.replace('type="xs:decimal"', 'type="xs:decimal" nillable="true"')
              .encode())
        write(work, "n.xml", ('<?xml version="1.0"?>\n<orders xmlns:xsi='
                              '"http://www.w3.org/2001/XMLSchema-instance" '
                              'xsi:noNamespaceSchemaLocation="n.xsd">'
                              '<order id="1"><customer>a</customer><amount xsi:nil="true"/>'
                              '</order><order id="2"><customer>b</customer><amount>2.5</amount>'
                              '</order></orders>\n').encode())
        check("nillable amount", work,
              ["/COPY", "/INFILE", "n.xml", "XML", "/KEYS", "id"],
              [b"1".ljust(TEXT) + b"a".ljust(TEXT) + b"\x00" + b"0".rjust(NUMBER),
               b"2".ljust(TEXT) + b"b".ljust(TEXT) + b"\x01" + b"2.5".rjust(NUMBER)])

        # Round trip: records sorted into an XML target over an exported schema read back as
        # a source over that schema give the records again.
        rng = random.Random(61)
        letters = "ab&<>\"' \u00e9\u00fc\u20acxyz"
        with open(os.path.join(work, "in.dat"), "wb") as f:
            for number in rng.sample(range(100000000), 3000):
                name = "".join(rng.choice(letters) for _ in range(rng.randint(1, 8))).encode()
                f.write(name.ljust(24) + b"%08d" % number + b"\n")
        status, text = run(work, ["/INFILE", "in.dat", "STREAM", "LF", "ENCODING", "UTF-8",
                                  "/RECORDLAYOUT", "rec", "{", "R", "{", "name", "24,", "n",
                                  "8", "}", "}", "/DYNAMICLAYOUT", "D", "XML", "EXPORT", "SCHEMA",
                                  "BASELAYOUT", "rec", "/KEYS", "rec.R.n", "/OUTFILE", "rt.xml",
                                  "OVERWRITE", "XML", "ENCODING", "UTF-8", "/REFORMAT", "LAYOUT",
                                  "D"])
        if status != 0:
            failures.append("round trip: writing")
            sys.stderr.write(text[-2000:])
        rows = sorted((l[:-1] for l in open(os.path.join(work, "in.dat"), "rb")),
                      key=lambda r: r[24:32])
        check("round trip", work, ["/COPY", "/INFILE", "rt.xml", "XML"],
              [r[:24].ljust(TEXT) + r[24:32].ljust(TEXT) for r in rows])

        # Values longer than their place are cut at a character boundary, and each record
        # with a cut value is reported (2833) while the run goes on.
        long_rows = [("1", "a" + "\u00e9" * 200), ("2", "short"), ("3", "\u20ac" * 90),
                     ("4", "b" * 256), ("5", "c" * 257)]
        long_body = "".join('<order id="%s"><customer>%s</customer></order>\n' % r
                            for r in long_rows)
        write(work, "long.xml", schema_document(long_body).encode())
        vet(work, "long.xml", True)
        status, text = run(work, ["/COPY", "/INFILE", "long.xml", "XML", "/OUTFILE", "long.txt",
                                  "OVERWRITE", "STREAM", "LF"])
        got = open(os.path.join(work, "long.txt"), "rb").read()
        want = b"".join(i.encode().ljust(TEXT) + cut_utf8(c).ljust(TEXT) + b"0".rjust(NUMBER)
                        + b"\n" for i, c in long_rows)
        reported = text.count("one or more values were truncated while extracting a record "
                              "from source \"long.xml\"")
        if got != want or reported != 3 or status != 1:
            failures.append("long values cut")
            sys.stderr.write("failed: long values cut: status %d, %d reports\n%r\n%r\n%s\n"
                             % (status, reported, got[:600], want[:600], text[-2000:]))
        # The same in the varying form (a task that reads the amount alone): the texts are cut
        # alike, and the same records reported.
        status, text = run(work, ["/COPY", "/INFILE", "long.xml", "XML", "/OUTFILE", "long.txt",
                                  "OVERWRITE", "STREAM", "LF", "/REFORMAT", "amount"])
        got = open(os.path.join(work, "long.txt"), "rb").read()
        reported = text.count("one or more values were truncated while extracting a record "
                              "from source \"long.xml\"")
        longest = 2 * 2 + NUMBER + max(len(cut_utf8(c)) for i, c in long_rows) + len(b"5")
        if (got != b"".join(b"0".rjust(NUMBER) + b"\n" for r in long_rows) or reported != 3
                or status != 1 or "Input record length:%s" % str(longest).rjust(20) not in text):
            failures.append("long values cut, varying form")
            sys.stderr.write("failed: long values cut, varying form: status %d, %d reports\n%s\n"
                             % (status, reported, text[-2000:]))

        # UTF-16 documents: texts keep the document's encoding and are filled with its own
        # blanks (iconv reads the places as the UTF-8 texts), cut without splitting a pair.
        few = records[:300] + [("x", "a" + "\U0001d11e" * 100, None)]
        few_body = "".join('<order id="%s"><customer>%s</customer>%s</order>\n'
                           % (i, c.replace("&", "&amp;").replace("<", "&lt;"),
                              "" if a is None else "<amount>%s</amount>" % a)
                           for i, c, a in few)
        for order, bom in (("le", b"\xff\xfe"), ("be", b"\xfe\xff")):
            name = "u16%s.xml" % order
            write(work, name, bom + schema_document(few_body, "UTF-16").encode("utf-16-" + order))
            status, text = run(work, ["/COPY", "/INFILE", name, "XML", "/OUTFILE", name + ".out",
                                      "OVERWRITE", "STREAM", "LF"])
            got = open(os.path.join(work, name + ".out"), "rb").read()
            size = 2 * TEXT + NUMBER + 1
            places = [got[k:k + size] for k in range(0, len(got), size)]
            texts = iconv(b"".join(p[:2 * TEXT] for p in places), "UTF-16" + order.upper())
            blank = " ".encode("utf-16-" + order)
            want_texts = b"".join(
                (i.encode() + b" " * ((TEXT - len(i.encode("utf-16-" + order))) // 2))
                + (cut_utf16(c, order).decode("utf-16-" + order).encode()
                   + b" " * ((TEXT - len(cut_utf16(c, order))) // 2))
                for i, c, a in few)
            numbers = [p[2 * TEXT:] for p in places]
            want_numbers = [(a or "0").encode().rjust(NUMBER) + b"\n" for i, c, a in few]
            if (len(places) != len(few) or texts != want_texts or numbers != want_numbers
                    or got[2 * TEXT - 2:2 * TEXT] != blank or text.count("were truncated while extracting a record") != 1):
                failures.append("UTF-16%s places" % order.upper())
                sys.stderr.write("failed: UTF-16%s: status %d, %d records\n%r\n%r\n%s\n"
                                 % (order.upper(), status, len(places), texts[:300],
                                    want_texts[:300], text[-2000:]))

        # Booleans are the first bit of a byte; binary values their decoded bytes, the rest of
        # the place zero bytes.
        typed = XSD.replace(
            '<xs:element name="amount" type="xs:decimal" minOccurs="0"/>',
            '<xs:element name="paid" type="xs:boolean"/>'
            '<xs:element name="tag" type="xs:hexBinary"/>'
            '<xs:element name="blob" type="xs:base64Binary"/>')
        write(work, "t.xsd", typed.encode())
        rng = random.Random(7)
        typed_rows = []
        for n in range(50):
            raw = bytes(rng.randrange(256) for _ in range(rng.randint(0, 40)))
            typed_rows.append(("%d" % n, rng.choice(["true", "false", "1", "0"]), raw.hex().upper(),
                               base64.b64encode(raw[::-1]).decode()))
        write(work, "t.xml", ('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                              'XMLSchema-instance" xsi:noNamespaceSchemaLocation="t.xsd">\n%s'
                              '</orders>\n' % "".join(
                                  '<order id="%s"><customer>c</customer><paid>%s</paid><tag>%s'
                                  '</tag><blob>%s</blob></order>\n' % r for r in typed_rows))
                             .encode())
        done = subprocess.run(["xmllint", "--noout", "--schema", "t.xsd", "t.xml"], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            failures.append("fixture t.xml")
        expected = []
        for order in ET.parse(os.path.join(work, "t.xml")).getroot().iter("order"):
            paid = b"\x80" if order.findtext("paid") in ("true", "1") else b"\x00"
            expected.append(order.get("id").encode().ljust(TEXT) + b"c".ljust(TEXT) + paid
                            + binascii.unhexlify(order.findtext("tag")).ljust(TEXT, b"\0")
                            + base64.b64decode(order.findtext("blob")).ljust(TEXT, b"\0"))
        check("booleans and binary values", work, ["/COPY", "/INFILE", "t.xml", "XML"], expected)
        # Keys and reformats naming binary values read them through the offset table of the
        # varying form as the fixed form holds them (the bytes, then zero bytes): the same
        # output in both forms, against xml.etree; the reported record length tells the form.
        binary_rows = []
        for order in ET.parse(os.path.join(work, "t.xml")).getroot().iter("order"):
            binary_rows.append((order.get("id").encode().ljust(TEXT),
                                binascii.unhexlify(order.findtext("tag")).ljust(TEXT, b"\0"),
                                base64.b64decode(order.findtext("blob")).ljust(TEXT, b"\0")))
        longest = max(len(binascii.unhexlify(t)) + len(base64.b64decode(b)) + len(i) + len("c")
                      for i, p, t, b in typed_rows)
        for case, keys, ordered in (
                ("a binary value descending",
                 ["/KEYS", "tag", "DESCENDING,", "id"],
                 sorted(sorted(binary_rows), key=lambda r: r[1], reverse=True)),
                ("two binary values", ["/KEYS", "blob,", "tag"],
                 sorted(binary_rows, key=lambda r: (r[2], r[1])))):
            want = b"".join(b + t + i for i, t, b in ordered)
            for form, extra, length in (("varying", [], 4 * 2 + 1 + longest),
                                        ("fixed", FIXED_FORM, 4 * TEXT + 1)):
                name = "binary values: %s, %s" % (case, form)
                status, report = run(work, ["/INFILE", "t.xml", "XML", *keys, *extra,
                                            "/OUTFILE", "bin.out", "OVERWRITE", str(3 * TEXT),
                                            "FIXED", "/REFORMAT", "blob,", "tag,", "id"])
                got = open(os.path.join(work, "bin.out"), "rb").read()
                reported = "Input record length:%s" % format(length, ",").rjust(20)
                if status != 0 or got != want or reported not in report:
                    failures.append(name)
                    sys.stderr.write("failed: %s: status %d, %d bytes against %d\n%s\n"
                                     % (name, status, len(got), len(want), report[-1500:]))

        # A text whose content is whitespace alone keeps it, as xml.etree reads it (comments
        # and processing instructions between the blanks left out); the schema's default
        # applies to an empty element only.
        write(work, "b.xsd", XSD.replace('name="customer" type="xs:string"',
                                         'name="customer" type="xs:string" default="none"')
              .encode())
        blank_body = ('<order id="1"><customer>   </customer></order>\n'
                      '<order id="2"><customer/></order>\n'
                      '<order id="3"><customer> <!-- c --> </customer><amount>1</amount></order>\n'
                      '<order id="4"><customer> <?p x?>\t</customer></order>\n'
                      '<order id="5"><customer> x </customer></order>\n')
        write(work, "b.xml", schema_document(blank_body).replace('"orders.xsd"', '"b.xsd"')
              .encode())
        done = subprocess.run(["xmllint", "--noout", "--schema", "b.xsd", "b.xml"], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            failures.append("fixture b.xml")
        blank_records = [(i, c or "none", a) for i, c, a in oracle(os.path.join(work, "b.xml"))]
        check("blank-only texts", work, ["/COPY", "/INFILE", "b.xml", "XML"],
              [fixed(r) for r in blank_records], "b.txt")
        check("blank-only texts into a delimited file", work, ["/COPY", "/INFILE", "b.xml", "XML"],
              [b"|".join((r[1].encode().ljust(TEXT), r[0].encode().ljust(TEXT)))
               for r in blank_records], "b.csv", ["'|'", "/REFORMAT", "customer,", "id"])

        varying_records(work)
        table_texts(work)
        several_sources(work)
        input_reformats(work)
        aggregations(work)
        joins(work)
        joins_beside_header_sources(work)
        conditions_beside_header_sources_of_wide_characters(work)
        lone_documents_into_targets_and_constants(work)
        documents_of_differing_encodings(work)
        weighed_keys_reformatted(work)

        # An empty document: no records, a normal end.
        write(work, "e.xml", schema_document("").encode())
        check("empty document", work, ["/COPY", "/INFILE", "e.xml", "XML"], [])

    if failures:
        sys.exit(1)
    print("all cases passed")


main()
