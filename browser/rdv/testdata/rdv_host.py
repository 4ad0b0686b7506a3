#!/usr/bin/python3
# A remote-desktop host on loopback for the viewer's tests, the whole-PC run
# and the benchmark: rdv_host.py WORK [SCENARIOS.json]
#
# The viewer connects to its page's host at port 25345 and opens the file
# transfer at 25346, so the host takes an address of its own, 127.0.0.N
# (N from 2 to 254, the first free one from a start the process id picks:
# several tests run side by side), and listens there for the viewer (25345)
# and the file transfer (25346). A web server on 127.0.0.N serves the
# folder WORK: the viewer pages and the transfer page come from the host as
# they would from a real one; a file NAME.head beside NAME holds header
# lines added to its answer. The test's control connection comes to
# 127.0.0.1 port C. The first line printed is "N W C" (flushed), W the web
# server's port. SCENARIOS.json, when given, holds the first scenario list.
# When a connection ends its events are written to WORK/KIND-N.events, one
# a line (KIND "viewer" or "file", N from 1). The host ends with the process
# that started it.
#
# Control: one JSON object a line, one JSON answer a line, in turn:
#   {"op": "scenario", "list": [S, ...]}   each new viewer connection takes
#       the first scenario of the list; the last one stays for the ones after
#   {"op": "reset"}          every record forgotten, the default scenario
#   {"op": "wait", "kind": "viewer"|"file", "conn": N (from 1),
#    "events": K, "closed": B, "sent": K, "timeout": SECONDS}
#       answers once connection N exists with at least K events (and closed
#       when B, and K update batches sent), or when the time is up:
#       {"ok": met, "events": [...], "raw": HEX, "closed": B, "sent": K,
#        "count": connections of the kind}
#   {"op": "send", "conn": N, "hex": HEX}  the bytes sent on viewer
#       connection N after whatever is queued there
#   {"op": "close", "kind": ..., "conn": N}  the host ends connection N
# A missing scenario field takes its default (DEFAULT below).
#
# The viewer's handshake, as the host sees it (numbers little-endian):
#   offer 2, 80 (or 0: the short handshake, answered with 3 bytes: the width
#   and height's low bytes, then (height >> 8) << 4 | width >> 8); the
#   answer "version"; the screen size (16 + 16 bits); the login flag; with a
#   login the 4-byte challenge, then attempts of 36 bytes (user name 16
#   bytes zero-filled, MD5(random 4 + password 16 + challenge 4), random 4),
#   each answered 0 (accepted), 1 (refused) or other (failure); after an
#   acceptance the proof MD5(challenge + password + random).
# Then the viewer's messages, recorded one event each:
#   "update" (15), "disconnect" (1), "pointer X Y" (4, x, y, high bits),
#   "left down" (2), "left up" (3), "right down" (10), "right up" (11),
#   "key 0xFF CODE" (flags 8 or 9 with 0x10, 0x20, 0x40, and a key code),
#   "byte N" (anything else); and "closed" when the viewer closes.
# The handshake adds "offer 2 80" / "offer 0" and "login user=NAME ok|bad"
# per attempt. A file-transfer connection records "open", then "byte N" for
# every byte it receives, then "closed".
import hashlib
import http.server
import json
import os
import queue
import socket
import struct
import sys
import threading

DEFAULT = {
    "version": [2, 80],  # the answer to the offer
    "width": 640,
    "height": 480,
    "short": None,  # the 3 bytes of the short handshake (hex); None: from the size
    "login": False,
    "user": "",
    "secret": "",  # or "secretHex"
    "challenge": "a1b2c3d4",  # hex
    "answers": None,  # answer bytes per attempt; None: 0 when right, else 1
    "proof": "right",  # "right", "wrong", "short" (8 bytes, then closed), "none"
    # Where the host closes the connection: "accept", "version", "size",
    # "flag", "challenge", "answer", "proof", "update" (at the first update
    # request); with "partial" bytes of that step sent first.
    "close": None,
    "partial": 0,
    # Update batches (hex): "request" sends the next one on each update
    # request ("repeat": over and over), "once" all of them together on the
    # first, "early" all of them right after the handshake, in the write of
    # its last step; "closeAfter" ends the connection once the last one is
    # sent.
    "updates": [],
    "mode": "request",
    "repeat": False,
    "closeAfter": False,
    # The disconnect command (1) ends the connection from the host's side.
    "closeOnDisconnect": True,
    # File transfer: the byte sent at its start (hex, "" for none), the
    # connection refused, or closed after that many bytes received.
    "fileByte": "01",
    "fileRefuse": False,
    "fileClose": None,
    # The viewer connection: "stall" stops reading after the first update
    # request (the viewer's sends then fill the socket); "reset" makes the
    # host's ends of it resets (SO_LINGER 0) instead of orderly closes.
    "stall": False,
    "reset": False,
}

