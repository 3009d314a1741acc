#!/usr/bin/env python3
"""Runs tasks through the command program on generated data and checks what they write against
what awk, iconv and python3 make of the same data: computed edited numbers, numbers shown
through edit masks, text constants
compared with fields of EBCDIC files, the statistics of a run that selects its records, the
records that follow a task on standard input, the separators of delimited targets, the
records a merge selects, the values a regular expression extracts and which copies the kernel
makes, texts of fields in other encodings joined by +, and the floating-point fields of records
against python3's struct.
Usage: task_results_test.py <talvane program>
"""
import csv
import datetime
import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, arguments, stdin=subprocess.DEVNULL, environment=None):
    """The program with the task in its arguments; its exit status and standard error."""
    env = dict(os.environ, **(environment or {}))
    done = subprocess.run([TALVANE, "/NOPRODUCTID", *arguments], cwd=work, stdin=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stdout, done.stderr.decode("latin-1")


def tool(command, data=None):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True).stdout


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def derived_edited_numbers(work):
    """A value computed per record written as an edited number with a count of integer and
    fraction digits: awk's printf of the same sum is the oracle."""
    rng = random.Random(44)
    numbers = ["37", "00", "99", "05"] + ["%02d" % rng.randrange(100) for _ in range(60)]
    with open(os.path.join(work, "numbers.txt"), "w") as f:
        f.write("".join(n + "\n" for n in numbers))
    cases = [
        # (derived value and its format, awk expression of the same line)
        ("q + 1 EN 10 6/2", 'printf "%10.2f\\n", $1 + 1'),
        ("q + 1 EN 10 6/1", 'printf "%10.1f\\n", $1 + 1'),
        ("q + 1 EN 10 6/0", 'printf "%10d\\n", $1 + 1'),
        ("q - 100 EN 10 6/2", 'printf "%10.2f\\n", $1 - 100'),
        ("q EN 8 4/3", 'printf "%8.3f\\n", $1'),
        ("q + 1 EN 10", 'printf "%10d\\n", $1 + 1'),
        # The fraction a constant or a division brings is kept: the scale of a sum is the
        # larger of both, of a product their sum, of a quotient none.
        ("q + 1.5 EN 10 6/2", 'printf "%10.2f\\n", $1 + 1.5'),
        ("q + 0.001 EN 10 6/3", 'printf "%10.3f\\n", $1 + 0.001'),
        ("q * 1.25 EN 10 6/2", 'printf "%10.2f\\n", $1 * 1.25'),
        ("q / 8 EN 10 6/3", 'printf "%10.3f\\n", $1 / 8'),
    ]
    for derivation, program in cases:
        case = f"derived field {derivation}"
        out = os.path.join(work, "derived.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, ["/COPY", "/INFILE", "numbers.txt", "STREAM", "LF",
                                    "/FIELDS", "q", "1", "AN", "2",
                                    "/DERIVEDFIELD", "v", *derivation.split(),
                                    "/OUTFILE", "derived.out", "STREAM", "LF", "/REFORMAT", "v"])
        expected = tool(["awk", "{ " + program + " }", os.path.join(work, "numbers.txt")])
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, f"wrote {read(out)[:60]!r}, awk wrote {expected[:60]!r}")


def ebcdic_constants(work):
    """Fixed records of an EBCDIC file (code page 037, made by iconv) selected by a condition
    on a field against a text constant: the constant is taken in the file's code page, so the
    records kept are those the same test keeps of the ASCII text, translated back by iconv."""
    words = ["ABC  ", "XYZ  ", "ABCDE", "AB   ", "ABD  ", "abc  ", "BC   ", "ZABC "]
    ascii_records = "".join(words)
    with open(os.path.join(work, "e.dat"), "wb") as f:
        f.write(tool(["iconv", "-f", "ASCII", "-t", "CP037"], ascii_records.encode()))
    cases = [
        # (condition, the records of the ASCII text that it keeps)
        ('k EQ "ABC"', lambda w: w == "ABC  "),
        ('k NE "ABC"', lambda w: w != "ABC  "),
        ('k EQ "ABCDE"', lambda w: w == "ABCDE"),
        ('k CT "BC"', lambda w: "BC" in w),
        # Ordered by the file's bytes: in code page 037 the blank (0x40) sorts below the
        # letters and the small letters below the capitals.
        ('k LT "ABC"', None),
    ]
    for condition, keeps in cases:
        case = f"EBCDIC field: {condition}"
        out = os.path.join(work, "e.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, ["/COPY", "/INFILE", "e.dat", "5", "FIXED", "ENCODING",
                                    "EBCDIC", "/FIELDS", "k", "1", "CHARACTER", "5",
                                    "/CONDITION", "c", *condition.split(" ", 2), "/INCLUDE", "c",
                                    "/OUTFILE", "e.out", "5", "FIXED"],
                              environment={"TLV_EBCDIC_CODEPAGE": "CP37USA"})
        if keeps is None:
            key = tool(["iconv", "-f", "ASCII", "-t", "CP037"], b"ABC  ")
            with open(os.path.join(work, "e.dat"), "rb") as f:
                data = f.read()
            expected = b"".join(data[i:i + 5] for i in range(0, len(data), 5)
                                if data[i:i + 5] < key)
        else:
            expected = tool(["iconv", "-f", "ASCII", "-t", "CP037"],
                            "".join(w for w in words if keeps(w)).encode())
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, f"kept {read(out)!r}, expected {expected!r}")


def statistic(err, label):
    """The number a statistics line shows after its label, without grouping, or None."""
    found = re.search(re.escape(label) + r" +([0-9,.' ]*[0-9])(?: |$)", err, re.M)
    return int(re.sub(r"[^0-9]", "", found.group(1))) if found else None


