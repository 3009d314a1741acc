#!/usr/bin/env python3
"""Runs sorts and summaries keyed by delimited fields through the command program on generated
data, in memory and through sortwork, with one phase-1 reader and with three: character and
edited-numeric keys, ascending and descending, alone and together, against GNU sort -s on the
same lines; keys over fields in scientific notation and unsigned display decimals of a delimited
layout against GNU sort -s -g and bytewise; summaries whose summed field lies before the key (so
a total that widens its record moves the key) against a python3 fold; keys over fields read with
enclosing characters (holding separators and doubled closing characters, some numbers enclosed)
sorted and summarised against python3's reading of the same lines; a key collated by the locale
over six bytes of a delimited field against python3's locale.strxfrm, and one collated by a
sequence that ignores a character against python3's weights; such keys over fields without a
length of their own (plain and enclosed, null when blank, long values sharing long beginnings)
against GNU sort and python3's locale.strcoll; weighed keys of six bytes over enclosed fields
against python3's csv and weights.
Usage: delimited_keys_test.py <talvane program>
"""
import functools
import locale
import os
import random
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

TALVANE = os.path.abspath(sys.argv[1])
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why[:2000]}\n")


def run(work, task, environment):
    env = dict(os.environ)
    env.pop("VARNHOLT_PARALLEL_INPUT", None)
    env.update(environment)
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stderr.decode("latin-1")


def number(rng):
    """An edited number as a file would hold it: a sign, digits, sometimes a fraction."""
    whole = rng.choice([rng.randrange(10), rng.randrange(1000), rng.randrange(10 ** 9)])
    text = str(whole)
    if rng.random() < 0.4:
        text += "." + "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 4)))
    if rng.random() < 0.3:
        text = "-" + text
    return text


def lines_for(rng, count):
    letters = "abcdefghij"
    out = []
    for i in range(count):
        name = "".join(rng.choice(letters) for _ in range(rng.randrange(1, 6)))
        tag = "t%06d" % i
        out.append(f"{name},{number(rng)},{tag}")
    return out


# (case, key statement, GNU sort key options)
KEY_CASES = [
    ("number ascending", "/KEYS n", ["-k2,2n"]),
    ("number descending", "/KEYS n DESCENDING", ["-k2,2nr"]),
    ("name ascending", "/KEYS a", ["-k1,1"]),
    ("name then number descending", "/KEYS a, n DESCENDING", ["-k1,1", "-k2,2nr"]),
    ("number then name", "/KEYS n, a", ["-k2,2n", "-k1,1"]),
]

MEMORY = [("in memory", ""), ("through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n")]
READERS = [("one reader", {}), ("three readers", {"VARNHOLT_PARALLEL_INPUT": "3"})]


def spread_readers(where):
    """The serial phase 1 and the parallel one (asked for inputs of any size), under LC_ALL
    where: spans built from their fields are kept behind each stored record's data."""
    return [(f"LC_ALL {where}", {"LC_ALL": where}),
            (f"LC_ALL {where}, the parallel phase 1",
             {"LC_ALL": where, "VARNHOLT_ULTRA": "1234", "VARNHOLT_MIN_PP_FSIZE": "1"})]


def check_settings(work, name, task_body, expected, oracle, readers=READERS):
    """Runs the task in memory and through sortwork with each reader setting and compares
    out.txt with the expected bytes."""
    for memory_name, memory in MEMORY:
        for readers_name, environment in readers:
            case = ", ".join(filter(None, (name, memory_name, readers_name)))
            status, err = run(work, memory + task_body, environment)
            if status != 0:
                fail(case, f"status {status}: {err}")
                continue
            with open(os.path.join(work, "out.txt"), "rb") as f:
                got = f.read()
            if got != expected:
                fail(case, f"differs from {oracle}")


def gnu_sort(work, options):
    """in.txt as GNU sort -s orders it by comma-separated fields in the C locale."""
    return subprocess.run(["sort", "-s", "-t,"] + options + ["in.txt"], cwd=work,
                          stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                          check=True).stdout


def write_lines(work, lines):
    """Writes lines to in.txt, each ended by a line feed; answers the text."""
    text = "".join(line + "\n" for line in lines)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write(text)
    return text


def sorted_keys(work):
    rng = random.Random(44)
    write_lines(work, lines_for(rng, 60000))
    for name, keys, options in KEY_CASES:
        gnu = gnu_sort(work, options)
        check_settings(work, name, "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                       "/FIELDS a 1: - 1: CHARACTER, n 2: - 2: EN\n"
                       f"{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF\n", gnu, "GNU sort")


def scientific(rng):
    """A number in scientific notation as a file would hold it, or written plainly: a short
    mantissa (exact as a double, so GNU sort -g orders it as its value), any sign, an exponent
    of either case and sign; some zeros, one of them negative."""
    if rng.random() < 0.03:
        return rng.choice(["0", "-0", "0.0E+00", "+0e-3"])
    mantissa = str(rng.randrange(1, 100000))
    if rng.random() < 0.5:
        mantissa = mantissa[0] + "." + mantissa[1:] if len(mantissa) > 1 else mantissa + ".0"
    sign = rng.choice(["", "", "-", "+"])
    if rng.random() < 0.2:
        return sign + mantissa
    return f"{sign}{mantissa}{rng.choice('Ee')}{rng.choice(['', '+', '-'])}{rng.randrange(0, 12)}"


# (case, key statement, GNU sort key options): fields in scientific notation compared by value,
# display decimals (AN) of varying lengths, which a delimited layout reads as edited numbers,
# compared by value.
TYPED_CASES = [
    ("scientific ascending", "/KEYS s", ["-k2,2g"]),
    ("scientific descending", "/KEYS s DESCENDING", ["-k2,2gr"]),
    ("display decimal ascending", "/KEYS u", ["-k3,3n"]),
    ("display decimal descending, then scientific", "/KEYS u DESCENDING, s",
     ["-k3,3nr", "-k2,2g"]),
    ("name, then scientific descending", "/KEYS a, s DESCENDING", ["-k1,1", "-k2,2gr"]),
]


def typed_keys(work):
    """Keys over delimited fields in scientific notation (SN) and display decimals (AN) of a
    delimited layout, alone and beside a character key, against GNU sort -s -g and -n; in memory and through sortwork, one reader and three; and over the same lines in
    UTF-16 and UTF-32, decoded."""
    rng = random.Random(61)
    lines = []
    for i in range(40000):
        name = "".join(rng.choice("abc") for _ in range(rng.randrange(1, 3)))
        digits = str(rng.randrange(10 ** rng.randrange(1, 6))).zfill(rng.randrange(1, 4))
        lines.append(f"{name},{scientific(rng)},{digits},t{i:05d}")
    write_lines(work, lines)
    for name, keys, options in TYPED_CASES:
        gnu = gnu_sort(work, options)
        check_settings(work, name, "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                       "/DELIMITEDRECORDLAYOUT r { a, s SN, u AN, t }\n"
                       f"{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF\n", gnu, "GNU sort")
    # Records of two- or four-byte characters: the numbers read as the characters they spell.
    text = write_lines(work, lines[:8000])
    for encoding, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, codec + ".txt"), "wb") as f:
            f.write(text.encode(codec))
    for name, keys, options in TYPED_CASES:
        gnu = gnu_sort(work, options)
        for encoding, codec in WIDE_ENCODINGS:
            case = f"wide {name} {encoding}"
            task = (f"/INFILE {codec}.txt STREAM LF FIELDSEPARATOR \",\" ENCODING {encoding}\n"
                    "/DELIMITEDRECORDLAYOUT r { a, s SN, u AN, t }\n"
                    f"{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
            got = wide_output(work, case, task, {}, codec)
            if got is not None and got.encode() != gnu:
                fail(case, "differs from GNU sort")


def summary_before_the_key(work):
    """Totals in field 1 widen their records and move the key of field 2: groups stay whole
    through sortwork, each total and the first record's tag as python3 folds them."""
    rng = random.Random(53)
    keys = ["k%03d" % k for k in range(300)]
    lines = []
    for i in range(80000):
        lines.append(f"{rng.randrange(1, 10 ** rng.randrange(1, 7))},{rng.choice(keys)},t{i}")
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    groups = {}
    for line in lines:
        amount, key, tag = line.split(",")
        if key in groups:
            groups[key][0] += int(amount)
        else:
            groups[key] = [int(amount), tag]
    expected = "".join(f"{groups[k][0]},{k},{groups[k][1]}\n" for k in sorted(groups))
    check_settings(work, "summary before the key",
                   "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                   "/FIELDS v 1: - 1: EN, k 2: - 2: CHARACTER\n/KEYS k\n/SUMMARIZE TOTAL v\n"
                   "/OUTFILE out.txt OVERWRITE STREAM LF\n", expected.encode(), "the python3 fold")


def enclosed(value, always):
    if always or "," in value or '"' in value:
        return '"' + value.replace('"', '""') + '"'
    return value


ENCLOSED_CASES = [
    # (case, key statement, python3 order of (name, number) with its direction)
    ("enclosed name", "/KEYS a", lambda r: r[0].rstrip(" "), False),
    ("enclosed number descending", "/KEYS n DESCENDING", lambda r: Decimal(r[1]), True),
    ("enclosed name then number", "/KEYS a, n", lambda r: (r[0].rstrip(" "), Decimal(r[1])),
     False),
]


def enclosed_keys(work):
    """Names of letters, blanks, commas and quotes (enclosed when they hold a comma or a quote,
    and every third line anyway) and edited numbers (every other one enclosed), read with
    ENCLOSEDBY: the values compare without their enclosing characters, a doubled quote once, a
    shorter name padded with blanks."""
    rng = random.Random(62)
    rows = []
    for i in range(40000):
        name = "".join(rng.choice('ab ,"x') for _ in range(rng.randrange(0, 7)))
        rows.append((name, number(rng), "t%06d" % i))
    lines = [f"{enclosed(a, i % 3 == 0)},{enclosed(n, i % 2 == 0)},{t}"
             for i, (a, n, t) in enumerate(rows)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    fields = "/FIELDS a 1: - 1: CHARACTER, n 2: - 2: EN\n"
    source = "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
    for name, keys, order, descending in ENCLOSED_CASES:
        ranked = sorted(range(len(rows)), key=lambda i: order(rows[i]), reverse=descending)
        expected = "".join(lines[i] + "\n" for i in ranked).encode()
        check_settings(work, name, f"{source}{fields}{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF\n",
                       expected, "python3's order")
    # Totals in field 1 widen the records and move the enclosed name of field 2.
    amounts = [rng.randrange(1, 10 ** rng.randrange(1, 6)) for _ in rows]
    lines = [f"{v},{enclosed(a, i % 3 == 0)},{t}" for i, (v, (a, _, t)) in enumerate(zip(amounts, rows))]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    groups = {}
    for v, line, (a, _, _) in zip(amounts, lines, rows):
        k = a.rstrip(" ")
        if k in groups:
            groups[k][0] += v
        else:
            groups[k] = [v, line]
    expected = "".join(f"{groups[k][0]}," + groups[k][1].split(",", 1)[1] + "\n"
                       for k in sorted(groups)).encode()
    check_settings(work, "summary by an enclosed name",
                   f"{source}/FIELDS v 1: - 1: EN, a 2: - 2: CHARACTER\n/KEYS a\n"
                   "/SUMMARIZE TOTAL v\n/OUTFILE out.txt OVERWRITE STREAM LF\n", expected,
                   "the python3 fold", readers=[("", {})])


# (case, fields, key statement, GNU sort key options over the fields written with a tab)
PIECE_CASES = [
    ("a piece within an enclosed field", "k 1:2 - 1:4 CHARACTER", "/KEYS k", ["-k1.2,1.4"]),
    ("a piece from an offset to the enclosed field's end, descending", "k 1:3 - 1: CHARACTER",
     "/KEYS k DESCENDING", ["-k1.3,1r"]),
    ("a piece, then a whole enclosed field", "k 1:1 - 1:2 CHARACTER, b 2: - 2: CHARACTER",
     "/KEYS k, b", ["-k1.1,1.2", "-k2,2"]),
]

# (case, key statement, python3 order of the fields' texts joined by the comma, descending,
# LC_ALL)
SPAN_CASES = [
    ("a span of two enclosed fields", "/KEYS k", lambda t: t.encode(), False, "C"),
    ("a span of two enclosed fields, descending", "/KEYS k DESCENDING", lambda t: t.encode(),
     True, "C"),
    ("a span of two enclosed fields by the locale", "/KEYS k",
     functools.cmp_to_key(locale.strcoll), False, "en_US.utf8"),
]


def pieces_and_spans_of_enclosed_fields(work):
    """Keys read with ENCLOSEDBY over fields whose values hold the separator, doubled quotes and
    empty enclosed values (and empty unenclosed ones) in the second field: a piece of a field at
    given offsets is
    taken from the field's text, its offsets counted in its characters (a doubled quote is one),
    as GNU sort -s takes it from the lines python3's csv reads, written with a tab between the
    fields; a span of two fields compares as the two texts joined by the comma, as python3 orders
    them, by their bytes or by the en_US.utf8 locale (its values in their texts' order: the key
    area held them as their bytes stand, the opening quote counted in the offsets and a span's
    values cut after its first field's closing quote)."""
    import csv
    import io
    rng = random.Random(163)
    rows = []
    for i in range(40000):
        def text(shortest):
            return "".join(rng.choice('ab,"x') for _ in range(rng.randrange(shortest, 7)))
        # (GNU sort takes a piece beyond a field's end from the fields after it: the first field
        # holds at least the four characters the pieces read.)
        rows.append((text(4), text(0), "t%06d" % i))
    lines = [f"{enclosed(a, i % 3 == 0)},{enclosed(b, i % 4 == 0)},{t}"
             for i, (a, b, t) in enumerate(rows)]
    write_lines(work, lines)
    read = list(csv.reader(io.StringIO("".join(line + "\n" for line in lines))))
    if [tuple(r) for r in read] != rows:
        fail("enclosed lines as python3's csv reads them", "not the rows written")
        return
    by_tag = {t: line for (_, _, t), line in zip(rows, lines)}
    with open(os.path.join(work, "tabbed.txt"), "w") as f:
        f.write("".join("\t".join(r) + "\n" for r in rows))
    source = "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
    for name, fields, keys, options in PIECE_CASES:
        tabbed = subprocess.run(["sort", "-s", "-t\t"] + options + ["tabbed.txt"], cwd=work,
                                stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                                check=True).stdout.decode()
        expected = "".join(by_tag[line.split("\t")[2]] + "\n"
                           for line in tabbed.splitlines()).encode()
        check_settings(work, name, f"{source}/FIELDS {fields}\n{keys}\n"
                       "/OUTFILE out.txt OVERWRITE STREAM LF\n", expected, "GNU sort")
    try:
        for name, keys, order, descending, where in SPAN_CASES:
            locale.setlocale(locale.LC_COLLATE, where)
            ranked = sorted(range(len(rows)), key=lambda i: order(rows[i][0] + "," + rows[i][1]),
                            reverse=descending)
            expected = "".join(lines[i] + "\n" for i in ranked).encode()
            collated = "/COLLATINGSEQUENCE f LOCALE\n" if where != "C" else ""
            check_settings(work, name, f"{collated}{source}/FIELDS k 1: - 2: CHARACTER"
                           f"{' f' if collated else ''}\n{keys}\n"
                           "/OUTFILE out.txt OVERWRITE STREAM LF\n", expected, "python3's order",
                           readers=spread_readers(where))
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


# (case, FIELDSEPARATOR of each input, LC_ALL, collating statement, the field's sequence)
APART_CASES = [
    ("a span of inputs delimited apart", (",", "|", ";"), "C", "", ""),
    ("a span of inputs delimited apart by the locale", (",", "|", ";"), "en_US.utf8",
     "/COLLATINGSEQUENCE f LOCALE\n", " f"),
    ("a span of inputs delimited apart, the first by two characters", ("::", ",", ";"), "C", "",
     ""),
]


def spans_of_inputs_delimited_apart(work):
    """A key over two fields (1: - 2:) of three inputs, each with its own FIELDSEPARATOR: the
    records order as GNU sort -s orders the spans as the records hold them (each input's own
    separator between its two fields: a comma, '|', ';' or two colons), by their bytes and by the
    en_US.utf8 locale, the same as conditions read them: each record's fields are found by its
    own input's separator. The fields hold letters of both cases, digits and '.', some of the
    third input's second fields empty."""
    rng = random.Random(167)
    letters = "aAbB9."

    def text():
        return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 4)))
    rows = [[(text(), text() if n != 2 or i % 5 else "", "t%d-%05d" % (n, i)) for i in range(15000)]
            for n in range(3)]
    for name, separators, where, collating, sequence in APART_CASES:
        inputs = ""
        for n, separator in enumerate(separators):
            with open(os.path.join(work, f"in{n}.txt"), "w") as f:
                f.write("".join(separator.join(r) + "\n" for r in rows[n]))
            inputs += f"/INFILE in{n}.txt STREAM LF FIELDSEPARATOR \"{separator}\"\n"
        # GNU sort reads the span as the first field of a line parted by a tab.
        with open(os.path.join(work, "normalised.txt"), "w") as f:
            f.write("".join(separators[n].join(r[:2]) + "\t" + r[2] + "\n"
                            for n, records in enumerate(rows) for r in records))
        gnu = subprocess.run(["sort", "-s", "-t\t", "-k1,1", "normalised.txt"], cwd=work,
                             stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL=where),
                             check=True).stdout.decode()
        line_of = {r[2]: separators[n].join(r) for n, records in enumerate(rows) for r in records}
        expected = "".join(line_of[line.rsplit("\t", 1)[1]] + "\n" for line in gnu.splitlines())
        check_settings(work, name, f"{collating}{inputs}/FIELDS k 1: - 2: CHARACTER{sequence}\n"
                       "/KEYS k\n/OUTFILE out.txt OVERWRITE STREAM LF\n", expected.encode(),
                       "GNU sort", readers=spread_readers(where))


