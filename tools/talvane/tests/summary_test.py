#!/usr/bin/env python3
"""Runs summarising sorts through the command program on generated data: each function over a
4-byte INTEGER field by its keyword (the first record of a key keeps its other bytes), AVERAGE
beside TOTAL and MINIMUM over fixed and delimited fields, and a
2-digit edited-numeric total that overflows only when the merge meets records of sortwork runs:
message SOVFL and two records of that key, the first holding the total before the overflow;
delimited amounts that widen their records (a table of tasks and expected lines, generated lines
against GNU sort -s piped into an awk fold, signed and decimal totals that widen while phase 1
folds its loads against python3's Decimal, a record grown past 65535 bytes dropped with
SUM_TOO_LONG); the MINIMUM and MAXIMUM of datetimes by date and time, against python3's datetime,
and of numbers in scientific notation by value, against python3's Decimal; repeated fields folded
occurrence by occurrence (under an input reformat, the occurrences its reshaped records hold),
and value fields folded in the place of the field they take; copybook groups that occur as many
times as a count field of the record says, one or several counts, counts in each occurrence of
their group, and fields of two copybook records each placed by its own record's counts; the total
of a field inside a key that runs to the record's end (the whole record when no keys are given),
over sortwork of the order of the data; a key that is the summed field itself, delimited and at a
fixed place, folded by the values read, against python3's fold.
Usage: summary_test.py <talvane program> [case ...]
"""
import decimal
import itertools
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from decimal_fields import packed, zoned  # noqa: E402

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
    # n: the smallest value twice, after a larger one (MINIMUM 3 with the first record's bytes).
    records = [(b"k", 5, b"aa"), (b"k", 7, b"bb"), (b"k", 9, b"cc"), (b"j", 3, b"dd"),
               (b"m", -4, b"ee"), (b"m", -4, b"ff"), (b"m", -8, b"gg"), (b"n", 7, b"hh"),
               (b"n", 3, b"ii"), (b"n", 3, b"jj")]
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
    # The message shows the record of that key that the total could not take.
    lines = err.splitlines()
    at = next(i for i, line in enumerate(lines) if "(SOVFL)" in line)
    if lines[at + 1:at + 2] != ["          (RECORD) Record is :"] or \
            not lines[at + 2:at + 3] or not lines[at + 2].startswith("k000000"):
        fail("overflow at the merge", f"the message shows no record of the key: {err}")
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


def summaries_of_large_inputs_in_their_own_memory(work):
    """A summarising sort of an input larger than the loads phase 1 folds (2M lines over 10,000
    keys, no /MEMORY: the run plans its own memory) equals python3's totals and averages rounded
    half away from zero, fixed and delimited, serial and with CPU workers, VARNHOLT_ISUM unset
    and 0."""
    from decimal import Decimal, ROUND_HALF_UP
    rng = random.Random(11)
    lines = ["k%04d%8d%04d" % (rng.randrange(10000), rng.randrange(20001) - 10000, i % 10000)
             for i in range(2000000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    with open(os.path.join(work, "in.csv"), "w") as f:
        f.write("".join("%s,%d,%s\n" % (l[:5], abs(int(l[5:13])), l[13:]) for l in lines))
    groups = {}
    for line in lines:
        groups.setdefault(line[:5], []).append(line)
    total = average = delimited = ""
    for key in sorted(groups):
        values = [int(line[5:13]) for line in groups[key]]
        first = groups[key][0]
        mean = (Decimal(sum(values)) / len(values)).quantize(Decimal(1), rounding=ROUND_HALF_UP)
        total += "%s%8d%s\n" % (key, sum(values), first[13:])
        average += "%s%8d%s\n" % (key, int(mean), first[13:])
        delimited += "%s,%d,%s\n" % (key, sum(abs(v) for v in values), first[13:])
    fixed = ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, amount 6 EN 8\n/KEYS k\n"
             "/SUMMARIZE {function} amount\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    separated = ("/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"\n"
                 "/FIELDS k 1: - 1: CHARACTER, amount 2: - 2: EN\n/KEYS k\n"
                 "/SUMMARIZE TOTAL amount\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    serial = {"VARNHOLT_MAXIMUM_PROCESSES": "0"}
    cases = [("TOTAL", fixed.format(function="TOTAL"), total, ({}, serial)),
             ("AVERAGE", fixed.format(function="AVERAGE"), average,
              ({}, serial, {"VARNHOLT_ISUM": "0"})),
             ("delimited TOTAL", separated, delimited, ({}, serial))]
    for what, task, want, settings in cases:
        for setting in settings:
            case = f"{what} of a large input in its own memory {setting}"
            status, err = run(work, task, setting)
            if status != 0:
                fail(case, err[-300:])
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = f.read()
            if got != want:
                lines_got = zip(got.splitlines() + [""], want.splitlines())
                fail(case, "differs from python3: " +
                     next((g + " != " + e for g, e in lines_got if g != e), "in length"))


def summaries_whose_keys_hardly_repeat(work):
    """Totals equal GNU sort -s piped into an awk fold, fixed and delimited, serial, with CPU
    workers and under the parallel control (VARNHOLT_ULTRA=1234), in the run's own memory and
    under a small /MEMORY (sortwork): keys that hardly repeat (the first load keeps nearly every
    record: phase 1 gives its folded loads up), keys that repeat (every load folds), and an input
    whose keys repeat for its first part and hardly at all after it, a few of its early keys
    coming again late (the loads change size in the middle of the input, and groups lie on both
    sides of the change). Keys that hardly repeat in the run's own memory use no workspace: the
    loads that follow the first hold the rest of the input."""
    rng = random.Random(17)

    def line(key):
        return "k%07d%8d%04d\n" % (key, rng.randrange(2001) - 1000, rng.randrange(10000))

    inputs = {
        "unique keys": [line(rng.randrange(10000000)) for _ in range(1400000)],
        "repeating keys": [line(rng.randrange(1000)) for _ in range(1400000)],
        "repeating, then unique keys": [line(rng.randrange(1000)) for _ in range(1000000)] +
        [line(rng.randrange(1000) if rng.randrange(50) == 0 else 1000 + rng.randrange(9000000))
         for _ in range(1200000)],
    }
    fold = ('{k = substr($0, 1, 8); a = substr($0, 9, 8) + 0; t = substr($0, 17, 4); '
            'if (n && k == key) {v += a} else {if (n) printf "%s%8d%s\\n", key, v, tag; '
            'key = k; v = a; tag = t; n = 1}} END {if (n) printf "%s%8d%s\\n", key, v, tag}')
    delimited = ('BEGIN {FS = OFS = ","} NR == 1 || $1 != key {if (NR > 1) print key, v, tag; '
                 'key = $1; v = 0; tag = $3} {v += $2} END {if (NR) print key, v, tag}')

    def folded(source, keys, program):
        with open(os.path.join(work, source)) as f:
            ordered = subprocess.run(["sort", "-s"] + keys, stdin=f, stdout=subprocess.PIPE,
                                     env=dict(os.environ, LC_ALL="C"), check=True).stdout
        return subprocess.run(["awk", program], input=ordered, stdout=subprocess.PIPE,
                              check=True).stdout

    fixed = ("{memory}/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 8, amount 9 EN 8\n/KEYS k\n"
             "/SUMMARIZE TOTAL amount\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    separated = ("{memory}/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"\n"
                 "/FIELDS k 1: - 1: CHARACTER, amount 2: - 2: EN\n/KEYS k\n"
                 "/SUMMARIZE TOTAL amount\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    settings = ({"VARNHOLT_MAXIMUM_PROCESSES": "0"}, {}, {"VARNHOLT_ULTRA": "1234"})
    for what, lines in inputs.items():
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(lines))
        runs = [("fixed", fixed, folded("in.txt", ["-k1.1,1.8"], fold))]
        if what.endswith("then unique keys"):
            with open(os.path.join(work, "in.csv"), "w") as f:
                f.write("".join("%s,%d,%s\n" % (l[:8], abs(int(l[8:16])), l[16:20]) for l in lines))
            runs.append(("delimited", separated, folded("in.csv", ["-t,", "-k1,1"], delimited)))
        for form, task, want in runs:
            for memory in ("", "/MEMORY 16 MEGABYTES\n"):
                for setting in settings:
                    case = f"{what}, {form}, {memory.strip() or 'own memory'} {setting}"
                    status, err = run(work, task.format(memory=memory), setting)
                    if status != 0:
                        fail(case, err[-300:])
                        continue
                    with open(os.path.join(work, "out.txt"), "rb") as f:
                        got = f.read()
                    if got != want:
                        pairs = zip(got.splitlines() + [b""], want.splitlines())
                        fail(case, "differs from sort -s | awk: " +
                             next((repr(g) + " != " + repr(e) for g, e in pairs if g != e),
                                  "in length"))
                    used = [l.split(":")[1].strip() for l in err.splitlines()
                            if l.startswith("Workspace used (bytes):")]
                    if what == "unique keys" and not memory and used != ["0"]:
                        fail(case, f"workspace used: {used}")


def averages_beside_other_functions(work):
    """AVERAGE alone and beside TOTAL and MINIMUM (before and after them in the list), over fixed
    and over delimited fields, in memory and over sortwork, VARNHOLT_ISUM unset, 0 and 1: each
    equals python3's grouping (averages rounded half away from zero by Decimal; a delimited sum
    narrower than the key's first value right-aligned in that width, a minimum with its own
    width; the first record's other bytes)."""
    from decimal import Decimal, ROUND_HALF_UP
    rng = random.Random(53)
    rows = []
    for i in range(60000):
        # Most keys hold many records, some one; signs mixed so averages round both ways.
        key = "k%05d" % rng.randrange(40) if i % 50 else "u%05d" % i
        rows.append((key, rng.randrange(-9999, 10000), rng.randrange(100), "%06d" % i))
    groups = {}
    for row in rows:
        groups.setdefault(row[0], []).append(row)

    def average(values):
        return int((Decimal(sum(values)) / len(values)).quantize(Decimal(1),
                                                                 rounding=ROUND_HALF_UP))

    folds = {"AVERAGE": average, "TOTAL": sum, "MINIMUM": min, None: lambda values: values[0]}
    # Fixed places: key, v in 5, w in 6, tag; delimited: key,v,w,tag. Totals only of w (v's
    # totals would overflow its 5 places).
    forms = {
        "fixed": ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 6, v 7 EN 5, w 12 EN 6\n",
                  "%s%5d%6d%s\n"),
        "delimited": ('/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                      "/FIELDS k 1: - 1: CHARACTER, v 2: - 2: EN, w 3: - 3: EN\n", "%s,%s,%s,%s\n"),
    }
    summaries = [(("v", "AVERAGE"),), (("v", "AVERAGE"), ("w", "TOTAL")),
                 (("w", "TOTAL"), ("v", "AVERAGE")), (("v", "AVERAGE"), ("w", "MINIMUM")),
                 (("v", "MINIMUM"), ("w", "AVERAGE"))]

    def expected(summary, form):
        functions = dict(summary)
        out = []
        for key in sorted(groups):
            first = groups[key][0]
            texts = []
            for n, name in ((1, "v"), (2, "w")):
                f = functions.get(name)
                value = folds[f]([row[n] for row in groups[key]])
                if form == "fixed":
                    texts.append(value)
                elif f == "MINIMUM":
                    texts.append(str(value))
                else:
                    texts.append(str(value).rjust(len(str(first[n]))))
            out.append(forms[form][1] % (key, texts[0], texts[1], first[3]))
        return "".join(out)

    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for form, (fields, line) in forms.items():
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line % row for row in rows))
        for summary in summaries:
            items = ", ".join(f"{function} {name}" for name, function in summary)
            want = expected(summary, form)
            for memory in ("", sortwork):
                task = (memory + fields + f"/KEYS k\n/SUMMARIZE {items}\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                for setting in ({}, {"VARNHOLT_ISUM": "0"}, {"VARNHOLT_ISUM": "1"}):
                    expect_totals(work, f"{form} {items} {memory!r} {setting}", task, setting,
                                  want)

def workspace_used(log):
    """The "Workspace used" figure of a run's statistics, or -1."""
    for line in log.splitlines():
        if line.startswith("Workspace used (bytes):"):
            return int(line.split(":")[1].replace(",", "").strip())
    return -1


def averages_folded_in_phase_one(work):
    """Averages fold in phase 1 and their counts and sums travel to the merge: AVERAGE alone and
    beside TOTAL over sortwork, fixed and delimited, serial and with CPU workers, equals python3's
    grouping with VARNHOLT_ISUM unset and 0, keys spread over every load beside keys whose
    records all lie in one load (their summary record meets no other at the merge) and keys of
    one record; unset, the sortwork holds less than a third of what it holds with 0, which
    writes every record (its blocks hold the few summary records of each load)."""
    from decimal import Decimal, ROUND_HALF_UP
    rng = random.Random(531)
    rows = []
    for i in range(80000):
        if i % 4:
            key = "s%05d" % rng.randrange(30)
        elif i % 1000 == 0:
            key = "u%05d" % i
        else:
            key = "c%05d" % (i // 160)
        rows.append((key, rng.randrange(-9999, 10000), rng.randrange(100), "%06d" % i))
    groups = {}
    for row in rows:
        groups.setdefault(row[0], []).append(row)

    def average(values):
        with decimal.localcontext() as context:
            context.prec = 80
            return int((Decimal(sum(values)) / len(values)).quantize(Decimal(1),
                                                                     rounding=ROUND_HALF_UP))

    forms = {
        "fixed": ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 6, v 7 EN 5, w 12 EN 6\n",
                  "%s%5d%6d%s\n"),
        "delimited": ('/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                      "/FIELDS k 1: - 1: CHARACTER, v 2: - 2: EN, w 3: - 3: EN\n", "%s,%s,%s,%s\n"),
    }
    for form, (fields, line) in forms.items():
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line % row for row in rows))
        # A delimited total that widens keeps phase 1 from folding past its key's first record;
        # an average alone does not.
        for items, totalled in (("AVERAGE v, TOTAL w", True), ("AVERAGE v", False)):
            want = []
            for key in sorted(groups):
                first = groups[key][0]
                v = average([row[1] for row in groups[key]])
                w = sum(row[2] for row in groups[key]) if totalled else first[2]
                if form == "delimited":
                    v = str(v).rjust(len(str(first[1])))
                    w = str(w).rjust(len(str(first[2])))
                want.append(line % (key, v, w, first[3]))
            expect_phase_one(work, f"{form} {items}", fields + f"/KEYS k\n/SUMMARIZE {items}\n",
                             "".join(want))
    # Delimited amounts, one in fifty of up to 36 digits: sums too long for the room the key
    # area keeps close their groups in phase 1, and the merge folds them.
    big = [(row[0], rng.choice([1, -1]) * rng.randrange(10 ** rng.choice(
        [rng.randrange(1, 37)] + [rng.randrange(1, 8)] * 49)), row[3]) for row in rows]
    groups = {}
    for row in big:
        groups.setdefault(row[0], []).append(row)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join("%s,%d,%s\n" % row for row in big))
    want = "".join("%s,%s,%s\n" % (key, str(average([r[1] for r in groups[key]])).rjust(
        len(str(groups[key][0][1]))), groups[key][0][2]) for key in sorted(groups))
    expect_phase_one(work, "long delimited amounts", forms["delimited"][0] +
                     "/KEYS k\n/SUMMARIZE AVERAGE v\n", want)
    # Fixed amounts of up to 18 digits: a few of them sum beyond 64 bits, and their groups go on
    # in the average's wider accumulator.
    wide = [(row[0], rng.randrange(-10 ** 17 + 1, 10 ** 18), row[3]) for row in rows]
    groups = {}
    for row in wide:
        groups.setdefault(row[0], []).append(row)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join("%s%18d%s\n" % row for row in wide))
    want = "".join("%s%18d%s\n" % (key, average([r[1] for r in groups[key]]), groups[key][0][2])
                   for key in sorted(groups))
    expect_phase_one(work, "18-digit fixed amounts",
                     "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 6, v 7 EN 18\n"
                     "/KEYS k\n/SUMMARIZE AVERAGE v\n", want)


def expect_phase_one(work, what, task, want):
    """Runs the task over sortwork, serial and with CPU workers, with VARNHOLT_ISUM unset and 0:
    each output must be want, and the sortwork unset less than a third of that with 0."""
    task = ("/MEMORY 1 MEGABYTES\n/WORKSPACE .\n/STATISTICS\n" + task +
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    workers = {"VARNHOLT_MAXIMUM_PROCESSES": "4", "VARNHOLT_MAXIMUM_CPU_PROCESSES": "4"}
    for parallel in ({}, workers):
        used = {}
        for isum in (None, "0"):
            setting = dict(parallel)
            if isum is not None:
                setting["VARNHOLT_ISUM"] = isum
            case = f"averages folded in phase 1, {what} {setting}"
            status, err = run(work, task, setting)
            if status != 0:
                fail(case, f"status {status}: {err[-400:]}")
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = f.read()
            if got != want:
                lines = zip(got.splitlines() + [""], want.splitlines())
                fail(case, "differs from python3: " +
                     next(g + " != " + e for g, e in lines if g != e))
            used[isum] = workspace_used(err)
        if len(used) == 2 and not 0 < used[None] * 3 < used["0"]:
            fail(f"averages folded in phase 1, {what} {parallel}",
                 f"workspace {used[None]} unset against {used['0']} with VARNHOLT_ISUM=0")


DELIMITED = ('/INFILE in.txt {length}STREAM LF FIELDSEPARATOR ","\n'
             "/FIELDS k 1: - 1: CHARACTER, v 2: - 2: {type}\n/KEYS k\n/SUMMARIZE {function} v\n"
             "{memory}/OUTFILE out.txt OVERWRITE {length}STREAM LF\n")


def delimited_task(function, type_="EN", length="", memory=""):
    return DELIMITED.format(function=function, type=type_, length=length, memory=memory)


def lines_case(work, case, task, lines, expected, environment=None):
    """Runs the task over the lines as in.txt: its output's lines must be the expected ones."""
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    status, err = run(work, task, environment)
    if status != 0:
        return fail(case, err)
    with open(os.path.join(work, "out.txt")) as f:
        got = f.read().splitlines()
    if got != expected:
        fail(case, f"{got} != {expected}")


def delimited_amounts(work):
    """Delimited fields have no fixed place: a total wider than the first record's amount
    rebuilds the record, a narrower one is right-aligned in its place, and a value taken from
    another record brings its own length."""
    cases = [
        ("TOTAL", "EN", ["k,9", "k,9"], ["k,18"]),
        ("TOTAL", "EN", ["k,1.5", "k,2.25"], ["k,3.75"]),
        ("TOTAL", "AN", ["k,9", "k,9"], ["k,18"]),
        ("TOTAL", "EN", ["k,9,a", "k,991,b", "j,5,c"], ["j,5,c", "k,1000,a"]),
        ("TOTAL", "EN", ["k,15,a", "k,-6,b"], ["k, 9,a"]),
        ("AVERAGE", "EN", ["k,10", "k,20", "k,31"], ["k,20"]),
        ("MAXIMUM", "EN", ["k,7,a", "k,12.5,b", "k,3,c"], ["k,12.5,a"]),
        ("MINIMUM", "CHARACTER", ["k,pear,a", "k,fig,b"], ["k,fig,a"]),
        ("LAST", "CHARACTER", ["k,pear,a", "k,kiwifruit,b", "k,x,c"], ["k,x,a"]),
        ("FIRST", "CHARACTER", ["k,pear,a", "k,x,b"], ["k,pear,a"]),
    ]
    for function, type_, lines, expected in cases:
        lines_case(work, f"{function} {type_} {lines}", delimited_task(function, type_), lines,
                   expected)


def delimited_fields_named_out_of_order(work):
    """Delimited totals named in another order than their record holds them, each widening:
    the grown summary record holds every total at its own field, in memory and over
    sortwork."""
    fillers = ["f%05d,%d,%d,%d,x" % (i % 4000, i % 7, i % 5, i % 3) for i in range(150000)]
    three = ("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
             "/FIELDS k 1: - 1: CHARACTER, a 2: - 2: EN, b 3: - 3: EN, c 4: - 4: EN\n"
             "/KEYS k\n/SUMMARIZE {summary}\n{memory}/WORKSPACE .\n"
             "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    cases = [
        ("TOTAL c, TOTAL a, TOTAL b", ["k,9,99,5,x", "k,9,9,995,y"], "k,18,108,1000,x"),
        ("TOTAL b, TOTAL a", ["k,9,99,5,x", "k,9,9,995,y"], "k,18,108,5,x"),
        ("TOTAL c, TOTAL a", ["k,1,2,3,x", "k,99,2,997,y"], "k,100,2,1000,x"),
    ]
    for summary, lines, want in cases:
        for memory in ("", "/MEMORY 1 MEGABYTES\n"):
            case = f"{summary} {memory!r}"
            with open(os.path.join(work, "in.txt"), "w") as f:
                f.write("".join(line + "\n" for line in fillers[:75000] + lines[:1] +
                                fillers[75000:] + lines[1:]))
            status, err = run(work, three.format(summary=summary, memory=memory))
            if status != 0:
                fail(case, err[-300:])
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = [line for line in f.read().splitlines() if line.startswith("k,")]
            if got != [want]:
                fail(case, f"{got} != {[want]}")


def delimited_lines_against_awk(work):
    """Generated lines key,amount,payload summed per key, in memory and over sortwork (also with
    an expansion buffer of one slot, which a merge batch outgrows), equal GNU sort -s piped into
    an awk fold that keeps each key's first payload."""
    rng = random.Random(3)
    keys = ["%05d" % rng.randrange(60000) for _ in range(1000000)]
    seen = set()
    lines = []
    for i, k in enumerate(keys):
        # A key's first record is its longest: the records folded away cannot take the grown
        # summary record, which goes to the expansion buffer.
        lines.append("%s,%d,%s\n" % (k, rng.randrange(1000), "p%020d" % i if k not in seen else ""))
        seen.add(k)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(lines))
    fold = ('BEGIN{FS=OFS=","} NR==1||$1""!=k{if(NR>1)print k,s,p; k=$1"";s=0;p=$3} {s+=$2} '
            'END{if(NR)print k,s,p}')
    with open(os.path.join(work, "in.txt")) as source, \
            open(os.path.join(work, "expected.txt"), "w") as expected:
        ordered = subprocess.Popen(["sort", "-s", "-t,", "-k1,1"], stdin=source,
                                   stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
        subprocess.run(["awk", fold], stdin=ordered.stdout, stdout=expected, check=True)
        ordered.wait()
    with open(os.path.join(work, "expected.txt"), "rb") as f:
        expected = f.read()
    sortwork = "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"
    # One slot: the merge's batches outgrow the expansion buffer's first area.
    for memory, setting in (("", {}), (sortwork, {}), (sortwork, {"VARNHOLT_SUM_BUFFER_SLOTS": "1"})):
        case = f"delimited totals against awk {memory!r} {setting}"
        status, err = run(work, delimited_task("TOTAL", memory=memory), setting)
        if status != 0:
            fail(case, err)
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            got = f.read()
        if got != expected:
            fail(case, "differs from sort -s | awk")


def interleaved(rng, sequences):
    """Records (key, amount, payload p<n>) of each key's amounts in its own order, the keys
    interleaved at random; and each key's first (amount, payload)."""
    order = [k for k, sequence in sequences.items() for _ in sequence]
    rng.shuffle(order)
    taken = dict.fromkeys(sequences, 0)
    records = []
    for i, k in enumerate(order):
        records.append((k, sequences[k][taken[k]], "p%d" % i))
        taken[k] += 1
    firsts = {}
    for k, amount, payload in records:
        firsts.setdefault(k, (amount, payload))
    return records, firsts


def expect_totals(work, case, task, setting, expected):
    """Runs the task: out.txt must hold the expected text (the first differing line shown)."""
    status, err = run(work, task, setting)
    if status != 0:
        return fail(case, f"status {status}: {err[-400:]}")
    with open(os.path.join(work, "out.txt"), encoding="latin-1") as f:
        got = f.read()
    if got != expected:
        lines = zip(got.splitlines() + [""], expected.splitlines())
        first = next(g + " != " + e for g, e in lines if g != e)
        fail(case, f"differs from the Decimal totals: {first}")


def delimited_totals_widening_by_load(work):
    """Generated delimited amounts of 1 to 12 digits, signs and decimals whose totals widen (a
    third of the keys come back to their first value, so a partial total is wider than the final
    one) summed per key in memory and through sortwork at small memory limits, serial and with
    CPU workers, with the key before and after the amount: the total of python3's Decimal,
    right-aligned in the key's first amount's width when narrower, the key's first record's
    other bytes."""
    rng = random.Random(53)

    def value():
        kind = rng.randrange(10)
        if kind < 5:
            text = str(rng.randrange(1, 1000))
        elif kind < 7:
            places = rng.choice([1, 2])
            text = "%d.%0*d" % (rng.randrange(100), places, rng.randrange(10 ** places))
        elif kind < 9:
            text = str(rng.randrange(1, 10 ** rng.randrange(4, 13)))
        else:
            return "0"
        return "-" + text if rng.random() < 0.4 else text

    def negated(text):
        return text[1:] if text.startswith("-") else text if text == "0" else "-" + text

    sequences = {}
    for k in range(300):
        sequence = [rng.choice(["7", "-3", "0.5", "4", "-0.25", "12"])]
        if k % 3 == 0:
            half = [value() for _ in range(199)]
            sequence += half + [negated(v) for v in half]
        else:
            sequence += [value() for _ in range(398)]
        sequences["k%03d" % k] = sequence
    records, firsts = interleaved(rng, sequences)
    totals = {k: str(sum(decimal.Decimal(v) for v in sequence)).rjust(len(firsts[k][0]))
              for k, sequence in sequences.items()}
    layouts = [("key first", "/FIELDS k 1: - 1: CHARACTER, v 2: - 2: EN\n",
                lambda k, amount, payload: "%s,%s,%s" % (k, amount, payload)),
               ("amount first", "/FIELDS v 1: - 1: EN, k 2: - 2: CHARACTER\n",
                lambda k, amount, payload: "%s,%s,%s" % (amount, k, payload))]
    memories = ["", "/MEMORY 1 MEGABYTES\n", "/MEMORY 2900 KILOBYTES\n", "/MEMORY 3000 KILOBYTES\n",
                "/MEMORY 3100 KILOBYTES\n", "/MEMORY 3300 KILOBYTES\n", "/MEMORY 8 MEGABYTES\n"]
    workers = [{}, {"VARNHOLT_MAXIMUM_PROCESSES": "0"},
               {"VARNHOLT_MAXIMUM_PROCESSES": "4", "VARNHOLT_MAXIMUM_CPU_PROCESSES": "4"}]
    for name, fields, line in layouts:
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line(*r) + "\n" for r in records))
        expected = "".join(line(k, totals[k], firsts[k][1]) + "\n" for k in sorted(sequences))
        for memory in memories:
            for setting in workers:
                case = f"widening delimited totals, {name} {memory!r} {setting}"
                task = (f'{memory}/WORKSPACE .\n/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                        f"{fields}/KEYS k\n/SUMMARIZE TOTAL v\n"
                        "/OUTFILE out.txt OVERWRITE STREAM LF\n")
                expect_totals(work, case, task, setting, expected)
    # A partial total below 1 of the key's first load shows a zero before its point: it must
    # not widen the key's first record, whose width the final total keeps.
    lines = ["k,0.5,a", "k,-1.3,b"] + ["f%05d,%d,x" % (i % 5000, i % 97) for i in range(200000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines + ["k,0.8,c"]))
    for memory in ("", "/MEMORY 1 MEGABYTES\n"):
        case = f"a partial total below 1 {memory!r}"
        status, err = run(work, memory + "/WORKSPACE .\n" + delimited_task("TOTAL"))
        with open(os.path.join(work, "out.txt")) as f:
            got = [line for line in f.read().splitlines() if line.startswith("k,")]
        if status != 0 or got != ["k,0.0,a"]:
            fail(case, f"status {status}, {got}: {err[-300:]}")


