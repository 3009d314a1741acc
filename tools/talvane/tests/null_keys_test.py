#!/usr/bin/env python3
"""Sorts, merges and summarises fixed records by keys whose fields carry a null-indicator byte
(NULLBYTEPREFIX: the byte before the field, 0 for null) through the command program on
generated data, against python3: a null orders before every value when ascending and after
them when descending, two nulls are equal whatever bytes their fields hold (the next key
decides, then the input order), and a summary folds every null of a key into one group. The
first key's indicator is the record's first byte. A field null when blank (NULLIFEMPTY) orders
the same way: any run of spaces and tabs is null, a value below the blank (a control
character) still follows the nulls; so does a delimited field null when blank, whether quoted
or not. In memory and through sortwork, with one phase-1 reader and
with three. A value made from a nullable field (a copy, a function, an expression) is null in
the same records, in conditions and keys; the null constant in every record. Keys over numbers
converted from a nullable number keep each record's null state in the key.
Usage: null_keys_test.py <talvane program>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []
passed = 0

LENGTH = 16
LAYOUT = "/RECORDLAYOUT r { i1 1, k1 3 NULLBYTEPREFIX, i2 1, k2 2 NULLBYTEPREFIX, amt 4 EN, seq 5 }\n"
MEMORY = [("in memory", ""), ("through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")]
READERS = [("one reader", {}), ("three readers", {"VARNHOLT_PARALLEL_INPUT": "3"})]


def check(case, got, expected, err=""):
    global passed
    if got == expected:
        passed += 1
        return
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {err[:2000]}\n{got[:96]!r}\n!=\n{expected[:96]!r}\n")


def run(work, task, environment=None):
    env = dict(os.environ)
    env.pop("VARNHOLT_PARALLEL_INPUT", None)
    env.update(environment or {})
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    out = os.path.join(work, "out.dat")
    got = b""
    if done.returncode == 0 and os.path.exists(out):
        with open(out, "rb") as f:
            got = f.read()
    if os.path.exists(out):
        os.remove(out)
    return done.returncode, got, done.stderr.decode("latin-1")


def records(seed, count):
    """Records of r: each key is null about one time in five, its field then holding junk."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        parts = []
        for width, letters in ((3, "abcd"), (2, "pq")):
            null = rng.random() < 0.2
            value = "".join(rng.choice("xyz" if null else letters) for _ in range(width))
            parts.append((b"\0" if null else b"\1") + value.encode())
        out.append(b"".join(parts) + f"{rng.randrange(10):4d}{i:05d}".encode())
    return out


def key1(r):
    return (r[0] != 0, r[1:4] if r[0] else b"")


def key2(r):
    return (r[4] != 0, r[5:7] if r[4] else b"")


class Descending:
    """Reverses the order of a key (nulls then come last), for a stable python3 sort."""
    def __init__(self, key):
        self.key = key

    def __lt__(self, other):
        return other.key < self.key

    def __eq__(self, other):
        return self.key == other.key


def write(work, name, recs):
    with open(os.path.join(work, name), "wb") as f:
        f.write(b"".join(recs))


def sorts(work):
    recs = records(53, 40000)
    write(work, "in.dat", recs)
    cases = [
        ("first key", "/KEYS k1\n", key1),
        ("first key descending", "/KEYS k1 DESCENDING\n", lambda r: Descending(key1(r))),
        ("both keys, the second descending", "/KEYS k1, k2 DESCENDING\n",
         lambda r: (key1(r), Descending(key2(r)))),
        ("second key, then the first", "/KEYS k2, k1\n", lambda r: (key2(r), key1(r))),
    ]
    for name, keys, order in cases:
        expected = b"".join(sorted(recs, key=order))
        for memory_name, memory in MEMORY:
            for readers_name, readers in READERS:
                task = (f"{memory}{LAYOUT}/INFILE in.dat {LENGTH} FIXED\n{keys}"
                        f"/OUTFILE out.dat {LENGTH} FIXED OVERWRITE\n")
                status, got, err = run(work, task, readers)
                check(f"{name}, {memory_name}, {readers_name}", got if status == 0 else b"",
                      expected, err)


