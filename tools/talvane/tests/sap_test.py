#!/usr/bin/env python3
"""Runs tasks with an SAP connection through the command program against the SAP wrapper
stand-in (drivers/VHSap7xDriver_64) serving the function modules of the SAP layer's test data:
/SAPINPUT sources call their function module once, or once per record of a parameter file, and
the records written are the rows the module gives, computed here from the module's description
file; a rejected parameter set is reported with its record and the module is not called with
it; a refused logon ends the run with its number and leaves the password in no message or log.
Usage: sap_test.py <talvane program> <stand-in folder> <module folder>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
STAND_IN = os.path.abspath(sys.argv[2])
MODULES = os.path.abspath(sys.argv[3])
failures = []

PASSWORD = "p"
CONNECTION = f"/SAPCONNECTION PRD CLIENT '800' USER 'u' '{PASSWORD}' ALIAS sap\n"


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(work, task):
    log = os.path.join(work, "standin.log")
    if os.path.exists(log):
        os.remove(log)
    out = os.path.join(work, "out.txt")
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, TLVSAP_STANDIN_DIR=MODULES, TLVSAP_STANDIN_LOG=log)
    env["LD_LIBRARY_PATH"] = STAND_IN + (":" + env["LD_LIBRARY_PATH"]
                                         if env.get("LD_LIBRARY_PATH") else "")
    env.pop("RFC_INI", None)
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    calls = ""
    if os.path.exists(log):
        with open(log, encoding="latin-1") as f:
            calls = f.read()
    data = b""
    if os.path.exists(out):
        with open(out, "rb") as f:
            data = f.read()
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1"), \
        calls, data


def module_rows(module, parameter, imports):
    """The rows of a table parameter for the import values, as the description file gives them:
    a row without WHEN always, a row WHEN NAME=value when the import has that value."""
    rows = []
    with open(os.path.join(MODULES, module + ".fm"), encoding="latin-1") as f:
        for line in f:
            words = line.split()
            if len(words) < 3 or words[0] != "ROW" or words[1] != parameter:
                continue
            if words[2] == "WHEN":
                name, value = words[3].split("=", 1)
                if imports.get(name) != value:
                    continue
                rows.append(words[4].split("|"))
            else:
                rows.append(words[2].split("|"))
    return rows


def items_of(data):
    """ITEMS records as written: X (4 characters in a place of 16 bytes), Y (a 4-byte integer),
    a line end."""
    records = []
    width = 16 + 4 + 1
    if len(data) % width != 0:
        return None
    for at in range(0, len(data), width):
        x = data[at:at + 16].decode("latin-1").rstrip(" ")
        (y,) = struct.unpack("<i", data[at + 16:at + 20])
        records.append([x, str(y)])
    return records


def check_clean(case, output):
    if "runtime error" in output or "AddressSanitizer" in output or "not built" in output:
        fail(case, output)


def call_once(work):
    case = "call once"
    code, output, calls, data = run(
        work, CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_ADDRESS PARAMETERIN NAME VALUE "
        "'smith' PARAMETEREXTRACT ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 0:
        fail(case, f"exit {code}: {output}")
    if calls.count("call Z_ADDRESS") != 1 or "call Z_ADDRESS NAME=smith\n" not in calls:
        fail(case, f"calls: {calls}")
    expected = module_rows("Z_ADDRESS", "ITEMS", {"NAME": "smith"})
    if items_of(data) != expected:
        fail(case, f"records {items_of(data)} != {expected}")


def call_repeatedly(work):
    # The second name does not fit the ten characters of NAME: that set is rejected.
    names = ["smith", "abcdefghijkl", "jones"]
    with open(os.path.join(work, "names.txt"), "w") as f:
        for name in names:
            f.write(name.ljust(12) + "\n")
    case = "call repeatedly"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE names.txt ALIAS pf\n/FIELDS nm 1 CHARACTER 12\n"
        "/SAPINPUT sap RFM CALLREPEATEDLY Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME FIELD nm "
        "PARAMETEREXTRACT ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if calls.count("call Z_ADDRESS") != 2 or "NAME=smith\n" not in calls or \
            "NAME=jones\n" not in calls:
        fail(case, f"calls: {calls}")
    expected = module_rows("Z_ADDRESS", "ITEMS", {"NAME": "smith"}) + \
        module_rows("Z_ADDRESS", "ITEMS", {"NAME": "jones"})
    if items_of(data) != expected:
        fail(case, f"records {items_of(data)} != {expected}")
    # One rejected set: its summary, the value that is too large and the record.
    if output.count("(SIPV)") != 1 or output.count("(VSIP)") != 1 or \
            "X'6162636465666768696A6B6C'" not in output or "abcdefghijkl" not in output:
        fail(case, f"messages: {output}")
    # The rejected set is a record's error (severity 2 of the database layer, reported with
    # its record): the run goes on to its end and completes with status 1, never aborted.
    if code != 1 or "(ABORT)" in output:
        fail(case, f"exit {code}")

    # Values the parameter file's records do not hold at a fixed place (derived fields, one of
    # bytes after the record's first, one a number computed from a text): the reader's copy
    # writes them, and the module gets each record's own.
    case = "call repeatedly with derived values"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE names.txt ALIAS pf\n/FIELDS nm 1 CHARACTER 12, tail 4 "
        "CHARACTER 9\n/DERIVEDFIELD nm5 tail CHARACTER 5\n/SAPINPUT sap RFM CALLREPEATEDLY "
        "Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME FIELD nm5 PARAMETEREXTRACT ITEMS ALIAS "
        "src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    expected_calls = "".join(f"call Z_ADDRESS NAME={name.ljust(12)[3:8].rstrip()}\n"
                             for name in names)
    if code != 0 or expected_calls not in calls:
        fail(case, f"exit {code}, calls: {calls}, {output}")

    # A value that tests which source a record comes from cannot be passed: 2929 before any
    # call.
    case = "import value with an alias comparison"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE names.txt ALIAS pf\n/FIELDS nm 1 CHARACTER 12\n"
        "/CONDITION frompf ALIAS EQ pf\n/DERIVEDFIELD which IF frompf THEN nm ELSE nm\n"
        "/SAPINPUT sap RFM CALLREPEATEDLY Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME FIELD "
        "which PARAMETEREXTRACT ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 2 or "call " in calls or "(FMPARALI)" not in output or \
            '("NAME")' not in output:
        fail(case, f"exit {code}, calls: {calls}, {output}")

    # Constants only: still one call per parameter-file record.
    case = "call repeatedly with constants"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE names.txt ALIAS pf\n/SAPINPUT sap RFM CALLREPEATEDLY "
        "Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME VALUE 'jones' PARAMETEREXTRACT ITEMS "
        "ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 0 or calls.count("call Z_ADDRESS NAME=jones\n") != 3:
        fail(case, f"exit {code}, calls: {calls}, {output}")
    if items_of(data) != module_rows("Z_ADDRESS", "ITEMS", {"NAME": "jones"}) * 3:
        fail(case, f"records {items_of(data)}")

    # An empty parameter file: the module is never called.
    open(os.path.join(work, "empty.txt"), "w").close()
    case = "empty parameter file"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE empty.txt ALIAS pf\n/FIELDS nm 1 CHARACTER 12\n"
        "/SAPINPUT sap RFM CALLREPEATEDLY Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME FIELD nm "
        "PARAMETEREXTRACT ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 0 or "call " in calls or data:
        fail(case, f"exit {code}, calls: {calls}, {len(data)} bytes, {output}")


def delimited_parameter_files(work):
    """Parameter files of delimited records: fields found by the file's separators (and
    enclosing pairs) are read from each record as it is, values derived from them through the
    reader's copy; the module gets each record's own values."""
    with open(os.path.join(work, "names.csv"), "w") as f:
        f.write('xxsmith,7\n"jones",10\nqqabcdefghijkl,3\n')
    with open(os.path.join(work, "pairs.csv"), "w") as f:
        f.write("ab,42\nccc,-9\n")
    names = "/INFILE names.csv ALIAS pf STREAM LF FIELDSEPARATOR ','"
    pairs = ("/INFILE pairs.csv ALIAS pf STREAM LF FIELDSEPARATOR ','\n"
             "/FIELDS k 1: - 1: CHARACTER, n 2: - 2: EN\n")
    address = "Z_ADDRESS PARAMETERFILE pf PARAMETERIN NAME FIELD nm PARAMETEREXTRACT ITEMS"
    tags = "Z_TAGS PARAMETERFILE pf PARAMETERIN TAGS TABLE {} PARAMETEREXTRACT TAGS"
    # Values of varying length beside derived ones: the reader's copy builds a record of the
    # values, so a value after a varying one is still found. A label longer than LABEL's three
    # characters rejects its set alone, shown with the record's own values.
    with open(os.path.join(work, "labels.csv"), "w") as f:
        f.write("ab,4\n,7\nabcd,9\nxyz,12\n")
    with open(os.path.join(work, "tags.csv"), "w") as f:
        f.write("ab,4\n,7\nabcd,9\nxyz,12\n")
    # Empty values in the first, a middle and the last row of a table column, beside a column
    # without empties: each row keeps its place, the same from delimited and from fixed places;
    # an empty text is blank, an empty number 0.
    with open(os.path.join(work, "rows.csv"), "w") as f:
        f.write(",mm,zz\naa,,zz\naa,mm,\n")
    with open(os.path.join(work, "rows.txt"), "w") as f:
        f.write("  mmzz\naa  zz\naamm  \n")
    with open(os.path.join(work, "numbers.csv"), "w") as f:
        f.write("ab,4\nc,\n,\n")
    rows_table = tags.format("(a, 1), (b, 2), (c, 3)")
    rows_calls = ["TAGS.K=[,mm,zz] TAGS.N=[1,2,3]", "TAGS.K=[aa,,zz] TAGS.N=[1,2,3]",
                  "TAGS.K=[aa,mm,] TAGS.N=[1,2,3]"]
    labels = ("/INFILE labels.csv ALIAS pf STREAM LF FIELDSEPARATOR ','\n"
              "/FIELDS lb 1: - 1: CHARACTER, c 2: - 2: EN\n/DERIVEDFIELD c4 c EN 4\n")
    cases = [
        # (name, definitions, module and parameters, the calls, the rejected set's record text
        # or None)
        ("delimited field", names + "\n/FIELDS nm 1: - 1: CHARACTER\n", address,
         ["NAME=xxsmith", 'NAME="jones"'], "qqabcdefghijkl,3"),
        ("enclosed field", names + " ENCLOSEDBY '\"'\n/FIELDS nm 1: - 1: CHARACTER\n", address,
         ["NAME=xxsmith", "NAME=jones"], "qqabcdefghijkl,3"),
        ("part of a field", names + "\n/FIELDS nm 1:3 - 1: CHARACTER\n", address,
         ["NAME=smith", 'NAME=ones"'], "qqabcdefghijkl,3"),
        ("derived from a delimited field",
         names + "\n/FIELDS nm0 1: - 1: CHARACTER\n/DERIVEDFIELD nm nm0 CHARACTER 7\n", address,
         ["NAME=xxsmith", 'NAME="jones"', "NAME=qqabcde"], None),
        ("delimited table rows", pairs, tags.format("(k, n)"),
         ["TAGS.K=[ab] TAGS.N=[42]", "TAGS.K=[ccc] TAGS.N=[-9]"], None),
        ("delimited rows beside constants", pairs, tags.format("('x', 1), (k, n)"),
         ["TAGS.K=[x,ab] TAGS.N=[1,42]", "TAGS.K=[x,ccc] TAGS.N=[1,-9]"], None),
        ("delimited field beside a derived value", pairs + "/DERIVEDFIELD n4 n EN 4\n",
         tags.format("(k, n4)"), ["TAGS.K=[ab] TAGS.N=[42]", "TAGS.K=[ccc] TAGS.N=[-9]"], None),
        ("varying value before a derived one", labels,
         "Z_LABEL PARAMETERFILE pf PARAMETERIN LABEL FIELD lb PARAMETERIN COUNT FIELD c4 "
         "PARAMETEREXTRACT RESULT",
         ["LABEL=ab COUNT=4", "LABEL= COUNT=7", "LABEL=xyz COUNT=12"], "abcd"),
        ("varying values in a table beside derived ones", labels.replace("labels", "tags"),
         "Z_TAGS PARAMETERFILE pf PARAMETERIN TAGS TABLE (lb, c4), ('q', 1) "
         "PARAMETEREXTRACT TAGS",
         ["TAGS.K=[ab,q] TAGS.N=[4,1]", "TAGS.K=[,q] TAGS.N=[7,1]",
          "TAGS.K=[abcd,q] TAGS.N=[9,1]", "TAGS.K=[xyz,q] TAGS.N=[12,1]"], None),
        ("empty values in delimited table rows",
         "/INFILE rows.csv ALIAS pf STREAM LF FIELDSEPARATOR ','\n"
         "/FIELDS a 1: - 1: CHARACTER, b 2: - 2: CHARACTER, c 3: - 3: CHARACTER\n",
         rows_table, rows_calls, None),
        ("empty numbers in delimited table rows", pairs.replace("pairs", "numbers"),
         tags.format("(k, n), ('q', 1)"),
         ["TAGS.K=[ab,q] TAGS.N=[4,1]", "TAGS.K=[c,q] TAGS.N=[0,1]",
          "TAGS.K=[,q] TAGS.N=[0,1]"], None),
        ("blank values in fixed table rows",
         "/INFILE rows.txt ALIAS pf\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, "
         "c 5 CHARACTER 2\n", rows_table, rows_calls, None),
    ]
    for name, definitions, module, expected, rejected in cases:
        case = f"parameter file: {name}"
        code, output, calls, data = run(
            work, CONNECTION + definitions + f"/SAPINPUT sap RFM CALLREPEATEDLY {module} "
            "ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
        check_clean(case, output)
        want = [f"call {module.split()[0]} {e}" for e in expected]
        got = [line for line in calls.splitlines() if line.startswith("call ")]
        if got != want or code != (1 if rejected else 0) or "not built" in output \
                or "(ABORT)" in output:
            fail(case, f"exit {code}, calls: {got} != {want}, {output}")
        if rejected and (output.count("(SIPV)") != 1 or rejected not in output):
            fail(case, f"messages: {output}")
        if module.endswith("PARAMETEREXTRACT TAGS"):
            # The module gives the rows back: each row in its place, an empty value blank.
            rows = []
            for call in expected:
                k, n = (part.split("=", 1)[1][1:-1].split(",") for part in call.split())
                rows += [list(row) for row in zip(k, n)]
            if tags_of(data) != rows:
                fail(case, f"records {tags_of(data)} != {rows}")


def constants(work):
    """Constants written in their own encoding or form reach the module as the texts, bytes and
    dates they stand for: UTF-8 and locale texts, hexadecimal bytes, dates and times as text."""
    cases = [
        # (module and parameters, the call the stand-in logs, in UTF-8)
        ("Z_ADDRESS PARAMETERIN NAME VALUE U'smith' PARAMETEREXTRACT ITEMS", "NAME=smith"),
        ("Z_ADDRESS PARAMETERIN NAME VALUE L'smith' PARAMETEREXTRACT ITEMS", "NAME=smith"),
        ('Z_ADDRESS PARAMETERIN NAME VALUE X"736D697468" PARAMETEREXTRACT ITEMS', "NAME=smith"),
        ("Z_ADDRESS PARAMETERIN NAME VALUE U'Z\u00fcrich' PARAMETEREXTRACT ITEMS",
         "NAME=Z\u00fcrich"),
        ("Z_DATES PARAMETERIN DAY VALUE '2026-12-14' PARAMETEREXTRACT RESULT", "DAY=20261214"),
        ("Z_DATES PARAMETERIN TIME VALUE '10:11:12' PARAMETEREXTRACT RESULT", "TIME=101112"),
    ]
    for module, expected in cases:
        case = f"constant {module.split()[4]}"
        code, output, calls, data = run(
            work, CONNECTION + f"/SAPINPUT sap RFM CALLONCE {module} ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        check_clean(case, output)
        want = f"call {module.split()[0]} {expected}\n".encode().decode("latin-1")
        got = "".join(line + "\n" for line in calls.splitlines() if line.startswith("call "))
        if code != 0 or got != want or "not built" in output:
            fail(case, f"exit {code}, calls: {got!r} != {want!r}, {output}")


def every_leaf(work):
    # Without parameters to extract every leaf of the module's tree is a column, in the tree's
    # order (the import NAME first, empty in the results): one record per ITEMS row.
    case = "every leaf"
    code, output, calls, data = run(
        work, CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_ADDRESS PARAMETERIN NAME VALUE "
        "'smith' ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    width = 40 + 20 + 20 + 16 + 4 + 1
    if code != 0 or len(data) % width != 0:
        fail(case, f"exit {code}, {len(data)} bytes: {output}")
        return
    # A structure takes the first row that applies.
    a, b = module_rows("Z_ADDRESS", "ADDR", {"NAME": "smith"})[0]
    expected = [["", a, b, x, y] for x, y in module_rows("Z_ADDRESS", "ITEMS", {"NAME": "smith"})]
    got = []
    for at in range(0, len(data), width):
        row = data[at:at + width]
        texts = [row[0:40], row[40:60], row[60:80], row[80:96]]
        got.append([t.decode("latin-1").rstrip(" ") for t in texts] +
                   [str(struct.unpack("<i", row[96:100])[0])])
    if got != expected:
        fail(case, f"records {got} != {expected}")


def tags_of(data):
    """TAGS records as written: K (4 characters in a place of 16 bytes), N (a 4-byte integer),
    a line end."""
    return items_of(data)


def import_tables(work):
    """Tables of constants given to an import table: the module gets each column's rows (the
    stand-in logs them) and, having no rows of its own, gives them back as the table's rows."""
    rows = [("a", 1), ("bb", 22), ("ccc", 333)]
    table = ", ".join(f"('{k}', {n})" for k, n in rows)
    case = "import table"
    code, output, calls, data = run(
        work, CONNECTION + f"/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE {table} "
        "PARAMETEREXTRACT TAGS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    expected_call = "call Z_TAGS TAGS.K=[{}] TAGS.N=[{}]\n".format(
        ",".join(k for k, _ in rows), ",".join(str(n) for _, n in rows))
    if code != 0 or calls.count("call Z_TAGS") != 1 or expected_call not in calls:
        fail(case, f"exit {code}, calls: {calls}, {output}")
    got = tags_of(data)
    if got != [[k, str(n)] for k, n in rows]:
        fail(case, f"records {got} != {rows}")

    # The rows given choose the export; one column is enough for a table.
    for keys, seen in ((["a", "bb", "ccc"], "three"), (["a"], "other")):
        case = f"import table chooses {seen}"
        table = ", ".join(f"('{k}')" for k in keys)
        code, output, calls, data = run(
            work, CONNECTION + f"/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE {table} "
            "PARAMETEREXTRACT SEEN ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
        check_clean(case, output)
        if code != 0 or f"TAGS.K=[{','.join(keys)}]" not in calls:
            fail(case, f"exit {code}, calls: {calls}, {output}")
        if data.decode("latin-1").rstrip("\n").rstrip(" ") != seen:
            fail(case, f"records {data!r}")

    # The same table with a parameter file: one call per record, each with the table.
    with open(os.path.join(work, "three.txt"), "w") as f:
        f.write("x\ny\nz\n")
    case = "import table called repeatedly"
    code, output, calls, data = run(
        work, CONNECTION + "/INFILE three.txt ALIAS pf\n/SAPINPUT sap RFM CALLREPEATEDLY Z_TAGS "
        "PARAMETERFILE pf PARAMETERIN TAGS TABLE ('a', 1), ('bb', 2) PARAMETEREXTRACT TAGS "
        "ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 0 or calls.count("call Z_TAGS TAGS.K=[a,bb] TAGS.N=[1,2]\n") != 3:
        fail(case, f"exit {code}, calls: {calls}, {output}")
    if tags_of(data) != [["a", "1"], ["bb", "2"]] * 3:
        fail(case, f"records {tags_of(data)}")

    # A value too large for its column rejects the set: its message shows that row's value.
    case = "import table value too large"
    code, output, calls, data = run(
        work, CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE ('a', 1), "
        "('abcdefg', 2) PARAMETEREXTRACT TAGS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 1 or "(ABORT)" in output or "call " in calls or output.count("(SIPV)") != 1 or \
            output.count("(VSIP)") != 1 or "X'61626364656667'" not in output:
        fail(case, f"exit {code}, calls: {calls}, {output}")

    # Checks before any call: rows of different types, more columns than the table has.
    for table, mnemonic in (("('a', 1), (2, 3)", "(FMTBLRIC)"),
                            ("('a', 1, 'x')", "(IPTD)")):
        case = f"import table {mnemonic}"
        code, output, calls, data = run(
            work, CONNECTION + f"/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE {table} "
            "PARAMETEREXTRACT TAGS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
        check_clean(case, output)
        if code != 2 or "call " in calls or mnemonic not in output:
            fail(case, f"exit {code}, calls: {calls}, {output}")
    if "values at rows 1 and 2, of column 1 in function module import table \"TAGS\"" not in \
            run(work, CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE "
                "('a', 1), (2, 3) ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")[1]:
        fail("2873 text", "rows, column or table name")


def table_values(work):
    """Import tables whose rows mix signed constants and parameter-file fields, and date columns:
    the module gets each record's rows (the stand-in logs them and gives them back)."""
    with open(os.path.join(work, "pairs.txt"), "w") as f:
        f.write("ab  0042000123\nccc 0007-00009\n")
    fields = ("/INFILE pairs.txt ALIAS pf\n/FIELDS k 1 CHARACTER 4, n 5 EN 4, m 9 EN 6\n"
              "/DERIVEDFIELD d4 m + 1 EN 4\n")
    cases = [
        # (table, expected call per record, or a stop's text)
        ("('a', -1), ('bb', 2)", ["TAGS.K=[a,bb] TAGS.N=[-1,2]"] * 2),
        ("('x', 1), (k, n), ('zz', -3)",
         ["TAGS.K=[x,ab,zz] TAGS.N=[1,42,-3]", "TAGS.K=[x,ccc,zz] TAGS.N=[1,7,-3]"]),
        ("(k, m), ('c', -7)", ["TAGS.K=[ab,c] TAGS.N=[123,-7]", "TAGS.K=[ccc,c] TAGS.N=[-9,-7]"]),
        # Numbers of other formats are converted into the column's by the reader's copy.
        ("(k, n), ('m', m)", ["TAGS.K=[ab,m] TAGS.N=[42,123]", "TAGS.K=[ccc,m] TAGS.N=[7,-9]"]),
        ("(k, m), ('m', n), ('c', -7)",
         ["TAGS.K=[ab,m,c] TAGS.N=[123,42,-7]", "TAGS.K=[ccc,m,c] TAGS.N=[-9,7,-7]"]),
        ("(k, d4), ('z', n)", ["TAGS.K=[ab,z] TAGS.N=[124,42]", "TAGS.K=[ccc,z] TAGS.N=[-8,7]"]),
    ]
    for table, expected in cases:
        case = f"import table {table}"
        code, output, calls, data = run(
            work, CONNECTION + fields + "/SAPINPUT sap RFM CALLREPEATEDLY Z_TAGS PARAMETERFILE pf "
            f"PARAMETERIN TAGS TABLE {table} PARAMETEREXTRACT TAGS ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        if isinstance(expected, str):
            if code != 2 or expected not in output or "call " in calls:
                fail(case, f"exit {code}, calls: {calls}, {output}")
            continue
        check_clean(case, output)
        want = "".join(f"call Z_TAGS {e}\n" for e in expected)
        if code != 0 or want not in calls or calls.count("call ") != len(expected):
            fail(case, f"exit {code}, calls: {calls}, {output}")
        rows = []
        for e in expected:
            keys, numbers = (part.split("=", 1)[1].strip("[]").split(",") for part in e.split())
            rows += [[key, number] for key, number in zip(keys, numbers)]
        if tags_of(data) != rows:
            fail(case, f"records {tags_of(data)} != {rows}")
    # A field with its sign given to a module called once is refused (2819).
    case = "import table field called once"
    code, output, calls, data = run(
        work, CONNECTION + fields + "/SAPINPUT sap RFM CALLONCE Z_TAGS PARAMETERIN TAGS TABLE "
        "(k, n) PARAMETEREXTRACT TAGS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    if code != 2 or "(FMPARFLD)" not in output or "call " in calls:
        fail(case, f"exit {code}, calls: {calls}, {output}")

    # A date column: texts in a default form become dates beside the file's dates.
    with open(os.path.join(work, "days.txt"), "w") as f:
        f.write("2026-12-14\n2027-01-31\n")
    days = "/INFILE days.txt ALIAS pf\n/FIELDS d 1 DATETIME (YEAR-MM0-DD0) 10\n"
    for table, expected in (("(d), ('2026-02-03')", ["20261214,20260203", "20270131,20260203"]),
                            ("('2026-02-03'), (d)", ["20260203,20261214", "20260203,20270131"])):
        case = f"date table {table}"
        code, output, calls, data = run(
            work, CONNECTION + days + "/SAPINPUT sap RFM CALLREPEATEDLY Z_DATES PARAMETERFILE pf "
            f"PARAMETERIN DAYS TABLE {table} PARAMETEREXTRACT DAYS ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        check_clean(case, output)
        want = "".join(f"call Z_DATES DAYS.D=[{e}]\n" for e in expected)
        if code != 0 or want not in calls:
            fail(case, f"exit {code}, calls: {calls}, {output}")
    # A column of texts alone is a date column for a date parameter when every row is a date
    # with exactly the parameter's parts.
    for table, expected in (("('2026-12-14'), ('2027-01-31'), ('2028-02-29')",
                             "20261214,20270131,20280229"),
                            ("('2026-12-14'), ('10:11:12')", None),
                            ("('2026-12-14 10:11:12'), ('2027-01-31')", None),
                            ("('2026-12-14'), ('never')", None)):
        case = f"date table of texts {table}"
        code, output, calls, data = run(
            work, CONNECTION + "/SAPINPUT sap RFM CALLONCE Z_DATES "
            f"PARAMETERIN DAYS TABLE {table} PARAMETEREXTRACT DAYS ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        if expected is None:
            if code != 2 or "(FMPARTYP)" not in output or "call " in calls:
                fail(case, f"exit {code}, calls: {calls}, {output}")
            continue
        check_clean(case, output)
        if code != 0 or calls.count(f"call Z_DATES DAYS.D=[{expected}]\n") != 1:
            fail(case, f"exit {code}, calls: {calls}, {output}")
    for text, row in (("2026-13-03", 2), ("tomorrow", 2), ("12/14/2026", 1)):
        table = f"('{text}'), (d)" if row == 1 else f"(d), ('{text}')"
        case = f"date table {text}"
        code, output, calls, data = run(
            work, CONNECTION + days + "/SAPINPUT sap RFM CALLREPEATEDLY Z_DATES PARAMETERFILE pf "
            f"PARAMETERIN DAYS TABLE {table} PARAMETEREXTRACT DAYS ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        message = (f'(FMIVDATE) date or time value "{text}" at row {row}, column 1, of function '
                   'module import table "DAYS", is not in the expected format')
        if code != 2 or message not in output or "call " in calls:
            fail(case, f"exit {code}, calls: {calls}, {output}")


def description_failures(work):
    """Modules whose results cannot be described: each failure is reported and the run ends
    before any call."""
    cases = [
        ("Z_ADDRESS PARAMETERIN NAME VALUE 'smith' PARAMETEREXTRACT NOSUCH "
         "PARAMETEREXTRACT MISSING", ["(COLDSNAV)", "(VAIP)"], 2),
        ("Z_TWO_TABLES", ["(COLDSNAV)", "(MTES)", '"ITEMS,ORDERS"'], 1),
        ("Z_EMPTY", ["(COLDSNAV)", "(SFMP)"], 1),
        # The required HEAD.KEY has no value.
        ("Z_NESTED PARAMETEREXTRACT RESULT", ["(IPDE)", '"HEAD.KEY"'], 1),
    ]
    for call, parts, count in cases:
        code, output, calls, data = run(
            work, CONNECTION + f"/SAPINPUT sap RFM CALLONCE {call} ALIAS src\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE\n")
        check_clean(call, output)
        if code != 2 or "call " in calls or any(p not in output for p in parts):
            fail(call, f"exit {code}, calls {calls}: {output}")
        if output.count(parts[1]) != count:
            fail(call, f"{parts[1]} not {count} times: {output}")


def refused_logon(work):
    case = "refused logon"
    secret = "Wrong77pw"
    code, output, calls, data = run(
        work, f"/SAPCONNECTION PRD CLIENT '800' USER 'u' '{secret}' ALIAS sap\n"
        "/SAPINPUT sap RFM CALLONCE Z_ADDRESS PARAMETERIN NAME VALUE 'smith' PARAMETEREXTRACT "
        "ITEMS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
    check_clean(case, output)
    if code != 2 or "(DBCNNTEH)" not in output or "call " in calls:
        fail(case, f"exit {code}, calls: {calls}, {output}")
    if secret in output or secret in calls:
        fail(case, "the password was shown")
    # A user name or password of blanks is refused before any logon.
    for credentials, mnemonic in (("'   ' 'p'", "(SAPUSERE)"), ("'u' '   '", "(SAPPASSE)")):
        code, output, calls, data = run(
            work, f"/SAPCONNECTION PRD CLIENT '800' USER {credentials} ALIAS sap\n"
            "/SAPINPUT sap RFM CALLONCE Z_ADDRESS ALIAS src\n/COPY\n/OUTFILE out.txt OVERWRITE\n")
        check_clean(mnemonic, output)
        if code != 2 or mnemonic not in output or "(DBCNNTEH)" not in output or calls:
            fail(mnemonic, f"exit {code}, calls: {calls}, {output}")


def main():
    if not os.path.exists(os.path.join(STAND_IN, "libVHSap7xDriver_64.so")):
        sys.stderr.write("the SAP stand-in is not built\n")
        return 1
    work = tempfile.mkdtemp(prefix="talvane-sap-")
    try:
        call_once(work)
        call_repeatedly(work)
        delimited_parameter_files(work)
        constants(work)
        every_leaf(work)
        import_tables(work)
        table_values(work)
        description_failures(work)
        refused_logon(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.stderr.write(f"{len(failures)} case(s) failed\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
