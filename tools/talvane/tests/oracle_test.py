#!/usr/bin/env python3
"""Runs tasks with an Oracle connection through the command program against the Oracle wrapper
stand-in (drivers/VHOracle111xDriver_64) over a PostgreSQL cluster of its own on 127.0.0.1:
a table read by the select and sorted by two keys equals psql's ORDER BY in the C collation
and GNU sort of the same lines; a table whose blocks lie in a datafile made by the generator
(make_datafile.py) is read straight from the file, every live row once, sorted like the
generator's own list, and byte for byte as the same task reading through the select
(VARNHOLT_DBINPUT=0); a file loaded by the direct path in many bind buffers equals the table
row for row; one refused row among many, by the direct path and by array inserts, is left out
with a warning, and ABORTIF ERROR fails the run; rows that overfill the direct path's streams
are loaded over several streams.
Usage: oracle_test.py <talvane program> <pgserver.sh> <make_datafile.py> <work folder>
                      <stand-in folder>
Exits 77 (skipped) when PostgreSQL is not installed. With ORACLE_TEST_KEEP naming a file, the
cluster's port and folder are printed and the cases wait while that file exists.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
from decimal import Decimal

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pg_cluster import Server  # noqa: E402

TALVANE = os.path.abspath(sys.argv[1])
SERVER_SCRIPT = os.path.abspath(sys.argv[2])
GENERATOR = os.path.abspath(sys.argv[3])
WORK_ROOT = os.path.abspath(sys.argv[4])
STAND_IN = os.path.abspath(sys.argv[5])
ROWS = 70000
failures = []

# What the stand-in reads at logon and the Oracle layer asks of the dictionary, as tables of
# the cluster (owned by the role the stand-in logs on as, scott).
DICTIONARY = """
set client_min_messages = warning;
create table ora_settings(name text primary key, value text);
insert into ora_settings values ('banner', 'Oracle Database 11g Enterprise Edition Release'
  ' 11.2.0.1.0 - 64bit Production'), ('charset', 'AL32UTF8');
create table ora_failures(statement text, "row" integer, code integer, text text);
create table dual(dummy varchar(1)); insert into dual values ('X');
create table nls_database_parameters(parameter varchar(30), value varchar(64));
insert into nls_database_parameters values ('NLS_CHARACTERSET', 'AL32UTF8');
create function nls_charset_id(text) returns numeric language sql as
  $$ select case $1 when 'AL32UTF8' then 873 when 'WE8ISO8859P1' then 31 end $$;
create table all_tables(owner varchar(30), table_name varchar(30), num_rows numeric,
  cluster_name varchar(128), iot_type varchar(12), partitioned varchar(3));
create table all_tab_partitions(table_owner varchar(30), table_name varchar(30),
  partition_name varchar(30));
create table v$instance(host_name varchar(64));
create function sys_context(text, text) returns varchar(30) language sql as
  $$ select upper(current_user::text)::varchar(30) $$;
create table all_constraints(owner varchar(30), table_name varchar(30),
  constraint_name varchar(30), constraint_type varchar(1));
create table all_ind_columns(table_owner varchar(30), table_name varchar(30),
  index_name varchar(30), column_name varchar(30));
create table all_users(username varchar(30));
create table all_catalog(owner varchar(30), table_name varchar(30), table_type varchar(11));
create schema sys;
create table sys.col$("obj#" numeric, "segcol#" numeric, "col#" numeric, name varchar(128));
create table sys.obj$("obj#" numeric, "owner#" numeric, name varchar(128));
create table sys.user$("user#" numeric, name varchar(128));
create table sys.sys_dba_segs(header_file numeric, relative_fno numeric, header_block numeric,
  tablespace_name varchar(30), tablespace_id numeric, blocksize numeric, segment_flags numeric,
  segment_name varchar(128), owner varchar(128), segment_type varchar(18));
create table v$datafile("file#" numeric, "rfile#" numeric, "ts#" numeric, block_size numeric,
  name varchar(513));
