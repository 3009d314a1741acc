#!/usr/bin/env python3
"""Runs multi-level aggregate tasks through the command program on generated files of fields
a, b, c (CHARACTER 2) and amt (EN 6) and checks every grouping set against a GROUP BY reference
computed here: a ROLLUP's records and their order, a CUBE's records as a multiset with ample
memory, over sortwork and in several passes appended to the output, and the refusals of a plan
that would read a named pipe more than once.
Usage: aggregation_run_test.py <talvane program> [check ...]
"""
import collections
import csv
import datetime
import functools
import io
import itertools
import locale
import operator
import os
import random
import re
import subprocess
import struct
import sys
import tempfile
from decimal import ROUND_HALF_UP, Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from decimal_fields import packed  # noqa: E402
from named_pipes import while_feeding  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
FIELDS = ("/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, c 5 CHARACTER 2, d 7 CHARACTER 2, "
          "amt 9 EN 6\n")
LABEL = "**"
failures = []
# The phase-1 control hands small inputs to the paths' hash tables only when asked to.
MODES = {"sorted": {}, "hashed": {"VARNHOLT_ULTRA": "1234", "VARNHOLT_MIN_PP_FSIZE": "1"}}
MODE = {}
# Both modes check the same generated data against the same references: each is made once.
MADE = {}


# The roads of the checks that choose their own: VARNHOLT_ULTRA=0 keeps the serial phase 1 and
# sorts the paths, a serial run has no worker, and on the default road the run decides. There,
# in these checks, the parallel control reads the fixed-length files (not the small file of bit
# fields) and every named pipe (planned as a large input); the delimited files, all below 5 MiB,
# are read by the serial phase 1 on it too.
ROADS = {"default": {}, "serial": {"VARNHOLT_ULTRA": "0"},
         "serial run": {"VARNHOLT_MAXIMUM_PROCESSES": "0"}}

def once(key, make):
    """make()'s value, made the first time key is asked for."""
    if key not in MADE:
        MADE[key] = make()
    return MADE[key]


def same(got, want):
    """True when the multisets got and want hold each element as often. Counter's own comparison
    walks both in python; these count only what they hold (no count of zero), so the dict
    comparison tells the same."""
    return dict.__eq__(got, want)


def fail(case, why):
    case = f"{case} ({next(k for k, v in MODES.items() if v == MODE)})"
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, task, env=None):
    # Performance warnings (2745) are shown.
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT,
                          env=dict(os.environ, VARNHOLT_PERFORMANCE_MESSAGES="2",
                                   **(MODE if env is None else env)))
    text = done.stdout.decode("latin-1")
    ids = [m for m in re.findall(r"Talvane : \((\w+)\)", text)
           if m not in ("PROCSTART", "VALOP", "COMPL", "ABORT")]
    return done.returncode, ids, text


def run_fed(work, task, fifo=None, data=b"", env=None):
    """run(work, task, env) while data is written into the named pipe fifo (none: no pipe); a
    pipe the run never opened is drained here."""
    if fifo is None:
        return run(work, task, env)
    return while_feeding(fifo, data, lambda: run(work, task, env))


def generate(path, count, values, seed):
    """count records of four dimension values drawn from values per dimension and an amount."""
    def make():
        rng = random.Random(seed)
        rows, lines = [], []
        for _ in range(count):
            dims = tuple("%02d" % rng.randrange(values) for _ in range(4))
            amt = rng.randrange(10)
            rows.append((dims, amt))
            lines.append("".join(dims) + "%06d" % amt + "xyz\n")
        return rows, "".join(lines)
    rows, text = once(("generate", count, values, seed), make)
    with open(path, "w") as f:
        f.write(text)
    return rows


def reference(rows, dims, sets):
    """GROUP BY GROUPING SETS over the named dimensions (indexes into the four): a multiset of
    (a, b, c, d, total) with the dropped dimensions labelled and the others as written."""
    return once(("reference", id(rows), tuple(sorted(dims)), tuple(tuple(sorted(s)) for s in sets)),
                lambda: grouping_sets(rows, dims, sets))


def grouping_sets(rows, dims, sets):
    # Each set folds the totals of the distinct dimension values, not every row again.
    finest = collections.defaultdict(int)
    for values, amt in rows:
        finest[values] += amt
    result = collections.Counter()
    for kept in sets:
        totals = collections.defaultdict(int)
        for values, amt in finest.items():
            totals[tuple(values[i] if i in kept else None for i in range(4))] += amt
        for key, total in totals.items():
            out = tuple(LABEL if i in dims and i not in kept else
                        ("" if key[i] is None else key[i]) for i in range(4))
            result[out + (total,)] += 1
    return result


def cube(dims):
    return [set(c) for r in range(len(dims) + 1) for c in itertools.combinations(dims, r)]


def records(path, dims):
    """The output as (a, b, c, d, total) with the dimensions outside dims left empty."""
    with open(path, "rb") as f:
        return records_of(f.read(), dims)


def records_of(data, dims):
    """records() of an output's bytes."""
    got = []
    for line in io.StringIO(data.decode("latin-1")):
        fields = [line[2 * i:2 * i + 2] for i in range(4)]
        got.append(tuple(fields[i] if i in dims else "" for i in range(4)) + (int(line[8:14]),))
    return got


def in_key_order(got, dims):
    """Each grouping set's records (those with the same labelled dimensions) ascending by the
    dimensions they keep, in the order of some path's keys."""
    by_set = collections.defaultdict(list)
    for r in got:
        by_set[tuple(r[i] == LABEL for i in dims)].append(r)
    for labelled, rs in by_set.items():
        kept = [d for d, out in zip(dims, labelled) if not out]
        if not any([tuple(r[i] for i in order) for r in rs] ==
                   sorted(tuple(r[i] for i in order) for r in rs)
                   for order in itertools.permutations(kept)):
            return False
    return True


def task(dims_text, kind, memory="", inputs="in.dat"):
    labels = " ".join(f"{n} '{LABEL}'" for n in dims_text.split(", "))
    return (f"/INFILE {inputs} FIXED 18\n" + FIELDS + memory +
            f"/DIMENSIONSET S {kind} ({dims_text}) ALLVALUELABELS {labels}\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")


def dimensions_inside_the_total(work):
    """SUBCUBE groups led by dimensions that lie inside the summed field and followed by one at
    the record's first byte, in fixed records: the records equal, as a multiset, a python3 GROUP
    BY of the dimensions, in the run's own memory and over sortwork, on every road. The later
    dimension stays one of its own (a group by the earlier ones alone writes a few records)."""
    rng = random.Random(83)
    pieces = ["11", "22", "33"]
    # b of 3000 values: the groups outgrow a memory of 1 MiB (sortwork).
    lines = ["%04d00000%02d%s%s%d\n" % (rng.randrange(3000), rng.randrange(100),
                                       rng.choice(pieces), rng.choice(pieces), rng.randrange(10))
             for _ in range(200000)]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(lines))
    places = {"b": (0, 4), "c": (11, 2), "d": (13, 2)}
    for dims in (["c", "b"], ["d", "c", "b"]):
        groups = collections.defaultdict(int)
        heads = {}
        for line in lines:
            key = tuple(line[places[d][0]:places[d][0] + places[d][1]] for d in dims)
            groups[key] += int(line[4:16])
            heads[key] = line[:4]
        want = collections.Counter(("%s%012d\n" % (heads[k], v)).encode()
                                   for k, v in groups.items())
        for memory in ("", "/MEMORY 1 MEGABYTES\n"):
            for road, env in ROADS.items():
                case = f"subcube ({', '.join(dims)}) inside the total, " \
                       f"{memory.strip() or 'own memory'}, {road}"
                text = (f"{memory}/INFILE in.dat FIXED 17\n/FIELDS b 1 CHARACTER 4, amt 5 ZD 12, "
                        "c 12 CHARACTER 2, d 14 CHARACTER 2\n"
                        f"/DIMENSIONSET G1 SUBCUBE ({', '.join(dims)})\n/GROUPBY G1\n"
                        "/SUMMARIZE TOTAL amt\n/WORKSPACE .\n/OUTFILE out.dat OVERWRITE\n")
                status, _, output = run(work, text, env)
                if status != 0:
                    fail(case, output[-300:])
                    continue
                with open(os.path.join(work, "out.dat"), "rb") as f:
                    got = collections.Counter(f.read().splitlines(keepends=True))
                if not same(got, want):
                    fail(case, f"{sum(got.values())} records, python3 gives {len(want)}")
                if memory and re.search(r"Workspace used \(bytes\): +0\n", output):
                    fail(case, "no sortwork used")


def rollup_order(work):
    with open(os.path.join(work, "small.dat"), "w") as f:
        f.write("A1B1C1D1000010xyz\nA1B2C1D1000020xyz\nA2B1C1D1000005xyz\n")
    status, ids, text = run(work, task("a, b", "ROLLUP", inputs="small.dat"))
    if status != 0:
        return fail("rollup order", text)
    got = [(r[0], r[1], r[4]) for r in records(os.path.join(work, "out.dat"), {0, 1})]
    expected = [("A1", "B1", 10), ("A1", "B2", 20), ("A2", "B1", 5), ("A1", "**", 30),
                ("A2", "**", 5), ("**", "**", 35)]
    if got != expected:
        fail("rollup order", f"{got} != {expected}")
    # A total folded from several records stands right-aligned in the amount's six places; a
    # group of one record ((A2,**) too) is written as that record holds it.
    with open(os.path.join(work, "out.dat")) as f:
        amounts = [line[8:14] for line in f]
    if amounts != ["000010", "000020", "000005", "    30", "000005", "    35"]:
        fail("rollup amounts", amounts)
    if "Records aggregated:" not in text:
        fail("rollup statistics", text)


def cube_cases(work):
    rows = generate(os.path.join(work, "in.dat"), 100000, 12, 5)
    dims = {0, 1, 2}
    expected = reference(rows, dims, cube(dims))
    cases = [
        # The paths' hash tables hold every group: no work space.
        ("cube of 3, ample memory", "", []),
        # Over sortwork: each run's groups outgrow a memory of 50 MiB (one path a pass: three
        # passes, where the most memory would need fewer).
        ("cube of 3, one path a pass", "/MEMORY 50 MEGABYTES\n/WORKSPACE .\n", ["CBAGGMEM"]),
    ]
    for what, memory, messages in cases:
        status, ids, text = run(work, task("a, b, c", "CUBE", memory))
        if status not in (0, 1) or ids != messages:
            fail(what, f"status {status}, {ids} != {messages}\n{text}")
            continue
        got = records(os.path.join(work, "out.dat"), dims)
        if not same(collections.Counter(got), expected):
            fail(what, f"{len(got)} records, differs from the GROUP BY CUBE reference")
        if not in_key_order(got, [0, 1, 2]):
            fail(what, "a grouping set is not in key order")
        if not memory and not re.search(r"Workspace used \(bytes\): +0\n", text):
            fail(what, "work space used")


def many_groups_over_sortwork(work):
    """Groups that outgrow a path's hash table (released to the path's sub-sort, or sorted over
    sortwork where the path is sorted): work space used, every grouping set in key order."""
    rows = generate(os.path.join(work, "in.dat"), 150000, 100, 9)
    dims = {0, 1, 2}
    status, ids, text = run(work, task("a, b, c", "ROLLUP", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"))
    if status not in (0, 1):
        return fail("rollup over sortwork", text)
    if "Workspace used (bytes):                0" in text:
        fail("rollup over sortwork", "no sortwork used")

    def judge(data):
        got = records_of(data, dims)
        problems = []
        if not same(collections.Counter(got),
                    reference(rows, dims, [{0, 1, 2}, {0, 1}, {0}, set()])):
            problems.append("differs from the GROUP BY ROLLUP reference")
        if not in_key_order(got, [0, 1, 2]):
            problems.append("a grouping set is not in key order")
        return problems
    # Both modes mostly write the same bytes: they are judged once.
    for why in judged(once("many groups verdicts", dict), output_of(work, "out.dat"), judge):
        fail("rollup over sortwork", why)


def a_million_groups_under_a_small_memory(work):
    """A CUBE of 3 over a million records of a million different (a, b, c) groups under /MEMORY
    64 MEGABYTES: the paths' tables cannot hold their groups and release them to the paths'
    sub-sorts (work space used); the eight grouping sets equal, as a multiset, the GROUP BY CUBE
    reference, and each is in key order."""
    def make():
        rng = random.Random(31)
        groups = [(a, b, c) for a in range(100) for b in range(100) for c in range(100)]
        rng.shuffle(groups)
        rows, lines = [], []
        for a, b, c in groups:
            values = ("%02d" % a, "%02d" % b, "%02d" % c, "%02d" % rng.randrange(12))
            amt = rng.randrange(2)  # the grand total stays within the amount's six digits
            rows.append((values, amt))
            lines.append("".join(values) + "%06d" % amt + "xyz\n")
        return rows, "".join(lines)
    rows, data = once("a million groups", make)
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(data)
    dims = {0, 1, 2}
    status, ids, text = run(work, task("a, b, c", "CUBE", "/MEMORY 64 MEGABYTES\n/WORKSPACE .\n"))
    if status not in (0, 1) or set(ids) - {"CBAGGMEM"}:
        return fail("a million groups", f"status {status}, {ids}\n{text[-2000:]}")
    if re.search(r"Workspace used \(bytes\): +0\n", text):
        fail("a million groups", "no work space used")
    got = records(os.path.join(work, "out.dat"), dims)
    if len({tuple(r[i] == LABEL for i in range(3)) for r in got}) != 8:
        fail("a million groups", "not eight grouping sets")
    def grouped():
        # Each (a, b, c) is one group of one record: every coarser set folds a finer one.
        totals = {frozenset(dims): {values[:3]: amt for values, amt in rows}}
        for kept in sorted(cube(dims)[:-1], key=len, reverse=True):
            finer = totals[frozenset(kept | {min(dims - kept)})]
            folded = totals[frozenset(kept)] = collections.defaultdict(int)
            for key, total in finer.items():
                folded[tuple(v if i in kept else LABEL for i, v in enumerate(key))] += total
        return collections.Counter(key + ("", total) for sets in totals.values()
                                   for key, total in sets.items())
    if not same(collections.Counter(got), once("a million groups cube", grouped)):
        fail("a million groups", f"{len(got)} records, differs from the GROUP BY CUBE reference")
    if not in_key_order(got, [0, 1, 2]):
        fail("a million groups", "a grouping set is not in key order")


def small_stream_file(work):
    """A small file of lines with few groups, and groups whose totals overflow the amount: each
    equal to the reference; an overflowed group is written as several records (435)."""
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join("%02d%02d%6d\n" % (i % 3, 0, 5) for i in range(3000)))
    text = ("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, amt 5 EN 6\n"
            "/DIMENSIONSET S SUBCUBE (a)\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
            "/OUTFILE out.dat OVERWRITE\n")
    status, ids, out = run(work, text)
    if status != 0:
        return fail("small stream file", out)
    with open(os.path.join(work, "out.dat")) as f:
        got = f.read()
    if got != "0000  5000\n0100  5000\n0200  5000\n":
        fail("small stream file", got)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join("%02d%02d%6d\n" % (0, 0, 600000) for i in range(3)))
    status, ids, out = run(work, text)
    with open(os.path.join(work, "out.dat")) as f:
        got = [int(line[4:10]) for line in f]
    if status != 1 or ids != ["SOVFL", "SOVFL"] or sorted(got) != [600000, 600000, 600000]:
        fail("overflowing totals", f"status {status}, {ids}, {got}")


def hashed_as_sorted(work):
    """A CUBE whose groups fit the paths' hash tables writes the bytes the sorted paths write."""
    if MODE:
        return  # compares both modes itself
    generate(os.path.join(work, "in.dat"), 150000, 60, 13)
    outputs = []
    for mode in MODES.values():
        done = subprocess.run([TALVANE], cwd=work, input=task("a, b, c", "CUBE").encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env=dict(os.environ, **mode))
        if done.returncode != 0:
            return fail("hashed as sorted", done.stdout.decode("latin-1"))
        with open(os.path.join(work, "out.dat"), "rb") as f:
            outputs.append(f.read())
    if outputs[0] != outputs[1]:
        fail("hashed as sorted", "the hashed paths wrote other bytes than the sorted ones")


def six_passes(work):
    """A CUBE of 4 whose memory holds one path a pass: six passes appended to the output, 2745;
    the same plan over a named pipe is refused before anything is read."""
    rows = generate(os.path.join(work, "in.dat"), 20000, 5, 11)
    dims = {0, 1, 2, 3}
    memory = "/MEMORY 50 MEGABYTES\n"
    status, ids, text = run(work, task("a, b, c, d", "CUBE", memory))
    if status not in (0, 1) or ids != ["CBAGGMEM"]:
        fail("six passes", f"status {status}, {ids}\n{text}")
    else:
        got = records(os.path.join(work, "out.dat"), dims)
        if not same(collections.Counter(got), reference(rows, dims, cube(dims))):
            fail("six passes", "differs from the GROUP BY CUBE reference")
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    status, ids, text = run(work, task("a, b, c, d", "CUBE", memory, inputs="pipe.dat"))
    if status != 2 or not (ids[:1] == ["NOMEMAGG"] or ids[:1] == ["AGSETBIG"]):
        fail("six passes over a pipe", f"status {status}, {ids}\n{text}")


def paths_over_a_pipe(work):
    """A CUBE of 3 whose three paths fit one pass, read once from a named pipe, and a grand
    total (a group without dimensions) from a pipe: each equal to the GROUP BY reference."""
    rows = generate(os.path.join(work, "in.dat"), 30000, 8, 21)
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    grand = (f"/INFILE pipe.dat FIXED 18\n" + FIELDS + "/DIMENSIONSET S SUBCUBE ()\n"
             "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    for what, text, dims, sets in (
            ("cube of 3 over a pipe", task("a, b, c", "CUBE", inputs="pipe.dat"), {0, 1, 2},
             cube({0, 1, 2})),
            ("grand total over a pipe", grand, set(), [set()])):
        with open(os.path.join(work, "in.dat"), "rb") as data:
            status, ids, out = run_fed(work, text, fifo, data.read())
        if status != 0:
            fail(what, f"status {status}, {ids}\n{out}")
            continue
        got = records(os.path.join(work, "out.dat"), dims)
        if not same(collections.Counter(got), reference(rows, dims, sets)):
            fail(what, f"{len(got)} records, differs from the GROUP BY reference")


def short_lines_over_a_pipe(work):
    """Lines of which some end before the second dimension or within it: a CUBE of 2 read once
    from a named pipe (its two paths folded from the one read, a short dimension compared as
    the sort compares it, padded with blanks) writes the records that the paths sorted one by
    one from a file write."""
    rng = random.Random(29)
    lines = []
    for _ in range(20000):
        b = "%02d" % rng.randrange(5)
        lines.append("%6d%02d%s\n" % (rng.randrange(100), rng.randrange(6),
                                      rng.choice([b, b, b[:1], b[:1] + " ", ""])))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    outputs = []
    for source in ("in.txt", "pipe.txt"):
        text = (f"/INFILE {source} STREAM LF\n"
                "/FIELDS amt 1 EN 6, a 7 CHARACTER 2, b 9 CHARACTER 2\n"
                f"/DIMENSIONSET S CUBE (a, b) ALLVALUELABELS a '{LABEL}' b '{LABEL}'\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        status, ids, out = run_fed(work, text, fifo if source == "pipe.txt" else None,
                                   "".join(lines).encode())
        if status != 0:
            return fail(f"short lines from {source}", f"status {status}, {ids}\n{out}")
        with open(os.path.join(work, "out.txt")) as f:
            outputs.append(collections.Counter(f))
    # 6 values of a; 7 of b: five of two digits, "0" with "0 ", and none with blanks.
    counts = [sum(o.values()) for o in outputs]
    if not same(outputs[1], outputs[0]) or counts[0] != 6 * 7 + 6 + 7 + 1:
        fail("short lines", f"{counts[0]} records from the file, {counts[1]} from the pipe; "
                            f"{sorted(outputs[1] - outputs[0])[:3]} too many, "
                            f"{sorted(outputs[0] - outputs[1])[:3]} missing")


def dimensions_of_every_kind(work):
    """A CUBE over an edited number written as " 1", "1 " and "01", a packed decimal signed C
    or F, a date and a text collated without case, read once from a named pipe (its six paths
    folded from the one read) and the same task run path by path from a file: every grouping set
    holds one record per value, as a python3 GROUP BY of the values (a group's record keeps the
    bytes of one of its records, so the two runs are compared by value)."""
    def make():
        rng = random.Random(37)
        rows, recs = [], []
        for _ in range(30000):
            e, p = rng.randrange(-12, 13), rng.randrange(31)
            day, amt = rng.randrange(1, 8), rng.randrange(10)
            c = rng.choice(["AA", "aa", "Aa", "BB", "bb", "CC"])
            text = rng.choice(["%3d", "%-3d", "%03d"]) % e
            pd = packed(p, 2)
            if rng.randrange(2):
                pd = pd[:-1] + bytes([pd[-1] | 0x0F])
            rows.append(((e, p, day, c.upper()), amt))
            recs.append(text.encode() + pd + c.encode() + b"2024-03-%02d" % day + b"%6d" % amt)
        return rows, b"".join(recs)
    rows, data = once("every kind", make)
    with open(os.path.join(work, "kinds.dat"), "wb") as f:
        f.write(data)
    fifo = os.path.join(work, "kinds.pipe")
    os.mkfifo(fifo)
    expected = collections.Counter()
    for kept in cube(range(4)):
        totals = collections.defaultdict(int)
        for values, amt in rows:
            totals[tuple(v if i in kept else None for i, v in enumerate(values))] += amt
        for key, total in totals.items():
            expected[key + (total,)] += 1
    for source in ("kinds.dat", "kinds.pipe"):
        # Memory for the six paths in one pass: a pipe is read once.
        text = (f"/MEMORY 200 MEGABYTES\n/COLLATINGSEQUENCE f ASCII FOLDED\n"
                f"/INFILE {source} FIXED 23\n"
                "/FIELDS e 1 EN 3, p 4 PD 2, c 6 CHARACTER 2 f, dt 8 DATETIME (YEAR-MM0-DD0) 10, "
                "amt 18 EN 6\n/DIMENSIONSET S CUBE (e, p, dt, c) ALLVALUELABELS e 99 p 99 "
                f"c '{LABEL}'\n/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        status, ids, out = run_fed(work, text, fifo if source == "kinds.pipe" else None, data)
        if status != 0:
            return fail(f"dimensions of every kind from {source}", f"status {status}, {ids}\n{out}")
        with open(os.path.join(work, "out.dat"), "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        # A dropped dimension holds its label: 99, or a date of blanks.
        got = collections.Counter()
        for r in lines:
            e = int(r[0:3])
            p = int(r[3:5].hex()[:-1])
            day = None if r[7:17] == b" " * 10 else int(r[15:17])
            c = r[5:7].decode().upper()
            got[(None if e == 99 else e, None if p == 99 else p, day,
                 None if c == LABEL else c, int(r[17:23]))] += 1
        if not same(got, expected):
            fail(f"dimensions of every kind from {source}",
                 f"{sorted(got - expected, key=str)[:3]} unexpected, "
                 f"{sorted(expected - got, key=str)[:3]} missing")


def numeric_labels(work):
    """A ROLLUP over a number dimension labelled with a number, a signed one as well: the
    dropped dimension holds the label in the field's own format."""
    rows = generate(os.path.join(work, "in.dat"), 5000, 6, 23)
    for label, value in (("9", 9), ("7", 7), ("-9", -9)):
        text = ("/INFILE in.dat FIXED 18\n/FIELDS n 1 EN 2\n" + FIELDS +
                f"/DIMENSIONSET S ROLLUP (n, b) ALLVALUELABELS n {label} b '{LABEL}'\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        status, ids, out = run(work, text)
        if status != 0:
            fail(f"label {label}", out)
            continue
        expected = collections.Counter()
        for r, n in reference(rows, {0, 1}, [{0, 1}, {0}, set()]).items():
            expected[(value if r[0] == LABEL else r[0],) + r[1:]] += n
        # The dimension's values are below 6: a label reads as its number, whatever the sign.
        got = [(int(r[0]) if abs(int(r[0])) >= 6 else r[0],) + r[1:]
               for r in records(os.path.join(work, "out.dat"), {0, 1})]
        if not same(collections.Counter(got), expected):
            fail(f"label {label}", f"{sorted(collections.Counter(got) - expected)[:4]} unexpected")


def encoded_field_labels(work):
    """ROLLUPs over character fields of a layout that names their encoding (UTF-8): a dropped
    dimension holds its label converted from the task's characters into UTF-8, in a UTF-8 and in
    an ISO 8859-1 locale (the task text in Latin-1, so the label's bytes differ from the
    field's); delimited, the label's whole text; at a fixed place, as many whole characters as
    the field's bytes hold and blanks behind them ("ÄÖÜ*" in six bytes is "ÄÖÜ"; "ééé" in five,
    "éé" and a blank; in an EBCDIC code page, CP37USA, one byte a character), against a GROUP BY
    ROLLUP computed here."""
    if MODE:
        return  # one road is enough: the labels are made before the run
    rng = random.Random(91)
    words = ["köln", "par", "bär", "zz", "ñu"]
    rows = [(rng.choice(words), rng.choice(words[:3]), rng.randrange(10)) for _ in range(3000)]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write("".join(f"{a},{b},{amt}\n" for a, b, amt in rows).encode("utf-8"))
    for name, codec in (("in.dat", "utf-8"), ("ebcdic.dat", "cp037")):
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"".join(a.encode("utf-8").ljust(6) + b.encode(codec).ljust(5, " ".encode(
                codec)) + b"%06d" % amt for a, b, amt in rows))
    delimited = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                 "/DELIMITEDRECORDLAYOUT d { a CHARACTER ENCODING UTF-8, "
                 "b CHARACTER ENCODING UTF-8, amt EN }\n")
    fixed = ("/INFILE in.dat FIXED 17\n/RECORDLAYOUT r { a CHARACTER 6 ENCODING UTF-8, "
             "b CHARACTER 5 ENCODING UTF-8, amt EN 6 }\n")
    ebcdic = fixed.replace("in.dat", "ebcdic.dat").replace("5 ENCODING UTF-8", "5 ENCODING CP37USA")
    # (case, inputs, locale, labels of a and b, as the records show them)
    cases = [("delimited", delimited, "en_US.utf8", ("ÄLLE", "*é*"), ("ÄLLE", "*é*")),
             ("delimited in latin-1", delimited, "de_DE.iso88591", ("ÄLLE", "*é*"),
              ("ÄLLE", "*é*")),
             ("fixed", fixed, "en_US.utf8", ("ÄÖÜÄ", "zé"), ("ÄÖÜ", "zé")),
             ("fixed in latin-1", fixed, "de_DE.iso88591", ("ÄÖÜ*", "ééé"), ("ÄÖÜ", "éé")),
             ("fixed EBCDIC", ebcdic, "de_DE.iso88591", ("ÄÖÜ*", "éééééé"), ("ÄÖÜ", "ééééé"))]
    for what, inputs, env, given, shown in cases:
        codec = "utf-8" if env.endswith("utf8") else "latin-1"
        text = (inputs + f"/DIMENSIONSET S ROLLUP (a, b) ALLVALUELABELS a '{given[0]}' "
                f"b '{given[1]}'\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        try:
            locale.setlocale(locale.LC_CTYPE, env)
            locale.setlocale(locale.LC_CTYPE, "")
        except locale.Error:
            print(f"skipped: no locale {env}")
            continue
        done = subprocess.run([TALVANE], cwd=work, input=text.encode(codec),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env=dict(os.environ, LC_ALL=env))
        if done.returncode != 0:
            fail(f"encoded labels, {what}", done.stdout.decode("latin-1")[-2000:])
            continue
        want = collections.Counter()
        for kept in (2, 1, 0):
            totals = collections.defaultdict(int)
            for a, b, amt in rows:
                totals[(a if kept > 0 else shown[0], b if kept > 1 else shown[1])] += amt
            for (a, b), total in totals.items():
                want[(a, b, total)] += 1
        with open(os.path.join(work, "out.txt"), "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        def text(b, codec="utf-8"):
            return b.decode(codec, "replace").rstrip(" ")
        if inputs == delimited:
            got = collections.Counter((text(a), text(b), int(amt))
                                      for a, b, amt in (line.split(b",") for line in lines))
        else:
            codec = "cp037" if inputs == ebcdic else "utf-8"
            got = collections.Counter((text(r[:6]), text(r[6:11], codec), int(r[11:]))
                                      for r in lines)
        if not same(got, want):
            fail(f"encoded labels, {what}", f"{sorted(got - want, key=str)[:3]} unexpected, "
                 f"{sorted(want - got, key=str)[:3]} missing")


def averages_across_levels(work):
    """An AVERAGE beside a TOTAL in a ROLLUP and a CUBE: every grouping set averages the input
    values of its group (rounded half away from zero), not the finer sets' averages; in memory,
    over sortwork and with one path a pass."""
    def make():
        rng = random.Random(31)
        rows, lines = [], []
        for _ in range(60000):
            dims = tuple("%02d" % rng.randrange(v) for v in (7, 40, 30))
            amt, val = rng.randrange(10), rng.randrange(1000)
            rows.append((dims, amt, val))
            lines.append("".join(dims) + "%6d%6d\n" % (amt, val))
        return rows, "".join(lines)
    rows, data = once("averages", make)
    with open(os.path.join(work, "avg.dat"), "w") as f:
        f.write(data)

    def expected(sets):
        result = collections.Counter()
        for kept in sets:
            groups = collections.defaultdict(lambda: [0, []])
            for dims, amt, val in rows:
                g = groups[tuple(dims[i] if i in kept else LABEL for i in range(3))]
                g[0] += amt
                g[1].append(val)
            for key, (total, values) in groups.items():
                result[key + (total, rounded_average(values))] += 1
        return result

    fields = "/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, c 5 CHARACTER 2, amt 7 EN 6, val 13 EN 6\n"
    cases = [
        ("rollup of averages", "ROLLUP", "", [{0, 1, 2}, {0, 1}, {0}, set()], []),
        ("rollup of averages over sortwork", "ROLLUP", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
         [{0, 1, 2}, {0, 1}, {0}, set()], None),
        ("cube of averages", "CUBE", "", cube({0, 1, 2}), []),
        ("cube of averages, one path a pass", "CUBE", "/MEMORY 50 MEGABYTES\n/WORKSPACE .\n",
         cube({0, 1, 2}), ["CBAGGMEM"]),
    ]
    for what, kind, memory, sets, messages in cases:
        text = ("/INFILE avg.dat FIXED 19\n" + fields + memory +
                f"/DIMENSIONSET S {kind} (a, b, c) ALLVALUELABELS a '{LABEL}' b '{LABEL}' "
                f"c '{LABEL}'\n/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n"
                "/OUTFILE out.dat OVERWRITE\n")
        status, ids, out = run(work, text)
        if status not in (0, 1) or (messages is not None and ids != messages):
            fail(what, f"status {status}, {ids}\n{out}")
            continue
        with open(os.path.join(work, "out.dat")) as f:
            got = collections.Counter((line[0:2], line[2:4], line[4:6], int(line[6:12]),
                                       int(line[12:18])) for line in f)
        want = once(("averages", what), lambda: expected(sets))
        if not same(got, want):
            fail(what, f"{sorted(got - want)[:4]} too many, {sorted(want - got)[:4]} missing")


# Cities under regions under countries under one root; ZZ is no leaf.
GEO = ("/HIERARCHY GEO PARENT 'WW' OFFSPRING 'K1', OFFSPRING 'K2' "
       "PARENT 'K1' OFFSPRING 'R1', OFFSPRING 'R2' PARENT 'K2' OFFSPRING 'R3' "
       "PARENT 'R1' OFFSPRING 'C1', OFFSPRING 'C2' PARENT 'R2' OFFSPRING 'C3' "
       "PARENT 'R3' OFFSPRING 'C4', OFFSPRING 'C5', OFFSPRING 'C6'\n")
REGION = {"C1": "R1", "C2": "R1", "C3": "R2", "C4": "R3", "C5": "R3", "C6": "R3"}
COUNTRY = {"R1": "K1", "R2": "K1", "R3": "K2"}
# Products under kinds under one root.
PRODUCT = ("/HIERARCHY PROD PARENT 'PP' OFFSPRING 'T1', OFFSPRING 'T2' "
           "PARENT 'T1' OFFSPRING 'P1', OFFSPRING 'P2' PARENT 'T2' OFFSPRING 'P3'\n")


def geo_levels(city, pruning):
    """The values a city stands for under GEO with the pruning: its own first."""
    if city not in REGION:
        return [city]  # an orphan, through the orphan element
    region = REGION[city]
    chain = [city, region, COUNTRY[region], "WW"]
    omitted = {"OMIT ROOT": {3}, "OMIT ROOT OMIT LEVEL 2": {3, 2}}[pruning]
    return [v for i, v in enumerate(chain) if i not in omitted]


def rounded_average(values):
    return int((Decimal(sum(values)) / len(values)).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def expanded_reference(rows, expansions, sets, fold=sum):
    """GROUP BY GROUPING SETS where a kept dimension i counts each record under every value of
    expansions[i](value) and a dropped one is labelled (dimensions without expansions keep
    their value); fold makes a group's amount of its values."""
    result = collections.Counter()
    for kept in sets:
        groups = collections.defaultdict(list)
        for values, amt in rows:
            choices = [expansions[i](values[i]) if i in expansions and i in kept else
                       [values[i] if i in kept else LABEL] for i in range(2)]
            for key in itertools.product(*choices):
                groups[key].append(amt)
        for key, amounts in groups.items():
            result[key + (fold(amounts),)] += 1
    return result


def level_totals(rows, sets, levels):
    """GROUP BY GROUPING SETS over rows ((value, other), amount): a kept first dimension counts a
    row under every value levels(value) gives, a kept second under its own value, a dropped one
    as None; a multiset of (first, second, total)."""
    expected = collections.Counter()
    for kept in sets:
        totals = collections.defaultdict(int)
        for (v, q), amt in rows:
            for level in levels(v) if 0 in kept else [None]:
                totals[(level, q if 1 in kept else None)] += amt
        for key, total in totals.items():
            expected[key + (total,)] += 1
    return expected


def check_groups(what, got, expected, text):
    """Fails the case where its groups differ from the reference, or where a case that must
    spill used no work space."""
    if not same(got, expected):
        fail(what, f"{sorted(got - expected, key=str)[:3]} unexpected, "
                   f"{sorted(expected - got, key=str)[:3]} missing")
    if "spilled" in what and "Workspace used (bytes):                0" in text:
        fail(what, "no work space used")


def hierarchy_task(dims_text, kind, extra="", function="TOTAL"):
    return ("/INFILE in.dat FIXED 18\n" + FIELDS + GEO + PRODUCT +
            f"/DIMENSIONSET S {kind} ({dims_text}) ALLVALUELABELS a '{LABEL}' b '{LABEL}' {extra}\n"
            f"/GROUPBY S /SUMMARIZE {function} amt\n/OUTFILE out.dat OVERWRITE\n")


def hierarchy_runs(work):
    """Records expanded across their dimensions' hierarchies: a ROLLUP over a pruned geography
    and a CUBE of two hierarchies, each against a GROUP BY over the expanded values; one orphan
    value aggregated through the orphan element with 2489; one record expanding into three, two
    with a level omitted, six across two dimensions."""
    rng = random.Random(17)
    cities = sorted(REGION) + ["ZZ"]
    rows = []
    with open(os.path.join(work, "in.dat"), "w") as f:
        for _ in range(20000):
            a, b = rng.choice(cities), rng.choice(["P1", "P2", "P3"])
            amt = rng.randrange(100)
            rows.append(((a, b), amt))
            f.write(f"{a}{b}c1d1{amt:6d}xyz\n")
    product = {"P1": "T1", "P2": "T1", "P3": "T2"}
    cases = [
        ("rollup over a geography", "a HIERARCHY GEO OMIT ROOT, b", "ROLLUP",
         {0: lambda v: geo_levels(v, "OMIT ROOT")}, [{0, 1}, {0}, set()], "TOTAL"),
        ("cube of two hierarchies", "a HIERARCHY GEO OMIT ROOT OMIT LEVEL 2, b HIERARCHY PROD",
         "CUBE", {0: lambda v: geo_levels(v, "OMIT ROOT OMIT LEVEL 2"),
                  1: lambda v: [v, product[v], "PP"]}, cube({0, 1}), "TOTAL"),
        ("averages over a geography", "a HIERARCHY GEO OMIT ROOT, b", "ROLLUP",
         {0: lambda v: geo_levels(v, "OMIT ROOT")}, [{0, 1}, {0}, set()], "AVERAGE"),
    ]
    for what, dims_text, kind, expansions, sets, function in cases:
        status, ids, text = run(work, hierarchy_task(dims_text, kind,
                                                     "ORPHANVALUES GEO INCLUDE WARN", function))
        if status not in (0, 1) or "HRORPHAN" not in ids or \
                not set(ids) <= {"HRORPHAN", "MSGRL", "MSGSP"} or 'field "a"' not in text.lower() or \
                '"GEO"' not in text:
            fail(what, f"status {status}, {set(ids)}\n{text[-2000:]}")
            continue
        got = [r[0:2] + (r[4],) for r in records(os.path.join(work, "out.dat"), {0, 1})]
        expected = expanded_reference(rows, expansions, sets,
                                      sum if function == "TOTAL" else rounded_average)
        if not same(collections.Counter(got), expected):
            fail(what, f"{sorted(collections.Counter(got) - expected)[:5]} too many, "
                       f"{sorted(expected - collections.Counter(got))[:5]} missing")
    # One record (written four times): the grouping set that keeps the city holds its three
    # values, its own, its region's and its country's (two with level 2, the countries, omitted);
    # two dimensions of 2 and 3 kept levels give six records.
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("C4P3c1d1    10xyz\n" * 4)
    for dims_text, values in (("a HIERARCHY GEO OMIT ROOT", ["C4P3", "R3P3", "K2P3"]),
                              ("a HIERARCHY GEO OMIT ROOT OMIT LEVEL 2", ["C4P3", "R3P3"]),
                              ("a HIERARCHY GEO OMIT ROOT OMIT LEVEL 2, b HIERARCHY PROD",
                               [a + b for a in ("C4", "R3") for b in ("P3", "T2", "PP")])):
        status, ids, text = run(work, hierarchy_task(dims_text, "SUBCUBE"))
        with open(os.path.join(work, "out.dat")) as f:
            got = f.read().splitlines()
        if status != 0 or sorted(got) != sorted(v + "c1d1    40xyz" for v in values):
            fail(f"one record under {dims_text}", f"status {status}, {got}\n{text}")
    # Numeric leaves whose ranges overlap stop the run; an orphan without orphan values kept.
    numeric = ("/INFILE in.dat FIXED 18\n/FIELDS n 9 EN 6\n" + FIELDS +
               "/HIERARCHY N PARENT 99 OFFSPRING LOW 1 HIGH 6, OFFSPRING LOW 5 HIGH 11\n"
               "/DIMENSIONSET S SUBCUBE (n HIERARCHY N) /GROUPBY S /SUMMARIZE TOTAL amt\n"
               "/OUTFILE out.dat OVERWRITE\n")
    status, ids, text = run(work, numeric)
    if status != 2 or ids[:1] != ["HRVALDUP"]:
        fail("overlapping numeric leaves", f"status {status}, {ids}\n{text}")



def wide_fixed_hierarchies(work):
    """Hierarchy dimensions of text at a fixed place compared by its bytes in records of two or
    four bytes a character (UTF-16 and UTF-32 of either byte order): a record's city matches its
    leaf as the characters it spells and is expanded to its region and country, each element
    written as characters of the records' encoding, the labels '**' too, the orphans one group
    each through the orphan element; in a table that holds them all and in one that spills,
    against a GROUP BY over the expanded values and python3's codecs. (Such cities matched no
    leaf: the elements were compared as one-byte text.)"""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5491)
    cities = sorted(REGION) + ["ZZ"]
    rows = [((rng.choice(cities), "%04d" % rng.randrange(10000)), rng.randrange(10))
            for _ in range(60000)]
    expected = expanded_reference(rows, {0: lambda v: geo_levels(v, "OMIT ROOT")},
                                  [{0, 1}, {0}, set()])
    text = "".join(f"{a}{b}{amt:6d}" for (a, b), amt in rows)
    for encoding, codec, width in (("UTF-16LE", "utf-16-le", 2), ("UTF-16BE", "utf-16-be", 2),
                                   ("UTF-32LE", "utf-32-le", 4), ("UTF-32BE", "utf-32-be", 4)):
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write(text.encode(codec))
        size = 12 * width
        for held, memory in (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
            what = f"wide fixed hierarchies: {encoding}, {held}"
            status, ids, out = run(work, f"/INFILE in.dat FIXED {size} ENCODING {encoding}\n"
                                   f"/FIELDS a 1 CHARACTER {2 * width}, "
                                   f"b {2 * width + 1} CHARACTER {4 * width}, "
                                   f"amt {6 * width + 1} EN {6 * width}\n" + GEO + memory +
                                   "/DIMENSIONSET S ROLLUP (a HIERARCHY GEO OMIT ROOT, b) "
                                   f"ALLVALUELABELS a '{LABEL}' b '{LABEL}' "
                                   "ORPHANVALUES GEO INCLUDE NOWARN\n"
                                   "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                   f"/OUTFILE out.dat OVERWRITE FIXED {size} ENCODING {encoding}\n")
            if status != 0 or ids:
                fail(what, f"status {status}, {ids}\n{out[-2000:]}")
                continue
            with open(os.path.join(work, "out.dat"), "rb") as f:
                data = f.read()
            lines = [data[at:at + size].decode(codec, "replace")
                     for at in range(0, len(data), size)]
            got = collections.Counter((line[0:2], line[2:6].rstrip(), int(line[6:12]))
                                      for line in lines)
            check_groups(what, got, expected, out)


def null_prefixed_line(a, b, c, amt):
    """A record of a, b, c (each null when written "~" and the bytes it holds, its indicator byte
    0; otherwise behind an indicator byte 1 or 255) and amt."""
    def field(v):
        return "\0" + v[1:] if v.startswith("~") else ("\x01" if amt % 2 else "\xff") + v
    return f"{field(a)}{field(b)}{field(c)}{amt:6d}"


def null_prefixed_records(text):
    """The records of null_prefixed_line: a null field as "~" and its bytes."""
    def field(at, n):
        return ("~" if text[at] == "\0" else "") + text[at + 1:at + 1 + n]
    return [(field(at, 2), field(at + 3, 2), field(at + 6, 4), int(text[at + 11:at + 17]))
            for at in range(0, len(text), 17)]


def labels_over_null_byte_dimensions(work):
    """A ROLLUP over dimensions null by the byte in front of them (NULLBYTEPREFIX, 0 null, 1 or
    255 present): two of characters and one of four bits, beside one of many values, in a table
    that holds its groups and in one that spills, on each road: a dropped dimension's label is a
    value whose indicator says present (1), whatever the group's first record held (a null among
    them), and one without a label of its own (the default label) is written as a null
    (indicator 0); null values make a group of their own, whatever bytes they hold (a value's
    among them), in every grouping set. Against a GROUP BY in python."""
    rng = random.Random(5483)
    rows = []
    for _ in range(30000):
        a = rng.choice(["A1", "A2", "A3", None])
        b = rng.choice(["B1", "B2", None])
        v = rng.choice([None] + list(range(15)))  # 15 only as the label
        rows.append((a, b, v, "%04d" % rng.randrange(3000), rng.randrange(10)))

    def indicator(value):
        return b"\0" if value is None else rng.choice([b"\x01", b"\xff"])
    data = b"".join(indicator(a) + (a or rng.choice(["A1", "ZZ", "  "])).encode() +
                    indicator(b) + (b or rng.choice(["B2", "  "])).encode() +
                    indicator(v) + bytes([((v if v is not None else rng.randrange(15)) << 4) |
                                          rng.randrange(16)]) +
                    c.encode() + b"%06d" % amt for a, b, v, c, amt in rows)
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)
    # The labels: a's and v's values, b's the default label (a null), c's a value.
    labels = {0: "**", 2: 15, 3: "****"}
    want = collections.Counter()
    for kept in range(4, -1, -1):
        totals = collections.defaultdict(int)
        for row in rows:
            totals[tuple(row[i] if i < kept else labels.get(i) for i in range(4))] += row[4]
        want.update(k + (t,) for k, t in totals.items())
    task = ("/INFILE in.dat FIXED 18\n/RECORDLAYOUT r { ia 1, a 2 NULLBYTEPREFIX, ib 1, "
            "b 2 NULLBYTEPREFIX, iv 1, v BITS 4 NULLBYTEPREFIX, FILLER 4 BITS, c 4, amt EN 6 }\n"
            "{memory}/DIMENSIONSET S ROLLUP (a, b, v, c) ALLVALUELABELS a '**' v B\"1111\" "
            "c '****'\n/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE FIXED 18\n")
    for (held, memory), (road, env) in itertools.product(
            (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")), ROADS.items()):
        case = f"labels over null-byte dimensions, {held}, on the {road} road"
        status, ids, out = run(work, task.replace("{memory}", memory), dict(MODE, **env))
        if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            written = f.read()
        got = collections.Counter()
        wrong = []
        for at in range(0, len(written), 18):
            r = written[at:at + 18]
            a = None if r[0] == 0 else r[1:3].decode("latin-1")
            b = None if r[3] == 0 else r[4:6].decode("latin-1")
            v = None if r[6] == 0 else r[7] >> 4
            c = r[8:12].decode()
            # A label's indicator is 1 (no value is a label's).
            if (a == "**" and r[0] != 1) or (v == 15 and r[6] != 1):
                wrong.append(r)
            got[(a, b, v, c, int(r[12:18]))] += 1
        if wrong:
            fail(case, f"labels with the indicator of a record: {wrong[:3]}")
        check_groups(case, got, want, out)


def null_hierarchy_dimensions(work):
    """Dimensions that may be null in a ROLLUP with labels '**', in a table that holds its groups
    and in one that spills: null when empty (blanks and tabs alike; by NULLIFEMPTY, or by
    TASKSETTING under /NULLIF CHARACTER EMPTY), in one-byte records, in UTF-16 ones (blanks and
    tabs of two bytes) and in EBCDIC ones (CP37USA, its blank and tab), and null by the byte in
    front of them (NULLBYTEPREFIX, 0 null, whatever bytes the value holds, a leaf's among them):
    at a fixed place beside the hierarchy dimension every null is one group, written as blanks
    of the records' encoding; as the hierarchy dimension, at a fixed place or delimited, a null
    matches no leaf and is folded with the other orphans through the orphan element, their group
    written with the first one's value (a null as blanks, or as an empty value where delimited).
    TASKSETTING without /NULLIF is never null: each blank value is a value of its own. Delimited
    hierarchy dimensions null when empty by NULLIFEMPTY or TASKSETTING, and in UTF-16 and EBCDIC
    records, their null written as an empty value. A delimited field null when empty beside the
    hierarchy dimension (in a ROLLUP and in a SUBCUBE, where it has no label of its own) is one
    group, its null written as an empty value: by NULLIFEMPTY or TASKSETTING, in one-byte, UTF-16,
    UTF-32 and EBCDIC records. Text collated by a folding sequence (at a fixed place and
    delimited, as the hierarchy dimension and beside it) null when empty alike. Against a GROUP
    BY over the expanded values where one value stands for the null and "?" for the orphans."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5471)
    product = {"P1": "T1", "P2": "T1", "P3": "T2"}
    blank = ["  ", "\t ", " \t", "\t\t"], ["    ", "\t   ", "  \t ", "\t\t\t\t"]
    fixed_layout = ("/RECORDLAYOUT r { a 2 NULLIFEMPTY, b 2 NULLIFEMPTY, c 4 NULLIFEMPTY, "
                    "amt 6 EN }\n")
    by_task = fixed_layout.replace("NULLIFEMPTY", "TASKSETTING")

    def fixed_line(a, b, c, amt):
        return f"{a}{b}{c}{amt:6d}"

    def fixed_records(text):
        return [(text[at:at + 2], text[at + 2:at + 4], text[at + 4:at + 8],
                 int(text[at + 8:at + 14])) for at in range(0, len(text), 14)]

    def is_blank(v):
        return not v.strip(" \t")

    def delimited_line(a, b, c, amt):
        return f"{a},{b},{c},{amt}\n"

    def delimited_records(text):
        return [(a, b, c, int(amt)) for a, b, c, amt in
                (line.split(",") for line in text.splitlines())]
    # (form, its null values of a and b, of c, the task's input and layout, its output's form,
    # the files' codec, a line of a, b, c and amt, a, b, c and amt of the output's text, whether
    # a value is null, a and c written as a null)
    forms = [("fixed", *blank, "/INFILE in.dat FIXED 14\n" + fixed_layout, " FIXED 14",
              "latin-1", fixed_line, fixed_records, is_blank, "  ", "    "),
             *(("delimited" + name, ["", " ", "\t", " \t"], [],
                f"/INFILE in.dat STREAM LF FIELDSEPARATOR ','{encoding}\n{nullif}"
                "/DELIMITEDRECORDLAYOUT d { a {null}, b {null}, c, amt EN }\n".replace(
                    "{null}", null), f" STREAM LF{encoding}",
                codec, delimited_line, delimited_records,
                lambda v: v == "" or (len(v) < 4 and is_blank(v)), "", "")
               for name, encoding, codec, nullif, null in (
                   ("", "", "latin-1", "", "NULLIFEMPTY"),
                   (", by the task's setting", "", "latin-1", "/NULLIF CHARACTER EMPTY\n",
                    "TASKSETTING"),
                   (" UTF-16", " ENCODING UTF-16LE", "utf-16-le", "", "NULLIFEMPTY"),
                   (" EBCDIC", " ENCODING CP37USA", "cp037", "", "NULLIFEMPTY"))),
             ("by the task's setting", *blank,
              "/INFILE in.dat FIXED 14\n/NULLIF CHARACTER EMPTY\n" + by_task, " FIXED 14",
              "latin-1", fixed_line, fixed_records, is_blank, "  ", "    "),
             ("by the task's setting, no /NULLIF", *blank, "/INFILE in.dat FIXED 14\n" + by_task,
              " FIXED 14", "latin-1", fixed_line, fixed_records, lambda v: False, None, None),
             ("UTF-16", *blank,
              "/INFILE in.dat FIXED 28 ENCODING UTF-16LE\n/RECORDLAYOUT r { a 4 NULLIFEMPTY, "
              "b 4 NULLIFEMPTY, c 8 NULLIFEMPTY, amt 12 EN }\n", " FIXED 28 ENCODING UTF-16LE",
              "utf-16-le", fixed_line, fixed_records, is_blank, "  ", "    "),
             ("EBCDIC", *blank, "/INFILE in.dat FIXED 14 ENCODING CP37USA\n" + fixed_layout,
              " FIXED 14 ENCODING CP37USA", "cp037", fixed_line, fixed_records, is_blank, "  ",
              "    "),
             ("byte prefix", ["~C1", "~ZZ", "~  ", "~P1"], ["~0001", "~    ", "~ab\tc"],
              "/INFILE in.dat FIXED 17\n/RECORDLAYOUT r { ia 1, a 2 NULLBYTEPREFIX, ib 1, "
              "b 2 NULLBYTEPREFIX, ic 1, c 4 NULLBYTEPREFIX, amt 6 EN }\n", " FIXED 17",
              "latin-1", null_prefixed_line, null_prefixed_records,
              lambda v: v.startswith("~"), "~  ", "~    "),
             # c of a SUBCUBE has no label of its own: its null goes out empty all the same.
             *(("delimited beside" + name, ["", " ", "\t", " \t"],
                ["", " ", "\t", " \t", "\t\t "],
                f"/INFILE in.dat STREAM LF FIELDSEPARATOR ','{encoding}\n{nullif}"
                "/DELIMITEDRECORDLAYOUT d { a {null}, b {null}, c {null}, amt EN }\n".replace(
                    "{null}", null), f" STREAM LF{encoding}" if encoding else "", codec,
                delimited_line, delimited_records,
                lambda v: v == "" or (len(v) < 4 and is_blank(v)), "", "")
               for name, encoding, codec, nullif, null in (
                   ("", "", "latin-1", "", "NULLIFEMPTY"),
                   (", by the task's setting", "", "latin-1", "/NULLIF CHARACTER EMPTY\n",
                    "TASKSETTING"),
                   (" UTF-16", " ENCODING UTF-16LE", "utf-16-le", "", "NULLIFEMPTY"),
                   (" UTF-32", " ENCODING UTF-32BE", "utf-32-be", "", "NULLIFEMPTY"),
                   (" EBCDIC", " ENCODING CP37USA", "cp037", "", "NULLIFEMPTY"),
                   # Collated by a folding sequence, the hierarchy dimension and c beside it.
                   (", collated", "", "latin-1", "/COLLATINGSEQUENCE f ASCII FOLDED\n",
                    "CHARACTER f NULLIFEMPTY"))),
             ("collated", *blank, "/INFILE in.dat FIXED 14\n/COLLATINGSEQUENCE f ASCII FOLDED\n"
              "/RECORDLAYOUT r { a CHARACTER 2 f NULLIFEMPTY, b CHARACTER 2 f NULLIFEMPTY, "
              "c CHARACTER 4 f NULLIFEMPTY, amt 6 EN }\n", " FIXED 14", "latin-1", fixed_line,
              fixed_records, is_blank, "  ", "    ")]
    for (form, empties, blank_others, task, output, codec, line_of, records_of, is_null, null_ab,
         null) in forms:
        # The kinds of dimension set the form is run in.
        kinds = ["ROLLUP", "SUBCUBE"] if form.startswith("delimited beside") else ["ROLLUP"]
        cities = sorted(REGION) + ["ZZ"] + empties
        products = ["P1", "P2", "P3", "Q9"] + empties
        others = ["%04d" % n for n in range(3000)] + blank_others * 50
        rows = [(rng.choice(cities), rng.choice(products), rng.choice(others), rng.randrange(10))
                for _ in range(60000)]
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write("".join(line_of(*row) for row in rows).encode(codec))
        # (what, dimensions, orphan values, which is the hierarchy dimension and its orphan
        # value, its leaves, their expansions)
        cases = [("null cities", "a HIERARCHY GEO OMIT ROOT, c",
                  "ORPHANVALUES GEO INCLUDE NOWARN", 0, "ZZ", REGION,
                  lambda v: geo_levels(v, "OMIT ROOT")),
                 ("null products", "b HIERARCHY PROD, c", "ORPHANVALUES PROD INCLUDE NOWARN",
                  1, "Q9", product, lambda v: [v, product[v], "PP"] if v in product else [v])]
        runs = [(kind, sets, held, memory)
                for kind, sets in (("ROLLUP", [{0, 1}, {0}, set()]), ("SUBCUBE", [{0, 1}]))
                if kind in kinds
                for held, memory in (("held", ""),
                                     ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))]
        for what, dims, orphans, place, orphan, leaves, expansion in cases:
            reference_rows = [((row[place] if row[place] in leaves else "?",
                                null if is_null(row[2]) else row[2]), row[3]) for row in rows]
            # The orphans' group is written with its first record's value: a null one as a null
            # is written, a value never null as it stands.
            orphans_written = {orphan, null_ab} if null_ab is not None else {orphan, *empties}
            for kind, sets, held, memory in runs:
                expected = expanded_reference(reference_rows, {0: expansion}, sets)
                case = f"{what}, {form}, {kind}, {held}"
                status, ids, out = run(work, task + GEO + PRODUCT + memory +
                                       f"/DIMENSIONSET S {kind} ({dims}) "
                                       f"ALLVALUELABELS a '{LABEL}' b '{LABEL}' c '{LABEL}' "
                                       f"{orphans}\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                       f"/OUTFILE out.dat OVERWRITE{output}\n")
                # So small a memory may keep the parallel phase 1 from growing its loads' tables
                # for short records (UNMAPE, 1501).
                if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
                    fail(case, f"status {status}, {ids}\n{out[-2000:]}")
                    continue
                with open(os.path.join(work, "out.dat"), "rb") as f:
                    read = records_of(f.read().decode(codec))
                # A label is a value: its indicator byte says present, whatever the group's first
                # record held.
                if any(v.startswith("~") and v.lstrip("~").strip() == LABEL for r in read
                       for v in r[:3]):
                    fail(case, "a label written as a null")
                written = [tuple(LABEL if v.strip() == LABEL else v for v in r[:3]) + (r[3],)
                           for r in read]
                if any(is_null(v) and v not in (null_ab, null, LABEL) for r in written
                       for v in (r[place], r[2])):
                    fail(case, "a null written as read")
                got = collections.Counter(
                    ("?" if r[place] in orphans_written else r[place], r[2], r[3])
                    for r in written)
                check_groups(case, got, expected, out)


def null_typed_hierarchy_dimensions(work):
    """Hierarchy dimensions of other types that may be null, in a ROLLUP with a character
    dimension, in a table that holds its groups and in one that spills: a bit field behind an
    indicator byte (NULLBYTEPREFIX, 0 null, whatever bits it holds, a leaf's among them), written
    with its bits as zeros, and an edited number null when blank by the task's setting (/NULLIF
    NUMBER EMPTY), written as blanks; a delimited edited number null when empty (NULLIFEMPTY, and
    by the task's setting), blanks and tabs alike, written as an empty value (" 7", "7" and "07"
    one value); a null matches no leaf and is folded with the orphans.
    Against a GROUP BY over the expanded values where "orphan" stands for the null and the
    orphans."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5503)
    bit_leaves = {0b0010: 0b1110, 0b0100: 0b1110, 0b0110: 0b1110, 0b0001: 0b1101}
    bit_rows, bit_records = [], []
    for _ in range(60000):
        v, k, amt = rng.randrange(8), rng.randrange(3000), rng.randrange(10)
        indicator = rng.choice([0, 1, 0xff])
        other = rng.randrange(256) & ~(0b1111 << 3)
        bit_rows.append(((None if indicator == 0 else v, k), amt))
        bit_records.append(bytes([indicator, other | v << 3]) + b"%04d%6d" % (k, amt))
    number_rows, number_records = [], []
    for _ in range(60000):
        n = rng.choice([None, rng.randrange(-15, 200)])
        k, amt = rng.randrange(3000), rng.randrange(10)
        text = (rng.choice(["    ", "\t   ", "  \t "]) if n is None else
                rng.choice(["%4d", "%04d"]) % n)
        number_rows.append(((n, k), amt))
        number_records.append(text.encode() + b"%04d%6d" % (k, amt))

    def bit_levels(v):
        return [v, bit_leaves[v], 0b1011] if v in bit_leaves else ["orphan"]

    def bit_written(r):
        v = r[1] >> 3 & 0b1111
        if v == 0b1111:
            return None, v == 0b1111
        if r[0] == 0:
            return "orphan", v == 0
        return v if v > 0b0111 or v in bit_leaves else "orphan", True

    def number_written(r):
        if r[0:4] == b"    ":
            return "orphan", True
        n = int(r[0:4])
        if n == 999:
            return None, True
        return n if 1 <= n <= 199 or n in (500, 600, 900) else "orphan", b"\t" not in r[0:4]
    delimited_rows, delimited_records = [], []
    for _ in range(60000):
        n = rng.choice([None, rng.randrange(-15, 200)])
        k, amt = rng.randrange(3000), rng.randrange(10)
        text = (rng.choice(["", " ", "\t", " \t "]) if n is None else
                rng.choice(["%d", "%3d", "%03d"]) % n)
        delimited_rows.append(((n, k), amt))
        delimited_records.append(b"%s,%04d,%d\n" % (text.encode(), k, amt))

    def fixed_read(written_of):
        def read(out, size):
            """An output of records of size bytes as (value, written as a null, k, amt)."""
            for at in range(0, len(out), size):
                r = out[at:at + size]
                yield (*written_of(r), r[size - 10:size - 6].decode(), int(r[size - 6:]))
        return read

    def delimited_read(out, size):
        for line in out.decode().splitlines():
            v, k, amt = line.split(",")
            if v == "":
                yield "orphan", True, k, int(amt)
                continue
            n = None if v == "999" else int(v)
            written = n if n is None or 1 <= n <= 199 or n in (500, 600, 900) else "orphan"
            yield written, v.strip(" \t") != "", k, int(amt)
    # (what, the records, their rows, the input's fields and hierarchy, the dimension and its
    # label, its levels, the output's records as their value, whether a null in it is written
    # as one, k and amt, and the output's form)
    cases = [("a bit field null by an indicator byte", bit_records, bit_rows,
              "/INFILE in.dat FIXED 12\n/RECORDLAYOUT r { i CHARACTER 1, FILLER 1 BITS, "
              "v 4 BITS NULLBYTEPREFIX, FILLER 3 BITS, k CHARACTER 4, amt EN 6 }\n"
              '/HIERARCHY B PARENT B"1011" OFFSPRING B"1110", OFFSPRING B"1101" '
              'PARENT B"1110" OFFSPRING B"001", OFFSPRING B"01", OFFSPRING B"011" '
              'PARENT B"1101" OFFSPRING B"0001"\n', 'v HIERARCHY B', 'v B"1111"', "B",
              bit_levels, fixed_read(bit_written), " {size} FIXED"),
             ("an edited number null when blank by the task's setting", number_records,
              number_rows, "/INFILE in.dat FIXED 14\n/NULLIF NUMBER EMPTY\n/RECORDLAYOUT r "
              "{ v EN 4 TASKSETTING, k CHARACTER 4, amt EN 6 }\n" + NUMBERS,
              "v HIERARCHY N OMIT ROOT", "v 999", "N",
              lambda n: ["orphan"] if n is None else number_levels(n, False),
              fixed_read(number_written), " {size} FIXED"),
             *((f"a delimited number null when empty{name}", delimited_records, delimited_rows,
                f"/INFILE in.dat STREAM LF FIELDSEPARATOR ','\n{nullif}"
                f"/DELIMITEDRECORDLAYOUT d {{ v EN {null}, k CHARACTER, amt EN }}\n" + NUMBERS,
                "v HIERARCHY N OMIT ROOT", "v 999", "N",
                lambda n: ["orphan"] if n is None else number_levels(n, False),
                delimited_read, " STREAM LF")
               for name, nullif, null in (("", "", "NULLIFEMPTY"),
                                          (" by the task's setting", "/NULLIF NUMBER EMPTY\n",
                                           "TASKSETTING")))]
    for (what, records, rows, fields, dimension, label, hierarchy, levels, read,
         output), (held, memory) in itertools.product(
            cases, (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))):
        case = f"null typed hierarchy dimensions, {what}, {held}"
        size = len(records[0])
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write(b"".join(records))
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S ROLLUP ({dimension}, k) "
                                f"ALLVALUELABELS {label} k '****' "
                                f"ORPHANVALUES {hierarchy} INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                f"/OUTFILE out.dat OVERWRITE{output.format(size=size)}\n")
        if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
            fail(case, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = level_totals(rows, [{0, 1}, {0}, set()], levels)
        with open(os.path.join(work, "out.dat"), "rb") as f:
            out = f.read()
        got = collections.Counter()
        for v, as_null, k, amt in read(out, size):
            if not as_null:
                fail(case, f"a null written as read: {v!r}, {k}, {amt}")
            got[(v, None if k == "****" else int(k), amt)] += 1
        check_groups(case, got, expected, text)


def nullable_values_beside_hierarchy_dimensions(work):
    """A delimited number or date/time null when empty beside a hierarchy dimension (NULLIFEMPTY
    or by the task's setting; in one-byte and UTF-16 records), in a SUBCUBE of the two, in a table
    that holds its groups and in one that spills: every null (empty, blanks, tabs) is one group
    apart from every value, written as an empty value; a number written as "7", "07" or " 7" is
    one value. Against a GROUP BY over the expanded cities in python3, numbers by their value
    and dates by python3's datetime."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5511)
    cities = sorted(REGION) + ["ZZ"]
    days = [datetime.date(2024, 1, 1) + datetime.timedelta(days=rng.randrange(400))
            for _ in range(300)]
    blanks = ["", " ", "\t", " \t "]

    def number_text(n):
        return rng.choice(["%d", "%03d", " %d"]) % n

    def date_text(d):
        return d.strftime("%d.%m.%Y")

    def date_of(text):
        return datetime.datetime.strptime(text, "%d.%m.%Y").date()
    # (what, the field, the task's /NULLIF, a value and its text, a written text's value, the
    # files' codec and encoding)
    cases = [("a number", "v EN NULLIFEMPTY", "", lambda: rng.randrange(-50, 3000), number_text,
              int, "latin-1", ""),
             ("a number by the task's setting", "v EN TASKSETTING", "/NULLIF NUMBER EMPTY\n",
              lambda: rng.randrange(-50, 3000), number_text, int, "latin-1", ""),
             ("a number in UTF-16 records", "v EN NULLIFEMPTY", "",
              lambda: rng.randrange(-50, 3000), number_text, int, "utf-16-le",
              " ENCODING UTF-16LE"),
             ("a date", "v DATETIME (DD0.MM0.YEAR) NULLIFEMPTY", "", lambda: rng.choice(days),
              date_text, date_of, "latin-1", "")]
    for (what, field, nullif, value, text_of, value_of, codec, encoding), (held, memory) in \
            itertools.product(cases, (("held", ""),
                                      ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))):
        case = f"nullable values beside a hierarchy dimension, {what}, {held}"
        rows, lines = [], []
        for _ in range(60000):
            a, amt = rng.choice(cities), rng.randrange(10)
            v = None if rng.randrange(5) == 0 else value()
            rows.append(((a, v), amt))
            lines.append(f"{a},{rng.choice(blanks) if v is None else text_of(v)},{amt}\n")
        with open(os.path.join(work, "in.csv"), "wb") as f:
            f.write("".join(lines).encode(codec))
        status, ids, out = run(work, f"/INFILE in.csv STREAM LF FIELDSEPARATOR ','{encoding}\n"
                               f"{nullif}/DELIMITEDRECORDLAYOUT d {{ a, {field}, amt EN }}\n" +
                               GEO + memory + "/DIMENSIONSET S SUBCUBE (a HIERARCHY GEO OMIT ROOT, "
                               "v) ORPHANVALUES GEO INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               f"/OUTFILE out.dat OVERWRITE STREAM LF{encoding}\n")
        if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            for line in f.read().decode(codec).splitlines():
                a, v, amt = line.split(",")
                if v != "" and not v.strip(" \t"):
                    fail(case, f"a null written as read: {line!r}")
                got[(a, value_of(v) if v.strip(" \t") else None, int(amt))] += 1
        check_groups(case, got, expanded_reference(
            rows, {0: lambda c: geo_levels(c, "OMIT ROOT")}, [{0, 1}]), out)


def nullable_dimensions_sharing_a_summed_field(work):
    """A dimension null when empty whose bytes the summed field holds (c, the third and fourth
    places of the edited amount, blank below 10000) beside a hierarchy dimension and a text k, in
    a SUBCUBE of the three,
    in a table that holds its groups and in one that spills: its null state is the one read,
    though the group's total is written over its bytes, so every null is one group apart from
    every value. The totals of each expanded city against a GROUP BY in python3 (the output
    shows the totals over c's bytes)."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5513)
    cities = sorted(REGION) + ["ZZ"]
    # The totals of the null groups have digits where c is; no total outgrows the amount.
    rows = [(rng.choice(cities), "%04d" % rng.randrange(100),
             rng.choice([rng.randrange(10000), rng.randrange(10000, 100000)]))
            for _ in range(60000)]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(f"{a}{k}{amt:8d}" for a, k, amt in rows))
    expected = collections.Counter()
    totals = collections.defaultdict(int)
    for a, k, amt in rows:
        c = ("%8d" % amt)[2:4]
        for level in geo_levels(a, "OMIT ROOT"):
            totals[(level, k, None if not c.strip() else c)] += amt
    for (level, k, _), total in totals.items():
        expected[(level, k, total)] += 1
    for held, memory in (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
        case = f"nullable dimensions sharing a summed field, {held}"
        status, ids, out = run(work, "/INFILE in.dat FIXED 14\n"
                               "/RECORDLAYOUT r { a 2, k 4, FILLER 2, c 2 NULLIFEMPTY, FILLER 4 }\n"
                               "/FIELDS amt 7 EN 8\n" + GEO + memory +
                               "/DIMENSIONSET S SUBCUBE (a HIERARCHY GEO OMIT ROOT, k, c) "
                               "ORPHANVALUES GEO INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        with open(os.path.join(work, "out.dat")) as f:
            data = f.read()
        got = collections.Counter((line[0:2], line[2:6], int(line[6:14]))
                                  for line in data.splitlines())
        check_groups(case, got, expected, out)


def derived_beside_hierarchy_dimensions(work):
    """A SUBCUBE of a set keeping a hierarchy dimension and a dimension the task derives (a text
    in capitals, of a length of its own or, from a delimited field, without one; a number
    computed from an edited one written as " 1" and "01") and of a set keeping the derived one
    alone, in a table that holds its groups and in one that spills: the derived values compared
    as the run compares them ("01234a" and "01234A" one group, " 1" and "01" one), each record
    expanded across the hierarchy; each set's records, picked by IsSubcubeRecord into an output
    of their own, against a GROUP BY over the expanded values."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5501)
    cities = sorted(REGION) + ["ZZ"]
    rows = [(rng.choice(cities), "%05d%s" % (rng.randrange(5000), rng.choice("aA")),
             rng.choice(["%6d", "%06d"]) % rng.randrange(5000), rng.randrange(10))
            for _ in range(60000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{a}{b}{q}{amt:06d}\n" for a, b, q, amt in rows))
    with open(os.path.join(work, "in.csv"), "w") as f:
        f.write("".join(f"{a},{b},{q},{amt}\n" for a, b, q, amt in rows))
    # The same rows with blanks and a '-' behind some of their texts.
    tails = [rng.choice(["", " ", "  ", "-", " -"]) for _ in rows]
    tailed = [(a, b + tail, q, amt) for (a, b, q, amt), tail in zip(rows, tails)]
    with open(os.path.join(work, "tailed.csv"), "w") as f:
        f.write("".join(f"{a},{b},{q},{amt}\n" for a, b, q, amt in tailed))
    fixed = ("/INFILE in.txt STREAM LF\n"
             "/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 6, q 9 EN 6, amt 15 EN 6\n")
    delimited = ("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                 "/DELIMITEDRECORDLAYOUT d { a, b, q EN, amt EN }\n")

    def fixed_line(line):
        return line[0:2], line[2:8], line[8:14], int(line[14:20])

    def delimited_line(line):
        a, b, q, amt = line.split(",")
        return a, b, q, int(amt)

    @functools.lru_cache(maxsize=None)
    def strxfrm(text):
        before = locale.setlocale(locale.LC_COLLATE)
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        try:
            return locale.strxfrm(text)
        finally:
            locale.setlocale(locale.LC_COLLATE, before)
    tailed_source = delimited.replace("in.csv", "tailed.csv")
    groups = ("G1", "G2")
    picks, outputs = picked_by_group(groups)
    # (what, the input and its rows, the derived field, y of a row (or of an output line's a, b,
    # q and amt), an output line's a, b, q and amt, the locale)
    derived = [("a text the task capitalises", fixed, rows,
                "/DERIVEDFIELD y FUNCTIONCALL ToUpper(b) 6 CHARACTER\n",
                lambda r: r[1].upper(), fixed_line, None),
               ("a text of a delimited field the task capitalises", delimited, rows,
                "/DERIVEDFIELD y FUNCTIONCALL ToUpper(b)\n", lambda r: r[1].upper(),
                delimited_line, None),
               ("a number the task computes", fixed, rows, "/DERIVEDFIELD y q * 2 INTEGER 4\n",
                lambda r: 2 * int(r[2]), fixed_line, None),
               # Kept in the key area as weights without a length of their own, compared at
               # their own length as a sort by y compares them (the blanks behind a text among
               # them): of a folding table ("01234a" and "01234A" one value), of a sequence
               # ignoring '-', of the locale (its strxfrm); a copy of a delimited field found
               # where it lies, filled with blanks ("01234a" and "01234a  " one value).
               ("a text weighed by a folding table", tailed_source, tailed,
                "/COLLATINGSEQUENCE f ASCII FOLDED\n/DERIVEDFIELD y FUNCTIONCALL ToLower(b) f\n",
                lambda r: r[1].upper(), delimited_line, None),
               ("a text weighed by a sequence ignoring '-'", tailed_source, tailed,
                "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n"
                "/DERIVEDFIELD y FUNCTIONCALL ToLower(b) f\n",
                lambda r: r[1].upper().replace("-", ""), delimited_line, None),
               ("a text weighed by the locale", tailed_source, tailed,
                "/COLLATINGSEQUENCE f LOCALE\n/DERIVEDFIELD y FUNCTIONCALL ToUpper(b) f\n",
                lambda r: strxfrm(r[1].upper()), delimited_line, "en_US.utf8"),
               ("a copy of a delimited field", tailed_source, tailed, "/DERIVEDFIELD y b\n",
                lambda r: r[1].rstrip(" "), delimited_line, None),
               # A copy of a delimited field collated by its own sequence, which the run compares
               # by the sequence's routine over the text it locates: of a folding table (filled
               # with blanks, "01234a" and "01234A  " one value), of a sequence ignoring '-' (its
               # first weights in the key area), of the locale.
               ("a copy of a delimited field weighed by a folding table", tailed_source, tailed,
                "/COLLATINGSEQUENCE f ASCII FOLDED\n/DERIVEDFIELD y b f\n",
                lambda r: r[1].upper().rstrip(" "), delimited_line, None),
               ("a copy of a delimited field weighed by a sequence ignoring '-'", tailed_source,
                tailed, "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n/DERIVEDFIELD y b f\n",
                lambda r: r[1].upper().replace("-", ""), delimited_line, None),
               ("a copy of a delimited field weighed by the locale", tailed_source, tailed,
                "/COLLATINGSEQUENCE f LOCALE\n/DERIVEDFIELD y b f\n",
                lambda r: strxfrm(r[1]), delimited_line, "en_US.utf8")]
    for (what, source, source_rows, field, y_of, fields_of, lc), (held, memory) in \
            itertools.product(derived, (("held", ""),
                                        ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))):
        case = f"derived beside a hierarchy dimension, {what}, {held}"
        status, ids, out = run(work, source + GEO + field + memory + picks +
                               "/DIMENSIONSET S SUBCUBE G1 (a HIERARCHY GEO OMIT ROOT, y), G2 (y) "
                               f"ALLVALUELABELS a '{LABEL}' ORPHANVALUES GEO INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n" + outputs,
                               None if lc is None else {"LC_ALL": lc})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        expected = {"G1": collections.defaultdict(int), "G2": collections.defaultdict(int)}
        for r in source_rows:
            for level in geo_levels(r[0], "OMIT ROOT"):
                expected["G1"][(level, y_of(r))] += r[3]
            expected["G2"][(LABEL, y_of(r))] += r[3]
        for g in groups:
            with open(os.path.join(work, f"{g}.txt")) as f:
                written = [fields_of(line) for line in f.read().splitlines()]
            got = collections.Counter((w[0], y_of(w), w[3]) for w in written)
            check_groups(f"{case}, {g}", got,
                         collections.Counter(k + (t,) for k, t in expected[g].items()), out)


# Cities of varying length under regions and countries whose names are longer than theirs.
WIDE = ("/HIERARCHY WIDE PARENT 'ALL LANDS' OFFSPRING 'NORTHERN KINGDOM', OFFSPRING 'K2' "
        "PARENT 'NORTHERN KINGDOM' OFFSPRING 'LAKE REGION', OFFSPRING 'R2' "
        "PARENT 'K2' OFFSPRING 'HIGHLANDS AND ISLANDS' "
        "PARENT 'LAKE REGION' OFFSPRING 'C1', OFFSPRING 'PORT TOWN' PARENT 'R2' OFFSPRING 'C3' "
        "PARENT 'HIGHLANDS AND ISLANDS' OFFSPRING 'X', OFFSPRING 'C5'\n")
WIDE_REGION = {"C1": "LAKE REGION", "PORT TOWN": "LAKE REGION", "C3": "R2",
               "X": "HIGHLANDS AND ISLANDS", "C5": "HIGHLANDS AND ISLANDS"}
WIDE_COUNTRY = {"LAKE REGION": "NORTHERN KINGDOM", "R2": "NORTHERN KINGDOM",
                "HIGHLANDS AND ISLANDS": "K2"}


def wide_levels(city):
    """The values a city stands for under WIDE without its root: its own, its region, its
    country; an orphan ("?") only its own."""
    if city not in WIDE_REGION:
        return [city]
    return [city, WIDE_REGION[city], WIDE_COUNTRY[WIDE_REGION[city]]]


def hierarchy_beside_a_field_to_the_record_end(work):
    """Text running to the record's end in a ROLLUP with labels '**' over lines of varying
    length, in a table that holds its groups and in one that spills, each grouping set against
    a GROUP BY over the expanded values: beside a hierarchy dimension, values equal but for the
    blanks behind them ("a" and "a  ") are one group, written with the group's first value; as
    the hierarchy dimension, a city matches its leaf whatever blanks follow it and is expanded to
    its region and country, each written from the field's place to the record's end (the record
    longer than read, or shorter), the orphans (empty, other text) one group through the orphan
    element. Text of UTF-16 or UTF-32 records beside the dimension under that sequence compares
    by its characters' bytes filled with blanks, as without one. So in records of UTF-16 and UTF-32 of either byte order and of the code page
    CP37USA (made and read with python3's codecs), their blanks the encoding's and the elements
    written in it; for a field of UTF-8, or of UTF-16 or UTF-32 naming no byte order (read
    big-endian, as its keys read it), in records of one byte a character; and for a field
    collated by a sequence that folds case (its table weighing each byte, "a" beside "A  ") and
    by one that folds case and ignores '-' (beside the dimension weighed whole,
    its blanks among its weights; as the dimension over its longest element, "c-1 " its leaf
    C1) and by the en_US locale (python3's locale.strxfrm of the whole text, and of the text
    filled with blanks to the hierarchy's longest value). An element that would make a record
    longer than 65535 bytes drops that record with SUM_TOO_LONG."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5479)
    cities = sorted(REGION) + ["ZZ"]
    texts = ["%d" % n for n in range(3000)] + ["a", "a ", "a  ", "bb", "bb   ", " x", " x ",
                                                "A", "a-", "-A ", "BB", "b-b", "-x"] * 100
    beside = [(rng.choice(cities), rng.choice(texts), rng.randrange(100)) for _ in range(60000)]
    wide_cities = [c + " " * n for c in WIDE_REGION for n in range(3)] + \
        ["ZZ", "C1x", " C1", "PORT", "", "c1", "C-1 ", "Port Town", "port-town  ", "x"]
    running = [(rng.choice(wide_cities), "%04d" % rng.randrange(3000), rng.randrange(100))
               for _ in range(60000)]
    names = set(WIDE_COUNTRY) | set(WIDE_COUNTRY.values()) | {LABEL}
    longest = max(len(n) for n in names | set(WIDE_REGION) | {"ALL LANDS"})

    def leaf_of(fold):
        """The leaf a value matches where values compare by fold's keys, else "?"."""
        leaves = once(("leaves", fold), lambda: {fold(leaf): leaf for leaf in WIDE_REGION})
        return lambda v: leaves.get(fold(v), "?")

    def definitions(fields, layout, attribute):
        """The fields (name, place, type, length; none to the record's end, with attribute) in
        /FIELDS or, in their order, in a /RECORDLAYOUT."""
        if layout:
            return "/RECORDLAYOUT r { " + ", ".join(
                f"{name} {kind} {length}" if length else f"{name} {kind}{attribute}"
                for name, _, kind, length in fields) + " }\n"
        return "/FIELDS " + ", ".join(
            f"{name} {at} {kind} {length}" if length else f"{name} {at} {kind}{attribute}"
            for name, at, kind, length in fields) + "\n"
    # (what, the lines, the place in characters of the field to the record's end, the task's
    # fields (their places in bytes of characters of width w) given definitions(fields),
    # hierarchy and dimensions, the reference's rows by the values' comparison keys (fold), the
    # (first, second, amount) an output line shows)
    cases = [("beside a field to the record's end",
              "".join(f"{a}{amt:07d}{t}\n" for a, t, amt in beside), 9,
              lambda w, fields: fields([("a", 1, "CHARACTER", 2 * w),
                                        ("amt", 2 * w + 1, "EN", 7 * w),
                                        ("t", 9 * w + 1, "CHARACTER", None)]) + GEO +
              "/DIMENSIONSET S ROLLUP (a HIERARCHY GEO OMIT ROOT, t) "
              f"ALLVALUELABELS a '{LABEL}' t '{LABEL}' ORPHANVALUES GEO INCLUDE NOWARN\n",
              lambda fold: [((a, fold(t)), amt) for a, t, amt in beside],
              {0: lambda v: geo_levels(v, "OMIT ROOT")},
              lambda fold: lambda line: (line[0:2], line[9:] if line[9:] == LABEL else
                                         fold(line[9:]), int(line[2:9]))),
             ("a hierarchy dimension to the record's end",
              "".join(f"{amt:07d}{b}{a}\n" for a, b, amt in running), 11,
              lambda w, fields: fields([("amt", 1, "EN", 7 * w),
                                        ("b", 7 * w + 1, "CHARACTER", 4 * w),
                                        ("a", 11 * w + 1, "CHARACTER", None)]) + WIDE +
              "/DIMENSIONSET S ROLLUP (a HIERARCHY WIDE OMIT ROOT, b) "
              f"ALLVALUELABELS a '{LABEL}' b '{LABEL}' ORPHANVALUES WIDE INCLUDE NOWARN\n",
              lambda fold: [((leaf_of(fold)(a), b), amt) for a, b, amt in running],
              {0: wide_levels},
              lambda fold: lambda line: (line[11:].rstrip(" ") if line[11:].rstrip(" ") in
                                            names else leaf_of(fold)(line[11:]),
                                            line[7:11].rstrip(" "), int(line[0:7])))]
    folded = "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n"
    plain_folded = "/COLLATINGSEQUENCE f ASCII FOLDED\n"
    local = "/COLLATINGSEQUENCE f LOCALE\n"

    def strxfrm(text):
        before = locale.setlocale(locale.LC_COLLATE)
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        try:
            return locale.strxfrm(text)
        finally:
            locale.setlocale(locale.LC_COLLATE, before)

    def once_a_text(fold):
        """fold, each text's key made once."""
        return once(("folded", fold), lambda: functools.lru_cache(maxsize=None)(fold))

    def by_bytes(t):
        return t.rstrip(" ")

    def folding(t):
        return t.upper().replace("-", "")

    def folding_blanks(t):
        return folding(t).rstrip(" ")

    def case_folded(t):
        # A table weighs each byte, the blanks a shorter value lacks too.
        return t.upper().rstrip(" ")

    def by_locale(t):
        return strxfrm(t)

    def by_locale_filled(t):
        return strxfrm(t.rstrip(" ").ljust(longest))
    # (the records' encoding as the task names it, python3's codec of the records and of their
    # text to the record's end, bytes a character, fields in a /RECORDLAYOUT, the text's
    # attribute, a prelude, its values' comparison keys beside and as the dimension, the
    # locale)
    encodings = (("", "ascii", "ascii", 1, False, "", "", by_bytes, by_bytes, None),
                 (" ENCODING UTF-16LE", "utf-16-le", "utf-16-le", 2, False, "", "", by_bytes,
                  by_bytes, None),
                 (" ENCODING UTF-16BE", "utf-16-be", "utf-16-be", 2, False, "", "", by_bytes,
                  by_bytes, None),
                 (" ENCODING UTF-32LE", "utf-32-le", "utf-32-le", 4, False, "", "", by_bytes,
                  by_bytes, None),
                 (" ENCODING UTF-32BE", "utf-32-be", "utf-32-be", 4, False, "", "", by_bytes,
                  by_bytes, None),
                 (" ENCODING CP37USA", "cp037", "cp037", 1, False, "", "", by_bytes, by_bytes,
                  None),
                 ("", "ascii", "utf-8", 1, True, " ENCODING UTF-8", "", by_bytes, by_bytes, None),
                 ("", "ascii", "utf-16-be", 1, True, " ENCODING UTF-16", "", by_bytes, by_bytes,
                  None),
                 ("", "ascii", "utf-32-be", 1, True, " ENCODING UTF-32", "", by_bytes, by_bytes,
                  None),
                 ("", "ascii", "ascii", 1, False, " f", folded, folding, folding_blanks, None),
                 ("", "ascii", "ascii", 1, False, " f", plain_folded, case_folded, case_folded,
                  None),
                 ("", "ascii", "ascii", 1, False, " f", local, by_locale, by_locale_filled,
                  "en_US.utf8"))
    def by_code_units(codec):
        """The text's bytes in codec without the blank bytes behind them."""
        return lambda t: t.encode(codec).rstrip(b" ")

    def by_characters(t):
        return t
    # Beside the hierarchy dimension only: text of UTF-16, UTF-32 or CP37USA records collated by
    # a sequence or the locale, which the run's keys compare (the sequence by the bytes as they
    # stand; the locale by the characters, a blank behind them one more) and the table compares
    # as they do. Text of two or four bytes a character under a sequence that ignores '-' is
    # compared by its characters' bytes, filled with blanks, as without a sequence (as such text
    # at a fixed place or delimited is).
    beside_only = ((" ENCODING UTF-16LE", "utf-16-le", "utf-16-le", 2, False, " f", folded,
                    by_bytes, None, None),
                   (" ENCODING UTF-32BE", "utf-32-be", "utf-32-be", 4, False, " f", folded,
                    by_bytes, None, None),
                   (" ENCODING UTF-16BE", "utf-16-be", "utf-16-be", 2, False, " f", local,
                    by_characters, None, "en_US.utf8"),
                   (" ENCODING UTF-32LE", "utf-32-le", "utf-32-le", 4, False, " f", local,
                    by_characters, None, "en_US.utf8"),
                   (" ENCODING CP37USA", "cp037", "cp037", 1, False, " f", folded,
                    by_code_units("cp037"), None, None),
                   (" ENCODING CP37USA", "cp037", "cp037", 1, False, " f", local, by_characters,
                    None, "en_US.utf8"))
    # As the hierarchy dimension only: text naming ASCII or the locale's characters as its
    # encoding, which is of the task's characters (a leaf matched by its bytes).
    dimension_only = (("", "ascii", "ascii", 1, True, " ENCODING ASCII", "", None, by_bytes,
                       None),
                      ("", "ascii", "ascii", 1, True, " ENCODING LOCALE", "", None, by_bytes,
                       None))
    ascii_capitals = bytes.maketrans(bytes(range(0x61, 0x7B)), bytes(range(0x41, 0x5B)))

    def ebcdic_table(t):
        # The sequence's table weighs the code page's bytes as they stand, filled with blanks
        # of the task's characters.
        return t.encode("cp037").translate(ascii_capitals).rstrip(b" ")
    # As the hierarchy dimension only: text of UTF-16, UTF-32 or CP37USA records collated by a
    # sequence or the locale, weighed as the run's keys weigh it over the hierarchy's longest
    # element (UTF-16 and UTF-32 as the characters it spells, under a sequence's transform by
    # its bytes; the code page's bytes by a table, its characters by the locale, by its
    # characters' bytes under a locale without collating rules). Such
    # dimensions stopped the run as not built.
    dimension_coded = ((" ENCODING UTF-16LE", "utf-16-le", "utf-16-le", 2, False, " f",
                        plain_folded, None, case_folded, None),
                       (" ENCODING UTF-32BE", "utf-32-be", "utf-32-be", 4, False, " f", local,
                        None, by_locale_filled, "en_US.utf8"),
                       (" ENCODING UTF-16BE", "utf-16-be", "utf-16-be", 2, False, " f", folded,
                        None, by_bytes, None),
                       (" ENCODING CP37USA", "cp037", "cp037", 1, False, " f", plain_folded,
                        None, ebcdic_table, None),
                       (" ENCODING CP37USA", "cp037", "cp037", 1, False, " f", local, None,
                        by_locale_filled, "en_US.utf8"),
                       # A locale without collating rules orders the bytes.
                       (" ENCODING CP37USA", "cp037", "cp037", 1, False, " f", local, None,
                        by_bytes, "C"))
    for (what, text, place, dimensions, rows, expansions, shown), (
            encoding, codec, text_codec, width, layout, attribute, prelude, beside_key,
            dimension_key, lc) in itertools.chain(itertools.product(cases, encodings),
                                                  itertools.product(cases[:1], beside_only),
                                                  itertools.product(cases[1:], dimension_only),
                                                  itertools.product(cases[1:], dimension_coded)):
        fold = once_a_text(dimension_key if place == 11 else beside_key)
        expected = once(("to the end", what, fold),
                        lambda: expanded_reference(rows(fold), expansions, [{0, 1}, {0}, set()]))
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(text.encode(codec) if text_codec == codec else b"".join(
                line[:place].encode(codec) + line[place:].encode(text_codec) + b"\n"
                for line in text.splitlines()))
        for held, memory in (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
            collated = prelude.split(" f ", 1)[1].strip() if prelude else ""
            case = f"{what}, {text_codec}{attribute} {collated}, {held}"
            fields = functools.partial(definitions, layout=layout, attribute=attribute)
            status, ids, out = run(work, f"/INFILE in.txt STREAM LF{encoding}\n" + prelude +
                                   dimensions(width, fields) + memory +
                                   "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                   f"/OUTFILE out.txt OVERWRITE STREAM LF{encoding}\n",
                                   None if lc is None else {"LC_ALL": lc})
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-2000:]}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                lines = (f.read().decode(codec).splitlines() if text_codec == codec else
                         [line[:place].decode(codec) + line[place:].decode(text_codec)
                          for line in f.read().split(b"\n")[:-1]])
            got = collections.Counter(map(shown(fold), lines))
            check_groups(case, got, expected, out)
    # Cities at byte 65530 of their lines: C1's region and country (that of C3 too) need more
    # than 65535 bytes, C3's region does not.
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{amt:07d}" + "x" * 65522 + f"{a}\n" for a, amt in (("C1", 5), ("C3", 3))))
    case = "a hierarchy element past the longest record"
    status, ids, out = run(work, "/INFILE in.txt 65535 STREAM LF\n/FIELDS amt 1 EN 7, "
                           "a 65530 CHARACTER\n" + WIDE + "/DIMENSIONSET S ROLLUP "
                           f"(a HIERARCHY WIDE OMIT ROOT) ALLVALUELABELS a '{LABEL}'\n"
                           "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                           "/OUTFILE out.txt OVERWRITE 65535 STREAM LF\n")
    if status not in (0, 1) or ids != ["SUM_TOO_LONG"] * 2 or \
            "(length 65540)" not in out or "(length 65545)" not in out:
        return fail(case, f"status {status}, {ids}\n{out[-2000:]}")
    with open(os.path.join(work, "out.txt")) as f:
        got = sorted((line[65529:], int(line[0:7])) for line in f.read().splitlines())
    if got != [(LABEL, 8), ("C1", 5), ("C3", 3), ("R2", 3)]:
        fail(case, got)

def nullable_text_to_the_record_end(work):
    """Text running to the record's end null by the byte in front of it (NULLBYTEPREFIX, 0 null,
    1 or 255 present) in a ROLLUP with labels '**', as the records' characters and as UTF-8, in a
    table that holds its groups and in one that spills, against a GROUP BY: beside a hierarchy
    dimension (a city expanded to its region and country, the orphans one group through the
    orphan element) and as a dimension without hierarchies. Nulls are one group whatever bytes
    they hold (a value's among them), values equal but for the blanks behind them one group; a
    dropped text is written as its label with the indicator saying present, and one without a
    label of its own (the default label, a null) with the indicator saying null."""
    rng = random.Random(5491)
    cities = sorted(REGION) + ["ZZ"]
    texts = ["%d" % n for n in range(3000)] + ["a", "a ", "a  ", "bb", "bb   ", " x", ""] * 300
    rows = [(rng.choice(cities), None if rng.random() < 0.2 else rng.choice(texts),
             rng.randrange(100)) for _ in range(60000)]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(a.encode() + b"%07d" % amt +
                         (b"\0" + rng.choice(texts).encode() if t is None else
                          rng.choice([b"\x01", b"\xff"]) + t.encode()) + b"\n"
                         for a, t, amt in rows))
    keyed = [((a, None if t is None else t.rstrip(" ")), amt) for a, t, amt in rows]
    # (what, the hierarchy, the ROLLUP's dimensions and their options, the expansions, the
    # text's label: given, or the default label)
    cases = (("beside a hierarchy dimension", GEO, "a HIERARCHY GEO OMIT ROOT, t",
              "ORPHANVALUES GEO INCLUDE NOWARN", {0: lambda v: geo_levels(v, "OMIT ROOT")},
              LABEL),
             ("without hierarchies", "", "a, t", "", {}, LABEL),
             ("without hierarchies, the default label", "", "a, t", "", {}, None))
    for (what, hierarchy, dimensions, options, expansions, label), attribute, (held, memory) in \
            itertools.product(cases, ("", " ENCODING UTF-8"),
                              (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))):
        if MODE and hierarchy:
            continue  # a path expanding hierarchies is folded in its table on every road
        case = f"nullable text to the record's end {what}{attribute}, {held}"
        labels = f"a '{LABEL}'" + (f" t '{label}'" if label else "")
        status, ids, out = run(work, "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { a CHARACTER 2, "
                               f"amt EN 7, i CHARACTER 1, t CHARACTER{attribute} "
                               "NULLBYTEPREFIX }\n"
                               + hierarchy + memory + f"/DIMENSIONSET S ROLLUP ({dimensions}) "
                               f"ALLVALUELABELS {labels} {options}\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        expected = once(("nullable to the end", what), lambda: collections.Counter(
            (a, None if t == LABEL and label is None else t, amt) for (a, t, amt), n in
            expanded_reference(keyed, expansions, [{0, 1}, {0}, set()]).items()
            for _ in range(n)))
        got = collections.Counter()
        wrong = []
        with open(os.path.join(work, "out.txt"), "rb") as f:
            for line in f.read().split(b"\n")[:-1]:
                text = line[10:].decode("latin-1")
                # A label's indicator is 1 (no value is a label's).
                if text == LABEL and line[9] != 1:
                    wrong.append(line)
                got[(line[0:2].decode(), None if line[9] == 0 else text.rstrip(" "),
                     int(line[2:9]))] += 1
        if wrong:
            fail(case, f"labels with the indicator of a record: {wrong[:3]}")
        check_groups(case, got, expected, out)


def nullable_hierarchy_dimension_to_the_record_end(work):
    """A city running to the record's end null by the byte in front of it (NULLBYTEPREFIX, 0 null,
    1 or 255 present) as the hierarchy dimension of a ROLLUP with labels '**', as the records'
    characters and as UTF-8, in a table that holds its groups and in one that spills, against a
    GROUP BY over the expanded values: a city matches its leaf whatever blanks follow it and is
    expanded to its region and country, written in its place; a null matches no leaf, whatever
    bytes it holds (a leaf's among them), and is folded with the other orphans through the
    orphan element; a dropped city is written as its label, the indicator saying present."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5503)
    cities = [c + " " * n for c in sorted(REGION) for n in range(3)] + ["ZZ", "", "c1", "C1x"]
    rows = [(None if rng.random() < 0.2 else rng.choice(cities), "%04d" % rng.randrange(3000),
             rng.randrange(100)) for _ in range(60000)]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(b"%07d" % amt + b.encode() +
                         (b"\0" + rng.choice(cities).encode() if a is None else
                          rng.choice([b"\x01", b"\xff"]) + a.encode()) + b"\n"
                         for a, b, amt in rows))
    elements = set(REGION) | set(REGION.values()) | set(COUNTRY.values()) | {LABEL}

    def leaf(city):
        return city.rstrip(" ") if city is not None and city.rstrip(" ") in REGION else "?"
    expected = expanded_reference([((leaf(a), b), amt) for a, b, amt in rows],
                                  {0: lambda v: geo_levels(v, "OMIT ROOT") if v != "?" else ["?"]},
                                  [{0, 1}, {0}, set()])
    for attribute, (held, memory) in itertools.product(
            ("", " ENCODING UTF-8"),
            (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))):
        case = f"nullable hierarchy dimension to the record's end{attribute}, {held}"
        status, ids, out = run(work, "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { amt EN 7, "
                               f"b CHARACTER 4, i CHARACTER 1, a CHARACTER{attribute} "
                               "NULLBYTEPREFIX }\n" + GEO + memory +
                               "/DIMENSIONSET S ROLLUP (a HIERARCHY GEO OMIT ROOT, b) "
                               f"ALLVALUELABELS a '{LABEL}' b '{LABEL}' "
                               "ORPHANVALUES GEO INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        got = collections.Counter()
        wrong = []
        with open(os.path.join(work, "out.txt"), "rb") as f:
            for line in f.read().split(b"\n")[:-1]:
                city = line[12:].decode("latin-1").rstrip(" ")
                # A label's indicator is 1, an element's above the leaves the record's (no
                # null is a leaf; the orphans' group may show a null's bytes, a leaf's among them).
                if (city == LABEL and line[11] != 1) or \
                        (city in elements - set(REGION) and line[11] == 0):
                    wrong.append(line)
                got[(city if line[11] != 0 and city in elements else "?",
                     line[7:11].decode().rstrip(" "), int(line[0:7]))] += 1
        if wrong:
            fail(case, f"elements with the indicator of a null: {wrong[:3]}")
        check_groups(case, got, expected, out)


def blank_text_to_the_record_end(work):
    """Text running to the record's end null when empty (NULLIFEMPTY: nothing, or blanks and
    tabs of the records' encoding only) in a ROLLUP with labels '**', in a table that holds its
    groups and in one that spills, against a GROUP BY, in lines of one byte a character, of
    UTF-16LE and of the code page CP37USA (made and read with python3's codecs): as the
    hierarchy dimension a city matches its leaf whatever blanks follow it and is expanded to its
    region and country, a null matches no leaf and is folded with the other orphans through the
    orphan element; beside a hierarchy dimension and as a dimension without hierarchies every
    null is one group, values equal but for the blanks behind them one group ("a\t" not among
    them)."""
    rng = random.Random(5521)
    nulls = ["", " ", "\t", " \t", "\t  "]
    cities = [c + " " * n for c in sorted(REGION) for n in range(3)] + \
        ["ZZ", "c1", "C1x", " C1", "C1\t"] + nulls * 3
    texts = ["%d" % n for n in range(3000)] + ["a", "a ", "a  ", "a\t", "bb", "bb  ", " x"] * 200 + \
        nulls * 400
    dims = ["C1", "C3", "C4", "ZZ"]
    elements = set(REGION) | set(REGION.values()) | set(COUNTRY.values()) | {LABEL}

    def leaf(city):
        return city.rstrip(" ") if city.rstrip(" ") in REGION else "?"

    def text_key(t):
        return None if not t.strip(" \t") else t.rstrip(" ")

    def shown_text(t):
        return LABEL if t == LABEL else text_key(t)

    def shown_city(c):
        return c.rstrip(" ") if c.rstrip(" ") in elements else "?"
    # (what, the records' (amount, first, second) rows, the fields given the width of a
    # character, the dimensions and their options, the expansions, the reference's key of a row's
    # first and second values, the output's of a line's characters after the amount, the
    # encodings it runs in; first the text to the record's end)
    hierarchy = [(rng.randrange(100), "%04d" % rng.randrange(3000), rng.choice(cities))
                 for _ in range(60000)]
    beside = [(rng.randrange(100), rng.choice(dims), rng.choice(texts)) for _ in range(60000)]
    cases = (("as the hierarchy dimension", hierarchy,
              lambda w: f"/RECORDLAYOUT r {{ amt EN {7 * w}, b CHARACTER {4 * w}, "
                        "a CHARACTER NULLIFEMPTY }\n" + GEO,
              "a HIERARCHY GEO OMIT ROOT, b", "a", "b", "ORPHANVALUES GEO INCLUDE NOWARN",
              {0: lambda v: geo_levels(v, "OMIT ROOT") if v != "?" else ["?"]},
              lambda first, second: (leaf(second), first),
              lambda rest: (shown_city(rest[4:]), rest[:4].rstrip(" ")),
              ("ascii", "utf-16-le", "cp037")),
             ("beside a hierarchy dimension", beside,
              lambda w: f"/RECORDLAYOUT r {{ amt EN {7 * w}, a CHARACTER {2 * w}, "
                        "t CHARACTER NULLIFEMPTY }\n" + GEO,
              "a HIERARCHY GEO OMIT ROOT, t", "a", "t", "ORPHANVALUES GEO INCLUDE NOWARN",
              {0: lambda v: geo_levels(v, "OMIT ROOT")},
              lambda first, second: (first, text_key(second)),
              lambda rest: (rest[:2], shown_text(rest[2:])), ("ascii", "utf-16-le")),
             ("without hierarchies", beside,
              lambda w: f"/RECORDLAYOUT r {{ amt EN {7 * w}, a CHARACTER {2 * w}, "
                        "t CHARACTER NULLIFEMPTY }\n",
              "a, t", "a", "t", "", {}, lambda first, second: (first, text_key(second)),
              lambda rest: (rest[:2], shown_text(rest[2:])), ("ascii", "utf-16-le")))
    names = {"ascii": "", "utf-16-le": " ENCODING UTF-16LE", "cp037": " ENCODING CP37USA"}
    for (what, rows, fields, dimensions, first, second, options, expansions, keyed, shown,
         codecs) in cases:
        if MODE and expansions:
            continue  # a path expanding hierarchies is folded in its table on every road
        expected = expanded_reference([(keyed(x, y), amt) for amt, x, y in rows], expansions,
                                      [{0, 1}, {0}, set()])
        for codec in codecs:
            w = len(" ".encode(codec))
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write("".join(f"{amt:07d}{x}{y}\n" for amt, x, y in rows).encode(codec))
            for held, memory in (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                case = f"text to the record's end null when empty {what}, {codec}, {held}"
                status, ids, out = run(work, f"/INFILE in.txt STREAM LF{names[codec]}\n" +
                                       fields(w) + memory +
                                       f"/DIMENSIONSET S ROLLUP ({dimensions}) ALLVALUELABELS "
                                       f"{first} '{LABEL}' {second} '{LABEL}' {options}\n"
                                       "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                       f"/OUTFILE out.txt OVERWRITE STREAM LF{names[codec]}\n")
                if status != 0 or ids:
                    fail(case, f"status {status}, {ids}\n{out[-2000:]}")
                    continue
                with open(os.path.join(work, "out.txt"), "rb") as f:
                    lines = f.read().decode(codec).split("\n")[:-1]
                got = collections.Counter(shown(line[7:]) + (int(line[:7]),) for line in lines)
                check_groups(case, got, expected, out)


def text_to_the_record_end_over_the_total(work):
    """Text running to the record's end that holds the summed field (TOTAL amt inside it) beside
    a hierarchy dimension in a ROLLUP with labels '**', in a table that holds its groups and in
    one that spills, against a GROUP BY over the text as read: values equal but for the blanks
    behind them are one group, written with the group's total over its first bytes and the rest
    of its first record's text; where the text is dropped its label replaces it, total and all,
    as in a path without hierarchies. So for such text collated by a sequence that folds case
    (its table weighing each byte, the blanks a shorter value lacks too): "a" and "A " are one
    group."""
    if MODE:
        return  # a path expanding hierarchies is folded in its table on every road
    rng = random.Random(5497)
    cities = sorted(REGION) + ["ZZ"]
    tails = ["", "a", "a ", "a  ", "A", "A ", "bb", "bb  ", "Bb", " x", " X"] + \
        ["%d" % n for n in range(30)]
    rows = [(rng.choice(cities), rng.randrange(1, 100), rng.choice(tails)) for _ in range(60000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{a}{amt:07d}{tail}\n" for a, amt, tail in rows))
    # (what, a prelude, the text's attribute, the text's comparison key)
    for what, prelude, attribute, fold in (
            ("", "", "", lambda t: t.rstrip(" ")),
            (", collated by a sequence that folds case", "/COLLATINGSEQUENCE f ASCII FOLDED\n",
             " f", lambda t: t.upper().rstrip(" "))):
        totals = collections.Counter()
        for kept in ({0, 1}, {0}, set()):
            for a, amt, tail in rows:
                for element in geo_levels(a, "OMIT ROOT") if 0 in kept else [LABEL]:
                    totals[(element, (amt, fold(tail)) if 1 in kept else LABEL)] += amt
        # A group of the text shows its total and the rest of its text; a dropped text its label.
        expected = collections.Counter(
            (a, (t[1], total) if t != LABEL else LABEL) for (a, t), total in totals.items())
        for held, memory in (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
            case = (f"text to the record's end over the total beside a hierarchy dimension{what}, "
                    f"{held}")
            status, ids, out = run(work, "/INFILE in.txt STREAM LF\n" + prelude +
                                   "/FIELDS a 1 CHARACTER 2, "
                                   f"amt 3 EN 7, t 3 CHARACTER{attribute}\n" + GEO + memory +
                                   "/DIMENSIONSET S ROLLUP (a HIERARCHY GEO OMIT ROOT, t) "
                                   f"ALLVALUELABELS a '{LABEL}' t '{LABEL}' "
                                   "ORPHANVALUES GEO INCLUDE NOWARN\n"
                                   "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                   "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-2000:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = collections.Counter(
                    (line[0:2], LABEL if line[2:] == LABEL else
                     (fold(line[9:]), int(line[2:9]))) for line in f.read().splitlines())
            check_groups(case, got, expected, out)


# Numbers under hundreds under one root; 0 and the negative numbers are no leaf.
NUMBERS = ("/HIERARCHY N PARENT 900 OFFSPRING 500, OFFSPRING 600 "
           "PARENT 500 OFFSPRING LOW 1 HIGH 49, OFFSPRING LOW 50 HIGH 99 "
           "PARENT 600 OFFSPRING LOW 100 HIGH 199\n")


def number_levels(value, root):
    """The values a number stands for under N: its own, its hundred, the root when kept; the
    numbers of no leaf are one group, the orphan element's."""
    if not 1 <= value <= 199:
        return ["orphan"]
    return [value, 500 if value < 100 else 600] + ([900] if root else [])


def number_hierarchies(work):
    """Hierarchy dimensions that are numbers: an edited number written as " 37", "37  " and
    "0037" and a packed decimal signed C or F (equal values in other bytes), expanded across a
    numeric hierarchy (its elements written into the field as numbers, the orphans one group that
    shows one of their values) in a ROLLUP, a CUBE and a SUBCUBE spilled to a work file, against
    a GROUP BY of the values; a parent too large for the field warns with 2393, and a number of
    more digits than a double holds stays not built."""
    def make():
        rng = random.Random(53)
        rows, recs = [], []
        for _ in range(80000):
            n, p, amt = rng.randrange(-15, 200), rng.randrange(3000), rng.randrange(10)
            pd = packed(p, 3)
            if rng.randrange(2):
                pd = pd[:-1] + bytes([pd[-1] | 0x0F])
            rows.append(((n, p), amt))
            recs.append((rng.choice(["%4d", "%-4d", "%04d"]) % n).encode() + pd + b"%6d" % amt)
        return rows, b"".join(recs)
    rows, data = once("number hierarchies", make)
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)
    fields = "/INFILE in.dat FIXED 13\n/FIELDS n 1 EN 4, p 5 PD 3, amt 8 EN 6\n" + NUMBERS
    cases = [
        ("numeric hierarchy rollup", "", "ROLLUP (n HIERARCHY N OMIT ROOT, p)", False,
         [{0, 1}, {0}, set()]),
        ("numeric hierarchy cube", "", "CUBE (n HIERARCHY N, p)", True, cube({0, 1})),
        ("numeric hierarchy spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
         "SUBCUBE (n HIERARCHY N, p)", True, [{0, 1}]),
    ]
    for what, memory, dimensions, root, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {dimensions} "
                                "ALLVALUELABELS n 999 p 99999 ORPHANVALUES N INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("levels", what),
                        lambda: level_totals(rows, sets, lambda n: number_levels(n, root)))
        with open(os.path.join(work, "out.dat"), "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        got = collections.Counter()
        for r in lines:
            n, p = int(r[0:4]), int(r[4:7].hex()[:-1])
            n = None if n == 999 else n if 1 <= n <= 199 or n in (500, 600, 900) else "orphan"
            got[(n, None if p == 99999 else p, int(r[7:13]))] += 1
        check_groups(what, got, expected, text)
    # A parent that the field cannot hold.
    status, ids, text = run(work, fields.replace("PARENT 900", "PARENT 90000") +
                            "/DIMENSIONSET S ROLLUP (n HIERARCHY N, p)\n"
                            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    overflow = '(HROVFLOW) overflow converting a hierarchy "N" value to the field "n" format'
    if status not in (0, 1) or overflow not in text:
        fail("numeric parent too large", f"status {status}, {ids}\n{text[-2000:]}")
    long_number_hierarchies(work)


# Numbers of 18 digits a double does not tell apart (its steps are 16 there): ranges of a
# hundred under 5 and 6, both under 9; the numbers above ...799 are no leaf.
LONG_BASE = 123456789012345600
LONG_NUMBERS = (f"/HIERARCHY L PARENT 9 OFFSPRING 5, OFFSPRING 6 "
                f"PARENT 5 OFFSPRING LOW {LONG_BASE} HIGH {LONG_BASE + 99} "
                f"PARENT 6 OFFSPRING LOW {LONG_BASE + 100} HIGH {LONG_BASE + 199}\n")


def long_number_hierarchies(work):
    """A hierarchy dimension of 18 digits (an edited number and the same values zoned): every
    value its own group at the leaves and in the range it lies in above them, exactly as python's
    integers group them, in a ROLLUP and a CUBE, and spilled to a work file."""
    def make():
        rng = random.Random(54)
        rows, lines = [], []
        for _ in range(30000):
            n, q, amt = LONG_BASE + rng.randrange(260), rng.randrange(10000), rng.randrange(10)
            rows.append(((n, q), amt))
            lines.append(f"{n:18d}{n:018d}{q:04d}{amt:6d}\n")
        return rows, "".join(lines)
    rows, data = once("long number hierarchies", make)
    with open(os.path.join(work, "long.dat"), "w") as f:
        f.write(data)

    def levels(n):
        if not LONG_BASE <= n < LONG_BASE + 200:
            return ["orphan"]
        return [n, 5 if n < LONG_BASE + 100 else 6, 9]
    fields = ("/INFILE long.dat FIXED 47\n/FIELDS n 1 EN 18, z 19 ZD 18, q 37 CHARACTER 4, "
              "amt 41 EN 6\n" + LONG_NUMBERS)
    cases = [
        ("long number rollup", "n", "", "ROLLUP (n HIERARCHY L, q)", [{0, 1}, {0}, set()]),
        ("long zoned number cube", "z", "", "CUBE (z HIERARCHY L, q)", cube({0, 1})),
        ("long number spilled", "n", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
         "SUBCUBE (n HIERARCHY L, q)", [{0, 1}]),
    ]
    for what, name, memory, dimensions, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {dimensions} "
                                f"ALLVALUELABELS {name} 0 q '****' ORPHANVALUES L INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("levels", dimensions), lambda: level_totals(rows, sets, levels))
        got = collections.Counter()
        with open(os.path.join(work, "out.dat")) as f:
            for line in f.read().splitlines():
                n = int(line[0:18] if name == "n" else line[18:36])
                q = line[36:40]
                n = None if n == 0 else n if n in (5, 6, 9) or n < LONG_BASE + 200 else "orphan"
                got[(n, None if q == "****" else int(q), int(line[40:46]))] += 1
        check_groups(what, got, expected, text)


def edited_decimal_hierarchies(work):
    """An edited number with decimals (EN 8 5/2) as a hierarchy dimension: its text read exactly
    ("38.5", "  38.50" and "38.50   " one group, every fraction told apart), the ranges' ends
    written with fractions, in a ROLLUP and a SUBCUBE spilled to a work file, against a GROUP BY
    of python's Decimal values."""
    def make():
        rng = random.Random(543)
        rows, lines = [], []
        for _ in range(40000):
            e = Decimal(rng.randrange(-500, 15000)) / 100
            q, amt = rng.randrange(3000), rng.randrange(10)
            text = rng.choice(["%8.2f" % e, "%-8s" % format(e.normalize(), "f")])
            rows.append(((e, q), amt))
            lines.append(f"{text}{q:04d}{amt:6d}\n")
        return rows, "".join(lines)
    rows, data = once("edited decimals", make)
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(data)

    def levels(e):
        if Decimal(0) <= e <= Decimal("38.25"):
            return [e, 1000]
        return [e, 1000] if Decimal("38.26") <= e <= Decimal("99.99") else ["orphan"]
    fields = ("/INFILE in.dat FIXED 19\n/FIELDS e 1 EN 8 5/2, q 9 CHARACTER 4, amt 13 EN 6\n"
              "/HIERARCHY E PARENT 1000 OFFSPRING LOW 0 HIGH 38.25, "
              "OFFSPRING LOW 38.26 HIGH 99.99\n")
    cases = [("edited decimal rollup", "", "ROLLUP (e HIERARCHY E, q)", [{0, 1}, {0}, set()]),
             ("edited decimal spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (e HIERARCHY E, q)", [{0, 1}])]
    for what, memory, dimensions, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {dimensions} "
                                "ALLVALUELABELS e 77777 q '****' ORPHANVALUES E INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("levels", dimensions), lambda: level_totals(rows, sets, levels))
        got = collections.Counter()
        with open(os.path.join(work, "out.dat")) as f:
            for line in f.read().splitlines():
                e, q = Decimal(line[0:8].strip()), line[8:12]
                e = None if e == 77777 else e if e == 1000 or levels(e) != ["orphan"] else "orphan"
                got[(e, None if q == "****" else int(q), int(line[12:18]))] += 1
        check_groups(what, got, expected, text)


def bit_hierarchies(work):
    """A bit field (four bits from the second bit of a byte whose other bits vary) as a hierarchy
    dimension: its bits matched against leaves written as B"..." (a shorter one padded with zero
    bits), an element's bits written over the field's (the others kept), in a ROLLUP with a
    character dimension and a SUBCUBE spilled to a work file, against a GROUP BY in python."""
    def make():
        rng = random.Random(544)
        rows, recs = [], []
        for _ in range(60000):
            v, k, amt = rng.randrange(8), rng.randrange(10000), rng.randrange(10)
            other = rng.randrange(256) & ~(0b1111 << 3)
            rows.append(((v, k), amt))
            recs.append(bytes([other | v << 3]) + b"%04d%6d\n" % (k, amt))
        return rows, b"".join(recs)
    rows, data = once("bit hierarchies", make)
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)
    # Elements above the leaves have the high bit, which no value has.
    leaves = {0b0010: 0b1110, 0b0100: 0b1110, 0b0110: 0b1110, 0b0001: 0b1101}

    def levels(v):
        return [v, leaves[v], 0b1011] if v in leaves else ["orphan"]
    fields = ("/INFILE in.dat FIXED 12\n/FIELDS f 1b2 4 BITS, k 2 CHARACTER 4, amt 6 EN 6\n"
              '/HIERARCHY B PARENT B"1011" OFFSPRING B"1110", OFFSPRING B"1101" '
              'PARENT B"1110" OFFSPRING B"001", OFFSPRING B"01", OFFSPRING B"011" '
              'PARENT B"1101" OFFSPRING B"0001"\n')
    cases = [("bit hierarchy rollup", "", "ROLLUP (f HIERARCHY B, k)", [{0, 1}, {0}, set()]),
             ("bit hierarchy spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (f HIERARCHY B, k)", [{0, 1}])]
    for what, memory, dimensions, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {dimensions} "
                                "ALLVALUELABELS f B\"1111\" k '****' ORPHANVALUES B INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("levels", dimensions), lambda: level_totals(rows, sets, levels))
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            out = f.read()
        for i in range(0, len(out), 12):
            v, k = out[i] >> 3 & 0b1111, out[i + 1:i + 5].decode()
            v = None if v == 0b1111 else v if v > 0b0111 or v in leaves else "orphan"
            got[(v, None if k == "****" else int(k), int(out[i + 5:i + 11]))] += 1
        check_groups(what, got, expected, text)


# A copybook of numbers with a scale: cents of a packed and of a binary item (stored high byte
# first), tenths of a zoned one, hundreds of one whose picture ends in P.
SCALED_COPYBOOK = ("       01 R.\n           05 P PIC S9(5)V99 COMP-3.\n"
                   "           05 Z PIC 9(4)V9.\n           05 B PIC S9(7)V99 COMP.\n"
                   "           05 K PIC 9(3)PP.\n           05 Q PIC X(4).\n"
                   "           05 AMT PIC 9(6).\n")
# Ranges of cents under thousands under one root; the numbers from 1500 on and below 0 are no
# leaf; and ranges of hundreds under 90000.
SCALED = ("/HIERARCHY HP PARENT 5000 OFFSPRING 2000, OFFSPRING 3000 "
          "PARENT 2000 OFFSPRING LOW 0 HIGH 499.99, OFFSPRING LOW 500 HIGH 999.99 "
          "PARENT 3000 OFFSPRING LOW 1000 HIGH 1499.99\n"
          "/HIERARCHY HK PARENT 90000 OFFSPRING LOW 0 HIGH 49999, OFFSPRING LOW 50000 HIGH 79999\n")


def scaled_levels(v):
    """The values a number stands for under HP (ranges of cents) or HK (ranges of hundreds)."""
    if Decimal(0) <= v <= Decimal("1499.99"):
        return [v, 2000 if v < 1000 else 3000, 5000]
    return ["orphan"]


def hundreds_levels(v):
    return [v, 90000] if v < 80000 else ["orphan"]


def copybook_records(work, data, copybook, length):
    """Writes the records (data, of length bytes each) and their copybook into work: the
    statements of a task that reads them."""
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write(copybook)
    return f"/DATADICTIONARY rec.cpy COBOL\n/INFILE in.dat FIXED {length}\n"


def scaled_number_hierarchies(work):
    """Hierarchy dimensions of copybook numbers with a scale (V99 packed, V9 zoned, V99 binary
    stored high byte first, PP): each matched and grouped by the value it stands for, exactly as
    python's Decimal values group them (every cent told apart, ranges ending on a cent), its
    elements written into the field as the scaled digits, in a ROLLUP, a CUBE of two such
    dimensions and a SUBCUBE spilled to a work file; a parent finer than the field's unit warns
    with 2393."""
    def make():
        rng = random.Random(545)
        rows, recs = [], []
        for _ in range(40000):
            p, z = rng.randrange(-500, 200000), rng.randrange(20000)
            b, k = rng.randrange(-1000, 200000), rng.randrange(900)
            q, amt = rng.randrange(3000), rng.randrange(10)
            values = (Decimal(p).scaleb(-2), Decimal(z).scaleb(-1), Decimal(b).scaleb(-2),
                      Decimal(k * 100), q)
            rows.append((values, amt))
            recs.append(packed(p, 4) + b"%05d" % z + struct.pack(">i", b) + b"%03d" % k +
                        b"%04d%06d" % (q, amt))
        return rows, b"".join(recs)
    rows, data = once("scaled numbers", make)
    head = copybook_records(work, data, SCALED_COPYBOOK, 26) + SCALED
    # Labels are written as the field's stored digits (the label of P shows as 99999.99).
    labels = "ALLVALUELABELS P 9999999 Z 99999 Q '****' "
    orphans = "ORPHANVALUES HP INCLUDE NOWARN HK INCLUDE NOWARN"
    # name: index in the rows' values, the levels of a value, the label as shown
    dims = {"P": (0, scaled_levels, Decimal("99999.99")), "Z": (1, scaled_levels, 9999.9),
            "B": (2, scaled_levels, None), "K": (3, hundreds_levels, None), "Q": (4, None, None)}
    cases = [("scaled packed rollup", "", "ROLLUP (P HIERARCHY HP, Q)", ["P", "Q"],
              [{0, 1}, {0}, set()]),
             ("scaled zoned cube", "", "CUBE (Z HIERARCHY HP, Q)", ["Z", "Q"], cube({0, 1})),
             ("scaled zoned and binary", "", "SUBCUBE (Z HIERARCHY HP, B HIERARCHY HP)",
              ["Z", "B"], [{0, 1}]),
             ("scaled hundreds spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (K HIERARCHY HK, Q)", ["K", "Q"], [{0, 1}])]
    for what, memory, dimensions, names, sets in cases:
        status, ids, text = run(work, head + memory + f"/DIMENSIONSET S {dimensions} "
                                f"{labels if 'SUBCUBE' not in dimensions else ''}"
                                f"{orphans}\n/GROUPBY S /SUMMARIZE TOTAL AMT\n"
                                "/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue

        def reference():
            expected = collections.Counter()
            for kept in sets:
                totals = collections.defaultdict(int)
                for values, amt in rows:
                    choices = []
                    for i, name in enumerate(names):
                        at, levels, _ = dims[name]
                        choices.append([None] if i not in kept else
                                       levels(values[at]) if levels else [values[at]])
                    for key in itertools.product(*choices):
                        totals[key] += amt
                for key, total in totals.items():
                    expected[key + (total,)] += 1
            return expected
        expected = once(("scaled numbers", what), reference)
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            out = f.read()
        # Records of 26 bytes and a line end (binary items may hold the byte of one).
        lines = [out[i:i + 26] for i in range(0, len(out), 27)]
        if len(out) % 27 != 0 or out[26::27] != b"\n" * (len(out) // 27):
            fail(what, f"records not of 26 bytes and a line end: {out[:60]!r}")
            continue
        for r in lines:
            shown = {"P": Decimal(int(r[0:4].hex()[:-1]) * (-1 if r[3] & 15 == 0xD else 1)
                                  ).scaleb(-2),
                     "Z": Decimal(int(r[4:9])).scaleb(-1),
                     "B": Decimal(struct.unpack(">i", r[9:13])[0]).scaleb(-2),
                     "K": Decimal(int(r[13:16]) * 100), "Q": r[16:20].decode()}
            key = []
            for name in names:
                v, (_, levels, label) = shown[name], dims[name]
                if levels is None:
                    key.append(None if v == "****" else int(v))
                elif label is not None and v == Decimal(str(label)):
                    key.append(None)
                else:
                    parents = (2000, 3000, 5000) if levels is scaled_levels else (90000,)
                    key.append(v if v in parents or levels(v) != ["orphan"] else "orphan")
            got[tuple(key) + (int(r[20:26]),)] += 1
        check_groups(what, got, expected, text)
    # A parent between two of the field's units.
    status, ids, text = run(work, head.replace("PARENT 90000", "PARENT 90050") +
                            "/DIMENSIONSET S ROLLUP (K HIERARCHY HK, Q)\n"
                            "/GROUPBY S /SUMMARIZE TOTAL AMT\n/OUTFILE out.dat OVERWRITE\n")
    overflow = '(HROVFLOW) overflow converting a hierarchy "HK" value to the field "K" format'
    if status not in (0, 1) or overflow not in text:
        fail("scaled parent between units", f"status {status}, {ids}\n{text[-2000:]}")


# Numbers whose scale moves their digits past 9 fraction places (twelve of a packed item) and past
# 31 whole places (a zoned item of eight digits in units of 10^25), and their hierarchies: ranges
# told apart only by their tenth to twelfth fraction digits, and ranges of numbers of 33 digits.
FAR_SCALED_COPYBOOK = ("       01 R.\n           05 F PIC S9(3)V9(12) COMP-3.\n"
                       "           05 W PIC 9(8)P(25).\n           05 AMT PIC 9(6).\n")
FAR_SCALED = ("/HIERARCHY HF PARENT 909 OFFSPRING 901, OFFSPRING 902 "
              "PARENT 901 OFFSPRING LOW 0 HIGH 0.000000000499, "
              "OFFSPRING LOW 0.0000000005 HIGH 0.5 "
              "PARENT 902 OFFSPRING LOW 0.500000000001 HIGH 100\n"
              "/HIERARCHY HW PARENT 9E32 OFFSPRING LOW 0 HIGH 5E32, "
              "OFFSPRING LOW 500000010E24 HIGH 8E32\n")


def far_fraction_levels(v):
    if 0 <= v <= Decimal("499E-12") or Decimal("5E-10") <= v <= Decimal("0.5"):
        return [v, 901, 909]
    return [v, 902, 909] if Decimal("0.500000000001") <= v <= 100 else ["orphan"]


def far_whole_levels(v):
    inside = 0 <= v <= Decimal("5E32") or Decimal("500000010E24") <= v <= Decimal("8E32")
    return [v, Decimal("9E32")] if inside else ["orphan"]


def numbers_scaled_past_the_form(work):
    """Hierarchy dimensions of copybook numbers whose scale moves their digits past 9 fraction or
    31 whole places: each matched and grouped by the value it stands for, exactly as python's
    Decimal values group them (values and range ends apart in their twelfth fraction digit, or
    in their 33rd digit), its elements written into the field as the scaled digits, in a SUBCUBE,
    a ROLLUP with labels and a SUBCUBE spilled to a work file."""
    def make():
        rng = random.Random(547)
        edges = [-5, -4, 0, 499, 500, 501, 499999999999, 500000000000, 500000000001,
                 100 * 10 ** 12, 100 * 10 ** 12 + 1]
        tops = [0, 50000000, 50000001, 50000002, 80000000, 80000001]
        rows, recs = [], []
        for _ in range(40000):
            n = rng.choice(edges) if rng.randrange(3) == 0 else rng.randrange(-10, 2 * 10 ** 14)
            k = rng.choice(tops) if rng.randrange(3) == 0 else rng.randrange(90000000)
            amt = rng.randrange(10)
            rows.append(((Decimal(n).scaleb(-12), Decimal(k).scaleb(25)), amt))
            recs.append(packed(n, 8) + b"%08d%06d" % (k, amt))
        return rows, b"".join(recs)
    rows, data = once("far scaled numbers", make)
    head = copybook_records(work, data, FAR_SCALED_COPYBOOK, 22) + FAR_SCALED
    # Labels are the fields' stored digits, below and above every leaf.
    labels = "ALLVALUELABELS F -999999 W 99999999 "
    label_values = (Decimal(-999999).scaleb(-12), Decimal(99999999).scaleb(25))
    orphans = "ORPHANVALUES HF INCLUDE NOWARN HW INCLUDE NOWARN"
    levels = {0: far_fraction_levels, 1: far_whole_levels}
    parents = ({901, 902, 909}, {Decimal("9E32")})
    cases = [("far scaled subcube", "", "SUBCUBE (F HIERARCHY HF, W HIERARCHY HW)", [{0, 1}]),
             ("far scaled rollup", "", "ROLLUP (F HIERARCHY HF, W HIERARCHY HW)",
              [{0, 1}, {0}, set()]),
             ("far scaled spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (F HIERARCHY HF, W HIERARCHY HW)", [{0, 1}])]
    for what, memory, dimensions, sets in cases:
        status, ids, text = run(work, head + memory + f"/DIMENSIONSET S {dimensions} "
                                f"{labels if 'ROLLUP' in dimensions else ''}{orphans}\n"
                                "/GROUPBY S /SUMMARIZE TOTAL AMT\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("far scaled numbers", what),
                        lambda: expanded_reference(rows, levels, sets))
        with open(os.path.join(work, "out.dat"), "rb") as f:
            out = f.read()
        if len(out) % 23 != 0 or out[22::23] != b"\n" * (len(out) // 23):
            fail(what, f"records not of 22 bytes and a line end: {out[:60]!r}")
            continue
        got = collections.Counter()
        for i in range(0, len(out), 23):
            r = out[i:i + 22]
            f_value = Decimal(int(r[0:8].hex()[:-1]) * (-1 if r[7] & 15 == 0xD else 1)).scaleb(-12)
            key = []
            for d, v in enumerate((f_value, Decimal(int(r[8:16])).scaleb(25))):
                if "ROLLUP" in dimensions and v == label_values[d]:
                    key.append(LABEL)
                else:
                    key.append(v if v in parents[d] or levels[d](v) != ["orphan"] else "orphan")
            got[tuple(key) + (int(r[16:22]),)] += 1
        check_groups(what, got, expected, text)


# Cities under regions under one root, written in capitals and small letters in the hierarchy
# and in the records alike: a sequence that folds small letters into capitals matches them.
COLLATED = ("/COLLATINGSEQUENCE f ASCII FOLDED\n"
            "/HIERARCHY C PARENT 'TOP' OFFSPRING 'Eu', OFFSPRING 'AM' "
            "PARENT 'eu' OFFSPRING 'par', OFFSPRING 'Ber' PARENT 'Am' OFFSPRING 'NYC', "
            "OFFSPRING 'rio'\n")
COLLATED_REGION = {"PAR": "EU", "BER": "EU", "NYC": "AM", "RIO": "AM"}


def collated_text_hierarchies(work):
    """A hierarchy dimension of text compared by a folding sequence: values that differ only in
    case are one group, matched against leaves written in either case, each group showing one of
    its values; elements above the leaves written as the hierarchy gives them (parents named in
    another case connect to their children), in a ROLLUP and a SUBCUBE spilled to a work file,
    against python's GROUP BY over upper-cased values; so in records of one byte a character and
    of UTF-16LE and UTF-32BE (made and read with python3's codecs; such values matched no leaf,
    the leaves weighed as one-byte text); two leaves equal under the sequence stop with 2219; a
    dimension under the multinational sequence (weights of several levels) grouped as the keys
    weigh it (case told apart), and so one under the locale (python3's locale.strxfrm equality)
    in UTF-16LE and UTF-32LE records and one under a sequence that ignores '-' in UTF-16BE
    records (compared by its bytes, as the run's keys compare such text)."""
    def make():
        rng = random.Random(546)
        spellings = ["par", "PAR", "Par", "ber", "BER", "bEr", "nyc", "Nyc", "rio", "RIO", "zzz",
                     "ZZZ", "eu ", "xy "]
        rows, lines = [], []
        for _ in range(60000):
            a, q, amt = rng.choice(spellings), rng.randrange(5000), rng.randrange(10)
            rows.append(((a, q), amt))
            lines.append(f"{a}{q:04d}{amt:6d}")
        return rows, "".join(lines)
    rows, data = once("collated texts", make)

    def levels(a):
        a = a.upper()
        return [a, COLLATED_REGION[a], "TOP"] if a in COLLATED_REGION else ["orphan"]

    def fields_of(encoding, width):
        """The task's input and fields for records of encoding (none: one byte a character) of
        width bytes a character."""
        return (f"/INFILE in.dat FIXED {13 * width}{encoding}\n"
                f"/FIELDS a 1 CHARACTER {3 * width} f, q {3 * width + 1} CHARACTER {4 * width}, "
                f"amt {7 * width + 1} EN {6 * width}\n")

    def lines_of(codec, width):
        """The output records, read as python3's codec reads them."""
        with open(os.path.join(work, "out.dat"), "rb") as f:
            written = f.read()
        size = 13 * width
        return [written[at:at + size].decode(codec) for at in range(0, len(written), size)]
    fields = fields_of("", 1) + COLLATED
    cases = [("collated text rollup", "", "ROLLUP (a HIERARCHY C, q)", [{0, 1}, {0}, set()]),
             ("collated text spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (a HIERARCHY C, q)", [{0, 1}])]
    encodings = (("", "latin-1", 1), (" ENCODING UTF-16LE", "utf-16-le", 2),
                 (" ENCODING UTF-32BE", "utf-32-be", 4))
    for (what, memory, dimensions, sets), (encoding, codec, width) in itertools.product(
            cases, encodings):
        what = f"{what}{encoding}"
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write(data.encode(codec))
        status, ids, text = run(work, fields_of(encoding, width) + COLLATED + memory +
                                f"/DIMENSIONSET S {dimensions} "
                                "ALLVALUELABELS a '***' q '****' ORPHANVALUES C INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                f"/OUTFILE out.dat OVERWRITE FIXED {13 * width}{encoding}\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = once(("levels", dimensions), lambda: level_totals(rows, sets, levels))
        got = collections.Counter()
        shown = set()
        for line in lines_of(codec, width):
            a, q = line[0:3], line[3:7]
            shown.add(a)
            a = (None if a == "***" else a.strip().upper() if a in ("Eu ", "AM ", "TOP")
                 else a.upper() if levels(a) != ["orphan"] else "orphan")
            got[(a, None if q == "****" else int(q), int(line[7:13]))] += 1
        if not same(got, expected):
            fail(what, f"{sorted(got - expected, key=str)[:3]} unexpected, "
                       f"{sorted(expected - got, key=str)[:3]} missing")
        if not shown & {"par", "PAR", "Par"}:
            fail(what, f"no record shows a value of its own: {sorted(shown)}")
        if "spilled" in what and "Workspace used (bytes):                0" in text:
            fail(what, "no work space used")
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(data)
    tail = ("/DIMENSIONSET S SUBCUBE (a HIERARCHY C, q)\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
            "/OUTFILE out.dat OVERWRITE{}\n")
    status, ids, text = run(work, fields.replace("OFFSPRING 'rio'", "OFFSPRING 'PAR'") +
                            tail.format(""))
    if status != 2 or ids[:1] != ["HRVALDUP"]:
        fail("leaves equal under the sequence", f"status {status}, {ids}\n{text[-2000:]}")

    def strxfrm(text):
        before = locale.setlocale(locale.LC_COLLATE)
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
        try:
            return locale.strxfrm(text)
        finally:
            locale.setlocale(locale.LC_COLLATE, before)
    # Only the values equal to the leaf "par" as the dimension's collation weighs them are the
    # leaf: weights of several levels and the locale tell case apart, and text of two or four
    # bytes a character under a sequence that ignores '-' is compared by its bytes. (what, the
    # sequence, the records' encoding, python3's codec, bytes a character, the locale, whether a
    # value is the leaf)
    single = (("dimension under the multinational sequence", "MULTINATIONAL", "", "latin-1", 1,
               None, lambda a: a == "par"),
              ("dimension under the locale, UTF-16LE", "LOCALE", " ENCODING UTF-16LE",
               "utf-16-le", 2, "en_US.utf8", lambda a: strxfrm(a) == strxfrm("par")),
              ("dimension under the locale, UTF-32LE", "LOCALE", " ENCODING UTF-32LE",
               "utf-32-le", 4, "en_US.utf8", lambda a: strxfrm(a) == strxfrm("par")),
              ("dimension under a sequence ignoring '-', UTF-16BE", "ASCII NULLCHAR '-' FOLDED",
               " ENCODING UTF-16BE", "utf-16-be", 2, None, lambda a: a == "par"))
    for what, sequence, encoding, codec, width, lc, is_leaf in single:
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write(data.encode(codec))
        status, ids, text = run(work, fields_of(encoding, width) +
                                f"/COLLATINGSEQUENCE f {sequence}\n"
                                "/HIERARCHY C PARENT 'TOP' OFFSPRING 'par'\n" +
                                tail.format(f" FIXED {13 * width}{encoding}"),
                                None if lc is None else dict(MODE, LC_ALL=lc))
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        expected = collections.Counter()
        totals = collections.defaultdict(int)
        for (a, q), amt in rows:
            for value in (["par", "TOP"] if is_leaf(a) else ["orphan"]):
                totals[(value, q)] += amt
        for key, total in totals.items():
            expected[key + (total,)] += 1
        got = collections.Counter()
        for line in lines_of(codec, width):
            a = line[0:3] if line[0:3] in ("par", "TOP") else "orphan"
            got[(a, int(line[3:7]), int(line[7:13]))] += 1
        if not same(got, expected):
            fail(what, f"{sorted(got - expected, key=str)[:3]} unexpected, "
                 f"{sorted(expected - got, key=str)[:3]} missing")


# Doubles under ranges (the ends of the first two one step of the double apart) and floats of
# four bytes under single values written as decimals, which the field's precision rounds.
FLOATS = ("/HIERARCHY F PARENT 1000 OFFSPRING 500, OFFSPRING 600 "
          "PARENT 500 OFFSPRING LOW 0 HIGH 0.1, OFFSPRING LOW 0.10000000000000002 HIGH 99.5 "
          "PARENT 600 OFFSPRING LOW 99.75 HIGH 199.5\n"
          "/HIERARCHY G PARENT 9 OFFSPRING 0.1, OFFSPRING 0.2, OFFSPRING LOW 1 HIGH 7.25\n")


def float_hierarchies(work):
    """Hierarchy dimensions of floating-point numbers: an 8-byte double (minus zero one group with
    zero, values on the ranges' ends) and a 4-byte float whose single leaves 0.1 and 0.2 meet the
    values the field holds for them, in a CUBE and a SUBCUBE spilled to a work file, against a
    GROUP BY in python over the same values."""
    f32 = lambda x: struct.unpack("=f", struct.pack("=f", x))[0]  # noqa: E731
    def make():
        rng = random.Random(542)
        edges = [-2.5, -0.0, 0.0, 0.1, 0.10000000000000002, 99.5, 99.6, 99.75, 199.5, 250.0]
        rows, recs = [], []
        for _ in range(40000):
            f = rng.choice(edges) if rng.randrange(4) == 0 else rng.randrange(-500, 25000) / 100
            g = f32(rng.choice([0.1, 0.2, 0.3, 1.0, 7.25, 7.5, 3.3, rng.randrange(900) / 100]))
            amt = rng.randrange(10)
            rows.append(((f, g), amt))
            recs.append(struct.pack("=d", f) + struct.pack("=f", g) + b"%6d\n" % amt)
        return rows, b"".join(recs)
    rows, data = once("float hierarchies", make)
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)

    def f_levels(v):
        if 0 <= v <= 0.1 or 0.10000000000000002 <= v <= 99.5:
            return [v, 500.0, 1000.0]
        return [v, 600.0, 1000.0] if 99.75 <= v <= 199.5 else ["orphan"]

    def g_levels(v):
        return [v, 9.0] if v in (f32(0.1), f32(0.2)) or 1 <= v <= 7.25 else ["orphan"]
    fields = "/INFILE in.dat FIXED 19\n/FIELDS f 1 DFLOAT 8, g 9 FLOAT 4, amt 13 EN 6\n" + FLOATS
    cases = [("float cube", "", "CUBE", cube({0, 1})),
             ("float subcube spilled", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n", "SUBCUBE",
              [{0, 1}])]
    for what, memory, kind, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {kind} (f HIERARCHY F, "
                                "g HIERARCHY G) ALLVALUELABELS f 12345 g 12345 "
                                "ORPHANVALUES F INCLUDE NOWARN G INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if status != 0:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue

        def reference():
            expected = collections.Counter()
            for kept in sets:
                totals = collections.defaultdict(int)
                for (f, g), amt in rows:
                    for key in itertools.product(f_levels(f) if 0 in kept else [None],
                                                 g_levels(g) if 1 in kept else [None]):
                        totals[key] += amt
                for key, total in totals.items():
                    expected[key + (total,)] += 1
            return expected
        expected = once(("float hierarchies", what), reference)
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as out:
            data_out = out.read()
        for i in range(0, len(data_out), 19):
            f, = struct.unpack("=d", data_out[i:i + 8])
            g, = struct.unpack("=f", data_out[i + 8:i + 12])
            # A label, an element above the leaves, a leaf's value or the orphans' group.
            f = None if f == 12345 else f if f in (500, 600, 1000) or \
                f_levels(f) != ["orphan"] else "orphan"
            g = None if g == 12345 else g if g == 9 or g_levels(g) != ["orphan"] else "orphan"
            got[(f, g, int(data_out[i + 12:i + 18]))] += 1
        check_groups(what, got, expected, text)


# Moments under halves of 2023 and the year 2024, both under ALL (ranges of date/time literals;
# 2022 and 2025 are no leaf); days of 2024 under quarters (a range from a literal with a time,
# which the day's mask drops, and a single day written in the field's own mask).
YEARS = ("/HIERARCHY Y PARENT 'ALL' OFFSPRING '2023', OFFSPRING '2024' "
         "PARENT '2023' OFFSPRING LOW '2023' HIGH '2023-06-30 23:59:59', "
         "OFFSPRING LOW '2023-07' HIGH '2023-12-31 23:59:59' "
         "PARENT '2024' OFFSPRING LOW '2024' HIGH '2024-12-31 23:59:59'\n")
QUARTERS = ("/HIERARCHY Q PARENT 'YR' OFFSPRING 'Q1', OFFSPRING 'Q2' "
            "PARENT 'Q1' OFFSPRING LOW '2024-01' HIGH '2024-03-31' "
            "PARENT 'Q2' OFFSPRING LOW '2024-04-01 13:00' HIGH '2024-06-30', "
            "OFFSPRING '15.07.2024'\n")
MOMENTS = ("/INFILE in.dat FIXED 38\n/FIELDS t 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19, "
           "d 20 DATETIME (DD0.MM0.YEAR) 10, b 30 CHARACTER 2, amt 32 EN 6\n" + YEARS + QUARTERS)


def moment_rows(work):
    """Records of a moment (2022-12 to 2025-01, the halves' edges among them), a day of 2024
    (January to July) or a text that is no day, a product and an amount, written to in.dat."""
    def make():
        rng = random.Random(541)
        start = datetime.datetime(2022, 12, 1)
        edges = [datetime.datetime(2023, 6, 30, 23, 59, 59), datetime.datetime(2023, 7, 1),
                 datetime.datetime(2023, 1, 1), datetime.datetime(2024, 12, 31, 23, 59, 59),
                 datetime.datetime(2025, 1, 1)]
        rows, lines = [], []
        for i in range(60000):
            t = edges[i % len(edges)] if i % 97 == 0 else \
                start + datetime.timedelta(seconds=rng.randrange(790 * 86400))
            d = None if rng.randrange(20) == 0 else \
                datetime.date(2024, 1, 1) + datetime.timedelta(days=rng.randrange(213))
            b, amt = rng.choice(["P1", "P2", "P3"]), rng.randrange(10)
            rows.append(((t, d, b), amt))
            day = d.strftime("%d.%m.%Y") if d else "xx.xx.xxxx"
            lines.append(f"{t:%Y-%m-%d %H:%M:%S}{day}{b}{amt:6d}\n")
        return rows, "".join(lines)
    rows, data = once("moments", make)
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(data)
    return rows, data


@functools.lru_cache(maxsize=None)
def moment_of(text):
    """A moment as the outputs write it (made once: strptime is slow, the outputs many)."""
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")


@functools.lru_cache(maxsize=None)
def day_of(text):
    return datetime.datetime.strptime(text, "%d.%m.%Y").date()


def moment_levels(t, root):
    if t.year not in (2023, 2024):
        return ["orphan"]
    return [t, str(t.year)] + (["ALL"] if root else [])


def day_levels(d):
    if d is None or not (d.month <= 6 or d == datetime.date(2024, 7, 15)):
        return ["orphan"]
    return [d, "Q1" if d.month <= 3 else "Q2", "YR"]


def datetime_hierarchies(work):
    """Hierarchy dimensions of dates and times: moments matched against ranges of date/time
    literals and days against ranges and a single day, each record expanded across the levels
    (an element above the leaves written as the dimension's label, its text, over the value of
    the record its group keeps; the orphans one group that shows one of their values), in a
    ROLLUP, a CUBE of both and a SUBCUBE spilled to a work file, on the parallel, the serial and
    a serial run's road, against a GROUP BY in python."""
    if MODE:
        return  # chooses the roads itself
    rows, data = moment_rows(work)
    orphans = "ORPHANVALUES Y INCLUDE NOWARN Q INCLUDE NOWARN"
    # (what, memory, dimension set, expansions by dimension, grouping sets, spills)
    cases = [
        ("moment rollup", "", f"ROLLUP (t HIERARCHY Y, b) ALLVALUELABELS b '**' {orphans}",
         {0: lambda t: moment_levels(t, True)}, [{0, 2}, {0}, set()], False),
        ("moment and day cube", "", f"CUBE (t HIERARCHY Y OMIT ROOT, d HIERARCHY Q) {orphans}",
         {0: lambda t: moment_levels(t, False), 1: day_levels}, cube({0, 1}), False),
        ("spilled moments and days", "/MEMORY 4 MEGABYTES\n",
         f"SUBCUBE (t HIERARCHY Y, d HIERARCHY Q, b) {orphans}",
         {0: lambda t: moment_levels(t, True), 1: day_levels}, [{0, 1, 2}], True),
    ]
    roads = ROADS

    def shown(line, dims):
        """A record as the reference gives it: a field of no dimension empty."""
        t, d, b = (v if i in dims else "" for i, v in
                   enumerate((line[0:19].strip(), line[19:29].strip(), line[29:31])))
        if len(t) == 19:
            t = moment_of(t)
            t = t if t.year in (2023, 2024) else "orphan"
        if d == "xx.xx.xxxx" or (len(d) == 10 and d[2] == "."):
            d = None if d == "xx.xx.xxxx" else day_of(d)
            d = d if d in day_levels(d) else "orphan"
        return (t or None, d or None, None if b in ("**", "") else b, int(line[31:37]))

    for what, memory, dimensions, expansions, sets, spills in cases:
        verdicts = {}

        def reference():
            totals = collections.defaultdict(int)
            for values, amt in rows:
                for kept in sets:
                    choices = [expansions[i](values[i]) if i in expansions and i in kept else
                               [values[i] if i in kept else None] for i in range(3)]
                    for key in itertools.product(*choices):
                        totals[(tuple(sorted(kept)),) + key] += amt
            return collections.Counter(key[1:] + (total,) for key, total in totals.items())
        want = once(("moments", what), reference)
        for road, env in roads.items():
            case = f"{what} on the {road} road"
            status, ids, text = run(work, MOMENTS + memory + "/WORKSPACE .\n" +
                                    f"/DIMENSIONSET S {dimensions}\n/GROUPBY S /SUMMARIZE TOTAL "
                                    "amt\n/OUTFILE out.dat OVERWRITE\n", env)
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{text[-3000:]}")
                continue
            if ("Workspace used (bytes):                0" not in text) == (not spills):
                fail(case, "work space used" if not spills else "no work space used")

            def judge(data):
                got = collections.Counter(shown(line, set().union(*sets))
                                          for line in data.decode().splitlines())
                if not same(got, want):
                    return [f"{sorted(got - want, key=str)[:3]} too many, "
                            f"{sorted(want - got, key=str)[:3]} missing"]
                return []
            for why in judged(verdicts, output_of(work, "out.dat"), judge):
                fail(case, why)
    # So in records of UTF-16 and UTF-32 (python3's codecs): their moments and days read as
    # their characters, the elements above the leaves and the blanks of a dropped dimension
    # written as the records' characters.
    what, memory, dimensions, expansions, sets, spills = cases[1]
    want = once(("moments", what), lambda: None)
    for name, codec, w in (("UTF-16LE", "utf-16-le", 2), ("UTF-16BE", "utf-16-be", 2),
                           ("UTF-32LE", "utf-32-le", 4)):
        case = f"{what} in {name} records"
        with open(os.path.join(work, "wide.dat"), "wb") as f:
            f.write(data.encode(codec))
        status, ids, text = run(work, f"/INFILE wide.dat FIXED {38 * w} ENCODING {name}\n"
                                f"/FIELDS t 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) {19 * w}, "
                                f"d {19 * w + 1} DATETIME (DD0.MM0.YEAR) {10 * w}, "
                                f"b {29 * w + 1} CHARACTER {2 * w}, amt {31 * w + 1} EN {6 * w}\n"
                                + YEARS + QUARTERS + f"/DIMENSIONSET S {dimensions}\n/GROUPBY S "
                                "/SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n", {})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{text[-3000:]}")
            continue
        try:
            got = collections.Counter(
                shown(line, set().union(*sets))
                for line in output_of(work, "out.dat").decode(codec).splitlines())
        except ValueError as e:
            fail(case, f"a date/time written as none: {e}")
            continue
        if not same(got, want):
            fail(case, f"{sorted(got - want, key=str)[:3]} too many, "
                       f"{sorted(want - got, key=str)[:3]} missing")
    # A range end that is no date/time literal; a range running backwards.
    for what, hierarchy, message in (
            ("a month that is none", QUARTERS.replace("'2024-01'", "'2024-13'"),
             "(HDATEINV) unable to interpret the month component of the date/time literal"),
            ("a range running backwards",
             QUARTERS.replace("HIGH '2024-03-31'", "HIGH '2023-03-31'"),
             '(BADRANGE) child specification in the hierarchy "Q" does not represent a valid '
             "range")):
        status, ids, text = run(work, MOMENTS.replace(QUARTERS, hierarchy) +
                                "/DIMENSIONSET S SUBCUBE (d HIERARCHY Q)\n/GROUPBY S /SUMMARIZE "
                                "TOTAL amt\n/OUTFILE out.dat OVERWRITE\n", {})
        if status != 2 or message not in text:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")


def sorted_and_folded(key, path, width, fold):
    """The bytes of LC_ALL=C sort -s by the first width bytes of the file's lines piped into the
    awk program fold, made once for key."""
    return once(key, lambda: subprocess.run(
        f"LC_ALL=C sort -s -k1.1,1.{width} {path} | awk '{fold}'", shell=True,
        stdout=subprocess.PIPE, check=True).stdout)


def check_folded(what, work, width, expected, text):
    """Fails the case when out.txt differs from the expected bytes, naming the first groups
    (keys of width bytes) that differ."""
    with open(os.path.join(work, "out.txt"), "rb") as f:
        got = f.read()
    if got != expected:
        wrong = [a[:width] for a, b in zip(got.splitlines(), expected.splitlines()) if a != b]
        fail(what, f"{len(wrong)} groups differ from sort -s piped into awk, first "
                   f"{wrong[:3]}\n{text[-2000:]}")


def grouping_sorts(work):
    """Summarising sorts by keys a, b: run as an aggregation when their groups fit into memory,
    kept a sort with 2201 when they fit only into the memory the engine could plan without the
    task's /MEMORY, kept a sort when a multi-level aggregation could not run them (/STABLE): each
    output byte-identical to LC_ALL=C sort -s piped into an awk fold."""
    rng = random.Random(41)
    path = os.path.join(work, "in.txt")
    with open(path, "w") as f:
        f.write(once("grouping sorts", lambda: "".join(
            "%02d%02d%6d\n" % (rng.randrange(40), rng.randrange(30), rng.randrange(1000))
            for _ in range(300000))))
    fold = ("{k=substr($0,1,4); v=substr($0,5,6)+0; if (NR>1 && k!=p) {printf \"%s%6d\\n\", p, s; "
            "s=0} p=k; s+=v} END {if (NR) printf \"%s%6d\\n\", p, s}")
    expected = sorted_and_folded("grouping sorts folded", path, 4, fold)
    cases = [("groups that fit", "", []),
             ("groups that fit only into the most memory", "/MEMORY 4 MEGABYTES\n", ["MOMEMAGG"]),
             ("a stable sort", "/STABLE\n", [])]
    for what, options, messages in cases:
        status, ids, text = run(work, "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 2, "
                                "b 3 CHARACTER 2, amt 5 EN 6\n/KEYS a, b\n" + options +
                                "/SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        # The sort's own performance warning of a small memory (MMNI) may come too.
        if status not in (0, 1) or [i for i in ids if i != "MMNI"] != messages:
            fail(what, f"status {status}, {ids} != {messages}\n{text}")
            continue
        needed = re.search(r"at least (\d+(\.\d+)?) megabytes", text)
        if messages and not (needed and 4 < float(needed.group(1)) < 100):
            fail(what, "2201 does not name the megabytes needed")
        with open(os.path.join(work, "out.txt"), "rb") as f:
            if f.read() != expected:
                fail(what, "differs from sort -s piped into awk")
        if not options and "Workspace used (bytes):                0" not in text:
            fail(what, "work space used")


def grouping_sorts_of_whole_records(work):
    """Summarising sorts without keys, whose groups are whole records: records of one length run
    as an aggregation of the whole record when their groups fit into memory, and stay a sort with
    2201 when they fit only into the memory the engine could plan without the task's /MEMORY,
    each output byte-identical to LC_ALL=C sort piped into uniq -c and an awk fold of the
    totals. Sources of two record lengths have no whole-record field: they stay a sort without
    2201, their records a python3 fold of the distinct records."""
    rng = random.Random(97)
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(once("whole records", lambda: "".join(
            "%02d%04d%03d\n" % (rng.randrange(30), rng.randrange(3), rng.randrange(4))
            for _ in range(100000))))
    longer = ["%02d%04d%04d\n" % (rng.randrange(30), rng.randrange(3), rng.randrange(4))
              for _ in range(20000)]
    with open(os.path.join(work, "in11.dat"), "w") as f:
        f.write("".join(longer))
    fold = "{printf \"%s%4d%s\\n\", substr($2,1,2), $1*substr($2,3,4), substr($2,7)}"
    expected = subprocess.run(f"LC_ALL=C sort in.dat | uniq -c | awk '{fold}'", shell=True,
                              cwd=work, check=True, stdout=subprocess.PIPE).stdout
    with open(os.path.join(work, "in.dat")) as f:
        both = collections.Counter(f.read().splitlines(keepends=True) + longer)
    mixed = collections.Counter(("%s%4d%s" % (r[:2], n * int(r[2:6]), r[6:])).encode()
                                for r, n in both.items())
    one = "/INFILE in.dat FIXED 10\n"
    two = one + "/INFILE in11.dat FIXED 11\n"
    small = "/MEMORY 4 MEGABYTES\n"
    cases = [("whole records whose groups fit", one, [], expected),
             ("whole records whose groups fit only into the most memory", one + small,
              ["MOMEMAGG"], expected),
             ("records of two lengths", two + small, [], mixed)]
    for what, options, messages, want in cases:
        status, ids, text = run(work, options + "/FIELDS amt 3 EN 4\n/SUMMARIZE TOTAL amt\n"
                                "/OUTFILE out.dat OVERWRITE\n")
        # The sort's warning of its whole-record key (SFSW, with PH0EX) and of a small memory
        # (MMNI) come too.
        if status not in (0, 1) or [i for i in ids if i not in ("SFSW", "PH0EX", "MMNI")] != messages:
            fail(what, f"status {status}, {ids} != {messages}\n{text[-2000:]}")
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            data = f.read()
        if isinstance(want, bytes) and data != want:
            fail(what, "differs from sort piped into uniq -c and awk")
        elif not isinstance(want, bytes) and not same(
                collections.Counter(data.splitlines(keepends=True)), want):
            fail(what, "differs from the python3 fold of the distinct records")


def kept_records_on_any_processor_count(work):
    """A summarising sort whose groups fit keeps each group's first record (its tag, a field no
    summary names) and its LAST value from the group's last record, as LC_ALL=C sort -s piped
    into awk does, whether the run may use one, two or six processors and whether one memory
    load or many hold the input."""
    rng = random.Random(57)
    path = os.path.join(work, "in.txt")
    with open(path, "w") as f:
        f.write(once("kept records", lambda: "".join(
            "k%04d%8d%8d%07d\n" % (rng.randrange(9000), rng.randrange(-10000, 10001),
                                   rng.randrange(100000), n)
            for n in range(400000))))
    fold = ("function out() { if (n) printf \"%s%8d%8d%s\\n\", key, s, l, tag }"
            "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0; z = substr($0, 14, 8) + 0;"
            "  if (n && k == key) { s += a; l = z } else { out(); key = k; s = a; l = z;"
            "  tag = substr($0, 22, 7); n = 1 } } END { out() }")
    expected = sorted_and_folded("kept records folded", path, 5, fold)
    for processors in ("1", "2", "6"):
        for memory in ("", "/MEMORY 24 MEGABYTES\n"):
            what = f"kept records on {processors} processors {memory.strip()}"
            done = subprocess.run(
                [TALVANE], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                input=(memory + "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, "
                       "amount 6 EN 8, late 14 EN 8\n/KEYS k\n/SUMMARIZE TOTAL amount, "
                       "LAST late\n/OUTFILE out.txt OVERWRITE\n").encode(),
                env=dict(os.environ, VARNHOLT_MAXIMUM_CPU_PROCESSES=processors, **MODE))
            text = done.stdout.decode("latin-1")
            if done.returncode not in (0, 1):
                fail(what, text)
                continue
            check_folded(what, work, 5, expected, text)


def tables_split_into_shares(work):
    """A converted summarising sort of many groups on four processors, its table split by key
    hash into shares folded on workers of their own and merged: in memory, and spilled (a
    /DATASIZE far below its records and a /MEMORY that holds two shares but not their groups, so
    that the shares write their runs to the one sub-sort). The groups of a few keys outgrow their
    total's field and start again (435), their older entries handed to their shares with the
    rest as the first table splits. Each output byte-identical to LC_ALL=C sort -s piped into an
    awk fold that keeps each group's first record (its tag)."""
    rng = random.Random(59)
    path = os.path.join(work, "in.txt")

    def line(n):
        if n % 100 == 0:
            return "h%07d%6d%07d\n" % (rng.randrange(50), rng.randrange(900000, 1000000), n)
        return "k%07d%6d%07d\n" % (rng.randrange(700000), rng.randrange(1000), n)
    with open(path, "w") as f:
        f.write(once("shared tables", lambda: "".join(line(n) for n in range(1000000))))
    fold = ("function out() { if (n) printf \"%s%6d%s\\n\", key, s, tag }"
            "{ k = substr($0, 1, 8); a = substr($0, 9, 6) + 0;"
            "  if (n && k == key && s + a < 1000000) { s += a } else { out(); key = k; s = a;"
            "  tag = substr($0, 15, 7); n = 1 } } END { out() }")
    expected = sorted_and_folded("shared tables folded", path, 8, fold)
    cases = [("groups in shares", "/MEMORY 200 MEGABYTES\n", False),
             ("groups in shares spilled",
              "/DATASIZE 1000 RECORDS\n/MEMORY 64 MEGABYTES\n/WORKSPACE .\n", True)]
    for what, options, spilled in cases:
        status, ids, text = run(work, options + "/INFILE in.txt FIXED 22\n/FIELDS k 1 CHARACTER 8,"
                                " amt 9 EN 6\n/KEYS k\n/SUMMARIZE TOTAL amt\n"
                                "/OUTFILE out.txt OVERWRITE\n",
                                dict(MODE, VARNHOLT_MAXIMUM_CPU_PROCESSES="4"))
        # The overflows' 435, up to the limit on warnings (MSGRL).
        if status not in (0, 1) or "SOVFL" not in ids or [
                i for i in ids if i not in ("MMNI", "SOVFL", "MSGRL")]:
            fail(what, f"status {status}, {sorted(set(ids))}\n{text[-2000:]}")
            continue
        check_folded(what, work, 8, expected, text)
        if spilled == ("Workspace used (bytes):                0" in text):
            fail(what, "work space " + ("not used" if spilled else "used"))


def sequential_totals(lines, key_of, text_of, width):
    """The groups a fold in input order makes of lines sorted stably by key: per key, totals of
    Decimal values, a group started again where the total would need more than width bytes (its
    digits without leading zeros, the sign)."""
    groups = []
    for line in sorted(lines, key=key_of):
        value = Decimal(text_of(line))
        if groups and groups[-1][0] == key_of(line):
            total = groups[-1][1] + value
            if len(str(abs(total))) + (total < 0) <= width:
                groups[-1][1] = total
                continue
        groups.append([key_of(line), value])
    return groups


def edited_totals(work):
    """Totals of edited numerics of many shapes (signs, points, blanks, fractions of different
    lengths, totals below 1 that lose their zero in a narrow field) come out of the hash table
    as the sorted road writes them, byte for byte, and equal Decimal sums; totals overflowing a
    narrow field give 435 and split their groups as a fold in input order does."""
    if MODE:
        return  # compares the hashed and the sorted road itself
    rng = random.Random(61)
    shapes = ("%d", "%+d", "%d.5", "-%d.25", "%d.125", " %d", "-%d", "%d.", "+%d.0")
    # Each key's small totals go .75, .25, .50, .00 and again: below 1, with no room for the
    # zero in front of the point.
    smalls = (".75", "-.5", ".25", "-.5")
    seen = collections.Counter()
    lines = []
    for n in range(60000):
        key = "k%03d" % rng.randrange(500)
        wide = rng.choice(shapes) % rng.randrange(1000)
        small = smalls[seen[key] % 4]
        seen[key] += 1
        narrow = "%d" % rng.randrange(-400, 400)
        lines.append("%s%-10s%3s%4s\n" % (key, wide, small, narrow) if n % 3 == 0 else
                     "%s%10s%3s%4s\n" % (key, wide, small, narrow))
    # A wide total below 1 (.75, kept without its zero) less a smaller value.
    for wide in (".25", ".5", "-.25"):
        small = smalls[seen["k999"] % 4]
        seen["k999"] += 1
        lines.append("k999%10s%3s%4s\n" % (wide, small, "1"))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    fields = "/FIELDS k 1 CHARACTER 4, wide 5 EN 10, small 15 EN 3, narrow 18 EN 4\n"

    def fold(summary, env):
        done = subprocess.run(
            [TALVANE], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            input=("/INFILE in.txt STREAM LF\n" + fields + "/KEYS k\n/SUMMARIZE " + summary +
                   "\n/OUTFILE out.txt OVERWRITE\n").encode(), env=dict(os.environ, **env))
        with open(os.path.join(work, "out.txt")) as f:
            return done.returncode, "(SOVFL)" in done.stdout.decode("latin-1"), f.read()
    # Totals that fit whatever records a fold meets first: the sort's bytes.
    if fold("TOTAL wide", MODES["hashed"]) != fold("TOTAL wide", {"VARNHOLT_ULTRA": "0"}):
        fail("edited totals", "the hash table wrote other bytes than the sort")
    want = collections.defaultdict(Decimal)
    for line in lines:
        want[line[:4]] += Decimal(line[4:14])
    want = {k: (v, (".00", ".75", ".25", ".50")[seen[k] % 4]) for k, v in want.items()}
    # Both roads fold each key into one record: no small total needs its zero.
    for road, env in (("hashed", MODES["hashed"]), ("sorted", {"VARNHOLT_ULTRA": "0"})):
        status, overflowed, text = fold("TOTAL wide, TOTAL small", env)
        got = {line[:4]: (Decimal(line[4:14]), line[14:17]) for line in text.splitlines()}
        if status != 0 or len(text.splitlines()) != len(want) or got != want:
            wrong = sorted(k for k in want if got.get(k) != want[k])[:3]
            fail(f"edited totals, {road}",
                 f"status {status}, {len(text.splitlines())} records for {len(want)} keys, "
                 f"totals differ from Decimal sums: {[(k, got.get(k), want[k]) for k in wrong]}")
    # A fold in input order splits the groups whose totals overflow where the table does.
    status, overflowed, text = fold("TOTAL narrow", MODES["hashed"])
    want = [(k, v) for k, v in sequential_totals(lines, lambda l: l[:4], lambda l: l[17:21], 4)]
    got = [(line[:4], Decimal(line[17:21])) for line in text.splitlines()]
    if status != 1 or not overflowed or got != want:
        fail("overflowing totals", f"status {status}, 435 {overflowed}, "
                                   f"{len(got)} groups against {len(want)}")

def grouping_sorts_on_few_processors(work):
    """A summarising sort whose groups fit is folded in the hash table when the run may use one
    or two processors too (the loads of the parallel phase 1 go to the table without sort
    workers): its output equals python's totals and the sorted road's bytes."""
    if MODE:
        return  # compares the roads itself
    rng = random.Random(67)
    lines = once("few processors", lambda: ["%05d%8d\n" % (rng.randrange(10000),
                                                          rng.randrange(-99999, 100000))
                                            for _ in range(600000)])
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    want = collections.defaultdict(int)
    for line in lines:
        want[line[:5]] += int(line[5:13])
    expected = "".join("%s%8d\n" % (k, v) for k, v in sorted(want.items()))
    task_text = ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, amt 6 EN 8\n/KEYS k\n"
                 "/SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    for processors in ("1", "2"):
        for road, env in (("hashed", {}), ("sorted", {"VARNHOLT_ULTRA": "0"})):
            what = f"grouping sort on {processors} processors, {road}"
            done = subprocess.run(
                [TALVANE], cwd=work, input=task_text.encode(), stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                env=dict(os.environ, VARNHOLT_MAXIMUM_CPU_PROCESSES=processors, **env))
            if done.returncode != 0:
                fail(what, done.stdout.decode("latin-1"))
                continue
            with open(os.path.join(work, "out.txt")) as f:
                if f.read() != expected:
                    fail(what, "differs from python's totals")

def subcube_records(work):
    """IsSubcubeRecord("S.G2") of a SUBCUBE of three named groups answers 1 exactly for the
    records of G2's grouping set: an output selecting them holds a GROUP BY a, and a reformat
    writing the answer beside every record marks as many; a group the set does not have is
    refused with 2220."""
    rows = generate(os.path.join(work, "in.dat"), 20000, 9, 29)
    base = ("/INFILE in.dat FIXED 18\n" + FIELDS +
            '/DERIVEDFIELD g FUNCTIONCALL IsSubcubeRecord("S.{group}") 1 EN\n/CONDITION c g = 1\n'
            "/DIMENSIONSET S SUBCUBE G1 (a, b), G2 (a), G3 (b)\n/GROUPBY S /SUMMARIZE TOTAL amt\n")
    text = base.format(group="G2") + ("/OUTFILE two.dat OVERWRITE\n/INCLUDE c\n"
                                      "/OUTFILE all.dat OVERWRITE STREAM LF\n/REFORMAT a, b, amt, g\n")
    status, ids, out = run(work, text)
    if status != 0:
        return fail("subcube records", out)
    by_a = collections.Counter((r[0], r[4]) for r in reference(rows, set(), [{0}]))
    with open(os.path.join(work, "two.dat")) as f:
        two = collections.Counter((line[0:2], int(line[8:14])) for line in f)
    if two != by_a:
        fail("subcube records", f"selected {sorted(two - by_a)[:4]} beyond the GROUP BY a")
    with open(os.path.join(work, "all.dat")) as f:
        marks = collections.Counter(line[10] for line in f)
    others = sum(reference(rows, set(), [{0, 1}, {1}]).values())
    if marks != collections.Counter({"1": len(by_a), "0": others}):
        fail("subcube records", f"answers {dict(marks)}, {len(by_a)} ones and {others} zeros wanted")
    status, ids, out = run(work, base.format(group="G9") + "/OUTFILE two.dat OVERWRITE\n/INCLUDE c\n")
    if status != 2 or ids[:1] != ["AGGRPDEF"] or '"S.G9"' not in out:
        fail("subcube group not defined", f"status {status}, {ids}\n{out}")


# Enough records (5.75 MB) that the default phase 1 takes the parallel control (from 5 MiB of
# input) and that a CUBE of (b, c) read once from a pipe outgrows the memory of its two paths
# under /MEMORY 80 MEGABYTES (from about 200,000 records); more only cost time.
ROWS = 250000


def spilled_rows(work):
    """ROWS records of a city (or an orphan), b, c, amt and val written to in.dat (23 bytes a
    line), and their rows."""
    def make():
        rng = random.Random(43)
        cities = sorted(REGION) + ["ZZ"]
        rows, lines = [], []
        for _ in range(ROWS):
            a, b, c = rng.choice(cities), "%04d" % rng.randrange(200), "%04d" % rng.randrange(10000)
            # Amounts small enough that even the grand total fits its six places.
            amt, val = rng.randrange(2), rng.randrange(1000)
            rows.append(((a, b, c), amt, val))
            lines.append(f"{a}{b}{c}{amt:6d}{val:6d}\n")
        return rows, "".join(lines)
    rows, data = once("spilled paths", make)
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write(data)
    return rows


SPILLED_FIELDS = ("/INFILE {source} FIXED 23\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 4, "
                  "c 7 CHARACTER 4, amt 11 EN 6, val 17 EN 6\n")


def spilled_reference(rows, expansions, sets):
    """GROUP BY GROUPING SETS over spilled_rows's rows, each dimension in expansions standing for
    every value its function gives where a set keeps it: (a, b, c, TOTAL amt, AVERAGE val). Each
    set folds the rows by the values it keeps first and expands the distinct values only."""
    result = collections.Counter()
    for kept in sets:
        dims = sorted(kept)
        if dims:
            take = operator.itemgetter(*dims)
            project = take if len(dims) > 1 else lambda values: (take(values),)
        else:
            project = lambda values: ()
        folded = {}
        for values, amt, val in rows:
            key = project(values)
            g = folded.get(key)
            if g is None:
                folded[key] = [amt, val, 1]
            else:
                g[0] += amt
                g[1] += val
                g[2] += 1
        groups = collections.defaultdict(lambda: [0, 0, 0])
        for key, (amt, val, n) in folded.items():
            kept_values = iter(key)
            choices = []
            for i in range(3):
                if i in kept:
                    v = next(kept_values)
                    choices.append(expansions[i](v) if i in expansions else (v,))
                else:
                    choices.append((None,))
            for expanded in itertools.product(*choices):
                g = groups[expanded]
                g[0] += amt
                g[1] += val
                g[2] += n
        for key, (total, vals, n) in groups.items():
            result[key + (total, half_up(vals, n))] += 1
    return result


def spilled_expected(rows, expanded, expansions, sets):
    """spilled_reference's multiset, made once for the same rows, expansions (expanded names
    them, "" for none) and grouping sets, whichever check asks for it."""
    return once(("spilled reference", id(rows), expanded, tuple(tuple(sorted(s)) for s in sets)),
                lambda: spilled_reference(rows, expansions, sets))


def half_up(total, count):
    """total / count rounded half away from zero, as Decimal's ROUND_HALF_UP rounds it."""
    whole, rest = divmod(abs(total), count)
    whole += 1 if 2 * rest >= count else 0
    return -whole if total < 0 else whole


def spilled_records(data, dims):
    """The output (its bytes) of a spilled_rows task as its reference gives it, and its lines."""
    lines = data.decode().splitlines()
    columns = [[None if v.strip() == LABEL else v for v in (line[at:to] for line in lines)]
               if i in dims else [None] * len(lines)
               for i, (at, to) in enumerate(((0, 2), (2, 6), (6, 10)))]
    got = collections.Counter(zip(*columns, (int(line[10:16]) for line in lines),
                                  (int(line[16:22]) for line in lines)))
    return got, lines


def judged(verdicts, data, judge):
    """judge(data), the list of what is wrong with an output's bytes, made once for the same
    bytes: the roads of a case mostly write the same output, whose checks depend on its bytes
    alone. verdicts holds the last output judged."""
    if data not in verdicts:
        verdicts.clear()
        verdicts[data] = judge(data)
    return verdicts[data]


def output_of(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def spilled_paths(work):
    """Paths that no sort can stand in for spill their tables to work files when their groups
    outgrow memory and fold equal keys again when the runs are merged: a SUBCUBE over a
    geography under /MEMORY 4 MEGABYTES, and a CUBE of two read once from a named pipe, each with
    a TOTAL and an AVERAGE against a GROUP BY reference, with work space used."""
    rows = spilled_rows(work)
    fields = SPILLED_FIELDS

    cases = [
        ("spilled hierarchy", "in.dat", "/MEMORY 4 MEGABYTES\n",
         "/DIMENSIONSET S SUBCUBE (a HIERARCHY GEO OMIT ROOT, b, c) ORPHANVALUES GEO INCLUDE "
         "NOWARN\n", "GEO OMIT ROOT", {0: lambda v: geo_levels(v, "OMIT ROOT")}, [{0, 1, 2}]),
        ("spilled paths over a pipe", "pipe.dat", "/MEMORY 80 MEGABYTES\n",
         f"/DIMENSIONSET S CUBE (b, c) ALLVALUELABELS b '{LABEL}' c '{LABEL}'\n", "", {},
         cube({1, 2})),
    ]
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    with open(os.path.join(work, "in.dat"), "rb") as f:
        data = f.read()
    for what, source, memory, dimensions, expanded, expansions, sets in cases:
        status, ids, text = run_fed(work, fields.format(source=source) + GEO + memory +
                                    "/WORKSPACE .\n" + dimensions +
                                    "/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n"
                                    "/OUTFILE out.dat OVERWRITE\n",
                                    fifo if source == "pipe.dat" else None, data)
        if status not in (0, 1) or not set(ids) <= {"MMNI"}:
            fail(what, f"status {status}, {ids}\n{text[-3000:]}")
            continue
        if "Workspace used (bytes):                0" in text:
            fail(what, "no work space used")
        dims = set().union(*sets)
        want = spilled_expected(rows, expanded, expansions, sets)

        def judge(data):
            got, _ = spilled_records(data, dims)
            if not same(got, want):
                return [f"{sorted(got - want, key=str)[:3]} too many, "
                        f"{sorted(want - got, key=str)[:3]} missing"]
            return []
        # Both modes write the same bytes where they fold alike.
        for why in judged(MADE.setdefault(("spilled paths judged", what), {}),
                          output_of(work, "out.dat"), judge):
            fail(what, why)


def serial_and_parallel_roads(work):
    """Every kind of path aggregated whichever phase 1 reads its inputs: the parallel control
    (the default), and the serial phase 1 (VARNHOLT_ULTRA=0, a serial run with
    VARNHOLT_MAXIMUM_PROCESSES=0), which feeds the hash table of a path that only the table
    serves (hierarchies, no dimensions, several paths from one read of a named pipe; the
    hierarchy under /MEMORY 4 MEGABYTES releases its entries to its sub-sort and merges them
    back) and of a path of plain dimensions on a serial run (VARNHOLT_ULTRA=0 sorts that one).
    Each output against a GROUP BY reference, every grouping set of plain dimensions in key
    order, the work space used exactly where the table released entries."""
    if MODE:
        return  # chooses the roads itself
    rows = spilled_rows(work)
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    with open(os.path.join(work, "in.dat"), "rb") as f:
        data = f.read()
    geo = {0: lambda v: geo_levels(v, "OMIT ROOT")}
    labels = f"ALLVALUELABELS a '{LABEL}' b '{LABEL}'"
    orphans = "ORPHANVALUES GEO INCLUDE NOWARN"
    # (what, source, memory, dimension set, expansions, grouping sets, spills)
    cases = [
        ("hierarchy rollup", "in.dat", "",
         f"ROLLUP (a HIERARCHY GEO OMIT ROOT, b) {labels} {orphans}", geo, [{0, 1}, {0}, set()],
         False),
        ("spilled hierarchy", "in.dat", "/MEMORY 4 MEGABYTES\n",
         f"SUBCUBE (a HIERARCHY GEO OMIT ROOT, b, c) {orphans}", geo, [{0, 1, 2}], True),
        ("no dimensions", "in.dat", "", "SUBCUBE ()", {}, [set()], False),
        ("paths over a pipe", "pipe.dat", "", f"CUBE (a, b) {labels}", {}, cube({0, 1}), False),
        ("plain rollup", "in.dat", "", f"ROLLUP (b, a) {labels}", {}, [{0, 1}, {1}, set()],
         False),
    ]
    roads = ROADS
    for what, source, memory, dimensions, expansions, sets, spills in cases:
        want = spilled_expected(rows, "GEO OMIT ROOT" if expansions else "", expansions, sets)
        dims = set().union(*sets)

        def judge(data):
            got, lines = spilled_records(data, dims)
            problems = []
            if not same(got, want):
                problems.append(f"{sorted(got - want, key=str)[:3]} too many, "
                                f"{sorted(want - got, key=str)[:3]} missing")
            keyed = [tuple(line[w:w + n].strip() for w, n in ((0, 2), (2, 4), (6, 4)))
                     for line in lines]
            if expansions == {} and not in_key_order(keyed, sorted(dims)):
                problems.append("a grouping set out of key order")
            return problems
        verdicts = {}
        for road, env in roads.items():
            case = f"{what} on the {road} road"
            status, ids, text = run_fed(
                work, SPILLED_FIELDS.format(source=source) + GEO + memory + "/WORKSPACE .\n" +
                f"/DIMENSIONSET S {dimensions}\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n/OUTFILE out.dat OVERWRITE\n",
                fifo if source == "pipe.dat" else None, data, env)
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{text[-3000:]}")
                continue
            if ("Workspace used (bytes):                0" not in text) == (not spills):
                fail(case, "work space used" if not spills else "no work space used")
            for why in judged(verdicts, output_of(work, "out.dat"), judge):
                fail(case, why)


def delimited_rows(count, seed):
    """count lines "k,amt,val,tail" (amt signed, val 0-999) and their (k, amt, val) rows."""
    def make():
        rng = random.Random(seed)
        rows = [("%03d" % rng.randrange(40), rng.randrange(-99999, 100000), rng.randrange(1000))
                for _ in range(count)]
        return rows, "".join(f"{k},{amt},{val},t{k}\n" for k, amt, val in rows)
    return once(("delimited rows", count, seed), make)


def paths_left_to_the_run(work):
    """Paths whose hash table does not fold the records, or outgrows its memory, on every road
    (ROADS; the parallel control takes the pipe and the rollup's fixed-length file, not the
    delimited file): a grand total (SUBCUBE ()) of delimited
    totals is the run's one group in input order, in memory, over sortwork and from a named pipe:
    one record, the first line's key and tail with python3's total and rounded average; a plain
    ROLLUP whose groups outgrow its table under /MEMORY 4 MEGABYTES releases them to its
    sub-sort and reads its file once (the message of its partial last record comes once), every
    grouping set equal to a GROUP BY reference and in key order; so does a summarising sort
    converted on a /DATASIZE far below its records, its output byte-identical to
    LC_ALL=C sort -s piped into an awk fold."""
    if MODE:
        return  # chooses the roads itself
    rows, lines = delimited_rows(200000, 57)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write(lines)
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    total = sum(amt for _, amt, _ in rows)
    average = int((Decimal(sum(val for _, _, val in rows)) / len(rows)).quantize(
        Decimal(1), rounding=ROUND_HALF_UP))
    grand = ("{memory}/INFILE {source} STREAM LF FIELDSEPARATOR \",\"\n"
             "/FIELDS k 1: - 1: CHARACTER, amt 2: - 2: EN, val 3: - 3: EN, t 4: - 4: CHARACTER\n"
             "/DIMENSIONSET S SUBCUBE ()\n/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n"
             "/OUTFILE out.txt OVERWRITE\n")
    spilled = spilled_rows(work)
    with open(os.path.join(work, "in.dat"), "ab") as f:
        f.write(b"C1")  # a partial last record
    labels = f"ALLVALUELABELS b '{LABEL}' c '{LABEL}'"
    rollup = (SPILLED_FIELDS.format(source="in.dat") + "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"
              f"/DIMENSIONSET S ROLLUP (b, c) {labels}\n"
              "/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n/OUTFILE out.dat OVERWRITE\n")
    rng = random.Random(67)
    converted_lines = once("converted lines", lambda: "".join(
        "%02d%04d%6d\n" % (rng.randrange(100), rng.randrange(10000), rng.randrange(1000))
        for _ in range(300000)))
    with open(os.path.join(work, "gs.dat"), "w") as f:
        f.write(converted_lines + "01")  # a partial last record
    fold = ("{k=substr($0,1,6); v=substr($0,7,6)+0; if (NR>1 && k!=p) {printf \"%s%6d\\n\", "
            "p, s; s=0} p=k; s+=v} END {if (NR) printf \"%s%6d\\n\", p, s}")
    folded = once("converted folded", lambda: subprocess.run(
        f"LC_ALL=C sort -s -k1.1,1.6 | awk '{fold}'", shell=True, input=converted_lines.encode(),
        stdout=subprocess.PIPE, check=True).stdout)
    converted = ("/DATASIZE 1000 RECORDS\n/MEMORY 6 MEGABYTES\n/WORKSPACE .\n"
                 "/INFILE gs.dat FIXED 13\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 4, amt 7 EN 6\n"
                 "/KEYS a, b\n/SUMMARIZE TOTAL amt\n/OUTFILE gs.out OVERWRITE\n")
    # (what, task, the pipe's data or none)
    cases = [
        ("grand total of delimited totals", grand.format(memory="", source="in.txt"), None),
        ("grand total of delimited totals over sortwork",
         grand.format(memory="/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", source="in.txt"), None),
        ("grand total of delimited totals from a pipe",
         grand.format(memory="", source="pipe.txt"), lines.encode()),
        ("plain rollup spilled", rollup, None),
        ("converted sort spilled", converted, None),
    ]
    roads = ROADS
    verdicts = {}
    for what, text, data in cases:
        for road, env in roads.items():
            case = f"{what} on the {road} road"
            status, ids, out = run_fed(work, text, fifo if data is not None else None, data, env)
            ids = [i for i in ids if i != "MMNI"]
            if what.startswith("converted"):
                with open(os.path.join(work, "gs.out"), "rb") as f:
                    got = f.read()
                if status != 1 or ids != ["CRPTDFIXED"] or got != folded:
                    fail(case, f"status {status}, {ids} (the partial record's message once), "
                               f"{'the' if got == folded else 'not the'} bytes of sort -s | awk"
                               f"\n{out[-3000:]}")
                continue
            if what.startswith("plain"):
                if status != 1 or ids != ["CRPTDFIXED"]:
                    fail(case, f"status {status}, {ids} (the partial record's message once)\n"
                               f"{out[-3000:]}")
                    continue
                if "Workspace used (bytes):                0" in out:
                    fail(case, "no work space used")
                want = spilled_expected(spilled, "", {}, [{1, 2}, {1}, set()])

                def judge(data):
                    got, lines_out = spilled_records(data, {1, 2})
                    problems = []
                    if not same(got, want):
                        problems.append(f"{sorted(got - want, key=str)[:3]} too many, "
                                        f"{sorted(want - got, key=str)[:3]} missing")
                    keyed = [("", line[2:6].strip(), line[6:10].strip()) for line in lines_out]
                    if not in_key_order(keyed, [1, 2]):
                        problems.append("a grouping set out of key order")
                    return problems
                for why in judged(verdicts, output_of(work, "out.dat"), judge):
                    fail(case, why)
                continue
            if status != 0 or ids or "Workspace used (bytes):" not in out:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = f.read().splitlines()
            first = rows[0]
            want = [f"{first[0]},{total},{average},t{first[0]}"]
            if [line.replace(" ", "") for line in got] != want:
                fail(case, f"{got} != {want}")


def delimited_dimension_levels(work):
    """A SUBCUBE of (a, b), (a), () over delimited fields a and b (words of 1-3 letters), and of
    (b, x), (b), () with x the one letter at the start of the line, a field at a fixed place
    (which the run compares as its copy in the key area), one path of three levels sorted by its
    keys:
    its lines exactly as the cascade of control breaks in key order writes them (each group's
    first line in input order with its delimited total and rounded average, each (a) after the
    first (a, b) of the next a, the grand total last), in memory and over sortwork, on every
    road."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(61)
    words = ["".join(rng.choice("abcdefgh") for _ in range(rng.randrange(1, 4)))
             for _ in range(30)]
    rows = [(rng.choice(words), rng.choice(words), rng.randrange(-9999, 10000),
             rng.randrange(1000)) for _ in range(150000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{a},{b},{amt},{val}\n" for a, b, amt, val in rows))

    def expected(first, second):
        """The lines of SUBCUBE (first, second), (first), () where first and second give a row's
        values of the two dimensions."""
        def line(group):
            a, b, _, _ = group[0]
            total = sum(r[2] for r in group)
            average = (Decimal(sum(r[3] for r in group)) / len(group)).quantize(
                Decimal(1), rounding=ROUND_HALF_UP)
            return f"{a},{b},{total},{int(average)}"
        by_first = collections.defaultdict(lambda: collections.defaultdict(list))
        for r in rows:
            by_first[first(r)][second(r)].append(r)
        # A coarser level writes its group when the finer one hands it the next group's first
        # record, which is written first.
        lines, closing = [], None
        for k in sorted(by_first):
            inner = by_first[k]
            finest = [line(inner[j]) for j in sorted(inner)]
            lines += finest[:1] + ([closing] if closing else []) + finest[1:]
            closing = line(sum((inner[j] for j in sorted(inner)), []))
        ordered = [r for k in sorted(by_first) for j in sorted(by_first[k])
                   for r in by_first[k][j]]
        return lines + [closing, line(ordered)]

    fields = ("{memory}/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
              "/FIELDS a 1: - 1: CHARACTER, b 2: - 2: CHARACTER, x 1 CHARACTER 1, "
              "amt 3: - 3: EN, val 4: - 4: EN\n"
              "/DIMENSIONSET S SUBCUBE ({first}, {second}), ({first}), ()\n"
              "/GROUPBY S /SUMMARIZE TOTAL amt, AVERAGE val\n/OUTFILE out.txt OVERWRITE\n")
    dimensions = {"a": lambda r: r[0], "b": lambda r: r[1], "x": lambda r: r[0][0]}
    roads = ROADS
    for (first, second), memory in itertools.product(
            (("a", "b"), ("b", "x")), ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
        want = once(("delimited levels", first, second),
                    lambda: expected(dimensions[first], dimensions[second]))
        for road, env in roads.items():
            case = (f"delimited dimensions ({first}, {second}) in levels"
                    f"{' over sortwork' if memory else ''} on the {road} road")
            status, ids, out = run(work, fields.format(memory=memory, first=first,
                                                       second=second), env)
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = [line.replace(" ", "") for line in f.read().splitlines()]
            if got != want:
                wrong = [(i, g, w) for i, (g, w) in enumerate(zip(got, want)) if g != w][:3]
                fail(case, f"{len(got)} lines against {len(want)}; first differences {wrong}")


def delimited_dimension_labels(work):
    """ROLLUP and CUBE over delimited dimensions (words of 1-3 letters, some enclosed in quotes,
    and a number n): every record equal to a GROUP BY ROLLUP or CUBE reference computed here,
    each dimension a grouping set drops showing its label's text in place of the field (inside
    the quotes where the record encloses it), longer or shorter than the values, empty for the
    default label, a number for the number; a ROLLUP's grouping sets in key order; in memory and
    over sortwork, on every road, and read once from a named pipe."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(73)
    words = ["".join(rng.choice("abcdefgh") for _ in range(rng.randrange(1, 4)))
             for _ in range(25)]
    rows = [(rng.choice(words), rng.choice(words), rng.randrange(5), rng.randrange(-9999, 10000))
            for _ in range(120000)]
    quoted = set(words[::3])
    lines = "".join(f"{chr(34) + a + chr(34) if a in quoted else a},{b},{n},{amt}\n"
                    for a, b, n, amt in rows).encode()
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(lines)
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    names = ("a", "b", "n")
    # Each dimension's label as the records show it, and as the task gives it (none: default).
    labels = {"a": ("ALLA", "'ALLA'"), "b": ("", None), "n": ("9", "9")}

    def expected(dims, sets):
        """(a, b, n, total) per group: a kept dimension's value, a dropped one's label, a field
        that is no dimension left empty."""
        finest = collections.defaultdict(int)
        for a, b, n, amt in rows:
            finest[(a, b, str(n))] += amt
        want = collections.Counter()
        for kept in sets:
            totals = collections.defaultdict(int)
            for key, amt in finest.items():
                totals[tuple(k if d in kept else (labels[d][0] if d in dims else "")
                             for d, k in zip(names, key))] += amt
            for key, total in totals.items():
                want[key + (str(total),)] += 1
        return want

    text = ("{memory}/INFILE {source} STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
            "/FIELDS a 1: - 1: CHARACTER, b 2: - 2: CHARACTER, n 3: - 3: EN, "
            "amt 4: - 4: EN\n"
            "/DIMENSIONSET S {kind} ({dims}) {labels}\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    # (kind, dimensions, memory, from the pipe)
    cases = [("ROLLUP", ("a", "b"), "", False),
             ("ROLLUP", ("b", "n", "a"), sortwork, False),
             ("CUBE", ("a", "b", "n"), "", False),
             ("CUBE", ("b", "n"), sortwork, False),
             ("ROLLUP", ("n", "a"), "", True)]
    roads = ROADS
    for kind, dims, memory, piped in cases:
        sets = ([set(dims[:k]) for k in range(len(dims), -1, -1)] if kind == "ROLLUP"
                else cube(dims))
        want = once(("delimited labels", dims, kind), lambda: expected(dims, sets))
        given = " ".join(f"{d} {labels[d][1]}" for d in dims if labels[d][1] is not None)
        task_text = text.format(memory=memory, source="pipe.txt" if piped else "in.txt",
                                kind=kind, dims=", ".join(dims),
                                labels=f"ALLVALUELABELS {given}" if given else "")
        for road, env in roads.items():
            case = (f"{kind} ({', '.join(dims)}) labelled{' over sortwork' if memory else ''}"
                    f"{' from a pipe' if piped else ''} on the {road} road")
            status, ids, out = run_fed(work, task_text, fifo if piped else None, lines, env)
            # Under a small memory the performance warning that more memory would help.
            if status != 0 or [i for i in ids if not memory or i != "CBAGGMEM"]:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got_lines = [line.replace(" ", "") for line in f.read().splitlines()]
            # A label stands inside the quotes of the field it replaces, or bare.
            if any(re.match(r'("ALLA"|ALLA),', line) is None
                   for line in got_lines if "ALLA" in line):
                fail(case, "a label beside its quotes")
                continue
            parsed = [next(csv.reader([line])) for line in got_lines]
            got = collections.Counter(
                tuple(f if d in dims else "" for d, f in zip(names, fields[:3])) + (fields[3],)
                for fields in parsed)
            if not same(got, want):
                fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")
                continue
            if kind != "ROLLUP":
                continue
            # Each grouping set's records ascend by the dimensions it keeps.
            by_set = collections.defaultdict(list)
            for fields in parsed:
                row = dict(zip(names, fields))
                kept = sum(1 for d in dims if row[d] != labels[d][0])
                by_set[kept].append(tuple(int(row[d]) if d == "n" else row[d]
                                          for d in dims[:kept]))
            if any(keys != sorted(keys) for keys in by_set.values()):
                fail(case, "a grouping set out of key order")


def delimited_label_places(work):
    """Labels of delimited dimensions beyond one field of one source, each grouping set against a
    GROUP BY reference computed here, in memory and over sortwork, on every road: a dimension
    over two fields replaced whole by its label (inside the quotes where both fields are
    enclosed); a field a and its first letter y, dimensions over shared bytes: where both are
    dropped the wider one's label stands for them, where only y is its label is followed by the
    rest of a; records of a fixed length keep it (a label shorter than the field followed by
    blanks; one longer than every value reported with 2299, the field keeping its bytes); two
    sources of ',' and ';', each record labelled by its own source's delimiters; fields apart by
    blanks, each label behind the blanks that part its field from the one before."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(83)
    # Words of two or three letters: a field is always wider than its first letter.
    words = ["".join(rng.choice("abcdefgh") for _ in range(rng.randrange(2, 4)))
             for _ in range(20)]
    rows = [(rng.choice(words), rng.choice(words), str(rng.randrange(5)), rng.randrange(100))
            for _ in range(60000)]
    half = len(rows) // 2
    inputs = {
        "in.txt": "".join(f"{a},{b},{n},{amt}\n" for a, b, n, amt in rows),
        "quoted.txt": "".join(f'"{a}","{b}",{n},{amt}\n' for a, b, n, amt in rows),
        "fixed.dat": "".join(f"{a},{b},{n},{amt:07d},".ljust(19) + "\n"
                             for a, b, n, amt in rows),
        "a.csv": "".join(f"{a},{b},{n},{amt}\n" for a, b, n, amt in rows[:half]),
        "b.ssv": "".join(f"{a};{b};{n};{amt}\n" for a, b, n, amt in rows[half:]),
        "blanks.txt": "".join(f"{amt:08d} {a}  {b}\n" for a, b, n, amt in rows),
    }
    for name, text in inputs.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)

    def stream(name, sep=","):
        return f"/INFILE {name} STREAM LF FIELDSEPARATOR \"{sep}\" ENCLOSEDBY '\"'\n"
    both = stream("a.csv") + stream("b.ssv", ";")
    fields = "/FIELDS a 1: - 1: CHARACTER, b 2: - 2: CHARACTER, n 3: - 3: EN, amt 4: - 4: EN\n"
    spans = ("/FIELDS ab 1: - 2: CHARACTER, a 1: - 1: CHARACTER, y 1:1 - 1:1 CHARACTER, "
             "n 3: - 3: EN, amt 4: - 4: EN\n")
    tail = "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n"

    def shown_spans(values, kept, _):
        """Fields 1 and 2 of a grouping set's record and its n, as (a, b, n)."""
        a, b, n = values
        return ((a, b) if "ab" in kept else ("ALL",)) + ((n,) if "n" in kept else ("",))

    def shown_shared(values, kept, _):
        """Field 1 of a grouping set's record (fields 2 and 3 are those of some record)."""
        a, _, _ = values
        if "a" not in kept:
            return ("ALLA",)
        return (a if "y" in kept else "*" + a[1:],)

    def shown_plain(values, kept, dims, labels=None):
        """a, b and n of a grouping set's record ("?" for a field that is no dimension)."""
        labels = labels or {"a": "*", "b": "", "n": "9"}
        return tuple(v if d in kept else labels[d] if d in dims else "?"
                     for d, v in zip("abn", values))

    def shown_blanks(values, kept, dims):
        return shown_plain(values, kept, dims, {"a": "*", "b": "BB"})

    def key_of(dims):
        """The dimension values of a row that a grouping set keeps or drops."""
        def key(row, kept):
            a, b, n, _ = row
            value = {"ab": (a, b), "a": a, "y": a[0], "b": b, "n": n}
            return tuple(value[d] for d in dims if d in kept), (a, b, n)
        return key

    def expected(dims, sets, shown):
        want = collections.Counter()
        key = key_of(dims)
        for kept in sets:
            totals, values = collections.defaultdict(int), {}
            for row in rows:
                k, v = key(row, kept)
                totals[k] += row[3]
                values[k] = v
            for k, total in totals.items():
                want[shown(values[k], kept, dims) + (str(total),)] += 1
        return want

    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    # (what, task, kind, dimensions, the fields of a record compared, how a grouping set shows)
    cases = [
        ("a dimension over two fields", stream("in.txt") + spans +
         "/DIMENSIONSET S ROLLUP (ab, n) ALLVALUELABELS ab 'ALL'\n" + tail,
         "ROLLUP", ("ab", "n"), shown_spans),
        ("a dimension over two enclosed fields over sortwork", sortwork + stream("quoted.txt") +
         spans + "/DIMENSIONSET S ROLLUP (ab, n) ALLVALUELABELS ab 'ALL'\n" + tail,
         "ROLLUP", ("ab", "n"), shown_spans),
        ("a field and its first letter", stream("in.txt") + spans +
         "/DIMENSIONSET S CUBE (a, y) ALLVALUELABELS a 'ALLA' y '*'\n" + tail,
         "CUBE", ("a", "y"), shown_shared),
        ("its first letter and the field over sortwork", sortwork + stream("in.txt") + spans +
         "/DIMENSIONSET S CUBE (y, a) ALLVALUELABELS a 'ALLA' y '*'\n" + tail,
         "CUBE", ("y", "a"), shown_shared),
        ("records of a fixed length", "/INFILE fixed.dat FIXED 20 FIELDSEPARATOR \",\"\n" +
         fields + "/DIMENSIONSET S ROLLUP (a, b) ALLVALUELABELS a '*'\n" + tail,
         "ROLLUP", ("a", "b"), shown_plain),
        ("fields apart by blanks", "/INFILE blanks.txt STREAM LF\n/FIELDS amt 1 EN 8, "
         "a 2: - 2: CHARACTER, b 3: - 3: CHARACTER\n" +
         "/DIMENSIONSET S ROLLUP (a, b) ALLVALUELABELS a '*' b 'BB'\n" + tail,
         "ROLLUP", ("a", "b"), shown_blanks),
        ("sources of two delimiters", both + fields +
         "/DIMENSIONSET S CUBE (a, n) ALLVALUELABELS a '*' n 9\n" + tail,
         "CUBE", ("a", "n"), shown_plain),
        ("sources of two delimiters over sortwork", sortwork + both + fields +
         "/DIMENSIONSET S ROLLUP (b, a) ALLVALUELABELS a '*'\n" + tail,
         "ROLLUP", ("b", "a"), shown_plain),
    ]
    roads = ROADS
    for what, text, kind, dims, shown in cases:
        sets = ([set(dims[:k]) for k in range(len(dims), -1, -1)] if kind == "ROLLUP"
                else cube(dims))
        want = once(("label places", what), lambda: expected(dims, sets, shown))
        for road, env in roads.items():
            case = f"{kind} ({', '.join(dims)}): {what} on the {road} road"
            status, ids, out = run(work, text, env)
            if status != 0 or [i for i in ids if "/MEMORY" not in text or i != "CBAGGMEM"]:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                data = f.read().decode()
            lines = data.splitlines()
            if "FIXED" in text:
                if len(data) != 20 * len(lines) or any(len(line) != 19 for line in lines):
                    fail(case, "a record that is not 20 bytes")
                    continue
                parsed = [[v.strip() for v in line.split(",")] for line in lines]
                parsed = [p[:3] + [str(int(p[3]))] for p in parsed]
            elif "b.ssv" in text:
                if any("," in line and ";" in line for line in lines):
                    fail(case, "a record of both delimiters")
                    continue
                parsed = [re.split("[,;]", line.replace(" ", "")) for line in lines]
            elif "blanks" in text:
                if any(len(line.split()) != 3 for line in lines):
                    fail(case, "a label joined to the field before it")
                    continue
                parsed = [line.split()[1:] + ["", str(int(line[:8]))] for line in lines]
            else:
                if "quoted" in text and any(line.startswith("ALL") for line in lines):
                    fail(case, "a label beside its quotes")
                    continue
                parsed = [next(csv.reader([line.replace(" ", "")])) for line in lines]
            if shown is shown_shared:
                parsed = [[p[0], p[-1]] for p in parsed]
            elif shown in (shown_plain, shown_blanks):
                parsed = [[v if d in dims else "?" for d, v in zip("abn", p)] + [p[3]]
                          for p in parsed]
            got = collections.Counter(tuple(p) for p in parsed)
            if not same(got, want):
                fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")

    # A label longer than every value of a field in records of a fixed length: the grand total
    # keeps a value of the field, and the warning says so with the record.
    text = ("/INFILE fixed.dat FIXED 20 FIELDSEPARATOR \",\"\n" + fields +
            "/DIMENSIONSET S ROLLUP (a) ALLVALUELABELS a 'LONGLABEL'\n" + tail)
    total = sum(row[3] for row in rows)
    for road, env in roads.items():
        case = f"a label longer than the field in records of a fixed length on the {road} road"
        status, ids, out = run(work, text, env)
        with open(os.path.join(work, "out.txt")) as f:
            lines = f.read().splitlines()
        last = [v.strip() for v in lines[-1].split(",")] if lines else []
        if (status != 0 or ids != ["BADLABEL"] or "LONGLABEL" in "".join(lines) or
                last[:1] == [] or last[0] not in words or int(last[3]) != total):
            fail(case, f"status {status}, {ids}, last record {last}\n{out[-3000:]}")


def spans_of_enclosed_fields(work):
    """A dimension over two delimited fields (1: - 2:) read with ENCLOSEDBY '"', whose values are
    quoted or not at random (always when they hold the separator or a quote, doubled inside),
    from one source and from two sources of ',' and ';': each record's span is the two fields'
    texts joined by its own source's separator, so that '"a",b' and 'a,"b"' are one group and
    each grouping set equals a python3 GROUP BY over the records read by its csv module; ROLLUP
    and CUBE, in memory and over sortwork, on every road, and a CUBE read once from a named pipe
    (its paths folded from the one read). The coarser levels split the groups of such spans."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(191)

    def enclosed(value, sep):
        return '"' + value.replace('"', '""') + '"' \
            if sep in value or '"' in value or rng.random() < 0.3 else value

    def text(sep, longest):
        return "".join(rng.choice("ab" + sep + '"') for _ in range(rng.randrange(0, longest + 1)))
    # (a, b, n, amount, the record's source's separator)
    rows = [(text(",", 3), text(",", 2), str(rng.randrange(3)), rng.randrange(100), ",")
            for _ in range(60000)]
    halves = rows[:30000] + [(text(";", 3), text(";", 2), str(rng.randrange(3)),
                              rng.randrange(100), ";") for _ in range(30000)]
    for name, lines in (("one.csv", rows), ("a.csv", halves[:30000]), ("b.ssv", halves[30000:])):
        with open(os.path.join(work, name), "w") as f:
            f.write("".join(f"{enclosed(a, sep)}{sep}{enclosed(b, sep)}{sep}{n}{sep}{amt}\n"
                            for a, b, n, amt, sep in lines))
    with open(os.path.join(work, "one.csv"), "rb") as f:
        piped = f.read()
    fifo = os.path.join(work, "pipe.csv")
    os.mkfifo(fifo)

    def expected(records, sets):
        want = collections.Counter()
        for kept in sets:
            totals = collections.defaultdict(int)
            for a, b, n, amt, sep in records:
                totals[(a + sep + b if "ab" in kept else "ALL", n if "n" in kept else "")] += amt
            for key, total in totals.items():
                want[key + (total,)] += 1
        return want

    def shown(line):
        sep = ";" if ";" in line else ","
        fields = next(csv.reader([line], delimiter=sep))
        if fields[0] == "ALL" and len(fields) == 3:
            return ("ALL", fields[1], int(fields[2]))
        return (fields[0] + sep + fields[1], fields[2], int(fields[3]))

    def source(name, sep=","):
        return f"/INFILE {name} STREAM LF FIELDSEPARATOR \"{sep}\" ENCLOSEDBY '\"'\n"
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    both = source("a.csv") + source("b.ssv", ";")
    cases = (
        # (what, memory, sources, kind, records, fed through the pipe)
        ("one source", "", source("one.csv"), "ROLLUP", rows, False),
        ("one source over sortwork", sortwork, source("one.csv"), "CUBE", rows, False),
        ("one source read once from a pipe", "", source("pipe.csv"), "CUBE", rows, True),
        ("two sources of ',' and ';'", "", both, "CUBE", halves, False),
        ("two sources of ',' and ';' over sortwork", sortwork, both, "ROLLUP", halves, False),
    )
    for what, memory, sources, kind, records, fed in cases:
        dims = ("ab", "n")
        sets = [set(dims[:k]) for k in range(len(dims), -1, -1)] if kind == "ROLLUP" \
            else cube(dims)
        want = expected(records, sets)
        text = (memory + sources + "/FIELDS ab 1: - 2: CHARACTER, n 3: - 3: EN, amt 4: - 4: EN\n"
                f"/DIMENSIONSET S {kind} (ab, n) ALLVALUELABELS ab 'ALL'\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        for road, env in ROADS.items():
            case = f"{kind} (ab, n) of spans of enclosed fields: {what} on the {road} road"
            status, ids, out = run_fed(work, text, fifo if fed else None, piped, env)
            if status != 0 or [i for i in ids if not memory or i != "CBAGGMEM"]:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = collections.Counter(shown(line) for line in f.read().splitlines())
            if not same(got, want):
                fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


WIDE_CODECS = {"UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be", "UTF-32LE": "utf-32-le",
               "UTF-32BE": "utf-32-be"}


def wide_output_lines(work, case, task, env, memory, encoding):
    """The bytes of out.txt that task writes in env and their lines in the wide encoding (none
    after a failure told); with memory the run may warn that more would help."""
    status, ids, out = run(work, task, env)
    if status != 0 or [i for i in ids if not memory or i != "CBAGGMEM"]:
        fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        return None, None
    with open(os.path.join(work, "out.txt"), "rb") as f:
        data = f.read()
    try:
        return data, data.decode(WIDE_CODECS[encoding]).splitlines()
    except UnicodeDecodeError as e:
        fail(case, f"{len(data)} bytes that are no text of the encoding: {e}")
        return None, None


def wide_delimited_labels(work):
    """Labels of delimited dimensions of records of two or four bytes a character (UTF-16 and
    UTF-32 of either byte order), each grouping set against a GROUP BY reference computed here,
    on every road: a label written in the records' encoding (a letter outside ASCII among its
    characters), inside the quotes of an enclosed field, an empty default label; records of a
    fixed length padded with the encoding's blanks behind a shorter label; fields apart by
    blanks, the label behind them; over sortwork. A label the task's characters cannot give
    ends the run with 2425."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(89)
    words = ["".join(rng.choice("abcdefgh") for _ in range(rng.randrange(2, 4)))
             for _ in range(15)]
    rows = [(rng.choice(words), rng.choice(words), rng.randrange(10000)) for _ in range(20000)]
    quoted = set(words[::3])
    q = chr(34)
    texts = {
        "quoted": "".join(f"{m:04d},{q + a + q},{q + b + q if b in quoted else b}\n"
                          for a, b, m in rows),
        "fixed": "".join(f"{m:04d},{a},{b},".ljust(15) + "\n" for a, b, m in rows),
        "blanks": "".join(f"{m:04d}  {a} {b}\n" for a, b, m in rows),
    }
    # (what, encoding, text, record format, memory, dimensions, labels as given and as shown)
    cases = [
        ("UTF-16LE enclosed fields", "UTF-16LE", "quoted", "STREAM LF", "", "ROLLUP",
         ("a", "b"), {"a": ("'ALLÄ'", "ALLÄ"), "b": (None, "")}),
        ("UTF-16BE over sortwork", "UTF-16BE", "quoted", "STREAM LF",
         "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", "CUBE", ("b", "a"),
         {"a": ("'*'", "*"), "b": ("'été'", "été")}),
        ("UTF-32LE records of a fixed length", "UTF-32LE", "fixed", "FIXED 64", "", "CUBE",
         ("a", "b"), {"a": ("'*'", "*"), "b": (None, "")}),
        ("UTF-32BE fields apart by blanks", "UTF-32BE", "blanks", "STREAM LF", "", "ROLLUP",
         ("a", "b"), {"a": ("'Å'", "Å"), "b": ("'BB'", "BB")}),
    ]
    roads = ROADS
    codec = WIDE_CODECS
    utf8 = {"LC_ALL": "C.UTF-8"}
    for what, encoding, source, form, memory, kind, dims, labels in cases:
        width = 2 if "16" in encoding else 4
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(texts[source].encode(codec[encoding]))
        fields = (f"/FIELDS m 1 CHARACTER {4 * width}, a 2: - 2: CHARACTER, "
                  "b 3: - 3: CHARACTER\n")
        delimiters = (" FIELDSEPARATOR ',' ENCLOSEDBY '\"'" if source != "blanks" else "")
        given = " ".join(f"{d} {labels[d][0]}" for d in dims if labels[d][0] is not None)
        text = (memory + f"/INFILE in.txt {form}{delimiters} ENCODING {encoding}\n" + fields +
                f"/DIMENSIONSET S {kind} ({', '.join(dims)}) "
                f"{'ALLVALUELABELS ' + given if given else ''}\n"
                "/GROUPBY S /SUMMARIZE MAXIMUM m\n"
                f"/OUTFILE out.txt OVERWRITE {form} ENCODING {encoding}\n")
        sets = ([set(dims[:k]) for k in range(len(dims), -1, -1)] if kind == "ROLLUP"
                else cube(dims))

        def expected():
            want = collections.Counter()
            for kept in sets:
                best = {}
                for a, b, m in rows:
                    key = tuple(v if d in kept else labels[d][1] for d, v in zip("ab", (a, b)))
                    best[key] = max(best.get(key, -1), m)
                for key, m in best.items():
                    want[key + (m,)] += 1
            return want
        want = once(("wide labels", what), expected)
        for road, env in roads.items():
            case = f"{kind} ({', '.join(dims)}): {what} on the {road} road"
            data, lines = wide_output_lines(work, case, text, dict(env, **utf8), memory,
                                            encoding)
            if lines is None:
                continue
            if source == "fixed":
                if len(data) != 16 * width * len(lines) or any(len(x) != 15 for x in lines):
                    fail(case, "a record that is not 16 characters")
                    continue
                parsed = [[v.strip() for v in line.split(",")][:3] for line in lines]
            elif source == "blanks":
                if any(len(line.split()) != 3 for line in lines):
                    fail(case, "a label joined to the field before it")
                    continue
                parsed = [line.split() for line in lines]
            else:
                # Every a is enclosed: its label too.
                if any(not re.match(r'\d{4},"[^",]*",', line) for line in lines):
                    fail(case, "a label beside its quotes")
                    continue
                parsed = [next(csv.reader([line])) for line in lines]
            got = collections.Counter((p[1], p[2], int(p[0])) for p in parsed)
            if not same(got, want):
                fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")
    # A label outside the characters of the task's locale.
    status, ids, out = run(work, "/INFILE in.txt STREAM LF ENCODING UTF-32BE\n" +
                           "/FIELDS m 1 CHARACTER 16, a 2: - 2: CHARACTER\n"
                           "/DIMENSIONSET S ROLLUP (a) ALLVALUELABELS a 'Å'\n"
                           "/GROUPBY S /SUMMARIZE MAXIMUM m\n/OUTFILE out.txt OVERWRITE\n",
                           {"LC_ALL": "C"})
    if status == 0 or ids != ["INUNIVAL"]:
        fail("a label the task's locale cannot give", f"status {status}, {ids}\n{out[-3000:]}")


def wide_delimited_ranges(work):
    """CUBE (a, b) over records of two or four bytes a character (UTF-16 and UTF-32 of either
    byte order) where b is a range of characters of a delimited field (of a given length, or from
    an offset to the field's end), with or without a collating sequence, in memory and over
    sortwork, on every road, against a GROUP BY CUBE reference computed here: each group is that
    of the range's characters; a set that drops b shows its label (constant or evaluated) over the
    range's characters, the field's characters outside it those of one of the group's records;
    every record whole characters of the encoding."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(5402)
    # Values sharing their first and their last characters, so that a range groups apart from
    # the whole field.
    words = ["".join(rng.choice("pqr") for _ in range(rng.randrange(2, 4))) for _ in range(12)]
    rows = [(rng.choice(["ab", "cd", "e", "fgh"]), rng.choice(words), rng.randrange(10000))
            for _ in range(6000)]
    text = "".join(f"{m:04d},{a},{b}\n" for a, b, m in rows)
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    local = "/COLLATINGSEQUENCE f LOCALE\n"
    # (what, encoding, b's range, its first character and the one behind it (None: to the
    # field's end), memory, collating sequence, b's label as given and as shown, locale)
    cases = [
        ("a first character", "UTF-16LE", "3:1 - 3:1", 0, 1, "", "", "'#'", "#", "C.UTF-8"),
        ("two characters, an evaluated label", "UTF-16BE", "3:1 - 3:2", 0, 2, sortwork, "",
         "FUNCTIONCALL Trim(' Z\u00e9 ')", "Z\u00e9", "C.UTF-8"),
        ("to the field's end from its second character", "UTF-32LE", "3:2 - 3:", 1, None, "",
         local, "'\u00e9'", "\u00e9", "en_US.utf8"),
        ("a first character over sortwork", "UTF-32BE", "3:1 - 3:1", 0, 1, sortwork, local,
         "'#'", "#", "en_US.utf8"),
        ("to the field's end from its second character", "UTF-16BE", "3:2 - 3:", 1, None,
         sortwork, "", "'\u00e9'", "\u00e9", "C.UTF-8"),
        ("a first character by the locale", "UTF-16LE", "3:1 - 3:1", 0, 1, sortwork, local,
         "'#'", "#", "en_US.utf8"),
    ]
    for what, encoding, span, first, end, memory, sequence, given, label, where in cases:
        width = 2 if "16" in encoding else 4
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(text.encode(WIDE_CODECS[encoding]))
        collated = " f" if sequence else ""
        task = (memory + sequence +
                f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCODING {encoding}\n"
                f"/FIELDS m 1 CHARACTER {4 * width}, a 2: - 2: CHARACTER{collated}, "
                f"b {span} CHARACTER{collated}\n"
                f"/DIMENSIONSET S CUBE (a, b) ALLVALUELABELS a '*' b {given}\n"
                "/GROUPBY S /SUMMARIZE MAXIMUM m\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")

        def expected(first=first, end=end, label=label):
            want = collections.Counter()
            for kept in cube("ab"):
                best = {}
                for a, b, m in rows:
                    key = (a if "a" in kept else "*", b[first:end] if "b" in kept else label)
                    best[key] = max(best.get(key, -1), m)
                for key, m in best.items():
                    want[key + (m,)] += 1
            return want
        want = once(("wide ranges", first, end, label), expected)
        # What a field shows outside the range, as one of the records has it.
        outside = {b[:first] + ("" if end is None else b[end:]) for _, b, _ in rows}
        for road, env in ROADS.items():
            case = f"CUBE (a, b) over {what} in {encoding} records on the {road} road"
            _, lines = wide_output_lines(work, case, task, dict(env, LC_ALL=where), memory,
                                         encoding)
            if lines is None:
                continue
            got = collections.Counter()
            for line in lines:
                m, a, b = (line.split(",") + ["", ""])[:3]
                shown = b[first:first + len(label)]
                rest = b[:first] + b[first + len(label):]
                if shown != label or rest not in outside:
                    # The range's characters as they stand; the field one of the records'.
                    shown = b[first:end]
                    if b not in words:
                        fail(case, f"{line!r}: b is neither a value nor its label")
                        break
                got[(a, shown, int(m))] += 1
            else:
                if not same(got, want):
                    fail(case, f"{sorted(got - want)[:3]} too many, "
                               f"{sorted(want - got)[:3]} missing")


def wide_fixed_labels_and_totals(work):
    """A ROLLUP over a dimension at a fixed place in records of two or four bytes a character
    (UTF-16 and UTF-32 of either byte order) totalling an edited numeric at a fixed place: the
    totals are read and written as the characters they spell, the label as characters of the
    records' encoding followed by its blanks, against a GROUP BY reference computed here."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(53)
    rows = [("k%d" % rng.randrange(9), rng.randrange(-999, 9999)) for _ in range(3000)]
    want = collections.Counter()
    for k in {k for k, _ in rows}:
        want[(k, sum(v for kk, v in rows if kk == k))] += 1
    want[("Z ", sum(v for _, v in rows))] += 1
    text = "".join("%s%8d\u0920\n" % row for row in rows)
    for encoding, codec, width in (("UTF-16LE", "utf-16-le", 2), ("UTF-16BE", "utf-16-be", 2),
                                   ("UTF-32LE", "utf-32-le", 4), ("UTF-32BE", "utf-32-be", 4)):
        with open(os.path.join(work, "wide.txt"), "wb") as f:
            f.write(text.encode(codec))
        status, ids, out = run(work, f"/INFILE wide.txt STREAM LF ENCODING {encoding}\n"
                               f"/FIELDS k 1 CHARACTER {2 * width}, "
                               f"v {2 * width + 1} EN {8 * width}\n"
                               "/DIMENSIONSET S ROLLUP (k) ALLVALUELABELS k 'Z'\n"
                               "/GROUPBY S /SUMMARIZE TOTAL v\n"
                               f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
        case = f"wide fixed label and totals {encoding}"
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            lines = f.read().decode(codec, "replace").splitlines()
        got = collections.Counter((line[:2], int(line[2:10])) for line in lines
                                  if line[2:10].strip().lstrip("-").isdigit())
        if got != want or len(lines) != len(want):
            fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def wide_number_labels(work):
    """A ROLLUP (k, v) over an edited number v at a fixed place in records of two or four bytes a
    character (UTF-16 and UTF-32 of either byte order), its label a constant and arithmetic
    over a field (m, k's second character, times 4): the label is written as the records'
    characters, as the same task writes it in records of one byte a character (the oracle,
    checked against a GROUP BY reference computed here)."""
    if MODE:
        return  # the roads are the same for every encoding
    rng = random.Random(5451)
    # v from 100: never a label's value.
    rows = [("k%d" % rng.randrange(1, 5), rng.randrange(100, 1000), rng.randrange(100))
            for _ in range(3000)]
    text = "".join("%s%8d%6d\n" % row for row in rows)
    want_set = {}
    for kept in (2, 1, 0):
        totals = collections.defaultdict(int)
        for k, v, t in rows:
            totals[(k if kept else None, v if kept == 2 else None)] += t
        want_set[kept] = totals
    for label, shown in (("5", lambda k: 5), ("m * 4", lambda k: 4 * int(k[1]))):
        outputs = {}
        for encoding, codec, width in (("ASCII", "ascii", 1), ("UTF-16LE", "utf-16-le", 2),
                                       ("UTF-16BE", "utf-16-be", 2),
                                       ("UTF-32LE", "utf-32-le", 4),
                                       ("UTF-32BE", "utf-32-be", 4)):
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(text.encode(codec))
            named = "" if width == 1 else f" ENCODING {encoding}"
            task = (f"/INFILE in.txt STREAM LF{named}\n"
                    f"/FIELDS k 1 CHARACTER {2 * width}, m {width + 1} EN {width}, "
                    f"v {2 * width + 1} EN {8 * width}, t {10 * width + 1} EN {6 * width}\n"
                    f"/DIMENSIONSET S ROLLUP (k, v) ALLVALUELABELS v {label} k 'Z'\n"
                    "/GROUPBY S /SUMMARIZE TOTAL t\n"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF{named}\n")
            case = f"wide number labels: {label} in {encoding} records"
            status, ids, out = run(work, task)
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                outputs[encoding] = collections.Counter(f.read().decode(codec).splitlines())
            if encoding == "ASCII":
                # The oracle: each set's totals, the grouping sets that drop v labelled.
                got = collections.Counter()
                want = collections.Counter()
                for line in outputs[encoding]:
                    k, v, t = line[0:2], line[2:10], int(line[10:16])
                    kept = 2 if int(v) >= 100 else 1 if k != "Z " else 0
                    if kept == 1 and int(v) != shown(k):
                        fail(case, f"{line!r}: label {v!r}, {shown(k)} wanted")
                    got[(kept, k if kept else None, int(v) if kept == 2 else None, t)] += 1
                for kept, totals in want_set.items():
                    for (k, v), t in totals.items():
                        want[(kept, k, v, t)] += 1
                if not same(got, want):
                    fail(case, f"{sorted(got - want, key=str)[:3]} too many, "
                               f"{sorted(want - got, key=str)[:3]} missing")
            elif not same(outputs[encoding], outputs.get("ASCII", {})):
                fail(case, f"{sorted(outputs[encoding] - outputs['ASCII'])[:3]} beside the "
                           f"ASCII records' {sorted(outputs['ASCII'] - outputs[encoding])[:3]}")


def labelled_rollup(work, rows, codec, t_kept_k, k_none, t_none):
    """The records of out.txt (k, the amount, t; in codec) of a ROLLUP (k, t) over rows (k, the
    amount, t), and what keeps them from its GROUP BY reference (none when nothing does), its
    records of a set keeping k showing t_kept_k as t (None: their k), the grand total's showing
    k_none and t_none (None: any)."""
    want = rollup_of_two(rows, lambda row, kept: (row[0], row[2]) if kept == 2 else
                         (row[0], row[0] if t_kept_k is None else t_kept_k) if kept else
                         (k_none, t_none), lambda row: row[1])
    with open(os.path.join(work, "out.txt"), "rb") as f:
        lines = f.read().decode(codec).splitlines()
    got = collections.Counter((line[0:2], line[8:], int(line[2:8])) for line in lines)
    return got, matched_with_wildcards(got, want)


def delimited_labelled_rollup(work, rows, codec, label):
    """What keeps out.csv (the amount, n and a; in codec) of a ROLLUP (a, n) over rows (a, the
    amount, a text whose length is n) from its GROUP BY reference, the sets dropping a labelled
    label and those dropping n 42; none when nothing does."""
    want = rollup_of_two(rows, lambda row, kept: (
        row[0] if kept else label, str(len(row[2])) if kept == 2 else "42"), lambda row: row[1])
    with open(os.path.join(work, "out.csv"), "rb") as f:
        got = collections.Counter((a, n, int(m)) for m, n, a in
                                  (line.split(",") for line in f.read().decode(codec).splitlines()))
    if same(got, want):
        return None
    return f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing"


def wide_evaluated_labels(work):
    """Labels evaluated over each record written, in records of one, two or four bytes a character
    (ASCII, UTF-16 and UTF-32 of either byte order), against a GROUP BY reference computed here:
    a function of constants for a character field at a fixed place and for one running to the
    record's end, written as the records' characters (letters outside ASCII too, a character
    that does not fit whole left out), the records' blanks behind them; a field of the records
    for either (its characters as they stand, a shorter one followed by the records' blanks;
    where the field is a dimension the same set drops, its value, not its label); arithmetic over
    a number of the records' characters for a binary dimension."""
    if MODE:
        return  # the roads are the same for every encoding
    rng = random.Random(5455)
    rows = [("k%d" % rng.randrange(1, 5), rng.randrange(100),
             rng.choice(["ab", "cde", "f", "ghij"])) for _ in range(2000)]
    ks = {k for k, _, _ in rows}
    encodings = (("ASCII", "ascii", 1), ("UTF-16LE", "utf-16-le", 2),
                 ("UTF-16BE", "utf-16-be", 2), ("UTF-32LE", "utf-32-le", 4),
                 ("UTF-32BE", "utf-32-be", 4))
    # (what, labels of k and t, what a record of a set keeping k shows as t and of the grand
    # total as k and t; None: any of ks)
    cases = [("functions of constants", "k FUNCTIONCALL Trim(' Z ') t FUNCTIONCALL Trim(' ZQ ')",
              "ZQ", "Z ", "ZQ"),
             ("fields of the records", "t k k 'Z'", None, "Z ", None),
             # j is k's first character: the records' blank behind it.
             ("a shorter field of the records", "k j t 'T'", "T", "k ", "T"),
             # The records' text joined with constants and with a function's text of the
             # task's characters (these stopped the run as not built).
             ("the records' text joined", "k j + 'Y' t FUNCTIONCALL Trim(' ZQ ') + j", "ZQk",
              "kY", "ZQk"),
             # Fields the task derives from the records' text (x a copy of j, u its upper case),
             # alone (they were written as blanks in UTF-16LE records, their text taken for the
             # records' own), joined with a constant, for a dimension running to the record's end.
             ("a derived copy", "k x t 'Z'", "Z", "k ", "Z"),
             ("a derived upper case", "k u t 'Z'", "Z", "K ", "Z"),
             ("a derived copy joined with a constant", "k x + '!' t u", "K", "k!", "K"),
             # Of a declared type the copy holds the task's characters, a byte each here: its
             # join with a constant kept the room of the widest (the constant was lost).
             ("a typed derived copy joined with a constant", "k y + '!' t y + y", "kk", "k!",
              "kk"),
             ("a derived copy running to the record's end", "t x k 'Z'", "k", "Z ", "k"),
             # Functions over the records' text joined with constants: each reads the join's
             # characters (they read its bytes as the records' characters).
             ("functions over the records' text joined",
              "k FUNCTIONCALL ToUpper(j + 'y') t FUNCTIONCALL Substring(j + 'xyz', 2, 3) + "
              "FUNCTIONCALL ToText(FUNCTIONCALL LengthOf(j + 'ab'))", "xyz3", "KY", "xyz3")]
    for encoding, codec, width in encodings:
        named = "" if width == 1 else f" ENCODING {encoding}"
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(f"{k}{amt:6d}{t}\n" for k, amt, t in rows).encode(codec))
        # Letters outside ASCII, one beyond the first 65536 characters: in k's two places of
        # UTF-16 it does not fit whole after the first letter and is left out.
        wider = [] if width == 1 else [
            ("text outside ASCII", "k FUNCTIONCALL Trim(' \u00e9\U0001d11e ') "
             "t FUNCTIONCALL Trim(' Z\u00e9\U0001d11e ')", "Z\u00e9\U0001d11e",
             "\u00e9\U0001d11e" if width == 4 else "\u00e9 ", "Z\u00e9\U0001d11e")]
        for what, labels, t_kept_k, k_none, t_none in cases + wider:
            case = f"wide evaluated labels: {what} in {encoding} records"
            status, ids, out = run(work, f"/INFILE in.txt STREAM LF{named}\n"
                                   f"/FIELDS k 1 CHARACTER {2 * width}, j 1 CHARACTER {width}, "
                                   f"amt {2 * width + 1} EN {6 * width}, t {8 * width + 1} "
                                   "CHARACTER\n/DERIVEDFIELD x j\n"
                                   "/DERIVEDFIELD u FUNCTIONCALL ToUpper(j)\n"
                                   "/DERIVEDFIELD y j 1 CHARACTER\n"
                                   f"/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS {labels}\n"
                                   "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                   f"/OUTFILE out.txt OVERWRITE STREAM LF{named}\n",
                                   {"LC_ALL": "C.UTF-8"})
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            got, problems = labelled_rollup(work, rows, codec, t_kept_k, k_none, t_none)
            # The grand total's t shows the k of one of its records.
            if problems or not any(t in ks for k, t, _ in got if k == k_none) and t_none is None:
                fail(case, problems or "the grand total's t is no k of the records")
        # A binary dimension labelled by arithmetic over the records' characters: m, k's digit.
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write(b"".join(struct.pack(">H", len(t)) + f"{k}{amt:6d}".encode(codec)
                             for k, amt, t in rows))
        case = f"wide evaluated labels: arithmetic for a binary dimension in {encoding} records"
        status, ids, out = run(work, f"/INFILE in.dat FIXED {2 + 8 * width}{named}\n"
                               f"/FIELDS n 1 BIGENDIAN INTEGER 2, k 3 CHARACTER {2 * width}, "
                               f"m {3 + width} EN {width}, amt {3 + 2 * width} EN {6 * width}\n"
                               "/DIMENSIONSET S ROLLUP (k, n) ALLVALUELABELS n m * 400 k 'Z'\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               f"/OUTFILE out.dat OVERWRITE FIXED {2 + 8 * width}{named}\n")
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        else:
            # A group's label over its own record: its k's digit times 400.
            want = rollup_of_two(rows, lambda row, kept: (
                row[0] if kept else "Z ", len(row[2]) if kept == 2 else
                400 * int(row[0][1]) if kept else None), lambda row: row[1])
            with open(os.path.join(work, "out.dat"), "rb") as f:
                data = f.read()
            size = 2 + 8 * width
            got = collections.Counter()
            for at in range(0, len(data), size):
                text = data[at + 2:at + size].decode(codec)
                got[(text[0:2], struct.unpack(">H", data[at:at + 2])[0], int(text[2:8]))] += 1
            problems = matched_with_wildcards(got, want)
            if problems:
                fail(case, problems)
        # Delimited dimensions: arithmetic of constants for a number, shown as a plain number,
        # and a function of constants for a text.
        with open(os.path.join(work, "in.csv"), "wb") as f:
            f.write("".join(f"{amt},{len(t)},{k}\n" for k, amt, t in rows).encode(codec))
        case = f"wide evaluated labels: delimited dimensions in {encoding} records"
        status, ids, out = run(work, f"/INFILE in.csv STREAM LF FIELDSEPARATOR ','{named}\n"
                               "/FIELDS m 1: - 1: EN, n 2: - 2: EN, a 3: - 3: CHARACTER\n"
                               "/DIMENSIONSET S ROLLUP (a, n) ALLVALUELABELS n 40 + 2 "
                               "a FUNCTIONCALL Trim(' Z\u00e9 ')\n/GROUPBY S /SUMMARIZE TOTAL m\n"
                               f"/OUTFILE out.csv OVERWRITE STREAM LF{named}\n",
                               {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        elif problems := delimited_labelled_rollup(work, rows, codec if width > 1 else "utf-8",
                                                   "Z\u00e9"):
            fail(case, problems)


def wide_labels_from_fields(work):
    """Labels that functions make of fields of records of two or four bytes a character (UTF-16
    and UTF-32 of either byte order) read the fields by their characters, letters outside ASCII
    and one beyond the first 65536 characters among them, against a GROUP BY reference computed
    here: a substring of a field at a fixed place cut to the whole characters its dimension holds
    (the records' blanks behind), the upper case of a field running to the record's end; by
    delimiters a substring and a lower case; dimensions of an encoding of their own (UTF-8 and
    the records' own) take such a label and a function of constants converted into their
    encoding, cut to whole characters, that encoding's blanks behind."""
    if MODE:
        return  # the roads are the same for every encoding
    rng = random.Random(5471)
    c = "Q\u00e9\U0001d11e"
    ts = {"K1": "ab", "K2": "c\u00e9d", "K3": "\U0001d11ex", "K4": "f"}
    rows = [(k, rng.randrange(100)) for k in (rng.choice(sorted(ts)) for _ in range(2000))]
    for encoding, codec, width in (("UTF-16LE", "utf-16-le", 2), ("UTF-16BE", "utf-16-be", 2),
                                   ("UTF-32LE", "utf-32-le", 4), ("UTF-32BE", "utf-32-be", 4)):
        def fits(text, size, codec=codec):
            """The longest run of text's whole characters whose codec bytes size bytes hold."""
            while len(text.encode(codec)) > size:
                text = text[:-1]
            return text

        def placed(text, size, codec=codec):
            """text's whole characters in size bytes of codec, its blanks behind them."""
            data = fits(text, size, codec).encode(codec)
            space = " ".encode(codec)
            return data + space * ((size - len(data)) // len(space))

        # k, c (the same in every record: three letters filling the four places of UTF-16, and a
        # blank behind them in UTF-32), amt and t up to the record's end, which k decides.
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(b"".join(k.encode(codec) + placed(c, 4 * width) +
                             (f"{amt:6d}" + ts[k] + "\n").encode(codec) for k, amt in rows))
        shown = placed(c[1:], 2 * width).decode(codec)
        case = f"wide labels from fields: at fixed places in {encoding} records"
        status, ids, out = run(work, f"/INFILE in.txt STREAM LF ENCODING {encoding}\n"
                               f"/FIELDS k 1 CHARACTER {2 * width}, c {2 * width + 1} CHARACTER "
                               f"{4 * width}, amt {6 * width + 1} EN {6 * width}, "
                               f"t {12 * width + 1} CHARACTER\n"
                               "/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS "
                               "k FUNCTIONCALL Substring(c, 2, 2) t FUNCTIONCALL ToUpper(t)\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                               {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        else:
            want = rollup_of_two(rows, lambda row, kept: (
                (row[0], ts[row[0]]) if kept == 2 else (row[0], ts[row[0]].upper()) if kept
                else (shown, None)), lambda row: row[1])
            got = collections.Counter()
            with open(os.path.join(work, "out.txt"), "rb") as f:
                data = f.read()
            # k, c, amt and t by their bytes.
            for line in data.decode(codec).splitlines():
                record = line.encode(codec)
                got[(record[:2 * width].decode(codec), record[12 * width:].decode(codec),
                     int(record[6 * width:12 * width].decode(codec)))] += 1
            problems = matched_with_wildcards(got, want)
            # The grand total's t: the upper case of a record's.
            if problems or not any(t in {v.upper() for v in ts.values()}
                                   for k, t, _ in got if k == shown):
                fail(case, problems or "the grand total's t is none of the records'")
        # Found by delimiters.
        with open(os.path.join(work, "in.csv"), "wb") as f:
            f.write("".join(f"{amt},{c},{k}\n" for k, amt in rows).encode(codec))
        case = f"wide labels from fields: delimited in {encoding} records"
        status, ids, out = run(work, f"/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCODING "
                               f"{encoding}\n/FIELDS m 1: - 1: EN, b 2: - 2: CHARACTER, "
                               "a 3: - 3: CHARACTER\n/DIMENSIONSET S ROLLUP (a, b) "
                               "ALLVALUELABELS a FUNCTIONCALL Substring(b, 2, 2) "
                               "b FUNCTIONCALL ToLower(a)\n/GROUPBY S /SUMMARIZE TOTAL m\n"
                               f"/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {encoding}\n",
                               {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        else:
            want = rollup_of_two(rows, lambda row, kept: (
                (row[0], c) if kept == 2 else (row[0], row[0].lower()) if kept
                else (c[1:], None)), lambda row: row[1])
            with open(os.path.join(work, "out.csv"), "rb") as f:
                got = collections.Counter((a, b, int(m)) for m, b, a in
                                          (line.split(",") for line in
                                           f.read().decode(codec).splitlines()))
            problems = matched_with_wildcards(got, want)
            if problems or not any(b in {k.lower() for k in ts} for a, b, _ in got
                                   if a == c[1:]):
                fail(case, problems or "the grand total's b is none of the records'")
        # Dimensions of an encoding of their own: e in UTF-8, g in the records' encoding.
        with open(os.path.join(work, "own.txt"), "wb") as f:
            f.write(b"".join(k.encode("utf-8").ljust(2 * width) +
                             placed(c, 4 * width) + f"{amt:6d}".encode(codec) +
                             placed(k[1], 2 * width) + "\n".encode(codec)
                             for k, amt in rows))
        case = f"wide labels from fields: dimensions of their own encoding in {encoding} records"
        status, ids, out = run(work, f"/INFILE own.txt STREAM LF ENCODING {encoding}\n"
                               f"/RECORDLAYOUT r {{ e CHARACTER {2 * width} ENCODING UTF-8, "
                               f"c CHARACTER {4 * width}, amt EN {6 * width}, "
                               f"g CHARACTER {2 * width} ENCODING {encoding} }}\n"
                               "/DIMENSIONSET S ROLLUP (e, g) ALLVALUELABELS "
                               "e FUNCTIONCALL Substring(c, 2, 2) "
                               "g FUNCTIONCALL Trim(' Z\u00e9\U0001d11e ')\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                               {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        # e's label: as many whole characters of UTF-8 as its bytes hold, UTF-8 blanks behind.
        e_label = fits(c[1:], 2 * width, "utf-8").encode("utf-8").ljust(2 * width)
        g_label = placed("Z\u00e9\U0001d11e", 2 * width)
        want = rollup_of_two(rows, lambda row, kept: (
            row[0].encode("utf-8").ljust(2 * width) if kept else e_label,
            placed(row[0][1], 2 * width) if kept == 2 else g_label),
            lambda row: row[1])
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read()
        got = collections.Counter()
        # e, c, amt, g and the line's end.
        line = 2 * width + 10 * width + 2 * width + width
        for at in range(0, len(data), line):
            record = data[at:at + line]
            got[(record[:2 * width], record[12 * width:14 * width],
                 int(record[6 * width:12 * width].decode(codec)))] += 1
        if not same(got, want):
            fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


EBCDIC_CODECS = (("CP37USA", "cp037"), ("CP500GLOBAL", "cp500"), ("CP273GERMANY", "cp273"))


def code_page_rollups(work, check, name, codec, rows, fields, cases):
    """For each case (what, labels of k and t, what a record of a set keeping k shows as t and of
    the grand total as k and t; None: any), a ROLLUP (k, t) of rows (k, the amount, t) written
    in codec, read from an input of ENCODING name by fields (ending in ALLVALUELABELS) under a
    UTF-8 locale, against labelled_rollup's reference."""
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write("".join(f"{k}{amt:06d}{t}\n" for k, amt, t in rows).encode(codec))
    for what, labels, t_kept_k, k_none, t_none in cases:
        case = f"{check}: {what} in {name} records"
        status, ids, out = run(work, f"/INFILE in.txt STREAM LF ENCODING {name}\n" + fields +
                               labels + "\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               "/OUTFILE out.txt OVERWRITE\n", {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        got, problems = labelled_rollup(work, rows, codec, t_kept_k, k_none, t_none)
        if problems:
            fail(case, problems)


def ebcdic_evaluated_labels(work):
    """Labels evaluated over each record in records read from EBCDIC files (the input's ENCODING,
    none on the fields) of three code pages, against a GROUP BY reference computed here with
    python's codecs: text of the task's characters (functions of constants, a text joined from
    constants, letters outside ASCII and a character the code pages place apart) written as the
    code page's characters; the records' own text (a field's) taken as it stands; either
    followed by the code page's blanks, at a fixed place, running to the record's end and found
    by delimiters; an edited number's evaluated label written in the code page's digits, as the
    same task writes it over ASCII records. The records' text joined with constants, or with a
    function's text of constants, is written in the code page as one text, the task's characters
    converted (joined with a function's text it stopped the run as not built), and so is the
    records' text through a function (its upper case was its bytes read as ASCII)."""
    if MODE:
        return  # the roads are the same for every code page
    utf8 = {"LC_ALL": "C.UTF-8"}
    rng = random.Random(5456)
    rows = [("k%d" % rng.randrange(1, 5), rng.randrange(100),
             rng.choice(["ab", "cde", "f", "ghij"])) for _ in range(2000)]
    fields = ("/FIELDS k 1 CHARACTER 2, j 1 CHARACTER 1, amt 3 EN 6, t 9 CHARACTER\n"
              "/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS ")
    # (what, labels of k and t, what a record of a set keeping k shows as t and of the grand
    # total as k and t; None: any)
    cases = (("functions of constants",
              "k FUNCTIONCALL Trim(' Z ') t FUNCTIONCALL Trim(' ZQ! ')", "ZQ!", "Z ", "ZQ!"),
             ("a shorter field and a field of the records", "k j t k", None, "k ", None),
             ("joined constants and text outside ASCII",
              "k 'Y' + '!' t FUNCTIONCALL Trim(' Z\u00e9 ')", "Z\u00e9", "Y!", "Z\u00e9"),
             ("the records' text joined with constants",
              "k '\u00e9' + j t FUNCTIONCALL Trim(' ZQ! ')", "ZQ!", "\u00e9k", "ZQ!"),
             ("a constant after the records' text", "k j + '\u00e9' t k", None, "k\u00e9",
              None),
             # Other text of the task's characters joined with the records' text, and the
             # records' text through a function (read as the code page's characters): written
             # in the code page as one text.
             ("a function's text joined with the records'",
              "k FUNCTIONCALL Trim(' X ') + j t FUNCTIONCALL Trim(' ZQ! ')", "ZQ!", "Xk", "ZQ!"),
             ("the records' text through functions, joined",
              "k FUNCTIONCALL ToUpper(j) + '\u00e9' t FUNCTIONCALL Trim(' [\u00e9] ') + j",
              "[\u00e9]k", "K\u00e9", "[\u00e9]k"),
             # Functions over the records' text joined with constants read the join's
             # characters (they read its bytes as the code page's).
             ("functions over the records' text joined",
              "k FUNCTIONCALL ToUpper(j + 'y') t FUNCTIONCALL Substring(j + 'xyz', 2, 3) + "
              "FUNCTIONCALL ToText(FUNCTIONCALL LengthOf(j + 'ab'))", "xyz3", "KY", "xyz3"))
    for name, codec in EBCDIC_CODECS:
        code_page_rollups(work, "ebcdic evaluated labels", name, codec, rows, fields, cases)
        # An edited number labelled by arithmetic over a number of the records (m, k's digit):
        # written as the same task writes it over ASCII records.
        numbers = "".join(f"{k}{100 + amt:8d}{amt:06d}\n" for k, amt, _ in rows)
        outputs = []
        for encoding, text_codec in (("", "ascii"), (f" ENCODING {name}", codec)):
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(numbers.encode(text_codec))
            status, ids, out = run(work, f"/INFILE in.txt STREAM LF{encoding}\n"
                                   "/FIELDS k 1 CHARACTER 2, m 2 EN 1, v 3 EN 8, t 11 EN 6\n"
                                   "/DIMENSIONSET S ROLLUP (k, v) ALLVALUELABELS v m * 4 k 'Z'\n"
                                   "/GROUPBY S /SUMMARIZE TOTAL t\n/OUTFILE out.txt OVERWRITE\n")
            if status != 0 or ids:
                fail(f"ebcdic evaluated labels: a number's label in {name} records",
                     f"status {status}, {ids}\n{out[-3000:]}")
                break
            with open(os.path.join(work, "out.txt"), "rb") as f:
                outputs.append(collections.Counter(f.read().decode(text_codec).splitlines()))
        if len(outputs) == 2 and (not same(outputs[0], outputs[1]) or
                                  sum(1 for line in outputs[1] if int(line[2:10]) < 100) != 5):
            fail(f"ebcdic evaluated labels: a number's label in {name} records",
                 f"{sorted(outputs[1] - outputs[0])[:3]} beside the ASCII records' "
                 f"{sorted(outputs[0] - outputs[1])[:3]}")
        # Delimited dimensions: arithmetic of constants for a number, shown as a plain number,
        # and a function of constants for a text.
        with open(os.path.join(work, "in.csv"), "wb") as f:
            f.write("".join(f"{amt},{len(t)},{k}\n" for k, amt, t in rows).encode(codec))
        case = f"ebcdic evaluated labels: delimited dimensions in {name} records"
        status, ids, out = run(work, f"/INFILE in.csv STREAM LF FIELDSEPARATOR ',' "
                               f"ENCODING {name}\n"
                               "/FIELDS m 1: - 1: EN, n 2: - 2: EN, a 3: - 3: CHARACTER\n"
                               "/DIMENSIONSET S ROLLUP (a, n) ALLVALUELABELS n 40 + 2 "
                               "a FUNCTIONCALL Trim(' Z\u00e9! ')\n/GROUPBY S /SUMMARIZE TOTAL m\n"
                               "/OUTFILE out.csv OVERWRITE\n", utf8)
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        if problems := delimited_labelled_rollup(work, rows, codec, "Z\u00e9!"):
            fail(case, problems)

def ebcdic_functions_beside_dimensions(work):
    """Trim and ToUpper over fields naming no encoding of records read from EBCDIC files, in a
    task with a /DIMENSIONSET: the fields take their files' code page there too, so the
    functions read the characters (they read the code page's bytes as ASCII, and a condition
    over their answers held for no record) while the dimensions' values and labels stay the
    records' text; the ROLLUP of the records the condition keeps against python3's, the output
    read with the code page's codec."""
    if MODE:
        return  # the roads are the same for every memory
    rng = random.Random(5491)
    rows = [(rng.choice(["k1", "K1", "k2"]), rng.choice([" ab ", "ab  ", "cd  ", "a b "]),
             rng.randrange(1000)) for _ in range(400)]
    kept = [r for r in rows if r[0].upper() == "K1" and r[1].strip(" ") == "ab"]
    want = collections.Counter()
    for level in range(3):
        totals = collections.Counter()
        for k, t, amt in kept:
            totals[(k if level < 2 else "  ", t if level < 1 else "    ")] += amt
        want.update(f"{k}{t}{total:6d}" for (k, t), total in totals.items())
    for name, codec in EBCDIC_CODECS:
        case = f"ebcdic functions beside dimensions in {name} records"
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(f"{k}{t}{amt:06d}\n" for k, t, amt in rows).encode(codec))
        status, ids, out = run(work, f"/INFILE in.txt STREAM LF ENCODING {name}\n"
                               "/FIELDS k 1 CHARACTER 2, t 3 CHARACTER 4, amt 7 EN 6\n"
                               "/DIMENSIONSET S ROLLUP (k, t)\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               "/DERIVEDFIELD u FUNCTIONCALL ToUpper(k) 2 CHARACTER\n"
                               "/DERIVEDFIELD w FUNCTIONCALL Trim(t) 4 CHARACTER\n"
                               "/CONDITION c u EQ 'K1' AND w EQ 'ab'\n/INCLUDE c\n"
                               "/OUTFILE out.txt OVERWRITE\n", {"LC_ALL": "C.UTF-8"})
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            got = collections.Counter(f.read().decode(codec).splitlines())
        if got != want:
            fail(case, f"{sorted(got - want)[:3]} unexpected, {sorted(want - got)[:3]} missing")


def ebcdic_joined_labels(work):
    """A label joining the records' text of an EBCDIC code page (the input's ENCODING, none on
    the fields) through a function with a constant and a field naming an encoding of its own
    (UTF-8, and CP500GLOBAL, whose bytes for "[", "]" and "!" are other than CP37USA's and
    CP273GERMANY's), at a fixed place and found by delimiters: each side is taken into one
    encoding and the label written in the records' code page, against a GROUP BY reference with
    python3's codecs. (Such labels stopped the run as not built.) A delimited field naming
    another encoding than its file's is read in the file's (warning 2714): only a field at a
    fixed place keeps an encoding of its own there."""
    if MODE:
        return  # the roads are the same for every memory
    rng = random.Random(5474)
    own = {"eu": "\u00e9!", "us": "[]", "as": "\u00fc "}
    rows = [(rng.choice(sorted(own)), rng.choice(["par", "nyc", "k\u00f6ln", "x"]),
             rng.randrange(100)) for _ in range(1500)]

    def label(region):
        return (region.upper() + "-" + own[region]).ljust(6)[:6]
    want = rollup_of_two(rows, lambda row, kept: (
        row[0], row[1].ljust(6) if kept == 2 else label(row[0]) if kept else None)
        if kept else ("W\u00e9", None), lambda row: row[2])
    # The grand total's city is the label over one of its records.
    labels = {label(region) for region in own}
    for (name, codec), (own_name, own_codec) in itertools.product(
            EBCDIC_CODECS, (("UTF-8", "utf-8"), ("CP500GLOBAL", "cp500"))):
        for layout in ("fixed", "delimited"):
            if layout == "delimited" and own_name != name:
                continue
            case = f"ebcdic joined labels: {layout}, {own_name} beside {name} records"
            if layout == "fixed":
                # UTF-8 holds the two characters in at most four bytes, blanks behind.
                width = 4 if own_codec == "utf-8" else 2
                data = b"".join((region + city.ljust(6) + f"{amt:06d}").encode(codec) +
                                own[region].encode(own_codec).ljust(width, b" ")
                                for region, city, amt in rows)
                source = (f"in.dat FIXED {14 + width} ENCODING {name}\n/RECORDLAYOUT r "
                          f"{{ region CHARACTER 2, city CHARACTER 6, amt EN 6, c CHARACTER "
                          f"{width} ENCODING {own_name} }}\n")
            else:
                data = b"".join(f"{amt},{region},{city},".encode(codec) +
                                own[region].encode(own_codec) + "\n".encode(codec)
                                for region, city, amt in rows)
                source = (f"in.dat STREAM LF FIELDSEPARATOR ',' ENCODING {name}\n"
                          "/DELIMITEDRECORDLAYOUT r { amt EN, region CHARACTER, city CHARACTER, "
                          f"c CHARACTER ENCODING {own_name} }}\n")
            with open(os.path.join(work, "in.dat"), "wb") as f:
                f.write(data)
            status, ids, out = run(work, f"/INFILE {source}"
                                   "/DIMENSIONSET S ROLLUP (region, city) ALLVALUELABELS "
                                   "city FUNCTIONCALL ToUpper(region) + '-' + c region 'W\u00e9'\n"
                                   "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n",
                                   {"LC_ALL": "C.UTF-8"})
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.dat"), "rb") as f:
                written = f.read()
            got = collections.Counter()
            if layout == "fixed":
                # Records of the input's length, each followed by its line end.
                size = 14 + width
                for at in range(0, len(written), size + 1):
                    text = written[at:at + 14].decode(codec)
                    got[(text[:2], text[2:8], int(text[8:14]))] += 1
            else:
                for line in written.decode(codec, errors="replace").splitlines():
                    amt, region, city, _ = line.split(",")
                    # A delimited label is shown at its own length.
                    got[(region, city.ljust(6)[:6], int(amt))] += 1
            grand = [city for region, city, _ in got if region == "W\u00e9"]
            problems = matched_with_wildcards(got, want)
            if problems or len(grand) != 1 or grand[0] not in labels:
                fail(case, problems or f"the grand total's city {grand}")


def ebcdic_labels_over_derived_fields(work):
    """Labels over fields the task derives from the records' text of an EBCDIC code page (the
    input's ENCODING, none on the fields), alone, joined with constants and through functions,
    at a fixed place and running to the record's end, in three code pages, against a GROUP BY
    reference with python3's codecs: each derived field gives its text in the encoding its value
    gives it, written in the records' code page. (Such labels stopped the run as not built.)"""
    if MODE:
        return  # the roads are the same for every memory
    rng = random.Random(5477)
    rows = [("k%d" % rng.randrange(1, 5), rng.randrange(100),
             rng.choice(["ab", "cde", "f", "ghij"])) for _ in range(1500)]
    fields = ("/FIELDS k 1 CHARACTER 2, j 1 CHARACTER 1, amt 3 EN 6, t 9 CHARACTER\n"
              "/DERIVEDFIELD x j\n/DERIVEDFIELD u FUNCTIONCALL ToUpper(j)\n"
              "/DERIVEDFIELD y j 1 CHARACTER\n"
              "/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS ")
    # (what, labels of k and t, what a record of a set keeping k shows as t and of the grand
    # total as k and t; None: any)
    cases = (("a derived copy", "k x t 'Z'", "Z", "k ", "Z"),
             ("a derived copy joined with a constant", "k x + '!' t u", "K", "k!", "K"),
             # Of a declared type the copy holds the task's characters, a byte each here: its
             # join with a constant kept the room of the widest (the constant was lost).
             ("a typed derived copy joined with a constant", "k y + '!' t y + y", "kk", "k!",
              "kk"),
             ("a constant joined with a derived function", "k '\u00e9' + u t 'Z'", "Z",
              "\u00e9K", "Z"),
             ("functions over derived text, joined", "k FUNCTIONCALL ToLower(u) + '[' "
              "t x + FUNCTIONCALL Trim(' Z\u00e9 ') + u", "kZ\u00e9K", "k[", "kZ\u00e9K"))
    for name, codec in EBCDIC_CODECS:
        code_page_rollups(work, "ebcdic labels over derived fields", name, codec, rows, fields,
                          cases)


def ebcdic_label_constants_beyond_the_code_page(work):
    """A label joining the records' text of CP37USA with a text constant holding a character the
    code page has no place for ends the run before any record with message 2425 naming the
    constant and the code page, as a constant label does (it failed for each record labelled,
    naming the task's characters, and the run completed with the records' own values in the
    labels' places). A constant a function takes is judged on its answer, record by record:
    2425 for the text that does not convert, and 2299 with the record."""
    if MODE:
        return  # the roads are the same for every memory
    rows = [("k1", 5, "ab"), ("k2", 7, "cde"), ("k1", 3, "f")]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write("".join(f"{k}{amt:06d}{t}\n" for k, amt, t in rows).encode("cp037"))
    euro = "\u20ac".encode("utf-8").decode("latin-1")  # as run() reads the messages
    out_path = os.path.join(work, "out.txt")
    for what, labels in (("before the records' text", "k '\u20ac' + j t 'Z'"),
                         ("behind the records' text", "k j + '\u20ac' t 'Z'"),
                         ("joined to a record's text running to its end", "k 'Z' t j + 'x\u20ac'"),
                         ("alone", "k '\u20ac' t 'Z'")):
        case = f"ebcdic label constants beyond the code page: {what}"
        if os.path.exists(out_path):
            os.remove(out_path)
        status, ids, out = run(work, "/INFILE in.txt STREAM LF ENCODING CP37USA\n"
                               "/FIELDS k 1 CHARACTER 2, j 1 CHARACTER 1, amt 3 EN 6, "
                               f"t 9 CHARACTER\n/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS "
                               f"{labels}\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                               "/OUTFILE out.txt OVERWRITE\n", {"LC_ALL": "C.UTF-8"})
        shown = re.search(r"\(INUNIVAL\) The text string <([^>]*)> cannot be interpreted as "
                          r"<CP37USA>", out)
        written = os.path.exists(out_path) and os.path.getsize(out_path) > 0
        if status != 2 or ids != ["INUNIVAL"] or shown is None or euro not in shown.group(1) \
                or written:
            fail(case, f"status {status}, {ids}, records written: {written}\n{out[-2000:]}")
    case = "ebcdic label constants beyond the code page: through a function"
    status, ids, out = run(work, "/INFILE in.txt STREAM LF ENCODING CP37USA\n"
                           "/FIELDS k 1 CHARACTER 2, j 1 CHARACTER 1, amt 3 EN 6, t 9 CHARACTER\n"
                           "/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS "
                           "t FUNCTIONCALL Trim(' \u20acx ') + j k 'Z'\n"
                           "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n",
                           {"LC_ALL": "C.UTF-8"})
    # The sets dropping t label three records.
    if status != 1 or ids != ["INUNIVAL", "BADLABEL"] * 3 or euro + "x" not in out:
        fail(case, f"status {status}, {ids}\n{out[-2000:]}")


def bit_dimension_labels(work):
    """ROLLUP and CUBE over a dimension of three bits (bits 2-4 of the first byte) and k: a
    grouping set that drops the bits shows its label there (a bit string, shorter ones followed
    by clear bits; the default label all clear), the byte's other bits as a record of the group
    has them; every record against a GROUP BY reference computed here, on every road, the CUBE
    led by the bits also read once from a named pipe (every path folded from the one read)."""
    if MODE:
        return  # chooses the roads itself
    rng = random.Random(79)
    records_in = [(rng.randrange(256), "%02d" % rng.randrange(7), rng.randrange(10))
                  for _ in range(20000)]
    with open(os.path.join(work, "bits.dat"), "wb") as f:
        f.write(b"".join(bytes([b]) + (k + "%06d\n" % amt).encode() for b, k, amt in records_in))
    finest = collections.defaultdict(int)
    for b, k, amt in records_in:
        finest[((b >> 4) & 7, k)] += amt
    with open(os.path.join(work, "bits.dat"), "rb") as f:
        data_in = f.read()
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    text = ("/INFILE {source} FIXED 10\n/FIELDS f 1b2 3 BITS, k 2 CHARACTER 2, amt 4 EN 6\n"
            "/DIMENSIONSET S {kind} ({dims}) {labels}\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    # (kind, dimensions, labels, the bits a dropped f shows)
    cases = [("ROLLUP", ("k", "f"), 'ALLVALUELABELS f B"101"', 5),
             ("ROLLUP", ("f", "k"), "ALLVALUELABELS k '**'", 0),
             ("CUBE", ("k", "f"), "ALLVALUELABELS f B\"1\" k '**'", 4),
             ("CUBE", ("f", "k"), "ALLVALUELABELS f B\"1\" k '**'", 4),
             ("SUBCUBE", ("k", "f"), "", 0)]
    roads = ROADS
    for kind, dims, labels, dropped in cases:
        sets = ([set(dims[:n]) for n in range(len(dims), -1, -1)] if kind == "ROLLUP"
                else [set(dims)] if kind == "SUBCUBE" else cube(dims))
        want = collections.Counter()
        for kept in sets:
            totals = collections.defaultdict(int)
            for (bits, k), amt in finest.items():
                totals[(bits if "f" in kept else dropped,
                        k if "k" in kept else ("**" if "**" in labels else "  "))] += amt
            for key, total in totals.items():
                want[key + (total,)] += 1
        for (road, env), source in itertools.product(
                roads.items(), ["bits.dat", "pipe.dat"]):
            case = f"{kind} ({', '.join(dims)}) over bits from {source}, {labels}, on the " \
                   f"{road} road"
            status, ids, out = run_fed(work, text.format(kind=kind, dims=", ".join(dims),
                                                         labels=labels, source=source),
                                       fifo if source == "pipe.dat" else None, data_in, env)
            if status != 0 or ids:
                fail(case, f"status {status}, {ids}\n{out[-3000:]}")
                continue
            with open(os.path.join(work, "out.dat"), "rb") as f:
                data = f.read()
            got = collections.Counter(
                ((data[i] >> 4) & 7, data[i + 1:i + 3].decode(), int(data[i + 3:i + 9]))
                for i in range(0, len(data), 10))
            if not same(got, want):
                fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def bit_dimensions_sharing_a_summed_field(work):
    """A bit dimension whose byte a summed field holds too (f the low three bits of n's second
    byte): the run groups by the bits as they were read, which the totals then overwrite. A CUBE
    (f, k) against a GROUP BY reference computed here (a grouping set that drops f shows its label
    over the total's bits), and a summarising sort by f byte for byte: one record per f in
    ascending order, its total over the first record's bytes."""
    rng = random.Random(5431)
    rows = []
    for _ in range(5000):
        f, k = rng.randrange(8), "%02d" % rng.randrange(5)
        rows.append((f, k, rng.randrange(256) | (rng.randrange(32) << 3 | f) << 8))
    with open(os.path.join(work, "shared.dat"), "wb") as out:
        out.write(b"".join(struct.pack("<I", n) + k.encode() + b"\n" for _, k, n in rows))
    fields = "/INFILE shared.dat FIXED 7\n/FIELDS f 2b6 3 BITS, n 1 UINTEGER 4, k 5 CHARACTER 2\n"
    status, ids, text = run(work, fields + "/DIMENSIONSET S CUBE (f, k) ALLVALUELABELS f B\"101\" "
                            "k '**'\n/GROUPBY S /SUMMARIZE TOTAL n\n/OUTFILE out.dat OVERWRITE\n")
    if status != 0 or ids:
        return fail("bits sharing a summed field", f"status {status}, {ids}\n{text[-1500:]}")
    want = collections.Counter()
    for kept in cube(("f", "k")):
        totals = collections.defaultdict(int)
        for f, k, n in rows:
            totals[(f if "f" in kept else None, k if "k" in kept else "**")] += n
        for (f, k), total in totals.items():
            want[(k, total if f is not None else total & ~0x700 | 5 << 8)] += 1
    with open(os.path.join(work, "out.dat"), "rb") as f:
        data = f.read()
    got = collections.Counter((data[i + 4:i + 6].decode(), struct.unpack("<I", data[i:i + 4])[0])
                              for i in range(0, len(data), 7))
    if not same(got, want):
        fail("bits sharing a summed field", f"{sorted(got - want)[:3]} too many, "
                                            f"{sorted(want - got)[:3]} missing")
    status, ids, text = run(work, fields + "/KEYS f\n/SUMMARIZE TOTAL n\n"
                                           "/OUTFILE out.dat OVERWRITE\n")
    expected = b""
    for f in range(8):
        group = [(k, n) for g, k, n in rows if g == f]
        expected += struct.pack("<I", sum(n for _, n in group)) + group[0][0].encode() + b"\n"
    with open(os.path.join(work, "out.dat"), "rb") as f:
        data = f.read()
    if status != 0 or ids or data != expected:
        fail("sort by bits sharing a summed field", f"status {status}, {ids}, "
                                                    f"{data[:28]!r} != {expected[:28]!r}")


def levels_over_a_byte_bits_share(work):
    """A text dimension over the very byte a bit dimension's bits lie in (c, n's second byte,
    and f, its low three bits), both inside the summed field: a coarser level compares c over
    its own copy of the byte as read (not the bit field's). A SUBCUBE of (f, c, k), (f, c) and
    (f) against a GROUP BY reference computed here: its totals."""
    rng = random.Random(5443)
    rows = []
    for _ in range(5000):
        c = rng.choice([0x41, 0x42, 0x49, 0x61, 0x69, 0x43])
        rows.append((c & 7, c, "%02d" % rng.randrange(3), rng.randrange(256) | c << 8))
    with open(os.path.join(work, "shared.dat"), "wb") as out:
        out.write(b"".join(struct.pack("<I", n) + k.encode() + b"\n" for _, _, k, n in rows))
    status, ids, text = run(work, "/INFILE shared.dat FIXED 7\n/FIELDS f 2b6 3 BITS, "
                            "c 2 CHARACTER 1, n 1 UINTEGER 4, k 5 CHARACTER 2\n"
                            "/DIMENSIONSET S SUBCUBE G1 (f, c, k), G2 (f, c), G3 (f)\n"
                            "/GROUPBY S /SUMMARIZE TOTAL n\n/OUTFILE out.dat OVERWRITE\n")
    if status != 0 or ids:
        return fail("levels over a byte bits share", f"status {status}, {ids}\n{text[-1500:]}")
    want = collections.Counter()
    for kept in (3, 2, 1):
        totals = collections.defaultdict(int)
        for row in rows:
            totals[row[:kept]] += row[3]
        want.update(totals.values())
    with open(os.path.join(work, "out.dat"), "rb") as f:
        data = f.read()
    got = collections.Counter(struct.unpack("<I", data[i:i + 4])[0]
                              for i in range(0, len(data), 7))
    if not same(got, want):
        fail("levels over a byte bits share", f"{sorted(got - want)[:3]} too many, "
                                              f"{sorted(want - got)[:3]} missing")


def levels_over_copies_sharing_a_summed_field(work):
    """Dimensions whose bytes the summed field holds (n, the amount's sixth to eighth digits as a
    number, and c, the sixth as text, inside n): the run compares the values the records were
    read with, copied apart, and a coarser level compares each dimension whole over its own
    copy, a number by its value. A SUBCUBE of (b, n, c), (n, c) and (n) (no labels, which would
    be written over the totals) against a GROUP BY reference computed here: its totals."""
    rng = random.Random(5439)
    rows = [("B%d" % rng.randrange(3), rng.choice([1, 2, 3]) * 10 ** 8 +
             rng.choice([0, 5]) * 10 ** 6 + rng.randrange(10 ** 6)) for _ in range(1000)]
    with open(os.path.join(work, "shared.txt"), "w") as f:
        f.write("".join(f"A0{b}{amt:014d}\n" for b, amt in rows))
    status, ids, text = run(work, "/INFILE shared.txt STREAM LF\n/FIELDS b 3 CHARACTER 2, "
                            "n 10 ZD 3, c 10 CHARACTER 1, amt 5 EN 14\n"
                            "/DIMENSIONSET S SUBCUBE G1 (b, n, c), G2 (n, c), G3 (n)\n"
                            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    if status != 0 or ids:
        return fail("levels over copies sharing a summed field", f"status {status}, {ids}\n"
                                                                 f"{text[-1500:]}")
    want = collections.Counter()
    for dims in ((0, 1, 2), (1, 2), (1,)):
        totals = collections.defaultdict(int)
        for b, amt in rows:
            digits = "%014d" % amt
            values = (b, digits[5:8], digits[5])
            totals[tuple(values[i] for i in dims)] += amt
        want.update(totals.values())
    with open(os.path.join(work, "out.txt")) as f:
        got = collections.Counter(int(line[4:]) for line in f.read().splitlines())
    if not same(got, want):
        fail("levels over copies sharing a summed field",
             f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def ran_within(case, status, ids, text, memory):
    """True when a run (its status, message ids and report) ended well, warned at most that its
    memory holds a path a pass (2745); the case fails when it did not, and when a run given a
    memory (memory: its statements, none for the default) used no sortwork."""
    if status not in (0, 1) or [i for i in ids if i != "CBAGGMEM"]:
        fail(case, f"status {status}, {ids}\n{text[-1500:]}")
        return False
    if memory and "Workspace used (bytes):                0" in text:
        fail(case, "no sortwork used")
    return True


def labels_inside_a_summed_field(work):
    """A dimension whose bytes lie inside the summed field (c, the amount's ninth and tenth
    digits): where a grouping set drops it, its label stands over those digits of the record
    written, and the coarser levels fold the group's total, not the label; an entry whose total
    the fold writes into its record (a zoned decimal) still takes the later records of its group.
    A CUBE and a ROLLUP of (b, c) against a GROUP BY reference computed here, one record per
    group: in memory, and with groups enough to outgrow a small memory (sortwork used); the
    first also read once from a pipe (the paths folded in tables only)."""
    rng = random.Random(5441)

    def rows_of(count, bs, cs):
        """(b, amount): b one of bs values, c one of cs."""
        return [("%04d" % rng.randrange(bs), rng.randrange(100) * 10000 +
                 rng.choice(cs) * 100 + rng.randrange(100)) for _ in range(count)]

    def shown(b, amount):
        """A record's b and amount, the amount's digits split around a label over c (a record of
        a group of one keeps the amount's zeros)."""
        if amount[8:10] != "**":
            return b, int(amount)
        return b, int(amount[:8].strip() or "0"), int(amount[10:])
    def written_as(what, want):
        """Fails the case unless out.dat holds the records want counts, as shown() reads them."""
        with open(os.path.join(work, "out.dat")) as f:
            got = collections.Counter(shown(line[0:4], line[4:16])
                                      for line in f.read().splitlines())
        if not same(got, want):
            fail(what, f"{sum(got.values())} records for {sum(want.values())} groups, "
                       f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")
    fields = ("/INFILE in.dat FIXED 17\n/FIELDS b 1 CHARACTER 4, amt 5 {} 12, "
              "c 13 CHARACTER 2\n")
    # (what, rows, memory)
    inputs = [("in memory", rows_of(3000, 4, (11, 22, 33)), ""),
              ("over sortwork", rows_of(150000, 9000, range(100)),
               "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n")]
    # Read once from a pipe, the paths are folded in tables only, which compare the dimension's
    # copy in the records' key areas, not its bytes where the total is written.
    if not MODE:
        inputs.append(("over a pipe", inputs[0][1], ""))
        os.mkfifo(os.path.join(work, "pipe.dat"))
    for where, rows, memory in inputs:
        data = "".join(f"{b}{amount:012d}\n" for b, amount in rows)
        fifo = os.path.join(work, "pipe.dat") if "pipe" in where else None
        if fifo is None:
            with open(os.path.join(work, "in.dat"), "w") as f:
                f.write(data)
        for kind, sets, amount in (("CUBE", cube(("b", "c")), "EN"),
                                   ("ROLLUP", [{"b", "c"}, {"b"}, set()], "EN"),
                                   ("ROLLUP", [{"b", "c"}, {"b"}, set()], "ZD"),
                                   ("CUBE", cube(("b", "c")), "ZD")):
            what = f"labels inside a summed field, {kind} {where}, {amount}"
            task = (fields.format(amount) + memory +
                    f"/DIMENSIONSET S {kind} (b, c) ALLVALUELABELS b '****' c '**'"
                    "\n/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
            if fifo is not None:
                task = task.replace("in.dat", "pipe.dat")
            status, ids, text = run_fed(work, task, fifo, data.encode())
            if not ran_within(what, status, ids, text, memory):
                continue
            want = collections.Counter()
            for kept in sets:
                totals = collections.defaultdict(int)
                for b, amount in rows:
                    c = amount // 100 % 100
                    totals[(b if "b" in kept else "****", c if "c" in kept else None)] += amount
                for (b, c), total in totals.items():
                    want[(b, total) if c is not None else
                         (b, total // 10000, total % 100)] += 1
            written_as(what, want)
    # A path expanding hierarchies over c (99 above 11 and 22, every other value the orphan
    # element) compares the copy its entries keep of c as read, not the total written over it,
    # and totals the amounts as read, not with the element's value written over their digits:
    # a ROLLUP of (b, c) against the reference, in memory and with its table spilling to
    # sortwork; c text (compared by its bytes) and a zoned number (by its form; its label 0
    # stands as 00 over the total's digits).
    for where, rows, memory in (inputs[0], ("over sortwork", rows_of(150000, 10000, (11, 22, 33)),
                                             "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
        with open(os.path.join(work, "in.dat"), "w") as f:
            f.write("".join(f"{b}{amount:012d}\n" for b, amount in rows))
        for amount, c_type, quote, label in (("ZD", "CHARACTER", "'", "'**'"),
                                             ("EN", "CHARACTER", "'", "'**'"),
                                             ("ZD", "ZD", "", "0")):
            what = (f"labels inside a summed field, expanding hierarchies {where}, {amount}, "
                    f"c {c_type}")
            own = fields.format(amount).replace("c 13 CHARACTER", "c 13 " + c_type)
            status, ids, text = run(work, own + memory +
                                    "/HIERARCHY H PARENT {0}99{0} OFFSPRING {0}11{0}, "
                                    "OFFSPRING {0}22{0}\n".format(quote) +
                                    "/DIMENSIONSET S ROLLUP (b, c HIERARCHY H) ALLVALUELABELS "
                                    f"b '****' c {label} ORPHANVALUES H INCLUDE NOWARN\n"
                                    "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
            if not ran_within(what, status, ids, text, memory):
                continue
            totals = collections.defaultdict(int)
            for b, value in rows:
                c = value // 100 % 100
                for kept in ((b, c if c in (11, 22) else "orphan"),
                             (b, 99) if c in (11, 22) else None, (b, None), ("****", None)):
                    if kept is not None:
                        totals[kept] += value
            want = collections.Counter(
                (b, total) if c is not None else
                (b, total - total // 100 % 100 * 100) if label == "0" else
                (b, total // 10000, total % 100) for (b, c), total in totals.items())
            written_as(what, want)


def labels_over_delimited_totals(work):
    """A dimension at a fixed place over the first two digits of a delimited summed field (p,
    in lines "amount,a"): where a grouping set drops p, its label stands over those digits of
    the record written, and the coarser levels fold the group's total found in the record, not
    the label; a ROLLUP and a CUBE of (a, p) against a GROUP BY reference computed here, also
    over sortwork. Where p is kept its bytes are the group's total's, as the fold writes it."""
    rng = random.Random(5447)
    for where, count, keys, memory in (("in memory", 3000, 5, ""),
                                       ("over sortwork", 120000, 20000,
                                        "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n")):
        rows = [("K%05d" % rng.randrange(keys), rng.randrange(300)) for _ in range(count)]
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(f"{amount:06d},{a}\n" for a, amount in rows))
        for kind, sets in (("ROLLUP", [{"a", "p"}, {"a"}, set()]), ("CUBE", cube(("a", "p")))):
            what = f"labels over delimited totals, {kind} {where}"
            status, ids, text = run(work, memory + "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                                    "/FIELDS m 1: - 1: EN, p 1 CHARACTER 2, a 2: - 2: CHARACTER\n"
                                    f"/DIMENSIONSET S {kind} (a, p) ALLVALUELABELS p 'ZZ' a '**'\n"
                                    "/GROUPBY S /SUMMARIZE TOTAL m\n/OUTFILE out.txt OVERWRITE\n")
            if not ran_within(what, status, ids, text, memory):
                continue
            want = collections.Counter()
            for kept in sets:
                totals = collections.defaultdict(int)
                for a, amount in rows:
                    key = (a if "a" in kept else "**", "%02d" % (amount // 10000)
                           if "p" in kept else None)
                    totals[key] += amount
                for (a, p), total in totals.items():
                    want[(total, a) if p is not None else ("ZZ", total % 10000, a)] += 1
            with open(os.path.join(work, "out.txt")) as f:
                # A total is written right-aligned (wider than the field when it grows), a group
                # of one record keeps its zeros; a label hides the total's first two places.
                got = collections.Counter((int(m), a) if m[:2] != "ZZ" else ("ZZ", int(m[2:]) % 10000, a)
                                          for m, a in (line.split(",") for line in
                                                       f.read().splitlines()))
            if not same(got, want):
                fail(what, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def levels_over_part_of_a_number(work):
    """A dimension inside a number the run compares by its value (c, the first two digits of n,
    whose last two are the amount's first): a coarser level keeping c compares its bytes where
    they lie, as the run does (the number is copied apart, since the total is written over it),
    and where a finer level wrote n's label over them, the record it hands up has them back. A
    ROLLUP and a CUBE of (c, n) and a ROLLUP of (c, a, n) against a GROUP BY reference computed
    here; where a set drops n, its label 9999 stands over c and the amount's first two digits."""
    rng = random.Random(5443)
    rows = [(rng.choice(("A0", "A1")), rng.choice(("01", "02", "03")),
             rng.randrange(3) * 10 ** 6 + rng.randrange(1000)) for _ in range(40)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{a}{c}{amount:08d}\n" for a, c, amount in rows))
    for kind, dims in (("ROLLUP", ("c", "n")), ("CUBE", ("c", "n")), ("ROLLUP", ("c", "a", "n"))):
        what = f"levels over part of a number, {kind} ({', '.join(dims)})"
        status, ids, text = run(work, "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 2, "
                                "c 3 CHARACTER 2, n 3 ZD 4, amt 5 EN 8\n"
                                f"/DIMENSIONSET S {kind} ({', '.join(dims)}) "
                                "ALLVALUELABELS a '**' c '**' n 9999\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-1500:]}")
            continue
        sets = cube(dims) if kind == "CUBE" else [set(dims[:k]) for k in range(len(dims), -1, -1)]
        # a shows what the group's first record holds where it is no dimension.
        a_of = (lambda line: line[0:2]) if "a" in dims else (lambda line: "")
        want = collections.Counter()
        for kept in sets:
            totals = collections.defaultdict(int)
            for a, c, amount in rows:
                # n is c's digits and the amount's first two.
                n = (c, amount // 10 ** 6) if "n" in kept else None
                totals[("" if "a" not in dims else a if "a" in kept else "**",
                        c if "c" in kept else "**", n)] += amount
            for (a, c, n), total in totals.items():
                want[(a, c, total) if n is not None else (a, "9999", total % 10 ** 6)] += 1
        with open(os.path.join(work, "out.txt")) as f:
            got = collections.Counter((a_of(line), line[2:6], int(line[6:12]))
                                      if line[2:6] == "9999" else
                                      (a_of(line), line[2:4], int(line[4:12]))
                                      for line in f.read().splitlines())
        if not same(got, want):
            fail(what, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def ran_spilled(case, status, ids, out):
    """True when a run (its status, message ids and report) ended well; the case fails when it
    did not, and when it used no work space."""
    if status != 0 or ids:
        fail(case, f"status {status}, {ids}\n{out[-3000:]}")
        return False
    if "Workspace used (bytes):                0" in out:
        fail(case, "no work space used")
    return True


def bit_dimensions_spilled_over_a_pipe(work):
    """A CUBE (k, f) over a character dimension and a dimension of three bits read once from a
    named pipe, its tables outgrowing their memory (spilled to a work file): the path led by the
    bits reads them where the run, led by k, compares them; every record against a GROUP BY
    reference computed here."""
    if MODE:
        return  # the tables spill on every road
    rng = random.Random(83)
    records_in = [(rng.randrange(256), "%06d" % rng.randrange(400000), rng.randrange(2))
                  for _ in range(600000)]
    data_in = b"".join(bytes([b]) + (k + "%06d\n" % amt).encode() for b, k, amt in records_in)
    fifo = os.path.join(work, "pipe.dat")
    os.mkfifo(fifo)
    text = ("/MEMORY 100 MEGABYTES\n/WORKSPACE .\n/INFILE pipe.dat FIXED 14\n"
            "/FIELDS f 1b2 3 BITS, k 2 CHARACTER 6, amt 8 EN 6\n"
            "/DIMENSIONSET S CUBE (k, f) ALLVALUELABELS f B\"1\" k '**'\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    finest = collections.defaultdict(int)
    for b, k, amt in records_in:
        finest[((b >> 4) & 7, k)] += amt
    want = collections.Counter()
    for kept in cube(("k", "f")):
        totals = collections.defaultdict(int)
        for (bits, k), amt in finest.items():
            totals[(bits if "f" in kept else 4, k if "k" in kept else "**    ")] += amt
        for key, total in totals.items():
            want[key + (total,)] += 1
    case = "CUBE (k, f) over bits from a pipe, spilled"
    if not ran_spilled(case, *run_fed(work, text, fifo, data_in)):
        return
    with open(os.path.join(work, "out.dat"), "rb") as f:
        data = f.read()
    got = collections.Counter(
        ((data[i] >> 4) & 7, data[i + 1:i + 7].decode(), int(data[i + 7:i + 13]))
        for i in range(0, len(data), 14))
    if not same(got, want):
        fail(case, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def unplaced_dimensions_beside_joined_keys(work):
    """A path led by a dimension not at a fixed place (a text to the record's end, a text the
    task derives) whose run joins the adjacent fixed dimensions after it into one part (compared
    where the records hold them, or copied side by side into the key area because the summed
    amount holds their bytes): every coarser level compares the leading dimension by its own
    part, or by its bytes within the part that joins it. A SUBCUBE of (t, a, b), (t, a) and (t)
    against a GROUP BY reference computed here: the leading value and the total of each group
    written."""
    rng = random.Random(5442)
    # (what, source, fields, how a line is made of (a, b, t, low digits), where a line shows
    # its leading value and its total, how the reference groups the leading value, the values
    # of t)
    copied = "/FIELDS amt 1 EN 14, a 3 CHARACTER 8, b 11 CHARACTER 2, t 15 CHARACTER{}\n"
    cases = [("joined where they lie", "FIXED 16",
              "/FIELDS amt 1 EN 6, a 7 CHARACTER 2, b 9 CHARACTER 2, t 11 CHARACTER\n", "t",
              lambda a, b, t, low: f"{low:6d}{a[-2:]}{b}{t}",
              lambda line: (line[10:], int(line[:6])), lambda t: t,
              ["xxxxxx", "yyyyyy", "zzzzzz"]),
             ("joined copies", "STREAM LF", copied.format(""), "t",
              lambda a, b, t, low: f"00{a}{b}{low:02d}{t}",
              lambda line: (line[14:], int(line[:14])), lambda t: t, ["x", "yy", "zzz"]),
             ("joined copies after a derived text", "STREAM LF",
              copied.format(" 2") + "/DERIVEDFIELD y FUNCTIONCALL ToUpper(t) 2 CHARACTER\n",
              "y", lambda a, b, t, low: f"00{a}{b}{low:02d}{t}",
              lambda line: (line[14:16].upper(), int(line[:14])), str.upper,
              ["xa", "XA", "yb"])]
    for what, source, fields, lead, line_of, shown, grouped, ts in cases:
        rows = [(rng.choice(["00000001", "00000002"]), rng.choice(["01", "02"]), rng.choice(ts),
                 rng.randrange(100)) for _ in range(5000)]
        lines = [line_of(*row) for row in rows]
        with open(os.path.join(work, "in.dat"), "w") as f:
            f.write("".join(line + ("\n" if "STREAM" in source else "") for line in lines))
        status, ids, text = run(work, f"/INFILE in.dat {source}\n{fields}"
                                f"/DIMENSIONSET S SUBCUBE G1 ({lead}, a, b), G2 ({lead}, a), "
                                f"G3 ({lead})\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                "/OUTFILE out.dat OVERWRITE\n")
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        want = collections.Counter()
        for kept in (2, 1, 0):
            totals = collections.defaultdict(int)
            for row, line in zip(rows, lines):
                key = (grouped(row[2]),) + row[:kept]
                totals[key] += shown(line)[1]
            want.update((key[0], total) for key, total in totals.items())
        with open(os.path.join(work, "out.dat")) as f:
            got = collections.Counter(shown(line) for line in f.read().splitlines())
        if not same(got, want):
            fail(what, f"{sorted(got - want)[:3]} unexpected, {sorted(want - got)[:3]} missing")


def unplaced_dimensions_over_a_pipe(work):
    """A CUBE read once from a named pipe (every path folded from the one read) over dimensions
    without a fixed place of a fixed length: a field that runs to the record's end (texts of
    several lengths), and a field null when blank beside another, at a fixed place and
    delimited; every grouping set
    against a GROUP BY reference computed here (a dropped dimension shows its label, over the
    rest of the record for the field to its end)."""
    if MODE:
        return  # a pipe is read once on every road
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    tail = ("/DIMENSIONSET S CUBE (k, t) ALLVALUELABELS k '**' t 'ALL'\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    # A line of k, t and amt; k, t and amt of a line.
    placed = (lambda k, t, amt: f"{amt:06d}{k}{t}",
              lambda line: (line[6:8], line[8:], line[:6]))
    delimited = (lambda k, t, amt: f"{amt},{k},{t}",
                 lambda line: tuple(line.split(",")[i] for i in (1, 2, 0)))
    # (what, source, fields, the values of k and of t, a line of them, them of a line)
    cases = [("a dimension to the record's end", "STREAM LF",
              "/FIELDS amt 1 EN 6, k 7 CHARACTER 2, t 9 CHARACTER\n", ["K1", "K2"],
              ["a", "bb", "ccc"], *placed),
             ("a dimension null when blank", "STREAM LF",
              "/RECORDLAYOUT r { amt 6 EN, k 2 NULLIFEMPTY, t 3 }\n", ["K1", "K2", "  "],
              ["aaa", "bbb"], *placed),
             ("a delimited dimension null when empty", "STREAM LF FIELDSEPARATOR ','",
              "/DELIMITEDRECORDLAYOUT d { amt EN, k NULLIFEMPTY, t }\n", ["K1", "K2", ""],
              ["aaa", "bbb"], *delimited)]
    rng = random.Random(5437)
    for what, source, fields, ks, ts, line_of, of_line in cases:
        rows = [(rng.choice(ks), rng.choice(ts), rng.randrange(100)) for _ in range(5000)]
        data = "".join(line_of(k, t, amt) + "\n" for k, t, amt in rows).encode()
        status, ids, out = run_fed(work, f"/INFILE pipe.txt {source}\n" + fields + tail, fifo,
                                   data)
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        want = collections.Counter()
        for kept in cube(("k", "t")):
            totals = collections.defaultdict(int)
            for k, t, amt in rows:
                totals[(k if "k" in kept else "**", t if "t" in kept else "ALL")] += amt
            for key, total in totals.items():
                want[key + (total,)] += 1
        with open(os.path.join(work, "out.txt")) as f:
            got = collections.Counter((k, t, int(amt)) for k, t, amt in
                                      map(of_line, f.read().splitlines()))
        if not same(got, want):
            fail(what, f"{sorted(got - want)[:3]} too many, {sorted(want - got)[:3]} missing")


def picked_by_group(groups, suffix=".txt", form=""):
    """The statements that write the records of each group of the SUBCUBE S into an output of
    its own (the group's name and suffix), picked by IsSubcubeRecord: (the fields and conditions,
    the outputs)."""
    return ("".join(f'/DERIVEDFIELD i{g} FUNCTIONCALL IsSubcubeRecord("S.{g}") 1 EN\n'
                    f"/CONDITION k{g} i{g} = 1\n" for g in groups),
            "".join(f"/OUTFILE {g}{suffix} OVERWRITE{form}\n/INCLUDE k{g}\n" for g in groups))


def check_totals(case, got, rows, key, amount):
    """Fails the case unless the multiset got holds each GROUP BY key(row) of the rows with the
    total of their amount(row) behind it, once."""
    totals = collections.defaultdict(int)
    for r in rows:
        totals[key(r)] += amount(r)
    want = collections.Counter(k + (t,) for k, t in totals.items())
    if not same(got, want):
        fail(case, f"{sorted(got - want, key=str)[:3]} too many, "
                   f"{sorted(want - got, key=str)[:3]} missing")


def derived_dimensions(work):
    """SUBCUBEs of three groups over a dimension the task derives (a text in capitals, a number
    computed from an edited one written as " 1" and "01"), read from a file (a sort a path) and
    once from a named pipe (every path folded from the one read): the derived values compared
    as the sort compares them ("a1" and "A1" one group, " 1" and "01" one), and a coarser level
    that keeps the dimension at a fixed place comparing that dimension's bytes, not the derived
    value's copy; many groups from the pipe spilled to a work file; each group's records, picked
    by IsSubcubeRecord into an output of their own, against a GROUP BY reference computed
    here."""
    if MODE:
        return  # the pipe is read once on every road, the file's paths are sorted alike
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    rng = random.Random(5443)
    rows = [("%02d" % rng.randrange(3), rng.choice(["a1", "A1", "b2", "B2", "c3"]),
             rng.choice(["x1", "y2", "z3"]), rng.choice([" 1", "01", " 2", "02", "13"]),
             rng.randrange(10)) for _ in range(20000)]
    data = "".join(f"{a}{b}{c}{q}{amt:06d}\n" for a, b, c, q, amt in rows).encode()
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(data)
    groups = ("G1", "G2", "G3")
    picks, outputs = picked_by_group(groups)
    base = ("/INFILE {source} STREAM LF\n"
            "/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, c 5 CHARACTER 2, q 7 EN 2, amt 9 EN 6\n"
            "{derived}" + picks + "/DIMENSIONSET S SUBCUBE {sets}\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n" + outputs)
    # (what, the derived field, y of a row, y of an output line)
    derived = [("a text the task capitalises",
                "/DERIVEDFIELD y FUNCTIONCALL ToUpper(b) 2 CHARACTER\n",
                lambda r: r[1].upper(), lambda line: line[2:4].upper()),
               ("a number the task computes", "/DERIVEDFIELD y q * 2 INTEGER 4\n",
                lambda r: 2 * int(r[3]), lambda line: 2 * int(line[6:8]))]
    # The groups' dimensions: a coarser level over the derived one, over the one at a fixed place.
    group_sets = [(("a", "y"), ("y",), ("c",)), (("a", "y"), ("a",), ("c",))]
    for (what, field, y_of_row, y_of_line), dims, source in itertools.product(
            derived, group_sets, ["in.txt", "pipe.txt"]):
        sets = ", ".join(f"{g} ({', '.join(d)})" for g, d in zip(groups, dims))
        case = f"derived dimensions, {what}: SUBCUBE {sets} from {source}"
        status, ids, out = run_fed(work, base.format(source=source, derived=field, sets=sets),
                                   fifo if source == "pipe.txt" else None, data)
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        of_row = {"a": lambda r: r[0], "c": lambda r: r[2], "y": y_of_row}
        of_line = {"a": lambda line: line[0:2], "c": lambda line: line[4:6], "y": y_of_line}
        for g, kept in zip(groups, dims):
            with open(os.path.join(work, f"{g}.txt")) as f:
                got = collections.Counter(tuple(of_line[d](line) for d in kept) +
                                          (int(line[8:14]),) for line in f.read().splitlines())
            check_totals(f"{case}, {g}", got, rows, lambda r: tuple(of_row[d](r) for d in kept),
                         lambda r: r[4])
    # Many groups from the pipe: the tables outgrow their memory and spill, the derived values
    # travelling with their records' key areas through the work file.
    many = [("%06d" % rng.randrange(300000), rng.choice(["a1", "A1", "b2"]),
             rng.randrange(1, 10)) for _ in range(600000)]
    data = "".join(f"{k}{b}{amt:08d}\n" for k, b, amt in many).encode()
    text = ("/MEMORY 100 MEGABYTES\n/WORKSPACE .\n/INFILE pipe.txt STREAM LF\n"
            "/FIELDS k 1 CHARACTER 6, b 7 CHARACTER 2, amt 9 EN 8\n"
            "/DERIVEDFIELD y FUNCTIONCALL ToUpper(b) 2 CHARACTER\n" + picks +
            "/DIMENSIONSET S SUBCUBE G1 (k, y), G2 (y), G3 (b)\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n" + outputs)
    case = "derived dimensions from a pipe, spilled"
    if not ran_spilled(case, *run_fed(work, text, fifo, data)):
        return
    for g, key in (("G1", lambda k, b: (k, b.upper())), ("G2", lambda k, b: (b.upper(),)),
                   ("G3", lambda k, b: (b,))):
        with open(os.path.join(work, f"{g}.txt")) as f:
            got = collections.Counter(key(line[0:6], line[6:8]) + (int(line[8:16]),)
                                      for line in f.read().splitlines())
        check_totals(f"{case}, {g}", got, many, lambda r: key(r[0], r[1]), lambda r: r[2])


def null_indicated_bit_dimensions(work):
    """A SUBCUBE of three groups over a 4-bit dimension with an indicator byte in front of its
    byte (NULLBYTEPREFIX, 0 null) beside a character one, read from a file and once from a named
    pipe (every path folded from the one read): null values make one group of their own,
    whatever bits they hold, written with indicator 0; each group's records, picked by
    IsSubcubeRecord into an output of their own, against a GROUP BY reference computed here."""
    if MODE:
        return  # the pipe is read once on every road, the file's paths are sorted alike
    fifo = os.path.join(work, "pipe.bin")
    os.mkfifo(fifo)
    rng = random.Random(5449)
    rows = [(rng.choice("abc"), rng.randrange(2), rng.randrange(256), rng.randrange(10))
            for _ in range(20000)]
    data = b"".join(k.encode() + bytes([i, v]) + b"%06d" % amt for k, i, v, amt in rows)
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(data)
    groups = {"G1": "kv", "G2": "v", "G3": "k"}
    picks, outputs = picked_by_group(groups, ".bin", " 9 FIXED")
    text = ("/INFILE {source} 9 FIXED\n/RECORDLAYOUT r { k CHARACTER 1, i CHARACTER 1, "
            "v BITS 4 NULLBYTEPREFIX, FILLER 4 BITS, amt EN 6 }\n" + picks +
            "/DIMENSIONSET S SUBCUBE G1 (k, v), G2 (v), G3 (k)\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n" + outputs)
    for source in ("in.bin", "pipe.bin"):
        case = f"null-indicated bit dimensions from {source}"
        status, ids, out = run_fed(work, text.replace("{source}", source),
                                   fifo if source == "pipe.bin" else None, data)
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{out[-3000:]}")
            continue
        for g, kept in groups.items():
            with open(os.path.join(work, f"{g}.bin"), "rb") as f:
                got_bytes = f.read()
            got = collections.Counter()
            for at in range(0, len(got_bytes), 9):
                r = got_bytes[at:at + 9]
                values = {"k": chr(r[0]), "v": r[2] >> 4 if r[1] == 1 else None}
                got[tuple(values[d] for d in kept) + (int(r[3:9]),)] += 1
            check_totals(f"{case}, {g}", got, rows,
                         lambda r: tuple({"k": r[0], "v": r[2] >> 4 if r[1] == 1 else None}[d]
                                         for d in kept), lambda r: r[3])


def sources_inheriting_the_first_separator(work):
    """Two sources whose headers name their fields in other orders, the first declaring a
    separator and the second none: the second is read with the first's separator, its header's
    names too, so its records fold with the first's (no SHSUM); a summarising sort and a ROLLUP
    against python3's maxima per key."""
    rng = random.Random(5441)
    rows = [("k%d" % rng.randrange(6), "%03d" % rng.randrange(1000), rng.randrange(2))
            for _ in range(3000)]
    with open(os.path.join(work, "h1.txt"), "w") as f:
        f.write("k;amt\n" + "".join(f"{k};{amt}\n" for k, amt, s in rows if s == 0))
    with open(os.path.join(work, "h2.txt"), "w") as f:
        f.write("amt;k\n" + "".join(f"{amt};{k}\n" for k, amt, s in rows if s == 1))
    sources = ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT n\n"
               "/HEADER g 1 RECORDS NAMESRECORD 1 LAYOUT m\n"
               "/INFILE h1.txt STREAM LF FIELDSEPARATOR ';' HEADER h LAYOUT n\n"
               "/INFILE h2.txt STREAM LF HEADER g LAYOUT m\n")
    most = collections.defaultdict(str)
    for k, amt, _ in rows:
        most[k] = max(most[k], amt)
    cases = [("a summarising sort", "/KEYS k\n/SUMMARIZE MAXIMUM amt\n", dict(most)),
             ("a rollup", "/DIMENSIONSET S ROLLUP (k)\n/GROUPBY S /SUMMARIZE MAXIMUM amt\n",
              dict(most, **{"": max(most.values())}))]
    for what, summary, want in cases:
        case = f"{what} of sources inheriting the first's separator"
        status, ids, text = run(work, sources + summary + "/OUTFILE out.txt OVERWRITE\n")
        if status != 0 or ids:
            fail(case, f"status {status}, {ids}\n{text[-1500:]}")
            continue
        got = {}
        with open(os.path.join(work, "out.txt")) as f:
            for line in f.read().splitlines():
                first, second = line.split(";")
                k, amt = (second, first) if first.isdigit() else (first, second)
                if k in got:
                    fail(case, f"two records of {k!r}")
                got[k] = amt
        if got != want:
            fail(case, f"{sorted(got.items())} != {sorted(want.items())}")


def colliding_hashes(work):
    """Keys whose hashes collide in the table (a test mask keeps none of the hash's bits, only
    the bits that choose the bucket, or only the tag's) are told apart by their bytes: a
    summarising sort with totals that overflow a narrow field, its groups split and started
    again as a fold in input order splits them, blank keys among them, and a CUBE of three,
    each equal to its python reference."""
    if MODE:
        return  # runs the hashed road itself
    rng = random.Random(71)
    lines = once("colliding hashes", lambda: [
        "%5s%8d%3d\n" % ("" if n % 97 == 0 else "k%04d" % rng.randrange(2500),
                         rng.randrange(-99999, 100000), rng.randrange(-400, 400))
        for n in range(30000)])
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    # Per key in input order: a record joins its group while both totals fit their fields.
    want = []
    for line in sorted(lines, key=lambda l: l[:5]):
        wide, narrow = int(line[5:13]), int(line[13:16])
        if want and want[-1][0] == line[:5]:
            w, n = want[-1][1] + wide, want[-1][2] + narrow
            if len(str(w)) <= 8 and len(str(n)) <= 3:
                want[-1][1:] = [w, n]
                continue
        want.append([line[:5], wide, narrow])
    rows = generate(os.path.join(work, "in.dat"), 20000, 12, 73)
    dims = [0, 1, 2]
    cubed = reference(rows, set(dims), cube(dims))
    for mask in ("0", "0xffff000000000000", "0xffffffffffff"):
        env = dict(os.environ, TLV_TEST_AGGREGATION_HASH=mask, **MODES["hashed"])
        what = f"colliding hashes {mask}"
        done = subprocess.run(
            [TALVANE], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
            input=("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, wide 6 EN 8, "
                   "narrow 14 EN 3\n/KEYS k\n/SUMMARIZE TOTAL wide, TOTAL narrow\n"
                   "/OUTFILE out.txt OVERWRITE\n").encode())
        with open(os.path.join(work, "out.txt")) as f:
            got = [[line[:5], int(line[5:13]), int(line[13:16])] for line in f]
        if done.returncode != 1 or "(SOVFL)" not in done.stdout.decode("latin-1") or got != want:
            wrong = [(g, w) for g, w in zip(got, want) if g != w][:3]
            fail(what, f"status {done.returncode}, {len(got)} groups against {len(want)}, "
                       f"first differences {wrong}")
        done = subprocess.run([TALVANE], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=env,
                              input=task("a, b, c", "CUBE").encode())
        got = collections.Counter(records(os.path.join(work, "out.dat"), dims))
        if done.returncode != 0 or not same(got, cubed):
            fail(what + ", CUBE (a, b, c)",
                 f"status {done.returncode}, {sorted(got - cubed)[:3]} too many, "
                 f"{sorted(cubed - got)[:3]} missing")


# An edited total as it stands in its field: the number with blanks round it.
NUMBER = re.compile(r" *[-+]?(\d+\.?\d*|\.\d+) *")


def fixed_record_totals(work):
    """A summarising sort of fixed records with one total, the hash table's quick road: short
    keys at the record's start and further on, totals at the record's start and further on,
    texts of blanks then digits among signs, points and blanks after the digits, sums that
    overflow the total's field (435, the group started again) and negative sums. The hashed
    road's groups are those of a fold in input order. Where the sorted road summarises in phase
    1 as well, the merge folds the loads' summaries again, so where it splits a key whose totals
    overflow follows the plan (the processors, the loads); what is fixed is checked: on both
    roads every key's records in key order, each total within its field, together the key's
    Decimal sum, and the keys that no fold overflows one record each, the same bytes on both."""
    if MODE:
        return  # compares the hashed and the sorted road itself
    rng = random.Random(83)
    narrow = ("%3d", "%-3d", "%+d", "%d.")
    wide = ("%5d", "%5d", "%-5d", "%+d", "%d.5", "%d.25", "%05d")
    lines = []
    for n in range(40000):
        v = rng.randrange(-99, 1000) if n % 5 else rng.randrange(-99, 100)
        text = rng.choice(narrow) % v if -10 < v < 100 else "%3d" % v
        w = rng.randrange(-9999, 10000) if n % 3 else rng.randrange(-99, 100)
        wtext = rng.choice(wide) % w if 0 <= w < 100 else "%5d" % w
        # Keys that differ in front of their last 3 bytes as well.
        key = "k%04d%03d" % (1111 * rng.randrange(3), rng.randrange(300))
        lines.append("%3s%8s%5s\n" % (text, key, wtext))
    # Sums at the edges of the fields: -100 and 1000 do not fit 3 bytes, -10000 and 100000 not 5.
    for key, texts in (("kedge901", (("-99", "00099"), (" -1", "-9999"), ("  5", "   -1"))),
                       ("kedge902", ((" 99", "99998"), ("900", "    1"), ("  1", "    1"))),
                       ("kedge903", (("-50", "-5000"), ("-49", "-4999"), ("  0", "   -1")))):
        lines += ["%3s%8s%5s\n" % (n, key, w) for n, w in texts]
    # Keys whose totals fit however their records are folded (sums of n from -6 to 90 with at
    # most a point, of w from 0 to 91.50), their records among the others.
    for i in range(60):
        for _ in range(rng.randrange(2, 7)):
            lines.insert(rng.randrange(len(lines)), "%3s%8s%5s\n" % (
                rng.choice(narrow) % rng.randrange(-1, 16), "kfit%04d" % (500 + i),
                rng.choice(wide) % rng.randrange(16)))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    layouts = {"whole key": ("k 4 CHARACTER 8", 3), "key's last 3 bytes": ("k 9 CHARACTER 3", 8)}
    totals = {"n": (0, 3), "w": (11, 5)}
    for (name, (key, start)), (total, (at, width)) in itertools.product(layouts.items(),
                                                                        totals.items()):
        what = f"fixed record totals, TOTAL {total}, {name}"
        key_of = lambda l: l[start:11]  # noqa: E731
        text_of = lambda l: l[at:at + width]  # noqa: E731
        want = collections.defaultdict(Decimal)
        for line in lines:
            want[key_of(line)] += Decimal(text_of(line))
        fitting = {key_of(line) for line in lines if line[3:7] == "kfit"}
        outputs = {}
        for road, env in (("hashed", MODES["hashed"]), ("sorted", {"VARNHOLT_ULTRA": "0"})):
            done = subprocess.run(
                [TALVANE], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                env=dict(os.environ, **env),
                input=(f"/INFILE in.txt FIXED 17\n/FIELDS n 1 EN 3, {key}, w 12 EN 5\n"
                       f"/KEYS k\n/SUMMARIZE TOTAL {total}\n/OUTFILE out.txt OVERWRITE\n"
                       ).encode())
            out = os.path.join(work, "out.txt")
            written = []
            if os.path.exists(out):
                with open(out, "rb") as f:
                    written = f.read().decode("latin-1").splitlines(keepends=True)
                os.remove(out)
            outputs[road] = written
            case = f"{what}, {road}"
            overflowed = "(SOVFL)" in done.stdout.decode("latin-1")
            if done.returncode != 1 or not overflowed:
                fail(case, f"status {done.returncode}, 435 {overflowed}")
            keys = [key_of(line) for line in written]
            if keys != sorted(keys) or any(len(line) != 17 for line in written):
                fail(case, "records out of key order or not of 17 bytes")
                continue
            got = collections.defaultdict(Decimal)
            bad = [line for line in written if not NUMBER.fullmatch(text_of(line))]
            if bad:
                fail(case, f"totals that are not numbers of their field: {bad[:3]}")
                continue
            for line in written:
                got[key_of(line)] += Decimal(text_of(line))
            if got != want:
                wrong = sorted(k for k in want.keys() | got.keys() if got.get(k) != want.get(k))
                fail(case, f"totals differ from python's sums: "
                           f"{[(k, got.get(k), want.get(k)) for k in wrong[:3]]}")
            one = collections.Counter(k for k in keys if k in fitting)
            if sorted(one) != sorted(fitting) or set(one.values()) != {1}:
                fail(case, f"keys that never overflow not one record each: {one.most_common(3)}")
        # The hashed road folds in input order (one table, no flush).
        folded = sequential_totals(lines, key_of, text_of, width)
        hashed = [[key_of(line), Decimal(text_of(line)) if NUMBER.fullmatch(text_of(line))
                   else text_of(line)] for line in outputs["hashed"]]
        if hashed != folded:
            wrong = [(g, w) for g, w in zip(hashed, folded) if g != w][:3]
            fail(what, f"hashed {len(hashed)} groups against {len(folded)} of a fold in input "
                       f"order: {wrong}")
        # The groups that no fold overflows: the same bytes on both roads.
        same_keys = [[line for line in outputs[road] if key_of(line) in fitting]
                     for road in ("hashed", "sorted")]
        if same_keys[0] != same_keys[1]:
            wrong = [(g, w) for g, w in zip(*same_keys) if g != w][:3]
            fail(what, f"keys that never overflow written differently, hashed against sorted: "
                       f"{wrong}")


def first_and_last_across_levels(work):
    """FIRST and LAST of every grouping set come from its group's first and last record in input
    order, as a GROUP BY in python takes them, not from the first and last finer group a coarser
    set folds: a ROLLUP of three records exactly, and a CUBE of fixed and of delimited fields in
    memory and over sortwork, on the sorted, the hashed and the serial road."""
    if MODE:
        return  # chooses the roads itself
    roads = {"sorted": {}, "hashed": MODES["hashed"], "serial": ROADS["serial"]}
    labels = f"ALLVALUELABELS a '{LABEL}' b '{LABEL}'"
    with open(os.path.join(work, "three.dat"), "w") as f:
        f.write("A1B2000001000001\nA1B1000002000002\nA1B1000003000003\n")
    text = ("/INFILE three.dat FIXED 17\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, "
            "x 5 EN 6, y 11 EN 6\n"
            f"/DIMENSIONSET S ROLLUP (a, b) {labels}\n"
            "/GROUPBY S /SUMMARIZE FIRST x, LAST y\n/OUTFILE out.dat OVERWRITE\n")
    for road, env in roads.items():
        status, _, out = run(work, text, env)
        with open(os.path.join(work, "out.dat")) as f:
            got = [line.rstrip("\n") for line in f] if status == 0 else out
        want = ["A1B1000002000003", "A1B2000001000001", "A1**000001000003",
                "****000001000003"]
        if got != want:
            fail(f"first and last of three records on the {road} road", f"{got} != {want}")

    rng = random.Random(73)
    words = ["".join(rng.choice("pqrstu") for _ in range(rng.randrange(1, 4)))
             for _ in range(25)]
    rows = [(tuple(rng.choice(words[:n]) for n in (5, 25, 12)), rng.randrange(1000000),
             rng.randrange(1000000)) for _ in range(80000)]

    def expected(sets):
        result = collections.Counter()
        for kept in sets:
            groups = {}
            for dims, x, y in rows:
                key = tuple(dims[i] if i in kept else LABEL for i in range(3))
                if key in groups:
                    groups[key][1] = y
                else:
                    groups[key] = [x, y]
            for key, (x, y) in groups.items():
                result[key + (x, y)] += 1
        return result
    want = once("first and last", lambda: expected(cube({0, 1, 2})))

    with open(os.path.join(work, "fixed.dat"), "w") as f:
        f.write("".join("%-3s%-3s%-3s%06d%06d\n" % (*dims, x, y) for dims, x, y in rows))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{','.join(dims)},{x},{y}\n" for dims, x, y in rows))
    shapes = {
        "fixed": ("/INFILE fixed.dat FIXED 22\n/FIELDS a 1 CHARACTER 3, b 4 CHARACTER 3, "
                  "c 7 CHARACTER 3, x 10 EN 6, y 16 EN 6\n",
                  lambda line: (line[0:3].rstrip(), line[3:6].rstrip(), line[6:9].rstrip(),
                                int(line[9:15]), int(line[15:21]))),
        "delimited": ("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                      "/FIELDS a 1: - 1: CHARACTER, b 2: - 2: CHARACTER, c 3: - 3: CHARACTER, "
                      "x 4: - 4: EN, y 5: - 5: EN\n",
                      lambda line: (lambda v: (*v[:3], int(v[3]), int(v[4])))(
                          line.rstrip("\n").split(","))),
    }
    for shape, (layout, parse) in shapes.items():
        for memory in ("", "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"):
            text = (memory + layout + "/DIMENSIONSET S CUBE (a, b, c) "
                    f"{labels} c '{LABEL}'\n/GROUPBY S /SUMMARIZE FIRST x, LAST y\n"
                    "/OUTFILE out.dat OVERWRITE\n")
            for road, env in roads.items():
                what = f"first and last of a {shape} cube {memory.split(chr(10))[0]} on the " \
                       f"{road} road"
                status, _, out = run(work, text, env)
                if status not in (0, 1):
                    fail(what, out)
                    continue
                with open(os.path.join(work, "out.dat")) as f:
                    got = collections.Counter(parse(line) for line in f)
                if not same(got, want):
                    fail(what, f"{sorted(got - want)[:3]} too many, "
                               f"{sorted(want - got)[:3]} missing")


def field_labels(work):
    """A label naming a field of the record: a ROLLUP (a, b) whose b, where dropped, shows the
    labelled record's d (a function of a here, so each group of a shows its own) and whose a
    shows its b, which a record the finer level labelled holds as that label; against a GROUP BY
    in python."""
    rng = random.Random(5417)
    rows = [(f"A{rng.randrange(4)}", f"B{rng.randrange(5)}", rng.randrange(100))
            for _ in range(2000)]
    with open(os.path.join(work, "fl.dat"), "w") as f:
        f.write("".join(f"{a}{b}C0D{a[1]}{amt:06d}\n" for a, b, amt in rows))
    status, ids, text = run(work, "/INFILE fl.dat STREAM LF\n" + FIELDS +
                            "/DIMENSIONSET S ROLLUP (a, b) ALLVALUELABELS a b b d\n"
                            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    if status != 0 or ids:
        return fail("field labels", f"status {status}, {ids}\n{text[-1500:]}")
    want = rollup_of_two(rows, lambda row, kept: (
        row[0] if kept else "D?", row[1] if kept == 2 else "D" + row[0][1] if kept else "D?"),
        lambda row: row[2])
    got = collections.Counter()
    with open(os.path.join(work, "out.dat")) as f:
        for line in f.read().splitlines():
            a, b = line[0:2], line[2:4]
            # The grand total shows the d of any of its records, in a as well.
            if a[0] == "D" and b[0] == "D":
                a, b = "D?", "D?"
            got[(a, b, int(line[8:14]))] += 1
    if got != want:
        fail("field labels", f"{sorted(got - want)[:3]} unexpected, {sorted(want - got)[:3]} "
                             "missing")


def field_labels_of_null_fields(work):
    """A label naming a field of the record that is null in the labelled record: a ROLLUP whose
    c (null by the byte in front of it, 0 null), where dropped, shows a field that is a function
    of a, null for one of a's values: by its own indicator byte (whatever bytes it holds, a
    value's among them) or by being empty (NULLIFEMPTY). The label of a null field is written as
    a null (indicator 0, the field blank), of any other with indicator 1; beside a hierarchy
    dimension too, in a table that holds its groups and in one that spills, on each road. Against
    a GROUP BY in python."""
    rng = random.Random(5491)
    # No value of c is a label's.
    letters = "ABCDFGHIJKLMNOPQRSTUVWYZabcdefghijklmnopqrstuvwxyz0123456789"
    product = {"P1": ["P1", "T1", "PP"], "P2": ["P2", "T1", "PP"], "P3": ["P3", "T2", "PP"]}
    # x by a: present behind indicator 1 or 255, or null behind 0 holding any bytes; e by a:
    # blank (null) or a value.
    x_of = {"A1": "X1", "A2": None, "A3": "X3"}
    e_of = {"A1": None, "A2": "E2", "A3": "E3"}
    rows = []
    data = bytearray()
    for _ in range(30000):
        a, p = rng.choice(sorted(x_of)), rng.choice(sorted(product))
        c = None if rng.randrange(8) == 0 else rng.choice(letters) + rng.choice(letters)
        amt = rng.randrange(10)
        rows.append((p, a, c, amt))
        present = rng.choice([b"\x01", b"\xff"])
        x = x_of[a]
        data += (a.encode() + (b"\0~~" if c is None else present + c.encode()) +
                 (b"\0" + rng.choice([b"Q2", b"X1", b"  "]) if x is None else present + x.encode())
                 + (e_of[a] or "  ").encode() + p.encode() + b"%06d" % amt)
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(data)
    layout = ("/INFILE in.dat FIXED 18\n/RECORDLAYOUT r { a 2, ic 1, c 2 NULLBYTEPREFIX, ix 1, "
              "x 2 NULLBYTEPREFIX, e 2 NULLIFEMPTY, p 2, amt EN 6 }\n" + PRODUCT)
    # (what, the dimensions in ROLLUP order, the field c's label names, its value by a)
    cases = [("an indicator byte", ("a", "c"), "x", x_of),
             ("an empty field", ("a", "c"), "e", e_of),
             ("an indicator byte beside a hierarchy", ("p", "a", "c"), "x", x_of)]
    for (what, dims, named, label_of), (held, memory), (road, env) in itertools.product(
            cases, (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")),
            ROADS.items()):
        case = f"field labels of null fields, {what}, {held}, on the {road} road"
        shown = ", ".join("p HIERARCHY PROD" if d == "p" else d for d in dims)
        task = (layout + memory + f"/DIMENSIONSET S ROLLUP ({shown}) ALLVALUELABELS "
                f"p '**' a '**' c {named}\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                "/OUTFILE out.dat OVERWRITE FIXED 18\n")
        want = collections.Counter()
        for kept in range(len(dims), -1, -1):
            totals = collections.defaultdict(int)
            for p, a, c, amt in rows:
                # Where a is dropped too, c shows the label of any of the group's records.
                label = c if "c" in dims[:kept] else \
                    label_of[a] if "a" in dims[:kept] else "?"
                for level in product[p] if "p" in dims[:kept] else ["**"]:
                    totals[(level, a if "a" in dims[:kept] else "**", label)] += amt
            want.update(k + (t,) for k, t in totals.items())
        status, ids, out = run(work, task, dict(MODE, **env))
        if status != 0 or set(ids) - ({"UNMAPE"} if memory else set()):
            fail(case, f"status {status}, {ids}\n{out[-2000:]}")
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            written = f.read()
        got = collections.Counter()
        for at in range(0, len(written), 18):
            r = written[at:at + 18]
            c = r[3:5].decode("latin-1")
            # A null shows its group's bytes (~~) or blanks, a null label blanks.
            if r[2] == 0:
                c = None if c in ("  ", "~~") else f"null {c!r}"
            elif c == "~~" or (c in ("X1", "X3", "E2", "E3") and r[2] != 1):
                c = f"present {c!r} by {r[2]}"
            a = r[0:2].decode("latin-1")
            p = r[10:12].decode("latin-1") if "p" in dims else "**"
            got[(p, a, "?" if a == "**" else c, int(r[12:18]))] += 1
        check_groups(case, got, want, out)


def evaluated_labels(work):
    """Labels evaluated over each record written: a function of the dimension a grouping set
    keeps, a function of constants, arithmetic over a field of the record, a constant for a field
    with a format of its own, and a delimited dimension's label from a function of another
    delimited field; each grouping set against a GROUP BY in python (None: a dimension that shows
    what one of its group's records held, where its label reads a field the set drops). A label
    too long for its field is reported (2299) for each record it cannot stand in, the field
    keeping the record's own value."""
    rows = generate(os.path.join(work, "in.dat"), 4000, 3, 5431)
    # n is a's second byte, w its two bytes, m b's second byte.
    numbers = ("/INFILE in.dat FIXED 18\n" + FIELDS +
               "/FIELDS n 2 EN 1, m 4 EN 1, w 1 BIGENDIAN INTEGER 2\n")
    tail = "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n"
    rollup = [{0, 1}, {1}, set()]
    # (what, dimension set, labels, the sets' kept dimensions of a and b, what a record of the
    # set shows as a and b, the messages)
    cases = [
        ("a function of the kept dimension", "ROLLUP (a, b)",
         "b FUNCTIONCALL Substring(a, 2, 1) a 'ZZ'", [{0, 1}, {0}, set()],
         lambda a, b, kept: (a if 0 in kept else "ZZ",
                             b if 1 in kept else a[1] + " " if 0 in kept else None), []),
        ("a function of constants", "CUBE (a, b)", "a FUNCTIONCALL Trim(' Z ') b '**'",
         cube((0, 1)), lambda a, b, kept: (a if 0 in kept else "Z ", b if 1 in kept else "**"),
         []),
        ("arithmetic over a field", "ROLLUP (b, n)", "n m * 4 b '**'", rollup,
         lambda a, b, kept: (a if 0 in kept else "0%d" % (4 * int(b[1])) if 1 in kept else None,
                             b if 1 in kept else "**"), []),
        # 10 does not fit n: the group of b "02", and the grand total when its record is of
        # that b, keep their own n.
        ("arithmetic too long for its field", "ROLLUP (b, n)", "n m * 5 b '**'", rollup,
         lambda a, b, kept: (a if 0 in kept else "0%d" % (5 * int(b[1])) if 1 in kept and
                             b[1] != "2" else None, b if 1 in kept else "**"),
         (["BADLABEL"], ["BADLABEL"] * 2)),
        ("a constant for a field with a format", "ROLLUP (b, w)", "w 12593 b '**'", rollup,
         lambda a, b, kept: (a if 0 in kept else "11", b if 1 in kept else "**"), []),
    ]
    for what, kind, labels, sets, shown, messages in cases:
        status, ids, text = run(work, numbers + f"/DIMENSIONSET S {kind} ALLVALUELABELS {labels}\n"
                                + tail)
        if status != 0 or (ids != messages and ids not in messages):
            fail(what, f"status {status}, {ids}\n{text[-1500:]}")
            continue
        want = collections.Counter()
        for kept in sets:
            totals = collections.defaultdict(int)
            for values, amt in rows:
                totals[tuple(values[i] if i in kept else None for i in range(2))] += amt
            for (a, b), total in totals.items():
                want[shown(a, b, kept) + (total,)] += 1
        with open(os.path.join(work, "out.dat")) as f:
            got = collections.Counter((line[0:2], line[2:4], int(line[8:14]))
                                      for line in f.read().splitlines())
        problems = matched_with_wildcards(got, want)
        if problems:
            fail(what, problems)
    rows, lines = delimited_rows(3000, 5433)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write(lines)
    status, ids, text = run(work, "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                            "/FIELDS k 1: - 1: CHARACTER, amt 2: - 2: EN, t 4: - 4: CHARACTER\n"
                            "/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS t "
                            "FUNCTIONCALL Substring(k, 2, 2) k 'ALL'\n" + tail)
    if status != 0 or ids:
        return fail("a delimited label of a function", f"status {status}, {ids}\n{text[-1500:]}")
    want = rollup_of_two(rows, lambda row, kept: (
        row[0] if kept else "ALL", "t" + row[0] if kept == 2 else row[0][1:] if kept else None),
        lambda row: row[1])
    with open(os.path.join(work, "out.dat")) as f:
        got = collections.Counter((k, t, int(total)) for k, total, _, t in
                                  (line.split(",") for line in f.read().splitlines()))
    problems = matched_with_wildcards(got, want)
    if problems:
        fail("a delimited label of a function", problems)


def rollup_of_two(rows, key_of, amount_of):
    """A GROUP BY ROLLUP reference over two dimensions: the multiset of key_of(row, kept) with
    the group's total of amount_of(row) behind it, for the grouping sets that keep both
    dimensions, the first and none (kept 2, 1, 0)."""
    want = collections.Counter()
    for kept in (2, 1, 0):
        totals = collections.defaultdict(int)
        for row in rows:
            totals[key_of(row, kept)] += amount_of(row)
        for key, total in totals.items():
            want[key + (total,)] += 1
    return want


def matched_with_wildcards(got, want):
    """What keeps the multiset got from being want, whose None places match any value (each such
    record of want takes one record of got that agrees with it elsewhere); none when it is."""
    exact = collections.Counter({k: n for k, n in want.items() if None not in k})
    rest = got - exact
    missing = exact - got
    for key, n in want.items():
        if None not in key:
            continue
        for _ in range(n):
            found = next((r for r in rest if rest[r] > 0 and
                          all(w is None or w == g for w, g in zip(key, r))), None)
            if found is None:
                missing[key] += 1
            else:
                rest[found] -= 1
    rest = +rest
    if not rest and not missing:
        return None
    return (f"{sorted(rest, key=str)[:3]} unexpected, {sorted(missing, key=str)[:3]} missing")


def labels_to_the_record_end(work):
    """The label of a dimension at a fixed place without a length of its own (it runs to the
    record's end) replaces the record's bytes from its place on: a ROLLUP over lines of varying
    length, each grouping set against a GROUP BY in python; in records of a fixed length the
    label is followed by blanks (in records read from EBCDIC files the code page's), and one
    longer than the field is reported with 2299, the field keeping its bytes."""
    rng = random.Random(5415)
    rows = [(rng.choice(["K1", "K2", "K3"]), rng.choice(["a", "bb", "ccc", "dddd"]),
             rng.randrange(100)) for _ in range(3000)]
    for codec, name in (("ascii", ""), ("cp037", "ebcdic")):
        with open(os.path.join(work, name + "in.txt"), "wb") as f:
            f.write("".join(f"{amt:06d}{k}{t}\n" for k, t, amt in rows).encode(codec))
        with open(os.path.join(work, name + "in.dat"), "wb") as f:
            f.write("".join(f"{amt:06d}{k}{t:<4}" for k, t, amt in rows).encode(codec))
    want = collections.Counter()
    for kept in (2, 1, 0):
        totals = collections.defaultdict(int)
        for k, t, amt in rows:
            totals[(k if kept >= 1 else "**", t if kept == 2 else None)] += amt
        for (k, t), total in totals.items():
            want[(k, t, total)] += 1
    for what, source, label, codec in (
            ("labels to the record's end", "STREAM LF", "ALL", "ascii"),
            ("labels to the end of fixed records", "FIXED 12", "ALL", "ascii"),
            ("labels to the end of fixed CP37USA records", "FIXED 12 ENCODING CP37USA", "ALL",
             "cp037"),
            ("labels longer than fixed records' fields", "FIXED 12", "TOTAL", "ascii")):
        name = ("ebcdic" if codec == "cp037" else "") + \
            ("in.dat" if "FIXED" in source else "in.txt")
        status, ids, text = run(work, f"/INFILE {name} "
                                f"{source}\n/FIELDS amt 1 EN 6, k 7 CHARACTER 2, t 9 CHARACTER\n"
                                f"/DIMENSIONSET S ROLLUP (k, t) ALLVALUELABELS k '**' t '{label}'"
                                "\n/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        longer = label == "TOTAL"
        # Each record of a set dropping t reported once (a warning), when its label is too long.
        dropping = sum(n for (_, t, _), n in want.items() if t is None)
        if status != 0 or ids != (["BADLABEL"] * dropping if longer else []):
            fail(what, f"status {status}, {ids}\n{text[-1500:]}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode(codec)
        got = collections.Counter()
        for line in data.splitlines():
            if "FIXED" in source and len(line) != 12:
                fail(what, f"a record of {len(line)} bytes: {line!r}")
                break
            t = line[8:].rstrip()
            if t == label:
                t = None
            got[(line[6:8], t, int(line[:6]))] += 1
        expected = want
        if longer:
            # Where t is dropped the field keeps the bytes of one of the group's records: the
            # groups and their totals are compared.
            got = collections.Counter((k, n) for (k, _, n) in got.elements())
            expected = collections.Counter((k, n) for (k, _, n) in want.elements())
        if got != expected:
            fail(what, f"{sorted(got - expected, key=str)[:3]} unexpected, "
                       f"{sorted(expected - got, key=str)[:3]} missing")
    # A field of an encoding of its own in CP37USA records: its label in that encoding, followed
    # by that encoding's blanks (python3's codecs).
    for own, codec, width in (("UTF-8", "utf-8", 1), ("ASCII", "ascii", 1),
                              ("UTF-16LE", "utf-16-le", 2), ("UTF-32BE", "utf-32-be", 4)):
        what = f"labels to the end of fixed CP37USA records, a field of {own}"
        size = 8 + 4 * width
        with open(os.path.join(work, "own.dat"), "wb") as f:
            f.write(b"".join(f"{amt:06d}{k}".encode("cp037") + f"{t:<4}".encode(codec)
                             for k, t, amt in rows))
        status, ids, text = run(work, f"/INFILE own.dat FIXED {size} ENCODING CP37USA\n"
                                "/RECORDLAYOUT r { amt EN 6, k CHARACTER 2, t CHARACTER "
                                f"ENCODING {own} }}\n/DIMENSIONSET S ROLLUP (k, t) "
                                "ALLVALUELABELS k '**' "
                                "t 'ALL'\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                f"/OUTFILE out.dat OVERWRITE FIXED {size}\n")
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-1500:]}")
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            data = f.read()
        got = collections.Counter()
        for at in range(0, len(data), size):
            r = data[at:at + size]
            shown = r[8:].decode(codec)
            t = None if shown == "ALL " else shown.rstrip(" ")
            got[(r[6:8].decode("cp037"), t, int(r[:6].decode("cp037")))] += 1
        if got != want:
            fail(what, f"{sorted(got - want, key=str)[:3]} unexpected, "
                       f"{sorted(want - got, key=str)[:3]} missing")


# Texts of empty_values_to_the_record_end under parents longer than they are.
TEXTS = ("/HIERARCHY TH PARENT 'EVERY SHORT OR LONG TEXT' OFFSPRING 'SHORT TEXTS', "
         "OFFSPRING 'LONG TEXTS' PARENT 'SHORT TEXTS' OFFSPRING 'a', OFFSPRING 'bb' "
         f"PARENT 'LONG TEXTS' OFFSPRING 'ccccc', OFFSPRING '{'d' * 40}'\n")
TEXT_PARENT = {"a": "SHORT TEXTS", "bb": "SHORT TEXTS", "ccccc": "LONG TEXTS",
               "d" * 40: "LONG TEXTS"}
# The k of empty_values_to_the_record_end under two parents.
KS = ("/HIERARCHY KH PARENT 'WW' OFFSPRING 'N1', OFFSPRING 'S1' "
      "PARENT 'N1' OFFSPRING 'K1', OFFSPRING 'K2' PARENT 'S1' OFFSPRING 'K3'\n")


def empty_values_to_the_record_end(work):
    """A dimension running to the record's end that is empty in some records (lines ending where
    it begins, or before it, among blanks) takes its label at its place in the grouping sets
    that drop it, the record grown to hold it: a ROLLUP over lines whose text is empty, short
    or longer than the label, with labels shorter and longer than the values, held in memory
    and spilled to a work file, on the sorted road and the run's own, each grouping set against
    a GROUP BY in python. So in paths expanding hierarchies: beside a hierarchy dimension (a
    line ending before the text holds it empty, as on the other roads: it was discarded with
    SHORTHFD), and as the hierarchy dimension, an empty text matching no leaf (one group with
    the other orphans) and a leaf expanded to its parent, written from its place on; both in
    records of UTF-16 of either byte order and of CP37USA too (python3's codecs)."""
    rng = random.Random(5454)
    texts = ["", "a", "bb", "ccccc", "d" * 40] + ["%d" % n for n in range(2000)]
    rows = [(rng.choice(["K1", "K2", "K3"]), rng.choice(texts) if rng.randrange(3) else "",
             rng.randrange(10)) for _ in range(60000)]
    # Three blanks between k and t; a line without t ends anywhere among them.
    lines = "".join(f"{amt:06d}{k}" + ("   " + t if t else " " * rng.randrange(4)) + "\n"
                    for k, t, amt in rows)
    # The records' file, its encoding as the task names it and bytes a character, by codec.
    sources = {"ascii": ("in.txt", "", 1), "cp037": ("ebcdic.txt", " ENCODING CP37USA", 1),
               "utf-16-le": ("le.txt", " ENCODING UTF-16LE", 2),
               "utf-16-be": ("be.txt", " ENCODING UTF-16BE", 2)}
    for codec, (name, _, _) in sources.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(lines.encode(codec))
    parents = {"K1": "N1", "K2": "N1", "K3": "S1"}
    texts_known = set(TEXT_PARENT) | set(TEXT_PARENT.values())
    memories = (("held", ""), ("spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"))
    # (what, hierarchies, dimensions, orphan values, their expansions, the texts the output shows
    # as they are (none: every text; others are "?"), the roads, the memories, the records'
    # code page)
    cases = [("", "", "k, t", "", {}, None, ("default", "serial"), memories, "ascii")]
    if not MODE:
        # The blanks in front of a label behind a line that ends before t are the code page's.
        cases.append((", in CP37USA records", "", "k, t", "", {}, None, ("default",), memories,
                      "cp037"))
        # A path expanding hierarchies is folded in its table on every road. With the numbers
        # one group of orphans, the groups of t's hierarchy fit a small table.
        cases += [(", beside a hierarchy dimension", KS, "k HIERARCHY KH OMIT ROOT, t", "",
                   {0: lambda v: [v, parents[v]]}, None, ("default",), memories, "ascii"),
                  (", a hierarchy dimension", TEXTS, "k, t HIERARCHY TH OMIT ROOT",
                   " ORPHANVALUES TH INCLUDE NOWARN",
                   {1: lambda v: [v, TEXT_PARENT[v]] if v in TEXT_PARENT else [v]}, texts_known,
                   ("default",), memories[:1], "ascii")]
        # So in records of UTF-16 and of an EBCDIC code page.
        cases += [(f"{what}, {codec}", hierarchies, dimensions, orphans, expansions, known,
                   roads, held, codec)
                  for what, hierarchies, dimensions, orphans, expansions, known, roads, held, _
                  in cases[-2:] for codec in ("utf-16-le", "utf-16-be", "cp037")]
    for what, hierarchies, dimensions, orphans, expansions, known, roads, memories, codec \
            in cases:
        reference_rows = [((k, t if known is None or t in known else "?"), amt)
                          for k, t, amt in rows]
        want = expanded_reference(reference_rows, expansions, [{0, 1}, {0}, set()])
        for label in ("**", "EVERY TEXT OF THE FILE"):
            for held, memory in memories:
                for road in roads:
                    case = (f"empty values to the record's end{what}, label {label!r}, {held}, "
                            f"{road}")
                    name, encoding, w = sources[codec]
                    status, ids, out = run(work, f"/INFILE {name} STREAM LF{encoding}\n"
                                           f"/FIELDS amt 1 EN {6 * w}, k {6 * w + 1} "
                                           f"CHARACTER {2 * w}, t {11 * w + 1} CHARACTER\n" +
                                           memory + hierarchies +
                                           f"/DIMENSIONSET S ROLLUP ({dimensions}) "
                                           f"ALLVALUELABELS k '**' t '{label}'{orphans}\n"
                                           "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                           "/OUTFILE out.txt OVERWRITE" +
                                           (f" STREAM LF{encoding}\n" if w > 1 else "\n"),
                                           env=dict(MODE, **ROADS[road]))
                    if status != 0 or ids:
                        fail(case, f"status {status}, {ids}\n{out[-2000:]}")
                        continue
                    # A line whose blanks in front of t are not blanks shows whole.
                    got = collections.Counter()
                    with open(os.path.join(work, "out.txt"), "rb") as f:
                        for line in f.read().decode(codec).splitlines():
                            t = line[11:].rstrip(" ")
                            t = LABEL if t == label else t if known is None or t in known else "?"
                            got[(line[6:8], t if line[8:11].strip(" ") == "" else line[8:],
                                 int(line[:6]))] += 1
                    check_groups(case, got, want, out)


def main():
    checks = (grouping_sorts, grouping_sorts_of_whole_records,
              kept_records_on_any_processor_count, tables_split_into_shares,
              edited_totals, fixed_record_totals,
              grouping_sorts_on_few_processors, colliding_hashes, subcube_records,
              spilled_paths, serial_and_parallel_roads, paths_left_to_the_run,
              delimited_dimension_levels, delimited_dimension_labels, delimited_label_places,
              spans_of_enclosed_fields,
              wide_delimited_labels, wide_delimited_ranges, wide_fixed_labels_and_totals,
              wide_number_labels,
              wide_evaluated_labels, wide_labels_from_fields, ebcdic_evaluated_labels,
              ebcdic_functions_beside_dimensions, ebcdic_joined_labels,
              ebcdic_labels_over_derived_fields, ebcdic_label_constants_beyond_the_code_page,
              bit_dimension_labels, bit_dimensions_spilled_over_a_pipe,
              bit_dimensions_sharing_a_summed_field, unplaced_dimensions_over_a_pipe,
              unplaced_dimensions_beside_joined_keys,
              derived_dimensions, null_indicated_bit_dimensions,
              levels_over_copies_sharing_a_summed_field, levels_over_a_byte_bits_share,
              labels_inside_a_summed_field, dimensions_inside_the_total,
              labels_over_delimited_totals, levels_over_part_of_a_number,
              sources_inheriting_the_first_separator,
              rollup_order,
              cube_cases,
              many_groups_over_sortwork, a_million_groups_under_a_small_memory, six_passes,
              small_stream_file,
              hashed_as_sorted, labels_over_null_byte_dimensions, hierarchy_runs,
              wide_fixed_hierarchies, null_hierarchy_dimensions,
              null_typed_hierarchy_dimensions, nullable_values_beside_hierarchy_dimensions,
              nullable_dimensions_sharing_a_summed_field, derived_beside_hierarchy_dimensions,
              hierarchy_beside_a_field_to_the_record_end, nullable_text_to_the_record_end,
              nullable_hierarchy_dimension_to_the_record_end,
              blank_text_to_the_record_end,
              text_to_the_record_end_over_the_total,
              paths_over_a_pipe,
              short_lines_over_a_pipe,
              dimensions_of_every_kind, numeric_labels, encoded_field_labels, number_hierarchies,
              datetime_hierarchies,
              float_hierarchies, edited_decimal_hierarchies, bit_hierarchies,
              scaled_number_hierarchies, numbers_scaled_past_the_form,
              collated_text_hierarchies, averages_across_levels,
              first_and_last_across_levels, labels_to_the_record_end,
              empty_values_to_the_record_end, field_labels, field_labels_of_null_fields,
              evaluated_labels)
    # "--share=K/N" runs every N-th check from the K-th (ctest runs the N shares side by side);
    # names after the program run only those checks.
    names = sys.argv[2:]
    share = next((a for a in names if a.startswith("--share=")), None)
    if share is not None:
        names.remove(share)
        k, n = (int(x) for x in share[len("--share="):].split("/"))
        checks = checks[k::n]
    if names:
        checks = tuple(c for c in checks if c.__name__ in names)
    failed = 0
    for mode in MODES.values():
        MODE.clear()
        MODE.update(mode)
        for check in checks:
            before = len(failures)
            with tempfile.TemporaryDirectory() as work:
                check(work)
            failed += 1 if len(failures) > before else 0
    print(f"{len(checks) * len(MODES) - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
