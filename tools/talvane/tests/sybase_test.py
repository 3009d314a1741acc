#!/usr/bin/env python3
"""Runs tasks with a Sybase connection through the command program and the Sybase wrapper over
FreeTDS's Client-Library against the TDS 5.0 responder of the tests (tds_responder.py, on a free
port of 127.0.0.1, named in a freetds.conf the test writes): logons with "use" and the server
kind told by the version text, a table read sorted by /KEYS against python3's sort, prepared
inserts, bulk copy with a refused row retried alone, the fall-back to inserts for a table with
an insert trigger, a stored procedure, and a refused truncate followed by a delete; chained mode
and commits by commit interval; the server's messages as the task shows them; DATETIME and MONEY
columns written by inserts and by bulk copy, DATETIME columns read to the millisecond. The
responder logs every request; the password is never in a message or in that log.
Usage: sybase_test.py <talvane program> <work folder> <driver folder> [case group ...]
"""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timedelta
from decimal import Decimal

TALVANE = os.path.abspath(sys.argv[1])
WORK_ROOT = os.path.abspath(sys.argv[2])
DRIVERS = os.path.abspath(sys.argv[3])
RESPONDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tds_responder.py")
ASE = "Adaptive Server Enterprise/15.0.3/EBF 16548/P"
IQ = "Sybase IQ/12.7.0/060309/P/ESD 5/Enterprise Linux64"
PASSWORD = "Pw-9t4q"
ROWS = 10000
failures = []

# The catalogue questions of the writers, answered "no" unless a case says otherwise.
NO_TRIGGER = [r"instrig > 0", []]
NO_CONSTRAINT = [r"sysconstraints", []]
NO_IDENTITY = [r"from syscolumns where \(status & 0x80\)", []]
NO_INDEX = [r"from sysindexes where id", []]
NO_IQ_IDENTITY = [r"from sys.syscolumns where default_value = 'autoincrement'", []]


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


