#!/usr/bin/env python3
"""Runs join tasks through the command program on generated data and checks what they write
against GNU join and sort, awk and python3 references: the merge join in key order, unpaired
records of one side with the other side's fields filled, the hash join in the left input's
order, the pairing order of one key's records, ONLY, and the same pairs whichever of the
TLV_HIGH_SPEED_JOIN and TLV_SMALL_JOIN_SIDE choices runs the join, and the statistics lines.
Usage: join_test.py <talvane program> [case name part ...]: with name parts, only the cases whose
names hold one of them run.
"""
import collections
import functools
import locale
import os
import random
import re
import resource
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from collation_weights import multinational_weights  # noqa: E402
from decimal_fields import packed, zoned  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
failures = []
C = dict(os.environ, LC_ALL="C")


def outer_join_by_value(left, right, value_of):
    """The 6-byte payloads of (value, payload) pairs joined by value_of(value) in key order, both
    sides' unpaired records kept with the other side blank; and each key's payloads per side."""
    groups = {}
    for side, records in ((0, left), (1, right)):
        for value, payload in records:
            groups.setdefault(value_of(value), ([], []))[side].append(payload)
    expected = []
    for key in sorted(groups):
        lefts, rights = groups[key]
        if not rights:
            expected += [p + " " * 6 for p in lefts]
        elif not lefts:
            expected += [" " * 6 + p for p in rights]
        else:
            expected += [l + r for l in lefts for r in rights]
    return expected, groups

def merge_join_pairs(lefts, rights):
    """One key's (left, right) pairs in the order the merge join writes them: both groups grow a
    record at a time in turn, the left first, until one has no more; the records gathered so far
    pair left by left, then each further record of the other side pairs with the whole group."""
    i = j = 1
    while True:
        if i == len(lefts):
            return [(l, r) for l in lefts for r in rights[:j]] + \
                [(l, r) for r in rights[j:] for l in lefts]
        i += 1
        if j == len(rights):
            return [(l, r) for l in lefts[:i] for r in rights] + \
                [(l, r) for l in lefts[i:] for r in rights]
        j += 1


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, task, environment=None):
    """The task on standard input; its exit status and standard error."""
    env = dict(os.environ)
    for name in ("TLV_HIGH_SPEED_JOIN", "TLV_SMALL_JOIN_SIDE"):
        env.pop(name, None)
    env.update(environment or {})
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stderr.decode("latin-1")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, lines):
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))


def fixed_task(extra, reformat="LEFTSIDE:1 31, RIGHTSIDE:11 21", out="out.txt"):
    return ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n/JOINKEYS rk\n"
            "/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n" + extra +
            f"/OUTFILE {out} OVERWRITE STREAM LF\n/REFORMAT {reformat}\n")


def generate(work, left_count, right_count, seed, unique_right=True, keys=None):
    """Lines "key(10)|payload(20)": right keys drawn without repetition when unique_right, from
    keys values (by default twice the right records)."""
    rng = random.Random(seed)
    keys = keys or max(right_count * 2, 10)
    left = ["K%09d|L%019d" % (rng.randrange(keys), i) for i in range(left_count)]
    if unique_right:
        right_keys = rng.sample(range(keys), right_count)
    else:
        right_keys = [rng.randrange(keys) for _ in range(right_count)]
    right = ["K%09d|R%019d" % (k, i) for i, k in enumerate(right_keys)]
    write(os.path.join(work, "left.txt"), left)
    write(os.path.join(work, "right.txt"), right)
    return left, right


def gnu_join(work, *options):
    for name in ("left", "right"):
        with open(os.path.join(work, name + ".s"), "wb") as f:
            subprocess.run(["sort", "-s", "-t|", "-k1,1", name + ".txt"], cwd=work, env=C,
                           stdout=f, check=True)
    return subprocess.run(["join", "-t|", *options, "left.s", "right.s"], cwd=work, env=C,
                          stdout=subprocess.PIPE, check=True).stdout


# The sides sorted by the parallel control whatever their size: each side's sorted loads stay in
# memory and are merged a set at a time while the join walks the set before.
KEPT_LOADS = {"VARNHOLT_ULTRA": "1234", "VARNHOLT_MAXIMUM_CPU_PROCESSES": "3"}


def merge_join_equals_gnu_join(work):
    generate(work, 200000, 50000, 7)
    expected = gnu_join(work)
    for environment in ({}, KEPT_LOADS):
        case = "merge join %s" % environment
        status, err = run(work, fixed_task(""), environment)
        if status != 0:
            fail(case, err)
        elif read(os.path.join(work, "out.txt")) != expected:
            fail(case, "differs from GNU join")


def unpaired_left_fills_the_right_fields(work):
    """/JOIN UNPAIRED LEFTSIDE: a left record without a partner is written with the right
    side's items filled with blanks; 20,000 against 5,000 records and the 200,000 against 50,000
    of the merge join's check, against a python3 reference."""
    for left_count, right_count, seed in ((20000, 5000, 11), (200000, 50000, 7)):
        case = f"unpaired left {left_count}x{right_count}"
        left, right = generate(work, left_count, right_count, seed)
        status, err = run(work, fixed_task("/JOIN UNPAIRED LEFTSIDE\n"))
        if status != 0:
            fail(case, err)
            continue
        by_key = collections.defaultdict(list)
        for r in right:
            by_key[r[:10]].append(r)
        expected = []
        for line in sorted(left, key=lambda s: s[:10]):  # stable, as sort -s
            pairs = by_key.get(line[:10])
            if pairs:
                expected += [line + r[10:] for r in pairs]
            else:
                expected.append(line + " " * 21)
        if read(os.path.join(work, "out.txt")) != "".join(e + "\n" for e in expected).encode():
            fail(case, "differs from the python3 reference")


def hash_join_keeps_the_left_order(work):
    generate(work, 30000, 8000, 13)
    awk = subprocess.run(["awk", "-F|", "NR==FNR{r[$1]=substr($0,11);next} ($1 in r){print $0 r[$1]}",
                          "right.txt", "left.txt"], cwd=work, env=C, stdout=subprocess.PIPE,
                         check=True).stdout
    status, err = run(work, fixed_task("/NOTSORTEDOUTPUT\n"))
    if status != 0:
        return fail("hash join", err)
    if read(os.path.join(work, "out.txt")) != awk:
        fail("hash join", "differs from awk's hash join")
    # Without the hash join the output is in key order.
    status, err = run(work, fixed_task("/NOTSORTEDOUTPUT\n"), {"TLV_HIGH_SPEED_JOIN": "2"})
    if status != 0 or read(os.path.join(work, "out.txt")) != gnu_join(work):
        fail("hash join forbidden", err or "not in key order")


def hash_join_holds_repeated_keys_across_chunks(work):
    """The hash join holding 300,000 right records (TLV_SMALL_JOIN_SIDE=2; more than two of the
    table's chunks) over 60,000 keys, so that a key's records run from one chunk into the next:
    each left record in its input order followed by its key's right records in theirs; with /JOIN
    UNPAIRED the left records without a pair are filled and the right records without a pair
    follow in key order."""
    left, right = generate(work, 30000, 300000, 29, unique_right=False, keys=60000)
    by_key = collections.defaultdict(list)
    for r in right:
        by_key[r[:10]].append(r)
    paired = [l + r[10:] for l in left for r in by_key[l[:10]]]
    left_keys = {l[:10] for l in left}
    unpaired = [l + r[10:] if r else l + " " * 21 for l in left for r in by_key[l[:10]] or [None]]
    unpaired += [" " * 31 + r[10:] for k in sorted(by_key) if k not in left_keys
                 for r in by_key[k]]
    if max(len(v) for v in by_key.values()) < 3:
        return fail("repeated right keys", "the generated keys do not repeat")
    for join, expected in (("", paired), ("/JOIN UNPAIRED\n", unpaired)):
        status, err = run(work, fixed_task(join + "/NOTSORTEDOUTPUT\n"),
                          {"TLV_SMALL_JOIN_SIDE": "2"})
        got = read(os.path.join(work, "out.txt")) if status == 0 else err
        if got != "".join(e + "\n" for e in expected).encode():
            fail(f"repeated right keys {join!r}", f"status {status}: differs from the reference")


def delimited_task(extra):
    return ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
            "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n" + extra +
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")


def sides_of_varying_records_read_in_batches(work):
    """A side of delimited records from empty to some 1500 bytes, more than its copy's
    blocks and the join's batches hold, read by a copy: the hash join with the side in a thread
    (unset) or read inline (1), and the merge join over that side read in order (SORTED, 7), give
    the python3 reference's records in the left input's order. The merge join that sorts the
    side itself (in one load or several) gives them in key order: a batch of its sort holds more
    of these records than the side's thread copies for the join at once."""
    rng = random.Random(29)
    right_keys = rng.sample(range(40000), 10000)
    right = ["K%05d|R%d%s" % (k, i, "r" * rng.randrange(40)) for i, k in enumerate(right_keys)]
    left_keys = sorted(rng.randrange(40000) for _ in range(50000))
    left = ["K%05d|%s" % (k, ("L%d" % i + "x" * rng.randrange(1500))[:rng.randrange(1520)])
            for i, k in enumerate(left_keys)]
    rng.shuffle(left)
    shuffled = left
    payload = {r.split("|")[0]: r.split("|")[1] for r in right}
    for order, task, settings in (("left", "", ({}, {"TLV_HIGH_SPEED_JOIN": "1"})),
                                  ("key", "SORTED", ({"TLV_HIGH_SPEED_JOIN": "7"},)),
                                  ("key", "sorted by the join", ({}, KEPT_LOADS))):
        # The side as written, and in the order its records come out of the join.
        written = shuffled
        if order == "key":
            left = sorted(shuffled, key=lambda line: line.split("|")[0])  # stable, as the sort's
            written = left if task == "SORTED" else shuffled
        write(os.path.join(work, "left.txt"), written)
        write(os.path.join(work, "right.txt"), right)
        expected = "".join(l.split("|")[1] + payload[l.split("|")[0]] + "\n" for l in left
                           if l.split("|")[0] in payload).encode()
        text = delimited_task("" if task else "/NOTSORTEDOUTPUT\n")
        text = text.replace("/JOINKEYS lk", "/JOINKEYS SORTED lk") if task == "SORTED" else text
        for setting in settings:
            status, err = run(work, text, setting)
            if status != 0 or read(os.path.join(work, "out.txt")) != expected:
                fail(f"varying records in {order} order {setting}", f"status {status}: {err}")


def every_method_gives_the_same_pairs(work):
    """Sides holding duplicate keys on both sides, keys with and without trailing blanks and
    unpaired keys on both sides, then an empty side: every choice of method gives the pairs the
    reference makes, as a multiset."""
    cases = [
        (["k|L1", "k|L2", "j|L3", "k|L4", "AB|L5", "AB  |L6", "A|L7", "a|L8", "c|L9", "e|L10"],
         ["k|R1", "j|R2", "k|R3", "AB  |R4", "AB|R5", "ABC|R6", "b|R7", "c|R8", "f|R9"],
         ("", "/JOIN UNPAIRED\n")),
        (["a|L1", "b|L2"], [], ("/JOIN UNPAIRED\n",)),
        ([], ["a|R1", "b|R2"], ("", "/JOIN UNPAIRED\n")),
    ]
    # Unset and 1 and 3 allow the hash join, which /NOTSORTEDOUTPUT asks for; TLV_SMALL_JOIN_SIDE
    # asks for it without; 2 and 7 forbid it.
    settings = [({}, True), ({"TLV_HIGH_SPEED_JOIN": "1"}, True), ({"TLV_HIGH_SPEED_JOIN": "2"}, True),
                ({"TLV_HIGH_SPEED_JOIN": "3"}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, False),
                ({"TLV_SMALL_JOIN_SIDE": "1"}, False), ({"TLV_SMALL_JOIN_SIDE": "2"}, False)]
    for left, right, joins in cases:
        write(os.path.join(work, "left.txt"), left)
        write(os.path.join(work, "right.txt"), right)
        key = lambda line: line.split("|")[0].rstrip()
        for unpaired in joins:
            expected = []
            for l in left:
                matches = [r.split("|")[1] for r in right if key(r) == key(l)]
                expected += [l.split("|")[1] + m for m in matches]
                if not matches and unpaired:
                    expected.append(l.split("|")[1])
            if unpaired:
                expected += [r.split("|")[1] for r in right
                             if not any(key(l) == key(r) for l in left)]
            for setting, unsorted in settings:
                extra = unpaired + ("/NOTSORTEDOUTPUT\n" if unsorted else "")
                label = f"same pairs {len(left)}x{len(right)} {extra!r} {setting}"
                status, err = run(work, delimited_task(extra), setting)
                if status != 0:
                    fail(label, err)
                    continue
                got = read(os.path.join(work, "out.txt")).decode().splitlines()
                if sorted(got) != sorted(expected):
                    fail(label, f"{sorted(got)} != {sorted(expected)}")


WIDE_ENCODINGS = (("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
                  ("UTF-32BE", "utf-32-be"))


def wide_number_keys_pair_by_value(work):
    """Edited-numeric keys over delimited fields of UTF-16 and UTF-32 sides pair by value, as the
    characters they spell: "9", " 9" and "9.0" pair, so do enclosed values, and blank values of
    keys null when empty pair with each other only (as two absent keys do). A table and 4,000 x
    1,000 generated records give python3's Decimal pairs, as over the UTF-8 form, under every
    choice of method."""
    from decimal import Decimal
    rng = random.Random(5353)
    cases = [
        (["9,L1", " 9,L2", '"1.5",L3', "-0.5,L4", "  ,L5", "7,L6", "12,L7"],
         ["9.0,R1", "09,R2", "1.50,R3", '"  -0.50",R4', ",R5", "8,R6", "12.000,R7", " 9 ,R8"]),
        (["%s,L%d" % (rng.choice(["%d" % v, " %d" % v, "%d.0" % v, "-%d.5" % v]), i)
          for i, v in enumerate(rng.randrange(300) for _ in range(4000))],
         ["%s,R%d" % (rng.choice(["%d" % v, "%d.00" % v, "-%d.50" % v]), i)
          for i, v in enumerate(rng.randrange(300) for _ in range(1000))]),
    ]
    settings = [{}, {"TLV_HIGH_SPEED_JOIN": "2"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}]

    def key(line):
        text = line.rsplit(",", 1)[0].strip('"').strip()
        return Decimal(text) if text else None

    def task(encoding):
        form = f"STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING {encoding}\n"
        return (f"/INFILE left.txt {form}/JOINKEYS lk\n/INFILE right.txt {form}/JOINKEYS rk\n"
                "/DELIMITEDRECORDLAYOUT l { lk EN NULLIFEMPTY, lp }\n"
                "/DELIMITEDRECORDLAYOUT r { rk EN NULLIFEMPTY, rp }\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")

    for n, (left, right) in enumerate(cases):
        # Every left record with every right one of an equal key (blank keys, None, pair with
        # each other): each side's key read once, not once a pair.
        rights = collections.defaultdict(list)
        for r in right:
            rights[key(r)].append(r.rsplit(",", 1)[1])
        expected = sorted(l.rsplit(",", 1)[1] + p for l in left for p in rights.get(key(l), ()))
        for encoding, codec in (("UTF-8", "utf-8"),) + WIDE_ENCODINGS:
            for side, lines in (("left", left), ("right", right)):
                with open(os.path.join(work, side + ".txt"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            for setting in settings:
                label = f"wide number keys {n} {encoding} {setting}"
                status, err = run(work, task(encoding), setting)
                if status != 0:
                    fail(label, err)
                    continue
                got = sorted(read(os.path.join(work, "out.txt")).decode(codec).splitlines())
                if got != expected:
                    fail(label, f"differs from python3's pairs: {got[:8]} {expected[:8]}")


def wide_delimited_sides_pair_as_their_text(work):
    """Sides of delimited records of two- and four-byte characters, keys holding characters with
    a comma, quote, LF or CR byte inside them, keys with and without trailing blanks, enclosed
    keys and payloads (a key enclosed on one side only pairs by its text), duplicates and unpaired keys on both sides, then 8,000 x 2,000 generated
    records: under every choice of method the pairs, decoded, are the python3 reference's (and
    those of the same task over the UTF-8 form), as multisets; the hash join writes them in the
    left input's order. Keys over the second and third characters of a field pair by them."""
    odd = "\u2c41\u2c00\u2222\u0a2c\u0d0a\u00e9\U0001f600"
    rng = random.Random(53)
    keys = ["k" + "".join(rng.choice(odd + "ab") for _ in range(rng.randrange(1, 4)))
            for _ in range(3000)]
    cases = [
        (["k,L1", "k,L2", "\u2c41b,L3", "k,L4", "AB,L5", "AB  ,L6", "A\u0a2c,L7", "a,L8",
          '"x,\u2222",L9', "e,L10", '\u0d0a,"L,11"', '"\u2c41b",L12', '"AB",L13'],
         ["k,R1", "\u2c41b,R2", "k,R3", "AB  ,R4", "AB,R5", "ABC,R6", "A\u0a2c,R7", '"x,\u2222",R8',
          "f,R9", "\u0d0a,R10", '"k",R11']),
        (["%s,L%d" % (rng.choice(keys), i) for i in range(8000)],
         ["%s,R%d" % (k, i) for i, k in enumerate(rng.sample(keys, 1000) * 2)]),
    ]
    settings = [({}, True), ({"TLV_HIGH_SPEED_JOIN": "2"}, True),
                ({"TLV_HIGH_SPEED_JOIN": "7"}, False), ({"TLV_SMALL_JOIN_SIDE": "1"}, False),
                ({"TLV_SMALL_JOIN_SIDE": "2"}, False)]

    def task(left, right, encoding, extra, keys):
        form = f"STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING {encoding}\n"
        return (f"/INFILE {left} {form}/JOINKEYS lk\n/INFILE {right} {form}"
                f"/JOINKEYS rk\n/FIELDS lk {keys}, lp 2:, rk {keys}, rp 2:\n" + extra +
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")

    def field(line, n):
        return line.rsplit(",", 1)[n] if not line.endswith('"') else line.split(",", 1)[n]

    def reference(left, right, key):
        """The pairs (each left record's in the left input's order) and the unpaired records
        of both sides, keys compared without their trailing blanks."""
        rights, lefts = collections.defaultdict(list), {key(l) for l in left}
        for r in right:
            rights[key(r)].append(field(r, 1))
        paired = [field(l, 1) + r for l in left for r in rights.get(key(l), [])]
        unpaired = paired + [field(l, 1) for l in left if key(l) not in rights]
        return paired, unpaired + [field(r, 1) for r in right if key(r) not in lefts]

    def units(codec):
        """The second and third characters of a record's first field as the encoding counts
        them (UTF-16 counts the halves of a surrogate pair), without trailing blanks."""
        width = 2 if "16" in codec else 4
        blank = " ".encode(codec)
        def part(line):
            value = field(line, 0).encode(codec, "surrogatepass")[width:3 * width]
            while value.endswith(blank):
                value = value[:-width]
            return value
        return part
    # The table under every method, the generated records by the hash and the merge join, whole
    # fields and the second and third characters of a field.
    runs = [("1:", 0, settings), ("1:", 1, settings[:2]), ("1:2 - 1:3", 1, settings[:2])]
    for layout, n, chosen in runs:
        left, right = cases[n]
        # The references of a layout and its sides, made once for every join and method.
        references = {}
        for side, lines in (("left", left), ("right", right)):
            text = "".join(line + "\n" for line in lines)
            with open(os.path.join(work, side + ".txt"), "w", encoding="utf-8") as f:
                f.write(text)
            for encoding, codec in WIDE_ENCODINGS:
                with open(os.path.join(work, f"{side}.{codec}"), "wb") as f:
                    f.write(text.encode(codec))
        # A key read with its enclosing characters pairs without them ('"k"' with "k").
        whole = reference(left, right, lambda line: re.sub(r'^"(.*)"$', r"\1",
                                                           field(line, 0)).rstrip(" "))
        for join in ("", "/JOIN UNPAIRED\n"):
            for setting, unsorted in chosen:
                extra = join + ("/NOTSORTEDOUTPUT\n" if unsorted else "")
                label = f"wide sides {n} {layout} {extra!r} {setting}"
                if layout == "1:":
                    # UTF-8 fields hold the same pairs (its positions would count bytes).
                    status, err = run(work, task("left.txt", "right.txt", "UTF-8", extra, layout),
                                      setting)
                    got = read(os.path.join(work, "out.txt")).decode().splitlines()
                    if status != 0 or sorted(got) != sorted(whole[1 if join else 0]):
                        fail(label + " UTF-8", err if status else "differs from python3's")
                for encoding, codec in WIDE_ENCODINGS:
                    if codec not in references:
                        references[codec] = \
                            whole if layout == "1:" else reference(left, right, units(codec))
                    expected = references[codec][1 if join else 0]
                    status, err = run(work, task(f"left.{codec}", f"right.{codec}", encoding,
                                                 extra, layout), setting)
                    if status != 0:
                        fail(f"{label} {encoding}", err)
                        continue
                    got = read(os.path.join(work, "out.txt")).decode(codec).splitlines()
                    if sorted(got) != sorted(expected):
                        fail(f"{label} {encoding}", "differs from python3's pairs")
                    elif not join and not setting and got != expected:
                        fail(f"{label} {encoding}", "not in the left input's order")


def wide_enclosed_pieces_pair_with_fixed_keys(work):
    """A key of a piece at given offsets of a delimited field read with ENCLOSEDBY '"' (1:1 - 1:3,
    1:2 - 1:4, 1:3 - 1:) against a key of three characters at a
    fixed place: in UTF-16LE/BE and UTF-32LE/BE as in one-byte records, the piece of an enclosed
    field is cut from its text in whole characters, a doubled quote one character, so that
    '"abcde"' pairs with "abc" (it paired by '"ab'). Duplicates and unpaired records on both
    sides, every method, the pairs and unpaired records (decoded) python3's as multisets; the
    merge join loses pairs unless its side's sort orders the same pieces."""
    rng = random.Random(5353)
    alphabet = 'ab,"\u2222\u00e9 '

    def enclosed(value):
        return '"' + value.replace('"', '""') + '"' if set(value) & set(',"') or \
            rng.random() < 0.5 else value
    texts = ["".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 6))) for _ in range(400)]
    lefts = [(rng.choice(texts), "L%04d" % i) for i in range(1500)]
    rights = [(rng.choice(texts)[:3].ljust(3), "R%04d" % i) for i in range(1000)]
    rows = [
        # (the left key, the piece of the field's text it takes)
        ("1:1 - 1:3", lambda t: t[0:3]),
        ("1:2 - 1:4", lambda t: t[1:4]),
        ("1:3 - 1:", lambda t: t[2:5]),
    ]
    settings = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"})
    # The one-byte control: ISO 8859-1 records read without an encoding ("\u2222" read as "c").
    one_byte = str.maketrans("\u2222", "c")
    encodings = ((None, "latin-1"),) + WIDE_ENCODINGS
    for layout, piece in rows:
        for encoding, codec in encodings:
            width = len(" ".encode(codec))
            spelled = (lambda t: t) if encoding else (lambda t: t.translate(one_byte))
            left = [(spelled(t), p) for t, p in lefts]
            right = [(spelled(k), p) for k, p in rights]
            # A piece shorter than the fixed key pairs filled with blanks.
            by_key = collections.defaultdict(list)
            for key, p in right:
                by_key[key].append(p)
            left_keys = {piece(t)[:3].ljust(3) for t, _ in left}
            expected = [lp + rp for t, lp in left for rp in by_key.get(piece(t)[:3].ljust(3), [])]
            expected += [lp for t, lp in left if piece(t)[:3].ljust(3) not in by_key]
            expected += [rp for key, rp in right if key not in left_keys]
            with open(os.path.join(work, "left.w"), "wb") as f:
                f.write("".join(f"{enclosed(t)},{p}\n" for t, p in left).encode(codec))
            with open(os.path.join(work, "right.w"), "wb") as f:
                f.write("".join(k + " " + p for k, p in right).encode(codec))
            form = f" ENCODING {encoding}" if encoding else ""
            task = (f"/INFILE left.w STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'{form}\n"
                    f"/JOINKEYS lk\n/INFILE right.w {9 * width} FIXED{form}\n/JOINKEYS rk\n"
                    f"/FIELDS lk {layout}, lp 2:, rk 1 CHARACTER {3 * width}, "
                    f"rp {4 * width + 1} CHARACTER {5 * width}\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.w OVERWRITE STREAM LF{form}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for setting in settings:
                label = f"enclosed piece {layout} {encoding or 'one byte'} {setting}"
                status, err = run(work, task, setting)
                if status != 0:
                    fail(label, err)
                    continue
                got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
                # An unpaired left record's missing fixed payload is written blank.
                if sorted(g.rstrip(" ") for g in got) != sorted(expected):
                    fail(label, "differs from python3's pairs")


def one_keys_records_pair_in_order(work):
    write(os.path.join(work, "left.txt"), ["k|L1", "k|L2", "k|L3"])
    write(os.path.join(work, "right.txt"), ["k|R1", "k|R2"])
    cases = [
        ("", ["L1R1", "L1R2", "L2R1", "L2R2", "L3R1", "L3R2"]),
        # ONLY: no record holds both sides.
        ("/JOIN UNPAIRED ONLY\n", []),
    ]
    for extra, expected in cases:
        status, err = run(work, delimited_task(extra))
        got = read(os.path.join(work, "out.txt")).decode().splitlines() if status == 0 else err
        if got != expected:
            fail(f"pairing order {extra.strip()}", f"{got} != {expected}")


def wide_fixed_items_filled_with_their_blanks(work):
    """Fixed records of two- and four-byte characters joined with both sides' unpaired records
    kept: a character item of the missing side is the blanks of the records' encoding, as python3
    encodes them (not one-byte blanks, which read as U+2020), under the merge and the hash
    join."""
    rng = random.Random(4908)
    left = ["k%02d%s" % (rng.randrange(30), rng.choice("\u00e9ab\u2c41")) for _ in range(400)]
    right = ["k%02d%s" % (rng.randrange(30, 50) if i % 3 else rng.randrange(30),
                          rng.choice("xy\u2222")) for i in range(120)]
    rights = collections.defaultdict(list)
    for r in right:
        rights[r[:3]].append(r)
    lefts = {l[:3] for l in left}
    want = [l[3] + r[3] for l in left for r in rights.get(l[:3], [])]
    want += [l[3] + " " for l in left if l[:3] not in rights]
    want += [" " + r[3] for r in right if r[:3] not in lefts]
    for encoding, codec in WIDE_ENCODINGS:
        width = len(" ".encode(codec))
        for side, records in (("left", left), ("right", right)):
            with open(os.path.join(work, side + ".w"), "wb") as f:
                f.write("".join(records).encode(codec))
        for setting in ({}, {"TLV_SMALL_JOIN_SIDE": "2"}):
            label = f"wide fixed items {encoding} {setting}"
            task = (f"/INFILE left.w {4 * width} FIXED ENCODING {encoding}\n/JOINKEYS lk\n"
                    f"/INFILE right.w {4 * width} FIXED ENCODING {encoding}\n/JOINKEYS rk\n"
                    f"/FIELDS lk 1 CHARACTER {3 * width}, lp {3 * width + 1} CHARACTER {width},"
                    f" rk 1 CHARACTER {3 * width}, rp {3 * width + 1} CHARACTER {width}\n"
                    "/JOIN UNPAIRED\n"
                    f"/OUTFILE out.w OVERWRITE {2 * width} FIXED ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            status, err = run(work, task, setting)
            if status != 0:
                fail(label, err)
                continue
            got = read(os.path.join(work, "out.w")).decode(codec, "replace")
            got = [got[i:i + 2] for i in range(0, len(got), 2)]
            if sorted(got) != sorted(want):
                fail(label, "differs from python3's records: %r" % sorted(set(got) - set(want)))


def binary_keys_pair_by_value(work):
    """Fixed records with a 4-byte INTEGER key: pairs in the keys' numeric order (negative first)."""
    import struct
    left = [5, -3, 7, 5, -70000]
    right = [7, 5, -3, 9, -70000]
    with open(os.path.join(work, "left.bin"), "wb") as f:
        f.write(b"".join(struct.pack("<i", v) + b"L%d" % i for i, v in enumerate(left)))
    with open(os.path.join(work, "right.bin"), "wb") as f:
        f.write(b"".join(struct.pack("<i", v) + b"R%d" % i for i, v in enumerate(right)))
    task = ("/INFILE left.bin 6 FIXED\n/JOINKEYS lk\n/INFILE right.bin 6 FIXED\n/JOINKEYS rk\n"
            "/FIELDS lk 1 INTEGER 4, lp 5 CHARACTER 2, rk 1 INTEGER 4, rp 5 CHARACTER 2\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    status, err = run(work, task)
    expected = []
    for key in sorted(set(left)):
        for i, l in enumerate(left):
            if l == key:
                expected += ["L%dR%d" % (i, j) for j, r in enumerate(right) if r == key]
    got = read(os.path.join(work, "out.txt")).decode().splitlines() if status == 0 else err
    if got != expected:
        fail("binary keys", f"{got} != {expected}")


def binary_sides_task(work, left, right):
    """Writes each side, (records of (value, payload), key width, key writer, key field), as
    fixed records of the key then its 6-byte payload, and answers the join task over them: the
    keys lk and rk as the fields give them, both sides' unpaired records kept, the payloads (lp,
    rp) written."""
    for file, (records, _, key, _) in (("left.dat", left), ("right.dat", right)):
        with open(os.path.join(work, file), "wb") as f:
            f.write(b"".join(key(v) + p.encode() for v, p in records))
    (_, lw, _, left_field), (_, rw, _, right_field) = left, right
    return (f"/INFILE left.dat FIXED {lw + 6}\n/JOINKEYS lk\n/INFILE right.dat FIXED {rw + 6}\n"
            f"/JOINKEYS rk\n/FIELDS {left_field}, lp {lw + 1} CHARACTER 6, {right_field}, "
            f"rp {rw + 1} CHARACTER 6\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")


def integer_keys_of_other_forms_pair_by_value(work):
    """An INTEGER or UINTEGER BIGENDIAN key pairs by value with a number of another type or
    length: a packed decimal, a zoned decimal, a native INTEGER, another big-endian integer of
    another length, a DFLOAT; values such as 1 and 256, -1 and 255, whose bytes order otherwise
    in the machine's order. Keys of one type and different lengths pair by value too: a native
    INTEGER 4 with an INTEGER 8 (5 not with 2 to the 32nd plus 5) and digits AN 4 with AN 6
    ("0005" with "000005"), which were compared at the first key's length. Both sides' unpaired
    records are kept; python3 gives the same records (the merge join's in key order by value)
    whichever method runs the join (the hash join asked for declines them with HSJNSK)."""
    import struct
    rng = random.Random(83)

    def big(width, signed):
        return lambda v: v.to_bytes(width, "big", signed=signed)
    cases = (
        ("INTEGER BIGENDIAN 4 against PD 4", "INTEGER BIGENDIAN 4", 4, big(4, True),
         "PD 4", 4, lambda v: packed(v, 4), range(-70000, 70000, 37), range(-300, 300)),
        ("UINTEGER BIGENDIAN 2 against ZD 6", "UINTEGER BIGENDIAN 2", 2, big(2, False),
         "ZD 6", 6, lambda v: zoned(v, 6), range(0, 65536, 97), range(-5, 1200)),
        ("INTEGER 4 against INTEGER BIGENDIAN 8", "INTEGER 4", 4,
         lambda v: struct.pack("<i", v), "INTEGER BIGENDIAN 8", 8, big(8, True),
         range(-2000, 2000, 3), list(range(-1500, 1500, 2)) + [2 ** 40, -2 ** 40]),
        ("INTEGER BIGENDIAN 2 against INTEGER BIGENDIAN 4", "INTEGER BIGENDIAN 2", 2,
         big(2, True), "INTEGER BIGENDIAN 4", 4, big(4, True), range(-32768, 32768, 129),
         range(-1000, 1000)),
        ("DFLOAT against UINTEGER BIGENDIAN 4", "DFLOAT 8", 8, lambda v: struct.pack("=d", v),
         "UINTEGER BIGENDIAN 4", 4, big(4, False), [v / 2 for v in range(-200, 2000, 3)],
         range(0, 1000)),
        ("INTEGER 4 against INTEGER 8", "INTEGER 4", 4, lambda v: struct.pack("<i", v),
         "INTEGER 8", 8, lambda v: struct.pack("<q", v), range(-3000, 3000, 7),
         [v + k * 2 ** 32 for v in range(-1000, 1000, 5) for k in (0, 1, -1)]),
        ("AN 4 against AN 6", "AN 4", 4, lambda v: b"%04d" % v, "AN 6", 6, lambda v: b"%06d" % v,
         range(0, 10000, 7), list(range(0, 3000, 3)) + [v * 100 for v in range(0, 3000, 11)]),
    )
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
               {"TLV_SMALL_JOIN_SIDE": "2"})
    for name, left_field, lw, left_key, right_field, rw, right_key, lvals, rvals in cases:
        # With 1 and 256, -1 and 255 wherever a side's type holds them.
        lvals, rvals = [list(values) + [v for v in (1, 256, -1, 255) if min(values) <= v]
                        for values in (lvals, rvals)]
        left = [(rng.choice(lvals), "L%05d" % i) for i in range(2000)]
        right = [(rng.choice(rvals), "R%05d" % i) for i in range(1500)]
        task = binary_sides_task(work, (left, lw, left_key, f"lk 1 {left_field}"),
                                 (right, rw, right_key, f"rk 1 {right_field}"))
        expected, _ = outer_join_by_value(left, right, float)
        joins_by_value(work, name, task, expected, left + right, float, methods)


def memory_limits_hold(work):
    """Under /MEMORY 2 MEGABYTES: one key of 50000 records on both sides cannot be held, the run
    ends with JTOOMANYPAIRS and INMEM and leaves no target; a small side too large for the hash
    join is declined with the advice INMLFJ and the merge join writes the pairs in key order."""
    write(os.path.join(work, "left.txt"), ["G%09d|L%019d" % (0, i) for i in range(50000)])
    write(os.path.join(work, "right.txt"), ["G%09d|R%019d" % (0, i) for i in range(50000)])
    status, err = run(work, "/MEMORY 2 MEGABYTES\n" + fixed_task(""))
    if status != 2 or "(JTOOMANYPAIRS)" not in err or "(1 in VHJOIN_ALLOC_REC)" not in err:
        fail("group beyond the memory", f"status {status}: {err}")
    if os.path.exists(os.path.join(work, "out.txt")):
        fail("group beyond the memory", "a target was left")
    generate(work, 20000, 60000, 17)
    status, err = run(work, "/MEMORY 2 MEGABYTES\n" + fixed_task("/NOTSORTEDOUTPUT\n"),
                      {"TLV_SMALL_JOIN_SIDE": "2"})
    if status == 2 or "(INMLFJ)" not in err:
        return fail("hash join beyond the memory", f"status {status}: {err}")
    if read(os.path.join(work, "out.txt")) != gnu_join(work):
        fail("hash join beyond the memory", "the merge join's output differs from GNU join")


MIB = 1 << 20


def hash_table_bytes(records, data_bytes):
    """The bytes the hash join's table plans for a small side: its data, 16 bytes a record, 8 a
    bucket (the smallest odd number not below twice the records with no divisor from 3 to its
    square root plus 1) and 24 a key entry."""
    buckets = 2 * records + 1
    while any(buckets % d == 0 for d in range(3, int(buckets ** 0.5) + 2, 2)):
        buckets += 2
    return data_bytes + 16 * records + 8 * buckets + 24 * records


def hash_join_advises_a_memory_that_holds_the_small_side(work):
    """A hash join whose small side (the right, 20000 records of 31 bytes) does not fit the join
    memory of /MEMORY 2 MEGABYTES is declined before its table is loaded, with the advice INMLFJ
    on the megabytes to add: the table's bytes, the table memory of 10 MiB and 12 MiB more less
    the task's 2 MiB, as the side's counts give them (the big side, 400000 records, is larger than
    the 11 MiB); the merge join writes GNU join's output, the same under every
    TLV_HIGH_SPEED_JOIN setting. Without /MEMORY the table fits: no advice, the same pairs."""
    generate(work, 400000, 20000, 23)
    expected = gnu_join(work)
    need = hash_table_bytes(20000, 20000 * 31)
    figure = int((need + 10 * MIB + 11 * MIB + MIB - 2 * MIB) / MIB + 1)
    advice = f"(INMLFJ) increasing the join memory limit by {figure} megabytes may improve"
    for setting in ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"}):
        case = f"hash join advice {setting}"
        status, err = run(work, "/MEMORY 2 MEGABYTES\n" + fixed_task("/NOTSORTEDOUTPUT\n"),
                          setting)
        if status == 2:
            fail(case, f"status {status}: {err}")
        elif setting.get("TLV_HIGH_SPEED_JOIN") != "7" and advice not in err:
            fail(case, f"no {advice!r}: {err}")
        elif "(IVMFJO)" in err or "(STMLFJ)" in err:
            fail(case, f"a warning beyond the advice: {err}")
        elif read(os.path.join(work, "out.txt")) != expected:
            fail(case, "the merge join's output differs from GNU join")
    status, err = run(work, fixed_task("/NOTSORTEDOUTPUT\n"))
    if status != 0 or any(m in err for m in ("(INMLFJ)", "(STMLFJ)", "(IVMFJO)")):
        fail("hash join that fits", f"status {status}: {err}")
    elif sorted(read(os.path.join(work, "out.txt")).splitlines()) != sorted(expected.splitlines()):
        fail("hash join that fits", "its pairs differ from GNU join's")


def statistics_count_each_side(work):
    write(os.path.join(work, "left.txt"), ["a|L1", "b|L2", "b|L3", "c|L4"])
    write(os.path.join(work, "right.txt"), ["b|R1", "d|R2"])
    status, err = run(work, delimited_task("/JOIN UNPAIRED LEFTSIDE\n"))
    if status != 0:
        return fail("statistics", err)
    figures = dict(re.findall(r"([A-Z][a-z]+ records [a-z]+):\s+([\d,]+)", err))
    expected = {"Left records read": "4", "Right records read": "2", "Left records paired": "2",
                "Right records paired": "1", "Left records unpaired": "2",
                "Right records unpaired": "1"}
    for label, value in expected.items():
        if figures.get(label) != value:
            fail("statistics", f"{label}: {figures.get(label)} != {value}")


def left_key_selections_with_and_without_side_filters(work):
    """A target's selection on the left side's key alone ('k5'), included and omitted, under
    each kind of /JOIN UNPAIRED: the same records whether the selection is moved to the sides
    before the join (the default) or evaluated on the joined records
    (VARNHOLT_NO_JOIN_FILTERING_OPT set), and by the hash join."""
    write(os.path.join(work, "left.txt"), ["k1|L1", "k5|L2", "k5|L3", "k7|L4"])
    write(os.path.join(work, "right.txt"), ["k5|R1", "k7|R2", "k9|R3"])
    cases = [
        ("", "INCLUDE", ["L2R1", "L3R1"]),
        ("/JOIN UNPAIRED\n", "INCLUDE", ["L2R1", "L3R1"]),
        ("/JOIN UNPAIRED LEFTSIDE\n", "INCLUDE", ["L2R1", "L3R1"]),
        # The right records whose partners the selection drops are not written unpaired.
        ("/JOIN UNPAIRED RIGHTSIDE\n", "INCLUDE", ["L2R1", "L3R1"]),
        ("/JOIN UNPAIRED ONLY\n", "INCLUDE", []),
        ("", "OMIT", ["L4R2"]),
        ("/JOIN UNPAIRED\n", "OMIT", ["L1", "L4R2", "R3"]),
        ("/JOIN UNPAIRED RIGHTSIDE ONLY\n", "OMIT", ["R3"]),
    ]
    for join, selection, expected in cases:
        task = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
                "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
                "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/CONDITION c LEFTSIDE:lk = 'k5'\n" + join +
                "/OUTFILE out.txt OVERWRITE STREAM LF\n" +
                # An omission follows the items it leaves out.
                ("/INCLUDE c\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n" if selection == "INCLUDE"
                 else "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n/OMIT c\n"))
        for environment in ({}, {"VARNHOLT_NO_JOIN_FILTERING_OPT": "1"},
                            {"TLV_SMALL_JOIN_SIDE": "2"}):
            case = f"{selection} on the left key {join.strip()!r} {environment}"
            status, err = run(work, task, environment)
            got = read(os.path.join(work, "out.txt")).decode().splitlines() if status == 0 else err
            if got != expected:
                fail(case, f"status {status}: {got} != {expected}")


def hash_join_counts_what_the_held_side_read(work):
    """The hash join holds the right side, whose run ends once the table holds it: the figures of
    its reads (and of the records a condition on its key dropped there) stay in the statistics,
    as the merge join gives them."""
    write(os.path.join(work, "left.txt"), ["a|L1", "b|L2", "b|L3", "e|L4"])
    write(os.path.join(work, "right.txt"), ["b|R1", "d|R2", "e|R3"])
    expected = {"Left records read": "4", "Right records read": "3", "Left records paired": "2",
                "Right records paired": "1", "Right records unpaired": "1",
                "Right input records deleted": "1"}
    for extra in ("", "/NOTSORTEDOUTPUT\n"):
        status, err = run(work, "/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
                          "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
                          "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/CONDITION c RIGHTSIDE:rk NE \"e\"\n"
                          + extra + "/OUTFILE out.txt OVERWRITE STREAM LF\n/INCLUDE c\n"
                          "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        if status != 0 or read(os.path.join(work, "out.txt")) != b"L2R1\nL3R1\n":
            fail(f"held side's statistics {extra!r}", f"status {status}: {err[-300:]}")
            continue
        figures = dict(re.findall(r"([A-Z][a-z]+ (?:input )?records [a-z]+):\s+([\d,]+)", err))
        for label, value in expected.items():
            if figures.get(label) != value:
                fail(f"held side's statistics {extra!r}",
                     f"{label}: {figures.get(label)} != {value}")


def long_joined_record_is_cut(work):
    """Two records of 32767 bytes (the longest a stream side reads by default) make a joined
    record of 65540 bytes: it is cut to 65535 with warning RTRNCJOUT, the output keeps the rest;
    handed to the writer of a target partitioned by conditions (which takes 4 bytes more behind
    each record) it is cut to 65531."""
    write(os.path.join(work, "left.txt"), ["k" + "a" * 32766])
    write(os.path.join(work, "right.txt"), ["k" + "b" * 32766])
    sides = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n/JOINKEYS rk\n"
             "/FIELDS lk 1 CHARACTER 1, rk 1 CHARACTER 1\n")
    cases = (
        # (name, the target's statements, the file written, the joined record's cut length)
        ("", "/OUTFILE out.txt OVERWRITE STREAM LF\n", "out.txt", 65535),
        (" into partitions", "/CONDITION c LEFTSIDE:lk = \"k\"\n/PARTITION p BYCONDITION c\n"
         "/OUTFILE part.txt OVERWRITE STREAM LF PARTITION p\n", "part_c.txt", 65531),
    )
    for name, target, written, cut in cases:
        case = "cut joined record" + name
        status, err = run(work, sides + target)
        if status == 2 or f"(RTRNCJOUT) record (length 65540) is truncated to the maximum length ({cut})" not in err:
            fail(case, f"status {status}: {err}")
            continue
        expected = ("k" + "a" * 32766 + "k" + "b" * (cut - 6 - 32768) + "\n").encode()
        if read(os.path.join(work, written)) != expected:
            fail(case, f"the output is not the record's first {cut - 6} bytes")


def numbers_as_text_pair_by_value(work):
    """Keys written as edited numerics pair by value whatever their writing ("1.50" with "1.5",
    "007" with "7", "-3.0" with "-3"): delimited keys of two inputs with different separators, both
    sides' unpaired records kept: python3's Decimal gives the same records, in key order by
    value; the hash join, which would hash the two writings apart, is declined with warning
    HSJNSK when asked for."""
    from decimal import Decimal
    rng = random.Random(11)

    def writing(value):
        text = "%d.%02d" % (abs(value) // 100, abs(value) % 100)
        form = rng.randrange(4)
        if form == 1:
            text = text.rstrip("0").rstrip(".") or "0"
        elif form == 2:
            text = "00" + text
        elif form == 3 and value % 100 == 0:
            text = str(abs(value) // 100)
        return ("-" if value < 0 else "") + text

    # -300 only on the left, 300 and above only on the right.
    left_values = list(range(-300, 300, 7))
    right_values = list(range(-293, 400, 7))
    left = [(writing(rng.choice(left_values)), "L%05d" % i) for i in range(2000)]
    right = [(writing(rng.choice(right_values)), "R%05d" % i) for i in range(1500)]
    write(os.path.join(work, "left.txt"), ["%s|%s" % (p, k) for k, p in left])
    write(os.path.join(work, "right.txt"), ["%s;%s" % (p, k) for k, p in right])
    groups = {}
    key_of = {payload: Decimal(key) for key, payload in left + right}
    for side, records in ((0, left), (1, right)):
        for key, payload in records:
            groups.setdefault(Decimal(key), ([], []))[side].append(payload)
    expected = []
    for key in sorted(groups):
        lefts, rights = groups[key]
        if not rights:
            expected += [p + " " * 6 for p in lefts]
        elif not lefts:
            expected += [" " * 6 + p for p in rights]
        else:
            expected += [l + r for l in lefts for r in rights]
    task = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR ';'\n/JOINKEYS rk\n"
            "/FIELDS lk 2: - 2: EN, lp 1 CHARACTER 6, rk 2: - 2: EN, rp 1 CHARACTER 6\n"
            "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    for environment in ({}, {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
        case = f"numbers as text {environment}"
        status, err = run(work, task, environment)
        # Asked for, the hash join is declined with performance warning HSJNSK for each key.
        declined = "(HSJNSK) data type for left join field 1" in err and \
            "(HSJNSK) data type for right join field 1" in err
        if status != 0 or declined != bool(environment):
            fail(case, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.txt")).decode().splitlines()
        if sorted(got) != sorted(expected):
            fail(case, f"{len(got)} records, {len(expected)} expected; not the same records")
        # In key order by value (the order of one key's pairs is the pairing's own).
        shown = [key_of[line[:6]] if line[0] == "L" else key_of[line[6:]] for line in got]
        if shown != sorted(shown):
            fail(case, "not in key order by value")


def selections_before_any_target_are_refused(work):
    """An /INCLUDE or /OMIT before the target of a join task is refused with 850 (the selections
    of a join belong to its targets), and nothing is written."""
    generate(work, 100, 50, 5)
    for statement in ("/CONDITION c LEFTSIDE:lk = 'K000000001'\n/INCLUDE c\n",
                      "/CONDITION c LEFTSIDE:lk = 'K000000001'\n/OMIT c\n"):
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n" + statement +
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n")
        status, err = run(work, task)
        if status != 2 or "(JNOINSELECT)" not in err or os.path.exists(os.path.join(work, "out.txt")):
            fail(f"selection before the target {statement.split()[-1]}", f"status {status}: {err}")


def sides_named_outside_a_join_are_refused(work):
    """A side's field named in a task that joins nothing (a sort's /REFORMAT item, a copy's
    dynamic layout replacing a field with it) is refused at the qualifier with JSIDEIV, as a
    condition naming it is: status 2, nothing written (the run stopped as not built)."""
    write(os.path.join(work, "in.txt"), ["k1a1", "k2a2"])
    source = "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 2, v 3 CHARACTER 2\n"
    for name, task, out in (
            ("a sort's reformat item", "/KEYS k\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
             "/REFORMAT k, RIGHTSIDE:v\n", "out.txt"),
            ("a copy's dynamic layout", "/RECORDLAYOUT rec { R { a 2, b 2 } }\n"
             "/DYNAMICLAYOUT D XML BASELAYOUT rec MODIFICATION D.R.a REPLACEWITH LEFTSIDE:v\n"
             "/COPY\n/OUTFILE o.xml XML ENCODING UTF-8 OVERWRITE\n/REFORMAT LAYOUT D\n",
             "o.xml")):
        status, err = run(work, source + task)
        if status != 2 or "(JSIDEIV) side qualifier is not expected" not in err or \
                "(VALOP)" in err or os.path.exists(os.path.join(work, out)):
            fail(f"a side named outside a join: {name}", f"status {status}: {err}")


def keys_the_join_cannot_compare_are_refused_before_the_run(work):
    """Join keys of different type classes, of conflicting collating sequences, naming an
    aggregate, or chosen by whether a joined record pairs (PAIRED, RIGHTSIDE UNPAIRED) end the
    task at its check (status 2, before VALOP says the options were validated,
    nothing written). A key of a delimited field without a length of its own compared by a
    sequence whose weights are not one string a character, joined to one with a length read from
    inputs with enclosing characters, pairs as GNU join pairs the keys (the one with a length
    collated at its own length as the piece of its field's text; it stopped before the run)."""
    generate(work, 100, 50, 5)
    sequences = "/COLLATINGSEQUENCE f ASCII FOLDED\n/COLLATINGSEQUENCE g EBCDIC\n"
    locale = ("/COLLATINGSEQUENCE h LOCALE FOLDED\n/COLLATINGSEQUENCE n ASCII NULLCHAR '-'\n"
              "/COLLATINGSEQUENCE m LOCALE NULLCHAR '-'\n")
    delimited = " FIELDSEPARATOR '|'"
    for name, fields, extra, said, separator in (
            ("type classes", "lk 1 CHARACTER 10, rk 1 EN 10", "", "(DFDTCLS)", ""),
            ("sequences", "lk 1 CHARACTER 10 f, rk 1 CHARACTER 10 g", sequences,
             "(JDIFFSEQUENCE)", ""),
            ("aggregate", "lk 1 CHARACTER 10", "/AGGREGATE rk COUNT\n",
             "(AGGREGATEIV)", ""),
            # A side's records are read before any pairing: a key chosen by it has no value
            # (it stopped the run as not built).
            ("chosen by the pairing", "x 1 CHARACTER 10, rk 1 CHARACTER 10",
             "/CONDITION p PAIRED\n/DERIVEDFIELD lk IF p THEN x ELSE 'K000000001'\n",
             "(CONDINVALIDONJOININPUTSIDE) the condition is not valid on the input side of join",
             ""),
            ("chosen by a side's pairing", "x 1 CHARACTER 10, rk 1 CHARACTER 10",
             "/CONDITION p RIGHTSIDE UNPAIRED\n/DERIVEDFIELD lk IF p THEN x ELSE x\n",
             "(CONDINVALIDONJOININPUTSIDE)", "")):
        task = (extra + f"/INFILE left.txt STREAM LF{separator}\n/JOINKEYS lk\n"
                f"/INFILE right.txt STREAM LF{separator}\n/JOINKEYS rk\n/FIELDS " + fields + "\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n")
        # A single-byte locale, which a folded locale sequence needs.
        status, err = run(work, task, {"LC_ALL": "de_DE.iso88591"})
        checked = "(VALOP)" not in err or said.startswith("not built")
        if status != 2 or said not in err or not checked or \
                os.path.exists(os.path.join(work, "out.txt")):
            fail(f"keys refused: {name}", f"status {status}: {err}")
    separator = delimited + " ENCLOSEDBY '\"'"
    task = (locale + f"/INFILE left.txt STREAM LF{separator}\n/JOINKEYS lk\n"
            f"/INFILE right.txt STREAM LF{separator}\n/JOINKEYS rk\n"
            "/FIELDS lk 1:1 - 1:10 CHARACTER n, rk 1: - 1: CHARACTER\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n")
    status, err = run(work, task, {"LC_ALL": "de_DE.iso88591"})
    if status != 0 or read(os.path.join(work, "out.txt")) != gnu_join(work):
        fail("ignoring sequence, a delimited key without a length, enclosed inputs: GNU join's "
             "pairs", f"status {status}: {err}")


def keys_compared_by_a_collating_sequence_pair_by_it(work):
    """Keys compared by a collating sequence of the task pair as the sequence compares them:
    ASCII FOLDED ("aB" with "Ab"), EBCDIC (letters before digits, small before capital), a
    modification that makes 'a' equal 'A' only, a folded sequence that ignores '-' ("a-B"
    with "ab"; its weights are no longer one a character), the en_US.utf8 locale's order
    (python3's locale.strxfrm) and that order folded; on both sides, on one side (the other takes it
    over), against a shorter key (padded with a blank's weights; weighed as a whole, by the
    locale or with '-' ignored, filled with blanks to the longer key's length, its side sorted by
    its own); both sides' unpaired records
    kept, whether the sides run in threads or one after the other. Python
    weighs the keys as the sequence does; the merge join writes in the sequence's key order, the
    hash join (either side small) the same records."""
    rng = random.Random(41)
    letters = "aAbB9-"
    folded = ("/COLLATINGSEQUENCE f ASCII FOLDED\n", lambda k: k.upper().encode())
    ebcdic = ("/COLLATINGSEQUENCE f EBCDIC\n", lambda k: k.encode("cp037"))
    only_a = ("/COLLATINGSEQUENCE f ASCII MODIFICATION 'a' EQ 'A'\n",
              lambda k: k.replace("a", "A").encode())
    # '-' ignored: the weights of the rest, filled with zeros to the key's length.
    ignored = ("/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n",
               lambda k: k.replace("-", "").upper().encode().ljust(len(k), b"\0"))
    # The locale's order (digits, then letters small before capital, '-' left to the last level),
    # and that order folded (a single-byte locale).
    in_locale = {"LC_ALL": "en_US.utf8"}
    by_locale = ("/COLLATINGSEQUENCE f LOCALE\n", lambda k: locale.strxfrm(k))
    folded_locale = ("/COLLATINGSEQUENCE f LOCALE FOLDED\n", lambda k: locale.strxfrm(k.upper()))
    fixed_fields = "lk 1 CHARACTER 8{l}, lp 9 CHARACTER 6, rk 1 CHARACTER 8{r}, rp 9 CHARACTER 6"
    cases = (
        ("folded both", folded, fixed_fields.format(l=" f", r=" f")),
        ("folded left only", folded, fixed_fields.format(l=" f", r="")),
        ("folded right only", folded, fixed_fields.format(l="", r=" f")),
        ("the task's folded sequence", ("/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", folded[1]),
         fixed_fields.format(l="", r="")),
        ("ebcdic both", ebcdic, fixed_fields.format(l=" f", r=" f")),
        ("a equals A", only_a, fixed_fields.format(l=" f", r=" f")),
        ("'-' ignored both", ignored, fixed_fields.format(l=" f", r=" f")),
        ("'-' ignored right only", ignored, fixed_fields.format(l="", r=" f")),
        # Under the locale the sides come in its order (SORTED), or the sides' sorts order them.
        ("locale both", by_locale, fixed_fields.format(l=" f", r=" f"), in_locale),
        ("locale left only", by_locale, fixed_fields.format(l=" f", r=""), in_locale),
        ("locale folded both", folded_locale, fixed_fields.format(l=" f", r=" f"),
         {"LC_ALL": "de_DE.iso88591"}),
        ("locale shorter right", by_locale, "lk 1 CHARACTER 8 f, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 5 f, rp 9 CHARACTER 6", in_locale),
        ("locale shorter left takes it", by_locale, "lk 1 CHARACTER 5, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 8 f, rp 9 CHARACTER 6", {"LC_ALL": "de_DE.iso88591"}),
        ("locale folded shorter right", folded_locale, "lk 1 CHARACTER 8 f, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 5 f, rp 9 CHARACTER 6", {"LC_ALL": "de_DE.iso88591"}),
        ("'-' ignored shorter right", ignored, "lk 1 CHARACTER 8 f, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 5 f, rp 9 CHARACTER 6"),
        ("'-' ignored shorter left takes it", ignored, "lk 1 CHARACTER 5, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 8 f, rp 9 CHARACTER 6"),
        ("ebcdic shorter right", ebcdic, "lk 1 CHARACTER 8 f, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 5 f, rp 9 CHARACTER 6"),
        ("ebcdic shorter right takes it", ebcdic, "lk 1 CHARACTER 8 f, lp 9 CHARACTER 6, "
         "rk 1 CHARACTER 5, rp 9 CHARACTER 6"),
    )

    def key():
        return "".join(rng.choice(letters) for _ in range(rng.randrange(1, 4)))

    runs = [(name, sequence, fields, under, given_sorted)
            for name, sequence, fields, *under in cases
            for given_sorted in ((True, False) if under else (False,))]
    for name, (sequence, weights), fields, under, given_sorted in runs:
        left = [(key(), "L%05d" % i) for i in range(1500)]
        right = [(key(), "R%05d" % i) for i in range(900)]

        # Keys compare padded with blanks to the longest key's length.
        def value_of(k, weights=weights):
            return weights(k.ljust(8))
        locale.setlocale(locale.LC_COLLATE, under[0]["LC_ALL"] if under else "C")
        if given_sorted:
            left.sort(key=lambda r: value_of(r[0]))
            right.sort(key=lambda r: value_of(r[0]))
        write(os.path.join(work, "left.txt"), ["%-8s%s" % r for r in left])
        write(os.path.join(work, "right.txt"), ["%-8s%s" % r for r in right])
        expected, _ = outer_join_by_value(left, right, value_of)
        key_of = {p: value_of(k) for k, p in left + right}
        joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
        task = (sequence + "/INFILE left.txt STREAM LF\n" + joinkeys + "lk\n"
                "/INFILE right.txt STREAM LF\n" + joinkeys + "rk\n/FIELDS " + fields + "\n"
                "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        methods = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}) if given_sorted else \
            ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
             {"TLV_SMALL_JOIN_SIDE": "2"})
        for environment in methods:
            order = ", sorted" if given_sorted else ""
            case = f"collated keys: {name}{order} {environment}"
            status, err = run(work, task, dict(environment, **(under[0] if under else {})))
            # Asked for, the hash join runs (it declines with a warning HSJ...).
            if status != 0 or "(HSJ" in err:
                fail(case, f"status {status}: {err}")
                continue
            got = read(os.path.join(work, "out.txt")).decode().splitlines()
            if sorted(got) != sorted(expected):
                fail(case, f"{len(got)} records, {len(expected)} expected; not the same records")
            if "TLV_SMALL_JOIN_SIDE" in environment:
                continue
            shown = [key_of[line[:6]] if line[0] == "L" else key_of[line[6:]] for line in got]
            if shown != sorted(shown):
                fail(case, "not in the sequence's key order")
    # Sides too long for a small /MEMORY go through sortwork (their sorts write work files), the
    # locale's weights carried in the strings' records; the pairs are python3's, in its order.
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    many = sorted({"".join(rng.choice(letters + "cdCD") for _ in range(rng.randrange(4, 8)))
                   for _ in range(200000)})
    left = [(rng.choice(many), "L%05X" % i) for i in range(200000)]
    right = [(k, "R%05X" % i) for i, k in enumerate(rng.sample(many, 100000))]
    write(os.path.join(work, "left.txt"), ["%-8s%s" % r for r in left])
    write(os.path.join(work, "right.txt"), ["%-8s%s" % r for r in right])
    # Each key as the locale weighs it, weighed once for the reference and every run.
    weights = {k: locale.strxfrm(k.ljust(8)) for k in many}
    expected, _ = outer_join_by_value(left, right, weights.__getitem__)
    expected.sort()
    key_of = {p: weights[k] for k, p in left + right}
    task = ("/MEMORY 1 MEGABYTES\n/COLLATINGSEQUENCE f LOCALE\n/INFILE left.txt STREAM LF\n"
            "/JOINKEYS lk\n/INFILE right.txt STREAM LF\n/JOINKEYS rk\n/FIELDS " +
            fixed_fields.format(l=" f", r=" f") + "\n/JOIN UNPAIRED\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    for environment in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}):
        case = f"collated keys: locale through sortwork {environment}"
        status, err = run(work, task, dict(environment, LC_ALL="en_US.utf8"))
        if status != 0:
            fail(case, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.txt")).decode().splitlines()
        if sorted(got) != expected:
            fail(case, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
            continue
        shown = [key_of[line[:6]] if line[0] == "L" else key_of[line[6:]] for line in got]
        if shown != sorted(shown):
            fail(case, "not in the locale's key order")
    locale.setlocale(locale.LC_COLLATE, "C")


def keys_of_different_encodings_pair_by_their_text(work):
    """A key in a single-byte encoding (ISO-8859-1 read as ASCII, EBCDIC code page 037) joined to
    one in UTF-8, UTF-8 to UTF-16, UTF-16 to UTF-8 and a short ASCII key to UTF-16LE, the keys
    holding letters outside ASCII: each side read in its encoding, the records pair by the text
    (python3 decodes both sides), shorter texts filled with the encoding's blank. Sides given in
    the text's order (SORTED) pair whether they run in threads or one after the other; sides the
    run sorts (the converted key copied into the key area as its text in the partner's
    encoding) pair the same, by the merge join in the text's order or by the hash join. A key in
    an EBCDIC code page joined to one in ISO-8859-1 (either side first) is read as ISO-8859-1
    text; so are both keys in two code pages (037 and 500, which place '[', ']', '!', '^' and
    '|' apart), which pair by their text in its order; one code page named twice (EBCDIC read
    as 037 and CP37USA) compares its bytes, in their order."""
    rng = random.Random(53)
    letters = "a\u00e4b\u00e9\u00c9\u00ef"
    # Characters two EBCDIC code pages hold at different bytes.
    apart = "a\u00e4b[]!^|"
    ebcdic = {"TLV_EBCDIC_CODEPAGE": "CP37USA"}
    text_order = None  # the text's own order
    cases = (
        # (name, (encoding, bytes, codec) of the left key and of the right, environment,
        #  the keys' letters, the order the keys compare in)
        ("ISO-8859-1 to UTF-8", ("ASCII", 6, "latin-1"), ("UTF-8", 8, "utf-8"), {}, letters,
         text_order),
        ("EBCDIC to UTF-8", ("EBCDIC", 6, "cp037"), ("UTF-8", 8, "utf-8"), ebcdic, letters,
         text_order),
        ("UTF-8 to ISO-8859-1", ("UTF-8", 8, "utf-8"), ("ASCII", 6, "latin-1"), {}, letters,
         text_order),
        ("UTF-8 to UTF-16", ("UTF-8", 8, "utf-8"), ("UTF-16BE", 12, "utf-16-be"), {}, letters,
         text_order),
        ("UTF-16 to UTF-8", ("UTF-16BE", 12, "utf-16-be"), ("UTF-8", 8, "utf-8"), {}, letters,
         text_order),
        ("UTF-16LE to shorter ISO-8859-1", ("UTF-16LE", 12, "utf-16-le"),
         ("ASCII", 5, "latin-1"), {}, letters, text_order),
        ("EBCDIC to ISO-8859-1", ("EBCDIC", 6, "cp037"), ("ASCII", 6, "latin-1"), ebcdic,
         letters + "[]!^|", text_order),
        ("ISO-8859-1 to shorter cp500", ("ASCII", 6, "latin-1"), ("CP500GLOBAL", 5, "cp500"), {},
         apart, text_order),
        ("cp037 to cp500", ("CP37USA", 6, "cp037"), ("CP500GLOBAL", 6, "cp500"), {}, apart,
         text_order),
        ("cp500 to shorter EBCDIC read as cp037", ("CP500GLOBAL", 6, "cp500"),
         ("EBCDIC", 5, "cp037"), ebcdic, apart, text_order),
        ("cp037 to cp037 named EBCDIC", ("CP37USA", 6, "cp037"), ("EBCDIC", 6, "cp037"), ebcdic,
         apart, "cp037"),
    )

    for name, (lenc, lsize, lcodec), (renc, rsize, rcodec), environment, chosen, order in cases:
        def key():
            return "".join(rng.choice(chosen) for _ in range(rng.randrange(1, 4)))

        def compared(k, order=order):
            # Keys compare as text, or as the bytes of the code page both keys are in (filled
            # with its blank).
            return k if order is None else k.encode(order).ljust(lsize, " ".encode(order))

        left = [(key(), "L%05d" % i) for i in range(1200)]
        right = [(key(), "R%05d" % i) for i in range(700)]
        expected, _ = outer_join_by_value(left, right, compared)
        key_of = {p: k for k, p in left + right}
        for given_sorted in (True, False):
            for file, records, size, codec in (("left.dat", left, lsize, lcodec),
                                               ("right.dat", right, rsize, rcodec)):
                ordered = sorted(records, key=lambda r: compared(r[0])) if given_sorted \
                    else records
                with open(os.path.join(work, file), "wb") as f:
                    for k, payload in ordered:
                        # Filled with the encoding's blank to the field's length.
                        encoded = k.encode(codec)
                        blank = " ".encode(codec)
                        f.write(encoded + blank * ((size - len(encoded)) // len(blank)) +
                                payload.encode() + b"\n")
            joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
            task = (f"/INFILE left.dat STREAM LF\n"
                    f"/RECORDLAYOUT lr {{ lk CHARACTER {lsize} ENCODING {lenc}, lp CHARACTER 6 }}\n"
                    f"{joinkeys}lk\n/INFILE right.dat STREAM LF\n"
                    f"/RECORDLAYOUT rr {{ rk CHARACTER {rsize} ENCODING {renc}, rp CHARACTER 6 }}\n"
                    f"{joinkeys}rk\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            methods = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}) if given_sorted else \
                ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
                 {"TLV_SMALL_JOIN_SIDE": "2"})
            for method in methods:
                case = f"encoded keys: {name}, {'sorted' if given_sorted else 'to sort'} {method}"
                out = os.path.join(work, "out.txt")
                if os.path.exists(out):
                    os.unlink(out)
                status, err = run(work, task, dict(environment, **method))
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                got = read(out).decode().splitlines()
                if sorted(got) != sorted(expected):
                    fail(case, f"{len(got)} records, {len(expected)} expected; "
                               "not the same records")
                elif "TLV_SMALL_JOIN_SIDE" not in method:
                    shown = [compared(key_of[g[:6]] if g[0] == "L" else key_of[g[6:]])
                             for g in got]
                    if shown != sorted(shown):
                        fail(case, "not in the keys' order")

def pairs_as_python(case, work, task, environment, methods, expected, shown_key,
                    codec="utf-8", declined=None):
    """Runs a join task (environment beside each method) and checks that it writes python3's
    pairs (expected, its output read by codec), the merge join's in the order shown_key(line)
    gives. With declined (a warning's name), a method that asks for the hash join must leave
    the keys to the merge join with that warning."""
    out = os.path.join(work, "out.txt")
    for method in methods:
        named = f"{case} {method}"
        if os.path.exists(out):
            os.unlink(out)
        status, err = run(work, task, dict(environment, **method))
        if declined is not None and "TLV_SMALL_JOIN_SIDE" in method:
            if status != 0 or f"({declined})" not in err:
                fail(named, f"status {status}, not declined with {declined}: {err}")
                continue
        # Asked for, the hash join runs (it declines with a warning HSJ...).
        elif status != 0 or "(HSJ" in err:
            fail(named, f"status {status}: {err}")
            continue
        got = read(out).decode(codec).splitlines()
        if sorted(got) != sorted(expected):
            fail(named, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
        elif "TLV_SMALL_JOIN_SIDE" not in method:
            shown = [shown_key(line) for line in got]
            if shown != sorted(shown):
                fail(named, "not in the keys' order")


def unpaired_join_as_python(sides, weights):
    """python3's /JOIN UNPAIRED of sides ({"left": [(key, payload)], "right": [...]}) whose keys
    pair when weights(key)[0] is equal: the payloads of each group (left and right joined, or
    those of the one side it has) in the order weights(key)[1] gives, and each payload's order
    key."""
    groups = {}
    for side, records in sides.items():
        for k, p in records:
            equal, order = weights(k)
            groups.setdefault(equal, [order, [], []])[1 if side == "left" else 2].append(p)
    expected = []
    for _, lefts, rights in sorted(groups.values(), key=lambda g: g[0]):
        if not rights:
            expected += lefts
        elif not lefts:
            expected += rights
        else:
            expected += [lp + rp for lp in lefts for rp in rights]
    key_of = {p: weights(k)[1] for records in sides.values() for k, p in records}
    return expected, key_of


def methods_for(given_sorted):
    """The merge join threaded and inline over sides given in order; over sides the run sorts,
    the hash join with either side small as well."""
    return ({}, {"TLV_HIGH_SPEED_JOIN": "7"}) if given_sorted else \
        ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
         {"TLV_SMALL_JOIN_SIDE": "2"})


def ebcdic_keys_take_their_partners_sequence(work):
    """A key in EBCDIC code page 037 (which has no collating sequence of its own) joined to an
    ISO-8859-1 key compared by a sequence, on either side: the EBCDIC key is read as ISO-8859-1
    text and weighed by the partner's sequence (ASCII FOLDED, EBCDIC, a folded one that ignores
    '-', MULTINATIONAL's single letters, the en_US.utf8 locale), a shorter key filled with blanks
    to its partner's length. The keys hold '[', ']', '!' and '|', which code page 037 places
    apart from ISO-8859-1's order (but for the EBCDIC sequence, whose table places them by
    another code page). Python decodes the EBCDIC bytes (codecs) and weighs the text as the
    sequence does (locale.strxfrm for the locale); sides given in that order or sorted by the
    run pair the same, the merge join in the sequence's order (keys found in different ways
    decline the hash join, which asked for writes the same pairs). A shorter EBCDIC key under
    the ignoring sequence, on either side, weighs filled to its partner's length on its side's
    sort as in the pairing ("a-" filled "a- " apart from "a  "; it stopped before the run), also
    against a partner of 300 bytes (it stopped as not built), the EBCDIC key too of more bytes
    than a sort's key area copies (260, 270; it stopped as not built)."""
    rng = random.Random(59)
    apart = "aAbB9-[]!|"
    folded = ("ASCII FOLDED", lambda k: k.upper().encode())
    ebcdic = ("EBCDIC", lambda k: k.encode("cp037"))
    ignored = ("ASCII NULLCHAR '-' FOLDED",
               lambda k: k.replace("-", "").upper().encode().ljust(len(k), b"\0"))
    by_locale = ("LOCALE", lambda k: locale.strxfrm(k))
    cases = (
        # (name, sequence, the EBCDIC key's side, its length, the partner's length, letters)
        ("folded, EBCDIC left", folded, "left", 6, 6, apart),
        ("folded, EBCDIC right", folded, "right", 6, 6, apart),
        ("EBCDIC order, EBCDIC right shorter", ebcdic, "right", 5, 6, "aAbB9-"),
        ("'-' ignored, EBCDIC left", ignored, "left", 6, 6, apart),
        ("'-' ignored, EBCDIC left shorter", ignored, "left", 4, 6, apart),
        ("'-' ignored, EBCDIC right shorter", ignored, "right", 5, 6, apart),
        # Partners longer than a copy in a sort's key area takes.
        ("'-' ignored, EBCDIC left shorter than 300", ignored, "left", 4, 300, apart),
        ("'-' ignored, EBCDIC right shorter than 300", ignored, "right", 5, 300, apart),
        # EBCDIC keys longer than such a copy too.
        ("'-' ignored, EBCDIC left of 260 shorter than 300", ignored, "left", 260, 300, apart),
        ("'-' ignored, EBCDIC right of 270 shorter than 300", ignored, "right", 270, 300, apart),
        ("locale, EBCDIC left", by_locale, "left", 6, 6, apart),
        ("locale, EBCDIC right shorter", by_locale, "right", 5, 6, apart),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, (sequence, weights), ebcdic_side, ebcdic_size, size, letters in cases:
            def key(letters=letters):
                return "".join(rng.choice(letters) for _ in range(rng.randrange(1, 5)))
            sides = {"left": [(key(), "L%05d" % i) for i in range(1200)],
                     "right": [(key(), "R%05d" % i) for i in range(700)]}
            longest = max(size, ebcdic_size)
            sizes = {s: ebcdic_size if s == ebcdic_side else size for s in sides}
            # A key cut to its field's length, compared filled with blanks to the longer one's.
            for side in sides:
                sides[side] = [(k[:sizes[side]], p) for k, p in sides[side]]

            def value_of(k, weights=weights):
                return weights(k.ljust(longest))
            expected, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
            key_of = {p: value_of(k) for side in sides.values() for k, p in side}
            for given_sorted in (True, False):
                for side, records in sides.items():
                    ordered = sorted(records, key=lambda r: value_of(r[0])) if given_sorted \
                        else records
                    codec = "cp037" if side == ebcdic_side else "latin-1"
                    with open(os.path.join(work, side + ".dat"), "wb") as f:
                        f.write(b"".join(k.ljust(sizes[side]).encode(codec) + p.encode() + b"\n"
                                         for k, p in ordered))
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                layouts = {s: (f"CHARACTER {sizes[s]} ENCODING CP37USA" if s == ebcdic_side
                               else f"CHARACTER {sizes[s]} f") for s in sides}
                task = (f"/COLLATINGSEQUENCE f {sequence}\n/INFILE left.dat STREAM LF\n"
                        f"/RECORDLAYOUT lr {{ lk {layouts['left']}, lp CHARACTER 6 }}\n"
                        f"{joinkeys}lk\n/INFILE right.dat STREAM LF\n"
                        f"/RECORDLAYOUT rr {{ rk {layouts['right']}, rp CHARACTER 6 }}\n"
                        f"{joinkeys}rk\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                case = f"EBCDIC keys under a sequence: {name}, {order}"
                pairs_as_python(case, work, task, {"LC_ALL": "en_US.utf8"},
                                ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"}),
                                expected,
                                lambda g: key_of[g[:6]] if g[0] == "L" else key_of[g[6:]])
                for method in () if given_sorted else ({"TLV_SMALL_JOIN_SIDE": "1"},
                                                       {"TLV_SMALL_JOIN_SIDE": "2"}):
                    status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                    got = read(os.path.join(work, "out.txt")).decode().splitlines() \
                        if status == 0 else []
                    if status != 0 or sorted(got) != sorted(expected):
                        fail(f"{case} {method}", f"status {status}, {len(got)} records, "
                             f"{len(expected)} expected: {err}")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def shortened_derived_keys_pair_by_the_locale_with_delimited_pieces(work):
    """A derived key of a length it shortens (COMPRESSED: no leading or trailing blanks; TRUNCATE:
    no padding blanks) joined under the locale to a piece of a delimited field at given offsets
    (1:1 - 1:3), on either side: pairs and key order are python3's (locale.strxfrm of the values
    filled with blanks to the longer key's length), under every method. Such a key stopped as not
    built before the run."""
    rng = random.Random(5347)
    letters = "aAbB -."
    shortened = {"COMPRESSED": lambda v: v[:9].strip(" "),
                 "TRUNCATE": lambda v: v[:9].rstrip(" ")}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for handling, derived in shortened.items():
            for derived_side in ("left", "right"):
                sides = {side: [("".join(rng.choice(letters) for _ in range(rng.randrange(12))),
                                 "%s%05d" % (side[0].upper(), i)) for i in range(count)]
                         for side, count in (("left", 400), ("right", 250))}
                for side in sides:
                    with open(os.path.join(work, side + ".txt"), "w") as f:
                        f.write("".join(f"{k}|{p}\n" for k, p in sides[side]))

                def value_of(k, side):
                    text = derived(k) if side == derived_side else k[:3]
                    return locale.strxfrm(text.ljust(9))
                keyed = {s: [(value_of(k, s), p) for k, p in sides[s]] for s in sides}
                # A record without a partner gives its own delimited field only.
                expected = [e.strip() for e in
                            outer_join_by_value(keyed["left"], keyed["right"], lambda v: v)[0]]
                key_of = {p: v for records in keyed.values() for v, p in records}
                piece = "left" if derived_side == "right" else "right"
                fields = {derived_side: f"{derived_side[0]}f 1:", piece: f"{piece[0]}k 1:1 - 1:3"}
                task = ("/COLLATINGSEQUENCE DEFAULT LOCALE\n"
                        "/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
                        "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
                        f"/FIELDS {fields['left']}, lp 2:, {fields['right']}, rp 2:\n"
                        f"/DERIVEDFIELD {derived_side[0]}k {derived_side[0]}f CHARACTER 9 "
                        f"{handling}\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                case = f"{handling} derived key on the {derived_side} under the locale"
                # Keys found in different ways: asked for, the hash join declines (HSJKTM).
                pairs_as_python(case, work, task, {"LC_ALL": "en_US.utf8"}, methods, expected,
                                lambda g: key_of[g[:6]], declined="HSJKTM")
                # In the big side's order (the hash join), the same pairs.
                unsorted = task.replace("/JOIN UNPAIRED\n", "/JOIN UNPAIRED\n/NOTSORTEDOUTPUT\n")
                for method in methods[:4]:
                    status, err = run(work, unsorted, dict(method, LC_ALL="en_US.utf8"))
                    got = read(os.path.join(work, "out.txt")).decode().splitlines() \
                        if status == 0 else []
                    if status != 0 or sorted(got) != sorted(expected):
                        fail(f"{case}, not sorted {method}", f"status {status}: {err}")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def keyed_sides(rng, table, letters, longest, counts):
    """Each side's records as (key, payload): the table's keys, then count keys of fewer than
    longest characters of letters; payloads "L00000", "R00000", ... in the records' order."""
    return {side: [(k, "%s%05d" % (side[0].upper(), i)) for i, k in enumerate(
        table + ["".join(rng.choice(letters) for _ in range(rng.randrange(0, longest)))
                 for _ in range(count)])]
        for side, count in counts}


def write_ebcdic_side(work, sides, ebcdic_side, separator):
    """Writes each side's records to <side>.dat as key, separator, payload: the key in code page
    037 on ebcdic_side, in ISO-8859-1 on the other."""
    for side, records in sides.items():
        codec = "cp037" if side == ebcdic_side else "latin-1"
        with open(os.path.join(work, side + ".dat"), "wb") as f:
            f.write(b"".join(k.encode(codec) + separator + p.encode() + b"\n"
                             for k, p in records))


def delimited_ebcdic_keys_weighed_by_their_partners_table(work):
    """A delimited key without a length of its own in code page 037 (CP37USA) joined to a
    delimited ISO-8859-1 key under a sequence's table (ASCII FOLDED, EBCDIC), on either side: the
    EBCDIC key, read as its partner's text, is weighed a byte at a time by the table on its side's
    sort, filled with the blank's weight as its partner is ("ab" pairs with "AB  " folded, "a-"
    not with "a"), and the join writes python3's pairs (codecs, the texts filled with blanks) in
    the table's order, threaded and inline, and with its sides sorted in a megabyte through
    sortwork; asked for, the hash join with either side small (which keys found differently
    decline) writes the same pairs. Under the locale (as it stands, or through the task's changes
    to its order ignoring '-') or a transform (a sequence that ignores '-' and folds), the EBCDIC
    key is collated as a whole at its own length as its partner is ("ab"
    pairs with "ab", not with "ab " nor, under the locale, with "AB"; "a-" with "A" ignoring '-'
    folded), and the join writes python3's pairs in that order (strcoll of en_US.utf8, the
    folded text without '-'); it stopped as not built, weighing the key filled to the longest
    text the conversion gives."""
    rng = random.Random(5360)
    letters = "aAbB9-xY"
    table = ["ab", "AB  ", "a-", "a", "A", "b ", "-", "Ab9", "ab9 ", "ab "]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    # (name, sequence, the weights of a key, whether keys are weighed filled with blanks to the
    # longest, the run's environment, the order of the keys' weights where it is not theirs)
    by_locale = functools.cmp_to_key(locale.strcoll)
    cases = (("folded", "ASCII FOLDED", lambda k: k.upper(), True, {}, None),
             ("EBCDIC's order", "EBCDIC", lambda k: k.encode("cp037"), True, {}, None),
             ("the locale", "LOCALE", lambda k: k, False, {"LC_ALL": "en_US.utf8"}, by_locale),
             ("the locale ignoring '-'", "LOCALE NULLCHAR '-'", lambda k: k.replace("-", ""),
              False, {"LC_ALL": "en_US.utf8"}, by_locale),
             ("ignoring '-' folded", "ASCII NULLCHAR '-' FOLDED",
              lambda k: k.replace("-", "").upper(), False, {}, None))
    for ebcdic_side in ("left", "right"):
        sides = keyed_sides(rng, table, letters, 6, (("left", 900), ("right", 600)))
        write_ebcdic_side(work, sides, ebcdic_side, b"|")
        longest = max(len(k) for records in sides.values() for k, _ in records)
        encodings = {s: " ENCODING CP37USA" if s == ebcdic_side else "" for s in sides}
        task = ("/INFILE left.dat STREAM LF FIELDSEPARATOR '|'\n"
                f"/DELIMITEDRECORDLAYOUT lr {{ lk CHARACTER{encodings['left']}, lp }}\n"
                "/JOINKEYS lk\n/INFILE right.dat STREAM LF FIELDSEPARATOR '|'\n"
                f"/DELIMITEDRECORDLAYOUT rr {{ rk CHARACTER{encodings['right']}, rp }}\n"
                "/JOINKEYS rk\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for name, sequence, weights, filled, environment, order in cases:
            def value_of(k, weights=weights, filled=filled):
                return weights(k.ljust(longest) if filled else k)
            outer, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
            expected = [line for line in outer if " " not in line]
            key_of = {p: order(value_of(k)) if order else value_of(k)
                      for records in sides.values() for k, p in records}
            for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                    "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                case = f"delimited EBCDIC key {ebcdic_side}, {name}{memory_name}"
                joined = f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + task
                pairs_as_python(case, work, joined, environment,
                                ({}, {"TLV_HIGH_SPEED_JOIN": "7"}), expected,
                                lambda g: key_of[g[:6]])
                for method in ({"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
                    status, err = run(work, joined, dict(environment, **method))
                    got = read(os.path.join(work, "out.txt")).decode().splitlines() \
                        if status == 0 else []
                    if status != 0 or sorted(got) != sorted(expected):
                        fail(f"{case} {method}", f"status {status}, {len(got)} records, "
                             f"{len(expected)} expected: {err}")
    locale.setlocale(locale.LC_COLLATE, "C")


def delimited_ebcdic_keys_of_short_records_pair_at_their_own_length(work):
    """A delimited key without a length of its own in code page 037 (CP37USA) joined to a
    delimited ISO-8859-1 key, both inputs of records of at most 100 bytes (STREAM LF 100, so the
    longest text the EBCDIC key's conversion gives is short), collated by the en_US.utf8 locale
    as it stands and ignoring '-', or by a folded sequence that ignores '-' (a transform), on
    either side: the EBCDIC key is collated as a whole at its own length as its partner is
    ("ab" pairs with "ab", not with "ab "), and the join writes python3's pairs (strcoll, the
    folded text without '-') in that order, threaded and inline, its sides sorted in memory and
    through sortwork; asked for, the hash join leaves such keys to the merge join (HSJNSK)
    (under the locale its side's sort weighed it filled to the longest text and the pairs were
    wrong; under the transform it stopped as not built)."""
    rng = random.Random(5388)
    letters = "aAbB9-xY "
    collated = functools.cmp_to_key(locale.strcoll)
    # (sequence, a key's weights: those that pair equal, and the order they are written in)
    sequences = (("LOCALE", lambda k: (locale.strxfrm(k), collated(k))),
                 ("LOCALE NULLCHAR '-'", lambda k: (locale.strxfrm(k.replace("-", "")),
                                                    collated(k.replace("-", "")))),
                 ("ASCII NULLCHAR '-' FOLDED", lambda k: (k.replace("-", "").upper(),) * 2))
    table = ["ab", "ab ", "AB", "a-", "a", "b ", "b", "", "-", " "]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for sequence, weights in sequences:
            for ebcdic_side in ("left", "right"):
                sides = keyed_sides(rng, table, letters, 6, (("left", 900), ("right", 600)))
                write_ebcdic_side(work, sides, ebcdic_side, b",")
                expected, key_of = unpaired_join_as_python(sides, weights)
                encodings = {s: " ENCODING CP37USA" if s == ebcdic_side else "" for s in sides}
                task = ("/INFILE left.dat STREAM LF 100 FIELDSEPARATOR ','\n"
                        f"/DELIMITEDRECORDLAYOUT lr {{ lk CHARACTER{encodings['left']}, lp }}\n"
                        "/JOINKEYS lk\n/INFILE right.dat STREAM LF 100 FIELDSEPARATOR ','\n"
                        f"/DELIMITEDRECORDLAYOUT rr {{ rk CHARACTER{encodings['right']}, rp }}\n"
                        "/JOINKEYS rk\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                        "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                    pairs_as_python(f"short-record EBCDIC key {ebcdic_side} by {sequence}"
                                    f"{memory_name}", work,
                                    f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + task,
                                    {"LC_ALL": "en_US.utf8"}, methods_for(False), expected,
                                    lambda line: key_of[line[:6]], declined="HSJNSK")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def keys_to_the_record_end_pair_by_their_table(work):
    """Keys over text running to the record's end (after a 6-byte payload) of one-byte records
    under a sequence's table (ASCII FOLDED, EBCDIC's order) pair as python3 pairs the texts
    weighed and filled with blanks ("ab" with "AB  " folded), in the table's order, by every
    method and with the sides sorted in a megabyte through sortwork. So do such keys of UTF-16LE,
    UTF-16BE and UTF-32LE records folded: python3's pairs of the texts filled with the encoding's
    blank (under /PADKEY 'x' with that byte in each byte of a character), each of their bytes
    weighed by the folding table, in that order (the sides' sorts and the pairing fill a shorter
    value with the same weights); so do those of CP37USA records, their bytes folded as they
    stand, filled with the code page's blank (the pairing filled them with the weights of ' ',
    the sides' sorts with those of X'40': "ab" lost "ab  "). So does such a key against a partner at a fixed place of the
    whole length it may run to, its records shorter (it stopped as not built), blank-filled and
    under /PADKEY 'x', in one-byte records too: both sides' sorts and the pairing fill the
    shorter with the pad key byte, by every method (the hash join leaves such keys to the merge
    join)."""
    rng = random.Random(5361)
    table = ["ab", "AB  ", "a-", "a", "A", "b ", "-", "Ab9", "ab9 ", ""]
    sides = keyed_sides(rng, table, "aAbB9- ", 7, (("left", 1500), ("right", 900)))
    longest = max(len(k) for records in sides.values() for k, _ in records)
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
               {"TLV_SMALL_JOIN_SIDE": "2"})
    task = ("/INFILE left.dat STREAM LF{e}\n/JOINKEYS lk\n/INFILE right.dat STREAM LF{e}\n"
            "/JOINKEYS rk\n/FIELDS lp 1 CHARACTER {p}, lk {k} CHARACTER, rp 1 CHARACTER {p}, "
            "rk {k} CHARACTER{r}\n/OUTFILE out.txt OVERWRITE STREAM LF{e}\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    for side, records in sides.items():
        write(os.path.join(work, side + ".dat"), [p + k for k, p in records])
    for name, sequence, weights in (("folded", "ASCII FOLDED", lambda k: k.upper()),
                                    ("EBCDIC's order", "EBCDIC", lambda k: k.encode("cp037"))):
        def value_of(k, weights=weights):
            return weights(k.ljust(longest))
        outer, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
        expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
        key_of = {p: value_of(k) for records in sides.values() for k, p in records}
        for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
            pairs_as_python(f"keys to the record's end, {name}{memory_name}", work,
                            f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory +
                            task.format(e="", p=6, k=7, r=""), {}, methods, expected,
                            lambda g: key_of[g[:6]])
    # Under /PADKEY 'x' both sides' sorts and the pairing fill a shorter key with it, the right
    # key at a fixed place of the whole length the left may run to too, its records shorter
    # (the hash join leaves keys found in different ways to the merge join, HSJKTM).
    def filled(k):
        return k.encode().ljust(longest, b"x").upper()
    outer, _ = outer_join_by_value(sides["left"], sides["right"], filled)
    expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
    key_of = {p: filled(k) for records in sides.values() for k, p in records}
    every_method = methods[:1] + ({"TLV_HIGH_SPEED_JOIN": "1"},) + methods[1:]
    for partner, length in (("", ""), (", the right at a fixed place of the left's whole length",
                                       f" {65536 - 7}")):
        for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
            pairs_as_python(f"keys to the record's end, folded, /PADKEY 'x'{partner}{memory_name}",
                            work, "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n/PADKEY 'x'\n" +
                            memory + task.format(e="", p=6, k=7, r=length), {}, every_method,
                            expected, lambda g: key_of[g[:6]],
                            declined="HSJKTM" if length else None)
    # (encoding, python3's codec, bytes a character, the key fill: /PADKEY's byte in each byte of
    # a character, or the encoding's blank)
    for encoding, codec, width, fill in (("UTF-16LE", "utf-16-le", 2, None),
                                         ("UTF-16BE", "utf-16-be", 2, None),
                                         ("UTF-32LE", "utf-32-le", 4, None),
                                         ("UTF-16LE", "utf-16-le", 2, "x"),
                                         ("CP37USA", "cp037", 1, None)):
        for side, records in sides.items():
            with open(os.path.join(work, side + ".dat"), "wb") as f:
                f.write("".join(p + k + "\n" for k, p in records).encode(codec))

        def value_of(k, codec=codec, width=width, fill=fill):
            if codec == "cp037":
                # The code page's bytes as they stand folded (those of 'a'-'z' and 224-254).
                return k.ljust(longest).encode(codec).translate(bytes(
                    b - 32 if 97 <= b <= 122 or (224 <= b <= 254 and b != 247) else b
                    for b in range(256)))
            if fill is None:
                return k.ljust(longest).encode(codec).upper()
            return k.encode(codec).ljust(longest * width, fill.encode()).upper()
        outer, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
        expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
        key_of = {p: value_of(k) for records in sides.values() for k, p in records}
        padkey = f"/PADKEY '{fill}'\n" if fill is not None else ""
        # The right key to its record's end too, or, blank-filled, at a fixed place over the
        # whole length the left may run to (the longest record less the payload), its records
        # shorter: keys found in different ways, which the hash join leaves to the merge join
        # (HSJKTM).
        partners = [("", "", methods, None),
                    (", the right at a fixed place of the left's whole length",
                     f" {65536 - (6 * width + 1)}", every_method, "HSJKTM")]
        for partner, length, ways, declined in partners:
            for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                    "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                pairs_as_python(f"keys to the record's end of {encoding} records, folded, "
                                f"{padkey.strip() or 'blank-filled'}{partner}{memory_name}",
                                work, "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n" + padkey +
                                memory + task.format(e=f" ENCODING {encoding}", p=6 * width,
                                                     k=6 * width + 1, r=length),
                                {}, ways, expected, lambda g: key_of[g[:6]], codec,
                                declined)


def code_page_keys_of_different_lengths_pair_filled_with_its_blank(work):
    """Keys at fixed places of 4 and 6 characters of CP37USA records, the shorter on either side,
    under a sequence's table (ASCII FOLDED, EBCDIC) weighing the code page's bytes as they stand:
    the shorter pairs filled with the code page's blank (X'40'), weighed too ("ab  " with "AB    "
    folded; it paired with nothing longer: the pairing filled it with the weights of the byte
    ' '). So does a key of 6 characters in left records that end inside it. The pairs are
    python3's, in the table's order, by every method, sides sorted in memory and through
    sortwork."""
    rng = random.Random(6047)
    fold = bytes(b - 32 if 97 <= b <= 122 or (224 <= b <= 254 and b != 247) else b
                 for b in range(256))
    ebcdic = bytes((bytes([b]).decode("latin-1").encode("cp500")[0] if b != 124 else 0x6A)
                   if b < 128 else 0x3F if b < 255 else 0xFF for b in range(256))
    table = ["ab", "AB", "ab  ", "a-", "a", "-", "", "abcd", "ABCD", "b9"]
    sides = keyed_sides(rng, table, "aAbB9- ", 5, (("left", 800), ("right", 600)))
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    for shorter in ("left", "right", "left records ending inside its key"):
        if shorter == "left records ending inside its key":
            # Keys of 6 characters after the payload, the left records ending where the key's
            # text ends: the rest stands as X'40' in its side's sort and the pairing (it stood
            # as the byte ' ' under a table, so "ab" paired with nothing).
            records = {side: [(k[:6] if side == "left" else k[:6].ljust(6), p)
                              for k, p in sides[side]] for side in sides}
            for side, keyed in records.items():
                with open(os.path.join(work, side + ".dat"), "wb") as f:
                    f.write("".join(p + k + "\n" for k, p in keyed).encode("cp037"))
            fields = ("/FIELDS lp 1 CHARACTER 6, lk 7 CHARACTER 6, rp 1 CHARACTER 6, "
                      "rk 7 CHARACTER 6\n")
        else:
            lengths = {"left": 4 if shorter == "left" else 6,
                       "right": 6 if shorter == "left" else 4}
            records = {side: [(k[:lengths[side]].ljust(lengths[side]), p)
                              for k, p in sides[side]] for side in sides}
            for side, keyed in records.items():
                with open(os.path.join(work, side + ".dat"), "wb") as f:
                    f.write("".join(k + p + "\n" for k, p in keyed).encode("cp037"))
            fields = (f"/FIELDS lk 1 CHARACTER {lengths['left']}, "
                      f"lp {lengths['left'] + 1} CHARACTER 6, rk 1 CHARACTER {lengths['right']}, "
                      f"rp {lengths['right'] + 1} CHARACTER 6\n")
        task = ("/INFILE left.dat STREAM LF ENCODING CP37USA\n/JOINKEYS lk\n"
                "/INFILE right.dat STREAM LF ENCODING CP37USA\n/JOINKEYS rk\n" + fields +
                "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING CP37USA\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for sequence, weights in (("ASCII FOLDED", fold), ("EBCDIC", ebcdic)):
            def value_of(k, weights=weights):
                return k.ljust(6).encode("cp037").translate(weights)
            outer, _ = outer_join_by_value(records["left"], records["right"], value_of)
            expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
            key_of = {p: value_of(k) for keyed in records.values() for k, p in keyed}
            for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                    "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                pairs_as_python(f"CP37USA keys of 4 and 6 characters, the {shorter} shorter, by "
                                f"{sequence}{memory_name}", work,
                                f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + task, {},
                                methods, expected, lambda g: key_of[g[:6]], "cp037")


def keys_to_the_record_end_of_one_byte_records_pair_by_the_locale(work):
    """Keys over text running to the record's end (after a 6-byte payload) of one-byte records on
    both sides collated by the locale (en_US.utf8) as it stands and through the task's changes to
    its order (LOCALE NULLCHAR '-': "-ab" pairs with "ab"; LOCALE FOLDED) pair as python3 pairs
    them by locale.strxfrm of the changed text at their own lengths ("ab" not with "ab "), in that
    order, by every method and with the sides sorted through sortwork (they stopped as not built,
    and the sides' sorts under the changes with IRECLONG); the hash join leaves such keys to the
    merge join (HSJNSK)."""
    import locale
    rng = random.Random(5391)
    table = ["ab", "ab ", "-ab", "a-b", "AB", "a", "-", ""]
    sides = keyed_sides(rng, table, "aAbB- ", 6, (("left", 700), ("right", 500)))
    for side, records in sides.items():
        write(os.path.join(work, side + ".dat"), [p + k for k, p in records])
    task = ("/INFILE left.dat STREAM LF\n/JOINKEYS lk\n/INFILE right.dat STREAM LF\n"
            "/JOINKEYS rk\n/FIELDS lp 1 CHARACTER 6, lk 7 CHARACTER, rp 1 CHARACTER 6, "
            "rk 7 CHARACTER\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    try:
        for sequence, language, change in (
                ("LOCALE", "en_US.utf8", lambda k: k),
                ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: k.replace("-", "")),
                ("LOCALE FOLDED", "de_DE.iso88591", lambda k: k.upper())):
            locale.setlocale(locale.LC_COLLATE, language)
            def value_of(k, change=change):
                return locale.strxfrm(change(k))
            outer, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
            expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
            key_of = {p: value_of(k) for records in sides.values() for k, p in records}
            for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                    "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                pairs_as_python(f"one-byte keys to the record's end by {sequence}{memory_name}",
                                work, f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + task,
                                {"LC_ALL": language}, methods, expected,
                                lambda g: key_of[g[:6]], declined="HSJNSK")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def keys_to_the_record_end_pair_filled_with_keys_of_a_length(work):
    """A key over text running to the record's end (after a 6-character payload) joined to a key
    of 6 characters, on either side, both weighed as a whole: by the locale (en_US.utf8, as it
    stands and through NULLCHAR '-'; folded in de_DE.iso88591) or by a sequence's transform
    (MULTINATIONAL, ASCII NULLCHAR '-' FOLDED), in one-byte records; by the locale in CP37USA and
    UTF-16LE records too, as the characters they hold; by a sequence's table (ASCII FOLDED,
    EBCDIC) or transform (MULTINATIONAL) in CP37USA records, over their bytes, filled with the
    code page's blank (under a table a shorter value paired with nothing of the partner's
    length: the pairing filled it with the weights of the byte ' ', its side's sort with those of
    X'40'; MULTINATIONAL stopped before the run as not built). The partner lies at a fixed place or is a
    derived field of 6 characters over a delimited field. A shorter value pairs filled with blanks
    to 6 characters ("ab" with "ab    "), blanks beyond them not counting, a longer one weighed
    whole ("ab-cdef" with "abcdef" ignoring '-'). The pairs are python3's (locale.strxfrm, the
    sequences' weights of the filled values), in that order, by every method, sides sorted in
    memory and through sortwork (they stopped before the run as not built; a side's sort
    collating the value at its own length where it lies lost pairs such as "9b" with "9b    ").
    The hash join, asked for, leaves keys found in different ways against a key at a fixed place
    to the merge join (HSJKTM), and pairs them with a derived field itself."""
    rng = random.Random(6011)
    size = 6
    table = ["ab", "ab    ", "ab        ", "AB", "a-b", "ab-cdef", "abcdef", "-", "", "b a",
             "abcdefg", "abcdef  ", "9b", "9b  "]
    sides = keyed_sides(rng, table, "aAbB9- ", 9, (("left", 900), ("right", 700)))

    def filled(k):
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)
    by_locale = ("LOCALE", "en_US.utf8", lambda k: locale.strxfrm(k))
    ignoring = ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: locale.strxfrm(k.replace("-", "")))
    folded = ("LOCALE FOLDED", "de_DE.iso88591", lambda k: locale.strxfrm(k.upper()))
    one_byte = (by_locale, ignoring, folded, ("MULTINATIONAL", "C", multinational_weights),
                ("ASCII NULLCHAR '-' FOLDED", "C",
                 lambda k: k.replace("-", "").upper().encode()))
    # A sequence's table weighs the code page's bytes as they stand (ASCII FOLDED folds the bytes
    # of 'a'-'z' and 224-254; EBCDIC weighs a byte below 128 as code page 500 holds its ASCII
    # character, '|' as 0x6A, 128-254 as 0x3F): the shorter filled with the code page's blank
    # (X'40'), weighed too, as the rest of a longer value compares against its weight.
    fold = bytes(b - 32 if 97 <= b <= 122 or (224 <= b <= 254 and b != 247) else b
                 for b in range(256))
    ebcdic = bytes((bytes([b]).decode("latin-1").encode("cp500")[0] if b != 124 else 0x6A)
                   if b < 128 else 0x3F if b < 255 else 0xFF for b in range(256))
    code_page = tuple((sequence, "C", lambda k, t=table: k.encode("cp037").ljust(16, b"\x40")
                       .translate(t)) for sequence, table in (("ASCII FOLDED", fold),
                                                              ("EBCDIC", ebcdic)))
    # MULTINATIONAL weighs them as the ISO-8859-1 characters of those bytes, filled alike.
    code_page += (("MULTINATIONAL", "C",
                   lambda k: multinational_weights(k.encode("cp037").decode("latin-1"))),)
    # (the records' encoding, python3's codec, the sequences)
    encodings = (("", "latin-1", one_byte),
                 (" ENCODING CP37USA", "cp037", (by_locale, ignoring, folded) + code_page),
                 (" ENCODING UTF-16LE", "utf-16-le", (by_locale, ignoring, folded)))
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    try:
        for encoding, codec, sequences in encodings:
            w = len(" ".encode(codec))
            for end_side, partner in (("left", "fixed"), ("right", "fixed"),
                                      ("left", "derived"), ("right", "derived")):
                if partner == "derived" and encoding:
                    continue
                other = "right" if end_side == "left" else "left"
                records = {end_side: sides[end_side],
                           other: [(k[:size].ljust(size), p) for k, p in sides[other]]}
                lines = {end_side: [p + k for k, p in records[end_side]],
                         other: [(k + "," + p) if partner == "derived" else k + p
                                 for k, p in records[other]]}
                for side, written in lines.items():
                    with open(os.path.join(work, side + ".dat"), "wb") as f:
                        f.write("".join(line + "\n" for line in written).encode(codec))
                o = other[0]
                fields = {end_side: f"{{s}}p 1 CHARACTER {6 * w}, {{s}}k {6 * w + 1} CHARACTER",
                          other: (f"{o}f 1:, {o}p 2:" if partner == "derived" else
                                  f"{o}k 1 CHARACTER {6 * w}, {o}p {6 * w + 1} CHARACTER {6 * w}")}
                options = {end_side: encoding,
                           other: encoding + (" FIELDSEPARATOR ','" if partner == "derived"
                                              else "")}
                derived = {end_side: "", other: f"/DERIVEDFIELD {o}k {o}f 6 CHARACTER\n"
                           if partner == "derived" else ""}
                task = (f"/INFILE left.dat STREAM LF{options['left']}\n{derived['left']}"
                        f"/JOINKEYS lk\n/INFILE right.dat STREAM LF{options['right']}\n"
                        f"{derived['right']}/JOINKEYS rk\n/FIELDS " +
                        ", ".join(fields[s].format(s=s[0]) for s in ("left", "right")) +
                        f"\n/OUTFILE out.txt OVERWRITE STREAM LF{encoding}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                for sequence, where, weights in sequences:
                    locale.setlocale(locale.LC_COLLATE, where)

                    def value_of(k, weights=weights):
                        return weights(filled(k))
                    outer, _ = outer_join_by_value(records["left"], records["right"], value_of)
                    expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
                    key_of = {p: value_of(k) for keyed in records.values() for k, p in keyed}
                    for memory_name, memory in (("", ""),
                                                (", sorted through sortwork",
                                                 "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                        pairs_as_python(f"keys to the record's end {end_side}{encoding} filled to "
                                        f"a {partner} key by {sequence}{memory_name}", work,
                                        f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory +
                                        task, {"LC_ALL": where}, methods, expected,
                                        lambda g: key_of[g[:6]], codec,
                                        declined="HSJKTM" if partner == "fixed" else None)
        # Under /PADKEY 'x' a shorter value is filled with x's ("ab" pairs with "abxxxx"),
        # x's beyond the partner's length not counting, in one-byte records.
        pad_sides = keyed_sides(rng, ["ab", "abxxxx", "abxxxxxx", "ab  ", "a-bxxxx"], "abx- ",
                                9, (("left", 500), ("right", 400)))
        records = {"left": pad_sides["left"],
                   "right": [(k[:size].ljust(size, "x"), p) for k, p in pad_sides["right"]]}
        write(os.path.join(work, "left.dat"), [p + k for k, p in records["left"]])
        write(os.path.join(work, "right.dat"), [k + p for k, p in records["right"]])
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")

        def padded(k):
            while len(k) > size and k.endswith("x"):
                k = k[:-1]
            return locale.strxfrm(k.ljust(size, "x").replace("-", ""))
        outer, _ = outer_join_by_value(records["left"], records["right"], padded)
        expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
        key_of = {p: padded(k) for keyed in records.values() for k, p in keyed}
        pairs_as_python("keys to the record's end filled with x's to a fixed key under /PADKEY "
                        "'x'", work, "/COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-'\n/PADKEY 'x'\n"
                        "/INFILE left.dat STREAM LF\n/JOINKEYS lk\n/INFILE right.dat STREAM LF\n"
                        "/JOINKEYS rk\n/FIELDS lp 1 CHARACTER 6, lk 7 CHARACTER, "
                        "rk 1 CHARACTER 6, rp 7 CHARACTER 6\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n", {"LC_ALL": "en_US.utf8"}, methods,
                        expected, lambda g: key_of[g[:6]], declined="HSJKTM")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def keys_to_the_record_end_of_code_page_and_wide_records_pair_by_the_locale(work):
    """Keys over text running to the record's end (after a 6-character payload) on both sides of
    CP37USA and UTF-16LE records, collated by the locale as the characters they hold (en_US.utf8
    as it stands and through NULLCHAR '-'; folded in de_DE.iso88591): neither has a length to
    fill the other to, so they pair as two such keys of one-byte records do, at their own lengths
    ("ab" with "ab", not with "ab "; "-ab" with "ab" ignoring '-'). The pairs are python3's
    (codecs, locale.strxfrm of the changed text), in that order, by every method and with the
    sides sorted through sortwork (they stopped before the run as not built)."""
    rng = random.Random(6029)
    table = ["ab", "ab ", "-ab", "a-b", "AB", "a", "-", "", "\u00e9", "e"]
    sides = keyed_sides(rng, table, "aAbB- \u00e9", 6, (("left", 600), ("right", 400)))
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    try:
        for encoding, codec in (("CP37USA", "cp037"), ("UTF-16LE", "utf-16-le")):
            w = len(" ".encode(codec))
            for side, records in sides.items():
                with open(os.path.join(work, side + ".dat"), "wb") as f:
                    f.write("".join(p + k + "\n" for k, p in records).encode(codec))
            task = (f"/INFILE left.dat STREAM LF ENCODING {encoding}\n/JOINKEYS lk\n"
                    f"/INFILE right.dat STREAM LF ENCODING {encoding}\n/JOINKEYS rk\n"
                    f"/FIELDS lp 1 CHARACTER {6 * w}, lk {6 * w + 1} CHARACTER, "
                    f"rp 1 CHARACTER {6 * w}, rk {6 * w + 1} CHARACTER\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for sequence, where, change in (
                    ("LOCALE", "en_US.utf8", lambda k: k),
                    ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: k.replace("-", "")),
                    ("LOCALE FOLDED", "de_DE.iso88591", lambda k: k.upper())):
                locale.setlocale(locale.LC_COLLATE, where)

                def value_of(k, change=change):
                    return locale.strxfrm(change(k))
                outer, _ = outer_join_by_value(sides["left"], sides["right"], value_of)
                expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
                key_of = {p: value_of(k) for records in sides.values() for k, p in records}
                for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                        "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                    pairs_as_python(f"{encoding} keys to the record's end by {sequence}"
                                    f"{memory_name}", work,
                                    f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + memory + task,
                                    {"LC_ALL": where}, methods, expected,
                                    lambda g: key_of[g[:6]], codec, declined="HSJNSK")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def wide_keys_to_the_record_end_pair_with_delimited_and_derived_keys(work):
    """Keys over text running to the record's end (after a 6-character payload) of UTF-16 and
    UTF-32 records under ASCII FOLDED or EBCDIC named on that key, against a partner of the
    other side taking the sequence: a delimited field (to its end, of its first 3 characters,
    null when blank, read with ENCLOSEDBY), a derived field of 8 characters over a delimited
    field or over text to its record's end, text to the record's end of records read as delimited
    ones, or a derived field naming a field of 8 characters (of records read as delimited too); and
    such a derived field taking the sequence of a delimited key that names it. Both keys are weighed by the table a byte at a time, a shorter value against
    the weights of the encoding's blank ("ab" pairs with "AB " folded; under /PADKEY 'x' with the
    character each of whose bytes is an x): the pairs are python3's, in the keys' order, by every
    method (they stopped before the run as not built, or with an internal error)."""
    rng = random.Random(5383)
    table = ["ab", "AB  ", "a-", "a", "A", "b ", "-", "Ab9", "ab9 ", "", "  ", "abcd", "ABC"]
    sides = keyed_sides(rng, table, "aAbB9- ", 6, (("left", 400), ("right", 300)))
    longest = max(len(k) for records in sides.values() for k, _ in records)
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    # (case, the right key's /FIELDS items (None: a layout's), its /INFILE options, statements
    # after it, its record of a key and a payload, its value as compared (None: null), the key
    # fill, the warning with which the hash join leaves keys found in different ways to the merge
    # join)
    delimited = "FIELDSEPARATOR ','"
    derived = "/DERIVEDFIELD rk rf 8 CHARACTER\n"
    cases = [
        ("a delimited key", "rk 1:, rp 2:", delimited, "", lambda k, p: f"{k},{p}",
         lambda k: k, " ", "HSJKTM"),
        ("a delimited key under /PADKEY 'x'", "rk 1:, rp 2:", delimited, "",
         lambda k, p: f"{k},{p}", lambda k: k, "x", "HSJKTM"),
        ("a delimited key of 3 characters", "rk 1:1 - 1:3, rp 2:", delimited, "",
         lambda k, p: f"{k},{p}", lambda k: k[:3], " ", "HSJKTM"),
        ("a delimited key null when blank", None, delimited,
         "/DELIMITEDRECORDLAYOUT rr { rk CHARACTER NULLIFEMPTY, rp }\n",
         lambda k, p: f"{k},{p}", lambda k: None if k.strip() == "" else k, " ", "HSJKTM"),
        ("an enclosed delimited key", "rk 1:, rp 2:", delimited + " ENCLOSEDBY '\"'", "",
         lambda k, p: f'"{k}",{p}', lambda k: k, " ", "HSJKTM"),
        ("a derived field over a delimited one", "rf 1:, rp 2:", delimited, derived,
         lambda k, p: f"{k},{p}", lambda k: k, " ", None),
        ("a derived field over text to the record's end", "rp 1 CHARACTER {p}, rf {k} CHARACTER",
         "", derived, lambda k, p: p + k, lambda k: k, " ", None),
        ("text to the record's end of records read as delimited",
         "rp 1 CHARACTER {p}, rk {k} CHARACTER", delimited, "", lambda k, p: p + k,
         lambda k: k, " ", None),
        ("a derived field naming a field of 8 characters",
         "rp 1 CHARACTER {p}, rf {k} CHARACTER {e}", "", "/DERIVEDFIELD rk rf\n",
         lambda k, p: p + k, lambda k: k, " ", None),
        ("a derived field naming a field of 8 characters of records read as delimited",
         "rp 1 CHARACTER {p}, rf {k} CHARACTER {e}", delimited, "/DERIVEDFIELD rk rf\n",
         lambda k, p: p + k, lambda k: k, " ", None),
        ("a delimited key naming the sequence, the left a derived field naming a field of 8 "
         "characters", "rk 1: sa, rp 2:", delimited, "", lambda k, p: f"{k},{p}", lambda k: k,
         " ", "HSJKTM", "/DERIVEDFIELD lk lf\n", "lf {k} CHARACTER {e}"),
    ]
    for encoding, codec in WIDE_ENCODINGS:
        width = len(" ".encode(codec))
        with open(os.path.join(work, "left.dat"), "wb") as f:
            f.write("".join(p + k + "\n" for k, p in sides["left"]).encode(codec))
        for name, fields, options, after, record, compared, fill, declined, *left in cases:
            left_after, left_key = left or ("", "lk {k} CHARACTER sa")
            with open(os.path.join(work, "right.dat"), "wb") as f:
                f.write("".join(record(k, p) + "\n" for k, p in sides["right"]).encode(codec))
            at = {"p": 6 * width, "k": 6 * width + 1, "e": 8 * width}
            right_fields = ", " + fields.format(**at) if fields else ""
            for sequence, weights in (("ASCII FOLDED", bytes.upper),
                                      ("EBCDIC", lambda b: b.decode(codec).encode("cp037"))):
                if fill != " " and sequence != "ASCII FOLDED":
                    continue

                def value_of(k, right, compared=compared, weights=weights, fill=fill):
                    if right:
                        k = compared(k)
                        if k is None:
                            return None
                    if fill == " ":
                        return weights(k.ljust(longest).encode(codec))
                    return weights(k.encode(codec).ljust(longest * width, fill.encode()))
                values = {(side, p): value_of(k, side == "right")
                          for side, records in sides.items() for k, p in records}
                groups = {}
                for (side, p), v in values.items():
                    if v is not None:
                        groups.setdefault(v, ([], []))[side == "right"].append(p)
                expected = [lp + rp for lefts, rights in groups.values()
                            for lp in lefts for rp in rights]
                padkey = f"/PADKEY '{fill}'\n" if fill != " " else ""
                task = (f"/COLLATINGSEQUENCE sa {sequence}\n{padkey}"
                        f"/INFILE left.dat STREAM LF ENCODING {encoding}\n{left_after}"
                        "/JOINKEYS lk\n"
                        f"/INFILE right.dat STREAM LF {options} ENCODING {encoding}\n{after}"
                        "/JOINKEYS rk\n"
                        f"/FIELDS lp 1 CHARACTER {6 * width}, {left_key.format(**at)}"
                        f"{right_fields}\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                pairs_as_python(f"wide keys to the record's end against {name}, {sequence}, "
                                f"{encoding}", work, task, {}, methods, expected,
                                lambda g: values[("left", g[:6])], codec, declined)


def converted_fields_pair_with_wide_keys_by_their_table(work):
    """A key at a fixed place of UTF-16LE records under ASCII FOLDED or EBCDIC against a field of
    the other side's UTF-16LE records that names an encoding of its own (UTF-16BE, UTF-32LE,
    UTF-8, CP37USA), read converted into UTF-16LE: both are weighed by the table a byte at a time, a
    shorter converted value against the weights of the UTF-16LE blank ("ab" pairs with "AB  "
    folded, "\u00e9a" of UTF-8 with the same text of UTF-16LE). The pairs are python3's, in the
    keys' order, by every method, and with sides too long for a small /MEMORY sorted through
    sortwork; the hash join leaves keys found in different ways to the merge join (HSJKTM). They
    stopped before the run as not built. (The EBCDIC rows keep to ASCII characters, whose order
    python3's cp037 gives.)"""
    rng = random.Random(5399)
    table = ["ab", "AB", "a-", "a", "A", "b ", "-", "Ab9", "", "\u00e9", "\u00e9a", "ab9"]
    small = keyed_sides(rng, table, "aAbB9- \u00e9", 4, (("left", 1500), ("right", 900)))
    # Longer keys of many records, each side beyond a megabyte.
    many = {side: [("".join(rng.choice("aAbB9- \u00e9") for _ in range(rng.randrange(4, 7))),
                    "%s%05d" % (side[0].upper(), i)) for i in range(count)]
            for side, count in (("left", 60000), ("right", 40000))}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"})
    folded = bytes.upper
    ebcdic = lambda b: b.decode("utf-16-le").encode("cp037")  # noqa: E731
    # (the right field's encoding, python3's codec, its bytes, the sides, the left key's
    # characters, the sequence, python3's weights, the characters the records keep to, statements
    # before the sides: /MEMORY, /PADKEY)
    rows = [(encoding, codec, size, small, 4, sequence, weights, letters, "")
            for encoding, codec, size in (("UTF-16BE", "utf-16-be", 6),
                                          ("UTF-32LE", "utf-32-le", 16), ("UTF-8", "utf-8", 6),
                                          ("CP37USA", "cp037", 4))
            for sequence, weights, letters in (("ASCII FOLDED", folded, None),
                                               ("EBCDIC", ebcdic, "aAbB9- "))]
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    rows += [("UTF-8", "utf-8", 12, many, 6, "ASCII FOLDED", folded, None, sortwork),
             ("UTF-16BE", "utf-16-be", 12, many, 6, "EBCDIC", ebcdic, "aAbB9- ", sortwork)]
    # Under /PADKEY 'x' a shorter value is filled with that byte in each byte of a character: a
    # UTF-8 field of 6 bytes read as 5 characters ("\u00e9a" and blanks) no longer pairs with 4
    # characters of the left and 5 blanks, one read as 4 ("\u00e9\u00e9" and blanks) still does.
    padkey = "/PADKEY 'x'\n"
    rows += [("UTF-8", "utf-8", 6, small, 4, "ASCII FOLDED", folded, None, padkey),
             ("UTF-8", "utf-8", 6, small, 6, "ASCII FOLDED", folded, None, padkey)]
    for encoding, codec, size, sides, length, sequence, weights, letters, before in rows:
        chosen = {side: [(k, p) for k, p in records
                         if letters is None or all(c in letters for c in k)]
                  for side, records in sides.items()}
        chosen["right"] = [(k, p) for k, p in chosen["right"] if len(k.encode(codec)) <= size]
        # The left key: length characters of UTF-16LE after a 6-character payload; the right
        # field filled with its own blanks to its length.
        with open(os.path.join(work, "left.dat"), "wb") as f:
            f.write("".join(p + k.ljust(length) + "\n"
                            for k, p in chosen["left"]).encode("utf-16-le"))
        blank = " ".encode(codec)
        with open(os.path.join(work, "right.dat"), "wb") as f:
            f.write(b"".join(p.encode("utf-16-le") + k.encode(codec) +
                             blank * ((size - len(k.encode(codec))) // len(blank)) +
                             "\n".encode("utf-16-le") for k, p in chosen["right"]))

        # Each value as UTF-16LE text, the right one read from its field with its blanks,
        # filled with the key fill to a length no value reaches and weighed.
        fill = b"x" if "PADKEY" in before else " ".encode("utf-16-le")

        def value_of(k, right, weights=weights, length=length, codec=codec, size=size,
                     blank=blank, fill=fill):
            if right:
                held = k.encode(codec) + blank * ((size - len(k.encode(codec))) // len(blank))
                text = held.decode(codec).encode("utf-16-le")
            else:
                text = k.ljust(length).encode("utf-16-le")
            return weights(text + fill * ((64 - len(text)) // len(fill)))
        groups = {}
        for side, records in chosen.items():
            for k, p in records:
                groups.setdefault(value_of(k, side == "right"), ([], []))[side == "right"].append(p)
        expected = [lp + rp for lefts, rights in groups.values() for lp in lefts for rp in rights]
        key_of = {p: value_of(k, False) for k, p in chosen["left"]}
        task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n{before}"
                "/INFILE left.dat STREAM LF ENCODING UTF-16LE\n/JOINKEYS lk\n"
                "/INFILE right.dat STREAM LF ENCODING UTF-16LE\n"
                f"/RECORDLAYOUT rr {{ rp CHARACTER 12, rk CHARACTER {size} "
                f"ENCODING {encoding} }}\n/JOINKEYS rk\n"
                f"/FIELDS lp 1 CHARACTER 12, lk 13 CHARACTER {2 * length}\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING UTF-16LE\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        pairs_as_python(f"a {encoding} field against UTF-16LE keys, {sequence}"
                        f"{', through sortwork' if 'MEMORY' in before else ''}"
                        f"{', /PADKEY' if 'PADKEY' in before else ''}, a left key of {length}",
                        work, task, {}, methods,
                        expected, lambda g, key_of=key_of: key_of[g[:6]], "utf-16-le",
                        declined="HSJKTM")


def keys_to_the_record_end_pair_by_the_locale_with_delimited_keys(work):
    """Keys over text running to the record's end (after a 4-character payload) weighed as a
    whole, against a delimited key of the other side (to its field's end, of its first 3
    characters, or null when blank): under /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8) of
    one-byte, CP37USA, UTF-16 and UTF-32 records, through LOCALE NULLCHAR '-' of CP37USA (its '-'
    the character, not the byte 0x2d), UTF-16 and UTF-32 ones, and through ASCII NULLCHAR '-' FOLDED and MULTINATIONAL of one-byte ones. Both compare at
    their values' own lengths, as both sides' sorts collate them ("ab" pairs with "ab", not with
    "ab " nor by the locale "AB"; "a-b" with "ab" where '-' is ignored): the pairs are python3's,
    in the sequence's order, by the merge join, which the hash join leaves such keys to (they
    stopped before the run as not built)."""
    rng = random.Random(5387)
    in_locale = {"LC_ALL": "en_US.utf8"}
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    table = ["ab", "ab ", "AB", "a b", "a", "A", "b", "", " ", "  ", "[a", "]a", "|a", "a-b", "abc",
             "ab-", "-"]
    sides = {side: [(k, "%s%03d" % (side[0].upper(), i)) for i, k in enumerate(
        table + ["".join(rng.choice("aAbB -[") for _ in range(rng.randrange(0, 5)))
                 for _ in range(count)])]
        for side, count in (("left", 300), ("right", 200))}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"},
               {"TLV_SMALL_JOIN_SIDE": "2"})
    # (case, the left key's /FIELDS items (None: a layout's), statements after its /INFILE, its
    # value as compared (None: null))
    cases = [("to its field's end", "lk 1:, lp 2:", "", lambda k: k),
             ("of 3 characters", "lk 1:1 - 1:3, lp 2:", "", lambda k: k[:3]),
             ("null when blank", None,
              "/DELIMITEDRECORDLAYOUT ll { lk CHARACTER NULLIFEMPTY, lp }\n",
              lambda k: None if k.strip() == "" else k)]
    one_byte, wide = (("", "latin-1"),), WIDE_ENCODINGS
    # (sequence, the encodings, python3's weights of a text)
    sequences = [("LOCALE", one_byte + (("CP37USA", "cp037"),) + wide, locale.strxfrm),
                 ("LOCALE NULLCHAR '-'", (("CP37USA", "cp037"),) + wide,
                  lambda k: locale.strxfrm(k.replace("-", ""))),
                 ("ASCII NULLCHAR '-' FOLDED", one_byte, lambda k: k.upper().replace("-", "")),
                 ("MULTINATIONAL", one_byte, multinational_weights)]
    for sequence, encodings, weights in sequences:
        for encoding, codec in encodings:
            width = len(" ".encode(codec))
            coded = f" ENCODING {encoding}" if encoding else ""
            with open(os.path.join(work, "left.dat"), "wb") as f:
                f.write("".join(f"{k},{p}\n" for k, p in sides["left"]).encode(codec))
            with open(os.path.join(work, "right.dat"), "wb") as f:
                f.write("".join(p + k + "\n" for k, p in sides["right"]).encode(codec))
            for name, fields, after, compared in cases:
                values = {("left", p): compared(k) for k, p in sides["left"]}
                values.update({("right", p): k for k, p in sides["right"]})
                groups = {}
                for (side, p), v in values.items():
                    if v is not None:
                        groups.setdefault(weights(v), ([], []))[side == "right"].append(p)
                expected = [lp + rp for lefts, rights in groups.values()
                            for lp in lefts for rp in rights]
                left_fields = fields + ", " if fields else ""
                task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                        f"/INFILE left.dat STREAM LF FIELDSEPARATOR ','{coded}\n{after}"
                        f"/JOINKEYS lk\n/INFILE right.dat STREAM LF{coded}\n/JOINKEYS rk\n"
                        f"/FIELDS {left_fields}rp 1 CHARACTER {4 * width}, "
                        f"rk {4 * width + 1} CHARACTER\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF{coded}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                pairs_as_python(f"keys to the record's end by {sequence} against a delimited key "
                                f"{name}, {encoding or 'one-byte'}", work, task, in_locale,
                                methods, expected,
                                lambda g: weights(values[("left", g[:4])]), codec, "HSJNSK")
    locale.setlocale(locale.LC_COLLATE, "C")


def delimited_keys_of_ebcdic_records_pair_through_the_locales_changes(work):
    """Delimited keys on both sides of records in code page 037 (STREAM LF ENCODING CP37USA)
    under /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8) as it stands and through NULLCHAR '-':
    each is collated as the code page's characters through the changes, as both sides' sorts
    weigh it ("ab" pairs with "ab" and, ignoring '-', "a-b" with "ab" and "" with "-"; "ab" not with
    "AB" nor "ab "). The pairs are python3's (cp037 decoded, '-' left out, strxfrm), in that order, by
    every method (through the changes pairs were lost, the raw bytes weighed by the locale)."""
    rng = random.Random(5421)
    in_locale = {"LC_ALL": "en_US.utf8"}
    table = ["ab", "ab ", "AB", "a-b", "-ab", "ab-", "a", "-", "", "b", "aB"]
    sides = {side: [(k, "%s%03d" % (side[0].upper(), i)) for i, k in enumerate(
        table + ["".join(rng.choice("aAbB-") for _ in range(rng.randrange(1, 5)))
                 for _ in range(count)])]
        for side, count in (("left", 200), ("right", 150))}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"})
    for side, records in sides.items():
        with open(os.path.join(work, f"{side}.dat"), "wb") as f:
            f.write("".join(f"{k},{p}\n" for k, p in records).encode("cp037"))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for sequence, ignored in (("LOCALE", ""), ("LOCALE NULLCHAR '-'", "-")):
            def weights(k, ignored=ignored):
                return locale.strxfrm(k.replace(ignored, "") if ignored else k)
            groups = {}
            for side, records in sides.items():
                for k, p in records:
                    groups.setdefault(weights(k), ([], []))[side == "right"].append(p)
            expected = [lp + rp for lefts, rights in groups.values()
                        for lp in lefts for rp in rights]
            key_of = {p: weights(k) for records in sides.values() for k, p in records}
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    "/INFILE left.dat STREAM LF FIELDSEPARATOR ',' ENCODING CP37USA\n"
                    "/JOINKEYS lk\n"
                    "/INFILE right.dat STREAM LF FIELDSEPARATOR ',' ENCODING CP37USA\n"
                    "/JOINKEYS rk\n/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING CP37USA\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            pairs_as_python(f"delimited CP37USA keys by {sequence}", work, task, in_locale,
                            methods, expected, lambda g: key_of[g[:4]], "cp037", "HSJNSK")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def derived_fields_naming_wide_fixed_fields_pair_by_the_locale(work):
    """A derived field naming a field of 5 characters at a fixed place of UTF-16 and UTF-32
    records (after a 4-character payload; a shorter record holds the rest as blanks) under
    /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8), as it stands or through LOCALE NULLCHAR '-',
    joined to a delimited key to its field's end, of its first 3 characters, or of 3 characters
    of a side read with ENCLOSEDBY: it is weighed by the locale as the characters it holds, as the
    field itself is, the delimited value filled with blanks to its length (blanks beyond it left
    out): "ab" pairs with "ab   ", "a-b" with "ab" where '-' is ignored. The pairs are python3's,
    in the locale's order, by every method (by the locale as it stands it paired nothing, its bytes
    weighed as one-byte text; of an enclosed side or through the changes it stopped as not
    built)."""
    rng = random.Random(5393)
    in_locale = {"LC_ALL": "en_US.utf8"}
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    table = ["ab", "ab ", "AB", "a b", "a", "", " ", "abcde", "abcde ", "abcdef", "a-b", "ab-"]
    sides = {side: [(k, "%s%03d" % (side[0].upper(), i)) for i, k in enumerate(
        table + ["".join(rng.choice("aAbB -") for _ in range(rng.randrange(0, 7)))
                 for _ in range(count)])]
        for side, count in (("left", 300), ("right", 200))}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})

    def to_end(k):
        return k.rstrip(" ").ljust(5) if len(k) > 5 else k.ljust(5)
    # (case, the left key's field, its /INFILE options, its value as compared)
    cases = [("to its field's end", "1:", "", to_end),
             ("of 3 characters", "1:1 - 1:3", "", lambda k: k[:3].ljust(5)),
             ("of 3 characters read with ENCLOSEDBY", "1:1 - 1:3", " ENCLOSEDBY '\"'",
              lambda k: k[:3].ljust(5))]
    for sequence, ignored in (("LOCALE", ""), ("LOCALE NULLCHAR '-'", "-")):
        def weights(v, ignored=ignored):
            return locale.strxfrm(v.replace(ignored, "") if ignored else v)
        for encoding, codec in WIDE_ENCODINGS:
            width = len(" ".encode(codec))
            with open(os.path.join(work, "right.dat"), "wb") as f:
                f.write("".join(p + k + "\n" for k, p in sides["right"]).encode(codec))
            for name, field, options, compared in cases:
                with open(os.path.join(work, "left.dat"), "wb") as f:
                    f.write("".join((f'"{k}"' if options and i % 2 else k) + f",{p}\n"
                                    for i, (k, p) in enumerate(sides["left"])).encode(codec))
                values = {("left", p): weights(compared(k)) for k, p in sides["left"]}
                values.update({("right", p): weights(k[:5].ljust(5)) for k, p in sides["right"]})
                groups = {}
                for (side, p), v in values.items():
                    groups.setdefault(v, ([], []))[side == "right"].append(p)
                expected = [lp + rp for lefts, rights in groups.values()
                            for lp in lefts for rp in rights]
                task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                        f"/INFILE left.dat STREAM LF FIELDSEPARATOR ','{options} ENCODING "
                        f"{encoding}\n/JOINKEYS lk\n/INFILE right.dat STREAM LF ENCODING "
                        f"{encoding}\n/DERIVEDFIELD rk rf\n/JOINKEYS rk\n"
                        f"/FIELDS lk {field}, lp 2:, rp 1 CHARACTER {4 * width}, "
                        f"rf {4 * width + 1} CHARACTER {5 * width}\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                pairs_as_python(f"a derived field naming a fixed field by {sequence} against a "
                                f"delimited key {name}, {encoding}", work, task, in_locale,
                                methods, expected, lambda g: values[("left", g[:4])], codec,
                                "HSJKTM")
    locale.setlocale(locale.LC_COLLATE, "C")


def two_converted_keys_pair_by_both(work):
    """Two keys in EBCDIC code page 037 joined to two ISO-8859-1 keys: both converted texts are
    read in the partner's encoding for the side's sort, each by its own key (they take no room
    among the sort's key items and share an offset), with the partner's sequence on both keys,
    on one of them or on none (ASCII FOLDED, the en_US.utf8 locale). Sides the run sorts and
    sides given in order pair as python3 pairs the decoded keys, in their order."""
    rng = random.Random(97)
    letters = "aAbB9-"
    plain = lambda k: k.encode()
    folded = lambda k: k.upper().encode()
    cases = (
        # (name, sequence, the first key's own sequence and weights, the second key's)
        ("folded both", "ASCII FOLDED", (" f", folded), (" f", folded)),
        ("folded first", "ASCII FOLDED", (" f", folded), ("", plain)),
        ("folded second", "ASCII FOLDED", ("", plain), (" f", folded)),
        ("none", "ASCII FOLDED", ("", plain), ("", plain)),
        ("locale both", "LOCALE", (" f", locale.strxfrm), (" f", locale.strxfrm)),
        ("locale first", "LOCALE", (" f", locale.strxfrm), ("", plain)),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, sequence, (own1, weights1), (own2, weights2) in cases:
            def key():
                return "".join(rng.choice(letters) for _ in range(2))
            left = [((key(), key()), "L%05d" % i) for i in range(1000)]
            right = [((key(), key()), "R%05d" % i) for i in range(700)]

            def value_of(k, weights1=weights1, weights2=weights2):
                return (weights1(k[0]), weights2(k[1]))
            expected, _ = outer_join_by_value(left, right, value_of)
            key_of = {p: value_of(k) for k, p in left + right}
            for given_sorted in (True, False):
                for side, records, codec in (("left", left, "cp037"), ("right", right, "latin-1")):
                    ordered = sorted(records, key=lambda r: value_of(r[0])) if given_sorted \
                        else records
                    with open(os.path.join(work, side + ".dat"), "wb") as f:
                        f.write(b"".join((k[0] + k[1]).encode(codec) + p.encode() + b"\n"
                                         for k, p in ordered))
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                task = (f"/COLLATINGSEQUENCE f {sequence}\n/INFILE left.dat STREAM LF\n"
                        "/RECORDLAYOUT lr { lk CHARACTER 2 ENCODING CP37USA, "
                        "ls CHARACTER 2 ENCODING CP37USA, lp CHARACTER 6 }\n"
                        f"{joinkeys}lk, ls\n/INFILE right.dat STREAM LF\n"
                        f"/RECORDLAYOUT rr {{ rk CHARACTER 2{own1}, rs CHARACTER 2{own2}, "
                        "rp CHARACTER 6 }\n"
                        f"{joinkeys}rk, rs\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                pairs_as_python(f"two converted keys: {name}, {order}", work, task,
                                {"LC_ALL": "en_US.utf8"}, methods_for(True), expected,
                                lambda g: key_of[g[:6]] if g[0] == "L" else key_of[g[6:]])
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def delimited_keys_weighed_as_a_whole_pair_by_them(work):
    """Keys over a delimited field within one field at given offsets (a length of its own),
    compared by the locale (en_US.utf8; folded in de_DE.iso88591) or by a folded sequence that
    ignores '-': each value, cut to its field's length and filled with blanks to the longer
    key's, is weighed as a whole as python3 weighs it (locale.strxfrm); keys on both sides, a
    shorter key on one, a key without a sequence that takes its partner's, and a delimited key
    against one at a fixed place. Sides given in that order or sorted by the run pair the same,
    the merge join in the weights' order. A shorter such key under a sequence that ignores '-'
    is sorted filled to its partner's length too, where values may weigh in another order than
    alone ("a-" before "a\t" alone, after it filled to three bytes)."""
    rng = random.Random(61)
    letters = "aAbB9-"
    by_locale = ("LOCALE", lambda k: locale.strxfrm(k), "en_US.utf8")
    folded_locale = ("LOCALE FOLDED", lambda k: locale.strxfrm(k.upper()), "de_DE.iso88591")
    ignored = ("ASCII NULLCHAR '-' FOLDED",
               lambda k: k.replace("-", "").upper().encode().ljust(len(k), b"\0"), "en_US.utf8")
    delimited = "{k} 1:1 - 1:{n} CHARACTER{f}, {p} 2: - 2: CHARACTER"
    fixed = "{k} 1 CHARACTER {n}{f}, {p} 9 CHARACTER 6"
    cases = (
        # (name, sequence, left form, left length, left's own sequence, right form, ...)
        ("locale both", by_locale, delimited, 6, True, delimited, 6, True),
        ("locale left only", by_locale, delimited, 6, True, delimited, 6, False),
        ("folded locale, shorter right", folded_locale, delimited, 6, True, delimited, 4, True),
        ("'-' ignored both", ignored, delimited, 6, True, delimited, 6, True),
        ("'-' ignored, shorter left takes it", ignored, delimited, 4, False, delimited, 6, True),
        ("locale against a longer fixed key", by_locale, delimited, 6, True, fixed, 8, True),
    )
    try:
        for name, (sequence, weights, where), lform, lsize, lown, rform, rsize, rown in cases:
            locale.setlocale(locale.LC_COLLATE, where)

            def key():
                return "".join(rng.choice(letters) for _ in range(rng.randrange(1, 9)))
            sizes = {"left": lsize, "right": rsize}
            forms = {"left": lform, "right": rform}
            sides = {"left": [(key(), "L%05d" % i) for i in range(1500)],
                     "right": [(key(), "R%05d" % i) for i in range(900)]}
            for side in sides:
                sides[side] = [(k[:sizes[side]] if forms[side] == fixed else k, p)
                               for k, p in sides[side]]
            longest = max(lsize, rsize)

            def compared(side, k, weights=weights):
                # The field takes the first bytes of the delimited value.
                return weights(k[:sizes[side]].ljust(longest))
            groups_left = [(compared("left", k), p) for k, p in sides["left"]]
            groups_right = [(compared("right", k), p) for k, p in sides["right"]]
            expected, _ = outer_join_by_value(groups_left, groups_right, lambda v: v)
            # The delimited payload of a missing side is written empty.
            if lform != fixed:
                expected = [line.lstrip(" ") for line in expected]
            if rform != fixed:
                expected = [line.rstrip(" ") for line in expected]
            key_of = {p: v for v, p in groups_left + groups_right}
            for given_sorted in (True, False):
                for side, records in sides.items():
                    ordered = sorted(records, key=lambda r: compared(side, r[0])) \
                        if given_sorted else records
                    if forms[side] == fixed:
                        lines = ["%-8s%s" % r for r in ordered]
                    else:
                        lines = ["%s,%s" % r for r in ordered]
                    write(os.path.join(work, side + ".txt"), lines)
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                fields = ", ".join(
                    forms[s].format(k=s[0] + "k", p=s[0] + "p", n=sizes[s],
                                    f=" f" if own else "")
                    for s, own in (("left", lown), ("right", rown)))
                separator = {s: "" if forms[s] == fixed else " FIELDSEPARATOR ','"
                             for s in sides}
                task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                        f"/INFILE left.txt STREAM LF{separator['left']}\n{joinkeys}lk\n"
                        f"/INFILE right.txt STREAM LF{separator['right']}\n{joinkeys}rk\n"
                        f"/FIELDS {fields}\n/JOIN UNPAIRED\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                # Keys found in different ways decline the hash join: the merge join only.
                methods = methods_for(given_sorted) if lform == rform else \
                    ({}, {"TLV_HIGH_SPEED_JOIN": "7"})
                pairs_as_python(f"delimited keys weighed whole: {name}, {order}", work, task,
                                {"LC_ALL": where}, methods, expected, lambda g: key_of[g[:6]])
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def filled_key_methods(given_sorted):
    """The run methods of the filled-key cases with the warning each gives: the merge join and
    the sides one after the other, and for inputs to sort the hash joins and /NOTSORTEDOUTPUT,
    which decline such keys with HSJKTM."""
    methods = [({}, ""), ({"TLV_HIGH_SPEED_JOIN": "7"}, "")]
    if not given_sorted:
        methods += [({"TLV_SMALL_JOIN_SIDE": "1"}, "(HSJKTM)"),
                    ({"TLV_SMALL_JOIN_SIDE": "2"}, "(HSJKTM)"),
                    ({"NOTSORTED": "1"}, "(HSJKTM)")]
    return methods


def check_filled_pairs(work, case, task, method, where, expected, weighed, warned=None,
                       ordered=True, codec="utf-8"):
    """Runs task by method (a {"NOTSORTED": ...} method adds /NOTSORTEDOUTPUT) under LC_ALL=where
    and checks it: status 0; where warned is not None, that warning (or no hash-join warning when
    it is empty); the records (read in codec) as python3's pairs (expected, as a multiset); with
    ordered, in the order of their keys' weights (weighed: the first 6 bytes' weight)."""
    unsorted = "NOTSORTED" in method
    status, err = run(work, task + ("/NOTSORTEDOUTPUT\n" if unsorted else ""),
                      {"LC_ALL": where} if unsorted else dict(method, LC_ALL=where))
    if status != 0 or (warned is not None and ((warned and warned not in err) or
                                               (not warned and "(HSJ" in err))):
        fail(case, f"status {status}: {err}")
        return
    got = read(os.path.join(work, "out.txt")).decode(codec).splitlines()
    if sorted(got) != sorted(expected):
        fail(case, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
    elif ordered and [weighed[g.strip()[:6]] for g in got] != \
            sorted(weighed[g.strip()[:6]] for g in got):
        fail(case, "not in the keys' order")


def filled_pairs(groups, delimited_side):
    """The records of a join of a delimited key and a key at a fixed place of 6 bytes, both
    sides' unpaired kept, from groups ({group: [weights, left payloads, right payloads]}) in the
    weights' order: a missing delimited side's payload written empty, a fixed one's blank."""
    blank = {"left": "", "right": " " * 6} if delimited_side == "left" else \
        {"left": " " * 6, "right": ""}
    expected = []
    for _, lefts, rights in sorted(groups.values(), key=lambda g: g[0]):
        expected += [lp + rp for lp in lefts or [blank["left"]]
                     for rp in rights or [blank["right"]]]
    return expected


def filled_against_fixed(work, name, sides, delimited_side, weighed, sequence, own, where,
                         codec="utf-8", derived=False, apart=False):
    """Joins sides ({"left": [(key, payload)], "right": ...}), a delimited key without a length
    of its own on delimited_side (with derived, a derived field that names that delimited field;
    with apart, its records dealt over two inputs separated by ',' and by ';', each finding the
    field by its own delimiters, or with apart "headers" over two inputs whose headers name the
    fields in other orders) and a key at a fixed place of 6 bytes on the other, both collated by the sequence the
    statement sequence names (own: the fields' " f", or "" for the task's DEFAULT), under
    LC_ALL=where, records written and read in codec; sides given in the keys' order or sorted by
    the run, each by every method of filled_key_methods. The records are python3's pairs of the
    keys' weights (weighed: a payload's key's weights), in their order."""
    fixed_side = "right" if delimited_side == "left" else "left"
    groups = {}
    for number, side in enumerate(("left", "right")):
        for _, p in sides[side]:
            groups.setdefault(weighed[p], [weighed[p], [], []])[1 + number].append(p)
    expected = filled_pairs(groups, delimited_side)
    for given_sorted in (True, False):
        for side, records in sides.items():
            ordered = sorted(records, key=lambda r: weighed[r[1]]) if given_sorted else records
            form = "%s,%s" if side == delimited_side else "%-6s%s"
            head = ""
            if apart == "headers" and side == delimited_side:
                named = f"{side[0]}{'f' if derived else 'k'}"
                with open(os.path.join(work, side + "2.txt"), "wb") as f:
                    f.write("".join([f"{side[0]}p,{named}\n"] + ["%s,%s\n" % (p, k)
                                    for k, p in ordered[1::2]]).encode(codec))
                ordered = ordered[::2]
                head = f"{named},{side[0]}p\n"
            elif apart and side == delimited_side:
                with open(os.path.join(work, side + "2.txt"), "wb") as f:
                    f.write("".join("%s;%s\n" % r for r in ordered[1::2]).encode(codec))
                ordered = ordered[::2]
            with open(os.path.join(work, side + ".txt"), "wb") as f:
                f.write((head + "".join(form % r + "\n" for r in ordered)).encode(codec))
        joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
        named = "{s}f" if derived else "{s}k"
        forms = {delimited_side: named + " 1: - 1: CHARACTER{f}, {s}p 2: - 2: CHARACTER",
                 fixed_side: "{s}k 1 CHARACTER 6{f}, {s}p 7 CHARACTER 6"}
        separator = {delimited_side: " FIELDSEPARATOR ','", fixed_side: ""}
        second = {delimited_side: f"/INFILE {delimited_side}2.txt STREAM LF FIELDSEPARATOR ';'\n"
                  if apart else "", fixed_side: ""}
        if apart == "headers":
            # The delimited side's fields are its headers' names.
            del forms[delimited_side]
            separator[delimited_side] += " HEADER h1 LAYOUT n1"
            second[delimited_side] = (f"/INFILE {delimited_side}2.txt STREAM LF FIELDSEPARATOR "
                                      "',' HEADER h2 LAYOUT n2\n")
            sequence += ("/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
                         "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT n2\n")
        fields = ", ".join(forms[s].format(s=s[0], f=own) for s in ("left", "right")
                           if s in forms)
        alias = f"/DERIVEDFIELD {delimited_side[0]}k {delimited_side[0]}f\n" if derived else ""
        task = (sequence + f"/INFILE left.txt STREAM LF{separator['left']}\n{second['left']}"
                f"{joinkeys}lk\n/INFILE right.txt STREAM LF{separator['right']}\n"
                f"{second['right']}{joinkeys}rk\n"
                f"/FIELDS {fields}\n{alias}/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        order = "sorted" if given_sorted else "to sort"
        for method, warned in filled_key_methods(given_sorted):
            check_filled_pairs(work, f"{name}, {order} {method}", task, method, where, expected,
                               weighed, warned, codec=codec)


def delimited_keys_without_a_length_pair_filled_with_keys_at_a_fixed_place(work):
    """A key over a delimited field without a length of its own (to the field's end) joined to a
    key at a fixed place, both compared by the locale (en_US.utf8; folded in de_DE.iso88591;
    ignoring '-', by the keys' own sequence or the task's DEFAULT), the delimited key on either
    side: a value shorter than the fixed key is filled with blanks to its length and blanks
    beyond that length do not count ("ab" and "ab   " pair with "ab    "), longer values pair
    with none unless dropping their ignored '-' leaves a value of the fixed key's weights
    ("ab-cdef" with "abcdef"). python3 weighs the filled values (locale.strxfrm: the join
    compares the locale's weights, whose order strcoll's differs from for some texts, "99A-  "
    and "9-9A  "); sides given in that order or sorted by the run pair as python3 pairs them,
    with duplicates and unpaired records on both sides, in that order. The hash join, asked for
    (either side small, /NOTSORTEDOUTPUT), declines keys found in different ways (HSJKTM) and the
    merge join writes the same records. A derived field that only names the delimited field
    (/DERIVEDFIELD lk lf) pairs as that field does, on a side of one input, of two inputs
    whose delimiters differ or of two whose headers place the field apart (each stopped before
    the run)."""
    rng = random.Random(71)
    letters = "aAbB9- "
    by_locale = ("LOCALE", lambda k: locale.strxfrm(k), "en_US.utf8")
    folded_locale = ("LOCALE FOLDED", lambda k: locale.strxfrm(k.upper()), "de_DE.iso88591")
    # '-' ignored: dropped from the filled value before the locale weighs the rest.
    ignoring = ("LOCALE NULLCHAR '-'", lambda k: locale.strxfrm(k.replace("-", "")), "en_US.utf8")
    # A sequence's transform, not the locale: the filled value's bytes in ASCII order, '-'
    # dropped (a value whose weights end first orders first), folded to capitals.
    transform = ("ASCII NULLCHAR '-'", lambda k: k.replace("-", "").encode(), "C")
    folded_transform = ("ASCII NULLCHAR '-' FOLDED",
                        lambda k: k.replace("-", "").upper().encode(), "C")
    size = 6
    cases = (
        # (name, sequence, the delimited key's side, the sequence's name: the keys' own, or the
        # task's DEFAULT)
        ("locale, delimited left", by_locale, "left", "f"),
        ("locale, delimited right", by_locale, "right", "f"),
        ("folded locale, delimited left", folded_locale, "left", "f"),
        ("folded locale, delimited right", folded_locale, "right", "f"),
        ("locale ignoring '-', delimited left", ignoring, "left", "f"),
        ("the task's locale ignoring '-', delimited right", ignoring, "right", "DEFAULT"),
        ("transform ignoring '-', delimited left", transform, "left", "f"),
        ("transform ignoring '-', delimited right", transform, "right", "f"),
        ("folded transform ignoring '-', delimited left", folded_transform, "left", "f"),
        ("the task's folded transform ignoring '-', delimited right", folded_transform, "right",
         "DEFAULT"),
        # A derived field that names the delimited field is that field (it stopped before the
        # run).
        ("locale, a derived field of the delimited key left", by_locale, "left", "f", True),
        ("the task's locale ignoring '-', a derived field of the delimited key right", ignoring,
         "right", "DEFAULT", True),
        ("transform ignoring '-', a derived field of the delimited key left", transform, "left",
         "f", True),
        ("folded transform ignoring '-', a derived field of the delimited key right",
         folded_transform, "right", "f", True),
        # So is such a field of a side of inputs delimited apart (it stopped before the run).
        ("locale, a derived field of the delimited key of inputs delimited apart left",
         by_locale, "left", "f", True, True),
        ("the task's locale ignoring '-', a derived field of the delimited key of inputs "
         "delimited apart right", ignoring, "right", "DEFAULT", True, True),
        ("folded transform ignoring '-', a derived field of the delimited key of inputs "
         "delimited apart left", folded_transform, "left", "f", True, True),
        # Or of two inputs whose headers place it apart (it stopped before the run).
        ("the task's locale, a derived field of the delimited key placed apart by headers left",
         by_locale, "left", "DEFAULT", True, "headers"),
        ("the task's transform ignoring '-', a derived field of the delimited key placed apart "
         "by headers right", transform, "right", "DEFAULT", True, "headers"),
    )

    def filled(k):
        # Blanks beyond the fixed key's length left out, a shorter value filled to it.
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)
    try:
        for name, (sequence, weights, where), delimited_side, sequence_name, *forms in cases:
            locale.setlocale(locale.LC_COLLATE, where)

            def key():
                # Short and long values, some followed by blanks.
                k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 8)))
                return k + rng.choice(("", "", " ", "   ", " " * 8))
            sides = {"left": [(key(), "L%05d" % i) for i in range(1200)],
                     "right": [(key(), "R%05d" % i) for i in range(800)]}
            fixed_side = "right" if delimited_side == "left" else "left"
            sides[fixed_side] = [(k[:size], p) for k, p in sides[fixed_side]]
            weighed = {p: weights(filled(k)) for side in sides.values() for k, p in side}
            own = " f" if sequence_name == "f" else ""
            filled_against_fixed(work, f"delimited keys filled to a fixed key: {name}", sides,
                                 delimited_side, weighed,
                                 f"/COLLATINGSEQUENCE {sequence_name} {sequence}\n", own, where,
                                 derived=len(forms) > 0 and forms[0],
                                 apart=forms[1] if len(forms) > 1 else False)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def delimited_keys_filled_under_levels_pair_with_fixed_keys(work):
    """A delimited key without a length of its own joined to a key at a fixed place of 6 bytes,
    both by MULTINATIONAL (three levels, two weights for "\xdf") or by MULTINATIONAL NULLCHAR
    '-' (one level of two-byte weights, '-' ignored), in Latin-1 records: the delimited value is
    filled with blanks to 6 bytes, blanks beyond them not counting, as its side's sort compares
    it; python3 weighs the filled values level by level. Fixed keys whose first level takes all
    its room ("\xdf" six times) against longer delimited values starting so ("\xdf" six times
    then "a") order by their levels, where weights laid out at places fixed by the length put
    the fixed key's second level against the longer value's first and paired nothing of what
    followed. Sides given in that order or sorted by the run, every run method; the hash join
    declines such keys (HSJKTM) and the merge join writes the same records."""
    rng = random.Random(97)
    letters = "aA\xe0\xc0bB\xdfs- "
    size = 6
    full = "\xdf" * size
    cases = (
        ("MULTINATIONAL", "", "left"),
        ("MULTINATIONAL", "", "right"),
        ("MULTINATIONAL NULLCHAR '-'", "-", "left"),
        ("MULTINATIONAL NULLCHAR '-'", "-", "right"),
    )

    def filled(k):
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)

    def key():
        k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 9)))
        return k + rng.choice(("", "", " ", "   "))
    for sequence, ignored, delimited_side in cases:
        fixed_side = "right" if delimited_side == "left" else "left"
        sides = {delimited_side: [(key(), "") for _ in range(1200)] +
                 [(v, "") for v in (full, full + "a", full + "a", full + "  ", full[:-1] + "a",
                                    full + "\xe0", full + "-", "\xdf\xd7" * 3 + "b")],
                 fixed_side: [(key()[:size], "") for _ in range(800)] +
                 [(v, "") for v in (full, full, full[:-1] + "a", "\xdf\xd7" * 3, "\xdf" * 5)]}
        for side, records in sides.items():
            rng.shuffle(records)
            sides[side] = [(k, side[0].upper() + "%05d" % i) for i, (k, _) in enumerate(records)]
        weighed = {p: multinational_weights(filled(k), ignored)
                   for side in sides.values() for k, p in side}
        filled_against_fixed(work, f"delimited keys filled under levels: {sequence}, delimited "
                             f"{delimited_side}", sides, delimited_side, weighed,
                             f"/COLLATINGSEQUENCE f {sequence}\n", " f", "C", "latin-1")


def ascii_ignoring(k):
    """The weights of a Latin-1 text by ASCII NULLCHAR '-'."""
    return (tuple(k.replace("-", "").encode("latin-1")),)


def folded_ignoring(k):
    """The weights of a Latin-1 text by ASCII NULLCHAR '-' FOLDED."""
    return (tuple(b - 32 if 97 <= b <= 122 else b for b in k.replace("-", "").encode("latin-1")),)


def filled_joins_as_python(name, work, sequence, sides, filled, line_of, inputs, fields, expected,
                           shown, hash_joins=False, hash_declined=False, apart=None):
    """The /JOIN UNPAIRED of the two sides ({"left": [(key, payload)], ...}, each record written
    as line_of(side, key, payload), read by inputs[side]) on lk and rk of fields collated by
    sequence f: the sides given in the order of their filled weights (filled[key]) and as drawn,
    every run method (with hash_joins, the hash joins over sides to sort too, either side small
    and /NOTSORTEDOUTPUT; with hash_declined, either side small asked for over sides to sort,
    which the hash join declines for keys found differently, HSJKTM) writing python3's pairs
    (expected), the merge join in key order. With apart ({side: separator}) every other record
    of that side goes to <side>2.txt, its first ',' that separator; with the separator
    "headers", <side>.txt and <side>2.txt begin with a header naming the two fields (the side's
    letter and "v", "p"), in the other order in <side>2.txt, whose records hold them so."""
    apart = apart or {}
    for given_sorted in (True, False):
        for side, records in sides.items():
            ordered = sorted(records, key=lambda r: filled[r[0]]) if given_sorted else records
            lines = [line_of(side, k, p) for k, p in ordered]
            if apart.get(side) == "headers":
                v, p = side[0] + "v", side[0] + "p"
                with open(os.path.join(work, side + "2.txt"), "wb") as f:
                    f.write("".join([f"{p},{v}\n"] + [",".join(line.split(",", 1)[::-1]) + "\n"
                                                     for line in lines[1::2]]).encode("latin-1"))
                lines = [f"{v},{p}"] + lines[::2]
            elif side in apart:
                with open(os.path.join(work, side + "2.txt"), "wb") as f:
                    f.write("".join(line.replace(",", apart[side], 1) + "\n"
                                    for line in lines[1::2]).encode("latin-1"))
                lines = lines[::2]
            with open(os.path.join(work, side + ".txt"), "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode("latin-1"))
        joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
        task = (f"/COLLATINGSEQUENCE f {sequence}\n{inputs['left']}{joinkeys}lk\n"
                f"{inputs['right']}{joinkeys}rk\n/FIELDS {fields}\n"
                "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        methods = [{}] + [{"TLV_HIGH_SPEED_JOIN": v} for v in ("1", "2", "3", "7")]
        order = "sorted" if given_sorted else "to sort"
        pairs_as_python(f"{name}, {order}", work, task, {}, methods, expected, shown)
        if hash_joins and not given_sorted:
            pairs_as_python(f"{name}, {order}", work, task, {},
                            [{"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}],
                            expected, shown)
            pairs_as_python(f"{name}, {order} /NOTSORTEDOUTPUT", work,
                            task + "/NOTSORTEDOUTPUT\n", {}, [{}], expected, lambda line: 0)
        for method in ({"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
            if not hash_declined or given_sorted:
                continue
            status, err = run(work, task, method)
            got = read(os.path.join(work, "out.txt")).decode().splitlines() \
                if status == 0 else []
            if status != 0 or "(HSJKTM)" not in err or sorted(got) != sorted(expected):
                fail(f"{name}, {order} {method}", f"status {status}, {len(got)} records, "
                     f"{len(expected)} expected: {err}")


def fixed_keys_of_different_lengths_pair_filled_under_transforms(work):
    """Keys at fixed places of different lengths, both weighed by a sequence that ignores
    characters (ASCII NULLCHAR '-', folded or not; MULTINATIONAL NULLCHAR '-') or of several
    levels ("\xdf" weighed as "SS": MULTINATIONAL), the shorter on either side: a shorter value
    pairs as it compares filled with blanks to the longer key's length, which may weigh in
    another order than alone ("a-" before "a\t" alone, after it filled: "a- " and "a\t " when
    '-' is ignored; "ss" and "\xdf\t" under MULTINATIONAL), so that a merge join over sides
    ordered at their own lengths paired nothing. python3 weighs the filled values; every run
    method, sides given in that order or sorted by the run, both sides' unpaired records kept,
    the merge join in that order."""
    rng = random.Random(131)
    letters = "aA-\t b\xdfs"
    cases = (
        # (sequence, weights of a filled value, left length, right length, values each side
        # holds whatever the draw: the faults' fixtures)
        ("ASCII NULLCHAR '-'", ascii_ignoring, 2, 3, ("a-", "a\t"), ("a\t ", "a  ")),
        ("ASCII NULLCHAR '-' FOLDED", folded_ignoring, 4, 2, ("A\t  ", "a-  ", "b"),
         ("a-", "a\t")),
        ("MULTINATIONAL", multinational_weights, 2, 3, ("ss", "\xdf\t"), ("ss ", "\xdf\t ")),
        ("MULTINATIONAL", multinational_weights, 3, 2, ("ss ", "\xdf\t "), ("ss", "\xdf\t")),
        ("MULTINATIONAL NULLCHAR '-'", lambda k: multinational_weights(k, "-"), 3, 5,
         ("a-", "a\t", "\xdf-"), ("a\t  ", "a    ", "ss \t ")),
    )
    for sequence, weights, left_size, right_size, left_fixed, right_fixed in cases:
        longer = max(left_size, right_size)

        def key(size):
            return "".join(rng.choice(letters) for _ in range(rng.randrange(0, size + 1)))
        sides = {"left": [k for k in left_fixed] + [key(left_size) for _ in range(600)],
                 "right": [k for k in right_fixed] + [key(right_size) for _ in range(400)]}
        sizes = {"left": left_size, "right": right_size}
        for side in sides:
            rng.shuffle(sides[side])
            sides[side] = [(k.ljust(sizes[side]), side[0].upper() + "%04d" % i)
                           for i, k in enumerate(sides[side])]
        filled = {k: weights(k.ljust(longer)) for records in sides.values() for k, _ in records}
        expected, key_of = unpaired_join_as_python(sides, lambda k: (filled[k], filled[k]))
        # A missing side's payload is blank.
        expected = [p if len(p) > 5 else p + " " * 5 if p[0] == "L" else " " * 5 + p
                    for p in expected]

        def shown(line):
            return key_of[line[:5] if line[0] == "L" else line[5:]]
        name = f"fixed keys {left_size} and {right_size} filled: {sequence}"
        inputs = {side: f"/INFILE {side}.txt STREAM LF\n" for side in sides}
        fields = (f"lk 1 CHARACTER {left_size} f, lp {left_size + 1} CHARACTER 5, "
                  f"rk 1 CHARACTER {right_size} f, rp {right_size + 1} CHARACTER 5")
        filled_joins_as_python(name, work, sequence, sides, filled, lambda side, k, p: k + p,
                               inputs, fields, expected, shown, hash_joins=True)


# Keys cut to a length (a delimited field's given length, a derived field's) against a longer
# key at a fixed place, both weighed by a sequence that ignores characters or of several levels:
# (sequence, weights of a filled value, the cut key's length, the fixed key's, the cut key's
# side, values each side holds whatever the draw: the faults' fixtures).
CUT_KEY_CASES = (
    ("ASCII NULLCHAR '-'", ascii_ignoring, 2, 3, "left", ("a-", "a\t", "a-x"),
     ("a\t ", "a  ")),
    ("ASCII NULLCHAR '-' FOLDED", folded_ignoring, 2, 5, "right", ("A\t", "a-", "b"),
     ("a-   ", "a\t   ")),
    ("MULTINATIONAL", multinational_weights, 2, 3, "right", ("ss", "\xdf\t"),
     ("ss ", "\xdf\t ")),
    ("MULTINATIONAL NULLCHAR '-'", lambda k: multinational_weights(k, "-"), 3, 5, "left",
     ("a-", "a\t", "\xdf-", "a\t--x"), ("a\t  ", "a    ", "ss \t ")),
)


def cut_keys_against_fixed(rng, case, more_letters=""):
    """The sides of a case of CUT_KEY_CASES ({side: [((side, text), payload)]}: the cut side's
    texts of up to one more than its length, some longer, drawn with more_letters too), the
    filled weights of each key, the records python3's /JOIN UNPAIRED writes (a missing cut
    side's payload empty, a missing fixed one blank) and the order key of a written line."""
    _, weights, size, longer, cut_side, cut_fixed, fixed_fixed = case
    fixed_side = "right" if cut_side == "left" else "left"
    letters = "aA-\t b\xdfs" + more_letters

    def draw(n):
        return "".join(rng.choice(letters) for _ in range(rng.randrange(0, n + 1)))
    texts = list(cut_fixed) + [draw(size + 1) for _ in range(600)]
    keys = [k.ljust(longer) for k in fixed_fixed + tuple(draw(longer) for _ in range(400))]
    rng.shuffle(texts)
    rng.shuffle(keys)
    # (A cut text and a fixed key of the same text may weigh apart: keys are told by side.)
    sides = {cut_side: [((cut_side, t), cut_side[0].upper() + "%04d" % i)
                        for i, t in enumerate(texts)],
             fixed_side: [((fixed_side, k), fixed_side[0].upper() + "%04d" % i)
                          for i, k in enumerate(keys)]}
    filled = {k: weights((k[1][:size] if k[0] == cut_side else k[1]).ljust(longer))
              for records in sides.values() for k, _ in records}
    expected, key_of = unpaired_join_as_python(sides, lambda k: (filled[k], filled[k]))
    if fixed_side == "right":
        expected = [p + " " * 5 if len(p) == 5 and p[0] == "L" else p for p in expected]
    else:
        expected = [" " * 5 + p if len(p) == 5 and p[0] == "R" else p for p in expected]

    def shown(line):
        return key_of[line[:5] if line[0] == "L" else line[-5:]]
    return sides, filled, expected, shown


def delimited_keys_at_given_offsets_pair_filled_with_longer_keys(work):
    """A delimited key of a given length within one field (its first 2 or 3 characters) joined to
    a longer key at a fixed place (3 or 5 bytes), both weighed by a sequence that ignores
    characters or of several levels, the delimited key on either side: a delimited value (the
    field cut to that length, or shorter) pairs as it compares filled with blanks to the fixed
    key's length, which may weigh in another order than alone ("a-" before "a\t" alone, after
    it filled to "a- " and "a\t " when '-' is ignored), so that its side's sort must weigh it so
    filled too. python3 cuts, fills and weighs the values; every run method, sides given in that
    order or sorted by the run, both sides' unpaired records kept (a missing delimited payload
    empty, a missing fixed one blank), the merge join in that order (the hash join declines keys
    found differently). A field read with enclosing characters (ENCLOSEDBY '"', values holding
    the separator and doubled quotes enclosed, others now and then) is cut as its text, its
    offsets counting the text's characters (the piece of '"a,""b"' of 2 is 'a,'), and weighs so
    filled on its side's sort too, and so does a side of two inputs delimited by ',' and by ';',
    each record's key found by its own input's delimiters (both stopped before the run)."""
    rng = random.Random(137)

    def enclosed(text):
        return '"' + text.replace('"', '""') + '"' if "," in text or '"' in text or \
            rng.random() < 0.3 else text
    for case, form in [(c, f) for f in ("", "enclosed", "apart") for c in CUT_KEY_CASES]:
        sequence, _, size, longer, delimited_side, _, _ = case
        fixed_side = "right" if delimited_side == "left" else "left"
        enclosing = form == "enclosed"
        sides, filled, expected, shown = cut_keys_against_fixed(rng, case,
                                                                ',"' if enclosing else "")
        name = f"delimited key of {size} against {longer} filled: {sequence}, {delimited_side}"
        if form:
            name += ", " + form
        fields_of = {delimited_side: f"{delimited_side[0]}k 1:1 - 1:{size} CHARACTER f, "
                                     f"{delimited_side[0]}p 2: - 2: CHARACTER",
                     fixed_side: f"{fixed_side[0]}k 1 CHARACTER {longer} f, "
                                 f"{fixed_side[0]}p {longer + 1} CHARACTER 5"}
        inputs = {side: f"/INFILE {side}.txt STREAM LF" +
                  (" FIELDSEPARATOR ','" if side == delimited_side else "") +
                  (" ENCLOSEDBY '\"'" if side == delimited_side and enclosing else "") + "\n"
                  for side in sides}
        if form == "apart":
            inputs[delimited_side] += \
                f"/INFILE {delimited_side}2.txt STREAM LF FIELDSEPARATOR ';'\n"
        filled_joins_as_python(
            name, work, sequence, sides, filled,
            lambda side, k, p: (enclosed(k[1]) + "," if side == delimited_side and enclosing
                                else k[1] + "," if side == delimited_side else k[1]) + p,
            inputs, f"{fields_of['left']}, {fields_of['right']}", expected, shown,
            hash_declined=True, apart={delimited_side: ";"} if form == "apart" else None)


def keys_pair_filled_with_the_pad_key_character(work):
    """/PADKEY 'x': each side's sort fills a shorter key with 'x', and the pairing compares a
    shorter key filled with it too, by bytes, a sequence ignoring '-' or the en_US.utf8 locale:
    "ab" pairs with "abxx" and not with "ab  ", "abxx" of a key running to its field's end with
    the fixed "ab" (the fill beyond the partner's length does not count). Keys at fixed places
    of different lengths, a delimited field running to its end or cut to its first two
    characters, either on the left; python3 fills and weighs the values. Filled with blanks, the
    pairing lost pairs of a delimited side its sort had ordered by 'x' ("ab!" before "ab"), and
    a cut key under the sequence stopped. Every run method that keeps such keys, sides given in
    the keys' order or sorted by the run, both sides' unpaired records kept, the merge join in
    that order. In UTF-16 records each byte of a filling character is 'x'."""
    rng = random.Random(149)
    letters = "ab x!-"
    plain = ("", lambda t: tuple(t.encode()), "C")
    ignoring = ("/COLLATINGSEQUENCE f ASCII NULLCHAR '-'\n",
                lambda t: tuple(t.replace("-", "").encode()), "C")
    by_locale = ("/COLLATINGSEQUENCE f LOCALE\n", lambda t: locale.strxfrm(t), "en_US.utf8")
    cases = (
        # (name, (sequence statement, weights of a filled text, LC_ALL), left form, right form,
        # whether the hash join takes the keys): a form is a fixed length, "end" (a delimited
        # field to its end) or ("cut", n), its first n characters.
        ("bytes, delimited left", plain, "end", 4, False),
        ("bytes, delimited right", plain, 2, "end", False),
        ("bytes, fixed 4 and 2", plain, 4, 2, True),
        ("ignoring '-', cut left", ignoring, ("cut", 2), 3, False),
        ("ignoring '-', fixed 2 and 3", ignoring, 2, 3, True),
        ("locale, delimited right", by_locale, 4, "end", False),
    )
    try:
        for name, (sequence, weights, where), left_form, right_form, hashed in cases:
            locale.setlocale(locale.LC_COLLATE, where)
            forms = {"left": left_form, "right": right_form}
            sizes = [f if isinstance(f, int) else f[1] for f in forms.values()
                     if not isinstance(f, str)]
            longer = max(sizes)

            def draw(form):
                if isinstance(form, int):
                    return "".join(rng.choice(letters) for _ in range(form))
                return "".join(rng.choice(letters) for _ in range(rng.randrange(0, longer + 3)))
            sides = {side: [(draw(form), side[0].upper() + "%04d" % i) for i in range(300)]
                     for side, form in forms.items()}
            # The faults' fixtures: "ab" and "abxx", "ab!" and "ab! " on every side they fit.
            for side, form in forms.items():
                for i, text in enumerate(("ab", "abxx", "ab!", "ab!x", "ab  ")):
                    if isinstance(form, int):
                        text = text[:form].ljust(form, "x")
                    sides[side][i] = (text, sides[side][i][1])

            def compared(side, text):
                form = forms[side]
                if isinstance(form, tuple):
                    text = text[:form[1]]
                if sequence == "":
                    # Bytes: filled to the longest any value has, which orders as each pair
                    # compares filled to the longer one.
                    return text.ljust(longer + 3, "x")
                # Weighed filled to the longer key's length, the fill beyond it left out.
                while len(text) > longer and text.endswith("x"):
                    text = text[:-1]
                return text.ljust(longer, "x")
            weighed = {p: weights(compared(side, t)) for side, records in sides.items()
                       for t, p in records}
            expected, key_of = unpaired_join_as_python(
                {side: [(p, p) for _, p in records] for side, records in sides.items()},
                lambda p: (weighed[p], weighed[p]))
            # A missing delimited payload is empty, a missing fixed one blank.
            blank = {side: " " * 5 if isinstance(form, int) else ""
                     for side, form in forms.items()}
            expected = [p if len(p) > 5 else p + blank["right"] if p[0] == "L"
                        else blank["left"] + p for p in expected]
            field = {}
            for side, form in forms.items():
                s = side[0]
                own = " f" if sequence else ""
                if isinstance(form, int):
                    field[side] = f"{s}k 1 CHARACTER {form}{own}, {s}p {form + 1} CHARACTER 5"
                elif form == "end":
                    field[side] = f"{s}k 1: - 1: CHARACTER{own}, {s}p 2: - 2: CHARACTER"
                else:
                    field[side] = (f"{s}k 1:1 - 1:{form[1]} CHARACTER{own}, "
                                   f"{s}p 2: - 2: CHARACTER")
            for given_sorted in (True, False):
                for side, records in sides.items():
                    if given_sorted:
                        records = sorted(records, key=lambda r: weighed[r[1]])
                    delimited = not isinstance(forms[side], int)
                    write(os.path.join(work, side + ".txt"),
                          [t + ("," if delimited else "") + p for t, p in records])
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                inputs = {side: f"/INFILE {side}.txt STREAM LF" +
                          ("" if isinstance(form, int) else " FIELDSEPARATOR ','") + "\n"
                          for side, form in forms.items()}
                task = (f"/PADKEY 'x'\n{sequence}{inputs['left']}{joinkeys}lk\n"
                        f"{inputs['right']}{joinkeys}rk\n"
                        f"/FIELDS {field['left']}, {field['right']}\n/JOIN UNPAIRED\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                methods = [{}, {"TLV_HIGH_SPEED_JOIN": "7"}]
                if hashed and not given_sorted:
                    methods += [{"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}]

                def shown(line):
                    return key_of[line[:5] if line[0] == "L" else line[-5:]]
                order = "sorted" if given_sorted else "to sort"
                pairs_as_python(f"keys filled with /PADKEY 'x': {name}, {order}", work, task,
                                {"LC_ALL": where}, methods, expected, shown)
                if hashed and not given_sorted:
                    pairs_as_python(f"keys filled with /PADKEY 'x': {name}, /NOTSORTEDOUTPUT",
                                    work, task + "/NOTSORTEDOUTPUT\n", {"LC_ALL": where}, [{}],
                                    expected, lambda line: 0)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")
    # A target's condition compares a side's key with a constant filled with 'x' too, as a
    # condition of a sort's target does: "ab", "abx" and "abxx" equal 'ab', "ab " does not.
    write(os.path.join(work, "left.txt"), ["ab,L0001", "abx,L0002", "ab ,L0003", "abxx,L0004",
                                           "a,L0005"])
    write(os.path.join(work, "right.txt"), ["abxxR0001", "ab  R0002", "axxxR0003"])
    out = os.path.join(work, "out.txt")
    for option in ("", "/PADBYTE '.'\n"):
        if os.path.exists(out):
            os.unlink(out)
        status, err = run(work, f"/PADKEY 'x'\n{option}/INFILE left.txt STREAM LF "
                          "FIELDSEPARATOR ','\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                          "/JOINKEYS rk\n/FIELDS lk 1: - 1: CHARACTER, lp 2: - 2: CHARACTER, "
                          "rk 1 CHARACTER 4, rp 5 CHARACTER 5\n/CONDITION c LEFTSIDE:lk = 'ab'\n"
                          "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                          "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n/INCLUDE c\n")
        got = sorted(read(out).decode().splitlines()) if status == 0 else None
        if got != ["L0001R0001", "L0002R0001", "L0004R0001"]:
            fail(f"a target's condition under /PADKEY 'x' {option.strip()}",
                 f"status {status}: {got} {err[-300:]}")
    # Records of two-byte characters, a delimited key running to its field's end against one of
    # 4 characters at a fixed place: a character's two bytes are both filled with 'x' (its
    # side's sort fills so; the pairing filled with the encoding's blank and lost pairs).
    fill = "\u7878"
    wide = {"left": [(k, "L%04d" % i) for i, k in enumerate(
                ["ab", "ab  ", "abxx", "a", "ab" + fill * 2] +
                ["".join(rng.choice("ab x") for _ in range(rng.randrange(0, 6)))
                 for _ in range(200)])],
            "right": [(k, "R%04d" % i) for i, k in enumerate(
                ["ab  ", "abxx", "ab" + fill * 2, "a" + fill * 3] +
                ["".join(rng.choice("ab x" + fill) for _ in range(4)) for _ in range(150)])]}
    for encoding, codec in WIDE_ENCODINGS[:2]:
        fields, forms = wide_side_files(work, wide, {"left": "1:", "right": 4}, encoding, codec)
        task = (f"/PADKEY 'x'\n/INFILE left.w {forms['left']}\n/JOINKEYS lk\n"
                f"/INFILE right.w {forms['right']}\n/JOINKEYS rk\n/FIELDS {', '.join(fields)}\n"
                f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        right = {}
        for k, p in wide["right"]:
            right.setdefault(k.ljust(6, fill), []).append(p)
        rows, paired = [], set()
        for k, p in wide["left"]:
            partners = right.get(k.ljust(6, fill), [])
            paired.update(partners)
            rows += [p + rp for rp in partners] or [p + " " * 5]
        rows = sorted(rows + [rp for _, rp in wide["right"] if rp not in paired])
        for method in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"}):
            wide_pairs_are(work, f"wide keys filled with /PADKEY 'x' {encoding} {method}", task,
                           method, codec, rows)


def filled_delimited_keys_of_enclosed_nullable_and_apart_inputs(work):
    """The filled delimited key of the case above (en_US.utf8, against a key at a fixed place of
    6 bytes) read in other forms, one task a form, the delimited key on either side: values of an
    input with ENCLOSEDBY '"' holding the separator, blanks and doubled quotes (enclosed when they
    must be and every third line anyway), compared without their enclosing characters; a field
    NULLIFEMPTY, whose blank values are null, first in the order and paired with no fixed value
    (not even a blank one); a side of two inputs whose separators differ (',' and ';'). python3
    reads and weighs the values (csv, locale.strxfrm of the filled text); the merge join writes
    its pairs in key order, the hash join asked for declines (HSJKTM) with the same records."""
    rng = random.Random(83)
    size = 6

    def enclosed(value, always):
        if always or "," in value or '"' in value:
            return '"' + value.replace('"', '""') + '"'
        return value

    def filled(k):
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)
    forms = (
        # (name, the delimited key's side, its letters, its null test, the side's inputs:
        # (file, separator, extra options, how a key and payload are written))
        ("enclosed", "left", 'aAbB9- ,"', None,
         [("d1.txt", ",", " ENCLOSEDBY '\"'",
           lambda k, p, i: enclosed(k, i % 3 == 0) + "," + p)]),
        ("enclosed", "right", 'aAbB9- ,"', None,
         [("d1.txt", ",", " ENCLOSEDBY '\"'",
           lambda k, p, i: enclosed(k, i % 3 == 0) + "," + p)]),
        ("null when blank", "left", "aAbB9- ", lambda k: k.strip(" \t") == "",
         [("d1.txt", ",", "", lambda k, p, i: k + "," + p)]),
        ("null when blank", "right", "aAbB9- ", lambda k: k.strip(" \t") == "",
         [("d1.txt", ",", "", lambda k, p, i: k + "," + p)]),
        ("separators apart", "left", "aAbB9- ", None,
         [("d1.txt", ",", "", lambda k, p, i: k + "," + p),
          ("d2.txt", ";", "", lambda k, p, i: k + ";" + p)]),
        ("separators apart", "right", "aAbB9- ", None,
         [("d1.txt", ",", "", lambda k, p, i: k + "," + p),
          ("d2.txt", ";", "", lambda k, p, i: k + ";" + p)]),
    )
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        for name, delimited_side, letters, null, inputs in forms:
            def key():
                if null is not None and rng.random() < 0.15:
                    return rng.choice(("", " ", "  ", "\t", " " * 8))
                k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 8)))
                return k + rng.choice(("", "", " ", "   ", " " * 8))
            fixed_side = "right" if delimited_side == "left" else "left"
            sides = {"left": [(key(), "L%05d" % i) for i in range(900)],
                     "right": [(key(), "R%05d" % i) for i in range(600)]}
            sides[fixed_side] = [(k[:size].replace("\t", " ").replace('"', "a").replace(",", "b"),
                                  p) for k, p in sides[fixed_side]]

            def weigh(k, side):
                if side == delimited_side and null is not None and null(k):
                    return (0, b"")
                return (1, locale.strxfrm(filled(k)))
            weighed = {p: weigh(k, s) for s, records in sides.items() for k, p in records}
            groups = {}
            for number, side in enumerate(("left", "right")):
                for _, p in sides[side]:
                    w = weighed[p]
                    # A null pairs with no fixed value (the fixed side holds none).
                    group = (w, p) if w[0] == 0 else w
                    groups.setdefault(group, [w, [], []])[1 + number].append(p)
            expected = filled_pairs(groups, delimited_side)
            for given_sorted in (True, False):
                records = sides[delimited_side]
                if given_sorted:
                    records = sorted(records, key=lambda r: weighed[r[1]])
                statements = {}
                # The delimited side's records dealt over its inputs, each input in order.
                statement = ""
                for number, (file, separator, extra, writer) in enumerate(inputs):
                    mine = [(i, r) for i, r in enumerate(records) if i % len(inputs) == number]
                    write(os.path.join(work, file), [writer(k, p, i) for i, (k, p) in mine])
                    statement += f"/INFILE {file} STREAM LF FIELDSEPARATOR '{separator}'{extra}\n"
                statements[delimited_side] = statement
                fixed = sides[fixed_side]
                if given_sorted:
                    fixed = sorted(fixed, key=lambda r: weighed[r[1]])
                write(os.path.join(work, "f.txt"), ["%-6s%s" % r for r in fixed])
                statements[fixed_side] = "/INFILE f.txt STREAM LF\n"
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                d = delimited_side[0]
                f = fixed_side[0]
                nullable = " NULLIFEMPTY" if null is not None else ""
                layout = (f"/DELIMITEDRECORDLAYOUT {d}r {{ {d}k CHARACTER c{nullable}, {d}p }}\n"
                          f"/FIELDS {f}k 1 CHARACTER 6 c, {f}p 7 CHARACTER 6\n")
                task = ("/COLLATINGSEQUENCE c LOCALE\n" + layout +
                        f"{statements['left']}{joinkeys}lk\n"
                        f"{statements['right']}{joinkeys}rk\n/JOIN UNPAIRED\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                for method, warned in filled_key_methods(given_sorted):
                    case = (f"filled delimited keys, {name}, delimited {delimited_side}, "
                            f"{order} {method}")
                    check_filled_pairs(work, case, task, method, "en_US.utf8", expected,
                                       weighed, warned)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def derived_keys_weighed_as_a_whole_pair_at_their_length(work):
    """A derived field of 6 characters over a delimited field (no length of its own: values
    shorter, with trailing blanks and longer than 6, cut to 6), compared by the en_US.utf8 locale
    or by a folded sequence that ignores '-', joined to a key at a fixed place of 6 compared the
    same way, the derived key on either side, then on both: each value weighed filled with blanks
    to 6, as python3 weighs it (locale.strxfrm; the sequence's weights), sides given in that
    order or sorted by the run, both sides' unpaired records kept; the merge join in that order,
    the hash join asked for (either side small, /NOTSORTEDOUTPUT) the same records. A delimited
    key without a length of its own joined to a derived key is filled to its length, as it is
    to a key at a fixed place. A derived key of a side of two inputs whose delimiters differ is
    computed in each record by its input's delimiters and pairs so too (it stopped before the
    run)."""
    rng = random.Random(89)
    by_locale = ("LOCALE", locale.strxfrm, "aAbB9 ")
    ignored = ("ASCII NULLCHAR '-' FOLDED",
               lambda k: k.replace("-", "").upper().encode().ljust(len(k), b"\0"), "aAbB9- ")
    cases = (
        # (name, sequence, derived keys' sides)
        ("locale, derived left", by_locale, ("left",)),
        ("locale, derived right", by_locale, ("right",)),
        ("locale, both derived", by_locale, ("left", "right")),
        ("'-' ignored, derived left", ignored, ("left",)),
        ("'-' ignored, both derived", ignored, ("left", "right")),
        # The other side's key delimited without a length of its own (filled to 6, blanks
        # beyond 6 left out).
        ("locale, derived left, delimited right", by_locale, ("left", "right:delimited")),
        ("locale, delimited left, derived right", by_locale, ("left:delimited", "right")),
        # A derived key of a side of two inputs whose delimiters differ (',' and ';'), computed
        # in each record by its input's delimiters (it stopped before the run).
        ("locale, derived left of inputs delimited apart", by_locale, ("left:apart",)),
        ("'-' ignored, both derived, the right of inputs delimited apart", ignored,
         ("left", "right:apart")),
        # Or of two inputs whose headers place the field apart (it stopped before the run).
        ("locale, derived right placed apart by headers", by_locale, ("right:headers",)),
    )
    def filled(k):
        while len(k) > 6 and k.endswith(" "):
            k = k[:-1]
        return k.ljust(6)
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        for name, (sequence, weights, letters), forms in cases:
            derived = [f.split(":")[0] for f in forms]
            delimited = [f.split(":")[0] for f in forms if f.endswith(":delimited")]
            apart = [f.split(":")[0] for f in forms if f.endswith(":apart")]
            headed = [f.split(":")[0] for f in forms if f.endswith(":headers")]

            def key():
                k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 9)))
                return k + rng.choice(("", "", " ", "   ", " " * 8))
            sides = {"left": [(key(), "L%05d" % i) for i in range(900)],
                     "right": [(key(), "R%05d" % i) for i in range(600)]}
            for side in sides:
                if side not in derived:
                    sides[side] = [(k[:6], p) for k, p in sides[side]]
            # A derived key cut to 6; a delimited one filled to 6.
            weighed = {p: weights(filled(k) if side in delimited else k[:6].ljust(6))
                       for side, records in sides.items() for k, p in records}
            groups = {}
            for number, side in enumerate(("left", "right")):
                for _, p in sides[side]:
                    groups.setdefault(weighed[p], [weighed[p], [], []])[1 + number].append(p)
            blank = {s: "" if s in derived else " " * 6 for s in sides}
            expected = []
            for _, lefts, rights in sorted(groups.values(), key=lambda g: g[0]):
                expected += [lp + rp for lp in lefts or [blank["left"]]
                             for rp in rights or [blank["right"]]]
            for given_sorted in (True, False):
                fields = []
                statements = {}
                for side, records in sides.items():
                    if given_sorted:
                        records = sorted(records, key=lambda r: weighed[r[1]])
                    s = side[0]
                    if side in apart:
                        # Every other record in a second input separated by ';'.
                        write(os.path.join(work, side + "2.txt"),
                              ["%s;%s" % r for r in records[1::2]])
                        records = records[::2]
                    if side in headed:
                        # Every other record in a second input whose header names the fields
                        # in the other order.
                        write(os.path.join(work, side + "2.txt"), [f"{s}p,{s}v"] +
                              ["%s,%s" % (p, k) for k, p in records[1::2]])
                        write(os.path.join(work, side + ".txt"), [f"{s}v,{s}p"] +
                              ["%s,%s" % r for r in records[::2]])
                        statements[side] = "".join(
                            f"/HEADER {s}{n} 1 RECORDS NAMESRECORD 1 LAYOUT {s}n{n}\n"
                            f"/INFILE {side}{name}.txt STREAM LF FIELDSEPARATOR ',' "
                            f"HEADER {s}{n} LAYOUT {s}n{n}\n" for n, name in ((1, ""), (2, "2")))
                        statements[side] += f"/DERIVEDFIELD {s}k {s}v 6 CHARACTER c\n"
                    elif side in derived:
                        write(os.path.join(work, side + ".txt"), ["%s,%s" % r for r in records])
                        fields += [f"{s}v 1: - 1: CHARACTER", f"{s}p 2: - 2: CHARACTER"]
                        statements[side] = f"/INFILE {side}.txt STREAM LF FIELDSEPARATOR ','\n"
                        if side in apart:
                            statements[side] += (f"/INFILE {side}2.txt STREAM LF "
                                                 "FIELDSEPARATOR ';'\n")
                        if side in delimited:
                            fields.append(f"{s}k 1: - 1: CHARACTER c")
                        else:
                            statements[side] += f"/DERIVEDFIELD {s}k {s}v 6 CHARACTER c\n"
                    else:
                        write(os.path.join(work, side + ".txt"), ["%-6s%s" % r for r in records])
                        fields += [f"{s}k 1 CHARACTER 6 c", f"{s}p 7 CHARACTER 6"]
                        statements[side] = f"/INFILE {side}.txt STREAM LF\n"
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                task = (f"/COLLATINGSEQUENCE c {sequence}\n/FIELDS {', '.join(fields)}\n"
                        f"{statements['left']}{joinkeys}lk\n{statements['right']}{joinkeys}rk\n"
                        "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                methods = methods_for(given_sorted)
                if not given_sorted:
                    methods += ({"NOTSORTED": "1"},)
                for method in methods:
                    case = f"derived keys weighed at their length: {name}, {order} {method}"
                    check_filled_pairs(work, case, task, method, "en_US.utf8", expected,
                                       weighed, ordered="TLV_SMALL_JOIN_SIDE" not in method and
                                       "NOTSORTED" not in method)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def derived_keys_shorter_than_their_partner_pair_filled_under_transforms(work):
    """A derived field of a given length over a delimited field (values cut to it, shorter ones
    blank-filled) joined to a longer key at a fixed place, both weighed by a sequence that
    ignores characters (ASCII NULLCHAR '-', folded or not; MULTINATIONAL NULLCHAR '-') or of
    several levels (MULTINATIONAL), the derived key on either side: a derived value pairs as it
    compares filled with blanks to the fixed key's length, which may weigh in another order than
    alone ("a-" before "a\t" alone, after it filled: "a- " and "a\t " when '-' is ignored), so
    that its side's sort weighs it so filled too. python3 cuts, fills and weighs the values;
    every run method, sides given in that order or sorted by the run, both sides' unpaired
    records kept (a missing derived side's payload empty, a missing fixed one blank), the merge
    join in that order. So does such a key of a side of two inputs whose delimiters differ (','
    and ';') or whose headers place its field apart, computed in each record by its input's
    delimiters or header (it stopped before the run). So does such a key, also of 260 bytes,
    against a fixed key of 300 bytes, longer than a copy in a sort's key area takes (it stopped
    as not built)."""
    rng = random.Random(149)
    long_partners = [(case[:2] + (size, 300) + case[4:], None) for case in CUT_KEY_CASES
                     for size in (case[2], 260)]
    for case, apart in [(c, None) for c in CUT_KEY_CASES] + [(c, ";") for c in CUT_KEY_CASES] + \
            [(c, "headers") for c in CUT_KEY_CASES] + long_partners:
        sequence, _, size, longer, derived_side, _, _ = case
        fixed_side = "right" if derived_side == "left" else "left"
        sides, filled, expected, shown = cut_keys_against_fixed(rng, case)
        d, f = derived_side[0], fixed_side[0]
        fields = (f"{d}v 1: - 1: CHARACTER, {d}p 2: - 2: CHARACTER, "
                  f"{f}k 1 CHARACTER {longer} f, {f}p {longer + 1} CHARACTER 5")
        derived_inputs = (f"/INFILE {derived_side}.txt STREAM LF FIELDSEPARATOR ','\n"
                          f"/INFILE {derived_side}2.txt STREAM LF FIELDSEPARATOR ';'\n")
        if apart is None:
            derived_inputs = f"/INFILE {derived_side}.txt STREAM LF FIELDSEPARATOR ','\n"
        elif apart == "headers":
            derived_inputs = "".join(
                f"/HEADER h{n} 1 RECORDS NAMESRECORD 1 LAYOUT n{n}\n" for n in (1, 2)) + "".join(
                f"/INFILE {derived_side}{n}.txt STREAM LF FIELDSEPARATOR ',' HEADER h{n or 1} "
                f"LAYOUT n{n or 1}\n" for n in ("", 2))
            fields = f"{f}k 1 CHARACTER {longer} f, {f}p {longer + 1} CHARACTER 5"
        inputs = {derived_side: f"{derived_inputs}/DERIVEDFIELD {d}k {d}v {size} CHARACTER f\n",
                  fixed_side: f"/INFILE {fixed_side}.txt STREAM LF\n"}
        how = {None: "", ";": " of inputs delimited apart", "headers": " placed apart by headers"}
        name = (f"derived key of {size} against {longer} filled: {sequence}, {derived_side}"
                f"{how[apart]}")
        filled_joins_as_python(
            name, work, sequence, sides, filled,
            lambda side, k, p: k[1] + ("," if side == derived_side else "") + p, inputs,
            fields, expected, shown, apart={derived_side: apart} if apart else None)


def delimited_keys_without_a_length_pair_by_their_collation(work):
    """Keys over delimited fields without a length of their own (to the field's end) compared by
    the locale (en_US.utf8; folded in de_DE.iso88591) or by a folded sequence that ignores '-',
    on both sides or on one (the other takes it): each value compared at its own length, as GNU
    sort orders them (python3's locale.strcoll; the sequence's weights), empty values among them.
    Sides given in that order or sorted by the run pair as python3 pairs them, the merge join in
    that order; the hash join, asked for, declines such keys (HSJNSK) and the merge join runs.
    Under ASCII FOLDED, whose table weighs each byte, values filled with blanks pair folded, by
    the merge join and the hash join alike."""
    rng = random.Random(67)
    letters = "aAbB9- "
    collated = functools.cmp_to_key(locale.strcoll)
    by_locale = ("LOCALE", lambda k: (locale.strxfrm(k), collated(k)), "en_US.utf8")
    folded_locale = ("LOCALE FOLDED", lambda k: (locale.strxfrm(k.upper()), collated(k.upper())),
                     "de_DE.iso88591")
    ignored = ("ASCII NULLCHAR '-' FOLDED",
               lambda k: (k.replace("-", "").upper(),) * 2, "en_US.utf8")
    folded = ("ASCII FOLDED", lambda k: (k.upper().rstrip(" "),) * 2, "C")
    cases = (
        # (name, sequence, the left key's own sequence, the right key's)
        ("locale both", by_locale, True, True),
        ("locale right only", by_locale, False, True),
        ("folded locale both", folded_locale, True, True),
        ("'-' ignored both", ignored, True, True),
        ("'-' ignored left only", ignored, True, False),
        ("folded both", folded, True, True),
    )
    try:
        for name, (sequence, weights, where), lown, rown in cases:
            locale.setlocale(locale.LC_COLLATE, where)

            def key():
                return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 8)))
            sides = {"left": [(key(), "L%05d" % i) for i in range(1500)],
                     "right": [(key(), "R%05d" % i) for i in range(900)]}
            # Values pair when they weigh the same, and come in the order of their collation.
            expected, key_of = unpaired_join_as_python(sides, weights)
            for given_sorted in (True, False):
                for side, records in sides.items():
                    ordered = sorted(records, key=lambda r: weights(r[0])[1]) \
                        if given_sorted else records
                    write(os.path.join(work, side + ".txt"), ["%s,%s" % r for r in ordered])
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                        f"/INFILE left.txt STREAM LF FIELDSEPARATOR ','\n{joinkeys}lk\n"
                        f"/INFILE right.txt STREAM LF FIELDSEPARATOR ','\n{joinkeys}rk\n"
                        f"/FIELDS lk 1: - 1: CHARACTER{' f' if lown else ''}, lp 2: - 2: "
                        f"CHARACTER, rk 1: - 1: CHARACTER{' f' if rown else ''}, rp 2: - 2: "
                        "CHARACTER\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                case = f"delimited keys without a length: {name}, {order}"
                out = os.path.join(work, "out.txt")
                for method in methods_for(given_sorted):
                    named = f"{case} {method}"
                    if os.path.exists(out):
                        os.unlink(out)
                    status, err = run(work, task, dict(method, LC_ALL=where))
                    hashed = "(HSJ" not in err if sequence == "ASCII FOLDED" else "(HSJNSK)" in err
                    declined = "TLV_SMALL_JOIN_SIDE" not in method or hashed
                    if status != 0 or not declined:
                        fail(named, f"status {status}: {err}")
                        continue
                    got = read(out).decode().splitlines()
                    hash_join = "TLV_SMALL_JOIN_SIDE" in method and "(HSJ" not in err
                    if got != expected and sorted(got) == sorted(expected):
                        # Records of one key pair in their sides' order: compare the keys only
                        # (the hash join writes the pairs in its probe side's order).
                        shown = [key_of[g[:6]] for g in got]
                        if shown != sorted(shown) and not hash_join:
                            fail(named, "not in the keys' order")
                    elif got != expected:
                        fail(named, f"{len(got)} records, {len(expected)} expected; "
                                    "not python3's pairs")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def keys_over_several_fields_pair_by_their_collation(work):
    """A key over two delimited fields (1:1 - 2:, the bytes from the first field's start to the
    second's end, the separator among them; 1:1 - 2:2, to the second's second character) collated by the locale (en_US.utf8), by a sequence
    that ignores '-' (its transform; the locale's, through the task's changes) or by the table of
    ASCII FOLDED, joined to a key of the same form or to a key at a fixed place of 6 bytes, the
    several-field key on either side: against its own form each value compared at its own
    length (python3's locale.strcoll, the sequence's weights; a table's weights blank-filled),
    against the fixed key filled with blanks to its 6 bytes, blanks beyond them left out. Sides
    given in that order or sorted by the run pair as python3 pairs them, duplicates and unpaired
    records on both sides, the merge join in that order; the hash join, asked for, may decline
    and the merge join writes the same records."""
    rng = random.Random(131)
    letters = "aAbB-"
    collated = functools.cmp_to_key(locale.strcoll)
    size = 6

    def filled(k):
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)
    cases = (
        # (sequence, weights at the value's own length (equal, order), weights filled, locale)
        ("LOCALE", lambda k: (locale.strxfrm(k), collated(k)),
         lambda k: locale.strxfrm(filled(k)), "en_US.utf8"),
        ("LOCALE NULLCHAR '-'", lambda k: (locale.strxfrm(k.replace("-", "")),) * 2,
         lambda k: locale.strxfrm(filled(k).replace("-", "")), "en_US.utf8"),
        ("ASCII NULLCHAR '-'", lambda k: (k.replace("-", "").encode(),) * 2,
         lambda k: filled(k).replace("-", "").encode(), "C"),
        ("ASCII FOLDED", lambda k: (k.upper().rstrip(" "),) * 2,
         lambda k: k.upper().rstrip(" "), "C"),
    )
    out = os.path.join(work, "out.txt")
    try:
        for sequence, weights, weighed_filled, where in cases:
            locale.setlocale(locale.LC_COLLATE, where)

            def fields():
                def one():
                    return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 4)))
                return one() + "," + one() + rng.choice(("", "", " ", "   "))
            for several_side, partner, end in (("left", "several", "2:"),
                                               ("right", "several", "2:2"),
                                               ("left", "fixed", "2:"), ("right", "fixed", "2:"),
                                               ("left", "fixed", "2:2")):
                other = "right" if several_side == "left" else "left"

                def value(k, end=end):
                    # The bytes the key spans of a record's fields k.
                    first, second = k.split(",")
                    return first + "," + (second if end == "2:" else second[:2])
                sides = {"left": [(fields(), "L%05d" % i) for i in range(900)],
                         "right": [(fields(), "R%05d" % i) for i in range(700)]}
                if partner == "fixed":
                    sides[other] = [(value(k)[:size], p) for k, p in sides[other]]
                    by = {p: (weighed_filled(value(k) if s == several_side else k),) * 2
                          for s, side in sides.items() for k, p in side}
                    expected, key_of = unpaired_join_as_python(
                        {s: [(p, p) for _, p in records] for s, records in sides.items()},
                        lambda p: by[p])
                    # A missing fixed payload is blank, a missing delimited one empty.
                    blank = " " * size
                    expected = [p + blank if len(p) == 6 and p[0] == "L" and other == "right"
                                else blank + p if len(p) == 6 and p[0] == "R" and other == "left"
                                else p for p in expected]
                else:
                    expected, key_of = unpaired_join_as_python(
                        sides, lambda k: weights(value(k)))
                for given_sorted in (True, False):
                    for side, records in sides.items():
                        order = (lambda r: by[r[1]][1]) if partner == "fixed" else \
                            (lambda r: weights(value(r[0]))[1])
                        ordered = sorted(records, key=order) if given_sorted else records
                        form = "%-6s%s" if partner == "fixed" and side == other else "%s,%s"
                        write(os.path.join(work, side + ".txt"), [form % r for r in ordered])
                    joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                    forms = {several_side: "{s}k 1:1 - %s CHARACTER f, {s}p 3: - 3: CHARACTER" % end,
                             other: "{s}k 1:1 - %s CHARACTER, {s}p 3: - 3: CHARACTER" % end
                             if partner == "several" else
                             "{s}k 1 CHARACTER 6, {s}p 7 CHARACTER 6"}
                    separator = {s: "" if partner == "fixed" and s == other
                                 else " FIELDSEPARATOR ','" for s in sides}
                    task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                            f"/INFILE left.txt STREAM LF{separator['left']}\n{joinkeys}lk\n"
                            f"/INFILE right.txt STREAM LF{separator['right']}\n{joinkeys}rk\n"
                            f"/FIELDS {forms['left'].format(s='l')}, "
                            f"{forms['right'].format(s='r')}\n/JOIN UNPAIRED\n"
                            "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                    named = (f"keys over several fields to {end}: {sequence}, {several_side} "
                             f"against {partner}, {'sorted' if given_sorted else 'to sort'}")
                    for method in methods_for(given_sorted):
                        if os.path.exists(out):
                            os.unlink(out)
                        status, err = run(work, task, dict(method, LC_ALL=where))
                        if status != 0:
                            fail(f"{named} {method}", f"status {status}: {err}")
                            continue
                        got = read(out).decode().splitlines()
                        hash_join = "TLV_SMALL_JOIN_SIDE" in method and "(HSJ" not in err
                        if sorted(got) != sorted(expected):
                            fail(f"{named} {method}", f"{len(got)} records, {len(expected)} "
                                 "expected; not python3's pairs")
                        elif not hash_join:
                            shown = [key_of[g.strip()[:6]] for g in got]
                            if shown != sorted(shown):
                                fail(f"{named} {method}", "not in the keys' order")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def delimited_keys_with_and_without_a_length_pair_as_sort_k(work):
    """A key over a delimited field without a length of its own joined to one over the first six
    bytes of a delimited field, collated by the locale (en_US.utf8; folded in de_DE.iso88591) or
    by a folded sequence that ignores '-', either side the one with the length: each value is
    compared at its own length, the key with a length as the bytes of its field within those six
    (as GNU sort -k1.1,1.6 takes them, never filled with blanks), so "ab" pairs with "ab" and not
    with "ab  ", and a longer field pairs by its first six bytes. The side with the length read
    from one input or from two whose separators differ (',' and ';'; that stopped before the
    run). Sides given in that order or sorted by the run pair as python3 pairs them, the merge
    join in that order; the hash join, asked for, declines the keys (HSJNSK). Read with
    ENCLOSEDBY, the key with the length pairs by the piece of its field's text (a doubled quote
    once, a separator within the quotes its own), as its side's sort orders it (it stopped
    before the run)."""
    rng = random.Random(71)
    letters = "aAbB9- "
    collated = functools.cmp_to_key(locale.strcoll)
    by_locale = ("LOCALE", lambda k: (locale.strxfrm(k), collated(k)), "en_US.utf8")
    folded_locale = ("LOCALE FOLDED", lambda k: (locale.strxfrm(k.upper()), collated(k.upper())),
                     "de_DE.iso88591")
    ignored = ("ASCII NULLCHAR '-' FOLDED",
               lambda k: (k.replace("-", "").upper(),) * 2, "en_US.utf8")
    unsized, sized = "1: - 1: CHARACTER", "1:1 - 1:6 CHARACTER"
    cases = (
        # (name, sequence, the left key, the right key, which side has the length, how that
        # side is read)
        ("locale, the length right", by_locale, unsized + " f", sized + " f", "right", "bare"),
        ("folded locale, the length left", folded_locale, sized + " f", unsized + " f", "left",
         "bare"),
        ("'-' ignored, taken by the left", ignored, sized, unsized + " f", "left", "bare"),
        ("locale, the length right, separators apart", by_locale, unsized + " f", sized + " f",
         "right", "apart"),
        ("'-' ignored, the length left, separators apart", ignored, sized, unsized + " f",
         "left", "apart"),
    )
    try:
        for name, (sequence, weights, where), lkey, rkey, cut, form in cases:
            locale.setlocale(locale.LC_COLLATE, where)

            def key():
                return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 10)))
            sides = {"left": [(key(), "L%05d" % i) for i in range(1500)],
                     "right": [(key(), "R%05d" % i) for i in range(900)]}
            # The keys as compared: the side with the length reads six bytes at most.
            compared = {s: [(k[:6] if s == cut else k, p) for k, p in records]
                        for s, records in sides.items()}
            expected, key_of = unpaired_join_as_python(compared, weights)
            inputs = {}
            for given_sorted in (True, False):
                for side, records in sides.items():
                    ordered = [records[n] for n, _ in sorted(
                        enumerate(compared[side]), key=lambda r: weights(r[1][0])[1])] \
                        if given_sorted else records
                    inputs[side] = f"/INFILE {side}.txt STREAM LF FIELDSEPARATOR ','\n"
                    if side != cut or form == "bare":
                        write(os.path.join(work, side + ".txt"), ["%s,%s" % r for r in ordered])
                    else:
                        # Dealt over two inputs in turn, each in order.
                        write(os.path.join(work, side + ".txt"),
                              ["%s,%s" % r for r in ordered[::2]])
                        write(os.path.join(work, side + "2.txt"),
                              ["%s;%s" % r for r in ordered[1::2]])
                        inputs[side] += f"/INFILE {side}2.txt STREAM LF FIELDSEPARATOR ';'\n"
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                        f"{inputs['left']}{joinkeys}lk\n{inputs['right']}{joinkeys}rk\n"
                        f"/FIELDS lk {lkey}, lp 2: - 2: CHARACTER, rk {rkey}, "
                        "rp 2: - 2: CHARACTER\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE "
                        "STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                case = f"delimited keys with and without a length: {name}, {order}"
                out = os.path.join(work, "out.txt")
                for method in methods_for(given_sorted):
                    named = f"{case} {method}"
                    if os.path.exists(out):
                        os.unlink(out)
                    status, err = run(work, task, dict(method, LC_ALL=where))
                    declined = "TLV_SMALL_JOIN_SIDE" not in method or "(HSJNSK)" in err
                    if status != 0 or not declined:
                        fail(named, f"status {status}: {err}")
                        continue
                    got = read(out).decode().splitlines()
                    if sorted(got) != sorted(expected):
                        fail(named, f"{len(got)} records, {len(expected)} expected; "
                                    "not python3's pairs")
                    elif [key_of[g[:6]] for g in got] != sorted(key_of[g[:6]] for g in got):
                        fail(named, "not in the keys' order")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")
    write(os.path.join(work, "left.txt"), ['"ab",L00001', "ab,L00002", '"a""b",L00003',
                                           '"abcdefgh",L00004', '"b,",L00005'])
    write(os.path.join(work, "right.txt"), ["ab,R00001", 'a"b,R00002', "abcdef,R00003"])
    task = ("/COLLATINGSEQUENCE f LOCALE\n/INFILE left.txt STREAM LF FIELDSEPARATOR ',' "
            "ENCLOSEDBY '\"'\n/JOINKEYS lk\n/INFILE right.txt STREAM LF FIELDSEPARATOR ','\n"
            "/JOINKEYS rk\n/FIELDS lk " + sized + " f, lp 2: - 2: CHARACTER, rk " + unsized +
            " f, rp 2: - 2: CHARACTER\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    key_of = {"L00001": "ab", "L00002": "ab", "L00003": 'a"b', "L00004": "abcdef", "L00005": "b,"}
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        pairs_as_python("an enclosed delimited key of a given length against one without", work,
                        task, {"LC_ALL": "en_US.utf8"}, methods_for(False)[:2],
                        ["L00001R00001", "L00002R00001", "L00003R00002", "L00004R00003",
                         "L00005"], lambda line: locale.strxfrm(key_of[line[:6]]))
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def enclosed_pieces_and_spans_pair_as_their_sides_sort(work):
    """Keys over delimited fields read with ENCLOSEDBY '"' whose values hold the separator,
    doubled quotes and empty enclosed values: a key of the first three characters of the field
    (1:1 - 1:3) paired with a key without a length of its own of a side read without enclosing
    characters pairs by the field's text ('"a""b"' by 'a"b'; the opening quote was counted in its
    offsets, so that it paired by the quote and the text's first two bytes), and a key over two
    fields (1: - 2:) paired with one over two inputs whose separators differ (',' and ';') by the
    two texts joined by the join's separator (the left side's first input's comma) in every
    record, so that a record of the semicolon's input pairs by its fields' texts, by their
    bytes or by the en_US.utf8 locale (the locale's stopped before the run). Duplicates and
    unpaired records on both sides; every method pairs as python3 does, the merge join in the
    keys' order (the hash join may decline)."""
    rng = random.Random(173)

    def enclosed(value):
        return '"' + value.replace('"', '""') + '"' if "," in value or '"' in value or \
            rng.random() < 0.3 else value

    def text(longest):
        return "".join(rng.choice('ab,"') for _ in range(rng.randrange(0, longest + 1)))
    collated = functools.cmp_to_key(locale.strcoll)
    by_bytes = ("", "C", lambda k: (k, k.encode()))
    by_locale = ("LOCALE", "en_US.utf8", lambda k: (locale.strxfrm(k), collated(k)))
    cases = (
        # (name, the left key, the right key, compared keys, (sequence, LC_ALL, weights))
        ("a piece of an enclosed field against a key without a length", "1:1 - 1:3",
         "1: - 1:", lambda t, sep: (t[0][0][:3], t[1][0]), by_bytes),
        ("a span of enclosed fields against inputs delimited apart", "1: - 2:", "1: - 2:",
         lambda t, sep: (t[0][0] + "," + t[0][1], t[1][0] + sep + t[1][1]), by_bytes),
        ("a span of enclosed fields against inputs delimited apart by the locale", "1: - 2:",
         "1: - 2:", lambda t, sep: (t[0][0] + "," + t[0][1], t[1][0] + sep + t[1][1]),
         by_locale),
    )
    for name, lkey, rkey, compared, (sequence, where, weights) in cases:
        locale.setlocale(locale.LC_COLLATE, where)
        lefts = [((text(5), text(2)), "L%05d" % i) for i in range(3000)]
        # The right side's fields hold no separator (its inputs read no enclosing characters).
        rights = [(("".join(rng.choice('ab"') for _ in range(rng.randrange(0, 4))),
                    "".join(rng.choice('ab"') for _ in range(rng.randrange(0, 3)))),
                   "R%05d" % i) for i in range(2000)]
        left_keys = {p: compared((f, ("", "")), ",")[0] for f, p in lefts}
        # The even right records are read by the comma's input, the odd by the semicolon's:
        # both parted by the comma.
        right_keys = {p: compared((("", ""), f), ",")[1] for f, p in rights}
        sides = {"left": [(left_keys[p], p) for _, p in lefts],
                 "right": [(right_keys[p], p) for _, p in rights]}
        expected, key_of = unpaired_join_as_python(sides, weights)
        write(os.path.join(work, "left.txt"),
              [f"{enclosed(a)},{enclosed(b)},{p}" for (a, b), p in lefts])
        write(os.path.join(work, "right.txt"), [f"{a},{b},{p}" for (a, b), p in rights[::2]])
        write(os.path.join(work, "right2.txt"), [f"{a};{b};{p}" for (a, b), p in rights[1::2]])
        f = " f" if sequence else ""
        task = ((f"/COLLATINGSEQUENCE f {sequence}\n" if sequence else "") +
                "/INFILE left.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n/JOINKEYS lk\n"
                "/INFILE right.txt STREAM LF FIELDSEPARATOR ','\n"
                "/INFILE right2.txt STREAM LF FIELDSEPARATOR ';'\n/JOINKEYS rk\n"
                f"/FIELDS lk {lkey} CHARACTER{f}, lp 3: - 3: CHARACTER, rk {rkey} CHARACTER{f}, "
                "rp 3: - 3: CHARACTER\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        pairs_by_every_method(work, name, task, where, expected, key_of, "python3's")
    locale.setlocale(locale.LC_COLLATE, "C")


def pairs_by_every_method(work, name, task, where, expected, key_of, oracle):
    """Runs the join task (its sides to be sorted, writing out.txt) under LC_ALL where by every
    method: the records it writes are expected (the oracle's pairs) as a multiset, and but for
    the hash join's in the order key_of gives each record's first six bytes."""
    out = os.path.join(work, "out.txt")
    for method in methods_for(False):
        named = f"{name} {method}"
        if os.path.exists(out):
            os.unlink(out)
        status, err = run(work, task, dict(method, LC_ALL=where))
        if status != 0:
            fail(named, f"status {status}: {err}")
            continue
        got = read(out).decode().splitlines()
        if sorted(got) != sorted(expected):
            fail(named, f"{len(got)} records, {len(expected)} expected; not {oracle} pairs")
        elif "TLV_SMALL_JOIN_SIDE" not in method and \
                [key_of[g[:6]] for g in got] != sorted(key_of[g[:6]] for g in got):
            fail(named, "not in the keys' order")


def keys_longer_than_the_key_area_pair_by_their_collation(work):
    """Keys of a given length longer than 256 bytes, delimited fields ("1:1 - 1:300") and
    fields derived from a delimited field ("300 CHARACTER"), 300 bytes on both sides or 280
    against 300 (either side the shorter), collated by the en_US.utf8 locale as it stands and
    ignoring '-', by ASCII FOLDED (a table) and by a folded sequence that ignores '-' (a
    transform); delimited ones by the locale of records in an EBCDIC code page too (CP37USA,
    read as the locale's characters): values sharing a long beginning and differing past the
    256th byte (by case, blanks and '-') pair as python3 pairs them by the weights of each value
    within its side's length filled with blanks to the longer length (locale.strxfrm, the
    sequences' weights), the merge join in that order, by every method; the hash join leaves a
    derived key paired with a delimited one to the merge join (HSJKTM). They stopped as not
    built: longer than a key area's copy."""
    rng = random.Random(5385)
    stem = "".join(rng.choice("ab") for _ in range(270))

    def key():
        return stem[:rng.randrange(250, 270)] + \
            "".join(rng.choice("aAbB -") for _ in range(rng.randrange(0, 3)))
    sequences = (("LOCALE", lambda k: locale.strxfrm(k)),
                 ("LOCALE NULLCHAR '-'", lambda k: locale.strxfrm(k.replace("-", ""))),
                 ("ASCII FOLDED", lambda k: k.upper()),
                 ("ASCII NULLCHAR '-' FOLDED", lambda k: k.replace("-", "").upper()))
    # (left key, right key): a delimited field of a length ("d") or one derived ("v").
    forms = (("d", 300, "d", 300), ("d", 280, "d", 300), ("d", 300, "d", 280),
             ("v", 300, "v", 300), ("d", 300, "v", 300), ("v", 280, "d", 300),
             ("v", 300, "d", 280))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for sequence, weights in sequences:
            for lform, llength, rform, rlength in forms:
                codecs = (("", "utf-8"), (" ENCODING CP37USA", "cp037")) \
                    if sequence == "LOCALE" and lform == rform == "d" else (("", "utf-8"),)
                for encoding, codec in codecs:
                    longest = max(llength, rlength)
                    cut = {"left": llength, "right": rlength}
                    sides = {"left": [(key(), "L%05d" % i) for i in range(500)],
                             "right": [(key(), "R%05d" % i) for i in range(300)]}
                    for side, records in sides.items():
                        with open(os.path.join(work, side + ".txt"), "wb") as f:
                            f.write("".join("%s,%s\n" % r for r in records).encode(codec))
                    compared = {s: [(k[:cut[s]].ljust(longest), p) for k, p in records]
                                for s, records in sides.items()}
                    expected, key_of = unpaired_join_as_python(
                        compared, lambda k: (weights(k),) * 2)
                    fields, derived = ["lp 2:", "rp 2:", "lf 1:", "rf 1:"], ""
                    for name, form, length in (("lk", lform, llength), ("rk", rform, rlength)):
                        if form == "d":
                            fields.append(f"{name} 1:1 - 1:{length}")
                        else:
                            derived += f"/DERIVEDFIELD {name} {name[0]}f {length} CHARACTER\n"
                    source = f"STREAM LF FIELDSEPARATOR ','{encoding}\n"
                    task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n/INFILE left.txt {source}"
                            f"/JOINKEYS lk\n/INFILE right.txt {source}/JOINKEYS rk\n"
                            f"/FIELDS {', '.join(fields)}\n{derived}/JOIN UNPAIRED\n"
                            f"/OUTFILE out.txt OVERWRITE STREAM LF{encoding}\n"
                            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                    pairs_as_python(f"long keys by {sequence}: {lform}{llength} against "
                                    f"{rform}{rlength}{encoding}", work, task,
                                    {"LC_ALL": "en_US.utf8"}, methods_for(False), expected,
                                    lambda line: key_of[line[:6]], codec,
                                    "HSJKTM" if lform != rform else None)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def spans_of_sides_delimited_apart_pair_by_their_texts(work):
    """Keys over two delimited fields (1: - 2:) of sides delimited by ',' and ';', read with
    ENCLOSEDBY '"' (values holding their side's separator and doubled quotes, quoted or not at
    random) or bare: both sides' spans are the two fields' texts joined by the join's separator,
    the left side's first input's, so that '"a",b' pairs with 'a;"b"' and 'a;b'. Every method
    pairs as python3's csv reading joined by that separator, and as GNU join over both sides
    written "key<TAB>payload" and sorted by GNU sort; the merge join in the keys' order (the
    hash join may decline). Each side's spans were parted by its own separator: bare ones paired
    no record of the other side, and enclosed ones stopped the run before it."""
    import csv
    import io
    rng = random.Random(211)

    def enclosed(value, sep):
        return '"' + value.replace('"', '""') + '"' \
            if sep in value or '"' in value or rng.random() < 0.3 else value

    def values(letters, count):
        return [("".join(rng.choice(letters) for _ in range(rng.randrange(0, 3))),
                 "".join(rng.choice(letters) for _ in range(rng.randrange(0, 3))))
                for _ in range(count)]
    cases = (
        # (name, the left side's separator and ENCLOSEDBY, the right side's)
        ("',' enclosed against ';' enclosed", (",", True), (";", True)),
        ("',' enclosed against ';' bare", (",", True), (";", False)),
        ("';' bare against ',' enclosed", (";", False), (",", True)),
        ("',' bare against ';' bare", (",", False), (";", False)),
    )
    for name, (lsep, lquoted), (rsep, rquoted) in cases:
        sides = {}
        for side, sep, quoted, count, tag in (("left", lsep, lquoted, 3000, "L"),
                                              ("right", rsep, rquoted, 2000, "R")):
            rows = values("ab" + (sep + '"' if quoted else ""), count)
            lines = [sep.join((enclosed(a, sep), enclosed(b, sep)) if quoted else (a, b)) +
                     sep + "%s%05d" % (tag, i) for i, (a, b) in enumerate(rows)]
            write(os.path.join(work, side + ".txt"), lines)
            # The records as python3's csv module reads them, their spans joined by the join's
            # separator (the left side's).
            parsed = csv.reader(io.StringIO("".join(line + "\n" for line in lines)),
                                delimiter=sep)
            sides[side] = [(r[0] + lsep + r[1], r[2]) for r in parsed]
            write(os.path.join(work, side + ".tab"), [k + "\t" + p for k, p in sides[side]])
        expected, key_of = unpaired_join_as_python(sides, lambda k: (k, k.encode()))
        gnu = subprocess.run(
            "sort -s -t'\t' -k1,1 left.tab > left.sorted && "
            "sort -s -t'\t' -k1,1 right.tab > right.sorted && "
            "join -t'\t' -a1 -a2 -e '' -o 1.2,2.2 left.sorted right.sorted",
            shell=True, cwd=work, stdout=subprocess.PIPE, check=True,
            env=dict(os.environ, LC_ALL="C")).stdout.decode()
        joined = [line.replace("\t", "") for line in gnu.splitlines()]
        if sorted(joined) != sorted(expected):
            fail(f"spans of sides delimited apart, {name}: the references",
                 "GNU join and python3 differ")
            continue
        enclosing = {True: " ENCLOSEDBY '\"'", False: ""}
        task = (f"/INFILE left.txt STREAM LF FIELDSEPARATOR '{lsep}'{enclosing[lquoted]}\n"
                "/JOINKEYS lk\n"
                f"/INFILE right.txt STREAM LF FIELDSEPARATOR '{rsep}'{enclosing[rquoted]}\n"
                "/JOINKEYS rk\n/FIELDS lk 1: - 2: CHARACTER, lp 3: - 3: CHARACTER, "
                "rk 1: - 2: CHARACTER, rp 3: - 3: CHARACTER\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        pairs_by_every_method(work, f"spans of sides delimited apart, {name}", task, "C",
                              joined, key_of, "GNU join's")


def blank_parted_sides_pair_with_sides_of_their_own_delimiters(work):
    """A side read without a FIELDSEPARATOR (its fields parted by runs of blanks and tabs, a field
    after the first holding the run before it, as GNU sort -k reads them) joined to one read with
    FIELDSEPARATOR ',' ENCLOSEDBY '"' (keys holding commas and doubled quotes, quoted or not at
    random), either side the blank-parted one, or to another blank-parted side, in one-byte and
    UTF-16LE records: each side's fields are found by its own delimiters, so that 'ab<blanks>L1'
    pairs with '"ab",R1' and 'ab,R2'. Every method pairs as python3 splits and reads the lines (re,
    csv), the merge join in the keys' byte order. They stopped the run as not built."""
    import csv
    rng = random.Random(5301)

    def blank_parted(key, payload):
        return key + "".join(rng.choice(" \t") for _ in range(rng.randrange(1, 4))) + payload

    def enclosed(key, payload):
        quoted = "," in key or '"' in key or rng.random() < 0.4
        return ('"' + key.replace('"', '""') + '"' if quoted else key) + "," + payload
    forms = {
        "blanks": ("STREAM LF", lambda line: re.findall(r"[ \t]*[^ \t]+", line), "ab"),
        "enclosed": ("STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'",
                     lambda line: next(csv.reader([line])), 'ab,"'),
    }
    makers = {"blanks": blank_parted, "enclosed": enclosed}
    for left_form, right_form, encoding, codec in (
            ("blanks", "enclosed", "", "latin-1"),
            ("enclosed", "blanks", "", "latin-1"),
            ("blanks", "blanks", "", "latin-1"),
            ("blanks", "enclosed", "UTF-16LE", "utf-16-le")):
        sides, lines = {}, {}
        for side, form, count, tag in (("left", left_form, 900, "L"),
                                       ("right", right_form, 600, "R")):
            letters = forms[form][2]
            keys = ["".join(rng.choice(letters) for _ in range(rng.randrange(1, 4)))
                    for _ in range(count)]
            lines[side] = [makers[form](k, "%s%05d" % (tag, i)) for i, k in enumerate(keys)]
            with open(os.path.join(work, side + ".txt"), "wb") as f:
                f.write("".join(line + "\n" for line in lines[side]).encode(codec))
            # The fields as python3 finds them; the key must be the one each line was made of.
            fields = [forms[form][1](line) for line in lines[side]]
            if [f[0] for f in fields] != keys:
                fail(f"blank-parted sides {left_form}/{right_form}", "python3 reads other keys")
            sides[side] = [(f[0], f[1]) for f in fields]
        expected, _ = unpaired_join_as_python(sides, lambda k: (k.encode(), k.encode()))
        key_of = {re.search(r"[LR]\d{5}", p).group(): k.encode()
                  for records in sides.values() for k, p in records}
        code = f" ENCODING {encoding}" if encoding else ""
        task = (f"/INFILE left.txt {forms[left_form][0]}{code}\n/JOINKEYS lk\n"
                f"/INFILE right.txt {forms[right_form][0]}{code}\n/JOINKEYS rk\n"
                "/FIELDS lk 1: - 1: CHARACTER, lp 2: - 2: CHARACTER, "
                "rk 1: - 1: CHARACTER, rp 2: - 2: CHARACTER\n/JOIN UNPAIRED\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF{code}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in methods_for(False):
            named = f"blank-parted sides {left_form}/{right_form} {encoding or 'one byte'} {method}"
            status, err = run(work, task, method)
            if status != 0:
                fail(named, f"status {status}: {err}")
                continue
            got = read(os.path.join(work, "out.txt")).decode(codec).splitlines()
            if sorted(got) != sorted(expected):
                fail(named, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
            elif "TLV_SMALL_JOIN_SIDE" not in method:
                shown = [key_of[re.search(r"[LR]\d{5}", g).group()] for g in got]
                if shown != sorted(shown):
                    fail(named, "not in the keys' order")


def wide_spans_of_inputs_read_apart_pair_by_the_partners_table(work):
    """A key over two delimited fields ("1: - 2:") of a side of two UTF-16LE inputs that share
    their separator but whose headers place their names apart, beside a key of six characters at
    a fixed place of UTF-16LE records, under ASCII FOLDED: each record's span (its two fields'
    texts and the separator between them) is weighed by the partner's table a byte at a time, a
    shorter one filled with blanks, in the pairing and on its side's sort alike, so that "ab,b"
    pairs with "AB,B  ". Read without enclosing characters, or with seventeen enclosing pairs
    (some fields within the seventeenth). Every method pairs as python3 reads, folds and fills
    the keys, the merge join in that order; the headers' names give the payloads. Both stopped
    as not built."""
    rng = random.Random(5303)
    openings = '"!#$%&*+/:;<=>?@['

    def text(longest):
        return "".join(rng.choice("aAbB") for _ in range(rng.randrange(0, longest)))
    for name, enclosing in (("bare", ""), ("seventeen enclosing pairs",
                                           "".join(f" ENCLOSEDBY '{c}'" for c in openings))):
        def field(value):
            return "[" + value + "[" if enclosing and rng.random() < 0.3 else value
        sides = {"left": [], "right": []}
        lines = {"l1.csv": ["k,v,a"], "l2.csv": ["v,k,a"]}
        for i in range(500):
            a, b = text(4), text(3)
            sides["left"].append((a + "," + b, "L%05d" % i))
            lines["l1.csv" if i < 300 else "l2.csv"].append(f"{field(a)},{field(b)},L{i:05d}")
        sides["right"] = [((text(4) + "," + text(3)).ljust(6), "R%05d" % i) for i in range(400)]
        lines["right.txt"] = [k + p for k, p in sides["right"]]
        for file, written in lines.items():
            with open(os.path.join(work, file), "wb") as f:
                f.write("".join(line + "\n" for line in written).encode("utf-16-le"))
        expected, key_of = unpaired_join_as_python(
            sides, lambda k: (k.upper().rstrip(" "), k.upper().ljust(6).encode()))
        # A missing payload at a fixed place is blank, a missing delimited one empty.
        expected = [e + " " * 6 if len(e) == 6 and e[0] == "L" else e for e in expected]
        code = " ENCODING UTF-16LE"
        task = ("/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
                "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
                "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT n2\n"
                f"/INFILE l1.csv STREAM LF FIELDSEPARATOR ','{enclosing} HEADER h1{code} "
                "LAYOUT n1\n"
                f"/INFILE l2.csv STREAM LF FIELDSEPARATOR ','{enclosing} HEADER h2{code} "
                "LAYOUT n2\n"
                f"/JOINKEYS lk\n/INFILE right.txt STREAM LF{code}\n/JOINKEYS rk\n"
                "/FIELDS lk 1: - 2: CHARACTER, rk 1 CHARACTER 12, rp 13 CHARACTER 12\n"
                f"/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF{code}\n"
                "/REFORMAT LEFTSIDE:a, RIGHTSIDE:rp\n")
        for method in methods_for(False):
            named = f"wide spans of inputs read apart, {name} {method}"
            status, err = run(work, task, method)
            if status != 0:
                fail(named, f"status {status}: {err}")
                continue
            got = read(os.path.join(work, "out.txt")).decode("utf-16-le").splitlines()
            if sorted(got) != sorted(expected):
                fail(named, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
            elif "TLV_SMALL_JOIN_SIDE" not in method:
                shown = [key_of[g[:6]] for g in got]
                if shown != sorted(shown):
                    fail(named, "not in the keys' order")


def wide_keys_of_many_enclosed_inputs_pair_by_the_partners_table(work):
    """A delimited key ("1:") of a side of 400 UTF-16LE inputs separated by ',' and ';' in turn
    (each found by its own delimiters), each read with 84 enclosing pairs (more inputs times pairs
    than 32767), beside a key of four characters at a fixed place of UTF-16LE records, under ASCII
    FOLDED: each key is its text without its enclosing characters, a doubled closing character
    inside it once ("[a[[b[" is "a[b"), weighed by the partner's table a byte at a time and filled
    with blanks, so that it pairs with "A[B ". Every method pairs as python3 reads and folds the
    keys, the merge join in that order. It stopped as not built."""
    rng = random.Random(5361)
    openings = ('"!#$%&*+/:<=>?@[]^_`{|}~()-.0123456789CDEFGHIJKMNOPQSTUVWXYZ'
                "cdefghijklmnopqrstuvwxyz")
    enclosing = "".join(f" ENCLOSEDBY '{c}'" for c in openings)

    def text():
        return "".join(rng.choice("aAbB[#") for _ in range(rng.randrange(0, 5)))

    def field(value):
        # Enclosed by the pair of a character it holds (doubled inside), or by another at random.
        inside = [c for c in value if c in "[#"]
        c = inside[0] if inside else rng.choice(openings) if rng.random() < 0.5 else ""
        return c + value.replace(c, c + c) + c if c else value
    sides = {"left": [], "right": []}
    task = "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
    for n in range(400):
        separator = ",;"[n % 2]
        lines = []
        for i in range(2 * n, 2 * n + 2):
            value = text()
            sides["left"].append((value, "L%05d" % i))
            lines.append(f"{field(value)}{separator}L{i:05d}")
        with open(os.path.join(work, f"l{n}.w"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode("utf-16-le"))
        task += (f"/INFILE l{n}.w STREAM LF FIELDSEPARATOR '{separator}'{enclosing} "
                 "ENCODING UTF-16LE\n")
    sides["right"] = [(text()[:4].ljust(4), "R%05d" % i) for i in range(300)]
    with open(os.path.join(work, "right.w"), "wb") as f:
        f.write("".join(k + p + "\n" for k, p in sides["right"]).encode("utf-16-le"))
    expected, key_of = unpaired_join_as_python(
        sides, lambda k: (k.upper().rstrip(" "), k.upper().ljust(4).encode()))
    # A missing payload at a fixed place is blank, a missing delimited one empty.
    expected = [e + " " * 6 if len(e) == 6 and e[0] == "L" else e for e in expected]
    task += ("/JOINKEYS lk\n/INFILE right.w STREAM LF ENCODING UTF-16LE\n/JOINKEYS rk\n"
             "/FIELDS lk 1:, lp 2:, rk 1 CHARACTER 8, rp 9 CHARACTER 12\n/JOIN UNPAIRED\n"
             "/OUTFILE out.w OVERWRITE STREAM LF ENCODING UTF-16LE\n"
             "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    for method in methods_for(False):
        named = f"wide keys of 400 inputs of 84 enclosing pairs {method}"
        status, err = run(work, task, method)
        if status != 0:
            fail(named, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.w")).decode("utf-16-le").splitlines()
        if sorted(got) != sorted(expected):
            fail(named, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
        elif "TLV_SMALL_JOIN_SIDE" not in method:
            shown = [key_of[re.search(r"[LR]\d{5}", g).group()] for g in got]
            if shown != sorted(shown):
                fail(named, "not in the keys' order")


def wide_spans_ending_within_a_field_pair_by_the_locale(work):
    """A key over two delimited fields ending within the second ("1:1 - 2:2") of UTF-16LE and
    UTF-32BE sides read with ENCLOSEDBY '"' (first fields holding the separator and doubled
    quotes, quoted or not at random), collated by the en_US.utf8 locale as it stands and
    ignoring '-', against a key over two fields ("1: - 2:") of a side of the same encoding read
    without enclosing characters: the span is the first field's text, the separator and the
    first two characters of the second field, so that '"a,""b",bba' pairs with 'a,"b,bb'.
    Every method pairs as python3 reads the fields and weighs them (locale.strxfrm), the merge
    join in that order. Both it and a sort by such a key stopped as not built."""
    rng = random.Random(5367)

    def text(alphabet, longest):
        return "".join(rng.choice(alphabet) for _ in range(rng.randrange(0, longest + 1)))

    def enclosed(value):
        return '"' + value.replace('"', '""') + '"' if "," in value or '"' in value or \
            rng.random() < 0.3 else value
    lefts = [((text('aAb-\u00e9,"', 3), text("ab-", 3)), "L%05d" % i) for i in range(600)]
    rights = [((text("aAb-\u00e9", 3), text("ab-", 2)), "R%05d" % i) for i in range(400)]
    sides = {"left": [(a + "," + b[:2], p) for (a, b), p in lefts],
             "right": [(a + "," + b, p) for (a, b), p in rights]}
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    for sequence, weighed in (("LOCALE", lambda k: locale.strxfrm(k)),
                              ("LOCALE NULLCHAR '-'",
                               lambda k: locale.strxfrm(k.replace("-", "")))):
        expected, key_of = unpaired_join_as_python(sides, lambda k: (weighed(k), weighed(k)))
        for encoding, codec in (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be")):
            for name, lines in (("left.w", [f"{enclosed(a)},{b},{p}" for (a, b), p in lefts]),
                                ("right.w", [f"{a},{b},{p}" for (a, b), p in rights])):
                with open(os.path.join(work, name), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            code = f" ENCODING {encoding}"
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    f"/INFILE left.w STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'{code}\n"
                    f"/JOINKEYS lk\n/INFILE right.w STREAM LF FIELDSEPARATOR ','{code}\n"
                    "/JOINKEYS rk\n/FIELDS lk 1:1 - 2:2, lp 3:, rk 1: - 2:, rp 3:\n"
                    f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF{code}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for method in methods_for(False):
                named = f"wide spans ending within a field, {sequence} {encoding} {method}"
                status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                if status != 0:
                    fail(named, f"status {status}: {err}")
                    continue
                got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
                if sorted(got) != sorted(expected):
                    fail(named, f"{len(got)} records, {len(expected)} expected; "
                                "not python3's pairs")
                elif "TLV_SMALL_JOIN_SIDE" not in method:
                    shown = [key_of[g[:6]] for g in got]
                    if shown != sorted(shown):
                        fail(named, "not in the keys' order")
    locale.setlocale(locale.LC_COLLATE, "C")


def wide_spans_of_enclosed_fields_pair_by_their_texts(work):
    """Keys over two delimited fields (1: - 2:) of UTF-16LE/BE and UTF-32LE/BE sides read with
    ENCLOSEDBY '"' (values holding the separator and doubled quotes, quoted or not at random),
    against a side of the same separator or of ';': both sides' spans are the two fields' texts
    joined by the left side's separator, so that '"a,",b' pairs with '"a,";"b"'. Every method
    pairs as python3's csv reading joined so, by the texts' bytes and by the en_US.utf8 locale
    (python3's strxfrm); the merge join in the keys' order (the hash join may decline). They
    stopped the run as not built."""
    import csv
    import io
    import locale
    rng = random.Random(5354)

    def enclosed(value, sep):
        return '"' + value.replace('"', '""') + '"' \
            if sep in value or '"' in value or rng.random() < 0.3 else value

    def values(letters, count):
        return [tuple("".join(rng.choice(letters) for _ in range(rng.randrange(0, 3)))
                      for _ in range(2)) for _ in range(count)]
    cases = (
        # (name, the right side's separator)
        ("',' against ','", ","),
        ("',' against ';'", ";"),
    )
    orders = (("by bytes", "", "C"), ("by the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n",
                                      "en_US.utf8"))
    for encoding, codec in WIDE_ENCODINGS:
        form = f" ENCODING {encoding}"
        for name, rsep in cases:
            sides = {}
            for side, sep, count, tag in (("left", ",", 600, "L"), ("right", rsep, 400, "R")):
                rows = values('ab\u00e9\u2c41,;"', count)
                lines = [sep.join((enclosed(a, sep), enclosed(b, sep))) + sep + "%s%05d" % (tag, i)
                         for i, (a, b) in enumerate(rows)]
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
                parsed = csv.reader(io.StringIO("".join(line + "\n" for line in lines)),
                                    delimiter=sep)
                sides[side] = [(r[0] + "," + r[1], r[2]) for r in parsed]
            for order_name, collating, where in orders:
                if where == "C":
                    longest = max(len(k) for records in sides.values() for k, _ in records)
                    expected, key_of = unpaired_join_as_python(
                        sides, lambda k: (k, k.ljust(longest).encode(codec)))
                else:
                    locale.setlocale(locale.LC_COLLATE, where)
                    expected, key_of = unpaired_join_as_python(
                        sides, lambda k: (locale.strxfrm(k), locale.strxfrm(k)))
                    locale.setlocale(locale.LC_COLLATE, "C")
                task = (f"{collating}/INFILE left.w STREAM LF FIELDSEPARATOR ',' "
                        f"ENCLOSEDBY '\"'{form}\n/JOINKEYS lk\n"
                        f"/INFILE right.w STREAM LF FIELDSEPARATOR '{rsep}' "
                        f"ENCLOSEDBY '\"'{form}\n/JOINKEYS rk\n"
                        "/FIELDS lk 1: - 2: CHARACTER, lp 3: - 3: CHARACTER, "
                        "rk 1: - 2: CHARACTER, rp 3: - 3: CHARACTER\n/JOIN UNPAIRED\n"
                        f"/OUTFILE out.w OVERWRITE STREAM LF{form}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                label = f"wide enclosed spans {encoding} {name} {order_name}"
                out = os.path.join(work, "out.w")
                for method in methods_for(False):
                    if os.path.exists(out):
                        os.unlink(out)
                    status, err = run(work, task, dict(method, LC_ALL=where))
                    if status != 0:
                        fail(f"{label} {method}", f"status {status}: {err}")
                        continue
                    got = read(out).decode(codec).splitlines()
                    if sorted(got) != sorted(expected):
                        fail(f"{label} {method}", f"{len(got)} records, {len(expected)} "
                             "expected; not python3's pairs")
                    elif "TLV_SMALL_JOIN_SIDE" not in method and \
                            [key_of[g[:6]] for g in got] != sorted(key_of[g[:6]] for g in got):
                        fail(f"{label} {method}", "not in the keys' order")


def blank_delimited_keys_pair_as_nulls(work):
    """Keys over delimited fields null when blank (NULLIFEMPTY), plain, collated by the en_US.utf8
    locale or by a folded sequence that ignores '-', read bare or with ENCLOSEDBY '"' (blank
    values enclosed too), and plain ones running to the record's end: an empty value and one of spaces and tabs are both null, the nulls of
    both sides pair with each other and come first, as the sides' sort orders them; other values
    pair as python3 compares them (blank-padded; locale.strxfrm; the sequence's weights). Sides
    given in that order or sorted by the run, the merge join in that order; the hash join runs
    for plain keys and declines collated ones (HSJNSK)."""
    rng = random.Random(79)
    blanks = ["", " ", "  ", "\t", " \t "]
    cases = (
        # (name, sequence statement, the field's sequence, a value's weights, its letters;
        # glibc's strxfrm and strcoll disagree on '-', which the locale's values leave out)
        ("plain", "", "", lambda v: v.rstrip(" "), "aAbB9-"),
        ("locale", "/COLLATINGSEQUENCE f LOCALE\n", " f", locale.strxfrm, "aAbB9"),
        ("'-' ignored", "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n", " f",
         lambda v: v.replace("-", "").upper(), "aAbB9-"),
    )
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        for name, statement, own, weights, letters in cases:
            def value(letters=letters):
                if rng.random() < 0.4:
                    return rng.choice(blanks)
                return "".join(rng.choice(letters) for _ in range(rng.randrange(1, 4)))

            def key(v, weights=weights):
                # None for a null, ordered first; the value's weights otherwise.
                return (0, "") if v.strip(" \t") == "" else (1, weights(v))
            sides = {"left": [(value(), "L%05d" % i) for i in range(400)],
                     "right": [(value(), "R%05d" % i) for i in range(300)]}
            expected, _ = outer_join_by_value(sides["left"], sides["right"], key)
            expected = [line.strip(" ") for line in expected]
            key_of = {p: key(v) for records in sides.values() for v, p in records}
            # Delimited, bare or enclosed; and, not collated, running to the record's end behind
            # the payload, sorted by the run.
            for enclosing in ("", " ENCLOSEDBY '\"'") + (() if own else (None,)):
                for given_sorted in (True, False) if enclosing is not None else (False,):
                    for side, records in sides.items():
                        ordered = sorted(records, key=lambda r: key(r[0])) \
                            if given_sorted else records
                        lines = [r[1] + r[0] if enclosing is None else
                                 '"%s",%s' % r if enclosing and int(r[1][1:]) % 3 == 0
                                 else "%s,%s" % r for r in ordered]
                        write(os.path.join(work, side + ".txt"), lines)
                    joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                    if enclosing is None:
                        inputs = [("/INFILE %s.txt STREAM LF\n/RECORDLAYOUT %sr { %sp 6, "
                                   "%sk CHARACTER NULLIFEMPTY }\n" % (s, s[0], s[0], s[0]))
                                  for s in ("left", "right")]
                    else:
                        inputs = [(f"/INFILE {s}.txt STREAM LF FIELDSEPARATOR ','{enclosing}\n"
                                   f"/DELIMITEDRECORDLAYOUT {s[0]}r {{ {s[0]}k CHARACTER{own} "
                                   f"NULLIFEMPTY, {s[0]}p }}\n") for s in ("left", "right")]
                    task = (f"{statement}{inputs[0]}{joinkeys}lk\n{inputs[1]}{joinkeys}rk\n"
                            "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                    form = {"": "", None: ", to the record's end"}.get(enclosing, ", enclosed")
                    case = (f"keys null when blank: {name}{form}, "
                            f"{'sorted' if given_sorted else 'to sort'}")
                    out = os.path.join(work, "out.txt")
                    for method in methods_for(given_sorted):
                        named = f"{case} {method}"
                        if os.path.exists(out):
                            os.unlink(out)
                        status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                        hashed = "TLV_SMALL_JOIN_SIDE" in method
                        if status != 0 or (hashed and own == "" and "(HSJ" in err):
                            fail(named, f"status {status}: {err}")
                            continue
                        # A side without its record is blank where its payload has a place.
                        got = [g.strip(" ") for g in read(out).decode().splitlines()]
                        if sorted(got) != sorted(expected):
                            fail(named, f"{len(got)} records, {len(expected)} expected; "
                                        "not python3's pairs")
                        elif not hashed:
                            shown = [key_of[g[:6]] for g in got]
                            if shown != sorted(shown):
                                fail(named, "not in the keys' order")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def enclosed_delimited_keys_pair_by_their_values(work):
    """Keys over delimited fields read with ENCLOSEDBY '"' whose values hold the separator, blanks
    and doubled quotes (enclosed when they must be, and every third line anyway, so that one value
    comes enclosed on one side and bare on the other): each value compared without its enclosing
    characters and with a doubled quote once, as python3's csv reads it, plain (filled with
    blanks) or by the en_US.utf8 locale at its own length. Sides given in that order or sorted by
    the run pair as python3 pairs them, the merge join in that order (the hash join as well for
    plain keys)."""
    import csv
    rng = random.Random(73)
    collated = functools.cmp_to_key(locale.strcoll)
    cases = (
        # (name, sequence statement, the value's (pairing, order) keys, the field's sequence)
        ("plain", "", lambda v: (v.rstrip(" "),) * 2, ""),
        ("locale", "/COLLATINGSEQUENCE f LOCALE\n", lambda v: (v, collated(v)), " f"),
    )

    def enclosed(value, always):
        if always or "," in value or '"' in value:
            return '"' + value.replace('"', '""') + '"'
        return value
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, sequence, weights, own in cases:
            def key():
                return "".join(rng.choice('ab ,"-') for _ in range(rng.randrange(0, 5)))
            sides = {"left": [(key(), "L%05d" % i) for i in range(1200)],
                     "right": [(key(), "R%05d" % i) for i in range(800)]}
            lines = {s: [enclosed(k, i % 3 == (0 if s == "left" else 1)) + "," + p
                         for i, (k, p) in enumerate(records)] for s, records in sides.items()}
            # python3's reading of the lines is what the keys must hold.
            for s in sides:
                read_back = [row[0] for row in csv.reader(lines[s])]
                if read_back != [k for k, _ in sides[s]]:
                    fail(f"enclosed keys: {name}", "python3's csv reads other values")
            expected, key_of = unpaired_join_as_python(sides, weights)
            for given_sorted in (True, False):
                for side, records in sides.items():
                    ranked = sorted(range(len(records)), key=lambda i: weights(records[i][0])[1]) \
                        if given_sorted else range(len(records))
                    write(os.path.join(work, side + ".txt"), [lines[side][i] for i in ranked])
                joinkeys = "/JOINKEYS SORTED " if given_sorted else "/JOINKEYS "
                source = "STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'"
                task = (f"{sequence}/INFILE left.txt {source}\n{joinkeys}lk\n"
                        f"/INFILE right.txt {source}\n{joinkeys}rk\n"
                        f"/FIELDS lk 1: - 1: CHARACTER{own}, lp 2: - 2: CHARACTER, "
                        f"rk 1: - 1: CHARACTER{own}, rp 2: - 2: CHARACTER\n/JOIN UNPAIRED\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                order = "sorted" if given_sorted else "to sort"
                methods = methods_for(given_sorted) if not own else \
                    ({}, {"TLV_HIGH_SPEED_JOIN": "7"})
                for method in methods:
                    named = f"enclosed keys: {name}, {order} {method}"
                    status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                    if status != 0 or "(HSJ" in err:
                        fail(named, f"status {status}: {err}")
                        continue
                    got = read(os.path.join(work, "out.txt")).decode().splitlines()
                    if sorted(got) != sorted(expected):
                        fail(named, f"{len(got)} records, {len(expected)} expected; "
                                    "not python3's pairs")
                    elif "TLV_SMALL_JOIN_SIDE" not in method:
                        shown = [key_of[g[:6]] for g in got]
                        if shown != sorted(shown):
                            fail(named, "not in the keys' order")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def long_folded_keys_pair_as_python(work):
    """Keys over the first 300 bytes of delimited fields under ASCII FOLDED (longer than the key
    area holds weights for), values sharing their first 270 bytes and differing in case or in
    their last bytes: sides the run sorts pair as python3 pairs the folded values filled with
    blanks, by the merge join threaded and inline and by the hash join with either side small."""
    rng = random.Random(103)
    stem = "".join(rng.choice("aAbB9-") for _ in range(270))

    def key():
        return stem + "".join(rng.choice("abAB") for _ in range(rng.randrange(0, 4)))
    sides = {"left": [(key(), "L%05d" % i) for i in range(300)],
             "right": [(key(), "R%05d" % i) for i in range(200)]}
    for side, records in sides.items():
        write(os.path.join(work, side + ".txt"), ["%s,%s" % r for r in records])
    expected, key_of = unpaired_join_as_python(
        sides, lambda k: (k[:300].upper().rstrip(" "),) * 2)
    task = ("/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
            "/INFILE left.txt STREAM LF FIELDSEPARATOR ','\n/JOINKEYS lk\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR ','\n/JOINKEYS rk\n"
            "/FIELDS lk 1:1 - 1:300 CHARACTER, lp 2: - 2: CHARACTER, "
            "rk 1:1 - 1:300 CHARACTER, rp 2: - 2: CHARACTER\n/JOIN UNPAIRED\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    pairs_as_python("folded keys of 300 bytes", work, task, {}, methods_for(False), expected,
                    lambda line: key_of[line[:6]])


def missing_sides_indicated_field_is_null(work):
    """A left field with its own indicator byte (NULLBYTEPREFIX, 0 for null) written to an XML
    target: python3's xml.etree reads each joined record's value, null (empty) where the
    indicator says so and where the record lacks the left side, never the fill's blanks; the
    right side's plain field keeps its fill; whether the join writes or its output leg does."""
    import xml.etree.ElementTree as E
    rng = random.Random(29)
    left = {"K%05d" % k: (rng.randrange(3) != 0, "v%03d" % k) for k in rng.sample(range(1000), 400)}
    right = {"K%05d" % k: "r%03d" % k for k in rng.sample(range(1000), 400)}
    with open(os.path.join(work, "l.txt"), "wb") as f:
        for key, (present, value) in left.items():
            f.write(key.encode() + (b"\x01" if present else b"\x00") + value.encode() + b"\n")
    write(os.path.join(work, "r.txt"), [k + v for k, v in right.items()])
    expected = [[(left[k][1] if left[k][0] else "") if k in left else "",
                 right.get(k, " " * 4)] for k in sorted(set(left) | set(right))]
    task = ("/INFILE l.txt STREAM LF\n/RECORDLAYOUT lr { lk 6, li 1, lv 4 NULLBYTEPREFIX }\n"
            "/JOINKEYS lk\n/INFILE r.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 4\n"
            "/JOINKEYS rk\n/JOIN UNPAIRED\n/RECORDLAYOUT rec { R { a 4, b 4 } }\n"
            "/DYNAMICLAYOUT D XML BASELAYOUT rec "
            "MODIFICATION D.R.a REPLACEWITH LEFTSIDE:lv, D.R.b REPLACEWITH RIGHTSIDE:rv\n"
            "/OUTFILE o.xml XML ENCODING UTF-8 OVERWRITE\n/REFORMAT LAYOUT D\n")
    for environment in ({}, {"TLV_HIGH_SPEED_JOIN": "2"}, {"TLV_HIGH_SPEED_JOIN": "7"}):
        status, err = run(work, task, environment)
        if status != 0:
            fail(f"indicated field of a missing side {environment}", err)
            continue
        got = [[r.find(n).text or "" for n in ("lv", "rv")]
               for r in E.parse(os.path.join(work, "o.xml")).getroot()]
        if got != expected:
            wrong = [(g, w) for g, w in zip(got, expected) if g != w][:3]
            fail(f"indicated field of a missing side {environment}",
                 f"{len(got)} records, {len(expected)} expected; first differences {wrong}")


def joins_by_value(work, name, task, expected, records, value_of,
                   environments=({}, {"TLV_SMALL_JOIN_SIDE": "1"})):
    """Runs the task in each environment, the hash join asked for or not (declined with HSJNSK:
    the merge join runs), and checks its records against expected, in key order by value_of."""
    key_of = {p: value_of(v) for v, p in records}
    for environment in environments:
        case = f"{name} {environment}"
        status, err = run(work, task, environment)
        if status != 0 or ("(HSJNSK)" in err) != ("TLV_SMALL_JOIN_SIDE" in environment):
            fail(case, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.txt")).decode().splitlines()
        if sorted(got) != sorted(expected):
            fail(case, f"{len(got)} records, {len(expected)} expected; not the same records")
        shown = [key_of[line[:6]] if line[0] == "L" else key_of[line[6:]] for line in got]
        if shown != sorted(shown):
            fail(case, "not in key order by value")


def keys_of_different_types_pair_by_value(work):
    """Join keys that are numbers of different types pair by value: a leading separate-sign
    decimal on the left against an edited numeric in a delimited right record ("+0000120" with
    "120.00" and "0120"), and a trailing separate-sign decimal of 8 bytes against a zoned decimal
    of 6. Both sides' unpaired records are kept; python3's Decimal gives the same records in key
    order by value, with and without the hash join asked for (declined: the merge join runs)."""
    from decimal import Decimal
    rng = random.Random(53)

    def edited(value):
        form = rng.randrange(3)
        text = str(abs(value)) if form == 0 else ("%d.00" % abs(value) if form == 1
                                                   else "00%d" % abs(value))
        return ("-" if value < 0 else "") + text

    def sign_separate(value, width, leading):
        digits = "%0*d" % (width - 1, abs(value))
        sign = "-" if value < 0 else "+"
        return sign + digits if leading else digits + sign

    def zoned(value, width):
        digits = "%0*d" % (width, abs(value))
        return digits[:-1] + ("pqrstuvwxy" if value < 0 else "0123456789")[int(digits[-1])]

    left_values = list(range(-400, 300, 3))
    right_values = list(range(-300, 500, 5))
    cases = (
        ("LS against EN", "lk 1 LS 8, lp 9 CHARACTER 6",
         lambda v: sign_separate(v, 8, True), "rp 1 CHARACTER 6, rk 2: - 2: EN", "FIELDSEPARATOR ';'",
         lambda v, p: "%s;%s" % (p, edited(v))),
        ("TS against ZD", "lk 1 TS 8, lp 9 CHARACTER 6",
         lambda v: sign_separate(v, 8, False), "rk 1 ZD 6, rp 7 CHARACTER 6", "",
         lambda v, p: zoned(v, 6) + p),
    )
    for name, left_fields, left_key, right_fields, right_options, right_line in cases:
        left = [(rng.choice(left_values), "L%05d" % i) for i in range(3000)]
        right = [(rng.choice(right_values), "R%05d" % i) for i in range(2000)]
        write(os.path.join(work, "left.txt"), [left_key(v) + p for v, p in left])
        write(os.path.join(work, "right.txt"), [right_line(v, p) for v, p in right])
        expected, groups = outer_join_by_value(left, right, Decimal)
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n"
                f"/INFILE right.txt STREAM LF {right_options}\n/JOINKEYS rk\n"
                f"/FIELDS {left_fields}, {right_fields}\n"
                "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        joins_by_value(work, name, task, expected, left + right, Decimal)


def floating_point_keys_pair_by_value(work):
    """A floating-point key or one in scientific notation pairs by value with a number of another
    type: an 8-byte DFLOAT against a packed decimal, a 4-byte FLOAT against scientific notation
    ("1.5E+03" with 1500.0), scientific notation against a zoned decimal, edited numerics
    ("+0012.500", "-1.5   ") against a DFLOAT and a FLOAT on either side. Both sides' unpaired
    records are kept; python3 gives the same records in key order by value, with and without the
    hash join asked for (declined with HSJNSK: the merge join runs)."""
    import struct
    rng = random.Random(61)

    def scientific(value):
        return ("%-14s" % (rng.choice(["%.6E", "%.5e", "%.3f"]) % value)).encode()

    def edited(value):
        # Signed or not, with leading zeros or blanks, as many decimals as it needs or more.
        return ("%9s" % (rng.choice(["%.2f", "%+.1f", "%09.3f", "%-9.2f"]) % value)).encode()

    halves = [v / 2 for v in range(-600, 600, 7)]
    cases = (
        ("DFLOAT against PD", "lk 1 DFLOAT 8", 8, lambda v: struct.pack("=d", v),
         "rk 1 PD 4", 4, lambda v: packed(int(v), 4), [v / 4 for v in range(-900, 900, 5)],
         list(range(-200, 200, 3))),
        ("FLOAT against SN", "lk 1 FLOAT 4", 4, lambda v: struct.pack("=f", v),
         "rk 1 SN 14", 14, scientific, halves, [v / 2 for v in range(-500, 700, 5)]),
        ("SN against ZD", "lk 1 SN 14", 14, scientific, "rk 1 ZD 6", 6, lambda v: zoned(int(v), 6),
         halves, list(range(-300, 300, 2))),
        ("EN against DFLOAT", "lk 1 EN 9", 9, edited, "rk 1 DFLOAT 8", 8,
         lambda v: struct.pack("=d", v), halves, [v / 4 for v in range(-900, 900, 5)]),
        ("FLOAT against EN", "lk 1 FLOAT 4", 4, lambda v: struct.pack("=f", v), "rk 1 EN 9", 9,
         edited, [v / 4 for v in range(-900, 900, 5)], halves),
    )
    for name, left_field, lw, left_key, right_field, rw, right_key, lvals, rvals in cases:
        left = [(rng.choice(lvals), "L%05d" % i) for i in range(2000)]
        right = [(float(rng.choice(rvals)), "R%05d" % i) for i in range(1500)]
        task = binary_sides_task(work, (left, lw, left_key, left_field),
                                 (right, rw, right_key, right_field))
        expected, groups = outer_join_by_value(left, right, float)
        joins_by_value(work, name, task, expected, left + right, float)


def keys_read_by_value_pair_by_value(work):
    """Keys the sides' sorts compare by value where they lie pair by that value, both sides'
    unpaired records kept: datetimes written by a different mask on each side (ISO on the left,
    day first on the right), numbers in scientific notation ("1.5E+03" with "1500"), leading
    separate-sign decimals, edited numerics at a fixed place ("-1.50" with "-1.5"); python3
    gives the same records in key order by value."""
    import datetime
    from decimal import Decimal
    rng = random.Random(44)
    base = datetime.datetime(1999, 12, 30, 23, 59, 58)
    moments = [base + datetime.timedelta(seconds=rng.randrange(-10 ** 8, 10 ** 8))
               for _ in range(60)]

    def scientific(value):
        form = rng.randrange(3)
        if form == 0:
            return "%.6E" % value
        if form == 1:
            return "%d" % value if value == int(value) else "%.4f" % value
        return "%.5e" % value

    numbers = [Decimal(rng.randrange(-5000, 5000)) * 50 for _ in range(40)]
    signed = [rng.randrange(-999, 1000) for _ in range(40)]
    cases = [
        ("datetimes of two masks", "lk 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19",
         "rk 1 DATETIME (DD0.MM0.YEAR HH0:MI0:SE0) 19", 19, moments,
         lambda m: m.strftime("%Y-%m-%d %H:%M:%S"), lambda m: m.strftime("%d.%m.%Y %H:%M:%S"),
         lambda m: m),
        ("scientific notation", "lk 1 SN 14", "rk 1 SN 14", 14, numbers,
         lambda v: "%-14s" % scientific(float(v)), lambda v: "%-14s" % scientific(float(v)),
         lambda v: v),
        ("leading separate sign", "lk 1 LS 4", "rk 1 LS 4", 4, signed,
         lambda v: "%+04d" % v, lambda v: "%+04d" % v, lambda v: v),
        ("edited numerics at a fixed place", "lk 1 EN 8", "rk 1 EN 8", 8, signed,
         lambda v: "%8s" % ("%.2f" % (v / 10)), lambda v: "%8s" % ("%g" % (v / 10)),
         lambda v: v),
    ]
    for name, left_field, right_field, width, values, left_text, right_text, value_of in cases:
        left = [(rng.choice(values[:-5]), "L%05d" % i) for i in range(1500)]
        right = [(rng.choice(values[5:]), "R%05d" % i) for i in range(1200)]
        write(os.path.join(work, "left.txt"), [left_text(v) + p for v, p in left])
        write(os.path.join(work, "right.txt"), [right_text(v) + p for v, p in right])
        expected, groups = outer_join_by_value(left, right, value_of)
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                f"/JOINKEYS rk\n/FIELDS {left_field}, lp {width + 1} CHARACTER 6, {right_field}, "
                f"rp {width + 1} CHARACTER 6\n/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        status, err = run(work, task)
        if status != 0:
            fail(name, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.txt")).decode().splitlines()
        if sorted(got) != sorted(expected):
            fail(name, f"{len(got)} records, {len(expected)} expected; not the same records")
        # In key order by value (the order of one key's pairs is the pairing's own).
        rank = {line: k for k, key in enumerate(sorted(groups)) for line in
                [p for side in groups[key] for p in side]}
        shown = [rank[line[:6]] if line[0] == "L" else rank[line[6:]] for line in got]
        if shown != sorted(shown):
            fail(name, "not in key order by value")
    # The datetimes of two masks in UTF-16 and UTF-32 records, at a fixed place and delimited,
    # pair as the moments they spell (their bytes were read as one-byte text: no value was a
    # date, and every record paired with every other). A delimited side's unpaired payload is
    # written empty.
    name, left_field, right_field, width, values, left_text, right_text, value_of = cases[0]
    left = [(rng.choice(values[:-5]), "L%05d" % i) for i in range(300)]
    right = [(rng.choice(values[5:]), "R%05d" % i) for i in range(200)]
    expected, _ = outer_join_by_value(left, right, value_of)
    for encoding, codec, unit in (("UTF-16LE", "utf-16-le", 2), ("UTF-32BE", "utf-32-be", 4)):
        # "DATETIME (mask)" of each side's field.
        typed = [f.split(" ", 2)[2].rsplit(" ", 1)[0] for f in (left_field, right_field)]
        fixed = (f"lk 1 {typed[0]} {width * unit}, lp {width * unit + 1} CHARACTER {6 * unit}, "
                 f"rk 1 {typed[1]} {width * unit}, rp {width * unit + 1} CHARACTER {6 * unit}")
        delimited = (f"lk 1: - 1: {typed[0]}, lp 2: - 2: CHARACTER, "
                     f"rk 1: - 1: {typed[1]}, rp 2: - 2: CHARACTER")
        for layout, fields, separator, between in (("fixed", fixed, "", ""),
                                                    ("delimited", delimited, " FIELDSEPARATOR ','",
                                                     ",")):
            case = f"{name} {layout} in {encoding} records"
            for path, side, text in (("left.txt", left, left_text),
                                     ("right.txt", right, right_text)):
                with open(os.path.join(work, path), "wb") as f:
                    f.write("".join(text(v) + between + p + "\n" for v, p in side).encode(codec))
            task = (f"/INFILE left.txt STREAM LF{separator} ENCODING {encoding}\n/JOINKEYS lk\n"
                    f"/INFILE right.txt STREAM LF{separator} ENCODING {encoding}\n/JOINKEYS rk\n"
                    f"/FIELDS {fields}\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            status, err = run(work, task)
            if status != 0:
                fail(case, f"status {status}: {err}")
                continue
            got = read(os.path.join(work, "out.txt")).decode(codec).splitlines()
            if sorted(line.strip() for line in got) != sorted(line.strip() for line in expected):
                fail(case, f"{len(got)} records, {len(expected)} expected; not the same records")


def target_selections_decided_by_a_side(work):
    """An /INCLUDE or /OMIT of the target that one side decides alone (its own fields, or the
    other side's keys through the join keys) selects exactly the GNU join lines it names."""
    generate(work, 20000, 5000, 17)
    joined = gnu_join(work).decode().splitlines()
    fields = ("/FIELDS lk 1 CHARACTER 10, lp 12 CHARACTER 20, rk 1 CHARACTER 10, "
              "rp 12 CHARACTER 20\n")
    cases = [
        ("include on the left key", "LEFTSIDE:lk >= 'K000004000'", "INCLUDE",
         lambda k, l, r: k >= "K000004000"),
        ("omit on a right payload", "RIGHTSIDE:rp < 'R0000000000000002500'", "OMIT",
         lambda k, l, r: not r < "R0000000000000002500"),
        ("both sides' keys", "LEFTSIDE:lk >= 'K000001000' AND RIGHTSIDE:rk < 'K000006000'",
         "INCLUDE", lambda k, l, r: "K000001000" <= k < "K000006000"),
    ]
    for what, condition, action, keep in cases:
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n" + fields + f"/CONDITION c {condition}\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n" +
                (f"/{action} c\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n" if action == "INCLUDE"
                 else f"/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n/{action} c\n"))
        status, err = run(work, task)
        if status != 0:
            fail(what, err)
            continue
        expected = "".join(line + "\n" for line in joined if keep(*line.split("|")))
        got = read(os.path.join(work, "out.txt")).decode()
        if got != expected or not expected:
            fail(what, f"{len(got.splitlines())} lines, {len(expected.splitlines())} expected")


def check_computed_pairs(work, what, task, environments, expected, key_of):
    """Runs a join task writing "<left tag><right tag>" lines under each environment: its lines
    are the expected pairs (in any order), and a merge join (no TLV_SMALL_JOIN_SIDE) writes them
    in the order of their keys (key_of: a left tag's key)."""
    for environment in environments:
        status, err = run(work, task, environment)
        got = read(os.path.join(work, "out.txt")).splitlines(True) if status == 0 else []
        if status != 0 or sorted(got) != expected:
            fail(f"{what} {environment}", f"status {status}, {len(got)} lines, "
                 f"{len(expected)} expected\n{err if status else ''}")
            continue
        keys = [key_of[line.decode().split("R")[0]] for line in got]
        if "TLV_SMALL_JOIN_SIDE" not in environment and keys != sorted(keys):
            fail(f"{what} in key order {environment}",
                 "the merge join's pairs are out of their keys' order")


def computed_keys_without_a_length_pair_by_their_values(work):
    """Join keys the task computes without a length of their own (ToUpper of a delimited field,
    a concatenation of two) pair records whose values are equal, byte for byte at their own
    lengths ("AB" does not pair with "AB "): the pairs of a python3 reference on the merge join,
    on the hash join with either side held and with the sides one after the other; the merge
    joins write them in the order of a sort of those values."""
    rng = random.Random(53)
    letters = "aAbB "

    def word():
        return "".join(rng.choice(letters) for _ in range(rng.choice([0, 1, 2, 3, 5, 30])))

    left = [(word(), word(), f"L{i}") for i in range(6000)]
    right = [(word(), word(), f"R{i}") for i in range(2000)]
    for name, rows in (("left.txt", left), ("right.txt", right)):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join("|".join(r) + "\n" for r in rows))
    cases = [("ToUpper of a delimited field", "FUNCTIONCALL ToUpper(la)",
              "FUNCTIONCALL ToUpper(ra)", lambda r: r[0].upper()),
             ("a concatenation of two delimited fields", "la + lb", "ra + rb",
              lambda r: r[0] + r[1])]
    for what, left_value, right_value, value in cases:
        by_key = {}
        for r in right:
            by_key.setdefault(value(r).encode(), []).append(r)
        pairs = [(value(l).encode(), l, r) for l in left for r in by_key.get(value(l).encode(), [])]
        expected = sorted((l[2] + r[2] + "\n").encode() for _, l, r in pairs)
        key_of = {l[2]: value(l).encode() for l in left}
        task = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS h\n"
                "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS g\n"
                "/FIELDS la 1:, lb 2:, lt 3:, ra 1:, rb 2:, rt 3:\n"
                f"/DERIVEDFIELD h {left_value}\n/DERIVEDFIELD g {right_value}\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_computed_pairs(work, f"computed keys without a length: {what}", task,
                             ({}, {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"},
                              {"TLV_HIGH_SPEED_JOIN": "7"}), expected, key_of)


def unicode_keys_without_a_length_pair_by_their_code_points(work):
    """Join keys the task computes without a length of their own (Trim or ToUpper of a field at a
    fixed place naming UTF-16 or UTF-32 of either byte order, in records of one-byte characters)
    on both sides pair records whose values are equal at their own lengths, and the merge join
    writes them in the order of the values' code points, as both sides' sorts order them (U+0100
    after 'a', which UTF-16LE's bytes put first; a character beyond U+FFFF after U+FF21, which
    UTF-16's units put first): python3's pairs, both sides' unpaired records kept, duplicates on
    both sides, every join method, in memory and through sortwork."""
    rng = random.Random(5317)
    letters = ["a", "A", "b", " ", "\x01", "\u00e9", "\u0100", "\u0161", "\uff21",
               "\U0001F600"]
    cases = (
        # (name, encoding, codec, function, python3's value, records a side)
        ("Trim of UTF-16LE", "UTF-16LE", "utf-16-le", "Trim", lambda t: t.strip(" "), 1500),
        ("ToUpper of UTF-16BE", "UTF-16BE", "utf-16-be", "ToUpper", str.upper, 1500),
        ("Trim of UTF-32LE", "UTF-32LE", "utf-32-le", "Trim", lambda t: t.strip(" "), 1500),
        ("ToUpper of UTF-16LE through sortwork", "UTF-16LE", "utf-16-le", "ToUpper", str.upper,
         30000),
    )
    for name, encoding, codec, function, value, count in cases:
        blank = " ".encode(codec)
        many = count > 10000
        units = 6 if many else 4
        chosen = letters + list("cdefghijklmn") if many else letters

        def field(text):
            encoded = text.encode(codec)
            return encoded + blank * (units - len(encoded) // len(blank))

        def text():
            # At most units units of the encoding.
            while True:
                t = "".join(rng.choice(chosen)
                            for _ in range(rng.randrange(3, 6) if many else rng.randrange(0, 4)))
                if len(t.encode(codec)) <= units * len(blank):
                    return t
        sides = {"left": [text() for _ in range(count)],
                 "right": [text() for _ in range(count * 2 // 3)]}
        records = {}
        for side, texts in sides.items():
            tag = side[0].upper()
            fields = [field(t) for t in texts]
            with open(os.path.join(work, side + ".d"), "wb") as f:
                f.write(b"".join(v + b"%s%05d\n" % (tag.encode(), i) for i, v in enumerate(fields)))
            records[side] = [(value(v.decode(codec)), f"{tag}{i:05d}") for i, v in enumerate(fields)]
        expected, key_of = unpaired_join_as_python(
            records, lambda k: (k, [ord(c) for c in k]))
        expected = [p if len(p) > 6 else p + " " * 6 if p[0] == "L" else " " * 6 + p
                    for p in expected]
        size = units * len(blank)
        task = (("/MEMORY 1 MEGABYTES\n" if count > 10000 else "") +
                f"/INFILE left.d STREAM LF\n/RECORDLAYOUT lr {{ la CHARACTER {size} ENCODING "
                f"{encoding}, lt CHARACTER 6 }}\n/JOINKEYS h\n/INFILE right.d STREAM LF\n"
                f"/RECORDLAYOUT rr {{ ra CHARACTER {size} ENCODING {encoding}, rt CHARACTER 6 }}\n"
                f"/JOINKEYS g\n/DERIVEDFIELD h FUNCTIONCALL {function}(la)\n"
                f"/DERIVEDFIELD g FUNCTIONCALL {function}(ra)\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"Unicode computed keys without a length, {name}", work, task,
                         COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[6:]])


def computed_keys_of_texts_of_different_encodings_pair_by_their_text(work):
    """Join keys the task computes without a length of their own (Trim or ToUpper of a field at a
    fixed place) over texts of different encodings on the two sides, in records of one-byte
    characters: UTF-16LE against UTF-16BE, UTF-16BE against UTF-32LE, UTF-16LE against code page
    037 (CP37USA) on either side, UTF-16LE against the records' own text, code page 037 against
    code page 500 (which place '[', ']' and '|' apart) and against the records' own text. The
    values hold one text in bytes that never match (the run stopped as not built): one side's
    values are read in the other's encoding (two code pages both as ISO-8859-1), and the keys
    pair by their text at their own lengths, the merge join writing them in the order of the
    text's code points, as both sides' sorts order them (U+0100 after 'b', a character beyond
    U+FFFF after U+FF21). Under /COLLATINGSEQUENCE DEFAULT LOCALE (as it stands, ignoring '-',
    folded) or by MULTINATIONAL a code page's text is collated as the characters its bytes
    stand for against another code page or the records' own text (it stopped as not built):
    pairs and order as python3's strxfrm of the decoded, changed text, or its MULTINATIONAL
    weights. python3's pairs (codecs), both sides'
    unpaired records kept, duplicates on both sides, every join method, in memory and through
    sortwork."""
    import locale
    rng = random.Random(5391)
    wide = ["a", "A", "b", " ", "\u00e9", "\u0100", "\u0161", "\uff21", "\U0001F600"]
    latin = ["a", "A", "b", " ", "\u00e9", "[", "]", "|"]
    functions = {"Trim": lambda t: t.strip(" "), "ToUpper": str.upper}
    # Collated: the sequence, LC_ALL and python3's weights of a value under it.
    by_locale = ("LOCALE", "en_US.utf8", locale.strxfrm)
    ignoring = ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: locale.strxfrm(k.replace("-", "")))
    folded = ("LOCALE FOLDED", "de_DE.iso88591", lambda k: locale.strxfrm(k.upper()))
    multinational = ("MULTINATIONAL", "C", multinational_weights)
    cases = (
        # (name, the left field's encoding and codec, the right's (None: the records' own text,
        # Latin-1, or UTF-8 under en_US.utf8), function, letters, records a side[, collated by
        # the locale])
        ("UTF-16LE against UTF-16BE", ("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"),
         "Trim", wide, 1200),
        ("UTF-16BE against UTF-32LE", ("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
         "ToUpper", wide, 1200),
        ("UTF-16LE against CP37USA", ("UTF-16LE", "utf-16-le"), ("CP37USA", "cp037"), "Trim",
         latin, 1200),
        ("CP37USA against UTF-16LE", ("CP37USA", "cp037"), ("UTF-16LE", "utf-16-le"), "ToUpper",
         latin, 1200),
        ("UTF-16LE against the records' text", ("UTF-16LE", "utf-16-le"), (None, "latin-1"),
         "Trim", latin, 1200),
        ("CP37USA against CP500GLOBAL", ("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"), "Trim",
         latin, 1200),
        ("CP37USA against the records' text", ("CP37USA", "cp037"), (None, "latin-1"), "ToUpper",
         latin, 1200),
        ("UTF-16LE against CP37USA through sortwork", ("UTF-16LE", "utf-16-le"),
         ("CP37USA", "cp037"), "Trim", latin + list("cdefghijkl"), 30000),
        ("CP37USA against CP500GLOBAL by the locale", ("CP37USA", "cp037"),
         ("CP500GLOBAL", "cp500"), "Trim", latin, 1200, by_locale),
        ("CP500GLOBAL against the records' text by the locale", ("CP500GLOBAL", "cp500"),
         (None, "utf-8"), "Trim", latin, 1200, by_locale),
        ("the records' text against CP37USA ignoring '-'", (None, "utf-8"),
         ("CP37USA", "cp037"), "Trim", latin + ["-"], 1200, ignoring),
        ("CP37USA against CP500GLOBAL folded", ("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"),
         "ToUpper", latin + ["\u00c9"], 1200, folded),
        ("CP37USA against the records' text folded", ("CP37USA", "cp037"), (None, "latin-1"),
         "Trim", latin + ["\u00c9"], 1200, folded),
        ("CP37USA against CP500GLOBAL by the locale through sortwork", ("CP37USA", "cp037"),
         ("CP500GLOBAL", "cp500"), "Trim", latin + list("cdefghijkl"), 30000, by_locale),
        ("CP500GLOBAL against CP37USA by MULTINATIONAL", ("CP500GLOBAL", "cp500"),
         ("CP37USA", "cp037"), "ToUpper", latin + ["E", "\u00e8"], 1200, multinational),
        ("the records' text against CP37USA by MULTINATIONAL", (None, "latin-1"),
         ("CP37USA", "cp037"), "Trim", latin + ["E", "\u00e8"], 1200, multinational),
    )
    for name, left, right, function, letters, count, *collated in cases:
        value = functions[function]
        many = count > 10000
        units = 6 if many else 4
        records = {}
        fields = {}
        for side, (encoding, codec), share in (("left", left, count), ("right", right,
                                                                      count * 2 // 3)):
            blank = " ".encode(codec)
            tag = side[0].upper()

            def text():
                # At most units units of the encoding.
                while True:
                    size = rng.randrange(3, units) if many else rng.randrange(0, units)
                    t = "".join(rng.choice(letters) for _ in range(size))
                    if len(t.encode(codec)) <= units * len(blank):
                        return t
            lines = []
            for i in range(share):
                encoded = text().encode(codec)
                encoded += blank * (units - len(encoded) // len(blank))
                lines.append(encoded + b"%s%05d\n" % (tag.encode(), i))
                records.setdefault(side, []).append((value(encoded.decode(codec)),
                                                     f"{tag}{i:05d}"))
            with open(os.path.join(work, side + ".d"), "wb") as f:
                f.write(b"".join(lines))
            own = f" ENCODING {encoding}" if encoding else ""
            fields[side] = f"{side[0]}a CHARACTER {units * len(blank)}{own}"
        environment = None
        sequence = ""
        if collated:
            order, where, weights = collated[0]
            locale.setlocale(locale.LC_COLLATE, where)
            try:
                weighed = {k: weights(k) for rows in records.values() for k, _ in rows}
            finally:
                locale.setlocale(locale.LC_COLLATE, "C")
            expected, key_of = unpaired_join_as_python(records, lambda k: (weighed[k],) * 2)
            environment = {"LC_ALL": where}
            sequence = f"/COLLATINGSEQUENCE DEFAULT {order}\n"
        else:
            expected, key_of = unpaired_join_as_python(records,
                                                       lambda k: (k, [ord(c) for c in k]))
        expected = [p if len(p) > 6 else p + " " * 6 if p[0] == "L" else " " * 6 + p
                    for p in expected]
        task = (("/MEMORY 1 MEGABYTES\n" if many else "") + sequence +
                f"/INFILE left.d STREAM LF\n"
                f"/RECORDLAYOUT lr {{ {fields['left']}, lt CHARACTER 6 }}\n/JOINKEYS h\n"
                "/INFILE right.d STREAM LF\n"
                f"/RECORDLAYOUT rr {{ {fields['right']}, rt CHARACTER 6 }}\n/JOINKEYS g\n"
                f"/DERIVEDFIELD h FUNCTIONCALL {function}(la)\n"
                f"/DERIVEDFIELD g FUNCTIONCALL {function}(ra)\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"computed keys of texts of different encodings, {name}", work, task,
                         COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[6:]],
                         environment)
        if len([p for p in expected if len(p) > 6]) < count // 10:
            fail(f"computed keys of texts of different encodings, {name}",
                 "the generated sides pair too little")


def computed_keys_of_utf8_fields_pair_with_the_records_text(work):
    """A join key the task computes without a length of its own (Trim) over a field naming UTF-8
    against one over the records' own text (ISO-8859-1 here), on either side: the join check
    reads the records' text in UTF-8, and the keys pair by their text ("\u00e9" of two UTF-8
    bytes with the one byte of the records' text; it did not pair), the merge join
    writing them in the order of the text's code points, as both sides' sorts order them. So
    they do under the task's /COLLATINGSEQUENCE DEFAULT (a table, a transform, MULTINATIONAL,
    the locale), which text of an encoding of its own does not take, nor the records' text read
    in it (the run stopped as not built). python3's pairs, both sides' unpaired records kept,
    duplicates on both sides, every join method."""
    rng = random.Random(5407)
    letters = ["a", "A", "b", " ", "-", "\u00e9", "\u00c9", "\u00fc"]
    # (ToUpper of the records' own text leaves "\u00e9" as it is: Trim only.)
    function, value = "Trim", lambda t: t.strip(" ")
    for utf8_side, sequence, where in (
            ("left", "", "C"), ("right", "", "C"), ("left", "ASCII FOLDED", "C"),
            ("right", "EBCDIC", "C"), ("left", "MULTINATIONAL", "C"),
            ("right", "ASCII MODIFICATION 'a' EQ 'ae'", "C"), ("left", "LOCALE", "en_US.utf8"),
            ("right", "LOCALE FOLDED", "de_DE.iso88591")):
        records = {}
        fields = {}
        for side in ("left", "right"):
            codec = "utf-8" if side == utf8_side else "latin-1"
            tag = side[0].upper()
            lines = []
            for i in range(300 if side == "left" else 200):
                while True:
                    t = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 4)))
                    if len(t.encode(codec)) <= 4:
                        break
                lines.append(t.encode(codec).ljust(4) + b"%s%05d\n" % (tag.encode(), i))
                records.setdefault(side, []).append((value(t.ljust(4)), f"{tag}{i:05d}"))
            with open(os.path.join(work, side + ".d"), "wb") as f:
                f.write(b"".join(lines))
            own = " ENCODING UTF-8" if side == utf8_side else ""
            fields[side] = f"{side[0]}a CHARACTER 4{own}"
        expected, key_of = unpaired_join_as_python(records, lambda k: (k, [ord(c) for c in k]))
        expected = [p if len(p) > 6 else p + " " * 6 if p[0] == "L" else " " * 6 + p
                    for p in expected]
        named = f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" if sequence else ""
        task = (named + "/INFILE left.d STREAM LF\n"
                f"/RECORDLAYOUT lr {{ {fields['left']}, lt CHARACTER 6 }}\n/JOINKEYS h\n"
                "/INFILE right.d STREAM LF\n"
                f"/RECORDLAYOUT rr {{ {fields['right']}, rt CHARACTER 6 }}\n/JOINKEYS g\n"
                f"/DERIVEDFIELD h FUNCTIONCALL {function}(la)\n"
                f"/DERIVEDFIELD g FUNCTIONCALL {function}(ra)\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"computed keys of a UTF-8 field on the {utf8_side} and of the "
                         f"records' text, {sequence or 'no sequence'}", work, task,
                         COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[6:]],
                         {"LC_ALL": where})
        # The fixture pairs text beyond ASCII, whose bytes differ between the sides.
        if not any(k and max(k) > 127 for k in (key_of[p[:6]] for p in expected if p[6] == "R"
                                                and p[0] == "L")):
            fail(f"computed keys of a UTF-8 field, {sequence}", "no text beyond ASCII pairs")


def computed_keys_of_an_encoding_of_their_own_pair_with_fixed_keys(work):
    """A join key the task computes without a length of its own (Trim or ToUpper of a field at a
    fixed place naming UTF-16LE, UTF-32LE or CP37USA, in records of one-byte characters) joined
    to a key at a fixed place of the other side in the same encoding, in another one (UTF-16BE,
    code page 037 or 500) or of the records' own text (it stopped as not built): the partner is
    read in the computed key's encoding, or the computed key in the partner's, and the values pair
    by their text filled with the encoding's blanks ("ab" with "ab" and blanks), the merge join
    writing them in the order of the filled text's code points ('ab' after 'ab\x01'), or of its
    bytes in code page 037 where both sides are in it, as both sides' sorts order them. python3's
    pairs (codecs), both sides' unpaired records kept, every join method."""
    rng = random.Random(5393)
    wide = ["a", "A", "b", " ", "\x01", "\u00e9", "\u0100", "\uff21", "\U0001F600"]
    latin = ["a", "A", "b", " ", "\x01", "\u00e9", "[", "|"]
    functions = {"Trim": lambda t: t.strip(" "), "ToUpper": str.upper}
    cases = (
        # (name, the computed key's encoding and codec, the fixed key's (None: the records' own
        # text, Latin-1), function, letters, the codec whose bytes order the keys)
        ("UTF-16LE against UTF-16LE", ("UTF-16LE", "utf-16-le"), ("UTF-16LE", "utf-16-le"),
         "Trim", wide, "utf-32-be"),
        ("UTF-32LE against UTF-16BE", ("UTF-32LE", "utf-32-le"), ("UTF-16BE", "utf-16-be"),
         "ToUpper", wide, "utf-32-be"),
        ("UTF-16LE against CP37USA", ("UTF-16LE", "utf-16-le"), ("CP37USA", "cp037"), "ToUpper",
         latin, "utf-32-be"),
        ("UTF-16LE against the records' text", ("UTF-16LE", "utf-16-le"), (None, "latin-1"),
         "Trim", latin, "utf-32-be"),
        ("CP37USA against CP37USA", ("CP37USA", "cp037"), ("CP37USA", "cp037"), "Trim", latin,
         "cp037"),
        ("CP37USA against CP500GLOBAL", ("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"),
         "ToUpper", latin, "utf-32-be"),
    )
    units = 4
    for name, computed, fixed, function, letters, ordering in cases:
        value = functions[function]
        records = {}
        fields = {}
        for side, (encoding, codec), count in (("left", computed, 900), ("right", fixed, 600)):
            blank = " ".encode(codec)
            tag = side[0].upper()
            lines = []
            for i in range(count):
                while True:
                    t = "".join(rng.choice(letters) for _ in range(rng.randrange(0, units)))
                    if len(t.encode(codec)) <= units * len(blank):
                        break
                encoded = t.encode(codec) + blank * (units - len(t.encode(codec)) // len(blank))
                lines.append(encoded + b"%s%05d\n" % (tag.encode(), i))
                text = encoded.decode(codec)
                records.setdefault(side, []).append(
                    ((value(text) if side == "left" else text).rstrip(" "), f"{tag}{i:05d}"))
            with open(os.path.join(work, side + ".d"), "wb") as f:
                f.write(b"".join(lines))
            own = f" ENCODING {encoding}" if encoding else ""
            fields[side] = f"{side[0]}a CHARACTER {units * len(blank)}{own}"
        # Equal filled with blanks: the text without its trailing blanks; ordered as filled.
        expected, key_of = unpaired_join_as_python(
            records, lambda k: (k, list(k.ljust(2 * units).encode(ordering))))
        expected = [p if len(p) > 6 else p + " " * 6 if p[0] == "L" else " " * 6 + p
                    for p in expected]
        task = (f"/INFILE left.d STREAM LF\n"
                f"/RECORDLAYOUT lr {{ {fields['left']}, lt CHARACTER 6 }}\n/JOINKEYS h\n"
                "/INFILE right.d STREAM LF\n"
                f"/RECORDLAYOUT rr {{ {fields['right']}, rt CHARACTER 6 }}\n/JOINKEYS ra\n"
                f"/DERIVEDFIELD h FUNCTIONCALL {function}(la)\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"computed keys of an encoding of their own, {name}", work, task,
                         COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[6:]])
        if len([p for p in expected if len(p) > 6]) < 100:
            fail(f"computed keys of an encoding of their own, {name}",
                 "the generated sides pair too little")


def unicode_fixed_keys_of_their_own_encoding_pair_by_their_code_points(work):
    """Join keys at a fixed place naming UTF-16LE, UTF-16BE or UTF-32LE as their own encoding in
    records of one-byte characters, on both sides, pair the records whose texts are equal and
    the merge join writes them in the order of their code points, as both sides' sorts order
    them: '\u0100' after '\u0001\u0001' and after '\u00ff', which UTF-16LE's bytes put first, a
    character beyond U+FFFF after U+FF21, which UTF-16's units put first. Keys of different
    lengths pair filled with the encoding's blanks ("ab" of 6 units with "ab" of 8). python3's
    pairs of the decoded texts, both sides' unpaired records kept, duplicates on both sides, every
    join method, in memory and through sortwork; the hash join asked for keeps such keys (hashed
    by their bytes), without declining them."""
    rng = random.Random(5323)
    letters = ["a", "b", " ", "\x01", "\u00ff", "\u0100", "\u0101", "\u0201", "\uff21",
               "\U0001F600"]
    cases = (
        # (name, encoding, codec, records a side, units of the left and of the right key)
        ("UTF-16LE", "UTF-16LE", "utf-16-le", 1500, 6, 6),
        ("UTF-16BE", "UTF-16BE", "utf-16-be", 1500, 6, 6),
        ("UTF-32LE", "UTF-32LE", "utf-32-le", 1500, 6, 6),
        ("UTF-16LE of 6 and 8 units", "UTF-16LE", "utf-16-le", 1500, 6, 8),
        ("UTF-32LE of 7 and 6 units", "UTF-32LE", "utf-32-le", 1500, 7, 6),
        ("UTF-16LE through sortwork", "UTF-16LE", "utf-16-le", 30000, 6, 6),
    )
    for name, encoding, codec, count, left_units, right_units in cases:
        blank = " ".encode(codec)
        many = count > 10000
        chosen = letters + list("cdefghijklmn") if many else letters
        units = {"left": left_units, "right": right_units}
        longest = max(left_units, right_units)

        def filled(text, n):
            encoded = text.encode(codec)
            return encoded + blank * (n - len(encoded) // len(blank))

        def text(n):
            # Of n units of the encoding at most: values that both sides repeat, and values of
            # one.
            while True:
                t = "".join(rng.choice(chosen)
                            for _ in range(rng.randrange(3, 6) if many else rng.randrange(1, 4)))
                if len(t.encode(codec)) <= min(left_units, right_units) * len(blank):
                    return t
        records = {}
        for side, n in (("left", count), ("right", count * 2 // 3)):
            tag = side[0].upper()
            texts = [text(units[side]) for _ in range(n)]
            with open(os.path.join(work, side + ".d"), "wb") as f:
                f.write(b"".join(filled(t, units[side]) + b"%s%05d\n" % (tag.encode(), i)
                                 for i, t in enumerate(texts)))
            # Each value as the pairing weighs it: filled to the longer key's length.
            records[side] = [(filled(t, longest).decode(codec), f"{tag}{i:05d}")
                             for i, t in enumerate(texts)]
        expected, key_of = unpaired_join_as_python(
            records, lambda k: (k, [ord(c) for c in k]))
        expected = [p if len(p) > 6 else p + " " * 6 if p[0] == "L" else " " * 6 + p
                    for p in expected]
        size = {side: n * len(blank) for side, n in units.items()}
        task = (("/MEMORY 1 MEGABYTES\n" if many else "") +
                f"/INFILE left.d STREAM LF\n/RECORDLAYOUT lr {{ la CHARACTER {size['left']} "
                f"ENCODING {encoding}, lt CHARACTER 6 }}\n/JOINKEYS la\n/INFILE right.d STREAM LF\n"
                f"/RECORDLAYOUT rr {{ ra CHARACTER {size['right']} ENCODING {encoding}, "
                "rt CHARACTER 6 }\n/JOINKEYS ra\n/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"Unicode keys of their own encoding at a fixed place, {name}", work, task,
                         COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[6:]])
        # Values equal by their code points hold the same bytes: the hash join keeps them.
        if not many:
            status, err = run(work, task, {"TLV_SMALL_JOIN_SIDE": "1"})
            if status != 0 or "(HSJ" in err:
                fail(f"Unicode keys of their own encoding at a fixed place, {name}, hash join",
                     f"status {status}, declined: {err}")

def computed_keys_without_a_length_pair_filled_in_wide_records(work):
    """A join key the task computes without a length (ToUpper of a delimited field) of UTF-16 or
    UTF-32 records, against a key of the other side's records (a delimited one, one within a
    field, 1:1 - 1:3, one at a fixed place of 4 characters): the computed value holds the text in
    the records' encoding, and values pair when equal filled with that encoding's blank ("AB"
    with "AB" and blanks, not with "AB\t"), or with the /PADKEY byte in each byte of a character,
    as the partner's sort fills its values, and the merge join writes them in the order of the
    filled bytes ("AB\t" before "AB"); under ASCII FOLDED too, which such text ignores beside
    a delimited key. Beside a key at a fixed place, which its sort weighs by that table a byte at
    a time where it lies, the computed text is weighed so too, in the pairing and on its side's
    sort, filled with the weights of the blank ("ab" pairs with "AB" and blanks, '\u0162' with
    '\u0142' in UTF-16LE, whose bytes the table changes though ToUpper leaves them). python3's
    pairs over the encoded values, both sides' unpaired records kept, duplicates on both sides,
    every join method, in memory and through sortwork; the paired records are GNU join's over
    the values without their trailing fill."""
    rng = random.Random(5353)
    cases = (
        # (name, encoding, codec, the computed key's side, the partner's form, /PADKEY,
        # records a side, sequence)
        ("UTF-16LE delimited right", "UTF-16LE", "utf-16-le", "left", "delimited", None, 1500,
         ""),
        ("UTF-16BE delimited left", "UTF-16BE", "utf-16-be", "right", "delimited", None, 1500,
         ""),
        ("UTF-32LE within a field right", "UTF-32LE", "utf-32-le", "left", "within a field",
         None, 1500, ""),
        ("UTF-32BE fixed left", "UTF-32BE", "utf-32-be", "right", "fixed", None, 1500, ""),
        ("UTF-16LE fixed right, /PADKEY 'x'", "UTF-16LE", "utf-16-le", "left", "fixed", "x",
         1500, ""),
        ("UTF-16LE delimited right, ASCII FOLDED", "UTF-16LE", "utf-16-le", "left", "delimited",
         None, 1500, "ASCII FOLDED"),
        # Against a key at a fixed place, which its sort weighs by the table a byte at a time
        # where it lies: the computed text is weighed so too, filled with the weights of the
        # encoding's blank ("ab" pairs with "AB" and blanks).
        ("UTF-16LE fixed right, ASCII FOLDED", "UTF-16LE", "utf-16-le", "left", "fixed", None,
         1500, "ASCII FOLDED"),
        ("UTF-32BE fixed left, ASCII FOLDED", "UTF-32BE", "utf-32-be", "right", "fixed", None,
         1500, "ASCII FOLDED"),
        ("UTF-16BE fixed left, ASCII FOLDED, /PADKEY 'x'", "UTF-16BE", "utf-16-be", "right",
         "fixed", "x", 1500, "ASCII FOLDED"),
        ("UTF-16LE fixed right, ASCII FOLDED, through sortwork", "UTF-16LE", "utf-16-le", "left",
         "fixed", None, 40000, "ASCII FOLDED"),
        ("UTF-16LE delimited left through sortwork", "UTF-16LE", "utf-16-le", "right",
         "delimited", None, 40000, ""),
        ("UTF-32LE fixed right through sortwork", "UTF-32LE", "utf-32-le", "left", "fixed", None,
         40000, ""),
    )
    for name, encoding, codec, computed, form, pad, count, sequence in cases:
        partner = "right" if computed == "left" else "left"
        width = len(" ".encode(codec))
        fill = (pad or " ").encode() * width if pad else " ".encode(codec)
        many = count > 10000
        # Weighed by a table a byte at a time, text whose bytes it changes though ToUpper leaves
        # it ('\u0162' weighs as '\u0142' in UTF-16LE, '\u6100' as '\u4100' in UTF-16BE).
        weighed = sequence and form == "fixed"
        letters = "aAbB \t\u00e9" + ("cdefgh" if many else "") + (pad or "") + \
            ("\u0162\u0142\u6100\u4100" if weighed else "")

        def text(size=None):
            if size is not None:
                return "".join(rng.choice(letters) for _ in range(size))
            lengths = (3, 4, 5, 6) if many else (0, 1, 2, 3, 4, 6)
            return "".join(rng.choice(letters) for _ in range(rng.choice(lengths)))
        size = 4 if form == "fixed" else None
        sides = {computed: [text() for _ in range(count)],
                 partner: [text(size) for _ in range(count * 2 // 3)]}
        # The faults' fixtures: "AB", "AB" filled and "AB\t", on both sides.
        for side in sides:
            for i, fixture in enumerate(("AB", "AB" + (pad or " ") * 2, "ab", "AB\t",
                                         "AB" + (pad or " "))):
                sides[side][i] = fixture.ljust(4, pad or " ") if side == partner and size \
                    else fixture
        tags = {side: [f"{side[0].upper()}{i:05d}" for i in range(len(values))]
                for side, values in sides.items()}

        def value(side, t):
            return t.upper() if side == computed else t[:3] if form == "within a field" else t

        # A key at a fixed place weighed by ASCII FOLDED's table (a-z as A-Z, the Latin-1 small
        # letters as their capitals) a byte at a time, and its partner weighed as it.
        folded = bytes(b - 32 if ord("a") <= b <= ord("z") or (224 <= b <= 254 and b != 247)
                       else b for b in range(256)) if weighed else None

        def weights(v):
            # The encoded value (weighed) without its trailing fill characters, and filled to 16.
            b = v.encode(codec)
            weighed_fill = fill
            if folded:
                b, weighed_fill = b.translate(folded), fill.translate(folded)
            while b[-width:] == weighed_fill and len(b) >= width:
                b = b[:-width]
            return b, b + weighed_fill * (16 - len(b) // width)
        records = {side: [(value(side, t), tag) for t, tag in zip(sides[side], tags[side])]
                   for side in sides}
        expected, key_of = unpaired_join_as_python(records, weights)
        # A missing delimited payload is written empty, a missing fixed one blank.
        blank = {side: " " * 6 if side == partner and form == "fixed" else ""
                 for side in ("left", "right")}
        expected = [p if len(p) > 6 else p + blank["right"] if p[0] == "L" else blank["left"] + p
                    for p in expected]
        fields = []
        for side in sides:
            s = side[0]
            delimited = side == computed or form != "fixed"
            lines = [t + "|" + tag if delimited else t + tag
                     for t, tag in zip(sides[side], tags[side])]
            with open(os.path.join(work, side + ".w"), "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode(codec))
            if side == computed:
                fields.append(f"{s}a 1:, {s}t 2:")
            elif form == "fixed":
                fields.append(f"{s}k 1 CHARACTER {4 * width}, "
                              f"{s}t {4 * width + 1} CHARACTER {6 * width}")
            else:
                fields.append(f"{s}k {'1:1 - 1:3' if form == 'within a field' else '1:'}, "
                              f"{s}t 2:")
        statements = {side: f"/INFILE {side}.w STREAM LF" +
                            (" FIELDSEPARATOR '|'" if side == computed or form != "fixed"
                             else "") + f" ENCODING {encoding}\n" +
                            f"/JOINKEYS {'h' if side == computed else side[0] + 'k'}\n"
                      for side in sides}
        task = (("/MEMORY 1 MEGABYTES\n" if many else "") +
                (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" if sequence else "") +
                (f"/PADKEY '{pad}'\n" if pad else "") + statements["left"] +
                statements["right"] + "/FIELDS " + ", ".join(fields) + "\n"
                f"/DERIVEDFIELD h FUNCTIONCALL ToUpper({computed[0]}a)\n"
                f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        for method, ordered in COMPUTED_KEY_METHODS:
            case = f"computed key without a length in wide records, {name} {method}"
            unsorted = "NOTSORTED" in method
            status, err = run(work, task + ("/NOTSORTEDOUTPUT\n" if unsorted else ""),
                              dict({} if unsorted else method, LC_ALL="en_US.utf8"))
            if status != 0:
                fail(case, f"status {status}: {err}")
                continue
            got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
            shown = [key_of[line[:6] if line[0] == "L" else line[-6:]] for line in got]
            if sorted(got) != sorted(expected):
                fail(case, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
            elif ordered and shown != sorted(shown):
                fail(case, "not in the order of the filled values")
        if pad or many or folded:
            continue
        gnu_pairs_without_fill(work, f"computed key without a length in wide records, {name}",
                               records, expected, lambda k: k.rstrip(" "))


def computed_keys_of_wide_records_pair_by_the_locale(work):
    """A join key the task computes without a length (la + lb, two delimited fields joined) of
    UTF-16, UTF-32 or CP37USA records under /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8),
    weighed as the characters they hold, against a key of the other side's records: a delimited
    one or one within a field (1:1 - 1:3), whose values
    pair collated at their own lengths as the locale's characters ("ab" with "ab", not with "ab"
    and a blank), or one of 4 characters at a fixed place, whose values pair with the computed
    ones filled with the encoding's blanks (or the /PADKEY character) to 4 characters, whole
    blanks beyond them left out ("ab" and "ab" with five blanks pair with "ab" and two); the merge
    join writes them in the order of the locale's weights of those characters (not of their
    bytes: '\u0100' holds a 0 byte in UTF-16LE and sorts after 'a'); so too under the task's
    changes to the locale's order (NULLCHAR '-'), which leave '-' out of the characters ("a-b"
    pairs with "ab"). In CP37USA records they were weighed as their bytes and lost their pairs;
    elsewhere they stopped before the run. python3's pairs (strxfrm), both sides' unpaired
    records kept, duplicates on both sides, every join method, in memory and through
    sortwork."""
    rng = random.Random(5357)
    cases = (
        # (name, encoding, codec, the computed key's side, the partner's form, /PADKEY, records
        # on the computed key's side, the sequence's NULLCHAR)
        ("UTF-16LE delimited right", "UTF-16LE", "utf-16-le", "left", "delimited", None, 1200,
         None),
        ("UTF-16BE delimited left", "UTF-16BE", "utf-16-be", "right", "delimited", None, 1200,
         None),
        ("UTF-32LE within a field right", "UTF-32LE", "utf-32-le", "left", "within a field",
         None, 1200, None),
        ("UTF-16LE fixed right", "UTF-16LE", "utf-16-le", "left", "fixed", None, 1200, None),
        ("UTF-32BE fixed left", "UTF-32BE", "utf-32-be", "right", "fixed", None, 1200, None),
        ("UTF-16BE fixed right, /PADKEY 'x'", "UTF-16BE", "utf-16-be", "left", "fixed", "x",
         1200, None),
        ("UTF-16LE delimited right ignoring '-'", "UTF-16LE", "utf-16-le", "left", "delimited",
         None, 1200, "-"),
        ("UTF-32BE within a field left ignoring '-'", "UTF-32BE", "utf-32-be", "right",
         "within a field", None, 1200, "-"),
        ("UTF-16BE fixed right ignoring '-'", "UTF-16BE", "utf-16-be", "left", "fixed", None,
         1200, "-"),
        ("UTF-16LE fixed left through sortwork", "UTF-16LE", "utf-16-le", "right", "fixed", None,
         40000, None),
        ("UTF-16LE delimited right through sortwork", "UTF-16LE", "utf-16-le", "left",
         "delimited", None, 40000, None),
        ("CP37USA delimited right", "CP37USA", "cp037", "left", "delimited", None, 1200, None),
        ("CP37USA within a field left", "CP37USA", "cp037", "right", "within a field", None,
         1200, None),
        ("CP37USA fixed right", "CP37USA", "cp037", "left", "fixed", None, 1200, None),
        ("CP37USA fixed left ignoring '-'", "CP37USA", "cp037", "right", "fixed", None, 1200,
         "-"),
        ("CP37USA fixed right through sortwork", "CP37USA", "cp037", "left", "fixed", None,
         40000, None),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, encoding, codec, computed, form, pad, count, ignored in cases:
            partner = "right" if computed == "left" else "left"
            fill = pad or " "
            many = count > 10000
            # ('\u0100' holds a 0 byte in UTF-16LE; the code page holds '\u00c4' at 0x63, beside
            # 'a' at 0x81.)
            other = "\u00c4" if codec == "cp037" else "\u0100"
            letters = "aAbB -\u00e9" + other + fill + ("cdefgh" if many else "")

            def text(size):
                return "".join(rng.choice(letters) for _ in range(size))
            lengths = (1, 2, 3) if many else (0, 1, 2, 3)
            rows = {computed: [(text(rng.choice(lengths)), text(rng.choice(lengths)))
                               for _ in range(count)],
                    partner: [(text(4 if form == "fixed" else rng.choice((0, 1, 2, 3, 4, 5))),)
                              for _ in range(count * 2 // 3)]}
            # The faults' fixtures on both sides: "ab", "ab" and blanks, "a\u0100", "a-b".
            for i, (a, b) in enumerate((("a", "b"), ("ab", ""), ("ab", fill * 2),
                                        ("ab" + fill, fill * 4), ("a", other),
                                        ("ab", fill), ("a-", "b"))):
                rows[computed][i] = (a, b)
                rows[partner][i] = (((a + b)[:4].ljust(4, fill)) if form == "fixed"
                                    else a + b,)

            def value(side, row):
                if side == computed:
                    return row[0] + row[1]
                return row[0][:3] if form == "within a field" else row[0]

            def weights(v):
                if form == "fixed":
                    while len(v) > 4 and v.endswith(fill):
                        v = v[:-1]
                    v = v.ljust(4, fill)
                w = locale.strxfrm(v.replace(ignored, "") if ignored else v)
                return w, w
            records = {side: [(value(side, row), f"{side[0].upper()}{i:05d}")
                              for i, row in enumerate(rows[side])] for side in rows}
            expected, key_of = unpaired_join_as_python(records, weights)
            # A missing fixed payload is written blank, a missing delimited one empty.
            if form == "fixed":
                expected = [p if len(p) > 6 or p[0] == partner[0].upper()
                            else (p + " " * 6 if partner == "right" else " " * 6 + p)
                            for p in expected]
            fields = []
            for side in rows:
                s = side[0]
                tag = s.upper()
                if side == computed:
                    lines = [f"{a},{b},{tag}{i:05d}" for i, (a, b) in enumerate(rows[side])]
                    fields.append(f"{s}a 1:, {s}b 2:, {s}t 3:")
                elif form == "fixed":
                    width = len(" ".encode(codec))
                    lines = [f"{k}{tag}{i:05d}" for i, (k,) in enumerate(rows[side])]
                    fields.append(f"{s}k 1 CHARACTER {4 * width}, "
                                  f"{s}t {4 * width + 1} CHARACTER {6 * width}")
                else:
                    lines = [f"{k},{tag}{i:05d}" for i, (k,) in enumerate(rows[side])]
                    fields.append(f"{s}k {'1:1 - 1:3' if form == 'within a field' else '1:'}, "
                                  f"{s}t 2:")
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            statements = {side: f"/INFILE {side}.w STREAM LF" +
                                ("" if side == partner and form == "fixed"
                                 else " FIELDSEPARATOR ','") + f" ENCODING {encoding}\n" +
                                f"/JOINKEYS {'h' if side == computed else side[0] + 'k'}\n"
                          for side in rows}
            c = computed[0]
            task = (("/MEMORY 1 MEGABYTES\n" if many else "") +
                    "/COLLATINGSEQUENCE DEFAULT LOCALE" +
                    (f" NULLCHAR '{ignored}'" if ignored else "") + "\n" +
                    (f"/PADKEY '{pad}'\n" if pad else "") + statements["left"] +
                    statements["right"] + "/FIELDS " + ", ".join(fields) + "\n"
                    f"/DERIVEDFIELD h {c}a + {c}b\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
            check_join_lines(f"computed key of wide records by the locale, {name}", work, task,
                             COMPUTED_KEY_METHODS, expected,
                             lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]],
                             {"LC_ALL": "en_US.utf8"}, codec=codec)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def computed_keys_of_wide_records_pair_with_derived_keys_of_a_length(work):
    """A join key the task computes without a length (la + lb, or ToUpper(la)) of UTF-16LE,
    UTF-16BE or UTF-32LE records against a derived field of 8 characters over a delimited field
    of the other side (g rk CHARACTER 8), which holds its text in the task's characters: the
    computed value is read in those characters too. Under no sequence, MULTINATIONAL (which
    weighs neither) and DEFAULT LOCALE in the C locale both pair as their bytes filled with
    blanks ("ab" pairs with "ab" and six blanks, "ab" and a blank with it too; a longer value
    only when the rest is blank), in the order of those bytes; under DEFAULT LOCALE in
    en_US.utf8, as it stands or ignoring '-' (NULLCHAR), both are weighed by the locale filled
    with blanks to 8 bytes, blanks beyond them left out ("a-b" pairs with "ab-" ignoring '-'),
    and written in the order of those weights. In the C locale the task's characters are
    ISO-8859-1 ('\u00e9' one byte), in en_US.utf8 UTF-8 (the derived field holds its first 8
    bytes); so too where the derived field's side reads two inputs delimited apart (',' and ';').
    It stopped before the run as not built. python3's pairs (strxfrm), both sides' unpaired
    records kept, duplicates on both sides, every join method, in memory and through
    sortwork."""
    rng = random.Random(6053)
    cases = (
        # (name, encoding, codec, the computed key's side, its form, sequence, locale, records
        # on the computed key's side)
        ("UTF-16LE joined left", "UTF-16LE", "utf-16-le", "left", "la + lb", "", "C", 900),
        ("UTF-16BE joined right", "UTF-16BE", "utf-16-be", "right", "ra + rb", "", "C", 900),
        ("UTF-32LE joined left, MULTINATIONAL", "UTF-32LE", "utf-32-le", "left", "la + lb",
         "MULTINATIONAL", "C", 900),
        ("UTF-16LE joined left, LOCALE", "UTF-16LE", "utf-16-le", "left", "la + lb", "LOCALE",
         "C", 900),
        ("UTF-16LE ToUpper right", "UTF-16LE", "utf-16-le", "right",
         "FUNCTIONCALL ToUpper(ra)", "", "C", 900),
        ("UTF-16LE joined left, en_US.utf8", "UTF-16LE", "utf-16-le", "left", "la + lb", "",
         "en_US.utf8", 900),
        ("UTF-16BE joined right, MULTINATIONAL, en_US.utf8", "UTF-16BE", "utf-16-be", "right",
         "ra + rb", "MULTINATIONAL", "en_US.utf8", 900),
        ("UTF-16LE ToUpper left, MULTINATIONAL, en_US.utf8", "UTF-16LE", "utf-16-le", "left",
         "FUNCTIONCALL ToUpper(la)", "MULTINATIONAL", "en_US.utf8", 900),
        ("UTF-16LE joined left, LOCALE, en_US.utf8", "UTF-16LE", "utf-16-le", "left", "la + lb",
         "LOCALE", "en_US.utf8", 900),
        ("UTF-32LE joined right, LOCALE, en_US.utf8", "UTF-32LE", "utf-32-le", "right",
         "ra + rb", "LOCALE", "en_US.utf8", 900),
        ("UTF-16BE ToUpper right, LOCALE, en_US.utf8", "UTF-16BE", "utf-16-be", "right",
         "FUNCTIONCALL ToUpper(ra)", "LOCALE", "en_US.utf8", 900),
        ("UTF-16LE joined left, LOCALE ignoring '-', en_US.utf8", "UTF-16LE", "utf-16-le",
         "left", "la + lb", "LOCALE NULLCHAR '-'", "en_US.utf8", 900),
        ("UTF-16LE joined left, the right's inputs delimited apart", "UTF-16LE", "utf-16-le",
         "left", "la + lb", "", "C", 900),
        ("UTF-16BE ToUpper right, the left's inputs delimited apart, en_US.utf8", "UTF-16BE",
         "utf-16-be", "right", "FUNCTIONCALL ToUpper(ra)", "", "en_US.utf8", 900),
        ("UTF-16LE joined left, LOCALE, the right's inputs delimited apart, en_US.utf8",
         "UTF-16LE", "utf-16-le", "left", "la + lb", "LOCALE", "en_US.utf8", 900),
        ("UTF-32LE ToUpper right, LOCALE ignoring '-', the left's inputs delimited apart, "
         "en_US.utf8", "UTF-32LE", "utf-32-le", "right", "FUNCTIONCALL ToUpper(ra)",
         "LOCALE NULLCHAR '-'", "en_US.utf8", 900),
        ("UTF-16LE joined left through sortwork", "UTF-16LE", "utf-16-le", "left", "la + lb", "",
         "C", 40000),
        ("UTF-16LE joined right, LOCALE, en_US.utf8, through sortwork", "UTF-16LE", "utf-16-le",
         "right", "ra + rb", "LOCALE", "en_US.utf8", 40000),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, encoding, codec, computed, form, sequence, where, count in cases:
            partner = "right" if computed == "left" else "left"
            many = count > 10000
            by_locale = sequence.startswith("LOCALE") and where != "C"
            ignored = "-" if "NULLCHAR" in sequence else None
            # ('\u00e9' is one byte in ISO-8859-1, two in UTF-8; ToUpper takes it to '\u00c9'.)
            letters = "aAbB \u00e9-" + ("cdefgh" if many else "")
            task_codec = "latin-1" if where == "C" else "utf-8"

            def text(size, whole=False):
                while True:
                    t = "".join(rng.choice(letters) for _ in range(size))
                    # (The derived field's 8 bytes end with a whole character.)
                    try:
                        t.encode(task_codec)[:8].decode(task_codec)
                        return t
                    except UnicodeDecodeError:
                        if not whole:
                            return t
            # (Through sortwork of longer values, that few pair with many.)
            parts = (2, 3, 4) if many else (0, 1, 2, 3, 4, 5)
            lengths = (4, 5, 6, 7, 8) if many else (0, 1, 2, 4, 6, 8, 9, 10)
            rows = {computed: [(text(rng.choice(parts)), text(rng.choice(parts)))
                               for _ in range(count)],
                    partner: [(text(rng.choice(lengths), True), "")
                              for _ in range(count * 2 // 3)]}
            # The faults' fixtures on both sides: "ab", "ab" and blanks, a longer value, "a-b".
            for i, (a, b) in enumerate((("a", "b"), ("ab", ""), ("ab", "  "), ("ab ", "     "),
                                        ("abababab", "a"), ("\u00e9", "\u00e9b"),
                                        ("a-", "b"), ("ab-", ""))):
                rows[computed][i] = (a, b)
                rows[partner][i] = ((a + b).upper() if "ToUpper" in form else a + b, "")
            rows[partner][6] = ("ab-", "")

            def value(side, row):
                if side == computed:
                    v = row[0].upper() if "ToUpper" in form else row[0] + row[1]
                    return v.encode(task_codec)
                return row[0].encode(task_codec)[:8]

            def weights(v):
                if not by_locale:
                    w = v.rstrip(b" ")
                    return w, w
                while len(v) > 8 and v.endswith(b" "):
                    v = v[:-1]
                t = v.ljust(8, b" ").decode(task_codec)
                w = locale.strxfrm(t.replace(ignored, "") if ignored else t)
                return w, w
            records = {side: [(value(side, row), f"{side[0].upper()}{i:05d}")
                              for i, row in enumerate(rows[side])] for side in rows}
            expected, key_of = unpaired_join_as_python(records, weights)
            # Delimited apart: every other record of the partner's side in a second input
            # parted by ';'.
            apart = "apart" in name
            for side in rows:
                tag = side[0].upper()
                lines = [f"{a},{b},{tag}{i:05d}" for i, (a, b) in enumerate(rows[side])]
                if apart and side == partner:
                    with open(os.path.join(work, side + "2.w"), "wb") as f:
                        f.write("".join(line.replace(",", ";") + "\n"
                                        for line in lines[1::2]).encode(codec))
                    lines = lines[::2]
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            p = partner[0]
            task = (("/MEMORY 1 MEGABYTES\n" if many else "") +
                    (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" if sequence else "") +
                    "".join(f"/INFILE {side}.w STREAM LF FIELDSEPARATOR ',' ENCODING "
                            f"{encoding}\n" +
                            (f"/INFILE {side}2.w STREAM LF FIELDSEPARATOR ';' ENCODING "
                             f"{encoding}\n" if apart and side == partner else "") +
                            f"/JOINKEYS {'h' if side == computed else 'g'}\n"
                            for side in ("left", "right")) +
                    "/FIELDS la 1:, lb 2:, lt 3:, ra 1:, rb 2:, rt 3:\n"
                    f"/DERIVEDFIELD h {form}\n/DERIVEDFIELD g {p}a CHARACTER 8\n"
                    "/JOIN UNPAIRED\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
            check_join_lines(f"computed key of wide records against a derived key of a length, "
                             f"{name}", work, task, COMPUTED_KEY_METHODS, expected,
                             lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]],
                             {"LC_ALL": where}, codec=codec)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def spans_from_inside_a_field_pair_with_derived_keys_of_a_length_by_the_locale(work):
    """A span of delimited fields of UTF-16LE records starting inside its first field and running
    to the end of its second (1:2 - 2:, the separator between them kept) joined to a derived field
    of 8 characters over a field of the other side (parted by ';', so that its text may hold
    ','), under DEFAULT LOCALE (en_US.utf8), on either side: the span, read in the task's
    characters, is weighed by the locale filled with blanks to 8 characters as the derived field
    is ("ab,c" pairs with "ab,c" and blanks, not with "AB,C"), blanks beyond them not counting, a
    longer span weighed whole. The pairs are python3's (locale.strxfrm of the filled text), in
    that order, by every method, sides sorted in memory and through sortwork (it stopped before
    the run as not built)."""
    rng = random.Random(6043)
    letters = "aAbB-\u00e9 "
    size = 8

    def text(longest):
        return "".join(rng.choice(letters) for _ in range(rng.randrange(0, longest)))

    def filled(k):
        while len(k) > size and k.endswith(" "):
            k = k[:-1]
        return k.ljust(size)
    fixtures = [("xab", "c"), ("xab", "c  "), ("xAB", "C"), ("xa", "bc"), ("xab", ""),
                ("x-a", "b"), ("xabcd", "efgh"), ("xabcd", "efg")]
    partners = ["ab,c", "ab,c    ", "AB,C", "a,bc", "ab,", "ab", "abcd,efg", "abcd,ef"]
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for span_side in ("left", "right"):
            other = "right" if span_side == "left" else "left"
            s, o = span_side[0], other[0]
            fields = [(("x" + text(4), text(5)), "%s%05d" % (s.upper(), i))
                      for i in range(900)]
            fields[:len(fixtures)] = [(f, "%s%05d" % (s.upper(), i))
                                      for i, f in enumerate(fixtures)]
            held = [(text(9), "%s%05d" % (o.upper(), i)) for i in range(700)]
            held[:len(partners)] = [(k, "%s%05d" % (o.upper(), i))
                                    for i, k in enumerate(partners)]
            records = {span_side: [(a[1:] + "," + b, p) for (a, b), p in fields],
                       other: [(k[:size], p) for k, p in held]}
            with open(os.path.join(work, span_side + ".w"), "wb") as f:
                f.write("".join(f"{a},{b},{p}\n" for (a, b), p in fields).encode("utf-16-le"))
            with open(os.path.join(work, other + ".w"), "wb") as f:
                f.write("".join(f"{k};{p}\n" for k, p in held).encode("utf-16-le"))

            def value_of(k):
                return locale.strxfrm(filled(k))
            outer, _ = outer_join_by_value(records["left"], records["right"], value_of)
            expected = [line for line in outer if line[0] == "L" and line[6] == "R"]
            key_of = {p: value_of(k) for keyed in records.values() for k, p in keyed}
            separators = {span_side: ",", other: ";"}
            keys = {span_side: f"{s}k", other: f"{o}g"}
            task = ("".join(f"/INFILE {side}.w STREAM LF FIELDSEPARATOR '{separators[side]}' "
                            f"ENCODING UTF-16LE\n/JOINKEYS {keys[side]}\n"
                            for side in ("left", "right")) +
                    f"/FIELDS {s}k 1:2 - 2:, {s}p 3:, {o}a 1:, {o}p 2:\n"
                    f"/DERIVEDFIELD {o}g {o}a CHARACTER {size}\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING UTF-16LE\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for memory_name, memory in (("", ""), (", sorted through sortwork",
                                                    "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                pairs_as_python(f"span from inside a field on the {span_side} against a derived "
                                f"key of a length by the locale{memory_name}", work,
                                "/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory + task,
                                {"LC_ALL": "en_US.utf8"}, methods, expected,
                                lambda g: key_of[g[:6]], "utf-16-le")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def concatenated_keys_of_little_endian_records_pair_with_their_partners(work):
    """A join key that joins two delimited fields of UTF-16LE or UTF-32LE records by + holds their
    text in the records' own byte order (it held UTF-16BE or UTF-32BE, whose bytes never pair
    with the records' and which its partner's sort orders apart, so the join stopped as not
    built): against a delimited key of the other side the values pair filled with the records'
    blank ("ab" and a blank with "ab"), against ToUpper of a delimited field at their own lengths,
    in the order of their bytes as the records hold them. python3's pairs (codecs), both sides'
    unpaired records kept, every join method."""
    rng = random.Random(5331)
    letters = "aAbB \u0100\u0161"

    def text():
        return "".join(rng.choice(letters) for _ in range(rng.choice([0, 1, 2, 3])))

    def filled(codec):
        blank = " ".encode(codec)

        def weights(v):
            b = v.encode(codec)
            while b[-len(blank):] == blank and len(b) >= len(blank):
                b = b[:-len(blank)]
            return b, b + blank * (16 - len(b) // len(blank))
        return weights

    def own(codec):
        return lambda v: (v.encode(codec), v.encode(codec))

    cases = (
        # (name, encoding, codec, the left key and the right, python3's values of a record's
        # two fields on each side, the pairing)
        ("UTF-16LE, joined left, delimited right", "UTF-16LE", "utf-16-le", ("la + lb", "ra"),
         (lambda a, b: a + b, lambda a, b: a), filled),
        ("UTF-32LE, delimited left, joined right", "UTF-32LE", "utf-32-le", ("la", "ra + rb"),
         (lambda a, b: a, lambda a, b: a + b), filled),
        ("UTF-16LE, ToUpper left, joined right", "UTF-16LE", "utf-16-le",
         ("FUNCTIONCALL ToUpper(la)", "ra + rb"), (lambda a, b: a.upper(), lambda a, b: a + b),
         own),
    )
    for name, encoding, codec, (left_key, right_key), (left_value, right_value), pairing in cases:
        rows = {"left": [(text(), text()) for _ in range(900)],
                "right": [(text(), text()) for _ in range(600)]}
        records = {}
        for side, value in (("left", left_value), ("right", right_value)):
            tag = side[0].upper()
            with open(os.path.join(work, side + ".w"), "wb") as f:
                f.write("".join(f"{a}|{b}|{tag}{i:05d}\n"
                                for i, (a, b) in enumerate(rows[side])).encode(codec))
            records[side] = [(value(a, b), f"{tag}{i:05d}") for i, (a, b) in enumerate(rows[side])]
        expected, key_of = unpaired_join_as_python(records, pairing(codec))
        task = (f"/INFILE left.w STREAM LF FIELDSEPARATOR '|' ENCODING {encoding}\n/JOINKEYS h\n"
                f"/INFILE right.w STREAM LF FIELDSEPARATOR '|' ENCODING {encoding}\n/JOINKEYS g\n"
                "/FIELDS la 1:, lb 2:, lt 3:, ra 1:, rb 2:, rt 3:\n"
                f"/DERIVEDFIELD h {left_key}\n/DERIVEDFIELD g {right_key}\n/JOIN UNPAIRED\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_join_lines(f"joined text key of {name}", work, task, COMPUTED_KEY_METHODS, expected,
                         lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]],
                         codec=codec)


def concatenated_keys_of_a_length_pair_with_wide_keys(work):
    """A join key joining two fields of 3 characters at fixed places of UTF-16LE or UTF-32BE records
    by + (a value of 6 characters in the records' own text) against the other side's key: at a
    fixed place of 8 characters or running to the record's end under /COLLATINGSEQUENCE DEFAULT
    ASCII FOLDED or EBCDIC (each byte weighed by the table, a shorter value filled with the
    records' blank: "ab ab" pairs with "AB AB   " folded), a delimited field, null when blank, read
    with ENCLOSEDBY or of its first 3 characters under the en_US.utf8 locale as it stands and
    ignoring '-' (the texts filled with blanks to the longer one's length and collated by python3's
    strxfrm). Both sides' unpaired records kept; python3's pairs in the keys' order by every join
    method and through sortwork (they stopped as not built)."""
    rng = random.Random(5407)
    table = ["ab ab ", "AB AB   ", "ab", "a  a", "A  a  ", "-a -a ", "", "      ", "ba ab"]
    rows = {"left": table + ["".join(rng.choice("aAbB -") for _ in range(rng.randrange(0, 9)))
                             for _ in range(500)],
            "right": [(rng.choice(["ab ", "AB ", "a  ", "-a ", "   ", "ba ", "Ab "]),
                       rng.choice(["ab ", "AB ", "a  ", "-a ", "   ", "ab-"]))
                      for _ in range(400)]}
    folded = ("ASCII FOLDED", {}, lambda t, codec: t.encode(codec).upper())
    ebcdic = ("EBCDIC", {}, lambda t, codec: t.encode("cp037"))
    in_locale = {"LC_ALL": "en_US.utf8"}
    by_locale = ("LOCALE", in_locale, lambda t, codec: locale.strxfrm(t))
    ignoring = ("LOCALE NULLCHAR '-'", in_locale,
                lambda t, codec: locale.strxfrm(t.replace("-", "")))
    # (Places and lengths in bytes.)
    fixed = ("lp 1 CHARACTER {p}, lk {k} CHARACTER {e}", "", lambda k, p: p + k.ljust(8)[:8],
             lambda k: k.ljust(8)[:8])
    to_end = ("lp 1 CHARACTER {p}, lk {k} CHARACTER", "", lambda k, p: p + k, lambda k: k)
    delimited = ("lk 1:, lp 2:", "FIELDSEPARATOR ','", lambda k, p: f"{k},{p}", lambda k: k)
    cases = [(f"a key {where}, {sequence[0]}", sequence, form)
             for where, form in (("at a fixed place", fixed), ("to the record's end", to_end))
             for sequence in (folded, ebcdic)]
    cases += [(f"{name}, {sequence[0]}", sequence, form)
              for name, form in (
                  ("a delimited key", delimited),
                  ("a delimited key null when blank",
                   ("", "FIELDSEPARATOR ','", lambda k, p: f"{k},{p}",
                    lambda k: None if k.strip() == "" else k,
                    "/DELIMITEDRECORDLAYOUT ll { lk CHARACTER NULLIFEMPTY, lp }\n")),
                  ("an enclosed delimited key",
                   ("lk 1:, lp 2:", "FIELDSEPARATOR ',' ENCLOSEDBY '\"'",
                    lambda k, p: f'"{k}",{p}', lambda k: k)),
                  ("a delimited key of 3 characters",
                   ("lk 1:1 - 1:3, lp 2:", "FIELDSEPARATOR ','", lambda k, p: f"{k},{p}",
                    lambda k: k[:3])))
              for sequence in (by_locale, ignoring)]
    for (encoding, codec), (name, (sequence, environment, weights),
                            (fields, options, record, compared, *layout)) in (
            (e, c) for e in (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be")) for c in cases):
        width = len(" ".encode(codec))
        locale.setlocale(locale.LC_COLLATE, environment.get("LC_ALL", "C"))
        left = [(compared(k), "L%05d" % i) for i, k in enumerate(rows["left"])]
        right = [(a + b, "R%05d" % i) for i, (a, b) in enumerate(rows["right"])]
        longest = max(len(v) for v, _ in left + right if v is not None)

        def value_of(v, weights=weights, longest=longest, codec=codec):
            return None if v is None else weights(v.ljust(longest), codec)
        with open(os.path.join(work, "left.w"), "wb") as f:
            f.write("".join(record(k, p) + "\n" for k, (_, p) in zip(rows["left"], left))
                    .encode(codec))
        with open(os.path.join(work, "right.w"), "wb") as f:
            f.write("".join("R%05d%s%s\n" % (i, a, b) for i, (a, b) in enumerate(rows["right"]))
                    .encode(codec))
        groups = {}
        for side, records in (("left", left), ("right", right)):
            for v, p in records:
                w = value_of(v)
                # (A null pairs with no value; unpaired, it orders first.)
                groups.setdefault(("n", p) if w is None else ("v", w),
                                  [b"" if w is None else w, [], []])[
                    1 if side == "left" else 2].append(p)
        expected = []
        for _, lefts, rights in sorted(groups.values(), key=lambda g: (g[0] != b"", g[0])):
            # (A missing left side's delimited payload is empty, a fixed one blanks.)
            expected += [lp + " " * 6 for lp in lefts] if not rights else \
                [("" if "FIELDSEPARATOR" in options else " " * 6) + rp for rp in rights] \
                if not lefts else \
                [lp + rp for lp in lefts for rp in rights]
        key_of = {p: (w is not None, w or b"") for records in (left, right) for v, p in records
                  for w in (value_of(v),)}
        fields = (", " + fields.format(p=6 * width, k=6 * width + 1, e=8 * width)) if fields else ""
        task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                f"/INFILE left.w STREAM LF {options} ENCODING {encoding}\n"
                f"{layout[0] if layout else ''}/JOINKEYS lk\n"
                f"/INFILE right.w STREAM LF ENCODING {encoding}\n"
                "/DERIVEDFIELD rk ra + rb\n/JOINKEYS rk\n"
                f"/FIELDS rp 1 CHARACTER {6 * width}, ra {6 * width + 1} CHARACTER {3 * width}, "
                f"rb {9 * width + 1} CHARACTER {3 * width}{fields}\n"
                f"/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for memory_name, memory, methods in (
                ("", "", COMPUTED_KEY_METHODS),
                (", through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", (({}, True),))):
            check_join_lines(f"concatenated key against {name}, {encoding}{memory_name}", work,
                             memory + task, methods, expected,
                             lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]],
                             environment, codec)
    locale.setlocale(locale.LC_COLLATE, "C")


def computed_keys_longer_than_their_records_pair_whole(work):
    """Join keys the task computes longer than the longest record and 256 more (a field of a
    few thousand bytes joined to itself and to another, beyond the 32767 bytes of a record of
    text lines) pair records whose whole values are equal: values that differ only in their
    last bytes stay apart. The pairs of a python3 reference on the merge join, in the order of
    the values, on the hash join with either side held and with the sides one after the
    other."""
    rng = random.Random(5353)
    stems = ["".join(rng.choice("ab") for _ in range(n)) for n in (12000, 12000, 15000)]

    def row(tag):
        return (rng.choice(stems) + rng.choice(["", "a", "b"]), rng.choice(["x", "xy", "y"]), tag)

    left = [row(f"L{i}") for i in range(300)]
    right = [row(f"R{i}") for i in range(120)]
    for name, rows in (("left.txt", left), ("right.txt", right)):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join("|".join(r) + "\n" for r in rows))
    value = lambda r: (r[0] + r[0] + r[0] + r[1]).encode()
    by_key = {}
    for r in right:
        by_key.setdefault(value(r), []).append(r)
    expected = sorted((l[2] + r[2] + "\n").encode() for l in left for r in by_key.get(value(l), []))
    key_of = {l[2]: value(l) for l in left}
    task = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS h\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS g\n"
            "/FIELDS la 1:, lb 2:, lt 3:, ra 1:, rb 2:, rt 3:\n"
            "/DERIVEDFIELD h la + la + la + lb\n/DERIVEDFIELD g ra + ra + ra + rb\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
    check_computed_pairs(work, "computed keys longer than their records", task,
                         ({}, {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"},
                          {"TLV_HIGH_SPEED_JOIN": "7"}), expected, key_of)
    if not expected or len(set(key_of.values())) < 10:
        fail("computed keys longer than their records", "the generated sides pair too little")


def collated_computed_keys_without_a_length_pair_by_their_weights(work):
    """Join keys the task computes without a length collated by the en_US.utf8 locale, by a
    folded sequence (one weight a byte), by one that ignores '-' (weight strings) and by
    sequences of contractions (a pair weighed as one character, a character moved above another)
    pair the records whose values collate equal at their own lengths ("ab" with "AB" folded,
    "a-b" with "ab" ignoring '-', "ab" with "b" where the pair weighs as 'b', "ab" not with
    "ab " by any): the pairs of a python3 reference, written in the order of the values'
    weights, on the merge join, on the hash join with either side held and with the sides one
    after the other."""
    rng = random.Random(59)

    def word():
        core = "".join(rng.choice("aAbB-") for _ in range(rng.choice([0, 1, 2, 3, 4, 5, 9])))
        if rng.random() < 0.2:
            core = core[:2] + " " + core[2:]
        return rng.choice(["", " "]) + core + rng.choice(["", " ", "  "])

    left = [(word(), f"L{i}") for i in range(4000)]
    right = [(word(), f"R{i}") for i in range(1500)]
    for name, rows in (("left.txt", left), ("right.txt", right)):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join("|".join(r) + "\n" for r in rows))
    trim = lambda v: v.strip(" ")
    # The locale's order is strcoll's (GNU join's): each value's rank among the values, equal
    # ones one rank.
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    texts = sorted({trim(v) for v, _ in left + right}, key=functools.cmp_to_key(locale.strcoll))
    rank = {}
    for k, text in enumerate(texts):
        same = k > 0 and locale.strcoll(texts[k - 1], text) == 0
        rank[text] = rank[texts[k - 1]] if same else k
    locale.setlocale(locale.LC_COLLATE, "C")
    cases = [("by the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", lambda v: rank[trim(v)]),
             ("folded", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
              lambda v: trim(v).upper()),
             ("ignoring '-'", "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n",
              lambda v: trim(v).replace("-", "").upper()),
             # Tables of contractions, each side's its own: "ab" weighs as "b" ("aab" as "ab"
             # does not), or 'a' just above 'b'.
             ("by a pair weighed as one character",
              "/COLLATINGSEQUENCE DEFAULT ASCII MODIFICATION 'ab' EQ 'b'\n",
              lambda v: contracted_weights(trim(v), {"ab": ord("b")})),
             ("by a character moved above another",
              "/COLLATINGSEQUENCE DEFAULT ASCII MODIFICATION 'a' GT 'b'\n",
              lambda v: contracted_weights(trim(v), {"a": ord("b") + 0.5}))]
    for what, collation, weight in cases:
        by_key = {}
        for r in right:
            by_key.setdefault(weight(r[0]), []).append(r)
        expected = sorted((l[1] + r[1] + "\n").encode() for l in left
                          for r in by_key.get(weight(l[0]), []))
        key_of = {l[1]: weight(l[0]) for l in left}
        task = (collation + "/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS h\n"
                "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS g\n"
                "/FIELDS la 1:, lt 2:, ra 1:, rt 2:\n"
                "/DERIVEDFIELD h FUNCTIONCALL Trim(la)\n/DERIVEDFIELD g FUNCTIONCALL Trim(ra)\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        check_computed_pairs(work, f"collated computed keys without a length: {what}", task,
                             [dict(method, LC_ALL="en_US.utf8") for method in
                              ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})],
                             expected, key_of)


def contracted_weights(value, weights):
    """The weights of value under a sequence of contractions, as a tuple: weights names the
    weight of a pair of characters (taken first, from the left) or of one character; any other
    character weighs as its code."""
    out, i = [], 0
    while i < len(value):
        pair = value[i:i + 2]
        if len(pair) == 2 and pair in weights:
            out.append(weights[pair])
            i += 2
        else:
            out.append(weights.get(value[i], ord(value[i])))
            i += 1
    return tuple(out)


# Every way a join runs: the merge join with threaded sides, the hash join with either side held
# (asked for: it declines keys found in different ways or without a hash and the merge join
# runs), the switch's choices, and /NOTSORTEDOUTPUT; whether the merge join's order holds.
COMPUTED_KEY_METHODS = (
    ({}, True), ({"TLV_HIGH_SPEED_JOIN": "1"}, True), ({"TLV_HIGH_SPEED_JOIN": "2"}, True),
    ({"TLV_HIGH_SPEED_JOIN": "3"}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, True),
    ({"TLV_SMALL_JOIN_SIDE": "1"}, False), ({"TLV_SMALL_JOIN_SIDE": "2"}, False),
    ({"NOTSORTED": "1"}, False))


def check_join_lines(case, work, task, methods, expected, key_of, environment=None,
                     codec="latin-1"):
    """Runs task by each method ({"NOTSORTED": ...} adds /NOTSORTEDOUTPUT) beside environment and
    checks it writes expected (as a multiset, its lines read in codec) and, where the method
    keeps it, in the order key_of(line) gives."""
    out = os.path.join(work, "out.txt")
    for method, ordered in methods:
        named = f"{case} {method}"
        if os.path.exists(out):
            os.unlink(out)
        unsorted = "NOTSORTED" in method
        status, err = run(work, task + ("/NOTSORTEDOUTPUT\n" if unsorted else ""),
                          dict(environment or {}, **({} if unsorted else method)))
        if status != 0:
            fail(named, f"status {status}: {err}")
            continue
        got = read(out).decode(codec).splitlines()
        if sorted(got) != sorted(expected):
            fail(named, f"{len(got)} records, {len(expected)} expected; not python3's pairs")
        elif ordered and [key_of(g) for g in got] != sorted(key_of(g) for g in got):
            fail(named, "not in the keys' order")


def computed_key_against_a_partner(work, rng, name, computed, form, pad, count, collation,
                                   weights, environment=None, letters="aAbB \t",
                                   every_method=False):
    """Joins a key the task computes without a length (ToUpper of a delimited field) on the side
    computed against a key of the other side delimited without a length ("delimited"), within one
    field (1:1 - 1:3, "within a field"), at a fixed place (4 bytes, "fixed"; in EBCDIC code page
    037, read in its partner's encoding, "converted") or computed of a length (a derived field of
    4 bytes over a delimited field, "computed of a length"), under the
    /COLLATINGSEQUENCE collation (none: "") with /PADKEY pad (None: the task's fill), both sides'
    unpaired records kept: its lines are python3's, whose keys pair when weights(value)[0] is
    equal and come in the order of weights(value)[1], by every join method (through sortwork a
    few, or with every_method every one). The sides hold "AB" and "AB" filled on both,
    duplicates and unpaired records.
    Answers the sides' (value, tag) records and the expected lines."""
    fill = pad or " "
    partner = "right" if computed == "left" else "left"
    forms = {"delimited": ("{s}k 1:", True), "within a field": ("{s}k 1:1 - 1:3", True),
             "fixed": ("{s}k 1 CHARACTER 4", False), "computed of a length": ("{s}b 1:", True),
             "converted": (None, False)}
    # Through sortwork (a /MEMORY the sides' records are several times) many more values, so
    # that one key's records stay few.
    letters = (letters if count < 10000 else letters[:4] + "cdefgh" + letters[4:]) + (pad or "")
    field, delimited = forms[form]

    def text(size=None):
        if size is not None:
            return "".join(rng.choice(letters) for _ in range(size))
        lengths = (0, 1, 2, 3, 4, 6) if count < 10000 else (3, 4, 5, 6)
        return "".join(rng.choice(letters) for _ in range(rng.choice(lengths)))
    size = 4 if form in ("fixed", "converted") else None
    sides = {computed: [text() for _ in range(count)],
             partner: [text(size) for _ in range(count * 2 // 3)]}
    # The faults' fixtures: "AB" and "AB" filled, on both sides.
    for side in sides:
        for i, fixture in enumerate(("AB", "AB" + fill * 2, "ab", "AB\t", "AB" + fill)):
            sides[side][i] = fixture.ljust(4, fill) if side == partner and size else fixture
    tags = {side: [f"{side[0].upper()}{i:05d}" for i in range(len(values))]
            for side, values in sides.items()}

    def value(side, t):
        if side == computed:
            return t.upper()
        return t[:3] if form == "within a field" else t[:4] if form == "computed of a length" \
            else t
    records = {side: [(value(side, t), tag) for t, tag in zip(sides[side], tags[side])]
               for side in sides}
    expected, key_of = unpaired_join_as_python(records, weights)
    # A missing delimited payload is written empty, a missing fixed one blank.
    blank = {side: " " * 6 if side == partner and not delimited else ""
             for side in ("left", "right")}
    expected = [p if len(p) > 6 else p + blank["right"] if p[0] == "L" else blank["left"] + p
                for p in expected]
    for side in sides:
        codec = "cp037" if side == partner and form == "converted" else "latin-1"
        lines = [t + "|" + tag if side == computed or delimited else t + tag
                 for t, tag in zip(sides[side], tags[side])]
        with open(os.path.join(work, side + ".txt"), "wb") as f:
            f.write(b"".join(line[:len(line) - 6].encode(codec) + line[-6:].encode() + b"\n"
                             for line in lines))
    statements, fields = {}, {}
    for side in sides:
        s = side[0]
        separated = side == computed or delimited
        statements[side] = (f"/INFILE {side}.txt STREAM LF" +
                            (" FIELDSEPARATOR '|'" if separated else "") + "\n" +
                            (f"/RECORDLAYOUT {s}r {{ {s}k CHARACTER 4 ENCODING CP37USA, "
                             f"{s}t CHARACTER 6 }}\n" if side == partner and form == "converted"
                             else "") +
                            f"/JOINKEYS {'h' if side == computed else s + 'k'}\n")
        if side == computed:
            fields[side] = f"{s}a 1:, {s}t 2:"
        elif form == "converted":
            fields[side] = None
        elif delimited:
            fields[side] = field.format(s=s) + f", {s}t 2:"
        else:
            fields[side] = field.format(s=s) + f", {s}t 5 CHARACTER 6"
    task = (("/MEMORY 1 MEGABYTES\n" if count > 10000 else "") +
            (f"/COLLATINGSEQUENCE DEFAULT {collation}\n" if collation else "") +
            (f"/PADKEY '{pad}'\n" if pad else "") + statements["left"] + statements["right"] +
            "/FIELDS " + ", ".join(f for f in fields.values() if f) + "\n"
            f"/DERIVEDFIELD h FUNCTIONCALL ToUpper({computed[0]}a)\n" +
            (f"/DERIVEDFIELD {partner[0]}k {partner[0]}b 4 CHARACTER\n"
             if form == "computed of a length" else "") +
            "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
    shown = lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]]
    methods = COMPUTED_KEY_METHODS if count < 10000 or every_method else \
        (({}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, True),
         ({"TLV_SMALL_JOIN_SIDE": "1"}, False))
    check_join_lines(f"computed key without a length against a key {name}", work, task,
                     methods, expected, shown, environment)
    return records, expected


def computed_keys_without_a_length_pair_filled_with_delimited_and_fixed_keys(work):
    """A join key the task computes without a length (ToUpper of a delimited field) against a key
    delimited without a length, delimited within one field (1:1 - 1:3), at a fixed place (4
    bytes) or computed of a length (a derived field of 4 bytes), on either side, with the task's
    fill and with /PADKEY 'x': values pair when equal
    filled with the key fill byte to the longer one's length ("AB" with "AB  ", not with "AB\\t"),
    as the delimited or fixed key's sort fills its values, and the merge join writes them in
    that order (a tab before the fill: "AB\\t" before "AB"). python3's pairs, both sides' unpaired
    records kept, duplicates on both sides; every join method, in memory and through sortwork;
    the paired records are GNU join's over the values without their trailing fill."""
    rng = random.Random(167)
    cases = (
        # (name, the computed key's side, the partner's form, /PADKEY, records a side)
        ("delimited right", "left", "delimited", None, 1500),
        ("delimited left", "right", "delimited", None, 1500),
        ("within a field right", "left", "within a field", None, 1500),
        ("fixed right", "left", "fixed", None, 1500),
        ("fixed left", "right", "fixed", None, 1500),
        ("fixed right, /PADKEY 'x'", "left", "fixed", "x", 1500),
        ("delimited left, /PADKEY 'x'", "right", "delimited", "x", 1500),
        ("delimited right through sortwork", "left", "delimited", None, 60000),
        ("fixed left through sortwork", "right", "fixed", None, 60000),
        ("computed of a length right", "left", "computed of a length", None, 1500),
        ("converted right", "left", "converted", None, 1500),
        ("computed of a length left through sortwork", "right", "computed of a length", None,
         60000),
    )
    for name, computed, form, pad, count in cases:
        fill = pad or " "
        records, expected = computed_key_against_a_partner(
            work, rng, name, computed, form, pad, count, "",
            lambda k: (k.rstrip(fill), k.rstrip(fill).ljust(16, fill).encode()),
            every_method=form in ("computed of a length", "converted"))
        if pad or count > 10000:
            continue
        gnu_pairs_without_fill(work, f"computed key without a length against a key {name}",
                               records, expected, lambda k: k.rstrip(fill))


def computed_keys_without_a_length_pair_with_text_to_the_records_end(work):
    """A join key the task computes without a length (Trim(ra) + rb, or Trim(ra) alone) against
    text at a fixed place running to each record's end (no length), of one-byte and of UTF-16LE
    records. Compared as they stand or weighed by a table of one weight a byte (no sequence,
    ASCII FOLDED, MULTINATIONAL of UTF-16LE), neither key has a length, so the shorter value
    pairs with the longer filled with blanks of the records' encoding ("ab" with "ab  ", not with
    "ab\t"; "ab" with "AB " folded), as both sides' sorts fill them. Weighed as a whole in
    one-byte records (the locale as it stands or ignoring '-', MULTINATIONAL), the text to the
    record's end is collated at its own length on its side's sort, and so is the computed value
    ("ab" not with "ab "; "a-b" with "ab" ignoring '-'), as python3's strxfrm says. python3's
    pairs; every join method (a merge join misses pairs when the sides' orders differ), in memory
    and through sortwork."""
    rng = random.Random(53)
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "2"},
               {"TLV_HIGH_SPEED_JOIN": "3"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    filled = lambda k: k.rstrip(" ")
    folded = lambda k: k.rstrip(" ").upper()
    as_it_stands = lambda k: k
    by_locale = lambda k: locale.strxfrm(k)
    unhyphened = lambda k: locale.strxfrm(k.replace("-", ""))
    cases = (
        # (name, records' encoding, sequence, computed key, records a side, /MEMORY, the value
        #  values pair by)
        ("one-byte, no sequence", None, None, "Trim(ra) + rb", 400, None, filled),
        ("one-byte, Trim alone", None, None, "Trim(ra)", 400, None, filled),
        ("one-byte, ASCII FOLDED", None, "ASCII FOLDED", "Trim(ra) + rb", 400, None, folded),
        ("one-byte, MULTINATIONAL", None, "MULTINATIONAL", "Trim(ra) + rb", 400, None,
         as_it_stands),
        ("one-byte, LOCALE", None, "LOCALE", "Trim(ra) + rb", 400, None, by_locale),
        ("one-byte, LOCALE NULLCHAR '-'", None, "LOCALE NULLCHAR '-'", "Trim(ra) + rb", 400,
         None, unhyphened),
        ("UTF-16LE, no sequence", "UTF-16LE", None, "Trim(ra) + rb", 400, None, filled),
        ("UTF-16LE, Trim alone", "UTF-16LE", None, "Trim(ra)", 400, None, filled),
        ("UTF-16LE, ASCII FOLDED", "UTF-16LE", "ASCII FOLDED", "Trim(ra) + rb", 400, None,
         folded),
        ("UTF-16LE, MULTINATIONAL", "UTF-16LE", "MULTINATIONAL", "Trim(ra) + rb", 400, None,
         filled),
        ("one-byte through sortwork", None, None, "Trim(ra) + rb", 40000, 1, filled),
        ("one-byte, LOCALE through sortwork", None, "LOCALE", "Trim(ra) + rb", 40000, 1,
         by_locale),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    for name, encoding, sequence, computed, count, memory, pair_by in cases:
        codec = "utf-16-le" if encoding else "latin-1"
        lefts = ["".join(rng.choice("aAb \t-") for _ in range(rng.randint(0, 7))).lstrip("\t")
                 for _ in range(count)]
        rights = [("".join(rng.choice("ab -") for _ in range(3)),
                   "".join(rng.choice("ab -") for _ in range(3))) for _ in range(count)]
        with open(os.path.join(work, "left.in"), "wb") as f:
            f.write("".join("L%05d%s\n" % (i, k) for i, k in enumerate(lefts)).encode(codec))
        with open(os.path.join(work, "right.in"), "wb") as f:
            f.write("".join("R%05d%s%s\n" % (i, a, b) for i, (a, b) in enumerate(rights))
                    .encode(codec))
        value = (lambda a, b: a.strip(" ") + b) if "rb" in computed else \
            (lambda a, b: a.strip(" "))
        by_key = {}
        for j, (a, b) in enumerate(rights):
            by_key.setdefault(pair_by(value(a, b)), []).append("R%05d" % j)
        expected = sorted("L%05d%s" % (i, r) for i, k in enumerate(lefts)
                          for r in by_key.get(pair_by(k), []))
        enc = f" ENCODING {encoding}" if encoding else ""
        w = 2 if encoding else 1  # (places and lengths count bytes)
        task = ((f"/MEMORY {memory} MEGABYTES\n" if memory else "") +
                (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" if sequence else "") +
                f"/INFILE left.in STREAM LF{enc}\n/JOINKEYS lk\n"
                f"/INFILE right.in STREAM LF{enc}\n/DERIVEDFIELD rk FUNCTIONCALL {computed}\n"
                f"/JOINKEYS rk\n/FIELDS lp 1 CHARACTER {6 * w}, lk {6 * w + 1} CHARACTER, "
                f"rp 1 CHARACTER {6 * w}, ra {6 * w + 1} CHARACTER {3 * w}, "
                f"rb {9 * w + 1} CHARACTER {3 * w}\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF{enc}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in (methods if memory is None else ({}, {"TLV_SMALL_JOIN_SIDE": "2"})):
            case = f"computed key against text to the record's end, {name}, {method}"
            out = os.path.join(work, "out.txt")
            if os.path.exists(out):
                os.remove(out)
            status, errors = run(work, task, dict(method, LC_ALL="en_US.utf8"))
            if status != 0:
                fail(case, errors[-400:])
                continue
            got = sorted(l for l in read(out).decode(codec).split("\n") if l)
            if got != expected:
                fail(case, f"{len(got)} pairs, {len(expected)} expected; "
                           f"first apart {sorted(set(got) ^ set(expected))[:4]}")
    locale.setlocale(locale.LC_COLLATE, "C")


def computed_keys_without_a_length_pair_weighed_with_delimited_and_fixed_keys(work):
    """A join key the task computes without a length (ToUpper of a delimited field) weighed by a
    sequence's table of one weight a byte (ASCII FOLDED) against a key delimited without a
    length, within one field or at a fixed place, on either side, with the task's fill and with
    /PADKEY 'x': values pair when their weights are equal filled with the fill byte's to the
    longer one's length ("ab" with "AB  ", not with "AB\\t"), as the partner's sort weighs its
    values, and the merge join writes them in that order; GNU join -i over sort -f agrees. Weighed
    as a whole, by the locale (en_US.utf8 as it stands, de_DE.iso88591 folded, en_US.utf8
    ignoring '-') or a sequence's transform ignoring '-' (folded or not), against a key at a
    fixed place of 4 bytes: values pair when the weights of the values filled with the fill byte
    to 4 bytes (the fill beyond them left out) are equal, as python3's strxfrm of the filled
    (changed) values says, in that order ("AB" with "ab  " folded, "A-B" with "ab  " folded
    ignoring '-', "AB-" not with "ab  "); through a sequence of contractions against a key at a
    fixed place or computed of a length ("AB" with "B   " where the pair weighs as 'B'). Duplicates and unpaired records on both sides, every
    join method, in memory and through sortwork."""
    rng = random.Random(191)

    def by_table(fill):
        return lambda k: (k.upper().rstrip(fill.upper()),
                          k.upper().rstrip(fill.upper()).ljust(16, fill.upper()).encode())

    def filled_to_four(fill, changed, weigh):
        def weights(k):
            n = len(k)
            while n > 4 and changed(k[n - 1]) == changed(fill):
                n -= 1
            w = weigh("".join(changed(c) for c in k[:n].ljust(4, fill)))
            return (w, w)
        return weights
    by_locale = locale.strxfrm
    by_bytes = lambda t: t.encode()
    same = lambda c: c
    upper = lambda c: c.upper()
    unhyphened = lambda c: "" if c == "-" else c
    unhyphened_upper = lambda c: "" if c == "-" else c.upper()
    contracted = lambda t: contracted_weights(t, {"AB": ord("B")})
    folded = "ASCII FOLDED"
    cases = (
        # (name, the computed key's side, the partner's form, /PADKEY, records a side, sequence,
        # LC_ALL, weights of a value, whether GNU join -i checks the pairs, letters)
        ("by a table: delimited right", "left", "delimited", None, 1500, folded, "C",
         by_table(" "), True, None),
        ("by a table: delimited left", "right", "delimited", None, 1500, folded, "C",
         by_table(" "), True, None),
        ("by a table: within a field right", "left", "within a field", None, 1500, folded, "C",
         by_table(" "), True, None),
        ("by a table: fixed left", "right", "fixed", None, 1500, folded, "C", by_table(" "),
         True, None),
        ("by a table: fixed right, /PADKEY 'x'", "left", "fixed", "x", 1500, folded, "C",
         by_table("x"), False, None),
        ("by a table: delimited left, /PADKEY 'x'", "right", "delimited", "x", 1500, folded, "C",
         by_table("x"), False, None),
        ("by a table: delimited right through sortwork", "left", "delimited", None, 60000, folded,
         "C", by_table(" "), False, None),
        ("by a table: computed of a length left", "right", "computed of a length", None, 1500,
         folded, "C", by_table(" "), True, None),
        ("by a table: converted right", "left", "converted", None, 1500, folded, "C",
         by_table(" "), True, None),
        ("by the locale: fixed right", "left", "fixed", None, 1500, "LOCALE", "en_US.utf8",
         filled_to_four(" ", same, by_locale), False, None),
        ("by the locale: fixed left", "right", "fixed", None, 1500, "LOCALE", "en_US.utf8",
         filled_to_four(" ", same, by_locale), False, None),
        ("by the locale folded: fixed right", "left", "fixed", None, 1500, "LOCALE FOLDED",
         "de_DE.iso88591", filled_to_four(" ", upper, by_locale), False, None),
        ("by the locale ignoring '-': fixed left", "right", "fixed", None, 1500,
         "LOCALE NULLCHAR '-'", "en_US.utf8", filled_to_four(" ", unhyphened, by_locale), False,
         "aAbB- \t"),
        ("by the locale: fixed left through sortwork", "right", "fixed", None, 60000, "LOCALE",
         "en_US.utf8", filled_to_four(" ", same, by_locale), False, None),
        ("by the locale folded: computed of a length left", "right", "computed of a length",
         None, 1500, "LOCALE FOLDED", "de_DE.iso88591", filled_to_four(" ", upper, by_locale),
         False, None),
        ("by the locale: converted left through sortwork", "right", "converted", None, 60000,
         "LOCALE", "en_US.utf8", filled_to_four(" ", same, by_locale), False, None),
        ("by a transform ignoring '-': fixed right", "left", "fixed", None, 1500,
         "ASCII NULLCHAR '-'", "C", filled_to_four(" ", unhyphened, by_bytes), False,
         "aAbB- \t"),
        ("by a folded transform ignoring '-': fixed left", "right", "fixed", None, 1500,
         "ASCII NULLCHAR '-' FOLDED", "C", filled_to_four(" ", unhyphened_upper, by_bytes),
         False, "aAbB- \t"),
        ("by a folded transform ignoring '-': fixed right through sortwork", "left", "fixed",
         None, 60000, "ASCII NULLCHAR '-' FOLDED", "C",
         filled_to_four(" ", unhyphened_upper, by_bytes), False, "aAbB- \t"),
        ("by a transform ignoring '-': computed of a length right through sortwork", "left",
         "computed of a length", None, 60000, "ASCII NULLCHAR '-'", "C",
         filled_to_four(" ", unhyphened, by_bytes), False, "aAbB- \t"),
        # Tables of contractions, each side's its own: "AB" weighs as "B", "AAB" not as "AB".
        ("by contractions: fixed right", "left", "fixed", None, 1500,
         "ASCII MODIFICATION 'AB' EQ 'B'", "C", filled_to_four(" ", same, contracted), False,
         None),
        ("by contractions: computed of a length left", "right", "computed of a length", None,
         1500, "ASCII MODIFICATION 'AB' EQ 'B'", "C", filled_to_four(" ", same, contracted),
         False, None),
    )
    try:
        for name, computed, form, pad, count, sequence, where, weights, gnu, letters in cases:
            locale.setlocale(locale.LC_COLLATE, where)
            records, expected = computed_key_against_a_partner(
                work, rng, name, computed, form, pad, count, sequence, weights,
                {"LC_ALL": where}, **({"letters": letters} if letters else {}),
                every_method=True)
            if gnu:
                gnu_pairs_without_fill(work, f"computed key without a length {name}", records,
                                       expected, lambda k: k.rstrip(" "), folded=True)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def gnu_pairs_without_fill(work, what, records, expected, trimmed, folded=False):
    """GNU join over sort -s of both sides' values trimmed (trimmed(value)), byte for byte, or
    folded to upper case (-f, -i): its pairs are the paired lines of expected."""
    for side in records:
        write(os.path.join(work, side + ".g"),
              [trimmed(k) + "|" + tag for k, tag in records[side]])
        with open(os.path.join(work, side + ".s"), "wb") as f:
            subprocess.run(["sort", "-s", *(["-f"] if folded else []), "-t|", "-k1,1",
                            side + ".g"], cwd=work, env=C, stdout=f, check=True)
    joined = subprocess.run(["join", "-t|", *(["-i"] if folded else []), "-o", "1.2,2.2",
                             "left.s", "right.s"], cwd=work, env=C, stdout=subprocess.PIPE,
                            check=True).stdout.decode()
    gnu = sorted(line.replace("|", "") for line in joined.splitlines())
    if gnu != sorted(p for p in expected if p[:1] == "L" and p[6:7] == "R") or not gnu:
        fail(f"{what}: GNU join", "python3's pairs are not GNU join's")


def computed_keys_without_a_length_pair_through_changes_to_the_locale(work):
    """Join keys the task computes without a length (Trim of a delimited field) collated by the
    locale through the task's changes to its order, '-' ignored under en_US.utf8, folded and
    folded ignoring '-' under de_DE.iso88591: records pair when their changed values weigh
    equal at their own lengths ("a-b" with "AB" folded ignoring '-', "ab" not with "ab " nor,
    folded alone, "a-b" with "ab"), as python3's strxfrm of the changed values says, and the
    merge join writes them in that order; duplicates and unpaired records on both sides, every
    join method, in memory and through sortwork."""
    rng = random.Random(179)

    def word(many):
        # Through sortwork many more values, so that one key's records stay few.
        letters = "aAbB-" + ("cdefgh" if many else "")
        lengths = [4, 5, 6, 7] if many else [0, 1, 2, 3, 4, 6]
        core = "".join(rng.choice(letters) for _ in range(rng.choice(lengths)))
        if rng.random() < 0.2:
            core = core[:2] + " " + core[2:]
        return rng.choice(["", " "]) + core + rng.choice(["", " ", "  "])
    cases = (
        ("ignoring '-'", "LOCALE NULLCHAR '-'", "en_US.utf8", lambda v: v.replace("-", ""), 2000),
        ("folded", "LOCALE FOLDED", "de_DE.iso88591", lambda v: v.upper(), 2000),
        ("folded ignoring '-'", "LOCALE NULLCHAR '-' FOLDED", "de_DE.iso88591",
         lambda v: v.replace("-", "").upper(), 2000),
        ("folded ignoring '-' through sortwork", "LOCALE NULLCHAR '-' FOLDED", "de_DE.iso88591",
         lambda v: v.replace("-", "").upper(), 60000),
    )
    try:
        for name, sequence, where, changed, count in cases:
            locale.setlocale(locale.LC_COLLATE, where)
            sides = {side: [(word(count > 10000), f"{side[0].upper()}{i:05d}") for i in range(n)]
                     for side, n in (("left", count), ("right", count * 2 // 3))}
            for side in sides:
                for i, fixture in enumerate(("ab", "ab ", "a-b", "AB", "A-B")):
                    sides[side][i] = (fixture, sides[side][i][1])
            weighed = {}
            for rows in sides.values():
                for t, _ in rows:
                    if t not in weighed:
                        weighed[t] = locale.strxfrm(changed(t.strip(" ")))
            expected, key_of = unpaired_join_as_python(
                sides, lambda t: (weighed[t], weighed[t]))
            for side, rows in sides.items():
                write(os.path.join(work, side + ".txt"), [t + "|" + tag for t, tag in rows])
            task = (("/MEMORY 1 MEGABYTES\n" if count > 10000 else "") +
                    f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    "/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS h\n"
                    "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS g\n"
                    "/FIELDS la 1:, lt 2:, ra 1:, rt 2:\n"
                    "/DERIVEDFIELD h FUNCTIONCALL Trim(la)\n/DERIVEDFIELD g FUNCTIONCALL Trim(ra)\n"
                    "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                    "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
            shown = lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]]
            methods = COMPUTED_KEY_METHODS if count < 10000 else \
                (({}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, True))
            check_join_lines(f"computed keys without a length through changes: {name}", work,
                             task, methods, expected, shown, {"LC_ALL": where})
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def computed_keys_without_a_length_pair_with_delimited_keys_collated_alike(work):
    """A join key the task computes without a length (Trim of a delimited field) against a key
    delimited without a length of its own or within one field (1:1 - 1:3, its value within
    those three bytes), on either side, both collated by the en_US.utf8 locale as it stands or
    ignoring '-', or by a sequence's transform ignoring '-' (folded or not) or of contractions:
    records pair when their values weigh equal at their own lengths ("ab" not with the delimited
    "ab ", "a-b" with "ab" where '-' is ignored, "ab" with "b" where the pair weighs as 'b'), as
    python3 weighs them, in that order; duplicates and unpaired
    records on both sides, every join method."""
    rng = random.Random(181)

    def word():
        core = "".join(rng.choice("aAbB-") for _ in range(rng.choice([0, 1, 2, 3, 4, 6])))
        return rng.choice(["", " "]) + core + rng.choice(["", " ", "  "])
    by_locale = lambda v: locale.strxfrm(v)
    cases = (
        # (name, sequence, LC_ALL, weights of a value, the computed key's side, the delimited
        # key's length within its field: None, to the field's end)
        ("the locale, computed left", "LOCALE", "en_US.utf8", by_locale, "left", None),
        ("the locale, computed right", "LOCALE", "en_US.utf8", by_locale, "right", None),
        ("the locale within a field, computed left", "LOCALE", "en_US.utf8", by_locale, "left",
         3),
        ("the locale ignoring '-', computed left", "LOCALE NULLCHAR '-'", "en_US.utf8",
         lambda v: locale.strxfrm(v.replace("-", "")), "left", None),
        ("a transform ignoring '-', computed right", "ASCII NULLCHAR '-'", "C",
         lambda v: v.replace("-", "").encode(), "right", None),
        ("a transform ignoring '-' within a field, computed right", "ASCII NULLCHAR '-'", "C",
         lambda v: v.replace("-", "").encode(), "right", 3),
        ("a folded transform ignoring '-', computed left", "ASCII NULLCHAR '-' FOLDED", "C",
         lambda v: v.replace("-", "").upper().encode(), "left", None),
        # Tables of contractions, each side's its own: "ab" weighs as "b".
        ("contractions, computed left", "ASCII MODIFICATION 'ab' EQ 'b'", "C",
         lambda v: contracted_weights(v, {"ab": ord("b")}), "left", None),
        ("contractions within a field, computed right", "ASCII MODIFICATION 'ab' EQ 'b'", "C",
         lambda v: contracted_weights(v, {"ab": ord("b")}), "right", 3),
    )
    try:
        for name, sequence, where, weights, computed, within in cases:
            locale.setlocale(locale.LC_COLLATE, where)
            sides = {side: [(word(), f"{side[0].upper()}{i:05d}") for i in range(n)]
                     for side, n in (("left", 2000), ("right", 1400))}
            for side in sides:
                for i, fixture in enumerate(("ab", "ab ", "a-b", "AB", " ab")):
                    sides[side][i] = (fixture, sides[side][i][1])
            # The computed value is the field trimmed; the delimited one the field as it stands.
            records = {side: [(t.strip(" ") if side == computed else t[:within], tag)
                              for t, tag in rows] for side, rows in sides.items()}
            weighed = {k: weights(k) for rows in records.values() for k, _ in rows}
            expected, key_of = unpaired_join_as_python(records, lambda k: (weighed[k], weighed[k]))
            for side, rows in sides.items():
                write(os.path.join(work, side + ".txt"), [t + "|" + tag for t, tag in rows])
            keys = {side: "h" if side == computed else side[0] + "a" for side in sides}
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    f"/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS {keys['left']}\n"
                    f"/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS {keys['right']}\n"
                    f"/FIELDS la {'1:1 - 1:3' if within and computed != 'left' else '1:'}, "
                    f"lt 2:, ra {'1:1 - 1:3' if within and computed != 'right' else '1:'}, "
                    "rt 2:\n"
                    f"/DERIVEDFIELD h FUNCTIONCALL Trim({computed[0]}a)\n"
                    "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                    "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
            shown = lambda line: key_of[line[:6] if line[0] == "L" else line[-6:]]
            check_join_lines(f"computed key without a length against a delimited key by {name}",
                             work, task, COMPUTED_KEY_METHODS, expected, shown, {"LC_ALL": where})
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def nullable_computed_keys_pair_only_as_nulls(work):
    """A join key the task computes without a length from a delimited field null when blank
    (ToUpper of a NULLIFEMPTY field) is null where its field is: a null pairs with every null of
    the other side (a computed one, or a delimited NULLIFEMPTY key), never with an empty text
    (ToUpper of an empty field that is not nullable), and the nulls come first in the merge
    join's order, as each side's sort keeps them (a null's blanks sorted among the values lost
    pairs). Both computed: the other values pair byte for byte at their own lengths; against a
    delimited key, filled with blanks, in records of UTF-16 or UTF-32 too (with the blank of
    their encoding). python3's pairs, both sides' unpaired records kept, every join method, in
    memory and through sortwork."""
    rng = random.Random(173)
    pieces = ["a", "B", "\x01", "\t", " ", "", "  "]

    def word(many):
        if many and rng.random() > 0.001:
            # Through sortwork: many values, so that one key's records stay few, and few nulls.
            return "".join(rng.choice("aBcdefgh\x01\t ") for _ in range(rng.randrange(4, 8)))
        return "".join(rng.choice(pieces) for _ in range(rng.choice([0, 1, 1, 2, 3])))
    blank = lambda v: v.strip(" \t") == ""
    # (the key, the statement that computes it, its value of a field's text, whether it
    # compares filled with blanks)
    computed = ("{s}h", "/DERIVEDFIELD {s}h FUNCTIONCALL ToUpper({s}a)\n", str.upper, False)
    delimited = ("{s}a", "", lambda t: t, True)
    cases = (
        # (name, left key and nullable, right key and nullable, records a side, the records'
        # encoding and codec, none: one byte a character)
        ("both computed", computed, True, computed, True, 2000, None),
        ("a computed null against an empty text", computed, True, computed, False, 2000, None),
        ("computed left against a delimited key", computed, True, delimited, True, 2000, None),
        ("computed right against a delimited key", delimited, False, computed, True, 2000, None),
        ("both computed through sortwork", computed, True, computed, True, 60000, None),
        ("computed left against a delimited key of UTF-16 records", computed, True, delimited,
         True, 2000, ("UTF-16LE", "utf-16-le")),
        ("computed right against a delimited key of UTF-32 records", delimited, True, computed,
         True, 2000, ("UTF-32BE", "utf-32-be")),
    )
    for name, left_key, left_null, right_key, right_null, count, encoded in cases:
        encoding, codec = encoded or ("", "latin-1")
        keys = {"left": (left_key, left_null), "right": (right_key, right_null)}
        filled = left_key[3] or right_key[3]
        sides = {side: [(word(count > 10000), f"{side[0].upper()}{i:05d}") for i in range(n)]
                 for side, n in (("left", count), ("right", count * 2 // 3))}

        def value(side, t):
            (_, _, of_text, _), nullable = keys[side]
            return None if nullable and blank(t) else of_text(t)

        def weights(v):
            if v is None:
                return (None, (0, b""))
            if filled:
                return (v.rstrip(" "), (1, v.rstrip(" ").ljust(16).encode(codec)))
            return (v, (1, v.encode(codec)))
        records = {side: [(value(side, t), tag) for t, tag in rows] for side, rows in sides.items()}
        expected, key_of = unpaired_join_as_python(records, weights)
        for side, rows in sides.items():
            with open(os.path.join(work, side + ".txt"), "wb") as f:
                f.write("".join(t + "|" + tag + "\n" for t, tag in rows).encode(codec))
        task = "/MEMORY 1 MEGABYTES\n" if count > 10000 else ""
        for side in ("left", "right"):
            (key, derived, _, _), nullable = keys[side]
            s = side[0]
            task += (f"/INFILE {side}.txt STREAM LF FIELDSEPARATOR '|'" +
                     (f" ENCODING {encoding}" if encoding else "") + "\n"
                     f"/JOINKEYS {key.format(s=s)}\n"
                     f"/DELIMITEDRECORDLAYOUT {s}r {{ {s}a{' NULLIFEMPTY' if nullable else ''}, "
                     f"{s}t }}\n" + derived.format(s=s))
        task += ("/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF" +
                 (f" ENCODING {encoding}" if encoding else "") + "\n"
                 "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
        shown = lambda line: key_of[line[:6]] if line[0] == "L" else key_of[line[-6:]]
        methods = COMPUTED_KEY_METHODS if count < 10000 else \
            (({}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, True),
             ({"TLV_SMALL_JOIN_SIDE": "2"}, False))
        check_join_lines(f"nullable computed keys: {name}", work, task, methods, expected, shown,
                         codec=codec)


def nullable_derived_keys_of_a_length_pair_only_as_nulls(work):
    """A join key derived at a length of its own from a delimited field null when blank
    ('/DERIVEDFIELD h a 4 CHARACTER' over a NULLIFEMPTY field, its value cut or filled with
    blanks to four bytes) is null where its field is: a null pairs with every null of the other
    side (a derived one, or a delimited NULLIFEMPTY key), never with a blank text (four blanks
    cut from a field that is not blank, or a field that is not nullable), and the nulls come
    first in the merge join's order, as each side's sort keeps them (a side's sort that ordered
    a null by its blanks lost the null pairs the hash join found). So too a derived INTEGER of a
    nullable number, and derived texts collated by a folded sequence and by the en_US.utf8
    locale. python3's pairs, both sides' unpaired records kept, every join method, in memory
    and through sortwork."""
    rng = random.Random(5311)
    pieces = ["a", "B", "b", "\t", " ", "", "  ", "\x01"]
    upper_pieces = ["a", "A", "b", "B", " ", "", "  "]

    def word(many, letters):
        if many and rng.random() > 0.002:
            # Through sortwork: many values in four bytes, so that one key's records stay few.
            return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789\t ")
                           for _ in range(rng.randrange(2, 8)))
        return "".join(rng.choice(letters) for _ in range(rng.choice([0, 1, 1, 2, 3, 4])))

    def number(many):
        r = rng.random()
        return "" if r < 0.2 else " " if r < 0.3 else str(rng.randrange(-(600 if many else 6), 7))
    blank = lambda v: v.strip(" \t") == ""
    fit = lambda t: t[:4].ljust(4)
    import locale
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        weighed = {"": lambda v: v.encode(), "folded": lambda v: v.upper().encode(),
                   "locale": locale.strxfrm}
        # (name, sequence statement, each side's (key statement or None for the delimited key,
        # its field nullable), the value a field's text gives, records a side, letters,
        # compared filled with blanks, in the merge join's order by these weights)
        derived = "/DERIVEDFIELD {s}h {s}a 4 CHARACTER\n"
        cases = (
            ("both derived", "", (derived, True), (derived, True), fit, 2000, pieces, ""),
            ("a null against a blank text", "", (derived, True), (derived, False), fit, 2000,
             pieces, ""),
            ("derived left against a delimited key", "", (derived, True), (None, True), fit,
             2000, pieces, ""),
            ("derived right against a delimited key", "", (None, True), (derived, True), fit,
             2000, pieces, ""),
            ("by a folded sequence", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
             (derived, True), (derived, True), fit, 2000, upper_pieces, "folded"),
            ("under the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", (derived, True),
             (derived, True), fit, 2000, upper_pieces, "locale"),
            ("an INTEGER of a nullable number", "", ("/DERIVEDFIELD {s}h {s}a INTEGER 4\n", True),
             (None, True), None, 2000, None, "number"),
            ("both derived through sortwork", "", (derived, True), (derived, True), fit, 60000,
             pieces, ""),
        )
        for name, sequence, left_key, right_key, value_of, count, letters, order in cases:
            keys = {"left": left_key, "right": right_key}
            many = count > 10000
            sides = {side: [(number(many) if letters is None else word(many, letters),
                             f"{side[0].upper()}{i:05d}") for i in range(n)]
                     for side, n in (("left", count), ("right", count * 2 // 3))}

            def value(side, t):
                statement, nullable = keys[side]
                if nullable and blank(t):
                    return None
                if letters is None:
                    return int(t)
                return t if statement is None else value_of(t)

            def weights(v):
                if v is None:
                    return (None, (0, b""))
                if order == "number":
                    return (v, (1, v))
                # A text is compared filled with blanks: "AB" pairs with "AB  ".
                text = v.rstrip(" ")
                equal = text.upper() if order == "folded" else text
                return (equal, (1, weighed[order](text.ljust(8))))
            records = {side: [(value(side, t), tag) for t, tag in rows]
                       for side, rows in sides.items()}
            expected, key_of = unpaired_join_as_python(records, weights)
            for side, rows in sides.items():
                write(os.path.join(work, side + ".txt"), [t + "|" + tag for t, tag in rows])
            task = sequence + ("/MEMORY 1 MEGABYTES\n" if many else "")
            for side in ("left", "right"):
                statement, nullable = keys[side]
                s = side[0]
                typed = " EN" if letters is None else ""
                task += (f"/INFILE {side}.txt STREAM LF FIELDSEPARATOR '|'\n"
                         f"/JOINKEYS {s}{'a' if statement is None else 'h'}\n"
                         f"/DELIMITEDRECORDLAYOUT {s}r {{ {s}a{typed}"
                         f"{' NULLIFEMPTY' if nullable else ''}, {s}t }}\n" +
                         (statement or "").format(s=s))
            task += ("/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                     "/REFORMAT LEFTSIDE:lt, RIGHTSIDE:rt\n")
            shown = lambda line: key_of[line[:6]] if line[0] == "L" else key_of[line[-6:]]
            methods = COMPUTED_KEY_METHODS if not many else \
                (({}, True), ({"TLV_HIGH_SPEED_JOIN": "7"}, True),
                 ({"TLV_SMALL_JOIN_SIDE": "2"}, False))
            check_join_lines(f"nullable derived keys of a length: {name}", work, task, methods,
                             expected, shown, {"LC_ALL": "en_US.utf8"})
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def derived_keys_held_in_the_tasks_characters_take_the_partners_sequence(work):
    """A derived field of 3 characters over a delimited field in code page 037 (CP37USA) or in
    UTF-16LE, whose text the task holds in its own characters, joined to a key of 3 bytes at a
    fixed place of one-byte records, under MULTINATIONAL: the task's default sequence, or a named
    one on the fixed key, on the derived field or on both. The fixed key, read in the task's
    characters, is weighed by that sequence as the derived field is (a value cut or filled with
    blanks to 3), so the join writes python3's pairs in MULTINATIONAL's order, threaded and
    inline (the hash join, asked for, declines keys of different types: HSJKTM), under the C locale (Latin-1 letters) and C.UTF-8 (ASCII ones). It stopped as not built under
    the default sequence in C.UTF-8 and under a named one in any locale."""
    rng = random.Random(5301)
    cases = (
        # (name, sequence, the derived field's own sequence, the fixed key's)
        ("default", "/COLLATINGSEQUENCE DEFAULT MULTINATIONAL\n", "", ""),
        ("named on the fixed key", "/COLLATINGSEQUENCE f MULTINATIONAL\n", "", " f"),
        ("named on the derived field", "/COLLATINGSEQUENCE f MULTINATIONAL\n", " f", ""),
        ("named on both", "/COLLATINGSEQUENCE f MULTINATIONAL\n", " f", " f"),
    )
    for where, letters in (("C", "aAbsS\xdf\xe9 "), ("C.UTF-8", "aAbsS ")):
        def key():
            return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 5)))
        sides = {"left": [(key(), "L%05d" % i) for i in range(400)],
                 "right": [(key().ljust(3)[:3], "R%05d" % i) for i in range(300)]}
        with open(os.path.join(work, "right.txt"), "wb") as f:
            f.write(b"".join(k.encode("latin-1") + p.encode() + b"\n"
                             for k, p in sides["right"]))

        def value_of(k):
            return multinational_weights(k[:3].ljust(3))
        groups = {}
        for side, records in sides.items():
            for k, p in records:
                groups.setdefault(value_of(k), ([], []))[side == "right"].append(p)
        expected = []
        for weights in sorted(groups):
            lefts, rights = groups[weights]
            expected += [p + " " * 6 for p in lefts] if not rights else \
                rights if not lefts else [lp + rp for lp in lefts for rp in rights]
        key_of = {p: value_of(k) for records in sides.values() for k, p in records}
        for held, codec in (("CP37USA", "cp037"), ("UTF-16LE", "utf-16-le")):
            with open(os.path.join(work, "left.dat"), "wb") as f:
                f.write(b"".join(k.encode(codec) + b"|" + p.encode() + b"\n"
                                 for k, p in sides["left"]))
            for name, sequence, own, partner in cases:
                task = (f"{sequence}/INFILE left.dat STREAM LF FIELDSEPARATOR '|'\n"
                        f"/DELIMITEDRECORDLAYOUT lr {{ lk CHARACTER ENCODING {held}, lp }}\n"
                        f"/DERIVEDFIELD lv lk 3 CHARACTER{own}\n/JOINKEYS lv\n"
                        "/INFILE right.txt STREAM LF\n"
                        f"/FIELDS rk 1 CHARACTER 3{partner}, rp 4 CHARACTER 6\n/JOINKEYS rk\n"
                        "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                pairs_as_python(f"derived key over {held} text, {name}, {where}", work, task,
                                {"LC_ALL": where}, methods_for(False), expected,
                                lambda g: key_of[g[:6]], codec="latin-1", declined="HSJKTM")


def derived_keys_held_in_the_tasks_characters_pair_with_delimited_keys(work):
    """A derived field of 3 characters over a delimited field in code page 037 (CP37USA) or in
    UTF-16LE, whose text the task holds in its own characters, joined to a delimited key of
    one-byte records running to its field's end (rk 1:), on either side, under MULTINATIONAL or
    DEFAULT LOCALE: the delimited key, read in the task's characters, is weighed by the sequence
    (the locale) filled with blanks to 3 characters, blanks beyond them left out (a longer value
    whole), as the derived field's values are, so "ab" pairs with "ab", "ab " and "ab  " and not
    with "abc"; so too where the delimited key's side reads two inputs delimited apart (',' and
    ';'). Where the task's characters are UTF-8 (C.UTF-8, en_US.utf8) the run stopped as not
    built; the C locale (Latin-1 letters) is checked beside it. python3's pairs in the
    sequence's order (strxfrm for the locale), both sides' unpaired records kept, every join
    method, in memory and through sortwork."""
    rng = random.Random(6061)
    methods = tuple(m for m, _ in COMPUTED_KEY_METHODS if "NOTSORTED" not in m)
    rows = (
        # (sequence, locale, letters, the held text, the derived field's side, records there)
        ("MULTINATIONAL", "C", "aAbsS\xdf\xe9 ", ("CP37USA", "cp037"), "left", 400),
        ("MULTINATIONAL", "C.UTF-8", "aAbsS ", ("CP37USA", "cp037"), "left", 400),
        ("MULTINATIONAL", "C.UTF-8", "aAbsS ", ("UTF-16LE", "utf-16-le"), "right", 400),
        ("MULTINATIONAL", "C.UTF-8", "aAbsS ", ("UTF-16LE", "utf-16-le"), "left", 60000),
        ("LOCALE", "C", "aAbsS\xdf\xe9 ", ("UTF-16LE", "utf-16-le"), "right", 400),
        ("LOCALE", "C.UTF-8", "aAbsS ", ("CP37USA", "cp037"), "right", 400),
        ("LOCALE", "en_US.utf8", "aAbsS- ", ("UTF-16LE", "utf-16-le"), "left", 400),
        ("LOCALE", "en_US.utf8", "aAbsS- ", ("CP37USA", "cp037"), "right", 60000),
        ("MULTINATIONAL", "C.UTF-8", "aAbsS ", ("UTF-16LE", "utf-16-le"), "left apart", 400),
        ("LOCALE", "en_US.utf8", "aAbsS- ", ("CP37USA", "cp037"), "right apart", 400),
    )
    for sequence, where, letters, (held, codec), derived, count in rows:
        # Apart: the delimited key's side reads every other record from a second input parted
        # by ';'.
        apart = derived.endswith(" apart")
        derived = derived.split()[0]
        many = count > 10000
        more = letters + ("cdefghijk" if many else "")
        locale.setlocale(locale.LC_COLLATE, where)

        def key():
            return "".join(rng.choice(more) for _ in range(rng.randrange(3 if many else 0, 6)))
        delimited = "right" if derived == "left" else "left"
        d, k = derived[0], delimited[0]
        values = {derived: [key() for _ in range(count)] + ["ab", "ab ", "abcd"],
                  delimited: [key() for _ in range(count * 2 // 3)] +
                  ["ab", "ab ", "ab  ", "abc", "a"]}
        payload = {side: [(v, f"{side[0].upper()}{i:05d}") for i, v in enumerate(vs)]
                   for side, vs in values.items()}

        def value_of(side, v):
            if side == derived:
                v = v[:3].ljust(3)
            else:
                while len(v) > 3 and v.endswith(" "):
                    v = v[:-1]
                v = v.ljust(3)
            return multinational_weights(v) if sequence == "MULTINATIONAL" else \
                locale.strxfrm(v)
        key_of = {p: value_of(side, v) for side in payload for v, p in payload[side]}
        locale.setlocale(locale.LC_COLLATE, "C")
        groups = {}
        for side in ("left", "right"):
            for v, p in payload[side]:
                groups.setdefault(key_of[p], ([], []))[side == "right"].append(p)
        expected = []
        for lefts, rights in groups.values():
            expected += lefts if not rights else rights if not lefts else \
                [lp + rp for lp in lefts for rp in rights]
        with open(os.path.join(work, "d.dat"), "wb") as f:
            f.write(b"".join(v.encode(codec) + b"|" + p.encode() + b"\n"
                             for v, p in payload[derived]))
        lines = [v.encode("latin-1") + b"|" + p.encode() + b"\n" for v, p in payload[delimited]]
        if apart:
            with open(os.path.join(work, "k2.txt"), "wb") as f:
                f.write(b"".join(line.replace(b"|", b";") for line in lines[1::2]))
            lines = lines[::2]
        with open(os.path.join(work, "k.txt"), "wb") as f:
            f.write(b"".join(lines))
        statements = {
            derived: (f"/INFILE d.dat STREAM LF FIELDSEPARATOR '|'\n"
                      f"/DELIMITEDRECORDLAYOUT {d}r {{ {d}k CHARACTER ENCODING {held}, "
                      f"{d}p }}\n/DERIVEDFIELD {d}v {d}k 3 CHARACTER\n/JOINKEYS {d}v\n"),
            delimited: (f"/INFILE k.txt STREAM LF FIELDSEPARATOR '|'\n" +
                        ("/INFILE k2.txt STREAM LF FIELDSEPARATOR ';'\n" if apart else "") +
                        f"/FIELDS {k}k 1:, {k}p 2:\n/JOINKEYS {k}k\n")}
        task = (("/MEMORY 1 MEGABYTES\n" if many else "") +
                f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + statements["left"] +
                statements["right"] + "/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        pairs_as_python(f"derived key over {held} on the {derived} beside a delimited key, "
                        f"{sequence}, {where}{' through sortwork' if many else ''}"
                        f"{', its partner of inputs delimited apart' if apart else ''}", work, task,
                        {"LC_ALL": where}, methods, expected,
                        lambda g: key_of[g[:6]], codec="latin-1", declined="HSJKTM")


def derived_keys_of_converted_text_pair_with_trimmed_keys(work):
    """A derived field of 3, 6 or 9 characters over a delimited field in code page 037 (CP37USA)
    or in UTF-16LE joined to the trimmed value of a key at a fixed place of one-byte records
    (Trim, a value without a length of its own), on either side, under MULTINATIONAL, MULTINATIONAL
    NULLCHAR '-' and ASCII NULLCHAR '-' FOLDED: the trimmed value is weighed filled with blanks
    to the derived field's length (a longer one whole), as the derived field's values are, so
    "a-" held in the derived field pairs with "a-" trimmed and not with "a". The join writes
    python3's pairs, the merge join in the sequence's order, whichever method runs it, under the
    C locale (Latin-1 letters) and C.UTF-8 (ASCII ones). The trimmed side was filled to the
    longest text the conversion gives (65535 characters) and the runs stopped as not built."""
    rng = random.Random(5357)
    sequences = (("MULTINATIONAL", multinational_weights),
                 ("MULTINATIONAL NULLCHAR '-'", lambda k: multinational_weights(k, "-")),
                 # (FOLDED takes the Latin-1 small letters to their capitals too.)
                 ("ASCII NULLCHAR '-' FOLDED",
                  lambda k: (tuple(b - 32 if 97 <= b <= 122 or (224 <= b <= 254 and b != 247)
                                   else b for b in k.replace("-", "").encode("latin-1")),)))
    for where, letters in (("C", "aAbsS\xdf\xe9- "), ("C.UTF-8", "aAbsS- ")):
        def key(longest):
            k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, longest + 1)))
            return rng.choice(("", "", " ")) + k
        for size in (3, 6, 9):
            # The trimmed side's field is one byte longer than the derived field.
            width = size + 1
            values = {"derived": [key(size + 2) for _ in range(300)] + ["a-", "a", "ss", "\xdf"],
                      "trimmed": [k[:width].ljust(width) for k in
                                  [key(width) for _ in range(200)] +
                                  ["a-", "a", " a", "ss", "\xdf", "a" * width]]}
            if where != "C":
                values = {form: [v for v in vs if "\xdf" not in v]
                          for form, vs in values.items()}
            for sequence, weights in sequences:
                def value_of(form, k):
                    return weights(k[:size].ljust(size) if form == "derived" else
                                   k.strip(" ").ljust(size))
                for (held, codec), derived in ((("CP37USA", "cp037"), "left"),
                                               (("UTF-16LE", "utf-16-le"), "right"),
                                               (("UTF-16LE", "utf-16-le"), "left"),
                                               (("CP37USA", "cp037"), "right")):
                    trimmed = "right" if derived == "left" else "left"
                    d, t = derived[0], trimmed[0]
                    forms = {derived: "derived", trimmed: "trimmed"}
                    payload = {side: [(k, f"{side[0].upper()}{i:05d}")
                                      for i, k in enumerate(values[forms[side]])]
                               for side in forms}
                    with open(os.path.join(work, "d.dat"), "wb") as f:
                        f.write(b"".join(k.encode(codec) + b"|" + p.encode() + b"\n"
                                         for k, p in payload[derived]))
                    with open(os.path.join(work, "t.txt"), "wb") as f:
                        f.write(b"".join(k.encode("latin-1") + p.encode() + b"\n"
                                         for k, p in payload[trimmed]))
                    key_of = {p: value_of(forms[side], k)
                              for side in forms for k, p in payload[side]}
                    groups = {}
                    for side in ("left", "right"):
                        for k, p in payload[side]:
                            groups.setdefault(key_of[p], ([], []))[side == "right"].append(p)
                    # A missing side's delimited payload is empty, one at a fixed place blank.
                    missing = {derived: "", trimmed: " " * 6}
                    expected = []
                    for lefts, rights in groups.values():
                        expected += [lp + missing["right"] for lp in lefts] if not rights else \
                            [missing["left"] + rp for rp in rights] if not lefts else \
                            [lp + rp for lp in lefts for rp in rights]
                    statements = {
                        derived: (f"/INFILE d.dat STREAM LF FIELDSEPARATOR '|'\n"
                                  f"/DELIMITEDRECORDLAYOUT {d}r {{ {d}k CHARACTER ENCODING "
                                  f"{held}, {d}p }}\n/DERIVEDFIELD {d}v {d}k {size} CHARACTER\n"
                                  f"/JOINKEYS {d}v\n"),
                        trimmed: (f"/INFILE t.txt STREAM LF\n/FIELDS {t}k 1 CHARACTER {width}, "
                                  f"{t}p {width + 1} CHARACTER 6\n"
                                  f"/DERIVEDFIELD {t}v FUNCTIONCALL Trim({t}k)\n"
                                  f"/JOINKEYS {t}v\n")}
                    task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n" + statements["left"] +
                            statements["right"] + "/JOIN UNPAIRED\n"
                            "/OUTFILE out.txt OVERWRITE STREAM LF\n"
                            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                    pairs_as_python(f"derived key of {size} over {held} on the {derived} beside "
                                    f"a trimmed key, {sequence}, {where}", work, task,
                                    {"LC_ALL": where}, methods_for(False), expected,
                                    lambda g: key_of[re.search("[LR][0-9]{5}", g).group()],
                                    codec="latin-1")


def derived_keys_pair_as_their_fields(work):
    """A derived field as a side's join key pairs the records as the field it is made of: the
    left key a derived field over lk, then both keys derived, on the merge join, the hash join
    and with the sides one after the other. Checked against GNU join."""
    generate(work, 20000, 5000, 29)
    joined = gnu_join(work)
    for what, right_key in (("left key derived", "rk"), ("both keys derived", "ek")):
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS dk\n/INFILE right.txt STREAM LF\n"
                f"/JOINKEYS {right_key}\n/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n"
                "/DERIVEDFIELD dk lk 10 CHARACTER\n/DERIVEDFIELD ek rk 10 CHARACTER\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n")
        for environment in ({}, {"TLV_SMALL_JOIN_SIDE": "2"}, {"TLV_HIGH_SPEED_JOIN": "7"}):
            status, err = run(work, task, environment)
            got = read(os.path.join(work, "out.txt")) if status == 0 else b""
            want = joined
            if "TLV_SMALL_JOIN_SIDE" in environment:
                got, want = b"".join(sorted(got.splitlines(True))), \
                    b"".join(sorted(joined.splitlines(True)))
            if status != 0 or got != want:
                fail(f"{what} {environment}", f"status {status}, {len(got.splitlines())} lines, "
                     f"{len(want.splitlines())} expected\n{err if status else ''}")


def joined_rows(work):
    """GNU join of both files with the unpaired records of both sides: (key, left payload or
    None, right payload or None) in the join's order."""
    rows = []
    for line in gnu_join(work, "-a1", "-a2", "-o", "0,1.2,2.2", "-e", "").decode().splitlines():
        k, lp, rp = line.split("|")
        rows.append((k, lp or None, rp or None))
    return rows


def joined_line(k, lp, rp):
    """The line of '/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21': a missing side filled with
    blanks."""
    return (f"{k}|{lp}" if lp else " " * 31) + (f"|{rp}" if rp else " " * 21) + "\n"


def written(join, k, lp, rp):
    """Whether the join statement lets the record through: paired always, a side's unpaired
    records with UNPAIRED naming that side or none."""
    if lp is not None and rp is not None:
        return True
    if "UNPAIRED" not in join:
        return False
    named = "LEFTSIDE" if rp is None else "RIGHTSIDE"
    return named in join or ("LEFTSIDE" not in join and "RIGHTSIDE" not in join)


def target_selections_over_joined_records(work):
    """Selections that no side decides alone are evaluated on the joined record: conditions over
    both sides' fields (character, arithmetic on numbers, delimited), with /JOIN UNPAIRED (the
    missing side's values are null, PAIRED and LEFTSIDE UNPAIRED tell the sides present), two
    targets with their own selections, and each the same with VARNHOLT_NO_JOIN_FILTERING_OPT set
    and unset. Checked against GNU join -a1 -a2 of the same files."""
    generate(work, 20000, 5000, 23)
    rows = joined_rows(work)
    num = lambda p: int(p[-6:])
    # lp and rp: the payloads' digits.
    fields = ("/FIELDS lk 1 CHARACTER 10, lp 13 CHARACTER 19, ln 26 EN 6, rk 1 CHARACTER 10, "
              "rp 13 CHARACTER 19, rn 26 EN 6\n")
    paired = lambda lp, rp: lp is not None and rp is not None
    above = lambda lp, rp: paired(lp, rp) and lp[1:] > rp[1:]
    cases = [
        ("both payloads", "", "/CONDITION c LEFTSIDE:lp > RIGHTSIDE:rp\n", "INCLUDE c",
         lambda k, lp, rp: above(lp, rp)),
        ("both payloads and a left key", "",
         "/CONDITION c LEFTSIDE:lk >= 'K000004000' AND LEFTSIDE:lp > RIGHTSIDE:rp\n", "INCLUDE c",
         lambda k, lp, rp: k >= "K000004000" and above(lp, rp)),
        ("numbers of both sides", "", "/CONDITION c LEFTSIDE:ln > RIGHTSIDE:rn + 500\n", "OMIT c",
         lambda k, lp, rp: paired(lp, rp) and not num(lp) > num(rp) + 500),
        ("omit over both sides, unpaired kept", "/JOIN UNPAIRED\n",
         "/CONDITION c LEFTSIDE:lp > RIGHTSIDE:rp\n", "OMIT c",
         lambda k, lp, rp: not above(lp, rp)),
        ("left unpaired or the left payload larger", "/JOIN UNPAIRED\n",
         "/CONDITION c LEFTSIDE:lp > RIGHTSIDE:rp OR LEFTSIDE UNPAIRED\n", "INCLUDE c",
         lambda k, lp, rp: rp is None or above(lp, rp)),
        ("a left key with unpaired records", "/JOIN UNPAIRED\n",
         "/CONDITION c LEFTSIDE:lk >= 'K000004000'\n", "INCLUDE c",
         lambda k, lp, rp: lp is not None and k >= "K000004000"),
        ("paired omitted", "/JOIN UNPAIRED\n", "/CONDITION c PAIRED\n", "OMIT c",
         lambda k, lp, rp: not paired(lp, rp)),
        ("only the right side's unpaired", "/JOIN UNPAIRED RIGHTSIDE\n",
         "/CONDITION c RIGHTSIDE UNPAIRED\n", "INCLUDE c", lambda k, lp, rp: lp is None),
    ]
    for what, join, condition, selection, keep in cases:
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n" + fields + join + condition +
                "/OUTFILE out.txt OVERWRITE STREAM LF\n" +
                (f"/{selection}\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n"
                 if selection.startswith("INCLUDE")
                 else f"/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n/{selection}\n"))
        expected = "".join(joined_line(*r) for r in rows if keep(*r) and written(join, *r))
        # The hash join (the right side held) writes the same records in the left input's order.
        for environment in ({}, {"VARNHOLT_NO_JOIN_FILTERING_OPT": "1"},
                            {"TLV_SMALL_JOIN_SIDE": "2"}):
            status, err = run(work, task, environment)
            got = read(os.path.join(work, "out.txt")).decode() if status == 0 else ""
            if "TLV_SMALL_JOIN_SIDE" in environment:
                got = "".join(sorted(got.splitlines(True)))
                expected = "".join(sorted(expected.splitlines(True)))
            if status != 0 or got != expected or not expected:
                fail(f"{what} {environment}", f"status {status}, {len(got.splitlines())} lines, "
                     f"{len(expected.splitlines())} expected\n{err if status else ''}")
    # Two targets, each with its own selection over both sides: together every joined record.
    task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
            "/JOINKEYS rk\n" + fields + "/JOIN UNPAIRED\n"
            "/CONDITION c LEFTSIDE:lp > RIGHTSIDE:rp\n"
            "/OUTFILE a.txt OVERWRITE STREAM LF\n/INCLUDE c\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n"
            "/OUTFILE b.txt OVERWRITE STREAM LF\n/REFORMAT RIGHTSIDE:1 31\n/OMIT c\n")
    status, err = run(work, task)
    want_a = "".join(joined_line(*r) for r in rows if above(r[1], r[2]))
    want_b = "".join((f"{r[0]}|{r[2]}" if r[2] else " " * 31) + "\n" for r in rows
                     if not above(r[1], r[2]))
    if status != 0 or read(os.path.join(work, "a.txt")).decode() != want_a or \
            read(os.path.join(work, "b.txt")).decode() != want_b:
        fail("two targets", f"status {status}\n{err}")
    # Delimited fields of both sides, payloads of one prefix.
    for name, prefix in (("left", "|L"), ("right", "|R")):
        path = os.path.join(work, name + ".txt")
        write(path, [line.replace(prefix, "|P") for line in read(path).decode().splitlines()])
    rows = joined_rows(work)
    task = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
            "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/JOIN UNPAIRED LEFTSIDE\n"
            "/CONDITION c LEFTSIDE:lp < RIGHTSIDE:rp OR LEFTSIDE UNPAIRED\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/INCLUDE c\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    expected = "".join(lp + (rp or "") + "\n" for k, lp, rp in rows
                       if lp is not None and (rp is None or lp < rp))
    status, err = run(work, task)
    if status != 0 or read(os.path.join(work, "out.txt")).decode() != expected:
        fail("delimited fields of both sides", f"status {status}\n{err}")


def closed_pipe_ends_the_join_with_status_2(work):
    """A join writing to a pipe whose reader went away after the first record ends with status 2,
    not killed by SIGPIPE, whether the join merges or hashes."""
    generate(work, 200000, 50000, 13)
    task = fixed_task("/NOTSORTEDOUTPUT\n", out="/dev/stdout")
    for environment in ({}, {"TLV_HIGH_SPEED_JOIN": "2"}):
        env = dict(os.environ)
        env.update(environment)
        p = subprocess.Popen([TALVANE], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
        p.stdin.write(task.encode())
        p.stdin.close()
        first = p.stdout.readline()
        p.stdout.close()
        status = p.wait()
        if not first or status != 2:
            fail(f"closed pipe {environment}", f"status {status} after {first!r}")


def last_lines_without_their_terminator_are_warnings_of_their_side(work):
    """A side whose last line has no line feed, the left, the right or both, down to files of one
    byte: that line is the side's last record, as for a sort of the file. Whichever method runs
    the join (TLV_HIGH_SPEED_JOIN unset, 1, 2, 3, 7; TLV_SMALL_JOIN_SIDE 1, 2; /NOTSORTEDOUTPUT)
    and whether the side is given in order (SORTED) or sorted by its task, the pairs are GNU
    join's over sort -s, the run says JTERMISS once for each such side with its file and side
    number and ends with status 1, the warning's: neither TERMMISSING nor an abort."""
    # (name, left lines, right lines, sides marked SORTED); the lines of a SORTED side are in
    # key order, the others not. Keys repeat on the left only, so that every method pairs a
    # key's records in the left's order.
    cases = [
        ("unsorted", ["c|L1", "a|L2", "b|L3", "a|L4", "e|L5"], ["b|R1", "a|R2", "d|R3", "c|R4"],
         ()),
        ("left sorted", ["a|L1", "a|L2", "b|L3", "d|L4", "d|L5"], ["d|R1", "a|R2", "c|R3"],
         ("lk",)),
        ("right sorted", ["c|L1", "a|L2", "c|L3", "b|L4"], ["a|R1", "b|R2", "c|R3", "e|R4"],
         ("rk",)),
        ("one byte", ["a"], ["a"], ()),
        ("one byte sorted", ["a"], ["a"], ("lk", "rk")),
    ]
    settings = [({}, ""), ({}, "/NOTSORTEDOUTPUT\n"),
                ({"TLV_HIGH_SPEED_JOIN": "1"}, "/NOTSORTEDOUTPUT\n"),
                ({"TLV_HIGH_SPEED_JOIN": "2"}, "/NOTSORTEDOUTPUT\n"),
                ({"TLV_HIGH_SPEED_JOIN": "3"}, "/NOTSORTEDOUTPUT\n"),
                ({"TLV_HIGH_SPEED_JOIN": "7"}, ""),
                ({"TLV_SMALL_JOIN_SIDE": "1"}, ""), ({"TLV_SMALL_JOIN_SIDE": "2"}, "")]
    for name, left, right, given_sorted in cases:
        for cut in (("left",), ("right",), ("left", "right")):
            for side, lines in (("left", left), ("right", right)):
                text = "\n".join(lines) + ("" if side in cut else "\n")
                with open(os.path.join(work, side + ".txt"), "w") as f:
                    f.write(text)
            # GNU join prints the key, then the left's and the right's other fields.
            expected = [line.replace("|", "") for line in
                        gnu_join(work).decode().splitlines()]
            task = delimited_task("").replace(
                "/REFORMAT LEFTSIDE:lp", "/REFORMAT LEFTSIDE:lk, LEFTSIDE:lp")
            for key in given_sorted:
                task = task.replace(f"/JOINKEYS {key}", f"/JOINKEYS SORTED {key}")
            warnings = ["(JTERMISS) record terminator is missing for the last record of source "
                        f"{side}.txt for join side {number}"
                        for number, side in ((1, "left"), (2, "right")) if side in cut]
            for setting, extra in settings:
                label = f"unterminated {'+'.join(cut)} of {name} {setting} {extra.strip()}"
                status, err = run(work, task.replace("/OUTFILE", extra + "/OUTFILE"), setting)
                if status != 1 or "(TERMMISSING)" in err or "(ABORT)" in err or \
                        any(err.count(w) != 1 for w in warnings):
                    fail(label, f"status {status}: {err}")
                    continue
                got = read(os.path.join(work, "out.txt")).decode().splitlines()
                ordered = extra == "" and "TLV_SMALL_JOIN_SIDE" not in setting
                if (got if ordered else sorted(got)) != (expected if ordered else
                                                         sorted(expected)):
                    fail(label, f"{got} != {expected}")


def sides_handed_over_through_ports(work):
    """Each side's records reach the join while its task delivers them: sides that spill to
    sortwork under a small /MEMORY and a right side read in order (SORTED) give GNU join's pairs
    whether the sides run in threads (unset) or one after the other (7); a join that stops
    reading a long side after the other side has ended finishes without waiting on it."""
    generate(work, 300000, 100000, 23)
    expected = gnu_join(work)
    for setting in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}):
        status, err = run(work, "/MEMORY 8 MEGABYTES\n" + fixed_task(""), setting)
        if status != 0 or read(os.path.join(work, "out.txt")) != expected:
            fail(f"sides through sortwork {setting}", f"status {status}: {err}")
    # The right side in key order; the left side holds a few keys, all below most of the right's.
    right = ["K%09d|R%019d" % (k, k) for k in range(0, 400000, 2)]
    left = ["K%09d|L%019d" % (k, i) for i, k in enumerate((6, 2, 4, 1, 4))]
    write(os.path.join(work, "left.txt"), left)
    write(os.path.join(work, "right.txt"), right)
    expected = gnu_join(work)
    sorted_task = fixed_task("").replace("/JOINKEYS rk", "/JOINKEYS SORTED rk")
    for setting in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}):
        for task in (fixed_task(""), sorted_task):
            status, err = run(work, task, setting)
            if status != 0 or read(os.path.join(work, "out.txt")) != expected:
                fail(f"left side ends first {setting} {task.count('SORTED')}",
                     f"status {status}: {err}")


def hash_join_declines_keys_found_differently(work):
    """A key at a fixed place of the left side paired with a delimited key of the right side:
    /NOTSORTEDOUTPUT asks for the hash join, which declines with HSJKTM; the merge join writes the
    pairs in key order, not in the left input's."""
    write(os.path.join(work, "left.txt"), ["K000000003|Lc", "K000000002|Lb", "K000000001|La"])
    write(os.path.join(work, "right.txt"), ["K000000002|Rb", "K000000001|Ra", "K000000004|Rd"])
    task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n"
            "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
            "/FIELDS lk 1 CHARACTER 10, rk 1:, rp 2:\n/NOTSORTEDOUTPUT\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 13, RIGHTSIDE:rp\n")
    for setting in ({}, {"TLV_SMALL_JOIN_SIDE": "1"}):
        status, err = run(work, task, setting)
        got = read(os.path.join(work, "out.txt")).decode().splitlines() if status == 0 else err
        if got != ["K000000001|LaRa", "K000000002|LbRb"] or \
                "(HSJKTM) different data types for join field 1" not in err:
            fail(f"keys found differently {setting}", f"{got}: {err}")


def record_numbers_count_each_targets_records(work):
    """RECORDNUMBER in a join target's reformat, and a derived field of it, number the records
    each target is given (after its selection) from its RECORDNUMBER START, else 1, beside the
    target's automatic number, 1 to n in the order written (the merge join's in key order), over
    python3's records; a partitioned target's across its partitions."""
    rng = random.Random(61)
    left = ["K%03d|L%05d" % (rng.randrange(60), i) for i in range(300)]
    right = ["K%03d|R%05d" % (rng.randrange(30, 90), i) for i in range(150)]
    write(os.path.join(work, "left.txt"), left)
    write(os.path.join(work, "right.txt"), right)
    sides = {"left": [(l[:4], l[5:11]) for l in left], "right": [(r[:4], r[5:11]) for r in right]}
    groups = {}
    for side, records in sides.items():
        for k, p in records:
            groups.setdefault(k, ([], []))[side == "right"].append(p)
    joined = []  # (key, left payload, right payload) in the merge join's order
    for k in sorted(groups):
        lefts, rights = groups[k]
        joined += [(k, l, r) for l in lefts for r in rights] if lefts and rights else \
            [(k, l, "      ") for l in lefts] + [(k, "      ", r) for r in rights]
    picked = [j for j in joined if j[0] < "K040"]
    task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
            "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 4, rk 1 CHARACTER 4, lp 6 CHARACTER 6, "
            "rp 6 CHARACTER 6\n/JOIN UNPAIRED\n/DERIVEDFIELD n RECORDNUMBER EN 5\n"
            "/CONDITION low LEFTSIDE:lk LT 'K040' OR RIGHTSIDE:rk LT 'K040'\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/INCLUDE low\n"
            "/REFORMAT RECORDNUMBER, LEFTSIDE:lk, LEFTSIDE:lp, RIGHTSIDE:rk, RIGHTSIDE:rp\n"
            "/OUTFILE all.txt OVERWRITE STREAM LF RECORDNUMBER START 7\n"
            "/REFORMAT LEFTSIDE:lp, n, RIGHTSIDE:rp\n"
            "/PARTITION p RANDOM PARTITIONCOUNT 2\n"
            "/OUTFILE part.txt OVERWRITE STREAM LF PARTITION p RECORDNUMBER\n"
            "/REFORMAT RECORDNUMBER, LEFTSIDE:lp\n")
    for method in methods_for(False):
        named = f"record numbers {method}"
        status, err = run(work, task, method)
        if status != 0:
            fail(named, f"status {status}: {err}")
            continue
        low = read(os.path.join(work, "out.txt")).decode().splitlines()
        every = read(os.path.join(work, "all.txt")).decode().splitlines()
        numbers = ([int(line[:10]) for line in low], [int(line[:10]) for line in every],
                   [int(line[16:21]) for line in every])
        if numbers != (list(range(1, len(picked) + 1)), list(range(7, len(joined) + 7)),
                       list(range(7, len(joined) + 7))):
            fail(named, f"numbers {[n[:5] for n in numbers]}")
        # A partitioned target's records are numbered across its partitions, as it numbers them.
        parts = [line for n in (1, 2) for line in
                 read(os.path.join(work, f"part_{n}.txt")).decode().splitlines()]
        if any(line[:10] != line[10:20] for line in parts) or \
                sorted(int(line[:10]) for line in parts) != list(range(1, len(joined) + 1)):
            fail(named, "partitions not numbered as the target numbers them")
        got = [(l[10:14] if l[10] != " " else l[20:24], l[14:20], l[24:30]) for l in low]
        if sorted(got) != sorted(picked) or \
                sorted((line[10:16], line[21:27]) for line in every) != \
                sorted((l, r) for _, l, r in joined):
            fail(named, "not python3's records")
        elif "TLV_SMALL_JOIN_SIDE" not in method and [g[0] for g in got] != [p[0] for p in picked]:
            fail(named, "not in the keys' order")


def partitioned_join_sides(work, seed, value, missing):
    """Writes left.txt (200 records "Kkkk|Lnnnnn", keys K000-K049) and right.txt (120,
    "Kkkk|Rnnnnn", keys K020-K069) of the seed's keys and answers the pairs of value(record) a
    join with UNPAIRED writes, in the merge join's order, missing for the side a key lacks."""
    rng = random.Random(seed)
    left = ["K%03d|L%05d" % (rng.randrange(50), i) for i in range(200)]
    right = ["K%03d|R%05d" % (rng.randrange(20, 70), i) for i in range(120)]
    write(os.path.join(work, "left.txt"), left)
    write(os.path.join(work, "right.txt"), right)
    groups = {}
    for side, records in enumerate((left, right)):
        for r in records:
            groups.setdefault(r[:4], ([], []))[side].append(value(r))
    joined = []
    for k in sorted(groups):
        lefts, rights = groups[k]
        joined += merge_join_pairs(lefts or [missing], rights or [missing])
    return joined


def record_numbers_count_within_each_partition(work):
    """RECORDNUMBER EACHPARTITION on a partitioned join target whose partitions take records by
    their count (dealt round robin one or several records a turn, or a new partition after so
    many records): RECORDNUMBER in the reformat, and a derived field of it, number each
    partition's records from the target's START on, as the target's own number in front of each
    record does, every record in the partition its place among the target's records gives it
    (python3's records in the merge join's order)."""
    # (left payload, right payload) in the merge join's order
    joined = partitioned_join_sides(work, 83, lambda r: r[5:11], "      ")
    cases = (
        # (scheme, the partition of the target's k-th record, from 0)
        ("RANDOM PARTITIONCOUNT 3", lambda k: k % 3),
        ("RANDOM 4 RECORDS PARTITIONCOUNT 2", lambda k: k // 4 % 2),
        ("RANDOM PARTITIONSIZE 25 RECORDS", lambda k: k // 25),
    )
    for scheme, partition_of in cases:
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 4, rk 1 CHARACTER 4, lp 6 CHARACTER 6, "
                "rp 6 CHARACTER 6\n/JOIN UNPAIRED\n/DERIVEDFIELD n RECORDNUMBER EN 5\n"
                f"/PARTITION p {scheme}\n"
                "/OUTFILE part.txt OVERWRITE STREAM LF PARTITION p RECORDNUMBER START 5 "
                "EACHPARTITION\n/REFORMAT RECORDNUMBER, n, LEFTSIDE:lp, RIGHTSIDE:rp\n")
        expected = collections.defaultdict(list)
        for k, pair in enumerate(joined):
            expected[partition_of(k)].append(pair)
        for method in methods_for(False):
            named = f"record numbers each partition: {scheme} {method}"
            for name in os.listdir(work):
                if name.startswith("part_"):
                    os.remove(os.path.join(work, name))
            status, err = run(work, task, method)
            if status != 0:
                fail(named, f"status {status}: {err}")
                continue
            names = sorted((n for n in os.listdir(work) if n.startswith("part_")),
                           key=lambda n: int(n[5:-4]))
            if names != [f"part_{p + 1}.txt" for p in sorted(expected)]:
                fail(named, f"partitions {names}")
                continue
            every = []
            for p, name in enumerate(names):
                lines = read(os.path.join(work, name)).decode().splitlines()
                # The target's own number, the reformat's and the derived field's.
                numbers = [(int(l[:10]), int(l[10:20]), int(l[20:25])) for l in lines]
                counted = list(range(5, 5 + len(lines)))
                if numbers != [(n, n, n) for n in counted]:
                    fail(named, f"{name} numbered {numbers[:4]}")
                got = [(l[25:31], l[31:37]) for l in lines]
                every += got
                # The records' places among the target's decide their partitions in the merge
                # join's order; the hash join writes the same records in an order of its own.
                if "TLV_SMALL_JOIN_SIDE" in method:
                    continue
                if got != expected[p]:
                    fail(named, f"{name} does not hold python3's records")
            if sorted(every) != sorted(joined):
                fail(named, "not python3's records")


def partition_files(work, stem, extension):
    """The partition files of a target, stem_1, stem_2, ... in their order, with their bytes."""
    names = [n for n in os.listdir(work) if n.startswith(stem + "_") and n.endswith(extension)]
    numbered = sorted(names, key=lambda n: int(n[len(stem) + 1:len(n) - len(extension)]))
    return [(n, read(os.path.join(work, n))) for n in numbered]


def remove_partitions(work, *stems):
    for name in os.listdir(work):
        if name.startswith(stems):
            os.remove(os.path.join(work, name))


def partitions_written(work, case, task, method, names):
    """Runs the task with the partitions of an earlier run removed: true when it ran and wrote
    exactly the partitions part_<name>.txt of the names given."""
    remove_partitions(work, "part")
    status, err = run(work, task, method)
    if status != 0 or "(INERR)" in err:
        fail(case, f"status {status}: {err}")
        return False
    got = sorted(n for n in os.listdir(work) if n.startswith("part_"))
    if got != sorted(f"part_{c}.txt" for c in names):
        fail(case, f"partitions {got}")
        return False
    return True


def by_bytes(sizes, limit, count=None):
    """The partition (from 0) of each record of the given written sizes: a new partition once a
    record does not fit in what is left of limit (the first record of a partition is taken
    however long); with count, limit is a turn's bytes dealt round robin over count partitions."""
    placed, current, amount = [], 0, 0
    for size in sizes:
        if amount > 0 and amount + size > limit:
            current = (current + 1) % count if count else current + 1
            amount = 0
        placed.append(current)
        amount += size
    return placed


def record_numbers_within_partitions_by_bytes(work):
    """RECORDNUMBER EACHPARTITION on a join target whose partitions take records by their bytes
    as the target writes them (a size in bytes, or a turn of bytes dealt round robin): the
    records, delimited ones of varying length and fixed ones, go to the partitions python3
    works out from their written lengths (the same run unpartitioned gives the records and
    their lengths, the numbers being of a fixed width), the first partition filled exactly by
    its records, the last short; in each partition the target's own number, RECORDNUMBER and a
    derived field of it count from START on, the rest of each record as unpartitioned."""
    rng = random.Random(97)
    left = ["K%03d|L%d%s" % (rng.randrange(40), i, "l" * rng.randrange(12)) for i in range(150)]
    right = ["K%03d|R%d%s" % (rng.randrange(15, 55), i, "r" * rng.randrange(9))
             for i in range(90)]
    write(os.path.join(work, "left.txt"), left)
    write(os.path.join(work, "right.txt"), right)
    sides = ("/INFILE left.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS lk\n"
             "/INFILE right.txt STREAM LF FIELDSEPARATOR '|'\n/JOINKEYS rk\n"
             "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/JOIN UNPAIRED\n"
             "/DERIVEDFIELD n RECORDNUMBER EN 5\n")
    reformat = "/REFORMAT RECORDNUMBER, n, LEFTSIDE:lp, RIGHTSIDE:rp\n"
    targets = (
        # (name, extension, the target's form, the records of its bytes, a record's numbers
        # and the rest of it)
        ("delimited", ".txt", "STREAM LF ','",
         lambda data: [line + b"\n" for line in data.split(b"\n")[:-1]],
         lambda r: ((int(r[:10]), int(r[10:20]), int(r.split(b",")[1])),
                    r.split(b",", 2)[2])),
        ("fixed", ".dat", "FIXED 56",
         lambda data: [data[i:i + 56] for i in range(0, len(data), 56)],
         lambda r: ((int(r[:10]), int(r[10:20]), int(r[20:25])), r[25:])),
    )
    for name, extension, form, records_of, parts_of in targets:
        for method in methods_for(False):
            # The records unpartitioned, numbered across the target from 5.
            remove_partitions(work, "part", "all")
            status, err = run(work, sides + f"/OUTFILE all{extension} OVERWRITE {form} "
                              "RECORDNUMBER START 5\n" + reformat, method)
            if status != 0:
                fail(f"bytes partitions {name} {method} unpartitioned", f"status {status}: {err}")
                continue
            every = records_of(read(os.path.join(work, "all" + extension)))
            sizes = [len(r) for r in every]
            if name == "delimited" and len(set(sizes)) < 5:
                fail(f"bytes partitions {name}", "records of too few lengths")
            schemes = (
                (f"RANDOM PARTITIONSIZE {sum(sizes[:7])} BYTES", by_bytes(sizes, sum(sizes[:7]))),
                ("RANDOM PARTITIONSIZE 400 BYTES", by_bytes(sizes, 400)),
                ("RANDOM 100 BYTES PARTITIONCOUNT 3", by_bytes(sizes, 100, 3)),
            )
            for scheme, placed in schemes:
                case = f"bytes partitions {name} {scheme} {method}"
                remove_partitions(work, "part")
                status, err = run(work, sides + f"/PARTITION p {scheme}\n/OUTFILE part{extension} "
                                  f"OVERWRITE {form} PARTITION p RECORDNUMBER START 5 "
                                  "EACHPARTITION\n" + reformat, method)
                if status != 0 or "(INERR)" in err:
                    fail(case, f"status {status}: {err}")
                    continue
                expected = collections.defaultdict(list)
                for record, partition in zip(every, placed):
                    expected[partition].append(parts_of(record)[1])
                files = partition_files(work, "part", extension)
                if [n for n, _ in files] != [f"part_{p + 1}{extension}" for p in sorted(expected)]:
                    fail(case, f"partitions {[n for n, _ in files]}")
                    continue
                for p, (file, data) in enumerate(files):
                    got = [parts_of(r) for r in records_of(data)]
                    counted = list(range(5, 5 + len(got)))
                    if [numbers for numbers, _ in got] != [(n, n, n) for n in counted]:
                        fail(case, f"{file} numbered {[numbers for numbers, _ in got][:4]}")
                    elif [rest for _, rest in got] != expected[p]:
                        fail(case, f"{file} does not hold python3's records")


def partitions_by_conditions_read_the_sides_fields(work):
    """A join target partitioned by conditions over LEFTSIDE: and RIGHTSIDE: fields: each joined
    record goes to the partition of the first condition that holds for it, else to the rest
    partition (UNSELECTEDRECORDS) or to none; a condition on the side an unpaired record lacks
    does not hold for it (its field is null). Fixed items, whole records without a reformat and
    a delimited target numbering its records within each partition, and a target whose include
    takes the paired records by its reformat, over python3's records (the merge join's in key
    order)."""
    # (left record, right record), None for a missing side, the merge join's order
    joined = partitioned_join_sides(work, 89, lambda r: r, None)
    conditions = (
        ("c1", "LEFTSIDE:lk < \"K010\"", lambda l, r: l is not None and l[:4] < "K010"),
        ("c2", "RIGHTSIDE:rp >= \"R00060\"", lambda l, r: r is not None and r[5:] >= "R00060"),
        ("c3", "LEFTSIDE:lk > \"K040\" OR RIGHTSIDE:rk > \"K060\"",
         lambda l, r: (l is not None and l[:4] > "K040") or (r is not None and r[:4] > "K060")),
    )

    def partition_of(pair):
        for c, (_, _, holds) in enumerate(conditions):
            if holds(*pair):
                return c
        return len(conditions)

    blank = " " * 11
    fixed = "/REFORMAT LEFTSIDE:lk, LEFTSIDE:lp, RIGHTSIDE:rk, RIGHTSIDE:rp\n"
    fixed_line = lambda l, r: ((l or blank)[:4] + (l or blank)[5:] + (r or blank)[:4] +
                               (r or blank)[5:])
    targets = (
        # (name, the target's statements, a joined record's line, the line without its number,
        # the records the target takes)
        ("fixed items", fixed, fixed_line, lambda line: line, lambda l, r: True),
        ("whole records", "", lambda l, r: (l or "") + (r or ""), lambda line: line,
         lambda l, r: True),
        ("numbered delimited", "/REFORMAT RECORDNUMBER, LEFTSIDE:lp, RIGHTSIDE:rp\n",
         lambda l, r: ",".join(((l or blank)[5:], (r or blank)[5:])).replace(" ", ""),
         lambda line: line.split(",", 1)[1].replace(" ", ""), lambda l, r: True),
        ("paired by an include", "/INCLUDE paired\n" + fixed, fixed_line, lambda line: line,
         lambda l, r: l is not None and r is not None),
    )
    statements = "".join(f"/CONDITION {c} {text}\n" for c, text, _ in conditions) + \
        "/CONDITION paired LEFTSIDE:lk = RIGHTSIDE:rk\n"
    for rest in (" UNSELECTEDRECORDS rest", ""):
        names = [c for c, _, _ in conditions] + (["rest"] if rest else [])
        for name, reformat, line_of, unnumbered, taken in targets:
            delimited = "numbered" in name
            form = " ','" if delimited else ""
            numbers = " RECORDNUMBER START 3 EACHPARTITION" if delimited else ""
            task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                    "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 4, rk 1 CHARACTER 4, "
                    "lp 6 CHARACTER 6, rp 6 CHARACTER 6\n" + statements + "/JOIN UNPAIRED\n"
                    f"/PARTITION p BYCONDITION {', '.join(c for c, _, _ in conditions)}{rest}\n"
                    f"/OUTFILE part.txt OVERWRITE STREAM LF{form} PARTITION p{numbers}\n" +
                    reformat)
            expected = collections.defaultdict(list)
            for pair in joined:
                if taken(*pair):
                    expected[partition_of(pair)].append(line_of(*pair))
            for method in methods_for(False):
                case = f"condition partitions {name}{rest} {method}"
                if not partitions_written(work, case, task, method, names):
                    continue
                for p, c in enumerate(names):
                    lines = read(os.path.join(work, f"part_{c}.txt")).decode().splitlines()
                    if delimited:
                        # The target's own number and RECORDNUMBER count each partition's records.
                        numbered = [(int(l[:10]), int(l[10:20])) for l in lines]
                        if numbered != [(n, n) for n in range(3, 3 + len(lines))]:
                            fail(case, f"part_{c} numbered {numbered[:4]}")
                        lines = [l[20:] for l in lines]
                    got = [unnumbered(l) for l in lines]
                    want = expected[p]
                    # The hash join writes the same records in an order of its own.
                    if "TLV_SMALL_JOIN_SIDE" in method:
                        got, want = sorted(got), sorted(want)
                    if got != want:
                        fail(case, f"part_{c}: {len(got)} records, {len(want)} expected; not "
                                   "python3's")


def partitions_by_conditions_read_the_sides_sources(work):
    """A join target partitioned by conditions over the sources of the joined records (ALIAS of
    either side's inputs) and over delimited fields of a side whose inputs are delimited apart
    (',' and ';'), each joined record going to the partition of the first condition that holds
    for it, else to the rest partition; the target's records numbered within each partition;
    laid out by the target's reformat, or by the reformat of the group that took each record
    (a group without one writing the side's record as it stands). Against python3's records
    in the merge join's order (sorted for the hash join), each side's records of one key in
    the order of its inputs."""
    rng = random.Random(131)
    sources = {  # alias: (file, separator, records (key, payload))
        "lone": ("l1.txt", ",", [("K%03d" % rng.randrange(30), "L1%04d" % i) for i in range(90)]),
        "ltwo": ("l2.txt", ";", [("K%03d" % rng.randrange(30), "L2%04d" % i) for i in range(90)]),
        "rone": ("r1.txt", ",", [("K%03d" % rng.randrange(12, 42), "R1%04d" % i)
                                 for i in range(60)]),
        "rtwo": ("r2.txt", ",", [("K%03d" % rng.randrange(12, 42), "R2%04d" % i)
                                 for i in range(60)]),
    }
    for file, separator, records in sources.values():
        write(os.path.join(work, file), [k + separator + p for k, p in records])
    groups = {}
    for side, aliases in enumerate((("lone", "ltwo"), ("rone", "rtwo"))):
        for alias in aliases:
            for k, p in sources[alias][2]:
                groups.setdefault(k, ([], []))[side].append((alias, k, p))
    joined = []  # (left record, right record) as (alias, key, payload), None for a missing side
    for k in sorted(groups):
        lefts, rights = groups[k]
        joined += merge_join_pairs(lefts or [None], rights or [None])
    alias = lambda record: record[0] if record else None
    payload = lambda record: record[2] if record else ""
    conditions = {
        "c1": ("ALIAS EQ ltwo", lambda l, r: alias(l) == "ltwo"),
        "c2": ("ALIAS EQ rone AND ALIAS NE lone", lambda l, r: alias(r) == "rone" and
               alias(l) != "lone"),
        "c3": ("LEFTSIDE:lp >= \"L20045\" OR RIGHTSIDE:rp < \"R10020\"",
               lambda l, r: payload(l) >= "L20045" or (r is not None and payload(r) < "R10020")),
    }
    statements = "".join(f"/CONDITION {c} {text}\n" for c, (text, _) in conditions.items()) + \
        "/CONDITION paired PAIRED\n/CONDITION lonly LEFTSIDE UNPAIRED\n"
    schemes = (("sources and fields", ["c1", "c2", "c3"]), ("fields apart", ["c3"]))
    whole = lambda l: l[1] + sources[l[0]][1] + l[2]
    targets = (
        # (name, the target's statements, the line of a joined record it takes, else None)
        ("the target's reformat", "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n",
         lambda l, r: payload(l) + "," + payload(r)),
        ("groups' own reformats",
         "/INCLUDE paired\n/REFORMAT RIGHTSIDE:rp, LEFTSIDE:lk, LEFTSIDE:lp\n"
         "/INCLUDE lonly\n/REFORMAT LEFTSIDE:lp\n",
         lambda l, r: (payload(r) + "," + l[1] + "," + payload(l)) if l and r else
         payload(l) if l else None),
        ("a group without a reformat",
         "/INCLUDE paired\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n/INCLUDE lonly\n",
         lambda l, r: (payload(l) + "," + payload(r)) if l and r else whole(l) if l else None),
    )
    sides = ("/INFILE l1.txt ALIAS lone STREAM LF FIELDSEPARATOR ','\n"
             "/INFILE l2.txt ALIAS ltwo STREAM LF FIELDSEPARATOR ';'\n/JOINKEYS lk\n"
             "/INFILE r1.txt ALIAS rone STREAM LF FIELDSEPARATOR ','\n"
             "/INFILE r2.txt ALIAS rtwo STREAM LF FIELDSEPARATOR ','\n/JOINKEYS rk\n"
             "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/JOIN UNPAIRED\n")
    for scheme, names in schemes:
        for name, reformat, line_of in targets:
            task = (sides + statements +
                    f"/PARTITION p BYCONDITION {', '.join(names)} UNSELECTEDRECORDS rest\n"
                    "/OUTFILE part.txt OVERWRITE STREAM LF ',' PARTITION p RECORDNUMBER START 3 "
                    "EACHPARTITION\n" + reformat)
            expected = collections.defaultdict(list)
            for l, r in joined:
                line = line_of(l, r)
                if line is None:
                    continue
                chosen = [c for c in names if conditions[c][1](l, r)]
                expected[chosen[0] if chosen else "rest"].append(line)
            for method in methods_for(False):
                case = f"source partitions {scheme}, {name} {method}"
                # Every partition is written, an empty one too.
                if not partitions_written(work, case, task, method, names + ["rest"]):
                    continue
                for c in names + ["rest"]:
                    want = expected[c]
                    lines = read(os.path.join(work, f"part_{c}.txt")).decode().splitlines()
                    # The target's own number counts each partition's records from 3.
                    numbers = [int(l[:10]) for l in lines]
                    if numbers != list(range(3, 3 + len(lines))):
                        fail(case, f"part_{c} numbered {numbers[:4]}")
                    got = [l[10:] for l in lines]
                    # The hash join writes the same records in an order of its own.
                    if "TLV_SMALL_JOIN_SIDE" in method:
                        got, want = sorted(got), sorted(want)
                    if got != want:
                        diff = next((g, w) for g, w in zip(got + [""] * len(want), want + [""] *
                                                           len(got)) if g != w)
                        fail(case, f"part_{c}: {len(got)} records, {len(want)} expected; first "
                                   f"differing {diff}")


def source_tests_of_sides_of_many_inputs(work):
    """Source tests (ALIAS) over joined records of sides of 255 inputs each, both sides' records
    told apart by their inputs: the joined records' source numbers run to 65535 (the last left
    input with the last right one), and each test holds for the joined records that hold its
    source, python3 the reference (the merge join's order, sorted for the hash join). A side of
    one input more on each side needs more than the 16 bits of a joined record's source number:
    the run stops before it starts with JTOOMANYSTREAMS and the limit, no target written."""
    def sides(count):
        lines = []
        for side in "lr":
            for i in range(count):
                lines.append(f"/INFILE {side}{i}.txt ALIAS {side}a{i} STREAM LF "
                             "FIELDSEPARATOR ','")
            lines.append(f"/JOINKEYS {side}k")
        return "\n".join(lines) + "\n"
    for side, step in (("l", 1), ("r", 3)):
        for i in range(256):
            write(os.path.join(work, f"{side}{i}.txt"), ["K%02d,%s%03d" % (i * step % 7, side, i)])
    tests = ("la254", "ra254", "ra0", "la3")
    statements = ("/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/JOIN UNPAIRED\n/CONDITION c " +
                  " OR ".join(f"ALIAS EQ {t}" for t in tests) +
                  "\n/OUTFILE out.txt OVERWRITE STREAM LF ','\n/INCLUDE c\n"
                  "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
    groups = {}
    for side, step in ((0, 1), (1, 3)):
        for i in range(255):
            groups.setdefault("K%02d" % (i * step % 7), ([], []))[side].append(("lr"[side], i))
    expected = []
    for k in sorted(groups):
        lefts, rights = groups[k]
        for l, r in merge_join_pairs(lefts or [None], rights or [None]):
            names = {f"{x[0]}a{x[1]}" for x in (l, r) if x}
            if names & set(tests):
                expected.append(",".join("%s%03d" % x if x else "" for x in (l, r)))
    for method in methods_for(False) + ({"TLV_HIGH_SPEED_JOIN": "1"},):
        case = f"source tests of 255 inputs a side {method}"
        status, err = run(work, sides(255) + statements, method)
        if status != 0:
            fail(case, f"status {status}: {err}")
            continue
        got = read(os.path.join(work, "out.txt")).decode().splitlines()
        want = expected
        if "TLV_SMALL_JOIN_SIDE" in method:
            got, want = sorted(got), sorted(want)
        if got != want:
            fail(case, f"{len(got)} records, {len(want)} expected: {got[:6]} {want[:6]}")
    os.remove(os.path.join(work, "out.txt"))
    status, err = run(work, sides(256) + statements)
    said = ("(JTOOMANYSTREAMS) too many input streams for join\n          () the joined records "
            "tell their sides' inputs apart in a source number of 16 bits: (left inputs + 1) x "
            "(right inputs + 1) may be at most 65536, here 257 x 257")
    if status != 2 or said not in err or os.path.exists(os.path.join(work, "out.txt")):
        fail("source tests of 256 inputs a side", f"status {status}: {err}")


def xml_partitions_by_conditions_read_the_sides(work):
    """A join's XML target (a dynamic XML layout over both sides' fields) partitioned by
    conditions over the sides' fields and the sources of the joined records: python3's
    xml.etree reads each partition's records, which are python3's joined records the partition's
    condition takes first (the rest partition the others), a missing side's values blank."""
    import xml.etree.ElementTree as E
    rng = random.Random(137)
    left = {"lone": ["K%03d" % rng.randrange(40) + "L%05d" % i for i in range(80)],
            "ltwo": ["K%03d" % rng.randrange(40) + "M%05d" % i for i in range(80)]}
    right = ["K%03d" % rng.randrange(20, 60) + "R%05d" % i for i in range(90)]
    write(os.path.join(work, "l1.txt"), left["lone"])
    write(os.path.join(work, "l2.txt"), left["ltwo"])
    write(os.path.join(work, "r.txt"), right)
    groups = {}
    for alias in ("lone", "ltwo"):
        for r in left[alias]:
            groups.setdefault(r[:4], ([], []))[0].append((alias, r))
    for r in right:
        groups.setdefault(r[:4], ([], []))[1].append(("r", r))
    joined = []
    for k in sorted(groups):
        lefts, rights = groups[k]
        joined += merge_join_pairs(lefts or [None], rights or [None])
    conditions = (
        ("c1", "ALIAS EQ ltwo AND RIGHTSIDE:rp < \"R00050\"",
         lambda l, r: l is not None and l[0] == "ltwo" and r is not None and r[1][4:] < "R00050"),
        ("c2", "LEFTSIDE:lk < \"K010\"", lambda l, r: l is not None and l[1][:4] < "K010"),
        ("c3", "RIGHTSIDE:rp >= \"R00060\"", lambda l, r: r is not None and r[1][4:] >= "R00060"),
    )
    task = ("/INFILE l1.txt ALIAS lone STREAM LF\n/INFILE l2.txt ALIAS ltwo STREAM LF\n"
            "/FIELDS lk 1 CHARACTER 4, lp 5 CHARACTER 6\n/JOINKEYS lk\n/INFILE r.txt STREAM LF\n"
            "/FIELDS rk 1 CHARACTER 4, rp 5 CHARACTER 6\n/JOINKEYS rk\n/JOIN UNPAIRED\n" +
            "".join(f"/CONDITION {c} {text}\n" for c, text, _ in conditions) +
            "/RECORDLAYOUT rec { R { a 6, b 6 } }\n/DYNAMICLAYOUT D XML BASELAYOUT rec "
            "MODIFICATION D.R.a REPLACEWITH LEFTSIDE:lp, D.R.b REPLACEWITH RIGHTSIDE:rp\n"
            f"/PARTITION p BYCONDITION {', '.join(c for c, _, _ in conditions)} "
            "UNSELECTEDRECORDS rest\n"
            "/OUTFILE part.xml XML ENCODING UTF-8 OVERWRITE PARTITION p\n/REFORMAT LAYOUT D\n")
    names = [c for c, _, _ in conditions] + ["rest"]
    expected = collections.defaultdict(list)
    for l, r in joined:
        chosen = [c for c, _, holds in conditions if holds(l, r)]
        expected[chosen[0] if chosen else "rest"].append(
            (l[1][4:] if l else "", r[1][4:] if r else ""))
    for method in methods_for(False):
        case = f"XML partitions {method}"
        remove_partitions(work, "part")
        status, err = run(work, task, method)
        if status != 0 or "(INERR)" in err:
            fail(case, f"status {status}: {err}")
            continue
        for c in names:
            path = os.path.join(work, f"part_{c}.xml")
            if not os.path.exists(path):
                fail(case, f"part_{c}.xml missing")
                continue
            got = [tuple((record.find(n).text or "").strip() for n in ("lp", "rp"))
                   for record in E.parse(path).getroot()]
            want = expected[c]
            if "TLV_SMALL_JOIN_SIDE" in method:
                got, want = sorted(got), sorted(want)
            if got != want:
                wrong = [(g, w) for g, w in zip(got, want) if g != w][:3]
                fail(case, f"part_{c}: {len(got)} records, {len(want)} expected; first "
                           f"differences {wrong}")


def partitions_a_join_cannot_place_or_number_are_refused(work):
    """A join's target partitioned by field values, with RECORDNUMBER EACHPARTITION or without,
    is refused by the target's check as it is for a copy (INTSKFLD: a join's target is written as
    a copy writes it). The run ends with status 2, no partition written."""
    write(os.path.join(work, "left.txt"), ["K%03d|L%05d" % (i % 7, i) for i in range(40)])
    write(os.path.join(work, "right.txt"), ["K%03d|R%05d" % (i % 5, i) for i in range(30)])
    field = "(INTSKFLD) field based partitioning has been specified for target \"part.txt\""
    numbered = " RECORDNUMBER START 5 EACHPARTITION"
    cases = (
        ("BYFIELD", numbered, field),
        ("BYFIELD", "", field),
    )
    for scheme, numbers, said in cases:
        task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 4, rk 1 CHARACTER 4, lp 6 CHARACTER 6, "
                "rp 6 CHARACTER 6\n/CONDITION c1 LEFTSIDE:lk < \"K003\"\n"
                "/CONDITION c2 LEFTSIDE:lk >= \"K003\"\n/JOIN UNPAIRED\n"
                f"/PARTITION p {scheme}\n/OUTFILE part.txt OVERWRITE STREAM LF PARTITION p"
                f"{numbers}\n/REFORMAT RECORDNUMBER, LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}):
            case = f"partitions {scheme}{numbers} {method} refused"
            for name in os.listdir(work):
                if name.startswith(("part", "rest")):
                    os.remove(os.path.join(work, name))
            status, err = run(work, task, method)
            written = [n for n in os.listdir(work) if n.startswith(("part", "rest"))]
            if status != 2 or said not in err or written:
                fail(case, f"status {status}, written {written}: {err}")


def keys_an_inputs_header_lacks_pair_as_empty(work):
    """A side of two delimited inputs whose headers place the key apart, the second's header
    lacking it: that input's records hold the key empty, as a sort orders them, and pair with
    the right side's empty keys; python3's pairs, the merge join's in key order."""
    rng = random.Random(67)
    names = ["", "A", "B", "C", "D"]
    first = [(rng.choice(names[1:]), "p%03d" % i) for i in range(80)]
    second = [("q%03d" % i, rng.choice(names)) for i in range(40)]  # no k: x is not the key
    right = [(rng.choice(names), "r%03d" % i) for i in range(50)]
    write(os.path.join(work, "l1.csv"), ["k,v"] + [f"{k},{v}" for k, v in first])
    write(os.path.join(work, "l2.csv"), ["v,x"] + [f"{v},{x}" for v, x in second])
    write(os.path.join(work, "r.csv"), ["w,k"] + [f"{w},{k}" for k, w in right])
    sides = {"left": first + [("", v) for v, _ in second], "right": right}
    expected, key_of = unpaired_join_as_python(sides, lambda k: (k, k))
    separated = " STREAM LF FIELDSEPARATOR ','"
    task = ("/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
            "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT n2\n"
            "/HEADER h3 1 RECORDS NAMESRECORD 1 LAYOUT n3\n"
            f"/INFILE l1.csv{separated} HEADER h1 LAYOUT n1\n"
            f"/INFILE l2.csv{separated} HEADER h2 LAYOUT n2\n/JOINKEYS k\n"
            f"/INFILE r.csv{separated} HEADER h3 LAYOUT n3\n/JOINKEYS k\n"
            "/JOIN UNPAIRED\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:v, RIGHTSIDE:w\n")
    pairs_as_python("keys a header lacks", work, task, {}, methods_for(False), expected,
                    lambda line: key_of[line[:4]])


def keys_a_sides_sources_type_apart_are_ambiguous(work):
    """A join key whose name a side's sources hold as values of different types (a number of an
    XML document's schema beside a header's text) has no one type to compare in: the run ends
    with 464 naming it, nothing written; the same sources joined by a text they share run."""
    xsd = ('<?xml version="1.0"?>\n<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">\n'
           '<xs:element name="orders"><xs:complexType><xs:sequence>\n'
           '<xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType>\n'
           '<xs:sequence><xs:element name="customer" type="xs:string"/>\n'
           '<xs:element name="amount" type="xs:decimal"/></xs:sequence>\n'
           '</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n'
           '</xs:schema>\n')
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(xsd)
    with open(os.path.join(work, "o.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                'XMLSchema-instance" xsi:noNamespaceSchemaLocation="orders.xsd">\n'
                '<order><customer>a</customer><amount>5</amount></order>\n</orders>\n')
    write(os.path.join(work, "h.csv"), ["customer,amount", "c,5"])
    write(os.path.join(work, "r.csv"), ["amount,customer,w", "5,a,x", "5,c,y"])
    for key, status_wanted in (("amount", 2), ("customer", 0)):
        task = ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n"
                "/HEADER g 1 RECORDS NAMESRECORD 1 LAYOUT gn\n/INFILE o.xml XML\n"
                "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h LAYOUT hn\n"
                f"/JOINKEYS {key}\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' HEADER g LAYOUT gn\n"
                f"/JOINKEYS {key}\n/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT RIGHTSIDE:w\n")
        out = os.path.join(work, "out.txt")
        if os.path.exists(out):
            os.unlink(out)
        status, err = run(work, task)
        said = '(IQNAM) field reference "AMOUNT" is ambiguous' in err
        if status != status_wanted or said != (status_wanted == 2) or \
                (status_wanted == 2 and os.path.exists(out)) or \
                (status_wanted == 0 and sorted(read(out).split()) != [b"x", b"y"]):
            fail(f"key {key} of sources typed apart", f"status {status}: {err}")


def leg_pipe_refused_is_a_warning(work):
    """Under open-file limits too low for the output leg's pipe, the join says JNOCPORT with the
    system's reason and goes on without the leg (here to the open of its first input or work
    file, which the limit refuses too: EOPEN or UAWF, after SWSC for a work space, and status 2);
    no limit ends the run by a signal."""
    # The undefined-behaviour sanitizer checks an object's dynamic type by reading its memory
    # through a pipe of its own, which these limits refuse: a sanitized program reports every
    # such check, so it is not run here.
    linked = subprocess.run(["ldd", TALVANE], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if b"libubsan" in linked.stdout:
        print("leg pipe under file limits: not checked under the sanitizers")
        return
    generate(work, 20000, 5000, 17)
    # The leg runs only beside two workers or more: four asked for, as on a machine of as many
    # processors, whatever this one has.
    env = dict(os.environ, VARNHOLT_MAXIMUM_CPU_PROCESSES="4")
    warned = []
    for limit in range(4, 16):
        def limited(limit=limit):
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
        done = subprocess.run([TALVANE], cwd=work, input=fixed_task("").encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              preexec_fn=limited)
        err = done.stderr.decode("latin-1")
        if done.returncode not in (0, 2):
            fail(f"leg pipe under {limit} files", f"status {done.returncode}: {err}")
        if "(JNOCPORT)" not in err:
            continue
        warned.append(limit)
        lines = err.splitlines()
        at = next(i for i, line in enumerate(lines) if "(JNOCPORT)" in line)
        # A work space the limit refuses is first named by its warning (SWSC), then its reason.
        after = [line for line in lines[at + 2:] if "(" in line and "(SWSC)" not in line]
        if not lines[at].endswith("(JNOCPORT) unable to open a join communication port") or \
                "Too many open files" not in lines[at + 1] or \
                not after or not re.search(r"\((EOPEN|UAWF)\)", after[0]) or \
                done.returncode != 2:
            fail(f"leg pipe under {limit} files", err)
    if not warned:
        fail("leg pipe", "no limit made the pipe fail")


def wide_delimited_keys_under_the_locale_pair_as_their_sides_sort(work):
    """Delimited keys of records of two or four bytes a character under /COLLATINGSEQUENCE
    DEFAULT LOCALE (en_US.utf8), joined to a delimited key of a given length ("1:1 - 1:2",
    compared at its own length within it, as a key to the field's end is: "ab" pairs with "ab",
    not with "ab "), or to a key of 3 characters at a fixed place, the delimited key running to
    its field's end or of a given length ("1:1 - 1:4"; filled with the encoding's blanks to the
    fixed key's length, blanks beyond it left out: "a" and "a    " pair with "a  "), either key
    on either side; and keys at fixed places of 3 and 4 characters, the shorter filled with the
    encoding's blanks, by the locale, by the characters' codes and by ASCII FOLDED (each byte
    weighed where it lies, a blank's two or four bytes too: "ab" pairs with "AB "; delimited keys
    under it stop). The pairs and both sides'
    unpaired records are those of the characters compared so (python3), whichever method runs
    the join; where both keys compare at their own lengths the side of the key to the field's end
    comes in the order the engine's own sort of that side's file gives. Delimited keys of a given
    length on both sides are weighed as a whole, the shorter filled with the encoding's blanks to
    the longer's length ("a" of "1:1 - 1:2" pairs with "a " of "1:1 - 1:4"). A task's sequence
    that ignores '-', and ASCII FOLDED over delimited keys, weigh one-byte characters: such keys
    pair as their bytes (filled with the encoding's blanks), as their sides' sorts order them.
    Keys at fixed places of 3 and 4 characters through the task's changes to the locale's order
    (an ignored '-') pair filled with the encoding's blanks too. A delimited key running to its
    field's end null when blank (NULLIFEMPTY) against a key of 3 characters at a fixed place,
    either side, is weighed filled so too, its values of the encoding's blanks only or empty null
    and paired with no fixed value (it stopped before the run). A side of two inputs whose
    headers place the key apart (the first field of one, the second of the other) pairs as its
    key compared at its own length or filled to a key at a fixed place (its side's sort collated
    it by its characters' codes, not by the locale, and the join lost pairs). A key of a given
    length of a side read with ENCLOSEDBY '"' against a key to its field's end compares at its
    own length within the field's text, its offsets counted from the text's first character;
    keys over two fields ("1: - 2:", "1:1 - 2:2", a ',' between their texts) compare at their
    own lengths, their separator among their characters, against each other, against a key of
    a given length or to its field's end of a side separated by ';', and filled to a key at a
    fixed place (they all stopped before the run). Records of an EBCDIC code page (CP37USA)
    under the locale pair so too, collated as the characters their bytes stand for on the sides'
    sorts and in the pairing alike, a shorter key filled with the code page's blank (the pairing
    weighed their bytes as the locale's own characters: "ab" paired with no "ab", "a" with "b"
    and "B"; a key to its field's end filled to a key at a fixed place stopped before the run),
    of a side whose inputs' headers place the key apart too (its side's sort compared its bytes)."""
    rng = random.Random(5353)
    in_locale = {"LC_ALL": "en_US.utf8"}
    to_end, given2, given4 = "1:", "1:1 - 1:2", "1:1 - 1:4"
    nullable = NULL_WHEN_BLANK
    # A delimited key to its field's end of two inputs whose headers name the fields in other
    # orders.
    headed = "placed apart by headers"
    # A delimited key of a side read with ENCLOSEDBY '"' (every value enclosed); keys over two
    # fields (to the second's end, or to its second character), against keys at a fixed place,
    # over two fields, or delimited of a right side separated by ';' (to the field's end, or
    # "1:1 - 1:4"): a case with a key over two fields holds a ',' after each key's first
    # character on both sides.
    enclosed2 = '"1:1 - 1:2"'
    span, span_end = "1: - 2:", "1:1 - 2:2"
    parted4, parted_to_end = "1:1 - 1:4;", "1:;"

    def filled(k, n):
        while len(k) > n and k.endswith(" "):
            k = k[:-1]
        return k.ljust(n)
    # (left key, right key, how a left and a right key value compare equal, the sequence); a key
    # of a number is a key of that many characters at a fixed place.
    locale_order = "/COLLATINGSEQUENCE DEFAULT LOCALE\n"
    # ASCII FOLDED weighs each byte of a character: of these characters only a and b fold.
    ascii_folded = "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"

    def folded(k):
        return k.translate({ord("a"): "A", ord("b"): "B"})
    # A transform, and a table over a delimited key, do not weigh such characters: the keys
    # compare as their bytes, as their sides' sorts order them.
    ignoring_folded = "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n"
    cases = (
        (to_end, given2, lambda l, r: l == r[:2], locale_order),
        (given2, to_end, lambda l, r: l[:2] == r, locale_order),
        (to_end, 3, lambda l, r: filled(l, 3) == r, locale_order),
        (3, to_end, lambda l, r: l == filled(r, 3), locale_order),
        (given4, 3, lambda l, r: filled(l[:4], 3) == r, locale_order),
        (3, given2, lambda l, r: l == filled(r[:2], 3), locale_order),
        (3, 4, lambda l, r: l.ljust(4) == r, locale_order),
        (4, 3, lambda l, r: l == r.ljust(4), ""),
        (given2, given4, lambda l, r: l[:2].ljust(4) == r[:4].ljust(4), locale_order),
        (given4, given2, lambda l, r: l[:4].ljust(4) == r[:2].ljust(4), locale_order),
        (given2, given2, lambda l, r: l[:2].ljust(2) == r[:2].ljust(2), locale_order),
        (3, 4, lambda l, r: folded(l).ljust(4) == folded(r), ascii_folded),
        (4, 3, lambda l, r: folded(l) == folded(r).ljust(4), ascii_folded),
        (3, 4, lambda l, r: l.ljust(4) == r, ignoring_folded),
        (3, 3, lambda l, r: l == r, ignoring_folded),
        (to_end, to_end, lambda l, r: l.rstrip(" ") == r.rstrip(" "), ascii_folded),
        (3, 4, lambda l, r: l.ljust(4) == r, "/COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-'\n"),
        (nullable, 3, lambda l, r: l.strip(" ") != "" and filled(l, 3) == r, locale_order),
        (3, nullable, lambda l, r: r.strip(" ") != "" and l == filled(r, 3), locale_order),
        (headed, to_end, lambda l, r: l == r, locale_order),
        (3, headed, lambda l, r: l == filled(r, 3), locale_order),
        (enclosed2, to_end, lambda l, r: l[:2] == r, locale_order),
        (to_end, enclosed2, lambda l, r: l == r[:2], locale_order),
        (span, parted4, lambda l, r: l == r[:4], locale_order),
        (span_end, parted_to_end, lambda l, r: l[:4] == r, locale_order),
        (span, span_end, lambda l, r: l == r[:4], locale_order),
        (span_end, span, lambda l, r: l[:4] == r, locale_order),
        (span_end, 3, lambda l, r: filled(l[:4], 3) == r, locale_order),
        (3, span_end, lambda l, r: l == filled(r[:4], 3), locale_order),
        (span, 3, lambda l, r: filled(l, 3) == r, locale_order),
        (3, span, lambda l, r: l == filled(r, 3), locale_order),
    )

    def key():
        k = "".join(rng.choice("aAb\u00e9\u2c41") for _ in range(rng.randrange(0, 4)))
        return k + rng.choice(("", "", " ", "  ", "    "))
    records = {"left": [(key(), "L%04d" % i) for i in range(700)],
               "right": [(key(), "R%04d" % i) for i in range(500)]}
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    # Records of an EBCDIC code page (their "\u2c41" an "\u00c4", which it holds) are collated
    # by the locale as the characters their bytes stand for, on the sides' sorts and in the
    # pairing alike.
    ebcdic = {side: [(k.replace("\u2c41", "\u00c4"), p) for k, p in rows]
              for side, rows in records.items()}
    for encoding, codec in WIDE_ENCODINGS + (("CP37USA", "cp037"),):
        width = 1 if codec == "cp037" else 2 if "16" in codec else 4
        form = " STREAM LF"
        coded = f" ENCODING {encoding}"
        own = ebcdic if codec == "cp037" else records
        for left_key, right_key, equal, sequence in cases:
            # (A sequence's table weighs an EBCDIC text's bytes otherwise; keys at fixed places
            # of different lengths through the task's changes stop before the run, their side's
            # sort not weighing the shorter filled as the pairing does.)
            if codec == "cp037" and ("LOCALE" not in sequence or "NULLCHAR" in sequence):
                continue
            layouts = {"left": left_key, "right": right_key}
            sides, fields, forms = {}, [], {}
            comma = span in layouts.values() or span_end in layouts.values()
            for side, layout in layouts.items():
                s = side[0]
                keyed = [(k[:1] + "," + k[1:] if comma else k, p) for k, p in own[side]]
                if isinstance(layout, int):
                    sides[side] = [(k[:layout].ljust(layout), p) for k, p in keyed]
                    lines = [k + p for k, p in sides[side]]
                    fields.append(f"{s}k 1 CHARACTER {layout * width}, "
                                  f"{s}p {layout * width + 1} CHARACTER {5 * width}")
                    forms[side] = form + coded
                elif layout == headed:
                    sides[side] = own[side]
                    with open(os.path.join(work, side + "2.w"), "wb") as f:
                        f.write("".join([f"{s}p,{s}k\n"] + [f"{p},{k}\n" for k, p in
                                                            sides[side][1::2]]).encode(codec))
                    lines = [f"{s}k,{s}p"] + [k + "," + p for k, p in sides[side][::2]]
                    forms[side] = (form + f" FIELDSEPARATOR ',' HEADER {s}1{coded} LAYOUT {s}n1"
                                   f"\n/INFILE {side}2.w{form} FIELDSEPARATOR ',' HEADER {s}2"
                                   f"{coded} LAYOUT {s}n2")
                elif layout == nullable:
                    sides[side] = own[side]
                    lines = [k + "," + p for k, p in sides[side]]
                    forms[side] = (form + " FIELDSEPARATOR ','" + coded +
                                   f"\n/DELIMITEDRECORDLAYOUT {s}r {{ {s}k CHARACTER "
                                   f"NULLIFEMPTY, {s}p }}")
                elif layout == enclosed2:
                    sides[side] = keyed
                    lines = ['"' + k + '",' + p for k, p in sides[side]]
                    fields.append(f"{s}k {layout[1:-1]}, {s}p 2:")
                    forms[side] = form + " FIELDSEPARATOR ',' ENCLOSEDBY '\"'" + coded
                elif layout in (parted4, parted_to_end):
                    sides[side] = keyed
                    lines = [k + ";" + p for k, p in sides[side]]
                    fields.append(f"{s}k {layout[:-1]}, {s}p 2:")
                    forms[side] = form + " FIELDSEPARATOR ';'" + coded
                elif layout in (span, span_end):
                    sides[side] = keyed
                    lines = [k + "," + p for k, p in sides[side]]
                    fields.append(f"{s}k {layout}, {s}p 3:")
                    forms[side] = form + " FIELDSEPARATOR ','" + coded
                else:
                    sides[side] = own[side]
                    lines = [k + "," + p for k, p in sides[side]]
                    fields.append(f"{s}k {layout}, {s}p 2:")
                    forms[side] = form + " FIELDSEPARATOR ','" + coded
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            headers = "".join(f"/HEADER {side[0]}{n} 1 RECORDS NAMESRECORD 1 LAYOUT "
                              f"{side[0]}n{n}\n" for side, layout in layouts.items()
                              if layout == headed for n in (1, 2))
            task = (sequence + headers + f"/INFILE left.w{forms['left']}\n/JOINKEYS lk\n"
                    f"/INFILE right.w{forms['right']}\n/JOINKEYS rk\n"
                    f"/FIELDS {', '.join(fields)}\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            # A missing side's delimited payload is empty, a fixed one blank.
            missing = {side: " " * 5 if isinstance(layout, int) else ""
                       for side, layout in layouts.items()}
            expected = []
            for lk, lp in sides["left"]:
                partners = [rp for rk, rp in sides["right"] if equal(lk, rk)]
                expected += [lp + rp for rp in partners] or [lp + missing["right"]]
            paired = {rp for lk, _ in sides["left"] for rk, rp in sides["right"] if equal(lk, rk)}
            expected += [missing["left"] + rp for _, rp in sides["right"] if rp not in paired]
            # The side of the key to the field's end as the engine sorts its file alone, where
            # both keys compare at their own lengths.
            ordered = None
            if to_end in layouts.values() and not any(isinstance(v, int)
                                                       for v in layouts.values()):
                side = "left" if left_key == to_end else "right"
                status, err = run(work, sequence +
                                  f"/INFILE {side}.w{forms[side]}\n/FIELDS k 1:, p 2:\n/KEYS k\n"
                                  f"/STABLE\n/OUTFILE sorted.w OVERWRITE STREAM LF ENCODING "
                                  f"{encoding}\n/REFORMAT p\n", in_locale)
                if status != 0:
                    fail(f"wide keys: sort of {side} {encoding}", err)
                    continue
                ordered = read(os.path.join(work, "sorted.w")).decode(codec).splitlines()
            for method in methods:
                case = f"wide keys {left_key} {right_key} {sequence!r} {encoding} {method}"
                status, err = run(work, task, dict(method, **in_locale))
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
                if sorted(got) != sorted(expected):
                    fail(case, f"{len(got)} records, {len(expected)} expected; not python3's "
                               "pairs")
                elif ordered is not None and not method.get("TLV_SMALL_JOIN_SIDE"):
                    at = slice(0, 5) if side == "left" else slice(-5, None)
                    # Each record of the side where it first comes.
                    shown = list(dict.fromkeys(g[at] for g in got
                                               if g[at].startswith(side[0].upper())))
                    if shown != ordered:
                        fail(case, f"the {side} side not in its sort's order")


def wide_pairs_are(work, case, task, method, codec, rows):
    """Runs a join of records of two- or four-byte characters under en_US.utf8 by the method and
    checks that out.w holds the rows (sorted), read through codec."""
    status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
    if status != 0:
        fail(case, f"status {status}: {err}")
        return
    got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
    if sorted(got) != rows:
        fail(case, f"{len(got)} records, {len(rows)} expected; not python3's pairs")


def wide_delimited_keys_of_inputs_delimited_apart_pair_filled(work):
    """A left side of two inputs of two- or four-byte characters separated by ',' and by ';'
    (each found by its own delimiters) whose key "1:1 - 1:2" is weighed by the locale
    (en_US.utf8) against a right key "1:1 - 1:4": the shorter is filled with the encoding's
    blanks to the longer's length ("a" pairs with "a " and "a   "). Such a side's key running
    to its field's end ("1:") against a right key at a fixed place of 3 or 4 characters, by the
    locale as it stands or through the task's changes to it (NULLCHAR '-'), is weighed filled
    with the encoding's blanks to the fixed key's length (blanks beyond it left out) before '-'
    is left out, each input's key found by its own delimiters (it stopped before the run). The
    pairs and both sides' unpaired records are python3's, whichever method runs the join. So
    are those of such a key that the inputs' headers place apart (the first field of one, the
    second of the other): its side's sort collated it by its characters' codes, not by the
    locale, and the join lost pairs. Records of an EBCDIC code page (CP37USA) pair so too, read
    as the characters their bytes stand for and filled with the code page's blank (the join
    weighed their bytes as the locale's own and paired nothing, and a key to its field's end
    filled to the fixed key's length stopped before the run)."""
    rng = random.Random(5359)

    def key():
        k = "".join(rng.choice("aAb\u00e9\u2c41") for _ in range(rng.randrange(0, 4)))
        return k + rng.choice(("", "", " ", "  ", "    "))
    inputs = {"l1": ",", "l2": ";", "r": ","}
    records = {name: [(key(), "%s%04d" % (name[-1].upper() if name != "r" else "R", i))
                      for i in range(300)] for name in inputs}
    rows, paired = [], set()
    for k, p in records["l1"] + records["l2"]:
        partners = [rp for rk, rp in records["r"] if k[:2].ljust(4) == rk[:4].ljust(4)]
        paired.update(partners)
        rows += [p + rp for rp in partners] or [p]
    rows = sorted(rows + [rp for _, rp in records["r"] if rp not in paired])

    def held(k, codec):
        """A key as records of the codec hold it: an EBCDIC code page an "\u00c4" for each
        "\u2c41" (the same text to the locale's weights, read as the characters the code page's
        bytes stand for)."""
        return k.replace("\u2c41", "\u00c4") if codec == "cp037" else k
    encodings = WIDE_ENCODINGS + (("CP37USA", "cp037"),)
    for encoding, codec in encodings:
        for name, separator in inputs.items():
            with open(os.path.join(work, name + ".w"), "wb") as f:
                f.write("".join(f"{held(k, codec)}{separator}{p}\n"
                                for k, p in records[name]).encode(codec))
        coded = f"ENCODING {encoding}"
        task = ("/COLLATINGSEQUENCE DEFAULT LOCALE\n"
                f"/INFILE l1.w STREAM LF FIELDSEPARATOR ',' {coded}\n"
                f"/INFILE l2.w STREAM LF FIELDSEPARATOR ';' {coded}\n/JOINKEYS lk\n"
                f"/INFILE r.w STREAM LF FIELDSEPARATOR ',' {coded}\n/JOINKEYS rk\n"
                "/FIELDS lk 1:1 - 1:2, lp 2:, rk 1:1 - 1:4, rp 2:\n/JOIN UNPAIRED\n"
                f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in methods_for(False):
            wide_pairs_are(work, f"wide keys of inputs delimited apart {encoding} {method}", task,
                           method, codec, rows)
    fixture = ["a-", "a", "a ", "a-  ", "ab-c", "abc", "-a\t", "a\t"]
    records = {name: [(k, "%s%04d" % (name[-1].upper() if name != "r" else "R", i))
                      for i, k in enumerate(fixture + [
                          "".join(rng.choice("aAb-\u00e9\u2c41") for _ in range(rng.randrange(5))) +
                          rng.choice(("", "", " ", "    ")) for _ in range(300)])]
               for name in inputs}
    for sequence, size, ignored in (("LOCALE NULLCHAR '-'", 3, "-"), ("LOCALE", 4, "")):
        def weighed(k, fixed, size=size, ignored=ignored):
            """The locale's weights of a key filled to the fixed key's length, '-' left out."""
            k = k[:size].ljust(size) if fixed else k
            while len(k) > size and k.endswith(" "):
                k = k[:-1]
            return locale.strxfrm(k.ljust(size).replace(ignored, "") if ignored else k.ljust(size))
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        right = [(weighed(k, True), p) for k, p in records["r"]]
        rows, paired = [], set()
        for k, p in records["l1"] + records["l2"]:
            partners = [rp for rw, rp in right if rw == weighed(k, False)]
            paired.update(partners)
            rows += [p + rp for rp in partners] or [p + " " * 5]
        rows = sorted(rows + [rp for _, rp in right if rp not in paired])
        locale.setlocale(locale.LC_COLLATE, "C")
        for encoding, codec in encodings:
            width = 1 if codec == "cp037" else 2 if "16" in codec else 4
            for name, separator in inputs.items():
                with open(os.path.join(work, name + ".w"), "wb") as f:
                    f.write("".join((f"{held(k, codec)}{separator}{p}\n" if name != "r" else
                                     f"{held(k, codec)[:size].ljust(size)}{p}\n")
                                    for k, p in records[name]).encode(codec))
            coded = f"ENCODING {encoding}"
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    f"/INFILE l1.w STREAM LF FIELDSEPARATOR ',' {coded}\n"
                    f"/INFILE l2.w STREAM LF FIELDSEPARATOR ';' {coded}\n/JOINKEYS lk\n"
                    f"/INFILE r.w STREAM LF {coded}\n/JOINKEYS rk\n"
                    f"/FIELDS lk 1:, lp 2:, rk 1 CHARACTER {size * width}, "
                    f"rp {size * width + 1} CHARACTER {5 * width}\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for method in ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                           {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
                wide_pairs_are(work, f"wide keys to their fields' ends of inputs delimited apart "
                               f"filled to {size} by {sequence} {encoding} {method}", task,
                               method, codec, rows)
            with open(os.path.join(work, "l1.w"), "wb") as f:
                f.write("".join(["lk,lp\n"] + [f"{held(k, codec)},{p}\n"
                                                for k, p in records["l1"]]).encode(codec))
            with open(os.path.join(work, "l2.w"), "wb") as f:
                f.write("".join(["lp,lk\n"] + [f"{p},{held(k, codec)}\n"
                                                for k, p in records["l2"]]).encode(codec))
            headers = ("/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
                       "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT n2\n"
                       f"/INFILE l1.w STREAM LF FIELDSEPARATOR ',' HEADER h1 {coded} LAYOUT n1\n"
                       f"/INFILE l2.w STREAM LF FIELDSEPARATOR ',' HEADER h2 {coded} LAYOUT n2\n")
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n{headers}/JOINKEYS lk\n"
                    f"/INFILE r.w STREAM LF {coded}\n/JOINKEYS rk\n"
                    f"/FIELDS rk 1 CHARACTER {size * width}, "
                    f"rp {size * width + 1} CHARACTER {5 * width}\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for method in ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                           {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
                wide_pairs_are(work, f"wide keys placed apart by headers filled to {size} by "
                               f"{sequence} {encoding} {method}", task, method, codec, rows)


# A delimited key running to its field's end, null when blank (NULLIFEMPTY of a delimited record
# layout): empty or of blanks and tabs only, it is null.
NULL_WHEN_BLANK = "null when blank"
# A key of the first two characters of a field read with ENCLOSEDBY '"' (wide_side_files
# encloses every other value).
ENCLOSED_PIECE = "1:1 - 1:2 enclosed"


def wide_side_files(work, sides, layouts, encoding, codec):
    """Writes each side's (key, payload) records to <side>.w in codec: by its layout a key of
    that many characters at a fixed place before a payload of 5 (an int), else a delimited key
    of that field layout (NULL_WHEN_BLANK: of a delimited record layout) and the payload after
    ','; ENCLOSED_PIECE: the piece of a field read with enclosing characters. Answers the
    /FIELDS items and each side's /INFILE form (and layout)."""
    width = 2 if "16" in codec else 4
    fields, forms = [], {}
    for side, layout in layouts.items():
        s = side[0]
        if isinstance(layout, int):
            lines = [k[:layout].ljust(layout) + p for k, p in sides[side]]
            fields.append(f"{s}k 1 CHARACTER {layout * width}, "
                          f"{s}p {layout * width + 1} CHARACTER {5 * width}")
            forms[side] = f"STREAM LF ENCODING {encoding}"
        elif layout == ENCLOSED_PIECE:
            lines = [f'"{k}",{p}' if i % 2 else f"{k},{p}"
                     for i, (k, p) in enumerate(sides[side])]
            fields.append(f"{s}k 1:1 - 1:2, {s}p 2:")
            forms[side] = f"STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING {encoding}"
        elif layout == NULL_WHEN_BLANK:
            lines = [f"{k},{p}" for k, p in sides[side]]
            forms[side] = (f"STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
                           f"/DELIMITEDRECORDLAYOUT {s}r {{ {s}k CHARACTER NULLIFEMPTY, {s}p }}")
        else:
            lines = [f"{k},{p}" for k, p in sides[side]]
            fields.append(f"{s}k {layout}, {s}p 2:")
            forms[side] = f"STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}"
        with open(os.path.join(work, side + ".w"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode(codec))
    return fields, forms


def join_through_changes(fields, forms, encoding):
    """The join of left.w and right.w (wide_side_files' /FIELDS items and /INFILE forms) under
    /COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-', both sides' unpaired records kept, each
    joined record the payloads in the encoding."""
    return ("/COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-'\n"
            f"/INFILE left.w {forms['left']}\n/JOINKEYS lk\n"
            f"/INFILE right.w {forms['right']}\n/JOINKEYS rk\n"
            f"/FIELDS {', '.join(fields)}\n"
            f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
            "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")


def wide_keys_through_changes_to_the_locale_pair_by_them(work):
    """Keys of records of two or four bytes a character under /COLLATINGSEQUENCE DEFAULT LOCALE
    NULLCHAR '-' (en_US.utf8) pair as their sides' sorts order them, an ignored '-' left out of
    the characters: delimited keys running to their fields' ends on both sides or of a given
    length ("1:1 - 1:2") on the left, compared at their own lengths ("a-b" pairs with "ab" and
    "-ab"); delimited keys of that given length on both sides, or against a key of as many
    characters at a fixed place, and keys at fixed places of 3 characters, or of 3 against 4 on
    either side, weighed filled with the encoding's blanks to their length (the longer's) before
    '-' is left out ("a-" of two characters pairs with "a", not with "a "; "ab-" of three with
    "ab  " of four). Delimited keys of different given lengths ("1:1 - 1:2" against
    "1:1 - 1:4", on either side), or of 2 against a key at a fixed place of 3, weigh filled to
    the longer's length, on the shorter's side's sort too (they stopped before the run). A
    delimited key running to its field's end against a key at a fixed place of 3 or 4 characters
    (either side) weighs filled with the encoding's blanks to the fixed key's length on its
    side's sort and in the pairing before '-' is left out ("a-" pairs with "a- " of 3, not
    with "a  "; "ab-c", longer than 3, weighs whole, as "abc"); it stopped before the run. The
    pairs and both sides' unpaired records are those of python3's strxfrm of the keys so
    changed, whichever method runs the join. So does a delimited key to its field's end null
    when blank against a key at a fixed place of 3 characters (either side): its empty values and
    those of blanks and tabs only are null and pair with no fixed value (it stopped before the
    run). So does a piece of two characters of a field read with enclosing characters against a
    key at a fixed place of 3 (either side), filled to its length (it stopped as not built)."""
    rng = random.Random(5357)

    def key():
        return "".join(rng.choice("aAb-\u00e9\u2c41") for _ in range(rng.randrange(0, 4)))
    # Values that weigh in another order filled than alone: "a-" weighs "a" before "a\t", filled
    # to four characters "a   " after "a\t  ".
    fixture = ["a-", "a\t", "a--", "a\t-", "a", "-a\t", "ab-c", "abc", "-a-b-", " ", "\t "]
    sides = {side: [(k, side[0].upper() + "%04d" % i)
                    for i, k in enumerate(fixture + [key() for _ in range(count)])]
             for side, count in (("left", 600), ("right", 400))}
    to_end, given2, given4 = "1:", "1:1 - 1:2", "1:1 - 1:4"

    def weighed(layout, partner, k):
        """The text a key's value is weighed as against its partner's layout, '-' left out: at
        its own length against a key to its field's end, else filled to its length."""
        if isinstance(layout, int):
            # A shorter key at a fixed place is filled to its longer partner's length.
            k = k[:layout].ljust(max(layout, partner) if isinstance(partner, int) else layout)
        elif layout in (to_end, NULL_WHEN_BLANK) and isinstance(partner, int):
            # Without a length of its own, filled to the partner's (a longer value whole).
            k = k.ljust(partner)
        elif layout != to_end:
            cut = 4 if layout == given4 else 2
            # Filled to its length, or to its longer partner's.
            longer = partner if isinstance(partner, int) else 4 if partner == given4 else 2
            k = k[:cut] if partner == to_end else k[:cut].ljust(max(cut, longer))
        return k.replace("-", "")
    def missing(layout):
        """A missing side's payload: empty where delimited, blank at a fixed place."""
        return " " * 5 if isinstance(layout, int) else ""
    expected = {}
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    for left_key, right_key in ((to_end, to_end), (given2, to_end), (given2, given2), (given2, 2),
                                (3, 3), (3, 4), (4, 3), (given2, given4), (given4, given2),
                                (given2, 3), (to_end, 3), (4, to_end), (NULL_WHEN_BLANK, 3),
                                (3, NULL_WHEN_BLANK), (ENCLOSED_PIECE, 3), (3, ENCLOSED_PIECE)):
        def weights(layout, partner, k):
            """A value's weights; a null's (a key null when blank of blanks and tabs only) none,
            which pair with no value."""
            if layout == NULL_WHEN_BLANK and k.strip(" \t") == "":
                return object()
            return locale.strxfrm(weighed(layout, partner, k))
        right = [(weights(right_key, left_key, k), p) for k, p in sides["right"]]
        rows, paired = [], set()
        for k, p in sides["left"]:
            w = weights(left_key, right_key, k)
            partners = [rp for rw, rp in right if rw == w]
            paired.update(partners)
            rows += [p + rp for rp in partners] or [p + missing(right_key)]
        expected[left_key, right_key] = sorted(rows + [missing(left_key) + rp for _, rp in right
                                                       if rp not in paired])
    locale.setlocale(locale.LC_COLLATE, "C")
    for encoding, codec in WIDE_ENCODINGS:
        for (left_key, right_key), rows in expected.items():
            fields, forms = wide_side_files(work, sides, {"left": left_key, "right": right_key},
                                            encoding, codec)
            task = join_through_changes(fields, forms, encoding)
            name = f"wide keys {left_key} {right_key} through the locale's changes {encoding}"
            for method in ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
                           {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"}):
                wide_pairs_are(work, f"{name} {method}", task, method, codec, rows)


def wide_fixed_keys_of_different_lengths_weigh_filled_through_changes(work):
    """Keys at fixed places of 3 and of 4 characters (either side the shorter) in records of two
    or four bytes a character under /COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-' (en_US.utf8):
    the shorter key's values weigh filled with the encoding's blanks to 4 characters before '-' is
    left out, on its side's sort as in the pairing. Filled, values weigh in another order than
    alone ("a--" weighs "a" before "a\\t-"'s "a\\t", filled "a " after "a\\t ", a tab weighing
    below a blank), so a side sorted at its own length misses the merge join's pairs. The pairs
    and both sides' unpaired records are python3's strxfrm of the keys so changed, whichever
    method runs the join. So are those of such keys of records of an EBCDIC code page."""
    rng = random.Random(5381)
    fixture = ["a--", "a\t-", "a-", "a\t", "a", "", "-", "\t", "-a\t", "a-b", "ab"]

    def key():
        return "".join(rng.choice("aAb -\t\u00e9\u2c41") for _ in range(rng.randrange(0, 5)))
    sides = {name: [(k, "%s%04d" % (name[0].upper(), i))
                    for i, k in enumerate(fixture + [key() for _ in range(count)])]
             for name, count in (("left", 500), ("right", 300))}

    def weighed(k, length):
        """The text a key's value of length characters is weighed as: filled to 4, '-' left
        out."""
        return k[:length].ljust(4).replace("-", "")
    def expected(records, lengths):
        """The joined rows python3 gives the sides' records with keys of those lengths."""
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        right = [(locale.strxfrm(weighed(k, lengths[1])), p) for k, p in records["right"]]
        rows, paired = [], set()
        for k, p in records["left"]:
            w = locale.strxfrm(weighed(k, lengths[0]))
            partners = [rp for rw, rp in right if rw == w]
            paired.update(partners)
            rows += [p + rp for rp in partners] or [p + " " * 5]
        locale.setlocale(locale.LC_COLLATE, "C")
        return sorted(rows + [" " * 5 + rp for _, rp in right if rp not in paired])
    for lengths in ((3, 4), (4, 3)):
        rows = expected(sides, lengths)
        for encoding, codec in WIDE_ENCODINGS:
            fields, forms = wide_side_files(work, sides, dict(zip(("left", "right"), lengths)),
                                            encoding, codec)
            task = join_through_changes(fields, forms, encoding)
            name = f"wide fixed keys {lengths} filled through the locale's changes {encoding}"
            for method in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"}):
                wide_pairs_are(work, f"{name} {method}", task, method, codec, rows)
    # Records of an EBCDIC code page (037, 500) are weighed so too, as the characters their bytes
    # stand for, filled with the code page's blank X'40' (it stopped as not built). Their keys
    # hold no character the code page lacks.
    paged = {name: [(k.replace("\u2c41", "b"), p) for k, p in records]
             for name, records in sides.items()}
    for lengths in ((3, 4), (4, 3)):
        rows = expected(paged, lengths)
        for encoding, codec in (("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")):
            fields, forms = [], {}
            for (side, records), length in zip(paged.items(), lengths):
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(k[:length].ljust(length) + p + "\n"
                                    for k, p in records).encode(codec))
                fields.append(f"{side[0]}k 1 CHARACTER {length}, "
                              f"{side[0]}p {length + 1} CHARACTER 5")
                forms[side] = f"STREAM LF ENCODING {encoding}"
            task = join_through_changes(fields, forms, encoding)
            name = f"code page fixed keys {lengths} filled through the locale's changes {encoding}"
            for method in ({}, {"TLV_HIGH_SPEED_JOIN": "7"}, {"TLV_SMALL_JOIN_SIDE": "1"}):
                wide_pairs_are(work, f"{name} {method}", task, method, codec, rows)


def wide_keys_by_a_sequence_pair_by_their_bytes(work):
    """A sequence does not weigh keys of records of two or four bytes a character (their
    characters are not in ASCII's encoding), as the sides' sorts leave it out: a table (ASCII
    FOLDED, EBCDIC) or a transform (NULLCHAR '-' FOLDED, MULTINATIONAL) over delimited keys of a
    given length or to their fields' ends, and a transform over keys at fixed places, pair only
    equal texts ("aB1" not with "Ab1", "-ab" not with "ab-"), both sides' unpaired records kept;
    the merge join writes them in the order of the keys' bytes. Sides given in order (SORTED) by
    those bytes pair so too. The pairs are python3's, whichever method runs the join."""
    rng = random.Random(5363)
    letters = "aAbB1-\u00e9\u2c41"
    sides = {"left": ["aB1", "Ab1", "-ab", "\u2c41a1"], "right": ["aB1", "AB1", "ab-", "\u2c41a1"]}
    for name, count in (("left", 500), ("right", 300)):
        sides[name] += ["".join(rng.choice(letters) for _ in range(3)) for _ in range(count)]
    records = {name: [(k, "%s%04d" % (name[0].upper(), i)) for i, k in enumerate(keys)]
               for name, keys in sides.items()}
    cases = (
        ("table over a given length", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", "1:1 - 1:3"),
        ("table to the field's end", "/COLLATINGSEQUENCE DEFAULT EBCDIC\n", "1:"),
        ("transform over a given length", "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n",
         "1:1 - 1:3"),
        ("transform to the field's end", "/COLLATINGSEQUENCE DEFAULT MULTINATIONAL\n", "1:"),
        ("transform at a fixed place", "/COLLATINGSEQUENCE DEFAULT MULTINATIONAL\n", 3),
    )
    for encoding, codec in WIDE_ENCODINGS:
        expected, key_of = unpaired_join_as_python(
            {side: [(k, p) for k, p in rows] for side, rows in records.items()},
            lambda k: (k, k.encode(codec)))
        for name, sequence, layout in cases:
            for given_sorted in (False, True):
                if given_sorted and isinstance(layout, int):
                    continue
                sides = {side: sorted(rows, key=lambda r: r[0].encode(codec)) if given_sorted
                         else rows for side, rows in records.items()}
                fields, forms = wide_side_files(work, sides, {"left": layout, "right": layout},
                                                encoding, codec)
                order = " SORTED" if given_sorted else ""
                task = (sequence + f"/INFILE left.w {forms['left']}\n/JOINKEYS{order} lk\n"
                        f"/INFILE right.w {forms['right']}\n/JOINKEYS{order} rk\n"
                        f"/FIELDS {', '.join(fields)}\n/JOIN UNPAIRED\n"
                        f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                for method in methods_for(given_sorted):
                    case = f"wide keys by a sequence's {name}{order} {encoding} {method}"
                    status, err = run(work, task, method)
                    if status != 0:
                        fail(case, f"status {status}: {err}")
                        continue
                    got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
                    # A missing side's payload at a fixed place is its blanks.
                    if isinstance(layout, int):
                        got = [line.strip() for line in got]
                    if sorted(got) != sorted(expected):
                        fail(case, f"{len(got)} records, {len(expected)} expected; not python3's "
                                   "pairs")
                    elif "TLV_SMALL_JOIN_SIDE" not in method:
                        shown = [key_of[line[:5]] for line in got]
                        if shown != sorted(shown):
                            fail(case, "not in the order of the keys' bytes")


def wide_fixed_keys_weighed_by_one_sides_table(work):
    """Keys at a fixed place of UTF-16 and UTF-32 records of which one names a sequence's table
    (ASCII FOLDED, EBCDIC) and the other takes it from it: the other is weighed by the table as
    if it named it, on its side's sort and in the pairing, so that both sides are in one order
    ("abc" pairs with "ABC" under FOLDED, which its bytes sort apart), whichever method runs the
    join. A delimited key (to its field's end or of a given length, on either side) against such a
    key at a fixed place, naming the table or taking it, is weighed by it a byte at a time too, a
    shorter value as if filled with the encoding's blanks ("ab" pairs with "AB " and "ab  ", not
    with "ab" and a tab; "abxy" with nothing), under /PADKEY 'x' with the character each of whose
    bytes is an x, which no key holds ("ab" pairs with no key at a fixed place, not with "ab "
    nor "abx"; "abx" with "ABX"): without it its side's sort ordered it by its bytes and the run
    stopped. So is a delimited key of a side of two inputs whose headers name it first and
    second, on its side's sort in each input's records too (it stopped before the run, and
    sorted by its bytes lost the pairs of "abc" with "ABC"), the records of an input whose header
    lacks it holding it empty (pairing with blanks). The pairs are python3's."""
    rng = random.Random(5369)
    fixture = ("abc", "ABC", "xyz", "ab", "AB ", "ab\t", "abxy", "", " ", "a b", "A")

    def draw():
        return "".join(rng.choice("aAbBxX ") for _ in range(rng.randrange(0, 5)))
    keys = {side: list(fixture) + [draw() for _ in range(count)]
            for side, count in (("left", 300), ("right", 200))}
    drawn = {side: [(k, "%s%03d" % (side[0].upper(), i)) for i, k in enumerate(ks)]
             for side, ks in keys.items()}
    folded = str.upper
    # The delimited key over the first two fields, the first field read with ENCLOSEDBY '"', or
    # its first 3 characters.
    SPAN, ENCLOSED, ENCLOSED_PIECE = "1: - 2:", '"1:"', '"1:1 - 1:3"'
    # The key over the first two fields, both read with ENCLOSEDBY '"': their texts joined by
    # the ','.
    ENCLOSED_SPAN = '"1: - 2:"'
    # The delimited key to its field's end null when blank (NULLIFEMPTY of a delimited record
    # layout: empty or of blanks and tabs only, it pairs with nothing), or of a side of two
    # inputs separated by ',' and by ';' (each record found by its own input's delimiters).
    NULLS, APART = NULL_WHEN_BLANK, "1: of inputs delimited apart"
    # The delimited key of a side of two inputs whose headers name it first and second.
    HEADERS = "1: placed apart by its inputs' headers"
    # So, the second's header lacking the key: its records hold it empty.
    LACKING = "1: of inputs one of whose headers lacks it"
    # (case, left key's sequence, right key's, the delimited side's layout (None: both at a
    # fixed place), the delimited side, how python3 compares the keys[, the key fill])
    cases = [
        ("left takes the right's EBCDIC", "", " sb", None, None, str),
        ("right takes the left's FOLDED", " sa", "", None, None, folded),
        ("left takes the right's FOLDED", "", " sa", None, None, folded),
        ("both FOLDED", " sa", " sa", None, None, folded),
        ("neither", "", "", None, None, str),
        ("FOLDED against a delimited key taking it", " sa", "", "1:", "right", folded),
        ("FOLDED against a delimited key naming it", " sa", " sa", "1:", "right", folded),
        ("a delimited key of a given length taking FOLDED", " sa", "", "1:1 - 1:3", "right",
         folded),
        ("a delimited key naming FOLDED against one taking it", " sa", "", "1:", "left", folded),
        ("a delimited key taking FOLDED of a given length", "", " sa", "1:1 - 1:3", "left",
         folded),
        ("a delimited key taking EBCDIC", "", " sb", "1:", "left", str),
        ("EBCDIC against a delimited key of a given length taking it", " sb", "", "1:1 - 1:3",
         "right", str),
        ("FOLDED against a delimited key taking it under /PADKEY", " sa", "", "1:", "right",
         folded, "x"),
        ("a delimited key of a given length taking FOLDED under /PADKEY", "", " sa", "1:1 - 1:3",
         "left", folded, "x"),
        ("FOLDED against a key over two delimited fields taking it", " sa", "", SPAN, "right",
         folded),
        ("a key over two delimited fields naming FOLDED", "", " sa", SPAN, "left", folded),
        ("EBCDIC against a key over two delimited fields taking it", " sb", "", SPAN, "right",
         str),
        ("FOLDED against an enclosed delimited key taking it", " sa", "", ENCLOSED, "right",
         folded),
        ("an enclosed delimited key naming FOLDED", "", " sa", ENCLOSED, "left", folded),
        ("FOLDED against a piece of an enclosed delimited key", " sa", "", ENCLOSED_PIECE,
         "left", folded),
        ("a piece of an enclosed delimited key taking EBCDIC", "", " sb", ENCLOSED_PIECE,
         "right", str),
        ("an enclosed delimited key taking FOLDED under /PADKEY", " sa", "", ENCLOSED, "right",
         folded, "x"),
        ("FOLDED against a key over two enclosed fields taking it", " sa", "", ENCLOSED_SPAN,
         "right", folded),
        ("a key over two enclosed fields naming FOLDED", "", " sa", ENCLOSED_SPAN, "left",
         folded),
        ("FOLDED against a delimited key null when blank taking it", " sa", "", NULLS, "right",
         folded),
        ("EBCDIC against a delimited key null when blank taking it", "", " sb", NULLS, "left",
         str),
        ("FOLDED against a key of inputs delimited apart taking it", " sa", "", APART, "right",
         folded),
        ("a key of inputs delimited apart naming FOLDED", "", " sa", APART, "left", folded),
        ("FOLDED against a key its inputs' headers place apart", " sa", "", HEADERS, "right",
         folded),
        ("EBCDIC against a key its inputs' headers place apart", "", " sb", HEADERS, "left",
         str),
        ("FOLDED against a key its inputs' headers place apart under /PADKEY", " sa", "",
         HEADERS, "right", folded, "x"),
        ("FOLDED against a key one of its inputs' headers lacks", "", " sa", LACKING, "left",
         folded),
    ]
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})

    def value(k, layout, fill):
        """The text a key is compared as, filled with the key fill (a blank, or for another
        key fill a NUL standing for the character of its bytes): at a fixed place its first 3
        characters as the record holds them, delimited its field's (or its two fields' with the
        ',' between them; without its enclosing '"', a doubled one once), or that field's first
        3."""
        if layout == NULLS and k.strip(" \t") == "":
            return None
        whole = layout in ("1:", SPAN, ENCLOSED, ENCLOSED_SPAN, NULLS, APART, HEADERS, LACKING)
        k = k[:3].ljust(3) if layout == 3 else k if whole else k[:3]
        return k.ljust(5, " " if fill == " " else "\0")

    def text(k, layout):
        """A key's text in the records of a case: over two fields, or enclosed, a ',' after its
        first character (enclosed, its x's are '"')."""
        if layout == SPAN:
            return k[:1] + "," + k[1:]
        if layout in (ENCLOSED, ENCLOSED_PIECE, ENCLOSED_SPAN):
            return (k[:1] + "," + k[1:]).replace("x", '"')
        return k

    def line(k, p, layout, delimited):
        """A record: the key delimited in its layout, or its first 3 characters, and the
        payload."""
        if not delimited:
            return k[:3].ljust(3) + p
        if layout in (ENCLOSED, ENCLOSED_PIECE):
            return '"' + k.replace('"', '""') + '",' + p
        if layout == ENCLOSED_SPAN:
            return ",".join('"' + f.replace('"', '""') + '"' for f in k.split(",", 1)) + "," + p
        return k + "," + p
    for encoding, codec in WIDE_ENCODINGS:
        width = len(" ".encode(codec))
        for name, lseq, rseq, layout, delimited, compared, *fill in cases:
            fill = fill[0] if fill else " "
            sequences = {"left": lseq, "right": rseq}
            records = {side: [(text(k, layout), p) for k, p in rows]
                       for side, rows in drawn.items()}
            fields, inputs = [], {}
            coded = f"ENCODING {encoding}"
            for side in ("left", "right"):
                s = side[0]
                lines = [line(k, p, layout, side == delimited) for k, p in records[side]]
                if side == delimited and layout == APART:
                    # Every other record in a second input separated by ';'.
                    with open(os.path.join(work, side + "2.w"), "wb") as f:
                        f.write("".join(t.replace(",", ";") + "\n"
                                        for t in lines[1::2]).encode(codec))
                    lines = lines[::2]
                if side == delimited and layout in (HEADERS, LACKING):
                    # Every other record in a second input whose header names the key second
                    # (or names another field there).
                    named = f"{s}k" if layout == HEADERS else f"{s}z"
                    with open(os.path.join(work, side + "2.w"), "wb") as f:
                        f.write("".join([f"{s}p,{named}\n"] + [f"{p},{k}\n" for k, p in
                                        records[side][1::2]]).encode(codec))
                    lines = [f"{s}k,{s}p"] + lines[::2]
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(t + "\n" for t in lines).encode(codec))
                inputs[side] = f"/INFILE {side}.w STREAM LF {coded}\n"
                if side == delimited:
                    enclosed = (" ENCLOSEDBY '\"'"
                                if layout in (ENCLOSED, ENCLOSED_PIECE, ENCLOSED_SPAN) else "")
                    inputs[side] = (f"/INFILE {side}.w STREAM LF FIELDSEPARATOR ','{enclosed} "
                                    f"{coded}\n")
                    if layout in (HEADERS, LACKING):
                        inputs[side] = "".join(
                            f"/INFILE {side}{n}.w STREAM LF FIELDSEPARATOR ',' HEADER {s}{n or 1} "
                            f"{coded} LAYOUT {s}n{n or 1}\n" for n in ("", 2))
                        continue
                    if layout == NULLS:
                        inputs[side] += (f"/DELIMITEDRECORDLAYOUT {s}r "
                                         f"{{ {s}k CHARACTER NULLIFEMPTY, {s}p }}\n")
                        continue
                    if layout == APART:
                        inputs[side] += (f"/INFILE {side}2.w STREAM LF FIELDSEPARATOR ';' "
                                         f"{coded}\n")
                    payload = "3:" if layout in (SPAN, ENCLOSED_SPAN) else "2:"
                    named = "1:" if layout == APART else layout.strip('"')
                    fields.append(f"{s}k {named}{sequences[side]}, {s}p {payload}")
                else:
                    fields.append(f"{s}k 1 CHARACTER {3 * width}{sequences[side]}, "
                                  f"{s}p {3 * width + 1} CHARACTER {4 * width}")
            padkey = f"/PADKEY '{fill}'\n" if fill != " " else ""
            if layout in (HEADERS, LACKING):
                padkey += "".join(f"/HEADER {delimited[0]}{n} 1 RECORDS NAMESRECORD 1 LAYOUT "
                                  f"{delimited[0]}n{n}\n" for n in (1, 2))
            task = (padkey + "/COLLATINGSEQUENCE sa ASCII FOLDED\n/COLLATINGSEQUENCE sb EBCDIC\n"
                    f"{inputs['left']}/JOINKEYS lk\n{inputs['right']}/JOINKEYS rk\n"
                    f"/FIELDS {', '.join(fields)}\n"
                    f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            layouts = {side: layout if side == delimited else 3 for side in ("left", "right")}
            weighed = {side: [(value(k if layout != LACKING or side != delimited or i % 2 == 0
                                     else "", layouts[side], fill), p)
                              for i, (k, p) in enumerate(records[side])]
                       for side in ("left", "right")}
            expected = sorted(
                lp + rp for lk, lp in weighed["left"] for rk, rp in weighed["right"]
                if lk is not None and rk is not None and compared(lk) == compared(rk))
            for method in methods:
                case = f"wide fixed keys, {name}, {encoding} {method}"
                status, err = run(work, task, method)
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                got = read(os.path.join(work, "out.w")).decode(codec).splitlines()
                if sorted(got) != expected:
                    fail(case, f"{len(got)} pairs, {len(expected)} expected; not python3's")


def fixed_keys_of_delimited_wide_records_pair_by_their_table(work):
    """Keys at a fixed place of records of two or four bytes a character read as delimited ones
    (FIELDSEPARATOR ','), weighed by ASCII FOLDED: against a derived field of such records (held
    in the task's characters) both are weighed by the table ("abc" pairs with "ABC"; the key's
    converted text stopped as not built, and without the table named on it they paired by their
    bytes); a derived field that only names such a key, taking its partner's FOLDED, is weighed
    by it where it lies as a key at a fixed place is, a shorter one filled with the encoding's
    blanks ("ab" pairs with "AB "; it stopped as not built). The pairs are python3's, whichever
    method runs the join."""
    rng = random.Random(5377)

    def draw():
        return "".join(rng.choice("aAbBx ") for _ in range(rng.randrange(0, 5)))
    records = {side: [(k, "%s%03d" % (side[0].upper(), i))
                      for i, k in enumerate(["abc", "ABC", "ab", "AB ", ""] +
                                            [draw() for _ in range(count)])]
               for side, count in (("left", 300), ("right", 200))}
    upper = {c: c - 32 for c in range(ord("a"), ord("z") + 1)}
    # (case, the left key's form, the right's, the sequence each names): "placed" a key of 3
    # characters at a fixed place of delimited records, "named" ("short") a derived field that
    # names such a key (of 2 characters), "fixed" a key of 3 characters of records without
    # delimiters, "derived" a derived field of 9 characters of a delimited field.
    cases = (
        ("a key at a fixed place of delimited records naming FOLDED against a derived field",
         "placed", "derived", " sa", ""),
        ("a derived field naming FOLDED against a key at a fixed place of delimited records",
         "derived", "placed", " sa", ""),
        ("a derived field naming a key of delimited records, taking FOLDED", "named", "fixed", "",
         " sa"),
        ("a key naming FOLDED against a derived field naming a key of delimited records", "fixed",
         "named", " sa", ""),
        ("a derived field naming a shorter key of delimited records, taking FOLDED", "short",
         "fixed", "", " sa"),
    )
    methods = ({}, {"TLV_HIGH_SPEED_JOIN": "1"}, {"TLV_HIGH_SPEED_JOIN": "7"},
               {"TLV_SMALL_JOIN_SIDE": "1"}, {"TLV_SMALL_JOIN_SIDE": "2"})
    for encoding, codec in WIDE_ENCODINGS:
        width = len(" ".encode(codec))
        for name, left_form, right_form, left_sequence, right_sequence in cases:
            fields, derivations, forms = [], "", {}
            for side, form, sequence in (("left", left_form, left_sequence),
                                         ("right", right_form, right_sequence)):
                s = side[0]
                if form == "fixed":
                    lines = [k[:3].ljust(3) + p for k, p in records[side]]
                    forms[side] = "STREAM LF"
                    fields.append(f"{s}k 1 CHARACTER {3 * width}{sequence}, "
                                  f"{s}p {3 * width + 1} CHARACTER {4 * width}")
                elif form == "derived":
                    lines = [f"{k},{p}" for k, p in records[side]]
                    forms[side] = "STREAM LF FIELDSEPARATOR ','"
                    fields.append(f"{s}f 1:, {s}p 2:")
                    derivations += f"/DERIVEDFIELD {s}k {s}f CHARACTER 9{sequence}\n"
                else:
                    size = 2 if form == "short" else 3
                    lines = [k[:size].ljust(size) + "," + p for k, p in records[side]]
                    forms[side] = "STREAM LF FIELDSEPARATOR ','"
                    placed = f"{s}k" if form == "placed" else f"{s}f"
                    fields.append(f"{placed} 1 CHARACTER {size * width}{sequence}, {s}p 2:")
                    if form != "placed":
                        derivations += f"/DERIVEDFIELD {s}k {s}f\n"
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            task = ("/COLLATINGSEQUENCE sa ASCII FOLDED\n"
                    f"/INFILE left.w {forms['left']} ENCODING {encoding}\n/JOINKEYS lk\n"
                    f"/INFILE right.w {forms['right']} ENCODING {encoding}\n/JOINKEYS rk\n"
                    f"/FIELDS {', '.join(fields)}\n{derivations}"
                    f"/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            # A derived field holds its field's whole text, the others their first 3 characters
            # (2 the shorter key a derived field names), a shorter filled with blanks.
            def value(k, form):
                k = k if form == "derived" else k[:2] if form == "short" else k[:3]
                return k.rstrip(" ").translate(upper)
            expected = sorted(
                lp + rp for lk, lp in records["left"] for rk, rp in records["right"]
                if value(lk, left_form) == value(rk, right_form))
            for method in methods:
                case = f"fixed keys of delimited wide records, {name}, {encoding} {method}"
                status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                got = sorted(read(os.path.join(work, "out.w")).decode(codec).splitlines())
                if got != expected:
                    fail(case, f"{len(got)} pairs, {len(expected)} expected; not python3's")


def derived_keys_of_wide_records_pair_by_their_text(work):
    """A derived field of CHARACTER 9 over a delimited field of UTF-16, UTF-32 or EBCDIC records
    holds its text in the task's characters (UTF-8 under en_US.utf8, one byte a character under
    C), while its partner of the other side (a delimited key of a given length or to its field's
    end, a key at a fixed place) is in the records' encoding: the two held one text in bytes that
    never matched, and the join paired nothing (in EBCDIC records it ended with an internal
    error). They pair by their text, a shorter one filled with blanks ("ab" with "ab "), the
    derived field on either side, with ASCII FOLDED too (the text of wide records compares as it
    stands); under the locale's order, the task's or named by either key, both texts are weighed
    by it beside a delimited key of a given length too (the key's converted text was taken as long
    as its characters in bytes, cut in its side's sort, and lost pairs), and beside a delimited key
    to its field's end, whose converted text is weighed filled with blanks to the derived field's
    9 bytes on its side's sort as in the pairing, on either side (it stopped as not built), and so
    beside a span of two whole delimited fields ("1: - 2:"), also with the sides sorted through
    sortwork in a megabyte (the span compared by its bytes, and it stopped as not built). A key
    at a fixed place weighed by ASCII FOLDED (named by it, by the derived field or by the task)
    weighs the derived field's text by that table too, a byte of the task's characters at a time,
    as its own sort weighs it ("abc" pairs with "ABC"; the table was dropped and they paired by
    their bytes). A derived field of 2 characters over longer text is cut to them ("a a" pairs
    with "a"), as its side's sort cuts it (the pairing compared the whole text: it paired
    nothing longer, and the merge join lost pairs the hash join found). The locale's order
    ignoring '-', named by the key at a fixed place or by the derived field, weighs both texts
    ("-ab" pairs with "ab-", as python3's strxfrm says; it was dropped and they paired by their
    bytes). The pairs and both sides' unpaired records are python3's, whichever method runs the
    join."""
    rng = random.Random(5371)

    def key(letters):
        k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 4)))
        return k + rng.choice(("", "", " ", "  "))
    wide = "aAb\u00e9\u2c41"
    ebcdic = (("CP37USA", "cp037"),)
    # ASCII FOLDED's table (a-z as A-Z, the Latin-1 small letters as their capitals) over the
    # bytes of the task's characters (UTF-8 under en_US.utf8, Latin-1 under C).
    table = bytes(b - 32 if ord("a") <= b <= ord("z") or (224 <= b <= 254 and b != 247) else b
                  for b in range(256))
    folded = "/COLLATINGSEQUENCE sa ASCII FOLDED\n"
    by_locale = "/COLLATINGSEQUENCE sl LOCALE NULLCHAR '-'\n"

    def changed_by_locale(k):
        # Filled with blanks to its 3 characters, '-' left out, weighed by en_US.utf8.
        return locale.strxfrm(k.ljust(3).replace("-", ""))

    def weighed(where):
        codec = "utf-8" if where == "en_US.utf8" else "latin-1"
        return lambda k: k.encode(codec).translate(table)
    # (case, locale, letters, the partner key's layout (int: characters at a fixed place), the
    # derived field's side, sequence, pairs as python3's (else the run stops as not built, or
    # with the message given), the encodings[, how python3 weighs the text, the sequences the
    # partner key and the derived field name])
    cases = (
        ("given length", "en_US.utf8", wide, "1:1 - 1:3", "right", "", True, WIDE_ENCODINGS),
        ("to the field's end", "en_US.utf8", wide, "1:", "left", "", True, WIDE_ENCODINGS),
        ("at a fixed place", "en_US.utf8", wide, 3, "right", "", True, WIDE_ENCODINGS),
        ("one-byte task characters", "C", "aAb\u00e9", "1:1 - 1:3", "left", "", True,
         WIDE_ENCODINGS),
        ("ASCII FOLDED", "en_US.utf8", wide, "1:", "right",
         "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", True, WIDE_ENCODINGS),
        # The locale's order, the task's or named by either key, weighs both texts beside a
        # delimited key too ("\u2c41\u2c41\u2c41" of 3 characters is 9 bytes of UTF-8).
        ("the locale's order", "en_US.utf8", wide, "1:1 - 1:3", "right",
         "/COLLATINGSEQUENCE DEFAULT LOCALE\n", True, WIDE_ENCODINGS, locale.strxfrm, "", ""),
        # (Its converted text to the field's end is weighed filled to the derived field's 9
        # bytes, on its side's sort as in the pairing.)
        ("the locale's order beside a delimited key to its field's end", "en_US.utf8", wide, "1:",
         "left", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", True, WIDE_ENCODINGS, locale.strxfrm, "",
         ""),
        ("the locale's order beside a delimited key to its field's end on the left",
         "en_US.utf8", wide, "1:", "right", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", True,
         WIDE_ENCODINGS, locale.strxfrm, "", ""),
        # So is a span of two whole fields ("1: - 2:"), weighed filled to the derived field's
        # 9 bytes (the span took no sequence and compared by its bytes: it stopped as not built).
        ("the locale's order beside a span of delimited fields", "en_US.utf8", "aAb-", "1: - 2:",
         "right", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", True, WIDE_ENCODINGS, locale.strxfrm,
         "", ""),
        ("the locale's order beside a span of delimited fields on the right", "en_US.utf8",
         "aAb-", "1: - 2:", "left", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", True, WIDE_ENCODINGS,
         locale.strxfrm, "", ""),
        ("the locale's order beside a span of delimited fields through sortwork", "en_US.utf8",
         "aAb-", "1: - 2:", "right",
         "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n/COLLATINGSEQUENCE DEFAULT LOCALE\n", True,
         WIDE_ENCODINGS[:1], locale.strxfrm, "", ""),
        ("the locale of the derived field beside a delimited key", "en_US.utf8", wide,
         "1:1 - 1:3", "left", "/COLLATINGSEQUENCE sl LOCALE\n", True, WIDE_ENCODINGS,
         locale.strxfrm, "", " sl"),
        ("the locale ignoring '-' of a delimited key", "en_US.utf8", "ab-", "1:1 - 1:3", "right",
         by_locale, True, WIDE_ENCODINGS, changed_by_locale, " sl", "", 3),
        ("the locale ignoring '-' of the derived field beside a delimited key", "en_US.utf8",
         "ab-", "1:1 - 1:3", "left", by_locale, True, WIDE_ENCODINGS, changed_by_locale, "",
         " sl", 3),
        ("EBCDIC", "en_US.utf8", "aAb\u00e9", "1:1 - 1:3", "right", "", True, ebcdic),
        ("EBCDIC at a fixed place", "C", "aAb\u00e9", 3, "left", "", True, ebcdic),
        ("ASCII FOLDED of the key at a fixed place", "en_US.utf8", wide, 3, "right", folded, True,
         WIDE_ENCODINGS, weighed("en_US.utf8"), " sa", ""),
        ("ASCII FOLDED of the derived field beside a key at a fixed place", "en_US.utf8", wide, 3,
         "left", folded, True, WIDE_ENCODINGS, weighed("en_US.utf8"), "", " sa"),
        ("ASCII FOLDED of both in one-byte task characters", "C", "aAb\u00e9", 3, "right", folded,
         True, WIDE_ENCODINGS, weighed("C"), " sa", " sa"),
        ("the task's ASCII FOLDED beside a key at a fixed place", "C", "aAb\u00e9", 3, "left",
         "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", True, WIDE_ENCODINGS, weighed("C"), "", ""),
        # Sequences of their own that differ give the keys no one order.
        ("ASCII FOLDED against EBCDIC at a fixed place", "en_US.utf8", wide, 3, "left",
         folded + "/COLLATINGSEQUENCE sb EBCDIC\n", "conflicting collating sequence for join",
         WIDE_ENCODINGS, str, " sa", " sb"),
        ("ASCII FOLDED of a delimited key against EBCDIC", "C", "aAb\u00e9", "1:", "right",
         folded + "/COLLATINGSEQUENCE sb EBCDIC\n", "conflicting collating sequence for join",
         WIDE_ENCODINGS, str, " sa", " sb"),
        # A derived field of 2 characters over longer text ("a a") holds its first 2 ("a "),
        # which its side's sort orders by and the pairing compares.
        ("2 characters of longer text beside a key at a fixed place", "en_US.utf8", "aA b", 3,
         "right", "", True, WIDE_ENCODINGS, str, "", "", 2),
        ("2 characters of longer text beside a delimited key", "C", "aA b", "1:1 - 1:3", "left",
         "", True, WIDE_ENCODINGS, str, "", "", 2),
        ("2 characters of longer text beside a key at a fixed place naming ASCII FOLDED",
         "en_US.utf8", "aA b", 3, "left", folded, True, WIDE_ENCODINGS, weighed("en_US.utf8"),
         " sa", "", 2),
        # The locale's order ignoring '-' weighs both keys' texts of 3 characters ("-ab" pairs
        # with "ab-"), named by either.
        ("the locale ignoring '-' of the key at a fixed place", "en_US.utf8", "ab-", 3, "right",
         by_locale, True, WIDE_ENCODINGS, changed_by_locale, " sl", "", 3),
        ("the locale ignoring '-' of the key at a fixed place, the derived field first",
         "en_US.utf8", "ab-", 3, "left", by_locale, True, WIDE_ENCODINGS, changed_by_locale,
         " sl", "", 3),
        ("the locale ignoring '-' of the derived field beside a key at a fixed place",
         "en_US.utf8", "ab-", 3, "right", by_locale, True, WIDE_ENCODINGS, changed_by_locale, "",
         " sl", 3),
    )
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        derived_keys_of_wide_records_pair_by_their_text_in(work, key, cases)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def derived_keys_of_wide_records_pair_by_their_text_in(work, key, cases):
    """The cases of derived_keys_of_wide_records_pair_by_their_text, under its collation."""
    for name, where, letters, layout, derived, sequence, pairs, encodings, *weighing in cases:
        weigh, *named, size = (list(weighing) + [9])[:4] if weighing else (str, "", "", 9)
        # Over a span of two delimited fields both sides hold two fields of the letters: the
        # partner key and the field the derived one is made of span them.
        span = layout == "1: - 2:"
        # Under a small /MEMORY the sides are long enough for their sorts to go through sortwork.
        counts = (("left", 40000), ("right", 4000)) if "/MEMORY" in sequence else \
            (("left", 400), ("right", 300))
        def payload(side, i):
            # Five characters: the side's letter and four base-36 digits.
            digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            return side[0].upper() + "".join(digits[i // 36 ** n % 36] for n in (3, 2, 1, 0))
        records = {side: [(key(letters) + ("," + key(letters) if span else ""), payload(side, i))
                          for i in range(count)]
                   for side, count in counts}
        partner = "left" if derived == "right" else "right"
        # The key each side compares: the wide key's characters it reads, the derived field's
        # whole text; equal filled with blanks.
        def compared(side, k):
            if side == partner and layout == "1:1 - 1:3":
                k = k[:3]
            elif side == partner and isinstance(layout, int):
                k = k[:layout]
            elif side == derived:
                k = k[:size]
            return weigh(k.rstrip(" "))
        groups = {}
        for side, rows in records.items():
            for k, p in rows:
                groups.setdefault(compared(side, k), ([], []))[side == "right"].append(p)
        missing = {"left": " " * 5 if partner == "left" and isinstance(layout, int) else "",
                   "right": " " * 5 if partner == "right" and isinstance(layout, int) else ""}
        expected = []
        for lefts, rights in groups.values():
            expected += [l + r for l in lefts for r in rights] if lefts and rights else \
                [l + missing["right"] for l in lefts] + [missing["left"] + r for r in rights]
        expected.sort()
        for encoding, codec in encodings:
            width = len(" ".encode(codec))
            fields, forms = [], {}
            named_by = {partner: named[0], derived: named[1]}
            for side, rows in records.items():
                s = side[0]
                if side == partner and isinstance(layout, int):
                    lines = [k[:layout].ljust(layout) + p for k, p in rows]
                    fields.append(f"{s}k 1 CHARACTER {layout * width}{named_by[side]}, "
                                  f"{s}p {layout * width + 1} CHARACTER {5 * width}")
                    forms[side] = f"STREAM LF ENCODING {encoding}"
                else:
                    lines = [f"{k},{p}" for k, p in rows]
                    payload = "3:" if span else "2:"
                    fields.append(f"{s}k {layout}{named_by[side]}, {s}p {payload}"
                                  if side == partner else
                                  f"{s}f {layout if span else '1:'}, {s}p {payload}")
                    forms[side] = f"STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}"
                with open(os.path.join(work, side + ".w"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
            d = derived[0]
            task = (sequence + f"/INFILE left.w {forms['left']}\n/JOINKEYS lk\n"
                    f"/INFILE right.w {forms['right']}\n/JOINKEYS rk\n"
                    f"/FIELDS {', '.join(fields)}\n"
                    f"/DERIVEDFIELD {d}k {d}f CHARACTER {size}{named_by[derived]}\n"
                    f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                    "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
            for method in methods_for(False) + ({"TLV_HIGH_SPEED_JOIN": "1"},):
                case = f"derived key of wide records, {name}, {encoding} {method}"
                status, err = run(work, task, dict(method, LC_ALL=where))
                if pairs is not True:
                    stop = pairs or "not built"
                    if status == 0 or stop not in err:
                        fail(case, f"status {status}, not stopped with {stop!r}: {err}")
                    break
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                # A missing side's payload at a fixed place is filled with the target's blanks.
                got = sorted(read(os.path.join(work, "out.w")).decode(codec).splitlines())
                if got != expected:
                    fail(case, f"{len(got)} records, {len(expected)} expected; not python3's "
                               "pairs")


def derived_keys_of_ebcdic_fields_pair_with_delimited_keys_of_a_length(work):
    """A derived field of a length over a delimited field in code page 037 (CP37USA, the
    records otherwise in the task's characters) joined to a delimited key of a given length
    ("1:1 - 1:3") of the other side: the partner key is converted into the derived field's code
    page to be compared, its piece a byte a character, and the run ended with an internal error
    (144 in CharacterEncodingHelper). The keys pair by their text, cut to their lengths and equal
    filled with blanks, the derived field on either side, under en_US.utf8; the pairs and both
    sides' unpaired records are python3's, whichever method runs the join."""
    rng = random.Random(5373)
    # (derived field's side, its length, the partner's piece)
    cases = (("left", 3, "1:1 - 1:3"), ("right", 3, "1:1 - 1:3"), ("left", 2, "1:1 - 1:3"),
             ("right", 4, "1:1 - 1:2"))
    for derived, size, piece in cases:
        partner = "left" if derived == "right" else "right"
        length = int(piece.rsplit(":", 1)[1])
        sides = keyed_sides(rng, ["", "ab", "ab ", "abc", "abcd"], "aAb ", 6,
                            (("left", 300), ("right", 200)))
        write_ebcdic_side(work, sides, derived, b"|")
        groups = {}
        for side, records in sides.items():
            for k, p in records:
                cut = k[:size] if side == derived else k[:length]
                groups.setdefault(cut.rstrip(" "), ([], []))[side == "right"].append(p)
        expected = []
        for lefts, rights in groups.values():
            expected += [l + r for l in lefts for r in rights] if lefts and rights else \
                lefts + rights
        expected.sort()
        layouts, derivation = {}, ""
        for side in sides:
            s = side[0]
            if side == derived:
                layouts[side] = f"{s}f CHARACTER ENCODING CP37USA, {s}p"
                derivation = f"/DERIVEDFIELD {s}k {s}f CHARACTER {size}\n"
            else:
                layouts[side] = f"{s}f, {s}p"
        d, q = derived[0], partner[0]
        task = ("/INFILE left.dat STREAM LF FIELDSEPARATOR '|'\n"
                f"/DELIMITEDRECORDLAYOUT lr {{ {layouts['left']} }}\n/JOINKEYS lk\n"
                "/INFILE right.dat STREAM LF FIELDSEPARATOR '|'\n"
                f"/DELIMITEDRECORDLAYOUT rr {{ {layouts['right']} }}\n/JOINKEYS rk\n"
                f"/FIELDS {q}k {piece}\n{derivation}/JOIN UNPAIRED\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
        for method in methods_for(False) + ({"TLV_HIGH_SPEED_JOIN": "1"},):
            case = f"derived key of an EBCDIC field, {derived} of {size} against {piece} {method}"
            status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
            if status != 0:
                fail(case, f"status {status}: {err}")
                continue
            got = sorted(read(os.path.join(work, "out.txt")).decode("latin-1").splitlines())
            if got != expected:
                fail(case, f"{len(got)} records, {len(expected)} expected; not python3's pairs")


def computed_keys_of_a_length_of_wide_records_pair_with_wide_keys(work):
    """A derived field of CHARACTER 9 computed by a function over a delimited field of UTF-16 or
    UTF-32 records (FUNCTIONCALL Trim) holds its text in the task's characters (UTF-8 under
    en_US.utf8), as a derived field naming the field does, while its partner of the other side (a
    delimited key of a given length, "1:1 - 1:3", or running to its field's end) is in the
    records' encoding: the partner is read in the task's characters. It was the derived text that
    was read as the records' encoding, its bytes taken for other characters: "\u00e9" and
    "\u2c41b" paired with nothing. Under /COLLATINGSEQUENCE DEFAULT LOCALE both texts are weighed
    by the locale, a partner to its field's end (beside the function's field, or beside a derived
    field naming the field) filled with blanks to the derived field's 9 bytes on its side's sort
    as in the pairing, through the task's changes to the locale's order too, '-' ignored after the
    fill ("a-" pairs with "-a", not with "a"), and a partner to its field's end null when empty
    or blank (NULLIFEMPTY), whose nulls pair with no value, or of a side of two inputs delimited
    apart (',' and ';'), each input's field found by its own delimiters; they stopped before the
    run as not built. Beside a key of 3 characters at a fixed place the derived text pairs so too,
    as it stands, weighed by ASCII FOLDED's table a byte of the task's characters at a time, or by
    the locale (the latter two stopped as not built, the first lost pairs). The derived field on either side. The pairs and both
    sides' unpaired records are python3's, whichever method runs the join: the keys' texts without
    their trailing blanks equal under strxfrm, or through the changes the texts filled with
    blanks to one length, '-' left out, equal."""
    rng = random.Random(5393)

    def key(letters):
        k = "".join(rng.choice(letters) for _ in range(rng.randrange(0, 4)))
        return k + rng.choice(("", "", " ", "  "))
    fixture = ["\u00e9", "\u2c41b", "a", "a ", "A", "ab", "\u00e9\u00e9\u00e9", "", "a-", "-a",
               "a--"]
    locale_order = "/COLLATINGSEQUENCE DEFAULT LOCALE\n"
    ignoring = "/COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-'\n"
    folded = "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
    # ASCII FOLDED's table (a-z as A-Z, the Latin-1 small letters as their capitals) over the
    # bytes of the task's characters.
    table = bytes(b - 32 if ord("a") <= b <= ord("z") or (224 <= b <= 254 and b != 247) else b
                  for b in range(256))

    def changed(k):
        # Filled with blanks to one length of bytes beyond every value's, '-' left out.
        return locale.strxfrm((k + " " * (16 - len(k.encode()))).replace("-", ""))
    piece, to_end = "1:1 - 1:3", "1:"
    # A key to its field's end of a side of two inputs, one separated by ',', one by ';'.
    apart = "1: of inputs delimited apart"
    trimmed, named = "FUNCTIONCALL Trim({}f)", "{}f"
    # (sequence, the partner's layout, the derived field's side, what it derives)
    cases = (("", piece, "right", trimmed), ("", to_end, "left", trimmed),
             (locale_order, piece, "right", trimmed), (locale_order, piece, "left", trimmed),
             (locale_order, to_end, "right", trimmed), (locale_order, to_end, "left", trimmed),
             (ignoring, to_end, "right", trimmed), (ignoring, to_end, "left", named),
             (ignoring, to_end, "right", named), (locale_order, NULL_WHEN_BLANK, "right", named),
             (locale_order, NULL_WHEN_BLANK, "left", trimmed), (locale_order, apart, "right", named),
             (ignoring, apart, "left", trimmed), ("", 3, "right", trimmed),
             (folded, 3, "left", trimmed), (locale_order, 3, "right", trimmed))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for sequence, layout, derived, derivation in cases:
            letters = "aAb-\u00e9\u2c41" if sequence == ignoring else "aAb\u00e9\u2c41"
            records = {side: [(k, "%s%04d" % (side[0].upper(), i))
                              for i, k in enumerate(fixture + [key(letters) for _ in range(n)])]
                       for side, n in (("left", 400), ("right", 300))}
            partner = "left" if derived == "right" else "right"
            weigh = (changed if sequence == ignoring else
                     (lambda k: k.encode().translate(table)) if sequence == folded else
                     locale.strxfrm if sequence else str)
            fixed = isinstance(layout, int)

            def compared(side, k):
                if side == partner and layout == NULL_WHEN_BLANK and k.strip(" ") == "":
                    return object()  # null: pairs with no value
                if side == partner:
                    return weigh((k[:3] if layout == piece else k).rstrip(" "))
                return weigh(k.strip(" ") if derivation == trimmed else k.rstrip(" "))
            groups = {}
            for side, rows in records.items():
                for k, p in rows:
                    groups.setdefault(compared(side, k), ([], []))[side == "right"].append(p)
            expected = sorted(
                row for lefts, rights in groups.values()
                for row in ([l + r for l in lefts for r in rights] if lefts and rights
                            else lefts + rights))
            for encoding, codec in WIDE_ENCODINGS:
                for side, rows in records.items():
                    with open(os.path.join(work, side + ".w"), "wb") as f:
                        if fixed and side == partner:
                            f.write("".join(k[:layout].ljust(layout) + p + "\n"
                                            for k, p in rows).encode(codec))
                            continue
                        f.write("".join(f"{k},{p}\n" for k, p in rows[::2 if layout == apart and
                                                                        side == partner else 1]
                                        ).encode(codec))
                with open(os.path.join(work, "apart.w"), "wb") as f:
                    f.write("".join(f"{k};{p}\n" for k, p in records[partner][1::2]).encode(codec))
                d, s = derived[0], partner[0]
                fields = f"{s}k {layout}, {s}p 2:, {d}f 1:, {d}p 2:"
                inputs = {side: f"/INFILE {side}.w STREAM LF FIELDSEPARATOR ',' "
                                f"ENCODING {encoding}\n/JOINKEYS {side[0]}k\n"
                          for side in records}
                if fixed:
                    width = len(" ".encode(codec))
                    fields = (f"{s}k 1 CHARACTER {layout * width}, {s}p {layout * width + 1} "
                              f"CHARACTER {5 * width}, {d}f 1:, {d}p 2:")
                    inputs[partner] = inputs[partner].replace(" FIELDSEPARATOR ','", "")
                if layout == apart:
                    fields = f"{s}k 1:, {s}p 2:, {d}f 1:, {d}p 2:"
                    inputs[partner] = inputs[partner].replace(
                        "\n", f"\n/INFILE apart.w STREAM LF FIELDSEPARATOR ';' ENCODING "
                              f"{encoding}\n", 1)
                if layout == NULL_WHEN_BLANK:
                    fields = f"{d}f 1:, {d}p 2:"
                    inputs[partner] = inputs[partner].replace(
                        "\n", f"\n/DELIMITEDRECORDLAYOUT {s}r {{ {s}k CHARACTER NULLIFEMPTY, "
                              f"{s}p }}\n", 1)
                task = (sequence + inputs["left"] + inputs["right"] + f"/FIELDS {fields}\n"
                        f"/DERIVEDFIELD {d}k {derivation.format(d)} CHARACTER 9\n"
                        f"/JOIN UNPAIRED\n/OUTFILE out.w OVERWRITE STREAM LF ENCODING {encoding}\n"
                        "/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n")
                for method in methods_for(False) + ({"TLV_HIGH_SPEED_JOIN": "1"},):
                    case = (f"computed key of a length of wide records beside {layout} "
                            f"{sequence.strip()!r} {derivation} on the {derived} {encoding} "
                            f"{method}")
                    status, err = run(work, task, dict(method, LC_ALL="en_US.utf8"))
                    if status != 0:
                        fail(case, f"status {status}: {err}")
                        continue
                    # (A missing side's payload at a fixed place is filled with blanks.)
                    got = sorted(line.strip(" ") for line in
                                 read(os.path.join(work, "out.w")).decode(codec).splitlines())
                    if got != expected:
                        fail(case, f"{len(got)} records, {len(expected)} expected; not python3's "
                                   "pairs")
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def encoded_sides_joined(work, lefts, rights, codec, fill):
    """Writes the (key, payload) records of either side as l.e and r.e in codec; answers the
    texts of a full outer join of them (UNPAIRED) by the 2-character keys, a missing side's
    key and payload filled with fill (4 payload bytes a left record, 2 a right)."""
    for name, records in (("l.e", lefts), ("r.e", rights)):
        with open(os.path.join(work, name), "wb") as f:
            f.write("".join(k + p + "\n" for k, p in records).encode(codec))
    expected = []
    for k, p in lefts:
        paired = [r for r in rights if r[0] == k]
        expected += [k + p + rk + rp for rk, rp in paired] or [k + p + fill * 4]
    return expected + [fill * 6 + rk + rp for rk, rp in rights
                       if all(k != rk for k, _ in lefts)]


def derived_text_of_ebcdic_records_is_written_in_their_code_page(work):
    """A derived field over a key at a fixed place of EBCDIC records (code pages 037 and 500,
    none on the fields), with and without a declared CHARACTER type, written by a join with
    UNPAIRED into a target of the records' code page: the typed one holds the task's characters
    (UTF-8 under C.UTF-8, one byte a character under C) and is converted into the code page as
    the untyped copy is written (it was written as its ASCII bytes: 'k' as X'6B', a ',' in the
    code page), and the missing side's fields are filled with the code page's blank X'40' (they
    took the fill byte X'20'), or with /PADBYTE's character converted into it. Every record is
    python3's, decoded with the code page's codec, whichever method runs the join."""
    lefts = [("k!", "L1\u00e9x"), ("[a", "L2ab"), ("b]", "L3cd"), ("zz", "L4ef")]
    rights = [("k!", "R1"), ("[a", "R2"), ("q|", "R3"), ("k!", "R4")]
    for (encoding, codec), typed, where, pad in (
            (("CP37USA", "cp037"), " 2 CHARACTER", "C.UTF-8", None),
            (("CP500GLOBAL", "cp500"), " 2 CHARACTER", "C.UTF-8", None),
            (("CP37USA", "cp037"), " 2 CHARACTER", "C", None),
            (("CP500GLOBAL", "cp500"), "", "C.UTF-8", None),
            (("CP37USA", "cp037"), " 2 CHARACTER", "C.UTF-8", "*")):
        expected = encoded_sides_joined(work, lefts, rights, codec, pad or " ")
        task = ((f"/PADBYTE '{pad}'\n" if pad else "") +
                f"/INFILE l.e STREAM LF ENCODING {encoding}\n/JOINKEYS lx\n"
                f"/INFILE r.e STREAM LF ENCODING {encoding}\n/JOINKEYS rk\n"
                "/FIELDS lk 1 CHARACTER 2, lp 3 CHARACTER 4, rk 1 CHARACTER 2, "
                f"rp 3 CHARACTER 2\n/DERIVEDFIELD lx lk{typed}\n/JOIN UNPAIRED\n"
                f"/OUTFILE out.e OVERWRITE STREAM LF ENCODING {encoding}\n"
                "/REFORMAT LEFTSIDE:lx, LEFTSIDE:lp, RIGHTSIDE:rk, RIGHTSIDE:rp\n")
        for method in methods_for(False):
            case = (f"derived text of {encoding} records{typed or ' untyped'} under {where}"
                    f"{' with /PADBYTE' if pad else ''} {method}")
            status, err = run(work, task, dict(method, LC_ALL=where))
            if status != 0:
                fail(case, f"status {status}: {err}")
                continue
            got = sorted(read(os.path.join(work, "out.e")).decode(codec).splitlines())
            if got != sorted(expected):
                fail(case, f"{got} != {sorted(expected)}")


def outputs_converted_into_the_targets_encoding(work):
    """Both sides' fields written into a target of another encoding, or of the sources' EBCDIC
    code page, by either road of the join's output: listed items, and the items laid out over
    the joined record when the list holds RECORDNUMBER. Each road converts the sides' text as a
    plain reformat converts it (letters that lie elsewhere in each code page, a Latin-1 letter
    into ASCII; the listed road wrote the records' EBCDIC bytes into an ASCII target), fills a
    missing side with the join's fill byte in the target's encoding (the laid-out road wrote
    X'20' into code-page targets) or /PADBYTE's character converted, and reads a side's derived
    fields, untyped and typed, in that side's records where both sides name the field they copy
    (the laid-out road stopped with IQNAM). Every record is python3's, through its codecs,
    whichever method runs the join."""
    lefts = [("k!", "L1\u00e9x"), ("[a", "L2ab"), ("b]", "L3|d"), ("zz", "L4ef")]
    rights = [("k!", "R1"), ("[a", "R2"), ("q|", "R3"), ("k!", "R4")]
    cases = [  # (sources' encoding and codec, target's encoding and codec, /PADBYTE)
        (("CP37USA", "cp037"), ("ASCII", "latin-1"), None),
        (("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"), None),
        (("ASCII", "latin-1"), ("CP37USA", "cp037"), None),
        (("CP37USA", "cp037"), ("CP37USA", "cp037"), None),
        (("CP500GLOBAL", "cp500"), ("CP500GLOBAL", "cp500"), "*"),
        (("CP37USA", "cp037"), ("ASCII", "latin-1"), "*"),
    ]
    # The sides' fields, and derived copies of the key both sides name.
    lists = (("fields", "LEFTSIDE:k, LEFTSIDE:p, RIGHTSIDE:k, RIGHTSIDE:q"),
             ("derived fields", "LEFTSIDE:d, LEFTSIDE:p, RIGHTSIDE:e, RIGHTSIDE:q"))
    for (source, source_codec), (target, codec), pad in cases:
        expected = encoded_sides_joined(work, lefts, rights, source_codec, pad or " ")
        roads = [(f"{road} {what}", numbered + items) for what, items in lists
                 for road, numbered in (("listed", ""), ("laid out", "RECORDNUMBER, "))]
        for road, reformat in roads:
            task = ((f"/PADBYTE '{pad}'\n" if pad else "") +
                    f"/INFILE l.e STREAM LF ENCODING {source}\n/JOINKEYS k\n"
                    f"/INFILE r.e STREAM LF ENCODING {source}\n/JOINKEYS k\n"
                    "/FIELDS k 1 CHARACTER 2, p 3 CHARACTER 4, q 3 CHARACTER 2\n"
                    "/DERIVEDFIELD d k\n/DERIVEDFIELD e k 2 CHARACTER\n/JOIN UNPAIRED\n"
                    f"/OUTFILE out.e OVERWRITE STREAM LF ENCODING {target}\n"
                    f"/REFORMAT {reformat}\n")
            for method in methods_for(False):
                case = (f"{source} sides into a {target} target{' with /PADBYTE' if pad else ''}"
                        f", {road} {method}")
                status, err = run(work, task, dict(method, LC_ALL="C.UTF-8"))
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                got = read(os.path.join(work, "out.e")).decode(codec).splitlines()
                if reformat.startswith("RECORDNUMBER"):
                    numbers = [line[:10] for line in got]
                    if numbers != ["%010d" % n for n in range(1, len(got) + 1)]:
                        fail(case, f"record numbers {numbers}")
                    got = [line[10:] for line in got]
                if sorted(got) != sorted(expected):
                    fail(case, f"{sorted(got)} != {sorted(expected)}")


for case in (merge_join_equals_gnu_join, sides_handed_over_through_ports,
             hash_join_declines_keys_found_differently, long_joined_record_is_cut,
             unpaired_left_fills_the_right_fields,
             hash_join_keeps_the_left_order, hash_join_holds_repeated_keys_across_chunks,
             sides_of_varying_records_read_in_batches,
             every_method_gives_the_same_pairs, wide_delimited_sides_pair_as_their_text,
             wide_enclosed_pieces_pair_with_fixed_keys,
             wide_fixed_items_filled_with_their_blanks, wide_number_keys_pair_by_value,
             one_keys_records_pair_in_order, binary_keys_pair_by_value,
             integer_keys_of_other_forms_pair_by_value, memory_limits_hold,
             hash_join_advises_a_memory_that_holds_the_small_side,
             statistics_count_each_side, hash_join_counts_what_the_held_side_read,
             numbers_as_text_pair_by_value,
             keys_read_by_value_pair_by_value, keys_of_different_types_pair_by_value,
             floating_point_keys_pair_by_value,
             selections_before_any_target_are_refused, closed_pipe_ends_the_join_with_status_2,
             keys_the_join_cannot_compare_are_refused_before_the_run,
             sides_named_outside_a_join_are_refused,
             keys_compared_by_a_collating_sequence_pair_by_it,
             keys_of_different_encodings_pair_by_their_text,
             ebcdic_keys_take_their_partners_sequence, two_converted_keys_pair_by_both,
             delimited_ebcdic_keys_weighed_by_their_partners_table,
             delimited_ebcdic_keys_of_short_records_pair_at_their_own_length,
             keys_to_the_record_end_pair_by_their_table,
             keys_to_the_record_end_of_one_byte_records_pair_by_the_locale,
             keys_to_the_record_end_pair_filled_with_keys_of_a_length,
             code_page_keys_of_different_lengths_pair_filled_with_its_blank,
             keys_to_the_record_end_of_code_page_and_wide_records_pair_by_the_locale,
             wide_keys_to_the_record_end_pair_with_delimited_and_derived_keys,
             converted_fields_pair_with_wide_keys_by_their_table,
             keys_to_the_record_end_pair_by_the_locale_with_delimited_keys,
             derived_fields_naming_wide_fixed_fields_pair_by_the_locale,
             shortened_derived_keys_pair_by_the_locale_with_delimited_pieces,
             delimited_keys_of_ebcdic_records_pair_through_the_locales_changes,
             delimited_keys_weighed_as_a_whole_pair_by_them,
             delimited_keys_without_a_length_pair_filled_with_keys_at_a_fixed_place,
             delimited_keys_filled_under_levels_pair_with_fixed_keys,
             fixed_keys_of_different_lengths_pair_filled_under_transforms,
             delimited_keys_at_given_offsets_pair_filled_with_longer_keys,
             keys_pair_filled_with_the_pad_key_character,
             wide_delimited_keys_under_the_locale_pair_as_their_sides_sort,
             wide_keys_through_changes_to_the_locale_pair_by_them,
             wide_fixed_keys_of_different_lengths_weigh_filled_through_changes,
             wide_delimited_keys_of_inputs_delimited_apart_pair_filled,
             wide_keys_by_a_sequence_pair_by_their_bytes,
             wide_fixed_keys_weighed_by_one_sides_table,
             derived_keys_of_wide_records_pair_by_their_text,
             derived_keys_of_ebcdic_fields_pair_with_delimited_keys_of_a_length,
             computed_keys_of_a_length_of_wide_records_pair_with_wide_keys,
             fixed_keys_of_delimited_wide_records_pair_by_their_table,
             derived_text_of_ebcdic_records_is_written_in_their_code_page,
             outputs_converted_into_the_targets_encoding,
             filled_delimited_keys_of_enclosed_nullable_and_apart_inputs,
             derived_keys_weighed_as_a_whole_pair_at_their_length,
             derived_keys_shorter_than_their_partner_pair_filled_under_transforms,
             delimited_keys_without_a_length_pair_by_their_collation,
             delimited_keys_with_and_without_a_length_pair_as_sort_k,
             keys_over_several_fields_pair_by_their_collation,
             enclosed_delimited_keys_pair_by_their_values,
             enclosed_pieces_and_spans_pair_as_their_sides_sort,
             keys_longer_than_the_key_area_pair_by_their_collation,
             spans_of_sides_delimited_apart_pair_by_their_texts,
             wide_spans_of_enclosed_fields_pair_by_their_texts,
             wide_spans_ending_within_a_field_pair_by_the_locale,
             blank_parted_sides_pair_with_sides_of_their_own_delimiters,
             wide_spans_of_inputs_read_apart_pair_by_the_partners_table,
             wide_keys_of_many_enclosed_inputs_pair_by_the_partners_table,
             blank_delimited_keys_pair_as_nulls,
             long_folded_keys_pair_as_python,
             missing_sides_indicated_field_is_null,
             target_selections_decided_by_a_side, target_selections_over_joined_records,
             left_key_selections_with_and_without_side_filters,
             derived_keys_pair_as_their_fields,
             derived_keys_of_converted_text_pair_with_trimmed_keys,
             derived_keys_held_in_the_tasks_characters_take_the_partners_sequence,
             derived_keys_held_in_the_tasks_characters_pair_with_delimited_keys,
             computed_keys_without_a_length_pair_by_their_values,
             computed_keys_without_a_length_pair_filled_in_wide_records,
             computed_keys_of_wide_records_pair_by_the_locale,
             unicode_keys_without_a_length_pair_by_their_code_points,
             computed_keys_of_texts_of_different_encodings_pair_by_their_text,
             computed_keys_of_utf8_fields_pair_with_the_records_text,
             computed_keys_of_an_encoding_of_their_own_pair_with_fixed_keys,
             unicode_fixed_keys_of_their_own_encoding_pair_by_their_code_points,
             concatenated_keys_of_little_endian_records_pair_with_their_partners,
             computed_keys_of_wide_records_pair_with_derived_keys_of_a_length,
             concatenated_keys_of_a_length_pair_with_wide_keys,
             spans_from_inside_a_field_pair_with_derived_keys_of_a_length_by_the_locale,
             computed_keys_longer_than_their_records_pair_whole,
             collated_computed_keys_without_a_length_pair_by_their_weights,
             computed_keys_without_a_length_pair_filled_with_delimited_and_fixed_keys,
             computed_keys_without_a_length_pair_weighed_with_delimited_and_fixed_keys,
             computed_keys_without_a_length_pair_with_text_to_the_records_end,
             nullable_computed_keys_pair_only_as_nulls,
             nullable_derived_keys_of_a_length_pair_only_as_nulls,
             computed_keys_without_a_length_pair_through_changes_to_the_locale,
             computed_keys_without_a_length_pair_with_delimited_keys_collated_alike,
             leg_pipe_refused_is_a_warning,
             record_numbers_count_each_targets_records,
             record_numbers_count_within_each_partition,
             record_numbers_within_partitions_by_bytes,
             partitions_by_conditions_read_the_sides_fields,
             partitions_by_conditions_read_the_sides_sources,
             source_tests_of_sides_of_many_inputs,
             xml_partitions_by_conditions_read_the_sides,
             partitions_a_join_cannot_place_or_number_are_refused,
             keys_an_inputs_header_lacks_pair_as_empty,
             keys_a_sides_sources_type_apart_are_ambiguous,
             last_lines_without_their_terminator_are_warnings_of_their_side):
    if sys.argv[2:] and not any(part in case.__name__ for part in sys.argv[2:]):
        continue
    with tempfile.TemporaryDirectory() as work:
        case(work)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("join tasks: all cases passed")
