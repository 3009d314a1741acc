#!/usr/bin/env python3
"""Runs tasks with XML sources ("/INFILE doc.xml XML") through the command program on generated
documents and checks the messages of their set-up: documents that are not well formed (with the
parser's own text and line, or a byte-order mark against the declaration), documents without
metadata, layouts the document does not have, /XMLEXTRACT specifications with repeated or
unmatched names or used by two sources, a DTD layout over a wildcard of several files, and a
wildcard of files in different encodings; layouts from external metadata (/DATADICTIONARY ...
XML), a name found there twice, a file that cannot be opened. A source that sets up cleanly runs
to its end. The fixtures' schema and DTD are vetted by
xmllint first.
Usage: xml_sources_test.py <talvane program>
"""
import os
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []
C = dict(os.environ, LC_ALL="C")

XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="customer" type="xs:string"/>
            <xs:element name="amount" type="xs:decimal" nillable="true" minOccurs="0"/>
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

ORDERS = ('<order id="1"><customer>A &amp; B</customer><amount>10.5</amount></order>'
          '<!-- c --><?pi x?><order id="&#50;"><customer><![CDATA[<C>]]></customer></order>')


def schema_document(encoding="UTF-8"):
    return ('<?xml version="1.0" encoding="%s"?>\n<orders xmlns:xsi='
            '"http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation='
            '"orders.xsd">%s</orders>\n' % (encoding, ORDERS))


def dtd_document():
    return ('<?xml version="1.0"?>\n<!DOCTYPE orders SYSTEM "orders.dtd">\n<orders>%s</orders>\n'
            % ORDERS)


COMPLETED = "(COMPL) Talvane has completed"

# (case, files {name: bytes}, task arguments, texts the output must hold, texts it must not)
CASES = [
    ("schema layout sets up", {"s.xml": schema_document().encode()},
     ["/COPY", "/INFILE", "s.xml", "XML"], [COMPLETED], ["XMLNWF"]),
    ("DTD layout sets up", {"d.xml": dtd_document().encode()},
     ["/COPY", "/INFILE", "d.xml", "XML"], [COMPLETED], ["XMLNWF"]),
    ("not well formed", {"bad.xml": b"<a><b></a>"},
     ["/COPY", "/INFILE", "bad.xml", "XML"],
     ['(XMLNWF) "bad.xml" is not a well-formed XML document',
      '(BELI) "Opening and ending tag mismatch: b line 1 and a" at or before line "1"'],
     [COMPLETED]),
    ("byte-order mark against the declaration",
     {"u.xml": b"\xff\xfe" + schema_document("UTF-8").encode("utf-16-le")},
     ["/COPY", "/INFILE", "u.xml", "XML"],
     ['(XMLNWF) "u.xml" is not a well-formed XML document', "(XMLBOM)"], [COMPLETED]),
    ("no metadata", {"plain.xml": b"<orders><order id='1'/></orders>"},
     ["/COPY", "/INFILE", "plain.xml", "XML"],
     ['(XMLNOMET) the XML document "plain.xml" does not contain metadata'], [COMPLETED]),
    ("a layout the document lacks", {"s.xml": schema_document().encode()},
     ["/COPY", "/INFILE", "s.xml", "XML", "LAYOUT", "invoices"],
     ['layout "invoices" is not found in the XML document "s.xml"'], [COMPLETED]),
    ("an element named twice at one level", {"s.xml": schema_document().encode()},
     ["/XMLEXTRACT", "orders", "{", "order", "{", "id,", "customer,", "customer,", "customer",
      "}", "}", "/COPY", "/INFILE", "s.xml", "XML"],
     ['duplicate entries found for XML element "customer"'] * 2, [COMPLETED]),
    ("a name differing in case", {"s.xml": schema_document().encode()},
     ["/XMLEXTRACT", "orders", "{", "order", "{", "id,", "Customer", "}", "}", "/COPY",
      "/INFILE", "s.xml", "XML"],
     ['cannot find a match for the field "Customer"'], [COMPLETED]),
    ("two sources naming one extract specification", {"s.xml": schema_document().encode()},
     ["/XMLEXTRACT", "orders", "{", "order", "}", "/COPY", "/INFILE", "s.xml", "XML",
      "/INFILE", "s.xml", "XML"],
     ['the XML extract specification "orders" has been used already'], [COMPLETED]),
    ("a DTD layout over a wildcard of several files",
     {"w1.xml": dtd_document().encode(), "w2.xml": dtd_document().encode()},
     ["/COPY", "/INFILE", "w*.xml", "EXPANDWILDCARDS", "XML"],
     ['the "w1.xml" XML file contains a Document Type Definition. Such files cannot be '
      'specified as sources using wildcards',
      'the "w2.xml" XML file contains a Document Type Definition'], [COMPLETED]),
    ("a wildcard of a UTF-8 and a UTF-16LE file",
     {"e1.xml": schema_document().encode(),
      "e2.xml": b"\xff\xfe" + schema_document("UTF-16").encode("utf-16-le")},
     ["/COPY", "/INFILE", "e*.xml", "EXPANDWILDCARDS", "XML"],
     ['character encoding of the XML file "e2.xml" is different from encoding of the first '
      'file matching the wildcard pattern, "e1.xml"'], [COMPLETED]),
]


