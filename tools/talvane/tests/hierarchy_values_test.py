#!/usr/bin/env python3
"""Runs aggregate tasks whose dimensions name hierarchies over values that are not compared by
their bytes, through the command program on generated data, and checks every grouping set
against a GROUP BY over the expanded values computed here: the numbers of an XML document
(decimals, doubles and integers written as the document spells them: "+1.5", "01.50", ".5",
"15E-1"; decimals of up to 28 fraction digits) matched and grouped by the value they stand for
(python's Decimal and float), in ROLLUPs and a SUBCUBE spilled to a work file; text collated by
the locale (en_US.utf8, and de_DE.iso88591 with the task's folding) matched and grouped by its
weights and written in their order (python's locale.strxfrm); delimited text found in each
record by its separators and quotes, matched and grouped by its bytes; delimited edited
numbers matched and grouped by the number they stand for (python's Decimal); range ends with more
fraction digits than the field holds, compared exactly (python's Decimal).
Usage: hierarchy_values_test.py <talvane program>
"""
import collections
import csv
import datetime
import itertools
import locale
import os
import random
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_pipes import while_feeding  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def expect_groups(what, got, want, order=None):
    """The groups written equal the reference's as multisets (the first few on either side
    shown); with order, each grouping set's keys came in key order."""
    if got != want:
        fail(what, f"{sorted(got - want, key=str)[:3]} unexpected, "
                   f"{sorted(want - got, key=str)[:3]} missing")
    for kept, keys in (order or {}).items():
        if keys != sorted(keys):
            fail(what, f"grouping set {kept} not in key order")


def ran_as_named(what, status, ids, log):
    """Whether the run ended well (a failed one is reported and its output not read), with a
    work space used exactly when the case's name says "spilled" (reported when not)."""
    if status != 0 or ids:
        fail(what, f"status {status}, {ids}\n{log[-2000:]}")
        return False
    if ("Workspace used (bytes):                0" in log) == ("spilled" in what):
        fail(what, "no work space used" if "spilled" in what else "work space used")
    return True


def run(work, task, env=None):
    done = subprocess.run([TALVANE], cwd=work,
                          input=task if isinstance(task, bytes) else task.encode(),
                          stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=dict(os.environ, **(env or {})))
    text = done.stdout.decode("latin-1")
    ids = [m for m in re.findall(r"Talvane : \((\w+)\)", text)
           if m not in ("PROCSTART", "VALOP", "COMPL", "ABORT")]
    return done.returncode, ids, text


def run_fed(work, task, fifo, data, env=None):
    """run(work, task, env) while data is written into the named pipe fifo; a pipe the run never
    opened is drained here."""
    return while_feeding(fifo, data, lambda: run(work, task, env))


def run_case(work, what, task, fifo, source, env=None):
    """run(work, task, env), reading in.txt through the named pipe fifo fed with source instead
    when the case's name says "pipe"."""
    if "pipe" in what:
        return run_fed(work, task.replace("in.txt", "pipe.txt", 1), fifo, source, env)
    return run(work, task, env)


def grouping_sets(rows, expansions, sets):
    """GROUP BY GROUPING SETS over rows (values, amount): a kept dimension i counts a row under
    every value expansions[i](value) gives, a dropped one as None; a multiset of the keys with
    their totals."""
    # The rows' amounts are folded by their values first (the totals are exact), so that each
    # set expands the distinct values only, not every row again.
    folded = collections.defaultdict(Decimal)
    for values, amount in rows:
        folded[values] += amount
    result = collections.Counter()
    for kept in sets:
        totals = collections.defaultdict(Decimal)
        for values, amount in folded.items():
            choices = [expansions[i](v) if i in kept else [None] for i, v in enumerate(values)]
            for key in itertools.product(*choices):
                totals[key] += amount
        for key, total in totals.items():
            result[key + (total,)] += 1
    return result


# The width of a number in the records of an XML source.
NUMBER = 32

ORDERS_XSD = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders">
    <xs:complexType><xs:sequence>
      <xs:element name="order" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="price" type="xs:decimal"/>
            <xs:element name="rate" type="xs:double"/>
            <xs:element name="qty" type="xs:int"/>
            <xs:element name="amount" type="xs:decimal"/>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
"""

# Prices under tens under one root (the parents no price of the data); rates and quantities
# under one parent each. Values of no leaf are the orphans' group.
XML_HIERARCHIES = (
    "/HIERARCHY P PARENT 9000 OFFSPRING 1000, OFFSPRING 2000 "
    "PARENT 1000 OFFSPRING LOW 0 HIGH 4.99, OFFSPRING LOW 5 HIGH 9.995 "
    "PARENT 2000 OFFSPRING LOW 10 HIGH 19.5, OFFSPRING 42.125\n"
    "/HIERARCHY R PARENT 900 OFFSPRING LOW 0.5 HIGH 1.5, OFFSPRING 2.25\n"
    "/HIERARCHY Q PARENT 99 OFFSPRING LOW 1 HIGH 10, OFFSPRING LOW 11 HIGH 20\n")
PRICE_PARENTS = {Decimal(1000), Decimal(2000), Decimal(9000)}


def price_levels(v):
    if 0 <= v <= Decimal("4.99") or 5 <= v <= Decimal("9.995"):
        return [v, Decimal(1000), Decimal(9000)]
    if 10 <= v <= Decimal("19.5") or v == Decimal("42.125"):
        return [v, Decimal(2000), Decimal(9000)]
    return ["orphan"]


def rate_levels(r):
    return [r, 900.0] if 0.5 <= r <= 1.5 or r == 2.25 else ["orphan"]


def qty_levels(q):
    return [q, 99] if 1 <= q <= 20 else ["orphan"]


def spellings(value, rng):
    """A decimal as an XML document may write it: a plus sign, leading and trailing zeros, no
    zero before the point."""
    text = format(value, "f")
    forms = [text, text + ("0" if "." in text else ".0")]
    if value >= 0:
        forms += ["+" + text, "0" + text]
        if text.startswith("0."):
            forms.append(text[1:])
    return rng.choice(forms)


def orders(count, seed):
    """The orders as ((price, rate, qty), amount) and the document."""
    rng = random.Random(seed)
    prices = [Decimal(rng.randrange(-100, 5000)) / 100 for _ in range(50)] + \
        [Decimal(x) for x in ("4.99", "5", "9.995", "9.996", "19.5", "19.51", "42.125",
                              "42.12", "0", "-0.001", "12.3456789")] + \
        [Decimal(x) for x in ("4.9900000001", "9.9950000000000000000001", "42.1250000000",
                              "12.3456789012345", "12.3456789012346", "1.00000000001",
                              "0.0000000000000000000000000001", "-0.000000000000000000000000001",
                              "19.4999999999999999999999999", "123456789012345678.9012345")]
    rates = {"1.5E0": 1.5, "15E-1": 1.5, "0.15e1": 1.5, "0.5": 0.5, "2.25": 2.25, "225E-2": 2.25,
             "1.0": 1.0, "3": 3.0, "-0.5": -0.5, "1.25": 1.25}
    rows, parts = [], []
    for _ in range(count):
        price = rng.choice(prices)
        rate_text = rng.choice(list(rates))
        qty = rng.randrange(-2, 25)
        qty_text = rng.choice([str(qty)] + (["+" + str(qty), "0" + str(qty)] if qty >= 0 else []))
        amount = Decimal(rng.randrange(100000)) / 100
        rows.append(((price, rates[rate_text], qty), amount))
        parts.append(f"<order><price>{spellings(price, rng)}</price><rate>{rate_text}</rate>"
                     f"<qty>{qty_text}</qty><amount>{amount}</amount></order>\n")
    document = ('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                'XMLSchema-instance" xsi:noNamespaceSchemaLocation="orders.xsd">\n'
                + "".join(parts) + "</orders>\n")
    return rows, document


def shown_number(text, parse, parents, levels):
    """An output value: None for a label (blank), the orphans' group for a value of no leaf of
    the dimension's hierarchy (levels; none: its own value)."""
    if not text:
        return None
    v = parse(text)
    if levels is None:
        return v
    return v if v in parents or levels(v) != ["orphan"] else "orphan"


# By dimension: its levels, how its text reads, the values of its parents.
XML_DIMENSIONS = [(price_levels, Decimal, PRICE_PARENTS), (rate_levels, float, {900.0}),
                  (qty_levels, int, {99})]


def xml_number_hierarchies(work):
    """Decimals, doubles and integers of an XML document as hierarchy dimensions, in ROLLUPs and
    a SUBCUBE spilled to a work file, against a GROUP BY in python."""
    rows, document = orders(30000, 5401)
    with open(os.path.join(work, "orders.xsd"), "w") as f:
        f.write(ORDERS_XSD)
    with open(os.path.join(work, "orders.xml"), "w") as f:
        f.write(document)
    # (what, memory, dimension set, its dimensions, those naming hierarchies, grouping sets)
    cases = [
        ("price rollup", "", "ROLLUP (price HIERARCHY P, qty)", {0, 2}, {0},
         [{0, 2}, {0}, set()]),
        ("rate and quantity rollup", "", "ROLLUP (rate HIERARCHY R, qty HIERARCHY Q)", {1, 2},
         {1, 2}, [{1, 2}, {1}, set()]),
        ("spilled subcube", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n",
         "SUBCUBE (price HIERARCHY P, rate HIERARCHY R, qty HIERARCHY Q)", {0, 1, 2}, {0, 1, 2},
         [{0, 1, 2}]),
        # Several paths: a document's records are extracted once a run, so every path folds
        # from that one read.
        ("cube of two paths", "", "CUBE (rate HIERARCHY R, qty)", {1, 2}, {1},
         [{1, 2}, {1}, {2}, set()]),
    ]
    for what, memory, dimensions, used, named, sets in cases:
        status, ids, text = run(work, "/INFILE orders.xml XML\n" + memory + XML_HIERARCHIES +
                                f"/DIMENSIONSET S {dimensions} ORPHANVALUES " +
                                " ".join(f"{'PRQ'[i]} INCLUDE NOWARN" for i in sorted(named)) +
                                "\n/GROUPBY S /SUMMARIZE TOTAL "
                                "amount\n/OUTFILE out.txt OVERWRITE STREAM LF\n")
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        if ("Workspace used (bytes):                0" in text) == ("spilled" in what):
            fail(what, "no work space used" if "spilled" in what else "work space used")
        expansions = [XML_DIMENSIONS[i][0] if i in named else (lambda v: [v]) for i in range(3)]
        want = grouping_sets([(tuple(v if i in used else None for i, v in enumerate(values)),
                               amount) for values, amount in rows],
                             [e if i in used else (lambda v: [None])
                              for i, e in enumerate(expansions)], sets)
        got = collections.Counter()
        with open(os.path.join(work, "out.txt")) as f:
            for line in f.read().splitlines():
                fields = [line[NUMBER * k:NUMBER * (k + 1)].strip() for k in range(4)]
                key = tuple(shown_number(fields[i], XML_DIMENSIONS[i][1], XML_DIMENSIONS[i][2],
                                         XML_DIMENSIONS[i][0] if i in named else None)
                            if i in used else None for i in range(3))
                got[key + (Decimal(fields[3]),)] += 1
        expect_groups(what, got, want)


# Cities under regions under one root; the leaves differ from the other values of the data in
# case or by an accent alone, which the locale tells apart.
LOCALE_HIERARCHY = ("/HIERARCHY C PARENT 'TOP' OFFSPRING 'eu', OFFSPRING 'am' "
                    "PARENT 'eu' OFFSPRING 'par', OFFSPRING 'ber', OFFSPRING 'bär' "
                    "PARENT 'am' OFFSPRING 'nyc', OFFSPRING 'rio', OFFSPRING 'Rio'\n")
LOCALE_REGION = {"par": "eu", "ber": "eu", "bär": "eu", "nyc": "am", "rio": "am", "Rio": "am"}
WIDTH = 6  # the city field's bytes


def weights(text):
    """The locale's weights of a city as the field holds it: padded with blanks to its bytes."""
    return locale.strxfrm(text + " " * (WIDTH - len(text.encode("utf-8"))))


def locale_collated_hierarchies(work):
    """Text collated by the LC_COLLATE locale as a hierarchy dimension: values matched and
    grouped by their weights (values that differ in case or by an accent alone are different
    groups), each grouping set written in the order of the weights, the orphans' group last, in a
    ROLLUP and a SUBCUBE spilled to a work file, against a GROUP BY in python; with the task's
    folding in a single-byte locale, values that differ in case alone are one group."""
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    except locale.Error:
        print("skipped: no locale en_US.utf8")
        return
    rng = random.Random(5402)
    spellings = ["par", "PAR", "Par", "ber", "bär", "Bär", "nyc", "rio", "Rio", "zz", "äb",
                 "a-b", "ab", "Ñu"]
    rows, lines = [], []
    for _ in range(40000):
        a, q, amt = rng.choice(spellings), rng.randrange(3000), rng.randrange(10)
        rows.append(((a, q), Decimal(amt)))
        lines.append(a.encode("utf-8").ljust(WIDTH) + b"%04d%6d" % (q, amt))
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(b"".join(lines))

    def levels(a):
        if a not in LOCALE_REGION:
            return ["orphan"]
        return [weights(a), weights(LOCALE_REGION[a]), weights("TOP")]
    fields = ("/INFILE in.dat FIXED 16\n/FIELDS a 1 CHARACTER 6 w, q 7 CHARACTER 4, amt 11 EN 6\n"
              "/COLLATINGSEQUENCE w LOCALE\n" + LOCALE_HIERARCHY)
    env = {"LC_ALL": "en_US.utf8"}
    cases = [("locale rollup", "", "ROLLUP (a HIERARCHY C, q)", [{0, 1}, {0}, set()]),
             ("locale subcube spilled", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n",
              "SUBCUBE (a HIERARCHY C, q)", [{0, 1}])]
    for what, memory, dimensions, sets in cases:
        status, ids, text = run(work, fields + memory + f"/DIMENSIONSET S {dimensions} "
                                "ALLVALUELABELS a '***' q '****' ORPHANVALUES C INCLUDE NOWARN\n"
                                "/GROUPBY S /SUMMARIZE TOTAL amt\n"
                                "/OUTFILE out.dat OVERWRITE STREAM LF\n", env)
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        if ("Workspace used (bytes):                0" in text) == ("spilled" in what):
            fail(what, "no work space used" if "spilled" in what else "work space used")
        want = grouping_sets([((a, q), amt) for (a, q), amt in rows],
                             [levels, lambda q: ["%04d" % q]], sets)
        got = collections.Counter()
        order = collections.defaultdict(list)  # by grouping set, its records' order keys
        with open(os.path.join(work, "out.dat"), "rb") as f:
            data = f.read()
        for record in data.splitlines():
            a, q = record[:WIDTH].decode("utf-8").rstrip(), record[WIDTH:WIDTH + 4].decode()
            kept = (a != "***", q != "****")
            if a in LOCALE_REGION or a in ("eu", "am", "TOP"):
                a_key, place = weights(a), (0, weights(a))
            elif kept[0]:
                a_key, place = "orphan", (1, "")
            else:
                a_key, place = None, (0, "")
            q_key = q if kept[1] else None
            got[(a_key, q_key, Decimal(int(record[WIDTH + 4:])))] += 1
            order[kept].append((place, q))
        expect_groups(what, got, want)
        for kept, keys in order.items():
            if keys != sorted(keys):
                fail(what, f"grouping set {kept} not in the locale's order")
    # The task's folding over the order of a single-byte locale: one group for par, PAR, Par.
    try:
        locale.setlocale(locale.LC_COLLATE, "de_DE.iso88591")
    except locale.Error:
        print("skipped: no locale de_DE.iso88591")
        return
    folded = [((a.upper(), q), amt) for (a, q), amt in rows if a.isascii()]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write(b"".join(a.encode("latin-1").ljust(WIDTH) + b"%04d%6d" % (q, amt)
                         for (a, q), amt in rows if a.isascii()))
    regions = {k.upper(): v.upper() for k, v in LOCALE_REGION.items()}
    task = (fields.replace("LOCALE", "LOCALE FOLDED") + "/DIMENSIONSET S ROLLUP (a HIERARCHY C, q) "
            "ALLVALUELABELS a '***' q '****' ORPHANVALUES C INCLUDE NOWARN\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE STREAM LF\n")
    # The leaves rio and Rio are one value under the folding.
    env = {"LC_ALL": "de_DE.iso88591"}
    status, ids, text = run(work, task, env)
    if status != 2 or ids[:1] != ["HRVALDUP"]:
        fail("folded leaves equal", f"status {status}, {ids}\n{text[-2000:]}")
    status, ids, text = run(work, task.replace(", OFFSPRING 'Rio'", ""), env)
    if status != 0 or ids:
        fail("folded locale rollup", f"status {status}, {ids}\n{text[-2000:]}")
        return
    want = grouping_sets(folded, [lambda a: [a, regions[a], "TOP"] if a in regions
                                  else ["orphan"], lambda q: ["%04d" % q]],
                         [{0, 1}, {0}, set()])
    got = collections.Counter()
    with open(os.path.join(work, "out.dat"), "rb") as f:
        data = f.read()
    for record in data.splitlines():
        a, q = record[:WIDTH].decode("latin-1").rstrip().upper(), record[WIDTH:WIDTH + 4].decode()
        a = None if a == "***" else a if a in regions or a in ("EU", "AM", "TOP") else "orphan"
        got[(a, None if q == "****" else q, Decimal(int(record[WIDTH + 4:])))] += 1
    expect_groups("folded locale rollup", got, want)


