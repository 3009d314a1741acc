#!/usr/bin/env python3
"""Runs sorts and a summary under a memory limit on data several times the limit and checks that
the process's peak resident size (as the kernel counts it for the child) stays within the limit
plus 4 MiB, and that the output equals GNU sort's (or, for the summary, awk's totals); and joins
under a data-size limit of the process, whose key groups larger than it end the run with the
join's own messages.

The limit holds the whole process: the program and its libraries, the task, the loads, every
buffer and the merge. Under the address and undefined-behaviour sanitizers the process carries
their shadow memory and quarantine, which no plan counts: the outputs are still checked there,
the peak only in a build without them.
Usage: memory_limit_test.py <talvane program> <sanitized: 1 or 0>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

TALVANE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
SANITIZED = len(sys.argv) > 2 and sys.argv[2] not in ("", "0", "OFF", "FALSE")
SLACK_KIB = 4 * 1024
MIB = 1024 * 1024

failures = []


def fail(case, why, shown=""):
    failures.append(case)
    sys.stderr.write(f"failed: {case}: {why}\n{shown}\n")


def make_records(path, count, seed):
    """100-byte lines: a 10-character key, a sequence number, an amount below 1000 in six
    columns, filler."""
    rng = random.Random(seed)
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-"
    table = bytes(alphabet[b % 64] for b in range(256))
    filler = b"." * 72
    with open(path, "wb") as f:
        chunk = []
        keys = rng.randbytes(10 * count).translate(table)
        for i in range(count):
            chunk.append(b"%s %08d %6d %s\n" % (keys[10 * i:10 * i + 10], i,
                                                rng.randrange(1000), filler))
            if len(chunk) == 65536:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def make_records_aside(path, count, seed):
    """Makes the records in a child process: the kernel counts the resident size a child starts
    with (its parent's, copied at fork) in the child's peak, so this process stays small."""
    subprocess.run([sys.executable, os.path.abspath(__file__), "--make", path, str(count),
                    str(seed)], check=True)


def same_file(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def one_processor():
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def run_measured(case, command, folder, serial):
    """Runs the command with its task on standard input; answers (status, stderr, peak KiB)."""
    with open(os.path.join(folder, "task"), "rb") as task, \
            open(os.path.join(folder, "err"), "wb") as err:
        child = subprocess.Popen(command, stdin=task, stdout=subprocess.DEVNULL, stderr=err,
                                 cwd=folder, env=dict(os.environ, LC_ALL="C", TMPDIR=folder),
                                 preexec_fn=one_processor if serial else None)
        _, status, usage = os.wait4(child.pid, 0)
    text = open(os.path.join(folder, "err"), encoding="utf-8", errors="replace").read()
    return os.waitstatus_to_exitcode(status), text, usage.ru_maxrss


def workspace_used(text):
    """The statistics' sortwork figure in bytes, -1 when not shown."""
    for line in text.splitlines():
        if "Workspace used (bytes):" in line:
            return int(line.split("Workspace used (bytes):")[1].split()[0].replace(",", ""))
    return -1


def expected_summary(data, path):
    """The totals of the amounts per first three key characters (about ten records each, so a
    total keeps to its six columns), as awk computes them, in the order of the keys; the first
    record of each group carries its total."""
    script = ('{ k = substr($0, 1, 3); if (!(k in first)) { first[k] = $0 } t[k] += substr($0, 21, 6) }'
              ' END { for (k in first) printf "%s%6d%s\\n", substr(first[k], 1, 20), t[k],'
              ' substr(first[k], 27) }')
    subprocess.run(f"awk '{script}' '{data}' | sort -s -k1.1,1.3 >'{path}'", shell=True,
                   check=True, env=dict(os.environ, LC_ALL="C"))


def make_join_sides(folder, count, one_key):
    """left.txt and right.txt of count lines "key(10)|payload(20)" each: every key "G000000000"
    (one_key), else random left keys and each right key once."""
    rng = random.Random(53)
    with open(os.path.join(folder, "left.txt"), "w") as f:
        f.writelines("%s|L%019d\n" % ("G000000000" if one_key else "K%09d" % rng.randrange(count), i)
                     for i in range(count))
    keys = [0] * count if one_key else rng.sample(range(count), count)
    with open(os.path.join(folder, "right.txt"), "w") as f:
        f.writelines("%s|R%019d\n" % ("G000000000" if one_key else "K%09d" % k, i)
                     for i, k in enumerate(keys))


def make_join_sides_aside(folder, count, one_key):
    """make_join_sides in a child process (see make_records_aside)."""
    subprocess.run([sys.executable, os.path.abspath(__file__), "--make-join", folder, str(count),
                    "1" if one_key else "0"], check=True)


def join_under_a_data_limit(root):
    """A join run under a data-size limit of the process (prlimit --data), no /MEMORY or one
    above what the process may take: a key group of both sides larger than the limit ends the
    run with JTOOMANYPAIRS and INMEM at the join's own records (VHJOIN_ALLOC_REC) and leaves no
    target, where the join's memory, planned from the machine alone, let the group grow until an
    allocation failed somewhere. A join whose groups fit writes GNU join's output under the same
    limit. Not under the sanitizers: their shadow memory takes address space no plan counts."""
    limit = 256 * MIB
    folder = os.path.join(root, "join")
    os.makedirs(folder)
    left, right = (os.path.join(folder, n) for n in ("left.txt", "right.txt"))
    task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n/JOINKEYS rk\n"
            "/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n/OUTFILE out.txt OVERWRITE STREAM LF\n"
            "/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n")
    limited = ["prlimit", f"--data={limit}", TALVANE]

    def run(case, text):
        with open(os.path.join(folder, "task"), "w") as f:
            f.write(text)
        return run_measured(case, limited, folder, False)[:2]

    # One key on both sides, each side about 1.5 times the limit once held as the join's nodes.
    count = 3 * 1024 * 1024
    make_join_sides_aside(folder, count, True)
    for case, memory in (("join group beyond the data limit", ""),
                         ("join group beyond the data limit, /MEMORY above it",
                          "/MEMORY 64 GIGABYTES\n")):
        status, text = run(case, memory + task)
        if status != 2 or "(JTOOMANYPAIRS)" not in text or "(1 in VHJOIN_ALLOC_REC)" not in text:
            fail(case, f"exit status {status}, not ended at the join's records", text)
        if os.path.exists(os.path.join(folder, "out.txt")):
            fail(case, "a target was left")
            os.remove(os.path.join(folder, "out.txt"))
    # Keys of a few left records each and one right record: the same sides' sizes join within
    # the limit, each key's records in their input order as GNU join over stable sorts has them.
    make_join_sides_aside(folder, count, False)
    case = "join of small groups under the data limit"
    status, text = run(case, task)
    if status != 0:
        return fail(case, f"exit status {status}", text)
    for path in (left, right):
        subprocess.run(["sort", "-s", "-t|", "-k1,1", "-T", folder, "-o", path + ".s", path],
                       check=True, env=dict(os.environ, LC_ALL="C"))
    expected = os.path.join(folder, "joined.txt")
    with open(expected, "wb") as f:
        subprocess.run(["join", "-t|", left + ".s", right + ".s"], check=True, stdout=f,
                       env=dict(os.environ, LC_ALL="C"))
    if not same_file(os.path.join(folder, "out.txt"), expected):
        fail(case, "the output differs from GNU join's")
    shutil.rmtree(folder, ignore_errors=True)


