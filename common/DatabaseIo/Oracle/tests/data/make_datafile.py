#!/usr/bin/env python3
"""Writes a small Oracle-style datafile for the direct read's tests, and the live rows a scan
must find in it.

The file (block size 8192, relative file number 4) holds one table segment: its header at
block 2 lists extent 0 (blocks 2-9) and names an extent map block at 12 that lists extent 1
(blocks 16-23) and extent 2 (blocks 32-39). The high-water mark lies in extent 1 after five
blocks, so blocks 21-23 and extent 2 are never read: they hold rows that must not appear.

Among the rows: a deleted row (flag 0x1C), a row directory entry of -1, a migrated row (its
head piece in block 4, its data in block 17), a row chained over two blocks whose second
column is split between the pieces, a 300-byte column (stored FE 2C 01), nulls, and blocks
with different numbers of transaction slots.

usage: make_datafile.py DATAFILE ROWS.txt [--damage KIND | --typed | --texts | --chars]
       make_datafile.py --big DATAFILE MEBIBYTES [MARK]
ROWS.txt gets one line per live row: the columns as hex, a null as "-", separated by blanks,
sorted. --damage writes one block whose row directory (dir), column length (column) or
chained-row address (chain) points outside the block, or whose first row's head (head), a
one-byte column length (short) or a column's length byte (edge) lies past the block's end, or
whose second row, starting 269 bytes before the end, has columns running past it (far); odd
gives a row of block 9 the flags of a last piece whose last column continues.
--typed gives every live row two more columns, a NUMBER (Oracle's base-100 form: exponent
byte, digit bytes, negative numbers with a 102 end byte) and a DATE (century, year, month,
day, hour, minute, second, each in excess form), shown in ROWS.txt as the decimal text and
YYYY-MM-DD.
--texts puts in blocks 7 and 8, in place of their rows, rows whose second column holds texts of 0-40
bytes: ASCII, and with a byte of the high bit at their start, middle or end, in a well-formed
UTF-8 character or in a sequence that is not one (these the backing table cannot hold); their
lines in ROWS.txt end in "utf8" or "bad", python's strict decoder's verdict on the text.
--chars stores the second column as a CHAR(12) would: every text of 12 bytes, blank-padded
(the chained row's 12 bytes split 5 + 7, the wide row's cut to 12, the migrated row's
with blanks inside).
"""
import datetime
import struct
import sys
from decimal import Decimal

BLOCK = 8192
RFILE = 4


def address(block, rfile=RFILE):
    return (rfile << 22) | block


def oracle_number(value):
    if value == 0:
        return b"\x80"
    negative = value < 0
    whole, _, fraction = format(abs(value), "f").partition(".")
    whole = whole.rjust(len(whole) + len(whole) % 2, "0")
    fraction = fraction + "0" * (len(fraction) % 2)
    text = whole + fraction
    digits = [int(text[i:i + 2]) for i in range(0, len(text), 2)]
    exponent = len(whole) // 2 - 1
    while digits and digits[0] == 0:
        digits.pop(0)
        exponent -= 1
    while digits and digits[-1] == 0:
        digits.pop()
    if not negative:
        return bytes([193 + exponent] + [d + 1 for d in digits])
    return bytes([62 - exponent] + [101 - d for d in digits]) + (b"\x66" if len(digits) < 20 else b"")


