#!/usr/bin/env python3
"""Provokes real faults around runs of the command program and checks how each run ends.

One table per mechanism: signals sent to a running child, closed pipes and a closed standard
output, /dev/full, the file-size limit (RLIMIT_FSIZE), a full file system (a small tmpfs, mounted
when the test runs as root and may mount; otherwise those rows are skipped with a note), output
buffer settings, control characters in file names, unusable work spaces, the place of a fault in
a task given as arguments and the memory figure. Every row checks the exit status, the
numbered message, the output (absent, or the complete sorted records as GNU sort gives them) and
that the run's work folder is empty afterwards.
Usage: fault_injection_test.py <talvane program>
"""
import array
import fcntl
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

TALVANE = os.path.abspath(sys.argv[1])
HANG_GUARD = 300  # seconds a run may take before it counts as hung

failures = []
notes = []


def fail(case, why, shown=""):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n{shown}\n")


def make_records(path, count, seed):
    rng = random.Random(seed)
    with open(path, "w") as f:
        for i in range(count):
            f.write("%08d %s %06d\n" % (rng.randrange(10 ** 8), "abcdefghij" * 3, i))


def gnu_sorted(path):
    return subprocess.run(["sort", "-s", "-k1.1,1.8", path], capture_output=True, check=True,
                          env=dict(os.environ, LC_ALL="C")).stdout


def sort_task(infile, extra=""):
    return ["/INFILE", infile, "STREAM", "LF", "/FIELDS", "f1", "1", "CHARACTER", "8",
            "/KEYS", "f1"] + extra.split()


class Folder:
    """A fresh folder for one case, with its own work folder (TMPDIR)."""

    def __init__(self, root, name):
        self.path = os.path.join(root, name)
        os.makedirs(self.path)
        self.work = os.path.join(self.path, "work")
        os.makedirs(self.work)

    def env(self, **more):
        env = dict(os.environ, TMPDIR=self.work, LC_ALL="C")
        env.update(more)
        return env

    def file(self, name):
        return os.path.join(self.path, name)

    def left_in_work(self):
        return os.listdir(self.work)


def check_end(case, folder, status, stderr, want_status, want_messages, output=None, expected=None,
              absent_messages=()):
    """The common checks: status, messages, output, empty work folder."""
    text = stderr.decode(errors="replace")
    if status != want_status:
        fail(case, f"exit status {status}, wanted {want_status}", text)
    for message in want_messages:
        if message not in text:
            fail(case, f"no {message!r} in the messages", text)
    for message in absent_messages:
        if message in text:
            fail(case, f"{message!r} should not be shown", text)
    if "INERR" in text or "runtime error" in text or "AddressSanitizer" in text:
        fail(case, "an internal error or a sanitizer report", text)
    if output is not None:
        if expected is None:
            if os.path.exists(output):
                fail(case, f"{output} is left behind")
        else:
            got = open(output, "rb").read() if os.path.exists(output) else None
            if got != expected:
                fail(case, f"{output} is neither absent nor the complete sorted records")
    left = folder.left_in_work()
    if left:
        fail(case, f"work folder not empty: {left}")
    if output is not None:
        aside = temporaries_of(output)
        if aside:
            fail(case, f"the target's temporary file is left behind: {aside}")


def temporaries_of(output):
    """The temporary files a target written aside leaves beside itself (".<name>.<pid>-<n>.tlv")."""
    folder, name = os.path.split(output)
    return [n for n in os.listdir(folder) if n.startswith(f".{name}.") and n.endswith(".tlv")]


def wait_for(stream_lines, text, guard=HANG_GUARD):
    """Waits until a line holding text was read by the collector thread."""
    deadline = time.time() + guard
    while time.time() < deadline:
        if any(text in line for line in stream_lines):
            return True
        time.sleep(0.02)
    return False


def collect(stream, lines):
    for line in iter(stream.readline, b""):
        lines.append(line.decode(errors="replace"))


