#!/usr/bin/env python3
"""Paged reports, written independently of the engine: makes the sales data, the task that
prints it as a report, and the report text the page rules give.

    report_oracle.py data OUT.txt                 2,000 records: region 4, name 10, amount EN 7
    report_oracle.py task [options] > job.task    the task text of the variant
    report_oracle.py expect [options] DATA > exp  the report the variant prints

Options: --lines N, --noskip (page footer right after the last line), --newpage (a new page
after each region's footer), --nocolumnheadings, --nodetail, --pagestart N, --two-levels (a
second section on the first letter of the name), --trailer-newpage; the target's organisation:
--fixed N (every line a record of N bytes, padded with blanks or cut), --variable (every line a
record behind its 2-byte big-endian length), --variable-max N (lines cut to N bytes); the
report file is then report.dat. --delimited reads the same records from data.csv (region, the
amount at a fixed place, then the name as the third comma-separated field, printed in a column of
WIDTH 12) and adds a value field to the section header: "E" for the region EAST, else "X".
--groups prints no columns: the target takes the negative amounts (detail line: name, amount)
and those over 5000 (amount, region) through two /INCLUDE groups with reformats of their own.

The rules: a title once before the first detail line; on every page the page header, the column
headings (after the first page only without NOCOLUMNHEADINGS) and the page footer (at the bottom,
or with NOSKIP right after the page's last line); a section closes (footer with the previous
line's values, innermost first) when its field or an outer one changes, and opens (header with
the new values, outermost first); a unit that does not fit the page's room goes to a new page;
skipped lines never carry over; every page holds exactly the page length.
"""
import os
import random
import sys

REGIONS = ["EAST", "NORD", "SOUT", "WEST", "ZENT"]


def make_data(path):
    """The records, and beside them (data.csv in the same folder) their comma-separated form."""
    rng = random.Random(59)
    csv = os.path.join(os.path.dirname(os.path.abspath(path)), "data.csv")
    with open(path, "w") as out, open(csv, "w") as delimited:
        for _ in range(2000):
            region = rng.choice(REGIONS)
            name = "".join(rng.choice("ABCDEFGH") for _ in range(rng.randint(3, 10)))
            amount = rng.randint(-999, 9999)
            out.write(region + name.ljust(10) + ("%7d" % amount) + "\n")
            delimited.write(region + "," + ("%7d" % amount) + "," + name + "\n")


def options(argv):
    o = {"lines": 20, "noskip": False, "newpage": False, "nocolumnheadings": False,
         "nodetail": False, "pagestart": None, "two": False, "trailer_newpage": False,
         "fixed": None, "variable": False, "variable_max": None, "delimited": False,
         "groups": False}
    i = 0
    rest = []
    while i < len(argv):
        a = argv[i]
        if a == "--lines":
            o["lines"] = int(argv[i + 1]); i += 1
        elif a == "--pagestart":
            o["pagestart"] = int(argv[i + 1]); i += 1
        elif a == "--fixed":
            o["fixed"] = int(argv[i + 1]); i += 1
        elif a == "--groups":
            o["groups"] = True
        elif a == "--delimited":
            o["delimited"] = True
        elif a == "--variable":
            o["variable"] = True
        elif a == "--variable-max":
            o["variable"] = True
            o["variable_max"] = int(argv[i + 1]); i += 1
        elif a == "--noskip":
            o["noskip"] = True
        elif a == "--newpage":
            o["newpage"] = True
        elif a == "--nocolumnheadings":
            o["nocolumnheadings"] = True
        elif a == "--nodetail":
            o["nodetail"] = True
        elif a == "--two-levels":
            o["two"] = True
        elif a == "--trailer-newpage":
            o["trailer_newpage"] = True
        else:
            rest.append(a)
        i += 1
    return o, rest


