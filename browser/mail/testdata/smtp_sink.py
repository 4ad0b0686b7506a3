# SMTP servers on loopback for the mail client's sending tests. Run with
# Debian's python3 (aiosmtpd): smtp_sink.py WORK
#
# The first line printed holds the ports, in this order (one server each):
#   accept    aiosmtpd, takes every message
#   rcpt      aiosmtpd, answers 550 to a RCPT TO whose address begins with
#             "refuse", takes the rest
#   final     aiosmtpd, answers 554 at the end of the message's data
# and then servers of our own, each answering one way:
#   data      answers 554 to DATA
#   greeting  greets with 554
#   slow      takes every message, each reply sent a byte at a time
#   endless   a 220 greeting line that never ends
#   drop      closes the connection after its 354 answer to DATA
#   mute      accepts the connection and never says a word
#   stall     takes the message's data, then never gives the final reply
#   lines     takes every message; its greeting and its answer to HELO are
#             replies of several lines, the greeting's lines sent apart
#
# What the servers receive lands in WORK:
#   MODE.raw      every byte every client sent, connections one after another
#   MODE-N.env    the Nth message taken (N from 1): "helo NAME", "from ADDR"
#                 and one "rcpt ADDR" line each
#   MODE-N.data   its data as received: the dots that stuff lines removed,
#                 up to the terminating line (the CR LF before it kept)
# A message is taken once its data has ended (for final and stall too).
# The files are written before the server answers: a client that has the
# reply finds them. A test may empty WORK between runs.
import asyncio
import os
import socket
import sys
import threading
import time

from aiosmtpd.smtp import SMTP

work = sys.argv[1]
lock = threading.Lock()


def append(mode, data):
    with lock:
        with open(os.path.join(work, mode + '.raw'), 'ab') as f:
            f.write(data)


def record(mode, helo, sender, recipients, data):
    with lock:
        # Numbered after the files there: a test that empties WORK starts
        # again from 1.
        n = 1
        while os.path.exists(os.path.join(work, '%s-%d.env' % (mode, n))):
            n += 1
        base = os.path.join(work, '%s-%d' % (mode, n))
        with open(base + '.data', 'wb') as f:
            f.write(data)
        lines = ['helo ' + (helo or ''), 'from ' + (sender or '')]
        lines += ['rcpt ' + r for r in recipients]
        # Written last: a test that sees it sees the data too.
        with open(base + '.env.tmp', 'w') as f:
            f.write('\n'.join(lines) + '\n')
        os.replace(base + '.env.tmp', base + '.env')


class Handler:
    def __init__(self, mode):
        self.mode = mode

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode == 'rcpt' and address.startswith('refuse'):
            return '550 no such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        record(self.mode, session.host_name, envelope.mail_from, envelope.rcpt_tos,
               envelope.original_content)
        if self.mode == 'final':
            return '554 message refused: <policy> & "rules"'
        return '250 Message accepted for delivery'


def recording(mode):
    class Recording(SMTP):
        def data_received(self, data):
            append(mode, data)
            super().data_received(data)
    return Recording


def own(c, mode):
    f = c.makefile('rb')
    helo, sender, recipients = '', '', []

    def say(text):
        data = text.encode('latin-1')
        if mode == 'slow':
            for i in range(len(data)):
                c.sendall(data[i:i + 1])
                time.sleep(0.002)
        else:
            c.sendall(data)

    def line():
        got = f.readline()
        if not got:
            raise EOFError
        append(mode, got)
        return got

    if mode == 'mute':
        line()  # nothing comes: waits until the client goes
        return
    if mode == 'endless':
        c.sendall(b'220 ')
        while True:
            c.sendall(b'x' * 4096)
    if mode == 'greeting':
        say('554 no service for you\r\n')
        line()
        return
    if mode == 'lines':
        say('220-sink\r\n')
        time.sleep(0.05)
        say('220-of several lines\r\n220 ready\r\n')
    else:
        say('220 sink ready\r\n')
    while True:
        text = line().decode('latin-1').rstrip('\r\n')
        verb = text[:4].upper()
        if verb in ('HELO', 'EHLO'):
            helo = text[5:]
            say('250-sink\r\n250 hello\r\n' if mode == 'lines' else '250 sink\r\n')
        elif verb == 'MAIL':
            sender = text[10:].strip().strip('<>')
            recipients = []
            say('250 OK\r\n')
        elif verb == 'RCPT':
            recipients.append(text[8:].strip().strip('<>'))
            say('250 OK\r\n')
        elif verb == 'DATA':
            if mode == 'data':
                say('554 no data for you\r\n')
                continue
            say('354 end with <CR><LF>.<CR><LF>\r\n')
            if mode == 'drop':
                return
            data = b''
            while True:
                got = line()
                if got == b'.\r\n':
                    break
                data += got[1:] if got.startswith(b'.') else got
            record(mode, helo, sender, recipients, data)
            if mode == 'stall':
                line()
                return
            say('250 accepted\r\n')
        elif verb == 'QUIT':
            say('221 bye\r\n')
            return
        elif verb == 'RSET':
            say('250 OK\r\n')
        else:
            say('502 not here\r\n')


def serve_own(listener, mode):
    while True:
        c, _ = listener.accept()

        def run(c=c):
            try:
                own(c, mode)
            except (EOFError, OSError):
                pass
            finally:
                c.close()
        threading.Thread(target=run, daemon=True).start()


async def main():
    loop = asyncio.get_running_loop()
    ports = []
    for mode in ('accept', 'rcpt', 'final'):
        server = await loop.create_server(
            lambda mode=mode: recording(mode)(Handler(mode), hostname='sink'), '127.0.0.1', 0)
        ports.append(server.sockets[0].getsockname()[1])
    for mode in ('data', 'greeting', 'slow', 'endless', 'drop', 'mute', 'stall', 'lines'):
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(('127.0.0.1', 0))
        listener.listen(8)
        ports.append(listener.getsockname()[1])
        threading.Thread(target=serve_own, args=(listener, mode), daemon=True).start()
    print(' '.join(str(p) for p in ports), flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
