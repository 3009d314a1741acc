#!/usr/bin/env python3
"""Runs the command program where its output or its inputs meet trouble, provoked for real, and
checks that nothing is lost and nothing is left behind: the exit status, the numbered message,
the target (the whole old content or the complete new one, never a mix), no temporary file beside
the target and an empty work folder.

- A sort onto its own input (plain, gzip and bzip2 targets, through a symbolic or a hard link,
  and where the target's folder takes no new file so that it is written in place), and a tag
  sort onto its own input, give GNU sort's order; a tag sort never writes over its input in
  place (it reads its records back from the input while it writes).
- A tag sort whose input is cut while the records are read back, and a sortwork file cut before
  the merge reads it, stop with message 1407 naming the file.
- A copy and a merge of gzip and bzip2 sources read the records, not the compressed bytes.
- A run whose output meets the file-size limit or a full file system leaves the old target as it
  was (and makes no new one); of two runs writing one target, the last to finish wins whole.
- A condition on a field beyond the end of a short record warns and takes the value as missing,
  for every data type, and never stops with an internal error.

Rows that need a small file system of their own mount a tmpfs, which needs root; without it they
are reported as skipped.
Usage: output_safety_test.py <talvane program>
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

TALVANE = os.path.realpath(sys.argv[1])
failures = []
passed = 0
skipped = 0
mounted = []


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)
        print("failed: " + what, file=sys.stderr)


def talvane(args, cwd, preexec=None, stdout=None):
    """Runs the task given as arguments; the exit status and the message lines."""
    done = subprocess.run([TALVANE, "/NOPRODUCTID"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                          preexec_fn=preexec)
    return done.returncode, done.stdout.decode(errors="replace")


def start(args, cwd):
    return subprocess.Popen([TALVANE, "/NOPRODUCTID"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finish(process):
    out, _ = process.communicate(timeout=300)
    return process.returncode, out.decode(errors="replace")


def gnu_sort(options, files, cwd):
    return subprocess.run(["sort", "-s"] + options + files, cwd=cwd, check=True,
                          env=dict(os.environ, LC_ALL="C"), stdout=subprocess.PIPE).stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def leftovers(folder):
    """Temporary files of targets left in the folder."""
    return [n for n in os.listdir(folder) if n.startswith(".") and n.endswith(".tlv")]


def lines(count, seed, width=40):
    rng = random.Random(seed)
    return b"".join(("%08d|%s:%d|" % (rng.randrange(10 ** 8), seed, i)).ljust(width, "x").encode()
                    + b"\n" for i in range(count))


def fresh(name):
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    os.makedirs(os.path.join(folder, "ws"))
    return folder


def tmpfs(folder, size):
    """Mounts a small tmpfs on the folder; False when this process may not."""
    os.makedirs(folder, exist_ok=True)
    if os.geteuid() != 0:
        return False
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                      stderr=subprocess.DEVNULL).returncode != 0:
        return False
    mounted.append(folder)
    return True


def skip(what):
    global skipped
    skipped += 1
    print("skipped (needs root to mount a tmpfs): " + what, file=sys.stderr)


def no_sortwork(folder, what):
    check(os.listdir(folder) == [], what + ": work folder holds " + repr(os.listdir(folder)))


KEYS = ["/KEYS", "1", "CHARACTER", "8"]


# ---- A sort onto its own input ---------------------------------------------------------------
def sorts_in_place():
    # (row, target name, how the source is stored, target options, how the target is read back)
    rows = [
        ("plain", "in.txt", None, [], None),
        ("gzip", "in.txt", "gzip", ["COMPRESSED", "GZIP"], ["gzip", "-dc"]),
        ("bzip2", "in.txt", "bzip2", ["COMPRESSED", "BZIP2"], ["bzip2", "-dc"]),
        ("through a symbolic link", "link.txt", None, [], None),
        ("through a hard link", "alias.txt", None, [], None),
    ]
    for row, target, packer, options, reader in rows:
        d = fresh("inplace-" + row.replace(" ", "-"))
        original = lines(3000, 1)
        write(os.path.join(d, "orig.txt"), original)
        expected = gnu_sort(["-k1.1,1.8"], ["orig.txt"], d)
        source = original if packer is None else subprocess.run(
            [packer, "-c", "orig.txt"], cwd=d, check=True, stdout=subprocess.PIPE).stdout
        write(os.path.join(d, "in.txt"), source)
        os.chmod(os.path.join(d, "in.txt"), 0o640)
        if target == "link.txt":
            os.symlink("in.txt", os.path.join(d, "link.txt"))
        if target == "alias.txt":
            os.link(os.path.join(d, "in.txt"), os.path.join(d, "alias.txt"))
        compressed = ["COMPRESSED"] if packer else []
        status, log = talvane(["/INFILE", "in.txt", "STREAM", "LF"] + compressed + KEYS +
                              ["/OUTFILE", target, "OVERWRITE", "STREAM", "LF"] + options +
                              ["/WORKSPACE", "ws"], d)
        what = "sort onto its input (%s)" % row
        check(status == 0, "%s: exit status %d\n%s" % (what, status, log))
        written = read(os.path.join(d, target))
        if reader is not None:
            written = subprocess.run(reader + [target], cwd=d, stdout=subprocess.PIPE).stdout
        check(written == expected, what + ": the target is not GNU sort's order of the input")
        check(leftovers(d) == [], what + ": temporary files left " + repr(leftovers(d)))
        no_sortwork(os.path.join(d, "ws"), what)
        if target == "link.txt":
            check(os.path.islink(os.path.join(d, "link.txt")), what + ": the link was replaced")
        if target == "alias.txt":
            check(sorted(read(os.path.join(d, "in.txt")).splitlines()) ==
                  sorted(original.splitlines()),
                  what + ": the other name of the input lost its records")
        else:
            check(os.stat(os.path.join(d, "in.txt")).st_mode & 0o777 == 0o640,
                  what + ": the replaced file's mode is not kept")


def as_nobody():
    """Makes the child run as the user nobody, who may write the files the test gives it but
    not the folders around them."""
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def nobody_may_run(what):
    """True when this process may run the program as the user nobody (as root, with a program
    nobody may reach); else the row is reported as skipped."""
    global skipped
    if os.geteuid() == 0 and subprocess.run(
            [TALVANE, "-h"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=as_nobody).returncode == 0:
        os.chmod(WORK, 0o755)
        return True
    skipped += 1
    print("skipped (needs root, and a program the user nobody may run): " + what, file=sys.stderr)
    return False


def sorts_in_place_where_no_file_is_made():
    """A target whose folder takes no new file cannot be written aside: it is written where it
    stands, and the sort onto its own input (plain, gzip, bzip2) still gives GNU sort's order.
    The user nobody runs the program in a folder of root's that holds nobody's files."""
    rows = [
        ("plain", None, [], None),
        ("gzip", "gzip", ["COMPRESSED", "GZIP"], ["gzip", "-dc"]),
        ("bzip2", "bzip2", ["COMPRESSED", "BZIP2"], ["bzip2", "-dc"]),
    ]
    for row, packer, options, reader in rows:
        what = "sort onto its input in a folder that takes no new file (%s)" % row
        if not nobody_may_run(what):
            continue
        d = fresh("locked-" + row)
        os.chown(os.path.join(d, "ws"), 65534, 65534)
        original = lines(20000, 7)
        write(os.path.join(d, "orig"), original)
        expected = gnu_sort(["-k1.1,1.8"], ["orig"], d)
        os.unlink(os.path.join(d, "orig"))
        source = original if packer is None else subprocess.run(
            [packer, "-c"], input=original, check=True, stdout=subprocess.PIPE).stdout
        write(os.path.join(d, "in.txt"), source)
        os.chown(os.path.join(d, "in.txt"), 65534, 65534)
        compressed = ["COMPRESSED"] if packer else []
        status, log = talvane(["/INFILE", "in.txt", "STREAM", "LF"] + compressed + KEYS +
                              ["/OUTFILE", "in.txt", "OVERWRITE", "STREAM", "LF"] + options +
                              ["/WORKSPACE", "ws"], d, preexec=as_nobody)
        check(status == 0, "%s: exit status %d\n%s" % (what, status, log))
        written = read(os.path.join(d, "in.txt"))
        if reader is not None:
            written = subprocess.run(reader, input=written, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL).stdout
        check(written == expected, what + ": the target is not GNU sort's order of the input")
        check(sorted(os.listdir(d)) == ["in.txt", "ws"], what + ": files left " +
              repr(os.listdir(d)))
        no_sortwork(os.path.join(d, "ws"), what)


# ---- Tag sorts: onto their input, and an input cut while it is read back ---------------------
def fixed_records(count, seed):
    # Records of 5,000 bytes, the last a line feed, so that GNU sort reads them as lines.
    rng = random.Random(seed)
    return b"".join(("%08d-%05d" % (rng.randrange(10 ** 8), i)).ljust(4999, "x").encode() + b"\n"
                    for i in range(count))


TAG_TASK = ["5000", "FIXED"] + KEYS + ["/MEMORY", "1", "MEGABYTES", "/WORKSPACE", "small"]


def tag_sorts():
    for target in ["in.dat", "link.dat"]:
        what = "tag sort onto its input (target %s)" % target
        d = fresh("tag-" + target)
        if not tmpfs(os.path.join(d, "small"), "1m"):
            skip(what)
            continue
        write(os.path.join(d, "in.dat"), fixed_records(3000, 3))
        expected = gnu_sort(["-k1.1,1.8"], ["in.dat"], d)
        os.symlink("in.dat", os.path.join(d, "link.dat"))
        status, log = talvane(["/INFILE", "in.dat"] + TAG_TASK[:2] + TAG_TASK[2:6] +
                              ["/OUTFILE", target, "OVERWRITE", "5000", "FIXED"] + TAG_TASK[6:], d)
        check(status == 0, "%s: exit status %d\n%s" % (what, status, log))
        check("(TRYTAG)" in log, what + ": the sortwork room did not make a tag sort\n" + log)
        check(read(os.path.join(d, "in.dat")) == expected,
              what + ": the target is not GNU sort's order of the input")
        check(leftovers(d) == [], what + ": temporary files left")
        no_sortwork(os.path.join(d, "small"), what)

    # A tag sort reads its records back from the input while it writes: a target that is its
    # input and cannot be written aside is never written by one. The run ends for want of
    # sortwork, or sorts; the input is the whole old file or the complete sorted one.
    what = "tag sort onto its input in a folder that takes no new file"
    d = fresh("tag-locked")
    if nobody_may_run(what):
        if not tmpfs(os.path.join(d, "small"), "1m"):
            skip(what)
        else:
            original = fixed_records(3000, 5)
            write(os.path.join(d, "in.dat"), original)
            expected = gnu_sort(["-k1.1,1.8"], ["in.dat"], d)
            for name in ("in.dat", "small"):
                os.chown(os.path.join(d, name), 65534, 65534)
            status, log = talvane(["/INFILE", "in.dat"] + TAG_TASK[:6] +
                                  ["/OUTFILE", "in.dat", "OVERWRITE", "5000", "FIXED"] +
                                  TAG_TASK[6:], d, preexec=as_nobody)
            written = read(os.path.join(d, "in.dat"))
            check((status == 0 and written == expected) or (status == 2 and written == original),
                  "%s: exit status %d and %s\n%s" % (
                      what, status, "the sorted records" if written == expected else
                      "the old records" if written == original else "a mix of records", log))
            check("INERR" not in log, what + ": an internal error\n" + log)
            no_sortwork(os.path.join(d, "small"), what)

    what = "tag sort whose input is cut while its records are read back"
    d = fresh("tag-cut")
    if not tmpfs(os.path.join(d, "small"), "1m"):
        skip(what)
        return
    write(os.path.join(d, "in.dat"), fixed_records(3000, 4))
    os.mkfifo(os.path.join(d, "out.fifo"))
    process = start(["/INFILE", "in.dat"] + TAG_TASK[:6] + ["/OUTFILE", "out.fifo", "5000",
                                                            "FIXED"] + TAG_TASK[6:], d)
    with open(os.path.join(d, "out.fifo"), "rb") as fifo:
        first = fifo.read(65536)
        os.truncate(os.path.join(d, "in.dat"), 1000000)
        rest = fifo.read()
    status, log = finish(process)
    check(status == 2, "%s: exit status %d\n%s" % (what, status, log))
    check('(UNEXPECTED_EOF) unexpected end of file encountered for file "in.dat"' in log,
          what + ": no message 1407 naming the input\n" + log)
    check(b"\0" * 5000 not in first + rest, what + ": records of zero bytes were written")
    no_sortwork(os.path.join(d, "small"), what)


# ---- A sortwork file cut before the merge reads it -------------------------------------------
def open_sortwork(pid, folder):
    """The /proc paths of the files in folder that the process holds open, named or not."""
    found = []
    fds = "/proc/%d/fd" % pid
    try:
        entries = os.listdir(fds)
    except OSError:
        return found
    for entry in entries:
        try:
            target = os.readlink(os.path.join(fds, entry))
        except OSError:
            continue
        if target.startswith(folder + "/"):
            found.append(os.path.join(fds, entry))
    return found


def sortwork_cut():
    for row in ["emptied", "cut in half"]:
        what = "sortwork file %s during the run" % row
        d = fresh("sortwork-" + row.replace(" ", "-"))
        os.mkfifo(os.path.join(d, "in.fifo"))
        process = start(["/INFILE", "in.fifo", "100", "STREAM", "LF"] + KEYS +
                        ["/OUTFILE", "out.txt", "STREAM", "LF", "/MEMORY", "1", "MEGABYTES",
                         "/WORKSPACE", "ws"], d)
        ws = os.path.join(d, "ws")
        with open(os.path.join(d, "in.fifo"), "wb") as fifo:
            fifo.write(lines(100000, 5, 99))
            fifo.flush()
            # Phase 1 has taken every record but the last memory load: the strings it wrote stand
            # still on the sortwork file, which another process now cuts.
            # The sortwork's names leave the work folder once the files are open: they are found
            # through the process's descriptors.
            sizes, steady = None, 0
            for _ in range(600):
                now = {path: os.stat(path).st_size for path in open_sortwork(process.pid, ws)}
                steady = steady + 1 if now == sizes and sum(now.values()) > 0 else 0
                sizes = now
                if steady >= 10:
                    break
                time.sleep(0.05)
            for path, size in sizes.items():
                fd = os.open(path, os.O_WRONLY)
                try:
                    os.ftruncate(fd, 0 if row == "emptied" else size // 2)
                finally:
                    os.close(fd)
        status, log = finish(process)
        check(status == 2, "%s: exit status %d\n%s" % (what, status, log))
        check("(UNEXPECTED_EOF) unexpected end of file encountered for file" in log and
              "INERR" not in log, what + ": no message 1407 naming the sortwork file\n" + log)
        check(not os.path.exists(os.path.join(d, "out.txt")), what + ": a target was made")
        check(leftovers(d) == [], what + ": temporary files left")
        no_sortwork(ws, what)


# ---- Copies and merges of compressed sources -------------------------------------------------
def compressed_sources():
    d = fresh("compressed")
    odd, even = lines(2000, 6), lines(2000, 7)
    write(os.path.join(d, "odd.txt"), odd)
    write(os.path.join(d, "even.txt"), even)
    write(os.path.join(d, "odd.s"), gnu_sort(["-k1.1,1.8"], ["odd.txt"], d))
    write(os.path.join(d, "even.s"), gnu_sort(["-k1.1,1.8"], ["even.txt"], d))
    subprocess.run("gzip -c odd.txt > odd.gz && bzip2 -c even.txt > even.bz2 && "
                   "gzip -c odd.s > odd.s.gz && bzip2 -c even.s > even.s.bz2", shell=True, cwd=d,
                   check=True)
    merged = gnu_sort(["-m", "-k1.1,1.8"], ["odd.s", "even.s"], d)
    rows = [
        ("copy of gzip", ["/COPY", "/INFILE", "odd.gz", "STREAM", "LF", "COMPRESSED"], odd),
        ("copy of bzip2", ["/COPY", "/INFILE", "even.bz2", "STREAM", "LF", "COMPRESSED"], even),
        ("merge of gzip and bzip2", ["/MERGE", "/INFILE", "odd.s.gz", "STREAM", "LF",
                                     "COMPRESSED", "/INFILE", "even.s.bz2", "STREAM", "LF",
                                     "COMPRESSED"] + KEYS, merged),
    ]
    for what, task, expected in rows:
        status, log = talvane(task + ["/OUTFILE", "out.txt", "OVERWRITE", "STREAM", "LF"], d)
        check(status == 0, "%s: exit status %d\n%s" % (what, status, log))
        check(read(os.path.join(d, "out.txt")) == expected,
              what + ": the records are not the decompressed ones")


# ---- Outputs that fail in the middle ---------------------------------------------------------
def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def failing_outputs():
    old = b"the old records\n" * 100
    source = lines(80000, 8)  # 3.2 MB: more than the limit and the small file system take
    sort = ["/INFILE", "in.txt", "STREAM", "LF"] + KEYS
    copy = ["/COPY", "/INFILE", "in.txt", "STREAM", "LF"]
    # (row, task, target exists before, folder of the target on its own tmpfs, message)
    rows = [
        ("sort over an old file, file-size limit", sort, True, False, "(FSLIM)"),
        ("sort into a new file, file-size limit", sort, False, False, "(FSLIM)"),
        ("copy over an old file, file-size limit", copy, True, False, "(FSLIM)"),
        ("sort over an old file, full file system", sort, True, True, "(OFEXH)"),
        ("copy over an old file, full file system", copy, True, True, "(OFEXH)"),
    ]
    for what, task, exists, full, message in rows:
        d = fresh("failing-" + what.replace(" ", "-").replace(",", ""))
        write(os.path.join(d, "in.txt"), source)
        out = os.path.join(d, "out")
        if full and not tmpfs(out, "1m"):
            skip(what)
            continue
        os.makedirs(out, exist_ok=True)
        if exists:
            write(os.path.join(out, "t.txt"), old)
        status, log = talvane(task + ["/OUTFILE", "out/t.txt", "OVERWRITE", "STREAM", "LF",
                                      "/WORKSPACE", "ws"], d,
                              preexec=None if full else limit_file_size)
        check(status == 2, "%s: exit status %d\n%s" % (what, status, log))
        check(message in log, "%s: no %s\n%s" % (what, message, log))
        check("INERR" not in log, what + ": internal error\n" + log)
        if exists:
            check(read(os.path.join(out, "t.txt")) == old, what + ": the old target was changed")
        else:
            check(not os.path.exists(os.path.join(out, "t.txt")), what + ": a target was made")
        check(leftovers(out) == [], what + ": temporary files left " + repr(leftovers(out)))
        no_sortwork(os.path.join(d, "ws"), what)


# ---- Two runs writing one target -------------------------------------------------------------
def concurrent_writers():
    what = "two copies writing one target at once"
    d = fresh("concurrent")
    write(os.path.join(d, "t.txt"), b"the old records\n")
    first, second = lines(60000, 9, 50), lines(90000, 10, 70)
    for name in ["a.fifo", "b.fifo"]:
        os.mkfifo(os.path.join(d, name))
    runs = [start(["/COPY", "/INFILE", name, "STREAM", "LF", "/OUTFILE", "t.txt", "OVERWRITE",
                   "STREAM", "LF"], d) for name in ["a.fifo", "b.fifo"]]
    a = open(os.path.join(d, "a.fifo"), "wb")
    b = open(os.path.join(d, "b.fifo"), "wb")
    # Both write more than an output buffer while the other is still running; the first ends
    # first, the second last.
    a.write(first[:len(first) // 2])
    b.write(second[:len(second) // 2])
    a.write(first[len(first) // 2:])
    a.close()
    status_a, log_a = finish(runs[0])
    b.write(second[len(second) // 2:])
    b.close()
    status_b, log_b = finish(runs[1])
    check(status_a == 0 and status_b == 0,
          "%s: exit status %d and %d\n%s\n%s" % (what, status_a, status_b, log_a, log_b))
    check(read(os.path.join(d, "t.txt")) == second,
          what + ": the target is not the whole output of the run that ended last")
    check(leftovers(d) == [], what + ": temporary files left")


# ---- Conditions on fields beyond the end of a short record -----------------------------------
def short_record_conditions():
    d = fresh("short-records")
    write(os.path.join(d, "ab.txt"), b"ab\n")
    write(os.path.join(d, "ab12.txt"), b"ab 12\n")
    numbers = ["AN 3", "LS 3", "LP 3", "TS 3", "TP 3", "PD 2", "ZD 2", "LZ 3", "INTEGER 2",
               "BIGENDIAN INTEGER 4", "UINTEGER 1", "UINTEGER 4", "FLOAT 4", "DFLOAT 8", "SN 3",
               "EN 3"]
    binary = ["PD 3", "INTEGER 3", "BIGENDIAN INTEGER 4", "UINTEGER 4", "FLOAT 4", "DFLOAT 8"]
    # (record file, fields, condition, the record is selected, a warning is given): a number
    # beyond the end (position 5 of 2 bytes), or a binary number cut by it, is missing and warned
    # of; two fields compare alike, and a missing value compares as a null does (only NE holds).
    # A number written as text keeps the digits the record holds, and a character field is
    # compared padded: neither warns.
    rows = [("ab.txt", "f0 5 " + t, "f0 GT 1", False, True) for t in numbers]
    rows += [("ab.txt", "f0 1 " + t, "f0 GT 1", False, True) for t in binary]
    rows += [("ab.txt", "f0 1 UINTEGER 2, f1 5 UINTEGER 2", "f0 GT f1", False, True),
             ("ab.txt", "f0 1 UINTEGER 2, f1 5 UINTEGER 2", "f0 NE f1", True, True),
             ("ab12.txt", "f0 4 EN 3", "f0 GT 11", True, False),
             ("ab12.txt", "f0 4 AN 4", "f0 EQ 12", True, False),
             ("ab.txt", "f0 5 CHARACTER 3", 'f0 GT "a"', False, False),
             ("ab.txt", "f0 1 CHARACTER 3", 'f0 GT "a"', True, False)]
    for source, fields, condition, selected, warned in rows:
        what = "condition %s over /FIELDS %s and the record of %s" % (condition, fields, source)
        status, log = talvane(["/COPY", "/INFILE", source, "STREAM", "LF", "/FIELDS"] +
                              fields.split() + ["/CONDITION", "c"] + condition.split() +
                              ["/INCLUDE", "c", "/OUTFILE", "out", "OVERWRITE", "STREAM", "LF"],
                              d)
        check(status == (1 if warned else 0) and "INERR" not in log,
              "%s: exit status %d\n%s" % (what, status, log))
        check(("(CVROP) unable to interpret" in log) == warned,
              what + ": the missing value is not warned of as it should\n" + log)
        check(read(os.path.join(d, "out")) == (read(os.path.join(d, source)) if selected else b""),
              what + ": selected " + repr(read(os.path.join(d, "out"))))


WORK = tempfile.mkdtemp(prefix="tlv_output_safety_")
try:
    for part in [sorts_in_place, sorts_in_place_where_no_file_is_made, tag_sorts, sortwork_cut, compressed_sources, failing_outputs,
                 concurrent_writers, short_record_conditions]:
        part()
finally:
    for folder in reversed(mounted):
        subprocess.run(["umount", folder])
    shutil.rmtree(WORK, ignore_errors=True)

print("output_safety: %d passed, %d failed" % (passed, len(failures)) +
      (", %d skipped" % skipped if skipped else ""))
sys.exit(1 if failures else 0)
