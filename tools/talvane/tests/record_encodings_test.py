#!/usr/bin/env python3
"""Runs conditions and Replace over character fields that name the encoding of their records
(UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE, and the EBCDIC code pages CP37USA and CP500GLOBAL)
through the command program, the records written and the answers worked out by python3's
codecs: a delimited field compared EQ, GT and LT with a constant is compared as the text each
record holds (before, it was taken at its longest length filled with blanks, so EQ matched
nothing and a value was greater than itself); Replace with ASCII constants replaces in UTF-16
and UTF-32 text (before, it searched for the constants' two- or four-byte forms read as ASCII
and replaced nothing), in a condition and in a reformat into ASCII and into the file's encoding;
a field of a fixed or delimited layout that names its file's code page (CP37USA, CP500GLOBAL,
CP273GERMANY) written ENCLOSEDBY a pair is converted from that code page once (before, it was
written unconverted into ASCII and converted a second time into the code page, and a CP500GLOBAL
field stopped the run as not built). A character field naming no encoding of its own in such
records is read in its file's encoding wherever it is read: compared, searched, and given to
Substring, Trim, ToUpper, ToLower and Replace in conditions and in reformats into ASCII and into
the file's encoding, delimited and at a fixed place (before, conditions and functions read its
bytes: k EQ 'k1' matched nothing in UTF-16, Substring gave a NUL byte, and Trim and the case
functions read EBCDIC bytes as ASCII); a field naming another encoding than a file's given one
is read in the file's, with warning 2714; a field naming an EBCDIC code page in a file that names
no encoding is converted from that code page once into an ASCII target and into its own (before,
its bytes were written into ASCII as they stood, and a delimited one was converted twice).
Texts joined by + in a condition or a derived field are joined as the characters they hold (they
stopped the run as not built); a derived field of a function's answer or of a joined text holds
the task's characters, compared with a constant as such in EBCDIC files too (the constant was put
into the code page, so nothing matched); a number a derived field computes is sorted by as the
number it is (it was read as text of the files' encoding, so the records kept their order). A
DATETIME key at a fixed place of UTF-16 and UTF-32 records is read as the characters it holds:
the records in python3's datetime order, and a ROLLUP over it grouped by day (every record
compared equal, so the records kept their order and a ROLLUP gave one group).
Usage: record_encodings_test.py <talvane program>
"""
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []

ENCODINGS = [("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
             ("UTF-32BE", "utf-32-be"), ("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")]

# Delimited records: k, v, w. Blanks around a value, upper and lower case (EBCDIC orders lower
# case before upper case and letters before digits), a value that begins like another and a
# character beyond ASCII.
ROWS = [("k1", "  aa  ", "x"), ("k2", "bb", "y"), ("K3", "cC", "z"), ("k22", "b b", "\u00e9"),
        ("\u00e91", "\u00e9b\u00e9", "w"), ("k1 ", "aa", "v")]


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why[:2000]}\n")


def run(work, task):
    # The task's characters are the locale's: UTF-8.
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def output(work, case, task):
    """Runs the task and answers the bytes of out.txt; None, the case failed, when the run
    fails."""
    status, log = run(work, task)
    if status != 0:
        fail(case, f"status {status}: {log}")
        return None
    with open(os.path.join(work, "out.txt"), "rb") as f:
        return f.read()


def order(codec, text):
    """What a comparison orders a text by: its bytes in an EBCDIC code page, else its
    characters."""
    return text.encode(codec) if codec.startswith("cp") else text


def layout(encoding):
    return (f"/DELIMITEDRECORDLAYOUT d {{ k CHARACTER ENCODING {encoding}, "
            f"v CHARACTER ENCODING {encoding}, w CHARACTER ENCODING {encoding} }}\n")


def plain_layout(encoding):
    """The same fields naming no encoding: they take their file's."""
    return "/DELIMITEDRECORDLAYOUT d { k CHARACTER, v CHARACTER, w CHARACTER }\n"


# The fields name their file's encoding, or none.
LAYOUTS = [("", layout), (" naming none", plain_layout)]


def comparison(codec, none):
    """Comparisons: of fields naming their file's encoding, and of fields naming none in UTF
    records (in EBCDIC records the constant is taken in the files' code page either way)."""
    return not (none and codec.startswith("cp"))


def named(codec, none):
    """A search for an ASCII character: in fields naming their file's encoding (it finds the
    character's bytes in UTF text naming none too)."""
    return not none


def function(codec, none):
    """Functions over text: of fields naming none, and of fields naming an EBCDIC code page,
    whose answers hold the task's characters (over UTF text of its own they did already)."""
    return none or codec.startswith("cp")