def delimited_totals_widening_many_times(work):
    """Delimited totals whose partial sums widen many times within a key's records (magnitudes
    growing to 18 digits and back, fraction digits growing, signs flipping), among texts the
    fold reads only as exact decimals (blanks, a trailing sign, 20 digits, sums beyond 64 bits)
    that come first in some groups, later in others: in memory and through sortwork at small
    memory limits, with phase-1 summaries on and off (VARNHOLT_ISUM=0), serial and with CPU
    workers, each equal to python3's Decimal totals right-aligned in the key's first amount's
    width, the key's first record's other bytes."""
    rng = random.Random(530)

    def widening(k):
        # Partial sums that widen digit by digit, then a fraction that grows, then back down.
        sign = -1 if k % 2 else 1
        values = [str(sign * 9 * 10 ** e) for e in range(18)]
        values += ["%.*f" % (p, 1 / 2 ** p) for p in range(1, 9)]
        values += [str(-sign * 9 * 10 ** e) for e in range(17, -1, -1)]
        return values

    def plain():
        return rng.choice(["7", "-3", "0.5", "+4", "12.25", " 9", "-0.125", "1000", "0"])

    def hovering():
        # Partial sums about zero: a sign and a zero before the point come and go.
        return rng.choice(["-9", "9", "-0.5", "0.5", "-1", "1", "-0.25", "0.25", "-2", "3"])

    def odd():
        return rng.choice(["  ", "5-", "00000000000000000001", "999999999999999999",
                           "-999999999999999999", " 2.5- "])

    def number(text):
        text = text.strip()
        if not text:
            return decimal.Decimal(0)
        if text.endswith("-"):
            return -decimal.Decimal(text[:-1].strip())
        return decimal.Decimal(text)

    sequences = {}
    for k in range(300):
        kind = k % 5
        sequence = [rng.choice(["7", "-3", "0.5", "0004", "-0.25", " 12"])]
        for _ in range(10):
            if kind < 3:
                sequence += widening(rng.randrange(2))
            else:
                sequence += [plain() if kind == 3 else hovering() for _ in range(44)]
        if kind == 1:
            # Texts only the exact decimal fold reads, here and there in the group.
            for _ in range(6):
                sequence.insert(rng.randrange(1, len(sequence)), odd())
        elif kind == 2:
            sequence[0] = odd()
        sequences["k%03d" % k] = sequence
    records, firsts = interleaved(rng, sequences)
    totals = {k: str(sum(number(v) for v in sequence)) for k, sequence in sequences.items()}
    # Plain fields, and fields a third of them in quotes (a total is written inside the quotes
    # of the key's first amount, at the width they enclose).
    separated = "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
    enclosed = separated.replace("\n", " ENCLOSEDBY '\"'\n")
    quoted = ['"%s"' % a if i % 3 == 0 else a for i, (_, a, _) in enumerate(records)]
    layouts = [("plain", separated, [a for _, a, _ in records]), ("enclosed", enclosed, quoted)]
    memories = ["", "/MEMORY 1 MEGABYTES\n", "/MEMORY 2900 KILOBYTES\n", "/MEMORY 8 MEGABYTES\n"]
    settings = [{}, {"VARNHOLT_ISUM": "0"}, {"VARNHOLT_MAXIMUM_PROCESSES": "0"},
                {"VARNHOLT_MAXIMUM_PROCESSES": "4", "VARNHOLT_MAXIMUM_CPU_PROCESSES": "4"}]
    for name, source, amounts in layouts:
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join("%s,%s,%s\n" % (k, amount, payload)
                            for (k, _, payload), amount in zip(records, amounts)))
        opening = {}
        for (k, _, _), amount in zip(records, amounts):
            opening.setdefault(k, amount)
        expected = ""
        for k in sorted(sequences):
            width = len(firsts[k][0])
            total = totals[k].rjust(width)
            if opening[k].startswith('"'):
                total = '"%s"' % total
            expected += "%s,%s,%s\n" % (k, total, firsts[k][1])
        for memory, setting in ((m, s) for m in memories for s in settings):
            case = f"delimited totals widening many times, {name} {memory!r} {setting}"
            task = (memory + "/WORKSPACE .\n" + source + "/FIELDS k 1: - 1: CHARACTER, "
                    "v 2: - 2: EN\n/KEYS k\n/SUMMARIZE TOTAL v\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n")
            expect_totals(work, case, task, setting, expected)


def grown_past_the_longest_record(work):
    """A record of 65535 bytes whose amount widens by one character would be 65536 bytes long:
    SUM_TOO_LONG names 65536, the record is dropped, the other keys go out."""
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("k,9," + "x" * 65531 + "\n" + "k,1\n" + "j,5,y\n" + "j,4\n")
    status, err = run(work, delimited_task("TOTAL", length="65535 "))
    if status == 2 or "(SUM_TOO_LONG)" not in err or "(length 65536)" not in err:
        return fail("grown past 65535 bytes", f"status {status}: {err[:400]}")
    with open(os.path.join(work, "out.txt")) as f:
        got = f.read()
    if got != "j,9,y\n":
        fail("grown past 65535 bytes", got[:100])


def summarise_scientific(work, function, memory):
    """Summarises in.txt's 16-byte scientific numbers after a 3-byte key: the case's name and
    the output's text, or None after a failed run (reported)."""
    task = (memory + "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 3, v 4 SN 16\n"
            f"/KEYS k\n/SUMMARIZE {function} v\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    case = f"{function} of scientific numbers {memory!r}"
    status, err = run(work, task)
    if status != 0:
        fail(case, err)
        return case, None
    with open(os.path.join(work, "out.txt")) as f:
        return case, f.read()


def scientific_numbers_by_value(work):
    """MINIMUM and MAXIMUM of numbers in scientific notation compare by their exact value, not
    by their text ("1.5E+03" above "999.9"), in memory and over sortwork, against python3's
    Decimal; of equal values the group's first is kept."""
    from decimal import Decimal
    rng = random.Random(9)
    seen = set()
    lines, values = [], []
    while len(lines) < 20000:
        mantissa = rng.randrange(-99999, 99999)
        value = Decimal(mantissa).scaleb(rng.randrange(-6, 6))
        text = rng.choice(["%.4E", "%.6e", "%.3f"]) % value
        # The text written is the value compared; no two records hold one value.
        written = Decimal(text)
        if written in seen:
            continue
        seen.add(written)
        values.append(written)
        lines.append("k%02d%-16s%06d" % (rng.randrange(60), text, len(lines)))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    groups = {}
    for line, value in zip(lines, values):
        groups.setdefault(line[:3], []).append((value, line))
    for function, pick in (("MAXIMUM", max), ("MINIMUM", min)):
        expected = "".join(group[0][1][:3] + pick(group, key=lambda e: e[0])[1][3:19] +
                           group[0][1][19:] + "\n" for _, group in sorted(groups.items()))
        for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
            case, got = summarise_scientific(work, function, memory)
            if got is not None and got != expected:
                fail(case, "differs from python3's Decimal")


def datetimes_by_date_and_time(work):
    """MINIMUM and MAXIMUM of datetimes compare by the date and time their mask reads, not by
    their text: a positional day-first mask in memory and over sortwork, and a delimited mask of
    unpadded numbers whose value is written at its own length. A value that is no date of its
    mask is not folded: its record goes out on its own. A datetime over two delimited fields is
    read by its mask over the bytes they cover, separator included."""
    import datetime
    rng = random.Random(5)
    start = datetime.datetime(1990, 1, 1)
    stamps = [start + datetime.timedelta(seconds=rng.randrange(40 * 365 * 86400))
              for _ in range(100000)]
    lines = ["k%03d%s%06d" % (rng.randrange(300), t.strftime("%d.%m.%Y %H:%M:%S"), i)
             for i, t in enumerate(stamps)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    groups = {}
    for line, t in zip(lines, stamps):
        groups.setdefault(line[:4], []).append((t, line))
    for function, pick in (("MAXIMUM", max), ("MINIMUM", min)):
        expected = ""
        for key in sorted(groups):
            first = groups[key][0][1]
            chosen = pick(groups[key], key=lambda e: e[0])[1]
            expected += first[:4] + chosen[4:23] + first[23:] + "\n"
        for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
            task = (memory + "/INFILE in.txt STREAM LF\n"
                    "/FIELDS k 1 CHARACTER 4, d 5 DATETIME (DD0.MM0.YEAR HH0:MI0:SE0) 19\n"
                    f"/KEYS k\n/SUMMARIZE {function} d\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
            case = f"{function} of positional datetimes {memory!r}"
            status, err = run(work, task)
            if status != 0:
                fail(case, err)
                continue
            with open(os.path.join(work, "out.txt")) as f:
                if f.read() != expected:
                    fail(case, "differs from python3's datetime")
    one = delimited_task("{function}", "DATETIME (DD/MM/YEAR)")
    # The date in field 2, its hour in field 3.
    two = one.replace("v 2: - 2: DATETIME (DD/MM/YEAR)", "v 2: - 3: DATETIME (DD/MM/YEAR,HH0)")
    cases = [
        ("MAXIMUM", one, ["k,1/3/2024,a", "k,31/12/2023,b", "k,2/1/2025,c", "j,9/9/1999,d"],
         ["j,9/9/1999,d", "k,2/1/2025,a"]),
        ("MINIMUM", one, ["k,1/3/2024,a", "k,31/12/2023,b", "k,2/1/2025,c"], ["k,31/12/2023,a"]),
        ("MINIMUM", one, ["k,1/3/2024,a", "k,13/13/2023,b", "k,2/1/2025,c"],
         ["k,1/3/2024,a", "k,13/13/2023,b", "k,2/1/2025,c"]),
        ("MAXIMUM", two, ["k,2/1/2025,09,a", "k,31/12/2023,23,b", "k,2/1/2025,10,c",
                          "j,9/9/1999,00,d"], ["j,9/9/1999,00,d", "k,2/1/2025,10,a"]),
        ("MINIMUM", two, ["k,2/1/2025,09,a", "k,31/12/2023,23,b", "k,31/12/2023,07,c"],
         ["k,31/12/2023,07,a"]),
        ("LAST", two, ["k,2/1/2025,09,a", "k,31/12/2023,23,b"], ["k,31/12/2023,23,a"]),
    ]
    for function, task, given, expected in cases:
        case = f"{function} of delimited datetimes {given}"
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line + "\n" for line in given))
        status, err = run(work, task.replace("{function}", function))
        if status != 0:
            fail(case, err)
            continue
        with open(os.path.join(work, "out.txt")) as f:
            got = f.read().splitlines()
        if got != expected:
            fail(case, f"{got} != {expected}")


def every_numeric_type_and_length(work):
    """TOTAL, MINIMUM, MAXIMUM and AVERAGE of every numeric type keyword, at short and long
    lengths, in one record each: equal to python3's sums, extremes and averages rounded half away
    from zero (floating-point values whole, so that their sums are exact, and averaged to the
    nearest value of the field); the first record of a key keeps its other bytes. Integers in the
    other byte order (BIGENDIAN, a copybook's COMP) are added in their value, not their bytes."""
    from decimal import Decimal, ROUND_HALF_UP

    def signed_display(value, width, where, form):
        digits = "%0*d" % (width, abs(value))
        signs = ("{ABCDEFGHI", "}JKLMNOPQR") if form == 1 else ("0123456789", "pqrstuvwxy")
        at = 0 if where == "first" else width - 1
        mark = signs[1 if value < 0 else 0][int(digits[at])]
        return (digits[:at] + mark + digits[at + 1:]).encode()

    def separate(value, width, leading):
        digits = "%0*d" % (width - 1, abs(value))
        sign = "-" if value < 0 else "+"
        return (sign + digits if leading else digits + sign).encode()

    def binary(width, signed, order="little"):
        return lambda v: v.to_bytes(width, order, signed=signed)

    # (type as declared, width, encoder, smallest and largest value of a record, largest value
    # the field holds)
    types = [
        ("AN 1", 1, lambda v: b"%d" % v, 0, 2, 9),
        ("AN 31", 31, lambda v: b"%031d" % v, 0, 10 ** 29, 10 ** 31 - 1),
        ("LS 2", 2, lambda v: separate(v, 2, True), -2, 2, 9),
        ("LS 32", 32, lambda v: separate(v, 32, True), -10 ** 29, 10 ** 29, 10 ** 31 - 1),
        ("TS 3", 3, lambda v: separate(v, 3, False), -20, 20, 99),
        ("LP 2", 2, lambda v: signed_display(v, 2, "first", 1), -20, 20, 99),
        ("TP 31", 31, lambda v: signed_display(v, 31, "last", 1), -10 ** 29, 10 ** 29,
         10 ** 31 - 1),
        ("ZD 1", 1, lambda v: signed_display(v, 1, "last", 2), -2, 2, 9),
        ("LZ 5", 5, lambda v: signed_display(v, 5, "first", 2), -2000, 2000, 99999),
        ("PD 1", 1, lambda v: packed(v, 1), -2, 2, 9),
        ("PD 16", 16, lambda v: packed(v, 16), -10 ** 29, 10 ** 29, 10 ** 31 - 1),
        ("INTEGER 1", 1, binary(1, True), -20, 20, 127),
        ("INTEGER 3", 3, binary(3, True), -2 ** 19, 2 ** 19, 2 ** 23 - 1),
        ("INTEGER 8", 8, binary(8, True), -2 ** 59, 2 ** 59, 2 ** 63 - 1),
        ("UINTEGER 5", 5, binary(5, False), 0, 2 ** 35, 2 ** 40 - 1),
        ("INTEGER BIGENDIAN 2", 2, binary(2, True, "big"), -2000, 2000, 2 ** 15 - 1),
        ("UINTEGER BIGENDIAN 3", 3, binary(3, False, "big"), 0, 2 ** 20, 2 ** 24 - 1),
        ("FLOAT 4", 4, lambda v: struct.pack("<f", v), -2 ** 20, 2 ** 20, 2 ** 24),
        ("DFLOAT 8", 8, lambda v: struct.pack("<d", v), -2 ** 45, 2 ** 45, 2 ** 53),
    ]
    rng = random.Random(1163)
    for type_, width, encode, low, high, largest in types:
        # Totals of every third record, small enough that no group's sum overflows the field.
        step = max(1, largest // 20)
        rows = []
        for i in range(40):
            key = bytes([b"abcd"[rng.randrange(4)]])
            total = rng.randint(-step if low < 0 else 0, step) if i % 3 == 0 else 0
            rows.append((key, [total] + [rng.randint(low, high) for _ in range(3)], b"%02d" % i))
        groups = {}
        for row in rows:
            groups.setdefault(row[0], []).append(row)
        expected = b""
        for key in sorted(groups):
            column = [[values[n] for _, values, _ in groups[key]] for n in range(4)]
            with decimal.localcontext() as exact:
                exact.prec = 80
                average = int((Decimal(sum(column[3])) / len(column[3])).quantize(
                    Decimal(1), rounding=ROUND_HALF_UP))
            # Floating-point averages are the quotient of the exact sum, rounded to the field.
            if "FLOAT" in type_:
                average = sum(column[3]) / len(column[3])
            folded = [sum(column[0]), min(column[1]), max(column[2]), average]
            expected += key + b"".join(encode(v) for v in folded) + groups[key][0][2]
        length = 1 + 4 * width + 2
        with open(os.path.join(work, "in.bin"), "wb") as f:
            f.write(b"".join(k + b"".join(encode(v) for v in values) + t for k, values, t in rows))
        fields = ", ".join(f"{n} {type_}" for n in "abcd")
        functions = "TOTAL a, MINIMUM b, MAXIMUM c, AVERAGE d"
        task = (f"/INFILE in.bin {length} FIXED\n/RECORDLAYOUT r {{ k CHARACTER 1, {fields}, "
                f"t CHARACTER 2 }}\n/KEYS k\n/SUMMARIZE {functions}\n"
                f"/OUTFILE out.bin OVERWRITE {length} FIXED\n")
        # Hashed (the converted summarising sort) and sorted.
        for options in ("", "/STABLE\n"):
            status, err = run(work, options + task)
            if status != 0:
                fail(f"{type_} {options!r}", err)
                continue
            with open(os.path.join(work, "out.bin"), "rb") as f:
                got = f.read()
            if got != expected:
                fail(f"{type_} {options!r}", f"{got!r} != {expected!r}")
    # A copybook's binary fields: COMP in the big-endian order, COMP-5 in the machine's.
    with open(os.path.join(work, "c.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X.\n           05 V PIC S9(4) COMP.\n"
                "           05 W PIC 9(4) COMP-5.\n")
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(b"k" + v.to_bytes(2, "big", signed=True) + w.to_bytes(2, "little")
                         for v, w in ((300, 7), (-2, 1000), (5, 3))))
    status, err = run(work, "/DATADICTIONARY c.cpy COBOL\n/INFILE in.bin 5 FIXED\n/KEYS K\n"
                      "/SUMMARIZE TOTAL V, TOTAL W\n/OUTFILE out.bin OVERWRITE 5 FIXED\n")
    with open(os.path.join(work, "out.bin"), "rb") as f:
        got = f.read()
    if status != 0 or got != b"k" + (303).to_bytes(2, "big") + (1010).to_bytes(2, "little"):
        fail("TOTAL of COMP and COMP-5 fields", f"status {status}: {got!r} {err}")


def fields_a_summary_cannot_read(work):
    """Fields no record can be summarised by stop the task with the message that says why: an
    indicator byte in front of a field that starts the record (PSPIV, as conditions refuse it),
    and floating-point fields shorter than their 4 or 8 bytes, which no float routine reads, are
    refused where they are defined (PICDL), whichever function would fold them, FIRST and LAST
    too."""
    layout = "/INFILE in.bin 4 FIXED\n/RECORDLAYOUT r {{ {fields} }}\n/KEYS k\n"
    out = "/OUTFILE out.bin OVERWRITE 4 FIXED\n"
    cases = [
        ("v CHARACTER 1 NULLBYTEPREFIX, k CHARACTER 1, w EN 2", "TOTAL w, MAXIMUM v",
         "(PSPIV)"),
        ("k CHARACTER 1, v FLOAT 2, w EN 1", "MINIMUM v", "(PICDL)"),
        ("k CHARACTER 1, v FLOAT 3", "TOTAL v", "(PICDL)"),
        ("k CHARACTER 1, v DFLOAT 3", "AVERAGE v", "(PICDL)"),
        ("k CHARACTER 1, v DFLOAT 3", "MAXIMUM v", "(PICDL)"),
        ("k CHARACTER 1, v FLOAT 3", "LAST v", "(PICDL)"),
        ("k CHARACTER 1, v FLOAT 3", "FIRST v", "(PICDL)"),
    ]
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"\x01k\x02\x03\x01k\x04\x05")
    for fields, functions, want in cases:
        status, err = run(work, layout.format(fields=fields) + f"/SUMMARIZE {functions}\n" + out)
        if status != 2 or want not in err:
            fail(f"{functions} of {fields}", f"status {status}: {err}")


def edited_totals_by_hash_and_by_sort(work):
    """Totals of an 8-byte edited numeric in a table of groups: signs, mixed fraction digits,
    totals below 1 (one that fills the field loses its zero), forms with a grouping comma, a
    trailing sign or all blanks (also after plain ones, and after an overflow), an overflow
    either way (SOVFL, the record starts a new summary), a group of one kept as written. The
    same bytes from the hash aggregation of the converted summarising sort, record by record
    (the parallel phase 1) and load by load, and from the sort kept by /STABLE."""
    groups = [
        ("a1", ["       5", "       7", "      -3"], ["       9"]),
        ("a2", ["     1.5", "    2.25"], ["    3.75"]),
        ("a3", ["   -1.25", "    1.25"], ["    0.00"]),
        ("a4", ["  +12.50", "      -2"], ["   10.50"]),
        ("a5", ["    0.05", "   -0.10"], ["   -0.05"]),
        ("a6", ["99999999", "       1", "       2"], ["99999999", "       3"]),
        ("a7", ["      .5", "      .4"], ["     0.9"]),
        ("a8", [".1234567", ".0000001"], [".1234568"]),
        ("a9", ["1,000.00", "    1.00"], [" 1001.00"]),
        ("b1", ["      5-", "       2"], ["      -3"]),
        ("b2", ["        ", "       4"], ["       4"]),
        ("b3", ["12345678", "-2345678", "-9999999"], ["       1"]),
        ("b4", ["      -0", "      -0"], ["       0"]),
        ("b5", ["-9999999", "      -1"], ["-9999999", "      -1"]),
        ("b6", ["     007"], ["     007"]),
        ("b7", ["     007", "       1"], ["       8"]),
        ("b8", ["  -00.10", "    0.30", "   1.000"], ["   1.200"]),
        ("c1", ["       1", "       2", "   1,000", "       4"], ["    1007"]),
        ("c2", ["99999998", "       1", "       5", "      2-", "       1"],
         ["99999999", "       4"]),
        ("c3", [" 1234567", "9999999.", "      1-"], ["11234565"]),
    ]
    rng = random.Random(7)
    lines = [(k, i, v) for k, values, _ in groups for i, v in enumerate(values)]
    # Groups interleaved, each group's records in their order; 500k more records of ten keys
    # make an input the parallel phase 1 takes (it hands each record to the hash).
    order = sorted(lines, key=lambda line: (rng.random(), 0))
    order.sort(key=lambda line: line[1])
    filler = {}
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(k + v + "\n" for k, _, v in order))
        for _ in range(500000):
            k, v = "z%d" % rng.randrange(10), rng.randrange(1000)
            filler[k] = filler.get(k, 0) + v
            f.write("%s%8d\n" % (k, v))
    expected = "".join(k + v + "\n" for k, _, out in groups for v in out)
    expected += "".join("%s%8d\n" % (k, filler[k]) for k in sorted(filler))
    # Fixed records (the line end their last byte): the parallel phase 1 reads them.
    base = ("/INFILE in.txt FIXED 11\n/FIELDS k 1 CHARACTER 2, amt 3 EN 8\n/KEYS k\n"
            "/SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    for what, options, environment in (("hash, record by record", "", {"VARNHOLT_ULTRA": "1234"}),
                                       ("hash, load by load", "", {}),
                                       ("sort", "/STABLE\n", {})):
        status, err = run(work, options + base, environment)
        if status not in (0, 1) or "(SOVFL)" not in err:
            fail(f"edited totals by {what}", f"status {status}: {err}")
            continue
        with open(os.path.join(work, "out.txt")) as f:
            got = f.read()
        if got != expected:
            fail(f"edited totals by {what}", f"{got!r} != {expected!r}")


