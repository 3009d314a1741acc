#!/usr/bin/env python3
"""Runs summarising sorts through the command program on generated data: each function over a
4-byte INTEGER field by its keyword (the first record of a key keeps its other bytes), and a
2-digit edited-numeric total that overflows only when the merge meets records of sortwork runs:
message SOVFL and two records of that key, the first holding the total before the overflow.
Usage: summary_test.py <talvane program>
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, task, environment=None):
    env = dict(os.environ)
    env.pop("VARNHOLT_ISUM", None)
    env.update(environment or {})
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stderr.decode("latin-1")


def functions_by_keyword(work):
    records = [(b"k", 5, b"aa"), (b"k", 7, b"bb"), (b"k", 9, b"cc"), (b"j", 3, b"dd"),
               (b"m", -4, b"ee"), (b"m", -4, b"ff"), (b"m", -8, b"gg")]
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(k + struct.pack("<i", v) + t for k, v, t in records))
    by_key = {}
    for k, v, t in records:
        by_key.setdefault(k, []).append((v, t))
    functions = {
        "TOTAL": sum, "MINIMUM": min, "MAXIMUM": max, "FIRST": lambda vs: vs[0],
        "LAST": lambda vs: vs[-1], "AVERAGE": lambda vs: int(round(sum(vs) / len(vs))),
    }
    for name, fold in functions.items():
        task = ("/INFILE in.bin 7 FIXED\n/FIELDS k 1 CHARACTER 1, v 2 INTEGER 4\n/KEYS k\n"
                f"/SUMMARIZE {name} v\n/OUTFILE out.bin OVERWRITE 7 FIXED\n")
        status, err = run(work, task)
        if status != 0:
            fail(name, err)
            continue
        expected = b"".join(k + struct.pack("<i", fold([v for v, _ in group])) + group[0][1]
                            for k, group in sorted(by_key.items()))
        with open(os.path.join(work, "out.bin"), "rb") as f:
            got = f.read()
        if got != expected:
            fail(name, f"{got!r} != {expected!r}")


def overflow_at_the_merge(work):
    rng = random.Random(1)
    lines = ["a%06d%02d" % (i, rng.randrange(100)) for i in range(300000)]
    for _ in range(150):
        lines.insert(rng.randrange(len(lines)), "k00000001")
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    task = ("/MEMORY 1 MEGABYTES\n/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 7, v 8 EN 2\n"
            "/KEYS k\n/SUMMARIZE TOTAL v\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    status, err = run(work, task)
    if status == 2 or "(SOVFL)" not in err:
        return fail("overflow at the merge", f"status {status}: {err}")
    with open(os.path.join(work, "out.txt")) as f:
        kept = [line.rstrip("\n") for line in f if line.startswith("k")]
    if kept != ["k00000099", "k00000051"]:
        fail("overflow at the merge", f"{kept}")


def average_over_sortwork(work):
    """An AVERAGE of 4-digit amounts over sortwork equals python3's average rounded half away
    from zero, with VARNHOLT_ISUM unset and 0 alike."""
    import collections
    from decimal import Decimal, ROUND_HALF_UP
    rng = random.Random(2)
    lines = ["k%02d%04d%05d" % (rng.randrange(50), rng.randrange(10000), i) for i in range(200000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    groups = collections.OrderedDict()
    for line in lines:
        groups.setdefault(line[:3], []).append(line)
    expected = ""
    for key in sorted(groups):
        values = [int(line[3:7]) for line in groups[key]]
        average = (Decimal(sum(values)) / len(values)).quantize(Decimal(1), rounding=ROUND_HALF_UP)
        expected += groups[key][0][:3] + "%04d" % int(average) + groups[key][0][7:] + "\n"
    task = ("/MEMORY 1 MEGABYTES\n/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 3, v 4 EN 4\n"
            "/KEYS k\n/SUMMARIZE AVERAGE v\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    for setting in ({}, {"VARNHOLT_ISUM": "0"}):
        status, err = run(work, task, setting)
        if status != 0:
            fail(f"average {setting}", err)
            continue
        with open(os.path.join(work, "out.txt")) as f:
            got = f.read()
        if got != expected:
            fail(f"average {setting}", "differs from the python3 reference")


for case in (functions_by_keyword, overflow_at_the_merge, average_over_sortwork):
    with tempfile.TemporaryDirectory() as work:
        case(work)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("summary tasks: all cases passed")
