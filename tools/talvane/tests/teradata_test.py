#!/usr/bin/env python3
"""Runs tasks with a Teradata connection through the command program against the Teradata
wrapper stand-in (drivers/ROZiziruvaZodazi_64) over a PostgreSQL cluster of its own on 127.0.0.1,
with psql as the oracle: an export read sorted by /KEYS equals psql's rows in the C collation,
its start messages logged before any row; a file loaded into an empty table goes through
FastLoad without a performance note and equals the file; a table with a trigger is loaded by
FastLoad with the sequence column and message 2089 naming the trigger; an invalid utility is
refused with 3029 before any load object is made. MultiLoad and TPump: the update disposition
changes the update columns of rows with their key and inserts the others; MultiLoad with the
insert disposition empties the table first and notes 3055; a load that fails in its second
buffer leaves nothing of a MultiLoad and the first buffer of a TPump that commits as it goes.
NULLs of every kind of column cross an export and a load as python3 made them; a file's fields
converted into DECIMAL, SMALLINT, CHAR and TIMESTAMP columns, one value too large rejected alone.
Usage: teradata_test.py <talvane program> <pgserver.sh> <work folder> <stand-in folder>
Exits 77 (skipped) when PostgreSQL is not installed.
"""
import os
import random
from datetime import date, datetime, timedelta
from decimal import Decimal
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pg_cluster import Server  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
SERVER_SCRIPT = os.path.abspath(sys.argv[2])
WORK_ROOT = os.path.abspath(sys.argv[3])
STAND_IN = os.path.abspath(sys.argv[4])
ROWS = 100000
LOADED = 10000
failures = []

# The dictionary views the Teradata access reads, over PostgreSQL's catalogue.
DICTIONARY = """
create schema dbc;
create view dbc.databases as select nspname::varchar(128) as databasename from pg_namespace;
create view dbc.tables as select table_schema::varchar(128) as databasename,
  table_name::varchar(128) as tablename, (case table_type when 'BASE TABLE' then 'T'
  when 'VIEW' then 'V' else 'O' end)::char(1) as tablekind from information_schema.tables;
create view dbc.triggers as select distinct event_object_schema::varchar(128) as databasename,
  event_object_table::varchar(128) as tablename, trigger_name::varchar(128) as triggername
  from information_schema.triggers;
create view dbc.indices as select n.nspname::varchar(128) as databasename,
  c.relname::varchar(128) as tablename, case when x.indisprimary then 1 else 2 end as indexnumber,
  (case when x.indisprimary then 'k' else 'S' end)::char(1) as indextype,
  (case when x.indisunique then 'Y' else 'N' end)::char(1) as uniqueflag,
  a.attname::varchar(128) as columnname from pg_index x join pg_class c on c.oid = x.indrelid
  join pg_namespace n on n.oid = c.relnamespace
  join pg_attribute a on a.attrelid = c.oid and a.attnum = any(x.indkey);
create view dbc.all_ri_children as select k.table_schema::varchar(128) as childdb,
  k.table_name::varchar(128) as childtable, k.column_name::varchar(128) as childkeycolumn
  from information_schema.table_constraints t join information_schema.key_column_usage k
  using (constraint_schema, constraint_name) where t.constraint_type = 'FOREIGN KEY';
create view dbc.databasesx as select * from dbc.databases;
create view dbc.tablesx as select * from dbc.tables;
create view dbc.triggersx as select * from dbc.triggers;
create view dbc.indicesx as select * from dbc.indices;
create view dbc.all_ri_childrenx as select * from dbc.all_ri_children;
create table dbc.td_version(major integer);
insert into dbc.td_version values (14);
create schema sales;
create function sales.no_change() returns trigger language plpgsql as
  $$ begin return new; end $$;
"""


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(server, work, task, stand_in=True):
    log = os.path.join(work, "standin.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, TLVTD_STANDIN_PG=f"host=127.0.0.1 port={server.port} dbname=talvane",
               TLVTD_STANDIN_LOG=log, VARNHOLT_PERFORMANCE_MESSAGES="2")
    if stand_in:
        env["LD_LIBRARY_PATH"] = STAND_IN + (":" + env["LD_LIBRARY_PATH"]
                                             if env.get("LD_LIBRARY_PATH") else "")
    # Performance notes are reported at once, not held for the first two minutes of a run.
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    calls = ""
    if os.path.exists(log):
        with open(log, encoding="latin-1") as f:
            calls = f.read()
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1"), calls