def summaries(work):
    """Every null of k1 is one group, kept as its first record with the group's total."""
    recs = records(54, 4000)
    write(work, "in.dat", recs)
    groups = {}
    for r in recs:
        k = key1(r)
        if k in groups:
            groups[k][0] += int(r[7:11])
        else:
            groups[k] = [int(r[7:11]), r]
    expected = b"".join(first[:7] + f"{total:4d}".encode() + first[11:]
                        for _, (total, first) in sorted(groups.items()))
    for memory_name, memory in MEMORY:
        task = (f"{memory}{LAYOUT}/INFILE in.dat {LENGTH} FIXED\n/KEYS k1\n/SUMMARIZE TOTAL amt\n"
                f"/OUTFILE out.dat {LENGTH} FIXED OVERWRITE\n")
        status, got, err = run(work, task)
        check(f"summary by a nullable key, {memory_name}", got if status == 0 else b"",
              expected, err)


def merges(work):
    """Two inputs each in key order: ties go to the first input, as a stable sort of both."""
    order = lambda r: (key1(r), Descending(key2(r)))
    first = sorted(records(55, 5000), key=order)
    second = sorted(records(56, 7000), key=order)
    write(work, "m1.dat", first)
    write(work, "m2.dat", second)
    task = (f"/MERGE\n{LAYOUT}/INFILE m1.dat {LENGTH} FIXED\n/INFILE m2.dat {LENGTH} FIXED\n"
            f"/KEYS k1, k2 DESCENDING\n/OUTFILE out.dat {LENGTH} FIXED OVERWRITE\n")
    status, got, err = run(work, task)
    check("merge of two inputs", got if status == 0 else b"",
          b"".join(sorted(first + second, key=order)), err)


BLANKS = [b"   ", b"\t  ", b" \t\t", b"\x01ab", b"abc", b"ab ", b"a  ", b"\x05  ", b"zz "]


def blank_nulls(work):
    """Lines whose 3-byte key is null when blank, sorted both ways and summarised: by the field's
    own statement (NULLIFEMPTY) and by the task's setting (TASKSETTING) where /NULLIF CHARACTER
    EMPTY takes character fields (it was never null in a sort, while a summary took it as
    null); under /NULLIF NUMBER EMPTY such a field is never null, its blanks compared as bytes."""
    rng = random.Random(57)
    lines = [rng.choice(BLANKS) + f"{rng.randrange(10):4d}{i:05d}\n".encode() for i in range(6000)]
    write(work, "b.txt", lines)
    nulls = [l for l in lines if all(c in b" \t" for c in l[:3])]
    values = [l for l in lines if l not in nulls]
    # (name, the key's null statement, the task's /NULLIF, whether blanks are null)
    forms = (("", "NULLIFEMPTY", "", True),
             (" by the task's setting", "TASKSETTING", "/NULLIF CHARACTER EMPTY\n", True),
             (" by the task's setting for numbers", "TASKSETTING", "/NULLIF NUMBER EMPTY\n",
              False))
    for form, statement, nullif, nullable in forms:
        layout = f"{nullif}/RECORDLAYOUT b {{ k 3 {statement}, amt 4 EN, seq 5 }}\n"
        ascending = nulls + sorted(values, key=lambda l: l[:3]) if nullable else \
            sorted(lines, key=lambda l: l[:3])
        descending = sorted(values, key=lambda l: l[:3], reverse=True) + nulls if nullable \
            else sorted(lines, key=lambda l: l[:3], reverse=True)
        blank = "null" if nullable else "not null"
        for name, keys, expected in (
                (f"blank is {blank}{form}", "/KEYS k\n", ascending),
                (f"blank is {blank}{form}, descending", "/KEYS k DESCENDING\n", descending)):
            for memory_name, memory in MEMORY:
                for readers_name, readers in READERS:
                    task = (f"{memory}{layout}/INFILE b.txt STREAM LF\n{keys}"
                            "/OUTFILE out.dat STREAM LF OVERWRITE\n")
                    status, got, err = run(work, task, readers)
                    check(f"{name}, {memory_name}, {readers_name}", got if status == 0 else b"",
                          b"".join(expected), err)
        if not nullable:
            continue
        groups = {}
        for l in nulls + values:
            k = b"" if l in nulls else l[:3]
            groups.setdefault(k, []).append(l)
        expected = []
        for k in sorted(groups):
            members = sorted(groups[k], key=lambda l: int(l[7:12]))
            total = sum(int(l[3:7]) for l in members)
            expected.append(members[0][:3] + f"{total:4d}".encode() + members[0][7:])
        for memory_name, memory in MEMORY:
            task = (f"{memory}{layout}/INFILE b.txt STREAM LF\n/KEYS k\n/SUMMARIZE TOTAL amt\n"
                    "/OUTFILE out.dat STREAM LF OVERWRITE\n")
            status, got, err = run(work, task)
            check(f"summary by a key null when blank{form}, {memory_name}",
                  got if status == 0 else b"", b"".join(expected), err)