# (case, derived field or none, condition, which rows it holds for given the codec, whether it
# runs for the codec over fields naming their file's encoding or none)
CONDITIONS = [
    ("EQ", None, "d.k EQ 'k1'", lambda c, r: r[0] == "k1", comparison),
    ("EQ of a value with blanks", None, "d.v EQ 'aa'", lambda c, r: r[1] == "aa", comparison),
    ("NE", None, "d.k NE 'k2'", lambda c, r: r[0] != "k2", comparison),
    ("GT", None, "d.k GT 'k1'", lambda c, r: order(c, r[0]) > order(c, "k1"), comparison),
    ("LT", None, "d.k LT 'k2'", lambda c, r: order(c, r[0]) < order(c, "k2"), comparison),
    ("CT", None, "d.k CT '2'", lambda c, r: "2" in r[0], named),
    ("Replace", "/DERIVEDFIELD r FUNCTIONCALL Replace(d.v, 'b', 'X') 8 CHARACTER\n",
     "r EQ 'XX'", lambda c, r: r[1].replace("b", "X") == "XX", lambda c, n: True),
    ("Replace by a longer text",
     "/DERIVEDFIELD r FUNCTIONCALL Replace(d.v, 'a', 'yz') 8 CHARACTER\n",
     "r EQ '  yzyz'",
     lambda c, r: r[1].replace("a", "yz").rstrip() == "  yzyz", lambda c, n: True),
    ("Substring", "/DERIVEDFIELD r FUNCTIONCALL Substring(d.k, 2, 1) 1 CHARACTER\n",
     "r EQ '2'", lambda c, r: r[0][1:2] == "2",
     # (Over a field naming none in EBCDIC records, one byte a character, it was right already.)
     lambda c, n: function(c, n) and not (n and c.startswith("cp"))),
    ("Trim", "/DERIVEDFIELD r FUNCTIONCALL Trim(d.v) 8 CHARACTER\n", "r EQ 'aa'",
     lambda c, r: r[1].strip(" ") == "aa", function),
    ("ToUpper", "/DERIVEDFIELD r FUNCTIONCALL ToUpper(d.v) 8 CHARACTER\n", "r EQ 'CC'",
     lambda c, r: r[1].upper() == "CC", function),
    ("ToLower", "/DERIVEDFIELD r FUNCTIONCALL ToLower(d.k) 4 CHARACTER\n", "r EQ 'k3'",
     lambda c, r: r[0].lower() == "k3", function),
    ("a derived upper case", "/DERIVEDFIELD r FUNCTIONCALL ToUpper(d.k) 4 CHARACTER\n",
     "r EQ 'K1'", lambda c, r: r[0].upper().rstrip() == "K1", lambda c, n: True),
    ("a derived copy of the field", "/DERIVEDFIELD r d.w 2 CHARACTER\n", "r EQ 'y'",
     lambda c, r: r[2] == "y", lambda c, n: True),
    # Texts of the records' encoding joined with a constant (they used to stop the run as not
    # built), in a condition and through a derived field.
    ("a joined text", None, "d.k + '-' + d.w EQ 'k2-y'", lambda c, r: r[0] + "-" + r[2] == "k2-y",
     lambda c, n: True),
    ("a derived joined text", "/DERIVEDFIELD r d.w + d.k 8 CHARACTER\n", "r EQ 'xk1'",
     lambda c, r: r[2] + r[0] == "xk1", lambda c, n: True),
]

# (case, derived value, its length, python3's answer for a row) written behind k by a reformat.
FUNCTIONS = [
    ("Replace", "FUNCTIONCALL Replace(d.v, 'b', 'XY')", 8, lambda r: r[1].replace("b", "XY")),
    ("Substring", "FUNCTIONCALL Substring(d.k, 2, 1)", 1, lambda r: r[0][1:2]),
    ("Trim", "FUNCTIONCALL Trim(d.v)", 8, lambda r: r[1].strip(" ")),
    ("ToUpper", "FUNCTIONCALL ToUpper(d.v)", 8, lambda r: r[1].upper()),
    ("ToLower", "FUNCTIONCALL ToLower(d.k)", 4, lambda r: r[0].lower()),
    ("A copy", "d.v", 6, lambda r: r[1]),
]


def lines(rows):
    return "".join(",".join(r) + "\n" for r in rows)


def conditions(work):
    for encoding, codec in ENCODINGS:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines(ROWS).encode(codec))
        source = f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
        for fields, fields_layout in LAYOUTS:
            for name, derived, condition, holds, runs in CONDITIONS:
                if not runs(codec, fields_layout is plain_layout):
                    continue
                case = f"{encoding}{fields} {name}"
                task = (source + fields_layout(encoding) + "/COPY\n" + (derived or "") +
                        f"/CONDITION c {condition}\n/INCLUDE c\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
                got = output(work, case, task)
                want = lines([r for r in ROWS if holds(codec, r)]).encode(codec)
                if got is not None and got != want:
                    fail(case, f"{got.decode(codec, 'replace')!r} != {want.decode(codec)!r}")


def replacements(work):
    """A function's answer, or a copy of a field, written behind k into an ASCII target and into
    one of the file's encoding, filled with that encoding's blanks to its length."""
    rows = [r for r in ROWS if all(ord(ch) < 128 for ch in "".join(r))]
    for encoding, codec in ENCODINGS:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines(rows).encode(codec))
        source = f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
        for (fields, fields_layout), (name, function, length, answer) in (
                (l, f) for l in LAYOUTS for f in FUNCTIONS):
            # (Written from fields naming their file's encoding, Replace's answer only: the
            # other functions' were written right from them already.)
            if fields_layout is layout and name != "Replace":
                continue
            for target, target_codec in ((encoding, codec), ("ASCII", "ascii")):
                case = f"{encoding}{fields} {name} written in {target}"
                task = (source + fields_layout(encoding) + "/COPY\n"
                        f"/DERIVEDFIELD r {function} {length} CHARACTER\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n"
                        "/REFORMAT d.k, r\n")
                got = output(work, case, task)
                want = "".join(r[0] + answer(r).ljust(length) + "\n" for r in rows)
                if got is not None and got != want.encode(target_codec):
                    fail(case, f"{got!r} != {want!r}")


