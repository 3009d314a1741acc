#!/usr/bin/env bash
# Runs one Java test class under -Xcheck:jni with the stand-in's agent listening on 127.0.0.1; the
# agent's SHUTPORT requests are written to the file CM_AGENT_REQUESTS names.
#   run-java-test.sh <agent> <library folder> <class path> <main class> [arguments]
# Fails when the test fails or the JVM reports a JNI warning.
set -uo pipefail
agent=$1 libdir=$2 cp=$3
shift 3
work=$(mktemp -d)
"$agent" 0 "$work/port" "$work/requests" &
export CM_AGENT_REQUESTS="$work/requests"
agent_pid=$!
trap 'kill "$agent_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
CM_AGENT_PORT=$(cat "$work/port")
export CM_AGENT_PORT
java -Xcheck:jni -Djava.library.path="$libdir" -cp "$cp" "$@" 2>"$work/stderr"
rc=$?
cat "$work/stderr" >&2
if grep -E "WARNING in native method|^WARNING: JNI|FATAL ERROR in native method" "$work/stderr" >/dev/null; then
  echo "JNI warnings above"
  exit 1
fi
exit $rc