def target(o):
    groups = (" /INCLUDE neg /REFORMAT name, amount /INCLUDE big /REFORMAT amount, region"
              if o["groups"] else "")
    if o["fixed"] is not None:
        return "/OUTFILE report.dat %d FIXED OVERWRITE" % o["fixed"] + groups
    if o["variable_max"] is not None:
        return "/OUTFILE report.dat %d VARIABLE OVERWRITE" % o["variable_max"] + groups
    if o["variable"]:
        return "/OUTFILE report.dat VARIABLE OVERWRITE" + groups
    return "/OUTFILE report.txt STREAM LF OVERWRITE" + groups


def report_bytes(o, lines):
    """The report file's bytes: the lines as records of the target's organisation."""
    if o["fixed"] is not None:
        n = o["fixed"]
        return b"".join(l.encode("latin-1")[:n].ljust(n, b" ") for l in lines)
    if o["variable"]:
        out = []
        for l in lines:
            b = l.encode("latin-1")
            if o["variable_max"] is not None:
                b = b[:o["variable_max"]]
            out.append(len(b).to_bytes(2, "big") + b)
        return b"".join(out)
    return "".join(l + "\n" for l in lines).encode("latin-1")


def task(o):
    report = "/REPORT %d LINES" % o["lines"]
    if o["pagestart"] is not None:
        report += " PAGESTART %d" % o["pagestart"]
    if o["nocolumnheadings"]:
        report += " NOCOLUMNHEADINGS"
    if o["nodetail"]:
        report += " NODETAIL"
    if o["delimited"]:
        lines = [
            "/INFILE data.csv STREAM LF FIELDSEPARATOR ','",
            "/FIELDS region 1 CHARACTER 4, amount 6 EN 7, name 3: CHARACTER,"
            " initial 14 CHARACTER 1",
            "/CONDITION east region EQ 'EAST'",
            '/DERIVEDFIELD zone IF east THEN "E" ELSE "X" 1 CHARACTER',
        ]
    else:
        lines = [
            "/INFILE data.txt STREAM LF",
            "/FIELDS region 1 CHARACTER 4, name 5 CHARACTER 10, amount 15 EN 7,"
            " initial 5 CHARACTER 1",
        ]
    if o["groups"]:
        lines += ["/CONDITION neg amount LT 0", "/CONDITION big amount GT 5000"]
    lines += [
        "/KEYS region, name",
        "/AGGREGATE cnt COUNT",
        "/AGGREGATE tot TOTAL amount (Z,ZZZ,ZZ9-)",
        "/AGGREGATE rtot RUNTOTAL amount (ZZ,ZZZ,ZZ9-)",
        "/AGGREGATE grand TOTAL amount (ZZZ,ZZZ,ZZ9-)",
        "/AGGREGATE icnt COUNT",
        target(o),
        report,
        '/TITLE "SALES BY REGION", NEWLINE, "ALL BRANCHES"',
        '/PAGEHEADER "PAGE ", PAGENUMBER',
        '/PAGEFOOTER "- END OF PAGE -"' + (" NOSKIP" if o["noskip"] else ""),
    ]
    if not o["groups"]:
        lines.append('/COLUMNS region "REG", name "CUSTOMER" + "NAME" WIDTH 12, amount "AMOUNT"')
    lines += [
        "/SECTION region ONBREAK " + ("NEWPAGE" if o["newpage"] else "1 LINES"),
        '/SECTIONHEADER "REGION ", region' + (', " ", zone' if o["delimited"] else ""),
        '/SECTIONFOOTER "REGION ", region, " COUNT ", cnt, " TOTAL ", tot, " RUNNING ", rtot',
    ]
    if o["two"]:
        lines += ["/SECTION initial",
                  '/SECTIONFOOTER "  INITIAL ", initial, " ", icnt']
    lines.append('/TRAILER ' + ("NEWPAGE, " if o["trailer_newpage"] else "")
                 + '"GRAND TOTAL ", grand')
    return "\n".join(lines) + "\n/END\n"


