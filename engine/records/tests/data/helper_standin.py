#!/usr/bin/env python3
"""A stand-in for the helper programs vorlask, petrune, caddowen and sulmark: it records its
arguments and the request it reads from the control pipe (HELPER_LOG, one JSON line per start),
writes the status records and moves the file's bytes through the data pipe: 'r' copies the file
named by the path to standard output, the other modes copy standard input to HELPER_OUT.
HELPER_BEHAVIOUR makes it misbehave: "start=N" answers the start with status N, "short-start"
writes half a start record, "no-close" ends without its close record, "close=N" closes with N."""
import json
import os
import struct
import sys

args = sys.argv
kind3 = os.path.basename(args[0]) == "sulmark"
request = b""
if kind3:
    status = next(int(a[2:]) for a in args[1:] if a[:2] in ("-r", "-p"))
    mode = "a" if "-a" in args else "w" if "-w" in args else "x"
    path = next((a[2:] for a in args[1:] if a.startswith("-o")), None)
else:
    path, mode, status, control = args[1], args[2], int(args[3]), int(args[4])
    while len(request) < 24:
        chunk = os.read(control, 24 - len(request))
        if not chunk:
            break
        request += chunk
with open(os.environ["HELPER_LOG"], "a") as log:
    words = list(struct.unpack("=6i", request)) if len(request) == 24 else request.hex()
    log.write(json.dumps({"argv": [os.path.basename(args[0])] + args[1:], "request": words}) + "\n")

behaviour = os.environ.get("HELPER_BEHAVIOUR", "")


def record(*words):
    os.write(status, struct.pack("=4i", *words))


if behaviour == "short-start":
    os.write(status, b"\x02\x00")
    sys.exit(0)
if behaviour.startswith("start="):
    record(2, int(behaviour[6:]), 7, 4)
    sys.exit(0)
record(2, 42, 0, 4)
if mode == "r":
    with open(path, "rb") as f:
        sys.stdout.buffer.write(f.read())
    sys.stdout.flush()
else:
    data = sys.stdin.buffer.read()
    with open(os.environ["HELPER_OUT"], "ab" if mode == "a" else "wb") as f:
        f.write(data)
if behaviour == "no-close":
    sys.exit(0)
record(3, 80, 0, 0)
record(4, int(behaviour[6:]) if behaviour.startswith("close=") else 42, 9, 4)
