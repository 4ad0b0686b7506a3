#!/usr/bin/python3
"""Makes the whole-PC mail run's data in this folder (run it here with
Debian's /usr/bin/python3; needs nkf and ImageMagick's convert-im6.q16):
  pop/1.txt, pop/2.txt   the two messages the POP3 server serves, made with
                         Python's email package, the Japanese texts turned
                         into ISO-2022-JP by nkf;
  NOTES.TXT              the file the reply attaches;
  SIGN.TXT               the user's signature;
  want/                  what the drive must hold afterwards: the two stored
                         messages (the first unread, the second read), the
                         bookmark and the copy of the reply sent; and
                         sent.txt, what the SMTP sink must receive.
The outputs are committed; the run does not make them. want/pop3.log, the
commands the POP3 server must receive, is written by hand."""
import base64
import email
import os
import subprocess
from email.generator import BytesGenerator
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.nonmultipart import MIMENonMultipart
from email.mime.text import MIMEText
from email import policy
import io

here = os.path.dirname(os.path.abspath(__file__))


def jis(text):
    """ISO-2022-JP bytes of a text, converted by nkf."""
    return subprocess.run(['nkf', '-W', '-j'], input=text.encode('utf-8'),
                          stdout=subprocess.PIPE, check=True).stdout


def word(text):
    """One RFC 2047 encoded word of a Japanese text."""
    return '=?ISO-2022-JP?B?' + base64.b64encode(jis(text)).decode('ascii') + '?='


def crlf(msg):
    out = io.BytesIO()
    BytesGenerator(out, policy=policy.compat32.clone(linesep='\r\n')).flatten(msg)
    return out.getvalue()


def write(name, data):
    path = os.path.join(here, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


# 1: plain text from five hours west of UTC; one of its lines begins with
# a dot, so the server stuffs it.
one = MIMEText('Taro,\n\nThe meeting moves to Monday at ten.\n.. and bring the slides.\n\nJiro\n',
               'plain', 'us-ascii')
one['From'] = 'Jiro Sato <jiro@nimbro.test>'
one['To'] = 'taro@nimbro.test'
one['Subject'] = 'Meeting on Monday'
one['Date'] = 'Mon, 21 Dec 2026 09:15:00 -0500'
one['Message-ID'] = '<20261221091500.1@nimbro.test>'

# 2: Japanese multipart: an ISO-2022-JP text part and a GIF picture.
two = MIMEMultipart('mixed', boundary='=-=-=nimbro-test-0002-=-=-=')
two['From'] = word('鈴木花子') + ' <hanako@nimbro.test>'
two['To'] = 'taro@nimbro.test'
two['Subject'] = word('庭の花の写真')
two['Date'] = 'Sat, 26 Dec 2026 18:05:00 +0900'
two['Message-ID'] = '<20261226180500.2@nimbro.test>'
text = MIMENonMultipart('text', 'plain', charset='ISO-2022-JP')
text.set_payload(jis('太郎さん\n\n庭に咲いた花の写真を送ります。\n週末にまた会いましょう。\n\n花子\n')
                 .decode('ascii'))
text['Content-Transfer-Encoding'] = '7bit'
two.attach(text)
gif = subprocess.run(
    ['/usr/bin/convert-im6.q16', '-size', '96x64', 'xc:#FFFFFF', '-fill', '#00A000', '-draw',
     'rectangle 45,30 50,63', '-fill', '#FF0000', '-draw', 'circle 48,24 48,6', '-fill',
     '#FFFF00', '-draw', 'circle 48,24 48,16', '+dither', '-colors', '8', 'gif:-'],
    stdout=subprocess.PIPE, check=True).stdout
picture = MIMEImage(gif, 'gif', name='flower.gif')
picture['Content-Disposition'] = 'inline; filename="flower.gif"'
two.attach(picture)

messages = [crlf(one), crlf(two)]
for n, m in enumerate(messages, 1):
    write('pop/%d.txt' % n, m)

write('NOTES.TXT', b'Photos of the garden, December 2026.\r\nThe red one is a rose.\r\n'
      b'The yellow one is its middle.\r\n')
write('SIGN.TXT', b'-- \r\nTaro Yamada\r\n')


def stored(m, read):
    """A message as the mail client stores it: the marker line, then the
    message without its last line end."""
    marker = b'X-Nimbro: ' + (b' ' * 11 if read else b'unread mail') + b'\r\n'
    assert m.endswith(b'\r\n')
    return marker + m[:-2]


write('want/MAIL0000.TXT', stored(messages[0], False))
write('want/MAIL0001.TXT', stored(messages[1], True))
write('want/NQMAIL.DAT', b'00002:<20261226180500.2@nimbro.test>')


# What the SMTP sink must receive for the reply: the envelope lines, then
# the data as the mail client composes it (unstuffed, up to the
# terminating line). The date comes from the PC's clock and the boundary
# from its random generator, both on the virtual clock of the run.
# The comparison (compare_mail.py) passes over the time of day and the
# boundary's digits; these are those of one run.
DATE = 'Sun, 27 Dec 2026 10:00:40 +0900'
BOUNDARY = '--56701766403615453607988390441825'
TYPED = b'Thank you, Hanako. What a lovely rose!\r\n'
# The reply quotes the text part's body as Python's email package reads
# it (the line end before the delimiter line belongs to the delimiter),
# ">" before its first line and before every line after a line feed.
body = email.message_from_bytes(messages[1]).get_payload()[0].get_payload(decode=True)
quoted = b'>' + body[:-1].replace(b'\n', b'\n>') + body[-1:]
text = TYPED + quoted + b'\r\n' + open(os.path.join(here, 'SIGN.TXT'), 'rb').read()
notes = open(os.path.join(here, 'NOTES.TXT'), 'rb').read()
b64 = base64.b64encode(notes)
lines = [b64[i:i + 72] for i in range(0, len(b64), 72)]
attachment = b'\r\n'.join(lines)
b = BOUNDARY.encode('ascii')
data = (b'Date: ' + DATE.encode('ascii') + b'\r\n'
        b'X-Mailer: Nimbro Version 4.00 (DOS; I)\r\n'
        b'MIME-Version: 1.0\r\n'
        b'From: taro@nimbro.test\r\n'
        b'To: ' + two['From'].encode('ascii') + b'\r\n'
        b'Subject: Re: ' + two['Subject'].encode('ascii') + b'\r\n'
        b'Content-Type: multipart/mixed; boundary="' + b + b'"\r\n'
        b'\r\n'
        b'This is a multi-part message in MIME format.\r\n--' + b + b'\r\n'
        b'Content-Type: text/plain; charset=ISO-2022-JP\r\n'
        b'Content-Transfer-Encoding: 7bit\r\n\r\n' + text +
        b'\r\n--' + b + b'\r\n'
        b'Content-Type: application/octet-stream; name="NOTES.TXT"\r\n'
        b'Content-Transfer-Encoding: base64\r\n'
        b'Content-Disposition: attachment; filename="NOTES.TXT"\r\n\r\n' + attachment +
        b'\r\n--' + b + b'--\r\n'
        b'\r\n')
envelope = b'helo nimbro.test\nfrom taro@nimbro.test\nrcpt hanako@nimbro.test\n'
write('want/sent.txt', envelope + data)
# The sent copy in the inbox: the marker line and the message as composed.
write('want/MAIL0002.TXT', b'X-Nimbro: sent mail\r\n' + data[:-2])