# Edit masks as the task writes them: Z suppressed digit, 9 digit, ',' insertion, trailing '-'.
def edit(value, mask):
    """The value through the mask: digits right to left into 9 and Z positions, an insertion
    shown while digits remain for its left, Z positions and insertions blank beyond them, the
    trailing '-' a blank for a value that is not negative."""
    body = mask[:-1] if mask.endswith("-") else mask
    digits = str(abs(value)) if value != 0 else ""
    minimum = 0
    seen_nine = False
    for c in body:
        seen_nine = seen_nine or c == "9"
        if seen_nine and c in "9Z":
            minimum += 1
    take = max(len(digits), minimum)
    digits = digits.rjust(take, "0")
    k = len(digits) - 1
    result = [" "] * len(body)
    for i in range(len(body) - 1, -1, -1):
        c = body[i]
        if c in "9Z":
            if take > 0:
                result[i] = digits[k]
                k -= 1
                take -= 1
        elif take > 0:
            result[i] = c
    if take > 0:
        return "#" * len(mask)
    s = "".join(result)
    if mask.endswith("-"):
        s += "-" if value < 0 else " "
    return s


class Unit:
    """A format for one line: a list of ('line', function), ('blank',), ('throw',), ('skip', n)."""

    def __init__(self, units, line):
        self.units = units
        self.line = line
        self.at = 0

    def state(self):
        if self.at >= len(self.units):
            return 3
        kind = self.units[self.at][0]
        return {"line": 0, "blank": 0, "throw": 1, "skip": 2}[kind]

    def next(self, page):
        u = self.units[self.at]
        self.at += 1
        if u[0] == "blank":
            return ""
        return u[1](self.line, page)

    def take(self):
        u = self.units[self.at]
        self.at += 1
        return u


def line_count(units):
    n = 0
    for u in units:
        if u[0] not in ("line", "blank"):
            break
        n += 1
    return n