class Responder:
    """The TDS responder of one case, with the freetds.conf that names it TDSTEST."""

    def __init__(self, work, script):
        self.work = work
        self.log = os.path.join(work, "responder.log")
        for name in (self.log, self.log + ".tables", os.path.join(work, "port")):
            if os.path.exists(name):
                os.remove(name)
        path = os.path.join(work, "script.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(script, f)
        self.process = subprocess.Popen([sys.executable, RESPONDER, path, self.log,
                                         os.path.join(work, "port")])
        port_file = os.path.join(work, "port")
        for _ in range(600):
            if os.path.exists(port_file) or self.process.poll() is not None:
                break
            time.sleep(0.1)
        with open(port_file) as f:
            port = f.read().strip()
        self.conf = os.path.join(work, "freetds.conf")
        with open(self.conf, "w") as f:
            f.write(f"[TDSTEST]\n\thost = 127.0.0.1\n\tport = {port}\n\ttds version = 5.0\n")

    def run(self, task, **variables):
        env = dict(os.environ, FREETDSCONF=self.conf, VARNHOLT_PERFORMANCE_MESSAGES="2",
                   **variables)
        env["LD_LIBRARY_PATH"] = DRIVERS + (":" + env["LD_LIBRARY_PATH"]
                                            if env.get("LD_LIBRARY_PATH") else "")
        done = subprocess.run([TALVANE], cwd=self.work, input=task.encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()

    def tables(self):
        target = self.log + ".tables"
        if os.path.exists(target):
            os.remove(target)
        self.process.send_signal(signal.SIGUSR1)
        for _ in range(300):
            if os.path.exists(target):
                break
            time.sleep(0.05)
        with open(target, encoding="utf-8") as f:
            return json.load(f)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def connection(database="TDSTEST[sales]"):
    return f"/DBCONNECTION SYBASE '{database}' USER 'u' '{PASSWORD}' ALIAS syb\n"


def script(version, **more):
    base = {"version": version, "databases": ["sales"], "logins": {"u": PASSWORD},
            "patterns": [NO_TRIGGER, NO_CONSTRAINT, NO_IDENTITY, NO_INDEX, NO_IQ_IDENTITY]}
    base.update(more)
    return base


def no_password(case, responder, messages):
    if PASSWORD in messages or any(PASSWORD in line for line in responder.requests()):
        fail(case, "the password is shown")


def items():
    rng = random.Random(72)
    rows = []
    for i in range(1, ROWS + 1):
        name = "".join(rng.choice("abcdefgh") for _ in range(rng.randint(1, 12)))
        rows.append([i, name, str(Decimal(rng.randint(-999999, 999999)).scaleb(-2))])
    return rows


def reads(work):
    rows = items()
    expected = sorted(rows, key=lambda r: (r[1].encode(), r[0]))
    expected = [f"{r[0]:>11}{r[1]:<20}{r[2]:>14}" for r in expected]
    task = (connection() + "/DBINPUT syb TABLE 'items' ALIAS items\n"
            "/DBCOLUMNSEXTRACT TABLE items id EXTRACTAS EN 11, name EXTRACTAS CHARACTER 20, "
            "amount EXTRACTAS EN 14\n/KEYS name, id\n/OUTFILE sorted.out STREAM LF\n")
    for kind, version in (("ASE", ASE), ("IQ", IQ)):
        case = f"read {kind}"
        responder = Responder(work, script(version, tables={"items": {
            "columns": "id int, name varchar(20), amount numeric(12,2)", "rows": rows}}))
        if os.path.exists(os.path.join(work, "sorted.out")):
            os.remove(os.path.join(work, "sorted.out"))
        try:
            status, messages = responder.run(task)
            requests = responder.requests()
        finally:
            responder.stop()
        if status > 1:
            fail(case, f"exit status {status}: {messages}\n" + "\n".join(requests[-20:]))
            continue
        with open(os.path.join(work, "sorted.out"), "rb") as f:
            got = [r.decode("latin-1") for r in f.read().split(b"\n")[:-1]]
        got = [g[:31] + f"{Decimal(g[31:].strip()):>14}" if len(g) == 45 else g for g in got]
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            fail(case, f"{len(got)} records against {len(expected)}, first difference at "
                       f"{first}: {got[first:first + 1]} against {expected[first:first + 1]}")
        # (FreeTDS asks for its process number after each login.)
        requests = [r for r in requests if r != "language select @@spid "]
        if requests[:2] != ["login TDSTEST user u", "language use sales"]:
            fail(case, f"not a login then use: {requests[:3]}")
        # ASE describes the table with the result-formats-only option; IQ runs the query.
        described = "option 24 1" in requests and "option 24 0" in requests
        if described != (kind == "ASE") or requests.count("language select  * from items") != 2:
            fail(case, "the description does not fit the server kind: " + " / ".join(requests))
        no_password(case, responder, messages)


def logon_without_use(work):
    responder = Responder(work, script(ASE, tables={"items": {"columns": "id int",
                                                              "rows": [[1], [2]]}}))
    try:
        status, messages = responder.run(connection("TDSTEST[]")
                                         + "/DBINPUT syb TABLE 'items'\n/OUTFILE one.out\n")
        requests = responder.requests()
    finally:
        responder.stop()
    if status > 1 or requests[0] != "login TDSTEST user u":
        fail("no database", f"exit status {status}: {messages} {requests[:3]}")
    if any(r.startswith("language use") for r in requests):
        fail("no database", "a use was sent: " + " / ".join(requests))

    wrong = Responder(work, script(ASE, logins={"u": "other"}))
    try:
        status, messages = wrong.run(connection() + "/DBINPUT syb TABLE 'items'\n/OUTFILE x.out\n")
    finally:
        wrong.stop()
    if status != 2 or "Login failed." not in messages:
        fail("refused login", f"exit status {status}: {messages}")
    no_password("refused login", wrong, messages)


LOAD = ("/INFILE in.dat STREAM LF\n/FIELDS fa 1 EN 11, fb 12 CHARACTER 20, fc 32 EN 14\n/COPY\n"
        "/DBOUTPUT syb TABLE '{table}' {mode} COLUMNS 'A' EQ fa, 'B' EQ fb, 'C' EQ fc\n")


def amount(i):
    return f"{Decimal(i * 125 - 5000).scaleb(-2):.2f}"


def write_input(work, count):
    lines = [f"{i:>11}{'b' + str(i * 7):<20}{amount(i):>14}" for i in range(1, count + 1)]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    return [[str(i), "b" + str(i * 7), amount(i)] for i in range(1, count + 1)]


def writes(work):
    table = {"t": {"columns": "A int, B varchar(20) null, C numeric(12,2) null"}}
    sent = write_input(work, 100)

    # Inserts (no bulk copy): one prepared statement executed per record.
    # (The fifth row's insert is followed by a warning: information, the row counts as written.)
    responder = Responder(work, script(ASE, tables=table, warnings=[
        ["t", "A", "5", 3621, "Row 5 written with a warning."]]))
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT"),
                                         VARNHOLT_DBOUTPUT="0")
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    prepared = "prepare id0 insert  into T (A, B, C) values (?, ?, ?)"
    if status > 1 or prepared not in requests or stored["t"] != sent:
        fail("insert", f"exit status {status}: {messages} {requests[-5:]} {stored['t'][:2]}")
    if sum(r.startswith("execute id0 ") for r in requests) != 100:
        fail("insert", "not one execution per record")
    if "100 records were loaded successfully and 0 records were rejected" not in messages:
        fail("insert", "the warning rejected a row: " + messages)
    no_password("insert", responder, messages)

    # IQ has no bulk copy: the same task inserts.
    responder = Responder(work, script(IQ, tables=table))
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT"))
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    if (status > 1 or prepared not in requests or stored["t"] != sent
            or any(r.startswith("bulk") or "insert bulk" in r for r in requests)):
        fail("IQ insert", f"exit status {status}: {messages} {requests[-5:]}")

    # Bulk copy of 100 rows whose 37th breaks a constraint: the batch is dropped and its rows
    # retried one by one; the 37th is rejected, 99 are stored.
    responder = Responder(work, script(ASE, tables=table, constraints={"t": ["A", "37"]}))
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT"))
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    batches = [r for r in requests if r.startswith("bulk t ")]
    if status != 1 or stored["t"] != sent[:36] + sent[37:]:
        fail("bulk copy", f"exit status {status}: {messages} {requests[-5:]}")
    if not batches or batches[0] != "bulk t 100 rows" or batches.count("bulk t 1 rows") < 64:
        fail("bulk copy", "not one batch then single rows: " + " / ".join(batches[:5]))
    if "Check constraint violation occurred." not in messages:
        fail("bulk copy", "the rejected row's reason is not shown: " + messages)

    # An enabled insert trigger: no bulk copy, prepared inserts.
    trigger = script(ASE, tables=table)
    trigger["patterns"][0] = [r"instrig > 0", [["1"]]]
    responder = Responder(work, trigger)
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT"))
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    if status > 1 or any(r.startswith("bulk") or r == "language insert bulk T"
                         for r in requests) or stored["t"] != sent:
        fail("trigger", f"exit status {status}: {messages} {requests[-5:]}")
    if "there are triggers on the table" not in messages:
        fail("trigger", "the fall-back is not reported: " + messages)

    # FASTLOAD: bulk copy without asking for triggers or constraints.
    responder = Responder(work, trigger)
    try:
        status, messages = responder.run(connection() + LOAD.format(
            table="T", mode="INSERT").replace("syb TABLE", "syb FASTLOAD TABLE"))
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    if status > 1 or "bulk t 100 rows" not in requests or stored["t"] != sent:
        fail("fast load", f"exit status {status}: {messages} {requests[-5:]}")
    if any("instrig" in r or "sysconstraints" in r for r in requests):
        fail("fast load", "the table was checked: " + " / ".join(requests))

    # A stored procedure takes each record as its parameters.
    procedure = script(ASE, tables={"t": {"columns": "A int, B varchar(20) null"}},
                       procedures={"p": {"table": "t"}})
    procedure["patterns"] += [
        [r"select 1 from sysobjects objs where objs.type = 'p' and objs.id = object_id\('p'\)",
         [["1"]]],
        [r"from syscolumns col, sysobjects obj where obj.id=col.id and obj.id=object_id\('p'\)",
         [["@a", "56", "7", "4", "0", "0", "0", "1"],
          ["@b", "39", "2", "20", "0", "0", "0", "1"]]]]
    responder = Responder(work, procedure)
    try:
        status, messages = responder.run(connection() + LOAD.split("/DBOUTPUT")[0]
                                         + "/DBOUTPUT syb SQL 'EXEC P' fa, fb\n")
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    calls = [r for r in requests if r.startswith("rpc P ")]
    if (status > 1 or len(calls) != 100 or calls[0].rstrip() != "rpc P 1|b7"
            or stored["t"] != [row[:2] for row in sent]):
        fail("procedure", f"exit status {status}: {messages} {requests[-5:]}")

    # A refused truncate is reported and replaced by a delete.
    responder = Responder(work, script(ASE, tables={"t": {"columns": table["t"]["columns"],
                                                          "rows": [["999", "old", "1"]]}},
                                       refuse={"truncate table": [10330, 14, "TRUNCATE TABLE "
                                                                  "permission denied."]}))
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T",
                                                                    mode="TRUNCATEANDINSERT"),
                                         VARNHOLT_DBOUTPUT="0")
        requests, stored = responder.requests(), responder.tables()
    finally:
        responder.stop()
    order = [next((i for i, r in enumerate(requests) if r.startswith(t)), -1)
             for t in ("language truncate table T", "language delete from T", "execute id0")]
    if status > 1 or -1 in order or order != sorted(order) or stored["t"] != sent:
        fail("truncate", f"exit status {status}: {messages} {requests[-8:]}")
    if 'cannot TRUNCATE table "T"' not in messages or "proceeding using DELETE" not in messages:
        fail("truncate", "the refusal is not reported: " + messages)