def selection_statistics(work):
    """Records a selection drops were read: records read and data read count every record of
    the input, the records sorted or copied and their bytes count those kept (as awk keeps
    them), and the dropped ones are the input records deleted; serial and parallel phase 1."""
    rng = random.Random(45)
    lines = ["%s%05d%s" % (rng.choice("abc"), n, "x" * rng.randrange(20)) for n in range(5000)]
    with open(os.path.join(work, "select.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    cases = [
        # (selection statements, what awk keeps)
        (["/INCLUDE", "c"], '$0 ~ /^b/'),
        (["/OMIT", "c"], '$0 !~ /^b/'),
        (["/SKIPRECORD", "100", "/INCLUDE", "c"], 'NR > 100 && $0 ~ /^b/'),
        ([], '1'),
    ]
    for statements, program in cases:
        kept = tool(["awk", program, os.path.join(work, "select.txt")]).decode().splitlines()
        for application, label in (([], "Records sorted:"), (["/COPY"], "Records copied:")):
            for ultra in ("0", "1234"):
                case = f"statistics of {' '.join(application + statements) or 'all records'}" \
                       f" (VARNHOLT_ULTRA={ultra})"
                out = os.path.join(work, "select.out")
                if os.path.exists(out):
                    os.unlink(out)
                status, _, err = run(work, [*application, "/INFILE", "select.txt", "STREAM", "LF",
                                            "/FIELDS", "k", "1", "CHARACTER", "1",
                                            "/CONDITION", "c", "k", "EQ", '"b"',
                                            "/KEYS", "1", "CHARACTER", "6", *statements,
                                            "/OUTFILE", "select.out", "STREAM", "LF",
                                            "/STATISTICS"],
                                      environment={"VARNHOLT_ULTRA": ultra})
                read_bytes = sum(map(len, lines))
                kept_bytes = sum(map(len, kept))
                expected = {
                    "Records read:": len(lines),
                    "Data read (bytes):": read_bytes,
                    label: len(kept),
                    label.replace("Records", "Data").replace(":", " (bytes):"): kept_bytes,
                    # Shown only when a record was deleted.
                    "Input records deleted:": len(lines) - len(kept) or None,
                    "Input data deleted (bytes):": read_bytes - kept_bytes or None,
                }
                if status != 0:
                    fail(case, f"exit status {status}\n{err}")
                    continue
                shown = {name: statistic(err, name) for name in expected}
                if shown != expected:
                    fail(case, f"statistics {shown}, expected {expected}")
                if sorted(read(out).decode().splitlines()) != sorted(kept):
                    fail(case, "the records written are not those awk keeps")


def data_after_the_task(work):
    """A task read from standard input ends with /END; what follows it is the input of a task
    that names none, whether standard input is a pipe or a file: the records sorted are GNU
    sort's, the records copied are the lines as they came, none lost and no task line among
    them (the input is larger than any buffer the task's lines could be read into)."""
    lines = "".join("%06d\n" % ((n * 7919) % 200000) for n in range(30000)).encode()
    expected_sort = subprocess.run(["sort", "-s", "-k1.1,1.6"], input=lines, check=True,
                                   stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C")).stdout
    for task, expected in (("/KEYS 1 CHARACTER 6\n/END\n", expected_sort),
                           ("/COPY\n/END\n", lines),
                           ("/KEYS 1 CHARACTER 6 /END\n", expected_sort)):
        with open(os.path.join(work, "task_and_data"), "wb") as f:
            f.write(task.encode() + lines)
        for how in ("file", "pipe"):
            case = f"data after {task.strip()!r} from a {how}"
            with open(os.path.join(work, "task_and_data"), "rb") as f:
                if how == "file":
                    status, out, err = run(work, [], stdin=f)
                else:
                    feeder = subprocess.Popen(["cat"], stdin=f, stdout=subprocess.PIPE)
                    status, out, err = run(work, [], stdin=feeder.stdout)
                    feeder.stdout.close()
                    feeder.wait()
            if status != 0:
                fail(case, f"exit status {status}\n{err}")
            elif out != expected:
                got, want = len(out.splitlines()), len(expected.splitlines())
                fail(case, f"{got} records, the first {out[:30]!r}; expected {want}, the first "
                           f"{expected[:30]!r}")
    # A file holding the task alone: the input is empty, however long the task text is (it is
    # read past, not taken as data).
    for task in ("/KEYS 1 CHARACTER 6\n/END\n", "/COPY\n/END\n", "\n/KEYS 1 CHARACTER 6\n",
                 "\n" * 300 + "/KEYS 1 CHARACTER 6\n/END\n"):
        case = f"nothing after {task.strip()!r} in a file"
        with open(os.path.join(work, "task_alone"), "wb") as f:
            f.write(task.encode())
        with open(os.path.join(work, "task_alone"), "rb") as f:
            status, out, err = run(work, [], stdin=f)
        if status != 0 or out != b"":
            fail(case, f"exit status {status}, {len(out)} bytes written\n{err}")


def delimited_targets(work):
    """A target's field separator: comma-separated records written to a target with another
    separator take it in place of each comma (sorted, through sortwork, copied), as sed and GNU
    sort make them, and in place of each comma between enclosed fields, as python3's csv writer
    makes them; the items of a reformat into a delimited target are written with the separator
    between them, as awk joins them."""
    rng = random.Random(46)
    rows = ["%05d,%d,%s" % (rng.randrange(100000), rng.randrange(1000),
                            "".join(rng.choice("xyz ") for _ in range(rng.randrange(12))))
            for _ in range(20000)]
    with open(os.path.join(work, "rows.csv"), "w") as f:
        f.write("".join(row + "\n" for row in rows))
    sorted_rows = subprocess.run(["sort", "-s", "-k1.1,1.5"], input="".join(
        row + "\n" for row in rows).encode(), stdout=subprocess.PIPE, check=True,
        env=dict(os.environ, LC_ALL="C")).stdout.decode()
    copied = "".join(row + "\n" for row in rows)
    # Enclosed fields that hold the separators and doubled quotes: python3's csv writer makes the
    # records with either separator, quoting the same fields whichever it is.
    values = [[rng.randrange(100000), "".join(rng.choice('ab ,;"') for _ in range(rng.randrange(8))),
               rng.randrange(1000)] for _ in range(5000)]

    def csv_text(delimiter):
        text = io.StringIO()
        writer = csv.writer(text, delimiter=delimiter, quoting=csv.QUOTE_NONNUMERIC,
                            lineterminator="\n")
        writer.writerows([["%05d" % v[0], v[1], v[2]] for v in values])
        return text.getvalue()

    with open(os.path.join(work, "enclosed.csv"), "w") as f:
        f.write(csv_text(","))
    enclosed_sorted = subprocess.run(["sort", "-s", "-k1.1,1.7"], input=csv_text(";").encode(),
                                     stdout=subprocess.PIPE, check=True,
                                     env=dict(os.environ, LC_ALL="C")).stdout.decode()
    enclosed = ["/INFILE", "enclosed.csv", "STREAM", "LF", "','", "ENCLOSEDBY", "'\"'"]
    cases = [
        # (what, task, environment, expected output)
        ("sort of enclosed fields into ';'",
         enclosed + ["/KEYS", "1", "CHARACTER", "7", "/OUTFILE", "out.csv", "STREAM", "LF", "';'"],
         {}, enclosed_sorted),
        ("copy of enclosed fields into ';'",
         ["/COPY"] + enclosed + ["/OUTFILE", "out.csv", "STREAM", "LF", "';'"], {},
         csv_text(";")),
        ("serial copy of enclosed fields into ';'",
         ["/COPY"] + enclosed + ["/OUTFILE", "out.csv", "STREAM", "LF", "';'"],
         {"VARNHOLT_HIGH_SPEED_FILTER": "0"}, csv_text(";")),
        ("sort into ';'", ["/INFILE", "rows.csv", "STREAM", "LF", "','",
                           "/KEYS", "1", "CHARACTER", "5",
                           "/OUTFILE", "out.csv", "STREAM", "LF", "';'"], {},
         sorted_rows.replace(",", ";")),
        ("sort through sortwork into ';'",
         ["/MEMORY", "1", "MEGABYTES", "/WORKSPACE", work,
          "/INFILE", "rows.csv", "STREAM", "LF", "','", "/KEYS", "1", "CHARACTER", "5",
          "/OUTFILE", "out.csv", "STREAM", "LF", "';'"], {"VARNHOLT_ULTRA": "0"},
         sorted_rows.replace(",", ";")),
        ("copy into '::'", ["/COPY", "/INFILE", "rows.csv", "STREAM", "LF", "','",
                            "/OUTFILE", "out.csv", "STREAM", "LF", "'::'"], {},
         copied.replace(",", "::")),
        ("serial copy into '::'", ["/COPY", "/INFILE", "rows.csv", "STREAM", "LF", "','",
                                   "/OUTFILE", "out.csv", "STREAM", "LF", "'::'"],
         {"VARNHOLT_HIGH_SPEED_FILTER": "0"}, copied.replace(",", "::")),
        ("same separator", ["/COPY", "/INFILE", "rows.csv", "STREAM", "LF", "','",
                            "/OUTFILE", "out.csv", "STREAM", "LF", "','"], {}, copied),
        ("reformat into ','", ["/COPY", "/INFILE", "rows.csv", "STREAM", "LF",
                               "/FIELDS", "key", "1", "CHARACTER", "5,",
                               "rest", "7", "CHARACTER", "3",
                               "/OUTFILE", "out.csv", "STREAM", "LF", "','",
                               "/REFORMAT", "rest,", "key,", "rest"], {},
         tool(["awk", '{ r = substr($0, 7, 3); while (length(r) < 3) r = r " "; '
                      'print r "," substr($0, 1, 5) "," r }',
               os.path.join(work, "rows.csv")]).decode()),
    ]
    for what, task, environment, expected in cases:
        case = f"delimited target: {what}"
        out = os.path.join(work, "out.csv")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, task, environment=environment)
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
            continue
        got = (read(out) or b"").decode()
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got.splitlines(),
                                                           expected.splitlines())) if a != b), None)
            fail(case, f"{len(got.splitlines())} lines, expected {len(expected.splitlines())}; "
                       f"first difference at line {first}: "
                       f"{got.splitlines()[first] if first is not None else ''!r} vs "
                       f"{expected.splitlines()[first] if first is not None else ''!r}")


def merge_selection(work):
    """A merge with /INCLUDE or /OMIT writes only the records the group keeps: GNU sort's merge
    of the same files filtered by awk."""
    rng = random.Random(47)
    for name in ("m1.txt", "m2.txt"):
        rows = sorted("%05d%s" % (rng.randrange(100000), rng.choice("abc")) for _ in range(3000))
        with open(os.path.join(work, name), "w") as f:
            f.write("".join(row + "\n" for row in rows))
    merged = subprocess.run(["sort", "-m", "-s", "-k1.1,1.5", os.path.join(work, "m1.txt"),
                             os.path.join(work, "m2.txt")], stdout=subprocess.PIPE, check=True,
                            env=dict(os.environ, LC_ALL="C")).stdout
    for group, program in (("/INCLUDE", '$0 ~ /b$/'), ("/OMIT", '$0 !~ /b$/')):
        case = f"merge with {group}"
        out = os.path.join(work, "merged.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, ["/MERGE", "/INFILE", "m1.txt", "STREAM", "LF",
                                    "/INFILE", "m2.txt", "STREAM", "LF",
                                    "/FIELDS", "mark", "6", "CHARACTER", "1",
                                    "/CONDITION", "c", "mark", "EQ", '"b"',
                                    "/KEYS", "1", "CHARACTER", "5", group, "c",
                                    "/OUTFILE", "merged.out", "STREAM", "LF"])
        expected = tool(["awk", program], merged)
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, f"{len((read(out) or b'').splitlines())} records, awk keeps "
                       f"{len(expected.splitlines())}")


def derived_edit_masks(work):
    """A value field shown through a numeric edit mask in parentheses (C locale: "." is the
    decimal point): a table of masks and values with the text each must give; a value with more
    integer digits than the mask has places ends the run with the edited overflow, never a cut
    number."""
    cases = [
        # (mask, value, text)
        ("ZZ9V99", "0", "  0.00"),
        ("ZZ9V99", "-12.50", " 12.50"),
        ("ZZ9V99", "987.65", "987.65"),
        ("ZZ9C", "-5", "  5CR"),
        ("ZZ9C", "5", "  5  "),
        ("**9V99", "1.23", "**1.23"),
        ("ZZVZZ", "0", "     "),
        ("ZZVZZ", "0.05", "  .05"),
        ("PZZ9", "-7", "(  7)"),
        ("PZZ9", "7", "   7 "),
        ("999-", "-42", "042-"),
        ("+++9", "-12", " -12"),
    ]
    for mask, value, text in cases:
        case = f"edit mask {mask} of {value}"
        with open(os.path.join(work, "value.txt"), "w") as f:
            f.write("%8s\n" % value)
        out = os.path.join(work, "masked.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, ["/COPY", "/INFILE", "value.txt", "STREAM", "LF",
                                    "/FIELDS", "a", "1", "EN", "8",
                                    "/DERIVEDFIELD", "d", "a", f"({mask})",
                                    "/OUTFILE", "masked.out", "STREAM", "LF", "/REFORMAT", "d"],
                             environment={"LC_ALL": "C"})
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != (text + "\n").encode():
            fail(case, f"wrote {read(out)!r}, expected {text!r}")
    with open(os.path.join(work, "value.txt"), "w") as f:
        f.write("%8s\n" % "1234.5")
    case = "edit mask without places for every digit"
    if os.path.exists(out):
        os.unlink(out)
    status, _, err = run(work, ["/COPY", "/INFILE", "value.txt", "STREAM", "LF",
                                "/FIELDS", "a", "1", "EN", "8",
                                "/DERIVEDFIELD", "d", "a", "(ZZ9V99)",
                                "/OUTFILE", "masked.out", "STREAM", "LF", "/REFORMAT", "d"])
    if status != 2 or "CVEOF" not in err or os.path.exists(out):
        fail(case, f"exit status {status}\n{err}")
    # A mask the mask language refuses ends the run with its message, once.
    for mask, mnemonic in (("()", "(BADNUMEDIT)"), ("(ZZ[0])", "(SUBSCRIPTIV)")):
        case = f"invalid edit mask {mask}"
        status, _, err = run(work, ["/COPY", "/INFILE", "value.txt", "STREAM", "LF",
                                    "/FIELDS", "a", "1", "EN", "8",
                                    "/DERIVEDFIELD", "d", "a", mask,
                                    "/OUTFILE", "masked.out", "STREAM", "LF", "/REFORMAT", "d"])
        if status != 2 or err.count(mnemonic) != 1 or os.path.exists(out):
            fail(case, f"exit status {status}\n{err}")


