#!/usr/bin/env python3
"""Runs summarising sorts whose keys share bytes with the summarised field through the command
program on generated data, in memory and through sortwork, with one phase-1 reader and with
three: the keys are copied before the totals rewrite the field, so each group stays whole and
keeps the first record's order, against a python3 fold; and a table of small tasks over keys
read by their routine (edited numerics, scientific notation, datetimes, signed display decimals)
that share bytes with the summarised field; a key collated by a folded sequence is copied as its
weights; sequence checks and aggregation passes over keys copied or located into the key area,
with coarser grouping sets over such keys; binary integer keys of lengths the sort core has no
kind for and big-endian ones, compared by value; keys over derived fields, computed into the key
area, in sorts and in merges, and merges into targets partitioned by such a key; a folded key
in records that end inside it, filled with blanks or the pad key byte.
Usage: key_copies_test.py <talvane program>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from collation_weights import multinational_weights  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
failures = []
passed = 0

MEMORY = [("in memory", ""), ("through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")]
READERS = [("one reader", {}), ("three readers", {"VARNHOLT_PARALLEL_INPUT": "3"})]


def check(case, got, expected, err=""):
    global passed
    if got == expected:
        passed += 1
        return
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {err[:2000]}\n{got[:300]!r}\n!=\n{expected[:300]!r}\n")


def run(work, task, environment=None):
    env = dict(os.environ)
    env.pop("VARNHOLT_PARALLEL_INPUT", None)
    env.update(environment or {})
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    out = os.path.join(work, "out.txt")
    got = b""
    if done.returncode == 0 and os.path.exists(out):
        with open(out, "rb") as f:
            got = f.read()
    if os.path.exists(out):
        os.remove(out)
    return done.returncode, got, done.stderr.decode("latin-1")


def fold(lines, key, amount, width, order):
    """Groups lines by key(line) in the order order(line) (stable), the first line of each group
    with amount(line)'s total right-aligned in its first width bytes."""
    groups = {}
    for line in lines:
        k = key(line)
        if k in groups:
            groups[k][0] += amount(line)
        else:
            groups[k] = [amount(line), line]
    out = []
    for k in sorted(groups, key=lambda g: order(groups[g][1])):
        total, first = groups[k]
        out.append(f"{total:>{width}}" + first[width:] + "\n")
    return "".join(out).encode()


