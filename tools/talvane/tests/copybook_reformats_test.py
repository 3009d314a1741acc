#!/usr/bin/env python3
"""Reformat items of copybook records and of numbers read in EBCDIC written to targets of
another encoding than the records are read in, through the command program on generated
records: numbers whose sign is embedded in their first or last digit (PIC S9 with and without
SIGN LEADING; TP, LP, ZD and LZ fields of EBCDIC records, whose digits carry the sign in their
zone) and numbers with a separate sign are written as the target's text of the characters of
their sign form, each against python3's codecs over the same records.
Usage: copybook_reformats_test.py <talvane program>
"""
import os
import random
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []

COPYBOOK = ("       01 R.\n           05 K PIC X(3).\n           05 T PIC S9(5).\n"
            "           05 L PIC S9(4) SIGN LEADING.\n"
            "           05 S PIC S9(3) SIGN TRAILING SEPARATE.\n")
POSITIVE = "{ABCDEFGHI"
NEGATIVE = "}JKLMNOPQR"


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def embedded(value, digits, leading):
    # A digit carries the sign in the first form: '{', 'A'-'I' positive, '}', 'J'-'R' negative.
    text = "%0*d" % (digits, abs(value))
    at = 0 if leading else digits - 1
    sign = (NEGATIVE if value < 0 else POSITIVE)[int(text[at])]
    return text[:at] + sign + text[at + 1:]


def generated(count, seed):
    # Zero and the largest magnitudes of both signs among random values.
    rng = random.Random(seed)
    records = []
    for i in range(count):
        t = [0, 99999, -99999, -1][i] if i < 4 else rng.randrange(-99999, 100000)
        records.append(("%03d" % rng.randrange(1000), embedded(t, 5, False),
                        embedded(rng.randrange(-9999, 10000), 4, True),
                        "%03d%s" % (abs(v := rng.randrange(-999, 1000)), "-" if v < 0 else "+")))
    return records


def run(work, task):
    out = os.path.join(work, "out.txt")
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    got = b""
    if os.path.exists(out):
        with open(out, "rb") as f:
            got = f.read()
    return done.returncode, done.stderr.decode("latin-1"), got


def targets(work, records):
    """Every field written to a target of each encoding: the same characters in the target's
    encoding, a negative number's sign digit included."""
    head = "/DATADICTIONARY rec.cpy COBOL\n/INFILE in.txt STREAM LF\n/COPY\n"
    for encoding, codec in (("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"),
                            ("UTF-32BE", "utf-32-be"), ("UTF-8", "utf-8"),
                            ("EBCDIC", "cp037")):
        for items in ("K, T, L, S", "T, K", "L"):
            names = [n.strip() for n in items.split(",")]
            expected = b"".join(
                ("".join({"K": r[0], "T": r[1], "L": r[2], "S": r[3]}[n] for n in names)
                 + "\n").encode(codec) for r in records)
            status, err, got = run(work, head + "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING "
                                   + encoding + "\n/REFORMAT " + items + "\n")
            if status != 0 or got != expected:
                fail(f"{items} into {encoding}",
                     f"status {status}, {len(got)} bytes against {len(expected)}: {err[-600:]}")


def ebcdic_sources(work):
    """Records read in EBCDIC, whose digits carry the sign in their zone (C, A, E and F
    positive, D and B negative), written to targets of other encodings: the sign digit becomes
    the character of its sign form ('{', 'A'-'I', '}', 'J'-'R' for TP and LP; '0'-'9', 'p'-'y'
    for ZD and LZ), also in a code page that places '{' and '}' elsewhere, where converting the
    byte as a character would write other letters; against python3 over generated records."""
    forms = {"TP": ("{ABCDEFGHI", "}JKLMNOPQR", False), "LP": ("{ABCDEFGHI", "}JKLMNOPQR", True),
             "ZD": ("0123456789", "pqrstuvwxy", False), "LZ": ("0123456789", "pqrstuvwxy", True)}
    rng = random.Random(5373)
    rows = [("".join(rng.choice("abcxyz") for _ in range(3)),
             [(rng.randrange(1000), rng.choice("CAEFDB")) for _ in range(2)]) for _ in range(5000)]
    rows[:3] = [("key", [(0, "C"), (0, "D")]), ("abc", [(999, "B"), (5, "E")]),
                ("xyz", [(10, "F"), (120, "A")])]

    def zoned(value, zone, leading, codec):
        digits = ("%03d" % value).encode(codec)
        at = 0 if leading else 2
        signed = bytes([int(zone, 16) << 4 | value // 10 ** (2 - at) % 10])
        return digits[:at] + signed + digits[at + 1:]

    def shown(value, zone, form):
        positive, negative, leading = form
        text = "%03d" % value
        at = 0 if leading else 2
        sign = (negative if zone in "DB" else positive)[int(text[at])]
        return text[:at] + sign + text[at + 1:]
    for source, codec in (("EBCDIC", "cp037"), ("CP273GERMANY", "cp273")):
        for first, second in (("TP", "LP"), ("ZD", "LZ")):
            with open(os.path.join(work, "ebcdic.txt"), "wb") as f:
                f.write(b"".join(k.encode(codec)
                                 + zoned(*n[0], forms[first][2], codec)
                                 + zoned(*n[1], forms[second][2], codec)
                                 + "\n".encode(codec) for k, n in rows))
            for target, out in (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be"),
                                ("ASCII", "ascii")):
                expected = b"".join((shown(*n[1], forms[second]) + k + shown(*n[0], forms[first])
                                     + "\n").encode(out) for k, n in rows)
                status, err, got = run(work, f"/INFILE ebcdic.txt STREAM LF ENCODING {source}\n"
                                       f"/FIELDS k 1 CHARACTER 3, a 4 {first} 3, b 7 {second} 3\n"
                                       "/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING "
                                       f"{target}\n/REFORMAT b, k, a\n")
                if status != 0 or got != expected:
                    fail(f"{first} and {second} read in {source} into {target}",
                         f"status {status}, {len(got)} bytes against {len(expected)}: {err[-600:]}")
    # A record that ends inside a number lacks its sign digit: the digits it holds are written
    # as they are, filled to the number's length.
    with open(os.path.join(work, "ebcdic.txt"), "wb") as f:
        f.write(b"".join(k.encode("cp037") + n + b"\x25" for k, n in
                         (("abc", b"\xf1\xf2\xd3"), ("abd", b"\xf1\xf2"), ("abe", b"\xf1\xf2\xc3"))))
    status, err, got = run(work, "/INFILE ebcdic.txt STREAM LF ENCODING EBCDIC\n"
                           "/FIELDS k 1 CHARACTER 3, a 4 TP 3\n/COPY\n/OUTFILE out.txt OVERWRITE "
                           "STREAM LF ENCODING UTF-16LE\n/REFORMAT a, k\n")
    if status != 0 or got != "12Labc\n12 abd\n12Cabe\n".encode("utf-16-le"):
        fail("a record that ends inside a trailing sign's number", f"status {status}, {got!r}: {err[-600:]}")


with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write(COPYBOOK)
    records = generated(20000, 5371)
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(("".join(r) + "\n").encode("ascii") for r in records))
    targets(work, records)
    ebcdic_sources(work)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("copybook reformats: all cases passed")
