#!/usr/bin/env python3
"""A small TDS 5.0 server for the tests of the Sybase access, spoken as FreeTDS's Client-Library
speaks it: the login record answered with LOGINACK, ENVCHANGE and DONE under a chosen version
text; language commands answered from a table store of its own (create table, insert, select,
delete, truncate, "use") or from a script of fixed answers (catalogue texts -> rows); dynamic
prepare and execute; RPC calls of scripted procedures with a return status; options
(format only); cancels; bulk-copy rows; every failure as an EED message.

Every request is logged, one line each, to the log file (the password never is).

Usage: tds_responder.py <script.json> <log file> <port file>
It listens on 127.0.0.1 on a free port, writes the port into the port file once it listens, and
runs until it is terminated; on SIGUSR1 it writes its tables as JSON to "<log file>.tables".

The script (JSON):
  "version": the @@version text;
  "databases": database names "use" accepts;
  "answers": {text: [[value, ...], ...]} columns named "RES", "C2", ... unless "columns" names
  them,
  "columns": {text: [name, ...]};
  "patterns": [[regular expression, rows], ...] answers texts (lower case, spaces collapsed)
  that the expression finds;
  "refuse": {text prefix: [number, severity, message]} fails matching commands (a null number
  sends no message);
  "procedures": {name: {"table": t, "status": n}} inserts the parameters as a row of t;
  "tables": {name: {"columns": "A int, B varchar(8) null", "rows": [[value, ...], ...]}}
  (int, char, varchar, numeric, datetime and money columns);
  "constraints": {table: [column, value]} a row whose column has this value is refused;
  "warnings": [[table, column, value, number, text], ...] an inserted row whose column has this
  value is followed by an informational message.
"""
import json
import os
import re
import signal
import socket
import struct
import sys
import threading
from datetime import datetime, timedelta
from decimal import Decimal

# Packet types.
LOGIN, NORMAL, REPLY, ATTENTION, BULK = 0x02, 0x0F, 0x04, 0x06, 0x07
# Data types.
INT1, INT2, INT4, INT8, INTN = 0x30, 0x34, 0x38, 0xBF, 0x26
CHAR, VARCHAR, LONGCHAR, BINARY, VARBINARY = 0x2F, 0x27, 0xAF, 0x2D, 0x25
NUMN, DECN, FLT8, FLTN, REAL = 0x6C, 0x6A, 0x3E, 0x6D, 0x3B
DATETIME, DATETIMN, MONEY, MONEYN, BIT = 0x3D, 0x6F, 0x3C, 0x6E, 0x32
FIXED = {INT1: 1, INT2: 2, INT4: 4, INT8: 8, FLT8: 8, REAL: 4, DATETIME: 8, MONEY: 8, BIT: 1,
         0x3A: 4, 0x7A: 4}
ONE_BYTE = {INTN, CHAR, VARCHAR, BINARY, VARBINARY, FLTN, DATETIMN, MONEYN, 0x31, 0x93, 0x7B,
            0x68}
FOUR_BYTE = {LONGCHAR, 0xE1}
# Precision -> bytes of a numeric value with its sign byte.
NUMERIC_BYTES = [1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9, 10, 10, 11, 11, 11,
                 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17, 18, 18]
# DONE status bits.
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20
PACKET = 512
EPOCH = datetime(1900, 1, 1)
MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]

lock = threading.Lock()


class Failure(Exception):
    """A server message that fails the command."""

    def __init__(self, number, severity, text):
        super().__init__(text)
        self.number, self.severity, self.text = number, severity, text


