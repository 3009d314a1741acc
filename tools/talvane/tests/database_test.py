#!/usr/bin/env python3
"""Runs tasks with /DBINPUT sources and /DBOUTPUT targets through the command program against a
PostgreSQL cluster of its own on 127.0.0.1 (the ODBC tests' pgserver.sh, psqlODBC through the
project's unixODBC wrapper), with psql as the oracle: a table sorted by /KEYS equals psql's
rows ordered by the same columns in the C collation, NULLs arrive as indicator byte 0 and
blanks, a file loaded into a table equals the file by psql, and a wrong password or a missing
table end the run with exit status 2 and the driver's own text, the password in no message.
Usage: database_test.py <talvane program> <pgserver.sh> <work folder>
Exits 77 (skipped) when PostgreSQL or psqlODBC is not installed.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pg_cluster import Server  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
SERVER_SCRIPT = os.path.abspath(sys.argv[2])
WORK_ROOT = os.path.abspath(sys.argv[3])
ROWS = 100000
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(server, work, task):
    env = dict(os.environ, ODBCSYSINI=server.dir, ODBCINI=os.path.join(server.dir, "odbc.ini"))
    # psqlODBC keeps a few hundred bytes of a connection past SQLFreeHandle.
    suppressions = os.path.join(work, "lsan.supp")
    with open(suppressions, "w") as f:
        f.write("leak:psqlodbcw.so\n")
    env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + ":suppressions=" + suppressions).lstrip(":")
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


CONNECTION = "/DBCONNECTION ODBC 'pgtest' USER 'talvane' '{password}' ALIAS pg\n"
# The items table with its numbers extracted as text: id EN 11, name 20, a null indicator and
# city 12, amount EN 14.
EXTRACT = ("/DBCOLUMNSEXTRACT TABLE items id EXTRACTAS EN 11, name EXTRACTAS CHARACTER 20, "
           "city EXTRACTAS CHARACTER 12, amount EXTRACTAS EN 14\n")
FIELDS = [("id", 0, 11, False), ("name", 11, 20, False), ("city", 32, 12, True),
          ("amount", 44, 14, False)]
RECORD = 58


def fill_items(server):
    server.psql("create table items(id integer primary key, name varchar(20) not null, "
                "city varchar(12), amount numeric(12,2) not null)")
    server.psql(f"insert into items select i, 'n' || lpad(((i * 7919) % {ROWS})::text, 7, '0'), "
                "case when i % 100 = 0 then null else 'city ' || (i % 37) end, "
                f"(i * 1.25 - 5000)::numeric(12,2) from generate_series(1, {ROWS}) i")


def decoded(record):
    values = []
    for _, start, length, nullable in FIELDS:
        value = record[start:start + length].decode()
        if nullable and record[start - 1] == 0:
            value = ""
        values.append(value.strip())
    return "|".join(values)


def sort_of_a_table(server, work):
    task = (CONNECTION.format(password="secret") + "/DBINPUT pg TABLE 'public.items' ALIAS items\n"
            + EXTRACT + "/KEYS name, id\n/OUTFILE sorted.out STREAM LF\n")
    status, messages = run(server, work, task)
    if status != 0:
        fail("sort", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "sorted.out"), "rb") as f:
        records = f.read().split(b"\n")[:-1]
    if any(len(r) != RECORD for r in records):
        fail("sort", "records of another length than 58")
        return
    expected = server.psql("select id, name, coalesce(city, ''), amount from items "
                           "order by name collate \"C\", id").splitlines()
    got = [decoded(r) for r in records]
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("sort", f"{len(got)} records against {len(expected)}, first difference at {first}")
    # A null city: indicator byte 0 and twelve blanks; a present one: byte 1 and the padded text.
    nulls = [r for r in records if r[31] == 0]
    if len(nulls) != ROWS // 100 or nulls[0][31:44] != b"\0" + b" " * 12:
        fail("sort", f"{len(nulls)} null cities, first {nulls[:1]}")
    present = next(r for r in records if r[31] == 1)
    if not present[32:44].startswith(b"city ") or not present[32:44].endswith(b" "):
        fail("sort", f"a present city as {present[31:44]!r}")
    if 'select  * from "public"."items"' not in server.log():
        fail("sort", "the server received no select of the table")


LOAD = ("/INFILE in.dat STREAM LF\n"
        "/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, fcity 32 CHARACTER 12, famount 44 EN 14\n"
        "/COPY\n/DBOUTPUT pg TABLE 'public.copy' COLUMNS 'id' EQ fid, 'name' EQ fname, "
        "'city' EQ fcity, 'amount' EQ famount{options}\n")


def write_records(work, ids):
    lines = [f"{i:>11}name{i:016d}city{i % 1000:08d}{i * 1.25 - 5000:>14.2f}" for i in ids]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    return lines


def load_of_a_file(server, work):
    server.psql("create table copy(id integer primary key, name varchar(20) not null, "
                "city varchar(12), amount numeric(12,2) not null)")
    ids = list(range(1, ROWS + 1))
    random.Random(7).shuffle(ids)
    lines = write_records(work, ids)
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options=""))
    counts = (f'{ROWS} records were committed to target database "pgtest" table "public.copy", '
              f"out \nof which {ROWS} records were loaded successfully and 0 records were "
              "rejected")
    if status > 1 or counts not in messages:
        fail("load", f"exit status {status}: {messages}")
    expected = sorted(("|".join([l[0:11].strip(), l[11:31], l[31:43], l[43:57].strip()])
                       for l in lines), key=lambda t: int(t.split("|")[0]))
    got = server.psql("select * from copy order by id").splitlines()
    if got != expected:
        fail("load", f"{len(got)} rows against {len(expected)} records; first {got[:1]} "
                     f"against {expected[:1]}")
    if 'insert  into "public"."copy" ("id", "name", "city", "amount") values' not in server.log():
        fail("load", "the server received no insert of the columns")


def rejected_rows(server, work):
    # The third record repeats the first's id: it is reported with the driver's cause and the
    # others load.
    server.psql("truncate copy")
    write_records(work, [1, 2, 1, 4, 5])
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options=""))
    if status > 1:
        fail("rejected rows", f"exit status {status}: {messages}")
    for text in ("record was not inserted into table public.copy",
                 "duplicate key value violates unique constraint",
                 "out \nof which 4 records were loaded successfully and 1 records were rejected"):
        if text not in messages:
            fail("rejected rows", f"{text!r} not in: {messages}")
    got = [int(v) for v in server.psql("select id from copy order by id").split()]
    if got != [1, 2, 4, 5]:
        fail("rejected rows", f"rows {got}")
    # PostgreSQL cannot stop a load at its first rejected row: ABORTIF ERROR is refused before
    # anything is written.
    server.psql("truncate copy")
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options=" ABORTIF ERROR"))
    if status != 2 or 'abort if table load error cannot be specified for "ODBC" DBMS' not in messages:
        fail("abort if error", f"exit status {status}: {messages}")
    if server.psql("select count(*) from copy").strip() != "0":
        fail("abort if error", "rows were written")


def failures_end_the_run(server, work):
    cases = [
        ("wrong password", CONNECTION.format(password="Wr0ngSecret")
         + "/DBINPUT pg TABLE 'public.items'\n/DBINPUT pg TABLE 'public.items' ALIAS b\n"
         "/OUTFILE failed.out\n",
         ['database connection "PG" to ODBC data source "pgtest" could not be established',
          "password authentication failed"]),
        ("missing table", CONNECTION.format(password="secret")
         + "/DBINPUT pg TABLE 'public.nosuch'\n/OUTFILE failed.out\n",
         ['information about the columns could not be retrieved for "public.nosuch"',
          'relation "public.nosuch" does not exist']),
    ]
    for name, task, texts in cases:
        status, messages = run(server, work, task)
        if status != 2:
            fail(name, f"exit status {status}: {messages}")
        for text in texts:
            if messages.count(text) != 1:
                fail(name, f"{text!r} {messages.count(text)} times in: {messages}")
        if "Wr0ngSecret" in messages:
            fail(name, "the password is in a message")
        if os.path.exists(os.path.join(work, "failed.out")):
            fail(name, "an output file was written")


def main():
    os.makedirs(WORK_ROOT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="database-test.", dir=WORK_ROOT)
    os.chmod(work, 0o755)
    server = Server(SERVER_SCRIPT, work)
    try:
        if server.status == 77:
            sys.stderr.write("skipped: " + server.output)
            return 77
        if server.status != 0:
            fail("server", server.output)
            return 1
        fill_items(server)
        sort_of_a_table(server, work)
        load_of_a_file(server, work)
        rejected_rows(server, work)
        failures_end_the_run(server, work)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