TO_END_VALUES = ["", " ", "\t", " \t ", "   ", "a", "a ", "a  ", "a\t", "ab", "b", "Ab", " a",
                 "zz z", "1", "10"]


def blank_nulls_to_the_record_end(work):
    """A key running to the record's end, null when blank (empty, or spaces and tabs only: the
    records' own), sorted both ways, as a derived copy, after and before a one-byte key null
    when blank, and summarised: lines of one byte a character, of UTF-16LE and of the code page CP37USA (made
    with python3's codecs), and fixed records. Nulls come first ascending and last descending
    in input order; values compare by their bytes, a shorter one filled with the records' blank
    (the key pad byte, an ASCII blank; in EBCDIC text the code page's, in UTF-16 two bytes), so
    "a" and "a " are equal and "a<tab>" comes before "a" (in EBCDIC text "a" came before "a ",
    filled with 0x20)."""
    rng = random.Random(61)
    rows = [(rng.randrange(10), rng.choice(" x"), rng.choice(TO_END_VALUES)) for _ in range(6000)]
    # (what, the files' form, python3's codec, the length of a fixed record or none)
    forms = (("lines", "STREAM LF", "ascii", None),
             ("UTF-16LE lines", "STREAM LF ENCODING UTF-16LE", "utf-16-le", None),
             ("CP37USA lines", "STREAM LF ENCODING CP37USA", "cp037", None),
             ("fixed records", "FIXED 14", "ascii", 14))
    for what, form, codec, fixed in forms:
        width = len(" ".encode(codec))
        blank = " ".encode(codec)
        layout = (f"/RECORDLAYOUT r {{ amt {4 * width} EN, s {width} NULLIFEMPTY, seq {5 * width}, "
                  "k CHARACTER NULLIFEMPTY }\n")

        def line(i, row):
            amt, s, k = row
            text = f"{amt:4d}{s}{i:05d}" + (k.ljust(4) if fixed else k)
            return text.encode(codec) + (b"" if fixed else "\n".encode(codec))
        recs = [line(i, row) for i, row in enumerate(rows)]
        write(work, "e.dat", recs)
        rec_of = dict(zip(map(id, rows), recs))

        def k_key(row):
            k = row[2]
            if not k.strip(" \t"):
                return (False, b"")
            # The records' blank: of one byte (the code page's in EBCDIC records) or of two.
            return (True, k.encode(codec) + blank * (8 - len(k)))

        def s_key(row):
            return (False, b"") if row[1] == " " else (True, row[1].encode(codec))
        cases = (("ascending", "/KEYS k\n", k_key, False),
                 ("descending", "/KEYS k DESCENDING\n", k_key, True),
                 ("a derived copy", "/DERIVEDFIELD y k\n/KEYS y\n", k_key, False),
                 ("before a key null when blank", "/KEYS k, s\n",
                  lambda r: (k_key(r), s_key(r)), False),
                 ("after a key null when blank", "/KEYS s, k\n",
                  lambda r: (s_key(r), k_key(r)), False))
        for name, keys, order, reverse in cases:
            if reverse:
                # Values descending, then the nulls in input order.
                nulls = [r for r in rows if not order(r)[0]]
                ordered = sorted((r for r in rows if order(r)[0]), key=order, reverse=True) + nulls
            else:
                ordered = sorted(rows, key=order)
            expected = b"".join(rec_of[id(r)] for r in ordered)
            for memory_name, memory in MEMORY:
                task = (f"{memory}{layout}/INFILE e.dat {form}\n{keys}"
                        f"/OUTFILE out.dat {form} OVERWRITE\n")
                status, got, err = run(work, task)
                check(f"key to the record's end null when blank, {what}, {name}, {memory_name}",
                      got if status == 0 else b"", expected, err)
        groups = {}
        for r in rows:
            groups.setdefault(k_key(r), []).append(r)
        expected = b"".join(
            line(int(rec_of[id(members[0])][4 * width + width:9 * width + width].decode(codec)),
                 (sum(m[0] for m in members), members[0][1], members[0][2]))
            for _, members in sorted(groups.items()))
        for memory_name, memory in MEMORY:
            task = (f"{memory}{layout}/INFILE e.dat {form}\n/KEYS k\n/SUMMARIZE TOTAL amt\n"
                    f"/OUTFILE out.dat {form} OVERWRITE\n")
            status, got, err = run(work, task)
            check(f"summary by a key to the record's end null when blank, {what}, {memory_name}",
                  got if status == 0 else b"", expected, err)