def locale_keys(work):
    """A key collated by the en_US.utf8 locale over the first six bytes of a delimited field
    (letters of both cases, digits and the '-' the locale leaves to its last level), weighed into
    the key area as each record is stored, against python3's locale.strxfrm of the value filled
    with blanks (a stable sort)."""
    import locale
    rng = random.Random(47)
    lines = ["%s,t%06d" % ("".join(rng.choice("aAbB9-") for _ in range(rng.randrange(1, 9))), i)
             for i in range(60000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    expected = "".join(line + "\n" for line in
                       sorted(lines, key=lambda l: locale.strxfrm(l.split(",")[0][:6].ljust(6))))
    locale.setlocale(locale.LC_COLLATE, "C")
    task = ("/COLLATINGSEQUENCE f LOCALE\n/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
            "/FIELDS a 1:1 - 1:6 CHARACTER f, t 2: - 2: CHARACTER\n/KEYS a\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    in_locale = [(name, dict(environment, LC_ALL="en_US.utf8")) for name, environment in READERS]
    check_settings(work, "locale key", task, expected.encode(), "python3 strxfrm", in_locale)


def folded_without_dash(value):
    """The weights of a folded sequence that ignores '-': the rest folded, at its own length."""
    return value.replace("-", "").upper().encode()


# (case, task lines before the source, the key's field or layout, key statement, python3 order
# of a value (None: null, first), descending, GNU sort options (none: python3 alone))
UNSIZED_CASES = [
    ("locale, no length", "/COLLATINGSEQUENCE f LOCALE\n",
     "/FIELDS k 2: - 2: CHARACTER f\n", "/KEYS k", "strcoll", False, ["-k2,2"]),
    ("locale, no length, descending", "/COLLATINGSEQUENCE f LOCALE\n",
     "/FIELDS k 2: - 2: CHARACTER f\n", "/KEYS k DESCENDING", "strcoll", True, ["-k2,2r"]),
    ("locale, no length, from its third byte", "/COLLATINGSEQUENCE f LOCALE\n",
     "/FIELDS k 2:3 - 2: CHARACTER f\n", "/KEYS k", "strcoll from 3", False, ["-k2.3,2"]),
    ("locale, no length, null when blank", "/COLLATINGSEQUENCE DEFAULT LOCALE\n",
     "/DELIMITEDRECORDLAYOUT d { t, k NULLIFEMPTY, z }\n", "/KEYS k", "strcoll or null",
     False, None),
    ("locale, no length, null when blank, descending", "/COLLATINGSEQUENCE DEFAULT LOCALE\n",
     "/DELIMITEDRECORDLAYOUT d { t, k NULLIFEMPTY, z }\n", "/KEYS k DESCENDING",
     "strcoll or null", True, None),
    ("sequence ignoring '-', no length", "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n",
     "/FIELDS k 2: - 2: CHARACTER f\n", "/KEYS k", "folded without '-'", False, None),
    ("folded, no length", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", "/FIELDS k 2:\n",
     "/KEYS k", "folded", False, None),
    ("folded, no length, descending", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
     "/FIELDS k 2:\n", "/KEYS k DESCENDING", "folded", True, None),
    ("folded, no length, from its third byte", "/COLLATINGSEQUENCE f ASCII FOLDED\n",
     "/FIELDS k 2:3 - 2: CHARACTER f\n", "/KEYS k", "folded from 3", False, None),
    ("folded, first six bytes", "/COLLATINGSEQUENCE f ASCII FOLDED\n",
     "/FIELDS k 2:1 - 2:6 CHARACTER f\n", "/KEYS k", "folded, six bytes", False, None),
    ("folded, no length, null when blank", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
     "/DELIMITEDRECORDLAYOUT d { t, k NULLIFEMPTY, z }\n", "/KEYS k", "folded or null", False,
     None),
    ("EBCDIC sequence, no length", "/COLLATINGSEQUENCE DEFAULT EBCDIC\n", "/FIELDS k 2:\n",
     "/KEYS k", "EBCDIC", False, None),
]


def unsized_keys(work):
    """Keys collated by the en_US.utf8 locale or by a folded sequence that ignores '-' over a
    delimited field without a length of its own (to the field's end): each value compared at its
    own length, as GNU sort -s -t, -k2,2 under the locale and python3's locale.strcoll order
    them, blanks and empty values among them; read with ENCLOSEDBY, values holding the separator
    and doubled quotes (enclosed every third line anyway) compare as python3's csv reads them; a
    field null when blank orders its blank and empty values first (last descending) in input
    order. In memory and through sortwork, with one phase-1 reader and with three."""
    import csv
    import locale
    rng = random.Random(83)
    names = ["".join(rng.choice("aAbB9- ") for _ in range(rng.randrange(0, 9)))
             for _ in range(30000)]
    plain = ["t%06d,%s,z" % (i, name) for i, name in enumerate(names)]
    marked = [name.replace("B", '"').replace("9", ",") for name in names]
    quoted = ["t%06d,%s,z" % (i, enclosed(name, i % 3 == 0)) for i, name in enumerate(marked)]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    # The values compare by strcoll, as GNU sort's do: glibc's strxfrm (python3's wcsxfrm) puts
    # blanks and '-' at the last level in another order ("9 99-9a" after "9999a" by strcoll, before
    # it by the weights).
    collated = functools.cmp_to_key(locale.strcoll)
    orders = {
        "strcoll": collated,
        "strcoll from 3": lambda v: collated(v[2:]),
        "strcoll or null": lambda v: None if v.strip(" \t") == "" else collated(v),
        "folded without '-'": folded_without_dash,
        # A sequence's table weighs each byte; a value is filled with blanks, which weigh less
        # than any other byte the values hold.
        "folded": lambda v: v.upper().rstrip(" "),
        "folded from 3": lambda v: v[2:].upper().rstrip(" "),
        "folded, six bytes": lambda v: v[:6].upper().rstrip(" "),
        "folded or null": lambda v: None if v.strip(" \t") == "" else v.upper().rstrip(" "),
        "EBCDIC": lambda v: v.rstrip(" ").encode("cp037"),
    }
    for enclosing, lines, values in (("", plain, names),
                                     (" ENCLOSEDBY '\"'", quoted,
                                      [row[1] for row in csv.reader(quoted)])):
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write("".join(line + "\n" for line in lines))
        for name, before, fields, keys, order, descending, options in UNSIZED_CASES:
            weights = [orders[order](v) for v in values]
            nulls = [i for i, w in enumerate(weights) if w is None]
            ranked = sorted((i for i, w in enumerate(weights) if w is not None),
                            key=lambda i: weights[i], reverse=descending)
            ranked = ranked + nulls if descending else nulls + ranked
            expected = "".join(lines[i] + "\n" for i in ranked).encode()
            if enclosing and order.endswith("from 3"):
                continue  # an offset counts the enclosed field's bytes as they stand
            case = name + (", enclosed" if enclosing else "")
            if options is not None and not enclosing:
                gnu = subprocess.run(["sort", "-s", "-t,"] + options + ["in.txt"], cwd=work,
                                     stdout=subprocess.PIPE, check=True,
                                     env=dict(os.environ, LC_ALL="en_US.utf8")).stdout
                if gnu != expected:
                    fail(case, "GNU sort and python3 strcoll disagree")
            task = (before + f"/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"{enclosing}\n" +
                    fields + keys + "\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
            in_locale = [(r, dict(e, LC_ALL="en_US.utf8")) for r, e in READERS]
            check_settings(work, case, task, expected, "python3's order", in_locale)
    locale.setlocale(locale.LC_COLLATE, "C")


def long_unsized_keys(work):
    """Keys collated by the locale over a delimited field without a length of their own whose
    values share long beginnings (a few stems of up to 40 characters, accented letters, blanks
    and '-' among them) and run on for up to 600 bytes: values that differ only past the first
    weights the key area keeps, or only in accents, case, blanks or '-'. Under en_US.utf8 against
    GNU sort -s -t, -k2,2 (and -k2,2r); folded (LOCALE FOLDED, which changes the locale's order
    one byte a byte) under de_DE.iso88591 against GNU sort -s -f. In memory and through sortwork,
    with one phase-1 reader and with three."""
    rng = random.Random(97)
    stems = ["", "a", "Müller-Lüdenscheidt Straße ", "de la Cruz y Ortega-Márquez, Ana ",
             "de la Cruz y Ortega-Márquez Ana", "Ébène", "ebene", "- -", "   "]
    letters = ["a", "A", "b", "é", "É", "z", " ", "-", "9", "ß", "ö", "Ö"]

    def value():
        tail = rng.choice([rng.randrange(0, 6), rng.randrange(0, 30), rng.randrange(200, 600)])
        return rng.choice(stems) + "".join(rng.choice(letters) for _ in range(tail))
    lines = ["t%06d,%s,z" % (i, value()) for i in range(20000)]
    for name, where, encoding, sequence, keys, options in (
            ("ascending", "en_US.utf8", "utf-8", "LOCALE", "/KEYS k", ["-k2,2"]),
            ("descending", "en_US.utf8", "utf-8", "LOCALE", "/KEYS k DESCENDING", ["-k2,2r"]),
            ("folded", "de_DE.iso88591", "latin-1", "LOCALE FOLDED", "/KEYS k", ["-f", "-k2,2"])):
        with open(os.path.join(work, "in.txt"), "w", encoding=encoding) as f:
            f.write("".join(line + "\n" for line in lines))
        expected = subprocess.run(["sort", "-s", "-t,"] + options + ["in.txt"], cwd=work,
                                  stdout=subprocess.PIPE, check=True,
                                  env=dict(os.environ, LC_ALL=where)).stdout
        task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
                f"/FIELDS k 2: - 2: CHARACTER f\n{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        in_locale = [(r, dict(e, LC_ALL=where)) for r, e in READERS]
        check_settings(work, f"long locale key without a length, {name}", task, expected,
                       "GNU sort", in_locale)


def long_ignoring_keys(work):
    """Keys over a delimited field without a length of their own collated by a folded sequence
    that ignores '-', whose values share beginnings of up to 40 characters (some differing only
    in case or '-', past the first weights the key area keeps) and run on for up to 600 bytes:
    in python3's order of the folded values without '-' at their own lengths. In memory and
    through sortwork, with one phase-1 reader and with three."""
    rng = random.Random(101)
    stems = ["", "a", "Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-Ab-", "abababababababababababababab99",
             "ABABABABABABABABABABABABAB-B99", "- -", "   "]

    def value():
        tail = rng.choice([rng.randrange(0, 6), rng.randrange(0, 30), rng.randrange(200, 600)])
        return rng.choice(stems) + "".join(rng.choice("aAbB9- ") for _ in range(tail))
    lines = ["t%06d,%s,z" % (i, value()) for i in range(20000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    ordered = sorted(lines, key=lambda line: folded_without_dash(line.split(",")[1]))
    task = ("/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n"
            "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
            "/FIELDS k 2: - 2: CHARACTER f\n/KEYS k\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
    check_settings(work, "long key ignoring '-' without a length", task,
                   "".join(line + "\n" for line in ordered).encode(), "python3")


def locale_keys_name_partitions(work):
    """A target partitioned by a key collated by the locale over a delimited field without a
    length of its own, a file per key value: the files are named by the values as the records
    hold them (short values, whose first weights the key area keeps beside them, and values over
    64 bytes, which it does not), each holding its group in GNU sort -s -t, -k2,2's order under
    en_US.utf8. In memory and through sortwork."""
    rng = random.Random(53)
    letters = ["a", "A", "b", "é", "É", "z", "-", "9", "ß", "ö", "Ö"]
    values = sorted({"".join(rng.choice(letters) for _ in range(rng.choice([1, 3, 8, 90])))
                     for _ in range(60)})
    lines = ["t%06d,%s,z" % (i, rng.choice(values)) for i in range(6000)]
    with open(os.path.join(work, "in.txt"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in lines))
    ordered = subprocess.run(["sort", "-s", "-t,", "-k2,2", "in.txt"], cwd=work,
                             stdout=subprocess.PIPE, check=True,
                             env=dict(os.environ, LC_ALL="en_US.utf8")).stdout
    wanted = {}
    for line in ordered.decode("utf-8").splitlines(keepends=True):
        wanted.setdefault("p_%s.txt" % line.split(",")[1], []).append(line)
    if len(wanted) != len(values) or max(len(v.encode()) for v in values) <= 64:
        failures.append("fixture: a file per value, some over 64 bytes")
    task = ("/COLLATINGSEQUENCE f LOCALE\n/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
            "/FIELDS k 2: - 2: CHARACTER f\n/PARTITION p BYFIELD\n/KEYS k\n"
            "/OUTFILE p.txt OVERWRITE STREAM LF PARTITION p\n")
    for memory_name, memory in MEMORY:
        for old in os.listdir(work):
            if old.startswith("p_"):
                os.remove(os.path.join(work, old))
        case = f"partitions named by a locale key without a length, {memory_name}"
        status, err = run(work, memory + task, {"LC_ALL": "en_US.utf8"})
        got = {}
        for name in os.listdir(work):
            if name.startswith("p_"):
                with open(os.path.join(work, name), encoding="utf-8") as f:
                    got[name] = f.read()
        want = {name: "".join(group) for name, group in wanted.items()}
        if status != 0 or got != want:
            fail(case, f"status {status}, files {sorted(got)[:5]}, differing "
                       f"{[n for n in want if got.get(n) != want[n]][:5]}: {err}")


def folded_keys_as_gnu_sort(work):
    """Keys over a delimited field (to its end, from its third byte, its first six bytes, and a
    field named by the input's header record), and over two fields (the separator between them
    compared too), under ASCII FOLDED, whose table folds lower case
    onto upper case as GNU sort -f does ('[' and '_' sort after the letters), against GNU sort
    -s -f -t, in the C locale on values without blanks (GNU sort compares a shorter value as
    less, as a blank fill does here)."""
    rng = random.Random(89)
    names = ["".join(rng.choice("aAbB9-[_") for _ in range(rng.randrange(0, 9)))
             for _ in range(20000)]
    lines = ["t%06d,%s,z" % (i, name) for i, name in enumerate(names)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    with open(os.path.join(work, "named.txt"), "w") as f:
        f.write("id,name,z\n" + "".join(line + "\n" for line in lines))
    source = "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
    named = ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT names\n"
             "/INFILE named.txt STREAM LF FIELDSEPARATOR \",\" HEADER h LAYOUT names\n")
    for name, task, options in (
            ("to its end", source + "/FIELDS k 2:\n/KEYS k\n", ["-k2,2"]),
            ("to its end, descending", source + "/FIELDS k 2:\n/KEYS k DESCENDING\n",
             ["-k2,2fr"]),
            ("from its third byte", source + "/FIELDS k 2:3 - 2:\n/KEYS k\n", ["-k2.3,2"]),
            ("first six bytes", source + "/FIELDS k 2:1 - 2:6 CHARACTER\n/KEYS k\n",
             ["-k2.1,2.6"]),
            ("over two fields", source + "/FIELDS k 2:1 - 3:\n/KEYS k\n", ["-k2,3"]),
            ("named by the header", named + "/KEYS name\n", ["-k2,2"])):
        expected = subprocess.run(["sort", "-s", "-f", "-t,"] + options + ["in.txt"], cwd=work,
                                  stdout=subprocess.PIPE, check=True,
                                  env=dict(os.environ, LC_ALL="C")).stdout
        task = ("/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n" + task +
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        check_settings(work, f"folded key {name}", task, expected, "GNU sort -f")


def long_folded_keys_as_gnu_sort(work):
    """Keys over a delimited field of a given length longer than the key area holds weights for
    (its first 300 bytes, bytes 3 to 300) under ASCII FOLDED, values of up to 5 and of 250 to 400
    bytes that differ past their 256th byte too, against GNU sort -s -f -t, -k2.1,2.300 in the C
    locale (a shorter value fills with blanks, which weigh less than the values' bytes, as GNU
    sort's shorter value is less), ascending and descending, in memory and through sortwork, with
    one phase-1 reader and with three."""
    rng = random.Random(101)
    stem = "".join(rng.choice("aAbB9-[_") for _ in range(255))

    def name():
        if rng.random() < 0.3:
            return "".join(rng.choice("aAbB9-[_") for _ in range(rng.randrange(0, 6)))
        return stem[:rng.randrange(240, 256)] + "".join(
            rng.choice("aAbB9-[_") for _ in range(rng.randrange(0, 150)))
    names = [name() for _ in range(20000)]
    lines = ["t%06d,%s,z" % (i, v) for i, v in enumerate(names)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    source = ("/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n"
              "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n")
    for name_, fields, keys, options in (
            ("first 300 bytes", "/FIELDS k 2:1 - 2:300 CHARACTER\n", "/KEYS k", ["-k2.1,2.300"]),
            ("first 300 bytes, descending", "/FIELDS k 2:1 - 2:300 CHARACTER\n",
             "/KEYS k DESCENDING", ["-k2.1,2.300fr"]),
            # GNU sort starts the key of a field shorter than 3 bytes in the fields after it:
            # python3's order of the bytes the field holds.
            ("bytes 3 to 300", "/FIELDS k 2:3 - 2:300 CHARACTER\n", "/KEYS k", None)):
        if options is None:
            ranked = sorted(range(len(names)), key=lambda i: names[i][2:300].upper())
            expected = "".join(lines[i] + "\n" for i in ranked).encode()
        else:
            expected = subprocess.run(["sort", "-s", "-f", "-t,"] + options + ["in.txt"],
                                      cwd=work, stdout=subprocess.PIPE, check=True,
                                      env=dict(os.environ, LC_ALL="C")).stdout
        task = source + fields + keys + "\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
        check_settings(work, f"folded key of {name_}", task, expected,
                       "GNU sort -f" if options else "python3's order")


def sequence_keys(work):
    """A key collated by a folded sequence that ignores '-' (its weights are not one string a
    character) over the first six bytes of a delimited field, copied into the key area as the
    weight strings of the value filled with blanks, against python3's weights of the same value
    (a stable sort)."""
    rng = random.Random(71)
    lines = ["%s,t%06d" % ("".join(rng.choice("aAbB9-") for _ in range(rng.randrange(1, 9))), i)
             for i in range(60000)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))

    def weights(line):
        # '-' weighs nothing; the rest folded, then zeros to the value's length.
        value = line.split(",")[0][:6].ljust(6)
        return value.replace("-", "").upper().encode().ljust(6, b"\0")
    expected = "".join(line + "\n" for line in sorted(lines, key=weights))
    task = ("/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n"
            "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n"
            "/FIELDS a 1:1 - 1:6 CHARACTER f, t 2: - 2: CHARACTER\n/KEYS a\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n")
    check_settings(work, "sequence key", task, expected.encode(), "python3's weights")


def enclosed_weighed_keys(work):
    """Keys over the first six bytes of delimited fields read with ENCLOSEDBY (values holding the
    separator and doubled quotes) weighed as a whole into the key area, by the en_US.utf8 locale
    or by a folded sequence that ignores '-': the value python3's csv reads, cut to six bytes
    and filled with blanks, weighed as python3 weighs it (locale.strxfrm; the sequence's
    weights), a stable sort."""
    import csv
    import locale
    rng = random.Random(89)
    values = ["".join(rng.choice('aAbB -,"') for _ in range(rng.randrange(0, 9)))
              for _ in range(30000)]
    lines = ["%s,t%06d" % (enclosed(v, i % 3 == 0), i) for i, v in enumerate(values)]
    if [row[0] for row in csv.reader(lines)] != values:
        fail("enclosed weighed keys", "python3's csv reads other values")
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    for name, sequence, weights in (
            ("locale", "LOCALE", locale.strxfrm),
            ("sequence ignoring '-'", "ASCII NULLCHAR '-' FOLDED",
             lambda v: folded_without_dash(v).ljust(6, b"\0"))):
        ranked = sorted(range(len(values)), key=lambda i: weights(values[i][:6].ljust(6)))
        expected = "".join(lines[i] + "\n" for i in ranked).encode()
        task = (f"/COLLATINGSEQUENCE f {sequence}\n"
                "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
                "/FIELDS a 1:1 - 1:6 CHARACTER f, t 2: - 2: CHARACTER\n/KEYS a\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n")
        in_locale = [(r, dict(e, LC_ALL="en_US.utf8")) for r, e in READERS]
        check_settings(work, f"enclosed {name} key of six bytes", task, expected,
                       "python3's weights", in_locale)
    locale.setlocale(locale.LC_COLLATE, "C")


WIDE_ENCODINGS = (("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("UTF-32LE", "utf-32-le"),
                  ("UTF-32BE", "utf-32-be"))


def wide_output(work, case, task, environment, codec):
    """Runs the task and answers out.txt decoded from codec; None, the case failed, when the run
    fails."""
    status, err = run(work, task, environment)
    if status != 0:
        fail(case, f"status {status}: {err}")
        return None
    with open(os.path.join(work, "out.txt"), "rb") as f:
        return f.read().decode(codec)


def wide_number_keys(work):
    """Edited-numeric keys over delimited fields of UTF-16 and UTF-32 records compare by value,
    as the characters they spell: generated lines decoded equal GNU sort -s -n of the same lines
    in UTF-8, in memory and through sortwork; enclosed values, values with blanks, empty and
    blank values of a key null when empty order as over the UTF-8 form."""
    rng = random.Random(53)
    lines = lines_for(rng, 20000)
    text = "".join(line + "\n" for line in lines)
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write(text)
    for encoding, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, codec + ".txt"), "wb") as f:
            f.write(text.encode(codec))
    for name, keys, options in KEY_CASES:
        if "number" not in name:
            continue
        gnu = gnu_sort(work, options)
        for encoding, codec in WIDE_ENCODINGS:
            for memory_name, memory in MEMORY:
                case = f"wide {name} {encoding} {memory_name}"
                got = wide_output(work, case, f"{memory}/INFILE {codec}.txt STREAM LF "
                                  f"FIELDSEPARATOR \",\" ENCODING {encoding}\n"
                                  "/FIELDS a 1: - 1: CHARACTER, n 2: - 2: EN\n"
                                  f"{keys}\n/OUTFILE out.txt OVERWRITE STREAM LF "
                                  f"ENCODING {encoding}\n", {}, codec)
                if got is not None and got.encode() != gnu:
                    fail(case, "differs from GNU sort")
    # Enclosed values (a separator inside one), blanks around digits, empty and blank values of
    # a key null when empty, and a character whose low byte is a digit's.
    table = ['a,"1,5"', "b,  12", "c,", "d,-3", "e,\u0931", 'f,"  -0.5"', "g,   ", "h,12.0",
             "i,7", 'j,""', "k,0.25"]
    table = table * 3 + ["%s%d,%s" % (line[0], n, line[2:]) for n, line in
                         enumerate(rng.sample(table, len(table)))]
    layouts = [("/DELIMITEDRECORDLAYOUT d { a, n EN NULLIFEMPTY }\n", "/KEYS n\n"),
               ("/DELIMITEDRECORDLAYOUT d { a, n EN NULLIFEMPTY }\n", "/KEYS n DESCENDING\n"),
               ("/DELIMITEDRECORDLAYOUT d { a, n EN }\n", "/KEYS n, a\n")]
    source = "/INFILE t.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING @\n"
    for layout, keys in layouts:
        for memory_name, memory in MEMORY:
            with open(os.path.join(work, "t.txt"), "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in table))
            body = layout + keys + "/STABLE\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING @\n"
            status, err = run(work, memory + (source + body).replace("@", "UTF-8"), {})
            with open(os.path.join(work, "out.txt"), encoding="utf-8") as f:
                reference = f.read()
            if status != 0 or sorted(reference.splitlines()) != sorted(table):
                fail(f"wide table {keys.strip()} over UTF-8", f"status {status}: {err}")
                continue
            for encoding, codec in WIDE_ENCODINGS:
                case = (f"wide table {keys.strip()} {layout.split('{')[1].strip()} {encoding} "
                        f"{memory_name}")
                with open(os.path.join(work, "t.txt"), "wb") as f:
                    f.write("".join(line + "\n" for line in table).encode(codec))
                got = wide_output(work, case, memory + (source + body).replace("@", encoding),
                                  {}, codec)
                if got is not None and got != reference:
                    fail(case, f"{got!r} != {reference!r}")


def wide_date_keys(work):
    """Date keys over delimited fields of UTF-16 and UTF-32 records compare by date, as the
    characters they spell: generated lines (some dates enclosed, some empty, which order first)
    decoded equal python3's stable order by date, ascending and descending, in memory and
    through sortwork."""
    from datetime import datetime
    rng = random.Random(5353)
    lines, keys = [], []
    for i in range(20000):
        if rng.randrange(20) == 0:
            lines.append(f"a{i},")
            keys.append(None)
            continue
        day = datetime(1990 + rng.randrange(40), 1 + rng.randrange(12), 1 + rng.randrange(28))
        text = day.strftime("%d.%m.%Y")
        lines.append(f'a{i},"{text}"' if rng.randrange(4) == 0 else f"a{i},{text}")
        keys.append(day)
    order = sorted(range(len(lines)), key=lambda n: (keys[n] is not None, keys[n] or 0))
    ascending = "".join(lines[n] + "\n" for n in order)
    order = sorted(range(len(lines)), key=lambda n: (keys[n] is not None, keys[n] or 0),
                   reverse=True)
    descending = "".join(lines[n] + "\n" for n in order)
    text = "".join(line + "\n" for line in lines)
    for encoding, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, codec + ".txt"), "wb") as f:
            f.write(text.encode(codec))
    for keys_statement, expected in (("/KEYS d", ascending), ("/KEYS d DESCENDING", descending)):
        for encoding, codec in WIDE_ENCODINGS:
            for memory_name, memory in MEMORY:
                case = f"wide dates {keys_statement} {encoding} {memory_name}"
                got = wide_output(work, case, f"{memory}/INFILE {codec}.txt STREAM LF "
                                  f"FIELDSEPARATOR \",\" ENCLOSEDBY '\"' ENCODING {encoding}\n"
                                  "/DELIMITEDRECORDLAYOUT r { a, d DATETIME (DD0.MM0.YEAR) }\n"
                                  f"{keys_statement}\n/STABLE\n/OUTFILE out.txt OVERWRITE "
                                  f"STREAM LF ENCODING {encoding}\n", {}, codec)
                if got is not None and got != expected:
                    fail(case, "differs from python3's order by date")


def wide_locale_keys(work):
    """Character keys over delimited fields of UTF-16 and UTF-32 records under /COLLATINGSEQUENCE
    DEFAULT LOCALE (en_US.utf8) collate as the characters they hold, not the bytes that encode
    them: a table of keys of mixed case and accents (and a character beyond 16 bits) decoded
    equals GNU sort -s -t, -k1,1 of the same lines in UTF-8 under the locale ("Ab" before "ac");
    read with ENCLOSEDBY, values holding the separator and doubled quotes order without their
    enclosing characters, as python3's locale.strcoll orders the values csv reads; keys of three
    characters at a fixed place of such records order as python3's locale.strxfrm weighs them;
    keys over two whole fields ("1: - 2:") order as the fields' characters with the separator
    between them, as GNU sort -k1,2 orders them (they stopped as not built). In memory and
    through sortwork."""
    import csv
    import locale
    rng = random.Random(5354)
    table = ["ac", "Ab", "ab", "AB", "aB", "\u00e9a", "\u00c9b", "ea", "eb", "e", "\u00c9",
             "\u00e8", "zz", "Zz", "\u00e7a", "Ca", "cb", "\u2c41", "\U0001d538x", "a b", "",
             "A", "a", "\u00c0c", "ad"]
    keys = table * 2 + ["".join(rng.choice("aAbBc\u00e9\u00c9\u00e8\u00e7 \u2c41")
                                for _ in range(rng.randrange(0, 5))) for _ in range(60000)]
    plain = ["%s,t%05d" % (k, i) for i, k in enumerate(keys)]
    marked = [k.replace("B", '"').replace("c", ",") for k in keys]
    quoted = ["%s,t%05d" % (enclosed(k, i % 3 == 0), i) for i, k in enumerate(marked)]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    collated = functools.cmp_to_key(locale.strcoll)
    values = [row[0] for row in csv.reader(quoted)]
    by_strcoll = sorted(range(len(quoted)), key=lambda i: collated(values[i]))
    # Keys of three characters at a fixed place, weighed filled with blanks (strxfrm).
    placed = ["%s%05d" % (k[:3].ljust(3), i) for i, k in enumerate(keys)]
    by_weights = sorted(placed, key=lambda line: locale.strxfrm(line[:3]))
    locale.setlocale(locale.LC_COLLATE, "C")
    with open(os.path.join(work, "plain.txt"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in plain))
    # Keys over two fields, the first holding a key's first character, each value with the
    # separator between its fields.
    spanned = ["%s,%s,t%05d" % (k[:1], k[1:], i) for i, k in enumerate(keys)]
    with open(os.path.join(work, "spanned.txt"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in spanned))

    def gnu_sort_of(name, key):
        return subprocess.run(["sort", "-s", "-t,", key, name], cwd=work,
                              stdout=subprocess.PIPE, check=True,
                              env=dict(os.environ, LC_ALL="en_US.utf8")).stdout.decode("utf-8")
    gnu = gnu_sort_of("plain.txt", "-k1,1")
    python_order = "".join(quoted[i] + "\n" for i in by_strcoll)
    spans = {"1: - 2:": "-k1,2"}
    for form, lines, expected, oracle in (
            ("", plain, gnu, "GNU sort"),
            (" ENCLOSEDBY '\"'", quoted, python_order, "python3 strcoll"),
            ("placed", placed, "".join(line + "\n" for line in by_weights), "python3 strxfrm"),
            *((span, spanned, gnu_sort_of("spanned.txt", key), "GNU sort")
              for span, key in spans.items())):
        for encoding, codec in WIDE_ENCODINGS:
            width = 2 if "16" in codec else 4
            with open(os.path.join(work, "w.txt"), "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode(codec))
            fields = (f"/FIELDS k 1 CHARACTER {3 * width}, t {3 * width + 1} CHARACTER "
                      f"{5 * width}\n" if form == "placed" else
                      f"/FIELDS k {form}, t 3:\n" if form in spans else "/FIELDS k 1:, t 2:\n")
            source = ("" if form == "placed" else " FIELDSEPARATOR \",\"" if form in spans else
                      f" FIELDSEPARATOR \",\"{form}")
            for memory_name, memory in MEMORY:
                case = f"wide locale keys {form or 'delimited'} {encoding} {memory_name}"
                got = wide_output(work, case, "/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory +
                                  f"/INFILE w.txt STREAM LF{source} ENCODING {encoding}\n"
                                  f"{fields}/KEYS k\n/STABLE\n"
                                  f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                                  {"LC_ALL": "en_US.utf8"}, codec)
                if got is not None and got != expected:
                    fail(case, f"differs from {oracle}: {got.splitlines()[:8]!r}")


def wide_derived_copies_under_the_locale(work):
    """A key over a field derived without a type or a length from a delimited field
    ('/DERIVEDFIELD h k') of UTF-16, UTF-32 and EBCDIC (CP37USA) records under
    /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8) collates as the characters the copy holds,
    as the field itself does, not the bytes that encode them (it was sorted by its UTF-16 bytes:
    "Ab" before "ab", "\u00c9" after "z"): a table of keys of mixed case and accents and
    generated ones, decoded, equal python3's stable order by locale.strxfrm; alone and behind
    a second key, in memory and through sortwork."""
    import locale
    rng = random.Random(5356)
    table = ["ac", "Ab", "ab", "AB", "aB", "\u00e9a", "\u00c9b", "ea", "eb", "e", "\u00c9",
             "\u00e8", "zz", "Zz", "\u00e7a", "Ca", "cb", "a b", "", "A", "a", "\u00c0c", "ad"]
    keys = table * 2 + ["".join(rng.choice("aAbBc\u00e9\u00c9\u00e8\u00e7 ")
                                for _ in range(rng.randrange(0, 5))) for _ in range(30000)]
    lines = ["%s,%d,t%05d" % (k, i % 3, i) for i, k in enumerate(keys)]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        by_copy = sorted(lines, key=lambda l: locale.strxfrm(l.split(",")[0]))
        by_both = sorted(lines, key=lambda l: (l.split(",")[1], locale.strxfrm(l.split(",")[0])))
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")
    encodings = list(WIDE_ENCODINGS) + [("CP37USA", "cp037")]
    for keys_statement, expected in (("/KEYS h\n", by_copy), ("/KEYS n, h\n", by_both)):
        for encoding, codec in encodings:
            with open(os.path.join(work, "w.txt"), "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode(codec))
            for memory_name, memory in MEMORY:
                case = f"wide derived copy by the locale {keys_statement!r} {encoding} {memory_name}"
                got = wide_output(work, case, "/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory +
                                  f"/INFILE w.txt STREAM LF FIELDSEPARATOR \",\" ENCODING "
                                  f"{encoding}\n/FIELDS k 1:, n 2:, t 3:\n/DERIVEDFIELD h k\n"
                                  f"{keys_statement}/STABLE\n"
                                  f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                                  {"LC_ALL": "en_US.utf8"}, codec)
                if got is not None and got.splitlines() != expected:
                    first = next(i for i, (a, b) in enumerate(zip(got.splitlines(), expected))
                                 if a != b) if got.splitlines()[:1] else 0
                    fail(case, f"differs from python3 strxfrm at line {first}: "
                               f"{got.splitlines()[first:first + 4]!r}")


def wide_computed_texts_under_the_locale(work):
    """A key over a text the task computes from two delimited fields ('/DERIVEDFIELD h la +
    lb') of UTF-16, UTF-32 and EBCDIC (CP37USA) records under /COLLATINGSEQUENCE DEFAULT LOCALE
    (en_US.utf8) collates as the characters it holds (it was sorted by the locale's weights of
    its bytes: "\u00e9a" before "ab"): python3's stable order of the decoded, concatenated
    texts by locale.strxfrm."""
    import locale
    rng = random.Random(5422)
    table = [("a", "b"), ("ab", ""), ("A", "b"), ("", "AB"), ("\u00e9", "a"), ("e", "a"),
             ("\u00c9", "b"), ("z", ""), ("b", "a"), ("", ""), ("a", " b")]
    rows = table * 2 + [tuple("".join(rng.choice("aAbB\u00e9\u00c9 ")
                                      for _ in range(rng.randrange(0, 3))) for _ in range(2))
                        for _ in range(500)]
    lines = ["%s,%s,t%04d" % (a, b, i) for i, (a, b) in enumerate(rows)]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        expected = sorted(lines, key=lambda l: locale.strxfrm("".join(l.split(",")[:2])))
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")
    for encoding, codec in list(WIDE_ENCODINGS) + [("CP37USA", "cp037")]:
        with open(os.path.join(work, "w.txt"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode(codec))
        case = f"computed text by the locale {encoding}"
        got = wide_output(work, case, "/COLLATINGSEQUENCE DEFAULT LOCALE\n"
                          f"/INFILE w.txt STREAM LF FIELDSEPARATOR \",\" ENCODING {encoding}\n"
                          "/FIELDS la 1:, lb 2:, t 3:\n/DERIVEDFIELD h la + lb\n/KEYS h\n"
                          f"/STABLE\n/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                          {"LC_ALL": "en_US.utf8"}, codec)
        if got is not None and got.splitlines() != expected:
            first = next((i for i, (a, b) in enumerate(zip(got.splitlines(), expected))
                          if a != b), 0)
            fail(case, f"differs from python3 strxfrm at line {first}: "
                       f"{got.splitlines()[first:first + 4]!r}")


# Keys collated by the locale over records of an EBCDIC code page (CP37USA, none on the
# fields): (name, the key's fields, the input's form, how a line is read into its key, summary).
EBCDIC_LOCALE_CASES = [
    ("placed", "/FIELDS k 1 CHARACTER 4, t 5 CHARACTER 6\n", "FIXED 10",
     lambda line: line[:4], False),
    ("placed summary", "/FIELDS k 1 CHARACTER 4, amt 5 EN 6\n", "FIXED 10",
     lambda line: line[:4], True),
    ("delimited", "/FIELDS k 1:, t 2:\n", "STREAM LF FIELDSEPARATOR \",\"",
     lambda line: line.split(",")[0], False),
    ("delimited summary", "/FIELDS k 1: - 1: CHARACTER, amt 2: - 2: EN\n", "STREAM LF FIELDSEPARATOR \",\"",
     lambda line: line.split(",")[0], True),
    # The key naming its file's code page is its records' text too (it sorted by the bytes).
    ("placed naming its file's", "/RECORDLAYOUT r { k CHARACTER 4 ENCODING CP37USA, "
     "t CHARACTER 6 }\n", "FIXED 10", lambda line: line[:4], False),
    ("placed summary naming its file's", "/RECORDLAYOUT r { k CHARACTER 4 ENCODING CP37USA, "
     "amt EN 6 }\n", "FIXED 10", lambda line: line[:4], True),
    ("delimited naming its file's", "/DELIMITEDRECORDLAYOUT r { k CHARACTER ENCODING CP37USA, "
     "t CHARACTER }\n", "STREAM LF FIELDSEPARATOR \",\"", lambda line: line.split(",")[0], False),
    ("delimited summary naming its file's", "/DELIMITEDRECORDLAYOUT r { k CHARACTER ENCODING "
     "CP37USA, amt EN }\n", "STREAM LF FIELDSEPARATOR \",\"", lambda line: line.split(",")[0],
     True),
]
EBCDIC_LOCALES = ["en_US.utf8", "C.UTF-8"]


def ebcdic_locale_keys(work):
    """Character keys of records read from an EBCDIC file (CP37USA) under /COLLATINGSEQUENCE
    DEFAULT LOCALE and a UTF-8 locale weigh the characters the code page's bytes hold: sorted,
    the records decoded equal python3's order by locale.strxfrm of the decoded keys; summarised,
    each text is a group of its own ("par", "ber" and "rio" apart) with its total. Keys at a
    fixed place and delimited, in memory and through sortwork."""
    import locale
    rng = random.Random(5353)
    words = ["par", "ber", "rio", "Par", "R\u00edo", "\u00e9te", "ete", "Ete", "b\u00e4r", "bar",
             "a b", "zz", "\u00c0b", "ab", "Ab"]
    keys = words + [rng.choice(words) if rng.random() < 0.5 else
                    "".join(rng.choice("aAbBe\u00e9\u00c9\u00e4pr") for _ in range(4))
                    for _ in range(30000)]
    for name, fields, form, key_of, summary in EBCDIC_LOCALE_CASES:
        placed = form.startswith("FIXED")
        if placed:
            lines = ["%-4s%06d" % (k, i % 10) for i, k in enumerate(keys)]
        else:
            lines = ["%s,%d" % (k.strip(), i % 10) for i, k in enumerate(keys)]
        data = "".join(lines) if placed else "".join(line + "\n" for line in lines)
        with open(os.path.join(work, "e.dat"), "wb") as f:
            f.write(data.encode("cp037"))
        for name_of_locale in EBCDIC_LOCALES:
            locale.setlocale(locale.LC_COLLATE, name_of_locale)
            ordered = sorted(lines, key=lambda line: locale.strxfrm(key_of(line)))
            weights = {key_of(line): locale.strxfrm(key_of(line)) for line in lines}
            locale.setlocale(locale.LC_COLLATE, "C")
            totals = {}
            for line in lines:
                k = key_of(line)
                totals[k] = totals.get(k, 0) + int(line[4:] if placed else line.split(",")[1])
            rest = "/SUMMARIZE TOTAL amt\n" if summary else "/STABLE\n"
            out_form = form if placed else "STREAM LF"
            for memory_name, memory in MEMORY:
                case = f"ebcdic locale keys {name} {name_of_locale} {memory_name}"
                got = wide_output(work, case, "/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory +
                                  f"/INFILE e.dat {form} ENCODING CP37USA\n{fields}/KEYS k\n"
                                  f"{rest}/OUTFILE out.txt OVERWRITE {out_form} "
                                  "ENCODING CP37USA\n", {"LC_ALL": name_of_locale}, "cp037")
                if got is None:
                    continue
                out = ([got[i:i + 10] for i in range(0, len(got), 10)] if placed
                       else got.splitlines())
                if not summary:
                    if out != ordered:
                        fail(case, f"differs from python3 strxfrm: {out[:8]!r}")
                    continue
                found = {key_of(line): int(line[4:] if placed else line.split(",")[1])
                         for line in out}
                in_order = [weights[key_of(line)] for line in out]
                if found != totals or len(out) != len(totals) or in_order != sorted(in_order):
                    fail(case, f"groups differ from python3's: {out[:8]!r}")


def ebcdic_locale_keys_placed_by_headers(work):
    """A key over a field its source's header names in an EBCDIC file (CP37USA) under
    /COLLATINGSEQUENCE DEFAULT LOCALE and a UTF-8 locale weighs the characters the code page's
    bytes hold, as the field of a source without a header does: of one source, and of two whose
    headers place it apart (the first field of one, the second of the other); the records decoded
    equal python3's stable order by locale.strxfrm of the decoded keys, in memory and through
    sortwork. (They were sorted by the code page's bytes.)"""
    import locale
    rng = random.Random(5354)
    words = ["par", "ber", "Par", "R\u00edo", "\u00e9te", "ete", "Ete", "b\u00e4r", "bar", "zz",
             "\u00c0b", "ab", "Ab"]
    keys = [rng.choice(words) if rng.random() < 0.5 else
            "".join(rng.choice("aAbBe\u00e9\u00c9\u00e4pr") for _ in range(4))
            for _ in range(6000)]
    # (line, key) of each source: the key first in a.dat, second in b.dat.
    first = [("%s,a%d" % (k, i), k) for i, k in enumerate(keys[:4000])]
    second = [("b%d,%s" % (i, k), k) for i, k in enumerate(keys[4000:])]
    for name, header, records in (("a.dat", "k,t", first), ("b.dat", "t,k", second)):
        with open(os.path.join(work, name), "wb") as f:
            f.write("".join(line + "\n" for line in [header] + [r[0] for r in records])
                    .encode("cp037"))
    sources = {
        "of one source": ("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT n\n"
                          "/INFILE a.dat STREAM LF FIELDSEPARATOR ',' HEADER h ENCODING CP37USA "
                          "LAYOUT n\n", first),
        "placed apart": ("/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
                         "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT n2\n"
                         "/INFILE a.dat STREAM LF FIELDSEPARATOR ',' HEADER h1 ENCODING CP37USA "
                         "LAYOUT n1\n/INFILE b.dat STREAM LF FIELDSEPARATOR ',' HEADER h2 "
                         "ENCODING CP37USA LAYOUT n2\n", first + second)}
    for name_of_locale in EBCDIC_LOCALES:
        locale.setlocale(locale.LC_COLLATE, name_of_locale)
        ordered = {name: [line for line, _ in sorted(records, key=lambda r: locale.strxfrm(r[1]))]
                   for name, (_, records) in sources.items()}
        locale.setlocale(locale.LC_COLLATE, "C")
        for name, (source, _) in sources.items():
            for memory_name, memory in MEMORY:
                case = f"ebcdic locale keys named by headers, {name}, {name_of_locale} " \
                    f"{memory_name}"
                got = wide_output(work, case, "/COLLATINGSEQUENCE DEFAULT LOCALE\n" + memory +
                                  f"{source}/KEYS k\n/STABLE\n/OUTFILE out.txt OVERWRITE "
                                  "STREAM LF ENCODING CP37USA\n", {"LC_ALL": name_of_locale},
                                  "cp037")
                if got is not None and got.splitlines() != ordered[name]:
                    fail(case, f"differs from python3 strxfrm: {got.splitlines()[:8]!r}")


def wide_sorted_and_merged(work, name, lines, codec, order, source, rest, target, environment,
                           reference):
    """Sorts the lines written in codec (the task: order, the /INFILE line source names with "@"
    for its file, rest, /STABLE and an /OUTFILE of target) in memory and through sortwork, and
    merges the two halves of the lines each sorted so: each output decoded must equal
    reference."""
    with open(os.path.join(work, "w.txt"), "wb") as f:
        f.write("".join(line + "\n" for line in lines).encode(codec))
    for memory_name, memory in MEMORY:
        case = f"{name} {memory_name}"
        got = wide_output(work, case, order + memory + source.replace("@", "w") + rest +
                          f"/STABLE\n/OUTFILE out.txt OVERWRITE {target}\n", environment, codec)
        if got is not None and got != reference:
            fail(case, f"differs from python3 strxfrm: {got.splitlines()[:8]!r}")
    half = len(lines) // 2
    for n, part in enumerate((lines[:half], lines[half:])):
        with open(os.path.join(work, f"h{n}.txt"), "wb") as f:
            f.write("".join(line + "\n" for line in part).encode(codec))
        status, err = run(work, order + source.replace("@", f"h{n}") + rest +
                          f"/STABLE\n/OUTFILE s{n}.txt OVERWRITE {target}\n", environment)
        if status != 0:
            fail(f"{name} half {n}", err)
    case = f"{name} merged"
    got = wide_output(work, case, "/MERGE\n" + order + source.replace("@", "s0") +
                      source.replace("@", "s1") + rest +
                      f"/OUTFILE out.txt OVERWRITE {target}\n", environment, codec)
    if got is not None and got != reference:
        fail(case, f"differs from python3 strxfrm: {got.splitlines()[:8]!r}")


# (case, collating statement, LC_ALL): the orders a span of enclosed wide fields is sorted by.
WIDE_SPAN_ORDERS = [
    ("by bytes", "", "C"),
    ("by a sequence's table", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", "C"),
    ("by the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", "en_US.utf8"),
]


def wide_spans_of_enclosed_fields(work):
    """A key over two fields ("1: - 2:") of UTF-16 and UTF-32 records read with ENCLOSEDBY '"'
    (values holding the separator, doubled quotes, empty values, some enclosed anyway) orders as
    the two texts without their enclosing characters joined by the comma: by their characters'
    bytes (a sequence's table leaves such keys so), as python3 orders the joined texts encoded
    and filled with blanks and, for the big-endian encodings, as LC_ALL=C sort -s orders them in
    UTF-8; by the en_US.utf8 locale as python3's locale.strcoll orders them. Two inputs with a
    separator each (',' and ';') order as each record's texts joined by its own separator. In
    memory, through sortwork and merged (it stopped as not built)."""
    import csv
    import locale
    rng = random.Random(5353)
    letters = 'ab,"x\u00e9\u2c41\U0001d538'

    def text():
        return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 5)))
    rows = [(text(), text(), "t%05d" % i) for i in range(6000)]
    lines = [f"{enclosed(a, i % 3 == 0)},{enclosed(b, i % 4 == 0)},{t}"
             for i, (a, b, t) in enumerate(rows)]
    if [tuple(r) for r in csv.reader(lines)] != rows:
        fail("wide enclosed lines as python3's csv reads them", "not the rows written")
        return
    keys = [a + "," + b for a, b, _ in rows]
    longest = max(len(k) for k in keys)
    with open(os.path.join(work, "keys.txt"), "w", encoding="utf-8") as f:
        f.write("".join(k + "\t" + t + "\n" for k, (_, _, t) in zip(keys, rows)))
    gnu = subprocess.run(["sort", "-s", "-t\t", "-k1,1", "keys.txt"], cwd=work,
                         stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                         check=True).stdout.decode("utf-8")
    at = {t: i for i, (_, _, t) in enumerate(rows)}
    by_gnu = "".join(lines[at[line.rsplit("\t", 1)[1]]] + "\n" for line in gnu.splitlines())
    for name, collating, where in WIDE_SPAN_ORDERS:
        if where != "C":
            locale.setlocale(locale.LC_COLLATE, where)
            collated = functools.cmp_to_key(locale.strcoll)
            order = sorted(range(len(rows)), key=lambda i: collated(keys[i]))
            locale.setlocale(locale.LC_COLLATE, "C")
        for encoding, codec in WIDE_ENCODINGS:
            if where == "C":
                order = sorted(range(len(rows)),
                               key=lambda i: keys[i].ljust(longest).encode(codec))
            reference = "".join(lines[i] + "\n" for i in order)
            if where == "C" and encoding.endswith("BE") and reference != by_gnu:
                fail(f"wide enclosed span oracle {encoding}", "python3 and GNU sort differ")
            wide_sorted_and_merged(work, f"wide enclosed span {name} {encoding}", lines, codec,
                                   collating,
                                   "/INFILE @.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY "
                                   f"'\"' ENCODING {encoding}\n",
                                   "/FIELDS k 1: - 2: CHARACTER, t 3:\n/KEYS k\n",
                                   f"STREAM LF ENCODING {encoding}", {"LC_ALL": where},
                                   reference)
    # Inputs delimited apart: the second's records hold ';' between their fields.
    half = len(rows) // 2
    second = [line.replace(",", ";") if '"' not in line else None for line in lines[half:]]
    apart = [(r, line) for r, line in zip(rows[half:], second) if line is not None]
    for encoding, codec in WIDE_ENCODINGS:
        with open(os.path.join(work, "a0.txt"), "wb") as f:
            f.write("".join(line + "\n" for line in lines[:half]).encode(codec))
        with open(os.path.join(work, "a1.txt"), "wb") as f:
            f.write("".join(line + "\n" for _, line in apart).encode(codec))
        spans = [(a + "," + b, line) for (a, b, _), line in zip(rows[:half], lines[:half])]
        spans += [(a + ";" + b, line) for (a, b, _), line in apart]
        reference = "".join(line + "\n" for _, line in sorted(
            spans, key=lambda s: s[0].ljust(longest).encode(codec)))
        sources = "".join(f"/INFILE a{n}.txt STREAM LF FIELDSEPARATOR \"{sep}\" ENCLOSEDBY "
                          f"'\"' ENCODING {encoding}\n" for n, sep in enumerate(",;"))
        for memory_name, memory in MEMORY:
            case = f"wide enclosed span of inputs delimited apart {encoding} {memory_name}"
            got = wide_output(work, case, memory + sources +
                              "/FIELDS k 1: - 2: CHARACTER\n/KEYS k\n/STABLE\n"
                              f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n",
                              {"LC_ALL": "C"}, codec)
            if got is not None and got != reference:
                fail(case, f"differs from python3's order: {got.splitlines()[:8]!r}")


def spans_of_fields_parted_by_runs_of_blanks(work):
    """A key over two fields ("1: - 2:") of a task whose first input is parted by runs of blanks
    and tabs (no FIELDSEPARATOR) and whose second is read with FIELDSEPARATOR ',' ENCLOSEDBY '"'
    reads every record by the first input's delimiters: its span is the two fields' texts joined
    by one blank, the run between them left out (the first field's leading blanks kept, as it is
    found), the records ordered as python3 orders those texts encoded and filled with blanks, in
    one-byte, UTF-16LE and UTF-32BE records, in memory and through sortwork (it stopped as not
    built)."""
    import re
    rng = random.Random(5355)

    def word():
        return "".join(rng.choice("ab\u00e9,") for _ in range(rng.randrange(1, 4)))

    def run_of_blanks():
        return "".join(rng.choice(" \t") for _ in range(rng.randrange(1, 4)))
    first = [(" " * rng.randrange(0, 2)) + word() + run_of_blanks() + word() + run_of_blanks() +
             "t%05d" % i for i in range(3000)]
    second = [f"{word()},{word()},s{i:05d}" for i in range(1000)]

    def span(line):
        lead, rest = re.match(r"([ \t]*[^ \t]*)(.*)", line).groups()
        fields = rest.split()
        return lead + (" " + fields[0] if fields else "")
    for encoding, codec in ((None, "latin-1"), ("UTF-16LE", "utf-16-le"),
                            ("UTF-32BE", "utf-32-be")):
        form = f" ENCODING {encoding}" if encoding else ""
        lines = first + second
        longest = max(len(span(line)) for line in lines)
        order = sorted(range(len(lines)), key=lambda i: span(lines[i]).ljust(longest).encode(codec))
        reference = "".join(lines[i] + "\n" for i in order)
        for name, part in (("b", first), ("c", second)):
            with open(os.path.join(work, name + ".txt"), "wb") as f:
                f.write("".join(line + "\n" for line in part).encode(codec))
        for memory_name, memory in MEMORY:
            case = (f"a span of fields parted by runs of blanks {encoding or 'one byte'} "
                    f"{memory_name}")
            got = wide_output(work, case, memory + f"/INFILE b.txt STREAM LF{form}\n"
                              "/INFILE c.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'"
                              f"{form}\n/FIELDS k 1: - 2: CHARACTER\n/KEYS k\n/STABLE\n"
                              f"/OUTFILE out.txt OVERWRITE STREAM LF{form}\n", {"LC_ALL": "C"},
                              codec)
            if got is not None and got != reference:
                fail(case, f"differs from python3's order: {got.splitlines()[:8]!r}")


def spans_ending_within_their_last_field(work):
    """A key over two delimited fields ending inside the second ("1:1 - 2:3": the first field,
    the separator and the second's first three characters) of records over 256 characters,
    collated by the en_US.utf8 locale as it stands or ignoring '-' (in one-byte, UTF-16LE and
    UTF-32BE records), or weighed by a folded sequence that ignores '-' (one-byte): each value
    compared at its own length (some share their first 280 characters and differ past them),
    in memory and through sortwork, as python3 orders them (locale.strxfrm, the sequence's
    weights) stably, and under the locale as GNU sort -s -t, -k1,2.3 does (of the records whose
    second field holds three characters or more). Of one-byte records they stopped as not
    built (collated into the key area); of wide ones under the locale too, or, ignoring '-',
    every value was filled to the longest record's length (330 MB for these 3,000 records).
    Wide records read with ENCLOSEDBY '"' (first fields holding the separator and doubled quotes,
    quoted or not at random) order by the first field's text, the separator and the second's
    first three characters under the locale alike (they stopped as not built: collated into the
    key area; ignoring '-', the internal record was too long)."""
    import locale
    rng = random.Random(5302)
    stem = "".join(rng.choice("ab") for _ in range(280))

    def text(letters):
        return "".join(rng.choice(letters) for _ in range(rng.randrange(0, 5)))
    lines = []
    for i in range(3000):
        first = (stem if rng.random() < 0.3 else "") + text("aAbB -")
        lines.append(f"{first},{text('aAbB -')},{'x' * rng.randrange(250, 320)}{i:05d}")
    # The same lines read with enclosing characters: some first fields hold the separator and
    # quotes, written doubled; (first field's text, line) each.
    quoted = []
    for line in lines:
        first, rest = line.split(",", 1)
        if rng.random() < 0.2:
            at = rng.randrange(len(first) + 1)
            first = first[:at] + rng.choice(',"') + first[at:]
        written = '"' + first.replace('"', '""') + '"' if "," in first or '"' in first or \
            rng.random() < 0.3 else first
        quoted.append((first + "," + rest.split(",")[0][:3], written + "," + rest))
    # GNU sort's key of a field shorter than its end runs on into the next fields: it checks the
    # order of the lines whose second field holds the end.
    held = [line for line in lines if len(line.split(",")[1]) >= 3]
    with open(os.path.join(work, "held.txt"), "w") as f:
        f.write("".join(line + "\n" for line in held))

    def span(line):
        fields = line.split(",")
        return fields[0] + "," + fields[1][:3]
    wide = (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be"))
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        cases = (
            # (name, sequence statement, python3's weights of a value, GNU sort's options, the
            # encodings of two or four bytes a character it applies to)
            ("the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n", locale.strxfrm, ["-k1,2.3"],
             wide),
            ("the locale ignoring '-'", "/COLLATINGSEQUENCE DEFAULT LOCALE NULLCHAR '-'\n",
             lambda v: locale.strxfrm(v.replace("-", "")), None, wide),
            ("a folded sequence ignoring '-'",
             "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n", folded_without_dash, None,
             ()),
        )
        for name, sequence, weights, gnu, encodings in cases:
            ordered = sorted(lines, key=lambda l: weights(span(l)))
            if gnu is not None:
                by_gnu = subprocess.run(["sort", "-s", "-t,"] + gnu + ["held.txt"], cwd=work,
                                        stdout=subprocess.PIPE, check=True,
                                        env=dict(os.environ, LC_ALL="en_US.utf8")).stdout
                if by_gnu != "".join(line + "\n" for line in
                                     sorted(held, key=lambda l: weights(span(l)))).encode():
                    fail(f"a span ending within its last field by {name}",
                         "GNU sort and python3 differ")
            for encoding, codec in ((None, "latin-1"),) + encodings:
                form = f" ENCODING {encoding}" if encoding else ""
                with open(os.path.join(work, "in.txt"), "wb") as f:
                    f.write("".join(line + "\n" for line in lines).encode(codec))
                task = (f"{sequence}/INFILE in.txt STREAM LF FIELDSEPARATOR ','{form}\n"
                        "/FIELDS k 1:1 - 2:3 CHARACTER\n/KEYS k\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF{form}\n")
                check_settings(work, f"a span ending within its last field by {name}"
                               f" {encoding or 'one byte'}", task,
                               "".join(line + "\n" for line in ordered).encode(codec),
                               "python3's order", [("", {"LC_ALL": "en_US.utf8"})])
            ordered = [written for _, written in sorted(quoted, key=lambda q: weights(q[0]))]
            for encoding, codec in encodings:
                with open(os.path.join(work, "in.txt"), "wb") as f:
                    f.write("".join(written + "\n" for _, written in quoted).encode(codec))
                task = (f"{sequence}/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                        f"ENCODING {encoding}\n/FIELDS k 1:1 - 2:3 CHARACTER\n/KEYS k\n"
                        f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
                check_settings(work, f"an enclosed span ending within its last field by {name}"
                               f" {encoding}", task,
                               "".join(line + "\n" for line in ordered).encode(codec),
                               "python3's order", [("", {"LC_ALL": "en_US.utf8"})])
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def wide_keys_of_many_inputs_read_apart(work):
    """A key over the first delimited field ("1:") of 400 UTF-16LE inputs separated by ',' and
    ';' in turn (each found by its own delimiters), each read with 84 enclosing pairs (more inputs
    times pairs than 32767), values of "aAbB[#" enclosed by a pair chosen at random, the pair's
    character doubled inside ("[a[[[" and "#a[#" both hold "a["), by code points and by the
    en_US.utf8 locale: /STABLE orders the records as python3 orders the texts (locale.strxfrm),
    in memory and through sortwork, so that a value found with a wrong closing character would
    order apart from its equals. By code points every record was out of that order; by the
    locale the internal record was too long."""
    import locale
    rng = random.Random(5371)
    openings = ('"!#$%&*+/:<=>?@[]^_`{|}~()-.0123456789CDEFGHIJKMNOPQSTUVWXYZ'
                "cdefghijklmnopqrstuvwxyz")
    enclosing = "".join(f" ENCLOSEDBY '{c}'" for c in openings)
    records = []
    sources = ""
    for n in range(400):
        separator = ",;"[n % 2]
        lines = []
        for i in range(2 * n, 2 * n + 2):
            value = "".join(rng.choice("aAbB[#") for _ in range(rng.randrange(0, 5)))
            c = rng.choice("[#[#" + openings) if rng.random() < 0.8 or "[" in value or \
                "#" in value else ""
            lines.append((c + value.replace(c, c + c) + c if c else value) +
                         f"{separator}L{i:05d}")
            records.append((value, lines[-1]))
        with open(os.path.join(work, f"l{n}.txt"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode("utf-16-le"))
        sources += (f"/INFILE l{n}.txt STREAM LF FIELDSEPARATOR '{separator}'{enclosing} "
                    "ENCODING UTF-16LE\n")
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, sequence, weights in (("code points", "", lambda v: v),
                                        ("the locale", "/COLLATINGSEQUENCE DEFAULT LOCALE\n",
                                         locale.strxfrm)):
            ordered = [line for _, line in sorted(records, key=lambda r: weights(r[0]))]
            task = (f"{sequence}{sources}/FIELDS k 1: CHARACTER\n/KEYS k\n/STABLE\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING UTF-16LE\n")
            check_settings(work, f"a key of 400 inputs of 84 enclosing pairs by {name}", task,
                           "".join(line + "\n" for line in ordered).encode("utf-16-le"),
                           "python3's order", [("", {"LC_ALL": "en_US.utf8"})])
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")
        for n in range(400):
            os.unlink(os.path.join(work, f"l{n}.txt"))


def wide_spans_of_inputs_delimited_apart(work):
    """Keys over two delimited fields ("1: - 2:", and "1:1 - 2:2" ending within the second) of
    two UTF-16LE or UTF-32BE inputs separated by ',' and by ';' (each found by its own
    delimiters), collated by the en_US.utf8 locale as it stands and ignoring '-': each record's
    span is its fields' text with its own input's separator between them, as python3 orders it
    (locale.strxfrm) stably, in memory and through sortwork. They stopped as not built (collated
    into the key area), or ignoring '-' ordered otherwise (or the internal record was too long)."""
    import locale
    rng = random.Random(5373)

    def text():
        return "".join(rng.choice("aAb-\u00e9") for _ in range(rng.randrange(0, 4)))
    inputs = [(separator, [(text(), text(), f"{name}{i:05d}") for i in range(1500)])
              for name, separator in (("C", ","), ("S", ";"))]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for key, second in (("1: - 2:", lambda f: f), ("1:1 - 2:2", lambda f: f[:2])):
            spans = [(a + separator + second(b), separator.join((a, b, p)))
                     for separator, records in inputs for a, b, p in records]
            for name, sequence, weights in (
                    ("the locale", "LOCALE", locale.strxfrm),
                    ("the locale ignoring '-'", "LOCALE NULLCHAR '-'",
                     lambda v: locale.strxfrm(v.replace("-", "")))):
                ordered = [line for _, line in sorted(spans, key=lambda s: weights(s[0]))]
                for encoding, codec in (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be")):
                    sources = ""
                    for n, (separator, records) in enumerate(inputs):
                        with open(os.path.join(work, f"in{n}.txt"), "wb") as f:
                            f.write("".join(separator.join(r) + "\n"
                                            for r in records).encode(codec))
                        sources += (f"/INFILE in{n}.txt STREAM LF FIELDSEPARATOR '{separator}' "
                                    f"ENCODING {encoding}\n")
                    task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n{sources}"
                            f"/FIELDS k {key} CHARACTER\n/KEYS k\n/STABLE\n"
                            f"/OUTFILE out.txt OVERWRITE STREAM LF ENCODING {encoding}\n")
                    check_settings(work, f"a span {key} of inputs delimited apart by {name} "
                                   f"{encoding}", task,
                                   "".join(line + "\n" for line in ordered).encode(codec),
                                   "python3's order", [("", {"LC_ALL": "en_US.utf8"})])
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def wide_keys_of_a_given_length(work):
    """Keys of three characters of a delimited field ("1:1 - 1:3") of UTF-16 and UTF-32 records
    under /COLLATINGSEQUENCE DEFAULT LOCALE (en_US.utf8) weigh the characters they hold, filled
    with blanks, not the first three bytes that encode them: keys of mixed case and accents, a
    character beyond 16 bits, keys longer than three characters alike in their first three and
    keys shorter than three, plain and read with ENCLOSEDBY (separators and doubled quotes inside
    them), decoded equal python3's stable order by locale.strxfrm of each value's first three
    characters, in memory and through sortwork; a /MERGE of the two halves of the file, each
    sorted by the engine so, gives the same order."""
    import csv
    import locale
    rng = random.Random(5355)
    table = ["abcd", "Abce", "abc", "ABc", "ab", "Ab", "a", "", "\u00e9ab", "\u00c9a", "ea",
             "\u2c41a", "\U0001d538xy", "a b", "ab ", "zz", "\u00e7a"]
    letters = "aAbBc\u00e9\u00c9 \u2c41\""
    keys = table * 2 + ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 7)))
                        for _ in range(20000)]
    plain = ["%s,t%05d" % (k.replace('"', "B"), i) for i, k in enumerate(keys)]
    quoted = ["%s,t%05d" % (enclosed(k.replace("c", ","), i % 3 == 0), i)
              for i, k in enumerate(keys)]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    expected = {}
    for form, lines in (("", plain), (" ENCLOSEDBY '\"'", quoted)):
        values = [row[0] for row in csv.reader(lines)]
        order = sorted(range(len(lines)), key=lambda i: locale.strxfrm(values[i][:3].ljust(3)))
        expected[form] = (lines, "".join(lines[i] + "\n" for i in order))
    locale.setlocale(locale.LC_COLLATE, "C")
    for form, (lines, reference) in expected.items():
        for encoding, codec in WIDE_ENCODINGS:
            wide_sorted_and_merged(work, f"wide given-length keys{form} {encoding}", lines, codec,
                                   "/COLLATINGSEQUENCE DEFAULT LOCALE\n",
                                   f"/INFILE @.txt STREAM LF FIELDSEPARATOR \",\"{form} "
                                   f"ENCODING {encoding}\n",
                                   "/FIELDS k 1:1 - 1:3, t 2:\n/KEYS k\n",
                                   f"STREAM LF ENCODING {encoding}", {"LC_ALL": "en_US.utf8"},
                                   reference)


def folded(text):
    """The task's FOLDED change: a-z and the Latin-1 lower-case letters as their capitals."""
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" or "\u00e0" <= c <= "\u00fe" and
                   c != "\u00f7" else c for c in text)


WIDE_CHANGES = (
    # (sequence, locale, the change python3 makes before strxfrm, the keys' characters)
    ("LOCALE FOLDED", "de_DE.iso88591", folded, "aAbBc\u00e9\u00c9 -\u00e0\u00c0"),
    ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: k.replace("-", ""),
     "aAbBc\u00e9\u00c9 -\u2c41"),
)
WIDE_FORMS = ("1:1 - 1:3", "1:", " ENCLOSEDBY '\"'", "placed", "null when blank", "1: - 2:",
              "to the record's end")


def wide_keys_through_changes_to_the_locale(work):
    """Keys of UTF-16 and UTF-32 records collated through the task's changes to the locale's
    order weigh the characters the locale writes as one byte as the changes weigh that byte:
    LOCALE FOLDED under de_DE.iso88591 (Latin-1 letters folded too) and LOCALE NULLCHAR '-'
    under en_US.utf8 (an ignored '-'), over a delimited key of three characters, one to its
    field's end, one read with ENCLOSEDBY and one of three characters at a fixed place, decoded
    equal python3's stable order by locale.strxfrm of the changed text, in memory and through
    sortwork; a /MERGE of two halves each sorted so gives the same order. A key to its field's
    end null when blank (NULLIFEMPTY) orders its empty values and those of blanks only first, in
    input order (it stopped as not built). A key over two whole fields ("1: - 2:") orders as
    their characters with the separator between them (it stopped as not built). A key at a fixed
    place running to the record's end orders as its characters changed so, at their own lengths
    (it stopped as not built: longer than a key area holds)."""
    import csv
    import locale
    rng = random.Random(5356)
    for sequence, language, change, letters in WIDE_CHANGES:
        keys = [k for k in ("a-b", "ab", "AB", "-ab", "\u00e9a", "\u00c9a", "") if
                all(c in letters for c in k)] * 2
        keys += ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 6)))
                 for _ in range(4000)]
        locale.setlocale(locale.LC_COLLATE, language)
        for form in WIDE_FORMS:
            if form == "placed":
                lines = ["%s%05d" % (k[:3].ljust(3), i) for i, k in enumerate(keys)]
                values = [line[:3] for line in lines]
            elif form == "to the record's end":
                lines = ["%05d%s" % (i, k) for i, k in enumerate(keys)]
                values = keys
            elif "ENCLOSEDBY" in form:
                lines = ["%s,t%05d" % (enclosed(k.replace("b", ","), i % 3 == 0), i)
                         for i, k in enumerate(keys)]
                values = [row[0] for row in csv.reader(lines)]
            elif form == "1: - 2:":
                # Over two fields, the first holding the key's first character.
                lines = ["%s,%s,t%05d" % (k[:1], k[1:], i) for i, k in enumerate(keys)]
                values = [k[:1] + "," + k[1:] for k in keys]
            else:
                lines = ["%s,t%05d" % (k, i) for i, k in enumerate(keys)]
                values = [k[:3].ljust(3) if form == "1:1 - 1:3" else k for k in keys]
            nullable = form == "null when blank"
            order = sorted(range(len(lines)), key=lambda i: (
                (0, "") if nullable and values[i].strip(" ") == "" else
                (1, locale.strxfrm(change(values[i])))))
            reference = "".join(lines[i] + "\n" for i in order)
            for encoding, codec in WIDE_ENCODINGS:
                width = 2 if "16" in codec else 4
                if form == "placed":
                    source = ""
                    fields = f"/FIELDS k 1 CHARACTER {3 * width}, t {3 * width + 1} CHARACTER "
                    fields += f"{5 * width}\n"
                elif form == "to the record's end":
                    source = ""
                    fields = f"/FIELDS t 1 CHARACTER {5 * width}, k {5 * width + 1} CHARACTER\n"
                elif nullable:
                    source = " FIELDSEPARATOR \",\""
                    fields = "/DELIMITEDRECORDLAYOUT d { k CHARACTER NULLIFEMPTY, t }\n"
                else:
                    source = " FIELDSEPARATOR \",\"" + (form if "ENCLOSEDBY" in form else "")
                    fields = f"/FIELDS k {form if ':' in form else '1:'}, "
                    fields += "t 3:\n" if form == "1: - 2:" else "t 2:\n"
                wide_sorted_and_merged(work, f"wide keys by {sequence} {form} {encoding}",
                                       lines, codec, f"/COLLATINGSEQUENCE DEFAULT {sequence}\n",
                                       f"/INFILE @.txt STREAM LF{source} ENCODING {encoding}\n",
                                       f"{fields}/KEYS k\n",
                                       f"STREAM LF ENCODING {encoding}", {"LC_ALL": language},
                                       reference)
        locale.setlocale(locale.LC_COLLATE, "C")


def one_byte_text_to_the_record_end_through_changes_to_the_locale(work):
    """A key over text running to the record's end (after a record number) of one-byte records,
    in the locale's own bytes and in an EBCDIC code page (CP37USA, read as the locale's
    characters), collated through the task's changes to the locale's order (LOCALE NULLCHAR '-'
    under en_US.utf8, LOCALE FOLDED under de_DE.iso88591) orders as its characters changed so,
    at their own lengths: decoded equal python3's stable order by locale.strxfrm of the changed
    text, in memory and through sortwork, and merged (it stopped with IRECLONG: each value was
    weighed filled to the longest record)."""
    import locale
    rng = random.Random(5390)
    for sequence, language, change, letters in WIDE_CHANGES[1:] + (
            ("LOCALE FOLDED", "de_DE.iso88591", folded, "aAbBc\u00e9\u00c9 -\u00e0\u00c0"),):
        locale.setlocale(locale.LC_COLLATE, language)
        letters = "".join(c for c in letters if ord(c) < 256)
        keys = ["a-b", "ab", "AB", "-ab", "ab ", "a", ""] * 2
        keys += ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 6)))
                 for _ in range(2000)]
        lines = ["%05d%s" % (i, k) for i, k in enumerate(keys)]
        order = sorted(range(len(lines)), key=lambda i: locale.strxfrm(change(keys[i])))
        own = "utf-8" if language.endswith("utf8") else "latin-1"
        for encoding, codec in (("", own), (" ENCODING CP37USA", "cp037")):
            wide_sorted_and_merged(work, f"one-byte text to the record's end by {sequence}"
                                   f"{encoding}", lines, codec,
                                   f"/COLLATINGSEQUENCE DEFAULT {sequence}\n",
                                   f"/INFILE @.txt STREAM LF{encoding}\n",
                                   "/FIELDS t 1 CHARACTER 5, k 6 CHARACTER\n/KEYS k\n",
                                   f"STREAM LF{encoding}", {"LC_ALL": language},
                                   "".join(lines[i] + "\n" for i in order))
    locale.setlocale(locale.LC_COLLATE, "C")