def regex_extractions(work):
    """A value field extracted from a field by a regular expression (EXTRACT): the groups laid
    out by the format string, or the whole match without one; python3's re makes the same
    values of the same lines."""
    rng = random.Random(46)
    lines = ["%s-%d-%s" % ("".join(rng.choice("abcxyz") for _ in range(rng.randrange(1, 4))),
                           rng.randrange(1000), rng.choice(["cd", "zz", "q"]))
             for _ in range(200)]
    lines = [line[:10].ljust(10) for line in lines]
    with open(os.path.join(work, "extract.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    cases = [
        # (pattern, format string or None, python3's value of the match)
        ("([a-z]+)-([0-9]+)", r"'\2:\1'", lambda m: m.group(2) + ":" + m.group(1)),
        ("([a-z]+)-([0-9]+)", r"'<\1>'", lambda m: "<" + m.group(1) + ">"),
        ("[0-9]+", None, lambda m: m.group(0)),
    ]
    out = os.path.join(work, "extract.out")
    for pattern, format_string, value in cases:
        case = f"EXTRACT /{pattern}/ {format_string or ''}"
        if os.path.exists(out):
            os.unlink(out)
        extraction = ["EXTRACT", "/" + pattern + "/"] + ([format_string] if format_string else [])
        status, _, err = run(work, ["/COPY", "/INFILE", "extract.txt", "STREAM", "LF",
                                    "/FIELDS", "f", "1", "CHARACTER", "10",
                                    "/DERIVEDFIELD", "v", "f", *extraction,
                                    "/OUTFILE", "extract.out", "STREAM", "LF",
                                    "/REFORMAT", "v", ",", "f"])
        expected = "".join(value(re.search(pattern, line)) + line + "\n" for line in lines)
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected.encode():
            fail(case, f"wrote {read(out)[:60]!r}, expected {expected[:60]!r}")


def merge_keys(work):
    """The merge of sorted fixed records (no selection: each input's blocks are merged where they
    were read) under keys of plain bytes, ascending, descending, over two parts and longer than 8
    bytes, against GNU sort -m; keys repeat so that equal keys come out in input order."""
    rng = random.Random(46)
    records = [bytes(rng.choice(b"abc") for _ in range(3)) + b" " +
               bytes(rng.choice(b"xyz") for _ in range(2)) + b" " + b"%08d" % i + b"\n"
               for i in range(6000)]
    cases = [
        # (keys, GNU sort's keys)
        (["/KEYS", "1", "CHARACTER", "3"], ["-k1.1,1.3"]),
        (["/KEYS", "1", "CHARACTER", "3", "DESCENDING"], ["-k1.1,1.3r"]),
        (["/KEYS", "1", "CHARACTER", "3", "DESCENDING,", "5", "CHARACTER", "2"],
         ["-k1.1,1.3r", "-k1.5,1.6"]),
        # Keys longer than 8 bytes whose first 8 bytes are mostly equal.
        (["/KEYS", "5", "CHARACTER", "11"], ["-k1.5,1.15"]),
        (["/KEYS", "5", "CHARACTER", "11", "DESCENDING"], ["-k1.5,1.15r"]),
    ]
    for keys, gnu in cases:
        case = "merge by " + " ".join(keys[1:])
        gnu_sort = ["env", "LC_ALL=C", "sort", "-s", "-t", "\t", *gnu]
        names = []
        for i in range(4):
            name = f"merge{i}.dat"
            with open(os.path.join(work, name), "wb") as f:
                f.write(tool(gnu_sort, b"".join(records[i::4])))
            names.append(name)
        expected = subprocess.run([*gnu_sort, "-m", *names], cwd=work, stdout=subprocess.PIPE,
                                  check=True).stdout
        out = os.path.join(work, "merged.dat")
        if os.path.exists(out):
            os.unlink(out)
        task = ["/MERGE"]
        for name in names:
            task += ["/INFILE", name, "16", "FIXED"]
        status, _, err = run(work, [*task, *keys, "/OUTFILE", "merged.dat", "16", "FIXED"])
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, "the merged records differ from GNU sort -m's")


def merge_line_keys(work):
    """The merge of sorted lines of 0 to 14 bytes on keys up to each line's end, against GNU sort
    -m: a line that ends inside the key compares as if blanks followed it, which orders as GNU
    sort's shorter key first since every byte is above the blank. The first 8 key bytes mostly
    tie, many lines end inside them, keys repeat (equal keys in input order)."""
    rng = random.Random(146)
    lines = [bytes(rng.choice(b"ab") for _ in range(rng.randrange(15))) + b"\n"
             for _ in range(8000)]
    cases = [
        # (keys, GNU sort's keys)
        (["/KEYS", "1", "CHARACTER", "10"], ["-k1.1,1.10"]),
        (["/KEYS", "1", "CHARACTER", "10", "DESCENDING"], ["-k1.1,1.10r"]),
        (["/KEYS", "3", "CHARACTER", "4"], ["-k1.3,1.6"]),
        (["/KEYS", "3", "CHARACTER", "4", "DESCENDING,", "1", "CHARACTER", "2"],
         ["-k1.3,1.6r", "-k1.1,1.2"]),
    ]
    for keys, gnu in cases:
        case = "line merge by " + " ".join(keys[1:])
        gnu_sort = ["env", "LC_ALL=C", "sort", "-s", "-t", "\t", *gnu]
        names = []
        for i in range(5):
            name = f"lines{i}.txt"
            with open(os.path.join(work, name), "wb") as f:
                f.write(tool(gnu_sort, b"".join(lines[i::5])))
            names.append(name)
        expected = subprocess.run([*gnu_sort, "-m", *names], cwd=work, stdout=subprocess.PIPE,
                                  check=True).stdout
        out = os.path.join(work, "merged.txt")
        if os.path.exists(out):
            os.unlink(out)
        task = ["/MERGE"]
        for name in names:
            task += ["/INFILE", name, "STREAM", "LF"]
        status, _, err = run(work, [*task, *keys, "/OUTFILE", "merged.txt", "STREAM", "LF"])
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, "the merged lines differ from GNU sort -m's")


def copy_reads(work):
    """A copy of fixed records from two inputs read 4 KiB at a time (100-byte records: every read
    ends inside a record), on the copying thread and through the parallel filter, whole and with
    an /INCLUDE, against cat and awk."""
    rng = random.Random(4646)
    inputs = []
    for i in range(2):
        data = b"".join(bytes(rng.choice(b"ABCDEFGH") for _ in range(10)) + b"%89d\n" % n
                        for n in range(i * 3000, i * 3000 + 2500 + 700 * i))
        name = f"copy{i}.dat"
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        inputs.append(data)
    whole = b"".join(inputs)
    kept = b"".join(whole[k:k + 100] for k in range(0, len(whole), 100) if whole[k:k + 1] < b"D")
    cases = [
        # (selection, expected)
        ([], whole),
        (["/FIELDS", "key", "1", "CHARACTER", "10", "/CONDITION", "low", "key", "LT", '"D"',
          "/INCLUDE", "low"], kept),
    ]
    for selection, expected in cases:
        for fil in ("0", "1"):
            case = f"copy with {' '.join(selection) or 'no selection'}, filter {fil}"
            out = os.path.join(work, "copied.dat")
            if os.path.exists(out):
                os.unlink(out)
            status, _, err = run(work, ["/INFILE", "copy0.dat", "100", "FIXED", "/INFILE",
                                        "copy1.dat", "100", "FIXED", *selection, "/COPY",
                                        "/OUTFILE", "copied.dat", "100", "FIXED"],
                                 environment={"VARNHOLT_MBUFF_SIZE": "4",
                                              "VARNHOLT_HIGH_SPEED_FILTER": fil})
            if status != 0:
                fail(case, f"exit status {status}\n{err}")
            elif read(out) != expected:
                fail(case, "the copied records differ")
    copy_line_reads(work, rng)


def copy_line_reads(work, rng):
    """A copy of text lines read 4 KiB at a time: lines of 0 to 9000 bytes (many cross a read's
    end, some are longer than a read), an empty input, a last line without its terminator, two
    targets of which one selects its own lines, LF and CRLF targets; on the copying thread and
    through the parallel filter, against cp and awk."""
    lines = [bytes(rng.choice(b"abcdefgh ") for _ in range(rng.choice(
        [0, 1, 7, 99, 300, 4095, 4096, 4097, 9000]))) for _ in range(3000)]
    whole = b"".join(line + b"\n" for line in lines)
    sources = {"lines.txt": whole, "unended.txt": whole[:-1], "empty.txt": b""}
    for name, data in sources.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    awk_a = tool(["env", "LC_ALL=C", "awk", "substr($0, 1, 1) == \"a\"",
                  os.path.join(work, "lines.txt")])
    lf = ["STREAM", "LF"]
    cases = [
        # (case, sources, targets: their options and expected bytes)
        ("lines", ["lines.txt"], [(lf, whole)]),
        ("a last line without terminator", ["unended.txt"], [(lf, whole)]),
        ("an empty input", ["empty.txt"], [(lf, b"")]),
        ("an empty input between two", ["lines.txt", "empty.txt", "lines.txt"],
         [(lf, whole + whole)]),
        ("two targets, one selecting", ["lines.txt"],
         [(lf, whole), ([*lf, "/INCLUDE", "a"], awk_a)]),
        ("lines to LF and CRLF targets", ["lines.txt"],
         [(lf, whole), (["STREAM", "CRLF"], whole.replace(b"\n", b"\r\n"))]),
        ("lines the task selects", ["lines.txt"], [(lf, awk_a)]),
    ]
    for case, inputs, targets in cases:
        task = []
        for name in inputs:
            task += ["/INFILE", name, "STREAM", "LF"]
        task += ["/FIELDS", "k", "1", "CHARACTER", "1", "/CONDITION", "a", "k", "EQ", '"a"']
        if case.endswith("selects"):
            task += ["/INCLUDE", "a"]
        task += ["/COPY"]
        for t, (options, _) in enumerate(targets):
            task += ["/OUTFILE", f"lines{t}.out", *options]
        for fil in ("0", "1"):
            for t in range(len(targets)):
                if os.path.exists(os.path.join(work, f"lines{t}.out")):
                    os.unlink(os.path.join(work, f"lines{t}.out"))
            status, _, err = run(work, task, environment={"VARNHOLT_MBUFF_SIZE": "4",
                                                          "VARNHOLT_HIGH_SPEED_FILTER": fil})
            # A last line without its terminator is reported (exit 1) and written whole.
            if status not in (0, 1) or (status == 1) != (case.startswith("a last line")):
                fail(f"copy of {case}, filter {fil}", f"exit status {status}\n{err}")
                continue
            for t, (_, expected) in enumerate(targets):
                if read(os.path.join(work, f"lines{t}.out")) != expected:
                    fail(f"copy of {case}, filter {fil}", f"target {t} differs")
    for name in [*sources, "lines0.out", "lines1.out"]:
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))


