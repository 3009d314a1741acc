#!/usr/bin/env python3
"""Runs sorts, copies and merges of stream files in one-byte and wide encodings (UTF-8,
UTF-16BE, UTF-16LE, UTF-32BE, UTF-32LE) through the command program, with the last line ended
by its terminator or not and with the byte-order mark of the file's encoding at its start or not.
The answers are worked out outside: the file is converted with iconv, sorted with GNU sort -s and
encoded again with python3's codecs.

A last line without its terminator is the file's last record, with warning TERMMISSING and status
1, in every encoding (a UTF-16 or UTF-32 file stopped the run as not built after the warning).
The mark of the file's own encoding at the start of a stream file is no character of its first
line (it was sorted as one); a fixed file keeps the mark's bytes as data unless the source asks
for the byte-order-mark option.
Usage: stream_file_ends_test.py <talvane program>
"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
failures = []

# (name in the task, python codec, name for iconv)
ENCODINGS = [("UTF-8", "utf-8", "UTF-8"), ("UTF-16BE", "utf-16-be", "UTF-16BE"),
             ("UTF-16LE", "utf-16-le", "UTF-16LE"), ("UTF-32BE", "utf-32-be", "UTF-32BE"),
             ("UTF-32LE", "utf-32-le", "UTF-32LE")]

# The keys are the first five characters, all ASCII, so that GNU sort's byte columns over UTF-8
# are the same characters. U+0D0A is the bytes CR LF in UTF-16BE (and ends so in UTF-32BE), and
# U+010A holds a line feed byte in both UTF-16 forms: a scan by bytes would end a line there.
LINES = ["delta \u00e9\u00f6", "alpha", "charlie\u4e2d", "echo \u010a", "bravo \u0d0a"]

TERMINATORS = [("LF", "\n"), ("CRLF", "\r\n")]

# Whether the file starts with its encoding's mark, and the source's option for it.
MARKS = [(False, ""), (True, ""), (True, " BOM")]


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why[:2000]}\n")


def run(work, task):
    done = subprocess.run([TALVANE], cwd=work, input=task.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def as_utf8(path, iconv_name):
    """The file's characters as UTF-8, by iconv, its leading mark taken off."""
    text = subprocess.run(["iconv", "-f", iconv_name, "-t", "UTF-8", path], check=True,
                          stdout=subprocess.PIPE).stdout
    return text[3:] if text.startswith(b"\xef\xbb\xbf") else text


def gnu_sort(text, terminator, merge=False, others=()):
    """GNU sort -s by the first five characters of the lines of text (and of others)."""
    raw = terminator.encode()
    lines = [text] + list(others)
    # GNU sort reads lines ended by line feeds; a CR of CRLF is taken off and put back.
    normal = [t.replace(raw, b"\n") if raw != b"\n" else t for t in lines]
    normal = [t if t.endswith(b"\n") or not t else t + b"\n" for t in normal]
    with tempfile.TemporaryDirectory(prefix="stream-ends-sort-") as d:
        names = []
        for i, t in enumerate(normal):
            names.append(os.path.join(d, f"{i}.txt"))
            write(names[-1], t)
        out = subprocess.run(["sort", "-s", "-k1.1,1.5"] + (["-m"] if merge else []) + names,
                             check=True, stdout=subprocess.PIPE,
                             env=dict(os.environ, LC_ALL="C")).stdout
    return out.replace(b"\n", raw) if raw != b"\n" else out


OPERATIONS = {
    "sort": "/INFILE {spec}/KEYS 1 CHARACTER 5\n",
    "copy": "/INFILE {spec}/COPY\n",
    # A merge of the file with itself: equal lines are the same bytes whichever comes first.
    "merge": "/INFILE {spec}/INFILE {spec}/MERGE\n/KEYS 1 CHARACTER 5\n",
}


def expected(operation, plain, term, ended):
    """What the run writes, as UTF-8: the file's lines sorted by GNU sort, or as they are."""
    if operation == "sort":
        return gnu_sort(plain, term)
    if operation == "merge":
        return gnu_sort(plain, term, merge=True, others=[plain])
    return plain if ended else plain + term.encode()


def stream_cases(work):
    source = os.path.join(work, "in.txt")
    for (encoding, codec, iconv_name), (term_name, term), ended, (marked, option), operation in \
            itertools.product(ENCODINGS, TERMINATORS, (True, False), MARKS, OPERATIONS):
        case = (f"{encoding} {term_name} {operation}{'' if ended else ' unended'}"
                f"{' marked' if marked else ''}{option}")
        lines = sorted(LINES) if operation == "merge" else LINES
        text = term.join(lines) + (term if ended else "")
        write(source, (("\ufeff" if marked else "") + text).encode(codec))
        spec = f"in.txt STREAM {term_name}{option} ENCODING {encoding}\n"
        task = (OPERATIONS[operation].format(spec=spec) +
                f"/OUTFILE out.txt OVERWRITE STREAM {term_name} ENCODING {encoding}\n")
        status, log = run(work, task)
        want_status = 0 if ended else 1
        if status != want_status:
            fail(case, f"status {status} (wanted {want_status}): {log}")
            continue
        warned = "(TERMMISSING)" in log
        if warned == ended:
            fail(case, f"TERMMISSING {'issued' if warned else 'missing'}: {log}")
        want = expected(operation, as_utf8(source, iconv_name), term, ended)
        want = want.decode("utf-8").encode(codec)
        got = read(os.path.join(work, "out.txt"))
        if got != want:
            fail(case, f"{got.decode(codec, 'replace')!r} != {want.decode(codec)!r}")


def fixed_cases(work):
    """A fixed file of one-character records keeps its mark as a record of its own, unless the
    source has the byte-order-mark option."""
    for encoding, codec, _ in ENCODINGS[1:]:
        width = len("a".encode(codec))
        body = "dbca".encode(codec)
        data = "\ufeff".encode(codec) + body
        write(os.path.join(work, "in.txt"), data)
        for option, want in (("", data), (" BOM", body)):
            case = f"{encoding} fixed copy{option}"
            task = (f"/INFILE in.txt FIXED {width}{option} ENCODING {encoding}\n/COPY\n"
                    f"/OUTFILE out.txt OVERWRITE FIXED {width} ENCODING {encoding}\n")
            status, log = run(work, task)
            if status != 0:
                fail(case, f"status {status}: {log}")
                continue
            got = read(os.path.join(work, "out.txt"))
            if got != want:
                fail(case, f"{got!r} != {want!r}")


def other_marks(work):
    """The mark of another encoding is data: a UTF-16LE mark in a file read as UTF-16BE is the
    character U+FFFE of the first line, kept by a copy."""
    write(os.path.join(work, "in.txt"), b"\xff\xfe" + "alpha\nbravo\n".encode("utf-16-be"))
    task = ("/INFILE in.txt STREAM LF ENCODING UTF-16BE\n/COPY\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF ENCODING UTF-16BE\n")
    status, log = run(work, task)
    want = b"\xff\xfe" + "alpha\nbravo\n".encode("utf-16-be")
    if status != 0:
        fail("UTF-16BE file with a UTF-16LE mark", f"status {status}: {log}")
    elif read(os.path.join(work, "out.txt")) != want:
        fail("UTF-16BE file with a UTF-16LE mark", repr(read(os.path.join(work, "out.txt"))))


def main():
    work = tempfile.mkdtemp(prefix="stream-file-ends-")
    try:
        stream_cases(work)
        fixed_cases(work)
        other_marks(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.stderr.write(f"{len(failures)} case(s) failed\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