# Cities under countries under continents; a city's records spell it as the leaf, with blanks
# after it or inside quotes.
GEO_PARENTS = {"par": "fr", "lyon": "fr", "berlin": "de", "nyc": "us", "sf": "us", "rio": "br",
               "fr": "eu", "de": "eu", "us": "am", "br": "am", "eu": "world", "am": "world"}
GEO_HIERARCHY = (
    "/HIERARCHY GEO PARENT 'world' OFFSPRING 'eu', OFFSPRING 'am' "
    "PARENT 'eu' OFFSPRING 'fr', OFFSPRING 'de' PARENT 'am' OFFSPRING 'us', OFFSPRING 'br' "
    "PARENT 'fr' OFFSPRING 'par', OFFSPRING 'lyon' PARENT 'de' OFFSPRING 'berlin' "
    "PARENT 'us' OFFSPRING 'nyc', OFFSPRING 'sf' PARENT 'br' OFFSPRING 'rio'\n")


def city_levels(city):
    if city not in ("par", "lyon", "berlin", "nyc", "sf", "rio"):
        return ["orphan"]
    levels = [city]
    while levels[-1] in GEO_PARENTS:
        levels.append(GEO_PARENTS[levels[-1]])
    return levels


def written_group(city, x, hierarchy):
    """The group an output record of the city and x dimensions stands for: None for a dimension
    written as its label, an orphan city (one no hierarchy level knows) as "orphan"."""
    city = city.rstrip()
    if city == "ALL":
        city = None
    elif hierarchy and city_levels(city) == ["orphan"] and city not in GEO_PARENTS.values():
        city = "orphan"
    return (city, None if x == "*" else x)