def stop_while_reading(root, data, number, message):
    """The input is a FIFO that the test feeds half-way and keeps open; the signal comes while
    the run waits for the rest."""
    name = signal.Signals(number).name
    folder = Folder(root, f"reading-{name}")
    fifo = folder.file("in.fifo")
    os.mkfifo(fifo)
    out = folder.file("out.dat")
    child = subprocess.Popen([TALVANE] + sort_task(fifo, f"/OUTFILE {out}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    with open(fifo, "wb") as feed:
        half = open(data, "rb").read()
        feed.write(half[: len(half) // 2])
        feed.flush()
        wait_for(lines, "(VALOP)")
        time.sleep(0.2)
        child.send_signal(number)
        try:
            child.wait(timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            fail(f"signal {name} while reading", "the run did not stop")
    reader.join()
    check_end(f"signal {name} while reading", folder, child.returncode,
              "".join(lines).encode(), 2, [message, "(ABORT)"], out, None)


def stop_during_merge(root, data, sorted_data, number, message):
    """The records flow to standard output; the test reads a little, sends the signal and then
    drains the pipe, so the run cannot finish before the signal."""
    name = signal.Signals(number).name
    folder = Folder(root, f"merge-{name}")
    child = subprocess.Popen([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    first = child.stdout.read(4096)
    child.send_signal(number)
    rest = child.stdout.read()
    try:
        child.wait(timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        child.kill()
    reader.join()
    check_end(f"signal {name} during the final merge", folder, child.returncode,
              "".join(lines).encode(), 2, [message, "(ABORT)"])
    if len(first) == 0 or len(first) + len(rest) >= len(sorted_data):
        fail(f"signal {name} during the final merge", "the merge was not cut short")


def signal_rows(root, data, sorted_data):
    """Signals sent to a child at a known point of its run: while it reads an input that does
    not end yet, while its FIFO has no writer, while it waits on an idle standard input, during
    the final merge (the sorted records are flowing out) and while its standard output waits for
    a reader that stopped reading."""
    # The keys are the user's interrupt (CTRLY); every other signal that would end the process
    # is taken as the kill command's (KILLED). A SIGPIPE sent by another process is no closed
    # pipe: it stops the run as the others do.
    stops = [(signal.SIGINT, "(CTRLY)"), (signal.SIGTERM, "(KILLED)"),
             (signal.SIGHUP, "(KILLED)"), (signal.SIGQUIT, "(CTRLY)"),
             (signal.SIGUSR1, "(KILLED)"), (signal.SIGPIPE, "(KILLED)")]
    for number, message in stops:
        stop_while_reading(root, data, number, message)
        stop_during_merge(root, data, sorted_data, number, message)
    others = [signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
              signal.SIGXFSZ, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX]
    for number in others:
        stop_while_reading(root, data, number, "(KILLED)")

    # SIGKILL cannot be caught: during the final merge it still leaves no sortwork behind.
    folder = Folder(root, "merge-SIGKILL")
    child = subprocess.Popen([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=folder.env(), cwd=folder.path)
    child.stdout.read(4096)
    child.kill()
    child.stdout.read()
    child.wait(timeout=HANG_GUARD)
    if folder.left_in_work():
        fail("SIGKILL during the final merge", f"work folder not empty: {folder.left_in_work()}")

    # SIGKILL while the input is read into a file target: no target, no sortwork (unlinked as
    # soon as it is open); the target's temporary file is all that is left.
    folder = Folder(root, "reading-SIGKILL")
    fifo = folder.file("in.fifo")
    os.mkfifo(fifo)
    out = folder.file("out.dat")
    child = subprocess.Popen([TALVANE] + sort_task(fifo, f"/MEMORY 1 MEGABYTES /OUTFILE {out}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    with open(fifo, "wb") as feed:
        whole = open(data, "rb").read()
        feed.write(whole[: len(whole) * 3 // 4])
        feed.flush()
        wait_for(lines, "(VALOP)")
        time.sleep(0.5)
        child.kill()
        child.wait(timeout=HANG_GUARD)
    reader.join()
    left = sorted(set(os.listdir(folder.path)) - {"work", "in.fifo"})
    if folder.left_in_work():
        fail("SIGKILL while reading", f"work folder not empty: {folder.left_in_work()}")
    if os.path.exists(out) or len(left) != 1 or left != temporaries_of(out):
        fail("SIGKILL while reading", f"left beside the target: {left}; only its temporary file "
             "may be")

    # A FIFO without a writer: the open waits, and a signal ends the wait.
    folder = Folder(root, "fifo-without-writer")
    fifo = folder.file("lonely.fifo")
    os.mkfifo(fifo)
    out = folder.file("out.dat")
    child = subprocess.Popen([TALVANE] + sort_task(fifo, f"/OUTFILE {out}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    wait_for(lines, "(VALOP)")
    time.sleep(0.5)
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(timeout=60)
    except subprocess.TimeoutExpired:
        child.kill()
        fail("SIGTERM on a FIFO without a writer", "the open was not interrupted")
    reader.join()
    check_end("SIGTERM on a FIFO without a writer", folder, child.returncode,
              "".join(lines).encode(), 2, ["(KILLED)"], out, None)

    # An idle standard input that ends after the signal: the signal is not lost.
    folder = Folder(root, "idle-standard-input")
    read_end, write_end = os.pipe()
    child = subprocess.Popen([TALVANE, "/FIELDS", "f1", "1", "CHARACTER", "8", "/KEYS", "f1",
                              "/END"], stdin=read_end, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    os.close(read_end)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    wait_for(lines, "(VALOP)")
    time.sleep(0.5)
    child.send_signal(signal.SIGTERM)
    time.sleep(0.5)
    os.close(write_end)
    try:
        child.wait(timeout=60)
    except subprocess.TimeoutExpired:
        child.kill()
    reader.join()
    check_end("SIGTERM on an idle standard input", folder, child.returncode,
              "".join(lines).encode(), 2, ["(KILLED)"])

    # Standard output is a pipe whose reader stops reading: the run waits for room in it, and a
    # signal still ends the wait.
    folder = Folder(root, "stalled-reader")
    read_end, write_end = os.pipe()
    child = subprocess.Popen([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                             stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE,
                             env=folder.env(), cwd=folder.path)
    os.close(write_end)
    lines = []
    reader = threading.Thread(target=collect, args=(child.stderr, lines), daemon=True)
    reader.start()
    # The pipe is full once the merge has written as much as it holds.
    capacity = fcntl.fcntl(read_end, 1032)  # F_GETPIPE_SZ
    deadline = time.time() + HANG_GUARD
    while time.time() < deadline and pending_bytes(read_end) < capacity:
        time.sleep(0.05)
    time.sleep(0.5)
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(timeout=60)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        fail("SIGTERM while standard output waits for its reader", "the write was not interrupted")
    os.close(read_end)
    reader.join()
    check_end("SIGTERM while standard output waits for its reader", folder, child.returncode,
              "".join(lines).encode(), 2, ["(KILLED)", "(ABORT)"])


def pending_bytes(fd):
    """The bytes waiting in a pipe for its reader."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count, True)
    return count[0]


def closed_output_rows(root, data):
    """Standard output that fails: a reader that goes away, a closed descriptor, /dev/full."""
    # A reader that takes one line and goes away (as "| head -1"): a quiet failure.
    folder = Folder(root, "closed-pipe")
    child = subprocess.Popen([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path)
    child.stdout.readline()
    child.stdout.close()
    _, err = child.communicate(timeout=HANG_GUARD)
    check_end("a pipe closed early", folder, child.returncode, err, 2, ["(ABORT)"],
              absent_messages=["(NTSUC)", "(OFEXH)", "standard output"])

    rows = [
        # case, how standard output is given, the message
        ("standard output closed", "closed", ["(NTSUC)", '"standard output"']),
        ("standard output on /dev/full", "/dev/full", ["(OFEXH)", '"standard output"']),
    ]
    for case, target, messages in rows:
        folder = Folder(root, case.replace(" ", "-").replace("/", ""))
        if target == "closed":
            run = subprocess.run([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                                 stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=folder.env(), cwd=folder.path, timeout=HANG_GUARD,
                                 pass_fds=(), preexec_fn=lambda: os.close(1))
        else:
            with open(target, "wb") as sink:
                run = subprocess.run([TALVANE] + sort_task(data, "/MEMORY 1 MEGABYTES"),
                                     stdin=subprocess.DEVNULL, stdout=sink, stderr=subprocess.PIPE,
                                     env=folder.env(), cwd=folder.path, timeout=HANG_GUARD)
        check_end(case, folder, run.returncode, run.stderr, 2, messages + ["(ABORT)"])


def limited(size):
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


def file_size_limit_rows(root, data):
    """RLIMIT_FSIZE below the output's size: the file-size message, nothing partial left."""
    rows = [
        # case, target options (None: standard output into a file), output name
        ("plain target", "", "out.dat"),
        ("gzip target", "COMPRESSED GZIP", "out.gz"),
        ("bzip2 target", "COMPRESSED BZIP2", "out.bz2"),
        ("standard output into a file", None, "stdout.dat"),
    ]
    for case, options, name in rows:
        folder = Folder(root, "fsize-" + name)
        out = folder.file(name)
        if options is None:
            with open(out, "wb") as sink:
                run = subprocess.run([TALVANE] + sort_task(data), stdin=subprocess.DEVNULL,
                                     stdout=sink, stderr=subprocess.PIPE, env=folder.env(),
                                     cwd=folder.path, timeout=HANG_GUARD,
                                     preexec_fn=limited(64 * 1024))
            check_end(f"file-size limit, {case}", folder, run.returncode, run.stderr, 2,
                      ["(FSLIM)", '"standard output"'])
            continue
        run = subprocess.run([TALVANE] + sort_task(data, f"/OUTFILE {out} STREAM LF {options}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path,
                             timeout=HANG_GUARD, preexec_fn=limited(64 * 1024))
        check_end(f"file-size limit, {case}", folder, run.returncode, run.stderr, 2,
                  ["(FSLIM)", out], out, None)
    # Spilled fixed records whose final merge the workers write by key ranges straight into the
    # target: the same message, no target, no sortwork left.
    folder = Folder(root, "fsize-ranges")
    out = folder.file("out.dat")
    length = len(open(data, "rb").readline())
    run = subprocess.run([TALVANE, "/INFILE", data, str(length), "FIXED", "/FIELDS", "f1", "1",
                          "CHARACTER", "8", "/KEYS", "f1", "/MEMORY", "4", "MEGABYTES",
                          "/OUTFILE", out, str(length), "FIXED"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, cwd=folder.path, timeout=HANG_GUARD,
                         env=folder.env(VARNHOLT_MAXIMUM_CPU_PROCESSES="4"),
                         preexec_fn=limited(64 * 1024))
    check_end("file-size limit, final merge by key ranges", folder, run.returncode, run.stderr, 2,
              ["(FSLIM)", out], out, None)


def merge_write_rows(root, data):
    """A merge writes one buffer while it fills the next: with small buffers its output is still
    GNU sort -m's, and a write that fails behind (the file-size limit, a full device) ends the
    run with the write's message and leaves no target; so does the merge of fixed records by key
    ranges, whose ranges are written at their places by several workers."""
    parts = []
    with open(data, "rb") as source:
        lines = sorted(source.readlines(), key=lambda line: line[:8])
    for number in range(4):
        part = os.path.join(root, f"merge-part{number}")
        with open(part, "wb") as f:
            f.writelines(lines[number::4])
        parts.append(part)
    merged = subprocess.run(["sort", "-m", "-s", "-k1.1,1.8"] + parts, capture_output=True,
                            check=True, env=dict(os.environ, LC_ALL="C")).stdout

    # The lines are all of one length: as FIXED records, with workers to spare, the merge cuts
    # the inputs by key ranges and writes each range at its place in the target.
    length = len(lines[0])
    stream = ["STREAM", "LF"]
    fixed = [str(length), "FIXED"]

    def task(out, form):
        words = []
        for part in parts:
            words += ["/INFILE", part] + form
        return words + ["/MERGE", "/FIELDS", "f1", "1", "CHARACTER", "8", "/KEYS", "f1",
                        "/OUTFILE", out] + form

    rows = [
        # case, record form, output buffer (KiB), file-size limit, target (None: a file in the
        # folder), status, messages
        ("merge written behind", stream, "16", None, None, 0, ["(COMPL)"]),
        ("merge past the file-size limit", stream, "64", 256 * 1024, None, 2, ["(FSLIM)"]),
        ("merge onto /dev/full", stream, "64", None, "/dev/full", 2, ["(OFEXH)", "/dev/full"]),
        ("merge by key ranges", fixed, "64", None, None, 0, ["(COMPL)"]),
        ("merge by key ranges past the file-size limit", fixed, "64", 256 * 1024, None, 2,
         ["(FSLIM)"]),
    ]
    for case, form, buffer, size, target, status, messages in rows:
        folder = Folder(root, case.replace(" ", "-").replace("/", ""))
        out = target or folder.file("out.dat")
        workers = {"VARNHOLT_MAXIMUM_CPU_PROCESSES": "4"} if form is fixed else {}
        run = subprocess.run([TALVANE] + task(out, form), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=folder.env(VARNHOLT_OBUFF_SIZE=buffer, **workers),
                             cwd=folder.path,
                             timeout=HANG_GUARD, preexec_fn=limited(size) if size else None)
        if target is not None:
            check_end(case, folder, run.returncode, run.stderr, status, messages)
            continue
        check_end(case, folder, run.returncode, run.stderr, status,
                  messages + ([out] if status != 0 else []), out, merged if status == 0 else None)


def mount_small_tmpfs(path, size):
    os.makedirs(path, exist_ok=True)
    if os.geteuid() != 0 or shutil.which("mount") is None:
        return False
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path],
                          capture_output=True)
    return done.returncode == 0


def full_disk_rows(root, data, sorted_data):
    """A small tmpfs that the output or the sortwork overflows."""
    disk = os.path.join(root, "small-disk")
    if not mount_small_tmpfs(disk, "256k"):
        notes.append("full file system rows skipped: a tmpfs cannot be mounted here")
        return
    try:
        rows = [
            # case, target options (None: standard output into a file there), output name
            ("plain target", "", "out.dat"),
            ("gzip target", "COMPRESSED GZIP", "out.gz"),
            ("bzip2 target", "COMPRESSED BZIP2", "out.bz2"),
            ("standard output into a file", None, "stdout.dat"),
        ]
        for case, options, name in rows:
            folder = Folder(root, "full-" + name)
            out = os.path.join(disk, name)
            if options is None:
                with open(out, "wb") as sink:
                    run = subprocess.run([TALVANE] + sort_task(data), stdin=subprocess.DEVNULL,
                                         stdout=sink, stderr=subprocess.PIPE, env=folder.env(),
                                         cwd=folder.path, timeout=HANG_GUARD)
                check_end(f"full disk, {case}", folder, run.returncode, run.stderr, 2,
                          ["(OFEXH)", '"standard output"'])
                os.unlink(out)
                continue
            run = subprocess.run(
                [TALVANE] + sort_task(data, f"/OUTFILE {out} STREAM LF {options}"),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                env=folder.env(), cwd=folder.path, timeout=HANG_GUARD)
            check_end(f"full disk, {case}", folder, run.returncode, run.stderr, 2,
                      ["(OFEXH)", out], out, None)

        # Sortwork on the small disk: the out-of-space messages, the work files named, the
        # target not made and the disk empty again.
        folder = Folder(root, "full-sortwork")
        out = folder.file("out.dat")
        run = subprocess.run([TALVANE] + sort_task(data, f"/MEMORY 1 MEGABYTES /OUTFILE {out}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=folder.env(TMPDIR=disk),
                             cwd=folder.path, timeout=HANG_GUARD)
        check_end("full disk, sortwork", folder, run.returncode, run.stderr, 2,
                  ["(AAWS)", "The work files currently in use are:", "(ADSM)"], out, None,
                  absent_messages=["message not found"])
        if os.listdir(disk):
            fail("full disk, sortwork", f"left on the disk: {os.listdir(disk)}")
    finally:
        subprocess.run(["umount", disk], capture_output=True)


def output_buffer_rows(root, data, sorted_data):
    """VARNHOLT_OBUFF_SIZE below one block and the longest record is raised to what works."""
    for value in ["0", "1", "4", "5"]:
        for target in ["file", "standard output"]:
            case = f"VARNHOLT_OBUFF_SIZE={value} into {target}"
            folder = Folder(root, f"obuff-{value}-{target.replace(' ', '-')}")
            out = folder.file("out.dat")
            extra = f"/OUTFILE {out}" if target == "file" else ""
            with open(folder.file("stdout.dat"), "wb") as sink:
                run = subprocess.run([TALVANE] + sort_task(data, extra), stdin=subprocess.DEVNULL,
                                     stdout=sink, stderr=subprocess.PIPE,
                                     env=folder.env(VARNHOLT_OBUFF_SIZE=value), cwd=folder.path,
                                     timeout=HANG_GUARD)
            written = out if target == "file" else folder.file("stdout.dat")
            check_end(case, folder, run.returncode, run.stderr, 0, ["(COMPL)"], written,
                      sorted_data)


def control_character_rows(root):
    """Control characters of a file name are shown escaped in the message lines."""
    rows = [
        # name as the task text holds it, as a message shows it
        ("x\x1by", "x\\x1By"),
        ("tab\there", "tab\\there"),
    ]
    for raw, shown in rows:
        folder = Folder(root, "control-" + shown.replace("\\", "_"))
        with open(folder.file("job.task"), "w") as task:
            task.write(f'/INFILE "{raw}" STREAM LF\n/FIELDS f1 1 CHARACTER 8\n/KEYS f1\n/END\n')
        with open(folder.file("job.task"), "rb") as task:
            run = subprocess.run([TALVANE], stdin=task, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path,
                                 timeout=HANG_GUARD)
        check_end(f"control characters in {shown!r}", folder, run.returncode, run.stderr, 2,
                  ["(EOPEN)", f'"{shown}"'])
        if raw.encode() in run.stderr:
            fail(f"control characters in {shown!r}", "the raw name reached the messages",
                 run.stderr.decode(errors="replace"))


def work_space_rows(root, data, sorted_data):
    """Work spaces that cannot be used as given: the run goes on elsewhere and a warning names
    the place it uses."""
    rows = [
        # case, TMPDIR (None: the folder's own), extra options
        ("empty TMPDIR", "", "/MEMORY 1 MEGABYTES"),
        ("TMPDIR of 300 characters", "/" + "d" * 299, "/MEMORY 1 MEGABYTES"),
        ("WORKSPACE naming no directory", None, "/MEMORY 1 MEGABYTES /WORKSPACE nosuchdir"),
    ]
    for case, tmpdir, extra in rows:
        folder = Folder(root, "workspace-" + case.split()[0] + str(len(tmpdir or "")))
        out = folder.file("out.dat")
        env = folder.env() if tmpdir is None else folder.env(TMPDIR=tmpdir)
        run = subprocess.run([TALVANE] + sort_task(data, f"{extra} /OUTFILE {out}"),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env, cwd=folder.path,
                             timeout=HANG_GUARD)
        # Warnings only: the command program ends with status 0.
        check_end(case, folder, run.returncode, run.stderr, 0, ["(WOARRE)"], out, sorted_data)
        text = run.stderr.decode(errors="replace")
        named = [line.split("replaced by ", 1)[1].strip() for line in text.splitlines()
                 if "(WOARRE)" in line]
        if not named or named[0] in ("", "/") or not named[0].startswith("/"):
            fail(case, f"the warning names no usable place: {named}", text)
        elif tmpdir is None:
            if named[0] != os.path.join(folder.path, "nosuchdir"):
                fail(case, f"the warning names {named[0]}", text)
            if os.path.exists(named[0]):
                fail(case, "the work file is left behind")
        elif not os.path.isdir(named[0]):
            fail(case, f"{named[0]} is no folder", text)


def message_place_rows(root):
    """A fault in a task given as arguments names the arguments as its place."""
    folder = Folder(root, "argument-task")
    run = subprocess.run([TALVANE, "/INFILE", "in.dat", "STREAM", "LF", "/BOGUS"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=folder.env(), cwd=folder.path,
                         timeout=HANG_GUARD)
    check_end("a task given as arguments", folder, run.returncode, run.stderr, 2,
              ["at line 1 of the command-line arguments"])


def memory_figure_rows(root):
    """The physical memory figure of a run is the process's peak resident size so far: never
    above what the kernel counts for the child up to its exit."""
    folder = Folder(root, "memory-figure")
    small = folder.file("small.dat")
    make_records(small, 100, 7)
    with open(small, "rb") as source, open(folder.file("err"), "wb") as err:
        child = subprocess.Popen([TALVANE, "/FIELDS", "f1", "1", "CHARACTER", "8", "/KEYS", "f1",
                                  "/END"], stdin=source, stdout=subprocess.DEVNULL, stderr=err,
                                 env=folder.env(), cwd=folder.path)
        _, status, usage = os.wait4(child.pid, 0)
    text = open(folder.file("err"), encoding="utf-8", errors="replace").read()
    shown = None
    for line in text.splitlines():
        if "Physical memory used (MB):" in line:
            shown = int(line.split("Physical memory used (MB):")[1].split()[0].replace(",", ""))
    peak = usage.ru_maxrss / 1024.0  # KiB to MiB
    if shown is None:
        fail("physical memory figure", "no figure shown", text)
    elif not (1 <= shown <= peak + 1):
        fail("physical memory figure", f"{shown} MB shown, the process peaked at {peak:.1f} MB",
             text)


def needed_libraries(path):
    """The libraries an ELF file names as needed, and its search path, by readelf; none without
    readelf."""
    if shutil.which("readelf") is None:
        return [], []
    shown = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    needed = [line.split("[")[1].split("]")[0] for line in shown.splitlines() if "(NEEDED)" in line]
    paths = [p for line in shown.splitlines() if "PATH)" in line
             for p in line.split("[")[1].split("]")[0].split(":")]
    return needed, paths


def conversion_library_rows(root):
    """Runs that need the Unicode conversion library while a library it depends on cannot load
    (a file that is no library stands first on the loader's path under the ICU library's name)
    stop with the numbered message naming the library, not with an internal error: a conversion
    the task's labels need, and the conversions of a path matching an EBCDIC text against its
    hierarchy, which its end releases."""
    _, paths = needed_libraries(TALVANE)
    driver = next((os.path.join(p, "libROZOVAzadov.so") for p in paths
                   if os.path.exists(os.path.join(p, "libROZOVAzadov.so"))), None)
    icu = [n for n in needed_libraries(driver)[0] if n.startswith("libicu")] if driver else []
    if not icu:
        notes.append("conversion library rows skipped: no driver or readelf to find its ICU")
        return
    rows = [
        ("labels of an EBCDIC field", b"AB000001CD000002",
         "/INFILE in.dat FIXED 8\n/RECORDLAYOUT r { a CHARACTER 2 ENCODING CP37USA, amt EN 6 }\n"
         "/DIMENSIONSET S ROLLUP (a) ALLVALUELABELS a 'AL'\n"),
        ("a hierarchy over an EBCDIC text", b"1,par,x1\n2,ber,x2\n3,zz,x1\n",
         "/INFILE in.dat STREAM LF FIELDSEPARATOR ','\n"
         "/DELIMITEDRECORDLAYOUT d { amt EN, city CHARACTER ENCODING CP37USA, x }\n"
         "/HIERARCHY C PARENT 'TOP' OFFSPRING 'eu' PARENT 'eu' OFFSPRING 'par', OFFSPRING 'ber'\n"
         "/DIMENSIONSET S SUBCUBE (city HIERARCHY C, x) ORPHANVALUES C INCLUDE NOWARN\n"),
    ]
    for case, data, head in rows:
        folder = Folder(root, "conversion-library-" + case.replace(" ", "-"))
        unloadable = folder.file("unloadable")
        os.makedirs(unloadable)
        for name in icu:
            with open(os.path.join(unloadable, name), "w") as f:
                f.write("no library\n")
        with open(folder.file("in.dat"), "wb") as f:
            f.write(data)
        task = head + "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE out.dat OVERWRITE\n"
        run = subprocess.run([TALVANE], input=task.encode(), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, cwd=folder.path, timeout=HANG_GUARD,
                             env=folder.env(LD_LIBRARY_PATH=unloadable))
        check_end(case, folder, run.returncode, run.stdout, 2, ["(ICULIBLD)", '"ROZOVAzadov"'])


def main():
    root = tempfile.mkdtemp(prefix="talvane-faults-")
    try:
        data = os.path.join(root, "in.dat")
        make_records(data, 120000, 45)
        sorted_data = gnu_sorted(data)
        signal_rows(root, data, sorted_data)
        closed_output_rows(root, data)
        file_size_limit_rows(root, data)
        merge_write_rows(root, data)
        full_disk_rows(root, data, sorted_data)
        output_buffer_rows(root, data, sorted_data)
        control_character_rows(root)
        work_space_rows(root, data, sorted_data)
        message_place_rows(root)
        memory_figure_rows(root)
        conversion_library_rows(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for note in notes:
        print("note:", note)
    if failures:
        print(f"{len(failures)} failed: {failures}")
        return 1
    print("all fault rows passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