OVERLAPPED_KEYS = [b"     ", b" \t   ", b"    1", b"    7", b"   12", b" 1  2"]


def overlapped_blank_nulls(work):
    """A key null when blank whose last three bytes are the total being summed: the key is
    compared as the record came in, the total written over it."""
    rng = random.Random(59)
    lines = [rng.choice(OVERLAPPED_KEYS) + f"{i:05d}\n".encode() for i in range(400)]
    write(work, "o.txt", lines)
    groups = {}
    for l in lines:
        k = b"" if all(c in b" \t" for c in l[:5]) else l[:5]
        groups.setdefault(k, []).append(l)
    expected = []
    for k in sorted(groups):
        members = groups[k]
        total = sum(int(l[2:5].strip() or b"0") for l in members)
        expected.append(members[0][:2] + f"{total:3d}".encode() + members[0][5:])
    for memory_name, memory in MEMORY:
        task = (f"{memory}/RECORDLAYOUT o {{ k 5 NULLIFEMPTY, seq 5 }}\n/FIELDS n 3 EN 3\n"
                "/INFILE o.txt STREAM LF\n/KEYS k\n/SUMMARIZE TOTAL n\n"
                "/OUTFILE out.dat STREAM LF OVERWRITE\n")
        status, got, err = run(work, task)
        check(f"summary by a key null when blank under its total, {memory_name}",
              got if status == 0 else b"", b"".join(expected), err)


DELIMITED_KEYS = ["", " ", "\t ", '"  "', '"a,b"', "ab", "a", '"x""y"', "\x01a", "zz", '"a"']


def unquoted(text):
    return text[1:-1].replace('""', '"') if text.startswith('"') else text


def delimited_blank_nulls(work):
    """Comma-separated lines whose first field is null when blank (empty, spaces and tabs,
    also within quotes), by its own statement or by the task's setting, sorted both ways and
    summarised."""
    rng = random.Random(58)
    rows = [(rng.choice(DELIMITED_KEYS), rng.randrange(10), i) for i in range(6000)]
    lines = [f"{k},{a},{i:05d}\n".encode() for k, a, i in rows]
    write(work, "d.txt", lines)

    def key(row):
        value = unquoted(row[0])
        return None if all(c in " \t" for c in value) else value.ljust(8)

    nulls = [l for l, r in zip(lines, rows) if key(r) is None]
    values = sorted(((key(r), l) for l, r in zip(lines, rows) if key(r) is not None),
                    key=lambda p: p[0])
    source = ("/DELIMITEDRECORDLAYOUT d { k NULLIFEMPTY, amt EN, seq }\n"
              "/INFILE d.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n")
    # So is a field nullable by the task's setting under /NULLIF CHARACTER EMPTY (it was never
    # null in a sort).
    by_task = "/NULLIF CHARACTER EMPTY\n" + source.replace("NULLIFEMPTY", "TASKSETTING")
    for form, given in (("", source), (" by the task's setting", by_task)):
        for name, keys, expected in (
                (f"delimited, blank is null{form}", "/KEYS k\n", nulls + [l for _, l in values]),
                (f"delimited, blank is null{form}, descending", "/KEYS k DESCENDING\n",
                 [l for _, l in sorted(values, key=lambda p: p[0], reverse=True)] + nulls)):
            for memory_name, memory in MEMORY:
                for readers_name, readers in READERS:
                    task = f"{memory}{given}{keys}/OUTFILE out.dat STREAM LF OVERWRITE\n"
                    status, got, err = run(work, task, readers)
                    check(f"{name}, {memory_name}, {readers_name}", got if status == 0 else b"",
                          b"".join(expected), err)
    groups = {}
    for l, r in zip(lines, rows):
        groups.setdefault(key(r) or "", []).append((l, r))
    expected = []
    for k in sorted(groups):
        members = groups[k]
        first = members[0][1]
        expected.append(f"{first[0]},{sum(r[1] for _, r in members)},{first[2]:05d}\n".encode())
    for memory_name, memory in MEMORY:
        task = (f"{memory}{source}/KEYS k\n/SUMMARIZE TOTAL amt\n"
                "/OUTFILE out.dat STREAM LF OVERWRITE\n")
        status, got, err = run(work, task)
        check(f"delimited summary by a key null when blank, {memory_name}",
              got if status == 0 else b"", b"".join(expected), err)


