#!/usr/bin/env python3
"""Runs tasks with /DBINPUT sources and /DBOUTPUT targets through the command program against a
PostgreSQL cluster of its own on 127.0.0.1 (the ODBC tests' pgserver.sh, psqlODBC through the
project's unixODBC wrapper), with psql as the oracle: a table sorted by /KEYS equals psql's
rows ordered by the same columns in the C collation, NULLs arrive as indicator byte 0 and
blanks and reach a table target as NULLs, text columns of varying length arrive blank-padded
to their longest, date and time columns arrive in their default text forms, a file loaded into a table equals the file by
psql, a computed number reaches its numeric column rounded, and a wrong password or a missing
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
from decimal import Decimal, ROUND_HALF_UP

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pg_cluster import Server  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
SERVER_SCRIPT = os.path.abspath(sys.argv[2])
WORK_ROOT = os.path.abspath(sys.argv[3])
# Past any 16-bit count of rows, records or commits (65,535), as few as that allows: under the
# sanitizers every row a task reads or loads costs the command program about 0.1 ms.
ROWS = 70000
failures = []


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def differ(case, got, expected, what="records"):
    """Fails the case when the lines differ, with the counts and the first difference."""
    if got == expected:
        return
    first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
    fail(case, f"{len(got)} {what} against {len(expected)}, first difference at {first}")


def run(server, work, task, extra_env=None):
    env = dict(os.environ, ODBCSYSINI=server.dir, ODBCINI=os.path.join(server.dir, "odbc.ini"))
    env.update(extra_env or {})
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
    differ("sort", [decoded(r) for r in records], expected)
    # A null city: indicator byte 0 and twelve blanks; a present one: byte 1 and the padded text.
    nulls = [r for r in records if r[31] == 0]
    if len(nulls) != ROWS // 100 or nulls[0][31:44] != b"\0" + b" " * 12:
        fail("sort", f"{len(nulls)} null cities, first {nulls[:1]}")
    present = next(r for r in records if r[31] == 1)
    if not present[32:44].startswith(b"city ") or not present[32:44].endswith(b" "):
        fail("sort", f"a present city as {present[31:44]!r}")
    if 'select  * from "public"."items"' not in server.log():
        fail("sort", "the server received no select of the table")


def copy_of_a_table(server, work):
    """A copy reads the rows block by block in the order the server gives them (psql's order of
    the same select); two sources of one connection follow one another."""
    expected = server.psql("select id, name, coalesce(city, ''), amount from items").splitlines()
    for name, sources, times in (
            ("one source", "/DBINPUT pg TABLE 'public.items' ALIAS items\n", 1),
            ("two sources", "/DBINPUT pg TABLE 'public.items' ALIAS items\n"
             "/DBINPUT pg TABLE 'public.items' ALIAS again\n"
             + EXTRACT.replace("TABLE items", "TABLE again"), 2)):
        task = (CONNECTION.format(password="secret") + sources + EXTRACT
                + "/COPY\n/OUTFILE copied.out OVERWRITE STREAM LF\n")
        status, messages = run(server, work, task)
        case = f"copy of {name}"
        if status != 0:
            fail(case, f"exit status {status}: {messages}")
            continue
        with open(os.path.join(work, "copied.out"), "rb") as f:
            records = f.read().split(b"\n")[:-1]
        differ(case, [decoded(r) if len(r) == RECORD else repr(r) for r in records],
               expected * times)
        copied = f"Records copied: {ROWS * times:,}"
        if copied not in " ".join(messages.split()):
            fail(case, f"no {copied!r} in: {messages}")


def sort_by_a_nullable_column(server, work):
    """A NULL city orders after every city when descending (before them ascending), the NULLs
    equal to one another: the id decides among them."""
    for order, nulls in (("", "first"), (" DESCENDING", "last")):
        task = (CONNECTION.format(password="secret") +
                "/DBINPUT pg TABLE 'public.items' ALIAS items\n" + EXTRACT +
                f"/KEYS city{order}, id\n/OUTFILE sorted.out OVERWRITE STREAM LF\n")
        status, messages = run(server, work, task)
        case = f"sort by a nullable column{order}"
        if status != 0:
            fail(case, f"exit status {status}: {messages}")
            continue
        with open(os.path.join(work, "sorted.out"), "rb") as f:
            got = [decoded(r) for r in f.read().split(b"\n")[:-1]]
        direction = "desc" if order else "asc"
        expected = server.psql("select id, name, coalesce(city, ''), amount from items order by "
                               f"city collate \"C\" {direction} nulls {nulls}, id").splitlines()
        differ(case, got, expected)


def columns_of_varying_length(server, work):
    # The items table without extractions: id as its 4-byte integer, the varchar columns read
    # blank-padded to their longest (name 20, a null indicator and city 12), amount as the
    # 14-byte text of its numeric; sorted by name and id like psql in the C collation.
    task = (CONNECTION.format(password="secret") + "/DBINPUT pg TABLE 'public.items' ALIAS items\n"
            "/KEYS name, id\n/OUTFILE varying.out\n")
    status, messages = run(server, work, task)
    if status != 0:
        fail("varying", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "varying.out"), "rb") as f:
        data = f.read()
    if len(data) != ROWS * 52 or any(data[i + 51] != 10 for i in range(0, len(data), 52)):
        fail("varying", f"{len(data)} bytes, not {ROWS} records of 51 bytes and a line feed")
        return
    got = []
    for i in range(0, len(data), 52):
        r = data[i:i + 51]
        city = "" if r[24] == 0 else r[25:37].decode().rstrip()
        got.append("|".join([str(int.from_bytes(r[0:4], "little", signed=True)),
                             r[4:24].decode().rstrip(), city, r[37:51].decode().strip()]))
    expected = server.psql("select id, name, coalesce(city, ''), amount from items "
                           "order by name collate \"C\", id").splitlines()
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("varying", f"{len(got)} records against {len(expected)}, first difference at {first}: "
                        f"{got[first] if first is not None else ''} against "
                        f"{expected[first] if first is not None else ''}")


def dates_without_a_format(server, work):
    # Date, time and timestamp columns read in their default text forms ("2000-02-28",
    # "23:59:59", "2000-02-28 23:59:59"), a NULL date as indicator byte 0 and blanks; the records
    # sorted on the timestamp, latest first, equal psql's rows in the same order.
    server.psql("create table events(id integer primary key, d date, t time(0), "
                "ts timestamp(0) not null)")
    server.psql("insert into events select i, case when i % 10 = 0 then null "
                "else date '1899-12-25' + i * 37 end, time '00:00:00' + i * interval '97 seconds', "
                "timestamp '2000-02-28 23:59:59' + ((i * 7919) % 5000) * interval '1 day 1 hour 1 second' "
                "from generate_series(1, 10000) i")
    task = (CONNECTION.format(password="secret") + "/DBINPUT pg TABLE 'public.events' ALIAS events\n"
            "/KEYS ts DESCENDING, id\n/OUTFILE dates.out STREAM LF\n")
    status, messages = run(server, work, task)
    if status != 0:
        fail("dates", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "dates.out"), "rb") as f:
        data = f.read()
    # id (4-byte integer, whose bytes may hold a line feed), indicator and date (10), indicator
    # and time (8), timestamp (19), then the line feed.
    records = [data[i:i + 43] for i in range(0, len(data), 44)]
    if len(data) % 44 != 0 or any(data[i + 43] != 10 for i in range(0, len(data), 44)):
        fail("dates", "records of another length than 43")
        return
    got = []
    for r in records:
        date = "" if r[4] == 0 else r[5:15].decode()
        got.append("|".join([str(int.from_bytes(r[0:4], "little", signed=True)), date,
                             r[16:24].decode(), r[24:43].decode()]))
    expected = server.psql("select id, coalesce(to_char(d, 'YYYY-MM-DD'), ''), "
                           "to_char(t, 'HH24:MI:SS'), to_char(ts, 'YYYY-MM-DD HH24:MI:SS') "
                           "from events order by ts desc, id").splitlines()
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("dates", f"{len(got)} records against {len(expected)}, first difference at {first}: "
                      f"{got[first] if first is not None else ''} against "
                      f"{expected[first] if first is not None else ''}")
    nulls = [r for r in records if r[4] == 0]
    if len(nulls) != 1000 or any(r[5:15] != b" " * 10 for r in nulls):
        fail("dates", f"{len(nulls)} null dates, first {nulls[:1]}")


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
    if status != 0 or counts not in messages:
        fail("load", f"exit status {status}: {messages}")
    expected = sorted(("|".join([l[0:11].strip(), l[11:31], l[31:43], l[43:57].strip()])
                       for l in lines), key=lambda t: int(t.split("|")[0]))
    got = server.psql("select * from copy order by id").splitlines()
    if got != expected:
        fail("load", f"{len(got)} rows against {len(expected)} records; first {got[:1]} "
                     f"against {expected[:1]}")
    if 'insert  into "public"."copy" ("id", "name", "city", "amount") values' not in server.log():
        fail("load", "the server received no insert of the columns")


def adjusted_values(server, work):
    # A value cut to fit its column is written cut, the record shown with the field's value
    # (2045 with its cause) and counted as loaded; cut blanks count as cut too.
    server.psql("create table adjusted(id integer primary key, name varchar(5))")
    with open(os.path.join(work, "adjusted.dat"), "w") as f:
        f.write(f"{1:>10}abcdefgh\n{2:>10}abcde   \n{3:>10}xy\n")
    task = (CONNECTION.format(password="secret") + "/INFILE adjusted.dat STREAM LF\n"
            "/FIELDS fid 1 EN 10, fname 11 CHARACTER 8\n/COPY\n"
            "/DBOUTPUT pg TABLE 'public.adjusted' COLUMNS 'id' EQ fid, 'name' EQ fname\n")
    status, messages = run(server, work, task)
    cut = "one or more values were truncated while inserting a record into table public.adjusted"
    cause = "value X'6162636465666768' in field fname was truncated to fit into column name"
    if (status != 1 or messages.count(cut) != 3 or cause not in messages
            or "out \nof which 3 records were loaded successfully and 0 records" not in messages):
        fail("adjusted values", f"exit status {status}: {messages}")
    got = server.psql("select id, name from adjusted order by id").splitlines()
    if got != ["1|abcde", "2|abcde", "3|xy   "]:
        fail("adjusted values", f"rows {got}")


def computed_numbers(server, work):
    # A number an expression computes (a double) is written in its processing form and the
    # column rounds it: every value here is exact in binary, so numeric(12,2) holds the exact
    # product rounded half away from zero.
    server.psql("create table computed(id integer primary key, amount numeric(12,2))")
    amounts = {i: Decimal(i % 4001 - 2000) * Decimal("0.25") for i in range(1, 1001)}
    with open(os.path.join(work, "computed.dat"), "w") as f:
        f.write("".join(f"{i:>10}{amounts[i]:>8.2f}\n" for i in amounts))
    task = (CONNECTION.format(password="secret") + "/INFILE computed.dat STREAM LF\n"
            "/FIELDS fid 1 EN 10, famount 11 EN 8\n/DERIVEDFIELD scaled famount * 1.5\n/COPY\n"
            "/DBOUTPUT pg TABLE 'public.computed' COLUMNS 'id' EQ fid, 'amount' EQ scaled\n")
    status, messages = run(server, work, task)
    if status != 0 or "out \nof which 1000 records were loaded successfully" not in messages:
        fail("computed", f"exit status {status}: {messages}")
    expected = [f"{i}|{(a * Decimal('1.5')).quantize(Decimal('0.01'), ROUND_HALF_UP)}"
                for i, a in sorted(amounts.items())]
    differ("computed", server.psql("select id, amount from computed order by id").splitlines(),
           expected, "rows")


def nulls_reach_the_target(server, work):
    # A NULL city of the source reaches the target table as NULL, a present one as its text:
    # copied as read, and sorted with the numbers extracted as text.
    server.psql("drop table if exists nulls; create table nulls(id integer primary key, "
                "name varchar(20) not null, city varchar(12), amount numeric(12,2) not null)")
    columns = ("/DBOUTPUT pg TABLE 'public.nulls' COLUMNS 'id' EQ id, 'name' EQ name, "
               "'city' EQ city, 'amount' EQ amount\n")
    source = CONNECTION.format(password="secret") + "/DBINPUT pg TABLE 'public.items' ALIAS items\n"
    # Text columns are read blank-padded to their longest and written so.
    query = "select id, rtrim(name), coalesce(rtrim(city), '<null>'), amount from {} order by id"
    expected = server.psql(query.format("items")).splitlines()
    for name, task in (("copied", source + "/COPY\n" + columns),
                       ("sorted", source + EXTRACT + "/KEYS name, id\n" + columns)):
        server.psql("truncate nulls")
        status, messages = run(server, work, task)
        if status != 0 or f"out \nof which {ROWS} records were loaded successfully" not in messages:
            fail(f"nulls {name}", f"exit status {status}: {messages}")
            continue
        got = server.psql(query.format("nulls")).splitlines()
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            fail(f"nulls {name}", f"{len(got)} rows against {len(expected)}; first difference at "
                                  f"{first}: {got[first] if first is not None else ''}")
        nulls = server.psql("select count(*) from nulls where city is null").strip()
        if nulls != str(ROWS // 100):
            fail(f"nulls {name}", f"{nulls} NULL cities")


def rejected_rows(server, work):
    # The third record repeats the first's id: it is reported with the driver's cause and the
    # others load.
    server.psql("truncate copy")
    write_records(work, [1, 2, 1, 4, 5])
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options=""))
    # Rows the DBMS refused end the run with status 1.
    if status != 1:
        fail("rejected rows", f"exit status {status}: {messages}")
    for text in ("record was not inserted into table public.copy",
                 "duplicate key value violates unique constraint",
                 "out \nof which 4 records were loaded successfully and 1 records were rejected"):
        if text not in messages:
            fail("rejected rows", f"{text!r} not in: {messages}")
    got = [int(v) for v in server.psql("select id from copy order by id").split()]
    if got != [1, 2, 4, 5]:
        fail("rejected rows", f"rows {got}")
    # Two targets reject rows on their own stage threads at the same time: each rejection is
    # one whole message (its table, its driver's cause, its record), each target counts its own.
    server.psql("truncate copy; drop table if exists copy2; create table copy2 (like copy"
                " including all)")
    write_records(work, [1, 2, 1, 4, 5, 2, 7])
    second = LOAD.format(options="").split("/COPY\n")[1].replace("public.copy", "public.copy2")
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options="") + second)
    blocks = [b for b in messages.split("Talvane : (") if b.startswith("RECNOTIN")]
    for table in ("copy", "copy2"):
        own = [b for b in blocks if f"into table public.{table}\n" in b]
        whole = [b for b in own if f'"{table}_pkey"' in b and "(RECORD) Record is :" in b]
        if len(own) != 2 or len(whole) != 2:
            fail("rejected rows of two targets", f"{table}: {own}")
        if (f'table "public.{table}", out \nof which 5 records were loaded successfully and 2 '
                "records were rejected") not in messages:
            fail("rejected rows of two targets", f"{table} counts: {messages}")
        got = [int(v) for v in server.psql(f"select id from {table} order by id").split()]
        if got != [1, 2, 4, 5, 7]:
            fail("rejected rows of two targets", f"{table} rows {got}")
    if status > 1 or len(blocks) != 4:
        fail("rejected rows of two targets", f"exit status {status}: {messages}")
    # PostgreSQL cannot stop a load at its first rejected row: ABORTIF ERROR is refused before
    # anything is written.
    server.psql("truncate copy")
    status, messages = run(server, work, CONNECTION.format(password="secret")
                           + LOAD.format(options=" ABORTIF ERROR"))
    if status != 2 or 'abort if table load error cannot be specified for "ODBC" DBMS' not in messages:
        fail("abort if error", f"exit status {status}: {messages}")
    if server.psql("select count(*) from copy").strip() != "0":
        fail("abort if error", "rows were written")


DB2_LOAD = ("/DBCONNECTION DB2 '{source}' USER 'talvane' 'secret' ALIAS db\n"
            "/INFILE in.dat STREAM LF\n"
            "/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, fcity 32 CHARACTER 12, famount 44 EN 14\n"
            "/COPY\n/DBOUTPUT db FASTLOAD TABLE 'public.t' COLUMNS 'id' EQ fid, 'name' EQ fname, "
            "'city' EQ fcity, 'amount' EQ famount{options}\n")
# The DB2 catalogue tables the DB2 wrapper stand-in answers DB2's questions from.
DB2_CATALOGUE = (
    "create schema if not exists syscat; create schema if not exists sysibm;"
    " create table if not exists syscat.datatypes(typename varchar(20), codepage integer);"
    " create table if not exists syscat.columns(colname varchar(128), tabname varchar(128),"
    " tabschema varchar(128), generated char(1), \"default\" varchar(254));"
    " create table if not exists syscat.tables(tabname varchar(128), tabschema varchar(128),"
    " status char(1));"
    " create table if not exists syscat.triggers(trigname varchar(128), tabname varchar(128),"
    " tabschema varchar(128), trigevent char(1), valid char(1));"
    " create table if not exists syscat.tabconst(constname varchar(128), tabname varchar(128),"
    " tabschema varchar(128), type char(1), enforced char(1));"
    " create table if not exists syscat.references(constname varchar(128),"
    " tabname varchar(128), tabschema varchar(128))")


def db2_fast_load(server, work):
    # The DB2 wrapper stand-in over the same cluster: FASTLOAD goes through its load interface,
    # which rejects the two rows that violate the check constraint.
    server.psql(DB2_CATALOGUE)
    server.psql("drop table if exists t; create table t(id integer primary key, name varchar(20)"
                " not null, city varchar(12), amount numeric(12,2) not null,"
                " check (id % 50 <> 7))")
    write_records(work, range(1, 101))
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    standin_log = os.path.join(work, "standin.log")
    # Performance messages (2089) are reported at once, not after two minutes of running.
    env = {"TMPDIR": tmp, "TALVANE_DB2_STANDIN_LOG": standin_log,
           "VARNHOLT_PERFORMANCE_MESSAGES": "2"}
    os.environ.pop("VARNHOLT_DB2LOGFILE", None)
    status, messages = run(server, work, DB2_LOAD.format(source="db2test", options=""), env)
    with open(standin_log) as f:
        calls = f.read()
    if "useLoadInterface" not in calls or "execute insert" in calls:
        fail("db2 fast load", f"stand-in calls: {calls}")
    logs = [name for name in os.listdir(tmp) if name.startswith("talvane_db2test_public.t_")
            and name.endswith(".log")]
    if len(logs) != 1:
        fail("db2 fast load", f"log files {logs}")
    else:
        path = os.path.join(tmp, logs[0])
        if f'have been created at "{path}*"' not in messages or \
                f'Refer to the log file(s) "{path}*" for more details.' not in messages:
            fail("db2 fast load", f"2125/2126 do not name {path}: {messages}")
        with open(path) as f:
            tail = f.read().splitlines()[-7:]
        expected = ["Summary of LOAD:", "Number of rows read      = 100",
                    "Number of rows skipped   = 0", "Number of rows loaded    = 98",
                    "Number of rows rejected  = 2", "Number of rows deleted   = 0",
                    "Number of rows committed = 98"]
        if tail != expected:
            fail("db2 fast load", f"summary {tail}")
    if status > 1 or "out \nof which 98 records were loaded successfully and 2 records were " \
            "rejected" not in messages:
        fail("db2 fast load", f"exit status {status}: {messages}")
    got = [int(v) for v in server.psql("select id from t order by id").split()]
    if got != [i for i in range(1, 101) if i % 50 != 7]:
        fail("db2 fast load", f"rows {got[:10]}...")
    shutil.rmtree(tmp)
    os.makedirs(tmp)

    # Reasons against the load: 2089 with the reason, ordinary inserts, no log file.
    not_optimal = ('performance of writing to target database "{source}" table "public.t" was '
                   'not optimal')
    cases = [
        ("default column of old versions", "db2old", "", ", note varchar(5) default 'x'",
         "insert into syscat.columns values ('note', 't', 'public', ' ', $$'x'$$)",
         "DB2 client and/or server versions are too low for table with columns specified with "
         "DEFAULT or GENERATED clause"),
        ("commit interval", "db2test", " COMMITINTERVAL 10 RECORDS", "", "",
         "the commit interval option has been specified"),
        ("abort if error", "db2test", " ABORTIF ERROR", "", "",
         "abort if table load error option has been specified"),
    ]
    for name, source, options, extra, catalogue, reason in cases:
        server.psql("delete from syscat.columns; drop table if exists t; create table t(id "
                    "integer primary key, name varchar(20) not null, city varchar(12), amount "
                    "numeric(12,2) not null" + extra + ")")
        if catalogue:
            server.psql(catalogue)
        open(standin_log, "w").close()
        status, messages = run(server, work, DB2_LOAD.format(source=source, options=options),
                               env)
        with open(standin_log) as f:
            calls = f.read()
        if status > 1 or not_optimal.format(source=source) not in messages or \
                reason not in messages:
            fail(f"db2 {name}", f"exit status {status}: {messages}")
        if "useLoadInterface" in calls or "execute insert" not in calls or os.listdir(tmp):
            fail(f"db2 {name}", f"the load was used: {calls}")
        if server.psql("select count(*) from t").strip() != "100":
            fail(f"db2 {name}", "not every row was inserted")


# Large objects of a DB2 source (the DB2 stand-in over the cluster): text and binary values
# from empty to over 1 MB, around the 32768-byte pieces, and NULLs, built by psql.
LOB_ROWS = [  # id, body (None: NULL), bytes of data as a repeat count of 00 ff 7f (None: NULL)
    (1, None, None), (2, "''", "0"), (3, "'x'", "1"), (4, "repeat('abcdefghij', 3276)", "10922"),
    (5, "repeat('a', 32767)", "10923"), (6, "repeat('b', 32768)", None),
    (7, "repeat('c', 32769)", "10924"), (8, "repeat('0123456789', 110000)", "350000"),
    (9, "repeat('y', 65536)", "0"), (10, "repeat('z', 110000)", "36667")]
DB2_LOB_SOURCE = ("/DBCONNECTION DB2 'db2test' USER 'talvane' 'secret' ALIAS db\n"
                  "/DBINPUT db TABLE 'public.docs' ALIAS docs\n")


def fill_docs(server):
    server.psql(DB2_CATALOGUE)
    server.psql("drop table if exists docs, docs_copy;"
                " create table docs(id integer primary key, body text, data bytea);"
                " create table docs_copy(id integer primary key, body text, data bytea)")
    server.psql("insert into docs values " + ", ".join(
        f"({i}, {body or 'null'}, "
        + ("null" if data is None else f"decode(repeat('00ff7f', {data}), 'hex')") + ")"
        for i, body, data in LOB_ROWS))


def docs_values(server):
    """Each row's body (UTF-8) and data bytes by id as psql gives them; None for a NULL."""
    values = {}
    for line in server.psql("select id, body is null, encode(convert_to(body, 'UTF8'), 'hex'),"
                            " data is null, encode(data, 'hex') from docs").splitlines():
        i, body_null, body, data_null, data = line.split("|")
        values[int(i)] = [None if body_null == "t" else bytes.fromhex(body),
                          None if data_null == "t" else bytes.fromhex(data)]
    return values