def long_keys_in_locale_order(rng, letters, length, change):
    """700 keys of letters for a key of the given length: 600 sharing a beginning of nearly that
    length that differ only near its end (some past it), 100 short ones; with their indexes in
    python3's stable order by locale.strxfrm of each key's changed text within its length,
    filled with blanks to it."""
    import locale
    stem = "".join(rng.choice(letters) for _ in range(length - 3))
    keys = [stem[:rng.randrange(length - 6, length - 2)] +
            "".join(rng.choice(letters) for _ in range(rng.randrange(0, 6)))
            for _ in range(600)]
    keys += ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 8))) for _ in range(100)]
    weighed = [locale.strxfrm(change(k[:length].ljust(length))) for k in keys]
    return keys, sorted(range(len(keys)), key=lambda i: weighed[i])


def wide_keys_longer_than_the_key_area(work):
    """Delimited keys of UTF-16 and UTF-32 records of a given length longer than 256 bytes (one
    character past them, and 300 characters) collated by the locale as it stands and through the
    task's changes to its order (WIDE_CHANGES): each value within its length filled with blanks
    to it, weighed as the locale's characters, differing only past the 256th byte or by an
    ignored '-' there, decoded equal python3's stable order by locale.strxfrm of the changed
    text, in memory and through sortwork; a /MERGE of two halves each sorted so gives the same
    order. So do such keys through the changes read with ENCLOSEDBY '"', every other value
    enclosed (they stopped as not built: longer than a key area's copy)."""
    import locale
    rng = random.Random(5383)
    for sequence, language, change, letters in (("LOCALE", "en_US.utf8", lambda k: k,
                                                 "aAbBc\u00e9\u00c9 \u2c41"),) + WIDE_CHANGES:
        locale.setlocale(locale.LC_COLLATE, language)
        for encoding, codec in WIDE_ENCODINGS:
            width = 2 if "16" in codec else 4
            for length in (256 // width + 1, 300):
                keys, order = long_keys_in_locale_order(rng, letters, length, change)
                for form in ("",) if sequence == "LOCALE" else ("", " ENCLOSEDBY '\"'"):
                    lines = [('"%s",t%05d' if form and i % 2 else "%s,t%05d") % (k, i)
                             for i, k in enumerate(keys)]
                    wide_sorted_and_merged(work, f"long wide keys by {sequence} of {length} "
                                           f"characters{form} {encoding}", lines, codec,
                                           f"/COLLATINGSEQUENCE DEFAULT {sequence}\n",
                                           f"/INFILE @.txt STREAM LF FIELDSEPARATOR \",\"{form} "
                                           f"ENCODING {encoding}\n",
                                           f"/FIELDS k 1:1 - 1:{length}, t 2:\n/KEYS k\n",
                                           f"STREAM LF ENCODING {encoding}", {"LC_ALL": language},
                                           "".join(lines[i] + "\n" for i in order))
        locale.setlocale(locale.LC_COLLATE, "C")


def one_byte_keys_longer_than_the_key_area(work):
    """Delimited keys of records of one-byte characters of a given length longer than 256 bytes
    (one byte past them, and 300) collated by the locale as it stands (en_US.utf8) and through
    the task's changes to its order (LOCALE FOLDED under de_DE.iso88591, LOCALE NULLCHAR '-'),
    in the locale's own bytes and in an EBCDIC code page (CP37USA, read as the locale's
    characters): each value within its length filled with blanks to it, differing only past the
    256th byte or by an ignored '-' there, decoded equal python3's stable order by
    locale.strxfrm of the changed text, in memory and through sortwork; a /MERGE of two halves
    each sorted so gives the same order. So do such keys read with ENCLOSEDBY '"', every other
    value enclosed (they stopped as not built: longer than a key area's copy)."""
    import locale
    rng = random.Random(5384)
    sequences = (("LOCALE", "en_US.utf8", lambda k: k, "aAbBc -"),
                 ("LOCALE FOLDED", "de_DE.iso88591", folded, "aAbBc\u00e9\u00c9 -"),
                 ("LOCALE NULLCHAR '-'", "en_US.utf8", lambda k: k.replace("-", ""), "aAbBc -"))
    for sequence, language, change, letters in sequences:
        locale.setlocale(locale.LC_COLLATE, language)
        own = "utf-8" if language.endswith("utf8") else "latin-1"
        for encoding, codec in (("", own), (" ENCODING CP37USA", "cp037")):
            for length in (257, 300):
                keys, order = long_keys_in_locale_order(rng, letters, length, change)
                for form in ("", " ENCLOSEDBY '\"'"):
                    lines = [('"%s",t%05d' if form and i % 2 else "%s,t%05d") % (k, i)
                             for i, k in enumerate(keys)]
                    wide_sorted_and_merged(work, f"long one-byte keys by {sequence} of {length} "
                                           f"bytes{form}{encoding}", lines, codec,
                                           f"/COLLATINGSEQUENCE DEFAULT {sequence}\n",
                                           f"/INFILE @.txt STREAM LF FIELDSEPARATOR \",\"{form}"
                                           f"{encoding}\n",
                                           f"/FIELDS k 1:1 - 1:{length}, t 2:\n/KEYS k\n",
                                           f"STREAM LF{encoding}", {"LC_ALL": language},
                                           "".join(lines[i] + "\n" for i in order))
        locale.setlocale(locale.LC_COLLATE, "C")


def keys_longer_than_the_key_area_by_a_sequence(work):
    """Keys of a given length longer than 256 bytes collated by a sequence: a field derived from
    a delimited field ("300 CHARACTER") by ASCII FOLDED (a table of one weight a byte) and by a
    folded sequence that ignores '-' (a transform), and delimited fields of such a length
    ("1:1 - 1:300"; "1:5 - 1:305" descending) by the transform, by the locale and by the locale
    ignoring '-': values sharing a long beginning that differ past the 256th byte, each within
    its length filled with blanks to it, order as python3 weighs them (the sequences' weights,
    locale.strxfrm), a stable sort, in memory and through sortwork, with one reader and three
    (they stopped as not built: longer than a key area's copy)."""
    import locale
    rng = random.Random(5386)
    stem = "".join(rng.choice("ab") for _ in range(290))
    keys = [stem[:rng.randrange(250, 290)] +
            "".join(rng.choice("aAbB -") for _ in range(rng.randrange(0, 20)))
            for _ in range(3000)]
    keys += ["".join(rng.choice("aAbB -") for _ in range(rng.randrange(0, 8)))
             for _ in range(300)]
    lines = ["%s,t%05d" % (k, i) for i, k in enumerate(keys)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    derived = "/FIELDS f 1:, t 2:\n/DERIVEDFIELD k f 300 CHARACTER\n/KEYS k\n"
    given = "/FIELDS k 1:1 - 1:300, t 2:\n/KEYS k\n"
    later = "/FIELDS k 1:5 - 1:305, t 2:\n/KEYS k DESCENDING\n"

    def ignoring(text):
        return text.replace("-", "").upper().encode().ljust(len(text), b"\0")
    cases = (
        # (name, sequence, fields and keys, the key's first byte and length, weights, descending)
        ("derived, ASCII FOLDED", "ASCII FOLDED", derived, 0, 300, str.upper, False),
        ("derived, ignoring '-'", "ASCII NULLCHAR '-' FOLDED", derived, 0, 300, ignoring, False),
        ("delimited, ignoring '-'", "ASCII NULLCHAR '-' FOLDED", given, 0, 300, ignoring, False),
        ("delimited from its fifth byte, ignoring '-'", "ASCII NULLCHAR '-' FOLDED", later, 4,
         301, ignoring, True),
        ("derived, the locale", "LOCALE", derived, 0, 300, locale.strxfrm, False),
        ("derived, the locale ignoring '-'", "LOCALE NULLCHAR '-'", derived, 0, 300,
         lambda k: locale.strxfrm(k.replace("-", "")), False),
        ("delimited from its fifth byte, the locale", "LOCALE", later, 4, 301, locale.strxfrm,
         True),
    )
    in_locale = [(name, dict(environment, LC_ALL="en_US.utf8")) for name, environment in READERS]
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    try:
        for name, sequence, keyed, first, length, weights, descending in cases:
            ranked = sorted(lines, reverse=descending, key=lambda line: weights(
                line.split(",")[0][first:first + length].ljust(length)))
            task = (f"/COLLATINGSEQUENCE DEFAULT {sequence}\n"
                    "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\"\n" + keyed +
                    "/STABLE\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
            check_settings(work, f"long key: {name}", task,
                           "".join(line + "\n" for line in ranked).encode(), "python3's weights",
                           in_locale)
    finally:
        locale.setlocale(locale.LC_COLLATE, "C")


def wide_keys_by_a_sequence(work):
    """A sequence does not weigh keys of UTF-16 and UTF-32 records (their characters are not in
    ASCII's encoding): a sequence's table over a delimited key of three characters or to its
    field's end, its transform over such keys or over a key at a fixed place, named by the task
    (DEFAULT) or by the field, leave the records in the order of the characters' bytes, as
    python3 orders the keys encoded (stable, keys of equal length), not as the sequence weighs
    them; in memory, through sortwork and merged."""
    rng = random.Random(5357)
    letters = "aAbB1-\u00e9\u2c41"
    keys = ["aB1", "Ab1", "1ab", "-ab", "ab-", "AB1", "\u00e9ab", "\u2c41a1"] * 2
    keys += ["".join(rng.choice(letters) for _ in range(3)) for _ in range(3000)]
    delimited = ["%s,t%05d" % (k, i) for i, k in enumerate(keys)]
    placed = ["%st%05d" % (k, i) for i, k in enumerate(keys)]
    cases = (
        ("table over a given length", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
         "k 1:1 - 1:3, t 2:", True),
        ("table to the field's end", "/COLLATINGSEQUENCE s EBCDIC\n",
         "k 1: CHARACTER s, t 2:", True),
        ("transform over a given length", "/COLLATINGSEQUENCE s ASCII NULLCHAR '-' FOLDED\n",
         "k 1:1 - 1:3 CHARACTER s, t 2:", True),
        ("transform to the field's end", "/COLLATINGSEQUENCE DEFAULT MULTINATIONAL\n",
         "k 1:, t 2:", True),
        ("transform at a fixed place", "/COLLATINGSEQUENCE DEFAULT MULTINATIONAL\n",
         "k 1 CHARACTER @3, t @4 CHARACTER @5", False),
    )
    for name, sequence, fields, separated in cases:
        lines = delimited if separated else placed
        for encoding, codec in WIDE_ENCODINGS:
            width = 2 if "16" in codec else 4
            order = sorted(range(len(lines)), key=lambda i: keys[i].encode(codec))
            reference = "".join(lines[i] + "\n" for i in order)
            fields_here = fields.replace("@3", str(3 * width)).replace(
                "@4", str(3 * width + 1)).replace("@5", str(6 * width))
            source = " FIELDSEPARATOR \",\"" if separated else ""
            wide_sorted_and_merged(work, f"wide keys by a sequence's {name} {encoding}", lines,
                                   codec, sequence,
                                   f"/INFILE @.txt STREAM LF{source} ENCODING {encoding}\n",
                                   f"/FIELDS {fields_here}\n/KEYS k\n",
                                   f"STREAM LF ENCODING {encoding}", {"LC_ALL": "C"}, reference)


# Keys over a field the task derives of a length of its own from a field at a fixed place:
# (what, the sequence, the derived field, the characters of the key it holds).
HELD_CASES = [
    ("the task's sequence", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
     "/DERIVEDFIELD d k 2 CHARACTER\n", 2),
    ("its own sequence", "/COLLATINGSEQUENCE f ASCII FOLDED\n",
     "/DERIVEDFIELD d k 2 CHARACTER f\n", 2),
    ("its first character", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n",
     "/DERIVEDFIELD d k 1 CHARACTER\n", 1),
]


def derived_keys_by_a_table(work):
    """A key over a field derived of a length of its own from a field at a fixed place of UTF-16,
    UTF-32 and one-byte records, under ASCII FOLDED named by the task (DEFAULT) or by the derived
    field, weighs its characters by the sequence's table: the records decoded equal python3's
    stable order by the derived characters with a-z folded to A-Z ("a" beside "A", "a-" after
    "A "), in memory, through sortwork and merged (the table was left out over two- or four-byte
    characters, and such a key of one-byte records stopped the run)."""
    rng = random.Random(5358)
    letters = "aAbB1- "
    keys = ["ab ", "Ab1", "aB-", "b- ", "B1a", "a  ", "A-b", "1aa", " b "] * 2
    keys += ["".join(rng.choice(letters) for _ in range(3)) for _ in range(3000)]
    lines = ["%st%05d" % (k, i) for i, k in enumerate(keys)]
    folded = str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    encodings = list(WIDE_ENCODINGS) + [("", "latin-1")]
    for name, sequence, derived, held in HELD_CASES:
        order = sorted(range(len(lines)), key=lambda i: keys[i][:held].translate(folded))
        reference = "".join(lines[i] + "\n" for i in order)
        for encoding, codec in encodings:
            width = len(" ".encode(codec))
            named = f" ENCODING {encoding}" if encoding else ""
            wide_sorted_and_merged(work, f"derived key by a table, {name} {encoding or 'ASCII'}",
                                   lines, codec, sequence, f"/INFILE @.txt STREAM LF{named}\n",
                                   f"/FIELDS k 1 CHARACTER {3 * width}, t {3 * width + 1} "
                                   f"CHARACTER {6 * width}\n{derived}/KEYS d\n",
                                   f"STREAM LF{named}", {"LC_ALL": "C"}, reference)


# Text running to the record's end under a sequence: (what, the sequence and the field's
# attribute naming it, one-byte records' python3 order of a key's text filled with blanks to the
# longest, UTF-16 and UTF-32 records' order of that filled text encoded (None: one-byte records
# only)).
TO_END_CASES = [
    # A table weighs each byte ("a" beside "A", "a" beside "a " filled with blanks); over two-
    # or four-byte characters each of their bytes, filled with the blank's bytes weighed.
    ("folded", "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n", "",
     lambda t: t.upper(), lambda t, codec: t.upper().encode(codec)),
    ("folded, named by the field", "/COLLATINGSEQUENCE f ASCII FOLDED\n", " f",
     lambda t: t.upper(), lambda t, codec: t.upper().encode(codec)),
    ("EBCDIC's order", "/COLLATINGSEQUENCE DEFAULT EBCDIC\n", "",
     lambda t: t.encode("cp037"), None),
    # A transform leaves two- or four-byte characters in the order of their bytes, as it does at a
    # fixed place or delimited, filled with blanks: as without a sequence.
    ("ignoring '-'", "/COLLATINGSEQUENCE f ASCII NULLCHAR '-' FOLDED\n", " f", None,
     lambda t, codec: t.encode(codec)),
    ("ignoring '-', the task's", "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-' FOLDED\n", "",
     None, lambda t, codec: t.encode(codec)),
    ("no sequence", "", "", None, lambda t, codec: t.encode(codec)),
]


def text_to_the_record_end_by_a_sequence(work):
    """A key over text running to the record's end (after a record number) under a sequence's
    table, in one-byte records (folded: "ab-" after "AB", "ab" beside "AB  "; EBCDIC's order:
    lower case first) and in UTF-16 and UTF-32 records (folded, each byte of a character weighed,
    the shorter filled with the blank), and under a transform or none in such records (their
    bytes, "a" beside "a  "), decoded equal python3's stable order of the text filled with
    blanks to the longest, ascending and descending, in memory, through sortwork and merged; the
    folded order of one-byte records equals GNU sort -s -f's of the text without blanks behind
    it (which orders a prefix first, as filling with blanks does where every other character
    weighs more)."""
    rng = random.Random(5359)
    table = ["ab", "AB  ", "ab-", "Ab", "a", "", "A b", "-a", "b1", "B", "ab ", "zZ"]
    keys = table * 2 + ["".join(rng.choice("aAbB1- z") for _ in range(rng.randrange(0, 8)))
                        for _ in range(3000)]
    lines = ["%05d%s" % (i, k) for i, k in enumerate(keys)]
    longest = max(len(k) for k in keys)
    folded = sorted(range(len(keys)), key=lambda i: keys[i].upper().ljust(longest))
    with open(os.path.join(work, "gnu.txt"), "w") as f:
        f.write("".join(line.rstrip(" ") + "\n" for line in lines))
    gnu = subprocess.run(["sort", "-s", "-f", "-t|", "-k1.6", "gnu.txt"], cwd=work,
                         stdout=subprocess.PIPE, check=True,
                         env=dict(os.environ, LC_ALL="C")).stdout.decode()
    if [int(line[:5]) for line in gnu.splitlines()] != folded:
        fail("text to the record's end folded", "GNU sort -f and python3 disagree")
    for name, sequence, named, narrow, wide in TO_END_CASES:
        encodings = ([("", "latin-1")] if narrow else []) + (list(WIDE_ENCODINGS) if wide else [])
        for encoding, codec in encodings:
            width = len(" ".encode(codec))
            for descending in (False, True):
                if encoding:
                    order = sorted(range(len(keys)), key=lambda i: wide(
                        keys[i].ljust(longest), codec), reverse=descending)
                else:
                    order = sorted(range(len(keys)), key=lambda i: narrow(
                        keys[i].ljust(longest)), reverse=descending)
                direction = " DESCENDING" if descending else ""
                named_encoding = f" ENCODING {encoding}" if encoding else ""
                wide_sorted_and_merged(
                    work, f"text to the record's end, {name}{direction.lower()} "
                    f"{encoding or 'one byte'}", lines, codec, sequence,
                    f"/INFILE @.txt STREAM LF{named_encoding}\n",
                    f"/FIELDS n 1 CHARACTER {5 * width}, t {5 * width + 1} CHARACTER{named}\n"
                    f"/KEYS t{direction}\n", f"STREAM LF{named_encoding}", {"LC_ALL": "C"},
                    "".join(lines[i] + "\n" for i in order))


def filled_code_points(text, length):
    """The text's code points filled with blanks to length, as a key of UTF-16 or UTF-32 text
    compares: by code point (a character beyond U+FFFF after U+FFxx, as UTF-16's units would
    not order it), a value and the same value with blanks behind it equal."""
    return [ord(c) for c in text] + [0x20] * (length - len(text))


def one_byte_lines_of_wide_keys(work, keys, quoted, codec):
    """Writes in.txt, one-byte records "number,key,tag" of the keys in codec (those quoted
    enclosed in quotes), and answers its lines."""
    lines = []
    for i, (k, q) in enumerate(zip(keys, quoted)):
        value = k.encode(codec)
        lines.append(b"%d,%s,t%05d\n" % (i, b'"%s"' % value if q else value, i))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(lines))
    return lines


def sorted_by_wide_key(work, case, encoding, field_options, order, environment, reference):
    """Sorts in.txt by its key field in encoding (with field_options) in memory and through
    sortwork and checks out.txt against the reference bytes."""
    for memory_name, memory in MEMORY:
        status, err = run(work, memory + "/INFILE in.txt STREAM LF FIELDSEPARATOR ',' "
                          "ENCLOSEDBY '\"'\n/DELIMITEDRECORDLAYOUT d { n EN, k CHARACTER "
                          f"ENCODING {encoding}{field_options}, t }}\n/KEYS k{order}\n"
                          "/OUTFILE out.txt OVERWRITE STREAM LF\n", environment)
        if status != 0:
            fail(f"{case}, {memory_name}", f"status {status}: {err}")
            continue
        with open(os.path.join(work, "out.txt"), "rb") as f:
            if f.read() != reference:
                fail(f"{case}, {memory_name}", "differs from python3's order of the decoded keys")


def unicode_text_keys_of_one_byte_records(work):
    """A delimited field in UTF-16 or UTF-32 of either byte order in records of one-byte
    characters, without a length of its own, as the key: ordered by its code points, a shorter
    value as though filled with the encoding's blanks (control characters before them), values
    enclosed in the records' quotes read without them, long values that differ only past their
    blanks; ascending and descending, equal keys in their input order, in memory and through
    sortwork, against python3 (its codecs). And many records spilled under a small memory."""
    rng = random.Random(7311)
    letters = ["a", "b", "A", " ", "\x01", "\u00e9", "\u20ac", "\uff21", "\U0001F600"]
    keys = ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 6))) for _ in range(3000)]
    long = "\u00e9" * 150
    keys += [long, long + " " * 200, long + " " * 199 + "\x01", long + " " * 201 + "a", "", " "]
    rng.shuffle(keys)
    quoted = [rng.randrange(4) == 0 for _ in keys]
    longest = max(len(k) for k in keys)
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    for encoding, codec in WIDE_ENCODINGS:
        lines = one_byte_lines_of_wide_keys(work, keys, quoted, codec)
        for order in ("", " DESCENDING"):
            ranked = sorted(range(len(keys)), key=lambda i: filled_code_points(keys[i], longest),
                            reverse=order != "")
            reference = b"".join(lines[i] for i in ranked)
            sorted_by_wide_key(work, f"{encoding} text key{order.lower()} in one-byte records",
                               encoding, "", order, {}, reference)
    # Many records through sortwork under a small memory (each record's key once took the
    # field's longest length).
    short = ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 4))) for _ in range(60000)]
    lines = [b"%d,%s,t%05d\n" % (i, k.encode("utf-16-le"), i) for i, k in enumerate(short)]
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(lines))
    ranked = sorted(range(len(short)), key=lambda i: filled_code_points(short[i], 3))
    case = "UTF-16LE text key in one-byte records, many records spilled"
    status, err = run(work, spill + "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                      "/DELIMITEDRECORDLAYOUT d { n EN, k CHARACTER ENCODING UTF-16LE, t }\n"
                      "/KEYS k\n/OUTFILE out.txt OVERWRITE STREAM LF\n", {})
    if status != 0:
        fail(case, f"status {status}: {err}")
    else:
        with open(os.path.join(work, "out.txt"), "rb") as f:
            if f.read() != b"".join(lines[i] for i in ranked):
                fail(case, "differs from python3's order of the decoded keys")
    os.remove(os.path.join(work, "in.txt"))


