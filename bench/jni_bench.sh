#!/bin/sh
# The JNI bridge's speed in one run: flatten+unflatten of a 20-member message against an
# ObjectOutputStream/ObjectInputStream round trip of it, and records of 100 B, 4 KiB and 1 MiB
# over the stand-in libtesscomm against length-prefixed records over java.net.Socket endpoints,
# both on 127.0.0.1.
#
#   bench/jni_bench.sh [messages] [build directory]
#
# The build directory defaults to build/release (a Release build, made when missing, with
# TLV_BENCH_JOBS compile jobs, 3 by default).
set -eu
messages=${1:-200000}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$here/build/release"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
  -DTALVANE_TESTS=OFF >/dev/null
ninja -C "$build" -j "${TLV_BENCH_JOBS:-3}" tessjni tesscomm tesscomm_agent tessjava >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_jni.XXXXXX")
"$build/bridge/tesscomm_agent" 0 "$work/port" &
agent=$!
trap 'kill $agent 2>/dev/null; rm -rf "$work"' EXIT INT TERM
while [ ! -s "$work/port" ]; do sleep 0.05; done
CM_AGENT_PORT=$(cat "$work/port")
export CM_AGENT_PORT
javac -d "$work/classes" -cp "$build/java/tessjava.jar" "$here/bench/java/BridgeBench.java"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
java -Djava.library.path="$build" -cp "$build/java/tessjava.jar:$work/classes" BridgeBench "$messages"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
