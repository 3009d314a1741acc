#!/bin/sh
# cmBase.sendFile against socat in one run: sends a file of the given size (1 GiB by default)
# over 127.0.0.1 to the test suite's receiver (which reads the bytes and drops them), then the
# same file with "socat -u FILE:f TCP:127.0.0.1:port" into a plain receiver ("socat -u
# TCP-LISTEN:port -" into /dev/null). Prints the MB/s of each and the ratio sendFile / socat.
#
#   bench/sendfile_bench.sh [MiB] [build directory]
#
# Needs socat (Debian package socat). The build directory defaults to build/release (a Release
# build, made when missing, with TLV_BENCH_JOBS compile jobs, 3 by default).
set -eu
mib=${1:-1024}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$here/build/release"}
command -v socat >/dev/null || { echo "socat is not installed (apt-get install socat)"; exit 2; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
  -DTALVANE_TESTS=OFF >/dev/null
ninja -C "$build" -j "${TLV_BENCH_JOBS:-3}" tessjni tesscomm tesscomm_agent sendfile_receiver tessjava >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_sendfile.XXXXXX")
"$build/bridge/tesscomm_agent" 0 "$work/port" &
agent=$!
trap 'kill $agent 2>/dev/null; rm -rf "$work"' EXIT INT TERM
while [ ! -s "$work/port" ]; do sleep 0.05; done
CM_AGENT_PORT=$(cat "$work/port")
export CM_AGENT_PORT
javac -d "$work/classes" -cp "$build/java/tessjava.jar" "$here/bench/java/SendFileBench.java"
head -c $((mib * 1048576)) /dev/urandom > "$work/data"
cat "$work/data" > /dev/null  # into the page cache
now() { date +%s.%N; }
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bridge/sendfile_receiver" sfbench 0 - > "$work/receiver.txt" &
receiver=$!
until grep -q ready "$work/receiver.txt" 2>/dev/null; do sleep 0.05; done
java -Djava.library.path="$build" -cp "$build/java/tessjava.jar:$work/classes" SendFileBench sfbench "$work/data" \
  > "$work/java.txt"
wait $receiver
grep -q "received $((mib * 1048576))" "$work/receiver.txt" || { echo "the receiver got: $(cat "$work/receiver.txt")"; exit 1; }
port=$((20000 + $$ % 20000))
socat -u TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr - > /dev/null &
listener=$!
sleep 0.3
t0=$(now)
socat -u FILE:"$work/data" TCP:127.0.0.1:$port
wait $listener
t1=$(now)
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v mib="$mib" -v t0="$t0" -v t1="$t1" '
  /sendFile/ { s = $2 }
  END {
    mb = mib * 1048576 / 1e6; so = mb / (t1 - t0)
    printf "sendFile %.0f MB/s, socat %.0f MB/s, ratio %.2f\n", s, so, s / so
  }' "$work/java.txt"