def fixed_places(work):
    """Fields naming no encoding at a fixed place of records of one, two and four bytes a
    character: compared with a constant, trimmed and written as the characters they hold."""
    rows = [("k1", "  aa"), ("k2", "bb  "), ("K3", "cC  ")]
    for encoding, codec in ENCODINGS:
        unit = len(" ".encode(codec))
        with open(os.path.join(work, "fx.txt"), "wb") as f:
            f.write("".join(k + v + "\n" for k, v in rows).encode(codec))
        source = (f"/INFILE fx.txt STREAM LF ENCODING {encoding}\n"
                  f"/RECORDLAYOUT r {{ k CHARACTER {2 * unit}, v CHARACTER {4 * unit} }}\n/COPY\n")
        # (Compared in EBCDIC records, such a field was right already.)
        compared = [] if codec.startswith("cp") else [
            ("EQ", "", "r.k EQ 'k2'", lambda k, v: k == "k2"),
            ("GT", "", "r.k GT 'k1'", lambda k, v: order(codec, k) > order(codec, "k1"))]
        for name, derived, condition, holds in compared + [
                ("Trim", "/DERIVEDFIELD t FUNCTIONCALL Trim(r.v) 4 CHARACTER\n", "t EQ 'aa'",
                 lambda k, v: v.strip(" ") == "aa"),
                ("ToUpper", "/DERIVEDFIELD t FUNCTIONCALL ToUpper(r.v) 4 CHARACTER\n",
                 "t EQ 'CC'", lambda k, v: v.strip(" ").upper() == "CC")]:
            case = f"{encoding} fixed {name}"
            got = output(work, case, source + derived + f"/CONDITION c {condition}\n/INCLUDE c\n"
                         f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
            want = "".join(k + v + "\n" for k, v in rows if holds(k, v)).encode(codec)
            if got is not None and got != want:
                fail(case, f"{got.decode(codec, 'replace')!r} != {want.decode(codec)!r}")
        case = f"{encoding} fixed Substring written in ASCII"
        got = output(work, case, source + "/DERIVEDFIELD t FUNCTIONCALL Substring(r.v, 3, 2) 2 "
                     "CHARACTER\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING ASCII\n"
                     "/REFORMAT r.k, t\n")
        want = "".join(k + v[2:4] + "\n" for k, v in rows).encode("ascii")
        if got is not None and got != want:
            fail(case, f"{got!r} != {want!r}")


# A UTF-8 XML document of one record, over its schema orders.xsd.
ORDERS_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="orders"><xs:complexType><xs:sequence>
<xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
<xs:element name="customer" type="xs:string"/>
</xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element>
</xs:schema>
"""
ORDERS_XML = ('<?xml version="1.0" encoding="UTF-8"?>\n<orders xmlns:xsi='
              '"http://www.w3.org/2001/XMLSchema-instance" '
              'xsi:noNamespaceSchemaLocation="orders.xsd">\n'
              '<order><customer>k9</customer></order>\n</orders>\n')


def own_encodings(work):
    """A delimited field naming an encoding of its own other than its file's given one is read
    in the file's (the text between the records' delimiters is in it), warned with 2714 once for
    the field; a compatible form of the file's encoding (its
    byte order open) is taken silently. So too in a task that reads an XML document beside the
    file (whose record the condition does not take)."""
    rows = [("k1", "ab"), ("k2", "cd")]
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(ORDERS_XSD)
    with open(os.path.join(work, "o.xml"), "w") as f:
        f.write(ORDERS_XML)
    for (encoding, codec, own, warned), xml in itertools.product([
            ("UTF-16LE", "utf-16-le", "UTF-16BE", True),
            ("UTF-16BE", "utf-16-be", "ASCII", True),
            ("UTF-32LE", "utf-32-le", "UTF-32BE", True),
            ("UTF-32BE", "utf-32-be", "UTF-32", False),
            ("CP37USA", "cp037", "ASCII", True),
            ("CP500GLOBAL", "cp500", "CP37USA", True)], ("", "/INFILE o.xml XML\n")):
        case = f"{encoding} file, field of {own}{', beside XML' if xml else ''}"
        with open(os.path.join(work, "fx.txt"), "wb") as f:
            f.write("".join(k + "," + v + "\n" for k, v in rows).encode(codec))
        task = (f"/INFILE fx.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n{xml}"
                f"/DELIMITEDRECORDLAYOUT r {{ k CHARACTER ENCODING {own}, v CHARACTER }}\n"
                "/COPY\n/CONDITION c r.k EQ 'k2'\n/INCLUDE c\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING ASCII\n/REFORMAT r.k, r.v\n")
        status, log = run(work, task)
        if status != 0:
            fail(case, f"status {status}: {log}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            got = f.read()
        if got != b"k2cd\n":
            fail(case, f"{got!r}")
        warning = (f'(FEOFE) the character encoding "{encoding}" for the source "fx.txt" will '
                   f'override the field encoding "{own}" of field "k"')
        if log.count("FEOFE") != (1 if warned else 0) or (warned and warning not in log):
            fail(case, f"warning 2714 {'missing' if warned else 'given'}: {log}")


def keys_placed_apart_by_headers(work):
    """A key over two UTF-16 or UTF-32 sources whose headers place it apart (a value each
    source holds in its own form) compares as the records' characters, filled with the
    encoding's blanks: /STABLE writes the records in python3's stable order by code point (a
    character above U+00FF after one below it in either byte order), a value followed by blanks
    equal to the value, equal values in the order of the sources."""
    first = [("b", "x0"), ("\u0101", "x1"), ("a", "x2"), ("\u00e9", "x3"), ("a ", "x4"),
             ("\u0100b", "x5")]
    second = [("a", "h0"), ("\u00e9", "h1"), ("b  ", "h2"), ("\u0101", "h3"), ("\u00ffz", "h4")]
    want = [v for _, v in sorted(first + second, key=lambda r: r[0].rstrip(" "))]
    for encoding, codec in [("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"),
                            ("UTF-32LE", "utf-32-le")]:
        case = f"key placed apart by headers, {encoding}"
        with open(os.path.join(work, "a.csv"), "wb") as f:
            f.write(("k,v\n" + "".join(f"{k},{v}\n" for k, v in first)).encode(codec))
        with open(os.path.join(work, "b.csv"), "wb") as f:
            f.write(("v;k\n" + "".join(f"{v};{k}\n" for k, v in second)).encode(codec))
        got = output(work, case, "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
                     "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
                     f"/INFILE a.csv STREAM LF FIELDSEPARATOR ',' HEADER h1 ENCODING {encoding} "
                     "LAYOUT l1\n"
                     f"/INFILE b.csv STREAM LF FIELDSEPARATOR ';' HEADER h2 ENCODING {encoding} "
                     "LAYOUT l2\n/KEYS k\n/STABLE\n"
                     f"/OUTFILE out.txt OVERWRITE STREAM LF ',' ENCODING {encoding}\n/REFORMAT v\n")
        if got is not None and got.decode(codec).split() != want:
            fail(case, f"{got.decode(codec).split()} != {want}")


def ascii_compatible_files(work):
    """A field naming none in a UTF-8 file keeps its bytes: a constant beyond ASCII matches it
    and a function reads it as those bytes, as in an ASCII file (read as UTF-8 text, the task's
    constants are taken in the locale's characters and such a constant would match nothing)."""
    with open(os.path.join(work, "u8.txt"), "wb") as f:
        f.write("\u00e9a,1\nab,2\n\u00c9b,3\n".encode("utf-8"))
    case = "UTF-8 file, field naming none"
    got = output(work, case, "/INFILE u8.txt STREAM LF FIELDSEPARATOR ',' ENCODING UTF-8\n"
                 "/FIELDS k 1:, n 2:\n/COPY\n/DERIVEDFIELD s FUNCTIONCALL Substring(k, 2, 2) 2 "
                 "CHARACTER\n/CONDITION c k EQ '\u00e9a' OR n EQ '2'\n/INCLUDE c\n"
                 "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT k, s\n")
    # (Substring's two bytes of "\u00e9a": the second byte of its first character and "a".)
    want = "\u00e9a".encode("utf-8") + "\u00e9a".encode("utf-8")[1:3] + b"\nabb \n"
    if got is not None and got != want:
        fail(case, f"{got!r} != {want!r}")


def code_page_fields(work):
    """A field naming an EBCDIC code page in a file that names no encoding (an ASCII file whose
    records hold that field's bytes in the code page): written into an ASCII target as its
    characters, and into a target of its code page as its bytes, from a fixed and a delimited
    layout; the ASCII field beside it is written as it stands."""
    values = ["ab", "Cd", "x!"]
    for encoding, codec in [("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")]:
        fixed = b"".join(v.encode(codec) + b"zz\n" for v in values)
        delimited = b"".join(v.encode(codec) + b",zz\n" for v in values)
        for kind, data, source in [
                ("fixed", fixed, f"STREAM LF\n/RECORDLAYOUT d {{ k CHARACTER 2 ENCODING "
                 f"{encoding}, w CHARACTER 2 }}\n"),
                ("delimited", delimited, f"STREAM LF FIELDSEPARATOR ','\n/DELIMITEDRECORDLAYOUT "
                 f"d {{ k CHARACTER ENCODING {encoding}, w CHARACTER }}\n")]:
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(data)
            # (Written from a fixed place into its code page, such a field was right already.)
            targets = [("ASCII", "ascii")] + ([] if kind == "fixed" else [(encoding, codec)])
            for target, target_codec in targets:
                case = f"{kind} field of {encoding} in an ASCII file written in {target}"
                got = output(work, case, f"/INFILE in.txt {source}/COPY\n"
                             f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n"
                             "/REFORMAT d.k, d.w\n")
                want = "".join(v + "zz\n" for v in values).encode(target_codec)
                if got is not None and got != want:
                    fail(case, f"{got!r} != {want!r}")


# Characters whose bytes differ between the code pages, a closing character inside the value
# (doubled) and one beyond ASCII.
ENCLOSED = ["ab[!", "b]\"!", "\u00e9b["]
CODE_PAGES = [("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"), ("CP273GERMANY", "cp273")]


def enclosed_items(work):
    """A field naming its file's code page written ENCLOSEDBY '"','"', from a fixed and from a
    delimited layout, into ASCII (characters beyond it as Latin-1, as an item written as it is)
    and into the code page itself."""
    for encoding, codec in CODE_PAGES:
        fixed = "".join(v.ljust(4) + "x" for v in ENCLOSED).encode(codec)
        delimited = lines((v, "x") for v in ENCLOSED).encode(codec)
        layouts = [
            ("fixed", fixed, f"FIXED 5 ENCODING {encoding}\n"
             f"/RECORDLAYOUT d {{ k CHARACTER 4 ENCODING {encoding}, v CHARACTER 1 }}\n",
             lambda v: v.ljust(4)),
            ("delimited", delimited, f"STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
             f"/DELIMITEDRECORDLAYOUT d {{ k CHARACTER ENCODING {encoding}, "
             f"v CHARACTER ENCODING {encoding} }}\n", lambda v: v),
        ]
        for kind, data, source, written in layouts:
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(data)
            for target, target_codec in ((encoding, codec), ("ASCII", "latin-1")):
                case = f"{encoding} {kind} field ENCLOSEDBY written in {target}"
                task = (f"/INFILE in.txt {source}/COPY\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n"
                        "/REFORMAT d.k ENCLOSEDBY '\"','\"'\n")
                got = output(work, case, task)
                want = "".join('"' + written(v).replace('"', '""') + '"\n' for v in ENCLOSED)
                if got is not None and got != want.encode(target_codec):
                    fail(case, f"{got!r} != {want.encode(target_codec)!r}")


# (case, derived value, python3's answer for a row's v) of derived fields without a declared
# type: they hold the text of the field's encoding they copy, a function answers over it or a
# join gives.
UNTYPED = [("a copy", "d.v", lambda v: v),
           ("ToUpper", "FUNCTIONCALL ToUpper(d.v)", lambda v: v.upper()),
           ("a joined text", "d.v + '-'", lambda v: v + "-")]


def held(v, length):
    """A derived CHARACTER field's text: the characters of the locale's UTF-8, cut or filled
    with blanks to its length in bytes."""
    return v.encode("utf-8")[:length].ljust(length).decode("utf-8")


def derived_values(work):
    """Derived fields over a field naming none in UTF-16 and EBCDIC files, written behind k into
    the file's encoding, ASCII (letters beyond it as Latin-1) and UTF-8 as the characters they
    hold: without a declared type (a copy, an upper case, a joined text; their bytes were handed
    on as the task's characters, converted a second time into the file's encoding and written
    unconverted into the others), and CHARACTER 4, which holds the task's characters in the
    locale's UTF-8 (it held a letter beyond ASCII as a byte of Latin-1, written so into UTF-8
    and matching no constant); of those, the rows whose value equals a constant beyond ASCII."""
    rows = [("k1", "ab"), ("k2", "c\u00e9"), ("k3", "\u00fcx")]
    for encoding, codec in [("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"),
                            ("CP37USA", "cp037")]:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines(rows).encode(codec))
        source = (f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
                  f"{plain_layout(encoding)}/COPY\n")
        for target, target_codec in ((encoding, codec), ("ASCII", "latin-1"),
                                     ("UTF-8", "utf-8")):
            written = f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n/REFORMAT d.k, r\n"
            for name, value, answer in UNTYPED:
                case = f"{encoding} untyped {name} written in {target}"
                got = output(work, case, source + f"/DERIVEDFIELD r {value}\n" + written)
                want = "".join(k + answer(v) + "\n" for k, v in rows).encode(target_codec)
                if got is not None and got != want:
                    fail(case, f"{got!r} != {want!r}")
            case = f"{encoding} CHARACTER copy beyond ASCII written in {target}"
            got = output(work, case, source + "/DERIVEDFIELD r d.v 4 CHARACTER\n"
                         "/CONDITION c r EQ 'c\u00e9' OR r EQ '\u00fcx'\n/INCLUDE c\n" + written)
            # Four bytes in UTF-8, four characters in the others.
            want = "".join(k + (held(v, 4) if target == "UTF-8" else held(v, 4).ljust(4)) + "\n"
                           for k, v in rows[1:]).encode(target_codec)
            if got is not None and got != want:
                fail(case, f"{got!r} != {want!r}")