def insert_with(work, served, option):
    """Loads the input into table T by prepared inserts, with option after the /DBOUTPUT, against a
    responder serving served: the exit status, messages, the requests and the stored tables."""
    responder = Responder(work, served)
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT")
                                         .rstrip("\n") + option + "\n", VARNHOLT_DBOUTPUT="0")
        return status, messages, responder.requests(), responder.tables()
    finally:
        responder.stop()


def commit_settings(work):
    # Without a commit interval the target runs unchained (each insert commits itself) unless
    # it stops at its first refused row (ABORTIF ERROR: chained, so that what it wrote can be
    # rolled back, each buffer of rows committed once written); with an interval, chained,
    # committing at the end of the task or after every given number of records.
    table = {"t": {"columns": "A int, B varchar(20) null, C numeric(12,2) null"}}
    sent = write_input(work, 100)
    for option, chained, commits in (("", "set chained off", 0),
                                     (" ABORTIF ERROR", "set chained on", None),
                                     (" COMMITINTERVAL ENDOFTASK", "set chained on", 1),
                                     (" COMMITINTERVAL 10 RECORDS", "set chained on", 10)):
        case = f"commit{option or ' none'}"
        status, messages, requests, stored = insert_with(work, script(ASE, tables=table), option)
        # (Sent once per statement that writes; every one must be the same.)
        settings = {r for r in requests if r.startswith("language set chained")}
        if status > 1 or stored["t"] != sent or settings != {"language " + chained}:
            fail(case, f"exit status {status}, chained settings {settings}: {messages}")
        done = requests.count("language commit transaction")
        if done != commits and (commits is not None or done == 0):
            fail(case, f"{done} commits, expected {commits or 'some'}")
        # The last commit follows the last row.
        rows = [i for i, r in enumerate(requests) if r.startswith("execute id0")]
        if commits != 0 and done and max(rows) > \
                max(i for i, r in enumerate(requests) if r == "language commit transaction"):
            fail(case, "rows after the last commit")