class Report:
    def __init__(self, o, fmt):
        self.o = o
        self.f = fmt
        self.L = o["lines"]
        self.next_number = o["pagestart"] if o["pagestart"] is not None else 1
        self.finished = []
        self.page = None
        self.last = None
        self.first = None
        self.sections = fmt["sections"]
        self.previous = [None] * len(self.sections)
        self.repeat_active = 0
        self.H = line_count(fmt["page_header"])
        self.F = line_count(fmt["page_footer"])
        self.C = line_count(fmt["column_headings"])

    # pages
    def make_page(self, line):
        number = self.next_number
        self.next_number += 1
        return {"lines": [], "open": 1, "body": 0, "hidx": 0, "printed": 0, "first": line,
                "number": number, "colon": 0 if self.o["nocolumnheadings"] else 1}

    def free(self):
        return self.L - len(self.page["lines"])

    def usable(self):
        p = self.page
        u = self.free()
        if p["open"]:
            u -= self.F
            if not p["printed"]:
                u -= self.H + (self.C if p["colon"] else 0)
        return max(u, 0)

    def append(self, text):
        if len(self.page["lines"]) < self.L:
            self.page["lines"].append(text)

    def place(self, it):
        remaining = self.usable()
        while True:
            s = it.state()
            if s == 0:
                if remaining == 0:
                    return 1
                self.append(it.next(self.page["number"]))
                remaining -= 1
            elif s == 1:
                it.take()
                return 1
            elif s == 2:
                n = min(it.take()[1], remaining)
                for _ in range(n):
                    self.append("")
                remaining -= n
            else:
                return 0

    def place_units(self, units, nxt):
        while nxt[0] < len(units):
            fmt, line = units[nxt[0]]
            if self.usable() < line_count(fmt):
                return 1
            it = Unit(fmt, line)
            r = self.place(it)
            self.page["body"] = 1
            nxt[0] += 1
            if r == 1:
                return 1
        return 0

    def place_all(self, units):
        if not units:
            return 0
        if self.usable() < sum(line_count(f) for f, _ in units):
            return 1
        nxt = [0]
        while nxt[0] < len(units):
            self.place_units(units, nxt)
        self.page["body"] = 1
        return 0

    def opening_units(self):
        p = self.page
        if not p["open"]:
            return []
        line = p["first"] if p["body"] and p["first"] is not None else ""
        units = []
        if self.f["page_header"]:
            units.append((self.f["page_header"], line))
        if p["colon"] and self.f["column_headings"]:
            units.append((self.f["column_headings"], line))
        return units

    def insert_header(self):
        p = self.page
        if p["printed"] or not p["open"]:
            return
        units = self.opening_units()
        if not units:
            return
        p["printed"] = 1
        at = p["hidx"]
        for fmt, line in units:
            it = Unit(fmt, line)
            while it.state() == 0:
                text = it.next(p["number"])
                if len(p["lines"]) < self.L:
                    p["lines"].insert(at, text)
                    at += 1

    def close(self):
        p = self.page
        if p["open"]:
            self.insert_header()
            if not self.o["noskip"] and self.free() - self.F > 0:
                for _ in range(self.free() - self.F):
                    self.append("")
            if self.f["page_footer"]:
                line = self.last if p["body"] else ""
                p["open"] = 0
                self.place(Unit(self.f["page_footer"], line))
                p["open"] = 1
        while len(p["lines"]) < self.L:
            self.append("")

    def new_page(self, line, repeat):
        self.close()
        self.finished.append(self.page)
        self.page = self.make_page(line)
        if not repeat:
            self.page["open"] = 0

    def print_single(self, fmt, line):
        if not fmt:
            return
        it = Unit(fmt, line)
        while it.state() != 3:
            if self.place(it) == 1:
                self.new_page(line, 0)

    def place_over_pages(self, units, line, fresh):
        nxt = [0]
        while True:
            before = nxt[0]
            if self.place_units(units, nxt) == 0:
                return
            if nxt[0] == before and fresh:
                nxt[0] += 1
                continue
            self.new_page(line, 1)
            fresh = True

    def start(self, line):
        self.first = line
        self.page = self.make_page(line)
        self.page["open"] = 0
        self.print_single(self.f["title"], line)
        self.page["hidx"] = len(self.page["lines"])
        self.page["open"] = 1
        self.page["colon"] = 1

    def process(self, line):
        level = -1
        for i, s in enumerate(self.sections):
            if line is None:
                changed = True
                self.previous[i] = None
            else:
                value = s["value"](line)
                changed = self.previous[i] is None or value != self.previous[i]
                self.previous[i] = value
            if changed and level < 0:
                level = i
        units = []
        if level >= 0:
            closing = []
            for i in range(len(self.sections) - 1, level - 1, -1):
                s = self.sections[i]
                if s["footer"] and self.last is not None:
                    closing.append((s["footer"], self.last))
                s["first"] = line
            if closing:
                self.place_over_pages(closing, line, False)
            for i in range(level, len(self.sections)):
                self.sections[i]["reset"]()
            for i in range(level, len(self.sections)):
                s = self.sections[i]
                if s["header"] and s["first"] is not None:
                    units.append((s["header"], s["first"]))
        if line is not None and not self.o["nodetail"]:
            units.append((self.f["detail"], line))
        if units and self.place_all(units) == 1:
            self.new_page(line, 1)
            if self.place_all(units) == 1:
                self.place_over_pages(units, line, True)
        if line is not None:
            for s in self.sections:
                s["accumulate"](line)
            self.f["accumulate_report"](line)

    def add(self, line):
        if self.page is None:
            self.start(line)
        self.process(line)
        self.last = line

    def finish(self):
        if self.last is None:
            return []
        self.process(None)
        trailer = self.f["trailer"]
        if trailer:
            if self.free() == self.L:
                self.page["open"] = 0
            elif not self.o["trailer_newpage"]:
                self.insert_header()
                self.page["open"] = 0
            else:
                self.new_page(None, 0)
            self.print_single(trailer, self.last)
        if self.free() != self.L:
            self.close()
            self.finished.append(self.page)
        return self.finished


