#!/usr/bin/env python3
"""Checks the options of multi-level aggregate tasks through the command program on a generated
file of fields a, b, c (CHARACTER 2) and amt (EN 6): each task text and the messages it gives
before its run, in order; a ROLLUP of 17 dimensions runs.
Usage: aggregation_options_test.py <talvane program>
"""
import os
import re
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
FIELDS = ("/INFILE in.dat FIXED 21\n"
          "/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, c 5 CHARACTER 2, amt 7 EN 6\n")
OUTPUT = "/OUTFILE out.dat OVERWRITE\n"
failures = []


def messages(work, task):
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    text = done.stdout.decode("latin-1")
    return done.returncode, [m for m in re.findall(r"Talvane : \((\w+)\)", text)
                             if m not in ("PROCSTART", "VALOP", "ABORT")], text


def main():
    many = ", ".join(f"d{i}" for i in range(17))
    many_fields = "/FIELDS " + ", ".join(f"d{i} {i + 1} CHARACTER 1" for i in range(17)) + "\n"
    cases = [
        ("a CUBE group of 17 dimensions", many_fields +
         f"/DIMENSIONSET S CUBE ({many}) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["AGDMNLIM"]),
        # Its dimensions share bytes with amt: every level compares their copies in the key, not
        # the bytes the totals overwrote. Levels keeping d0-d3 hold three groups each (14 levels),
        # then A1B/A2B, A1/A2, A and the grand total: 48 records.
        ("a ROLLUP group of 17 dimensions", many_fields +
         f"/DIMENSIONSET S ROLLUP ({many}) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["COMPL"], 48),
        ("a field twice in a group",
         "/DIMENSIONSET S CUBE (a, b, a, b) /GROUPBY S /SUMMARIZE TOTAL amt\n",
         ["AGDUPDMN", "AGDUPDMN"]),
        ("one field twice in a group",
         "/DIMENSIONSET S CUBE (a, b, a) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["AGDUPDMN"]),
        ("stable and sequence check",
         "/DIMENSIONSET S CUBE (a) /GROUPBY S /SUMMARIZE TOTAL amt /STABLE /CHECKSEQUENCE\n",
         ["AGSTBLNA", "AGCSEQNA"]),
        ("keys", "/KEYS a /DIMENSIONSET S CUBE (a) /GROUPBY S /SUMMARIZE TOTAL amt\n",
         ["AGKEYSNA"]),
        ("two labels for one field",
         "/DIMENSIONSET S ROLLUP (a, b) ALLVALUELABELS a '**' b '**' a '##'\n"
         "/GROUPBY S /SUMMARIZE TOTAL amt\n", ["DUPLABEL"]),
        ("a label that does not convert",
         "/DIMENSIONSET S ROLLUP (amt) ALLVALUELABELS amt 'xx' /GROUPBY S /SUMMARIZE TOTAL amt\n",
         ["AGLABTYP"]),
        ("an undefined set", "/DIMENSIONSET S CUBE (a) /GROUPBY T /SUMMARIZE TOTAL amt\n",
         ["DMSETDEF"]),
        ("no summary", "/DIMENSIONSET S CUBE (a) /GROUPBY S\n", ["AGSFND"]),
        # A /SUMMARIZE without fields leaves the levels nothing to fold (an internal error in
        # the level set-up before).
        ("a summary without fields", "/DIMENSIONSET S CUBE (a, b) /GROUPBY S /SUMMARIZE\n",
         ["AGSFND"]),
        ("a hierarchy named twice",
         "/HIERARCHY H PARENT 'X' OFFSPRING 'A1' /DIMENSIONSET S CUBE (a HIERARCHY H HIERARCHY H)\n"
         "/GROUPBY S /SUMMARIZE TOTAL amt\n", ["AGDUPHRY"]),
        ("hierarchies naming each other",
         "/HIERARCHY A PARENT 'X' OFFSPRING B /HIERARCHY B PARENT 'Y' OFFSPRING A\n"
         "/DIMENSIONSET S CUBE (a HIERARCHY A) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["HRDFCIRC"]),
        ("a delimited hierarchy dimension in fixed records",
         "/FIELDS e 1: CHARACTER /HIERARCHY H PARENT 'X' OFFSPRING 'A1'\n"
         "/DIMENSIONSET S CUBE (e HIERARCHY H) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["PQLUN"]),
        # A hierarchy dimension running to the record's end over the total's bytes: an element
        # above the leaves would be written where the total is (an element shorter than the
        # text leaves the total's place outside the record), with labels or without.
        *((f"a hierarchy dimension to the record's end over the total, {what}",
           "/FIELDS t 5 CHARACTER /HIERARCHY H PARENT 'X' OFFSPRING 'C1'\n"
           f"/DIMENSIONSET S {dimensions} /GROUPBY S /SUMMARIZE TOTAL amt\n", ["PQLUN"])
          for what, dimensions in (
              ("in a ROLLUP", "ROLLUP (a, t HIERARCHY H) ALLVALUELABELS a '**' t '**' "
                              "ORPHANVALUES H INCLUDE NOWARN"),
              ("in a SUBCUBE without orphans", "SUBCUBE G (t HIERARCHY H) "
                                                "ORPHANVALUES H OMIT NOWARN"))),
        # A derived field has no place in the records for the label of the sets that drop it
        # (its SUBCUBE without labels runs).
        ("a derived dimension of a CUBE", "/DERIVEDFIELD y a\n"
         "/DIMENSIONSET S CUBE (a, y) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["PQLUN"]),
        ("a derived dimension of a SUBCUBE", "/DERIVEDFIELD y a\n"
         "/DIMENSIONSET S SUBCUBE (b, y) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["COMPL"], 3),
        # A derived hierarchy dimension has no place in the records for an element above the
        # leaves either: refused in a SUBCUBE that omits the orphans (no label asked), as a copy
        # of a field and as a value the task computes, alone and beside another dimension.
        *((f"a derived hierarchy dimension, {what}",
           "/HIERARCHY H PARENT 'X' OFFSPRING 'A1', OFFSPRING 'A2'\n" + derived +
           f"/DIMENSIONSET S SUBCUBE G ({dimensions}) ORPHANVALUES H OMIT NOWARN\n"
           "/GROUPBY S /SUMMARIZE TOTAL amt\n", ["PQLUN"])
          for what, derived, dimensions in (
              ("a copy of a field", "/DERIVEDFIELD y a\n", "y HIERARCHY H"),
              ("a text the task computes, beside another",
               "/DERIVEDFIELD y FUNCTIONCALL ToUpper(a) 2 CHARACTER\n", "b, y HIERARCHY H"))),
        # Sources of different encodings never reach the run, whose delimited dimensions and
        # labels read every source's records in one encoding.
        ("sources of different encodings",
         "/INFILE in.dat STREAM LF FIELDSEPARATOR ',' ENCODING UTF-16BE\n"
         "/DIMENSIONSET S CUBE (a, b) /GROUPBY S /SUMMARIZE TOTAL amt\n", ["UCES"]),
        # The subcube test belongs to the records an aggregate writes: refused in a key and in
        # a target selection of a sort.
        ("IsSubcubeRecord in a sort's key",
         "/DIMENSIONSET S SUBCUBE G (a)\n"
         "/DERIVEDFIELD g FUNCTIONCALL IsSubcubeRecord(\"S.G\") 1 EN\n/KEYS g\n", ["SUBFUNIV"]),
        ("IsSubcubeRecord in a sort's selection",
         "/DIMENSIONSET S SUBCUBE G (a)\n"
         "/DERIVEDFIELD g FUNCTIONCALL IsSubcubeRecord(\"S.G\") 1 EN\n/CONDITION c g = 1\n"
         "/KEYS a\n" + OUTPUT + "/INCLUDE c\n", ["SUBFUNIV"]),
    ]
    # What some messages show: their inserts, and the place of the text they name.
    shown = {
        "a CUBE group of 17 dimensions":
            "(AGDMNLIM) number of dimensions in an aggregation group (17) exceeds the limit (16)",
        "one field twice in a group":
            "    /DIMENSIONSET S CUBE (a, b, a) /GROUPBY S /SUMMARIZE TOTAL amt\n" +
            " " * len("    /DIMENSIONSET S CUBE (a, b, ") + "^\n",
        "a derived hierarchy dimension, a text the task computes, beside another":
            "(PQLUN) unsupported option",
    }
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "in.dat"), "w") as f:
            f.write("A1B1C1000010abcdefgh\nA1B2C1000020abcdefgh\nA2B1C1000005abcdefgh\n")
        for what, task, expected, *records in cases:
            status, got, text = messages(work, FIELDS + task + ("" if "/OUTFILE" in task else OUTPUT))
            if records:
                # A task that runs: its record count.
                with open(os.path.join(work, "out.dat"), "rb") as f:
                    got.append(len(f.read()) // 21)
                expected = expected + records
            if got != expected or status != (0 if records else 2) or \
                    shown.get(what, "") not in text:
                failures.append(what)
                sys.stderr.write(f"failed: {what}: status {status}, {got} != {expected}\n{text}\n")
    print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