def read_step_lines(rng, size):
    """Text lines of about size bytes for reads made a step at a time: first sixteen lines of the
    longest length (65,535 bytes and the terminator), so that a line ends at every multiple of
    64 KiB and so at the end of any read step of a power of two from 64 KiB up; then lines of 0 to
    65,535 random bytes (many longer than a step of 64 KiB, most crossing a step's end), each
    beginning with an 8-byte key. Answers the lines without terminators."""
    letters = b"abcdefghijklmnopqrstuvwxyz"
    lines = [bytes(rng.choice(letters) for _ in range(8)) + b"k" * (65535 - 8)
             for _ in range(16)]
    total = 16 * 65536
    while total < size:
        length = rng.choice([8, 9, 100, 4095, 65534, 65535, rng.randrange(8, 65536)])
        line = bytes(rng.choice(letters) for _ in range(8)) + rng.randbytes(length - 8).translate(
            bytes(97 + b % 26 for b in range(256)))
        lines.append(line)
        total += length + 1
    return lines


def read_step_records(work):
    """The copy, the merge and the sort with the default read area, which is read a step at a
    time: lines and fixed records ending at, crossing and longer than a step's end, a last line
    without its terminator, empty inputs, and a record as long as the whole area (a 64 KiB area
    and a 65,535-byte line); the copy on the copying thread and through the parallel filter,
    against cp, GNU sort and GNU sort -m."""
    rng = random.Random(4648)
    lines = read_step_lines(rng, 5 << 20)
    whole = b"".join(line + b"\n" for line in lines)
    # Fixed records of 32 KiB end at every step's end; of 1,000 bytes they cross most of them.
    fixed32 = b"".join(line[:32767].ljust(32767, b"f") + b"\n" for line in lines[:150])
    fixed1000 = b"".join(line[:999].ljust(999, b"f") + b"\n" for line in lines * 16)
    files = {"steps.txt": whole, "unended.txt": whole[:-1], "empty.txt": b"",
             "fixed32.dat": fixed32, "fixed1000.dat": fixed1000}
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    lf = ["STREAM", "LF", "65535"]
    out = os.path.join(work, "steps.out")
    made = [*files, "steps.out"]

    def check(case, task, expected, environment=None, warned=False):
        if os.path.exists(out):
            os.unlink(out)
        env = {"VARNHOLT_MBUFF_SIZE": ""}
        env.update(environment or {})
        status, _, err = run(work, task, environment=env)
        # A last line without its terminator is reported (exit 1) and written whole.
        if status != (1 if warned else 0):
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, "the records differ")

    copies = [
        # (case, sources and their format, expected, a warning)
        ("lines", ["steps.txt"], lf, whole, False),
        ("a last line without terminator", ["unended.txt"], lf, whole, True),
        ("an empty input between two", ["steps.txt", "empty.txt", "steps.txt"], lf,
         whole + whole, False),
        ("an empty input", ["empty.txt"], lf, b"", False),
        # Two inputs: a plain copy of one fixed file would be the kernel's.
        ("32 KiB records", ["fixed32.dat", "fixed32.dat"], ["32768", "FIXED"], fixed32 * 2, False),
        ("1000-byte records", ["fixed1000.dat", "empty.txt", "fixed1000.dat"], ["1000", "FIXED"],
         fixed1000 * 2, False),
    ]
    for case, sources, form, expected, warned in copies:
        task = []
        for name in sources:
            task += ["/INFILE", name, *form]
        for fil in ("0", "1"):
            check(f"read steps: copy of {case}, filter {fil}",
                  [*task, "/COPY", "/OUTFILE", "steps.out", *form], expected,
                  {"VARNHOLT_HIGH_SPEED_FILTER": fil}, warned)

    # Merges of sorted parts (equal keys in input order), against GNU sort -m.
    gnu_sort = ["env", "LC_ALL=C", "sort", "-s", "-k1.1,1.8"]
    for case, records, form in (("lines", lines, lf),
                                ("1000-byte records", fixed1000.splitlines(), ["1000", "FIXED"])):
        parts = []
        for i in range(4):
            name = f"steppart{i}"
            with open(os.path.join(work, name), "wb") as f:
                f.write(tool(gnu_sort, b"".join(r + b"\n" for r in records[i::4])))
            parts.append(name)
        made += parts
        expected = subprocess.run([*gnu_sort, "-m", *parts], cwd=work, stdout=subprocess.PIPE,
                                  check=True).stdout
        task = ["/MERGE"]
        for name in parts:
            task += ["/INFILE", name, *form]
        check(f"read steps: merge of {case}", [*task, "/KEYS", "1", "CHARACTER", "8",
                                               "/OUTFILE", "steps.out", *form], expected)
    check("read steps: sort of lines", ["/INFILE", "steps.txt", *lf, "/KEYS", "1", "CHARACTER",
                                        "8", "/STABLE", "/OUTFILE", "steps.out", *lf],
          tool([*gnu_sort, os.path.join(work, "steps.txt")]))

    # A record as long as the whole read area: 64 KiB read at a time.
    longest = [b"m" * 65535, b"a" * 65535, b"z" * 9, b"b" * 65535]
    with open(os.path.join(work, "longest.txt"), "wb") as f:
        f.write(b"".join(line + b"\n" for line in longest))
    made.append("longest.txt")
    area = {"VARNHOLT_MBUFF_SIZE": "64"}
    for fil in ("0", "1"):
        check(f"read steps: copy of lines as long as the area, filter {fil}",
              ["/INFILE", "longest.txt", *lf, "/INFILE", "longest.txt", *lf, "/COPY",
               "/OUTFILE", "steps.out", *lf], read(os.path.join(work, "longest.txt")) * 2,
              dict(area, VARNHOLT_HIGH_SPEED_FILTER=fil))
    check("read steps: sort of lines as long as the area",
          ["/INFILE", "longest.txt", *lf, "/KEYS", "1", "CHARACTER", "8", "/STABLE",
           "/OUTFILE", "steps.out", *lf], tool([*gnu_sort, os.path.join(work, "longest.txt")]),
          area)
    with open(os.path.join(work, "longest1.txt"), "wb") as f:
        f.write(b"".join(line + b"\n" for line in sorted(longest)))
    made.append("longest1.txt")
    expected = subprocess.run([*gnu_sort, "-m", "longest1.txt", "longest1.txt"], cwd=work,
                              stdout=subprocess.PIPE, check=True).stdout
    check("read steps: merge of lines as long as the area",
          ["/MERGE", "/INFILE", "longest1.txt", *lf, "/INFILE", "longest1.txt", *lf, "/KEYS",
           "1", "CHARACTER", "8", "/OUTFILE", "steps.out", *lf], expected, area)
    for name in made:
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))


def fixed_sort_shapes(work):
    """Sorts of fixed records of 7 to 32,768 bytes, crossing the ends of the input reads or (the
    longer ones) ending at each of them, keys with many equal values in front of and inside the
    record, ascending and descending, against GNU sort -s; each in memory, in memory in one
    process (whose one sorted load goes to the output without a merge) and, under a memory
    limit, through several loads and sortwork. Lines of 6 to 300 bytes take the two in-memory
    roads as well."""
    rng = random.Random(4646)
    letters = bytes(97 + b % 4 for b in range(256))  # four letters: many equal keys
    body = bytes(65 + b % 26 for b in range(256))
    keys = [
        (["/KEYS", "1", "CHARACTER", "2"], ["-k1.1,1.2"]),
        (["/KEYS", "4", "CHARACTER", "3", "DESCENDING"], ["-k1.4,1.6r"]),
    ]
    one_process = {"VARNHOLT_MAXIMUM_CPU_PROCESSES": "1"}
    # (limit, environment, words of the case)
    roads = [([], {}, ""), ([], one_process, ", one process"),
             (["/MEMORY", "2", "MEGABYTES"], {}, ", memory 2 MiB")]
    path = os.path.join(work, "steps.dat")
    out = os.path.join(work, "steps.out")

    def check(case, limit, environment, form, task_keys, sort_keys, count):
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, [*limit, "/INFILE", "steps.dat", *form, *task_keys, "/STABLE",
                                    "/OUTFILE", "steps.out", *form],
                             environment={"VARNHOLT_MBUFF_SIZE": "", **environment})
        expected = tool(["env", "LC_ALL=C", "sort", "-s", *sort_keys, path])
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected:
            fail(case, "the records differ from GNU sort's")
        elif statistic(err, "Records sorted:") != count:
            fail(case, f"records sorted: {statistic(err, 'Records sorted:')}")
        elif limit and not statistic(err, "Workspace used (bytes):"):
            fail(case, "the limit did not send the records through sortwork")

    # (record length with its terminator, count): 5 MiB or more, past the first reads
    shapes = [(7, 750001), (100, 52431), (1000, 5245), (4096, 1281), (32768, 161)]
    for length, count in shapes:
        keyed = rng.randbytes(count * 6).translate(letters)
        rest = rng.randbytes(count * (length - 7)).translate(body)
        with open(path, "wb") as f:
            f.write(b"".join(keyed[i * 6:i * 6 + 6] +
                             rest[i * (length - 7):(i + 1) * (length - 7)] + b"\n"
                             for i in range(count)))
        for limit, environment, words in roads:
            for task_keys, sort_keys in keys:
                check(f"fixed sort shapes: {count} records of {length} bytes, keys "
                      f"{' '.join(task_keys[1:])}{words}", limit, environment,
                      [str(length), "FIXED"], task_keys, sort_keys, count)
    count = 10000  # one load
    lengths = [rng.randint(6, 300) for _ in range(count)]
    text = rng.randbytes(sum(lengths)).translate(letters)
    with open(path, "wb") as f:
        at = 0
        for n in lengths:
            f.write(text[at:at + n] + b"\n")
            at += n
    for limit, environment, words in roads[:2]:
        for task_keys, sort_keys in keys:
            check(f"fixed sort shapes: {count} lines of 6 to 300 bytes, keys "
                  f"{' '.join(task_keys[1:])}{words}", limit, environment, ["STREAM", "LF"],
                  task_keys, sort_keys, count)
    for name in (path, out):
        if os.path.exists(name):
            os.unlink(name)