METADATA = (b'<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            b' xsi:noNamespaceSchemaLocation="orders.xsd"/>\n')
PLAIN = b'<orders><order id="1"><customer>x</customer></order></orders>\n'

CASES += [
    ("external metadata supplies the layout", {"m.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "/COPY", "/INFILE", "plain.xml", "XML", "LAYOUT",
      "orders"], [COMPLETED, "Records read:                          1"], ["(LFXD)"]),
    ("a layout neither the document nor the metadata has", {"m.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "/COPY", "/INFILE", "plain.xml", "XML", "LAYOUT",
      "invoices"], ['layout "invoices" is not found in the XML document "plain.xml"'],
     [COMPLETED]),
    ("a layout twice in external metadata",
     {"m.xml": METADATA, "m2.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "/DATADICTIONARY", "m2.xml", "XML", "/COPY", "/INFILE",
      "plain.xml", "XML", "LAYOUT", "orders"],
     ['the layout "orders" has multiple definitions in external metadata'], [COMPLETED]),
    ("external metadata that cannot be opened", {"plain.xml": PLAIN},
     ["/DATADICTIONARY", "nosuch.xml", "XML", "/COPY", "/INFILE", "plain.xml", "XML", "LAYOUT",
      "orders"], ['(EXTMDNF) unable to open external metadata'], [COMPLETED]),
    ("INCLUDE LAYOUTS naming the layout, in another case", {"m.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "INCLUDE", "LAYOUTS", "(", "ORDERS", ")", "/COPY",
      "/INFILE", "plain.xml", "XML", "LAYOUT", "orders"],
     [COMPLETED, "Records read:                          1"], ["(LFXD)"]),
    ("INCLUDE LAYOUTS naming another layout", {"m.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "INCLUDE", "LAYOUTS", "(", "invoices", ")", "/COPY",
      "/INFILE", "plain.xml", "XML", "LAYOUT", "orders"],
     ['layout "orders" is not found in the XML document "plain.xml"'], [COMPLETED]),
    ("INCLUDE of another kind brings no layout", {"m.xml": METADATA, "plain.xml": PLAIN},
     ["/DATADICTIONARY", "m.xml", "XML", "INCLUDE", "CONDITIONS", "ALL", "/COPY", "/INFILE",
      "plain.xml", "XML", "LAYOUT", "orders"],
     ['layout "orders" is not found in the XML document "plain.xml"'], [COMPLETED]),
]


def run(work, arguments):
    done = subprocess.run([TALVANE, "/NOPRODUCTID", *arguments, "/OUTFILE", "out.txt", "STREAM",
                           "LF", "/END"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=C)
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def vet(work):
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(XSD)
    with open(os.path.join(work, "orders.dtd"), "w") as f:
        f.write(DTD)
    with open(os.path.join(work, "vet.xml"), "w") as f:
        f.write(schema_document())
    with open(os.path.join(work, "vetd.xml"), "w") as f:
        f.write(dtd_document())
    for arguments in (["--schema", "orders.xsd", "vet.xml"], ["--valid", "vetd.xml"]):
        done = subprocess.run(["xmllint", "--noout", *arguments], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            failures.append("fixtures")
            sys.stderr.write("xmllint refused the fixtures: %s\n" % done.stdout.decode())


def main():
    with tempfile.TemporaryDirectory() as base:
        vet(base)
        for case, files, arguments, wanted, unwanted in CASES:
            work = tempfile.mkdtemp(dir=base)
            for name, text in (("orders.xsd", XSD), ("orders.dtd", DTD)):
                with open(os.path.join(work, name), "w") as f:
                    f.write(text)
            for name, data in files.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(data)
            status, output = run(work, arguments)
            problems = []
            if status != (0 if COMPLETED in wanted else 2):
                problems.append("status %d" % status)
            for text in set(wanted):
                if output.count(text) != wanted.count(text):
                    problems.append("%d times %r" % (wanted.count(text), text))
            for text in unwanted:
                if text in output:
                    problems.append("unexpected %r" % text)
            if problems:
                failures.append(case)
                sys.stderr.write("failed: %s: %s\n%s\n" % (case, "; ".join(problems), output))
    if failures:
        sys.exit(1)
    print("all %d cases passed" % len(CASES))


main()