def collated_and_null_unicode_keys_of_one_byte_records(work):
    """Such keys (UTF-16 or UTF-32 of either byte order in records of one-byte characters,
    without a length of their own) collated by the Unicode collator (TLV_UNICODE_COLLATION=1)
    over letters with case and accent differences at each level, some enclosed in quotes, empty
    ones among them: in the order python3's en_US.utf8 strxfrm gives (where the collator and the
    locale agree: letters, the blanks each value is filled with last), equal keys in input
    order; and null when blank (NULLIFEMPTY), by code points and collated: empty, blank and tab
    values first in input order (last descending), the rest by code points (python3's codecs),
    a control character before the blanks the others are filled with, or as collated. In memory
    and through sortwork."""
    import locale
    driver = os.path.join(os.path.dirname(TALVANE), "..", "..", "drivers", "libROZOVAzadov.so")
    collator = os.path.exists(driver)
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    rng = random.Random(4409)
    letters = "abcABC\u00e9\u00e8\u00e4\u00c4\u00f6e"
    keys = ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 5))) for _ in range(800)]
    blank = ["", " ", "\t", " \t "]
    controls = ["\x01", "a\x01", "\x01a"]
    nullable = keys[:500] + [rng.choice(blank) for _ in range(40)] + controls * 5
    rng.shuffle(nullable)
    longest = max(len(k) for k in nullable)

    def null(k):
        return k.strip(" \t") == ""

    # (case, keys, NULLIFEMPTY or not, collated or not, order of a key, descending)
    cases = [
        ("collated", keys, False, True, locale.strxfrm, False),
        ("collated, descending", keys, False, True, locale.strxfrm, True),
        ("collated, null when blank", [k for k in nullable if k not in controls], True, True,
         locale.strxfrm, False),
        ("by code point, null when blank", nullable, True, False,
         lambda k: filled_code_points(k, longest), False),
        ("by code point, null when blank, descending", nullable, True, False,
         lambda k: filled_code_points(k, longest), True),
    ]
    for name, values, nulls, collated, weigh, descending in cases:
        if collated and not collator:
            continue
        quoted = [rng.randrange(4) == 0 for _ in values]
        empty = [i for i in range(len(values)) if nulls and null(values[i])]
        ranked = sorted([i for i in range(len(values)) if not nulls or not null(values[i])],
                        key=lambda i: weigh(values[i]), reverse=descending)
        ranked = ranked + empty if descending else empty + ranked
        environment = {"TLV_UNICODE_COLLATION": "1"} if collated else {}
        null_test = " NULLIFEMPTY" if nulls else ""
        order = " DESCENDING" if descending else ""
        for encoding, codec in WIDE_ENCODINGS:
            lines = one_byte_lines_of_wide_keys(work, values, quoted, codec)
            sorted_by_wide_key(work, f"{encoding} text key {name} in one-byte records", encoding,
                               null_test, order, environment,
                               b"".join(lines[i] for i in ranked))
    os.remove(os.path.join(work, "in.txt"))