CONNECTION = "/DBCONNECTION TERADATA 'tdtest' USER 'u' 'p' ALIAS td\n"
EXTRACT = ("/DBCOLUMNSEXTRACT TABLE items id EXTRACTAS EN 11, name EXTRACTAS CHARACTER 20, "
           "city EXTRACTAS CHARACTER 12, amount EXTRACTAS EN 14\n")
FIELDS = [("id", 0, 11, False), ("name", 11, 20, False), ("city", 32, 12, True),
          ("amount", 44, 14, False)]
RECORD = 58
TABLE = ("(id integer primary key, name varchar(20) not null, city varchar(12), "
         "amount numeric(12,2) not null)")


def decoded(record):
    """The record's fields as psql shows them; the amount compared by value (the edited number
    writes no trailing zeros of the fraction)."""
    values = []
    for name, start, length, nullable in FIELDS:
        value = record[start:start + length].decode().strip()
        if nullable and record[start - 1] == 0:
            value = ""
        if name == "amount":
            value = str(Decimal(value).quantize(Decimal("0.01")))
        values.append(value)
    return "|".join(values)


def export_sorted(server, work):
    server.psql(f"create table sales.items{TABLE}")
    server.psql(f"insert into sales.items select i, 'n' || lpad(((i * 7919) % {ROWS})::text, 7, "
                "'0'), case when i % 100 = 0 then null else 'city ' || (i % 37) end, "
                f"(i * 1.25 - 5000)::numeric(12,2) from generate_series(1, {ROWS}) i")
    task = (CONNECTION + "/DBINPUT td TABLE 'sales.items' ALIAS items\n" + EXTRACT
            + "/KEYS name, id\n/OUTFILE sorted.out STREAM LF\n")
    status, messages, calls = run(server, work, task)
    if status > 1:
        fail("export", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "sorted.out"), "rb") as f:
        records = f.read().split(b"\n")[:-1]
    if any(len(r) != RECORD for r in records):
        fail("export", "records of another length than 58")
        return
    expected = server.psql("select id, name, coalesce(city, ''), amount from sales.items "
                           "order by name collate \"C\", id").splitlines()
    got = [decoded(r) for r in records]
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("export", f"{len(got)} records against {len(expected)}, first difference at {first}"
                       f": {got[first:first + 1]} against {expected[first:first + 1]}")
    order = [calls.find(t) for t in ("export beginTable sales items 1", "export startLoad 9",
                                      "export prepareSession 1", "fetchRows")]
    if -1 in order or order != sorted(order):
        fail("export", f"calls out of order {order}: {calls[:2000]}")


LOAD = ("/INFILE in.dat STREAM LF\n"
        "/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, fcity 32 CHARACTER 12, famount 44 EN 14\n"
        "/COPY\n/DBOUTPUT td TABLE '{table}' INSERT{options} COLUMNS 'id' EQ fid, 'name' EQ fname, "
        "'city' EQ fcity, 'amount' EQ famount ABORTIF ERROR\n")


def write_records(work, ids):
    lines = [f"{i:>11}name{i:016d}city{i % 1000:08d}{i * 1.25 - 5000:>14.2f}" for i in ids]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    return lines


def expected_rows(lines):
    return sorted(("|".join([l[0:11].strip(), l[11:31], l[31:43], l[43:57].strip()])
                   for l in lines), key=lambda t: int(t.split("|")[0]))