def named_code_page_values(work):
    """A derived copy without a declared type of a field naming CP37USA in an ASCII file: written
    into an ASCII target as its characters and into one of the code page as its bytes (its
    EBCDIC bytes were written into ASCII, and converted a second time into the code page)."""
    values = ["ab", "Cd", "x!"]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(b"k," + v.encode("cp037") + b"\n" for v in values))
    for target, target_codec in (("ASCII", "ascii"), ("CP37USA", "cp037")):
        case = f"untyped copy of a CP37USA field in an ASCII file written in {target}"
        got = output(work, case, "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                     "/DELIMITEDRECORDLAYOUT d { k CHARACTER, v CHARACTER ENCODING CP37USA }\n"
                     "/COPY\n/DERIVEDFIELD r d.v\n"
                     f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n/REFORMAT r\n")
        want = "".join(v + "\n" for v in values).encode(target_codec)
        if got is not None and got != want:
            fail(case, f"{got!r} != {want!r}")


def derived_number_keys(work):
    """A derived number written out by the engine (a product of two delimited numbers of the
    records) as the key, descending: sorted by the products python3 computes."""
    rows = [(f"r{i}", i % 7 + 1, 1000 + 37 * i) for i in range(40)]  # products all differ
    for encoding, codec in ENCODINGS:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines((k, str(n), str(m)) for k, n, m in rows).encode(codec))
        case = f"{encoding} derived number key"
        task = (f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
                "/FIELDS k 1: - 1: CHARACTER, n 2: - 2: EN, m 3: - 3: EN\n"
                "/DERIVEDFIELD p n * m EN 7\n/KEYS p DESCENDING\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
        got = output(work, case, task)
        ordered = sorted(rows, key=lambda r: -r[1] * r[2])
        want = lines((k, str(n), str(m)) for k, n, m in ordered).encode(codec)
        if got is not None and got != want:
            fail(case, f"{got.decode(codec, 'replace')[:200]!r} != {want.decode(codec)[:200]!r}")


def typed_copies_joined(work):
    """A derived CHARACTER copy of a one-byte field at a fixed place of EBCDIC records (none on
    the field) joined with a constant and with itself, written into the records' code page and
    into ASCII as python3's codecs give the text: the copy holds the task's characters, whose
    room is that of the widest (four bytes under C.UTF-8), and the join took the copy at that room,
    so the text behind it was lost ("k1k k" for "k1kQk")."""
    rows = [("k1", "k"), ("q2", "["), ("z3", "!")]
    for encoding, codec in [("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")]:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(k + j + "\n" for k, j in rows).encode(codec))
        for target, target_codec in ((encoding, codec), ("ASCII", "ascii")):
            case = f"{encoding} typed copy joined written in {target}"
            got = output(work, case, f"/INFILE in.txt STREAM LF ENCODING {encoding}\n"
                         "/FIELDS k 1 CHARACTER 2, j 3 CHARACTER 1\n/COPY\n"
                         "/DERIVEDFIELD x j 1 CHARACTER\n/DERIVEDFIELD y x + 'Q' + x\n"
                         f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n"
                         "/REFORMAT k, y\n")
            want = "".join(k + j + "Q" + j + "\n" for k, j in rows).encode(target_codec)
            if got is not None and got != want:
                fail(case, f"{got!r} != {want!r}")


