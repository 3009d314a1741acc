#!/usr/bin/env bash
# Measures the processor time the compile commands of some units take, with the compiler cache
# off, so that a change to how sources are grouped into units (the batches of cmake/Components.cmake)
# is judged by a figure. Runs the commands of a build tree's compile_commands.json (configure it
# with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) whose source path matches a pattern, three at a time,
# into a temporary folder: the tree's objects are not touched.
#
#   tools/compile-cpu.sh <build tree> <extended regular expression over the source path> [jobs]
#
#   tools/compile-cpu.sh build/test '/engine/files/[^/]*\.cpp$'          one by one
#   tools/compile-cpu.sh build/test '/generated/library/engine_files_batch'  batched
#
# Prints the number of units, the processor time (user + system of every compile) and the wall
# time, with the load average before and after.
set -euo pipefail
tree=$1
pattern=$2
jobs=${3:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/talvane-compile-cpu.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$tree/compile_commands.json" "$pattern" "$work" <<'EOF'
import json, re, shlex, sys
entries, pattern, work = json.load(open(sys.argv[1])), re.compile(sys.argv[2]), sys.argv[3]
with open(f"{work}/commands", "w") as out:
    for n, e in enumerate(x for x in entries if pattern.search(x["file"])):
        args = shlex.split(e["command"])
        args[args.index("-o") + 1] = f"{work}/{n}.o"
        out.write(f"cd {shlex.quote(e['directory'])} && {shlex.join(args)}\0")
EOF
units=$(tr -cd '\0' <"$work/commands" | wc -c)
if [ "$units" -eq 0 ]; then
  echo "no compile command matches $pattern" >&2
  exit 1
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
CCACHE_DISABLE=1 /usr/bin/time -f "%U %S %e" -o "$work/time" \
  xargs -0 -P "$jobs" -n 1 sh -c 'eval "$0"' <"$work/commands"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
read -r user sys wall <"$work/time"
printf '%d units: %.1f s processor time, %.1f s wall\n' "$units" "$(echo "$user + $sys" | bc)" "$wall"