def large_objects(server, work):
    fill_docs(server)
    tmp = os.path.join(work, "lobtmp")
    os.makedirs(tmp, exist_ok=True)
    columns = ("/DBOUTPUT db TABLE 'public.docs_copy' COLUMNS 'id' EQ id, 'body' EQ body, "
               "'data' EQ data\n")
    same = ("select count(*) from docs d join docs_copy c using (id)"
            " where d.body is not distinct from c.body and d.data is not distinct from c.data")
    for name, order in (("copied", "/COPY\n"), ("sorted", "/KEYS id DESCENDING\n")):
        server.psql("truncate docs_copy")
        status, messages = run(server, work, DB2_LOB_SOURCE + order + columns, {"TMPDIR": tmp})
        rows = len(LOB_ROWS)
        if status != 0 or (f"out \nof which {rows} records were loaded successfully and 0 records"
                          not in messages):
            fail(f"large objects {name}", f"exit status {status}: {messages}")
        got = server.psql(same).strip()
        if got != str(rows):
            fail(f"large objects {name}", f"{got} of {rows} rows equal: "
                 + server.psql("select id, length(body), length(data) from docs_copy order by id"))
        # The values' files go with the run.
        if os.listdir(tmp):
            fail(f"large objects {name}", f"left in the temporary folder: {os.listdir(tmp)}")
    # Written to a file, each value stays in a file of its own: the record holds its full path,
    # the folders stay and the end of the run names them (2722). Each file equals psql's value
    # byte for byte; a NULL is indicator byte 0.
    status, messages = run(server, work, DB2_LOB_SOURCE + "/KEYS id DESCENDING\n"
                           "/OUTFILE docs.out OVERWRITE\n", {"TMPDIR": tmp})
    kept = sorted(os.path.join(tmp, d) + "/" for d in os.listdir(tmp))
    if status != 0 or len(kept) != 2 or any(
            f'temporary large object files were created under the directory "{d}".'
            not in messages for d in kept):
        fail("large objects to a file", f"exit status {status}, folders {kept}: {messages}")
    expected = docs_values(server)
    with open(os.path.join(work, "docs.out"), "rb") as f:
        out = f.read()
    size = len(out) // len(LOB_ROWS)  # id (4 bytes), two nullable locators, a line end
    width = (size - 4 - 1) // 2
    ids = []
    for n in range(len(LOB_ROWS)):
        record = out[n * size:(n + 1) * size]
        i = int.from_bytes(record[0:4], "little")
        ids.append(i)
        for column, start in enumerate((4, 4 + width)):
            locator = record[start + 1:start + width].decode().strip()
            want = expected.get(i, [b"?", b"?"])[column]
            if record[start] == 0:
                got = None
            elif not any(locator.startswith(d) for d in kept) or not os.path.isfile(locator):
                got = f"no file {locator!r}"
            else:
                with open(locator, "rb") as f:
                    got = f.read()
            if got != want:
                fail("large objects to a file", f"row {i} column {column}: "
                     f"{str(got)[:60]} against {str(want)[:60]}")
    if ids != sorted(expected, reverse=True):
        fail("large objects to a file", f"ids {ids}")
    shutil.rmtree(tmp)
    # A full path of 256 characters or more does not fit a locator: 2750 before reading.
    deep = os.path.join(work, "d" * max(1, 250 - len(work)))
    os.makedirs(deep)
    os.remove(os.path.join(work, "docs.out"))
    status, messages = run(server, work, DB2_LOB_SOURCE + "/COPY\n/OUTFILE docs.out\n",
                           {"TMPDIR": deep})
    if (status != 2 or "the calculated length of the large object field is too long"
            not in messages or os.path.exists(os.path.join(work, "docs.out"))):
        fail("large objects to a file", f"a deep folder: exit status {status}: {messages}")
    if os.listdir(deep):
        fail("large objects to a file", f"a deep folder keeps {os.listdir(deep)}")
    shutil.rmtree(deep)