def averages_wider_than_their_fields(work):
    """An AVERAGE sums in a wider accumulator than its field: groups whose sums overflow a packed,
    zoned, separate-sign or 2-byte integer field (of either byte order) average as python3's
    Decimal rounded half away from zero, in memory and over sortwork, hashed and sorted
    (/STABLE), VARNHOLT_ISUM unset and 0 alike; the first record of a key keeps its other
    bytes."""
    from decimal import Decimal, ROUND_HALF_UP

    def separate(value, width, leading):
        digits = "%0*d" % (width - 1, abs(value))
        sign = "-" if value < 0 else "+"
        return (sign + digits if leading else digits + sign).encode()

    cases = [
        ("PD 2", 2, lambda v: packed(v, 2), 999),
        ("ZD 3", 3, lambda v: zoned(v, 3), 999),
        ("LS 4", 4, lambda v: separate(v, 4, True), 999),
        ("TS 4", 4, lambda v: separate(v, 4, False), 999),
        ("INTEGER 2", 2, lambda v: struct.pack("<h", v), 32767),
        ("INTEGER BIGENDIAN 2", 2, lambda v: struct.pack(">h", v), 32767),
    ]
    rng = random.Random(11)
    for type_, width, encode, largest in cases:
        groups = {}
        records = []
        for i in range(100000):
            key = b"k%02d" % rng.randrange(40)
            # Mostly large values of one sign per key: every group's sum overflows the field.
            sign = -1 if key[-1] % 2 else 1
            value = sign * rng.randrange(largest * 3 // 4, largest + 1)
            if rng.randrange(10) == 0:
                value = -value
            tail = b"%06d" % i
            records.append(key + encode(value) + tail)
            groups.setdefault(key, []).append((value, tail))
        with open(os.path.join(work, "in.bin"), "wb") as f:
            f.write(b"".join(records))
        expected = b""
        for key in sorted(groups):
            values = [v for v, _ in groups[key]]
            average = (Decimal(sum(values)) / len(values)).quantize(Decimal(1),
                                                                     rounding=ROUND_HALF_UP)
            expected += key + encode(int(average)) + groups[key][0][1]
        length = 3 + width + 6
        sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
        # Hashed (the converted summarising sort) and sorted, in memory and over sortwork.
        for options, setting in (("", {}), ("/STABLE\n", {}), (sortwork + "/STABLE\n", {}),
                                 (sortwork + "/STABLE\n", {"VARNHOLT_ISUM": "0"})):
            task = (options + f"/INFILE in.bin {length} FIXED\n"
                    f"/FIELDS k 1 CHARACTER 3, v 4 {type_}\n/KEYS k\n"
                    f"/SUMMARIZE AVERAGE v\n/OUTFILE out.bin OVERWRITE {length} FIXED\n")
            case = f"AVERAGE of {type_} {options!r} {setting}"
            status, err = run(work, task, setting)
            if status != 0:
                fail(case, err)
                continue
            with open(os.path.join(work, "out.bin"), "rb") as f:
                if f.read() != expected:
                    fail(case, "differs from python3's Decimal")
    # Single-precision values are summed in double precision: 1E8 and a hundred ones average
    # 990100 (a single-precision sum would stay 1E8 and give 990099).
    values = [1e8] + [1.0] * 100
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(b"k" + struct.pack("<f", v) + b"%02d" % (i % 100)
                         for i, v in enumerate(values)))
    task = ("/STABLE\n/INFILE in.bin 7 FIXED\n/FIELDS k 1 CHARACTER 1, v 2 FLOAT 4\n/KEYS k\n"
            "/SUMMARIZE AVERAGE v\n/OUTFILE out.bin OVERWRITE 7 FIXED\n")
    status, err = run(work, task)
    with open(os.path.join(work, "out.bin"), "rb") as f:
        got = f.read() if status == 0 else err.encode()
    if got != b"k" + struct.pack("<f", 990100.0) + b"00":
        fail("AVERAGE of FLOAT 4", repr(got))


def scientific_totals_and_averages(work):
    """TOTAL and AVERAGE of numbers in scientific notation are summed as doubles and written
    back as scientific notation: whole numbers in several forms sum exactly, so each key's total
    reads as python3's exact sum and its average as the exact quotient to the digits the field
    shows, in memory and over sortwork; the other bytes are those of the key's first record."""
    from decimal import Decimal
    rng = random.Random(13)
    lines, groups = [], {}
    for i in range(60000):
        key = "k%02d" % rng.randrange(50)
        value = rng.randrange(-99999, 99999)
        text = rng.choice(["%.4E", "%.6e", "%.1f", "%d"]) % value
        lines.append("%s%-16s%06d" % (key, text, i))
        groups.setdefault(key, []).append(Decimal(text))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    firsts = {}
    for line in lines:
        firsts.setdefault(line[:3], line)
    for function in ("TOTAL", "AVERAGE"):
        for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n/STABLE\n"):
            case, got = summarise_scientific(work, function, memory)
            if got is None:
                continue
            got = got.splitlines()
            if [line[:3] for line in got] != sorted(groups):
                fail(case, "not one record per key")
                continue
            for line in got:
                key, shown = line[:3], Decimal(line[3:19])
                values = groups[key]
                exact = sum(values) if function == "TOTAL" else sum(values) / len(values)
                # The shown digits: a whole-number total exactly, an average to 1 in 10^9.
                off = shown != exact if function == "TOTAL" else (
                    abs(shown - exact) > abs(exact) * Decimal("1e-9"))
                if line[19:] != firsts[key][19:] or off:
                    fail(case, f"{line!r}: expected {exact}")
                    break


def null_indicated_bit_fields(work):
    """A 4-bit field with an indicator byte in front of its byte (NULLBYTEPREFIX, 0 null): null
    values are left out of a group, a group of null values writes zero bits and indicator 0, a
    group whose first value is null takes the first value that is not (its indicator becomes 1);
    the field's other bits are those of the group's first record."""
    records = [b"a\x01\x5f", b"a\x00\xf0", b"a\x01\x3c", b"b\x00\x1a", b"b\x00\x2b",
               b"c\x00\x77", b"c\x01\x25", b"c\x01\x41"]
    cases = [
        ("MAXIMUM", b"a\x01\x5f" + b"b\x00\x0a" + b"c\x01\x47"),
        ("MINIMUM", b"a\x01\x3f" + b"b\x00\x0a" + b"c\x01\x27"),
        ("FIRST", b"a\x01\x5f" + b"b\x00\x0a" + b"c\x01\x27"),
        ("LAST", b"a\x01\x3f" + b"b\x00\x0a" + b"c\x01\x47"),
    ]
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(records))
    for function, expected in cases:
        task = ("/INFILE in.bin 3 FIXED\n/RECORDLAYOUT r { k CHARACTER 1, i CHARACTER 1, "
                "v BITS 4 NULLBYTEPREFIX, FILLER 4 BITS }\n"
                f"/KEYS k\n/SUMMARIZE {function} v\n/OUTFILE out.bin OVERWRITE 3 FIXED\n")
        status, err = run(work, task)
        if status != 0:
            fail(f"{function} of a null-indicated bit field", err)
            continue
        with open(os.path.join(work, "out.bin"), "rb") as f:
            got = f.read()
        if got != expected:
            fail(f"{function} of a null-indicated bit field", f"{got!r} != {expected!r}")


def delimited_scientific_numbers(work):
    """Delimited numbers in scientific notation: a table of tasks (a total or average written
    wider than the first record's text rebuilds the record, a narrower one is right-aligned in
    its place, a maximum or minimum taken from another record brings its own text, a character
    field over two delimited fields taken as it stands), then 200,000 generated lines summed and
    averaged per key in memory and over sortwork against python3's Decimal (totals of whole
    numbers exact, averages to 1 in 10^9; the other fields those of the key's first line)."""
    from decimal import Decimal

    def task(function, memory=""):
        return (f'{memory}/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                "/DELIMITEDRECORDLAYOUT d { k, v SN, t }\n/KEYS k\n"
                f"/SUMMARIZE {function} v\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    cases = [
        ("TOTAL", ["k,1.5E1", "k,2.5", "j,-3E0"], ["j,-3E0", "k,1.75E1"]),
        ("TOTAL", ["k,1000.25,a", "k,-990", "k,-10"], ["k, 2.5E-1,a"]),
        ("AVERAGE", ["k,1,a", "k,2,b", "k,2,c"], ["k,1.66666666666667,a"]),
        ("MAXIMUM", ["k,999.9,a", "k,1.5E+03,b", "k,-2E5,c"], ["k,1.5E+03,a"]),
        ("MINIMUM", ["k,999.9,a", "k,1.5E+03,b", "k,-2E5,c"], ["k,-2E5,a"]),
    ]
    for function, lines, expected in cases:
        lines_case(work, f"{function} SN {lines}", task(function), lines, expected)
    span = ('/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
            "/FIELDS k 1: - 1: CHARACTER, v 2: - 3: CHARACTER\n/KEYS k\n/SUMMARIZE LAST v\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    lines_case(work, "LAST of a character field over two delimited fields", span,
               ["k,a,b,x", "k,cc,dd,y", "j,e,f,z"], ["j,e,f,z", "k,cc,dd,x"])

    rng = random.Random(17)
    lines, groups, firsts = [], {}, {}
    for i in range(200000):
        key = "k%03d" % rng.randrange(400)
        text = rng.choice(["%.4E", "%.6e", "%.1f", "%d"]) % rng.randrange(-99999, 99999)
        lines.append("%s,%s,p%d" % (key, text, i))
        groups.setdefault(key, []).append(Decimal(text))
        firsts.setdefault(key, lines[-1])
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    for function in ("TOTAL", "AVERAGE"):
        for memory in ("", "/MEMORY 2 MEGABYTES\n/WORKSPACE .\n"):
            case = f"delimited {function} of scientific numbers {memory!r}"
            status, err = run(work, task(function, memory))
            if status != 0:
                fail(case, err)
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = [line.split(",") for line in f.read().splitlines()]
            if [fields[0] for fields in got] != sorted(groups):
                fail(case, "not one line per key in key order")
                continue
            for key, shown, payload in got:
                values = groups[key]
                exact = sum(values) if function == "TOTAL" else sum(values) / len(values)
                off = Decimal(shown) != exact if function == "TOTAL" else (
                    abs(Decimal(shown) - exact) > abs(exact) * Decimal("1e-9"))
                if off or payload != firsts[key].split(",")[2]:
                    fail(case, f"{key},{shown},{payload}: expected {exact}")
                    break