def delimited_text_hierarchies(work):
    """A delimited text field as a hierarchy dimension beside another delimited dimension (the
    amount at a fixed place in front of them): values found in each record by the separators
    and enclosing quotes, matched and grouped by their bytes as if padded with blanks ("par",
    "par  " and a quoted "par" are one leaf; " par", "Paris", an empty field and a quoted
    "a,b" are orphans), every element above the leaves written as the city's text, a dropped
    dimension as its label, each grouping set in key order (the orphans last); a ROLLUP on the
    parallel and the serial road, a SUBCUBE (its one set writes the elements) and a CUBE spilled
    to a work file, against a GROUP BY in python."""
    rng = random.Random(5403)
    spellings = ["par", "par  ", '"par"', "lyon", '"lyon "', "berlin", "nyc", "sf", "rio",
                 "zz", "", " par", "Paris", "parx", '"a,b"', '"zz"']
    letters = "abcdefgh"
    folded = collections.defaultdict(Decimal)
    lines = []
    for _ in range(300000):
        city = rng.choice(spellings)
        x = "".join(rng.choice(letters) for _ in range(rng.randrange(1, 5)))
        if rng.randrange(10) == 0:
            x += " "
        amt = rng.randrange(10)
        folded[(city.strip('"').rstrip(), x.rstrip())] += amt
        lines.append(f"{amt:8d},{city},{x}\n")
    source = "".join(lines).encode()
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(source)
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    rows = list(folded.items())
    fields = ("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
              "/FIELDS amt 1 EN 8, city 2: - 2: CHARACTER, x 3: - 3: CHARACTER\n" + GEO_HIERARCHY)
    serial = {"VARNHOLT_MAXIMUM_PROCESSES": "0"}
    spill = "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"
    orphans = " ORPHANVALUES GEO INCLUDE NOWARN"
    # (case, memory, dimensions, orphans, sets over (city, x), environment); omitting orphan
    # values a SUBCUBE's labels write nothing but the elements.
    cases = [("delimited rollup", "", "ROLLUP (city HIERARCHY GEO, x)", orphans,
              [{0, 1}, {0}, set()], {}),
             ("delimited rollup serial", "", "ROLLUP (city HIERARCHY GEO, x)", orphans,
              [{0, 1}, {0}, set()], serial),
             ("delimited subcube", "", "SUBCUBE (city HIERARCHY GEO, x)",
              " ORPHANVALUES GEO OMIT NOWARN", [{0, 1}], {}),
             ("delimited cube spilled", spill, "CUBE (x, city HIERARCHY GEO)", orphans,
              [{0, 1}, {0}, {1}, set()], {}),
             # A source read once: every path folded from one read, each in its own table.
             ("delimited cube from a pipe", "", "CUBE (x, city HIERARCHY GEO)", orphans,
              [{0, 1}, {0}, {1}, set()], {}),
             ("delimited cube without hierarchies from a pipe", "", "CUBE (x, city)", "",
              [{0, 1}, {0}, {1}, set()], {})]
    for what, memory, dimensions, orphan, sets, env in cases:
        task = (fields + memory + f"/DIMENSIONSET S {dimensions} "
                f"ALLVALUELABELS city 'ALL' x '*'{orphan}\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, text = run_case(work, what, task, fifo, source, env)
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        if ("Workspace used (bytes):                0" in text) == ("spilled" in what):
            fail(what, "no work space used" if "spilled" in what else "work space used")
        kept_rows = ([r for r in rows if city_levels(r[0][0]) != ["orphan"]] if "OMIT" in orphan
                     else rows)
        hierarchy = "HIERARCHY" in dimensions
        want = grouping_sets(kept_rows, [city_levels if hierarchy else lambda c: [c],
                                         lambda x: [x]], sets)
        got = collections.Counter()
        order = collections.defaultdict(list)  # by grouping set, its records' order keys
        with open(os.path.join(work, "out.txt")) as f:
            data = f.read()
        for line in data.splitlines():
            city, x = line[9:].rsplit(",", 1)
            city, x = city.strip('"').rstrip(), x.rstrip()
            kept = (city != "ALL", x != "*")
            if not kept[0]:
                city_key, place = None, (0, "")
            elif not hierarchy or city_levels(city) != ["orphan"] or city in GEO_PARENTS.values():
                city_key, place = city, (0, city)
            else:
                city_key, place = "orphan", (1, "")
            got[(city_key, x if kept[1] else None, Decimal(int(line[:8])))] += 1
            order[kept].append((x, place) if "(x," in dimensions else (place, x))
        expect_groups(what, got, want, order)


# Collated cities under regions under one root, with a hierarchy of German cities grafted below
# the root: its "berlin" is the longest element (6 bytes).
COLLATED_HIERARCHIES = (
    "/HIERARCHY C PARENT 'TOP' OFFSPRING 'eu', OFFSPRING 'am', OFFSPRING D "
    "PARENT 'eu' OFFSPRING 'par', OFFSPRING 'ber', OFFSPRING 'bär' "
    "PARENT 'am' OFFSPRING 'nyc', OFFSPRING 'rio', OFFSPRING 'Rio', OFFSPRING 'a\"b'\n"
    "/HIERARCHY D PARENT 'de' OFFSPRING 'berlin', OFFSPRING 'köln'\n")
COLLATED_PARENTS = {"par": "eu", "ber": "eu", "bär": "eu", "nyc": "am", "rio": "am", "Rio": "am",
                    'a"b': "am", "berlin": "de", "köln": "de", "eu": "TOP", "am": "TOP",
                    "de": "TOP"}
LONGEST = 6  # bytes of the longest element


def collated_levels(parents, form):
    """The levels of a city under parents, each element by its form (form(text)); an orphan's
    one level "orphan"."""
    leaves = {form(k): k for k in parents if k not in parents.values()}

    def levels(text):
        w = form(text)
        if w is None or w not in leaves:
            return ["orphan"]
        up = [w]
        at = leaves[w]
        while at in parents:
            at = parents[at]
            up.append(form(at))
        return up
    return levels


def delimited_collated_hierarchies(work):
    """Delimited text collated by the LC_COLLATE locale (en_US.utf8) and by a folding sequence as
    a hierarchy dimension: a record's text weighed as if padded with blanks to the longest element
    of its hierarchies (those grafted below them counted), so "par", "par  " and a quoted "par"
    are one leaf, "PAR" and "Rio" differ from "par" and "rio" by their weights, a text longer
    than that element ("parisxyz") is an orphan; grouped by the weights and each grouping set
    written in their order (the orphans last), on the parallel and the serial road, in records of
    UTF-16BE (the elements above the leaves written in it), a SUBCUBE spilled to a work file, a CUBE of several paths read once from a pipe, and over two sources
    whose delimiters differ (',' with quotes and ';' without), collated and by bytes, against a
    GROUP BY in python over locale.strxfrm; under the folding sequence "rio" and "Rio" are one
    value (2219)."""
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    except locale.Error:
        print("skipped: no locale en_US.utf8")
        return
    spellings = ["par", "PAR", "Par", "par  ", '"par"', '"Par "', "ber", "bär", "Bär", '"bär"',
                 "nyc", "rio", "Rio", "zz", "äb", "a-b", "ab", "Ñu", "bära", "parisx",
                 "parisxyz", "", '"a""b"', 'a"b', "köln", "berlin", '"berlin "', "Berlin"]
    stands_for = {t: next(csv.reader([t]))[0] if t else "" for t in spellings}

    def weigh(text, fold=False):
        """A text's form as the dimension weighs it: None when longer than the longest element
        by more than blanks."""
        b = text.encode("utf-8")
        if len(b.rstrip(b" ")) > LONGEST:
            return None
        b = b[:LONGEST].ljust(LONGEST)
        return b.upper() if fold else locale.strxfrm(b.decode("utf-8"))

    def by_bytes(text):
        return text.rstrip(" ").encode("utf-8")

    rng = random.Random(5408)
    lines = ([], [])  # by source: ',' with quotes, ';' without
    rows = []
    for _ in range(60000):
        spelled = rng.choice(spellings)
        x = f"x{rng.randrange(400)}"
        amt = rng.randrange(10)
        source = rng.randrange(2) if '"' not in spelled else 0
        rows.append(((stands_for[spelled], x), Decimal(amt)))
        lines[source].append(f"{amt:8d}{',;'[source]}{spelled}{',;'[source]}{x}\n")
    one = "".join(lines[0] + lines[1]).replace(";", ",").encode("utf-8")
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(one)
    with open(os.path.join(work, "wide.txt"), "wb") as f:
        f.write(one.decode("utf-8").encode("utf-16-be"))
    for n in range(2):
        with open(os.path.join(work, f"in{n}.txt"), "wb") as f:
            f.write("".join(lines[n]).encode("utf-8"))
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    inputs = "/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
    apart = ("/INFILE in0.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
             "/INFILE in1.txt STREAM LF FIELDSEPARATOR ';'\n")
    serial = {"VARNHOLT_MAXIMUM_PROCESSES": "0"}
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    by_locale = "/COLLATINGSEQUENCE w LOCALE\n"
    folded = "/COLLATINGSEQUENCE w ASCII FOLDED\n"
    # (case, inputs, sequence, memory, dimensions, sets over (city, x), environment)
    cases = [("collated delimited rollup", inputs, by_locale, "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {}),
             ("collated delimited rollup serial", inputs, by_locale, "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], serial),
             # Records of two bytes a character: each text weighed as the characters it spells.
             ("collated delimited rollup in UTF-16BE",
              inputs.replace("in.txt", "wide.txt").replace("\n", " ENCODING UTF-16BE\n"),
              by_locale, "", "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {}),
             ("collated delimited subcube spilled", inputs, by_locale, spill,
              "SUBCUBE (city HIERARCHY C, x)", [{0, 1}], {}),
             ("collated delimited cube from a pipe", inputs.replace("in.txt", "pipe.txt"),
              by_locale, "", "CUBE (x, city HIERARCHY C)", [{0, 1}, {0}, {1}, set()], {}),
             ("collated delimited rollup of sources apart", apart, by_locale, "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {}),
             ("collated delimited rollup of sources apart serial", apart, by_locale, "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], serial),
             ("collated delimited cube of sources apart spilled", apart, by_locale, spill,
              "CUBE (x, city HIERARCHY C)", [{0, 1}, {0}, {1}, set()], {}),
             ("delimited rollup of sources apart", apart, "", "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {}),
             ("folded delimited rollup", inputs, folded, "",
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {})]
    for what, source, sequence, memory, dimensions, sets, env in cases:
        fold = sequence == folded
        parents = dict(COLLATED_PARENTS)
        hierarchies = COLLATED_HIERARCHIES
        if fold:
            # Under the folding rio and Rio are one leaf: the tree refuses them; without Rio it
            # runs.
            del parents["Rio"]
            hierarchies = hierarchies.replace(", OFFSPRING 'Rio'", "")
        form = by_bytes if sequence == "" else (lambda t: weigh(t, fold))
        levels = collated_levels(parents, form)
        # The amounts of wide records are found by their delimiters as well.
        amount = "amt 1: - 1: EN" if "UTF-16" in what else "amt 1 EN 8"
        task = (source + sequence + f"/FIELDS {amount}, city 2: - 2: CHARACTER" +
                (" w" if sequence else "") + ", x 3: - 3: CHARACTER\n" + "{hierarchies}" +
                memory + f"/DIMENSIONSET S {dimensions} ALLVALUELABELS city 'ALL' x '*' "
                "ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        environment = dict(env, LC_ALL="en_US.utf8")
        if fold:
            status, ids, log = run(work, task.replace("{hierarchies}", COLLATED_HIERARCHIES),
                                   environment)
            if status != 2 or ids[:1] != ["HRVALDUP"]:
                fail(what + ": rio and Rio", f"status {status}, {ids}\n{log[-2000:]}")
        task = task.replace("{hierarchies}", hierarchies)
        if "pipe" in what:
            status, ids, log = run_fed(work, task, fifo, one, environment)
        else:
            status, ids, log = run(work, task, environment)
        if not ran_as_named(what, status, ids, log):
            continue
        want = grouping_sets(rows, [levels, lambda x: [x]], sets)
        got = collections.Counter()
        order = collections.defaultdict(list)  # by grouping set, its records' order keys
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode("utf-16-be" if "UTF-16BE" in what else "utf-8")
        for line in data.splitlines():
            separator = ";" if ";" in line and "," not in line else ","
            amt, rest = line.split(separator, 1)
            city, x = rest.rsplit(separator, 1)
            if separator == ",":
                city = next(csv.reader([city]))[0] if city else ""
            kept = (city != "ALL", x != "*")
            if not kept[0]:
                city_key, place = None, (0, b"")
            elif city.rstrip(" ") in parents.values() or levels(city) != ["orphan"]:
                city_key = form(city)
                place = (0, city_key)
            else:
                city_key, place = "orphan", (1, b"")
            got[(city_key, x if kept[1] else None, Decimal(int(amt)))] += 1
            order[kept].append((x, place) if "(x," in dimensions else (place, x))
        expect_groups(what, got, want, order)


def delimited_collated_without_hierarchy(work):
    """Delimited text collated by the LC_COLLATE locale (en_US.utf8) or by a folding sequence as
    a dimension without hierarchies in a path that expands another's (cities under regions,
    compared by their bytes): grouped and ordered as the run's sort compares it, by the locale's
    weights of the whole text at its own length ("par" and "par  " apart, a quoted "par" one
    with par) or by the sequence's as if padded with blanks; texts of 120 bytes, whose weights
    go past the first ones the entries hold, alike in those (one with two blanks more, one
    with another last letter) told apart by all their weights; on the parallel and the serial
    road and in records of UTF-16BE, against a GROUP BY in python over locale.strxfrm."""
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    except locale.Error:
        print("skipped: no locale en_US.utf8")
        return
    long = ("abcdefghijklmnopqrstuvwxyz" * 5)[:120]
    spellings = ["par", "par  ", '"par"', "PAR", "Par", "bär", "Bär", "ber", "", "zz", long,
                 long[:-1] + "k", long[:-1] + "J", f'"{long}  "', long.upper(), "ä" * 20,
                 "ä" * 19 + "a", '"a""b"']
    stands_for = {t: next(csv.reader([t]))[0] if t else "" for t in spellings}
    cities = ["par", "ber", "nyc", "zz", "köln", "Rio"]
    rng = random.Random(5410)
    rows, lines = [], []
    for _ in range(4000):
        city, x, amt = rng.choice(cities), rng.choice(spellings), rng.randrange(10)
        rows.append(((city, stands_for[x]), Decimal(amt)))
        lines.append(f"{amt},{city},{x}\n")
    one = "".join(lines)
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(one.encode("utf-8"))
    with open(os.path.join(work, "wide.txt"), "wb") as f:
        f.write(one.encode("utf-16-be"))

    def by_bytes(text):
        return text.rstrip(" ").encode("utf-8")
    levels = collated_levels(COLLATED_PARENTS, by_bytes)
    inputs = "/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
    wide = inputs.replace("in.txt", "wide.txt").replace("\n", " ENCODING UTF-16BE\n")
    by_locale = "/COLLATINGSEQUENCE w LOCALE\n"
    folded = "/COLLATINGSEQUENCE w ASCII FOLDED\n"
    # (case, inputs, sequence, dimensions, sets over (city, x), environment)
    cases = [("collated text without a hierarchy", inputs, by_locale,
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {}),
             ("collated text without a hierarchy serial", inputs, by_locale,
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()],
              {"VARNHOLT_MAXIMUM_PROCESSES": "0"}),
             ("collated text without a hierarchy in UTF-16BE", wide, by_locale,
              "CUBE (x, city HIERARCHY C)", [{0, 1}, {0}, {1}, set()], {}),
             ("folded text without a hierarchy", inputs, folded,
              "ROLLUP (city HIERARCHY C, x)", [{0, 1}, {0}, set()], {})]
    for what, source, sequence, dimensions, sets, env in cases:
        if sequence == folded:
            def form(t):
                return t.rstrip(" ").encode("utf-8").upper()
        else:
            form = locale.strxfrm
        task = (source + sequence + "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER, "
                "x 3: - 3: CHARACTER w\n" + COLLATED_HIERARCHIES +
                f"/DIMENSIONSET S {dimensions} ALLVALUELABELS city 'ALL' x '*' "
                "ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task, dict(env, LC_ALL="en_US.utf8"))
        if not ran_as_named(what, status, ids, log):
            continue
        want = grouping_sets(rows, [levels, lambda x: [form(x)]], sets)
        got = collections.Counter()
        order = collections.defaultdict(list)  # by grouping set, its records' order keys
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode("utf-16-be" if "UTF-16BE" in what else "utf-8")
        for amt, city, x in csv.reader(data.splitlines()):
            kept = (city != "ALL", x != "*")
            if not kept[0]:
                city_key, place = None, (0, b"")
            elif city.rstrip(" ") in COLLATED_PARENTS.values() or levels(city) != ["orphan"]:
                city_key = by_bytes(city)
                place = (0, city_key)
            else:
                city_key, place = "orphan", (1, b"")
            x_key = form(x) if kept[1] else None
            got[(city_key, x_key, Decimal(int(amt)))] += 1
            x_place = x_key if kept[1] else form("")
            order[kept].append((x_place, place) if "(x," in dimensions else (place, x_place))
        expect_groups(what, got, want, order)


def wide_sources_apart(work):
    """Delimited text as a hierarchy dimension over two sources of UTF-16BE records whose
    delimiters differ (',' enclosing in '"', ';' enclosing in "'"): each record's text found by
    its own source's delimiters and read with its own closing character doubled ('a''b' is the
    leaf a'b; "a""b" is a"b, an orphan), by its bytes and collated by the locale, against a GROUP
    BY in python; the records keep their own delimiters."""
    try:
        locale.setlocale(locale.LC_COLLATE, "en_US.utf8")
    except locale.Error:
        print("skipped: no locale en_US.utf8")
        return
    spellings = (["par", '"par"', '"a""b"', "ber", "köln", '"x,y"', "a'b"],
                 ["par", "'par'", "'a''b'", "ber", "köln", "'x;y'", 'a"b'])
    parents = {"par": "eu", "ber": "eu", "a'b": "eu", "köln": "de", "eu": "TOP", "de": "TOP"}
    rng = random.Random(5411)
    rows, lines = [], ([], [])
    for _ in range(3000):
        source = rng.randrange(2)
        spelled, x, amt = rng.choice(spellings[source]), rng.choice("xyz"), rng.randrange(10)
        quote = "\"'"[source]
        city = next(csv.reader([spelled], quotechar=quote))[0]
        rows.append(((city, x), Decimal(amt)))
        lines[source].append(f"{amt}{',;'[source]}{spelled}{',;'[source]}{x}\n")
    for n in range(2):
        with open(os.path.join(work, f"in{n}.txt"), "wb") as f:
            f.write("".join(lines[n]).encode("utf-16-be"))
    hierarchy = ("/HIERARCHY C PARENT 'TOP' OFFSPRING 'eu', OFFSPRING 'de' "
                 "PARENT 'eu' OFFSPRING 'par', OFFSPRING 'ber', OFFSPRING \"a'b\" "
                 "PARENT 'de' OFFSPRING 'köln'\n")

    def levels(city):
        if city not in parents or city in parents.values():
            return ["orphan"]
        up = [city]
        while up[-1] in parents:
            up.append(parents[up[-1]])
        return up
    want = grouping_sets(rows, [levels, lambda x: [x]], [{0, 1}, {0}, set()])
    for what, sequence, w in (("wide sources apart", "", ""),
                              ("collated wide sources apart", "/COLLATINGSEQUENCE w LOCALE\n",
                               " w")):
        task = ("/INFILE in0.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING UTF-16BE\n"
                "/INFILE in1.txt STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY \"'\" ENCODING UTF-16BE\n"
                + sequence + f"/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER{w}, "
                "x 3: - 3: CHARACTER\n" + hierarchy +
                "/DIMENSIONSET S ROLLUP (city HIERARCHY C, x) ALLVALUELABELS city 'ALL' x '*' "
                "ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task, {"LC_ALL": "en_US.utf8"})
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode("utf-16-be")
        for line in data.splitlines():
            source = 1 if ";" in line.split(",", 1)[0] else 0
            amt, city, x = next(csv.reader([line], delimiter=",;"[source],
                                           quotechar="\"'"[source]))
            city = city.rstrip(" ")
            key = (None if city == "ALL" else city if city in parents or city in parents.values()
                   else "orphan")
            got[(key, None if x == "*" else x, Decimal(int(amt)))] += 1
        expect_groups(what, got, want)


def header_sources_apart(work):
    """Delimited text of header layouts as dimensions over two sources whose headers place the
    fields apart ("n,city,x" and "n;x;city" or "n,x,city"), their delimiters differing (',' with
    quotes and ';' without) or alike: each record's city and x found where its own source's
    header puts them, with and without a hierarchy of the city, the labels of a dropped
    dimension written where the record's source holds it, against a GROUP BY in python."""
    rng = random.Random(5413)
    parents = {"par": "eu", "ber": "eu", "lyon": "eu", "köln": "de", "eu": "TOP", "de": "TOP"}
    cities = ["par", "ber", "köln", "zz", "nyc"]

    def levels(city):
        if city not in parents or city in parents.values():
            return ["orphan"]
        up = [city]
        while up[-1] in parents:
            up.append(parents[up[-1]])
        return up
    rows, lines = [], ([], [])
    for _ in range(2000):
        source = rng.randrange(2)
        # Some values only the second source holds: their groups keep its records.
        city = rng.choice(cities + ["lyon", "rio"] * source)
        x, amt = f"x{rng.randrange(6 + 2 * source)}", rng.randrange(100)
        rows.append(((city, x), Decimal(amt)))
        lines[source].append((amt, city, x))
    hierarchy = ("/HIERARCHY C PARENT 'TOP' OFFSPRING 'eu', OFFSPRING 'de' "
                 "PARENT 'eu' OFFSPRING 'par', OFFSPRING 'ber', OFFSPRING 'lyon' "
                 "PARENT 'de' OFFSPRING 'köln'\n")
    for separator in (";", ","):
        quoted = '"par"'
        with open(os.path.join(work, "in0.txt"), "wb") as f:
            f.write(("n,city,x\n" + "".join(
                f"{a},{quoted if c == 'par' and a % 2 else c},{x}\n" for a, c, x in lines[0]))
                .encode())
        with open(os.path.join(work, "in1.txt"), "wb") as f:
            f.write((f"n{separator}x{separator}city\n" + "".join(
                f"{a}{separator}{x}{separator}{c}\n" for a, c, x in lines[1])).encode())
        for what, dims, sets, expand in (
                ("header sources apart", "ROLLUP (city HIERARCHY C, x)",
                 [{0, 1}, {0}, set()], levels),
                ("header sources apart without hierarchies", "CUBE (x, city)",
                 [{0, 1}, {0}, {1}, set()], lambda c: [c])):
            what += ", alike delimiters" if separator == "," else ""
            task = ("/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT n0\n"
                    "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT n1\n"
                    "/INFILE in0.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h0 "
                    "LAYOUT n0\n"
                    f"/INFILE in1.txt STREAM LF FIELDSEPARATOR '{separator}' HEADER h1 "
                    "LAYOUT n1\n"
                    "/FIELDS amt 1: - 1: EN\n" + hierarchy +
                    f"/DIMENSIONSET S {dims} ALLVALUELABELS city 'ALL' x '*' "
                    + ("ORPHANVALUES C INCLUDE NOWARN" if "HIERARCHY" in dims else "") + "\n"
                    "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
            status, ids, log = run(work, task, {"LC_ALL": "en_US.utf8"})
            if not ran_as_named(what, status, ids, log):
                continue
            want = grouping_sets(rows, [expand, lambda x: [x]], sets)
            got = collections.Counter()
            with open(os.path.join(work, "out.txt"), "rb") as f:
                data = f.read().decode()
            for line in data.splitlines():
                # The records keep their own source's delimiters and order of fields: x is the
                # field of "x" values or its label.
                amt, one, other = next(csv.reader([line], delimiter=";" if ";" in line else ","))
                city, x = (one, other) if other[:1] in ("x", "*") else (other, one)
                city = city.strip()
                if city == "ALL":
                    key = None
                elif "HIERARCHY" in dims and city not in (*parents, *parents.values()):
                    key = "orphan"
                else:
                    key = city
                got[(key, None if x.strip() == "*" else x.strip(), Decimal(amt.strip()))] += 1
            expect_groups(what, got, want)


def delimited_ebcdic_hierarchies(work):
    """A delimited text of a layout field in an EBCDIC code page of its own (CP37USA) in records
    of ASCII delimiters as a hierarchy dimension: matched against the elements as the characters
    it spells, in a UTF-8 and in an ISO 8859-1 locale (the task text in Latin-1), grouped and
    ordered by its EBCDIC bytes, the elements above the leaves and the label written in EBCDIC,
    against a GROUP BY in python (its cp037 codec)."""
    rng = random.Random(5412)
    spellings = ["par", '"par"', "köln", '"köln"', "Köln", "ber", "zz", "", "äb", "kölner"]
    parents = {"par": "eu", "köln": "eu", "ber": "eu", "eu": "TÖP"}
    lines, rows = [], []
    for _ in range(3000):
        spelled = rng.choice(spellings)
        x = f"x{rng.randrange(40)}"
        amt = rng.randrange(100)
        rows.append(((spelled.strip('"'), x), Decimal(amt)))
        lines.append(b"%d,%s,%s\n" % (amt, spelled.encode("cp037").replace(
            '"'.encode("cp037"), b'"'), x.encode()))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(lines))

    def levels(city):
        if city not in parents or city in parents.values():
            return ["orphan"]
        up = [city]
        while up[-1] in parents:
            up.append(parents[up[-1]])
        return up
    want = grouping_sets(rows, [levels, lambda x: [x]], [{0, 1}, {1}])
    # A collating sequence leaves such text to its bytes, as the run's keys compare it ("Köln"
    # stays apart from "köln" under folding).
    for what, env, codec, sequence in (
            ("ebcdic field subcube", "en_US.utf8", "utf-8", ""),
            ("ebcdic field subcube in latin-1", "de_DE.iso88591", "latin-1", ""),
            ("ebcdic field subcube under a folding sequence", "en_US.utf8", "utf-8", " f")):
        try:
            locale.setlocale(locale.LC_CTYPE, env)
            locale.setlocale(locale.LC_CTYPE, "")
        except locale.Error:
            print(f"skipped: no locale {env}")
            continue
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                "/COLLATINGSEQUENCE f ASCII FOLDED\n"
                f"/DELIMITEDRECORDLAYOUT d {{ amt EN, city CHARACTER{sequence} ENCODING CP37USA, "
                "x }\n"
                "/HIERARCHY C PARENT 'TÖP' OFFSPRING 'eu' PARENT 'eu' OFFSPRING 'par', "
                "OFFSPRING 'köln', OFFSPRING 'ber'\n"
                "/DIMENSIONSET S CUBE (x, city HIERARCHY C) ALLVALUELABELS city 'ÄLL' "
                "ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task.encode(codec), {"LC_ALL": env})
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        order = collections.defaultdict(list)
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read()
        for line in data.splitlines():
            amt, city, x = line.split(b",")
            if not x:
                continue  # the grouping sets without x: checked by the others
            city = city.strip(b'"').decode("cp037")
            if city == "ÄLL":
                key, place = None, (0, b"")
            elif city in parents or city in parents.values():
                key, place = city, (0, city.encode("cp037"))
            else:
                key, place = "orphan", (1, b"")
            got[(key, x.decode(), Decimal(amt.decode()))] += 1
            order[key is None].append((x, place))
        expect_groups(what, got, want)
        if any(keys != sorted(keys) for keys in order.values()):
            fail(what, "not in key order")


def ancestry(parents):
    """The levels of a value under a hierarchy given as each value's parent: the value and its
    ancestors up to the root, or the orphans' group for a value that is no leaf or parent."""
    def up(value):
        if value not in parents:
            return ["orphan"]
        chain = [value]
        while chain[-1] in parents:
            chain.append(parents[chain[-1]])
        return chain
    return up


def utf8_locale():
    """Whether the locale en_US.utf8 is there (the check skipped, and said so, when not)."""
    try:
        locale.setlocale(locale.LC_CTYPE, "en_US.utf8")
        locale.setlocale(locale.LC_CTYPE, "")
    except locale.Error:
        print("skipped: no locale en_US.utf8")
        return False
    return True


# Cities under regions under the world, as each value's parent, and as a hierarchy G.
WORLD = {"par": "eu", "köln": "eu", "nyc": "am", "eu": "wörld", "am": "wörld"}
WORLD_HIERARCHY = ("/HIERARCHY G PARENT 'wörld' OFFSPRING 'eu', OFFSPRING 'am' PARENT 'eu' "
                   "OFFSPRING 'par', OFFSPRING 'köln' PARENT 'am' OFFSPRING 'nyc'\n")


def two_own_encodings(work):
    """Two delimited texts of encodings of their own in one path, an EBCDIC code page (CP37USA)
    and UTF-8, each a hierarchy dimension: each matched against its elements as the characters
    it spells, its elements above the leaves and its label written in its own encoding, against
    a GROUP BY in python (its cp037 and utf-8 codecs)."""
    if not utf8_locale():
        return
    rng = random.Random(5414)
    cities = {"par": "eu", "köln": "eu", "eu": "TÖP"}
    xs = {"xö": "XÖ", "y": "XÖ"}
    lines, rows = [], []
    for _ in range(600):
        city, x, amt = rng.choice(["par", "köln", "zz"]), rng.choice(["xö", "y", "z"]), \
            rng.randrange(100)
        rows.append(((city, x), Decimal(amt)))
        lines.append(b"%d,%s,%s\n" % (amt, city.encode("cp037"), x.encode()))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(lines))

    want = grouping_sets(rows, [ancestry(cities), ancestry(xs)], [{0, 1}, {0}, set()])
    task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
            "/DELIMITEDRECORDLAYOUT d { amt EN, city CHARACTER ENCODING CP37USA, "
            "x CHARACTER ENCODING UTF-8 }\n"
            "/HIERARCHY C PARENT 'TÖP' OFFSPRING 'eu' PARENT 'eu' OFFSPRING 'par', "
            "OFFSPRING 'köln'\n/HIERARCHY X PARENT 'XÖ' OFFSPRING 'xö', OFFSPRING 'y'\n"
            "/DIMENSIONSET S ROLLUP (city HIERARCHY C, x HIERARCHY X) ALLVALUELABELS "
            "city 'ÄLL' x 'Ö*' ORPHANVALUES C INCLUDE NOWARN X INCLUDE NOWARN\n"
            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    status, ids, log = run(work, task, {"LC_ALL": "en_US.utf8"})
    if not ran_as_named("two own encodings", status, ids, log):
        return
    got = collections.Counter()
    with open(os.path.join(work, "out.txt"), "rb") as f:
        for line in f.read().splitlines():
            amt, city, x = line.split(b",")
            city, x = city.decode("cp037"), x.decode(errors="replace")
            key = (None if city == "ÄLL" else city if city in (*cities, "TÖP") else "orphan",
                   None if x == "Ö*" else x if x in (*xs, "XÖ") else "orphan")
            got[key + (Decimal(amt.decode()),)] += 1
    expect_groups("two own encodings", got, want)


# Fixed texts of encodings of their own: the encoding's name in the task, python's codec, the
# field's bytes (six characters).
# A field of UTF-16 or UTF-32 naming no byte order in records of one byte a character holds
# its text big-endian, as its keys and conversions read it (no byte-order mark in front).

OWN_ENCODINGS = [("UTF-16BE", "utf-16-be", 12), ("UTF-16LE", "utf-16-le", 12),
                 ("UTF-32BE", "utf-32-be", 24), ("UTF-32LE", "utf-32-le", 24),
                 ("UTF-16", "utf-16-be", 12),
                 ("UTF-32", "utf-32-be", 24),
                 ("UTF-8", "utf-8", 8), ("CP37USA", "cp037", 6)]


def fixed_own_encodings(work):
    """A hierarchy dimension of text at a fixed place in an encoding of its own (UTF-16 and
    UTF-32 of either byte order or naming none, big-endian, in records of one byte a character,
    UTF-8, an EBCDIC code page):
    matched against its elements as the characters it spells, its elements above the leaves
    written in its own encoding filled with its blank, against a GROUP BY in python (its
    codecs); every value but the orphans' found its leaf."""
    if not utf8_locale():
        return
    rng = random.Random(5444)
    parents = WORLD
    rows = [((rng.choice(["par", "köln", "nyc", "zz"]), rng.choice(["K1", "K2"])),
             Decimal(rng.randrange(100))) for _ in range(3000)]
    want = grouping_sets(rows, [ancestry(parents), lambda k: [k]], [{0, 1}])
    for name, codec, width in OWN_ENCODINGS:
        what = f"fixed text of {name}"
        blank = " ".encode(codec)
        with open(os.path.join(work, "in.dat"), "wb") as f:
            for (c, k), amt in rows:
                text = c.encode(codec)
                f.write(text + blank * ((width - len(text)) // len(blank)) + k.encode() +
                        b"%06d" % amt)
        task = (f"/INFILE in.dat FIXED {width + 8}\n"
                f"/RECORDLAYOUT r {{ c CHARACTER {width} ENCODING {name}, k CHARACTER 2, "
                "amt EN 6 }\n" + WORLD_HIERARCHY +
                "/DIMENSIONSET S SUBCUBE (c HIERARCHY G, k) ORPHANVALUES G INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        status, ids, log = run(work, task, {"LC_ALL": "en_US.utf8"})
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            for line in f.read().splitlines():
                c = line[:width].decode(codec, errors="replace").rstrip(" ")
                key = c if c in parents or c == "wörld" else "orphan"
                got[(key, line[width:width + 2].decode(), Decimal(line[width + 2:].decode()))] += 1
        expect_groups(what, got, want)


def unicode_fields(work):
    """A delimited text of a layout field in UTF-16 or UTF-32 of either byte order, or naming
    none (big-endian, as its keys read it), in records of one byte a character as a hierarchy
    dimension: matched against the elements as the characters it spells, grouped as the run's
    keys group it (a value and the same value with its encoding's blanks behind it are one,
    enclosed in the records' quotes or not), the elements above the leaves and the label written
    in the field's encoding (no byte-order mark in front of one naming none); a ROLLUP in each
    encoding, a CUBE spilled to a work file, a CUBE of several paths read once from a pipe, and
    such a field without hierarchies in a path expanding another dimension's, against a GROUP
    BY in python (its codecs)."""
    if not utf8_locale():
        return
    rng = random.Random(5461)
    spellings = ["par", "par ", "par  ", "köln", "köln ", "nyc", "zz", "", "Par", " par"]
    few = [((rng.choice(spellings), f"x{rng.randrange(60)}"), Decimal(rng.randrange(100)))
           for _ in range(4000)]
    # Groups enough that their cube outgrows the memory given it.
    many = [((rng.choice(spellings), f"x{rng.randrange(20000)}"), Decimal(rng.randrange(100)))
            for _ in range(40000)]
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    cases = [(f"{name} field rollup", name, codec, "", "ROLLUP (c HIERARCHY G, x)",
              [{0, 1}, {0}, set()])
             for name, codec in (("UTF-16BE", "utf-16-be"), ("UTF-16LE", "utf-16-le"),
                                 ("UTF-32BE", "utf-32-be"), ("UTF-32LE", "utf-32-le"),
                                 ("UTF-16", "utf-16-be"),
                                 ("UTF-32", "utf-32-be"))]
    cases += [("UTF-16LE field cube spilled", "UTF-16LE", "utf-16-le", spill,
               "CUBE (x, c HIERARCHY G)", [{0, 1}, {0}, {1}, set()]),
              ("UTF-32BE field cube from a pipe", "UTF-32BE", "utf-32-be", "",
               "CUBE (x, c HIERARCHY G)", [{0, 1}, {0}, {1}, set()]),
              ("UTF-16LE field beside a hierarchy", "UTF-16LE", "utf-16-le", "",
               "ROLLUP (x HIERARCHY X, c)", [{0, 1}, {1}, set()])]
    xs = {"x1": "xs", "x2": "xs", "x3": "xs"}
    for what, name, codec, memory, dimensions, sets in cases:
        rows = many if memory else few
        quoted = [rng.randrange(4) == 0 for _ in rows]
        # The run's keys take a value with blanks behind it for the value.
        folded = [((c.rstrip(" "), x), amt) for (c, x), amt in rows]
        source = b"".join(b"%d,%s,%s\n" % (amt, b'"%s"' % c.encode(codec) if q else
                                            c.encode(codec), x.encode())
                          for ((c, x), amt), q in zip(rows, quoted))
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(source)
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                f"/DELIMITEDRECORDLAYOUT d {{ amt EN, c CHARACTER ENCODING {name}, x }}\n" +
                WORLD_HIERARCHY + "/HIERARCHY X PARENT 'xs' OFFSPRING 'x1', OFFSPRING 'x2', "
                "OFFSPRING 'x3'\n" + memory + f"/DIMENSIONSET S {dimensions} "
                "ALLVALUELABELS c 'ÄLL' x '*' ORPHANVALUES G INCLUDE NOWARN "
                "X INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run_case(work, what, task, fifo, source, {"LC_ALL": "en_US.utf8"})
        if not ran_as_named(what, status, ids, log):
            continue
        beside = "x HIERARCHY" in dimensions
        want = grouping_sets(folded, [(lambda c: [c]) if beside else ancestry(WORLD),
                                      ancestry(xs) if beside else (lambda x: [x])], sets)
        got = collections.Counter()
        with open(os.path.join(work, "out.txt"), "rb") as f:
            for line in f.read().splitlines():
                amt, rest = line.split(b",", 1)
                c, x = rest.rsplit(b",", 1)
                if c.startswith(b'"') and c.endswith(b'"'):
                    c = c[1:-1]
                c = c.decode(codec).rstrip(" ")
                x = x.decode()
                if c == "ÄLL":
                    key = None
                else:
                    key = c if beside or c in (*WORLD, "wörld") else "orphan"
                if x == "*":
                    x = None
                elif beside and x not in (*xs, "xs"):
                    x = "orphan"
                got[(key, x, Decimal(amt.decode()))] += 1
        expect_groups(what, got, want)


def ebcdic_records(work):
    """Records read from EBCDIC files (the input's ENCODING CP37USA, none on the fields): a
    hierarchy dimension at a fixed place and one found by delimiters matched against its
    elements as the characters it spells, its elements above the leaves and the labels (given,
    and the default blanks) written in the code page, and the labels of dimensions without
    hierarchies so too, against a GROUP BY in python (its cp037 codec); an edited number's label
    written as the code page's characters."""
    if not utf8_locale():
        return
    rng = random.Random(5454)
    parents = WORLD
    rows = [((rng.choice(["par", "köln", "nyc", "zz"]), rng.choice("xy")),
             Decimal(rng.randrange(100))) for _ in range(2000)]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write("".join(f"{c:<5}{k}{int(amt):06d}" for (c, k), amt in rows).encode("cp037"))
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write("".join(f"{amt},{c},{k}\n" for (c, k), amt in rows).encode("cp037"))
    fixed = ("in.dat FIXED 12", "/FIELDS c 1 CHARACTER 5, k 6 CHARACTER 1, amt 7 EN 6\n")
    delimited = ("in.txt STREAM LF FIELDSEPARATOR ','",
                 "/FIELDS amt 1: - 1: EN, c 2: - 2: CHARACTER, k 3: - 3: CHARACTER\n")
    given = " ALLVALUELABELS c 'ÄLL' k '*'"
    for what, (source, fields), hierarchy, labels, (c_label, k_label) in (
            ("ebcdic records, fixed", fixed, True, given, ("ÄLL  ", "*")),
            ("ebcdic records, fixed, default labels", fixed, True, "", ("     ", " ")),
            ("ebcdic records, delimited", delimited, True, given, ("ÄLL", "*")),
            ("ebcdic records, fixed, no hierarchy", fixed, False, given, ("ÄLL  ", "*")),
            ("ebcdic records, delimited, no hierarchy, spilled", delimited, False, given,
             ("ÄLL", "*"))):
        levels = ancestry(parents) if hierarchy else (lambda c: [c])
        want = grouping_sets(rows, [levels, lambda k: [k]], [{0, 1}, {0}, set()])
        task = (f"/INFILE {source} ENCODING CP37USA\n" + fields +
                (WORLD_HIERARCHY if hierarchy else "") +
                "/DIMENSIONSET S ROLLUP (c" + (" HIERARCHY G" if hierarchy else "") + ", k)" +
                labels + (" ORPHANVALUES G INCLUDE NOWARN" if hierarchy else "") + "\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        status, ids, log = run(work, task, {"LC_ALL": "en_US.utf8"})
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            text = f.read().decode("cp037", errors="replace")
        for line in text.splitlines():
            if source == fixed[0]:
                c, k, amt = line[:5], line[5:6], line[6:]
            else:
                amt, c, k = line.split(",")
            if c == c_label:
                c = None
            elif hierarchy:
                c = c.rstrip() if c.rstrip() in (*parents, "wörld") else "orphan"
            else:
                c = c.rstrip()
            got[(c, None if k == k_label else k, Decimal(amt.strip()))] += 1
        expect_groups(what, got, want)
    # An edited number's label, and its default blanks, are written as the code page's
    # characters.
    numbers = [(rng.randrange(10), rng.randrange(100)) for _ in range(500)]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write("".join(f"{n:2d}{amt:06d}" for n, amt in numbers).encode("cp037"))
    fields = "/INFILE in.dat FIXED 8 ENCODING CP37USA\n/FIELDS n 1 EN 2, amt 3 EN 6\n"
    for what, labels, label in (("ebcdic records, number label", " ALLVALUELABELS n -1", "-1"),
                                ("ebcdic records, default number label", "", "  ")):
        want = collections.Counter()
        for n, amt in numbers:
            want[(f"{n:2d}",)] += amt
        want[(label,)] = sum(amt for _, amt in numbers)
        status, ids, log = run(work, fields + f"/DIMENSIONSET S ROLLUP (n){labels}\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if not ran_as_named(what, status, ids, log):
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            got = collections.Counter()
            for line in f.read().decode("cp037", errors="replace").splitlines():
                got[(line[:2],)] += int(line[2:])
        expect_groups(what, set(got.items()), set(want.items()))


def ebcdic_collated_hierarchies(work):
    """Text at a fixed place in records read from EBCDIC files (CP37USA, none on the field)
    collated by a sequence (ASCII FOLDED, whose table folds the bytes 0x61-0x7A) as a hierarchy
    dimension: its bytes weighed as the run's keys weigh them (a summarising sort by the field
    groups the records so: "," and "." of the code page alike, "a" and "A" apart), each leaf
    converted into the code page and filled with its blank before it is weighed, the root
    written in the code page; against a GROUP BY in python over the table's weights of the
    code page's bytes. So too collated by the locale, against the groups of the run's keys."""
    rng = random.Random(5458)
    spellings = ["a.b", "a,b", "A.B", "x+", "x>", "zz"]
    rows = [(rng.choice(spellings), Decimal(rng.randrange(100))) for _ in range(2000)]

    def weighed(text):
        data = text.ljust(3).encode("cp037")
        return bytes(b - 0x20 if 0x61 <= b <= 0x7A else b for b in data)
    leaves = {weighed("a.b"): "a.b", weighed("x+"): "x+"}

    def levels(t):
        leaf = leaves.get(weighed(t))
        return [leaf, "TOP"] if leaf else ["orphan"]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write("".join(f"{t:<3}{int(amt):06d}" for t, amt in rows).encode("cp037"))
    fields = ("/INFILE in.dat FIXED 9 ENCODING CP37USA\n/COLLATINGSEQUENCE f ASCII FOLDED\n"
              "/FIELDS t 1 CHARACTER 3 f, amt 4 EN 6\n")
    # The run's keys weigh the field so.
    status, ids, log = run(work, fields + "/KEYS t\n/SUMMARIZE TOTAL amt\n"
                           "/OUTFILE keys.dat OVERWRITE\n")
    folded = collections.Counter()
    for t, amt in rows:
        folded[weighed(t)] += amt
    if status != 0 or ids:
        fail("ebcdic collated keys", f"status {status}, {ids}\n{log[-1500:]}")
    else:
        with open(os.path.join(work, "keys.dat"), "rb") as f:
            lines = f.read().decode("cp037").splitlines()
        got = collections.Counter({weighed(line[:3]): Decimal(line[3:].strip())
                                   for line in lines})
        if got != folded or len(lines) != len(folded):
            fail("ebcdic collated keys", f"{lines[:8]}")
    status, ids, log = run(work, fields + "/HIERARCHY N PARENT 'TOP' OFFSPRING 'a.b', "
                           "OFFSPRING 'x+'\n/DIMENSIONSET S SUBCUBE (t HIERARCHY N) "
                           "ORPHANVALUES N INCLUDE NOWARN\n"
                           "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    what = "ebcdic collated hierarchy"
    if not ran_as_named(what, status, ids, log):
        return
    want = grouping_sets([((t,), amt) for t, amt in rows], [levels], [{0}])
    got = collections.Counter()
    with open(os.path.join(work, "out.dat"), "rb") as f:
        for line in f.read().decode("cp037").splitlines():
            t = line[:3]
            t = "TOP" if t == "TOP" else leaves.get(weighed(t), "orphan")
            got[(t, Decimal(line[3:].strip()))] += 1
    expect_groups(what, got, want)
    # Collated by the locale, as the characters the code page's bytes hold (under UTF-8 too,
    # whose weights of those bytes taken as its own would make the texts one): the keys group
    # the records by text, and the leaves group as the keys do.
    texts = ["par", "ber", "Rio", "rio", "zz"]
    rows = [(rng.choice(texts), Decimal(rng.randrange(100))) for _ in range(2000)]
    with open(os.path.join(work, "in.dat"), "wb") as f:
        f.write("".join(f"{t:<3}{int(amt):06d}" for t, amt in rows).encode("cp037"))
    fields = fields.replace("ASCII FOLDED", "LOCALE")
    totals = collections.Counter()
    for t, amt in rows:
        totals[t] += amt
    for name in ("de_DE.iso88591", "en_US.utf8"):
        try:
            locale.setlocale(locale.LC_COLLATE, name)
            locale.setlocale(locale.LC_COLLATE, "")
        except locale.Error:
            print(f"skipped: no locale {name}")
            continue
        environment = {"LC_ALL": name}
        status, ids, log = run(work, fields + "/KEYS t\n/SUMMARIZE TOTAL amt\n"
                               "/OUTFILE keys.dat OVERWRITE\n", environment)
        with open(os.path.join(work, "keys.dat"), "rb") as f:
            keys = {line[:3].rstrip(): Decimal(line[3:].strip())
                    for line in f.read().decode("cp037").splitlines()}
        if status != 0 or ids or keys != totals:
            fail(f"ebcdic collated keys by the locale {name}", f"status {status}, {ids}, {keys}")
            continue
        what = f"ebcdic hierarchy collated by the locale {name}"
        status, ids, log = run(work, fields + "/HIERARCHY N PARENT 'TOP' OFFSPRING 'par', "
                               "OFFSPRING 'ber'\n/DIMENSIONSET S SUBCUBE (t HIERARCHY N) "
                               "ORPHANVALUES N INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n",
                               environment)
        if not ran_as_named(what, status, ids, log):
            continue
        with open(os.path.join(work, "out.dat"), "rb") as f:
            got = collections.Counter(
                (line[:3].rstrip() if line[:3].rstrip() in ("par", "ber", "TOP") else "orphan",
                 Decimal(line[3:].strip())) for line in f.read().decode("cp037").splitlines())
        want = collections.Counter({("par", totals["par"]): 1, ("ber", totals["ber"]): 1,
                                    ("TOP", totals["par"] + totals["ber"]): 1,
                                    ("orphan", totals["Rio"] + totals["rio"] + totals["zz"]): 1})
        expect_groups(what, got, want)


def ebcdic_delimited_source(work, data, sequence):
    """Writes the rows ((t, k), amt) of data into in.txt as lines of CP37USA of amt, t (bytes of
    the code page) and k separated by ';'; the task's lines reading them, t collated by the
    sequence named."""
    semicolon, newline = ";".encode("cp037"), "\n".encode("cp037")
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(b"".join(semicolon.join((str(amt).encode("cp037"), t, k.encode("cp037"))) +
                         newline for (t, k), amt in data))
    return ("/INFILE in.txt STREAM LF FIELDSEPARATOR ';' ENCODING CP37USA\n"
            f"/COLLATINGSEQUENCE f {sequence}\n"
            "/FIELDS amt 1: - 1: EN, t 2: - 2: CHARACTER f, k 3: - 3: CHARACTER\n")


def ebcdic_written_groups(work, value_of):
    """The groups out.txt holds: lines of CP37USA of amt, t and k separated by ';', t labelled
    'ALL' and k '*' where a grouping set drops them, t's other values as value_of reads their
    bytes."""
    semicolon, newline = ";".encode("cp037"), "\n".encode("cp037")
    got = collections.Counter()
    with open(os.path.join(work, "out.txt"), "rb") as f:
        for line in f.read().split(newline)[:-1]:
            amt, t, k = line.split(semicolon)
            k = k.decode("cp037")
            got[(None if t == "ALL".encode("cp037") else value_of(t), None if k == "*" else k,
                 Decimal(amt.decode("cp037")))] += 1
    return got


def ebcdic_delimited_collated(work):
    """Delimited text in records read from EBCDIC files (CP37USA, none on the field) collated by
    a sequence (ASCII FOLDED, whose table folds the bytes 0x61-0x7A) as a hierarchy dimension:
    its bytes weighed as the run's keys weigh them, a shorter text filled with their fill byte
    (a blank of the task's characters, 0x20: a summarising sort by the field groups "a.b" with
    "a.b" and that byte behind it, and keeps "x+" with the code page's blank behind it apart);
    each leaf converted into the code page before it is weighed, so that it matches the texts
    the keys group with it (a leaf shorter than the longest element among them), the root and
    the label written in the code page; and such a text without hierarchies in a path expanding
    another dimension's, grouped by its weights as the keys group it; against a GROUP BY in
    python over the table's weights of the code page's bytes."""
    rng = random.Random(5463)
    # Texts of the code page, some with the keys' fill byte or the code page's blank behind.
    spellings = [t.encode("cp037") + tail for t in ("a.b", "a,b", "A.B", "x+", "x>", "zz", "",
                                                    "longer")
                 for tail in (b"", b" ", " ".encode("cp037"))]
    data = [((rng.choice(spellings), rng.choice("pq")), Decimal(rng.randrange(100)))
            for _ in range(3000)]

    def weighed(text):
        return bytes(b - 0x20 if 0x61 <= b <= 0x7A else b for b in text.rstrip(b" "))
    leaves = {weighed(t.encode("cp037")): t for t in ("a.b", "x+", "longer")}

    def levels(text):
        leaf = leaves.get(weighed(text))
        return [leaf, "TOP"] if leaf else ["orphan"]
    semicolon, newline = ";".encode("cp037"), "\n".encode("cp037")
    fields = ebcdic_delimited_source(work, data, "ASCII FOLDED")
    # The run's keys group the texts so.
    status, ids, log = run(work, fields + "/KEYS t\n/SUMMARIZE TOTAL amt\n"
                           "/OUTFILE keys.txt OVERWRITE\n")
    folded = collections.Counter()
    for (t, _), amt in data:
        folded[weighed(t)] += amt
    if status != 0 or ids:
        fail("ebcdic delimited collated keys", f"status {status}, {ids}\n{log[-1500:]}")
    else:
        with open(os.path.join(work, "keys.txt"), "rb") as f:
            lines = f.read().split(newline)[:-1]
        got = collections.Counter()
        for line in lines:
            amt, t, _ = line.split(semicolon)
            got[weighed(t)] += Decimal(amt.decode("cp037"))
        if got != folded or len(lines) != len(folded):
            fail("ebcdic delimited collated keys", f"{lines[:8]}")
    what = "ebcdic delimited collated hierarchy"
    status, ids, log = run(work, fields + "/HIERARCHY N PARENT 'TOP' OFFSPRING 'a.b', "
                           "OFFSPRING 'x+', OFFSPRING 'longer'\n"
                           "/DIMENSIONSET S ROLLUP (t HIERARCHY N, k) ALLVALUELABELS t 'ALL' "
                           "k '*' ORPHANVALUES N INCLUDE NOWARN\n"
                           "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    if not ran_as_named(what, status, ids, log):
        return
    want = grouping_sets(data, [levels, lambda k: [k]], [{0, 1}, {0}, set()])
    got = ebcdic_written_groups(
        work, lambda t: "TOP" if t == "TOP".encode("cp037") else leaves.get(weighed(t), "orphan"))
    expect_groups(what, got, want)
    what = "ebcdic delimited collated text beside a hierarchy"
    status, ids, log = run(work, fields + "/HIERARCHY K PARENT 'pq' OFFSPRING 'p', OFFSPRING 'q'\n"
                           "/DIMENSIONSET S ROLLUP (k HIERARCHY K, t) ALLVALUELABELS t 'ALL' "
                           "k '*'\n/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
    if not ran_as_named(what, status, ids, log):
        return
    want = grouping_sets([((weighed(t), k), amt) for (t, k), amt in data],
                         [lambda t: [t], ancestry({"p": "pq", "q": "pq"})], [{0, 1}, {1}, set()])
    expect_groups(what, ebcdic_written_groups(work, weighed), want)


def ebcdic_delimited_locale(work):
    """Delimited text in records read from EBCDIC files (CP37USA, none on the field) collated by
    the locale (en_US.utf8, and de_DE.iso88591 where there) as a hierarchy dimension: read as the
    characters the code page's bytes hold and weighed as a field as long as the longest leaf, a
    shorter text filled with the code page's blank, so that "par" and "par" with the code page's
    blank (0x40) behind it are one value (and the byte 0x20 behind it, a character of its own,
    is the locale's to weigh), the root and the label written in the code page; and such a text
    without hierarchies in a path expanding another dimension's, grouped by its weights at its
    own length as the run's keys group it; against a GROUP BY in python over strxfrm of the
    texts python's codec reads."""
    rng = random.Random(5471)
    blank = " ".encode("cp037")
    spellings = [t.encode("cp037") + tail for t in ("par", "Par", "bér", "ber", "longer", "rio",
                                                    "")
                 for tail in (b"", blank, blank * 2, b"\x20")]
    data = [((rng.choice(spellings), rng.choice("pq")), Decimal(rng.randrange(100)))
            for _ in range(3000)]
    fields = ebcdic_delimited_source(work, data, "LOCALE")
    leaf_texts = ("par", "bér", "longer")
    longest = max(len(t) for t in leaf_texts)
    for name in ("en_US.utf8", "de_DE.iso88591"):
        try:
            locale.setlocale(locale.LC_COLLATE, name)
        except locale.Error:
            print(f"skipped: no locale {name}")
            continue
        try:
            environment = {"LC_ALL": name}

            def padded(text):
                """The weights of a text filled with blanks to the longest leaf, or None for a
                text longer than that by more than blanks."""
                text = text.decode("cp037")
                if text[longest:].strip(" "):
                    return None
                return locale.strxfrm(text[:longest].ljust(longest))
            leaves = {padded(t.encode("cp037")): t for t in leaf_texts}

            def levels(text):
                leaf = leaves.get(padded(text))
                return [leaf, "TOP"] if leaf else ["orphan"]

            def whole(text):
                return locale.strxfrm(text.decode("cp037"))
            what = f"ebcdic delimited hierarchy collated by the locale {name}"
            # The task's text is of the locale's characters.
            task = (fields + "/HIERARCHY N PARENT 'TOP' OFFSPRING 'par', OFFSPRING 'bér', "
                    "OFFSPRING 'longer'\n/DIMENSIONSET S ROLLUP (t HIERARCHY N, k) "
                    "ALLVALUELABELS t 'ALL' k '*' ORPHANVALUES N INCLUDE NOWARN\n"
                    "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
            status, ids, log = run(work, task.encode("utf-8" if "utf8" in name else "latin-1"),
                                   environment)
            if ran_as_named(what, status, ids, log):
                want = grouping_sets(data, [levels, lambda k: [k]], [{0, 1}, {0}, set()])
                got = ebcdic_written_groups(
                    work, lambda t: "TOP" if t == "TOP".encode("cp037")
                    else leaves.get(padded(t), "orphan"))
                expect_groups(what, got, want)
            what = f"ebcdic delimited text collated by the locale {name} beside a hierarchy"
            status, ids, log = run(work, fields + "/HIERARCHY K PARENT 'pq' OFFSPRING 'p', "
                                   "OFFSPRING 'q'\n/DIMENSIONSET S ROLLUP (k HIERARCHY K, t) "
                                   "ALLVALUELABELS t 'ALL' k '*'\n/GROUPBY S /SUMMARIZE TOTAL amt"
                                   "\n/OUTFILE out.txt OVERWRITE\n", environment)
            if ran_as_named(what, status, ids, log):
                want = grouping_sets([((whole(t), k), amt) for (t, k), amt in data],
                                     [lambda t: [t], ancestry({"p": "pq", "q": "pq"})],
                                     [{0, 1}, {1}, set()])
                expect_groups(what, ebcdic_written_groups(work, whole), want)
        finally:
            locale.setlocale(locale.LC_COLLATE, "")


def ebcdic_number_hierarchies(work):
    """An edited number and a date in records read from EBCDIC files (CP37USA and CP500GLOBAL,
    none on the fields), at fixed places and found by delimiters, as hierarchy dimensions: each
    read by the number or date its code page's characters spell, matched against the ranges,
    its elements above the leaves and the labels written in the code page, in a ROLLUP against a
    GROUP BY in python (its codecs)."""
    rng = random.Random(5457)
    prices = ["4.99", "5", "9.995", "12.5", "19.51", "42.125", "0", "-3", "30", "7"]
    rows = []
    for _ in range(3000):
        day = datetime.date(2022, 11, 1) + datetime.timedelta(days=rng.randrange(850))
        rows.append(((rng.choice(prices), day), Decimal(rng.randrange(100))))
    want = grouping_sets([((Decimal(p), d), amt) for (p, d), amt in rows],
                         [price_levels, year_levels], [{0, 1}, {0}, set()])
    fixed = ("in.dat FIXED 22", "/FIELDS price 1 EN 6, d 7 DATETIME (YEAR-MM0-DD0), amt 17 EN 6\n",
             lambda line: (line[:6], line[6:16], line[16:]))
    delimited = ("in.csv STREAM LF FIELDSEPARATOR ','",
                 "/FIELDS price 1: - 1: EN, d 2: - 2: DATETIME (YEAR-MM0-DD0), amt 3: - 3: EN\n",
                 lambda line: line.split(","))
    for (name, codec), (source, fields, split) in itertools.product(
            (("CP37USA", "cp037"), ("CP500GLOBAL", "cp500")), (fixed, delimited)):
        what = f"ebcdic number hierarchies in {name}, {source.split()[0]}"
        with open(os.path.join(work, "in.dat"), "wb") as f:
            f.write("".join(f"{p:>6}{d.isoformat()}{int(amt):06d}" for (p, d), amt in rows)
                    .encode(codec))
        with open(os.path.join(work, "in.csv"), "wb") as f:
            f.write("".join(f"{p},{d.isoformat()},{amt}\n" for (p, d), amt in rows).encode(codec))
        status, ids, log = run(work, f"/INFILE {source} ENCODING {name}\n" + fields +
                               NUMBER_HIERARCHY + YEAR_HIERARCHY +
                               "/DIMENSIONSET S ROLLUP (price HIERARCHY P, d HIERARCHY Y) "
                               "ALLVALUELABELS price 77777 ORPHANVALUES P INCLUDE NOWARN "
                               "Y INCLUDE NOWARN\n"
                               "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.dat"), "rb") as f:
            lines = f.read().decode(codec).splitlines()
        for line in lines:
            p, d, amt = split(line)
            p = Decimal(p.strip())
            if p == 77777:
                p = None
            elif p not in PRICE_PARENTS and price_levels(p) == ["orphan"]:
                p = "orphan"
            d = d.strip()
            if d == "":
                d = None
            elif d not in ("ALL", "2023", "2024"):
                d = delimited_date(d)
                d = "orphan" if year_levels(d) == ["orphan"] else d
            got[(p, d, Decimal(amt.strip()))] += 1
        expect_groups(what, got, want)


def ignored_characters(work):
    """Text collated by a sequence that ignores a character and folds case (weights that are not
    one string a byte) as a hierarchy dimension, grouped and matched as the run's keys weigh it:
    delimited text at its own length without the blanks after it ("P-AR" is the leaf par), a
    field at a fixed place filled with blanks to its length ("p-ar" weighs apart from "par ",
    an orphan); a ROLLUP of each against a GROUP BY in python."""
    rng = random.Random(5416)
    spellings = ["par", "P-AR", "-ber", "Ber", "ber ", "zz", "p-a-r"]
    rows = [(rng.choice(spellings), rng.choice("xy"), rng.randrange(100)) for _ in range(2000)]
    with open(os.path.join(work, "in.csv"), "w") as f:
        f.write("".join(f"{amt},{city},{x}\n" for city, x, amt in rows))
    with open(os.path.join(work, "in.txt"), "w") as f:
        f.write("".join(f"{amt:07d}{city[:4]:<4}{x}\n" for city, x, amt in rows))
    hierarchy = "/HIERARCHY C PARENT 'TOP' OFFSPRING 'par', OFFSPRING 'ber'\n"
    for what, source, fields, weigh in (
            ("ignored characters, delimited", "in.csv STREAM LF FIELDSEPARATOR ','",
             "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER w, x 3: - 3: CHARACTER\n",
             lambda t: t.rstrip(" ").replace("-", "").upper()),
            ("ignored characters, fixed", "in.txt STREAM LF",
             "/FIELDS amt 1 EN 7, city 8 CHARACTER 4 w, x 12 CHARACTER 1\n",
             lambda t: t[:4].ljust(4).replace("-", "").upper().ljust(4, "\0"))):
        leaves = {weigh("par"): "par", weigh("ber"): "ber"}

        def levels(city):
            leaf = leaves.get(weigh(city))
            return [leaf, "TOP"] if leaf else ["orphan"]
        want = grouping_sets([((city, x), Decimal(amt)) for city, x, amt in rows],
                             [levels, lambda x: [x]], [{0, 1}, {0}, set()])
        task = (f"/INFILE {source}\n/COLLATINGSEQUENCE w ASCII NULLCHAR '-' FOLDED\n" + fields +
                hierarchy + "/DIMENSIONSET S ROLLUP (city HIERARCHY C, x) ALLVALUELABELS "
                "city 'ALL' x '*' ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task)
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        with open(os.path.join(work, "out.txt")) as f:
            for line in f.read().splitlines():
                if "," in line:
                    amt, city, x = line.split(",")
                else:
                    amt, city, x = line[:7], line[7:11], line[11:]
                city = city.strip() if city.strip() in ("ALL", "TOP") else city
                key = (None if city == "ALL" else "TOP" if city == "TOP" else levels(city)[0])
                got[(key, None if x == "*" else x, Decimal(amt))] += 1
        expect_groups(what, got, want)
    # As a dimension without hierarchies of a path expanding another's: grouped as the run's
    # keys group it, its whole text at its own length ("ber" and "ber " two groups).
    def whole(t):
        return t.replace("-", "").upper()
    want = grouping_sets([((x, whole(city)), Decimal(amt)) for city, x, amt in rows],
                         [lambda x: [x, "XY"], lambda c: [c]], [{0, 1}, {0}, set()])
    what = "ignored characters, a dimension without hierarchies"
    status, ids, log = run(work, "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                           "/COLLATINGSEQUENCE w ASCII NULLCHAR '-' FOLDED\n"
                           "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER w, "
                           "x 3: - 3: CHARACTER\n"
                           "/HIERARCHY X PARENT 'XY' OFFSPRING 'x', OFFSPRING 'y'\n"
                           "/DIMENSIONSET S ROLLUP (x HIERARCHY X, city) ALLVALUELABELS x '*' "
                           "city 'ALL'\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                           "/OUTFILE out.txt OVERWRITE\n")
    if ran_as_named(what, status, ids, log):
        got = collections.Counter()
        with open(os.path.join(work, "out.txt")) as f:
            for line in f.read().splitlines():
                amt, city, x = line.split(",")
                got[(None if x == "*" else x, None if city == "ALL" else whole(city),
                     Decimal(amt))] += 1
        expect_groups(what, got, want)


def delimited_utf8_hierarchies(work):
    """A delimited text of a layout field in UTF-8 (an encoding of its own) as a hierarchy
    dimension: matched against the elements as the characters it spells, in a UTF-8 and in an
    ISO 8859-1 locale (whose task text is Latin-1: "köln" and the root "TÖP" differ in their
    bytes), grouped and ordered by its UTF-8 bytes as if padded with blanks, the elements above
    the leaves written in UTF-8; a SUBCUBE in memory and spilled to a work file, against a GROUP
    BY in python. A field in the task's own characters (LOCAL) is matched, grouped and written
    as its bytes, Latin-1 in that locale."""
    rng = random.Random(5409)
    spellings = ["par", "par  ", '"par"', "köln", '"köln "', "Köln", "ber", "zz", "", "äb",
                 "kölner"]
    parents = {"par": "eu", "köln": "eu", "ber": "eu", "eu": "TÖP"}
    lines, rows = [], []
    for _ in range(60000):
        spelled = rng.choice(spellings)
        x = f"x{rng.randrange(8000)}"
        amt = rng.randrange(100)
        rows.append(((next(csv.reader([spelled]))[0] if spelled else "", x), Decimal(amt)))
        lines.append(f"{amt},{spelled},{x}\n")

    def levels(city):
        city = city.rstrip(" ")
        if city not in parents or city in parents.values():
            return ["orphan"]
        up = [city]
        while up[-1] in parents:
            up.append(parents[up[-1]])
        return up
    want = grouping_sets(rows, [levels, lambda x: [x]], [{0, 1}])
    # (what, locale, its codec, memory, the field's encoding and its codec)
    for what, env, codec, memory, encoding, field_codec in (
            ("utf-8 field subcube", "en_US.utf8", "utf-8", "", "UTF-8", "utf-8"),
            ("utf-8 field subcube in latin-1", "de_DE.iso88591", "latin-1", "", "UTF-8",
             "utf-8"),
            ("utf-8 field subcube in latin-1 spilled", "de_DE.iso88591", "latin-1",
             "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", "UTF-8", "utf-8"),
            ("local field subcube in latin-1", "de_DE.iso88591", "latin-1", "", "LOCAL",
             "latin-1")):
        try:
            locale.setlocale(locale.LC_CTYPE, env)
            locale.setlocale(locale.LC_CTYPE, "")
        except locale.Error:
            print(f"skipped: no locale {env}")
            continue
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write("".join(lines).encode(field_codec))
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                f"/DELIMITEDRECORDLAYOUT d {{ amt EN, city CHARACTER ENCODING {encoding}, x }}\n"
                "/HIERARCHY C PARENT 'TÖP' OFFSPRING 'eu' PARENT 'eu' OFFSPRING 'par', "
                "OFFSPRING 'köln', OFFSPRING 'ber'\n" + memory +
                "/DIMENSIONSET S SUBCUBE (city HIERARCHY C, x) ORPHANVALUES C INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task.encode(codec), {"LC_ALL": env})
        if not ran_as_named(what, status, ids, log):
            continue
        got = collections.Counter()
        order = []
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode(field_codec)
        for amt, city, x in csv.reader(data.splitlines()):
            city = city.rstrip(" ")
            if city in parents or city in parents.values():
                key, place = city, (0, city.encode(field_codec))
            else:
                key, place = "orphan", (1, b"")
            got[(key, x, Decimal(amt))] += 1
            order.append((place, x))
        expect_groups(what, got, want)
        if order != sorted(order):
            fail(what, "not in key order")


# Prices under tens under one root, for delimited numbers (the XML case's hierarchy); days
# under their years under one root, for delimited dates.
NUMBER_HIERARCHY = XML_HIERARCHIES.splitlines()[0] + "\n"
YEAR_HIERARCHY = ("/HIERARCHY Y PARENT 'ALL' OFFSPRING '2023', OFFSPRING '2024' "
                  "PARENT '2023' OFFSPRING LOW '2023' HIGH '2023-06-30 23:59:59', "
                  "OFFSPRING LOW '2023-07' HIGH '2023-12-31 23:59:59' "
                  "PARENT '2024' OFFSPRING LOW '2024' HIGH '2024-12-31 23:59:59'\n")


def delimited_date(text):
    """A delimited date (YEAR-MM0-DD0) as python reads it: the enclosing quotes and the blanks
    after it dropped; None for a text that is no date."""
    text = text.rstrip()
    if text.startswith('"') and text.endswith('"') and len(text) >= 2:
        text = text[1:-1].rstrip()
    try:
        return datetime.datetime.strptime(text, "%Y-%m-%d").date() \
            if re.fullmatch(r"\d{4}-\d\d-\d\d", text) else None
    except ValueError:
        return None


def year_levels(d):
    if isinstance(d, datetime.date) and d.year in (2023, 2024):
        return [d, str(d.year), "ALL"]
    return ["orphan"]


def delimited_number(text):
    """A delimited edited number's value as python reads it: blanks and the enclosing quotes
    dropped, an empty text zero; None for a text that is no number."""
    text = text.strip()
    if text.startswith('"') and text.endswith('"') and len(text) >= 2:
        text = text[1:-1].strip()
    if text == "":
        return Decimal(0)
    if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)", text):
        return None
    return Decimal(text)


def delimited_number_hierarchies(work):
    """A delimited edited number and a delimited date as hierarchy dimensions beside a delimited
    text and another delimited number without a hierarchy (the amount at a fixed place in front
    of them): each value found by the separators and quotes and read by the number or date it
    stands for ("5", "+5", "05.0", " 5 ", a quoted "5." one value; "4.9900000001" past the
    range; "abc", "1.2.3" and negative numbers orphans; "2024-13-01" and dates of other years
    orphans), matched against the ranges and grouped by that value; elements above the leaves
    written as their numbers or texts; ROLLUPs on the parallel and the serial road, CUBEs
    spilled to a work file, a CUBE read from a named pipe (every path folded from one read),
    records of two bytes a character, against a GROUP BY in python."""
    rng = random.Random(5407)
    prices = [Decimal(rng.randrange(-100, 5000)) / 100 for _ in range(30)] + \
        [Decimal(x) for x in ("4.99", "5", "9.995", "9.996", "19.5", "19.51", "42.125", "42.12",
                              "0", "4.9900000001", "12.345678901234567890123")]
    others = ["abc", "1.2.3", "--1", "5e1"]

    def spelled(value):
        text = spellings(value, rng)
        return rng.choice([text, text, f" {text} ", f'"{text}"', f"{text}  "])

    folded = collections.defaultdict(Decimal)
    lines = []
    for _ in range(100000):
        price = rng.choice(others) if rng.randrange(40) == 0 else spelled(rng.choice(prices))
        q = rng.choice(["1", "01", "1.0", "+1", "2", " 2.00", "3", "-3", "x"])
        x = "".join(rng.choice("abcdef") for _ in range(rng.randrange(1, 4)))
        day = datetime.date(2022, 11, 1) + datetime.timedelta(days=rng.randrange(850))
        d = rng.choice([day.isoformat(), day.isoformat(), f'"{day}"', f"{day}  "]) \
            if rng.randrange(50) else rng.choice(["2023-1x-01", "abc", "2024-13-01"])
        amt = rng.randrange(1000)
        folded[(price, q, x, d)] += amt
        lines.append(f"{amt:8d},{price},{q},{x},{d}\n")
    source = "".join(lines)
    # By python's values: a text that is no number stays itself (its own group, or the orphans').
    rows = collections.defaultdict(Decimal)
    for (price, q, x, d), amt in folded.items():
        p, n, t = delimited_number(price), delimited_number(q), delimited_date(d)
        rows[(p if p is not None else price, n if n is not None else q.strip(), x,
              t if t is not None else d)] += amt
    rows = list(rows.items())

    def levels(v):
        return price_levels(v) if isinstance(v, Decimal) else ["orphan"]

    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    serial = {"VARNHOLT_MAXIMUM_PROCESSES": "0"}
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    # (case, encoding, memory, dimensions, grouping sets over (price, q, x), environment)
    cases = [("delimited number rollup", "", "", "ROLLUP (price HIERARCHY P, x)",
              [{0, 2}, {0}, set()], {}),
             ("delimited number rollup serial", "", "", "ROLLUP (price HIERARCHY P, x)",
              [{0, 2}, {0}, set()], serial),
             ("delimited number cube spilled", "", spill, "CUBE (x, q, price HIERARCHY P)",
              [{0, 1, 2}, {0, 1}, {0, 2}, {1, 2}, {0}, {1}, {2}, set()], {}),
             ("delimited number cube from a pipe", "", "", "CUBE (price HIERARCHY P, x)",
              [{0, 2}, {0}, {2}, set()], {}),
             ("delimited number rollup in UTF-16LE", "UTF-16LE", "",
              "ROLLUP (price HIERARCHY P, q, x)", [{0, 1, 2}, {0, 1}, {0}, set()], {}),
             ("delimited date rollup", "", "", "ROLLUP (d HIERARCHY Y, x)",
              [{3, 2}, {3}, set()], {}),
             ("delimited date cube spilled", "", spill, "CUBE (x, d HIERARCHY Y)",
              [{2, 3}, {2}, {3}, set()], {}),
             ("delimited date and number rollup in UTF-16LE", "UTF-16LE", "",
              "ROLLUP (d HIERARCHY Y, price HIERARCHY P)", [{3, 0}, {3}, set()], {})]
    for what, encoding, memory, dimensions, sets, env in cases:
        codec = encoding.lower().replace("le", "-le") if encoding else "ascii"
        data = source.encode(codec)
        if "pipe" not in what:
            with open(os.path.join(work, "in.txt"), "wb") as f:
                f.write(data)
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'" +
                (f" ENCODING {encoding}" if encoding else "") + "\n"
                "/FIELDS amt 1: - 1: EN, price 2: - 2: EN, q 3: - 3: EN, x 4: - 4: CHARACTER, "
                "d 5: - 5: DATETIME (YEAR-MM0-DD0)\n" + NUMBER_HIERARCHY + YEAR_HIERARCHY + memory + f"/DIMENSIONSET S {dimensions} "
                "ALLVALUELABELS price 77777 q 88888 x '*' ORPHANVALUES " +
                " ".join(f"{n} INCLUDE NOWARN" for n in "PY" if f"HIERARCHY {n}" in dimensions) +
                "\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        if "pipe" in what:
            status, ids, log = run_fed(work, task.replace("in.txt", "pipe.txt", 1), fifo, data,
                                       env)
        else:
            status, ids, log = run(work, task, dict(env, LC_ALL="C.UTF-8"))
        if not ran_as_named(what, status, ids, log):
            continue
        used = {i for s in sets for i in s}
        want = grouping_sets([(tuple(v if i in used else None for i, v in enumerate(key)), amt)
                              for key, amt in rows],
                             [levels, lambda v: [v], lambda v: [v], year_levels], sets)
        got = collections.Counter()
        with open(os.path.join(work, "out.txt"), "rb") as f:
            text = f.read().decode(codec)
        for amt, price, q, x, d in csv.reader(text.splitlines(), quotechar='"'):
            p, n = delimited_number(price), delimited_number(q)
            if p == 77777 or 0 not in used:
                p = None
            elif p is None or (p not in PRICE_PARENTS and levels(p) == ["orphan"]):
                p = "orphan"
            if n == 88888 or 1 not in used:
                n = None
            elif n is None:
                n = q.strip()
            t = delimited_date(d)
            if 3 not in used or d == "":
                t = None
            elif d.strip() in ("ALL", "2023", "2024"):
                t = d.strip()
            elif year_levels(t) == ["orphan"]:
                t = "orphan"
            got[(p, n, None if x == "*" or 2 not in used else x, t, Decimal(amt.strip()))] += 1
        expect_groups(what, got, want)


# Cities under countries in records of two or four bytes a character; one city is not ASCII.
WIDE_PARENTS = {"par": "fr", "lyon": "fr", "berlin": "de", "zürich": "ch", "fr": "eu",
                "de": "eu", "ch": "eu"}
WIDE_HIERARCHY = (
    "/HIERARCHY W PARENT 'eu' OFFSPRING 'fr', OFFSPRING 'de', OFFSPRING 'ch' "
    "PARENT 'fr' OFFSPRING 'par', OFFSPRING 'lyon' PARENT 'de' OFFSPRING 'berlin' "
    "PARENT 'ch' OFFSPRING 'zürich'\n")


def wide_city_levels(city):
    if city not in ("par", "lyon", "berlin", "zürich"):
        return ["orphan"]
    levels = [city]
    while levels[-1] in WIDE_PARENTS:
        levels.append(WIDE_PARENTS[levels[-1]])
    return levels


def wide_delimited_hierarchies(work):
    """A delimited text field of records in UTF-16 and UTF-32 of either byte order as a
    hierarchy dimension: its values matched against the hierarchy's elements as the characters
    they spell ("zürich" among them; "par", "par  " and a quoted "par" one leaf, " par" and
    "Zürich" orphans), each element above the leaves written in the records' encoding, the
    delimited amounts in front folded; a ROLLUP in each encoding and a CUBE spilled to a work
    file, against a GROUP BY in python."""
    rng = random.Random(5406)
    spellings = ["par", "par  ", '"par"', "lyon", "zürich", '"zürich "', "berlin", "zz",
                 "Zürich", " par", ""]
    folded = collections.defaultdict(Decimal)
    lines = []
    for _ in range(40000):
        city = rng.choice(spellings)
        x = f"x{rng.randrange(3000)}"
        amt = rng.choice([rng.randrange(10), rng.randrange(100000)])
        folded[(city.strip('"').rstrip(), x)] += amt
        lines.append(f"{amt},{city},{x}\n")
    text = "".join(lines)
    rows = list(folded.items())
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    fields = "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER, x 3: - 3: CHARACTER\n"
    cases = [("wide rollup " + e, e, "", "ROLLUP (city HIERARCHY W, x)", [{0, 1}, {0}, set()],
              fields) for e in ("UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE")]
    cases.append(("wide cube spilled", "UTF-16BE", spill, "CUBE (x, city HIERARCHY W)",
                  [{0, 1}, {0}, {1}, set()], fields))
    # A field naming an encoding of its own: its text between the records' delimiters is of the
    # records' encoding all the same, and so are its elements and label.
    cases.append(("wide rollup of a field naming UTF-8", "UTF-16BE", "",
                  "ROLLUP (city HIERARCHY W, x)", [{0, 1}, {0}, set()],
                  "/DELIMITEDRECORDLAYOUT d { amt EN, city CHARACTER ENCODING UTF-8, x }\n"))
    for what, encoding, memory, dimensions, sets, fields in cases:
        codec = encoding.lower().replace("le", "-le").replace("be", "-be")
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(text.encode(codec))
        task = (f"/INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                f"ENCODING {encoding}\n" + fields + WIDE_HIERARCHY + memory +
                f"/DIMENSIONSET S {dimensions} "
                "ALLVALUELABELS city 'ALL' x '*' ORPHANVALUES W INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task, {"LC_ALL": "C.UTF-8"})
        # The file's encoding given overrides the field's own, with warning 2714 (FEOFE).
        warned = ["FEOFE", "PH0EX"] if "naming UTF-8" in what else []
        if status == 0 and ids != warned:
            fail(what, f"{ids} given, {warned} wanted")
            continue
        if not ran_as_named(what, status, [], log):
            continue
        want = grouping_sets(rows, [wide_city_levels, lambda x: [x]], sets)
        got = collections.Counter()
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode(codec)
        for amt, city, x in csv.reader(data.splitlines(), quotechar='"'):
            city = city.rstrip()
            if city == "ALL":
                key = None
            elif city in WIDE_PARENTS.values() or wide_city_levels(city) != ["orphan"]:
                key = city
            else:
                key = "orphan"
            got[(key, None if x == "*" else x, Decimal(amt.strip()))] += 1
        expect_groups(what, got, want)


def doubled_quotes(work):
    """Quoted values holding their quote doubled match and group as the text they stand for, as
    the sort compares them (a quoted a, two quotes, b is the leaf a"b, as a"b unquoted is, with
    blanks behind it as well; a quoted a, two quotes, b, two quotes is an orphan); a ROLLUP with
    a dimension behind, and a SUBCUBE spilled to a work file, in one-byte records and in UTF-16
    and UTF-32 of either byte order, against a GROUP BY in python (csv reads the output's
    doubled quotes)."""
    rng = random.Random(5407)
    spellings = ['"a""b"', '"a""b  "', 'a"b', 'a"b  ', '"a""b"""', '"a"""', '"""a"', "c",
                 '"c"', '"c "', "zz", '"""b"""', '"a""""b"']
    stands_for = {t: next(csv.reader([t]))[0].rstrip() for t in spellings}
    parents = {'a"b': "top", "c": "top", '"b"': "top"}
    folded = collections.defaultdict(Decimal)
    lines = []
    for _ in range(20000):
        v = rng.choice(spellings)
        x = f"x{rng.randrange(2000)}"
        amt = rng.randrange(1000)
        folded[(stands_for[v], x)] += amt
        lines.append(f"{amt},{v},{x}\n")
    text = "".join(lines)
    rows = list(folded.items())

    def levels(v):
        return [v, parents[v]] if v in parents else ["orphan"]
    cases = []
    for encoding in ("", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"):
        cases += [
            (f"doubled quotes rollup {encoding}", encoding, "", "ROLLUP (v HIERARCHY Q, x)",
             [{0, 1}, {0}, set()]),
            (f"doubled quotes spilled {encoding}", encoding,
             "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", "SUBCUBE (v HIERARCHY Q, x)", [{0, 1}])]
    for what, encoding, memory, dimensions, sets in cases:
        codec = encoding.lower().replace("le", "-le").replace("be", "-be") or "ascii"
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(text.encode(codec))
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'" +
                (f" ENCODING {encoding}" if encoding else "") + "\n"
                "/FIELDS amt 1: - 1: EN, v 2: - 2: CHARACTER, x 3: - 3: CHARACTER\n"
                "/HIERARCHY Q PARENT 'top' OFFSPRING 'a\"b', OFFSPRING 'c', OFFSPRING '\"b\"'\n" +
                memory + f"/DIMENSIONSET S {dimensions} ALLVALUELABELS v 'ALL' x '*' "
                "ORPHANVALUES Q INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run(work, task, {"LC_ALL": "C.UTF-8"})
        if not ran_as_named(what, status, ids, log):
            continue
        want = grouping_sets(rows, [levels, lambda x: [x]], sets)
        got = collections.Counter()
        with open(os.path.join(work, "out.txt"), "rb") as f:
            data = f.read().decode(codec)
        for amt, v, x in csv.reader(data.splitlines()):
            v = v.rstrip()
            key = None if v == "ALL" else v if v in parents or v == "top" else "orphan"
            got[(key, None if x == "*" else x, Decimal(amt.strip()))] += 1
        expect_groups(what, got, want)


def delimited_totals(work):
    """Totals and averages of delimited amounts in front of the dimensions, folded by the tables
    that expand hierarchies and by those of several paths read once from a named pipe: amounts
    spelled with leading blanks, signs, fractions and quotes, whose totals grow wider than any
    record's amount and so move the dimensions behind them as the records go out. Each grouping
    set against python's Decimal (an average to the places it is written with); the paths read
    once equal, line for line, the same task over a file, which the sort folds."""
    rng = random.Random(5405)
    cities = ["par", "par  ", '"par"', "lyon", "berlin", "nyc", "sf", "rio", "zz", "Paris"]
    groups = collections.defaultdict(lambda: [Decimal(0), 0, Decimal(0)])
    lines = []
    for _ in range(200000):
        whole = rng.randrange(10 ** rng.randrange(1, 8))
        spelled = rng.choice([f"{whole}", f"  {whole % 100}", f"-{whole % 1000}",
                              f"{whole / 100:.2f}", f'"{whole % 1000}"', f"{whole % 10}.5"])
        amt = Decimal(spelled.strip().strip('"'))
        qty = rng.randrange(50)
        city = rng.choice(cities)
        x = "".join(rng.choice("abcdefgh") for _ in range(rng.randrange(1, 4)))
        g = groups[(city.strip('"').rstrip(), x)]
        g[0] += amt
        g[1] += 1
        g[2] += qty
        lines.append(f"{spelled},{city},{x},{qty:2d}\n")
    source = "".join(lines).encode()
    with open(os.path.join(work, "in.txt"), "wb") as f:
        f.write(source)
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    fields = ("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
              "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER, x 3: - 3: CHARACTER, "
              "qty 4: - 4: EN\n" + GEO_HIERARCHY)
    orphans = " ORPHANVALUES GEO INCLUDE NOWARN"
    spill = "/MEMORY 4 MEGABYTES\n/WORKSPACE .\n"
    serial = {"VARNHOLT_MAXIMUM_PROCESSES": "0"}
    # (case, memory, dimensions, orphans, summary, sets over (city, x), environment)
    cases = [("delimited totals rollup", "", "ROLLUP (city HIERARCHY GEO, x)", orphans,
              "TOTAL amt, TOTAL qty", [{0, 1}, {0}, set()], {}),
             ("delimited totals rollup serial", "", "ROLLUP (city HIERARCHY GEO, x)", orphans,
              "TOTAL amt, TOTAL qty", [{0, 1}, {0}, set()], serial),
             ("delimited averages subcube", "", "SUBCUBE (city HIERARCHY GEO, x)",
              " ORPHANVALUES GEO OMIT NOWARN", "AVERAGE amt, TOTAL qty", [{0, 1}], {}),
             ("delimited totals cube spilled", spill, "CUBE (x, city HIERARCHY GEO)", orphans,
              "TOTAL amt, AVERAGE qty", [{0, 1}, {0}, {1}, set()], {}),
             ("delimited totals cube from a pipe", "", "CUBE (x, city)", "",
              "TOTAL amt, AVERAGE qty", [{0, 1}, {0}, {1}, set()], {})]
    for what, memory, dimensions, orphan, summary, sets, env in cases:
        task = (fields + memory + f"/DIMENSIONSET S {dimensions} "
                f"ALLVALUELABELS city 'ALL' x '*'{orphan}\n"
                f"/GROUPBY S /SUMMARIZE {summary}\n/OUTFILE out.txt OVERWRITE\n")
        status, ids, text = run_case(work, what, task, fifo, source, env)
        if status != 0 or ids:
            fail(what, f"status {status}, {ids}\n{text[-2000:]}")
            continue
        if ("Workspace used (bytes):                0" in text) == ("spilled" in what):
            fail(what, "no work space used" if "spilled" in what else "work space used")
        hierarchy = "HIERARCHY" in dimensions
        kept_groups = {k: v for k, v in groups.items()
                       if "OMIT" not in orphan or city_levels(k[0]) != ["orphan"]}
        want = collections.Counter()
        values = {}  # by grouping set and key: the totals and count
        for kept in sets:
            folded = collections.defaultdict(lambda: [Decimal(0), 0, Decimal(0)])
            for (city, x), (amt, count, qty) in kept_groups.items():
                cities_of = (city_levels(city) if hierarchy else [city]) if 0 in kept else [None]
                for c in cities_of:
                    g = folded[(c, x if 1 in kept else None)]
                    g[0] += amt
                    g[1] += count
                    g[2] += qty
            for key, g in folded.items():
                want[key] += 1
                values[key] = g
        got = collections.Counter()
        wrong = []
        with open(os.path.join(work, "out.txt"), newline="") as f:
            data = f.read()
        for row in csv.reader(data.splitlines(), quotechar='"'):
            amt, city, x, qty = (v.strip() for v in row)
            key = written_group(city, x, hierarchy)
            got[key] += 1
            g = values.get(key)
            if g is None:
                continue
            averaged = ("AVERAGE amt" in summary, "AVERAGE qty" in summary)
            for text, total, is_average in ((amt, g[0], averaged[0]), (qty, g[2], averaged[1])):
                value = Decimal(text)
                if not is_average:
                    if value != total:
                        wrong.append(f"{key}: {text} for a total of {total}")
                    continue
                places = -value.as_tuple().exponent
                if abs(value - total / g[1]) > Decimal(1).scaleb(-places) / 2:
                    wrong.append(f"{key}: {text} for an average of {total / g[1]}")
        if wrong:
            fail(what, f"{len(wrong)} values wrong: {wrong[:3]}")
        expect_groups(what, got, want)
        if "pipe" in what:
            # The same task over the file is folded by the sort, path by path.
            status, ids, text = run(work, task, env)
            with open(os.path.join(work, "out.txt"), newline="") as f:
                sorted_run = f.read()
            if status != 0 or ids or sorted(sorted_run.splitlines()) != sorted(data.splitlines()):
                fail(what, f"the sort's records differ (status {status}, {ids})")


def delimited_values_held_in_tails(work):
    """Maxima, minima, first, last and any values of delimited fields (texts of 1 to 30
    letters, so a group's value grows and shrinks as it folds; an amount compared as the number
    it spells) folded by the tables that expand hierarchies and by those of several paths read
    once from a named pipe, in memory and spilled to a work file, in one-byte records and in
    UTF-16LE and UTF-32BE: each group's record is its first record with the group's values,
    against a GROUP BY in python over the records in input order (a first value the group's
    first record's, a last its last record's, any value one of the group's). The paths read
    once fold their coarser grouping sets from their finest one's groups in key order, as the
    sort does: there a first and a last value are one of the group's, and the records equal
    those of the same task over the file, which the sort folds."""
    rng = random.Random(5408)
    cities = ["par", "par  ", "lyon", "berlin", "nyc", "sf", "rio", "zz"]
    rows = []
    for _ in range(20000):
        texts = ["".join(rng.choice("abcdefghij") for _ in range(rng.randrange(1, 31)))
                 for _ in range(5)]
        rows.append((rng.randrange(-99999, 100000), rng.choice(cities),
                     f"x{rng.randrange(1500)}", *texts))
    text = "".join(",".join(str(v) for v in row) + "\n" for row in rows)
    fifo = os.path.join(work, "pipe.txt")
    os.mkfifo(fifo)
    spill = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"
    # (case, encoding, memory, dimensions, sets over (city, x))
    cases = [("held values subcube", "", "", "SUBCUBE (city HIERARCHY GEO, x)", [{0, 1}]),
             ("held values cube spilled", "", spill, "CUBE (x, city HIERARCHY GEO)",
              [{0, 1}, {0}, {1}, set()]),
             ("held values cube from a pipe", "", "", "CUBE (x, city)",
              [{0, 1}, {0}, {1}, set()]),
             ("held values rollup UTF-16LE", "UTF-16LE", "", "ROLLUP (city HIERARCHY GEO, x)",
              [{0, 1}, {0}, set()]),
             ("held values cube spilled UTF-32BE", "UTF-32BE", spill,
              "CUBE (x, city HIERARCHY GEO)", [{0, 1}, {0}, {1}, set()])]
    references = {}

    def reference(hierarchy, sets):
        """By grouping set and key: the maximum amount, the first, last, greatest and least
        texts and the set of the group's any texts."""
        groups = {}
        for amt, city, x, first, last, most, least, some in rows:
            city = city.rstrip()
            levels = (city_levels(city) if hierarchy else [city])
            for kept in sets:
                for c in levels if 0 in kept else [None]:
                    key = (c, x if 1 in kept else None)
                    g = groups.get(key)
                    if g is None:
                        groups[key] = [amt, first, last, most, least, {some}, {first}, {last}]
                        continue
                    g[0] = max(g[0], amt)
                    g[2] = last
                    g[3] = max(g[3], most)
                    g[4] = min(g[4], least)
                    g[5].add(some)
                    g[6].add(first)
                    g[7].add(last)
        return groups
    for what, encoding, memory, dimensions, sets in cases:
        codec = encoding.lower().replace("le", "-le").replace("be", "-be") or "ascii"
        source = text.encode(codec)
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(source)
        task = ("/INFILE in.txt STREAM LF FIELDSEPARATOR ','" +
                (f" ENCODING {encoding}" if encoding else "") + "\n"
                "/FIELDS amt 1: - 1: EN, city 2: - 2: CHARACTER, x 3: - 3: CHARACTER, "
                "f 4: - 4: CHARACTER, l 5: - 5: CHARACTER, m 6: - 6: CHARACTER, "
                "n 7: - 7: CHARACTER, a 8: - 8: CHARACTER\n" + GEO_HIERARCHY + memory +
                f"/DIMENSIONSET S {dimensions} ALLVALUELABELS city 'ALL' x '*' "
                "ORPHANVALUES GEO INCLUDE NOWARN\n"
                "/GROUPBY S /SUMMARIZE MAXIMUM amt, FIRST f, LAST l, MAXIMUM m, MINIMUM n, ANY a\n"
                "/OUTFILE out.txt OVERWRITE\n")
        status, ids, log = run_case(work, what, task, fifo, source, {"LC_ALL": "C.UTF-8"})
        if not ran_as_named(what, status, ids, log):
            continue
        hierarchy = "HIERARCHY" in dimensions
        key_of_sets = (hierarchy, tuple(tuple(sorted(k)) for k in sets))
        if key_of_sets not in references:
            references[key_of_sets] = reference(hierarchy, sets)
        want = references[key_of_sets]
        with open(os.path.join(work, "out.txt"), "rb") as f:
            lines = f.read().decode(codec).splitlines()
        seen = collections.Counter()
        wrong = []
        for line in lines:
            amt, city, x, *values = line.split(",")
            key = written_group(city, x, hierarchy)
            seen[key] += 1
            g = want.get(key)
            if g is None:
                wrong.append(f"{key}: no such group")
                continue
            got = [int(amt)] + values[:4]
            if not hierarchy and None in key:
                # Folded from the finest set's groups.
                got[1:3] = [values[0] in g[6], values[1] in g[7]]
                expected = [g[0], True, True, g[3], g[4]]
            else:
                expected = g[:5]
            if got != expected or values[4] not in g[5]:
                wrong.append(f"{key}: {[int(amt)] + values} for {g[:5]}")
        if wrong or len(seen) != len(want) or max(seen.values(), default=1) != 1:
            fail(what, f"{len(wrong)} groups wrong {wrong[:2]}, {len(seen)} groups of "
                       f"{len(want)}, {sum(seen.values()) - len(seen)} written twice")
        if "pipe" in what:
            status, ids, log = run(work, task, {"LC_ALL": "C.UTF-8"})
            with open(os.path.join(work, "out.txt"), "rb") as f:
                sorted_run = f.read().decode(codec).splitlines()
            if status != 0 or ids or sorted(sorted_run) != sorted(lines):
                fail(what, f"the sort's records differ (status {status}, {ids})")


# Range ends with more fraction digits than a field in cents holds.
RANGE_ENDS = [("0.0000000001", "4.9999999999"), ("5.0000000001", "9.9900000000001"),
              ("9.995", "19999999999999999999E-18"), ("1E-12", "0.00000000001")]


def range_ends_past_the_field(work):
    """Range ends with more fraction digits than the field's values (numbers in cents): a value
    lies in a range exactly when it lies between the ends as written (HIGH 4.9999999999 keeps
    5.00 out, LOW 0.0000000001 keeps 0.00 out, HIGH 19999999999999999999E-18 keeps 20.00 out,
    HIGH 9.9900000000001 keeps 9.99 in, LOW 1E-12 HIGH 0.00000000001 holds no value), against
    python's Decimal; single values with digits past the field's places (5.0000000001) match no
    value, 2.5000000000 matches 2.50."""
    rng = random.Random(5404)
    edges = ["-0.01", "0.00", "0.01", "4.99", "5.00", "5.01", "9.99", "10.00", "19.99", "20.00"]
    rows, lines = [], []
    for _ in range(40000):
        v = (Decimal(rng.choice(edges)) if rng.randrange(4) == 0
             else Decimal(rng.randrange(-5, 2006)) / 100)
        amt = rng.randrange(10)
        rows.append(((v,), Decimal(amt)))
        lines.append(f"{v:8.2f}{amt:8d}")
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(lines))

    def inside(v):
        return any(Decimal(low) <= v <= Decimal(high) for low, high in RANGE_ENDS)
    ranges = ", ".join(f"OFFSPRING LOW {low} HIGH {high}" for low, high in RANGE_ENDS)
    status, ids, text = run(work, "/INFILE in.dat FIXED 16\n/FIELDS price 1 EN 8, amt 9 EN 8\n"
                            f"/HIERARCHY R PARENT 100 {ranges}\n"
                            "/DIMENSIONSET S SUBCUBE (price HIERARCHY R) "
                            "ORPHANVALUES R INCLUDE NOWARN\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                            "/OUTFILE out.dat OVERWRITE STREAM LF\n")
    if status != 0 or ids:
        fail("range ends past the field", f"status {status}, {ids}\n{text[-2000:]}")
        return
    want = grouping_sets(rows, [lambda v: [v, Decimal(100)] if inside(v) else ["orphan"]], [{0}])
    got = collections.Counter()
    with open(os.path.join(work, "out.dat")) as f:
        for line in f.read().splitlines():
            v = Decimal(line[:8])
            key = v if inside(v) or v == 100 else "orphan"
            got[(key, Decimal(int(line[8:])))] += 1
    expect_groups("range ends past the field", got, want)
    # Single values with digits past the field's places match no value of the field.
    leaves = ["0.0000000001", "4.9999999999", "5.0000000001", "9.99", "1E1",
              "19999999999999999999E-18", "2.5000000000"]
    offspring = ", ".join(f"OFFSPRING {leaf}" for leaf in leaves)
    status, ids, text = run(work, "/INFILE in.dat FIXED 16\n/FIELDS price 1 EN 8, amt 9 EN 8\n"
                            f"/HIERARCHY R PARENT 100 {offspring}\n"
                            "/DIMENSIONSET S SUBCUBE (price HIERARCHY R) "
                            "ORPHANVALUES R INCLUDE NOWARN\n/GROUPBY S /SUMMARIZE TOTAL amt\n"
                            "/OUTFILE out.dat OVERWRITE STREAM LF\n")
    exact = {Decimal(leaf) for leaf in leaves}
    if status != 0 or ids:
        fail("leaves past the field", f"status {status}, {ids}\n{text[-2000:]}")
    else:
        want = grouping_sets(rows, [lambda v: [v, Decimal(100)] if v in exact else ["orphan"]],
                             [{0}])
        got = collections.Counter()
        with open(os.path.join(work, "out.dat")) as f:
            for line in f.read().splitlines():
                v = Decimal(line[:8])
                key = v if v in exact or v == 100 else "orphan"
                got[(key, Decimal(int(line[8:])))] += 1
        expect_groups("leaves past the field", got, want)
    # Ends that round to one place of the field still run backwards as written.
    status, ids, text = run(work, "/INFILE in.dat FIXED 16\n/FIELDS price 1 EN 8, amt 9 EN 8\n"
                            "/HIERARCHY R PARENT 100 OFFSPRING LOW 2E-11 HIGH 0.00000000001\n"
                            "/DIMENSIONSET S SUBCUBE (price HIERARCHY R)\n"
                            "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n")
    if status != 2 or ids != ["BADRANGE"]:
        fail("range ends running backwards past the field", f"status {status}, {ids}")


def main():
    checks = (xml_number_hierarchies, locale_collated_hierarchies,
              delimited_text_hierarchies, delimited_number_hierarchies, doubled_quotes,
              delimited_totals, delimited_values_held_in_tails, wide_delimited_hierarchies,
              range_ends_past_the_field, delimited_collated_hierarchies,
              delimited_collated_without_hierarchy, wide_sources_apart,
              delimited_utf8_hierarchies, delimited_ebcdic_hierarchies, header_sources_apart,
              two_own_encodings, fixed_own_encodings, ebcdic_records, ebcdic_number_hierarchies,
              ebcdic_collated_hierarchies, ignored_characters, unicode_fields,
              ebcdic_delimited_collated, ebcdic_delimited_locale)
    # Names after the program run only those checks.
    if len(sys.argv) > 2:
        checks = tuple(c for c in checks if c.__name__ in sys.argv[2:])
    failed = 0
    for check in checks:
        before = len(failures)
        with tempfile.TemporaryDirectory() as work:
            check(work)
        failed += 1 if len(failures) > before else 0
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