def diagnostics(work):
    # What the server says, as the task shows it: the database change (5701) and messages
    # numbered 0 are never shown, a message's closing line feed is dropped, a failure without
    # any message still rejects its row (2046 with an empty 2163), a warning is information.
    table = {"t": {"columns": "A int, B varchar(20) null, C numeric(12,2) null"}}
    sent = write_input(work, 20)
    responder = Responder(work, script(
        ASE, tables=table,
        warnings=[["t", "A", "5", 3621, "Row 5 written with a warning."],
                  ["t", "A", "6", 0, "Row 6 printed."]],
        refuse={"insert into t (a, b, c) values (7,": [547, 16, "Row 7 refused.\n"],
                "insert into t (a, b, c) values (9,": [None, 16, ""]}))
    try:
        status, messages = responder.run(connection() + LOAD.format(table="T", mode="INSERT"),
                                         VARNHOLT_DBOUTPUT="0")
        stored = responder.tables()
    finally:
        responder.stop()
    if status != 1 or stored["t"] != [r for r in sent if r[0] not in ("7", "9")]:
        fail("diagnostics", f"exit status {status}: {messages}")
    for text, count in (("Changed database context", 0), ("Row 6 printed.", 0),
                        ("Row 5 written with a warning.", 1), ("Row 7 refused.\n", 1),
                        ("Row 7 refused.\n\n", 0), ("record was not inserted into table", 2),
                        ("18 records were loaded successfully and 2 records were rejected", 1)):
        if messages.count(text) != count:
            fail("diagnostics", f"{text!r} {messages.count(text)} times, not {count}: {messages}")