def unicode_values_a_function_computes_as_keys(work):
    """A key the task computes without a length of its own (Trim or ToUpper of a field at a fixed
    place naming UTF-16 or UTF-32 of either byte order, in records of one-byte characters): each
    value compared at its own length ("a" before "a" and U+0001, which the blanks the field is
    filled with would put after it), by its code points
    (a character beyond U+FFFF after U+FF21, which UTF-16's units would put first; U+0100 after
    'a', which UTF-16LE's bytes would put first); a field null when blank (NULLIFEMPTY) first, or
    last descending; collated by the Unicode collator (TLV_UNICODE_COLLATION=1) as python3's
    en_US.utf8 strxfrm orders letters with case and accent differences, of different lengths
    (a collator weighs each text whole: "Ab" after "ab"). Ascending and descending, equal keys
    in their input order, in memory and through sortwork."""
    import locale
    driver = os.path.join(os.path.dirname(TALVANE), "..", "..", "drivers", "libROZOVAzadov.so")
    locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    rng = random.Random(5311)
    by_code = ["a", "b", "A", " ", "\x01", "\u00e9", "\u0100", "\u0161", "\uff21",
               "\U0001F600"]
    letters = ["a", "b", "A", "B", "\u00e9", "\u00c9", "e", "c"]

    def code_points(text):
        return [ord(c) for c in text]

    def trim(text):
        return text.strip(" ")

    def upper(text):
        return text.upper()

    cases = [
        # (case, encodings, function, python3's value, field options, environment, letters,
        # the order of a value, descending)
        ("Trim", WIDE_ENCODINGS, "Trim", trim, "", {}, by_code, code_points, False),
        ("Trim, descending", WIDE_ENCODINGS[:2], "Trim", trim, "", {}, by_code, code_points,
         True),
        ("ToUpper", WIDE_ENCODINGS, "ToUpper", upper, "", {}, by_code, code_points, False),
        ("ToUpper, null when blank", (("UTF-16LE", "utf-16-le"), ("UTF-32BE", "utf-32-be")),
         "ToUpper", upper, " NULLIFEMPTY", {}, by_code, code_points, False),
        ("ToUpper, null when blank, descending", (("UTF-16BE", "utf-16-be"),), "ToUpper", upper,
         " NULLIFEMPTY", {}, by_code, code_points, True),
        ("Trim, collated", WIDE_ENCODINGS, "Trim", trim, "", {"TLV_UNICODE_COLLATION": "1"},
         letters, locale.strxfrm, False),
    ]
    for name, encodings, function, value, options, environment, chosen, weigh, descending in cases:
        if environment and not os.path.exists(driver):
            continue
        keys = ["".join(rng.choice(chosen) for _ in range(rng.randrange(0, 7)))
                for _ in range(2500)]
        keys += ["a", "a ", "ab", "Ab", "aB", "", " " * 6]
        rng.shuffle(keys)
        order = " DESCENDING" if descending else ""
        for encoding, codec in encodings:
            # The field holds 12 units of its encoding, filled with its blanks.
            blank = " ".encode(codec)
            fields = [k.encode(codec) + blank * (12 - len(k.encode(codec)) // len(blank))
                      for k in keys]
            texts = [f.decode(codec) for f in fields]
            lines = [f + b"t%05d\n" % i for i, f in enumerate(fields)]
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(b"".join(lines))
            empty = [i for i in range(len(keys)) if options and texts[i].strip(" ") == ""]
            ranked = sorted([i for i in range(len(keys)) if i not in empty],
                            key=lambda i: weigh(value(texts[i])), reverse=descending)
            ranked = ranked + empty if descending else empty + ranked
            reference = b"".join(lines[i] for i in ranked)
            for memory_name, memory in MEMORY:
                case = f"{encoding} {name} of a field of one-byte records as the key, {memory_name}"
                status, err = run(work, memory + "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { "
                                  f"u CHARACTER {12 * len(blank)} ENCODING {encoding}{options}, "
                                  f"t CHARACTER 6 }}\n/DERIVEDFIELD h FUNCTIONCALL {function}(u)\n"
                                  f"/KEYS h{order}\n/OUTFILE out.txt OVERWRITE STREAM LF\n",
                                  environment)
                if status != 0:
                    fail(case, f"status {status}: {err}")
                    continue
                with open(os.path.join(work, "out.txt"), "rb") as f:
                    if f.read() != reference:
                        fail(case, "differs from python3's order of the decoded values")
    locale.setlocale(locale.LC_COLLATE, "C")
    os.remove(os.path.join(work, "in.txt"))


def wide_text_keys_null_when_blank(work):
    """A text key null when blank (NULLIFEMPTY) over a delimited field of UTF-16 and UTF-32
    records (text of the records' encoding): empty values and values of blanks and tabs first
    in input order (last descending; U+0120, whose little-endian units hold a blank's byte, is
    no blank), the rest character by character in the order of their bytes, a shorter value
    filled with blanks (a control character before them), enclosed values without their quotes;
    against python3 (its codecs), in memory and through sortwork."""
    rng = random.Random(6113)
    letters = ["a", "b", "A", " ", "\t", "\x01", "\u00e9", "\uff21", "\u0120"]
    keys = ["".join(rng.choice(letters) for _ in range(rng.randrange(0, 5))) for _ in range(2000)]
    keys += ["", " ", "\t", " \t ", "\x01", "a\x01", "a"]
    rng.shuffle(keys)
    quoted = [rng.randrange(4) == 0 for _ in keys]
    text = "".join(f"{i},\"{k}\",t{i:05d}\n" if q else f"{i},{k},t{i:05d}\n"
                   for i, (k, q) in enumerate(zip(keys, quoted)))
    lines = text.splitlines(keepends=True)
    null = [k.strip(" \t") == "" for k in keys]
    empty = [i for i in range(len(keys)) if null[i]]
    longest = max(len(k) for k in keys)
    for order in ("", " DESCENDING"):
        for encoding, codec in WIDE_ENCODINGS:
            def filled(k):
                return [c.encode(codec) for c in k] + [" ".encode(codec)] * (longest - len(k))
            ranked = sorted([i for i in range(len(keys)) if not null[i]],
                            key=lambda i: filled(keys[i]), reverse=order != "")
            reference = "".join(lines[i] for i in (ranked + empty if order else empty + ranked))
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(text.encode(codec))
            for memory_name, memory in MEMORY:
                case = f"{encoding} records, text null when blank{order}, {memory_name}"
                out = wide_output(work, case, memory + "/INFILE in.txt STREAM LF "
                                  f"FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING {encoding}\n"
                                  "/DELIMITEDRECORDLAYOUT d { n EN, k CHARACTER NULLIFEMPTY, t }\n"
                                  f"/KEYS k{order}\n/OUTFILE out.txt OVERWRITE STREAM LF "
                                  f"ENCODING {encoding}\n", {}, codec)
                if out is not None and out != reference:
                    fail(case, "differs from python3's order of the keys")
    os.remove(os.path.join(work, "in.txt"))


def main():
    work = tempfile.mkdtemp(prefix="tlv-delimited-keys-")
    try:
        sorted_keys(work)
        typed_keys(work)
        summary_before_the_key(work)
        enclosed_keys(work)
        locale_keys(work)
        sequence_keys(work)
        unsized_keys(work)
        long_unsized_keys(work)
        locale_keys_name_partitions(work)
        long_ignoring_keys(work)
        folded_keys_as_gnu_sort(work)
        long_folded_keys_as_gnu_sort(work)
        enclosed_weighed_keys(work)
        wide_number_keys(work)
        wide_date_keys(work)
        wide_locale_keys(work)
        wide_spans_of_enclosed_fields(work)
        spans_of_fields_parted_by_runs_of_blanks(work)
        spans_ending_within_their_last_field(work)
        wide_keys_of_many_inputs_read_apart(work)
        wide_spans_of_inputs_delimited_apart(work)
        wide_derived_copies_under_the_locale(work)
        wide_computed_texts_under_the_locale(work)
        wide_keys_of_a_given_length(work)
        wide_keys_through_changes_to_the_locale(work)
        one_byte_text_to_the_record_end_through_changes_to_the_locale(work)
        wide_keys_longer_than_the_key_area(work)
        one_byte_keys_longer_than_the_key_area(work)
        keys_longer_than_the_key_area_by_a_sequence(work)
        wide_keys_by_a_sequence(work)
        derived_keys_by_a_table(work)
        text_to_the_record_end_by_a_sequence(work)
        ebcdic_locale_keys(work)
        ebcdic_locale_keys_placed_by_headers(work)
        unicode_text_keys_of_one_byte_records(work)
        collated_and_null_unicode_keys_of_one_byte_records(work)
        unicode_values_a_function_computes_as_keys(work)
        wide_text_keys_null_when_blank(work)
        pieces_and_spans_of_enclosed_fields(work)
        spans_of_inputs_delimited_apart(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