WIDE_ENCODINGS = (("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
                  ("UTF-32BE", "utf-32-be"))


def wide_delimited_fields(work):
    """Delimited fields of records of two- and four-byte characters summarised by every function
    (edited amounts, some enclosed, that widen and narrow their records; numbers in scientific
    notation; the last text of a character field), stable, in memory and over sortwork,
    VARNHOLT_ISUM unset and 0: the output, decoded, holds the lines of the same task over the
    UTF-8 form, and each key's total equals python3's Decimal sum. Keys and texts hold characters
    with a comma, quote, LF or CR byte inside them, so a field found by single bytes breaks it."""
    from decimal import Decimal
    rng = random.Random(53)
    odd = "\u2c41\u2c00\u2222\u0a2c\u0d0a\u00e9"
    lines, totals = [], {}
    for i in range(40000):
        key = "k%02d%s" % (rng.randrange(50), odd[rng.randrange(len(odd))])
        whole = rng.randrange(10 ** rng.randrange(1, 7))
        amount = rng.choice([str(whole), "-%d" % whole, "%d.%02d" % (whole, rng.randrange(100)),
                             "-%d.5" % whole])
        totals[key] = totals.get(key, Decimal(0)) + Decimal(amount)
        shown = '"%s"' % amount if rng.random() < 0.1 else amount
        note = "".join(rng.choice(odd + "ab ") for _ in range(rng.randrange(5)))
        lines.append("%s,%s,%s,%s" % (key, shown, note, "%.3E" % rng.randrange(-9999, 9999)))
    text = "".join(line + "\n" for line in lines)
    with open(os.path.join(work, "in.csv"), "w", encoding="utf-8") as f:
        f.write(text)
    for encoding, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, codec + ".csv"), "wb") as f:
            f.write(text.encode(codec))

    def task(source, encoding, function, field, memory):
        return (f"{memory}/INFILE {source} STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                f"ENCODING {encoding}\n"
                "/DELIMITEDRECORDLAYOUT d { k, v EN, t, s SN }\n"
                f"/KEYS k\n/STABLE\n/SUMMARIZE {function} {field}\n"
                f"/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {encoding}\n")

    def run_wide(task, lines, codec):
        """Runs task over lines written in codec as in.part: its status, messages and out.csv's
        lines (None when it failed)."""
        with open(os.path.join(work, "in.part"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode(codec))
        status, err = run(work, task)
        if status != 0:
            return status, err, None
        with open(os.path.join(work, "out.csv"), "rb") as f:
            return status, err, f.read().decode(codec).splitlines()

    # An amount behind a character of its field: positions within a field count characters.
    part = ("/INFILE in.part STREAM LF FIELDSEPARATOR ',' ENCODING {0}\n"
            "/FIELDS k 1: - 1: CHARACTER, v 2:2 - 2: EN\n/KEYS k\n/SUMMARIZE TOTAL v\n"
            "/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {0}\n")
    lines_in, lines_out = ["k,#12,a", "k,\u2c41-2.5,b", "j,#5,c", "m,#99,\u0a2c", "m,#1,d"], [
        "j,#5,c", "k,#9.5,a", "m,#100,\u0a2c"]
    for encoding, codec in WIDE_ENCODINGS:
        status, err, got = run_wide(part.format(encoding), lines_in, codec)
        if got != lines_out:
            fail(f"wide amount within its field {encoding}", err if status else got)
    # Blank-separated records: a field's value begins behind the blank and tab characters that
    # part it from the field before (a character whose byte is a blank's is none of them).
    blanks = ("/INFILE in.part STREAM LF ENCODING {0}\n"
              "/FIELDS k 1: - 1: CHARACTER, v 2: - 2: EN, t 3: - 3: CHARACTER\n/KEYS k\n"
              "/SUMMARIZE {1}\n/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {0}\n")
    lines_in = ["k  9 \u0920x", "k \t999 ay", "j \u20205 c"]
    for function, lines_out in (("TOTAL v", ["j \u20205 c", "k  1008 \u0920x"]),
                                ("LAST t", ["j \u20205 c", "k  9 ay"])):
        for encoding, codec in WIDE_ENCODINGS:
            status, err, got = run_wide(blanks.format(encoding, function), lines_in, codec)
            if got != lines_out:
                fail(f"wide blank-separated {function} {encoding}", err if status else got)
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    runs = [("TOTAL", "v", "", {}), ("TOTAL", "v", spill, {}),
            ("AVERAGE", "v", spill, {}), ("AVERAGE", "v", spill, {"VARNHOLT_ISUM": "0"}),
            ("MAXIMUM", "v", "", {}), ("MINIMUM", "v", spill, {}), ("FIRST", "v", "", {}),
            ("LAST", "v", spill, {}), ("TOTAL", "s", "", {}), ("LAST", "t", spill, {})]
    for function, field, memory, setting in runs:
        label = f"{function} {field} {memory!r} {setting}"
        status, err = run(work, task("in.csv", "UTF-8", function, field, memory), setting)
        if status != 0:
            fail(f"wide {label} over UTF-8", err)
            continue
        with open(os.path.join(work, "out.csv"), encoding="utf-8") as f:
            reference = sorted(f.read().splitlines())
        if function == "TOTAL" and field == "v":
            got = {line.split(",")[0]: Decimal(line.split(",")[1].strip().strip('"'))
                   for line in reference}
            if len(got) != len(reference) or got != totals:
                fail(f"wide {label} over UTF-8", "differs from python3's Decimal sums")
        for encoding, codec in WIDE_ENCODINGS:
            case = f"wide {label} {encoding}"
            status, err = run(work, task(codec + ".csv", encoding, function, field, memory),
                              setting)
            if status != 0:
                fail(case, err)
                continue
            spilled = "Workspace used (bytes):                0" not in err
            if spilled != bool(memory):
                fail(case, "sortwork used" if spilled else "no sortwork used")
            with open(os.path.join(work, "out.csv"), "rb") as f:
                got = sorted(f.read().decode(codec).splitlines())
            if got != reference:
                wrong = next((g, r) for g, r in zip(got + [""] * len(reference), reference)
                             if g != r)
                fail(case, f"differs from the UTF-8 run: {wrong}")


def wide_sources_whose_delimiters_differ(work):
    """Delimited fields of UTF-16 and UTF-32 records from two sources whose separators and
    enclosing characters differ, each record read by its own source's: totals, averages and the
    last text per key (its first three characters at a fixed place, or the whole delimited key
    over fewer lines, whose sort is slow), in memory and over sortwork, decoded, equal the same
    task over the UTF-8 forms, whose totals equal python3's Decimal sums."""
    from decimal import Decimal
    rng = random.Random(5354)
    odd = "\u2c41\u2c00\u3b2c\u00e9"
    sources = ([], [])
    totals = {}
    for i in range(20000):
        key = "k%02d%s" % (rng.randrange(30), odd[rng.randrange(len(odd))])
        amount = rng.choice(["%d" % rng.randrange(10 ** rng.randrange(1, 6)),
                             "-%d.%02d" % (rng.randrange(100), rng.randrange(100))])
        totals[key[:3]] = totals.get(key[:3], Decimal(0)) + Decimal(amount)
        note = "".join(rng.choice(odd + "ab") for _ in range(rng.randrange(4)))
        if rng.randrange(2):
            shown = '"%s"' % amount if rng.random() < 0.2 else amount
            sources[0].append("%s,%s,%s" % (key, shown, note))
        else:
            shown = "'%s'" % amount if rng.random() < 0.2 else amount
            sources[1].append("%s;%s;%s" % (key, shown, note))
    for codec in ["utf-8"] + [codec for _, codec in WIDE_ENCODINGS]:
        for n, lines in enumerate(sources):
            for name, count in (("", len(lines)), ("few", 1000)):
                with open(os.path.join(work, f"{codec}{name}.{n}"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines[:count]).encode(codec))

    def task(source, encoding, width, keys, function, memory):
        return (f"{memory}/INFILE {source}.0 STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                f"ENCODING {encoding}\n"
                f"/INFILE {source}.1 STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY \"'\" "
                f"ENCODING {encoding}\n"
                "/DELIMITEDRECORDLAYOUT d { k, v EN, t }\n"
                f"/FIELDS f 1 CHARACTER {3 * width}\n"
                f"/KEYS {keys}\n/STABLE\n/SUMMARIZE {function}\n"
                f"/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {encoding}\n")

    def wide_runs(label, name, keys, function, memory, reference):
        # The task over each wide encoding of the named sources, its sorted output checked
        # against the UTF-8 run's; gives each run that ended well with its messages.
        for encoding, codec in WIDE_ENCODINGS:
            width = 2 if "16" in codec else 4
            status, err = run(work, task(codec + name, encoding, width, keys, function, memory))
            if status != 0:
                fail(f"{label} {encoding}", f"status {status}: {err[-300:]}")
                continue
            with open(os.path.join(work, "out.csv"), "rb") as f:
                got = sorted(f.read().decode(codec).splitlines())
            if got != reference:
                wrong = next((g, r) for g, r in zip(got + [""] * len(reference), reference)
                             if g != r)
                fail(f"{label} {encoding}", f"differs from the UTF-8 run: {wrong}")
            yield encoding, err

    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for keys, function, memory, name in (("f", "TOTAL v", "", ""), ("f", "TOTAL v", spill, ""),
                                         ("f", "AVERAGE v, LAST t", spill, ""),
                                         ("k", "TOTAL v, LAST t", "", "few")):
        label = f"wide sources apart {keys} {function} {memory!r}"
        status, err = run(work, task("utf-8" + name, "UTF-8", 1, keys, function, memory))
        if status != 0:
            fail(f"{label} over UTF-8", err)
            continue
        with open(os.path.join(work, "out.csv"), encoding="utf-8") as f:
            reference = sorted(f.read().splitlines())
        if function == "TOTAL v" and keys == "f":
            got = {}
            for line in reference:
                fields = line.split("," if "," in line else ";")
                got[fields[0][:3]] = Decimal(fields[1].strip("\"'"))
            if len(got) != len(reference) or got != totals:
                fail(f"{label} over UTF-8", "differs from python3's Decimal sums")
        for _ in wide_runs(label, name, keys, function, memory, reference):
            pass

    # Whole delimited keys, some enclosed by their source's pair and holding it doubled or the
    # other source's enclosing character, over every line: a key is found in each record by its
    # own source's delimiters as the record is stored, so the sortwork holds the records, not a
    # copy of each key at the longest a field may be (20,000 records once took 2.5 GB).
    keyed = ([], [])
    keyed_totals = {}
    for i in range(20000):
        key = "q%02d%s%s" % (rng.randrange(25), odd[rng.randrange(len(odd))],
                             rng.choice(["", "", '"x', "'y"]))
        amount = "%d" % rng.randrange(10 ** rng.randrange(1, 6))
        keyed_totals[key] = keyed_totals.get(key, 0) + int(amount)
        n = rng.randrange(2)
        quote, other = ('"', "'") if n == 0 else ("'", '"')
        if quote in key or rng.randrange(3) == 0:
            shown = quote + key.replace(quote, quote * 2) + quote
        else:
            shown = key
        keyed[n].append(("%s,%s,t" if n == 0 else "%s;%s;t") % (shown, amount))
    for codec in ["utf-8"] + [codec for _, codec in WIDE_ENCODINGS]:
        for n, lines in enumerate(keyed):
            with open(os.path.join(work, f"{codec}keyed.{n}"), "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode(codec))
    sizes = sum(os.path.getsize(os.path.join(work, f"utf-32-lekeyed.{n}")) for n in (0, 1))

    def spelled(field):
        if field[:1] in "\"'" and len(field) > 1 and field[-1] == field[0]:
            return field[1:-1].replace(field[0] * 2, field[0])
        return field

    for memory in ("", spill):
        label = f"wide sources apart by whole keys {memory!r}"
        status, err = run(work, task("utf-8keyed", "UTF-8", 1, "k", "TOTAL v", memory))
        if status != 0:
            fail(f"{label} over UTF-8", err)
            continue
        with open(os.path.join(work, "out.csv"), encoding="utf-8") as f:
            reference = sorted(f.read().splitlines())
        got = {}
        for line in reference:
            fields = line.rsplit(",", 2) if line.endswith(",t") else line.rsplit(";", 2)
            got[spelled(fields[0])] = int(fields[1])
        if len(got) != len(reference) or got != keyed_totals:
            fail(f"{label} over UTF-8", "differs from python3's sums")
        for encoding, err in wide_runs(label, "keyed", "k", "TOTAL v", memory, reference):
            used = [line for line in err.splitlines() if line.startswith("Workspace used")]
            if used and int(used[0].split()[-1].replace(",", "")) > 8 * sizes:
                fail(f"{label} {encoding}", f"sortwork of {used[0]} for {sizes} bytes of input")


def ebcdic_delimited_fields(work):
    """Delimited fields of EBCDIC records (code page 37) summarised by every function that reads
    them (edited amounts, some enclosed, that widen their records; numbers in scientific
    notation), in memory and over sortwork: the output, decoded, holds the lines of the same task
    over the UTF-8 form, whose totals equal python3's Decimal sums. Read as their bytes, the
    amounts were never summed (every record written as it came, status 0)."""
    from decimal import Decimal
    rng = random.Random(5355)
    odd = "\u00e9\u00a7\u00f1\u00c4"
    lines, totals = [], {}
    for i in range(20000):
        key = "k%02d%s" % (rng.randrange(40), odd[rng.randrange(len(odd))])
        amount = rng.choice(["%d" % rng.randrange(10 ** rng.randrange(1, 6)),
                             "-%d.%02d" % (rng.randrange(100), rng.randrange(100)), ""])
        if amount:
            totals[key] = totals.get(key, Decimal(0)) + Decimal(amount)
        shown = '"%s"' % amount if amount and rng.random() < 0.1 else amount
        note = "".join(rng.choice(odd + "ab") for _ in range(rng.randrange(4)))
        lines.append("%s,%s,%s,%s" % (key, shown, note, "%.2E" % (10 * rng.randrange(-999, 999))))
    text = "".join(line + "\n" for line in lines)
    for codec in ("utf-8", "cp037"):
        with open(os.path.join(work, codec + ".csv"), "wb") as f:
            f.write(text.encode(codec))

    def task(codec, encoding, function, memory):
        return (f"{memory}/INFILE {codec}.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                f"ENCODING {encoding}\n/DELIMITEDRECORDLAYOUT d {{ k, v EN, t, s SN }}\n"
                f"/KEYS k\n/STABLE\n/SUMMARIZE {function}\n"
                f"/OUTFILE out.csv OVERWRITE STREAM LF ENCODING {encoding}\n")

    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for function, memory in (("TOTAL v, TOTAL s", ""), ("TOTAL v, AVERAGE s", spill),
                             ("AVERAGE v, MAXIMUM s", spill), ("MAXIMUM v, MINIMUM s", ""),
                             ("MINIMUM v, LAST t", spill)):
        label = f"EBCDIC delimited {function} {memory!r}"
        status, err = run(work, task("utf-8", "UTF-8", function, memory))
        if status != 0:
            fail(f"{label} over UTF-8", err)
            continue
        with open(os.path.join(work, "out.csv"), encoding="utf-8") as f:
            reference = sorted(f.read().splitlines())
        if function.startswith("TOTAL v"):
            got = {line.split(",")[0]: Decimal(line.split(",")[1].strip('"'))
                   for line in reference if line.split(",")[1]}
            if got != totals:
                fail(f"{label} over UTF-8", "differs from python3's Decimal sums")
        status, err = run(work, task("cp037", "CP37USA", function, memory))
        if status != 0:
            fail(label, f"status {status}: {err[-300:]}")
            continue
        with open(os.path.join(work, "out.csv"), "rb") as f:
            got = sorted(f.read().decode("cp037").splitlines())
        if got != reference:
            wrong = next((g, r) for g, r in zip(got + [""] * len(reference), reference) if g != r)
            fail(label, f"differs from the UTF-8 run: {wrong}")


def wide_fixed_edited_numerics(work):
    """Edited numerics at a fixed place in records of two- and four-byte characters, by every
    function, stable, in memory and over sortwork: each is read as the characters it spells and
    written back as characters of the encoding, so the output, decoded, holds the lines of the
    same task over the one-byte form (its texts spelled in ASCII letters), whose totals equal
    python3's Decimal sums. A 2-character total that overflows keeps two records of its key, as
    over the one-byte form. Texts hold characters with a blank, digit or point byte inside them,
    so a field read byte by byte breaks it."""
    from decimal import Decimal
    rng = random.Random(530)
    odd = "\u2020\u3039\u202e\u0920\u00e9"
    plain = "VWXYZ"
    lines, totals = [], {}
    for i in range(40000):
        key = "k%02d%s" % (rng.randrange(50), odd[rng.randrange(len(odd))])
        amount = rng.choice(["%d" % rng.randrange(1000), "-%d.%d" % (rng.randrange(1000), i % 10),
                             "", "%d.25" % rng.randrange(10)])
        if amount:
            totals[key] = totals.get(key, Decimal(0)) + Decimal(amount)
        note = "".join(rng.choice(odd) for _ in range(3))
        lines.append("%s%10s%s" % (key, amount, note))
    to_plain = str.maketrans(odd, plain)
    to_odd = str.maketrans(plain, odd)
    with open(os.path.join(work, "in.txt"), "w", encoding="ascii") as f:
        f.write("".join(line.translate(to_plain) + "\n" for line in lines))
    for _, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, codec + ".txt"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode(codec))

    def task(source, encoding, width, function, memory, length=10):
        return (f"{memory}/INFILE {source} STREAM LF ENCODING {encoding}\n"
                f"/FIELDS k 1 CHARACTER {4 * width}, v {4 * width + 1} EN {length * width}\n"
                f"/KEYS k\n/STABLE\n/SUMMARIZE {function} v\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")

    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    runs = [("TOTAL", ""), ("TOTAL", spill), ("AVERAGE", spill), ("MAXIMUM", ""),
            ("MINIMUM", spill), ("FIRST", ""), ("LAST", spill)]
    for function, memory in runs:
        label = f"wide fixed {function} {memory!r}"
        status, err = run(work, task("in.txt", "UTF-8", 1, function, memory))
        if status != 0:
            fail(f"{label} over one byte", err)
            continue
        # Keys order by their encoding's bytes: the lines are compared as sets.
        with open(os.path.join(work, "out.txt"), encoding="ascii") as f:
            reference = sorted(line.translate(to_odd) for line in f.read().splitlines())
        if function == "TOTAL":
            got = {line[:4]: Decimal(line[4:14]) for line in reference if line[4:14].strip()}
            if got != totals:
                fail(f"{label} over one byte", "differs from python3's Decimal sums")
        for encoding, codec in WIDE_ENCODINGS:
            width = 2 if "16" in codec else 4
            status, err = run(work, task(codec + ".txt", encoding, width, function, memory))
            if status != 0 or "SHSUM" in err:
                fail(f"{label} {encoding}", err)
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = sorted(f.read().decode(codec).splitlines())
            if got != reference:
                wrong = next((g, r) for g, r in zip(got + [""] * len(reference), reference)
                             if g != r)
                fail(f"{label} {encoding}", f"differs from the one-byte run: {wrong}")
    # A total of two characters that overflows: the key keeps the total before the overflow and
    # the record that did not fit.
    small = ["a  60\u2020", "a  50\u3039", "b   7\u2020", "b   2\u2020"]
    expected = ["a  60\u2020", "a  50\u3039", "b   9\u2020"]
    for encoding, codec in WIDE_ENCODINGS:
        width = 2 if "16" in codec else 4
        with open(os.path.join(work, "small.txt"), "wb") as f:
            f.write("".join(line + "\n" for line in small).encode(codec))
        status, err = run(work, (
            f"/INFILE small.txt STREAM LF ENCODING {encoding}\n"
            f"/FIELDS k 1 CHARACTER {width}, v {3 * width + 1} EN {2 * width}\n/KEYS k\n"
            f"/SUMMARIZE TOTAL v\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n"))
        with open(os.path.join(work, "out.txt"), "rb") as f:
            got = f.read().decode(codec).splitlines()
        if status != 1 or "(SOVFL)" not in err or got != expected:
            fail(f"wide fixed overflow {encoding}", f"status {status}: {got!r} {err}")


def foreign_fixed_numbers_and_dates(work):
    """Edited numerics, numbers in scientific notation and dates at a fixed place in EBCDIC,
    UTF-16 and UTF-32 records, added and compared by every function that reads them, in memory
    and over sortwork: the output, decoded, holds the lines of the same task over the one-byte
    form (texts spelled in ASCII letters), whose edited totals equal python3's Decimal sums and
    whose latest dates python3's. Each run would leave records unsummed (SHSUM) if a field were
    read as bytes."""
    from decimal import Decimal
    from datetime import datetime
    rng = random.Random(5345)
    plain = "VWXYZ"
    encodings = [("CP37USA", "cp037", 1, "\u00e9\u00a7\u00f1\u00c4\u00a2")]
    encodings += [(e, c, 2 if "16" in c else 4, "\u2020\u3039\u202e\u0920\u00e9")
                  for e, c in WIDE_ENCODINGS]
    rows, totals, latest = [], {}, {}
    for i in range(20000):
        key, letter = "k%02d" % rng.randrange(40), rng.randrange(5)
        amount = rng.choice(["%d" % rng.randrange(1000), "-%d.%d" % (rng.randrange(100), i % 10),
                             "", "%d.25" % rng.randrange(10)])
        group = key + plain[letter]
        if amount:
            totals[group] = totals.get(group, Decimal(0)) + Decimal(amount)
        # Whole numbers: a total written between loads and read again keeps its digits.
        number = rng.choice(["%.2E" % (10 * rng.randrange(-999, 1000)),
                             "%d" % rng.randrange(-999, 1000)])
        when = datetime(2000 + rng.randrange(30), 1 + rng.randrange(12), 1 + rng.randrange(28),
                        rng.randrange(24), rng.randrange(60), rng.randrange(60))
        latest[group] = max(latest.get(group, when), when)
        rows.append((key, letter, "%10s" % amount, "%10s" % number,
                     when.strftime("%d.%m.%Y %H:%M:%S"), rng.randrange(5)))

    def lines(odd):
        return "".join(f"{k}{odd[a]}{v}{n}{d}{odd[b]}\n" for k, a, v, n, d, b in rows)

    with open(os.path.join(work, "in.txt"), "w", encoding="ascii") as f:
        f.write(lines(plain))
    for _, codec, _, odd in encodings:
        with open(os.path.join(work, codec + ".txt"), "wb") as f:
            f.write(lines(odd).encode(codec))

    def task(source, encoding, w, functions, memory):
        return (f"{memory}/INFILE {source} STREAM LF ENCODING {encoding}\n"
                f"/FIELDS k 1 CHARACTER {4 * w}, v {4 * w + 1} EN {10 * w}, "
                f"s {14 * w + 1} SN {10 * w}, "
                f"d {24 * w + 1} DATETIME (DD0.MM0.YEAR HH0:MI0:SE0) {19 * w}\n"
                f"/KEYS k\n/STABLE\n/SUMMARIZE {functions}\n"
                f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")

    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    runs = [("TOTAL v, TOTAL s, MAXIMUM d", ""), ("AVERAGE v, AVERAGE s, MINIMUM d", spill),
            ("MAXIMUM v, MINIMUM s, MAXIMUM d", spill), ("MINIMUM v, MAXIMUM s, MINIMUM d", ""),
            ("FIRST v, LAST s, LAST d", spill)]
    for functions, memory in runs:
        label = f"foreign fixed {functions} {memory!r}"
        status, err = run(work, task("in.txt", "UTF-8", 1, functions, memory))
        if status != 0:
            fail(f"{label} over one byte", err)
            continue
        with open(os.path.join(work, "out.txt"), encoding="ascii") as f:
            reference = f.read().splitlines()
        if functions.startswith("TOTAL"):
            got = {line[:4]: Decimal(line[4:14]) for line in reference if line[4:14].strip()}
            dates = {line[:4]: datetime.strptime(line[24:43], "%d.%m.%Y %H:%M:%S")
                     for line in reference}
            if got != totals or dates != latest:
                fail(f"{label} over one byte", "differs from python3's sums or dates")
        for encoding, codec, w, odd in encodings:
            status, err = run(work, task(codec + ".txt", encoding, w, functions, memory))
            if status != 0 or "SHSUM" in err:
                fail(f"{label} {encoding}", f"status {status}: {err[-300:]}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = sorted(f.read().decode(codec).translate(str.maketrans(odd, plain))
                             .splitlines())
            if got != sorted(reference):
                wrong = next((g, r) for g, r in zip(got + [""] * len(reference), sorted(reference))
                             if g != r)
                fail(f"{label} {encoding}", f"differs from the one-byte run: {wrong}")


def foreign_null_character_fields(work):
    """A character field at a fixed place, null when blank (NULLIFEMPTY), in EBCDIC (code pages
    37 and 500), UTF-16 and UTF-32 records: blanks and tabs of the records' encoding make a value
    null (left out of MINIMUM and MAXIMUM), and a group without a value is written with the
    encoding's blanks. Decoded by python3's codecs, the output equals the same task over ASCII,
    whose values are python3's. Read as one-byte blanks, the encoded blanks were values (the
    MINIMUM of "pear" and blanks was blanks)."""
    rng = random.Random(5353)
    words = ["pear", "fig ", "kiwi", "  ab", "plum"]
    rows, values = [], {}
    for i in range(3000):
        key = "k%02d" % rng.randrange(30)
        value = rng.choice(words) if key >= "k05" and rng.randrange(3) else \
            rng.choice(["    ", "\t   ", " \t  "])
        rows.append(key + value)
        if value.strip(" \t"):
            values.setdefault(key, []).append(value)
    encodings = [("CP37USA", "cp037"), ("CP500", "cp500"), ("UTF-16BE", "utf-16-be"),
                 ("UTF-16LE", "utf-16-le"), ("UTF-32LE", "utf-32-le")]
    for _, codec in [("ASCII", "ascii")] + encodings:
        with open(os.path.join(work, codec + ".bin"), "wb") as f:
            f.write("".join(rows).encode(codec))

    def task(codec, encoding, function, memory):
        w = len("a".encode(codec))
        return (f"{memory}/INFILE {codec}.bin {7 * w} FIXED ENCODING {encoding}\n"
                f"/RECORDLAYOUT r {{ k CHARACTER {3 * w}, v CHARACTER {4 * w} NULLIFEMPTY }}\n"
                f"/KEYS k\n/STABLE\n/SUMMARIZE {function} v\n"
                f"/OUTFILE out.bin OVERWRITE {7 * w} FIXED ENCODING {encoding}\n")

    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for function, memory in (("MINIMUM", ""), ("MAXIMUM", spill)):
        label = f"null character fields {function} {memory!r}"
        status, err = run(work, task("ascii", "ASCII", function, memory))
        if status != 0:
            fail(f"{label} ASCII", err)
            continue
        with open(os.path.join(work, "out.bin"), "rb") as f:
            reference = f.read().decode("ascii")
        got = {reference[i:i + 3]: reference[i + 3:i + 7] for i in range(0, len(reference), 7)}
        pick = min if function == "MINIMUM" else max
        want = {key: pick(v) for key, v in values.items()}
        if {k: v for k, v in got.items() if v.strip(" \t")} != want:
            fail(f"{label} ASCII", "differs from python3's values")
        for encoding, codec in encodings:
            status, err = run(work, task(codec, encoding, function, memory))
            if status != 0:
                fail(f"{label} {encoding}", f"status {status}: {err[-300:]}")
                continue
            with open(os.path.join(work, "out.bin"), "rb") as f:
                text = f.read().decode(codec)
            if text != reference:
                wrong = next((text[i:i + 7], reference[i:i + 7])
                             for i in range(0, len(reference), 7)
                             if text[i:i + 7] != reference[i:i + 7])
                fail(f"{label} {encoding}", f"differs from the ASCII run: {wrong}")


def fields_nullable_by_the_task(work):
    """A field nullable by the task's setting (TASKSETTING) is null when empty if /NULLIF takes
    its type's class and an ordinary value otherwise: a table of fixed and delimited cases, then
    100,000 delimited lines (a fifth of the amounts empty, ten keys with no amount at all,
    twenty with amounts in one half of the lines only) averaged per key in memory and over
    sortwork, with phase-1 averages on and off (VARNHOLT_ISUM=0), against python3's Decimal,
    rounded half away from zero over the values that are there (an empty field where a key has
    none)."""
    from decimal import Decimal, ROUND_HALF_UP
    fixed = ("{nullif}/INFILE in.txt STREAM LF\n"
             "/RECORDLAYOUT r {{ k CHARACTER 1, v EN 4 TASKSETTING, t CHARACTER 1 }}\n/KEYS k\n"
             "/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    delimited = ('{nullif}/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                 "/DELIMITEDRECORDLAYOUT d {{ k, v EN TASKSETTING, t }}\n/KEYS k\n"
                 "/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    numbers = "/NULLIF NUMBER EMPTY\n"
    fixed_lines = ["k  10a", "k    b", "k  21c", "j    d", "m   1e", "m   2f"]
    delimited_lines = ["k,10,a", "k,,b", "k,21,c", "j,,d"]
    cases = [
        (fixed, numbers, "AVERAGE", fixed_lines, ["j    d", "k  16a", "m   2e"]),
        (fixed, numbers, "AVERAGE", ["k  10a", "k    b", "k  20c"], ["k  15a"]),
        (fixed, "", "AVERAGE", fixed_lines, ["j    d", "k  10a", "m   2e"]),
        (fixed, numbers, "MINIMUM", fixed_lines, ["j    d", "k  10a", "m   1e"]),
        (fixed, "", "MINIMUM", fixed_lines, ["j    d", "k    a", "m   1e"]),
        (delimited, numbers, "AVERAGE", delimited_lines, ["j,,d", "k,16,a"]),
        (delimited, "/NULLIF CHARACTER EMPTY\n", "AVERAGE", delimited_lines + ["j,,e"],
         ["j,0,d", "k,10,a"]),
        (delimited, numbers, "TOTAL", delimited_lines, ["j,,d", "k,31,a"]),
    ]
    for task, nullif, function, lines, expected in cases:
        lines_case(work, f"TASKSETTING {function} {nullif!r} {lines}",
                   task.format(nullif=nullif, function=function, memory=""), lines, expected)

    # Some keys have amounts only in the first half of the lines or only in the second, so
    # over sortwork a key's records of one run are all null and those of another are not: the
    # counts and sums phase 1 carries for a run without a value must add nothing.
    rng = random.Random(23)
    lines, groups, firsts = [], {}, {}
    count = 100000
    for i in range(count):
        key = "k%03d" % rng.randrange(300)
        half = "k010" <= key < "k030" and (i < count // 2) == (key < "k020")
        amount = ("" if key < "k010" or half or rng.randrange(5) == 0
                  else str(rng.randrange(100000)))
        lines.append("%s,%s,p%d" % (key, amount, i))
        groups.setdefault(key, [])
        if amount:
            groups[key].append(int(amount))
        firsts.setdefault(key, lines[-1])
    expected = []
    for key in sorted(groups):
        values = groups[key]
        average = "" if not values else str(int(
            (Decimal(sum(values)) / len(values)).quantize(Decimal(1), rounding=ROUND_HALF_UP)))
        expected.append("%s,%s,%s" % (key, average, firsts[key].split(",")[2]))
    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        for setting in ({}, {"VARNHOLT_ISUM": "0"}):
            lines_case(work, f"TASKSETTING averages of generated lines {memory!r} {setting}",
                       delimited.format(nullif=numbers, function="AVERAGE", memory=memory),
                       lines, expected, setting)


def binary_case(work, case, task, records, expected):
    """Runs the task over the records as in.bin: its output must be the expected bytes."""
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(records))
    status, err = run(work, task)
    if status != 0:
        return fail(case, err)
    with open(os.path.join(work, "out.bin"), "rb") as f:
        got = f.read()
    if got != expected:
        fail(case, f"{got!r} != {expected!r}")


def repeated_fields_per_occurrence(work):
    """A repeated field (REPEAT) and a member of a repeated group fold each occurrence on its own:
    a table of fixed, bit and delimited tasks (an occurrence whose total overflows issues SOVFL
    and starts a new summary record; one indicator byte in front of a repeated field says for
    every occurrence whether it is null), then generated records summed, averaged, minimised and
    maximised, and the first and last values taken, per occurrence in memory and over sortwork
    against python3's Decimal."""
    from decimal import Decimal, ROUND_HALF_UP
    fixed = ("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r {{ {layout} }}\n/KEYS k\n"
             "/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    delimited = ('/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
                 "/DELIMITEDRECORDLAYOUT d {{ {layout} }}\n/KEYS k\n"
                 "/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    cases = [
        (fixed, "k CHARACTER 1, v EN 2 REPEAT 2", "TOTAL", ["k0102", "k0304", "j0506"],
         ["j0506", "k 4 6"]),
        (fixed, "k CHARACTER 1, v CHARACTER 1 REPEAT 3", "MAXIMUM", ["ka9c", "kb1a", "kz0b"],
         ["kz9c"]),
        (fixed, "k CHARACTER 1, v CHARACTER 1 REPEAT 3", "MINIMUM", ["ka9c", "kb1a", "kz0b"],
         ["ka0a"]),
        (fixed, "k CHARACTER 1, g { v EN 2, c CHARACTER 1 } REPEAT 2",
         "TOTAL", ["k01a02b", "k03c04d", "j05e06f"], ["j05e06f", "k 4a 6b"]),
        (delimited, "k, v EN REPEAT 2, t", "TOTAL",
         ["k,1,2,a", "k,3,4,b", "j,5,6,c", "k,10,95,d"], ["j,5,6,c", "k,14,101,a"]),
        (delimited, "k, g { v EN, w } REPEAT 2", "TOTAL",
         ["k,1,x,2,a", "k,3,y,4,b", "j,5,z,6,c"], ["j,5,z,6,c", "k,4,x,6,a"]),
        (delimited, "k, v REPEAT 2", "MAXIMUM", ["k,pear,b", "k,fig,kiwi"], ["k,pear,kiwi"]),
        # A repeated group as a whole: each occurrence the text of its two fields.
        (delimited, "k, v { a, b } REPEAT 2, t", "MAXIMUM",
         ["k,a,b,c,d,x", "k,ee,f,g,hh,y", "j,1,2,3,4,z"], ["j,1,2,3,4,z", "k,ee,f,g,hh,x"]),
    ]
    for task, layout, function, lines, expected in cases:
        lines_case(work, f"{function} of {layout!r} {lines}",
                   task.format(layout=layout, function=function, memory=""), lines, expected)
    # The second occurrence's total overflows: SOVFL, the record starts a new summary record.
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("k0102\nk0304\nk0798\n")
    status, err = run(work, fixed.format(layout="k CHARACTER 1, v EN 2 REPEAT 2",
                                         function="TOTAL", memory=""))
    got = []
    if status in (0, 1):
        with open(os.path.join(work, "out.txt")) as f:
            got = f.read().splitlines()
    if "(SOVFL)" not in err or got != ["k 4 6", "k0798"]:
        fail("an occurrence's total overflows", f"status {status}: {got} {err}")
    binary = ("/INFILE in.bin {length} FIXED\n/RECORDLAYOUT r {{ {layout} }}\n/KEYS k\n"
              "/SUMMARIZE {function} v\n/OUTFILE out.bin OVERWRITE {length} FIXED\n")
    cases = [
        ("k CHARACTER 1, v BITS 4 REPEAT 6", 4, "MINIMUM",
         [b"k\x12\x34\x56", b"k\x99\x99\x01"], b"k\x12\x34\x01"),
        ("k CHARACTER 1, i CHARACTER 1, v EN 2 NULLBYTEPREFIX REPEAT 2", 6, "TOTAL",
         [b"k\x01 1 2", b"k\x00 9 9", b"k\x01 3 1", b"j\x01 5 5"], b"j\x01 5 5k\x01 4 3"),
        ("k CHARACTER 1, i CHARACTER 1, v EN 2 NULLBYTEPREFIX REPEAT 2", 6, "TOTAL",
         [b"k\x00 1 2", b"k\x00 9 9"], b"k\x00    "),
    ]
    for layout, length, function, records, expected in cases:
        binary_case(work, f"{function} of {layout!r} {records}",
                    binary.format(layout=layout, length=length, function=function),
                    records, expected)

    rng = random.Random(29)
    rows, groups, firsts = [], {}, {}
    for i in range(150000):
        key = "k%03d" % rng.randrange(300)
        values = [rng.randrange(1000) for _ in range(3)]
        rows.append((key, values, "%06d" % i))
        groups.setdefault(key, []).append(values)
        firsts.setdefault(key, rows[-1])

    def fold(function, column):
        if function == "TOTAL":
            return sum(column)
        if function == "AVERAGE":
            return int((Decimal(sum(column)) / len(column)).quantize(Decimal(1), ROUND_HALF_UP))
        if function in ("FIRST", "LAST"):
            return column[0] if function == "FIRST" else column[-1]
        return max(column) if function == "MAXIMUM" else min(column)

    with open(os.path.join(work, "fixed.txt"), "w") as f:
        f.write("".join("%s%s%s\n" % (k, "".join("%6d" % v for v in vs), t) for k, vs, t in rows))
    with open(os.path.join(work, "delimited.txt"), "w") as f:
        f.write("".join("%s,%s,p%s\n" % (k, ",".join(map(str, vs)), t) for k, vs, t in rows))
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for function in ("TOTAL", "AVERAGE", "MINIMUM", "MAXIMUM", "FIRST", "LAST"):
        folded = {k: [fold(function, [vs[n] for vs in groups[k]]) for n in range(3)]
                  for k in groups}
        for memory in ("", sortwork):
            for form, task, expected in (
                    ("fixed", fixed.format(layout="k CHARACTER 4, v EN 6 REPEAT 3, "
                                                  "t CHARACTER 6", function=function,
                                           memory=memory),
                     ["%s%s%s" % (k, "".join("%6d" % v for v in folded[k]), firsts[k][2])
                      for k in sorted(groups)]),
                    ("delimited", delimited.format(layout="k, v EN REPEAT 3, t",
                                                   function=function, memory=memory),
                     ["%s,%s,p%s" % (k, ",".join(map(str, folded[k])), firsts[k][2])
                      for k in sorted(groups)])):
                case = f"{form} {function} per occurrence of generated records {memory!r}"
                os.replace(os.path.join(work, form + ".txt"), os.path.join(work, "in.txt"))
                status, err = run(work, task)
                os.replace(os.path.join(work, "in.txt"), os.path.join(work, form + ".txt"))
                if status != 0:
                    fail(case, err)
                    continue
                with open(os.path.join(work, "out.txt")) as f:
                    got = f.read().splitlines()
                if got != expected:
                    fail(case, "differs from python3's Decimal")


def repeated_fields_of_reshaped_records(work):
    """Under an input reformat a repeated field is folded occurrence by occurrence where the
    reshaped records hold it: a kept field that holds its occurrences holds them as far apart as
    they were, a member of a repeated group kept alone holds the group's first occurrence only
    (the others are in no reshaped record), a delimited one as one field of the reshaped
    records; bit fields that repeat are refused before the run (NFIVRF, FSMIV, 1879). Tables of
    tasks, then generated fixed and delimited records in memory and over sortwork against
    python3."""
    task = ("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r {{ {layout} }}\n{fields}"
            "/REFORMAT {kept}\n/KEYS k\n/SUMMARIZE {summary}\n{memory}"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    cases = [
        ("k CHARACTER 1, g { v EN 2, w CHARACTER 2 } REPEAT 2", "", "k, v", "TOTAL v",
         ["k01aa02bb", "k03cc04dd", "j05ee06ff"], ["j05", "k 4"]),
        # The block holds the group's first occurrence: both of its v.
        ("k CHARACTER 1, g { v EN 1 REPEAT 2, w CHARACTER 1 } REPEAT 2",
         "/FIELDS block 2 CHARACTER 3\n", "k, block", "TOTAL v", ["k12a34b", "k56c78d"],
         ["k68a"]),
        ("k CHARACTER 1, u EN 1 REPEAT 2, g { v EN 1, w CHARACTER 1 } REPEAT 2",
         "/FIELDS us 2 CHARACTER 2\n", "k, us, v", "TOTAL u, TOTAL v", ["k121a4b", "k342c9d"],
         ["k463"]),
        # The second occurrence's total would overflow, but it is in no reshaped record.
        ("k CHARACTER 1, g { v EN 1, w CHARACTER 1 } REPEAT 2", "", "k, v", "TOTAL v",
         ["k1a9b", "k2c9d"], ["k3"]),
    ]
    for layout, fields, kept, summary, lines, expected in cases:
        lines_case(work, f"{summary} of {layout!r} kept as {kept!r} {lines}",
                   task.format(layout=layout, fields=fields, kept=kept, summary=summary,
                               memory=""), lines, expected)
    # A delimited member of a repeated group kept alone is one field of the reshaped records:
    # the group's first occurrence; kept with other delimited fields or after a positional one.
    delimited = ('/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n{fields}'
                 "/DELIMITEDRECORDLAYOUT d {{ {layout} }}\n/REFORMAT {kept}\n/KEYS {key}\n"
                 "/SUMMARIZE TOTAL v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    lines = ["k,1,x,20,a", "k,3,y,40,b", "j,5,z,60,c", "k,-7,w,5,d"]
    cases = [
        ("k, g { v EN, w } REPEAT 2", "", "k, v", "k", lines, ["j,5", "k,-3"]),
        ("k, g { v EN, w } REPEAT 2", "", "k, v, w", "k", lines, ["j,5,z", "k,-3,x"]),
        ("k, g { w, v EN } REPEAT 2", "", "k, w, v", "k",
         ["k,a,1,b,20", "k,c,3,d,40", "j,e,5,f,60"], ["j,e,5", "k,a,4"]),
        ("k, g { v EN, w } REPEAT 2", "/FIELDS c 1 CHARACTER 1\n", "c, v", "c", lines,
         ["j5", "k-3"]),
    ]
    for layout, fields, kept, key, lines, expected in cases:
        lines_case(work, f"TOTAL v of {layout!r} kept as {kept!r}",
                   delimited.format(layout=layout, fields=fields, kept=kept, key=key, memory=""),
                   lines, expected)
    # Bits never repeat in reshaped records: a REPEAT bit field is no field of an input
    # reformat, and a bit member of a repeated group has no total.
    bits = ("/INFILE in.bin 3 FIXED\n/RECORDLAYOUT r {{ {layout} }}\n/REFORMAT {kept}\n"
            "/KEYS k\n/SUMMARIZE {summary}\n/OUTFILE out.bin OVERWRITE 2 FIXED\n")
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"k\x12\x34j\x56\x78k\x9a\xbc")
    for layout, kept, summary, message in (
            ("k CHARACTER 1, b BITS 4 REPEAT 4", "k, b", "TOTAL b", "(NFIVRF)"),
            ("k CHARACTER 1, g { b BITS 4, c BITS 4 } REPEAT 2", "k, b", "TOTAL b", "(FSMIV)"),
            ("k CHARACTER 1, g { b BITS 4, c BITS 4 } REPEAT 2", "k, b", "MINIMUM b",
             "(SUMINRFMTNOTALLOWED)")):
        case = f"{summary} of {layout!r} kept as {kept!r}"
        out = os.path.join(work, "out.bin")
        if os.path.exists(out):
            os.remove(out)
        status, err = run(work, bits.format(layout=layout, kept=kept, summary=summary))
        if status == 0 or message not in err or "(INERR)" in err or "not built" in err or \
                os.path.exists(out):
            fail(case, f"status {status}: {err}")
    rng = random.Random(5337)
    lines, sums = [], {}
    for i in range(120000):
        key = "k%03d" % rng.randrange(400)
        g = [(rng.randrange(100), "%02d" % (i % 100)) for _ in range(3)]
        u = [rng.randrange(1000) for _ in range(2)]
        lines.append(key + "".join("%6d%s" % v for v in g) + "".join("%6d" % x for x in u))
        total = sums.setdefault(key, [0, 0, 0])
        total[0] += g[0][0]
        total[1] += u[0]
        total[2] += u[1]
    expected = ["%s%6d%6d%6d" % (key, *sums[key]) for key in sorted(sums)]
    layout = "k CHARACTER 4, g { v EN 6, w CHARACTER 2 } REPEAT 3, u EN 6 REPEAT 2"
    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        lines_case(work, f"generated occurrences of reshaped records {memory!r}",
                   task.format(layout=layout, fields="/FIELDS us 29 CHARACTER 12\n",
                               kept="k, v, us", summary="TOTAL v, TOTAL u", memory=memory),
                   lines, expected)
    # The same records delimited: the first occurrence of v is the one summed.
    lines = [line[:4] + "".join("," + line[4 + 8 * n:10 + 8 * n].strip() + ","
                                + line[10 + 8 * n:12 + 8 * n] for n in range(3))
             for line in lines]
    expected = ["%s,%d,%s" % (key, sums[key][0], first)
                for key, first in sorted({line[:4]: line.split(",")[2]
                                          for line in reversed(lines)}.items())]
    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        lines_case(work, f"generated delimited occurrences of reshaped records {memory!r}",
                   delimited.format(layout="k, g { v EN, w } REPEAT 3", fields="",
                                    kept="k, v, w", key="k", memory=memory),
                   lines, expected)


def value_fields(work):
    """A value field that takes a field of the record unchanged (/DERIVEDFIELD s a, also through
    another value field) folds that field in its place; one that computes its value (an
    expression, another type or length, a substring, a record number) has no place for the
    folded value: FSMIV, nothing written; a field named directly and through a value field would
    be folded twice in its place: FSMOV; both shown at the summary statement's line."""
    fixed = ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, a 2 EN 2, b 4 EN 2\n"
             "/DERIVEDFIELD t a\n/DERIVEDFIELD s {value}\n/KEYS k\n/SUMMARIZE {function} s\n"
             "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    lines = ["k0102", "k0304", "j0506", "k0708"]
    for value, function, expected in (("a", "TOTAL", ["j0506", "k1102"]),
                                      ("t", "MAXIMUM", ["j0506", "k0702"]),
                                      ("a EN 2", "MINIMUM", ["j0506", "k0102"])):
        lines_case(work, f"{function} of the value field {value!r}",
                   fixed.format(value=value, function=function), lines, expected)
    lines_case(work, "TOTAL of a value field taking a delimited field",
               '/INFILE in.txt STREAM LF FIELDSEPARATOR ","\n'
               "/DELIMITEDRECORDLAYOUT d { k, v EN, t }\n/DERIVEDFIELD s v\n/KEYS k\n"
               "/SUMMARIZE TOTAL s\n/OUTFILE out.txt OVERWRITE STREAM LF\n",
               ["k,1,x", "k,22,y", "j,3,z"], ["j,3,z", "k,23,x"])
    for value in ("a + b EN 4", "a EN 4", "a SUBSTRING 1 1", "RECORDNUMBER 10 EN"):
        case = f"TOTAL of the value field {value!r}"
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line + "\n" for line in lines))
        out = os.path.join(work, "out.txt")
        if os.path.exists(out):
            os.remove(out)
        status, err = run(work, fixed.format(value=value, function="TOTAL"))
        if status == 0 or "(FSMIV)" not in err or "not built" in err or os.path.exists(out) or \
                "line 6 of standard input\n    /SUMMARIZE TOTAL s\n" not in err:
            fail(case, f"status {status}: {err}")
    # A field summarised directly and through a value field would be folded twice in one place.
    task = fixed.format(value="a", function="TOTAL a, MAXIMUM")
    status, err = run(work, task)
    if status == 0 or "(FSMOV)" not in err or os.path.exists(os.path.join(work, "out.txt")) or \
            "line 6 of standard input\n    /SUMMARIZE TOTAL a, MAXIMUM s\n" not in err:
        fail("a field summarised directly and through a value field", f"status {status}: {err}")


def keys_inside_the_total(work):
    """Keys that lie inside the summed field, led by them and followed by a key at the record's
    first byte, in fixed records: the totals equal LC_ALL=C sort -s on the keys piped into an awk
    fold, byte for byte, in the run's own memory and over sortwork, serial and with workers. The
    later key stays a key of its own (one folded with the copy of the earlier ones would group
    the records by the earlier keys alone)."""
    rng = random.Random(71)
    pieces = ["11", "22", "33"]
    with open(os.path.join(work, "in.dat"), "w") as f:
        # b, then amt (12 digits): 5 zeros, two digits, c, d, a digit (e: d's second digit and
        # the last one).
        f.write("".join("%04d00000%02d%s%s%d\n" % (rng.randrange(4), rng.randrange(100),
                                                   rng.choice(pieces), rng.choice(pieces),
                                                   rng.randrange(10))
                        for _ in range(200000)))
    fields = {"b": (1, 4), "c": (12, 2), "d": (14, 2), "e": (15, 2)}

    def reference(keys):
        sort_keys = [f"-k1.{fields[k][0]},1.{fields[k][0] + fields[k][1] - 1}" for k in keys]
        key = " ".join(f"substr($0, {fields[k][0]}, {fields[k][1]})" for k in keys)
        fold = (f'{{k = {key}; a = substr($0, 5, 12) + 0; '
                'if (n && k == key) {v += a} else {if (n) printf "%s%012.0f%s\\n", head, v, tail; '
                'key = k; v = a; head = substr($0, 1, 4); tail = substr($0, 17); n = 1}} '
                'END {if (n) printf "%s%012.0f%s\\n", head, v, tail}')
        with open(os.path.join(work, "in.dat")) as f:
            ordered = subprocess.run(["sort", "-s"] + sort_keys, stdin=f, stdout=subprocess.PIPE,
                                     env=dict(os.environ, LC_ALL="C"), check=True).stdout
        return subprocess.run(["awk", fold], input=ordered, stdout=subprocess.PIPE,
                              check=True).stdout

    orders = (["c", "b"], ["d", "b"], ["e", "b"], ["c", "d", "b"], ["d", "c", "b"])
    for keys in orders:
        want = reference(keys)
        for memory in ("", "/MEMORY 1 MEGABYTES\n"):
            for setting in ({}, {"VARNHOLT_MAXIMUM_PROCESSES": "0"}):
                case = (f"keys {', '.join(keys)} inside the total, "
                        f"{memory.strip() or 'own memory'} {setting}")
                task = (f"{memory}/INFILE in.dat FIXED 17\n/FIELDS b 1 CHARACTER 4, amt 5 ZD 12, "
                        "c 12 CHARACTER 2, d 14 CHARACTER 2, e 15 CHARACTER 2\n"
                        f"/KEYS {', '.join(keys)}\n/SUMMARIZE TOTAL amt\n/WORKSPACE .\n"
                        "/OUTFILE out.dat OVERWRITE\n")
                status, err = run(work, task, setting)
                if status != 0:
                    fail(case, err[-300:])
                    continue
                with open(os.path.join(work, "out.dat"), "rb") as f:
                    got = f.read()
                if got != want:
                    fail(case, "%d records, sort -s | awk gives %d" %
                         (got.count(b"\n"), want.count(b"\n")))
                used = [l.split(":")[1].strip() for l in err.splitlines()
                        if l.startswith("Workspace used (bytes):")]
                if memory and used == ["0"]:
                    fail(case, "no sortwork used")


def keys_that_are_the_summed_field(work):
    """A key that is the summed field itself, delimited and at a fixed place, or a delimited key
    over the fields before and of the summed one, ascending and descending, in the run's own
    memory and over sortwork, phase-1 folds on and off: records are folded by the value they
    were read with, never by a total that rewrote it (a total that widens the field, or equals
    another record's value, leaves the group apart), against python3's fold of the same lines
    (group by the value read, sum, the first record's other bytes, in key order). (Stages of a
    multi-process run: key_copies_test.py, multi_process_summaries_over_totals.)"""
    with open(os.path.join(work, "five.csv"), "w") as f:
        f.write("a,5,X\na,5,Y\na,5,Z\nb,5,W\na,5,V\n")
    five = ('/INFILE five.csv STREAM LF FIELDSEPARATOR ","\n'
            "/FIELDS k 1: - 1: CHARACTER, n 2: - 2: EN, t 3: - 3: CHARACTER\n/KEYS n\n"
            "/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    status, err = run(work, five)
    with open(os.path.join(work, "out.txt")) as f:
        got = f.read()
    if status != 0 or got != "a,25,X\n":
        fail("five lines keyed by their summed field", f"status {status}: {got!r}: {err[-300:]}")

    rng = random.Random(53)
    # Values of one and two digits whose totals run to six; a total of 4 (2 + 2) meets a value.
    values = [rng.choice((1, 2, 4, 9, 10, 20, 37, 99)) for _ in range(150000)]
    tails = [rng.choice("WXYZ") * 12 for _ in values]
    with open(os.path.join(work, "in.csv"), "w") as f:
        f.write("".join(f"k{i % 5},{v},{t}\n" for i, (v, t) in enumerate(zip(values, tails))))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"k{i % 5}{v:08d}{t}\n" for i, (v, t) in enumerate(zip(values, tails))))
    delimited = ('/INFILE in.csv STREAM LF FIELDSEPARATOR ","\n'
                 "/FIELDS k 1: - 1: CHARACTER, n 2: - 2: EN, t 3: - 3: CHARACTER, "
                 "kn 1: - 2: CHARACTER\n")
    # Each form: its source, its key, the key value a line was read with, its folded line.
    forms = {
        "delimited": (delimited, "n", lambda i, v: v,
                      lambda i, total, t: f"k{i % 5},{total},{t}"),
        "delimited span": (delimited, "kn", lambda i, v: f"k{i % 5},{v}".encode(),
                           lambda i, total, t: f"k{i % 5},{total},{t}"),
        "fixed": ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 2, n 3 EN 8, t 11 CHARACTER 12\n",
                  "n", lambda i, v: v, lambda i, total, t: f"k{i % 5}{total:8d}{t}"),
    }
    for (name, (source, key, read, line)), descending in itertools.product(forms.items(),
                                                                          (False, True)):
        first = {}
        totals = {}
        for i, (v, t) in enumerate(zip(values, tails)):
            first.setdefault(read(i, v), (i, t))
            totals[read(i, v)] = totals.get(read(i, v), 0) + v
        want = "".join(line(first[k][0], totals[k], first[k][1]) + "\n"
                       for k in sorted(first, reverse=descending))
        for memory, setting in itertools.product(("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"),
                                                 ({}, {"VARNHOLT_ISUM": "0"})):
            case = (f"{name} key over the summed field, descending {descending}, "
                    f"{memory.strip() or 'own memory'} {setting}")
            out = os.path.join(work, "out.txt")
            if os.path.exists(out):
                os.remove(out)
            status, err = run(work, memory + "/STATISTICS\n" + source +
                              f"/KEYS {key}{' DESCENDING' if descending else ''}\n"
                              "/SUMMARIZE TOTAL n\n/OUTFILE out.txt OVERWRITE STREAM LF\n",
                              setting)
            got = open(out).read() if os.path.exists(out) else ""
            if status != 0 or got != want:
                fail(case, f"status {status}: {got.count(chr(10))} lines, python3 folds "
                           f"{want.count(chr(10))}: {err[-300:]}")
            elif memory and workspace_used(err) <= 0:
                fail(case, "no sortwork used")


