#!/usr/bin/env python3
"""Runs sorts and merges through the command program on generated text and checks them against
the real tools: gzip and bzip2 sources (one member and two, whole and cut in half) sorted with
COMPRESSED against GNU sort of the plain text; gzip and bzip2 targets checked with `gzip -t`,
`bzip2 -t` and their decompressed bytes; a merge whose inputs are wildcards of several files
against `sort -m`; an external sort in a memory far too small for its data (tens of sortwork
strings) against GNU sort.
Usage: compressed_files_test.py <talvane program> [megabytes of the gzip source, default 100]
"""
import os
import random
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1])
GZIP_MB = int(sys.argv[2]) if len(sys.argv) > 2 else 100
failures = []
C = dict(os.environ, LC_ALL="C")

# Printable bytes above the blank: a record padded with blanks to the key's length then orders
# as the shorter line does in GNU sort.
TABLE = bytes(10 if i < 4 else 0x21 + i % 94 for i in range(256))


def fail(case, why):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n")


def lines(path, size, seed):
    data = random.Random(seed).randbytes(size).translate(TABLE)
    with open(path, "wb") as f:
        f.write(data + b"\n")


def run(work, arguments):
    done = subprocess.run([TALVANE, "/NOPRODUCTID", *arguments], cwd=work,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=C)
    return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")


def sorted_by_gnu(work, *names):
    return subprocess.run(["sort", "-s", *names], cwd=work, env=C, stdout=subprocess.PIPE,
                          check=True).stdout


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def sort_task(source, target, *options):
    return ["/INFILE", source, "STREAM", "LF", "COMPRESSED", "/KEYS", "1", "CHARACTER", "4000",
            *options, "/OUTFILE", target, "STREAM", "LF"]


def compressed_sources(work, tool, name, size):
    """Whole files, a file of two members and the first half of one."""
    lines(os.path.join(work, f"{name}.a"), size, 1)
    lines(os.path.join(work, f"{name}.b"), size // 10, 2)
    for part in ("a", "b"):
        subprocess.run([tool, "-1", "-k", "-f", f"{name}.{part}"], cwd=work, check=True)
    suffix = ".gz" if tool == "gzip" else ".bz2"
    with open(os.path.join(work, f"{name}.two{suffix}"), "wb") as f:
        f.write(read(os.path.join(work, f"{name}.a{suffix}")))
        f.write(read(os.path.join(work, f"{name}.b{suffix}")))
    whole = read(os.path.join(work, f"{name}.a{suffix}"))
    with open(os.path.join(work, f"{name}.half{suffix}"), "wb") as f:
        f.write(whole[:len(whole) // 2])

    for source, plain in ((f"{name}.a{suffix}", [f"{name}.a"]),
                          (f"{name}.two{suffix}", [f"{name}.a", f"{name}.b"])):
        case = f"{tool} source {source}"
        out = os.path.join(work, "sorted.out")
        if os.path.exists(out):
            os.unlink(out)
        status, messages = run(work, sort_task(source, "sorted.out"))
        if status != 0:
            fail(case, f"exit status {status}\n{messages}")
        elif read(out) != sorted_by_gnu(work, *plain):
            fail(case, "output differs from GNU sort of the plain text")
        if os.path.exists(out):
            os.unlink(out)

    case = f"{tool} source cut in half"
    half = f"{name}.half{suffix}"
    status, messages = run(work, sort_task(half, "sorted.out"))
    expected = f'unexpected end of file encountered for file "{half}".'
    if status != 2 or expected not in messages or os.path.exists(os.path.join(work, "sorted.out")):
        fail(case, f"exit status {status}\n{messages}")
    for part in ("a", "b"):
        os.unlink(os.path.join(work, f"{name}.{part}"))


def compressed_targets(work):
    lines(os.path.join(work, "plain.txt"), 3 * 1000 * 1000, 3)
    expected = sorted_by_gnu(work, "plain.txt")
    for kind, test, decompress in (("GZIP", ["gzip", "-t"], ["gzip", "-dc"]),
                                   ("BZIP2", ["bzip2", "-t"], ["bzip2", "-dc"])):
        case = f"{kind} target"
        target = os.path.join(work, "target.z")
        if os.path.exists(target):
            os.unlink(target)
        status, messages = run(work, ["/INFILE", "plain.txt", "STREAM", "LF",
                                      "/KEYS", "1", "CHARACTER", "4000",
                                      "/OUTFILE", "target.z", "STREAM", "LF", "COMPRESSED", kind])
        if status != 0:
            fail(case, f"exit status {status}\n{messages}")
            continue
        if subprocess.run([*test, target]).returncode != 0:
            fail(case, f"{' '.join(test)} refuses the target")
        elif subprocess.run([*decompress, target], stdout=subprocess.PIPE).stdout != expected:
            fail(case, "the decompressed target differs from GNU sort")


def wildcard_merge(work):
    rng = random.Random(4)
    folder = os.path.join(work, "merge")
    os.mkdir(folder)
    names = ["north1", "north2", "north3", "south1", "south2"]
    for name in names:
        records = sorted(bytes(rng.choice(b"abcdefghijklmnop") for _ in range(rng.randrange(1, 12)))
                         for _ in range(20000))
        with open(os.path.join(folder, name + ".txt"), "wb") as f:
            f.write(b"".join(r + b"\n" for r in records))
    case = "merge of wildcard inputs"
    status, messages = run(folder, ["/MERGE", "/INFILE", "north*.txt", "EXPANDWILDCARDS", "STREAM",
                                    "LF", "/INFILE", "south?.txt", "EXPANDWILDCARDS", "STREAM",
                                    "LF", "/KEYS", "1", "CHARACTER", "12",
                                    "/OUTFILE", "merged.out", "STREAM", "LF"])
    expected = subprocess.run(["sort", "-m", *(n + ".txt" for n in names)], cwd=folder, env=C,
                              stdout=subprocess.PIPE, check=True).stdout
    if status != 0:
        fail(case, f"exit status {status}\n{messages}")
    elif read(os.path.join(folder, "merged.out")) != expected:
        fail(case, "output differs from sort -m")


def external_sort(work):
    """30 MB in a memory of 1 MB: the sort writes some thirty sortwork strings and merges them."""
    lines(os.path.join(work, "external.txt"), 30 * 1000 * 1000, 5)
    case = "external sort of many strings"
    status, messages = run(work, ["/INFILE", "external.txt", "STREAM", "LF",
                                  "/KEYS", "1", "CHARACTER", "4000", "/MEMORY", "1", "MEGABYTES",
                                  "/OUTFILE", "external.out", "STREAM", "LF"])
    if status != 0:
        fail(case, f"exit status {status}\n{messages}")
    elif read(os.path.join(work, "external.out")) != sorted_by_gnu(work, "external.txt"):
        fail(case, "output differs from GNU sort")
    os.unlink(os.path.join(work, "external.txt"))


def main():
    with tempfile.TemporaryDirectory() as work:
        compressed_sources(work, "gzip", "text", GZIP_MB * 1000 * 1000)
        compressed_sources(work, "bzip2", "text", GZIP_MB * 1000 * 1000 // 5)
        compressed_targets(work)
        wildcard_merge(work)
        external_sort(work)
    if failures:
        sys.stderr.write(f"{len(failures)} checks failed\n")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
