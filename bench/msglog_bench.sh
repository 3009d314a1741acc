#!/bin/sh
# The message runtime against plain C in one run (bench/msglog/msglog_bench.cpp): catalogue lines
# through msg_print with the message log and the common log on, against a C loop that formats the
# same prefixes and writes and flushes each line to two files; and msglog messages built and
# parsed by the message families, against the same tokens written and read with the plain token
# functions. Prints the rates, their ratios and the load average before and after.
#
#   bench/msglog_bench.sh [lines] [messages] [build directory]
#
# lines defaults to 200000, messages to 2000000; the build directory to build/release (a Release
# build, made when missing, with TLV_BENCH_JOBS compile jobs, 3 by default). TMPDIR holds the logs.
set -eu
lines=${1:-200000}
messages=${2:-2000000}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${3:-"$here/build/release"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
  -DTALVANE_TESTS=OFF >/dev/null
ninja -C "$build" -j "${TLV_BENCH_JOBS:-3}" bridge/msglog_bench >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_msglog.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bridge/msglog_bench" "$work" "$lines" "$messages"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