def value_reference_nulls(work):
    """A value made from a nullable field (a copy, a function of it, an expression over it) is
    null in exactly the records where the field is, and the null constant in every record: the
    null test runs per record in conditions and keys, on an indicator byte, on a blank field and
    on a delimited field, quoted or not."""
    rng = random.Random(61)
    fixed = []
    for i in range(3000):
        indicator = rng.random() < 0.25
        blank = rng.random() < 0.25
        k = "zzz" if indicator else "".join(rng.choice("abcd") for _ in range(3))
        b = rng.choice(["  ", " \t", "\t\t"]) if blank else "".join(rng.choice("pq") for _ in "xx")
        fixed.append((b"\0" if indicator else b"\1") + f"{k}{b}{i:05d}\n".encode())
    write(work, "v.dat", fixed)
    layout = "/RECORDLAYOUT v { i 1, k 3 NULLBYTEPREFIX, b 2 NULLIFEMPTY, seq 5 }\n"
    source = layout + "/INFILE v.dat STREAM LF\n"
    k_null = [l for l in fixed if l[0] == 0]
    b_null = [l for l in fixed if all(c in b" \t" for c in l[4:6])]
    derived = {
        "a copy": "{f} 3 CHARACTER",
        "a function": "FUNCTIONCALL ToUpper({f}) 3 CHARACTER",
        "an expression": "{f} + \"x\" 4 CHARACTER",
    }
    for field, nulls in (("k", k_null), ("b", b_null)):
        for name, text in derived.items():
            value = f"/DERIVEDFIELD d {text.format(f=field)}\n"
            for operator, expected in (("EQ", nulls), ("NE", [l for l in fixed if l not in nulls])):
                task = (f"{source}/COPY\n{value}/CONDITION c d {operator} NULL\n/INCLUDE c\n"
                        "/OUTFILE out.dat STREAM LF OVERWRITE\n")
                status, got, err = run(work, task)
                check(f"{name} of {field} {operator} NULL", got if status == 0 else b"",
                      b"".join(expected), err)
            # Descending, the nulls come last in their input order (upper case keeps the order
            # of the lower-case letters the fields hold).
            values = [l for l in fixed if l not in nulls]
            at, width = (1, 3) if field == "k" else (4, 2)
            expected = sorted(values, key=lambda l: l[at:at + width], reverse=True) + nulls
            task = f"{source}{value}/KEYS d DESCENDING\n/OUTFILE out.dat STREAM LF OVERWRITE\n"
            status, got, err = run(work, task)
            check(f"keyed by {name} of {field}", got if status == 0 else b"", b"".join(expected),
                  err)
    for operator, expected in (("EQ", fixed), ("NE", [])):
        task = (f"{source}/COPY\n/DERIVEDFIELD z NULL 3 CHARACTER\n/CONDITION c z {operator} NULL\n"
                "/INCLUDE c\n/OUTFILE out.dat STREAM LF OVERWRITE\n")
        status, got, err = run(work, task)
        check(f"the null constant {operator} NULL", got if status == 0 else b"",
              b"".join(expected), err)
    rows = [(rng.choice(DELIMITED_KEYS), i) for i in range(3000)]
    lines = [f"{k},{i:05d}\n".encode() for k, i in rows]
    write(work, "vd.txt", lines)
    nulls = [l for l, (k, _) in zip(lines, rows) if all(c in " \t" for c in unquoted(k))]
    task = ("/DELIMITEDRECORDLAYOUT d { k NULLIFEMPTY, seq }\n"
            "/INFILE vd.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n/COPY\n"
            "/DERIVEDFIELD u FUNCTIONCALL ToUpper(k) 8 CHARACTER\n/CONDITION c u EQ NULL\n"
            "/INCLUDE c\n/OUTFILE out.dat STREAM LF OVERWRITE\n")
    status, got, err = run(work, task)
    check("a function of a delimited field EQ NULL", got if status == 0 else b"",
          b"".join(nulls), err)


# (derived value of the nullable number k or b, its value as python3 reads the record's field)
CONVERSIONS = [
    ("k 4 INTEGER", "k"), ("k 3 INTEGER", "k"), ("k 4 PD", "k"), ("k 5 LS", "k"),
    ("k 8 DFLOAT", "k"), ("k 10 SN", "k"), ("b 1 INTEGER", "b"),
    ("b 2 INTEGER", "b"), ("b 3 UINTEGER", "b"), ("b 4 LS", "b"), ("b 4 BIGENDIAN INTEGER", "b"),
]


