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
field stopped the run as not built). Texts joined by + in a condition or a derived field are
joined as the characters they hold (they stopped the run as not built); a derived field of a
function's answer or of a joined text holds the task's characters, compared with a constant as
such in EBCDIC files too (the constant was put into the code page, so nothing matched); a
number a derived field computes is sorted by as the number it is (it was read as text of the
files' encoding, so the records kept their order).
Usage: record_encodings_test.py <talvane program>
"""
import os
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
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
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


# (case, derived field or none, condition, which rows it holds for given the codec)
CONDITIONS = [
    ("EQ", None, "d.k EQ 'k1'", lambda c, r: r[0] == "k1"),
    ("EQ of a value with blanks", None, "d.v EQ 'aa'", lambda c, r: r[1] == "aa"),
    ("NE", None, "d.k NE 'k2'", lambda c, r: r[0] != "k2"),
    ("GT", None, "d.k GT 'k1'", lambda c, r: order(c, r[0]) > order(c, "k1")),
    ("LT", None, "d.k LT 'k2'", lambda c, r: order(c, r[0]) < order(c, "k2")),
    ("CT", None, "d.k CT '2'", lambda c, r: "2" in r[0]),
    # A derived field of a function's answer holds the task's characters: compared with a
    # constant as such in EBCDIC files too (the constant used to be put into the code page, so
    # nothing matched).
    ("Replace", "/DERIVEDFIELD r FUNCTIONCALL Replace(d.v, 'b', 'X') 8 CHARACTER\n",
     "r EQ 'XX'", lambda c, r: r[1].replace("b", "X") == "XX"),
    ("Replace by a longer text",
     "/DERIVEDFIELD r FUNCTIONCALL Replace(d.v, 'a', 'yz') 8 CHARACTER\n",
     "r EQ '  yzyz'",
     lambda c, r: r[1].replace("a", "yz").rstrip() == "  yzyz"),
    ("a derived upper case", "/DERIVEDFIELD r FUNCTIONCALL ToUpper(d.k) 4 CHARACTER\n",
     "r EQ 'K1'", lambda c, r: r[0].upper().rstrip() == "K1"),
    ("a derived copy of the field", "/DERIVEDFIELD r d.w 2 CHARACTER\n", "r EQ 'y'",
     lambda c, r: r[2] == "y"),
    # Texts of the records' encoding joined with a constant (they used to stop the run as not
    # built), in a condition and through a derived field.
    ("a joined text", None, "d.k + '-' + d.w EQ 'k2-y'", lambda c, r: r[0] + "-" + r[2] == "k2-y"),
    ("a derived joined text", "/DERIVEDFIELD r d.w + d.k 8 CHARACTER\n", "r EQ 'xk1'",
     lambda c, r: r[2] + r[0] == "xk1"),
]


def lines(rows):
    return "".join(",".join(r) + "\n" for r in rows)


def conditions(work):
    for encoding, codec in ENCODINGS:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines(ROWS).encode(codec))
        source = f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
        for name, derived, condition, holds in CONDITIONS:
            case = f"{encoding} {name}"
            task = (source + layout(encoding) + "/COPY\n" + (derived or "") +
                    f"/CONDITION c {condition}\n/INCLUDE c\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
            got = output(work, case, task)
            want = lines([r for r in ROWS if holds(codec, r)]).encode(codec)
            if got is not None and got != want:
                fail(case, f"{got.decode(codec, 'replace')!r} != {want.decode(codec)!r}")


def replacements(work):
    """Replace's answer written behind k into an ASCII target and into one of the file's
    encoding, filled with that encoding's blanks to its length."""
    rows = [r for r in ROWS if all(ord(ch) < 128 for ch in "".join(r))]
    for encoding, codec in ENCODINGS:
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lines(rows).encode(codec))
        source = f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
        for target, target_codec in ((encoding, codec), ("ASCII", "ascii")):
            case = f"{encoding} Replace written in {target}"
            task = (source + layout(encoding) + "/COPY\n"
                    "/DERIVEDFIELD r FUNCTIONCALL Replace(d.v, 'b', 'XY') 8 CHARACTER\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {target}\n"
                    "/REFORMAT d.k, r\n")
            got = output(work, case, task)
            want = "".join(r[0] + r[1].replace("b", "XY").ljust(8) + "\n" for r in rows)
            if got is not None and got != want.encode(target_codec):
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


def main():
    work = tempfile.mkdtemp(prefix="record-encodings-")
    try:
        conditions(work)
        replacements(work)
        enclosed_items(work)
        derived_number_keys(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.stderr.write(f"{len(failures)} case(s) failed\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