cond = threading.Condition()
conns = {"viewer": [], "file": []}
scenarios = [dict(DEFAULT)]
current = dict(DEFAULT)


class Conn:
    def __init__(self, sock, kind):
        self.sock = sock
        self.kind = kind
        self.events = []
        self.raw = bytearray()
        self.closed = False
        self.sent = 0
        self.buffer = bytearray()
        self.out = queue.Queue()
        self.sender = None
        self.reset = False
        self.ended = threading.Event()

    def event(self, text):
        with cond:
            self.events.append(text)
            cond.notify_all()

    def receive(self, n):
        """n bytes, or fewer when the viewer closed."""
        while len(self.buffer) < n:
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                break
            with cond:
                self.raw += data
                cond.notify_all()
            self.buffer += data
        got = bytes(self.buffer[:n])
        del self.buffer[:n]
        return got

    def send(self, data):
        try:
            self.sock.sendall(data)
            return True
        except OSError:
            return False

    def queue_batch(self, data):
        if self.sender is None:
            self.sender = threading.Thread(target=self.send_loop, daemon=True)
            self.sender.start()
        self.out.put(data)

    def send_loop(self):
        while True:
            item = self.out.get()
            if item is None:
                self.end()
                return
            self.send(item)
            with cond:
                self.sent += 1
                cond.notify_all()

    def end(self):
        self.ended.set()
        try:
            if self.reset:
                # The reader wakes with nothing and closes: a reset then.
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.sock.shutdown(socket.SHUT_RD)
            else:
                self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def finish(self):
        try:
            self.sock.close()
        except OSError:
            pass
        with cond:
            if not self.closed:
                self.events.append("closed")
            self.closed = True
            if self in conns[self.kind]:
                n = conns[self.kind].index(self) + 1
                with open(os.path.join(work, "%s-%d.events" % (self.kind, n)), "w") as f:
                    f.write("".join(e + "\n" for e in self.events))
            cond.notify_all()


def take_scenario():
    global current
    with cond:
        s = scenarios.pop(0) if len(scenarios) > 1 else scenarios[0]
        current = dict(DEFAULT)
        current.update(s)
        # A test may give the secret as hex, so that its text never sits in
        # the memory of the program under test.
        if "secretHex" in current:
            current["secret"] = bytes.fromhex(current["secretHex"]).decode("latin-1")
        return current


def padded(text):
    return text.encode("latin-1")[:16].ljust(16, b"\0")


KEY_FLAGS = {f | m for f in (8, 9) for m in (0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70)}
BUTTONS = {2: "left down", 3: "left up", 10: "right down", 11: "right up"}


def step(c, s, name, data):
    """Sends a handshake step, or closes where the scenario says: False then."""
    if s["close"] == name:
        c.send(data[: s["partial"]])
        c.end()
        return False
    return c.send(data)


def last_step(c, s, name, data):
    """The handshake's last step; in the mode "early" every update batch
    follows it in the same write, so that the screen is there before the
    viewer first looks (a run on a virtual clock then never misses it)."""
    if s["mode"] != "early" or s["close"] == name:
        return step(c, s, name, data)
    batches = b"".join(bytes.fromhex(b) for b in s["updates"])
    if not c.send(data + batches):
        return False
    with cond:
        c.sent = len(s["updates"])
        cond.notify_all()
    if s["closeAfter"]:
        c.end()
    return True