def generated(work):
    """Key bytes 1-9 (a 6-digit amount and a name) over the amount summed in bytes 1-6; then the
    amount itself as an edited-numeric key, compared by value, ahead of the name."""
    rng = random.Random(44)
    names = ["".join(rng.choice("abcdefgh") for _ in range(3)) for _ in range(40)]
    lines = [f"{rng.randrange(100):06d}{rng.choice(names)}t{i:06d}" for i in range(60000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    cases = [
        ("whole key over the amount", "/KEYS k\n", lambda l: l[:9], lambda l: l[:9]),
        ("amount by value, then the name", "/KEYS n, a\n", lambda l: l[:9],
         lambda l: (int(l[:6]), l[6:9])),
        ("name, then the amount descending", "/KEYS a, n DESCENDING\n", lambda l: l[:9],
         lambda l: (l[6:9], -int(l[:6]))),
    ]
    for name, keys, key, order in cases:
        expected = fold(lines, key, lambda l: int(l[:6]), 6, order)
        for memory_name, memory in MEMORY:
            for readers_name, readers in READERS:
                task = (f"{memory}/INFILE in.txt STREAM LF\n"
                        "/FIELDS n 1 EN 6, k 1 CHARACTER 9, a 7 CHARACTER 3\n"
                        f"{keys}/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
                status, got, err = run(work, task, readers)
                check(f"{name}, {memory_name}, {readers_name}", got if status == 0 else b"",
                      expected, err)


def collated(work):
    """A key collated by a folded sequence over bytes 1-9, whose amount in bytes 1-6 is summed:
    the key's weights are taken before the totals rewrite the amount, names of either case meet
    in one group, both directions; so too for such a key running to the record's end, names
    with blanks behind them meeting those without."""
    rng = random.Random(45)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(30)]
    lines = [f"{rng.randrange(20):06d}{rng.choice(names)}t{i:06d}" for i in range(20000)]
    with open(os.path.join(work, "c.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    key = lambda l: l[:9].upper()
    ascending = fold(lines, key, lambda l: int(l[:6]), 6, key)
    for direction, expected in (("", ascending),
                                (" DESCENDING", b"".join(reversed(ascending.splitlines(True))))):
        for memory_name, memory in MEMORY:
            task = (f"{memory}/COLLATINGSEQUENCE f ASCII FOLDED\n/INFILE c.txt STREAM LF\n"
                    f"/FIELDS n 1 EN 6\n/KEYS 1 CHARACTER 9 f{direction}\n/SUMMARIZE TOTAL n\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task)
            check(f"folded key over the amount{direction.lower()}, {memory_name}",
                  got if status == 0 else b"", expected, err)
    # The key running to the record's end, over the amount and names of one to three letters
    # with blanks behind some: "000003aB " and "000003Ab" are one group, the blanks a shorter
    # record lacks weighed as the pad byte.
    lines = [f"{rng.randrange(20):06d}{rng.choice(names)[:rng.randrange(1, 4)]}"
             f"{' ' * rng.randrange(3)}" for _ in range(20000)]
    with open(os.path.join(work, "e.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    key = lambda l: l.upper().rstrip(" ")
    expected = fold(lines, key, lambda l: int(l[:6]), 6, key)
    for memory_name, memory in MEMORY:
        task = (f"{memory}/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n/INFILE e.txt STREAM LF\n"
                "/FIELDS n 1 EN 6, t 1 CHARACTER\n/KEYS t\n/SUMMARIZE TOTAL n\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        check(f"folded key to the record's end over the amount, {memory_name}",
              got if status == 0 else b"", expected, err)


# (case, input lines, fields, keys, summarised field, expected output lines)
TABLE = [
    ("edited numeric key is the summed field", ["0003b", "0002a", "0004b", "0010a", "0003b"],
     "n 1 EN 4, k 5 CHARACTER 1", "n", "n", ["0002a", "   6b", "0004b", "0010a"]),
    ("scientific notation key over the summed exponent",
     ["1.5E+02x", "2.0E+01y", "1.5E+02z", "3.0E-01w"], "v 1 SN 7, y 6 EN 2, t 8 CHARACTER 1",
     "v", "y", ["3.0E-01w", "2.0E+01y", "1.5E+ 4x"]),
    ("datetime key over the summed year", ["2024-01-05x", "2023-12-31y", "2024-01-05z"],
     "d 1 DATETIME (YEAR-MM0-DD0) 10, y 1 EN 4, t 11 CHARACTER 1", "d", "y",
     ["2023-12-31y", "4048-01-05x"]),
    ("leading separate sign key is the summed field", ["+012a", "-003b", "+012c"],
     "v 1 LS 4, t 5 CHARACTER 1", "v", "v", ["-003b", "+024a"]),
]


def table(work):
    for case, lines, fields, keys, summed, expected in TABLE:
        with open(os.path.join(work, "t.txt"), "w") as f:
            f.write("".join(line + "\n" for line in lines))
        for memory_name, memory in MEMORY:
            task = (f"{memory}/INFILE t.txt STREAM LF\n/FIELDS {fields}\n/KEYS {keys}\n"
                    f"/SUMMARIZE TOTAL {summed}\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task)
            check(f"{case}, {memory_name}", got if status == 0 else b"",
                  "".join(line + "\n" for line in expected).encode(), err)
    # Two sorted inputs merged: the groups meet across the inputs.
    for name, data in (("m1.txt", ["0002a", "0003b", "0010a"]), ("m2.txt", ["0003b", "0004b"])):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join(line + "\n" for line in data))
    for keys in ("k", "n"):
        task = ("/MERGE\n/INFILE m1.txt STREAM LF\n/INFILE m2.txt STREAM LF\n"
                "/FIELDS n 1 EN 4, k 1 CHARACTER 5\n"
                f"/KEYS {keys}\n/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        check(f"merge keyed by {keys}", got if status == 0 else b"",
              b"0002a\n   6b\n0004b\n0010a\n", err)


def sequence_checks(work):
    """/CHECKSEQUENCE over keys the run copies into its key area (a folded key over the summed
    amount) and over a delimited key it locates there: input in the key's own order passes
    and is summed as a sort of it would be; the first record out of that order is named (495),
    ending the run without OUTPUT and only warning with it."""
    rng = random.Random(46)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(30)]
    lines = [f"{rng.randrange(20):06d}{rng.choice(names)}t{i:06d}" for i in range(20000)]
    key = lambda l: l[:9].upper()
    ordered = sorted(lines, key=key)
    # Bytewise these lines are out of order: only the folded copy keeps the check quiet.
    assert ordered != sorted(ordered)
    late = next(i for i in range(1, len(lines)) if key(lines[i - 1]) > key(lines[i]))
    csv = [f"{rng.randrange(100)},{rng.choice(names)},{i}" for i in range(5000)]
    csv_ordered = sorted(csv, key=lambda l: l.split(",")[1])
    csv_late = next(i for i in range(1, len(csv))
                    if csv[i - 1].split(",")[1] > csv[i].split(",")[1])
    for name, data in (("ordered.txt", ordered), ("shuffled.txt", lines),
                       ("ordered.csv", csv_ordered), ("shuffled.csv", csv)):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join(line + "\n" for line in data))
    folded = ("/COLLATINGSEQUENCE f ASCII FOLDED\n/INFILE {0} STREAM LF\n/FIELDS n 1 EN 6\n"
              "/KEYS 1 CHARACTER 9 f\n/SUMMARIZE TOTAL n\n/CHECKSEQUENCE{1}\n"
              "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    delimited = ("/INFILE {0} STREAM LF FIELDSEPARATOR ','\n/FIELDS c 2: CHARACTER\n/KEYS c\n"
                 "/CHECKSEQUENCE{1}\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    summed = fold(lines, key, lambda l: int(l[:6]), 6, key)
    by_name = "".join(l + "\n" for l in csv_ordered).encode()
    cases = [
        # (case, task, input, OUTPUT, expected status, output, the record message 495 names)
        ("folded copy in order", folded, "ordered.txt", "", 0, summed, None),
        ("folded copy out of order", folded, "shuffled.txt", "", 2, b"", lines[late]),
        ("folded copy out of order, OUTPUT", folded, "shuffled.txt", " OUTPUT", 0, summed,
         lines[late]),
        ("delimited key in order", delimited, "ordered.csv", "", 0, by_name, None),
        ("delimited key out of order", delimited, "shuffled.csv", "", 2, b"", csv[csv_late]),
    ]
    for case, task, source, output, status, expected, named in cases:
        for memory_name, memory in MEMORY:
            got_status, got, err = run(work, memory + task.format(source, output))
            faults = [l for l in err.splitlines() if "(OFSEQ)" in l]
            want = [] if named is None else [f"record out of sequence in stream {source}: {named}"]
            check(f"sequence check, {case}, {memory_name}",
                  (got_status, got, [f[f.index(") ") + 2:] for f in faults]),
                  (status, expected, want), err)


def aggregation_passes(work):
    """Aggregate tasks whose dimension shares bytes with the summed amount (a ROLLUP, folded in
    the hash table) and is collated by a folded sequence (sorted: the weights are copied into
    the key area), in memory and through sortwork, one and three readers: each group of the
    finest level against a python3 fold, then the grand total, whose dimension label (blank)
    covers the amount."""
    rng = random.Random(48)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(30)]
    lines = [f"{rng.randrange(10):06d}{rng.choice(names)}t{i:06d}" for i in range(60000)]
    with open(os.path.join(work, "g.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    cases = [("by the amount and name", "", lambda l: l[:9]),
             ("by the amount and name folded", " f", lambda l: l[:9].upper())]
    for name, sequence, key in cases:
        groups = fold(lines, key, lambda l: int(l[:6]), 6, key)
        total = " " * 9 + min(lines, key=key)[9:] + "\n"
        for memory_name, memory in MEMORY:
            for readers_name, readers in READERS:
                task = (f"{memory}/COLLATINGSEQUENCE f ASCII FOLDED\n/INFILE g.txt STREAM LF\n"
                        f"/FIELDS n 1 EN 6, k 1 CHARACTER 9{sequence}\n"
                        "/DIMENSIONSET S ROLLUP (k) /GROUPBY S /SUMMARIZE TOTAL n\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                status, got, err = run(work, task, readers)
                check(f"aggregation {name}, {memory_name}, {readers_name}",
                      got if status == 0 else b"", groups + total.encode(), err)


def coarser_levels(work):
    """ROLLUP and CUBE over a dimension that shares bytes with the summed amount (or is collated
    by a folded sequence) and one that does not: the coarser grouping sets over the first compare
    its copy in the key area, not the bytes the finer set's totals overwrote. In memory and
    through sortwork, one and three readers, the records as a multiset against a python3 GROUP
    BY; a set that drops the first dimension has its blank label over the amount. Folded, the
    name's case is that of whichever record of the group came first, so it is compared folded."""
    rng = random.Random(54)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(20)]
    lines = [f"{rng.randrange(6):06d}{rng.choice(names)}{rng.choice('xyz')}" for _ in range(30000)]
    with open(os.path.join(work, "c.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    sets = {"ROLLUP": [(1, 1), (1, 0), (0, 0)], "CUBE": [(1, 1), (1, 0), (0, 1), (0, 0)]}
    for sequence, key, seen in (("", lambda l: l[:9], lambda l: l),
                                (" f", lambda l: l[:9].upper(), lambda l: l.upper())):
        for kind, grouping in sets.items():
            expected = []
            for keep_k, keep_m in grouping:
                groups = {}
                for line in lines:
                    g = (key(line) if keep_k else "", line[9] if keep_m else " ")
                    if g in groups:
                        groups[g][0] += int(line[:6])
                    else:
                        groups[g] = [int(line[:6]), line]
                for (k, m), (total, first) in groups.items():
                    head = f"{total:>6}{first[6:9]}" if keep_k else " " * 9
                    expected.append(seen(head + m + "\n"))
            expected.sort()
            for memory_name, memory in MEMORY:
                for readers_name, readers in READERS:
                    task = (f"{memory}/COLLATINGSEQUENCE f ASCII FOLDED\n/INFILE c.txt STREAM LF\n"
                            f"/FIELDS n 1 EN 6, k 1 CHARACTER 9{sequence}, m 10 CHARACTER 1\n"
                            f"/DIMENSIONSET S {kind} (k, m) /GROUPBY S /SUMMARIZE TOTAL n\n"
                            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                    status, got, err = run(work, task, readers)
                    got = sorted(seen(line) for line in got.decode().splitlines(keepends=True))
                    got = got if status == 0 else []
                    check(f"coarser levels {kind}{sequence}, {memory_name}, {readers_name}",
                          got, expected, err)


def odd_integers(work):
    """Native binary integer keys of 3, 5, 6 and 7 bytes, signed and unsigned, with the extremes,
    zero and -1 among random values: sorted both ways by value against python3, in memory and
    through sortwork; and native and big-endian keys that are the summed field, copied before
    the totals rewrite them."""
    rng = random.Random(47)
    for n, signed in ((3, True), (3, False), (5, True), (6, True), (7, False)):
        low, high = (-(1 << (8 * n - 1)), (1 << (8 * n - 1)) - 1) if signed else (0, (1 << (8 * n)) - 1)
        values = [rng.randint(low, high) for _ in range(20000)] + [low, high, 0, 1, low + 1] * 3
        if signed:
            values += [-1, -256, 255, 256] * 3
        records = [v.to_bytes(n, "little", signed=signed) + b"%06d" % i for i, v in enumerate(values)]
        with open(os.path.join(work, "i.dat"), "wb") as f:
            f.write(b"".join(records))
        kind = f"{'' if signed else 'U'}INTEGER {n}"
        value = lambda r: int.from_bytes(r[:n], "little", signed=signed)
        for direction in ("", " DESCENDING"):
            expected = b"".join(sorted(records, key=value, reverse=bool(direction)))
            for memory_name, memory in MEMORY:
                task = (f"{memory}/INFILE i.dat {n + 6} FIXED\n/FIELDS v 1 {kind}\n"
                        f"/KEYS v{direction}\n/OUTFILE out.txt OVERWRITE {n + 6} FIXED\n")
                status, got, err = run(work, task)
                check(f"{kind}{direction.lower()}, {memory_name}", got if status == 0 else b"",
                      expected, err)
    values = [rng.choice([5, -7, 300, 1200, -2, -1200]) for _ in range(3000)]
    # Native and big-endian keys that are the summed field: copied into the key before the
    # totals rewrite them, compared there by value.
    for kind, n, order in (("INTEGER 3", 3, "little"), ("BIGENDIAN INTEGER 3", 3, "big"),
                           ("BIGENDIAN INTEGER 4", 4, "big")):
        records = [v.to_bytes(n, order, signed=True) + b"%03d" % (i % 1000)
                   for i, v in enumerate(values)]
        with open(os.path.join(work, "s.dat"), "wb") as f:
            f.write(b"".join(records))
        first = {}
        totals = {}
        for r in records:
            v = int.from_bytes(r[:n], order, signed=True)
            first.setdefault(v, r)
            totals[v] = totals.get(v, 0) + v
        expected = b"".join(totals[v].to_bytes(n, order, signed=True) + first[v][n:]
                            for v in sorted(first))
        for memory_name, memory in MEMORY:
            task = (f"{memory}/INFILE s.dat {n + 3} FIXED\n/FIELDS v 1 {kind}\n/KEYS v\n"
                    f"/SUMMARIZE TOTAL v\n/OUTFILE out.txt OVERWRITE {n + 3} FIXED\n")
            status, got, err = run(work, task)
            check(f"{kind} key that is the summed field, {memory_name}",
                  got if status == 0 else b"", expected, err)


COMPUTED_CASES = [
    # (case, derived field and keys, python3 order of (number, name) with its direction)
    ("an 8-byte integer descending", "/DERIVEDFIELD w n * 3 INTEGER 8\n/KEYS w DESCENDING\n",
     lambda r: r[0] * 3, True),
    ("a 3-byte integer, then the name descending",
     "/DERIVEDFIELD w n * 2 INTEGER 3\n/KEYS w, s DESCENDING\n",
     lambda r: (r[0] * 2, [-ord(c) for c in r[1].ljust(4)]), False),
    ("an edited number", "/DERIVEDFIELD w n + 0 EN 12\n/KEYS w\n", lambda r: r[0], False),
    ("a display decimal with a leading sign descending",
     "/DERIVEDFIELD w n * 3 LS 7\n/KEYS w DESCENDING\n", lambda r: r[0] * 3, True),
    ("a display decimal with a trailing embedded sign, then the name",
     "/DERIVEDFIELD w n - 7 ZD 5\n/KEYS w, s\n", lambda r: (r[0] - 7, r[1].ljust(4)), False),
    ("a number in scientific notation", "/DERIVEDFIELD w n * 5 SN 12\n/KEYS w\n",
     lambda r: r[0] * 5, False),
    ("a big-endian 8-byte integer descending",
     "/DERIVEDFIELD w n * 3 BIGENDIAN INTEGER 8\n/KEYS w DESCENDING\n", lambda r: r[0] * 3, True),
    ("a text chosen by a condition", "/CONDITION pos n GT 0\n"
     "/DERIVEDFIELD w IF pos THEN s ELSE \"zz\" 4 CHARACTER\n/KEYS w\n",
     lambda r: (r[1] if r[0] > 0 else "zz")[:4].ljust(4), False),
    ("a text function's value cut short, descending, then the number",
     "/DERIVEDFIELD w FUNCTIONCALL ToUpper(s) 2 CHARACTER\n/KEYS w DESCENDING, n\n",
     lambda r: ([-ord(c) for c in r[1].upper()[:2].ljust(2)], r[0]), False),
]


def computed_keys(work):
    """Keys over derived fields (integers of 8 and 3 bytes, an edited number, display decimals
    with a sign, a number in scientific notation, a text chosen by a condition, a text
    function's value): each record's value is computed into the key area when
    it is stored, in memory and through sortwork, with one reader, three and the parallel
    control asked for (which leaves them to the serial phase 1), against a python3 stable sort;
    and a summary by a value derived from the summed field, whose groups must not move when the
    totals rewrite it."""
    rng = random.Random(49)
    rows = [(rng.randrange(-5000, 5000),
             "".join(rng.choice("abcXYZ") for _ in range(rng.randrange(1, 5))), i)
            for i in range(20000)]
    with open(os.path.join(work, "c.txt"), "w") as f:
        f.write("".join(f"{n},{t},{i:05d}\n" for n, t, i in rows))
    fields = ("/INFILE c.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/FIELDS n 1: - 1: EN, s 2: - 2: CHARACTER\n")
    # The parallel control asked for does not take keys computed into the key area (their nodes
    # keep their results): that run is read by the serial phase 1 all the same.
    runs = READERS + [("the parallel control asked for", {"VARNHOLT_ULTRA": "1234"})]
    for name, keys, order, reverse in COMPUTED_CASES:
        expected = "".join(f"{n},{t},{i:05d}\n"
                           for n, t, i in sorted(rows, key=order, reverse=reverse)).encode()
        for memory_name, memory in MEMORY:
            for readers_name, readers in runs:
                task = memory + fields + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                status, got, err = run(work, task, readers)
                check(f"computed key: {name}, {memory_name}, {readers_name}",
                      got if status == 0 else b"", expected, err)
    small = [(n % 41 - 20, t, i) for n, t, i in rows]
    with open(os.path.join(work, "c.txt"), "w") as f:
        f.write("".join(f"{n},{t},{i:05d}\n" for n, t, i in small))
    groups = {}
    for n, t, i in small:
        groups.setdefault(n, [0, t, i])[0] += n
    expected = "".join(f"{groups[k][0]},{groups[k][1]},{groups[k][2]:05d}\n"
                       for k in sorted(groups)).encode()
    for memory_name, memory in MEMORY:
        task = (memory + fields + "/DERIVEDFIELD w n + 0 INTEGER 8\n/KEYS w\n/SUMMARIZE TOTAL n\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        check(f"summary by a value derived from the summed field, {memory_name}",
              got if status == 0 else b"", expected, err)


def derived_keys_of_indicated_fields_by_a_transform(work):
    """Keys over fields derived from a field with an indicator byte in front of it
    (NULLBYTEPREFIX) collated by a folded sequence that ignores '-' (weighed by its transform,
    not one weight a byte): its first three bytes ("x 3 CHARACTER"), its capitals
    (ToUpper(x)) and its text joined to another field's (x + t), ascending and descending, order
    as python3 orders the sequence's weights of each value filled with blanks to its length,
    in memory and through sortwork, as they order by a table of one weight a byte (ASCII
    FOLDED): a record whose indicator says null weighs as blanks in the first two, and orders
    first in the third (they stopped as not built)."""
    rng = random.Random(5387)
    records = [bytes([rng.choice((0, 1))]) + "".join(rng.choice("aAbB -") for _ in range(5))
               .encode() + b"%04d" % i for i in range(3000)]
    with open(os.path.join(work, "n.dat"), "wb") as f:
        f.write(b"".join(records))

    def ignoring(value):
        return value.replace(b"-", b"").upper().ljust(len(value), b"\0")

    def folded(value):
        return value.upper()
    cases = (
        # (derived field, the value of a record, whether a null record orders first)
        ("x 3 CHARACTER", lambda r: r[1:4], False),
        ("FUNCTIONCALL ToUpper(x)", lambda r: r[1:6].upper(), False),
        ("x + t", lambda r: r[1:10], True),
    )
    for sequence, weights in (("ASCII NULLCHAR '-' FOLDED", ignoring), ("ASCII FOLDED", folded)):
        for derived, value, nullFirst in cases:
            def order(r):
                if r[0] == 0:
                    return (0, b"") if nullFirst else (1, weights(b" " * len(value(r))))
                return (1, weights(value(r)))
            for descending in (False, True):
                expected = b"".join(sorted(records, key=order, reverse=descending))
                keys = "/KEYS h DESCENDING\n" if descending else "/KEYS h\n"
                for memory_name, memory in MEMORY:
                    task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory +
                            "/INFILE n.dat FIXED 10\n"
                            "/RECORDLAYOUT r { ix 1, x 5 NULLBYTEPREFIX, t 4 }\n"
                            f"/DERIVEDFIELD h {derived}\n" + keys +
                            "/STABLE\n/OUTFILE out.txt OVERWRITE FIXED 10\n")
                    status, got, err = run(work, task)
                    check(f"derived key of an indicated field by {sequence}: {derived}"
                          f"{' descending' if descending else ''}, {memory_name}",
                          got if status == 0 else b"", expected, err)


def multinational(value):
    """The weights of a Latin-1 value's bytes by MULTINATIONAL, level by level."""
    return multinational_weights(value.decode("latin-1"))


def summaries_by_fields_weighed_by_a_transform(work):
    """Summaries keyed by fields at a fixed place collated by a sequence whose weights are not
    one a byte (MULTINATIONAL; ASCII NULLCHAR '-' FOLDED), named through derived fields: one
    naming a field alone, two such adjacent keys (one compared item), and two derived of a
    length, ascending and descending, in memory and through sortwork, with one reader and three:
    each group folds the records whose fields (filled with blanks where a record ends inside
    them) weigh alike, in the order python3 gives the weights (they stopped as not built)."""
    rng = random.Random(5388)
    letters = "aAbsS\xdf\xe9-"

    def text(n):
        return "".join(rng.choice(letters) for _ in range(rng.randrange(n + 1)))
    lines = []
    for _ in range(3000):
        kf, kj = text(4).ljust(8), text(3)
        # Some records end inside kj.
        lines.append(b"%5d" % rng.randrange(100) + (kf + kj).encode("latin-1") + b"\n")

    def ignoring(value):
        # Small letters, Latin-1's too, weigh as their capitals; '-' is left out.
        folded = bytes(b - 32 if 97 <= b <= 122 or (224 <= b <= 254 and b != 247) else b
                       for b in value.replace(b"-", b""))
        return folded.ljust(len(value), b"\0")
    fields = "/FIELDS n 1 EN 5, kf 6 CHARACTER 8, kj 14 CHARACTER 6\n"
    cases = (
        # (case, derived fields and keys, the fields a record is keyed by)
        ("a derived field naming a field", "/DERIVEDFIELD dk kf\n/KEYS dk{d}\n",
         lambda r: (r[5:13],)),
        ("two adjacent keys naming fields", "/DERIVEDFIELD dk kf\n/DERIVEDFIELD dj kj\n"
         "/KEYS dk{d}, dj{d}\n", lambda r: (r[5:13], r[13:19].ljust(6))),
        ("two adjacent derived keys of a length",
         "/DERIVEDFIELD dk kf 8 CHARACTER\n/DERIVEDFIELD dj kj 6 CHARACTER\n/KEYS dk{d}, dj{d}\n",
         lambda r: (r[5:13], r[13:19].ljust(6))),
    )
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(lines))
    records = [line[:-1] for line in lines]
    for sequence, weights in (("MULTINATIONAL", multinational),
                              ("ASCII NULLCHAR '-' FOLDED", ignoring)):
        for name, keys, fields_of in cases:
            def key(r):
                return tuple(weights(v) for v in fields_of(r))
            for direction in ("", " DESCENDING"):
                groups = {}
                for r in records:
                    if key(r) in groups:
                        groups[key(r)][0] += int(r[:5])
                    else:
                        groups[key(r)] = [int(r[:5]), r]
                expected = b"".join(b"%5d" % groups[k][0] + groups[k][1][5:] + b"\n"
                                    for k in sorted(groups, reverse=direction != ""))
                for memory_name, memory in MEMORY:
                    for readers_name, readers in READERS:
                        task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n{memory}"
                                "/INFILE in.txt STREAM LF\n" + fields + keys.format(d=direction) +
                                "/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
                        status, got, err = run(work, task, readers)
                        check(f"summary by {sequence}, {name}{direction.lower()}, {memory_name}, "
                              f"{readers_name}", got if status == 0 else b"", expected, err)


def gnu_sorted(work, lines, awk_keys, sort_keys, collation="C"):
    """The lines in the order of GNU sort -s over keys awk computes from each line (awk_keys: the
    awk expressions, joined ahead of the line by \x01), sort_keys its -k options over them,
    under the LC_ALL locale collation."""
    program = ("BEGIN { FS = \",\"; OFS = \"\\001\" } "
               "function trim(v) { gsub(/^ +| +$/, \"\", v); return v } "
               "{ print " + ", ".join(awk_keys + ["$0"]) + " }")
    decorated = subprocess.run(["awk", program], input="".join(lines).encode(),
                               stdout=subprocess.PIPE, check=True).stdout
    done = subprocess.run(["sort", "-s", "-t", "\x01"] + sort_keys, input=decorated,
                          stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL=collation),
                          check=True)
    return b"".join(line.split(b"\x01")[-1] + b"\n" for line in done.stdout.splitlines())


UNLENGTHED_CASES = [
    # (case, derived fields and keys, awk's keys of a line, GNU sort's -k options over them)
    ("ToUpper of a delimited field", "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n",
     ["toupper($2)"], ["-k1,1"]),
    ("ToLower of a delimited field descending",
     "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h DESCENDING\n", ["tolower($2)"],
     ["-k1,1r"]),
    ("Trim of a delimited field", "/DERIVEDFIELD h FUNCTIONCALL Trim(s)\n/KEYS h\n",
     ["trim($2)"], ["-k1,1"]),
    ("Substring to the end", "/DERIVEDFIELD h FUNCTIONCALL Substring(t, 2)\n/KEYS h\n",
     ["substr($3, 2)"], ["-k1,1"]),
    ("Substring of three characters",
     "/DERIVEDFIELD h FUNCTIONCALL Substring(s, 2, 3)\n/KEYS h\n", ["substr($2, 2, 3)"],
     ["-k1,1"]),
    ("a concatenation of two delimited fields", "/DERIVEDFIELD h s + t\n/KEYS h\n",
     ["$2 $3"], ["-k1,1"]),
    ("two such values, then a field at a fixed place",
     "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/DERIVEDFIELD g FUNCTIONCALL Trim(t)\n"
     "/KEYS h DESCENDING, g, p\n", ["tolower($2)", "trim($3)", "substr($0, 1, 1)"],
     ["-k1,1r", "-k2,2", "-k3,3"]),
]


def unlengthed_keys(work):
    """Keys over values the task computes without a length of their own (text functions of
    delimited fields, a concatenation of them): each record's value is kept whole behind it and
    compared byte by byte, a value that is the start of another first, as GNU sort -s orders the
    same values awk computes, in memory and through sortwork; a /MERGE of inputs in that order
    against sort -m; and a summary keyed on such a value against sort and an awk fold."""
    rng = random.Random(53)
    letters = "aAbBzZ_` "

    def word():
        n = rng.choice([0, 1, 2, 3, 4, 6, 9, 40, 300])
        return "".join(rng.choice(letters) for _ in range(n))

    rows = [(rng.choice("pqr"), word(), word(), rng.randrange(1, 50)) for _ in range(30000)]
    lines = [f"{k},{s},{t},{n}\n" for k, s, t, n in rows]
    with open(os.path.join(work, "u.txt"), "w") as f:
        f.write("".join(lines))
    fields = ("/INFILE u.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/FIELDS s 2: - 2: CHARACTER, t 3: - 3: CHARACTER, n 4: - 4: EN, "
              "p 1 CHARACTER 1\n")
    ordered = subprocess.run(["sort", "-s", "-f", "-t", ",", "-k2,2"],
                             input="".join(lines).encode(), stdout=subprocess.PIPE,
                             env=dict(os.environ, LC_ALL="C")).stdout
    check("GNU sort -f agrees with awk's toupper", ordered,
          gnu_sorted(work, lines, ["toupper($2)"], ["-k1,1"]))
    for name, keys, awk_keys, sort_keys in UNLENGTHED_CASES:
        expected = gnu_sorted(work, lines, awk_keys, sort_keys)
        for memory_name, memory in MEMORY:
            task = memory + fields + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n"
            status, got, err = run(work, task)
            check(f"key without a length: {name}, {memory_name}", got if status == 0 else b"",
                  expected, err)
    # Collated by the locale: each value's weights are kept whole; punctuation and blanks weigh
    # only at the locale's last level.
    for name, keys, awk_keys, sort_keys in UNLENGTHED_CASES[:3]:
        expected = gnu_sorted(work, lines, awk_keys, sort_keys, "en_US.utf8")
        for memory_name, memory in MEMORY:
            task = ("/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory + fields + keys +
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task, {"LC_ALL": "en_US.utf8"})
            check(f"key without a length by the locale: {name}, {memory_name}",
                  got if status == 0 else b"", expected, err)
    # Three inputs each in the order of ToUpper(s), merged.
    names = ["u0.txt", "u1.txt", "u2.txt"]
    for k in range(3):
        with open(os.path.join(work, names[k]), "wb") as f:
            f.write(gnu_sorted(work, lines[k::3], ["toupper($2)"], ["-k1,1"]))
    merged = subprocess.run(["sort", "-m", "-s", "-f", "-t", ",", "-k2,2"] + names, cwd=work,
                            stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C")).stdout
    inputs = "".join(f"/INFILE {n} STREAM LF FIELDSEPARATOR \",\"\n" for n in names)
    task = ("/MERGE\n" + inputs + fields[fields.index("/FIELDS"):] +
            "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    for reads_name, environment in [("default reads", {}),
                                    ("small reads", {"VARNHOLT_MBUFF_SIZE": "4"})]:
        status, got, err = run(work, task, environment)
        check(f"merge by a key without a length, {reads_name}", got if status == 0 else b"",
              merged, err)
        # Checked in sequence, inputs in order, also through the sort's phases (an /INCLUDE).
        for extra, kept in (("", merged),
                            ("/CONDITION some n GT 10\n/INCLUDE some\n",
                             b"".join(l + b"\n" for l in merged.splitlines()
                                      if int(l.split(b",")[-1]) > 10))):
            status, got, err = run(work, task.replace("/OUTFILE", "/CHECKSEQUENCE\n" + extra +
                                                      "/OUTFILE"), environment)
            check(f"merge by a key without a length checked in sequence {extra!r}, {reads_name}",
                  (status, "(KYSEQ)" in err, got), (0, False, kept), err)
    # A sort's check of its input's sequence by such a key: the input in its order passes, the
    # first record out of it is named (495) and ends the run.
    upper = lambda l: l.split(",")[1].upper().encode()
    late = next(i for i in range(1, len(lines)) if upper(lines[i - 1]) > upper(lines[i]))
    with open(os.path.join(work, "ordered.txt"), "wb") as f:
        f.write(gnu_sorted(work, lines, ["toupper($2)"], ["-k1,1"]))
    for source, status_wanted, named in (("ordered.txt", 0, None), ("u.txt", 2, lines[late])):
        task = (fields.replace("u.txt", source) +
                "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n/CHECKSEQUENCE\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        faults = [l[l.index(") ") + 2:] for l in err.splitlines() if "(OFSEQ)" in l]
        want = [] if named is None else [f"record out of sequence in stream {source}: "
                                         f"{named.rstrip()}"]
        check(f"sequence check by a key without a length, {source}", (status, faults),
              (status_wanted, want), err)
    # The total of n over each ToUpper(s), on the group's first record in that order.
    folded = subprocess.run(
        ["awk", "-F,", "{ k = toupper($2) } NR > 1 && k != last { print first total } "
         "k != last || NR == 1 { first = $1 \",\" $2 \",\" $3 \",\"; total = 0; last = k } "
         "{ total += $4 } END { if (NR) print first total }"],
        input=ordered, stdout=subprocess.PIPE, check=True).stdout
    for memory_name, memory in MEMORY:
        task = (memory + fields + "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n"
                "/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        check(f"summary by a key without a length, {memory_name}", got if status == 0 else b"",
              folded, err)


def nulls_first(lines, key, descending):
    """lines stably ordered by key (None: null), the nulls first in input order, or last when
    descending."""
    nulls = [l for l in lines if key(l) is None]
    values = sorted((l for l in lines if key(l) is not None), key=key, reverse=descending)
    return b"".join(l.encode() for l in (values + nulls if descending else nulls + values))


def unlengthed_nullable_keys(work):
    """Keys over values the task computes without a length from a delimited field null when
    blank (NULLIFEMPTY: empty, or spaces and tabs only): each record's null state is kept with
    its value behind it, so the nulls order first (last descending) and are equal whatever blanks
    their field holds, and values below the blank (a control character, a tab inside) still
    follow them, against a python3 stable sort; in memory and through sortwork; by a folded
    sequence and under the locale as well; a summary folds every null into one group."""
    rng = random.Random(61)
    pieces = ["a", "B", "z", "\x01", "\t", " ", "", "  ", "\t "]

    def word():
        return "".join(rng.choice(pieces) for _ in range(rng.choice([0, 1, 1, 2, 3, 5])))

    rows = [(word(), rng.randrange(1, 50)) for _ in range(30000)]
    lines = [f"k{i:05d},{w},{n}\n" for i, (w, n) in enumerate(rows)]
    with open(os.path.join(work, "nl.txt"), "w") as f:
        f.write("".join(lines))
    fields = ("/INFILE nl.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/DELIMITEDRECORDLAYOUT d { k, s NULLIFEMPTY, n EN }\n")
    value = lambda l: l.split(",")[1]
    blank = lambda v: v.strip(" \t") == ""
    upper = lambda l: None if blank(value(l)) else value(l).upper().encode()
    lower = lambda l: None if blank(value(l)) else value(l).lower().encode()
    # (case, the task's sequence, derived field and key, python3's key, descending)
    cases = [
        ("ToUpper", "", "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n", upper, False),
        ("ToLower descending", "",
         "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h DESCENDING\n", lower, True),
        ("ToLower by a folded sequence, descending", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
         "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h DESCENDING\n", upper, True),
    ]
    for name, sequence, keys, key, descending in cases:
        expected = nulls_first(lines, key, descending)
        for memory_name, memory in MEMORY:
            task = sequence + memory + fields + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n"
            status, got, err = run(work, task)
            check(f"nullable key without a length: {name}, {memory_name}",
                  got if status == 0 else b"", expected, err)
    # Under the locale: the values by their weights, the nulls still first.
    import locale
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    weighed = lambda l: None if blank(value(l)) else locale.strxfrm(value(l).upper())
    expected = nulls_first(lines, weighed, False)
    locale.setlocale(locale.LC_COLLATE, "C")
    task = ("/COLLATINGSEQUENCE DEFAULT LOCALE\n" + fields + cases[0][2] +
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    status, got, err = run(work, task, {"LC_ALL": "en_US.utf8"})
    check("nullable key without a length by the locale", got if status == 0 else b"", expected,
          err)
    # The total of n over each ToUpper(s), every null one group, on its first record.
    groups = {}
    for l in lines:
        groups.setdefault(upper(l), [0, l])[0] += int(l.rsplit(",", 1)[1])
    order = sorted(groups, key=lambda g: (g is not None, g or b""))
    expected = "".join(groups[g][1].rsplit(",", 1)[0] + f",{groups[g][0]}\n" for g in order)
    for memory_name, memory in MEMORY:
        task = (memory + fields + cases[0][2] + "/SUMMARIZE TOTAL n\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        check(f"summary by a nullable key without a length, {memory_name}",
              got if status == 0 else b"", expected.encode(), err)


def unlengthed_sequence_keys(work):
    """Keys over values the task computes without a length collated by a sequence: a folded
    table (one weight a byte) against GNU sort -f, and a sequence that ignores '-' (weight
    strings) against python3, each value's weights kept whole behind its record and compared at
    their own length; in memory and through sortwork."""
    rng = random.Random(67)
    letters = "aAbBzZ_`- "
    rows = [("".join(rng.choice(letters) for _ in range(rng.choice([0, 1, 2, 3, 6, 30]))),
             rng.choice("pq")) for _ in range(30000)]
    lines = [f"k{i:05d},{s},{t}\n" for i, (s, t) in enumerate(rows)]
    with open(os.path.join(work, "sq.txt"), "w") as f:
        f.write("".join(lines))
    fields = ("/INFILE sq.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/FIELDS s 2: - 2: CHARACTER, t 3: - 3: CHARACTER\n")
    folded = "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
    dashless = "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n"
    without_dash = lambda l: l.split(",")[1].replace("-", "").upper().encode()
    cases = [
        ("folded ToLower", folded, "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h\n",
         gnu_sorted(work, lines, ["tolower($2)"], ["-k1,1f"])),
        ("folded ToLower descending", folded,
         "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h DESCENDING\n",
         gnu_sorted(work, lines, ["tolower($2)"], ["-k1,1fr"])),
        ("folded concatenation, then t", folded, "/DERIVEDFIELD h t + s\n/KEYS h\n",
         gnu_sorted(work, lines, ["$3 $2"], ["-k1,1f"])),
        ("ignoring '-'", dashless, "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h\n",
         b"".join(l.encode() for l in sorted(lines, key=without_dash))),
    ]
    for name, sequence, keys, expected in cases:
        for memory_name, memory in MEMORY:
            task = sequence + memory + fields + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n"
            status, got, err = run(work, task)
            check(f"key without a length by a sequence: {name}, {memory_name}",
                  got if status == 0 else b"", expected, err)
    # By the locale through the task's changes to its order (folded, '-' ignored: one weight a
    # byte), the changed value's weights kept whole: python3's stable sort by strxfrm of the
    # changed value ("a-b" with "AB", before "ab ").
    import locale
    changes = [("'-' ignored", "LOCALE NULLCHAR '-'", "en_US.utf8",
                lambda v: v.replace("-", "")),
               ("folded, '-' ignored", "LOCALE NULLCHAR '-' FOLDED", "de_DE.iso88591",
                lambda v: v.replace("-", "").upper())]
    try:
        for name, sequence, where, changed in changes:
            locale.setlocale(locale.LC_COLLATE, where)
            expected = b"".join(l.encode() for l in sorted(
                lines, key=lambda l: locale.strxfrm(changed(l.split(",")[1].lower()))))
            for memory_name, memory in MEMORY:
                task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + fields +
                        "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                status, got, err = run(work, task, {"LC_ALL": where})
                check(f"key without a length by the locale's order changed: {name}, "
                      f"{memory_name}", got if status == 0 else b"", expected, err)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def unlengthed_fixed_records(work):
    """Keys over values the task computes without a length in records of one length (FIXED,
    delimited fields within): each record's value kept behind it, sorted against a python3
    stable sort in memory and through sortwork, and two inputs in that order merged."""
    rng = random.Random(71)
    width = 32
    records = []
    for i in range(60000):
        s = "".join(rng.choice("aAbB_ ") for _ in range(rng.choice([0, 1, 2, 5, 12])))
        records.append(f"{s},{i:06d},".ljust(width, ".").encode())
    with open(os.path.join(work, "fx.dat"), "wb") as f:
        f.write(b"".join(records))
    fields = ("/FIELDS s 1: - 1: CHARACTER, n 2: - 2: CHARACTER\n")
    upper = lambda r: r.split(b",")[0].upper()
    lower = lambda r: r.split(b",")[0].lower()
    cases = [("ToUpper", "/DERIVEDFIELD h FUNCTIONCALL ToUpper(s)\n/KEYS h\n",
              sorted(records, key=upper)),
             ("ToLower descending", "/DERIVEDFIELD h FUNCTIONCALL ToLower(s)\n/KEYS h DESCENDING\n",
              sorted(records, key=lower, reverse=True))]
    for name, keys, expected in cases:
        for memory_name, memory in MEMORY:
            task = (memory + f"/INFILE fx.dat FIXED {width} FIELDSEPARATOR \",\"\n" + fields +
                    keys + f"/OUTFILE out.txt OVERWRITE FIXED {width}\n")
            status, got, err = run(work, task)
            check(f"key without a length in records of one length: {name}, {memory_name}",
                  got if status == 0 else b"", b"".join(expected), err)
    halves = [sorted(records[:25000], key=upper), sorted(records[25000:], key=upper)]
    for k, half in enumerate(halves):
        with open(os.path.join(work, f"fx{k}.dat"), "wb") as f:
            f.write(b"".join(half))
    task = ("/MERGE\n" + "".join(f"/INFILE fx{k}.dat FIXED {width} FIELDSEPARATOR \",\"\n"
                                  for k in range(2)) + fields + cases[0][1] +
            f"/OUTFILE out.txt OVERWRITE FIXED {width}\n")
    status, got, err = run(work, task)
    check("merge by a key without a length in records of one length",
          got if status == 0 else b"", b"".join(sorted(halves[0] + halves[1], key=upper)), err)


def keys_longer_than_their_records(work):
    """Keys over values the task computes longer than the longest record and 256 more (a field
    of records of 120 bytes joined ten times over): each value is kept whole, so records sort as
    GNU sort -s orders the same values awk joins (by bytes and by en_US.utf8, whose weights take
    several bytes a character), in memory and through sortwork; three inputs in that order are
    merged, also checked in sequence and through the sort's phases; a sort checks its input's
    sequence by such a key; and a summary over it totals each group as an awk fold does."""
    rng = random.Random(120)
    width = 120
    lines = []
    for i in range(40000):
        s = "".join(rng.choice("aAbB") for _ in range(rng.choice([1, 2, 3, 60, 99])))
        lines.append(f"{s},".ljust(width - 10, ".") + f"{rng.randrange(100):6d}...\n")
    with open(os.path.join(work, "long.dat"), "w") as f:
        f.write("".join(lines))
    fields = ("/INFILE long.dat FIXED 120 FIELDSEPARATOR \",\"\n"
              "/FIELDS s 1: - 1: CHARACTER, n 111 EN 6\n"
              "/DERIVEDFIELD h " + " + ".join(["s"] * 10) + "\n")
    joined = ["$1 " * 9 + "$1"]
    target = "/OUTFILE out.txt OVERWRITE FIXED 120\n"
    for order, keys, sort_keys in (("ascending", "/KEYS h\n", ["-k1,1"]),
                                   ("descending", "/KEYS h DESCENDING\n", ["-k1,1r"])):
        for collation, statement, environment in (
                ("C", "", {}),
                ("en_US.utf8", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", {"LC_ALL": "en_US.utf8"})):
            expected = gnu_sorted(work, lines, joined, sort_keys, collation)
            for memory_name, memory in MEMORY:
                task = statement + memory + fields + keys + target
                status, got, err = run(work, task, environment)
                check(f"key longer than its records: {order}, {collation}, {memory_name}",
                      got if status == 0 else b"", expected, err)
    ordered = gnu_sorted(work, lines, joined, ["-k1,1"])
    # The sort's check of its input's sequence: the input in order passes, the input as
    # generated ends the run at its first record out of order.
    with open(os.path.join(work, "long_ordered.dat"), "wb") as f:
        f.write(ordered)
    for source, wanted in (("long_ordered.dat", (0, ordered, False)),
                           ("long.dat", (2, b"", True))):
        task = fields.replace("long.dat", source) + "/KEYS h\n/CHECKSEQUENCE\n" + target
        status, got, err = run(work, task)
        check(f"sequence check by a key longer than its records, {source}",
              (status, got, "(OFSEQ)" in err), wanted, err)
    # Three inputs each in that order, merged: equal keys in input order.
    names = [f"long{k}.dat" for k in range(3)]
    parts = [gnu_sorted(work, lines[k::3], joined, ["-k1,1"]) for k in range(3)]
    for name, part in zip(names, parts):
        with open(os.path.join(work, name), "wb") as f:
            f.write(part)
    merged = gnu_sorted(work, [l.decode() + "\n" for part in parts for l in part.splitlines()],
                        joined, ["-k1,1"])
    inputs = "".join(fields.splitlines(True)[0].replace("long.dat", n) for n in names)
    merge = "/MERGE\n" + inputs + "".join(fields.splitlines(True)[1:]) + "/KEYS h\n"
    kept = b"".join(l + b"\n" for l in merged.splitlines() if int(l[110:116]) > 50)
    for reads_name, environment in (("default reads", {}),
                                    ("small reads", {"VARNHOLT_MBUFF_SIZE": "4"})):
        for extra, expected in (("", merged), ("/CHECKSEQUENCE\n", merged),
                                ("/CONDITION some n GT 50\n/INCLUDE some\n", kept)):
            status, got, err = run(work, merge + extra + target, environment)
            check(f"merge by a key longer than its records {extra!r}, {reads_name}",
                  got if status == 0 else b"", expected, err)
    # The total of n over each value, on the group's first record in that order.
    folded = subprocess.run(
        ["awk", "-F,", "{ k = $1 } NR > 1 && k != last { printf \"%s%6d%s\\n\", first, total, "
         "rest } k != last || NR == 1 { first = substr($0, 1, 110); rest = substr($0, 117); "
         "total = 0; last = k } { total += substr($0, 111, 6) } "
         "END { if (NR) printf \"%s%6d%s\\n\", first, total, rest }"],
        input=ordered, stdout=subprocess.PIPE, check=True).stdout
    for memory_name, memory in MEMORY:
        for readers_name, environment in READERS:
            task = memory + fields + "/KEYS h\n/SUMMARIZE TOTAL n\n" + target
            status, got, err = run(work, task, environment)
            check(f"summary by a key longer than its records, {memory_name}, {readers_name}",
                  got if status == 0 else b"", folded, err)
    longer_than_text_lines(work)


def longer_than_text_lines(work):
    """Text lines (records of up to 32767 bytes) keyed on a field of some 12000 bytes joined
    three times: a summary whose totals widen the records (each group rebuilt with the value
    behind it) against an awk fold of GNU sort -s, in memory, through sortwork and as a /MERGE
    of inputs in that order; a value beyond the longest record a run holds and 256 more stops
    the run with 2269 naming that limit."""
    rng = random.Random(32767)
    stems = ["".join(rng.choice("ab") for _ in range(n)) for n in (11000, 11000, 12500)]
    lines = [f"{rng.choice(stems)}{rng.choice(['', 'a', 'b'])},{rng.randrange(1, 10)}\n"
             for _ in range(600)]
    with open(os.path.join(work, "wide.txt"), "w") as f:
        f.write("".join(lines))
    fields = ("/FIELDS s 1: - 1: CHARACTER, n 2: - 2: EN\n"
              "/DERIVEDFIELD h s + s + s\n/KEYS h\n")
    source = "/INFILE {} STREAM LF FIELDSEPARATOR \",\"\n"
    target = "/OUTFILE out.txt OVERWRITE STREAM LF\n"
    ordered = gnu_sorted(work, lines, ["$1 $1 $1"], ["-k1,1"])
    fold = ("{ k = $1 } NR > 1 && k != last { print last \",\" total } "
            "{ if (k != last || NR == 1) { total = 0; last = k } total += $2 } "
            "END { if (NR) print last \",\" total }")
    folded = subprocess.run(["awk", "-F,", fold], input=ordered, stdout=subprocess.PIPE,
                            check=True).stdout
    names = ["wide0.txt", "wide1.txt"]
    for k, name in enumerate(names):
        with open(os.path.join(work, name), "wb") as f:
            f.write(gnu_sorted(work, lines[k::2], ["$1 $1 $1"], ["-k1,1"]))
    tasks = [(memory_name, memory + source.format("wide.txt")) for memory_name, memory in MEMORY]
    tasks.append(("a merge", "/MERGE\n" + "".join(source.format(n) for n in names)))
    for name, task in tasks:
        status, got, err = run(work, task + fields + "/SUMMARIZE TOTAL n\n" + target)
        check(f"summary widening text lines by a key longer than them, {name}",
              got if status == 0 else b"", folded, err)
    # s + s + s + s + s + s of 11000 bytes and more is beyond the most a value may take.
    status, got, err = run(work, source.format("wide.txt") +
                           fields.replace("s + s + s", " + ".join(["s"] * 6)) + target)
    check("a key value beyond the longest record a run holds and 256 more",
          (status != 0, "(IRECLONG)" in err, "65535" in err), (True, True, True), err)


def copies_running_to_the_record_end(work):
    """Keys over an untyped derived copy of a field at a fixed place running to the record's
    end (it stopped the run as not built, the copy's length lost), alone, descending and ahead
    of a second key, in memory and through sortwork: the records in GNU sort -s's order over
    the same bytes (records of two bytes hold an empty value; no value ends in a blank, which the
    sort weighs as the fill a shorter record lacks)."""
    rng = random.Random(62)
    letters = "aAbz_` ~"
    lines = []
    for i in range(120000):
        t = "".join(rng.choice(letters) for _ in range(rng.choice([0, 1, 2, 3, 7, 40])))
        lines.append(f"{rng.choice('pqr')}{i % 10}{t.rstrip()}\n")
    with open(os.path.join(work, "e.txt"), "w") as f:
        f.write("".join(lines))

    def gnu(*keys):
        return subprocess.run(["sort", "-s", "-t", "\x01", *keys], input="".join(lines).encode(),
                              stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                              check=True).stdout

    cases = [("the copy", "/KEYS x\n", gnu("-k1.3")),
             ("the copy descending", "/KEYS x DESCENDING\n", gnu("-k1.3r")),
             ("the copy, then the first byte", "/KEYS x, k\n", gnu("-k1.3", "-k1.1,1.1"))]
    for name, keys, expected in cases:
        for memory_name, memory in MEMORY:
            task = (memory + "/INFILE e.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, t 3 CHARACTER\n"
                    "/DERIVEDFIELD x t\n" + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task)
            check(f"key over a copy to the record's end: {name}, {memory_name}",
                  got if status == 0 else b"", expected, err)


def stage_records(path):
    """The records a stage of a multi-process run wrote: each a 2-byte big-endian length and its
    bytes."""
    with open(path, "rb") as f:
        data = f.read()
    records, at = [], 0
    while at + 2 <= len(data):
        n = int.from_bytes(data[at:at + 2], "big")
        records.append(data[at + 2:at + 2 + n])
        at += 2 + n
    return records, at == len(data)


def multi_process_roles(work):
    """A sort by a derived field as a stage of a multi-process run (the roles "Phase1Processor"
    and "Sorter", through sortwork): what each stage writes to its descriptor is every record
    once, in one run ordered by the computed key (python3's stable sort); a summary whose key is
    copied into the key from the summed bytes hands on every record in key order, unfolded (the
    copies would not travel to the next stage); the "Merger" merges stage outputs by a derived
    field into one ordered run."""
    rng = random.Random(50)
    rows = [(rng.randrange(-5000, 5000),
             "".join(rng.choice("abcXYZ") for _ in range(rng.randrange(1, 5))), i)
            for i in range(120000)]
    text = "".join(f"{n},{t},{i:06d}\n" for n, t, i in rows)
    with open(os.path.join(work, "p.txt"), "w") as f:
        f.write(text)
    fields = ("/INFILE p.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/FIELDS n 1: - 1: EN, s 2: - 2: CHARACTER\n/DERIVEDFIELD w n * 2 INTEGER 3\n")
    expected = [f"{n},{t},{i:06d}".encode()
                for n, t, i in sorted(rows, key=lambda r: (r[0] * 2, r[1].ljust(4)))]
    summed = [f"{n % 7:06d}{t[:1]}" for n, t, i in rows]
    with open(os.path.join(work, "f.txt"), "w") as f:
        f.write("".join(line + "\n" for line in summed))
    outputs = [("sorted run", fields + "/KEYS w, s\n", expected),
               ("summary", "/INFILE f.txt STREAM LF\n/FIELDS n 1 EN 6, k 1 CHARACTER 7\n"
                "/KEYS k\n/SUMMARIZE TOTAL n\n", [line.encode() for line in sorted(summed)])]
    for role in ("Phase1Processor", "Sorter"):
        for name, keys, want in outputs:
            for parallel in ("0", "1234"):
                path = os.path.join(work, "d7")
                with open(path, "wb") as d7:
                    task = ("/MEMORY 1 MEGABYTES\n/WORKSPACE .\n" + keys +
                            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                    env = dict(os.environ, MPP_TYPE=role, MPP_OUTPUT=f"1 {d7.fileno()} 0 ",
                               VARNHOLT_ULTRA=parallel)
                    done = subprocess.run([TALVANE], cwd=work, input=task.encode(),
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          env=env, pass_fds=(d7.fileno(),))
                err = done.stderr.decode("latin-1") + done.stdout.decode("latin-1")
                case = f"{role}, {name}, VARNHOLT_ULTRA={parallel}"
                records, whole = stage_records(path)
                check(case, (done.returncode, whole, records), (0, True, want), err)
    # Two runs as sorters would hand them on (each ordered by the derived key), merged.
    order = lambda r: r[0] * 2
    halves = [sorted(rows[0::2], key=order), sorted(rows[1::2], key=order)]
    for k, half in enumerate(halves):
        with open(os.path.join(work, f"r{k}.txt"), "w") as f:
            f.write("".join(f"{n},{t},{i:06d}\n" for n, t, i in half))
    expected = [f"{n},{t},{i:06d}".encode() for n, t, i in sorted(halves[0] + halves[1], key=order)]
    merge = ("/MERGE\n/INFILE r0.txt STREAM LF FIELDSEPARATOR \",\"\n/INFILE r1.txt STREAM LF "
             "FIELDSEPARATOR \",\"\n" + fields.split("\n", 1)[1] + "/KEYS w\n"
             "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    path = os.path.join(work, "d7")
    with open(path, "wb") as d7:
        env = dict(os.environ, MPP_TYPE="Merger", MPP_OUTPUT=f"1 {d7.fileno()} 0 ")
        done = subprocess.run([TALVANE], cwd=work, input=merge.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, pass_fds=(d7.fileno(),))
    err = done.stderr.decode("latin-1") + done.stdout.decode("latin-1")
    records, whole = stage_records(path)
    check("Merger, a merge by a derived field", (done.returncode, whole, records),
          (0, True, expected), err)


MERGE_CASES = [
    # (case, task lines after the inputs' fields, python3 key of (number, name), descending,
    #  the GNU sort options that order the same way or none)
    ("an integer key", "/DERIVEDFIELD w n * 3 INTEGER 8\n/KEYS w\n", lambda r: r[0] * 3, False,
     ["-t,", "-k1,1n"]),
    ("an edited number descending, then the name", "/DERIVEDFIELD w n + 0 EN 12\n"
     "/KEYS w DESCENDING, s\n", lambda r: (-r[0], r[1].ljust(4)), False, None),
    ("a text function's value cut short, descending",
     "/DERIVEDFIELD w FUNCTIONCALL ToUpper(s) 2 CHARACTER\n/KEYS w DESCENDING\n",
     lambda r: r[1].upper()[:2].ljust(2), True, None),
    ("a text chosen by a condition, then the number", "/CONDITION pos n GT 0\n"
     "/DERIVEDFIELD w IF pos THEN s ELSE \"zz\" 4 CHARACTER\n/KEYS w, n\n",
     lambda r: ((r[1] if r[0] > 0 else "zz")[:4].ljust(4), r[0]), False, None),
]


def least_loaded(records, key, count):
    """Groups of equal keys (records in key order) spread over count partitions: each group to
    the partition holding the fewest records, ties to the one that got a group least recently
    (at first partitions 1, 2, 3 ... in turn)."""
    parts = [[] for _ in range(count)]
    last = list(range(-count, 0))
    groups = 0
    previous = object()
    for r in records:
        if key(r) != previous:
            target = min(range(count), key=lambda k: (len(parts[k]), last[k]))
            last[target] = groups
            groups += 1
            previous = key(r)
        parts[target].append(r)
    return parts


def partitioned_by_computed_keys(work, rows, line, fields, reads):
    """A merge by a key computed into the key area, into a target partitioned by that key: one
    file per key value, files of at most 700 records a key, and four partitions taking each key
    group whole; small reads break groups across the merge's output blocks. The files as
    python3 groups the merged records."""
    _, keys, order, reverse, _ = MERGE_CASES[2]
    parts = [sorted(rows[k::3], key=order, reverse=reverse) for k in range(3)]
    for k, part in enumerate(parts):
        with open(os.path.join(work, f"g{k}.txt"), "w") as f:
            f.write("".join(line(r) for r in part))
    merged = sorted(parts[0] + parts[1] + parts[2], key=order, reverse=reverse)
    by_key = {}
    for r in merged:
        by_key.setdefault(order(r), []).append(r)
    sized = {}
    for k, group in by_key.items():
        for n in range(0, len(group), 700):
            sized[f"p_{k}" + (f"_{n // 700}" if n else "") + ".txt"] = group[n:n + 700]
    schemes = [
        ("a file per key", "BYFIELD", {f"p_{k}.txt": g for k, g in by_key.items()}),
        ("700 records a file", "BYFIELD PARTITIONSIZE 700 RECORDS", sized),
        ("four partitions", "BYFIELD PARTITIONCOUNT 4",
         {f"p_{n + 1}.txt": g for n, g in enumerate(least_loaded(merged, order, 4))}),
    ]
    if max(len(g) for g in by_key.values()) <= 700:
        failures.append("fixture: a key group over 700 records")
    for scheme_name, scheme, wanted in schemes:
        for reads_name, environment in reads:
            for old in os.listdir(work):
                if old.startswith("p_"):
                    os.remove(os.path.join(work, old))
            task = ("/MERGE\n" + fields + keys.replace("/KEYS", f"/PARTITION p {scheme}\n/KEYS")
                    + "/OUTFILE p.txt OVERWRITE STREAM LF PARTITION p\n")
            status, _, err = run(work, task, environment)
            got = {}
            for name in os.listdir(work):
                if name.startswith("p_"):
                    with open(os.path.join(work, name), "rb") as f:
                        got[name] = f.read()
            want = {name: "".join(line(r) for r in g).encode() for name, g in wanted.items()}
            check(f"merge by a computed key into partitions by it: {scheme_name}, {reads_name}",
                  (status, sorted(got), [n for n in sorted(want) if got.get(n) != want[n]]),
                  (0, sorted(want), []), err)


def merges_by_computed_keys(work):
    """/MERGE of three inputs, each in the order of a key over a derived field, through the
    merge that reads the inputs' own blocks (small reads, so the inputs are read again many
    times, and the default reads), and with an /INCLUDE (which takes the sort's phases): every
    record once, equal keys in input order, against python3's stable sort of the inputs one
    after the other and, where GNU sort can express the key, `sort -m -s`. A summary without
    fields keeps the first record of each computed key; /CHECKSEQUENCE names an input out of
    the derived key's order (66) and not inputs in it; targets partitioned by the key."""
    rng = random.Random(51)
    rows = [(rng.randrange(-300, 300),
             "".join(rng.choice("abcXYZ") for _ in range(rng.randrange(1, 5))), i)
            for i in range(30000)]
    line = lambda r: f"{r[0]},{r[1]},{r[2]:05d}\n"
    names = ["g0.txt", "g1.txt", "g2.txt"]
    fields = "".join(f"/INFILE {n} STREAM LF FIELDSEPARATOR \",\"\n" for n in names)
    fields += "/FIELDS n 1: - 1: EN, s 2: - 2: CHARACTER\n"
    reads = [("default reads", {}), ("small reads", {"VARNHOLT_MBUFF_SIZE": "4"})]
    for name, keys, order, reverse, gnu in MERGE_CASES:
        parts = [sorted(rows[k::3], key=order, reverse=reverse) for k in range(3)]
        for k, part in enumerate(parts):
            with open(os.path.join(work, names[k]), "w") as f:
                f.write("".join(line(r) for r in part))
        together = parts[0] + parts[1] + parts[2]
        expected = "".join(line(r) for r in sorted(together, key=order, reverse=reverse)).encode()
        if gnu is not None:
            merged = subprocess.run(["sort", "-m", "-s"] + gnu + names, cwd=work,
                                    stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
            check(f"merge: GNU sort agrees with python3 on {name}", merged.stdout, expected)
        for reads_name, environment in reads:
            task = "/MERGE\n" + fields + keys + "/OUTFILE out.txt OVERWRITE STREAM LF\n"
            status, got, err = run(work, task, environment)
            check(f"merge by a computed key: {name}, {reads_name}", got if status == 0 else b"",
                  expected, err)
        task = ("/MERGE\n" + fields + keys + "/CONDITION odd n GT -150\n/INCLUDE odd\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task)
        kept = [r for r in sorted(together, key=order, reverse=reverse) if r[0] > -150]
        check(f"merge by a computed key with /INCLUDE: {name}", got if status == 0 else b"",
              "".join(line(r) for r in kept).encode(), err)
        # The first record of each key, in key order; then the sequence check.
        for reads_name, environment in reads:
            task = ("/MERGE\n" + fields + keys + "/SUMMARIZE\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task, environment)
            first = {}
            for r in sorted(together, key=order, reverse=reverse):
                first.setdefault(order(r), r)
            check(f"merge by a computed key without duplicates: {name}, {reads_name}",
                  got if status == 0 else b"", "".join(line(r) for r in first.values()).encode(),
                  err)
            task = ("/MERGE\n" + fields + keys + "/CHECKSEQUENCE\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, got, err = run(work, task, environment)
            check(f"merge by a computed key, inputs in order checked: {name}, {reads_name}",
                  (status, "(KYSEQ)" in err, got), (0, False, expected), err)
    partitioned_by_computed_keys(work, rows, line, fields, reads)
    # The second input's order turned round by the derived key, near its end: input 2 is named
    # and the run ends with status 1, as a merge by keys where they lie does.
    parts = [sorted(rows[k::3], key=lambda r: r[0] * 3) for k in range(3)]
    parts[1][-2], parts[1][-40] = parts[1][-40], parts[1][-2]
    for k, part in enumerate(parts):
        with open(os.path.join(work, names[k]), "w") as f:
            f.write("".join(line(r) for r in part))
    for reads_name, environment in reads:
        task = ("/MERGE\n" + fields + MERGE_CASES[0][1] + "/CHECKSEQUENCE\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, got, err = run(work, task, environment)
        check(f"merge by a computed key, an input out of order: {reads_name}",
              (status, "out of sequence in input source 2" in err,
               "out of sequence in input source 1" in err), (1, True, False), err)


# (case, key statements, GNU sort options that order the same way, awk expression of a line's
#  group)
STAGE_SUMMARIES = [
    ("a derived letter", "/FIELDS z 10 CHARACTER 1\n/DERIVEDFIELD w z 1 CHARACTER\n/KEYS w\n",
     ["-k1.10,1.10"], "substr($0, 10, 1)"),
    ("a derived number descending, then the name",
     "/FIELDS d 16 EN 1\n/DERIVEDFIELD w d * 3 - 10 EN 4\n/KEYS w DESCENDING, 7 CHARACTER 3\n",
     ["-k1.16,1.16r", "-k1.7,1.9"], "substr($0, 16, 1) substr($0, 7, 3)"),
    ("a derived letter, then a folded name", "/COLLATINGSEQUENCE f ASCII FOLDED\n"
     "/FIELDS z 10 CHARACTER 1\n/DERIVEDFIELD w z 1 CHARACTER\n/KEYS w, 7 CHARACTER 3 f\n",
     ["-k1.10,1.10", "-k1.7,1.9f"], "substr($0, 10, 1) toupper(substr($0, 7, 3))"),
]


def multi_process_summaries(work):
    """A summary whose keys are derived fields computed into the key from bytes away from the
    summed amount, run as several processes: each half of the input through a "Phase1Processor"
    or a "Sorter", then both stage outputs through a "Merger" that summarises again, against the
    same task in one process and against LC_ALL=C sort -s and an awk fold (keys derived from the
    summed amount: multi_process_summaries_over_totals)."""
    rng = random.Random(53)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(40)]
    lines = [f"{rng.randrange(100):06d}{rng.choice(names)}{rng.choice('xyz')}{i:06d}"
             for i in range(30000)]
    halves = [lines[:15000], lines[15000:]]
    for k, part in enumerate([lines] + halves):
        with open(os.path.join(work, f"s{k}.txt"), "w") as f:
            f.write("".join(line + "\n" for line in part))

    def stage(role, task):
        path = os.path.join(work, "d7")
        with open(path, "wb") as d7:
            env = dict(os.environ, MPP_TYPE=role, MPP_OUTPUT=f"1 {d7.fileno()} 0 ")
            done = subprocess.run([TALVANE], cwd=work, input=task.encode(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                  pass_fds=(d7.fileno(),))
        err = done.stderr.decode("latin-1") + done.stdout.decode("latin-1")
        return done.returncode, err, stage_records(path)

    body = "/FIELDS n 1 EN 6\n{}/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
    for name, keys, options, group in STAGE_SUMMARIES:
        fold_awk = ("{ g = " + group + "; if (NR > 1 && g != last) { printf \"%6d%s\\n\", t, r;"
                    " t = 0 } if (NR == 1 || g != last) { r = substr($0, 7); last = g }"
                    " t += substr($0, 1, 6) + 0 } END { printf \"%6d%s\\n\", t, r }")
        sort = subprocess.run(["sort", "-s"] + options + [os.path.join(work, "s0.txt")],
                              stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                              check=True)
        oracle = subprocess.run(["awk", fold_awk], input=sort.stdout, stdout=subprocess.PIPE,
                                env=dict(os.environ, LC_ALL="C"), check=True).stdout
        status, one, err = run(work, "/INFILE s0.txt STREAM LF\n" + body.format(keys))
        check(f"{name} in one process against sort and awk", (status, one), (0, oracle), err)
        for role in ("Phase1Processor", "Sorter"):
            case = f"{name}, two {role}s and a Merger"
            handed = []
            for k in (1, 2):
                status, err, (records, whole) = stage(
                    role, "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
                    f"/INFILE s{k}.txt STREAM LF\n" + body.format(keys))
                handed.append((status, whole))
                with open(os.path.join(work, f"h{k}.txt"), "wb") as f:
                    f.write(b"".join(r + b"\n" for r in records))
            if handed != [(0, True), (0, True)]:
                check(case, handed, [(0, True), (0, True)], err)
                continue
            status, err, (records, whole) = stage(
                "Merger", "/MERGE\n/INFILE h1.txt STREAM LF\n/INFILE h2.txt STREAM LF\n" +
                body.format(keys))
            got = b"".join(r + b"\n" for r in records)
            check(case, (status, whole, got), (0, True, one), err)


def stage_run(work, role, task, name):
    """Runs task as the multi-process role role; writes the records it hands on as lines to
    name and answers (exit status, log, records, whether the output ended on a record)."""
    path = os.path.join(work, "d7")
    with open(path, "wb") as d7:
        env = dict(os.environ, MPP_TYPE=role, MPP_OUTPUT=f"1 {d7.fileno()} 0 ")
        done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, pass_fds=(d7.fileno(),))
    err = done.stderr.decode("latin-1") + done.stdout.decode("latin-1")
    records, whole = stage_records(path)
    with open(os.path.join(work, name), "wb") as f:
        f.write(b"".join(r + b"\n" for r in records))
    return done.returncode, err, records, whole


def delimited_fold(rows, groups):
    """rows (c, n, t, i) summarised by record groups: groups is a list of (selection, key), each
    row going to the first group whose selection takes its own n; each group's rows in the
    stable order of their keys, equal keys folded into the first row with the total of n; the
    groups one after another."""
    out = []
    for g, (takes, key) in enumerate(groups):
        mine = [r for r in rows if takes(r) and not any(t(r) for t, _ in groups[:g])]
        folded = {}
        for r in mine:
            k = key(r)
            if k in folded:
                folded[k][1] += r[1]
            else:
                folded[k] = list(r)
        for k in sorted(folded):
            c, n, t, i = folded[k]
            out.append(f"{c},{n},{t},{i:06d}\n")
    return "".join(out).encode()


def fixed_fold(lines, key):
    """Lines (a 6-digit amount first) in the stable order of key(line), equal keys folded into
    the first line with the amount's total right-aligned in its 6 bytes; a line alone with its
    key stays as it is."""
    groups = {}
    for line in lines:
        groups.setdefault(key(line), []).append(line)
    out = []
    for k in sorted(groups):
        same = groups[k]
        total = sum(int(line[:6]) for line in same)
        out.append((f"{total:>6}" + same[0][6:] if len(same) > 1 else same[0]) + "\n")
    return "".join(out).encode()


# (case, input kind, task lines between the input and the target, python3 oracle over the
#  input: fixed lines or (c, n, t, i) rows)
OVER_TOTALS = [
    ("a key derived from the summed amount", "fixed",
     "/FIELDS n 1 EN 6\n/DERIVEDFIELD w n * 2 EN 8\n/KEYS w\n/SUMMARIZE TOTAL n\n",
     lambda lines: fixed_fold(lines, lambda line: int(line[:6]))),
    ("the summed amount itself as the key, descending", "fixed",
     "/FIELDS n 1 EN 6\n/KEYS n DESCENDING\n/SUMMARIZE TOTAL n\n",
     lambda lines: fixed_fold(lines, lambda line: -int(line[:6]))),
    ("a key over the amount's last digits and the name", "fixed",
     "/FIELDS n 1 EN 6, k 4 CHARACTER 6\n/KEYS k\n/SUMMARIZE TOTAL n\n",
     lambda lines: fixed_fold(lines, lambda line: line[3:9])),
    ("the delimited summed amount itself as the key", "delimited",
     "/KEYS n\n/SUMMARIZE TOTAL n\n",
     lambda rows: delimited_fold(rows, [(lambda r: True, lambda r: r[1])])),
    ("a key derived from a delimited summed amount", "delimited",
     "/DERIVEDFIELD w n * 2 EN 8\n/KEYS w\n/SUMMARIZE TOTAL n\n",
     lambda rows: delimited_fold(rows, [(lambda r: True, lambda r: r[1])])),
    ("record groups chosen by the summed amount", "delimited",
     "/CONDITION big n GT 40\n/KEYS c\n/SUMMARIZE TOTAL n\n/INCLUDE big\n/KEYS t\n"
     "/INCLUDE ALL\n",
     lambda rows: delimited_fold(rows, [(lambda r: r[1] > 40, lambda r: r[2]),
                                        (lambda r: True, lambda r: r[0])])),
    ("record groups keyed by the summed amount", "fixed",
     "/FIELDS n 1 EN 6, t 7 CHARACTER 3, z 10 CHARACTER 1\n/CONDITION isX z EQ \"x\"\n"
     "/KEYS t\n/SUMMARIZE TOTAL n\n/INCLUDE isX\n/KEYS n DESCENDING\n/INCLUDE ALL\n",
     lambda lines: fixed_fold([l for l in lines if l[9] == "x"], lambda l: -int(l[:6])) +
     fixed_fold([l for l in lines if l[9] != "x"], lambda l: l[6:9])),
]


def multi_process_summaries_over_totals(work):
    """Summaries whose keys or record groups read the summed amount, run as several processes:
    each half of the input through a "Phase1Processor" or a "Sorter", both stage outputs through
    a "Merger", the merged records through a "Phase3Processor" that writes the target. Such a
    stage hands on every record it read, unfolded (the next stage keys and groups each record by
    its own bytes, which a total would have changed); the last stage's target is the same task's
    in one process, which is a python3 fold."""
    rng = random.Random(531)
    names = ["".join(rng.choice("abcABC") for _ in range(3)) for _ in range(40)]
    fixed = [f"{rng.randrange(100):06d}{rng.choice(names)}{rng.choice('xyz')}{i:06d}"
             for i in range(20000)]
    rows = [(rng.choice("abcd"), rng.randrange(50), "".join(rng.choice("XYZ") for _ in range(2)),
             i) for i in range(20000)]
    delimited = [f"{c},{n},{t},{i:06d}" for c, n, t, i in rows]
    inputs = {"fixed": (fixed, fixed, "/INFILE {} STREAM LF\n"),
              "delimited": (delimited, rows,
                            "/INFILE {} STREAM LF FIELDSEPARATOR \",\"\n"
                            "/FIELDS c 1: - 1:, n 2: - 2: EN, t 3: - 3:\n")}
    target = "/OUTFILE out.txt OVERWRITE STREAM LF\n"
    for name, kind, body, oracle in OVER_TOTALS:
        lines, values, source = inputs[kind]
        for k, part in enumerate([lines, lines[:10000], lines[10000:]]):
            with open(os.path.join(work, f"s{k}.txt"), "w") as f:
                f.write("".join(line + "\n" for line in part))
        expected = oracle(values)
        status, one, err = run(work, source.format("s0.txt") + body + target)
        check(f"{name} in one process against python3", (status, one), (0, expected), err)
        for role in ("Phase1Processor", "Sorter"):
            case = f"{name}, two {role}s, a Merger and a Phase3Processor"
            handed = []
            for k in (1, 2):
                status, err, records, whole = stage_run(
                    work, role, "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n" +
                    source.format(f"s{k}.txt") + body + target, f"h{k}.txt")
                handed.append((status, whole, len(records)))
            if handed != [(0, True, 10000), (0, True, 10000)]:
                check(case + ": each stage hands on every record", handed,
                      [(0, True, 10000), (0, True, 10000)], err)
                continue
            status, err, records, whole = stage_run(
                work, "Merger", "/MERGE\n" + source.format("h1.txt") +
                source.format("h2.txt").split("\n", 1)[0] + "\n" + body + target, "m.txt")
            check(case + ": the Merger hands on every record",
                  (status, whole, sorted(records)), (0, True, sorted(l.encode() for l in lines)),
                  err)
            done = subprocess.run([TALVANE], cwd=work, input=(source.format("m.txt") + body +
                                                              target).encode(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=dict(os.environ, MPP_TYPE="Phase3Processor"))
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = f.read()
            check(case, (done.returncode, got), (0, expected), done.stderr.decode("latin-1"))


def multi_process_groups(work):
    """Groups with keys of their own as stages of a multi-process run: a "Phase1Processor" and a
    "Sorter" hand on every record selected, unreformatted, the groups one after another, each in
    its own key order (python3's stable sorts); a "Merger" merges two such runs alike, reading
    them through the groups again; the last stage writes each group's records to the target in
    its own key order and reformat, as a run of one process does, in memory and through
    sortwork."""
    rng = random.Random(51)
    rows = [(rng.choice("abcd"), rng.randrange(0, 50), "".join(rng.choice("XYZ") for _ in range(3)),
             i) for i in range(60000)]
    line = lambda r: f"{r[0]},{r[1]},{r[2]},{r[3]:06d}"
    with open(os.path.join(work, "g.txt"), "w") as f:
        f.write("".join(line(r) + "\n" for r in rows))
    head = ("/FIELDS c 1: - 1:, n 2: - 2: EN, t 3: - 3:\n"
            "/CONDITION isA c EQ \"a\"\n/CONDITION isB c EQ \"b\"\n/KEYS t\n"
            "/INCLUDE isA\n/KEYS n DESCENDING\n/REFORMAT t\n/INCLUDE isB\n/INCLUDE ALL\n")
    source = "/INFILE {} STREAM LF FIELDSEPARATOR \",\"\n"
    ordered = lambda part: ([r for r in sorted(part, key=lambda r: -r[1]) if r[0] == "a"] +
                            [r for r in sorted(part, key=lambda r: r[2]) if r[0] == "b"] +
                            [r for r in sorted(part, key=lambda r: r[2]) if r[0] in "cd"])
    def stage(role, task, environment=None):
        path = os.path.join(work, "d7")
        with open(path, "wb") as d7:
            env = dict(os.environ, MPP_TYPE=role, MPP_OUTPUT=f"1 {d7.fileno()} 0 ",
                       **(environment or {}))
            done = subprocess.run([TALVANE], cwd=work, input=task.encode(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                  pass_fds=(d7.fileno(),))
        err = done.stderr.decode("latin-1") + done.stdout.decode("latin-1")
        return done.returncode, err, stage_records(path)
    expected = [line(r).encode() for r in ordered(rows)]
    for role in ("Phase1Processor", "Sorter"):
        for parallel in ("0", "1234"):
            task = ("/MEMORY 1 MEGABYTES\n/WORKSPACE .\n" + source.format("g.txt") + head +
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            status, err, (records, whole) = stage(role, task, {"VARNHOLT_ULTRA": parallel})
            check(f"groups in a {role}, VARNHOLT_ULTRA={parallel}", (status, whole, records),
                  (0, True, expected), err)
    halves = [ordered(rows[0::2]), ordered(rows[1::2])]
    for k, half in enumerate(halves):
        with open(os.path.join(work, f"g{k}.txt"), "w") as f:
            f.write("".join(line(r) + "\n" for r in half))
    merge = ("/MERGE\n" + source.format("g0.txt") + source.format("g1.txt") + head +
             "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    expected = [line(r).encode() for r in ordered(halves[0] + halves[1])]
    status, err, (records, whole) = stage("Merger", merge)
    check("groups in a Merger", (status, whole, records), (0, True, expected), err)
    # The last stage: the first group's records reformatted to t, the others whole.
    written = "".join((r[2] if r[0] == "a" else line(r)) + "\n" for r in ordered(rows))
    for where, memory in (("through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"),
                          ("in memory", "")):
        for parallel in ("0", "1234"):
            status, err, _ = stage("Phase3Processor", memory + source.format("g.txt") + head +
                                   "/OUTFILE out.txt OVERWRITE STREAM LF\n",
                                   {"VARNHOLT_ULTRA": parallel})
            with open(os.path.join(work, "out.txt")) as f:
                got = f.read()
            check(f"groups in the last stage {where}, VARNHOLT_ULTRA={parallel}",
                  (status, got == written), (0, True), err)


def folded_keys_in_records_ending_inside_them(work):
    """A key at a fixed place collated by a folded sequence in text lines that may end inside it
    sorts (stable) as python3 sorts the texts filled to the key's length with blanks, or with
    /PADKEY's byte, and folded: the bytes a record lacks weigh as that byte, as they do for a
    key compared by its bytes ("ab" sorts with "AB  " and after "ab\t"; "ab" with "abxx" and
    after "abc" under /PADKEY 'x'), in memory and through sortwork, both directions."""
    rng = random.Random(53)
    texts = ["ab", "AB  ", "ab\t", "abxx", "abc", "", "a"] + [
        "".join(rng.choice("aAbBx \t-") for _ in range(rng.randrange(0, 9))) for _ in range(20000)]
    lines = [f"{i:06d}{t}" for i, t in enumerate(texts)]
    with open(os.path.join(work, "k.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    for fill_name, statement, fill in (("blank-filled", "", " "),
                                       ("/PADKEY 'x'", "/PADKEY 'x'\n", "x")):
        for direction in ("", " DESCENDING"):
            def key(line, fill=fill, direction=direction):
                # Descending keeps equal keys in their input order too.
                weights = [ord(c) for c in line[6:12].ljust(6, fill).upper()]
                return [-w for w in weights] if direction else weights
            ordered = sorted(lines, key=key)
            expected = "".join(line + "\n" for line in ordered).encode()
            for memory_name, memory in MEMORY:
                task = (f"{memory}/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n{statement}/STABLE\n"
                        f"/INFILE k.txt STREAM LF\n/FIELDS k 7 CHARACTER 6\n/KEYS k{direction}\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                status, got, err = run(work, task)
                check(f"folded key in records ending inside it, {fill_name}{direction.lower()}, "
                      f"{memory_name}", got if status == 0 else b"", expected, err)


def main():
    work = tempfile.mkdtemp(prefix="tlv-key-copies-")
    try:
        generated(work)
        collated(work)
        table(work)
        sequence_checks(work)
        aggregation_passes(work)
        coarser_levels(work)
        odd_integers(work)
        computed_keys(work)
        merges_by_computed_keys(work)
        derived_keys_of_indicated_fields_by_a_transform(work)
        summaries_by_fields_weighed_by_a_transform(work)
        unlengthed_keys(work)
        unlengthed_nullable_keys(work)
        unlengthed_sequence_keys(work)
        unlengthed_fixed_records(work)
        keys_longer_than_their_records(work)
        copies_running_to_the_record_end(work)
        folded_keys_in_records_ending_inside_them(work)
        multi_process_roles(work)
        multi_process_groups(work)
        multi_process_summaries(work)
        multi_process_summaries_over_totals(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