create table dba_tablespaces(tablespace_name varchar(30), segment_space_management varchar(6));
create table v$bh("class#" numeric, dirty varchar(1), objd numeric);
create table all_objects(data_object_id numeric, object_name varchar(128), owner varchar(128));
create table dba_encrypted_columns(owner varchar(128), table_name varchar(128),
  column_name varchar(128));
create table v$encrypted_tablespaces("ts#" numeric);
create table all_synonyms(owner varchar(128), synonym_name varchar(128),
  table_owner varchar(128), table_name varchar(128));
create table all_indexes(table_name varchar(128), table_owner varchar(128),
  uniqueness varchar(9));
create schema "SCOTT";
"""


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def run(server, work, task, extra_env=None, prefix=()):
    log = os.path.join(work, "standin.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, TLVORA_STANDIN_TCP=f"host=127.0.0.1 port={server.port} dbname=talvane",
               TLVORA_STANDIN_LOG=log, VARNHOLT_PERFORMANCE_MESSAGES="2")
    env["LD_LIBRARY_PATH"] = STAND_IN + (":" + env["LD_LIBRARY_PATH"]
                                         if env.get("LD_LIBRARY_PATH") else "")
    env.pop("VARNHOLT_DBINPUT", None)
    env.update(extra_env or {})
    done = subprocess.run([*prefix, TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    calls = ""
    if os.path.exists(log):
        with open(log, encoding="latin-1") as f:
            calls = f.read()
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1"), calls


CONNECTION = "/DBCONNECTION ORACLE orcl USER 'scott' 'tiger'\n"
# EMP with its numbers extracted as text: EMPNO EN 11, ENAME 20 (after a null indicator),
# HIREDATE in the default form of a date and time column (after a null indicator) and SAL EN 12
# after a null indicator.
EMP_RECORD = 11 + 20 + 1 + 19 + 1 + 12
EMP_EXTRACT = ("/DBCOLUMNSEXTRACT TABLE emp EMPNO EXTRACTAS EN 11, ENAME EXTRACTAS CHARACTER 20, "
               "SAL EXTRACTAS EN 12\n")


def decoded_emp(record):
    """An EMP record as psql shows the row: SAL by value with two decimals."""
    day = "" if record[31] == 0 else record[32:51].decode()
    sal = "" if record[51] == 0 else str(Decimal(record[52:64].decode().strip())
                                          .quantize(Decimal("0.01")))
    return "|".join([str(int(record[0:11])), record[11:31].decode().rstrip(), day, sal])


def first_difference(got, expected):
    first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                 min(len(got), len(expected)))
    return (f"{len(got)} records against {len(expected)}, first difference at {first}: "
            f"{got[first] if first < len(got) else None!r} against "
            f"{expected[first] if first < len(expected) else None!r}")


def select_sorted(server, work):
    # A 70,000-row EMP read by the select and sorted by ENAME and EMPNO: ENAME repeats, so the
    # second key decides; NULL dates and amounts arrive as indicator byte 0.
    server.psql('create table "SCOTT"."EMP"("EMPNO" numeric(10) not null, '
                '"ENAME" varchar(20) not null, "HIREDATE" date, "SAL" numeric(7,2))')
    server.psql('insert into "SCOTT"."EMP" select i, \'n\' || lpad(((i * 7919) % 5003)::text, 5, '
                "'0'), case when i % 250 = 0 then null else date '2000-01-01' + (i % 3000) end, "
                "case when i % 100 = 0 then null else (i * 1.25)::numeric(7,2) end "
                f"from generate_series(1, {ROWS}) i")
    server.psql(f"insert into all_tables values ('SCOTT', 'EMP', {ROWS}, null, null, 'NO')")
    task = CONNECTION + "/DBINPUT orcl TABLE 'SCOTT.EMP' ALIAS emp\n" + EMP_EXTRACT + \
        "/KEYS ENAME, EMPNO\n/OUTFILE sorted.out STREAM LF\n"
    status, messages, calls = run(server, work, task)
    if status != 0:
        fail("select", f"exit status {status}: {messages}")
        return
    with open(os.path.join(work, "sorted.out"), "rb") as f:
        records = f.read().split(b"\n")[:-1]
    if any(len(r) != EMP_RECORD for r in records):
        fail("select", f"records of another length than {EMP_RECORD}")
        return
    got = [decoded_emp(r) for r in records]
    expected = server.psql('select "EMPNO", "ENAME", coalesce(to_char("HIREDATE", '
                           "'YYYY-MM-DD HH24:MI:SS'), ''), coalesce(to_char(\"SAL\", "
                           "'FM99990.00'), '') from \"SCOTT\".\"EMP\" "
                           'order by "ENAME" collate "C", "EMPNO"').splitlines()
    if got != expected:
        fail("select", "against psql: " + first_difference(got, expected))
    # GNU sort of the table's rows as psql gives them unordered, by the same two keys.
    rows = server.psql('select "EMPNO", "ENAME", coalesce(to_char("HIREDATE", '
                       "'YYYY-MM-DD HH24:MI:SS'), ''), coalesce(to_char(\"SAL\", "
                       "'FM99990.00'), '') from \"SCOTT\".\"EMP\"")
    ordered = subprocess.run(["sort", "-s", "-t|", "-k2,2", "-k1,1n"], input=rows.encode(),
                             stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"),
                             check=True).stdout.decode().splitlines()
    if got != ordered:
        fail("select", "against GNU sort: " + first_difference(got, ordered))
    if sum(1 for r in records if r[31] == 0) != ROWS // 250:
        fail("select", "NULL dates not read as indicator byte 0")
    if 'OCIStmtPrepare select  * from "SCOTT"."EMP"' not in calls:
        fail("select", "the stand-in was not asked for the table")


# STAFF as its blocks lie in the generated datafile, read with ID, NAME and AMOUNT extracted and
# HIRED in the default date and time form: ID 10, NAME 400 and AMOUNT EN 14 after null indicators,
# HIRED 19 after its indicator.
STAFF_RECORD = 10 + 1 + 400 + 1 + 14 + 1 + 19
STAFF_TASK = (CONNECTION + "/DBINPUT orcl TABLE 'SCOTT.STAFF' ALIAS staff\n"
              "/DBCOLUMNSEXTRACT TABLE staff ID EXTRACTAS CHARACTER 10, NAME EXTRACTAS CHARACTER "
              "400, AMOUNT EXTRACTAS EN 14\n/KEYS ID\n/OUTFILE {out} STREAM LF\n")


def staff_dictionary(datafile):
    """The dictionary rows of STAFF: object 7001 of SCOTT, its segment's header at block 2 of
    relative file 4 (absolute 7) in tablespace USERS, the datafile on this host."""
    return f"""
