#!/usr/bin/python3
"""rdv_record.py CONTROL_PORT: what the remote host of the viewer's
whole-PC run received, once every connection has ended (each waited for
10 s at most), for a comparison with the expected file: for each viewer
connection "== viewer N" and its events but the update requests, whose
number follows the timer; for each file transfer "== file N" and its
events, the keep-alive bytes after the first answer shown as one line
"keep-alive" (their number follows the timer too)."""
import json
import socket
import sys

control = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
f = control.makefile("rwb")


def ask(request):
    f.write((json.dumps(request) + "\n").encode())
    f.flush()
    return json.loads(f.readline())


for kind in ("viewer", "file"):
    n = 1
    while True:
        r = ask({"op": "wait", "kind": kind, "conn": n, "closed": True, "timeout": 10})
        if r["count"] < n:
            break
        print("== %s %d" % (kind, n))
        events = r["events"]
        if not r["closed"]:
            events.append("(still open)")
        if kind == "viewer":
            events = [e for e in events if e != "update"]
        else:
            kept = []
            for i, e in enumerate(events):
                if e == "byte 0" and i > 1:
                    if kept[-1] != "keep-alive":
                        kept.append("keep-alive")
                else:
                    kept.append(e)
            events = kept
        for e in events:
            print(e)
        n += 1