def converted_nulls(work):
    """Keys over numbers converted from a nullable edited number (one with an indicator byte,
    whose null records hold digits, and one null when blank): each record's null state is kept
    with the converted value in the key area, so the nulls come first (last descending), equal
    among themselves, and the values follow by value, against a python3 stable sort; in memory
    and through sortwork, with one reader and with three; and a summary folds every null into
    one group, and a merge of two inputs in that order keeps it."""
    rng = random.Random(62)
    lines = []
    for i in range(4000):
        indicator = rng.random() < 0.2
        blank = rng.random() < 0.2
        b = rng.choice(["  ", " \t", "\t\t"]) if blank else f"{rng.randrange(100):2d}"
        lines.append((b"\0" if indicator else b"\1") +
                     f"{rng.randrange(1000):03d}{b}{rng.randrange(2):4d}{i:05d}\n".encode())
    write(work, "c.dat", lines)
    source = ("/RECORDLAYOUT c { i 1, k 3 EN NULLBYTEPREFIX, b 2 EN NULLIFEMPTY, n 4 EN, seq 5 }\n"
              "/INFILE c.dat STREAM LF\n")
    value = {"k": lambda l: None if l[0] == 0 else int(l[1:4]),
             "b": lambda l: None if l[4:6].strip(b" \t") == b"" else int(l[4:6])}
    for derived, field in CONVERSIONS:
        of = value[field]
        nulls = [l for l in lines if of(l) is None]
        values = [l for l in lines if of(l) is not None]
        for direction, reverse in (("", False), (" DESCENDING", True)):
            ordered = sorted(values, key=of, reverse=reverse)
            expected = b"".join(ordered + nulls if reverse else nulls + ordered)
            for memory_name, memory in MEMORY:
                for readers_name, readers in READERS:
                    task = (f"{memory}{source}/DERIVEDFIELD d {derived}\n/KEYS d{direction}\n"
                            "/OUTFILE out.dat STREAM LF OVERWRITE\n")
                    status, got, err = run(work, task, readers)
                    check(f"keyed by {derived}{direction.lower()}, {memory_name}, {readers_name}",
                          got if status == 0 else b"", expected, err)
    # The nulls of k are one group whatever digits their records hold.
    groups = {}
    for l in lines:
        groups.setdefault(value["k"](l), [0, l])[0] += int(l[6:10])
    order = sorted(groups, key=lambda v: (v is not None, v or 0))
    expected = b"".join(groups[v][1][:6] + b"%4d" % groups[v][0] + groups[v][1][10:]
                        for v in order)
    task = (f"{source}/DERIVEDFIELD d k 4 INTEGER\n/KEYS d\n/SUMMARIZE TOTAL n\n"
            "/OUTFILE out.dat STREAM LF OVERWRITE\n")
    status, got, err = run(work, task)
    check("summary by a converted nullable key", got if status == 0 else b"", expected, err)
    # Two inputs each in that key's order, merged: ties go to the first input.
    order = lambda l: (value["k"](l) is not None, value["k"](l) or 0)
    first = sorted(lines[:1500], key=order)
    second = sorted(lines[1500:], key=order)
    write(work, "m1.dat", first)
    write(work, "m2.dat", second)
    task = ("/MERGE\n/RECORDLAYOUT c { i 1, k 3 EN NULLBYTEPREFIX, b 2 EN NULLIFEMPTY, n 4 EN, "
            "seq 5 }\n/INFILE m1.dat STREAM LF\n/INFILE m2.dat STREAM LF\n"
            "/DERIVEDFIELD d k 4 INTEGER\n/KEYS d\n/OUTFILE out.dat STREAM LF OVERWRITE\n")
    status, got, err = run(work, task)
    check("merge by a converted nullable key", got if status == 0 else b"",
          b"".join(sorted(first + second, key=order)), err)


def main():
    work = tempfile.mkdtemp(prefix="tlv-null-keys-")
    try:
        sorts(work)
        summaries(work)
        merges(work)
        blank_nulls(work)
        blank_nulls_to_the_record_end(work)
        delimited_blank_nulls(work)
        overlapped_blank_nulls(work)
        value_reference_nulls(work)
        converted_nulls(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
