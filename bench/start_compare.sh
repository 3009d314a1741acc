#!/bin/sh
# The start of the command program: the sort of 2 fixed records (the suite's "2 records" job) and
# `talvane -h` with each of the given builds, alternately round after round, against GNU sort of
# the same 2 records and /bin/true (the start of any program); prints the median and the mean
# wall time of each in milliseconds. Each run's output is removed before it (outside its time).
#
#   bench/start_compare.sh [rounds] [build directory...]
#
# rounds defaults to 41; the build directories to build/release (made as a Release build when
# missing). TMPDIR holds the data.
set -eu
rounds=${1:-41}
[ $# -gt 0 ] && shift
. "$(dirname "$0")/prepare.sh"
programs=""
if [ $# -eq 0 ]; then
  tlv_prepare "" start
  programs=$program
else
  for dir in "$@"; do
    tlv_prepare "$dir" start
    rm -rf "$work"
    programs="$programs $program"
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_start.XXXXXX")
fi
cd "$work"
tlv_gensort 2 small.dat
printf '%s\n' "/INFILE small.dat 100 FIXED" "/KEYS 1 CHARACTER 10" \
  "/OUTFILE talvane.out 100 FIXED" >small.task
python3 - "$rounds" $programs <<'PY'
import os, statistics, subprocess, sys, time
rounds, programs = int(sys.argv[1]), sys.argv[2:]
commands = [("true", ["/bin/true"], None),
            ("GNU sort", ["env", "LC_ALL=C", "sort", "-s", "-k1.1,1.10", "-o", "peer.out",
                          "small.dat"], None)]
for p in programs:
    commands += [(p + " -h", [p, "-h"], None), (p + " <small.task", [p], "small.task")]
times = {label: [] for label, _, _ in commands}
for _ in range(rounds):
    for label, words, stdin in commands:
        for out in ("talvane.out", "peer.out"):
            if os.path.exists(out):
                os.unlink(out)
        with open(stdin or os.devnull) as given:
            start = time.perf_counter_ns()
            status = subprocess.call(words, stdin=given, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            end = time.perf_counter_ns()
        if status != 0:
            sys.exit(f"failed ({status}): {label}")
        times[label].append((end - start) / 1e6)
for label, _, _ in commands:
    t = times[label]
    print(f"{statistics.median(t):8.3f} ms median {statistics.mean(t):8.3f} mean  {label}")
PY