# ToFile over a database source's large objects: each row's text and binary value is copied
# into a file of its own in the data directory, named by the record's number, the record holding
# the name; a NULL gives no file and a blank name, an empty value an empty file. Read in the
# table's order and sorted (the records then carry their values' temporary files through the
# sort). Each file equals psql's value byte for byte.
def large_objects_to_files(server, work):
    fill_docs(server)
    expected = docs_values(server)
    tmp = os.path.join(work, "lobtmp")
    data = os.path.join(work, "D")
    task = (DB2_LOB_SOURCE + '/DERIVEDFIELD b FUNCTIONCALL ToFile(body, "text/")\n'
            '/DERIVEDFIELD n FUNCTIONCALL ToFile(data, "out.bin")\n{order}'
            "/OUTFILE files.out STREAM LF OVERWRITE\n/REFORMAT id, b, n\n")
    # id (4 bytes), "text/" and 10 digits, "out.bin_" and 10 digits, a line end
    size = 4 + 15 + 18 + 1
    for name, order in (("copied", "/COPY\n"), ("sorted", "/KEYS id DESCENDING\n")):
        case = f"large objects through ToFile {name}"
        for folder in (tmp, data):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(tmp)
        os.makedirs(os.path.join(data, "text"))
        status, messages = run(server, work, task.format(order=order),
                               {"TMPDIR": tmp, "TLVDataDirectory": data})
        if status != 0 or "(UCLO)" in messages:
            fail(case, f"exit status {status}: {messages[-2000:]}")
            continue
        with open(os.path.join(work, "files.out"), "rb") as f:
            out = f.read()
        if len(out) != size * len(LOB_ROWS):
            fail(case, f"{len(out)} bytes written: {out[:200]!r}")
            continue
        ids = []
        named = set()
        for n in range(len(LOB_ROWS)):
            record = out[n * size:(n + 1) * size]
            i = int.from_bytes(record[0:4], "little")
            ids.append(i)
            for column, (start, prefix) in enumerate(((4, "text/"), (19, "out.bin_"))):
                width = len(prefix) + 10
                locator = record[start:start + width].decode("latin-1")
                want = expected.get(i, [b"?", b"?"])[column]
                if want is None:
                    got = None if locator == " " * width else f"a name {locator!r}"
                elif (not locator.startswith(prefix) or not locator[len(prefix):].isdigit()
                      or not os.path.isfile(os.path.join(data, locator))):
                    got = f"no file {locator!r}"
                else:
                    named.add(locator)
                    with open(os.path.join(data, locator), "rb") as f:
                        got = f.read()
                if got != want:
                    fail(case, f"row {i} column {column}: {str(got)[:60]} against {str(want)[:60]}")
        if sorted(ids) != sorted(expected) or (name == "sorted"
                                               and ids != sorted(ids, reverse=True)):
            fail(case, f"ids {ids}")
        written = {f for f in os.listdir(data) if f.startswith("out.bin_")}
        written |= {"text/" + f for f in os.listdir(os.path.join(data, "text"))}
        if written != named:
            fail(case, f"files {sorted(written)} against the names {sorted(named)}")
    shutil.rmtree(tmp, ignore_errors=True)
    shutil.rmtree(data, ignore_errors=True)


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