def oracle_date(day):
    return bytes([day.year // 100 + 100, day.year % 100 + 100, day.month, day.day, 1, 1, 1])


def typed(n):
    """The NUMBER and DATE columns of row n, each as (stored bytes, shown text) or None."""
    amount = (Decimal(n) * Decimal("1.25") - 40).quantize(Decimal("0.01"))
    day = datetime.date(1999, 12, 31) + datetime.timedelta(days=n * 37)
    return [None if n % 17 == 0 else (oracle_number(amount), str(amount)),
            None if n % 19 == 0 else (oracle_date(day), day.isoformat())]


def column(value):
    if isinstance(value, tuple):
        value = value[0]
    if value is None:
        return b"\xff"
    if len(value) >= 254:
        return b"\xfe" + struct.pack("<H", len(value)) + value
    return bytes([len(value)]) + value


def piece(flag, columns, next_row=None, head_row=None):
    out = bytes([flag, 0, len(columns)])
    if head_row is not None:
        out += struct.pack(">IH", address(head_row[0]), head_row[1])
    if next_row is not None:
        out += struct.pack(">IH", address(next_row[0]), next_row[1])
    for value in columns:
        out += column(value)
    return out


def data_block(pieces, itl=2):
    """A data block with the pieces in its row directory (None: an entry of -1)."""
    block = bytearray(BLOCK)
    block[0] = 0x06
    block[36] = itl
    header = 44 + 24 * itl
    rows = len(pieces)
    struct.pack_into("<H", block, header + 2, rows)
    struct.pack_into("<HH", block, header + 14, 0, rows)
    end = BLOCK
    for i, p in enumerate(pieces):
        if p is None:
            struct.pack_into("<h", block, header + 18 + 2 * i, -1)
            continue
        end -= len(p)
        block[end:end + len(p)] = p
        struct.pack_into("<h", block, header + 18 + 2 * i, end - header)
    assert header + 18 + 2 * rows <= end
    return block


def row(n, name=None):
    return [str(n).encode(), name if name is not None else ("name%d" % n).encode()]


def odd_texts():
    """Texts of 0-40 bytes (every length up to 9, and around 16 and 32): ASCII; with one byte at the
    start, middle or end replaced by a well-formed character of two, three or four bytes or by
    a sequence that is not well-formed (a lone continuation byte, an overlong form, a surrogate,
    a lead byte past F4, a character cut short), the text keeping its length where it can."""
    inserts = [b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\x80", b"\xc0\x80",
               b"\xed\xa0\x80", b"\xf5\x80\x80\x80", b"\xe2\x82"]
    out = []
    for length in list(range(10)) + [12, 15, 16, 17, 20, 24, 31, 32, 33, 40]:
        text = bytes(97 + i % 26 for i in range(length))
        out.append(text)
        for at in sorted({0, length // 2, length - 1}) if length else []:
            for insert in inserts:
                out.append((text[:at] + insert + text[at + 1:])[:max(length, at + len(insert))])
    return out


def well_formed(text):
    try:
        text.decode("utf-8", "strict")
        return True
    except UnicodeDecodeError:
        return False


def big(path, mebibytes, mark=None):
    """A segment of extents of 1024 blocks, every block full of rows; the high-water mark after
    the segment's last block or after MARK blocks of the segment (its header included)."""
    blocks = mebibytes * 1024 * 1024 // BLOCK
    extents = (blocks - 2 + 1023) // 1024
    mark = extents * 1024 if mark is None else mark
    header = bytearray(BLOCK)
    header[0] = 0x10
    struct.pack_into("<II", header, 48, (mark - 1) // 1024, (mark - 1) % 1024 + 1)
    struct.pack_into("<II", header, 92, extents, 0)
    for e in range(extents):
        struct.pack_into("<II", header, 108 + 8 * e, address(2 + 1024 * e), 1024)
    pieces = [piece(0x2C, [str(1000000 + i).encode(), b"name of row %05d" % i]) for i in range(200)]
    data = bytes(data_block(pieces))
    with open(path, "wb") as out:
        out.write(bytes(BLOCK) * 2)
        out.write(bytes(header))
        for _ in range(extents * 1024 - 1):
            out.write(data)
    print(extents * 1024 - 1, "data blocks,", (extents * 1024 - 1) * 200, "rows")


def main():
    if sys.argv[1] == "--big":
        big(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else None)
        return
    path, rows_path = sys.argv[1], sys.argv[2]
    damage = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--damage" else None
    extra = (lambda n: typed(n)) if len(sys.argv) > 3 and sys.argv[3] == "--typed" else (lambda n: [])
    texts = len(sys.argv) > 3 and sys.argv[3] == "--texts"
    chars = len(sys.argv) > 3 and sys.argv[3] == "--chars"
    width = (lambda text: text if text is None else text[:12].ljust(12)) if chars else (lambda t: t)
    blocks = [bytearray(BLOCK) for _ in range(40)]
    blocks[0][0] = 0x0B  # file header
    live = []

    def put(number, pieces, itl=2):
        blocks[number] = data_block(pieces, itl)

    # Segment header: extent 0 listed here, the rest in the map block at 12.
    header = blocks[2]
    header[0] = 0x10
    struct.pack_into("<II", header, 48, 1, 5)
    struct.pack_into("<II", header, 92, 1, address(12))
    struct.pack_into("<II", header, 108, address(2), 8)
    extent_map = blocks[12]
    extent_map[0] = 0x12
    struct.pack_into("<II", extent_map, 20, 2, 0)
    struct.pack_into("<II", extent_map, 36, address(16), 8)
    struct.pack_into("<II", extent_map, 44, address(32), 8)

    n = 0

    def plain(count):
        nonlocal n
        out = []
        for _ in range(count):
            n += 1
            cols = row(n, b"" if n % 11 == 0 else None)
            if n % 13 == 0:
                cols[1] = None
            cols[1] = width(cols[1])
            cols += extra(n)
            out.append(piece(0x2C, cols))
            live.append(cols)
        return out

    # Block 3: rows, a deleted row and an entry of -1.
    deleted = piece(0x1C, row(9999))
    put(3, plain(5) + [deleted, None] + plain(5), itl=2)
    # Block 4: the migrated row's head, and the first piece of a chained row.
    long_name = bytes(range(65, 91)) * 8  # 208 bytes, split 100 + 108
    split = 100
    if chars:
        long_name, split = width(b"chained"), 5
    chained_first = piece(0x29, [b"777", long_name[:split]], next_row=(5, 0))
    put(4, [piece(0x20, [], next_row=(17, 0))] + plain(3) + [chained_first], itl=3)
    live.append([b"777", long_name] + extra(777))
    # Block 5: the chained row's second piece (last, first column continues), then rows.
    put(5, [piece(0x06, [long_name[split:]] + extra(777))] + plain(4), itl=2)
    # Block 6: a 300-byte column.
    wide = width(bytes(97 + (i * 7) % 26 for i in range(300)))  # printable: the table holds it
    put(6, [piece(0x2C, [b"300", wide] + extra(300))] + plain(2), itl=1)
    live.append([b"300", wide] + extra(300))
    for b in (7, 8, 9):
        put(b, plain(40), itl=2)
    if texts:
        del live[-120:-40]
        rows = [[b"t%d" % k, text] for k, text in enumerate(odd_texts())]
        put(7, [piece(0x2C, cols) for cols in rows[0::2]])
        put(8, [piece(0x2C, cols) for cols in rows[1::2]])
        live.extend(cols + [("", "utf8" if well_formed(cols[1]) else "bad")] for cols in rows)
    # Extent 1: blocks 16-20 below the mark; 17 holds the migrated row's data.
    put(16, plain(30))
    migrated = [b"555", width(b"mig   rated" if chars else b"migrated")] + extra(555)
    put(17, [piece(0x0C, migrated, head_row=(4, 0))] + plain(10))
    live.append(migrated)
    for b in (18, 19, 20):
        put(b, plain(25))
    # Above the high-water mark: rows that must never be read.
    for b in (21, 22, 23, 33, 39):
        put(b, [piece(0x2C, [b"-1", b"above the mark"])])

    if damage == "dir":
        struct.pack_into("<h", blocks[8], 44 + 48 + 18 + 2 * 3, 32000)
    elif damage == "column":
        # A column length that runs past the block's end: the last row of block 9.
        b = blocks[9]
        header_at = 44 + 48
        rows = struct.unpack_from("<H", b, header_at + 16)[0]
        first = struct.unpack_from("<h", b, header_at + 18)[0] + header_at
        b[first + 3] = 0xFE
        b[first + 4] = 0xFF
        b[first + 5] = 0x7F
        del rows
    elif damage in ("head", "short", "edge"):
        # The first row piece, the one that ends at the block's end: its 3-byte head put 2
        # bytes before the end (head, block 8); its first column's one-byte length running
        # past the end (short, block 9); its first column running exactly to the end, so that
        # the second column's length byte would lie past it (edge, block 9).
        b = blocks[8] if damage == "head" else blocks[9]
        header_at = 44 + 48
        first = struct.unpack_from("<h", b, header_at + 18)[0] + header_at
        if damage == "head":
            struct.pack_into("<h", b, header_at + 18, BLOCK - 2 - header_at)
        elif damage == "short":
            b[first + 3] = 0xFD
        else:
            b[first + 3] = BLOCK - first - 4
    elif damage == "odd":
        # Block 9's sixth row says it is the last piece and that its last column continues.
        b = blocks[9]
        header_at = 44 + 48
        sixth = struct.unpack_from("<h", b, header_at + 18 + 2 * 5)[0] + header_at
        b[sixth] = 0x2D
    elif damage == "far":
        # Block 9: a row starting more than 256 bytes before the end whose first column length
        # (made 253) puts its second column's length byte on the row at the end, whose bytes
        # make that column run 108 bytes past the block's end.
        at_end = piece(0x2C, [b"7", b"z" * 60])
        runs_over = bytearray(piece(0x2C, [b"8" * 200, b"w"]))
        runs_over[3] = 253
        b = data_block([at_end, bytes(runs_over)] + [piece(0x2C, row(5000 + j)) for j in range(30)])
        blocks[9] = b
    elif damage == "chain":
        b = data_block([piece(0x29, [b"1", b"x"], next_row=(5, 200))], itl=2)
        blocks[7] = b

    with open(path, "wb") as out:
        for b in blocks:
            out.write(bytes(b))

    def shown(cols):
        return " ".join("-" if c is None else c[1] if isinstance(c, tuple) else c.hex()
                        for c in cols)

    with open(rows_path, "w") as out:
        for line in sorted(shown(r) for r in live):
            out.write(line + "\n")


if __name__ == "__main__":
    main()