def functions_over_joined_encodings(work):
    """A function given a text joined by + from a field naming an encoding (an EBCDIC code page,
    UTF-16) and one naming none, in a file that names none: the join holds the task's
    characters, which the function reads as such, written into ASCII as python3's codecs give
    the text (the function read the join as text of its first side's encoding: Substring and
    ToUpper wrote that encoding's bytes taken for other characters)."""
    rows = [("XY", "AB"), ("xy", "ab"), (" q", "z ")]
    functions = [("Substring(r.e + r.a, 2, 2)", 2, lambda t: t[1:3]),
                 ("ToUpper(r.e + r.a)", 4, str.upper),
                 ("Trim(r.e + r.a)", 4, str.strip),
                 ("ToLower(r.a + r.e)", 4, str.lower)]
    for encoding, codec, width in [("CP37USA", "cp037", 1), ("UTF-16LE", "utf-16-le", 2)]:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(b"".join(e.encode(codec) + a.encode("ascii") + b"\n" for e, a in rows))
        for function, length, answer in functions:
            case = f"{function} over {encoding} and ASCII fields"
            got = output(work, case, "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { e CHARACTER "
                         f"{2 * width} ENCODING {encoding}, a CHARACTER 2 }}\n/COPY\n"
                         f"/DERIVEDFIELD j FUNCTIONCALL {function} {length} CHARACTER\n"
                         "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT j\n")
            joined = ["".join(r) if "r.e +" in function else r[1] + r[0] for r in rows]
            want = "".join(answer(t).ljust(length) + "\n" for t in joined).encode("ascii")
            if got is not None and got != want:
                fail(case, f"{got!r} != {want!r}")