def refused_rows(work):
    # A row the server refuses is left out and reported (2046 with the server's text): the run
    # ends with a warning (exit status 1), the other rows are stored and counted. With ABORTIF
    # ERROR the load stops at that row, nothing after it is sent, what was sent is rolled back
    # and the run fails.
    table = {"t": {"columns": "A int, B varchar(20) null, C numeric(12,2) null"}}
    sent = write_input(work, 50)
    refuse = {"insert into t (a, b, c) values (17,": [2601, 14, "Duplicate key on row 17."]}
    for case, option, exit_status, rows, counts in (
            ("refused row", "", 1, [r for r in sent if r[0] != "17"],
             "50 records were committed to target database \"TDSTEST[sales]\" table \"T\", out "
             "\nof which 49 records were loaded successfully and 1 records were rejected"),
            # (The responder keeps no transactions: the rows before the refused one stay.)
            ("refused row abort if error", " ABORTIF ERROR", 2, sent[:16], None)):
        status, messages, requests, stored = insert_with(
            work, script(ASE, tables=table, refuse=refuse), option)
        executed = [r for r in requests if r.startswith("execute id0 ")]
        if status != exit_status or stored["t"] != rows:
            fail(case, f"exit status {status}, {len(stored['t'])} rows: {messages}")
        if messages.count("record was not inserted into table T") != 1 or \
                "Duplicate key on row 17." not in messages:
            fail(case, "not one 2046 with the server's text: " + messages)
        if counts is not None and counts not in messages:
            fail(case, "counts: " + messages)
        if option and len(executed) != 17:
            fail(case, f"{len(executed)} rows sent, not 17")
        if option and "language rollback transaction" not in requests:
            fail(case, "not rolled back: " + " / ".join(requests[-6:]))