def run_traced(work, task, target, before, expected, trace, call, undone=None):
    """Runs the task once more under strace, which the leak checker cannot run beside, with the
    target as it was before the first run (before None: no target). Answers whether the target
    came out as expected and whether the run made the system call (and not the call `undone`,
    which gives up what it did)."""
    os.unlink(target)
    if before is not None:
        with open(target, "wb") as f:
            f.write(before)
    options = os.environ.get("ASAN_OPTIONS", "")
    calls = call if undone is None else call + "," + undone
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=" + calls, "-o", trace,
                    TALVANE, "/NOPRODUCTID", *task], cwd=work, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, ASAN_OPTIONS=options + ":detect_leaks=0"))
    made = (read(trace) or b"").decode("latin-1")
    used = call + "(" in made and (undone is None or undone + "(" not in made)
    return read(target) == expected, used


def kernel_copies(work):
    """A copy of one fixed file into one fixed file of the same length with nothing between them is
    the kernel's (copy_file_range, seen through strace where it is installed); every case is
    checked against python3's own reading of the records, with the run's record counts."""
    rng = random.Random(4647)
    count = 3000
    data = b"".join(bytes(rng.choice(b"ABCDEFGH") for _ in range(10)) + b"%89d\n" % n
                    for n in range(count))
    records = [data[k:k + 100] for k in range(0, len(data), 100)]
    old = b"old " * 100000  # a target longer than the copy
    for name, content in (("kc.dat", data), ("kcshort.dat", data + b"cut")):
        with open(os.path.join(work, name), "wb") as f:
            f.write(content)
    target = ["/OUTFILE", "kcout.dat"]
    cases = [
        # (case, task, old target or None, expected target, records output, kernel's)
        ("plain", ["/INFILE", "kc.dat", "100", "FIXED", "/COPY", *target, "100", "FIXED"],
         None, data, count, True),
        ("over a longer file", ["/INFILE", "kc.dat", "100", "FIXED", "/COPY", *target, "100",
                                "FIXED", "OVERWRITE"], old, data, count, True),
        ("appended", ["/INFILE", "kc.dat", "100", "FIXED", "/COPY", *target, "100", "FIXED",
                      "APPEND"], old[:1000], old[:1000] + data, count, False),
        ("included", ["/INFILE", "kc.dat", "100", "FIXED", "/FIELDS", "key", "1", "CHARACTER",
                      "10", "/CONDITION", "low", "key", "LT", '"D"', "/INCLUDE", "low", "/COPY",
                      *target, "100", "FIXED"], None,
         b"".join(r for r in records if r[:1] < b"D"), None, False),
        ("stopped after 10", ["/INFILE", "kc.dat", "100", "FIXED", "/STOPAFTER", "10", "/COPY",
                              *target, "100", "FIXED"], None, data[:1000], 10, False),
        ("shorter target", ["/INFILE", "kc.dat", "100", "FIXED", "/COPY", *target, "90",
                            "FIXED"], None, b"".join(r[:90] for r in records), count, False),
        ("reformatted", ["/INFILE", "kc.dat", "100", "FIXED", "/FIELDS", "key", "1",
                         "CHARACTER", "10,", "rest", "11", "CHARACTER", "90", "/COPY", *target,
                         "100", "FIXED", "/REFORMAT", "rest,", "key"], None,
         b"".join(r[10:] + r[:10] for r in records), count, False),
        # The whole records, and the warning CRPTDFIXED (exit status 1).
        ("last record cut short", ["/INFILE", "kcshort.dat", "100", "FIXED", "/COPY", *target,
                                   "100", "FIXED"], None, data, count, False),
    ]
    traced = shutil.which("strace") is not None
    for case, task, before, expected, output, kernel in cases:
        case = "kernel copy: " + case
        out = os.path.join(work, "kcout.dat")
        trace = os.path.join(work, "kc.trace")
        for path in (out, trace):
            if os.path.exists(path):
                os.unlink(path)
        if before is not None:
            with open(out, "wb") as f:
                f.write(before)
        done = subprocess.run([TALVANE, "/NOPRODUCTID", *task], cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        messages = (done.stdout + done.stderr).decode("latin-1")
        status = 1 if task[1] == "kcshort.dat" else 0
        if done.returncode != status or (status == 1 and "CRPTDFIXED" not in messages):
            fail(case, f"exit status {done.returncode}\n{messages}")
            continue
        if read(out) != expected:
            fail(case, "the copied records differ")
        counted = re.search(r"Records output:\s+([\d,]+)", messages)
        if output is not None and (counted is None or
                                   int(counted.group(1).replace(",", "")) != output):
            fail(case, f"records output {counted and counted.group(1)}, expected {output}")
        read_count = re.search(r"Records read:\s+([\d,]+)", messages)
        if kernel and (read_count is None or int(read_count.group(1).replace(",", "")) != count):
            fail(case, f"records read {read_count and read_count.group(1)}, expected {count}")
        if traced:
            same, used = run_traced(work, task, out, before, expected, trace, "copy_file_range")
            if not same:
                fail(case, "the copied records differ under strace")
            if used != kernel:
                fail(case, "copied by the kernel" if used else "not copied by the kernel")
    for path in ("kcout.dat", "kc.trace"):
        if os.path.exists(os.path.join(work, path)):
            os.unlink(os.path.join(work, path))


def statistics_of(messages):
    """The counts of the statistics lines: records read and output, data read and output, the
    input and output record lengths."""
    found = {}
    for name in ("Records read", "Records output", "Data read (bytes)", "Data output (bytes)",
                 "Input record length", "Output record length"):
        match = re.search(re.escape(name) + r":\s+([\d,]+)", messages)
        found[name] = int(match.group(1).replace(",", "")) if match else None
    return found


def line_copies(work):
    """A copy of LF lines from plain files into a plain file with nothing between them passes the
    bytes as they stand (pwrite64, seen through strace where it is installed); where a line would
    not pass unchanged (cut to a maximum, no terminator at the end) or the copy selects, limits or
    appends, the records are copied one by one (the target written again from its start when the
    bytes passed first). Every case is checked against cat of the inputs
    or python3's reading of the lines, and the statistics against the lines' own counts."""
    rng = random.Random(4649)
    # Sixteen lines of 65,535 bytes end at every multiple of 64 KiB, the empty line after them
    # has its terminator first in a step; then lines of every length up to 65,535 crossing the
    # steps, empty lines, carriage returns before a terminator and NUL characters first.
    shapes = read_step_lines(rng, 3 << 20)
    shapes[16:16] = [b""]
    for _ in range(3000):
        line = bytes(rng.choice(b"abc \r\0") for _ in range(rng.choice([0, 1, 2, 99, 300])))
        shapes.insert(rng.randrange(17, len(shapes)), line)
    crlf = [b"%07d some text\r" % n for n in range(20000)]
    files = {"lcshapes.txt": shapes, "lccrlf.txt": crlf, "lcone.txt": [b""], "lcempty.txt": []}
    for name, lines in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"".join(line + b"\n" for line in lines))
    with open(os.path.join(work, "lcunended.txt"), "wb") as f:
        f.write(b"".join(line + b"\n" for line in crlf)[:-1])
    files["lcunended.txt"] = crlf
    lf = ["STREAM", "LF", "65535"]
    old = b"old line\n" * 100000  # a target longer than the copy

    def cat(*names):
        return tool(["cat", *(os.path.join(work, name) for name in names)]) if names else b""

    def counts(names, cut=None):
        lines = [line[:cut] for name in names for line in files[name]]
        total = sum(len(line) for line in lines)
        longest = max((len(line) for line in lines), default=0)
        return {"Records read": len(lines), "Records output": len(lines),
                "Data read (bytes)": total, "Data output (bytes)": total,
                "Input record length": longest, "Output record length": longest}

    def source(*names, form=lf):
        task = []
        for name in names:
            task += ["/INFILE", name, *form]
        return task

    out = ["/OUTFILE", "lcout.txt"]
    shapes_cut = b"".join(line[:1000] + b"\n" for line in shapes)
    cases = [
        # (case, task, old target or None, expected target, exit status, statistics, lines road)
        ("lines of every shape", [*source("lcshapes.txt"), "/COPY", *out, *lf], None,
         cat("lcshapes.txt"), 0, counts(["lcshapes.txt"]), True),
        ("carriage returns kept", [*source("lccrlf.txt"), "/COPY", *out, *lf], None,
         cat("lccrlf.txt"), 0, counts(["lccrlf.txt"]), True),
        ("several inputs, an empty one between",
         [*source("lcshapes.txt", "lcempty.txt", "lccrlf.txt", "lcone.txt"), "/COPY", *out, *lf],
         None, cat("lcshapes.txt", "lcempty.txt", "lccrlf.txt", "lcone.txt"), 0,
         counts(["lcshapes.txt", "lccrlf.txt", "lcone.txt"]), True),
        ("an empty input", [*source("lcempty.txt"), "/COPY", *out, *lf], None, b"", 0,
         counts([]), None),
        ("over a longer target", [*source("lccrlf.txt"), "/COPY", *out, *lf, "OVERWRITE"], old,
         cat("lccrlf.txt"), 0, counts(["lccrlf.txt"]), None),
        # A last line without terminator is reported (exit 1) and written whole.
        ("a last line without terminator", [*source("lcunended.txt"), "/COPY", *out, *lf], None,
         cat("lccrlf.txt"), 1, counts(["lcunended.txt"]), False),
        ("a first input without its last terminator",
         [*source("lcunended.txt", "lcshapes.txt"), "/COPY", *out, *lf], None,
         cat("lccrlf.txt", "lcshapes.txt"), 1, None, False),
        # The first input passes as it stands, the second is found unended: the target is
        # written again record by record.
        ("a second input without its last terminator",
         [*source("lccrlf.txt", "lcunended.txt"), "/COPY", *out, *lf], None,
         cat("lccrlf.txt", "lccrlf.txt"), 1, counts(["lccrlf.txt", "lcunended.txt"]), None),
        # Lines cut to the source's maximum (exit 1) or the target's.
        ("lines longer than the source's maximum",
         [*source("lcshapes.txt", form=["STREAM", "LF", "1000"]), "/COPY", *out, "STREAM", "LF",
          "1000"], None, shapes_cut, 1, None, False),
        ("lines longer than the target's maximum",
         [*source("lcshapes.txt"), "/COPY", *out, "STREAM", "LF", "1000"], None, shapes_cut, 0,
         None, False),
        ("appended", [*source("lccrlf.txt"), "/COPY", *out, *lf, "APPEND"], old[:900],
         old[:900] + cat("lccrlf.txt"), 0, None, False),
        ("stopped after 10", [*source("lccrlf.txt"), "/STOPAFTER", "10", "/COPY", *out, *lf],
         None, b"".join(line + b"\n" for line in crlf[:10]), 0, None, False),
    ]
    traced = shutil.which("strace") is not None
    target = os.path.join(work, "lcout.txt")
    trace = os.path.join(work, "lc.trace")
    for case, task, before, expected, status, statistics, road in cases:
        case = "lines copy: " + case
        for path in (target, trace):
            if os.path.exists(path):
                os.unlink(path)
        if before is not None:
            with open(target, "wb") as f:
                f.write(before)
        done = subprocess.run([TALVANE, "/NOPRODUCTID", *task], cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        messages = (done.stdout + done.stderr).decode("latin-1")
        if done.returncode != status:
            fail(case, f"exit status {done.returncode}\n{messages}")
            continue
        if read(target) != expected:
            fail(case, "the copied lines differ")
        if statistics is not None and statistics_of(messages) != statistics:
            fail(case, f"statistics {statistics_of(messages)}, expected {statistics}")
        if traced and road is not None:
            # The kernel copies the lines that pass; a copy given up empties the target again.
            same, used = run_traced(work, task, target, before, expected, trace,
                                    "copy_file_range", "ftruncate")
            if not same:
                fail(case, "the copied lines differ under strace")
            if used != road:
                fail(case, "passed as they stand" if used else "not passed as they stand")
    # A target on another file system, between which and the input the kernel copies nothing:
    # the lines still pass as they stand, written by the copying thread.
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.stat(shm).st_dev != os.stat(work).st_dev:
        other = os.path.join(shm, "lcout%d.txt" % os.getpid())
        task = [*source("lcshapes.txt"), "/COPY", "/OUTFILE", other, *lf]
        case = "lines copy: a target on another file system"
        done = subprocess.run([TALVANE, "/NOPRODUCTID", *task], cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        messages = (done.stdout + done.stderr).decode("latin-1")
        if done.returncode != 0:
            fail(case, f"exit status {done.returncode}\n{messages}")
        elif read(other) != cat("lcshapes.txt"):
            fail(case, "the copied lines differ")
        elif statistics_of(messages) != counts(["lcshapes.txt"]):
            fail(case, f"statistics {statistics_of(messages)}")
        elif traced:
            same, used = run_traced(work, task, other, None, cat("lcshapes.txt"), trace,
                                    "pwrite64", "ftruncate")
            if not same or not used:
                fail(case, "not passed as they stand under strace")
        if os.path.exists(other):
            os.unlink(other)
    for name in [*files, "lcout.txt", "lc.trace"]:
        if os.path.exists(os.path.join(work, name)):
            os.unlink(os.path.join(work, name))


def date_components(work):
    """A date component the DATETIME field's mask does not hold ends the run with 996, once,
    and writes nothing; the eight components of a date and time are what python3's datetime
    gives, and a sort by month and day orders as GNU sort of the same columns."""
    with open(os.path.join(work, "dates.txt"), "w") as f:
        f.write("2024-03-05 r0001\n")
    out = os.path.join(work, "parts.out")
    status, _, err = run(work, ["/COPY", "/INFILE", "dates.txt", "STREAM", "LF",
                                "/FIELDS", "d", "1", "DATETIME", "(YEAR-MM0-DD0)", "10",
                                "/OUTFILE", "parts.out", "STREAM", "LF", "/REFORMAT", "d.HOUR"])
    if status != 2 or err.count("(DATECOMPNOTAV)") != 1 or os.path.exists(out):
        fail("date component the mask lacks", f"exit status {status}\n{err}")

    # Every component of a date and time, written by /REFORMAT, against python3's datetime.
    rng = random.Random(55)
    start = datetime.datetime(1950, 1, 1)
    stamps = [datetime.datetime(2000, 2, 29, 0, 0, 0), datetime.datetime(1999, 12, 31, 23, 59, 59)]
    stamps += [start + datetime.timedelta(seconds=rng.randrange(120 * 365 * 86400))
               for _ in range(3000)]
    lines = ["%s r%05d\n" % (t.strftime("%Y-%m-%d %H:%M:%S"), i) for i, t in enumerate(stamps)]
    with open(os.path.join(work, "stamps.txt"), "w") as f:
        f.write("".join(lines))
    components = [("DAY", "%d"), ("MONTH", "%m"), ("YEAR", "%Y"), ("DATE", "%Y-%m-%d"),
                  ("HOUR", "%H"), ("MINUTE", "%M"), ("SECOND", "%S"), ("TIME", "%H:%M:%S")]
    stamp = ["/INFILE", "stamps.txt", "STREAM", "LF",
             "/FIELDS", "t", "1", "DATETIME", "(YEAR-MM0-DD0 HH0:MI0:SE0)", "19,",
             "n", "21", "CHARACTER", "6"]
    expected = "".join("|".join(t.strftime(f) for _, f in components) + "\n"
                       for t in stamps).encode()
    items = ",".join("t." + name for name, _ in components)
    status, _, err = run(work, ["/COPY", *stamp, "/OUTFILE", "parts.out", "STREAM", "LF", "'|'",
                                "/REFORMAT", items])
    if status != 0:
        fail("date components written", f"exit status {status}\n{err}")
    elif read(out) != expected:
        fail("date components written", "the components differ from python3's datetime")

    # A sort by two components, stable, against GNU sort of the same lines and python3's order.
    gnu = tool(["env", "LC_ALL=C", "sort", "-s", "-k1.6,1.7", "-k1.9,1.10"],
               "".join(lines).encode())
    ordered = "".join(l for _, l in sorted(zip(stamps, lines),
                                            key=lambda p: (p[0].month, p[0].day))).encode()
    sorted_out = os.path.join(work, "bymonth.out")
    status, _, err = run(work, [*stamp, "/KEYS", "t.MONTH,", "t.DAY", "/STABLE",
                                "/OUTFILE", "bymonth.out", "STREAM", "LF"])
    if status != 0:
        fail("sort by month and day", f"exit status {status}\n{err}")
    elif gnu != ordered or read(sorted_out) != gnu:
        fail("sort by month and day", "the order differs from GNU sort's and python3's")

    # A component written as month names of different lengths, copied into the key at the
    # longest name's length: a stable sort by it, descending, then by the day, against python3.
    named = ["%s|r%05d\n" % (t.strftime("%d-%B-%Y"), i) for i, t in enumerate(stamps)]
    with open(os.path.join(work, "named.txt"), "w") as f:
        f.write("".join(named))
    ordered = "".join(l for _, l in sorted(zip(stamps, named),
                                            key=lambda p: (-p[0].month, p[0].day))).encode()
    named_out = os.path.join(work, "named.out")
    status, _, err = run(work, ["/INFILE", "named.txt", "STREAM", "LF", "FIELDSEPARATOR", "'|'",
                                "/FIELDS", "d", "1:", "DATETIME", "(DD0-MON-YEAR),", "n", "2:",
                                "CHARACTER", "/KEYS", "d.MONTH", "DESCENDING,", "d.DAY",
                                "/STABLE", "/OUTFILE", "named.out", "STREAM", "LF"],
                         environment={"LC_ALL": "C"})
    if status != 0:
        fail("sort by month names", f"exit status {status}\n{err}")
    elif read(named_out) != ordered:
        fail("sort by month names", "the order differs from python3's")
    for path in (out, sorted_out, named_out):
        if os.path.exists(path):
            os.unlink(path)


def derived_date_masks(work):
    """A DATETIME field shown through date masks in parentheses: each derived field written by
    /REFORMAT is what python3's strftime gives for the same timestamps; a mask asking for a
    part the field's format does not hold ends the run with 996, once, and writes nothing."""
    rng = random.Random(5596)
    start = datetime.datetime(1950, 1, 1)
    stamps = [datetime.datetime(2000, 2, 29, 0, 0, 0), datetime.datetime(1999, 12, 31, 23, 59, 59)]
    stamps += [start + datetime.timedelta(seconds=rng.randrange(120 * 365 * 86400))
               for _ in range(2000)]
    with open(os.path.join(work, "stamps.txt"), "w") as f:
        f.write("".join("%s r%05d\n" % (t.strftime("%Y-%m-%d %H:%M:%S"), i)
                        for i, t in enumerate(stamps)))
    # (mask, strftime format, width): a mask with month names is as wide as its longest text.
    masks = [("DD0.MM0.YEAR", "%d.%m.%Y", 10), ("HH0:MI0", "%H:%M", 5),
             ("MM0/DD0/YEAR HH0:MI0:SE0", "%m/%d/%Y %H:%M:%S", 19), ("YEARMM0DD0", "%Y%m%d", 8),
             ("DD0-MON-YEAR", "%d-%B-%Y", 17)]
    fields = []
    for i, (mask, _, _) in enumerate(masks):
        fields += ["/DERIVEDFIELD", "d%d" % i, "t", "(%s)" % mask]
    out = os.path.join(work, "masks.out")
    status, _, err = run(work, ["/COPY", "/INFILE", "stamps.txt", "STREAM", "LF",
                                "/FIELDS", "t", "1", "DATETIME", "(YEAR-MM0-DD0 HH0:MI0:SE0)", "19",
                                *fields, "/OUTFILE", "masks.out", "STREAM", "LF", "'|'",
                                "/REFORMAT", ",".join("d%d" % i for i in range(len(masks)))],
                         environment={"LC_ALL": "C"})
    expected = "".join("|".join(t.strftime(f).ljust(w) for _, f, w in masks) + "\n"
                       for t in stamps).encode()
    if status != 0:
        fail("date masks written", f"exit status {status}\n{err}")
    elif read(out) != expected:
        fail("date masks written", "the masked dates differ from python3's strftime")
    if os.path.exists(out):
        os.unlink(out)
    # The date alone holds no hour.
    with open(os.path.join(work, "days.txt"), "w") as f:
        f.write("2024-03-05 r0001\n")
    status, _, err = run(work, ["/COPY", "/INFILE", "days.txt", "STREAM", "LF",
                                "/FIELDS", "d", "1", "DATETIME", "(YEAR-MM0-DD0)", "10",
                                "/DERIVEDFIELD", "h", "d", "(DD0.MM0.YEAR HH0)",
                                "/OUTFILE", "masks.out", "STREAM", "LF", "/REFORMAT", "h"])
    if status != 2 or err.count("(DATECOMPNOTAV)") != 1 or os.path.exists(out):
        fail("date mask with a part the value lacks", f"exit status {status}\n{err}")


def text_concatenations(work):
    """Texts joined by + in derived fields and conditions: delimited fields, constants, a fixed
    field and a field that runs to the record's end, each taken at its length in the record
    (values of a few kilobytes among short ones, empty values), against python3's joins of
    the same values of the same lines."""
    rng = random.Random(707)

    def word(n):
        return "".join(rng.choice("abxy") for _ in range(n))

    rows = [("ab", "cd"), ("x", ""), ("", "y"), ("", ""), ("xy", ""), ("x", "y")]
    rows += [(word(rng.randrange(4)), word(rng.randrange(4))) for _ in range(300)]
    # Longer than the first result buffer, then short again, then longer still.
    rows += [(word(1500), word(700)), ("q", "r"), (word(900), word(200)), (word(3000), "z"),
             ("s", ""), (word(40), word(2000))]
    lines = [a + "," + b for a, b in rows]
    with open(os.path.join(work, "pairs.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    fields = ["/FIELDS", "a", "1:", "CHARACTER,", "b", "2:", "CHARACTER,", "p", "1", "CHARACTER",
              "3,", "t", "4", "CHARACTER,", "w", "1:1", "-", "1:3", "CHARACTER"]
    # (derived value, python3's value of the line, its a and b)
    values = [
        ("a + b", lambda line, a, b: a + b),
        ("a + '-' + b", lambda line, a, b: a + "-" + b),
        ("'<' + a", lambda line, a, b: "<" + a),
        ("b + '>'", lambda line, a, b: b + ">"),
        # The fixed field is padded to its length where the record is shorter.
        ("p + b", lambda line, a, b: line[:3].ljust(3) + b),
        ("t + '!'", lambda line, a, b: line[3:] + "!"),
        ("a + t", lambda line, a, b: a + line[3:]),
        # A fixed field the record ends inside keeps its length before a constant, as a
        # reformat of the field alone writes it, also inside a longer join.
        ("p + '!'", lambda line, a, b: line[:3].ljust(3) + "!"),
        ("p + '!' + b", lambda line, a, b: line[:3].ljust(3) + "!" + b),
        # So does a delimited field of a length whose value in the record is shorter.
        ("w + '!'", lambda line, a, b: a[:3].ljust(3) + "!"),
        ("w + p", lambda line, a, b: a[:3].ljust(3) + line[:3].ljust(3)),
        # Fitted to a declared length: cut, or filled with blanks (it was filled with NUL
        # bytes).
        ("a + '-' + b 12 CHARACTER", lambda line, a, b: (a + "-" + b).ljust(12)[:12]),
    ]
    out = os.path.join(work, "joined.out")
    for derivation, value in values:
        case = f"derived text {derivation}"
        if os.path.exists(out):
            os.unlink(out)
        # The field written after the joined one starts where the joined one ends.
        status, _, err = run(work, ["/COPY", "/INFILE", "pairs.txt", "STREAM", "LF",
                                    "FIELDSEPARATOR", "','", *fields,
                                    "/DERIVEDFIELD", "c", derivation,
                                    "/OUTFILE", "joined.out", "STREAM", "LF",
                                    "/REFORMAT", "c", ",", "b"])
        expected = "".join(value(line, a, b) + b + "\n" for line, (a, b) in zip(lines, rows))
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected.encode():
            got = (read(out) or b"").split(b"\n")
            want = expected.encode().split(b"\n")
            first = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w),
                         min(len(got), len(want)))
            fail(case, f"line {first + 1} is {got[first:first + 1]!r:.80}, python3 makes "
                       f"{want[first:first + 1]!r:.80}")
    # (condition, python3's test of the line, its a and b)
    conditions = [
        ("a + b EQ 'xy'", lambda line, a, b: a + b == "xy"),
        ("a + '-' + b EQ '-y'", lambda line, a, b: a + "-" + b == "-y"),
        ("'<' + t + '>' EQ '<cd>'", lambda line, a, b: "<" + line[3:] + ">" == "<cd>"),
        ("a + b EQ ''", lambda line, a, b: a + b == ""),
        ("p + '!' EQ 'x, !'", lambda line, a, b: line[:3].ljust(3) + "!" == "x, !"),
        ("w + '!' EQ 'x  !'", lambda line, a, b: a[:3].ljust(3) + "!" == "x  !"),
    ]
    for condition, test in conditions:
        case = f"condition {condition}"
        if os.path.exists(out):
            os.unlink(out)
        # The constant compared with may hold blanks.
        left, operator, right = re.fullmatch(r"(.*) (EQ|NE) ('.*')", condition).groups()
        status, _, err = run(work, ["/COPY", "/INFILE", "pairs.txt", "STREAM", "LF",
                                    "FIELDSEPARATOR", "','", *fields,
                                    "/CONDITION", "k", left, operator, right, "/INCLUDE", "k",
                                    "/OUTFILE", "joined.out", "STREAM", "LF"])
        expected = "".join(line + "\n" for line, (a, b) in zip(lines, rows) if test(line, a, b))
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != expected.encode():
            kept = (read(out) or b"").count(b"\n")
            fail(case, f"kept {kept} records, python3 keeps {expected.count(chr(10))}")


def encoded_concatenations(work):
    """Texts of fields naming encodings that need conversion joined by + (they stopped the run as
    not built), against python3's codecs: in delimited UTF-16, UTF-32 and EBCDIC files, the
    upper case of a field joined with a constant and another field, written in the files'
    encoding; in fixed records of a file naming none, fields of UTF-16LE, CP37USA and UTF-8
    joined in each order (each pair's combined encoding another), written into UTF-16LE and
    compared with a constant. Letters beyond ASCII and characters the code pages place apart
    among the values."""
    rows = [("k1", "ab"), ("\u00e9x", "[!]"), ("q", ""), ("", "\u00fc"), ("zz", "a b ")]
    for encoding, codec in (("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
                            ("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")):
        case = f"joined texts of {encoding} fields"
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(f"{k},{v}\n" for k, v in rows).encode(codec))
        out = os.path.join(work, "joined.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, [
            "/COPY", "/INFILE", "in.txt", "STREAM", "LF", "FIELDSEPARATOR", "','", "ENCODING",
            encoding, "/DELIMITEDRECORDLAYOUT", "d", "{", "k", "CHARACTER", "ENCODING", encoding,
            ",", "v", "CHARACTER", "ENCODING", encoding, "}",
            "/DERIVEDFIELD", "c", "FUNCTIONCALL", "ToUpper(d.k)", "+", "'['", "+", "d.v", "10",
            "CHARACTER", "/OUTFILE", "joined.out", "STREAM", "LF", "ENCODING", encoding,
            "/REFORMAT", "c,", "d.k"])
        want = "".join((k.upper() + "[" + v).ljust(10)[:10] + k + "\n" for k, v in rows)
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != want.encode(codec):
            fail(case, f"{(read(out) or b'').decode(codec, 'replace')!r} != {want!r}")
    # Fixed records: a in UTF-16LE (2 characters), b in CP37USA (3), u in UTF-8 (4 bytes).
    fixed = [("ab", "x[y", "ab  "), ("\u00e9!", "\u00e9\u00fcz", "\u00fc  "),
             ("  ", "   ", "    "), ("z ", "]! ", "\u00f1\u00e9")]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(b"".join(a.encode("utf-16-le") + b.encode("cp037") + u.encode("utf-8")
                         for a, b, u in fixed))
    size = 4 + 3 + 4
    assert all(len(a.encode("utf-16-le") + b.encode("cp037") + u.encode("utf-8")) == size
               for a, b, u in fixed)
    source = ["/INFILE", "in.dat", "FIXED", str(size), "/RECORDLAYOUT", "r", "{", "a",
              "CHARACTER", "4", "ENCODING", "UTF-16LE,", "b", "CHARACTER", "3", "ENCODING",
              "CP37USA,", "u", "CHARACTER", "4", "ENCODING", "UTF-8", "}"]
    joins = [("a + b", lambda a, b, u: a + b), ("b + u", lambda a, b, u: b + u),
             ("u + a", lambda a, b, u: u + a), ("b + '-' + a", lambda a, b, u: b + "-" + a)]
    for join, value in joins:
        case = f"joined texts {join} of three encodings"
        out = os.path.join(work, "joined.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, ["/COPY", *source, "/DERIVEDFIELD", "j", *join.split(), "9",
                                    "CHARACTER", "/OUTFILE", "joined.out", "STREAM", "LF",
                                    "ENCODING", "UTF-16LE", "/REFORMAT", "j"])
        want = "".join(value(a, b, u).ljust(9) + "\n" for a, b, u in fixed)
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != want.encode("utf-16-le"):
            fail(case, f"{(read(out) or b'').decode('utf-16-le', 'replace')!r} != {want!r}")
    for condition, holds in (("a + b EQ 'abx[y'", lambda a, b, u: a + b == "abx[y"),
                             ("u + b NE 'ab  x[y'", lambda a, b, u: u + b != "ab  x[y")):
        case = f"condition {condition} over three encodings"
        out = os.path.join(work, "joined.out")
        if os.path.exists(out):
            os.unlink(out)
        left, operator, right = re.fullmatch(r"(.*) (EQ|NE) ('.*')", condition).groups()
        status, _, err = run(work, ["/COPY", *source, "/CONDITION", "c", left, operator, right,
                                    "/INCLUDE", "c", "/OUTFILE", "joined.out"])
        # The records as they are, each ended by the target's line end.
        want = b"".join(a.encode("utf-16-le") + b.encode("cp037") + u.encode("utf-8") + b"\n"
                        for a, b, u in fixed if holds(a, b, u))
        if status != 0:
            fail(case, f"exit status {status}\n{err}")
        elif read(out) != want:
            fail(case, f"{read(out)!r} != {want!r}")