class Column:
    def __init__(self, name, kind, length=0, precision=0, scale=0, nullable=False):
        self.name, self.kind, self.nullable = name, kind.lower(), nullable
        self.length, self.precision, self.scale = int(length), int(precision), int(scale)

    def fmt(self):
        """(type, length info bytes) of the column in a row format."""
        if self.kind == "int":
            return INTN, bytes([4])
        if self.kind == "numeric":
            return NUMN, bytes([NUMERIC_BYTES[self.precision], self.precision, self.scale])
        if self.kind == "datetime":
            return DATETIMN, bytes([8])
        if self.kind == "money":
            return MONEYN, bytes([8])
        return (CHAR if self.kind == "char" else VARCHAR), bytes([self.length])

    def encode(self, value):
        if value is None:
            return b"\x00"
        if self.kind == "int":
            return b"\x04" + struct.pack("<i", int(value))
        if self.kind == "numeric":
            units = int((Decimal(str(value)) * (10 ** self.scale)).to_integral_value())
            size = NUMERIC_BYTES[self.precision]
            body = bytes([1 if units < 0 else 0]) + abs(units).to_bytes(size - 1, "big")
            return bytes([size]) + body
        if self.kind == "datetime":
            return b"\x08" + datetime_bytes(value)
        if self.kind == "money":
            units = int(value * 10000)
            return b"\x08" + struct.pack("<iI", units >> 32, units & 0xFFFFFFFF)
        data = str(value).encode("latin-1")
        if self.kind == "char":
            data = data.ljust(self.length)
        if not data:
            data = b" "  # an empty text is one blank in TDS 5.0
        return bytes([len(data)]) + data

    def accept(self, value):
        """The stored form of a value given in a command."""
        if value is None:
            return None
        if self.kind == "int":
            return int(Decimal(str(value).strip()))
        if self.kind == "numeric":
            return Decimal(str(value).strip()).quantize(Decimal(1).scaleb(-self.scale))
        if self.kind == "datetime":
            return value if isinstance(value, datetime) else parse_datetime(str(value))
        if self.kind == "money":
            return Decimal(str(value).strip()).quantize(Decimal("0.0001"))
        text = str(value)
        if len(text.rstrip()) > self.length:
            raise Failure(8152, 16, "String or binary data would be truncated.")
        return text.rstrip() if self.kind == "varchar" else text.ljust(self.length)


class Table:
    def __init__(self, columns):
        self.columns = columns
        self.rows = []


class Store:
    def __init__(self, script):
        self.script = script
        self.tables = {}
        for name, t in script.get("tables", {}).items():
            table = self.create(name, t["columns"])
            table.rows = [self.converted(table, r) for r in t.get("rows", [])]

    def create(self, name, definition):
        """A table from the column list of a CREATE TABLE: int, char(n), varchar(n) and
        numeric(p,s) columns, NOT NULL unless NULL is given."""
        columns = []
        for part in re.split(r",(?![^(]*\))", definition):
            c = re.match(r"\s*(\w+)\s+(\w+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?\s*(not null|null)?",
                         part, re.I)
            kind = c.group(2).lower()
            kind = {"integer": "int", "decimal": "numeric"}.get(kind, kind)
            size = int(c.group(3) or 0)
            text = kind in ("char", "varchar")
            columns.append(Column(c.group(1), kind, size if text else 0, 0 if text else size,
                                  int(c.group(4) or 0), (c.group(5) or "").lower() == "null"))
        table = Table(columns)
        self.tables[name.split(".")[-1].lower()] = table
        return table

    def table(self, name):
        key = name.split(".")[-1].strip('"').lower()
        if key not in self.tables:
            raise Failure(208, 16, f"{name} not found. Specify owner.objectname or use sp_help "
                                   "to check whether the object exists (sp_help may produce lots "
                                   "of output).")
        return key, self.tables[key]

    def converted(self, table, values):
        if len(values) != len(table.columns):
            raise Failure(213, 16, "Insert error: column name or number of supplied values does "
                                   "not match table definition.")
        return [c.accept(v) for c, v in zip(table.columns, values)]

    def insert(self, name, values):
        key, table = self.table(name)
        row = self.converted(table, values)
        rule = self.script.get("constraints", {}).get(key)
        if rule:
            index = [c.name.lower() for c in table.columns].index(rule[0].lower())
            if row[index] is not None and str(row[index]).strip() == str(rule[1]):
                raise Failure(548, 16, "Check constraint violation occurred.")
        table.rows.append(row)
        return row