def rows_longer_than_a_record(server, work):
    # 280 varchar(250) columns read blank-padded, each after its null indicator, make a
    # 70,280-byte row: each row is cut to 65,535 bytes with 2047 (a record's error, as the
    # engine's own cut of a record too long for its source: the run completes with status 1)
    # and the next row follows the cut one.
    columns = [f"c{k}" for k in range(280)]
    server.psql("drop table if exists wide; create table wide("
                + ", ".join(f"{c} varchar(250)" for c in columns) + "); insert into wide select "
                + ", ".join(f"repeat(chr(97 + (i + {k}) % 26), {240 + k % 10})"
                            for k in range(280)) + " from generate_series(1, 3) i")
    task = (CONNECTION.format(password="secret") + "/DBINPUT pg TABLE 'public.wide' ALIAS wide\n"
            "/OUTFILE wide.out OVERWRITE\n")
    status, messages = run(server, work, task)
    if (status != 1 or "(ABORT)" in messages
            or messages.count("a record extracted from table public.wide was truncated "
                              "to maximum length of 65535 bytes") != 3):
        shown = [line[:160] for line in messages.splitlines() if line.startswith("Talvane :")]
        fail("rows longer than a record", f"exit status {status}: {shown}")
    with open(os.path.join(work, "wide.out"), "rb") as f:
        data = f.read()
    expected = b"".join(
        b"".join(b"\x01" + (bytes([97 + (i + k) % 26]) * (240 + k % 10)).ljust(250)
                 for k in range(280))
        [:65535] + b"\n" for i in (1, 2, 3))
    if data != expected:
        at = next((n for n, (x, y) in enumerate(zip(data, expected)) if x != y), None)
        fail("rows longer than a record",
             f"{len(data)} bytes against {len(expected)}, first difference at {at}")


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
        copy_of_a_table(server, work)
        sort_by_a_nullable_column(server, work)
        columns_of_varying_length(server, work)
        dates_without_a_format(server, work)
        nulls_reach_the_target(server, work)
        load_of_a_file(server, work)
        rejected_rows(server, work)
        rows_longer_than_a_record(server, work)
        computed_numbers(server, work)
        adjusted_values(server, work)
        db2_fast_load(server, work)
        large_objects(server, work)
        large_objects_to_files(server, work)
        failures_end_the_run(server, work)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