def handshake(c, s):
    """True when the viewer is connected."""
    if s["close"] == "accept":
        c.end()
        return False
    first = c.receive(1)
    if not first:
        return False
    if first[0] == 0:
        c.event("offer 0")
        w, h = s["width"], s["height"]
        if s["short"] is not None:
            answer = bytes.fromhex(s["short"])
        else:
            answer = bytes([w & 255, h & 255, (h >> 8) << 4 | (w >> 8)])
        return last_step(c, s, "size", answer)
    second = c.receive(1)
    if not second:
        return False
    c.event("offer %d %d" % (first[0], second[0]))
    version = bytes(s["version"])
    if not step(c, s, "version", version):
        return False
    if version != bytes([2, 80]):
        return True  # the viewer refuses: what it sends next is recorded
    size = s["width"].to_bytes(2, "little") + s["height"].to_bytes(2, "little")
    if not step(c, s, "size", size):
        return False
    if not s["login"]:
        return last_step(c, s, "flag", bytes([0]))
    if not step(c, s, "flag", bytes([1])):
        return False
    challenge = bytes.fromhex(s["challenge"])
    if not step(c, s, "challenge", challenge):
        return False
    password = padded(s["secret"])
    attempt = 0
    while True:
        got = c.receive(36)
        if len(got) < 36:
            return False
        user, digest, rand = got[:16], got[16:32], got[32:]
        right = (
            user == padded(s["user"])
            and digest == hashlib.md5(rand + password + challenge).digest()
        )
        name = user.rstrip(b"\0").decode("latin-1")
        c.event("login user=%s %s" % (name, "ok" if right else "bad"))
        answers = s["answers"]
        if answers is not None and attempt < len(answers):
            answer = answers[attempt]
        else:
            answer = 0 if right else 1
        attempt += 1
        if not step(c, s, "answer", bytes([answer])):
            return False
        if answer == 0:
            break
        if answer != 1:
            return True  # a failure: the viewer closes
    proof = hashlib.md5(challenge + password + rand).digest()
    if s["proof"] == "wrong":
        proof = bytes([proof[0] ^ 1]) + proof[1:]
    elif s["proof"] == "short":
        c.send(proof[:8])
        c.end()
        return False
    elif s["proof"] == "none":
        c.end()
        return False
    return last_step(c, s, "proof", proof)


def messages(c, s):
    batches = [bytes.fromhex(b) for b in s["updates"]]
    requests = 0
    if s["stall"]:
        c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    while True:
        if s["stall"] and requests:
            c.ended.wait()  # reads nothing more until the connection ends
            return
        b = c.receive(1)
        if not b:
            return
        v = b[0]
        if v == 15:
            c.event("update")
            if s["close"] == "update":
                c.end()
                continue
            if s["mode"] == "early":
                pass  # everything went with the handshake
            elif s["mode"] == "once":
                if requests == 0 and batches:
                    c.queue_batch(b"".join(batches))
                    if s["closeAfter"]:
                        c.out.put(None)
            elif batches and (s["repeat"] or requests < len(batches)):
                c.queue_batch(batches[requests % len(batches)])
                if s["closeAfter"] and not s["repeat"] and requests == len(batches) - 1:
                    c.out.put(None)
            requests += 1
        elif v == 1:
            c.event("disconnect")
            if s["closeOnDisconnect"]:
                c.end()
        elif v == 4:
            p = c.receive(3)
            if len(p) < 3:
                c.event("byte 4")
                return
            x = p[0] | (p[2] & 15) << 8
            y = p[1] | (p[2] >> 4) << 8
            c.event("pointer %d %d" % (x, y))
        elif v in BUTTONS:
            c.event(BUTTONS[v])
        elif v in KEY_FLAGS:
            k = c.receive(1)
            if not k:
                c.event("byte %d" % v)
                return
            c.event("key 0x%02x %d" % (v, k[0]))
        else:
            c.event("byte %d" % v)


def serve_viewer(c):
    s = take_scenario()
    c.reset = s["reset"]
    try:
        if handshake(c, s):
            messages(c, s)
        else:
            # Whatever comes until the viewer closes is still recorded.
            while c.receive(1):
                pass
    finally:
        c.finish()


def serve_file(c):
    with cond:
        s = dict(current)
    try:
        c.event("open")
        if s["fileRefuse"]:
            c.end()
            return
        if s["fileByte"]:
            c.send(bytes.fromhex(s["fileByte"]))
        count = 0
        while True:
            b = c.receive(1)
            if not b:
                return
            c.event("byte %d" % b[0])
            count += 1
            if s["fileClose"] is not None and count >= s["fileClose"]:
                c.end()
                while c.receive(1):
                    pass
                return
    finally:
        c.finish()