def long_encoded_texts(work):
    """Long texts of EBCDIC fields converted into the task's characters: values of 255 to 5000
    bytes of a delimited field and of a fixed one of a code page, joined after a constant by +
    and written into ASCII and into the code page's own encoding, against python3's cp037 and
    cp500 codecs. Letters beyond ASCII and characters the
    code pages place apart run through the whole value, so a value left in its EBCDIC bytes (or
    cut) shows. The task's characters are those of a UTF-8 locale; in a 7-bit one a text it
    cannot hold, short or long, is reported and left out of the joined text."""
    pattern = "Ab\u00e9[!]|z\u00fc^ 9~\u00a2"
    for encoding, codec in (("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")):
        for size in (255, 256, 257, 1000, 5000):
            value = (pattern * (size // len(pattern) + 1))[:size]
            values = [value, value[::-1], "\u00e9" + "k" * (size - 1)]
            delimited = ["/INFILE", "in.txt", "STREAM", "LF", "FIELDSEPARATOR", "','",
                         "ENCODING", encoding, "/DELIMITEDRECORDLAYOUT", "d", "{", "k",
                         "CHARACTER", "ENCODING", encoding, ",", "v", "CHARACTER", "ENCODING",
                         encoding, "}"]
            fixed = ["/INFILE", "in.dat", "FIXED", str(size), "/RECORDLAYOUT", "d", "{", "v",
                     "CHARACTER", str(size), "ENCODING", encoding, "}"]
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write("".join(f"{i},{v}\n" for i, v in enumerate(values)).encode(codec))
            with open(os.path.join(work, "in.dat"), "wb") as f:
                f.write("".join(values).encode(codec))
            for shape, source in (("delimited", delimited), ("fixed", fixed)):
                for target, target_codec in (("ASCII", "latin-1"), (encoding, codec)):
                    case = f"'-' + {size}-byte {shape} text of {encoding} into {target}"
                    out = os.path.join(work, "long.out")
                    if os.path.exists(out):
                        os.unlink(out)
                    status, _, err = run(work, [
                        "/COPY", *source, "/DERIVEDFIELD", "x", "'-'", "+", "d.v",
                        "/OUTFILE", "long.out", "STREAM", "LF", "ENCODING", target,
                        "/REFORMAT", "x"], environment={"LC_ALL": "C.UTF-8"})
                    want = "".join("-" + v + "\n" for v in values)
                    if status != 0:
                        fail(case, f"exit status {status}\n{err}")
                    elif read(out) != want.encode(target_codec):
                        got = (read(out) or b"").decode(target_codec, "replace")
                        fail(case, f"{got[:40]!r}... ({len(got)}) != {want[:40]!r}... "
                                   f"({len(want)})\n{err}")

    # Characters a 7-bit locale cannot hold: the text is reported and left out, never written in
    # its EBCDIC bytes; the text beside it converts.
    for size in (5, 1000):
        case = f"'-' + {size}-byte CP37USA text the task's characters cannot hold"
        values = [("\u00e9" + "x" * size)[:size], "plain"]
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(f"{i},{v}\n" for i, v in enumerate(values)).encode("cp037"))
        out = os.path.join(work, "long.out")
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, [
            "/COPY", "/INFILE", "in.txt", "STREAM", "LF", "FIELDSEPARATOR", "','", "ENCODING",
            "CP37USA", "/DELIMITEDRECORDLAYOUT", "d", "{", "k", "CHARACTER", "ENCODING",
            "CP37USA", ",", "v", "CHARACTER", "ENCODING", "CP37USA", "}", "/DERIVEDFIELD", "x",
            "'-'", "+", "d.v", "/OUTFILE", "long.out", "STREAM", "LF", "ENCODING", "ASCII",
            "/REFORMAT", "x"], environment={"LC_ALL": "C"})
        if status == 0 or "(INUNIVAL)" not in err or read(out) != b"-\n-plain\n":
            fail(case, f"exit status {status}, {(read(out) or b'')[:40]!r}\n{err}")


