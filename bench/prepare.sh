# Sourced by the comparison scripts: `tlv_prepare <build directory or ""> <name>` sets $here,
# $build and $program (the Release build's command program, configured and built when missing)
# and $work, a scratch folder under TMPDIR removed when the script ends (also by a signal);
# `tlv_gensort` writes their usual data.
tlv_prepare() {
  here=$(cd "$(dirname "$0")/.." && pwd)
  build=$(cd "${1:-$here/build/release}" 2>/dev/null && pwd || echo "${1:-$here/build/release}")
  program="$build/tools/talvane/talvane"
  if [ ! -x "$program" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
      -DTALVANE_TESTS=OFF >/dev/null
    ninja -C "$build" tools/talvane/talvane >/dev/null
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_$2.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # A signal ends the script with a word on it (the step it stopped is killed with it).
  trap 'echo "stopped by SIGINT" >&2; exit 130' INT
  trap 'echo "stopped by SIGTERM" >&2; exit 143' TERM
}

# tlv_run <what> <command...>: runs the command (stdin and folder are the caller's) with its output
# and errors kept in a log; a failing command ends the script through tlv_failed.
tlv_run() {
  what=$1
  shift
  "$@" >"$work/step.log" 2>&1 || tlv_failed "$what" $? "$work/step.log"
}

# tlv_failed <what> <exit status> <log>: says on stderr which step failed and how (its exit status,
# or the signal that ended it), then the last lines of its output, and ends the script.
tlv_failed() {
  if [ "$2" -gt 128 ]; then
    how="ended by signal $(($2 - 128)) ($(kill -l "$(($2 - 128))" 2>/dev/null || echo unknown))"
  else
    how="exit status $2"
  fi
  {
    echo "failed: $1 ($how); its last output:"
    tail -n 20 "$3" 2>/dev/null || true
  } >&2
  exit 1
}

# tlv_measure <label> <command...>: runs the command (stdin and folder are the caller's) and
# prints "label wall cpu peak (load)" in seconds and MiB, the label $label_width wide (24 by
# default); a failing command ends the script through tlv_failed. Everything written before
# reaches the disk first, so that no run takes the write-back of the data just generated or of
# the run before it (without it, the first of two runs of the same sort came out 1.0-1.4 s slower
# than the second, as if its road were the slower).
tlv_measure() {
  label=$1
  shift
  sync
  load=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/run.log" 2>&1 ||
    tlv_failed "$label" $? "$work/run.log"
  read -r wall user sys rss <"$work/time"
  cpu=$(echo "$user + $sys" | bc)
  printf "%-${label_width:-24}s wall %7.2f s  cpu %7.2f s  peak %6d MiB  (load %s)\n" "$label" \
    "$wall" "$cpu" "$((rss / 1024))" "$load"
}

# tlv_allocations_per_line <task> <lines> <tenth task> <tenth lines>: runs the command program on
# both tasks under an LD_PRELOAD allocation counter (bench/malloc_count.c) and prints the
# allocations of each and per line between them (a tenth's run takes the set-up's away).
tlv_allocations_per_line() {
  cc -O2 -shared -fPIC -o "$work/malloc_count.so" "$here/bench/malloc_count.c" -ldl
  TLV_MALLOC_COUNT="$work/count.all" LD_PRELOAD="$work/malloc_count.so" "$program" \
    <"$1" >/dev/null 2>&1
  TLV_MALLOC_COUNT="$work/count.tenth" LD_PRELOAD="$work/malloc_count.so" "$program" \
    <"$3" >/dev/null 2>&1
  all=$(cut -d' ' -f2 "$work/count.all")
  tenth=$(cut -d' ' -f2 "$work/count.tenth")
  printf "allocations: %s lines %s, %s lines %s, per line %.6f\n" "$2" "$all" "$4" "$tenth" \
    "$(echo "($all - $tenth) / ($2 - $4)" | bc -l)"
}

# tlv_gensort <records> <file>: writes gensort-style 100-byte records: a 10-byte key of printable
# characters without blanks, a blank, the record number in ten digits, a blank, 77 "x" and a
# newline. The same records for the same count on every run.
tlv_gensort() {
  python3 - "$1" "$2" <<'EOF'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
printable = bytes(range(33, 127))
with open(path, "wb", buffering=1 << 24) as out:
    chunk = []
    for r in range(n):
        key = bytes(rng.choices(printable, k=10))
        tail = b"%010d" % r
        chunk.append(key + b" " + tail + b" " + b"x" * 77 + b"\n")
        if len(chunk) == 65536:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
EOF
}

# tlv_dd_rate <file> <MiB>: reads the file into the page cache, then once more with `dd bs=1M`,
# printing the load and dd's rate; sets $dd_rate (MB/s) for the caller's shares of it.
tlv_dd_rate() {
  cat "$1" >/dev/null
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$(date +%s.%N)
  dd if="$1" of=/dev/null bs=1M 2>/dev/null
  end=$(date +%s.%N)
  dd_rate=$(echo "$2 * 1.048576 / ($end - $start)" | bc -l)
  printf "dd bs=1M      %.1f MB/s\n" "$dd_rate"
}

# tlv_start_load <count>: a busy loop on each of count processors (their ids in $hogs);
# tlv_stop_load ends them. A script that starts them stops them in its EXIT trap too.
hogs=""
tlv_start_load() {
  i=0
  while [ "$i" -lt "$1" ]; do
    sh -c 'while :; do :; done' &
    hogs="$hogs $!"
    i=$((i + 1))
  done
}
tlv_stop_load() {
  for pid in $hogs; do kill "$pid" 2>/dev/null || true; done
  hogs=""
}