def wide_datetime_keys(work):
    """A DATETIME key at a fixed place of UTF-16 and UTF-32 records, ascending and descending,
    in masks of the year first, of the day first and with a time: the records in python3's
    datetime order of the same values, equal dates kept in their input order (before, the mask
    read the characters' bytes, every record compared equal and the input order stayed). A
    ROLLUP over such a date gives python3's GROUP BY of the dates and the grand total."""
    import datetime
    rng = random.Random(29)
    base = datetime.datetime(2001, 6, 15, 12, 30, 45)
    # Few enough moments that many records share one.
    moments = [base + datetime.timedelta(seconds=rng.randrange(-10 ** 9, 10 ** 9))
               for _ in range(25)]
    # Mask, python3's form of it, the value compared, blanks behind the date in its field (a
    # long field's characters are more than a compare holds on its stack).
    masks = [("YEAR-MM0-DD0", "%Y-%m-%d", lambda m: m.date(), 0),
             ("DD0.MM0.YEAR", "%d.%m.%Y", lambda m: m.date(), 0),
             ("YEAR-MM0-DD0 HH0:MI0:SE0", "%Y-%m-%d %H:%M:%S", lambda m: m, 0),
             ("DD0.MM0.YEAR", "%d.%m.%Y", lambda m: m.date(), 60)]
    rows = [(rng.choice(moments), "%03d" % i) for i in range(120)]
    for encoding, codec in ENCODINGS[:4]:
        unit = len(" ".encode(codec))
        for mask, form, value_of, blanks in masks:
            width = len(base.strftime(form)) + blanks
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write("".join(m.strftime(form).ljust(width) + n for m, n in rows).encode(codec))
            for descending in (False, True):
                case = (f"{encoding} datetime key ({mask}) {width}"
                        f"{' descending' if descending else ''}")
                got = output(work, case, f"/INFILE in.txt FIXED {(width + 3) * unit} ENCODING "
                             f"{encoding}\n/FIELDS d 1 DATETIME ({mask}) {width * unit}, "
                             f"n {width * unit + 1} CHARACTER {3 * unit}\n"
                             f"/KEYS d{' DESCENDING' if descending else ''}\n"
                             f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
                ordered = sorted(rows, key=lambda r: value_of(r[0]), reverse=descending)
                want = "".join(m.strftime(form).ljust(width) + n + "\n"
                               for m, n in ordered).encode(codec)
                if got is not None and got != want:
                    fail(case, f"{got.decode(codec, 'replace')[:120]!r} != "
                               f"{want.decode(codec)[:120]!r}")
        # A ROLLUP over the day first date: a record per day in date order, then the total.
        amounts = [rng.randrange(1, 1000) for _ in rows]
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(m.strftime("%d.%m.%Y") + "%06d" % a
                            for (m, _), a in zip(rows, amounts)).encode(codec))
        case = f"{encoding} ROLLUP over a datetime"
        got = output(work, case, f"/INFILE in.txt FIXED {16 * unit} ENCODING {encoding}\n"
                     f"/FIELDS d 1 DATETIME (DD0.MM0.YEAR) {10 * unit}, "
                     f"amt {10 * unit + 1} EN {6 * unit}\n/DIMENSIONSET S ROLLUP (d)\n"
                     "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                     f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
        totals = {}
        for (m, _), a in zip(rows, amounts):
            totals[m.date()] = totals.get(m.date(), 0) + a
        want = [(d.strftime("%d.%m.%Y"), t) for d, t in sorted(totals.items())]
        want.append(("", sum(amounts)))
        if got is not None:
            shown = [(line[:10].strip(), int(line[10:])) for line in
                     got.decode(codec).splitlines()]
            if shown != want:
                fail(case, f"{len(shown)} groups, {len(want)} expected: {shown[:4]} != "
                           f"{want[:4]}")


def code_page_text_to_end(work):
    """Text running to the record's end of records in code page 037 (CP37USA), naming no
    encoding or its file's: a shorter value compares as if filled with the code page's blank
    (0x40), in a stable sort (against python3's stable order of the bytes filled so) and in a
    join's pairing and its sides' sorts, by each way the join is run (a value ending before a
    character whose byte lies below 0x40 sorted after it, and "ab " lost its partners "ab" and
    "ab  ": the missing bytes stood as 0x20). So does such text at a fixed place of four bytes
    in records shorter than it (its sorts filled the missing bytes with 0x20), under a sequence's
    table too (there its sorts and the pairing filled them with 0x20)."""
    rng = random.Random(5371)
    # Blanks behind a value, a character whose byte lies below the blank's (U+0080: 0x20) and
    # one just above it (U+00A0: 0x41), and an empty value.
    def key():
        return "".join(rng.choice(["a", "b", " ", "\u0080", "\u00a0"])
                       for _ in range(rng.randrange(0, 4)))
    # Under a sequence's table (EBCDIC, weighing the code page's bytes as they stand) the fill
    # is the code page's blank too, weighed (it was the byte ' ').
    ebcdic = bytes((bytes([b]).decode("latin-1").encode("cp500")[0] if b != 124 else 0x6A)
                   if b < 128 else 0x3F if b < 255 else 0xFF for b in range(256))
    as_they_stand = bytes(range(256))
    for named, length, sequence in (("", "", ""), (" ENCODING CP37USA", "", ""), ("", " 4", ""),
                                    (" ENCODING CP37USA", " 4", ""), ("", " 4", "EBCDIC"),
                                    (" ENCODING CP37USA", " 4", "EBCDIC")):
        weights = ebcdic if sequence else as_they_stand
        def filled(k, n, weights=weights):
            return k.encode("cp037").ljust(n, b"\x40").translate(weights)
        where = " at a fixed place" if length else " to the record's end"
        where += f" by {sequence}" if sequence else ""
        collating = f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" if sequence else ""
        text = f"CHARACTER{length}{named}"
        rows = [("P%03d" % i, key()) for i in range(300)]
        with open(os.path.join(work, "cp.txt"), "wb") as f:
            f.write("".join(p + k + "\n" for p, k in rows).encode("cp037"))
        case = f"CP37USA text{where}{named} sorted"
        got = output(work, case, collating + "/INFILE cp.txt STREAM LF ENCODING CP37USA\n"
                     f"/RECORDLAYOUT d {{ p CHARACTER 4, k {text} }}\n/KEYS d.k\n"
                     "/STABLE\n"
                     "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING CP37USA\n/REFORMAT p\n")
        want = [p for p, k in sorted(rows, key=lambda r: filled(r[1], 4))]
        if got is not None and got.decode("cp037").split() != want:
            fail(case, f"{got.decode('cp037').split()[:20]} != {want[:20]}")
        sides = {"l": [("L%03d" % i, key()) for i in range(200)],
                 "r": [("R%03d" % i, key()) for i in range(150)]}
        for s, side in sides.items():
            with open(os.path.join(work, s + ".txt"), "wb") as f:
                f.write("".join(p + k + "\n" for p, k in side).encode("cp037"))
        def same(a, b):
            return filled(a, 4) == filled(b, 4)
        want = [lp + rp for lp, lk in sides["l"] for rp, rk in sides["r"] if same(lk, rk)]
        want += [lp + "    " for lp, lk in sides["l"]
                 if not any(same(lk, rk) for _, rk in sides["r"])]
        want += ["    " + rp for rp, rk in sides["r"]
                 if not any(same(lk, rk) for _, lk in sides["l"])]
        task = (collating + "/INFILE l.txt STREAM LF ENCODING CP37USA\n"
                f"/RECORDLAYOUT lr {{ lp CHARACTER 4, lk {text} }}\n/JOINKEYS lk\n"
                "/INFILE r.txt STREAM LF ENCODING CP37USA\n"
                f"/RECORDLAYOUT rr {{ rp CHARACTER 4, rk {text} }}\n/JOINKEYS rk\n"
                "/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING CP37USA\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                       {"TLV_SMALL_JOIN_SIDE": "1"}):
            case = f"CP37USA text{where}{named} joined {method}"
            done = subprocess.run([TALVANE], cwd=work, input=task.encode(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=dict(os.environ, LC_ALL="C.UTF-8", **method))
            if done.returncode != 0:
                fail(case, f"status {done.returncode}: {done.stderr.decode('latin-1')}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = f.read().decode("cp037").split("\n")[:-1]
            if sorted(got) != sorted(want):
                fail(case, f"{len(got)} records, {len(want)} expected: "
                           f"{sorted(set(want) - set(got))[:6]} missing, "
                           f"{sorted(set(got) - set(want))[:6]} not expected")


def main():
    work = tempfile.mkdtemp(prefix="record-encodings-")
    try:
        conditions(work)
        replacements(work)
        fixed_places(work)
        own_encodings(work)
        keys_placed_apart_by_headers(work)
        ascii_compatible_files(work)
        code_page_fields(work)
        enclosed_items(work)
        derived_number_keys(work)
        derived_values(work)
        named_code_page_values(work)
        typed_copies_joined(work)
        functions_over_joined_encodings(work)
        wide_datetime_keys(work)
        code_page_text_to_end(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.stderr.write(f"{len(failures)} case(s) failed\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