def dates_and_money(work):
    # DATETIME and MONEY columns written from a date-and-time field and an edited number, by
    # prepared inserts and by bulk copy: the server holds the very values python3 reads from
    # the file (dates to the millisecond the client keeps, money to four places).
    table = {"d": {"columns": "A int, D datetime null, M money null"}}
    rng = random.Random(74)
    lines, expected = [], []
    for i in range(1, 201):
        moment = datetime(1900, 1, 1) + timedelta(seconds=rng.randint(0, 200 * 365 * 86400))
        money = Decimal(rng.randint(-10 ** 12, 10 ** 12)).scaleb(-4)
        lines.append(f"{i:>11}{moment:%Y-%m-%d %H:%M:%S}{money:>20}")
        expected.append([str(i), str(moment), str(money)])
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    task = (connection() + "/INFILE in.dat STREAM LF\n/FIELDS fa 1 EN 11, "
            "fd 12 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19, fm 31 EN 20\n/COPY\n"
            "/DBOUTPUT syb TABLE 'D' INSERT COLUMNS 'A' EQ fa, 'D' EQ fd, 'M' EQ fm\n")
    for method, value in (("inserts", "0"), ("bulk copy", "1")):
        responder = Responder(work, script(ASE, tables=table))
        try:
            status, messages = responder.run(task, VARNHOLT_DBOUTPUT=value)
            requests, stored = responder.requests(), responder.tables()
        finally:
            responder.stop()
        used = any(r.startswith("bulk d ") for r in requests)
        if status > 1 or used != (method == "bulk copy"):
            fail(f"dates and money {method}", f"exit status {status}: {messages}")
            continue
        got = [[r[0], r[1], str(Decimal(r[2]))] for r in stored["d"]]
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            fail(f"dates and money {method}", f"{len(got)} rows, first difference at {first}: "
                 f"{got[first:first + 1]} against {expected[first:first + 1]}")


def dates_read(work):
    # DATETIME columns read to the millisecond: the client writes each value as text in the
    # long date form, which keeps seconds and the server's 300ths of a second as milliseconds
    # (rounded as the client rounds them); the records sorted by date equal python3's sort of
    # the same values. Blank-padded days and hours, midnight, noon, the last tick of a day and
    # both ends of the type's range are among them.
    rng = random.Random(75)
    moments = [datetime(1753, 1, 1), datetime(9999, 12, 31, 23, 59, 59, 997000),
               datetime(2023, 1, 5, 9, 5, 3, 7000), datetime(2023, 1, 5, 12, 0),
               datetime(1900, 1, 1), datetime(2026, 12, 15, 0, 0, 0, 3000)]
    while len(moments) < 2000:
        ticks = rng.randint(0, 86400 * 300 - 1)
        moments.append(datetime(1900, 1, 1) + timedelta(days=rng.randint(-50000, 60000),
                                                        seconds=ticks // 300,
                                                        milliseconds=round(ticks % 300 * 10 / 3)))
    rows = [[i, m.isoformat(sep=" ", timespec="milliseconds")] for i, m in enumerate(moments, 1)]
    expected = [f"{i:>11}{m.isoformat(sep=' ', timespec='milliseconds')}"
                for i, m in sorted(enumerate(moments, 1), key=lambda r: (r[1], r[0]))]
    task = (connection() + "/DBINPUT syb TABLE 'stamps' ALIAS stamps\n"
            "/DBCOLUMNSEXTRACT TABLE stamps id EXTRACTAS EN 11, "
            "d EXTRACTAS DATETIME (YEAR-MM0-DD0 HH0:MI0:SF0[3]) 23\n"
            "/KEYS d, id\n/OUTFILE dates.out STREAM LF\n")
    responder = Responder(work, script(ASE, tables={"stamps": {
        "columns": "id int, d datetime", "rows": rows}}))
    try:
        status, messages = responder.run(task)
    finally:
        responder.stop()
    if status > 1:
        fail("dates read", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "dates.out"), "rb") as f:
        got = f.read().decode("latin-1").split("\n")[:-1]
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("dates read", f"{len(got)} records against {len(expected)}, first difference at "
                           f"{first}: {got[first:first + 1]} against {expected[first:first + 1]}")


def main():
    if not os.path.exists(os.path.join(DRIVERS, "libVHSybase15xDriver_64.so")):
        sys.stderr.write("skipped: the Sybase wrapper over FreeTDS is not built\n")
        return 77
    os.makedirs(WORK_ROOT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="sybase-test.", dir=WORK_ROOT)
    chosen = sys.argv[4:]  # case groups to run alone, for a developer
    try:
        for case in (reads, logon_without_use, writes, commit_settings, diagnostics,
                     refused_rows, dates_and_money, dates_read):
            if not chosen or case.__name__ in chosen:
                case(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