insert into all_tables values ('SCOTT', 'STAFF', null, null, null, 'NO');
insert into sys.user$ values (8, 'SCOTT');
insert into sys.obj$ values (7001, 8, 'STAFF');
insert into sys.col$ values (7001, 1, 1, 'ID'), (7001, 2, 2, 'NAME'), (7001, 3, 3, 'AMOUNT'),
  (7001, 4, 4, 'HIRED');
insert into sys.sys_dba_segs values (7, 4, 2, 'USERS', 5, 8192, 0, 'STAFF', 'SCOTT', 'TABLE');
insert into v$datafile values (7, 4, 5, 8192, '{datafile}'),
  (1, 1, 0, 8192, '/nonexistent/system01.dbf');
insert into dba_tablespaces values ('SYSAUX', 'AUTO');
insert into all_objects values (7001, 'STAFF', 'SCOTT');
"""


def datafile_read_ends(trace, datafile):
    """The end offset of every read of the datafile in an strace log (-f, with lseek, read,
    pread64, openat and close), calls split over two lines by other threads put together."""
    positions = {}  # descriptor of the datafile -> file position
    pending = {}
    ends = []
    with open(trace, encoding="latin-1") as f:
        for line in f:
            pid, _, call = line.rstrip("\n").partition(" ")
            call = call.strip()
            if call.endswith("<unfinished ...>"):
                pending[pid] = call[:-len("<unfinished ...>")]
                continue
            if call.startswith("<... "):
                call = pending.pop(pid, "") + call.split("resumed>", 1)[-1]
            result = re.search(r"= (-?\d+)(?: \w+.*)?$", call)
            if result is None:
                continue
            value = int(result.group(1))
            opened = re.match(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]*)"', call)
            if opened:
                if opened.group(1) == datafile and value >= 0:
                    positions[value] = 0
                continue
            fd = re.match(r"\w+\((\d+)", call)
            if fd is None or int(fd.group(1)) not in positions:
                continue
            fd = int(fd.group(1))
            if call.startswith("close("):
                del positions[fd]
            elif call.startswith("lseek(") and value >= 0:
                positions[fd] = value
            elif call.startswith("read(") and value > 0:
                positions[fd] += value
                ends.append(positions[fd])
            elif call.startswith("pread64(") and value > 0:
                ends.append(int(re.search(r", (\d+)\) += ", call).group(1)) + value)
    return ends


def sql_text(value):
    return "null" if value is None else "'" + value.replace("'", "''") + "'"


def direct_read(server, work):
    # The generator's rows: ID and NAME as hex, AMOUNT and HIRED as text, "-" for NULL.
    datafile = os.path.join(work, "users01.dbf")
    listing = os.path.join(work, "rows.txt")
    subprocess.run([sys.executable, GENERATOR, datafile, listing, "--typed"], check=True)
    rows = []
    with open(listing) as f:
        for line in f:
            parts = [None if p == "-" else p for p in line.rstrip("\n").split(" ")]
            rows.append([None if parts[0] is None else bytes.fromhex(parts[0]).decode(),
                         None if parts[1] is None else bytes.fromhex(parts[1]).decode(),
                         parts[2], parts[3]])
    server.psql('create table "SCOTT"."STAFF"("ID" varchar(10) not null, "NAME" varchar(400), '
                '"AMOUNT" numeric(12,2), "HIRED" date); insert into "SCOTT"."STAFF" values ' +
                ", ".join("(" + ", ".join(sql_text(v) for v in r) + ")" for r in rows))
    server.psql(staff_dictionary(datafile))
    # The datafile's high-water mark lies in extent 1 (blocks 16-23) after five blocks: no read
    # reaches block 21 or the extent after it.
    trace = os.path.join(work, "direct.strace")
    tracer = shutil.which("strace")
    prefix = (tracer, "-f", "-qq", "-s", "0", "-o", trace,
              "-e", "trace=openat,open,close,lseek,read,pread64") if tracer else ()
    # The leak check cannot run under ptrace.
    untraced = os.environ.get("ASAN_OPTIONS", "")
    status, messages, calls = run(server, work, STAFF_TASK.format(out="direct.out"),
                                  {"ASAN_OPTIONS": untraced + (":" if untraced else "") +
                                   "detect_leaks=0"} if tracer else None, prefix)
    if status != 0:
        fail("direct read", f"exit status {status}: {messages}")
        return
    if tracer:
        ends = datafile_read_ends(trace, datafile)
        if not ends or max(ends) > 21 * 8192:
            fail("direct read", f"datafile reads end at {sorted(set(ends))}, the mark at "
                 f"{21 * 8192}")
    else:
        print("strace not installed: the reads of the datafile were not counted")
    if "(PERFNOPT)" in messages or calls.count(
            'OCIStmtPrepare LOCK TABLE "SCOTT"."STAFF" IN SHARE MODE NOWAIT') != 1 or \
            "OCIStmtPrepare ROLLBACK" not in calls:
        fail("direct read", f"not read from the datafile under a share lock: {messages}")
    with open(os.path.join(work, "direct.out"), "rb") as f:
        direct = f.read()
    records = direct.split(b"\n")[:-1]
    if any(len(r) != STAFF_RECORD for r in records):
        fail("direct read", f"records of another length than {STAFF_RECORD}")
        return

    def shown(r):
        name = None if r[10] == 0 else r[11:411].decode().rstrip()
        amount = None if r[411] == 0 else str(Decimal(r[412:426].decode().strip())
                                               .quantize(Decimal("0.01")))
        hired = None if r[426] == 0 else r[427:446].decode()
        return [r[0:10].decode().rstrip(), name, amount, hired]

    got = [shown(r) for r in records]
    expected = sorted(([r[0], r[1], r[2], None if r[3] is None else r[3] + " 00:00:00"]
                       for r in rows), key=lambda r: r[0].encode().ljust(10))
    # An empty NAME is stored with length 0 and read as blanks.
    expected = [[r[0], None if r[1] is None else r[1].rstrip(), r[2], r[3]] for r in expected]
    if got != expected:
        fail("direct read", "against the generator: " + first_difference(got, expected))
    # The same task through the select gives the same bytes.
    status, messages, calls = run(server, work, STAFF_TASK.format(out="select.out"),
                                  {"VARNHOLT_DBINPUT": "0"})
    with open(os.path.join(work, "select.out"), "rb") as f:
        selected = f.read()
    if status != 0 or selected != direct or "LOCK TABLE" in calls:
        fail("direct read", f"the select's output differs (exit status {status}): {messages}")
    # Another session's change not yet committed: the share lock is refused at once (NOWAIT),
    # and the rows come by the select with the reason.
    env = dict(os.environ, PGPASSWORD="secret")
    holder = subprocess.Popen(["psql", "-X", "-q", "-h", "127.0.0.1", "-p", server.port, "-U",
                               "talvane", "-d", "talvane"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        holder.stdin.write(b'begin; update "SCOTT"."STAFF" set "NAME" = "NAME" where "ID" = \'1\';\n')
        holder.stdin.flush()
        held = "select count(*) from pg_locks where relation = '\"SCOTT\".\"STAFF\"'::regclass" \
               " and mode = 'RowExclusiveLock' and granted"
        while server.psql(held).strip() == "0":
            if holder.poll() is not None:
                fail("refused lock", "the session holding the change ended")
                return
        status, messages, calls = run(server, work, STAFF_TASK.format(out="refused.out"))
    finally:
        holder.stdin.close()
        holder.wait()
    with open(os.path.join(work, "refused.out"), "rb") as f:
        refused = f.read()
    if status != 0 or refused != direct or messages.count("(PERFNOPT)") != 1 or \
            messages.count("(DRNOLOCK)") != 1:
        fail("refused lock", f"exit status {status}, the same rows {refused == direct}: {messages}")


LOAD_ROWS = 60000
REFUSED_LOAD_ROWS = 20000
LOAD_TASK = (CONNECTION + "/INFILE in.dat STREAM LF\n"
             "/FIELDS fid 1 EN 11, fname 12 CHARACTER 20, famount 32 EN 14\n"
             "/COPY\n/DBOUTPUT orcl FASTLOAD TABLE 'SCOTT.LDST' COLUMNS 'ID' EQ fid, "
             "'NAME' EQ fname, 'AMOUNT' EQ famount{options}\n")


def direct_path_load(server, work):
    # A file loaded by the direct path in many hand-overs (small bind buffers): the column
    # array of one buffer is converted and its streams loaded while the next buffer is filled.
    # The table equals the file row for row; no insert statement runs.
    server.psql('create table "SCOTT"."LDST"("ID" numeric(10) primary key, "NAME" varchar(20), '
                '"AMOUNT" numeric(12,2)); alter table all_indexes add column if not exists '
                "status varchar(8)")
    rows = [(i, f"name {(i * 7919) % 100003}", Decimal(i * 37 % 200001 - 100000) / 100)
            for i in range(1, LOAD_ROWS + 1)]
    with open(os.path.join(work, "in.dat"), "w") as f:
        for i, name, amount in rows:
            f.write(f"{i:11d}{name:<20}{amount:14.2f}\n")
    expected = [f"{i}|{name}|{amount:.2f}" for i, name, amount in rows]
    status, messages, calls = run(server, work, LOAD_TASK.format(options=""),
                                  {"VARNHOLT_DBIO_BINDING_BUFFER_SIZE": "65536"})
    inserts = [line for line in calls.splitlines()
               if line.startswith("OCIStmtExecute") and "insert" in line]
    if "OCIDirPathPrepare SCOTT.LDST" not in calls or inserts or \
            calls.count("OCIDirPathDataSave 1") != 1:
        fail("direct path", "the rows did not go by the direct path")
    counts = (f'{LOAD_ROWS} records were committed to target database "ORCL" table '
              f'"SCOTT.LDST", out \nof which {LOAD_ROWS} records were loaded successfully and 0 '
              "records were rejected")
    if status > 1 or counts not in messages:
        fail("direct path", f"exit status {status}, no counts: {messages[-2000:]}")
    got = server.psql('select "ID", rtrim("NAME"), "AMOUNT" from "SCOTT"."LDST" order by 1')
    if got.splitlines() != expected:
        fail("direct path", "against the file: " + first_difference(got.splitlines(), expected))


def refused_rows(server, work):
    # One row the server refuses among many, by the direct path (a repeated key in the middle of
    # a long load over small bind buffers) and by array inserts (row 3 of 5): the row is left
    # out with one 2046 carrying the server's text, the others are loaded and counted, and the
    # run ends with a warning (exit status 1). With ABORTIF ERROR the run fails and nothing
    # stays in the table.
    rows = [(i, f"name {(i * 7919) % 100003}", Decimal(i * 37 % 200001 - 100000) / 100)
            for i in range(1, REFUSED_LOAD_ROWS + 1)]
    twice = REFUSED_LOAD_ROWS // 2
    lines = [f"{i:11d}{name:<20}{amount:14.2f}\n" for i, name, amount in rows]
    # (The repeated key takes the place of a row of its own, which is then missing.)
    lines[twice] = f"{rows[5][0]:11d}{'again':<20}{Decimal('1.00'):14.2f}\n"
    kept = [f"{i}|{name}|{amount:.2f}" for n, (i, name, amount) in enumerate(rows) if n != twice]
    short = [f"{i:11d}{'n' + str(i):<20}{Decimal(i):14.2f}\n" for i in (1, 2, 1, 4, 5)]
    short_kept = [f"{i}|n{i}|{i}.00" for i in (1, 2, 4, 5)]
    task_insert = LOAD_TASK.replace(" FASTLOAD", "")
    cases = (
        ("direct path refused row", LOAD_TASK, lines, "", 1, kept, REFUSED_LOAD_ROWS),
        ("direct path refused row abort if error", LOAD_TASK, lines, " ABORTIF ERROR", 2, [],
         None),
        ("insert refused row", task_insert, short, "", 1, short_kept, 5),
        ("insert refused row abort if error", task_insert, short, " ABORTIF ERROR", 2, [], None))
    for case, task, data, option, exit_status, expected, total in cases:
        server.psql('truncate "SCOTT"."LDST"')
        with open(os.path.join(work, "in.dat"), "w") as f:
            f.write("".join(data))
        env = {"VARNHOLT_DBIO_BINDING_BUFFER_SIZE": "65536"}
        if task is task_insert:
            env["VARNHOLT_DBOUTPUT"] = "0"  # array inserts, not the direct path
        status, messages, calls = run(server, work, task.format(options=option), env)
        got = server.psql('select "ID", rtrim("NAME"), "AMOUNT" from "SCOTT"."LDST" order by 1')
        if (task is task_insert) == ("OCIDirPathPrepare" in calls):
            fail(case, "not the load method the case is for")
        if status != exit_status:
            fail(case, f"exit status {status}: {messages[-3000:]}")
        if got.splitlines() != expected:
            fail(case, "the table: " + first_difference(got.splitlines(), expected))
        if messages.count("(RECNOTIN) record was not inserted into table SCOTT.LDST") != 1 or \
                "unique constraint" not in messages:
            fail(case, "not one 2046 with the server's text: " + messages[-3000:])
        if total is not None and (
                f'{total} records were committed to target database "ORCL" table "SCOTT.LDST", '
                f"out \nof which {total - 1} records were loaded successfully and 1 records were "
                "rejected") not in messages:
            fail(case, "counts: " + messages[-3000:])
        if task is task_insert and option:
            # After the refused row (the stand-in logs it) no insert is executed: rows 4 and 5
            # are never sent.
            log = calls.splitlines()
            refused = next((n for n, line in enumerate(log) if "rejected: ORA-00001" in line), None)
            if refused is None or any(line.startswith("OCIStmtExecute") and " insert " in line
                                      for line in log[refused:]):
                fail(case, "rows after the refused one were sent: " + calls[-1500:])


def full_streams(server, work):
    # Rows of about 1,500 bytes: a column array of 100 rows overfills the 64 KiB stream, whose
    # conversion stops at the row that does not fit (-24200); the stream is loaded and the rest
    # of the array goes on in the next stream. A refused row after such a stop is the only row
    # left out. The table equals the file row for row.
    server.psql('create table "SCOTT"."WIDE"("ID" numeric(10) primary key, "TEXT" varchar(1600))')
    count = 1000
    rows = [(i, (f"row {i} " * 400)[:1400 + i % 150]) for i in range(1, count + 1)]
    refused = 777
    lines = [f"{i:11d}{text:<1600}\n" for i, text in rows]
    lines[refused - 1] = f"{5:11d}{'again':<1600}\n"
    expected = [f"{i}|{text.rstrip()}" for i, text in rows if i != refused]
    with open(os.path.join(work, "in.dat"), "w") as f:
        f.write("".join(lines))
    task = (CONNECTION + "/INFILE in.dat STREAM LF\n/FIELDS fid 1 EN 11, ftext 12 CHARACTER 1600\n"
            "/COPY\n/DBOUTPUT orcl FASTLOAD TABLE 'SCOTT.WIDE' COLUMNS 'ID' EQ fid, "
            "'TEXT' EQ ftext\n")
    status, messages, calls = run(server, work, task,
                                  {"VARNHOLT_DBIO_BINDING_BUFFER_SIZE": str(4 << 20)})
    conversions = [line.split()[1:3] for line in calls.splitlines()
                   if line.startswith("OCIDirPathColArrayToStream ")]
    if "OCIDirPathPrepare SCOTT.WIDE" not in calls or \
            not any(offset != "0" for _, offset in conversions):
        fail("full streams", f"no conversion went on after a full stream: {conversions[:8]}")
    got = server.psql('select "ID", rtrim("TEXT") from "SCOTT"."WIDE" order by 1').splitlines()
    if status != 1 or got != expected:
        fail("full streams", f"exit status {status}; " + first_difference(got, expected)[:300])
    counts = (f'{count} records were committed to target database "ORCL" table "SCOTT.WIDE", '
              f"out \nof which {count - 1} records were loaded successfully and 1 records were "
              "rejected")
    if counts not in messages or messages.count("(RECNOTIN)") != 1:
        fail("full streams", "counts or 2046: " + messages[-2000:])


# Large-object values (id, CLOB text, BLOB bytes as a repeated hex pattern): NULL, empty, and
# lengths around the 32,768-byte pieces they are written in.
LOB_ROWS = [(1, None, None), (2, "''", "0"), (3, "'x'", "1"), (4, "repeat('a', 32767)", "10922"),
            (5, "repeat('b', 32768)", None), (6, "repeat('c', 32769)", "10923"),
            (7, "repeat('0123456789', 11000)", "35000"), (8, "null", "0")]


def large_objects(server, work):
    # A table's CLOB and BLOB values read by the select and written into another table: the
    # insert returns each row's large-object locators and every value is written into its own
    # row, piece by piece; psql sees the same values in both tables.
    server.psql('create table "SCOTT"."DOCS"("ID" numeric(10) primary key, "BODY" text, '
                '"DATA" bytea); create table "SCOTT"."DOCS_COPY"("ID" numeric(10) primary key, '
                '"BODY" text, "DATA" bytea)')
    server.psql('insert into "SCOTT"."DOCS" values ' + ", ".join(
        f"({i}, {body or 'null'}, "
        + ("null" if data is None else f"decode(repeat('00ff7f', {data}), 'hex')") + ")"
        for i, body, data in LOB_ROWS))
    tmp = os.path.join(work, "lobtmp")
    os.makedirs(tmp, exist_ok=True)
    same = ('select count(*) from "SCOTT"."DOCS" d join "SCOTT"."DOCS_COPY" c using ("ID") where'
            ' d."BODY" is not distinct from c."BODY" and d."DATA" is not distinct from c."DATA"')
    rows = len(LOB_ROWS)
    # A direct-path target with large-object columns falls back to the same inserts.
    for case, method in (("large objects", ""), ("large objects fast load", "FASTLOAD ")):
        server.psql('truncate "SCOTT"."DOCS_COPY"')
        task = (CONNECTION + "/DBINPUT orcl TABLE 'SCOTT.DOCS' ALIAS docs\n/KEYS ID DESCENDING\n"
                f"/DBOUTPUT orcl {method}TABLE 'SCOTT.DOCS_COPY' COLUMNS 'ID' EQ ID, "
                "'BODY' EQ BODY, 'DATA' EQ DATA\n")
        # (Read by the select: the direct read would decline the table with a warning.)
        status, messages, calls = run(server, work, task,
                                      {"TMPDIR": tmp, "VARNHOLT_DBINPUT": "0"})
        if status > 1 or (f"out \nof which {rows} records were loaded successfully and 0 "
                          "records" not in messages):
            fail(case, f"exit status {status}: {messages[-3000:]}")
        if 'returning "BODY","DATA" into :4,:5' not in calls or \
                "OCILobWrite 32769 1" not in calls or "OCIDirPathPrepare" in calls:
            fail(case, "not a returning insert with the values written in pieces")
        if "performance of writing to target database" in messages:
            fail(case, f"the fall-back from the direct path was reported: {messages[-3000:]}")
        got = server.psql(same).strip()
        if got != str(rows):
            fail(case, f"{got} of {rows} rows equal: " + server.psql(
                'select "ID", length("BODY"), length("DATA") from "SCOTT"."DOCS_COPY" order by 1'))
        if os.listdir(tmp):
            fail(case, f"left in the temporary folder: {os.listdir(tmp)}")


def main():
    os.makedirs(WORK_ROOT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="oracle-test.", dir=WORK_ROOT)
    os.chmod(work, 0o755)
    server = Server(SERVER_SCRIPT, work)
    try:
        if server.status == 77:
            sys.stderr.write("skipped: " + server.output)
            return 77
        if server.status != 0:
            fail("server", server.output)
            return 1
        server.superuser("create role scott login password 'tiger' in role talvane")
        server.psql(DICTIONARY)
        server.psql(f"insert into v$instance values ('{socket.gethostname()}')")
        if os.environ.get("ORACLE_TEST_KEEP"):
            import time
            print(server.port, work, flush=True)
            while os.path.exists(os.environ["ORACLE_TEST_KEEP"]):
                time.sleep(1)
        select_sorted(server, work)
        direct_read(server, work)
        direct_path_load(server, work)
        refused_rows(server, work)
        full_streams(server, work)
        large_objects(server, work)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