def expect(o, data_path):
    records = [l.rstrip("\n") for l in open(data_path, encoding="latin-1")]
    records.sort(key=lambda r: (r[0:4], r[4:14]))
    amount = lambda r: int(r[14:21])
    if o["groups"]:
        records = [r for r in records if amount(r) < 0 or amount(r) > 5000]
    agg = {"cnt": 0, "tot": 0, "run": 0, "grand": 0, "icnt": 0}

    def text(t):
        return ("line", lambda line, page, t=t: t)

    columns = [(0, 4, "REG", False), (4, 10, "NAME", False), (14, 7, "AMOUNT", True)]
    # Widths: the field, its heading lines, its WIDTH; one blank between columns.
    widths = [4, 12, 7]
    gaps = [0, 1, 1]

    def detail(line, page):
        out = ""
        for (start, n, _, right), w, g in zip(columns, widths, gaps):
            v = line[start:start + n].ljust(n)
            out += " " * g + (v.rjust(w) if right else v.ljust(w))
        return out

    headings = [["REG"], ["CUSTOMER", "NAME"], ["AMOUNT"]]

    def heading_line(k):
        def fn(line, page):
            out = ""
            for h, w, g in zip(headings, widths, gaps):
                first = 2 - len(h)
                t = h[k - first] if k >= first else ""
                out += " " * g + t.ljust(w)
            return out
        return ("line", fn)

    def group_detail(line, page):
        if amount(line) < 0:
            return line[4:14] + line[14:21]
        return line[14:21] + line[0:4]

    fmt = {
        "title": [text("SALES BY REGION"), text("ALL BRANCHES")],
        "page_header": [("line", lambda line, page: "PAGE " + edit(page, "ZZZ9"))],
        "page_footer": [text("- END OF PAGE -")],
        "column_headings": [] if o["groups"] else [heading_line(0), heading_line(1)],
        "detail": [("line", group_detail if o["groups"] else detail)],
        "trailer": [("line", lambda line, page: "GRAND TOTAL " + edit(agg["grand"], "ZZZ,ZZZ,ZZ9-"))],
    }

    def reset_region():
        agg["cnt"] = 0
        agg["tot"] = 0

    def acc_region(line):
        agg["cnt"] += 1
        agg["tot"] += amount(line)
        agg["run"] += amount(line)

    def acc_report(line):
        agg["grand"] += amount(line)

    region_footer = [("line", lambda line, page: "REGION " + line[0:4] + " COUNT "
                      + edit(agg["cnt"], "ZZZZZZZZZ9") + " TOTAL " + edit(agg["tot"], "Z,ZZZ,ZZ9-")
                      + " RUNNING " + edit(agg["run"], "ZZ,ZZZ,ZZ9-"))]
    region_footer.append(("throw",) if o["newpage"] else ("skip", 1))
    sections = [{"value": lambda line: line[0:4],
                 "header": [("line", lambda line, page: "REGION " + line[0:4]
                             + ((" E" if line[0:4] == "EAST" else " X") if o["delimited"] else ""))],
                 "footer": region_footer, "first": None,
                 "reset": reset_region, "accumulate": acc_region}]
    if o["two"]:
        def reset_initial():
            agg["icnt"] = 0

        def acc_initial(line):
            agg["icnt"] += 1
        sections.append({"value": lambda line: line[4:5], "header": None,
                         "footer": [("line", lambda line, page: "  INITIAL " + line[4:5] + " "
                                     + edit(agg["icnt"], "ZZZZZZZZZ9"))],
                         "first": None, "reset": reset_initial, "accumulate": acc_initial})
    fmt["sections"] = sections
    fmt["accumulate_report"] = acc_report
    report = Report(o, fmt)
    for r in records:
        report.add(r)
    out = []
    for page in report.finish():
        assert len(page["lines"]) == o["lines"], len(page["lines"])
        out.extend(page["lines"])
    return report_bytes(o, out)


def main():
    if sys.argv[1] == "data":
        make_data(sys.argv[2])
        return
    o, rest = options(sys.argv[2:])
    if sys.argv[1] == "task":
        sys.stdout.write(task(o))
    else:
        sys.stdout.buffer.write(expect(o, rest[0]))


if __name__ == "__main__":
    main()