def accept_loop(listener, kind, serve):
    while True:
        sock, _ = listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        c = Conn(sock, kind)
        with cond:
            conns[kind].append(c)
            cond.notify_all()
        threading.Thread(target=serve, args=(c,), daemon=True).start()


VIEWER_PORT = 25345


def listen_pair():
    """Listeners on 127.0.0.N at the viewer's port and the one after it."""
    start = os.getpid() % 253
    for i in range(253):
        n = 2 + (start + i) % 253
        address = "127.0.0.%d" % n
        a = socket.socket()
        b = socket.socket()
        try:
            a.bind((address, VIEWER_PORT))
            b.bind((address, VIEWER_PORT + 1))
        except OSError:
            a.close()
            b.close()
            continue
        a.listen(8)
        b.listen(8)
        return a, b, n
    sys.exit("no free loopback address")


class Pages(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=work, **k)

    def end_headers(self):
        head = os.path.join(work, self.path.lstrip("/").split("?")[0] + ".head")
        if os.path.isfile(head):
            with open(head) as f:
                for line in f.read().splitlines():
                    name, _, value = line.partition(":")
                    self.send_header(name.strip(), value.strip())
        super().end_headers()

    def log_message(self, *a):
        pass


class Web(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, *a):
        pass


def answer_wait(req):
    kind = req.get("kind", "viewer")
    n = req.get("conn", 1)
    need_events = req.get("events", 0)
    need_closed = req.get("closed", False)
    need_sent = req.get("sent", 0)

    def met():
        if len(conns[kind]) < n:
            return False
        c = conns[kind][n - 1]
        return (
            len(c.events) >= need_events
            and (c.closed or not need_closed)
            and c.sent >= need_sent
        )

    with cond:
        ok = cond.wait_for(met, timeout=req.get("timeout", 10))
        out = {"ok": bool(ok), "count": len(conns[kind])}
        if len(conns[kind]) >= n:
            c = conns[kind][n - 1]
            out.update(events=list(c.events), raw=c.raw.hex(), closed=c.closed, sent=c.sent)
        else:
            out.update(events=[], raw="", closed=False, sent=0)
        return out


def control(sock):
    global scenarios, current
    f = sock.makefile("rwb")
    for line in f:
        req = json.loads(line)
        op = req["op"]
        out = {"ok": True}
        if op == "scenario":
            with cond:
                scenarios = [dict(s) for s in req["list"]] or [dict(DEFAULT)]
        elif op == "reset":
            with cond:
                for kind in conns:
                    for c in conns[kind]:
                        c.end()
                    conns[kind] = []
                scenarios = [dict(DEFAULT)]
                current = dict(DEFAULT)
        elif op == "wait":
            out = answer_wait(req)
        elif op in ("send", "close"):
            kind = req.get("kind", "viewer")
            with cond:
                n = req.get("conn", 1)
                c = conns[kind][n - 1] if len(conns[kind]) >= n else None
            if c is None:
                out = {"ok": False}
            elif op == "send":
                c.queue_batch(bytes.fromhex(req["hex"]))
            else:
                c.end()
        else:
            out = {"ok": False}
        f.write((json.dumps(out) + "\n").encode())
        f.flush()


work = sys.argv[1] if len(sys.argv) > 1 else "."


def end_with_parent():
    """The host ends when the process that started it ends (the kernel
    sends it SIGTERM then), so that a test that crashed leaves no host."""
    import ctypes
    import signal

    parent = os.getppid()
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        return
    if os.getppid() != parent:
        sys.exit(0)  # it ended before the signal was asked for


def main():
    global scenarios
    end_with_parent()
    if len(sys.argv) > 2:
        with open(sys.argv[2]) as f:
            scenarios = [dict(s) for s in json.load(f)] or [dict(DEFAULT)]
    viewer, transfer, n = listen_pair()
    web = Web(("127.0.0.%d" % n, 0), Pages)
    threading.Thread(target=web.serve_forever, daemon=True).start()
    ctl = socket.socket()
    ctl.bind(("127.0.0.1", 0))
    ctl.listen(4)
    threading.Thread(target=accept_loop, args=(viewer, "viewer", serve_viewer), daemon=True).start()
    threading.Thread(target=accept_loop, args=(transfer, "file", serve_file), daemon=True).start()
    print(n, web.server_address[1], ctl.getsockname()[1], flush=True)
    while True:
        sock, _ = ctl.accept()
        threading.Thread(target=control, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    main()