def literal_values(text):
    """The values of a VALUES list: quoted texts, numbers and NULL."""
    values = []
    for m in re.finditer(r"\s*('(?:[^']|'')*'|[^,]+)\s*(,|$)", text):
        item = m.group(1).strip()
        if item.startswith("'"):
            values.append(item[1:-1].replace("''", "'"))
        elif item.lower() == "null":
            values.append(None)
        else:
            values.append(item)
    return values


class Session:
    """One client connection."""
    spids = 10

    def __init__(self, sock, store, log):
        self.sock, self.store, self.log = sock, store, log
        self.database = "master"
        self.format_only = False
        self.dynamic = {}
        self.bulk = None
        self.out = bytearray()
        with lock:
            Session.spids += 1
            self.spid = Session.spids

    # ---- packets
    def read_message(self):
        kind, data = None, bytearray()
        while True:
            header = self.receive(8)
            if header is None:
                return None, None
            kind = header[0]
            length = struct.unpack(">H", header[2:4])[0]
            data += self.receive(length - 8) or b""
            if header[1] & 1:
                return kind, bytes(data)

    def receive(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return bytes(data)

    def flush(self):
        data, number = bytes(self.out), 1
        self.out = bytearray()
        step = PACKET - 8
        for i in range(0, max(len(data), 1), step):
            part = data[i:i + step]
            last = 1 if i + step >= len(data) else 0
            self.sock.sendall(struct.pack(">BBHHBB", REPLY, last, len(part) + 8, 0, number & 0xFF,
                                          0) + part)
            number += 1

    def write_log(self, line):
        with lock:
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(line.replace("\n", " ") + "\n")

    # ---- tokens
    def done(self, status=0, count=None, token=0xFD):
        if count is not None:
            status |= DONE_COUNT
        self.out += struct.pack("<BHHi", token, status, 0, count or 0)

    def message(self, number, severity, text):
        body = (struct.pack("<iBB", number, 1, severity) + b"\x05ZZZZZ" + b"\x00"
                + struct.pack("<H", 0) + struct.pack("<H", len(text)) + text.encode("latin-1")
                + b"\x07TDSTEST" + b"\x00" + struct.pack("<H", 1))
        self.out += struct.pack("<BH", 0xE5, len(body)) + body

    def envchange(self, kind, new, old):
        body = bytes([kind, len(new)]) + new.encode() + bytes([len(old)]) + old.encode()
        self.out += struct.pack("<BH", 0xE3, len(body)) + body

    def rows(self, columns, rows):
        body = struct.pack("<H", len(columns))
        for c in columns:
            kind, info = c.fmt()
            name = c.name.encode()
            body += bytes([len(name)]) + name + bytes([0x30 if c.nullable else 0x10]) + struct.pack("<i", 0) + bytes([kind])
            body += info + b"\x00"
        self.out += struct.pack("<BH", 0xEE, len(body)) + body
        if self.format_only:
            return
        for r in rows:
            self.out += b"\xD1" + b"".join(c.encode(v) for c, v in zip(columns, r))

    # ---- requests
    def login(self, data):
        def field(offset, size):
            return data[offset:offset + data[offset + size]].decode("latin-1")
        user = field(31, 30)
        password = field(62, 30)
        server = field(171, 30)
        self.write_log(f"login {server} user {user}")
        expected = self.store.script.get("logins", {})
        if expected and expected.get(user) != password:
            self.message(4002, 14, "Login failed.")
            self.out += struct.pack("<BHB", 0xAD, 10, 6) + b"\x05\x00\x00\x00\x00" + bytes(4)
            self.done(DONE_ERROR)
            self.flush()
            return False
        self.envchange(1, "master", "")
        name = b"sql server"
        body = bytes([5]) + b"\x05\x00\x00\x00" + bytes([len(name)]) + name + b"\x0f\x00\x03\x00"
        self.out += struct.pack("<BH", 0xAD, len(body)) + body
        self.done()
        self.flush()
        return True

    def answer(self, text):
        """Runs a language command, writing its result tokens."""
        sql = text.strip()
        low = re.sub(r"\s+", " ", sql.lower())
        script = self.store.script
        for prefix, (number, severity, message) in script.get("refuse", {}).items():
            if low.startswith(prefix.lower()):
                raise Failure(number, severity, message)
        answer = script.get("answers", {}).get(sql)
        for pattern, rows in script.get("patterns", []):
            if answer is None and re.search(pattern, low):
                answer = rows
        if answer is not None:
            rows = answer
            count = len(rows[0]) if rows else 1
            names = script.get("columns", {}).get(sql, ["RES"] + [f"C{i}" for i in
                                                                  range(2, count + 1)])
            width = max([len(str(v)) for r in rows for v in r] + [1])
            columns = [Column(n, "varchar", max(width, 30)) for n in names]
            self.rows(columns, [[None if v is None else str(v) for v in r] for r in rows])
            return len(rows)
        m = re.match(r"use (\S+)$", low)
        if m:
            if m.group(1) not in script.get("databases", []):
                raise Failure(911, 11, f"Attempt to locate entry in sysdatabases for database "
                                       f"'{m.group(1)}' by name failed - no entry found under "
                                       "that name. Make sure that name is entered properly.")
            self.envchange(1, m.group(1), self.database)
            self.message(5701, 10, f"Changed database context to '{m.group(1)}'.\n")
            self.database = m.group(1)
            return None
        m = re.match(r"set fmtonly on (select .*) set fmtonly off$", low)
        if m:
            self.format_only, kept = True, self.format_only
            try:
                self.answer(m.group(1))
            finally:
                self.format_only = kept
            return None
        if low == "select @@spid":
            self.rows([Column("", "int")], [[self.spid]])
            return 1
        if low == "select ver = @@version":
            self.rows([Column("ver", "varchar", 255)], [[script["version"]]])
            return 1
        if low.startswith("select cast(suser_name() as char)"):
            self.rows([Column("username", "char", 30)], [[script.get("user", "u")]])
            return 1
        if re.match(r"set \w+ (on|off)$", low):
            return None
        if re.match(r"(commit|rollback)( tran| transaction)?$", low):
            return None
        m = re.match(r"create table (\S+) ?\((.*)\)$", sql, re.S | re.I)
        if m:
            self.store.create(m.group(1), m.group(2))
            return None
        m = re.match(r"insert\s+into (\S+)\s*(?:\(([^)]*)\))?\s*values\s*\((.*)\)$", sql, re.S | re.I)
        if m:
            row = self.store.insert(m.group(1), literal_values(m.group(3)))
            for table, column, value, number, text in script.get("warnings", []):
                key, target = self.store.table(m.group(1))
                index = [c.name.lower() for c in target.columns].index(column.lower())
                if key == table and str(row[index]).strip() == value:
                    self.message(number, 10, text)
            return 1
        m = re.match(r"select (count\(\*\)|\*|[\w, ]+) from (\S+)(?: order by (\w+))?$", low)
        if m:
            key, table = self.store.table(m.group(2))
            if m.group(1) == "count(*)":
                self.rows([Column("", "int")], [[len(table.rows)]])
                return 1
            columns, rows = table.columns, list(table.rows)
            if m.group(1) != "*":
                names = [n.strip() for n in m.group(1).split(",")]
                index = [[c.name.lower() for c in table.columns].index(n) for n in names]
                columns = [table.columns[i] for i in index]
                rows = [[r[i] for i in index] for r in rows]
            self.rows(columns, rows)
            return len(rows)
        m = re.match(r"(delete from|truncate table) (\S+)$", low)
        if m:
            key, table = self.store.table(m.group(2))
            count = len(table.rows)
            table.rows = []
            return count if m.group(1) == "delete from" else None
        m = re.match(r"insert bulk (\S+)$", low)
        if m:
            self.bulk = self.store.table(m.group(1))
            return None
        raise Failure(102, 15, f"Incorrect syntax near '{sql[:30]}'.")

    def run(self, logged, call):
        """Answers one command; a failure becomes an EED and a DONE with the error bit (a
        failure without a number only the DONE)."""
        self.write_log(logged)
        try:
            count = call()
            self.done(count=count)
        except Failure as f:
            if f.number is not None:
                self.message(f.number, f.severity, f.text)
            self.done(DONE_ERROR)
        self.flush()

    def tokens(self, data):
        """The client's request tokens of one message."""
        p, params, formats, request = 0, [], [], None
        while p < len(data):
            token = data[p]
            if token == 0x21:  # LANGUAGE
                size = struct.unpack("<i", data[p + 1:p + 5])[0]
                request = ("language", data[p + 6:p + 5 + size].decode("latin-1"))
                p += 5 + size
            elif token in (0xE7, 0xA3):  # DYNAMIC, DYNAMIC2
                wide = token == 0xA3
                size = struct.unpack("<i" if wide else "<H", data[p + 1:p + (5 if wide else 3)])[0]
                q = p + (5 if wide else 3)
                kind, idlen = data[q], data[q + 2]
                ident = data[q + 3:q + 3 + idlen].decode()
                q += 3 + idlen
                slen = struct.unpack("<i" if wide else "<H", data[q:q + (4 if wide else 2)])[0]
                q += 4 if wide else 2
                request = ("dynamic", kind, ident, data[q:q + slen].decode("latin-1"))
                p = p + (5 if wide else 3) + size
            elif token == 0xE6:  # DBRPC
                size = struct.unpack("<H", data[p + 1:p + 3])[0]
                nlen = data[p + 3]
                request = ("rpc", data[p + 4:p + 4 + nlen].decode("latin-1"))
                p += 3 + size
            elif token in (0xEC, 0x20):  # PARAMFMT, PARAMFMT2
                wide = token == 0x20
                size = struct.unpack("<i" if wide else "<H", data[p + 1:p + (5 if wide else 3)])[0]
                q = p + (5 if wide else 3)
                end = q + size
                count = struct.unpack("<H", data[q:q + 2])[0]
                q += 2
                formats = []
                for _ in range(count):
                    nlen = data[q]
                    name = data[q + 1:q + 1 + nlen].decode()
                    q += 1 + nlen + (4 if wide else 1) + 4
                    kind = data[q]
                    q += 1
                    info = ()
                    if kind in ONE_BYTE:
                        info = (data[q],)
                        q += 1
                    elif kind in (NUMN, DECN):
                        info = (data[q], data[q + 1], data[q + 2])
                        q += 3
                    elif kind in FOUR_BYTE:
                        info = (struct.unpack("<i", data[q:q + 4])[0],)
                        q += 4
                    q += 1 + data[q]  # locale
                    formats.append((name, kind, info))
                p = end
            elif token == 0xD7:  # PARAMS
                q = p + 1
                for name, kind, info in formats:
                    value, q = decode_value(data, q, kind, info)
                    params.append(value)
                p = q
            elif token == 0x71:  # LOGOUT
                request = ("logout",)
                p += 2
            elif token == 0xA6:  # OPTIONCMD
                size = struct.unpack("<H", data[p + 1:p + 3])[0]
                command, option, alen = data[p + 3], data[p + 4], data[p + 5]
                arg = data[p + 6:p + 6 + alen]
                request = ("option", command, option, arg)
                p += 3 + size
            else:
                raise Failure(102, 15, f"token {token:#x} not understood")
        return request, params

    def serve(self):
        kind, data = self.read_message()
        if kind != LOGIN or not self.login(data):
            return
        while True:
            kind, data = self.read_message()
            if kind is None:
                return
            if kind == ATTENTION:
                self.write_log("cancel")
                self.done(DONE_ATTN)
                self.flush()
                continue
            if kind == BULK:
                self.bulk_rows(data)
                continue
            try:
                request, params = self.tokens(data)
            except Failure as f:
                self.write_log(f"unknown {data[:40].hex()}")
                self.message(f.number, f.severity, f.text)
                self.done(DONE_ERROR)
                self.flush()
                continue
            self.dispatch(request, params)

    def dispatch(self, request, params):
        if request[0] == "language":
            self.run("language " + request[1], lambda: self.answer(request[1]))
        elif request[0] == "option":
            _, command, option, arg = request
            on = bool(arg and arg[0])
            self.write_log(f"option {option} {int(on)}")
            if option == 24:  # format only
                self.format_only = on
            self.done()
            self.flush()
        elif request[0] == "dynamic":
            _, kind, ident, text = request
            if kind == 0x01:  # prepare: "create proc <id> as <statement>"
                statement = re.sub(r"^create proc \S+ as ", "", text, flags=re.I)
                self.dynamic[ident] = statement
                self.write_log(f"prepare {ident} {statement}")
                self.out += struct.pack("<BHBB", 0xE7, 3 + len(ident), 0x20, 0) + bytes(
                    [len(ident)]) + ident.encode()
                self.done()
                self.flush()
            elif kind == 0x02:  # execute
                statement = self.dynamic.get(ident, "")
                self.run(f"execute {ident} {params_text(params)}",
                         lambda: self.execute(statement, params))
            elif kind == 0x04:  # deallocate
                self.dynamic.pop(ident, None)
                self.write_log(f"deallocate {ident}")
                self.out += struct.pack("<BHBB", 0xE7, 3 + len(ident), 0x20, 0) + bytes(
                    [len(ident)]) + ident.encode()
                self.done()
                self.flush()
            else:
                self.run(f"dynamic {kind:#x} {ident}", not_understood)
        elif request[0] == "rpc":
            self.procedure(request[1], params)
        elif request[0] == "logout":
            self.write_log("logout")
            self.done()
            self.flush()

    def execute(self, statement, params):
        values = iter(params)
        text = re.sub(r"\?", lambda _: sql_literal(next(values)), statement)
        return self.answer(text)

    def procedure(self, name, params):
        self.write_log(f"rpc {name} {params_text(params)}")
        procedure = self.store.script.get("procedures", {}).get(name.lower())
        try:
            if procedure is None:
                raise Failure(2812, 16, f"Stored procedure '{name}' not found.")
            self.store.insert(procedure["table"], params)
            self.out += struct.pack("<Bi", 0x79, procedure.get("status", 0))
            self.done(count=1, token=0xFE)
        except Failure as f:
            self.message(f.number, f.severity, f.text)
            self.out += struct.pack("<Bi", 0x79, -6)
            self.done(DONE_ERROR, token=0xFE)
        self.flush()

    def bulk_rows(self, data):
        """A batch of bulk-copy rows, each a length word and a row in the server's row format:
        the count of variable columns, a row number, the fixed columns, the row length, the
        variable columns and their offset table (reversed, after its count). The batch is
        stored whole or, when a row is refused, not at all."""
        if self.bulk is None:
            self.write_log("bulk rows without insert bulk")
            self.message(4806, 16, "You cannot run the non-logged version of bulk copy.")
            self.done(DONE_ERROR)
            self.flush()
            return
        name, table = self.bulk
        rows, p = [], 0
        while p + 2 <= len(data):
            size = struct.unpack("<H", data[p:p + 2])[0]
            rows.append(bulk_row(table, data[p + 2:p + 2 + size]))
            p += 2 + size
        self.write_log(f"bulk {name} {len(rows)} rows")
        try:
            kept = list(table.rows)
            try:
                for row in rows:
                    self.store.insert(name, row)
            except Failure:
                table.rows = kept
                raise
            self.done(count=len(rows))
        except Failure as f:
            self.message(f.number, f.severity, f.text)
            self.done(DONE_ERROR, count=0)
        self.flush()


def bulk_row(table, row):
    """The values of one bulk-copy row of the table (rows under 256 bytes)."""
    values, fixed, variable = [], 2, []
    # The offset table: its count, then the offsets from the last to the first.
    if row[0]:
        n = row[0] + 1
        offsets = list(reversed(row[len(row) - n:]))
        variable = [row[offsets[i]:offsets[i + 1]] for i in range(n - 1)]
    for c in table.columns:
        kind, info = c.fmt()
        if kind == CHAR and not c.nullable:
            raw = row[fixed:fixed + c.length]
            fixed += c.length
        else:
            raw = variable.pop(0) if variable else b""
            if not raw:
                values.append(None)
                continue
        if kind in (DATETIMN, MONEYN):
            values.append(decode_value(bytes([len(raw)]) + raw, 0, kind, info)[0])
        elif kind == INTN:
            values.append(int.from_bytes(raw, "little", signed=True))
        elif kind == NUMN:
            units = int.from_bytes(raw[1:], "big")
            values.append(Decimal(-units if raw[0] else units).scaleb(-c.scale))
        else:
            values.append(raw.decode("latin-1"))
    return values


def not_understood():
    raise Failure(102, 15, "dynamic request not understood")


def decode_value(data, q, kind, info):
    if kind in FIXED:
        size = FIXED[kind]
        raw = data[q:q + size]
        q += size
    elif kind in FOUR_BYTE:
        size = struct.unpack("<i", data[q:q + 4])[0]
        raw = data[q + 4:q + 4 + size]
        q += 4 + size
    else:
        size = data[q]
        raw = data[q + 1:q + 1 + size]
        q += 1 + size
        if size == 0:
            return None, q
    if kind in (INT1, INT2, INT4, INT8) or kind == INTN:
        return int.from_bytes(raw, "little", signed=True), q
    if kind in (NUMN, DECN):
        units = int.from_bytes(raw[1:], "big")
        value = Decimal(-units if raw[0] else units).scaleb(-info[2])
        return value, q
    if kind in (DATETIME, DATETIMN) and len(raw) == 8:
        days, ticks = struct.unpack("<iI", raw)
        return EPOCH + timedelta(days=days, milliseconds=round(ticks * 10 / 3)), q
    if kind in (MONEY, MONEYN) and len(raw) == 8:
        high, low = struct.unpack("<iI", raw)
        return Decimal((high << 32) | low).scaleb(-4), q
    if kind == MONEYN and len(raw) == 4:
        return Decimal(struct.unpack("<i", raw)[0]).scaleb(-4), q
    if kind in (FLT8, FLTN) and len(raw) == 8:
        return struct.unpack("<d", raw)[0], q
    return raw.decode("latin-1"), q


def parse_datetime(text):
    """A date and time text as the client writes them ("Jan 01 1900 01:05:00.000PM", the
    seconds and fraction optional) or in the ISO form."""
    text = text.strip()
    m = re.match(r"(\w{3}) +(\d+) +(\d{4})(?: +(\d+):(\d+)(?::(\d+)(?:[.:](\d+))?)? *([AP]M)?)?$",
                 text, re.I)
    if m is None:
        try:
            return datetime.fromisoformat(text)
        except ValueError:
            raise Failure(249, 16, f"Syntax error during implicit conversion of VARCHAR value "
                                   f"'{text}' to a DATETIME field.") from None
    hour = int(m.group(4) or 0)
    if m.group(8):
        hour = hour % 12 + (12 if m.group(8).upper() == "PM" else 0)
    fraction = (m.group(7) or "0").ljust(3, "0")[:3]
    return datetime(int(m.group(3)), MONTHS.index(m.group(1).lower()) + 1, int(m.group(2)),
                    hour, int(m.group(5) or 0), int(m.group(6) or 0), int(fraction) * 1000)


def datetime_bytes(value):
    """Days since 1900-01-01 and the time of day in 300ths of a second."""
    since = value - EPOCH
    ticks = round((since.seconds * 1000 + since.microseconds // 1000) * 3 / 10)
    return struct.pack("<iI", since.days, ticks)


def sql_literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return str(value)


def params_text(params):
    return "|".join("NULL" if v is None else str(v) for v in params)


def main():
    script_path, log, port_file = sys.argv[1:4]
    with open(script_path, encoding="utf-8") as f:
        store = Store(json.load(f))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(port_file + ".tmp", port_file)

    def dump(*_):
        """The store as JSON beside the log (on SIGUSR1), for the tests to compare."""
        with lock:
            tables = {name: [[None if v is None else str(v) for v in row] for row in t.rows]
                      for name, t in store.tables.items()}
        with open(log + ".tables.tmp", "w", encoding="utf-8") as f:
            json.dump(tables, f)
        os.replace(log + ".tables.tmp", log + ".tables")

    signal.signal(signal.SIGUSR1, dump)

    def serve(sock):
        try:
            Session(sock, store, log).serve()
        except (OSError, ConnectionError):
            pass
        finally:
            sock.close()

    while True:
        sock, _ = listener.accept()
        threading.Thread(target=serve, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    main()