def loads(server, work):
    ids = list(range(1, LOADED + 1))
    random.Random(7).shuffle(ids)
    lines = write_records(work, ids)
    counts = (f'{LOADED} records were committed to target database "tdtest" table '
              f'"sales.copy", out \nof which {LOADED} records were loaded successfully and 0 '
              "records were rejected")
    note = 'performance of writing to target database "tdtest" table'

    # An empty table without triggers, indexes or foreign keys: FastLoad, no note.
    server.psql(f"create table sales.copy{TABLE}")
    status, messages, calls = run(server, work, CONNECTION + LOAD.format(table="sales.copy",
                                                                         options=""))
    if status > 1 or counts not in messages:
        fail("load", f"exit status {status}: {messages}")
    if "createFastLoad" not in calls or "enableSequenceColumn" in calls or note in messages:
        fail("load", f"not a plain FastLoad: {messages} {calls[-3000:]}")
    got = server.psql("select * from sales.copy order by id").splitlines()
    if got != expected_rows(lines):
        fail("load", f"{len(got)} rows; first {got[:1]} against {expected_rows(lines)[:1]}")

    # A table with a trigger: FastLoad with the sequence column and the trigger named.
    server.psql(f"create table sales.copy2{TABLE}")
    server.psql("create trigger t before insert on sales.copy2 for each row "
                "execute function sales.no_change()")
    status, messages, calls = run(server, work, CONNECTION + LOAD.format(table="sales.copy2",
                                                                         options=""))
    if status > 1 or "fastload enableSequenceColumn" not in calls:
        fail("trigger", f"exit status {status}: {messages} {calls[-3000:]}")
    for text in (note + ' "sales.copy2" was not optimal', "there are triggers on the table"):
        if messages.count(text) != 1:
            fail("trigger", f"{text!r} {messages.count(text)} times in: {messages}")
    if server.psql("select count(*) from sales.copy2").strip() != str(LOADED):
        fail("trigger", "not every row arrived")

    # An invalid utility: refused before any load object is made or row sent.
    server.psql("truncate sales.copy")
    status, messages, calls = run(server, work, CONNECTION + LOAD.format(
        table="sales.copy", options=" UTILITY 'bcp'"))
    refusal = 'invalid utility "bcp" specified for Teradata database "tdtest" table "sales.copy"'
    if status != 2 or messages.count(refusal) != 1:
        fail("utility", f"exit status {status}: {messages}")
    if any(t in calls for t in ("createFastLoad", "createMultiLoad", "createTPump", "sendRows")):
        fail("utility", f"a load object was made: {calls[-2000:]}")
    if server.psql("select count(*) from sales.copy").strip() != "0":
        fail("utility", "rows were written")


UPSERT = ("/INFILE in.dat STREAM LF\n"
          "/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, fcity 32 CHARACTER 12, famount 44 EN 14\n"
          "/COPY\n/DBOUTPUT td TABLE '{table}' {mode} UTILITY '{utility}' COLUMNS 'id' EQ fid, "
          "'name' EQ fname, 'city' EQ fcity, 'amount' EQ famount ABORTIF ERROR\n")