def fields_running_to_the_record_end(work):
    """A positional field without a length runs from its place to each record's end: MINIMUM and
    MAXIMUM compare its bytes (a shorter value that is a prefix is lower), FIRST and LAST take a
    value with its own length (the summary record shrinks or grows); on generated lines of
    varying length in memory and over sortwork (also with an expansion buffer of one slot)
    against python3; in fixed records; on delimited lines taken as they stand (enclosing
    characters kept); null when empty by NULLIFEMPTY. TOTAL and AVERAGE of such character data
    are refused with FSMIV; a record that ends before the field's place stays unsummarised, with
    SHSUM at the merge."""
    positional = ("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 3, v 4 CHARACTER\n/KEYS k\n"
                  "/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n")
    cases = [
        (positional, "MINIMUM", ["kkkpear", "kkkfig", "kkkfigs", "jjj5"], ["jjj5", "kkkfig"]),
        (positional, "MAXIMUM", ["kkkab", "kkkabc", "kkk", "kkkaa"], ["kkkabc"]),
        (positional, "LAST", ["kkkpear", "kkkkiwifruit", "jjj", "jjjx"],
         ["jjjx", "kkkkiwifruit"]),
        (positional, "FIRST", ["kkkpear", "kkkkiwifruit"], ["kkkpear"]),
        (positional, "LAST", ["kkkkiwifruit", "kkk"], ["kkk"]),
        # The field's bytes as they stand, enclosing characters and separators included.
        ('/INFILE in.txt STREAM LF FIELDSEPARATOR "," ENCLOSEDBY \'"\'\n'
         "/FIELDS k 1 CHARACTER 1, v 3 CHARACTER\n/KEYS k\n/SUMMARIZE {function} v\n"
         "{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n", "LAST",
         ['k,"ab"', "k,x", 'j,"c",d', 'j,"e"'], ['j,"e"', "k,x"]),
        ("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r {{ k CHARACTER 1, v CHARACTER NULLIFEMPTY }}\n"
         "/KEYS k\n/SUMMARIZE {function} v\n{memory}/OUTFILE out.txt OVERWRITE STREAM LF\n",
         "MINIMUM", ["k", "kzz", "k", "kz", "j", "j"], ["j", "kz"]),
    ]
    for task, function, lines, expected in cases:
        lines_case(work, f"{function} to the record's end {lines}",
                   task.format(function=function, memory=""), lines, expected)
    binary_case(work, "MAXIMUM to the end of fixed records",
                "/INFILE in.bin 5 FIXED\n/FIELDS k 1 CHARACTER 1, v 3 CHARACTER\n/KEYS k\n"
                "/SUMMARIZE MAXIMUM v\n/OUTFILE out.bin OVERWRITE 5 FIXED\n",
                [b"kaabc", b"kbbac", b"jabcd", b"kccab"], b"jabcdkacab")
    for function in ("TOTAL", "AVERAGE"):
        case = f"{function} of character data to the record's end"
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("kkk1\nkkk2\n")
        out = os.path.join(work, "out.txt")
        if os.path.exists(out):
            os.remove(out)
        status, err = run(work, positional.format(function=function, memory=""))
        if status == 0 or "(FSMIV)" not in err or "not built" in err or os.path.exists(out):
            fail(case, f"status {status}: {err}")

    rng = random.Random(31)
    lines, groups = [], {}
    for i in range(150000):
        key = "%03d" % rng.randrange(400)
        # Values of 0 to 30 bytes over a small alphabet: many share a prefix.
        value = "".join(rng.choice("abc") for _ in range(rng.randrange(31)))
        lines.append(key + value)
        groups.setdefault(key, []).append(value)
    folds = {"MINIMUM": min, "MAXIMUM": max, "FIRST": lambda vs: vs[0],
             "LAST": lambda vs: vs[-1]}
    sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for function, fold in folds.items():
        expected = [k + fold(groups[k]) for k in sorted(groups)]
        for memory, setting in (("", {}), (sortwork, {}),
                                (sortwork, {"VARNHOLT_SUM_BUFFER_SLOTS": "1"})):
            case = f"{function} to the record's end of generated lines {memory!r} {setting}"
            with open(os.path.join(work, "in.txt"), "w") as f:
                f.write("".join(line + "\n" for line in lines))
            status, err = run(work, positional.format(function=function, memory=memory),
                              setting)
            if status != 0:
                fail(case, err)
                continue
            with open(os.path.join(work, "out.txt")) as f:
                got = f.read().splitlines()
            if got != expected:
                fail(case, "differs from python3")

    # Records that end before the field's place: passed on as they are, SHSUM at the merge;
    # the keys without such records are summarised.
    short = ["00", "05", "17"]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines + short))
    status, err = run(work, "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 2, v 4 CHARACTER\n"
                            "/KEYS k\n/SUMMARIZE MAXIMUM v\n" + sortwork +
                      "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    got = []
    if status in (0, 1):
        with open(os.path.join(work, "out.txt")) as f:
            got = f.read().splitlines()
    by_prefix = {}
    for line in lines:
        by_prefix.setdefault(line[:2], []).append(line)
    want = {p: group[0][:3] + max(line[3:] for line in group)
            for p, group in by_prefix.items() if p not in short}
    kept = [line for line in got if len(line) == 2]
    summarised = {line[:2]: line for line in got if line[:2] not in short}
    if "(SHSUM)" not in err or kept != short or summarised != want:
        fail("records ending before the field's place", f"status {status}: {err[:400]}")


def keys_to_the_record_end_holding_the_total(work):
    """A key that runs to each record's end and holds the summed field (the whole record when no
    keys are given, a field without a length) keeps the record as it was read, at its own
    length: the fold rewrites the field in place. Generated lines of varying length (the total a
    right-aligned 6-digit field at their start) against GNU sort -s piped into an awk fold; a
    few thousand lines fit the memory, more go through sortwork, whose figure stays of the order
    of the data (a copy at the longest record's length took some 70 KB a line). The larger run
    starts only once the small one keeps to that bound."""
    task = ("/MEMORY 4 MEGABYTES\n/INFILE in.txt STREAM LF\n/FIELDS v 1 EN 6{fields}\n"
            "/SUMMARIZE TOTAL v\n/WORKSPACE .\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    # The key from column start; a group of one record stays as it was read.
    fold = ('function put() { if (n == 1) print p; else printf "%6d%s\\n", total, substr(p, 7) }\n'
            '{ k = substr($0, start)\n'
            '  if (NR > 1 && k == key) { n++; total += substr($0, 1, 6) }\n'
            '  else { if (NR > 1) put(); p = $0; key = k; n = 1; total = substr($0, 1, 6) } }\n'
            'END { if (NR > 0) put() }\n')
    cases = [("whole records", "", 1), ("a key from the first byte", ", k 1 CHARACTER\n/KEYS k", 1),
             ("a key from the fourth byte", ", k 4 CHARACTER\n/KEYS k", 4)]
    path = os.path.join(work, "in.txt")
    for name, fields, start in cases:
        rng = random.Random(11)
        for count, spilled in ((3000, False), (100000, True)):
            case = f"{name} holding the total, {count} lines"
            with open(path, "w") as f:
                for _ in range(count):
                    # Letters only behind the digits: GNU sort's order is the key's, whose shorter
                    # values compare as if filled with blanks.
                    f.write("%06d%s\n" % (rng.randrange(1, 40), "".join(
                        rng.choice("abc") for _ in range(rng.randrange(9)))))
            status, err = run(work, task.format(fields=fields))
            if status != 0:
                fail(case, err[-1500:])
                break
            sort = subprocess.run(["sort", "-s", f"-k1.{start}", path], stdout=subprocess.PIPE,
                                  env=dict(os.environ, LC_ALL="C"), check=True)
            want = subprocess.run(["awk", "-v", f"start={start}", fold], input=sort.stdout,
                                  stdout=subprocess.PIPE, check=True).stdout
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = f.read()
            used = workspace_used(err)
            if got != want:
                fail(case, "differs from GNU sort and awk")
                break
            if used < 0 or used > 4 * os.path.getsize(path) or (used > 0) != spilled:
                fail(case, f"sortwork of {used} bytes for {os.path.getsize(path)} of data")
                break


def null_byte_prefix_members_of_groups(work):
    """A member of a repeated group with a null-byte prefix (NULLBYTEPREFIX) has its indicator in
    the byte in front of it, which the group declares: every occurrence is as long as its members,
    so a copy with /REFORMAT takes each occurrence's fields and the field after the group where
    the records hold them, and a summary folds each occurrence by its own indicator (null values
    not counted; an occurrence null in every record of a group written as blanks with indicator
    0), in memory and over sortwork, against python3's Decimal."""
    from decimal import Decimal, ROUND_HALF_UP
    layout = ("/RECORDLAYOUT r { k CHARACTER 3, g { i CHARACTER 1, v EN 6 NULLBYTEPREFIX } "
              "REPEAT 3, t CHARACTER 4 }\n")
    length = 3 + 3 * 7 + 4
    rng = random.Random(37)
    records, groups = [], {}
    for n in range(150000):
        key = b"%03d" % rng.randrange(400)
        occurrences = []
        for _ in range(3):
            present = rng.randrange(5) != 0 and key != b"000"
            # A null value's digits are not read.
            occurrences.append((rng.randrange(1, 256) if present else 0, rng.randrange(100)))
        tail = b"%04d" % (n % 10000)
        record = key + b"".join(bytes([i]) + b"%6d" % v for i, v in occurrences) + tail
        records.append(record)
        groups.setdefault(key, []).append(record)
    with open(os.path.join(work, "in.bin"), "wb") as f:
        f.write(b"".join(records))

    def occurrence(record, n):
        at = 3 + 7 * n
        return record[at], int(record[at + 1:at + 7])

    copy = ("/INFILE in.bin %d FIXED\n" % length + layout +
            "/COPY\n/OUTFILE out.bin OVERWRITE 17 FIXED\n/REFORMAT v[3], i[2], v[1], t\n")
    status, err = run(work, copy)
    expected = b"".join(r[18:24] + r[10:11] + r[4:10] + r[24:28] for r in records)
    if status != 0:
        fail("copy of the members of a repeated group", err)
    else:
        with open(os.path.join(work, "out.bin"), "rb") as f:
            if f.read() != expected:
                fail("copy of the members of a repeated group", "differs from python3")

    def fold(function, values):
        if function == "TOTAL":
            return sum(values)
        if function == "AVERAGE":
            return int((Decimal(sum(values)) / len(values)).quantize(Decimal(1), ROUND_HALF_UP))
        return max(values) if function == "MAXIMUM" else min(values)

    for function in ("TOTAL", "AVERAGE", "MINIMUM", "MAXIMUM"):
        expected = b""
        for key in sorted(groups):
            group = groups[key]
            first = bytearray(group[0])
            if len(group) > 1:
                for n in range(3):
                    values = [v for i, v in (occurrence(r, n) for r in group) if i != 0]
                    at = 3 + 7 * n
                    if values:
                        first[at] = first[at] or 1
                        first[at + 1:at + 7] = b"%6d" % fold(function, values)
                    else:
                        first[at] = 0
                        first[at + 1:at + 7] = b" " * 6
            expected += bytes(first)
        for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
            case = f"{function} per occurrence with null-byte prefixes {memory!r}"
            status, err = run(work, "/INFILE in.bin %d FIXED\n" % length + layout +
                              f"/KEYS k\n/SUMMARIZE {function} v\n{memory}"
                              "/OUTFILE out.bin OVERWRITE %d FIXED\n" % length)
            if status != 0:
                fail(case, err)
                continue
            with open(os.path.join(work, "out.bin"), "rb") as f:
                if f.read() != expected:
                    fail(case, "differs from python3's Decimal")


def groups_occurring_as_a_count_says(work):
    """A copybook group that occurs as many times as a count field of the record says (OCCURS 0
    TO 4 DEPENDING ON N), followed by a field whose place moves with the count: each record's
    own count decides which occurrences it adds, and the field after the group is read where the
    record holds it. A record holding an occurrence the group's summary record lacks closes the
    group (SHSUM). Generated records with every count from 0 to the largest, in memory and
    through sortwork, against a python3 fold; a count above the largest stops the run with
    ODOFOOR, and so does a key on the fields the count places."""
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(3).\n           05 N PIC 9.\n"
                "           05 G OCCURS 0 TO 4 TIMES DEPENDING ON N.\n"
                "              10 A PIC 9(3).\n              10 B PIC X.\n"
                "           05 T PIC 9(4).\n")
    rng = random.Random(53)
    records = []
    for _ in range(200000):
        key = b"%03d" % rng.randrange(400)
        occurrences = [(rng.randrange(4), bytes([rng.randrange(97, 123)]))
                       for _ in range(rng.randrange(5))]
        records.append((key, occurrences, rng.randrange(3)))

    def text(key, occurrences, tail):
        return (key + b"%d" % len(occurrences) + b"".join(b"%03d" % a + b for a, b in occurrences)
                + b"%04d" % tail + b"\n")

    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(*r) for r in records))
    groups = {}
    for key, occurrences, tail in records:
        groups.setdefault(key, []).append((occurrences, tail))
    expected = b""
    for key in sorted(groups):
        summary = None
        for occurrences, tail in groups[key]:
            if summary is None or len(occurrences) > len(summary[0]):
                if summary is not None:
                    expected += text(key, *summary)
                summary = ([list(o) for o in occurrences], tail)
                continue
            for n, (a, b) in enumerate(occurrences):
                summary[0][n][0] += a
                summary[0][n][1] = max(summary[0][n][1], b)
            summary = (summary[0], summary[1] + tail)
        expected += text(key, [tuple(o) for o in summary[0]], summary[1])
    head = "/DATADICTIONARY rec.cpy COBOL\n/INFILE in.txt STREAM LF\n"
    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        case = f"groups occurring as a count says {memory!r}"
        status, err = run(work, head + "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL A, MAXIMUM B, TOTAL T\n"
                          + memory + "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 1 or "SHSUM" not in err:
            fail(case, f"status {status}: {err}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            if f.read() != expected:
                fail(case, "differs from python3")
    with open(os.path.join(work, "in.txt"), "ab") as f:
        f.write(b"0015001a002b003c004d005e0001\n")
    status, err = run(work, head + "/KEYS K\n/SUMMARIZE TOTAL A\n"
                      "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    if status != 2 or 'should have a value between 0 and 4. It has a value of "5"' not in err:
        fail("a count above the largest", f"status {status}: {err}")
    # A key on a field the count places reads the count too.
    for key in ("A", "T"):
        status, err = run(work, head + f"/KEYS {key}\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 2 or 'It has a value of "5" in record 200001' not in err:
            fail(f"a key on {key} over a count above the largest", f"status {status}: {err}")
    # A count of any numeric kind, and one of characters holding digits: each read as the
    # number it holds (a binary count stored high byte first, native floating ones as they
    # stand, a packed one, an edited one and text with blanks before the digits).
    counts = [("PIC 9(4) COMP", lambda n: struct.pack(">H", n)),
              ("COMP-1", lambda n: struct.pack("=f", n)),
              ("COMP-2", lambda n: struct.pack("=d", n)),
              ("PIC S9 COMP-3", lambda n: bytes([n * 16 + 12])),
              ("PIC ZZ9", lambda n: b"%3d" % n),
              ("PIC X(2)", lambda n: b"%2d" % n)]
    binary = [(b"k1", [5]), (b"k1", [1, 2, 3]), (b"k1", [7]), (b"k2", [4, 4])]
    summed = [(b"k1", [5]), (b"k1", [8, 2, 3]), (b"k2", [4, 4])]
    for usage, count in counts:
        with open(os.path.join(work, "bin.cpy"), "w") as f:
            f.write("       01 R.\n           05 K PIC X(2).\n           05 N " + usage + ".\n"
                    "           05 A OCCURS 1 TO 3 DEPENDING ON N PIC 9(3).\n")
        with open(os.path.join(work, "in.bin"), "wb") as f:
            f.write(b"".join(k + count(len(a)) + b"".join(b"%03d" % x for x in a) + b"\n"
                             for k, a in binary))
        status, err = run(work, "/DATADICTIONARY bin.cpy COBOL\n/INFILE in.bin STREAM LF\n"
                          "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL A\n"
                          "/OUTFILE out.bin OVERWRITE STREAM LF\n")
        want = b"".join(k + count(len(a)) + b"".join(b"%03d" % x for x in a) + b"\n"
                        for k, a in summed)
        with open(os.path.join(work, "out.bin"), "rb") as f:
            if status != 1 or f.read() != want:
                fail(f"a count {usage}", f"status {status}: {err}")
    # A count that holds no whole number is outside every group's limits.
    with open(os.path.join(work, "text.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 N PIC X.\n"
                "           05 A OCCURS 1 TO 3 DEPENDING ON N PIC 9(3).\n")
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"k11001\nk1x002\n")
    status, err = run(work, "/DATADICTIONARY text.cpy COBOL\n/INFILE in.txt STREAM LF\n"
                      "/KEYS K\n/SUMMARIZE TOTAL A\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    if status != 2 or 'between 1 and 3. It has a value of "x" in record 2' not in err:
        fail("a count that is no number", f"status {status}: {err}")


def groups_occurring_by_several_counts(work):
    """Counted groups that follow one another and nest: G occurs N times and each of its
    occurrences holds H M times; the count P of J follows G, so it moves with N and M too. Each
    record's fields lie where its own counts put them; generated records with every count from
    0 (or the smallest) to the largest are folded in memory and through sortwork against a
    python3 fold; counts out of their limits (an inner one, one after a group) stop the run with
    ODOFOOR, but an inner count under no occurrence of its outer group is not looked at; a
    record ending before the field after the groups is passed on with SHSUM; a group repeated a
    fixed number of times holds a counted group in each occurrence; a field over a counted
    group's bytes stops as not built; keys on such fields sort each record by the fields where
    its counts put them."""
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(3).\n           05 N PIC 9.\n"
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
    rng = random.Random(5353)

    def text(key, m, groups, ds, tail):
        return (key + b"%d%d" % (len(groups), m)
                + b"".join(b"%04d" % a + b"".join(b"%04d" % x for x in bs) + c
                           for a, bs, c in groups)
                + b"%d" % len(ds) + b"".join(b"%04d" % d for d in ds) + b"%05d" % tail + b"\n")

    records = []
    for _ in range(150000):
        key = b"%03d" % rng.randrange(300)
        m = rng.randrange(3)
        groups = [(rng.randrange(10), [rng.randrange(10) for _ in range(m)],
                   bytes([rng.randrange(97, 123)])) for _ in range(rng.randrange(4))]
        records.append((key, m, groups, [rng.randrange(10) for _ in range(rng.randrange(1, 5))],
                        rng.randrange(10)))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(*r) for r in records))

    def lacks(summary, record):
        # The record holds an occurrence of a summed field that the summary record lacks.
        _, m, groups, ds, _ = record
        _, sm, sgroups, sds, _ = summary
        return (len(groups) > len(sgroups) or (groups and m > sm) or len(ds) > len(sds))

    by_key = {}
    for r in records:
        by_key.setdefault(r[0], []).append(r)
    expected = b""
    for key in sorted(by_key):
        summary = None
        for r in by_key[key]:
            if summary is None or lacks(summary, r):
                if summary is not None:
                    expected += text(*summary)
                summary = (r[0], r[1], [[a, list(bs), c] for a, bs, c in r[2]], list(r[3]), r[4])
                continue
            _, _, groups, ds, tail = r
            for g, (a, bs, c) in enumerate(groups):
                summary[2][g][0] += a
                for h, b in enumerate(bs):
                    summary[2][g][1][h] += b
                summary[2][g][2] = max(summary[2][g][2], c)
            for j, d in enumerate(ds):
                summary[3][j] += d
            summary = summary[:4] + (summary[4] + tail,)
        expected += text(*summary)
    def summarised(copybook, source, statements):
        # Runs the task; its status, messages and output (empty when it wrote none).
        out = os.path.join(work, "out.txt")
        if os.path.exists(out):
            os.remove(out)
        status, err = run(work, f"/DATADICTIONARY {copybook} COBOL\n/INFILE {source} STREAM LF\n"
                          + statements + "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if not os.path.exists(out):
            return status, err, b""
        with open(out, "rb") as f:
            return status, err, f.read()

    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        status, err, got = summarised(
            "rec.cpy", "in.txt",
            "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL A, TOTAL B, MAXIMUM C, TOTAL D, TOTAL T\n" + memory)
        if status != 1 or "SHSUM" not in err or got != expected:
            fail(f"groups occurring by several counts {memory!r}", f"status {status}: {err}")
    # Counts out of their limits: the inner group's, and the one after a counted group.
    valid = text(b"k00", 1, [(1, [7], b"x")], [1], 1)
    for line, limits, value in ((text(b"k00", 3, [(1, [3, 4, 5], b"y")], [1], 1), "0 and 2", "3"),
                                (text(b"k00", 0, [(5, [], b"z")], [], 1), "1 and 4", "0")):
        with open(os.path.join(work, "odd.txt"), "wb") as f:
            f.write(valid + line)
        status, err, _ = summarised("rec.cpy", "odd.txt", "/KEYS K\n/SUMMARIZE TOTAL T\n")
        want = f'should have a value between {limits}. It has a value of "{value}" in record 2'
        if status != 2 or want not in err:
            fail(f"a count out of {limits}", f"status {status}: {err}")
    # An inner count is looked at only where the record holds an occurrence of its outer group.
    with open(os.path.join(work, "odd.txt"), "wb") as f:
        f.write(valid + text(b"k00", 9, [], [1], 2))
    status, err, got = summarised("rec.cpy", "odd.txt", "/KEYS K\n/SUMMARIZE TOTAL T\n")
    if status != 0 or got != text(b"k00", 1, [(1, [7], b"x")], [1], 3):
        fail("an inner count under no occurrence of its outer group", f"status {status}: {err}")
    # A record that ends before T: passed on as it is, the group's other records folded.
    short = text(b"k00", 1, [(3, [5], b"z")], [2], 0)[:-6] + b"\n"
    with open(os.path.join(work, "short.txt"), "wb") as f:
        f.write(text(b"k00", 1, [(1, [7], b"x")], [1], 10) +
                text(b"k00", 1, [(2, [3], b"y")], [2], 20) + short)
    status, err, got = summarised("rec.cpy", "short.txt",
                                  "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL A, TOTAL B, TOTAL T\n")
    if status != 1 or "SHSUM" not in err or \
            got != text(b"k00", 1, [(3, [10], b"x")], [1], 30) + short:
        fail("a record ending before the field after the groups", f"status {status}: {err}")
    # A group repeated twice that holds a counted group: each of its occurrences holds N of A.
    with open(os.path.join(work, "fixed.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 N PIC 9.\n"
                "           05 F OCCURS 2.\n"
                "              10 A OCCURS 0 TO 2 TIMES DEPENDING ON N PIC 9.\n"
                "              10 C PIC X.\n           05 T PIC 9.\n")
    with open(os.path.join(work, "fixed.txt"), "wb") as f:
        f.write(b"k111x2y3\nk1234a56b5\nk10pq1\nk2201c23d4\nk2212e02f3\n")
    for summed, want in (("MAXIMUM C, TOTAL T", b"k111x2y9\nk2201e23f7\n"),
                         ("TOTAL A", b"k111x2y3\nk1234a56b5\nk2213c25d4\n")):
        status, err, got = summarised("fixed.cpy", "fixed.txt",
                                      f"/KEYS K\n/STABLE\n/SUMMARIZE {summed}\n")
        if got != want:
            fail(f"{summed} of a group repeated twice around a counted one", f"{got!r}: {err}")
    # A field over a counted group's bytes, and keys on fields the counts place.
    with open(os.path.join(work, "over.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(3).\n           05 N PIC 9.\n"
                "           05 G OCCURS 0 TO 3 TIMES DEPENDING ON N.\n"
                "              10 A PIC 9(3).\n"
                "           05 W REDEFINES G PIC 9(4).\n           05 T PIC 9(4).\n")
    # It is refused before the run at the REDEFINES entry.
    status, err, _ = summarised("over.cpy", "short.txt", "/KEYS K\n/SUMMARIZE TOTAL W\n")
    if status != 2 or "(NORED)" not in err or "05 W REDEFINES G" not in err:
        fail("a field over a counted group's bytes", f"status {status}: {err}")
    # Keys on fields the counts place (B's first occurrence, absent where the record holds no G
    # or no H, sorts first; D after G; the count P after G): each where the record holds it.
    firsts = {"B": lambda r: (-1,) if not r[2] or r[1] == 0 else (r[2][0][1][0],),
              "D": lambda r: (r[3][0],), "P": lambda r: (len(r[3]),)}
    for key, value in firsts.items():
        status, err, got = summarised("rec.cpy", "in.txt", f"/KEYS {key}\n/STABLE\n")
        if status != 0 or got != b"".join(text(*r) for r in sorted(records, key=value)):
            fail(f"a key on {key}", f"status {status}: {err}")


def counts_in_each_occurrence(work):
    """A count field inside an occurring group that counts a group of the same occurrence: G
    occurs N times and each occurrence holds its own count M and M occurrences of H. Each
    record's fields lie where its own counts put them, occurrence by occurrence; the summary
    record keeps its counts, and a record holding an occurrence of a summed field that it lacks
    starts a summary record of its own (SHSUM). Generated records with every count, in memory
    and through sortwork, against a python3 fold; a group repeated a fixed number of times with
    a count in each occurrence, and counts in each occurrence of a group inside another such
    group; keys, a condition and reformat items on such fields read them where each record's
    counts put them; an inner count out of its limits stops the run with ODOFOOR.
    Counts that have no one value for the group they count are refused before the run: one
    after its group (PFAVF, as a field after a variable length one), one in an occurrence of a
    group that does not hold the group it counts (ISCRP), a name the record holds no field of
    (FLND) or two fields of (IQNAM), one a REDEFINES puts inside a counted table (PFAVF); a
    REDEFINES of or over a counted group is refused at its entry (NORED)."""
    with open(os.path.join(work, "rec.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(3).\n           05 N PIC 9.\n"
                "           05 G OCCURS 0 TO 3 TIMES DEPENDING ON N.\n"
                "              10 M PIC 9.\n"
                "              10 H OCCURS 0 TO 2 TIMES DEPENDING ON M.\n"
                "                 15 B PIC 9(4).\n"
                "              10 C PIC X.\n"
                "           05 T PIC 9(5).\n")
    rng = random.Random(5355)

    def text(key, groups, tail):
        return (key + b"%d" % len(groups)
                + b"".join(b"%d" % len(bs) + b"".join(b"%04d" % b for b in bs) + c
                           for bs, c in groups)
                + b"%05d" % tail + b"\n")

    records = []
    for _ in range(60000):
        groups = [([rng.randrange(10) for _ in range(rng.randrange(3))],
                   bytes([rng.randrange(97, 123)])) for _ in range(rng.randrange(4))]
        records.append((b"%03d" % rng.randrange(200), groups, rng.randrange(10)))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(text(*r) for r in records))

    def lacks(summary, groups):
        return len(groups) > len(summary) or any(
            len(bs) > len(summary[g][0]) for g, (bs, _) in enumerate(groups))

    by_key = {}
    for r in records:
        by_key.setdefault(r[0], []).append(r)
    expected = b""
    for key in sorted(by_key):
        summary = None
        for _, groups, tail in by_key[key]:
            if summary is None or lacks(summary[0], groups):
                if summary is not None:
                    expected += text(key, *summary)
                summary = ([[list(bs), c] for bs, c in groups], tail)
                continue
            for g, (bs, c) in enumerate(groups):
                for h, b in enumerate(bs):
                    summary[0][g][0][h] += b
                summary[0][g][1] = max(summary[0][g][1], c)
            summary = (summary[0], summary[1] + tail)
        expected += text(key, *summary)

    def summarised(copybook, lines, statements):
        out = os.path.join(work, "out.txt")
        if os.path.exists(out):
            os.remove(out)
        if lines is not None:
            with open(os.path.join(work, "odd.txt"), "wb") as f:
                f.write(lines)
        source = "in.txt" if lines is None else "odd.txt"
        status, err = run(work, f"/DATADICTIONARY {copybook} COBOL\n/INFILE {source} STREAM LF\n"
                          + statements + "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if not os.path.exists(out):
            return status, err, b""
        with open(out, "rb") as f:
            return status, err, f.read()

    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        status, err, got = summarised(
            "rec.cpy", None, "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL B, MAXIMUM C, TOTAL T\n" + memory)
        if status != 1 or "SHSUM" not in err or got != expected:
            fail(f"counts in each occurrence {memory!r}", f"status {status}: {err[-800:]}")
    # Keys, a condition and reformat items read the fields where each record's counts put them
    # (B's first occurrence, absent where the record holds no G or no H in it, sorts first).
    firsts = {"T": lambda r: r[2],
              "B": lambda r: (-1,) if not r[1] or not r[1][0][0] else (r[1][0][0][0],)}
    for key, value in firsts.items():
        status, err, got = summarised("rec.cpy", None, f"/KEYS {key}\n/STABLE\n")
        if status != 0 or got != b"".join(text(*r) for r in sorted(records, key=value)):
            fail(f"a key on {key} placed by counts in each occurrence", f"status {status}: {err}")
    # A key on G, its first occurrence, which holds H: its bytes end where the occurrence's own
    # count M ends them; a record without G has no key and sorts first. Each key's summary
    # record is its first record with T summed, by the sort and by the summary's hash table.
    def first(r):
        if not r[1]:
            return None
        bs, c = r[1][0]
        return (b"%d" % len(bs) + b"".join(b"%04d" % b for b in bs) + c).ljust(10)
    folded = {}
    for r in records:
        kept = folded.setdefault(first(r), [r[0], r[1], 0])
        kept[2] += r[2]
    want = b"".join(text(*folded[k]) for k in sorted(folded, key=lambda v: (v is not None, v or b"")))
    for memory in ("/STABLE\n", "/STABLE\n/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", ""):
        status, err, got = summarised("rec.cpy", None,
                                      "/KEYS G\n/SUMMARIZE TOTAL T\n" + memory)
        if status != 0 or got != want:
            fail(f"a summary keyed on a group holding one counted in each occurrence {memory!r}",
                 f"status {status}, {len(got)} bytes against {len(want)}: {err[-800:]}")
    # Summed, such a group has no one length to fold into: refused at its entry.
    status, err, got = summarised("rec.cpy", None, "/KEYS K\n/SUMMARIZE TOTAL T, MAXIMUM G\n")
    shown = "    /SUMMARIZE TOTAL T, MAXIMUM G"
    if status == 0 or "(FSMIV)" not in err or f"{shown}\n{' ' * (len(shown) - 1)}^" not in err \
            or got:
        fail("a summed group holding a counted group", f"status {status}: {err}")
    status, err, got = summarised("rec.cpy", None, "/CONDITION c T GT 6\n/INCLUDE c\n"
                                  "/KEYS K\n/STABLE\n/REFORMAT K, T\n")
    want = b"".join(k + b"%05d\n" % t for k, _, t in sorted(records, key=lambda r: r[0])
                    if t > 6)
    if status != 0 or got != want:
        fail("a condition and reformat items placed by counts in each occurrence",
             f"status {status}: {err}")
    # Only T summed: the counts place it, whatever occurrences the records hold.
    lines = (text(b"k00", [([1, 2], b"x"), ([3], b"y")], 1) + text(b"k00", [], 20)
             + text(b"k00", [([], b"z"), ([4, 5], b"w"), ([6], b"v")], 300))
    status, err, got = summarised("rec.cpy", lines, "/KEYS K\n/SUMMARIZE TOTAL T\n")
    if status != 0 or got != text(b"k00", [([1, 2], b"x"), ([3], b"y")], 321):
        fail("a field after groups counted in each occurrence", f"status {status}: {got!r} {err}")
    # M of the second occurrence out of H's limits, and one under no occurrence of G.
    valid = text(b"k00", [([1], b"x")], 1)
    for line, want in ((text(b"k00", [([1], b"x"), ([1, 2, 3], b"y")], 1),
                        'between 0 and 2. It has a value of "3" in record 2'),):
        status, err, _ = summarised("rec.cpy", valid + line, "/KEYS K\n/SUMMARIZE TOTAL T\n")
        if status != 2 or want not in err:
            fail("an inner count of the second occurrence out of its limits",
                 f"status {status}: {err}")
    # A group repeated twice with a count in each occurrence, and counts in each occurrence of
    # a group inside one counted in each occurrence of its own (G holds M counting H, each H
    # holds P counting A).
    small = [
        ("           05 F OCCURS 2.\n              10 M PIC 9.\n"
         "              10 A OCCURS 0 TO 2 TIMES DEPENDING ON M PIC 9.\n"
         "              10 C PIC X.\n",
         b"k1212x13y1\nk114a0b2\nk10c256d3\n", b"k1252x13y3\nk10c256d3\n"),
        ("           05 N PIC 9.\n           05 G OCCURS 0 TO 2 TIMES DEPENDING ON N.\n"
         "              10 M PIC 9.\n              10 H OCCURS 0 TO 2 TIMES DEPENDING ON M.\n"
         "                 15 P PIC 9.\n"
         "                 15 A OCCURS 0 TO 2 TIMES DEPENDING ON P PIC 9.\n"
         "              10 C PIC X.\n",
         b"k12211223x10y1\nk12214256a10b2\nk2110z3\nk2111c4\n",
         b"k12215279x10y3\nk2110z3\nk2111c4\n"),
    ]
    for members, lines, want in small:
        with open(os.path.join(work, "small.cpy"), "w") as f:
            f.write("       01 R.\n           05 K PIC X(2).\n" + members
                    + "           05 T PIC 9.\n")
        status, err, got = summarised(
            "small.cpy", lines, "/KEYS K\n/STABLE\n/SUMMARIZE TOTAL A, MAXIMUM C, TOTAL T\n")
        if got != want:
            fail(f"counts in each occurrence of {members!r}", f"{got!r}: {err}")
    # Counts without one value for their group.
    refused = [
        ("           05 A OCCURS 1 TO 3 DEPENDING ON N PIC 9.\n           05 N PIC 9.\n",
         "(PFAVF)"),
        ("           05 G OCCURS 2.\n"
         "              10 A OCCURS 0 TO 2 DEPENDING ON M PIC 9.\n              10 M PIC 9.\n",
         "(PFAVF)"),
        ("           05 G OCCURS 2.\n              10 M PIC 9.\n"
         "           05 A OCCURS 0 TO 3 DEPENDING ON M PIC 9.\n", '(ISCRP) field reference "M"'),
        # A count its record does not hold, or holds twice (they stopped as not built).
        ("           05 N PIC 9.\n           05 A OCCURS 0 TO 3 DEPENDING ON NX PIC 9.\n",
         '(FLND) the referenced field "NX" is not defined'),
        ("           05 P.\n              10 M PIC 9.\n           05 Q.\n              10 M PIC 9.\n"
         "           05 A OCCURS 0 TO 3 DEPENDING ON M PIC 9.\n", '(IQNAM) field reference "M"'),
        # A count a REDEFINES of a counted table puts in its second occurrence, or inside its
        # first one (they stopped as not built).
        ("           05 N PIC 9.\n           05 G OCCURS 0 TO 3 DEPENDING ON N PIC 99.\n"
         "           05 GR REDEFINES G.\n              10 FILLER PIC XX.\n              10 M PIC 9.\n"
         "           05 A OCCURS 0 TO 2 DEPENDING ON M PIC 9.\n", "(PFAVF)"),
        ("           05 N PIC 9.\n           05 G OCCURS 0 TO 3 DEPENDING ON N PIC 99.\n"
         "           05 GR REDEFINES G.\n              10 FILLER PIC X.\n              10 M PIC 9.\n"
         "           05 A OCCURS 0 TO 2 DEPENDING ON M PIC 9.\n", "(PFAVF)"),
    ]
    # A REDEFINES of or over a counted group, refused at the REDEFINES entry: a counted group
    # over another, over a repeated group holding one, and a field over part of a counted
    # group's occurrences as a key, a summed field and a reformat item (they stopped as not
    # built), and a field over all of a counted group's occurrences as a key.
    over = ("           05 N PIC 9.\n           05 G OCCURS 0 TO 3 DEPENDING ON N PIC 99.\n"
            "           05 Y REDEFINES G PIC 9(3).\n")
    nored = ("(NORED) the redefined data item", "05 Y REDEFINES G")
    refused += [
        ("           05 N PIC 9.\n           05 G OCCURS 0 TO 3 DEPENDING ON N PIC 99.\n"
         "           05 Y REDEFINES G OCCURS 0 TO 2 DEPENDING ON N PIC X(3).\n", nored),
        ("           05 N PIC 9.\n           05 G OCCURS 2.\n              10 M PIC 9.\n"
         "              10 A OCCURS 0 TO 2 DEPENDING ON M PIC 9.\n"
         "           05 Y REDEFINES G OCCURS 0 TO 2 DEPENDING ON N PIC X(3).\n", nored),
        (over, nored, "/KEYS Y\n/SUMMARIZE TOTAL T\n"),
        (over.replace("PIC 9(3)", "PIC X(6)"), nored, "/KEYS Y\n/SUMMARIZE TOTAL T\n"),
        (over, nored, "/KEYS K\n/SUMMARIZE TOTAL Y\n"),
        (over, nored, "/KEYS K\n/SUMMARIZE TOTAL T\n/REFORMAT K, Y\n"),
    ]
    for members, want, *statements in refused:
        with open(os.path.join(work, "bad.cpy"), "w") as f:
            f.write("       01 R.\n           05 K PIC X(2).\n" + members
                    + "           05 T PIC 9.\n")
        status, err, got = summarised("bad.cpy", b"k1111\n",
                                      statements[0] if statements else
                                      "/KEYS K\n/SUMMARIZE TOTAL T\n")
        wants = want if isinstance(want, tuple) else (want,)
        if status != 2 or any(w not in err for w in wants) or got:
            fail(f"a count refused {want}", f"status {status}: {err}")


def fields_of_two_records_by_their_counts(work):
    """A copybook of two records, R and S, each with a counted group of its own: both describe
    every input record (R its first sixteen bytes, S the bytes after them), and a summary of fields
    of both folds each record's fields of R where R's count N puts them and those of S where
    S's count M puts them. Generated records with every count, in memory and through sortwork,
    against a python3 fold; a record holding an occurrence of either group that its key's
    summary record lacks starts a summary record of its own (SHSUM); an S count out of its
    limits stops the run with ODOFOOR naming the record."""
    with open(os.path.join(work, "two.cpy"), "w") as f:
        f.write("       01 R.\n           05 K PIC X(2).\n           05 N PIC 9.\n"
                "           05 A OCCURS 0 TO 2 TIMES DEPENDING ON N PIC 9(4).\n"
                "           05 T PIC 9(5).\n"
                "       01 S.\n           05 L PIC X(16).\n           05 M PIC 9.\n"
                "           05 B OCCURS 1 TO 3 TIMES DEPENDING ON M PIC 9(5).\n"
                "           05 U PIC 9(6).\n")
    rng = random.Random(5354)

    def text(key, aa, t, bb, u):
        front = key + b"%d" % len(aa) + b"".join(b"%04d" % a for a in aa) + b"%05d" % t
        return (front.ljust(16, b"-") + b"%d" % len(bb) + b"".join(b"%05d" % b for b in bb)
                + b"%06d" % u + b"\n")

    records = []
    for _ in range(100000):
        records.append((b"%02d" % rng.randrange(100),
                        [rng.randrange(10) for _ in range(rng.randrange(3))], rng.randrange(10),
                        [rng.randrange(10) for _ in range(rng.randrange(1, 4))],
                        rng.randrange(10)))
    with open(os.path.join(work, "two.txt"), "wb") as f:
        f.write(b"".join(text(*r) for r in records))
    expected = b""
    by_key = {}
    for r in records:
        by_key.setdefault(r[0], []).append(r)
    for key in sorted(by_key):
        summary = None
        for key_, aa, t, bb, u in by_key[key]:
            if summary is None or len(aa) > len(summary[1]) or len(bb) > len(summary[3]):
                if summary is not None:
                    expected += text(*summary)
                summary = [key_, list(aa), t, list(bb), u]
                continue
            for i, a in enumerate(aa):
                summary[1][i] += a
            for i, b in enumerate(bb):
                summary[3][i] += b
            summary[2] += t
            summary[4] += u
        expected += text(*summary)
    task = ("/DATADICTIONARY two.cpy COBOL\n/INFILE two.txt STREAM LF\n/KEYS K\n/STABLE\n"
            "/SUMMARIZE TOTAL A, TOTAL T, TOTAL B, TOTAL U\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
        status, err = run(work, task + memory)
        with open(os.path.join(work, "out.txt"), "rb") as f:
            got = f.read()
        if status != 1 or "SHSUM" not in err or got != expected:
            fail(f"fields of two records by their counts {memory!r}", f"status {status}: {err}")
    # Each record's fields of S are placed by its own count M: T and U alone.
    with open(os.path.join(work, "two.txt"), "wb") as f:
        f.write(text(b"k1", [1, 2], 5, [7], 20) + text(b"k1", [], 6, [1, 2, 3], 30) +
                text(b"k1", [3], 7, [4, 5], 40))
    status, err = run(work, task.replace("TOTAL A, TOTAL T, TOTAL B, TOTAL U", "TOTAL T, TOTAL U"))
    with open(os.path.join(work, "out.txt"), "rb") as f:
        got = f.read()
    if status != 0 or got != text(b"k1", [1, 2], 18, [7], 90):
        fail("fields after the groups of two records", f"status {status}: {got!r} {err}")
    # M of 0 is outside B's limits (1 to 3) in the second record.
    with open(os.path.join(work, "two.txt"), "wb") as f:
        f.write(text(b"k1", [1], 5, [7], 20) + text(b"k1", [1], 6, [], 30))
    status, err = run(work, task)
    want = 'should have a value between 1 and 3. It has a value of "0" in record 2'
    if status != 2 or want not in err:
        fail("a count of the second record out of its limits", f"status {status}: {err}")


def xml_layout(element, extra=""):
    """An XML Schema of orders of a customer, extra elements and the element d."""
    return ('<?xml version="1.0"?>\n<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">\n'
            '<xs:element name="orders"><xs:complexType><xs:sequence>\n'
            '<xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType>'
            '<xs:sequence><xs:element name="customer" type="xs:string"/>%s\n%s\n'
            '</xs:sequence></xs:complexType></xs:element>\n</xs:sequence></xs:complexType>'
            '</xs:element>\n</xs:schema>\n' % (extra, element))


def xml_orders(schema, orders):
    return ('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            ' xsi:noNamespaceSchemaLocation="%s">\n' % schema +
            "".join("<order><customer>%s</customer>%s</order>\n" % o for o in orders) +
            "</orders>\n")


def run_to_output(work, task):
    """Runs the task with no out.txt in work: its status, log and the bytes it wrote there."""
    out = os.path.join(work, "out.txt")
    if os.path.exists(out):
        os.remove(out)
    status, err = run(work, task)
    return status, err, open(out, "rb").read() if os.path.exists(out) else b""


def expect_xml_summary(work, case, sources, summary, field, memory, want, stable=""):
    """A summary over the XML sources by customer, whose target holds customer and the field:
    status 0, the bytes wanted, and sortwork used only with a memory limit."""
    status, err, got = run_to_output(
        work, "".join(f"/INFILE {source} XML\n" for source in sources) +
        f"/KEYS customer\n{stable}/SUMMARIZE {summary}\n{memory}"
        f"/OUTFILE out.txt OVERWRITE STREAM LF ','\n/REFORMAT customer, {field}\n")
    if status != 0 or got != want or (workspace_used(err) > 0) != bool(memory):
        fail(case, f"status {status}: {err[-1500:]}")


def xml_numbers_a_layout_makes_nillable(work):
    """Two XML sources whose layouts place d apart (one has an element more), d nillable in the
    one and not in the other: each record's value is null by its own source's indicator byte.
    TOTAL, MAXIMUM, MINIMUM and AVERAGE of d, either source first, in memory and through
    sortwork, against python3's Decimal over the values that are not null (a key of null values
    alone writes 0, as a copy does); d a decimal in the one source and a text in the other is
    ambiguous (IQNAM)."""
    from decimal import Decimal, ROUND_HALF_UP
    rng = random.Random(5302)
    with open(os.path.join(work, "a.xsd"), "w") as f:
        f.write(xml_layout('<xs:element name="d" type="xs:decimal" nillable="true"/>'))
    with open(os.path.join(work, "b.xsd"), "w") as f:
        f.write(xml_layout('<xs:element name="d" type="xs:decimal"/>',
                           '\n<xs:element name="x" type="xs:string" minOccurs="0"/>'))
    a = [("k%d" % rng.randrange(500), None if rng.randrange(3) == 0 else rng.randrange(10000))
         for _ in range(20000)]
    b = [("k%d" % rng.randrange(600), rng.randrange(10000)) for _ in range(20000)]
    with open(os.path.join(work, "a.xml"), "w") as f:
        f.write(xml_orders("a.xsd", [(k, '<d xsi:nil="true"/>' if v is None else "<d>%d</d>" % v)
                                     for k, v in a]))
    with open(os.path.join(work, "b.xml"), "w") as f:
        f.write(xml_orders("b.xsd", [(k, "<d>%d</d>" % v) for k, v in b]))
    groups = {}
    for k, v in a + b:
        groups.setdefault(k, []).append(v)
    folds = {"TOTAL": sum, "MAXIMUM": max, "MINIMUM": min,
             "AVERAGE": lambda vs: int((Decimal(sum(vs)) / len(vs)).quantize(
                 Decimal(1), rounding=ROUND_HALF_UP))}
    for function, fold in folds.items():
        want = b"".join(k.encode().ljust(256) + b"," + str(
            fold([v for v in vs if v is not None]) if any(v is not None for v in vs) else 0)
            .encode().rjust(32) + b"\n" for k, vs in sorted(groups.items(),
                                                              key=lambda g: g[0].encode()))
        for first, second in (("a.xml", "b.xml"), ("b.xml", "a.xml")):
            for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
                expect_xml_summary(work, f"XML numbers one layout makes nillable: {function}, "
                                   f"{first} first {memory!r}", (first, second),
                                   f"{function} d", "d", memory, want)
    with open(os.path.join(work, "b.xsd"), "w") as f:
        f.write(xml_layout('<xs:element name="d" type="xs:string"/>',
                           '\n<xs:element name="x" type="xs:string" minOccurs="0"/>'))
    status, err = run(work, "/INFILE a.xml XML\n/INFILE b.xml XML\n/KEYS customer\n"
                      "/SUMMARIZE MAXIMUM d\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    if status != 2 or "(IQNAM)" not in err:
        fail("XML sources holding d as a number and as a text", f"status {status}: {err}")


HEADER_BESIDE_XML_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="orders"><xs:complexType><xs:sequence>
<xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
<xs:element name="customer" type="xs:string"/>
<xs:element name="city" type="xs:string"/>
<xs:element name="n" type="xs:decimal"/>
</xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element>
</xs:schema>
"""


def header_fields_beside_xml_sources(work):
    """A delimited source whose header names "customer", "city" and "n" beside an XML source of
    the same names: city is delimited in the one's records and a 256-byte text at a fixed place
    in the other's. MAXIMUM, MINIMUM, FIRST and LAST of it compare the texts as padded with
    blanks and write the group's value as its summary record holds the field: into a delimited
    field as it stands, into the XML record's place padded with blanks. Either source first, in
    memory and through sortwork, against python3 over the lines the task writes (each summary
    record's own customer and city, a comma between); without /STABLE (values held beside each
    group's first record) against python3's largest and smallest values. A value longer than
    the XML record's place leaves two records of its key; n, a number in the XML source and a text in the
    header's, is ambiguous (IQNAM)."""
    text_width = 256
    rng = random.Random(5301)
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(HEADER_BESIDE_XML_XSD)

    def city():
        return "".join(rng.choice("abcdefXYZ") for _ in range(rng.randrange(1, 13)))

    def write_sources(xml_rows, csv_rows):
        with open(os.path.join(work, "o.xml"), "w") as f:
            f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                    'XMLSchema-instance" xsi:noNamespaceSchemaLocation="orders.xsd">\n')
            f.write("".join("<order><customer>%s</customer><city>%s</city><n>%d</n></order>\n"
                            % r for r in xml_rows))
            f.write("</orders>\n")
        with open(os.path.join(work, "h.csv"), "w") as f:
            f.write("customer,city,n\n" + "".join("%s,%s,%d\n" % r for r in csv_rows))

    def task(function, xml_first, memory=""):
        xml = "/INFILE o.xml XML\n"
        csv = "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h LAYOUT hn\n"
        return ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" + (xml + csv if xml_first
                                                                  else csv + xml) +
                f"/KEYS customer\n/STABLE\n/SUMMARIZE {function}\n{memory}"
                "/OUTFILE out.txt OVERWRITE STREAM LF ','\n/REFORMAT customer, city\n")

    def line(row, from_xml, value):
        if from_xml:
            return row[0].encode().ljust(text_width) + b"," + value.encode().ljust(text_width)
        return row[0].encode() + b"," + value.encode()

    folds = {"MAXIMUM": max, "MINIMUM": min, "FIRST": lambda vs: vs[0],
             "LAST": lambda vs: vs[-1]}

    def expected(function, records):
        """records: (row, from_xml) in the order the task reads them."""
        groups = {}
        for row, from_xml in records:
            groups.setdefault(row[0], []).append((row, from_xml))
        return b"".join(
            line(groups[k][0][0], groups[k][0][1],
                 folds[function]([r[1] for r, _ in groups[k]])) + b"\n"
            for k in sorted(groups, key=str.encode))

    def check(case, task_text, want, statuses=(0,)):
        status, err, got = run_to_output(work, task_text)
        if status not in statuses or got != want:
            fail(case, f"status {status}: {err[-2000:]}")

    # A table of small sources: keys in both, in one, values equal but for their padding.
    xml_rows = [("k1", "pear", 1), ("k2", "fig", 2), ("k1", "apple", 3), ("k3", "z", 4)]
    csv_rows = [("k1", "quince", 5), ("k2", "fig", 6), ("k4", "kiwi", 7), ("k1", "b", 8)]
    write_sources(xml_rows, csv_rows)
    for xml_first in (True, False):
        records = ([(r, True) for r in xml_rows] + [(r, False) for r in csv_rows] if xml_first
                   else [(r, False) for r in csv_rows] + [(r, True) for r in xml_rows])
        for function in folds:
            check(f"header beside XML: {function} city, XML first {xml_first}",
                  task(function + " city", xml_first), expected(function, records))
    # Generated sources through sortwork.
    xml_rows = [("k%d" % rng.randrange(300), city(), i) for i in range(3000)]
    csv_rows = [("k%d" % rng.randrange(400), city(), i) for i in range(3000)]
    write_sources(xml_rows, csv_rows)
    for xml_first in (True, False):
        records = ([(r, True) for r in xml_rows] + [(r, False) for r in csv_rows] if xml_first
                   else [(r, False) for r in csv_rows] + [(r, True) for r in xml_rows])
        for function in ("MAXIMUM", "LAST"):
            check(f"header beside XML through sortwork: {function} city, XML first {xml_first}",
                  task(function + " city", xml_first, "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"),
                  expected(function, records))
    # Without /STABLE a group's values are held beside its first record (the summary's hash
    # table): each key's largest and smallest city, whichever source's record holds them.
    groups = {}
    for k, c, _ in xml_rows + csv_rows:
        groups.setdefault(k, []).append(c)
    for function, fold in (("MAXIMUM", max), ("MINIMUM", min)):
        for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
            case = f"header beside XML, held beside the first record: {function} {memory!r}"
            status, err, written = run_to_output(
                work, task(function + " city", True, memory).replace("/STABLE\n", ""))
            got = [tuple(v.strip() for v in l.split(b",")) for l in written.splitlines()]
            want = [(k.encode(), fold(groups[k]).encode()) for k in sorted(groups, key=str.encode)]
            if status != 0 or got != want:
                fail(case, f"status {status}: {err[-1500:]}")
    # The header's value is longer than the XML record's place: the group closes there.
    long_city = "z" * (text_width + 4)
    write_sources([("k1", "a", 1)], [("k1", long_city, 2)])
    want = line(("k1",), True, "a") + b"\n" + line(("k1",), False, long_city) + b"\n"
    check("header beside XML: a value longer than the XML record's place",
          task("MAXIMUM city", True), want, statuses=(0, 1))
    # n is a number in the XML source and a text in the header's.
    if os.path.exists(os.path.join(work, "out.txt")):
        os.remove(os.path.join(work, "out.txt"))
    status, err = run(work, task("MAXIMUM n", True))
    if status != 2 or "(IQNAM)" not in err or os.path.exists(os.path.join(work, "out.txt")):
        fail("header beside XML: a name of two types", f"status {status}: {err}")


def header_texts_beside_nillable_xml_texts(work):
    """A delimited source whose header names "customer" and "city" beside an XML source whose
    layout makes city nillable: each record's value is null by its own source's indication (the
    XML record's indicator byte; the header's field is never null, an empty one is an empty
    text). MAXIMUM, MINIMUM, FIRST and LAST of city over generated sources with nil and empty
    cities, either source first, in memory and through sortwork, against python3 over the
    values that are not null: a group of nil values alone keeps its null (written empty, as a
    sort without a summary writes it), a present value taken into an XML record is written at
    its place padded with blanks; without /STABLE (values held beside each group's first
    record) each key's largest and smallest value."""
    text_width = 256
    rng = random.Random(5303)
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(HEADER_BESIDE_XML_XSD.replace('name="city" type="xs:string"',
                                              'name="city" type="xs:string" nillable="true"'))

    def city():
        return "".join(rng.choice("abcXYZ") for _ in range(rng.randrange(0, 6)))

    xml_rows = [("k%d" % rng.randrange(400), None if rng.randrange(3) == 0 else city())
                for _ in range(3000)]
    csv_rows = [("k%d" % rng.randrange(500), city()) for _ in range(2000)]
    with open(os.path.join(work, "o.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                'XMLSchema-instance" xsi:noNamespaceSchemaLocation="orders.xsd">\n')
        f.write("".join("<order><customer>%s</customer>%s<n>1</n></order>\n"
                        % (k, '<city xsi:nil="true"/>' if c is None else "<city>%s</city>" % c)
                        for k, c in xml_rows))
        f.write("</orders>\n")
    with open(os.path.join(work, "h.csv"), "w") as f:
        f.write("customer,city,n\n" + "".join("%s,%s,1\n" % r for r in csv_rows))
    folds = {"MAXIMUM": max, "MINIMUM": min, "FIRST": lambda vs: vs[0],
             "LAST": lambda vs: vs[-1]}

    def task(function, xml_first, memory, stable=True):
        xml = "/INFILE o.xml XML\n"
        csv = "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h LAYOUT hn\n"
        return ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" +
                (xml + csv if xml_first else csv + xml) + "/KEYS customer\n" +
                ("/STABLE\n" if stable else "") + f"/SUMMARIZE {function} city\n{memory}"
                "/OUTFILE out.txt OVERWRITE STREAM LF ','\n/REFORMAT customer, city\n")

    for xml_first in (True, False):
        records = ([(r, True) for r in xml_rows] + [(r, False) for r in csv_rows] if xml_first
                   else [(r, False) for r in csv_rows] + [(r, True) for r in xml_rows])
        groups = {}
        for (k, c), from_xml in records:
            groups.setdefault(k, []).append((c, from_xml))
        for function, fold in folds.items():
            want = b""
            for k in sorted(groups, key=str.encode):
                values = [c for c, _ in groups[k] if c is not None]
                value = fold(values) if values else None
                if groups[k][0][1]:
                    want += k.encode().ljust(text_width) + b"," + (
                        b"" if value is None else value.encode().ljust(text_width)) + b"\n"
                else:
                    want += k.encode() + b"," + value.encode() + b"\n"
            for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
                case = (f"header beside nillable XML texts: {function}, XML first {xml_first} "
                        f"{memory!r}")
                status, err, got = run_to_output(work, task(function, xml_first, memory))
                if status != 0 or got != want or (workspace_used(err) > 0) != bool(memory):
                    fail(case, f"status {status}: {err[-1500:]}")
            if function not in ("MAXIMUM", "MINIMUM"):
                continue
            case = f"header beside nillable XML texts, held beside the first record: {function}"
            status, err, written = run_to_output(work,
                                                 task(function, xml_first, "", stable=False))
            got = [tuple(v.strip() for v in l.split(b",")) for l in written.splitlines()]
            held = []
            for k in sorted(groups, key=str.encode):
                values = [c for c, _ in groups[k] if c is not None]
                held.append((k.encode(), fold(values).encode() if values else b""))
            if status != 0 or got != held:
                fail(case, f"status {status}: {err[-1500:]}")


def xml_texts_of_documents_in_different_encodings(work):
    """Two XML sources whose layouts place t apart (the second has an element more), their
    documents in UTF-8 and ISO-8859-1, texts with letters beyond ASCII: the texts read alike, so
    MAXIMUM, MINIMUM, FIRST and LAST compare each value as its bytes stand and write it so into
    the summary record of either source, as a copy writes them. Either document first, in memory
    and through sortwork, against python3 over the documents' bytes padded with blanks; without
    /STABLE (values held beside each group's first record) each key's largest and smallest."""
    text_width = 256
    rng = random.Random(5304)
    extra_element = '\n<xs:element name="x" type="xs:string" minOccurs="0"/>'
    for name, extra in (("u", ""), ("l", extra_element)):
        with open(os.path.join(work, name + ".xsd"), "w") as f:
            f.write(xml_layout('<xs:element name="t" type="xs:string"/>', extra))

    def text():
        return "".join(rng.choice("abz\u00e9\u00fc\u00df\u00c4")
                       for _ in range(rng.randrange(1, 7)))

    rows = {"u": [("k%d" % rng.randrange(300), text()) for _ in range(3000)],
            "l": [("k%d" % rng.randrange(300), text()) for _ in range(3000)]}
    codec = {"u": "utf-8", "l": "iso-8859-1"}
    for name in rows:
        with open(os.path.join(work, name + ".xml"), "wb") as f:
            f.write(xml_orders(name + ".xsd", [(k, "<t>%s</t>" % t) for k, t in rows[name]])
                    .replace('<?xml version="1.0"?>',
                             '<?xml version="1.0" encoding="%s"?>' % codec[name].upper())
                    .encode(codec[name]))
    folds = {"MAXIMUM": max, "MINIMUM": min, "FIRST": lambda vs: vs[0],
             "LAST": lambda vs: vs[-1]}
    for first, second in (("u", "l"), ("l", "u")):
        groups = {}
        for name in (first, second):
            for k, t in rows[name]:
                groups.setdefault(k, []).append(t.encode(codec[name]).ljust(text_width))
        for function, fold in folds.items():
            want = b"".join(k.encode().ljust(text_width) + b"," + fold(groups[k]) + b"\n"
                            for k in sorted(groups, key=str.encode))
            for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
                for stable in ("/STABLE\n", ""):
                    if not stable and function not in ("MAXIMUM", "MINIMUM"):
                        continue
                    expect_xml_summary(
                        work, f"XML texts of documents in different encodings: {function}, "
                        f"{first} first {memory!r} {stable!r}", (first + ".xml", second + ".xml"),
                        f"{function} t", "t", memory, want, stable)


def write_wide_orders(work, codec, bom, xml_rows, csv_rows):
    """Writes o.xml (a UTF-16 document of the byte order bom gives, over HEADER_BESIDE_XML_XSD)
    and h.csv (the same names in a header), both in codec, of (customer, city) rows, n 1."""
    with open(os.path.join(work, "o.xml"), "wb") as f:
        f.write(bom + ('<?xml version="1.0" encoding="UTF-16"?>\n<orders xmlns:xsi='
                       '"http://www.w3.org/2001/XMLSchema-instance" '
                       'xsi:noNamespaceSchemaLocation="orders.xsd">\n' +
                       "".join("<order><customer>%s</customer><city>%s</city><n>1</n>"
                               "</order>\n" % r for r in xml_rows) +
                       "</orders>\n").encode(codec))
    with open(os.path.join(work, "h.csv"), "wb") as f:
        f.write(("customer,city,n\n" + "".join("%s,%s,1\n" % r for r in csv_rows)).encode(codec))


def header_texts_beside_xml_texts_of_wide_characters(work):
    """A delimited source whose header names "customer", "city" and "n" beside an XML source of
    the same names, both in UTF-16LE or both in UTF-16BE: city is delimited in the one's records
    and a text of 128 characters at a fixed place in the other's, padded with the blanks of the
    byte order. MAXIMUM, MINIMUM, FIRST and LAST of it compare the texts padded with those blanks
    (their bytes, as the fold compares texts) and write the group's value as its summary record
    holds the field: into a delimited field as it stands, into the XML record's place padded with
    the encoding's blanks. The key customer compares equal across the sources, the header's value
    as it stands and the XML record's padded with the encoding's blanks (a group's summary record
    holds its first record's). Either source first, in memory and through
    sortwork, against python3 over the texts in the encoding; without /STABLE (values held beside
    each group's first record) each key's largest and smallest city."""
    chars = 128
    rng = random.Random(5305)
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(HEADER_BESIDE_XML_XSD)

    def city():
        return "".join(rng.choice("abcXYZ\u00e9\u0101") for _ in range(rng.randrange(1, 9)))

    xml_rows = [("k%d" % rng.randrange(300), city()) for _ in range(2000)]
    csv_rows = [("k%d" % rng.randrange(400), city()) for _ in range(2000)]
    folds = {"MAXIMUM": max, "MINIMUM": min, "FIRST": lambda vs: vs[0],
             "LAST": lambda vs: vs[-1]}
    for encoding, codec, bom in (("UTF-16LE", "utf-16-le", b"\xff\xfe"),
                                 ("UTF-16BE", "utf-16-be", b"\xfe\xff")):
        write_wide_orders(work, codec, bom, xml_rows, csv_rows)

        def task(function, xml_first, memory, stable=True):
            xml = "/INFILE o.xml XML\n"
            csv = (f"/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h ENCODING {encoding} "
                   "LAYOUT hn\n")
            return ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" +
                    (xml + csv if xml_first else csv + xml) + "/KEYS customer\n" +
                    ("/STABLE\n" if stable else "") + f"/SUMMARIZE {function} city\n{memory}"
                    f"/OUTFILE out.txt OVERWRITE STREAM LF ',' ENCODING {encoding}\n"
                    "/REFORMAT customer, city\n")

        def padded(text):
            return text.ljust(chars).encode(codec)

        for xml_first in (True, False):
            records = ([(r, True) for r in xml_rows] + [(r, False) for r in csv_rows]
                       if xml_first else
                       [(r, False) for r in csv_rows] + [(r, True) for r in xml_rows])
            groups = {}
            for (k, c), from_xml in records:
                groups.setdefault(k, []).append((c, from_xml))
            keys = sorted(groups, key=lambda k: padded(k))
            for function, fold in folds.items():
                want = b""
                for k in keys:
                    value = fold([padded(c) for c, _ in groups[k]])
                    if not groups[k][0][1]:
                        value = value.decode(codec).rstrip(" ").encode(codec)
                    customer = padded(k) if groups[k][0][1] else k.encode(codec)
                    want += customer + ",".encode(codec) + value + "\n".encode(codec)
                for memory in ("", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"):
                    case = (f"header beside XML texts in {encoding}: {function}, XML first "
                            f"{xml_first} {memory!r}")
                    status, err, got = run_to_output(work, task(function, xml_first, memory))
                    if status != 0 or got != want or (memory and workspace_used(err) <= 0):
                        fail(case, f"status {status}: {err[-1500:]}")
                if function not in ("MAXIMUM", "MINIMUM"):
                    continue
                case = f"header beside XML texts in {encoding}, held: {function} {xml_first}"
                status, err, written = run_to_output(work,
                                                 task(function, xml_first, "", stable=False))
                got = [tuple(v.strip(" ") for v in l.split(","))
                       for l in written.decode(codec).split("\n")[:-1]]
                held = [(k, fold([padded(c) for c, _ in groups[k]]).decode(codec).rstrip(" "))
                        for k in keys]
                if status != 0 or got != held:
                    fail(case, f"status {status}: {err[-1500:]}")

def keys_of_header_texts_beside_xml_texts_of_wide_characters(work):
    """A plain sort and a merge by customer, a delimited field in the header's records and a text of 128
    characters at a fixed place in the XML records, in UTF-16LE and UTF-16BE (XML documents in
    UTF-32 are not read): equal values of the two sources compare equal, the header's as it
    stands and the XML record's padded with the encoding's blanks, so that /STABLE keeps them in
    input order, and a value followed by blanks is the value. A table of cases (values of
    different lengths, values equal but for trailing blanks, a value beside its longer forms,
    characters below and above the blank, generated values), either source first, in memory and
    through sortwork (the generated values spill), and a merge of the sources each in key order
    (equal keys in the order of the sources), against python3's stable sort over the values
    padded with blanks."""
    chars = 128
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(HEADER_BESIDE_XML_XSD)
    cases = [
        ("equal values", ["k1", "k2", "k1"], ["k1", "k3", "k2"]),
        ("different lengths", ["abc", "a", "ab", "abcdefghij"], ["ab", "abcdefghij", "a", "abc"]),
        ("trailing blanks", ["k", "k1"], ["k  ", "k1 ", "k1" + " " * 10, "k"]),
        ("longer forms", ["k!", "k", "k-x"], ["k-", "k", "k!!", "k~"]),
        ("characters of two bytes", ["\u00e9", "e\u0101", "e"], ["e\u0101 ", "e", "\u00e9"]),
    ]
    rng = random.Random(5307)
    letters = "ab \u00e9"
    generated = (["".join(rng.choice(letters) for _ in range(rng.randrange(1, 6))).strip() or "a"
                  for _ in range(2000)],
                 ["".join(rng.choice(letters) for _ in range(rng.randrange(1, 6))).lstrip() or "a"
                  for _ in range(2000)])
    cases.append(("generated", *generated))
    for encoding, codec, bom in (("UTF-16LE", "utf-16-le", b"\xff\xfe"),
                                 ("UTF-16BE", "utf-16-be", b"\xfe\xff")):
        for (name, xml_keys, csv_keys), merge in itertools.product(cases, (False, True)):
            # Each record's city names it, so that the order of equal keys shows; a merge reads
            # each source in key order.
            xml_rows = [(k, "x%d" % i) for i, k in enumerate(xml_keys)]
            csv_rows = [(k, "h%d" % i) for i, k in enumerate(csv_keys)]
            if merge:
                xml_rows.sort(key=lambda r: r[0].ljust(chars))
                csv_rows.sort(key=lambda r: r[0].ljust(chars))
            write_wide_orders(work, codec, bom, xml_rows, csv_rows)
            for xml_first in (True, False):
                records = xml_rows + csv_rows if xml_first else csv_rows + xml_rows
                # Code points in the basic plane order as UTF-16's code units do.
                want = [c for _, c in sorted(records, key=lambda r: r[0].ljust(chars))]
                xml = "/INFILE o.xml XML\n"
                csv = (f"/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h ENCODING {encoding} "
                       "LAYOUT hn\n")
                for how in (("/MERGE\n",) if merge else
                            ("/STABLE\n", "/STABLE\n/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")):
                    case = f"keys beside XML texts in {encoding}: {name}, XML first {xml_first} {how!r}"
                    out = os.path.join(work, "out.txt")
                    if os.path.exists(out):
                        os.remove(out)
                    status, err = run(work, "/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" +
                                      (xml + csv if xml_first else csv + xml) +
                                      f"/KEYS customer\n{how}"
                                      f"/OUTFILE out.txt OVERWRITE STREAM LF ',' ENCODING {encoding}\n"
                                      "/REFORMAT city\n")
                    # The XML record's city is written as its place holds it.
                    got = ([line.rstrip(" ") for line in
                            open(out, "rb").read().decode(codec).split("\n")[:-1]]
                           if os.path.exists(out) else [])
                    spilled = "MEMORY" not in how or name != "generated" or workspace_used(err) > 0
                    if status != 0 or got != want or not spilled:
                        fail(case, f"status {status}: {got} != {want}: {err[-1500:]}")


for case in (functions_by_keyword, every_numeric_type_and_length, overflow_at_the_merge, average_over_sortwork,
             summaries_of_large_inputs_in_their_own_memory, summaries_whose_keys_hardly_repeat,
             averages_beside_other_functions, averages_folded_in_phase_one,
             delimited_amounts, delimited_fields_named_out_of_order,
             delimited_lines_against_awk, delimited_totals_widening_by_load,
             delimited_totals_widening_many_times, grown_past_the_longest_record,
             datetimes_by_date_and_time, fields_a_summary_cannot_read,
             scientific_numbers_by_value, edited_totals_by_hash_and_by_sort,
             averages_wider_than_their_fields, scientific_totals_and_averages,
             null_indicated_bit_fields, delimited_scientific_numbers, wide_delimited_fields,
             wide_sources_whose_delimiters_differ, wide_fixed_edited_numerics,
             foreign_fixed_numbers_and_dates, ebcdic_delimited_fields,
             foreign_null_character_fields, fields_nullable_by_the_task,
             repeated_fields_per_occurrence, repeated_fields_of_reshaped_records, value_fields,
             fields_running_to_the_record_end, keys_inside_the_total,
             keys_that_are_the_summed_field,
             keys_to_the_record_end_holding_the_total,
             null_byte_prefix_members_of_groups,
             groups_occurring_as_a_count_says, groups_occurring_by_several_counts,
             counts_in_each_occurrence, fields_of_two_records_by_their_counts,
             header_fields_beside_xml_sources,
             xml_numbers_a_layout_makes_nillable, header_texts_beside_nillable_xml_texts,
             xml_texts_of_documents_in_different_encodings,
             header_texts_beside_xml_texts_of_wide_characters,
             keys_of_header_texts_beside_xml_texts_of_wide_characters):
    # Cases named after the program run alone.
    if sys.argv[2:] and case.__name__ not in sys.argv[2:]:
        continue
    with tempfile.TemporaryDirectory() as work:
        case(work)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("summary tasks: all cases passed")