def make_hash_join_sides(folder, records):
    """left.txt of records * 5 / 4 lines "key(10)|payload(20)" of random keys and right.txt of
    records keys (10 bytes) each once, all drawn from twice the records."""
    rng = random.Random(127)
    with open(os.path.join(folder, "left.txt"), "w") as f:
        f.writelines("K%09d|L%019d\n" % (rng.randrange(2 * records), i)
                     for i in range(records * 5 // 4))
    with open(os.path.join(folder, "right.txt"), "w") as f:
        f.writelines("K%09d\n" % k for k in rng.sample(range(2 * records), records))


def hash_join_under_a_data_limit(root):
    """A hash join (/NOTSORTEDOUTPUT) under a data-size limit of the process and no /MEMORY,
    whose small side (800000 right records of 10 bytes) needs a table larger than the join memory
    the limit leaves: it is declined before its table is loaded with the advice STMLFJ on the join
    memory to give (the table's bytes and its 10 MiB of table memory, over 0.7, and 1 MiB more;
    the big side is larger than what the advice would add), and the merge join writes GNU join's
    pairs in key order. Not under the sanitizers (see join_under_a_data_limit)."""
    folder = os.path.join(root, "hash")
    os.makedirs(folder)
    records = 800000
    # In a child process, as make_records_aside.
    subprocess.run([sys.executable, os.path.abspath(__file__), "--make-hash", folder, str(records)],
                   check=True)
    buckets = 2 * records + 1
    while any(buckets % d == 0 for d in range(3, int(buckets ** 0.5) + 2, 2)):
        buckets += 2
    need = 10 * records + 40 * records + 8 * buckets
    whole = need + 10 * MIB
    figure = int((max(whole / 0.7, whole + 11 * MIB) + MIB) / MIB + 1)
    with open(os.path.join(folder, "task"), "w") as f:
        f.write("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
                "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n/NOTSORTEDOUTPUT\n"
                "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:1 10\n")
    case = "hash join advice under a data limit"
    status, text = run_measured(case, ["prlimit", f"--data={96 * MIB}", TALVANE], folder,
                                False)[:2]
    advice = f"(STMLFJ) specifying a join memory limit of {figure} megabytes may improve"
    if status != 0 or advice not in text or "(IVMFJO)" in text:
        return fail(case, f"exit status {status}, no {advice!r}", text)
    env = dict(os.environ, LC_ALL="C")
    for name in ("left.txt", "right.txt"):
        path = os.path.join(folder, name)
        subprocess.run(["sort", "-s", "-t|", "-k1,1", "-T", folder, "-o", path + ".s", path],
                       check=True, env=env)
    # Each left record with its right key behind it.
    expected = os.path.join(folder, "joined.txt")
    with open(expected, "wb") as f:
        subprocess.run("join -t'|' -o 1.1,1.2,2.1 left.txt.s right.txt.s"
                       " | sed 's/|\\([^|]*\\)$/\\1/'",
                       shell=True, cwd=folder, check=True, env=env, stdout=f)
    if not same_file(os.path.join(folder, "out.txt"), expected):
        fail(case, "the merge join's output differs from GNU join's")
    shutil.rmtree(folder, ignore_errors=True)


def make_limited_join_sides(folder, records):
    """right.txt of records lines "key(10)|payload(20)", each key once, and left.txt of twice as
    many lines of random keys, half of them with a partner, all drawn from twice the records."""
    rng = random.Random(300)
    with open(os.path.join(folder, "left.txt"), "w") as f:
        f.writelines("K%09d|L%019d\n" % (rng.randrange(2 * records), i)
                     for i in range(2 * records))
    with open(os.path.join(folder, "right.txt"), "w") as f:
        f.writelines("K%09d|R%019d\n" % (k, i)
                     for i, k in enumerate(rng.sample(range(2 * records), records)))


def join_methods_under_memory_limits(root):
    """Every join method under a data-size limit of the process (prlimit --data), a /MEMORY, or
    both, over 150000 right records and twice as many left ones: the hash join (/NOTSORTEDOUTPUT,
    TLV_HIGH_SPEED_JOIN unset or 1, either side made small by TLV_SMALL_JOIN_SIDE) and the merge
    join (TLV_HIGH_SPEED_JOIN=7). Each run completes with GNU join's pairs: the merge join's in
    key order; the hash join's in the big side's input order (taken in key order, stably, they are
    GNU join's); a hash join whose table does not fit advises with 2122 or 2127 and goes on as a
    merge join. No run ends with INMEM: the memory planned under a data limit counts what the
    process maps (thread stacks, the sides' runs, the outputs' copies), and a declined side gives
    its memory back before the merge join runs it again. Not under the sanitizers (see
    join_under_a_data_limit)."""
    folder = os.path.join(root, "methods")
    os.makedirs(folder)
    subprocess.run([sys.executable, os.path.abspath(__file__), "--make-limited-join", folder,
                    "150000"], check=True)
    env = dict(os.environ, LC_ALL="C")
    for name in ("left.txt", "right.txt"):
        path = os.path.join(folder, name)
        subprocess.run(["sort", "-s", "-t|", "-k1,1", "-T", folder, "-o", path + ".s", path],
                       check=True, env=env)
    gnu = subprocess.run("join -t'|' -o 1.1,1.2,2.2 left.txt.s right.txt.s | tr -d '|'",
                         shell=True, cwd=folder, check=True, env=env, stdout=subprocess.PIPE)
    expected = gnu.stdout.splitlines(keepends=True)
    task = ("/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n/JOINKEYS rk\n"
            "/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n/NOTSORTEDOUTPUT\n"
            "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 10, LEFTSIDE:12 20,"
            " RIGHTSIDE:12 20\n")
    # The big side's sequence number in an output record: the left's or the right's payload.
    big_number = {"1": slice(31, 50), "2": slice(11, 30), None: slice(11, 30)}
    # (data-size limit in MiB, /MEMORY in megabytes): the hash join's table fits under the first
    # and is declined under the others.
    for data_limit, memory in ((72, None), (56, 48), (48, None), (48, 32), (None, 16)):
        for speed in (None, "1", "7"):
            for small in (None, "1", "2"):
                case = (f"join, data limit {data_limit} MiB, /MEMORY {memory} MB, "
                        f"TLV_HIGH_SPEED_JOIN {speed}, TLV_SMALL_JOIN_SIDE {small}")
                with open(os.path.join(folder, "task"), "w") as f:
                    f.write((f"/MEMORY {memory} MEGABYTES\n" if memory else "") + task)
                command = ([TALVANE] if data_limit is None else
                           ["prlimit", f"--data={data_limit * MIB}", TALVANE])
                run_env = dict(env)
                for name, value in (("TLV_HIGH_SPEED_JOIN", speed), ("TLV_SMALL_JOIN_SIDE", small)):
                    run_env.pop(name, None)
                    if value is not None:
                        run_env[name] = value
                out = os.path.join(folder, "out.txt")
                if os.path.exists(out):
                    os.remove(out)
                with open(os.path.join(folder, "task"), "rb") as stdin:
                    done = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE, cwd=folder, env=run_env)
                text = done.stderr.decode("utf-8", "replace")
                if done.returncode != 0 or "(INMEM)" in text:
                    fail(case, f"exit status {done.returncode}", text)
                    continue
                if "(IVMFJO)" in text:
                    fail(case, "a table planned to fit did not", text)
                    continue
                advised = "(STMLFJ)" in text or "(INMLFJ)" in text
                with open(out, "rb") as f:
                    written = f.readlines()
                if speed == "7" or advised:
                    if written != expected:
                        fail(case, "the merge join's output differs from GNU join's", text)
                    continue
                if sorted(written, key=lambda line: line[:10]) != expected:
                    fail(case, "the hash join's pairs differ from GNU join's", text)
                    continue
                numbers = [line[big_number[small]] for line in written]
                if numbers != sorted(numbers):
                    fail(case, "the hash join's output is not in the big side's order", text)
    shutil.rmtree(folder, ignore_errors=True)


def main():
    root = tempfile.mkdtemp(prefix="talvane-memory-")
    try:
        limit_mib = 64
        data = os.path.join(root, "in.dat")
        # Four times the limit.
        make_records_aside(data, 4 * limit_mib * MIB // 100, 44)
        sorted_lines = os.path.join(root, "sorted.dat")
        subprocess.run(["sort", "-s", "-k1.1,1.10", "-T", root, "-o", sorted_lines, data],
                       check=True, env=dict(os.environ, LC_ALL="C"))
        totals = os.path.join(root, "totals.dat")
        expected_summary(data, totals)
        rows = [
            # case, input form, summary, one processor (the serial phase 1)
            ("fixed records, serial phase 1", "100 FIXED", False, True),
            ("fixed records, parallel phase 1", "100 FIXED", False, False),
            ("lines, serial phase 1", "STREAM LF", False, True),
            ("summary of lines, serial phase 1", "STREAM LF", True, True),
            ("summary of lines, parallel phase 1", "STREAM LF", True, False),
        ]
        for case, form, summary, serial in rows:
            folder = os.path.join(root, case.replace(" ", "-").replace(",", ""))
            os.makedirs(folder)
            out = os.path.join(folder, "out.dat")
            task = [f"/MEMORY {limit_mib} MEGABYTES", f"/INFILE {data} {form}"]
            if summary:
                task += ["/FIELDS group 1 CHARACTER 3, amount 21 EN 6", "/KEYS group",
                         "/SUMMARIZE TOTAL amount"]
            else:
                task += ["/KEYS 1 CHARACTER 10"]
            task += [f"/WORKSPACE {folder}", f"/OUTFILE {out} {form}"]
            with open(os.path.join(folder, "task"), "w") as f:
                f.write("\n".join(task) + "\n")
            status, text, peak_kib = run_measured(case, [TALVANE], folder, serial)
            if status != 0:
                fail(case, f"exit status {status}", text)
                continue
            if not same_file(out, totals if summary else sorted_lines):
                fail(case, "the output differs from the peers'")
            left = [n for n in os.listdir(folder) if n not in ("task", "err", "out.dat")]
            if left:
                fail(case, f"left behind: {left}")
            if workspace_used(text) <= 0:
                fail(case, "the run did not go through sortwork; the data must exceed the limit",
                     text)
            bound = limit_mib * 1024 + SLACK_KIB
            note = f"{case}: peak {peak_kib / 1024:.1f} MiB with a {limit_mib} MiB limit"
            if SANITIZED:
                print(note + " (sanitizers: not checked)")
            elif peak_kib > bound:
                fail(case, f"peak resident size {peak_kib} KiB above {bound} KiB", text)
            else:
                print(note)
        # The joins come last: the data they build in this process would count in the peak
        # resident size the kernel gives for every child started after it.
        if SANITIZED:
            print("join under a data-size limit: not run under the sanitizers")
        else:
            join_under_a_data_limit(root)
            hash_join_under_a_data_limit(root)
            join_methods_under_memory_limits(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed: {failures}")
        return 1
    print("every run kept within its memory limit")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--make-join":
        make_join_sides(sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1")
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "--make-limited-join":
        make_limited_join_sides(sys.argv[2], int(sys.argv[3]))
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "--make-hash":
        make_hash_join_sides(sys.argv[2], int(sys.argv[3]))
        sys.exit(0)
    if len(sys.argv) == 5 and sys.argv[1] == "--make":
        make_records(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        sys.exit(0)
    sys.exit(main())