def multiload_and_tpump(server, work):
    old = ("insert into {table} select i, 'old' || i, 'oldcity', 1.00 "
           "from generate_series({first}, {last}) i")
    # The update disposition: rows 1001-2000 take the file's name and amount and keep their
    # city (not among the columns to update), rows 2001-3000 are new, rows 1-1000 stay as
    # they were.
    for utility in ("mload", "tpump"):
        table = f"sales.up_{utility}"
        server.psql(f"create table {table}{TABLE}")
        server.psql(old.format(table=table, first=1, last=2000))
        lines = write_records(work, range(1001, 3001))
        task = CONNECTION + UPSERT.format(
            table=table, utility=utility,
            mode="MATCH PRIMARYKEY WHENMATCHED UPDATE 'name', 'amount' "
                 "WHENNOTMATCHED INSERT ALL")
        status, messages, calls = run(server, work, task)
        case = f"{utility} update"
        if status > 1:
            fail(case, f"exit status {status}: {messages}")
            continue
        created = "createMultiLoad" if utility == "mload" else "createTPump"
        if created not in calls or "updated 1000 inserted 1000" not in calls:
            fail(case, f"not an update through {created}: {calls[-2000:]}")
        expected = [f"{i}|old{i}|oldcity|1.00" for i in range(1, 1001)]
        for row in expected_rows(lines):
            fields = row.split("|")
            if int(fields[0]) <= 2000:
                fields[2] = "oldcity"
            expected.append("|".join(fields))
        got = server.psql(f"select * from {table} order by id").splitlines()
        if got != expected:
            first = next((n for n, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            fail(case, f"{len(got)} rows against {len(expected)}, first difference at {first}: "
                       f"{got[first:first + 1]} against {expected[first:first + 1]}")

    # MultiLoad asked for the insert disposition: the table is emptied first, 2089 names 3055.
    table = "sales.up_mload"
    lines = write_records(work, range(5001, 5101))
    status, messages, calls = run(server, work, CONNECTION + UPSERT.format(
        table=table, utility="MLOAD", mode="TRUNCATEANDINSERT"))
    note = "MultiLoad utility was specified for an insert disposition"
    if status > 1 or messages.count(note) != 1 or "createMultiLoad" not in calls:
        fail("mload insert disposition", f"exit status {status}: {messages}")
    got = server.psql(f"select * from {table} order by id").splitlines()
    if got != expected_rows(lines):
        fail("mload insert disposition", f"{len(got)} rows; first {got[:1]}")

    # A load failing in its second buffer: MultiLoad applies nothing, TPump keeps what it
    # applied before (a populated table, so it commits as it goes), TPump loading an empty
    # table commits at the end of the task and keeps nothing.
    write_records(work, range(1, 40001))
    for utility, prefilled in (("mload", False), ("tpump", True), ("tpump", False)):
        case = f"{utility} failing{' populated' if prefilled else ''}"
        table = "sales.failing"
        server.psql(f"drop table if exists {table}; create table {table}{TABLE}")
        if prefilled:
            server.psql(old.format(table=table, first=50000, last=50000))
        os.environ["TLVTD_STANDIN_FAIL"] = "sendRows~call 2.=2:the second buffer is lost"
        try:
            status, messages, calls = run(server, work, CONNECTION + UPSERT.format(
                table=table, utility=utility, mode="INSERT"))
        finally:
            del os.environ["TLVTD_STANDIN_FAIL"]
        sent = [line.split() for line in calls.splitlines() if f"{utility} sendRows" in line]
        if status != 2 or "the second buffer is lost" not in messages or len(sent) != 1:
            fail(case, f"exit status {status}, {len(sent)} buffers taken: {messages}")
            continue
        kept = int(sent[0][3]) if utility == "tpump" and prefilled else 0
        rows = server.psql(f"select count(*) from {table} where id <= 40000").strip()
        if rows != str(kept):
            fail(case, f"{rows} rows of the file kept, expected {kept}")
        if prefilled and server.psql(f"select count(*) from {table} where id = 50000").strip() != "1":
            fail(case, "the row that was there is gone")


MIXED = ("(id integer primary key, name varchar(20), code char(5), d date, "
         "amount decimal(18,6), small decimal(4,2), qty smallint, ts timestamp(0))")
MIXED_COLUMNS = ["id", "name", "code", "d", "amount", "small", "qty", "ts"]


def mixed_rows(count):
    """Rows of every kind of column, each column but the key NULL in about one row of five
    (whole rows of NULLs among them), as psql shows them."""
    rng = random.Random(71)
    rows = []
    for i in range(1, count + 1):
        values = [str(i),
                  "".join(rng.choice("abcxyz") for _ in range(rng.randint(0, 20))),
                  "".join(rng.choice("pqr") for _ in range(rng.randint(1, 5))).ljust(5),
                  str(date(1900, 1, 1) + timedelta(days=rng.randint(0, 80000))),
                  f"{Decimal(rng.randint(-10 ** 15, 10 ** 15)).scaleb(-6):.6f}",
                  f"{Decimal(rng.randint(-9999, 9999)).scaleb(-2):.2f}",
                  str(rng.randint(-32768, 32767)),
                  str(datetime(1970, 1, 1) + timedelta(seconds=rng.randint(0, 2 * 10 ** 9)))]
        everything_null = i % 97 == 0
        rows.append([values[0]] + [None if everything_null or rng.random() < 0.2 else v
                                   for v in values[1:]])
    return rows


def shown(rows):
    return ["|".join("" if v is None else v for v in row) for row in rows]


def nulls_and_conversions(server, work):
    # A table with a NULL somewhere in most rows, exported and loaded into an empty table: each
    # NULL crosses as its indicator bit both ways, the other values as python3 made them.
    rows = mixed_rows(5000)
    server.psql(f"create table sales.mixed{MIXED}; create table sales.mixed_copy{MIXED}")
    for start in range(0, len(rows), 500):
        values = ",".join("(" + ",".join("null" if v is None else f"'{v}'" for v in row) + ")"
                          for row in rows[start:start + 500])
        server.psql(f"insert into sales.mixed values {values}")
    mapping = ", ".join(f"'{c}' EQ {c}" for c in MIXED_COLUMNS)
    task = (CONNECTION + "/DBINPUT td TABLE 'sales.mixed' ALIAS mixed\n/COPY\n"
            f"/DBOUTPUT td TABLE 'sales.mixed_copy' INSERT COLUMNS {mapping} ABORTIF ERROR\n")
    status, messages, calls = run(server, work, task)
    if status > 1 or "5000 records were loaded successfully and 0 records were rejected" \
            not in messages:
        fail("nulls", f"exit status {status}: {messages}")
    got = server.psql("select * from sales.mixed_copy order by id").splitlines()
    # Text columns are read blank-padded to their longest and written so.
    expected = shown([row[:1] + [None if row[1] is None else row[1].ljust(20)] + row[2:]
                      for row in rows])
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("nulls", f"{len(got)} rows against {len(expected)}, first difference at {first}: "
                      f"{got[first:first + 1]} against {expected[first:first + 1]}")
    for n, column in enumerate(MIXED_COLUMNS[1:], 1):
        nulls = server.psql(f"select count(*) from sales.mixed_copy where {column} is null")
        if int(nulls) != sum(row[n] is None for row in rows):
            fail("nulls", f"{nulls.strip()} NULLs in {column}")

    # Values converted from a file's fields: edited numbers into DECIMAL and SMALLINT columns,
    # texts into CHAR and VARCHAR, date-and-time fields into TIMESTAMP(0). A value too large for
    # DECIMAL(4,2) fails its conversion: that record is rejected and left out, no other is.
    lines, expected = [], []
    for row in rows[:2000]:
        values = ["" if v is None else v for v in row]
        if row[0] == "1234":
            values[5] = "123.45"
        ts = values[7] or "1970-01-01 00:00:00"
        lines.append(f"{values[0]:>11}{values[1]:<20}{values[2]:<5}{values[4] or '0':>24}"
                     f"{values[5] or '0':>8}{values[6] or '0':>7}{ts}")
        if row[0] != "1234":
            expected.append("|".join([values[0], values[1].ljust(20), values[2].ljust(5),
                                      "", f"{Decimal(values[4] or '0'):.6f}",
                                      f"{Decimal(values[5] or '0'):.2f}", values[6] or "0", ts]))
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    server.psql("truncate sales.mixed_copy")
    task = (CONNECTION + "/INFILE in.dat STREAM LF\n/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, "
            "fcode 32 CHARACTER 5, famount 37 EN 24, fsmall 61 EN 8, fqty 69 EN 7, "
            "fts 76 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19\n/COPY\n"
            "/DBOUTPUT td TABLE 'sales.mixed_copy' INSERT COLUMNS 'id' EQ fid, 'name' EQ fname, "
            "'code' EQ fcode, 'amount' EQ famount, 'small' EQ fsmall, 'qty' EQ fqty, "
            "'ts' EQ fts ABORTIF ERROR\n")
    status, messages, calls = run(server, work, task)
    if status != 1 or messages.count("record was not inserted into table") != 1 or \
            "1999 records were loaded successfully and 1 records were rejected" not in messages:
        fail("conversions", f"exit status {status}: {messages}")
    got = server.psql("select * from sales.mixed_copy order by id").splitlines()
    expected.sort(key=lambda t: int(t.split("|")[0]))
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        fail("conversions", f"{len(got)} rows against {len(expected)}, first difference at "
                            f"{first}: {got[first:first + 1]} against {expected[first:first + 1]}")


def without_client(server, work):
    # Without the wrapper library the connection fails as on a machine without a Teradata client.
    status, messages, _ = run(server, work, CONNECTION + "/DBINPUT td TABLE 'sales.items'\n"
                              "/OUTFILE failed.out\n", stand_in=False)
    text = "failed to find the Teradata client library file libcliv2.so"
    if status != 2 or messages.count(text) != 1:
        fail("no client", f"exit status {status}: {messages}")


def main():
    os.makedirs(WORK_ROOT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="teradata-test.", dir=WORK_ROOT)
    os.chmod(work, 0o755)
    server = Server(SERVER_SCRIPT, work)
    try:
        if server.status == 77:
            sys.stderr.write("skipped: " + server.output)
            return 77
        if server.status != 0:
            fail("server", server.output)
            return 1
        server.psql(DICTIONARY)
        server.superuser("create role u login password 'p' in role talvane; "
                         "alter role u set search_path = sales")
        export_sorted(server, work)
        loads(server, work)
        multiload_and_tpump(server, work)
        nulls_and_conversions(server, work)
        without_client(server, work)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
