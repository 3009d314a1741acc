#!/usr/bin/env python3
"""Keys, conditions and reformat items on fields of copybook records whose groups occur as many
times as a count field of the record says (OCCURS ... DEPENDING ON), through the command
program on generated records: G occurs N times (0-3) and each of its occurrences holds H M times
(0-2); J occurs P times (1-4) after G, and T follows J, so the places of J and T move with N, M
and P. Each record's fields are read where its own counts put them; a field of an occurrence the
record lacks is absent (null). Sorts in memory and through sortwork, a condition and reformats
into a fixed and a delimited target, each against python3's sort, filter and slices of the same
records; records are written as they were read.
Usage: counted_groups_test.py <talvane program>
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []

COPYBOOK = ("       01 R.\n           05 K PIC X(3).\n           05 N PIC 9.\n"
            "           05 M PIC 9.\n"
            "           05 G OCCURS 0 TO 3 TIMES DEPENDING ON N.\n"
            "              10 A PIC 9(4).\n"
            "              10 H OCCURS 0 TO 2 TIMES DEPENDING ON M.\n"
            "                 15 B PIC 9(4).\n"
            "              10 C PIC X.\n"
            "           05 P PIC 9.\n"
            "           05 J OCCURS 1 TO 4 TIMES DEPENDING ON P.\n"
            "              10 D PIC 9(4).\n"
            "           05 T PIC 9(5).\n")
DICTIONARY = "/DATADICTIONARY rec.cpy COBOL\n"
HEAD = DICTIONARY + "/INFILE in.txt STREAM LF\n"
SORTWORK = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def text(record):
    key, m, groups, ds, tail = record
    return (key + b"%d%d" % (len(groups), m)
            + b"".join(b"%04d" % a + b"".join(b"%04d" % x for x in bs) + c
                       for a, bs, c in groups)
            + b"%d" % len(ds) + b"".join(b"%04d" % d for d in ds) + b"%05d" % tail + b"\n")


def generated(count, seed):
    # Every count from its smallest to its largest.
    rng = random.Random(seed)
    records = []
    for _ in range(count):
        m = rng.randrange(3)
        groups = [(rng.randrange(30), [rng.randrange(30) for _ in range(m)],
                   bytes([rng.randrange(97, 123)])) for _ in range(rng.randrange(4))]
        ds = [rng.randrange(40) for _ in range(rng.randrange(1, 5))]
        records.append((b"%03d" % rng.randrange(1000), m, groups, ds, rng.randrange(99999)))
    return records


# The fields the tasks name, as python3 reads them from a record: bytes, or None when the
# record lacks the occurrence.
def occurrence(items, n):
    return items[n - 1] if len(items) >= n else None


FIELDS = {
    "K": lambda r: r[0],
    "T": lambda r: b"%05d" % r[4],
    "D": lambda r: b"%04d" % r[3][0],
    "D[2]": lambda r: None if len(r[3]) < 2 else b"%04d" % r[3][1],
    "D[4]": lambda r: None if len(r[3]) < 4 else b"%04d" % r[3][3],
    "A[2]": lambda r: None if len(r[2]) < 2 else b"%04d" % r[2][1][0],
    "B[3,2]": lambda r: None if len(r[2]) < 3 or r[1] < 2 else b"%04d" % r[2][2][1][1],
    "C[1]": lambda r: None if not r[2] else r[2][0][2],
}
WIDTH = {"K": 3, "T": 5, "D": 4, "D[2]": 4, "D[4]": 4, "A[2]": 4, "B[3,2]": 4, "C[1]": 1}


def run(work, task, env=None):
    out = os.path.join(work, "out.txt")
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, **(env or {})))
    got = b""
    if os.path.exists(out):
        with open(out, "rb") as f:
            got = f.read()
    return done.returncode, done.stderr.decode("latin-1"), got


def sorted_by(records, keys):
    # A stable sort by each key, the last first; an absent value sorts before every value.
    ordered = list(records)
    for name, descending in reversed(keys):
        ordered.sort(key=lambda r: (FIELDS[name](r) is not None, FIELDS[name](r) or b""),
                     reverse=descending)
    return ordered


def check(case, work, task, expected):
    status, err, got = run(work, task)
    if status != 0 or got != expected:
        fail(case, f"status {status}, {len(got)} bytes against {len(expected)}: {err[-800:]}")


def sorts(work, records):
    """Keys on the field after the counted groups, on occurrences inside them (an inner group's
    occurrence of an outer one's, one the count of a group after another counted group places),
    ascending and descending, in memory and through sortwork."""
    for keys in ([("T", False)], [("D[2]", False), ("T", True)],
                 [("B[3,2]", True), ("A[2]", False), ("K", False)],
                 [("C[1]", False), ("D[4]", True)]):
        statement = ", ".join(n + (" DESCENDING" if d else "") for n, d in keys)
        expected = b"".join(text(r) for r in sorted_by(records, keys))
        for memory in ("", SORTWORK):
            check(f"/KEYS {statement} {memory!r}", work,
                  HEAD + f"/KEYS {statement}\n/STABLE\n" + memory
                  + "/OUTFILE out.txt OVERWRITE STREAM LF\n", expected)


def conditions(work, records):
    """A condition on the field after the groups and on occurrences inside them; an absent
    occurrence satisfies no comparison."""
    def picked(r):
        t = int(FIELDS["T"](r))
        d = FIELDS["D[2]"](r)
        b = FIELDS["B[3,2]"](r)
        return (t > 60000 and d is not None and int(d) < 10) or (b is not None and int(b) > 25)
    expected = b"".join(text(r) for r in records if picked(r))
    for verb in ("/COPY\n", "/KEYS K\n/STABLE\n"):
        ordered = records if verb == "/COPY\n" else sorted_by(records, [("K", False)])
        want = expected if verb == "/COPY\n" else b"".join(text(r) for r in ordered if picked(r))
        check(f"a condition {verb!r}", work,
              HEAD + verb + "/CONDITION c (T GT 60000 AND D[2] LT 10) OR B[3,2] GT 25\n"
              "/INCLUDE c\n/OUTFILE out.txt OVERWRITE STREAM LF\n", want)


def reformats(work, records):
    """Reformat items on such fields, and whole counted groups, into a fixed and a delimited
    target: an absent occurrence is written as blanks of its length."""
    items = ["K", "T", "D[2]", "A[2]", "B[3,2]", "C[1]", "D[4]"]

    def value(r, name):
        v = FIELDS[name](r)
        return v if v is not None else b" " * WIDTH[name]
    fixed = b"".join(b"".join(value(r, n) for n in items) + b"\n" for r in records)
    delimited = b"".join(b",".join(value(r, n) for n in items) + b"\n" for r in records)
    for target, want in (("", fixed), (" ','", delimited)):
        check(f"a reformat into {target or 'a fixed target'}", work,
              HEAD + f"/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF{target}\n/REFORMAT "
              + ", ".join(items) + "\n", want)
    # A whole group that occurs as a count says is written occurrence by occurrence up to its
    # largest count, the occurrences the record lacks as blanks.
    def occurrences(r):
        return [b"%04d" % r[3][i] if i < len(r[3]) else b"    " for i in range(4)]
    for target, between in (("", b""), (" ','", b",")):
        check(f"a whole counted group into {target or 'a fixed target'}", work,
              HEAD + f"/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF{target}\n/REFORMAT K, J, T\n",
              b"".join(between.join([r[0]] + occurrences(r) + [FIELDS["T"](r)]) + b"\n"
                       for r in records))
    # A whole group that holds a counted group, and one occurrence of it, is written field by
    # field: each occurrence of the outer group with every occurrence of the inner one, those
    # the record lacks as blanks.
    def outer(r, n):
        if len(r[2]) < n:
            return [b" " * 4] + [b" " * 4] * 2 + [b" "]
        a, bs, c = r[2][n - 1]
        return [b"%04d" % a] + [b"%04d" % bs[i] if i < len(bs) else b" " * 4
                                for i in range(2)] + [c]
    for listed, fields in (("K, G, T", lambda r: outer(r, 1) + outer(r, 2) + outer(r, 3)),
                           ("K, G[2], T", lambda r: outer(r, 2))):
        for target, between in (("", b""), (" ','", b",")):
            check(f"{listed} into {target or 'a fixed target'}", work,
                  HEAD + f"/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF{target}\n/REFORMAT "
                  + listed + "\n",
                  b"".join(between.join([r[0]] + fields(r) + [FIELDS["T"](r)]) + b"\n"
                           for r in records))
    # An input reformat keeps an occurrence of such a group as the record expanded to its
    # largest counts holds it; keys then read it there.
    def kept(r):
        return r[0] + b"".join(outer(r, 2)) + FIELDS["T"](r)
    ordered = sorted(sorted(records, key=lambda r: r[0]), key=lambda r: kept(r)[3:16],
                     reverse=True)
    check("keys on an occurrence of a group holding a counted group an input reformat keeps",
          work, HEAD + "/REFORMAT K, G[2], T\n/KEYS G[2] DESCENDING, K\n/STABLE\n" + SORTWORK
          + "/OUTFILE out.txt OVERWRITE STREAM LF\n",
          b"".join(kept(r) + b"\n" for r in ordered))
    # An input reformat keeps such fields at fixed places of the records it reshapes; keys are
    # then read there.
    kept = ["T", "K", "D"]
    ordered = sorted_by(records, [("D", True), ("K", False)])
    check("keys on fields an input reformat keeps", work,
          HEAD + "/REFORMAT " + ", ".join(kept) + "\n/KEYS D DESCENDING, K\n/STABLE\n"
          "/OUTFILE out.txt OVERWRITE STREAM LF\n",
          b"".join(b"".join(value(r, n) for n in kept) + b"\n" for r in ordered))
    # Through the sort: the items are read from the records as they were stored.
    ordered = sorted_by(records, [("T", False)])
    check("a reformat after a sort through sortwork", work,
          HEAD + "/KEYS T\n" + SORTWORK + "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT "
          + ", ".join(items) + "\n",
          b"".join(b"".join(value(r, n) for n in items) + b"\n" for r in ordered))


def joined(left, right, key, unpaired):
    """The records a merge join writes, as python3 pairs them: in key order (an absent key first,
    paired with the other side's absent keys), each left record of a key with each right one in
    input order; a key one side lacks writes the other side's records where unpaired names it,
    with None for the missing side."""
    def by_key(records):
        groups = {}
        for r in records:
            groups.setdefault(FIELDS[key](r), []).append(r)
        return groups
    lefts, rights = by_key(left), by_key(right)
    out = []
    for k in sorted(set(lefts) | set(rights), key=lambda v: (v is not None, v or b"")):
        ls, rs = lefts.get(k, []), rights.get(k, [])
        if ls and rs:
            out += [(a, b) for a in ls for b in rs] if "ONLY" not in unpaired else []
        elif ls and "LEFTSIDE" in unpaired:
            out += [(a, None) for a in ls]
        elif rs and "RIGHTSIDE" in unpaired:
            out += [(None, b) for b in rs]
    return out


def joins(work):
    """A join whose sides both hold the counted-groups records: keys and target items on fields
    the counts place are read where each side's record's counts put them within the side's part
    of the joined record; a whole counted group, an array after one and an occurrence of a group
    holding one are written member by member; the missing side's fields are written as blanks of
    their length. Into a fixed and a delimited target, merge and hash join, against python3."""
    rng = random.Random(5354)
    left = [(r[0][:2] + b"0",) + r[1:4] + (r[4] % 11,) for r in generated(900, 5355)]
    right = [(r[0][:2] + b"1",) + r[1:4] + (r[4] % 13,) for r in generated(700, 5356)]
    rng.shuffle(left)
    with open(os.path.join(work, "left.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in left))
    with open(os.path.join(work, "right.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in right))

    def whole_j(r):
        return [b"%04d" % r[3][i] if i < len(r[3]) else b"    " for i in range(4)]

    def outer(r, n):
        if len(r[2]) < n:
            return [b" " * 4] * 3 + [b" "]
        a, bs, c = r[2][n - 1]
        return [b"%04d" % a] + [b"%04d" % bs[i] if i < len(bs) else b" " * 4
                                for i in range(2)] + [c]

    def blank_or(name):
        return lambda r: [FIELDS[name](r) or b" " * WIDTH[name]]
    # A target item: its side, name, and the values a record of that side writes.
    items = {"K": blank_or("K"), "T": blank_or("T"), "D[2]": blank_or("D[2]"),
             "B[3,2]": blank_or("B[3,2]"), "J": whole_j, "G[2]": lambda r: outer(r, 2),
             "G": lambda r: outer(r, 1) + outer(r, 2) + outer(r, 3)}
    widths = {"J": [4] * 4, "G[2]": [4, 4, 4, 1], "G": [4, 4, 4, 1] * 3}
    listed = [("LEFTSIDE", "K"), ("RIGHTSIDE", "T"), ("LEFTSIDE", "D[2]"),
              ("RIGHTSIDE", "B[3,2]"), ("LEFTSIDE", "J"), ("RIGHTSIDE", "G[2]"),
              ("LEFTSIDE", "T"), ("RIGHTSIDE", "K")]

    def values(pair, side, name):
        r = pair[0] if side == "LEFTSIDE" else pair[1]
        if r is None:
            return [b" " * w for w in widths.get(name, [WIDTH.get(name, 0)])]
        return items[name](r)

    def expected(pairs, chosen, between):
        return b"".join(between.join(v for side, name in chosen for v in values(p, side, name))
                        + b"\n" for p in pairs)

    def lines(output):
        return sorted(output.splitlines(keepends=True))
    # The sides inline one after the other (7) and through the output leg (2) too.
    for key, unpaired, env in (("T", "LEFTSIDE RIGHTSIDE", {}), ("D[2]", "LEFTSIDE", {}),
                               ("T", "RIGHTSIDE ONLY", {}),
                               ("D[2]", "LEFTSIDE RIGHTSIDE", {"TLV_HIGH_SPEED_JOIN": "2"}),
                               ("T", "RIGHTSIDE", {"TLV_HIGH_SPEED_JOIN": "7"})):
        pairs = joined(left, right, key, unpaired)
        for chosen in (listed[:4], listed):
            for target, between in (("", b""), (" ','", b",")):
                reformat = ", ".join(f"{side}:{name}" for side, name in chosen)
                case = (f"a join on {key} unpaired {unpaired} {env} of {reformat} into "
                        f"{target or 'a fixed target'}")
                status, err, got = run(
                    work, DICTIONARY + f"/INFILE left.txt STREAM LF\n/JOINKEYS {key}\n"
                    f"/INFILE right.txt STREAM LF\n/JOINKEYS {key}\n/JOIN UNPAIRED {unpaired}\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF{target}\n/REFORMAT {reformat}\n",
                    env)
                # Where a key's left records are fewer than its right ones the join pairs the
                # rest of the right ones as they come: the pairs are compared, not their order.
                want = expected(pairs, chosen, between)
                if status != 0 or lines(got) != lines(want):
                    fail(case, f"status {status}, {len(got)} bytes against {len(want)}: "
                         f"{err[-800:]}")
    # A target's condition on such fields of both sides, decided on the sides before the join
    # and after it.
    pairs = [p for p in joined(left, right, "T", "LEFTSIDE")
             if int(FIELDS["T"](p[0])) > 5 or
             (p[1] is not None and FIELDS["D[2]"](p[1]) is not None and
              int(FIELDS["D[2]"](p[1])) < 20)]
    chosen = [("LEFTSIDE", "K"), ("LEFTSIDE", "T"), ("RIGHTSIDE", "D[2]"), ("RIGHTSIDE", "J")]
    for env in ({}, {"VARNHOLT_NO_JOIN_FILTERING_OPT": "1"}):
        status, err, got = run(
            work, DICTIONARY + "/INFILE left.txt STREAM LF\n/JOINKEYS T\n"
            "/INFILE right.txt STREAM LF\n/JOINKEYS T\n/JOIN UNPAIRED LEFTSIDE\n"
            "/CONDITION c LEFTSIDE:T GT 5 OR RIGHTSIDE:D[2] LT 20\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/INCLUDE c\n/REFORMAT "
            + ", ".join(f"{side}:{name}" for side, name in chosen) + "\n", env)
        if status != 0 or lines(got) != lines(expected(pairs, chosen, b"")):
            fail(f"a join target's condition {env}", f"status {status}: {err[-800:]}")
    # The hash join writes the left side's order; its keys (a character field inside a counted
    # group, absent where the record has no occurrence) are read as the merge join's.
    unique = {}
    for r in right:
        if FIELDS["C[1]"](r) is not None:
            unique.setdefault(FIELDS["C[1]"](r), r)
    with open(os.path.join(work, "right.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in unique.values()))
    pairs = [(a, unique[FIELDS["C[1]"](a)]) for a in left if FIELDS["C[1]"](a) in unique]
    check("a hash join on C[1]", work,
          DICTIONARY + "/INFILE left.txt STREAM LF\n/JOINKEYS C[1]\n"
          "/INFILE right.txt STREAM LF\n/JOINKEYS C[1]\n/NOTSORTEDOUTPUT\n"
          "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT "
          + ", ".join(f"{side}:{name}" for side, name in listed) + "\n",
          expected(pairs, listed, b""))


def stops(work):
    """A count out of its limits stops the run with ODOFOOR naming the record; a count of
    characters that holds no number is outside its limits."""
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(text((b"k00", 1, [(1, [7], b"x")], [1], 1)) + b"k0011000070x0000100001\n")
    for memory in ("", SORTWORK):
        status, err, _ = run(work, HEAD + "/KEYS T\n" + memory
                             + "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 2 or \
                'between 1 and 4. It has a value of "0" in record 2' not in err:
            fail(f"a count out of its limits {memory!r}", f"status {status}: {err}")
    # Read by a condition on the input side: the record is named by its number in the input.
    for verb in ("/COPY\n", "/KEYS K\n", "/KEYS K\n" + SORTWORK):
        status, err, _ = run(work, HEAD + verb + "/CONDITION c T GT 0\n/INCLUDE c\n"
                             "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 2 or \
                'between 1 and 4. It has a value of "0" in record 2' not in err:
            fail(f"a count out of its limits in a condition {verb!r}", f"status {status}: {err}")
    # A count of characters that holds no number is outside its limits.
    with open(os.path.join(work, "text.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 N PIC X.\n"
                "           05 A OCCURS 1 TO 3 DEPENDING ON N PIC 9(3).\n")
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"k11001\nk1-002\n")
    status, err, _ = run(work, "/DATADICTIONARY text.cpy COBOL\n/INFILE in.txt STREAM LF\n"
                         "/KEYS A\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    if status != 2 or 'between 1 and 3. It has a value of "-" in record 2' not in err:
        fail("a count that is no number", f"status {status}: {err}")


def groups_holding_counted_groups(work):
    """Keys, conditions and join keys on groups that hold counted groups: V holds X and H, which
    occurs M times (M before V), and W holds its own count N and G, which occurs N times; V's
    and W's bytes run from their start to the end of the last occurrence each record's count
    gives, so W's place moves with M too. Such a group compares as a text of its record's
    length, a shorter one filled with blanks ("ab" equals "ab" followed by a blank occurrence).
    Sorts in memory and through sortwork, a condition, a merge join and a hash join, against
    python3 reading each record by its counts; a summary keyed on V; a count out of its limits
    stops the run with ODOFOOR naming the record."""
    with open(os.path.join(work, "hold.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 M PIC 9.\n"
                "           05 V.\n              10 X PIC X(2).\n"
                "              10 H OCCURS 0 TO 2 DEPENDING ON M PIC X(2).\n"
                "           05 W.\n              10 N PIC 9.\n"
                "              10 G OCCURS 0 TO 3 DEPENDING ON N.\n"
                "                 15 Y PIC XX.\n"
                "           05 T PIC 9(3).\n")
    rng = random.Random(5357)
    pieces = [b"ab", b"a ", b"  ", b"b "]

    def made(n):
        return [(b"%02d" % rng.randrange(100), rng.choice(pieces),
                 [rng.choice(pieces) for _ in range(rng.randrange(3))],
                 [rng.choice(pieces) for _ in range(rng.randrange(4))], i)
                for i in range(n)]

    def text(r):
        k, x, hs, ys, t = r
        return (k + b"%d" % len(hs) + x + b"".join(hs) + b"%d" % len(ys) + b"".join(ys)
                + b"%03d" % (t % 1000) + b"\n")

    # The groups as python3 reads them, filled with blanks to their largest lengths.
    group = {"V": lambda r: (r[1] + b"".join(r[2])).ljust(6),
             "W": lambda r: (b"%d" % len(r[3]) + b"".join(r[3])).ljust(7)}
    records = made(30000)
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in records))
    head = "/DATADICTIONARY hold.cpy COBOL\n/INFILE in.txt STREAM LF\n"
    for keys in ([("V", False)], [("W", True)], [("V", True), ("W", False)]):
        ordered = list(records)
        for name, descending in reversed(keys):
            ordered.sort(key=group[name], reverse=descending)
        statement = ", ".join(n + (" DESCENDING" if d else "") for n, d in keys)
        for memory in ("", SORTWORK):
            check(f"a group holding counted groups, /KEYS {statement} {memory!r}", work,
                  head + f"/KEYS {statement}\n/STABLE\n" + memory
                  + "/OUTFILE out.txt OVERWRITE STREAM LF\n",
                  b"".join(text(r) for r in ordered))
    check("a condition on groups holding counted groups", work,
          head + "/COPY\n/CONDITION c V EQ 'ab' OR W GT '2a'\n/INCLUDE c\n"
          "/OUTFILE out.txt OVERWRITE STREAM LF\n",
          b"".join(text(r) for r in records
                   if group["V"](r) == b"ab".ljust(6) or group["W"](r) > b"2a".ljust(7)))
    # Join keys: each side's records by their own counts.
    left, right = made(900), made(700)
    with open(os.path.join(work, "left.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in left))
    with open(os.path.join(work, "right.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in right))

    def line(a, b):
        return ((a[0] if a else b"  ") + (b"%03d" % (a[4] % 1000) if a else b"   ")
                + (b[0] if b else b"  ") + (b"%03d" % (b[4] % 1000) if b else b"   ") + b"\n")
    for key in ("V", "W"):
        want = []
        for a in left:
            matched = [b for b in right if group[key](b) == group[key](a)]
            want += [line(a, b) for b in matched] or [line(a, None)]
        want += [line(None, b) for b in right
                 if not any(group[key](a) == group[key](b) for a in left)]
        # The sides threaded, through the output leg (2), inline one after the other (7).
        for env in ({}, {"TLV_HIGH_SPEED_JOIN": "2"}, {"TLV_HIGH_SPEED_JOIN": "7"}):
            status, err, got = run(
                work, "/DATADICTIONARY hold.cpy COBOL\n/INFILE left.txt STREAM LF\n"
                f"/JOINKEYS {key}\n/INFILE right.txt STREAM LF\n/JOINKEYS {key}\n"
                "/JOIN UNPAIRED LEFTSIDE RIGHTSIDE\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:K, LEFTSIDE:T, RIGHTSIDE:K, RIGHTSIDE:T\n", env)
            if status != 0 or sorted(got.splitlines()) != sorted(b"".join(want).splitlines()):
                fail(f"a join on {key} {env}", f"status {status}, {len(got)} bytes: {err[-800:]}")
    # The hash join writes the left side's order; the right side's keys are unique.
    unique = {}
    for r in right:
        unique.setdefault(group["V"](r), r)
    with open(os.path.join(work, "right.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in unique.values()))
    check("a hash join on a group holding a counted group", work,
          "/DATADICTIONARY hold.cpy COBOL\n/INFILE left.txt STREAM LF\n/JOINKEYS V\n"
          "/INFILE right.txt STREAM LF\n/JOINKEYS V\n/NOTSORTEDOUTPUT\n"
          "/OUTFILE out.txt OVERWRITE STREAM LF\n"
          "/REFORMAT LEFTSIDE:K, LEFTSIDE:T, RIGHTSIDE:K, RIGHTSIDE:T\n",
          b"".join(line(a, unique[group["V"](a)]) for a in left if group["V"](a) in unique))
    # A summary keyed on V, by the sort and by the summary's hash table: "ab" with no, one and
    # two blank occurrences of H is one key, "abcd" another.
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"a10ab0001\nb11ab  0002\nc12ab    0004\nd11abcd0008\ne10ab0016\n")
    for stable in ("/STABLE\n", ""):
        check(f"a summary keyed on a group holding a counted group {stable!r}", work,
              head + "/KEYS V\n" + stable + "/SUMMARIZE TOTAL T\n"
              "/OUTFILE out.txt OVERWRITE STREAM LF\n", b"a10ab0023\nd11abcd0008\n")
    # A count out of its limits in the second record.
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(text(records[0]) + b"k13abcdefgh0001\n")
    for key in ("V", "W"):
        status, err, _ = run(work, head + f"/KEYS {key}\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 2 or 'between 0 and 2. It has a value of "3" in record 2' not in err:
            fail(f"a count out of its limits under /KEYS {key}", f"status {status}: {err}")


def count_kinds(work):
    """Counts of every numeric kind and of characters holding digits place the fields after
    them: keys on the group's first occurrence and on the field after the group sort generated
    records as python3 does; a floating count that is no whole number is outside its limits."""
    kinds = [("PIC 9(4) COMP", lambda n: struct.pack(">H", n)),
             ("PIC S9(4) COMP-5", lambda n: struct.pack("=h", n)),
             ("COMP-1", lambda n: struct.pack("=f", n)),
             ("COMP-2", lambda n: struct.pack("=d", n)),
             ("PIC 9 COMP-3", lambda n: bytes([n * 16 + 15])),
             ("PIC S99", lambda n: b"%02d" % n),
             ("PIC ZZ9", lambda n: b"%3d" % n),
             ("PIC X", lambda n: b"%d" % n)]
    rng = random.Random(535)
    records = [(b"%02d" % rng.randrange(100),
                [rng.randrange(1000) for _ in range(rng.randrange(4))],
                b"%03d" % rng.randrange(1000)) for _ in range(3000)]
    by_tail = sorted(records, key=lambda r: r[2])
    by_first = sorted(records, key=lambda r: (bool(r[1]), r[1][:1]), reverse=True)
    for usage, count in kinds:
        with open(os.path.join(work, "kind.cpy"), "w") as f:
            f.write("       01 R.\n           05 K PIC X(2).\n           05 N " + usage + ".\n"
                    "           05 A OCCURS 0 TO 3 DEPENDING ON N PIC 9(3).\n"
                    "           05 T PIC X(3).\n")

        def text(r):
            return r[0] + count(len(r[1])) + b"".join(b"%03d" % a for a in r[1]) + r[2] + b"\n"
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(b"".join(text(r) for r in records))
        head = "/DATADICTIONARY kind.cpy COBOL\n/INFILE in.txt STREAM LF\n"
        for keys, ordered in (("T", by_tail), ("A[1] DESCENDING", by_first)):
            check(f"a count {usage}, keys {keys}", work,
                  head + f"/KEYS {keys}\n/STABLE\n/OUTFILE out.txt OVERWRITE STREAM LF\n",
                  b"".join(text(r) for r in ordered))
    with open(os.path.join(work, "kind.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 N COMP-1.\n"
                "           05 A OCCURS 0 TO 3 DEPENDING ON N PIC 9(3).\n"
                "           05 T PIC X(3).\n")
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"k1" + struct.pack("=f", 1.0) + b"001abc\n"
                + b"k2" + struct.pack("=f", 1.5) + b"002abc\n")
    status, err, _ = run(work, "/DATADICTIONARY kind.cpy COBOL\n/INFILE in.txt STREAM LF\n"
                         "/KEYS T\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    if status != 2 or "between 0 and 3. It has a value of" not in err or "in record 2" not in err:
        fail("a floating count that is no whole number", f"status {status}: {err}")

def many_groups(work):
    """A record of more counted groups than a reader keeps on its stack (70, each after its own
    count): keys on the field after them and on an occurrence of the last group, and a reformat
    of that occurrence and the field after, against python3 over generated records."""
    groups = 70
    with open(os.path.join(work, "many.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n")
        for g in range(groups):
            f.write(f"           05 N{g} PIC 9.\n"
                    f"           05 G{g} OCCURS 0 TO 2 DEPENDING ON N{g} PIC 9(2).\n")
        f.write("           05 T PIC X(3).\n")
    rng = random.Random(707)
    records = [(b"%02d" % rng.randrange(100),
                [[rng.randrange(100) for _ in range(rng.randrange(3))] for _ in range(groups)],
                b"%03d" % rng.randrange(1000)) for _ in range(4000)]

    def text(r):
        return (r[0] + b"".join(b"%d" % len(g) + b"".join(b"%02d" % v for v in g)
                                for g in r[1]) + r[2] + b"\n")

    def last(r):
        return b"%02d" % r[1][-1][1] if len(r[1][-1]) > 1 else None
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in records))
    head = "/DATADICTIONARY many.cpy COBOL\n/INFILE in.txt STREAM LF\n"
    by_tail = sorted(records, key=lambda r: r[2])
    by_last = sorted(records, key=lambda r: (last(r) is not None, last(r) or b""))
    for keys, ordered in (("T", by_tail), (f"G{groups - 1}[2]", by_last)):
        for memory in ("", SORTWORK):
            check(f"{groups} counted groups, keys {keys} {memory!r}", work,
                  head + f"/KEYS {keys}\n/STABLE\n" + memory
                  + "/OUTFILE out.txt OVERWRITE STREAM LF\n",
                  b"".join(text(r) for r in ordered))
    check(f"{groups} counted groups in a reformat", work,
          head + f"/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT K, G{groups - 1}[2], T\n",
          b"".join(r[0] + (last(r) or b"  ") + r[2] + b"\n" for r in records))


def renames_over_counted_groups(work):
    """Level-66 RENAMES entries of a record with counted groups read where each record's counts
    put the fields they rename (they were read where the largest counts put them): TT renames T,
    after the counted groups; PT renames P THRU T, over the whole counted group J, its bytes
    running from P to T's end in each record (a shorter value filled with blanks). Each in a
    reformat, a key in memory and through sortwork, and a condition, against python3's slices
    of the same records."""
    with open(os.path.join(work, "ren.cpy"), "w") as f:
        f.write(COPYBOOK + "       66 TT RENAMES T.\n       66 PT RENAMES P THRU T.\n")
    head = "/DATADICTIONARY ren.cpy COBOL\n/INFILE ren.txt STREAM LF\n"
    records = generated(4000, 5366)
    with open(os.path.join(work, "ren.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in records))

    def pt(r):
        return (b"%d" % len(r[3]) + b"".join(b"%04d" % d for d in r[3]) + b"%05d" % r[4]).ljust(22)
    renamed = {"TT": lambda r: b"%05d" % r[4], "PT": pt}
    for name, value in renamed.items():
        check(f"RENAMES {name} in a reformat", work,
              head + f"/COPY\n/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT K, {name}\n",
              b"".join(r[0] + value(r) + b"\n" for r in records))
        for memory in ("", SORTWORK):
            check(f"RENAMES {name} as a key {memory!r}", work,
                  head + f"/KEYS {name}\n/STABLE\n" + memory
                  + "/OUTFILE out.txt OVERWRITE STREAM LF\n",
                  b"".join(text(r) for r in sorted(records, key=value)))
    check("RENAMES TT in a condition", work,
          head + "/COPY\n/CONDITION c TT GT 60000\n/INCLUDE c\n"
          "/OUTFILE out.txt OVERWRITE STREAM LF\n",
          b"".join(text(r) for r in records if r[4] > 60000))


with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write(COPYBOOK)
    records = generated(120000, 5353)
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(r) for r in records))
    for case in (sorts, conditions, reformats):
        case(work, records)
    joins(work)
    stops(work)
    groups_holding_counted_groups(work)
    count_kinds(work)
    many_groups(work)
    renames_over_counted_groups(work)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("counted groups: all cases passed")
