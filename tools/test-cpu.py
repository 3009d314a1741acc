#!/usr/bin/env python3
"""Runs each CTest entry of a build tree alone (`ctest -R ^name$`) on processors of its own and
prints its wall time and its processor time (user and system, of the entry and of everything it
waited for) as it ends, then the sums: where a test run's time goes, entry by entry.

  tools/test-cpu.py <build tree> [regex] [processors ...]

regex picks the entries (default all); each processors argument is a taskset list that one entry
at a time runs on (default 2,3 4,5 6,7 8,9: four entries side by side, two processors each). The
entries get the sanitizer options tools/test.sh gives them. A failed entry's output is printed.
"""
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

build = os.path.abspath(sys.argv[1])
regex = sys.argv[2] if len(sys.argv) > 2 else "."
slots = sys.argv[3:] or ["2,3", "4,5", "6,7", "8,9"]
listed = subprocess.run(["ctest", "-N", "-R", regex], cwd=build, capture_output=True, text=True,
                        check=True).stdout
names = re.findall(r"Test +#\d+: (\S+)", listed)
env = dict(os.environ)
env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:" + env.get("ASAN_OPTIONS", "")
env["UBSAN_OPTIONS"] = "print_stacktrace=1:" + env.get("UBSAN_OPTIONS", "")
# The end-to-end entries first: they are the longest.
names.sort(key=lambda n: (not n.startswith("Talvane."), n))
todo = queue.Queue()
for name in names:
    todo.put(name)
results = []
lock = threading.Lock()


def worker(processors):
    while True:
        try:
            name = todo.get_nowait()
        except queue.Empty:
            return
        with tempfile.TemporaryFile("w+") as log:
            start = time.time()
            entry = subprocess.Popen(["taskset", "-c", processors, "ctest", "-R",
                                      "^" + re.escape(name) + "$", "--output-on-failure"],
                                     cwd=build, env=env, stdout=log, stderr=subprocess.STDOUT)
            # wait4 rather than wait: the entry's processor time with its children's.
            _, _, usage = os.wait4(entry.pid, 0)
            entry.returncode = 0
            wall = time.time() - start
            log.seek(0)
            output = log.read()
        passed = "100% tests passed" in output
        with lock:
            results.append((name, wall, usage.ru_utime, usage.ru_stime, passed))
            print(f"{wall:8.1f} {usage.ru_utime:8.1f} {usage.ru_stime:8.1f}  {name}"
                  f"{'' if passed else '  FAILED'}  (load {os.getloadavg()[0]:.1f})", flush=True)
            if not passed:
                sys.stderr.write(output[-3000:])


print("    wall     user   system  entry")
threads = [threading.Thread(target=worker, args=(s,)) for s in slots]
for t in threads:
    t.start()
for t in threads:
    t.join()
failed = [r[0] for r in results if not r[4]]
print(f"{sum(r[1] for r in results):8.1f} {sum(r[2] for r in results):8.1f} "
      f"{sum(r[3] for r in results):8.1f}  all {len(results)} entries, {len(failed)} failed"
      f"{': ' + ' '.join(failed) if failed else ''}")
sys.exit(1 if failed else 0)