def piped(work, task):
    """The program with the task on standard input; its exit status and standard error."""
    done = subprocess.run([TALVANE, "/NOPRODUCTID"], cwd=work, input=task.encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stderr.decode("latin-1")


def floating_point_lengths(work):
    """A floating-point field is a single of 4 bytes (FLOAT) or a double of 8 (DFLOAT); a field
    of another length, which no float routine can read, is refused where it is defined with
    PICDL at its line, whatever uses it (before, FLOAT 2 and DFLOAT 3 fields were taken, and a
    condition selected by a value no float of their bytes is). The singles and doubles of such
    records select as python3's struct reads them."""
    values = [1.5, -2.0, 3.25, 0.0, -0.125, 1e30]
    with open(os.path.join(work, "floats.bin"), "wb") as f:
        f.write(b"".join(struct.pack("<f", v) + struct.pack("<d", v) for v in values))
    source = "/INFILE floats.bin 12 FIXED\n"
    out = "/OUTFILE floats.out OVERWRITE 12 FIXED\n"
    refused = [
        # (use, field, what follows the field's definition)
        ("defined", "/FIELDS f 1 FLOAT 2\n", "/COPY\n" + out),
        ("compared", "/FIELDS f 1 FLOAT 3\n", "/CONDITION c f GT 0\n/COPY\n/INCLUDE c\n" + out),
        ("written", "/FIELDS f 5 DFLOAT 3\n",
         "/COPY\n/OUTFILE floats.out OVERWRITE\n/REFORMAT f\n"),
        ("a key", "/FIELDS f 1 FLOAT 1\n", "/KEYS f\n" + out),
        ("summarised", "/FIELDS k 1 CHARACTER 1, f 5 DFLOAT 7\n",
         "/KEYS k\n/SUMMARIZE TOTAL f\n" + out),
        ("in a layout", "/RECORDLAYOUT r { a FLOAT 2, b DFLOAT 6 }\n", "/COPY\n" + out),
        ("a key's own type", "", "/KEYS 5 DFLOAT 4\n" + out),
        ("a derived value", "/DERIVEDFIELD d 1 + 1 2 FLOAT\n",
         "/COPY\n/OUTFILE floats.out OVERWRITE\n/REFORMAT d\n"),
    ]
    for use, field, rest in refused:
        case = f"floating-point field of another length {use}"
        status, err = piped(work, source + field + rest)
        # (The arguments' line is line 1.)
        if status != 2 or "(PICDL) data type and length are incompatible" not in err \
                or "at line 3 of standard input" not in err:
            fail(case, f"exit status {status}\n{err}")
    for field, at in (("FLOAT 4", 1), ("DFLOAT 8", 5), ("FLOAT", 1), ("DFLOAT", 5)):
        for comparison, holds in (("GT 0", lambda v: v > 0), ("LT -1", lambda v: v < -1)):
            case = f"{field} {comparison}"
            task = (source + f"/FIELDS f {at} {field}\n/CONDITION c f {comparison}\n/COPY\n"
                    "/INCLUDE c\n" + out)
            status, err = piped(work, task)
            want = b"".join(struct.pack("<f", v) + struct.pack("<d", v) for v in values
                            if holds(v))
            got = read(os.path.join(work, "floats.out"))
            if status != 0 or got != want:
                fail(case, f"exit status {status}: {got!r} != {want!r}\n{err}")


def derived_length_handling(work):
    """Derived character fields with COMPRESSED (no leading or trailing blanks) and TRUNCATE (no
    padding blanks) over a field, a function's result and a constant: their bytes in a reformat,
    the order they give as keys of a sort and the records a condition on them selects."""
    lines = ["abcdefghijklmnop  x", "  ab  ", "xy", "   ", "", " b", "ab"]
    with open(os.path.join(work, "lengths.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    fields = ["/FIELDS", "rf", "1", "CHARACTER", "20"]
    bar = ["/DERIVEDFIELD", "bar", '"|"', "CHARACTER", "1"]
    cases = [
        # (case, the operation (none: a sort), derivation, further statements, expected output)
        ("compressed field", ["/COPY"], ["rf", "CHARACTER", "9", "COMPRESSED"], [],
         "abcdefghi|\nab|\nxy|\n|\n|\nb|\nab|\n"),
        ("truncated field", ["/COPY"], ["rf", "CHARACTER", "9", "TRUNCATE"], [],
         "abcdefghi|\n  ab|\nxy|\n|\n|\n b|\nab|\n"),
        ("truncated trimmed function", ["/COPY"],
         ["FUNCTIONCALL", "Trim(rf)", "CHARACTER", "3", "TRUNCATE"], [],
         "abc|\nab|\nxy|\n|\n|\nb|\nab|\n"),
        ("compressed constant", ["/COPY"], ['"  c d  "', "CHARACTER", "9", "COMPRESSED"], [],
         "c d|\n" * 7),
        ("sort on compressed key", [], ["rf", "CHARACTER", "4", "COMPRESSED"],
         ["/KEYS", "rk"],
         "|\n|\nab|\nab|\nabcd|\nb|\nxy|\n"),
        ("descending sort on truncated key", [], ["rf", "CHARACTER", "4", "TRUNCATE"],
         ["/KEYS", "rk", "DESCENDING"], "xy|\nabcd|\nab|\n b|\n  ab|\n|\n|\n"),
        ("condition on compressed field", ["/COPY"], ["rf", "CHARACTER", "9", "COMPRESSED"],
         ["/CONDITION", "c", "rk", "EQ", '"ab"', "/INCLUDE", "c"], "ab|\nab|\n"),
    ]
    out = os.path.join(work, "lengths.out")
    for case, operation, derivation, further, expected in cases:
        if os.path.exists(out):
            os.unlink(out)
        status, _, err = run(work, [*operation, "/INFILE", "lengths.txt", "STREAM", "LF", *fields,
                                    "/DERIVEDFIELD", "rk", *derivation, *bar, *further,
                                    "/OUTFILE", "lengths.out", "STREAM", "LF",
                                    "/REFORMAT", "rk,", "bar"],
                             environment={"LC_ALL": "C"})
        got = read(out)
        if status != 0 or got != expected.encode():
            fail(f"length handling: {case}", f"exit status {status}, {got!r}\n{err}")


def main():
    with tempfile.TemporaryDirectory() as work:
        derived_edited_numbers(work)
        derived_edit_masks(work)
        ebcdic_constants(work)
        selection_statistics(work)
        data_after_the_task(work)
        delimited_targets(work)
        merge_selection(work)
        merge_keys(work)
        merge_line_keys(work)
        copy_reads(work)
        read_step_records(work)
        fixed_sort_shapes(work)
        kernel_copies(work)
        line_copies(work)
        regex_extractions(work)
        date_components(work)
        derived_date_masks(work)
        text_concatenations(work)
        encoded_concatenations(work)
        long_encoded_texts(work)
        floating_point_lengths(work)
        derived_length_handling(work)
    if failures:
        sys.stderr.write(f"{len(failures)} checks failed\n")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
