# The expected results of the mail codecs as Python's standard library
# computes them, one case a line: kind, TAB, the input in hex, TAB, the
# result in hex (and for "words" a TAB and the charset the result is in).
#
#   b64     bytes -> base64.b64encode
#   body64  a Base64 body -> what email's get_payload(decode=True) gives
#   bodyqp  a quoted-printable body (CR LF lines) -> the pure-Python
#           quopri decoder (blanks before a line end dropped, as RFC 2045
#           asks), its LF line ends given back as CR LF
#   words   a Subject value -> the text email.policy.default reads from it,
#           UTF-8 (the charset column names what the words carry)
#
# Made with:  /usr/bin/python3 mime_codec_cases.py > mime_codec_table.txt
import base64, email, email.policy, io, quopri, random

rnd = random.Random(1996)
out = []


def case(kind, data, result, charset=None):
    line = kind + "\t" + data.hex() + "\t" + result.hex()
    if charset:
        line += "\t" + charset
    out.append(line)


# Base64: the published vectors, then every length up to 10, a line's
# worth and around it, and every byte value.
for v in [b"", b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar"]:
    case("b64", v, base64.b64encode(v))
for n in list(range(11)) + [56, 57, 58, 1000]:
    v = bytes(rnd.randrange(256) for _ in range(n))
    case("b64", v, base64.b64encode(v))
case("b64", bytes(range(256)), base64.b64encode(bytes(range(256))))


def body_of(cte, body):
    msg = b"Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
    msg += cte + b"\r\n\r\n" + body
    m = email.message_from_bytes(msg)
    return m.get_payload(decode=True)


def crlf_lines(b):
    return base64.encodebytes(b).replace(b"\n", b"\r\n")


# Base64 bodies: line lengths that put groups across every piece end.
for n in [0, 1, 2, 3, 1535, 1536, 1537, 1538, 3000, 6000]:
    v = bytes(rnd.randrange(256) for _ in range(n))
    case("body64", crlf_lines(v), body_of(b"base64", crlf_lines(v)))
# One long line: a group cut at every 2048-byte piece end.
v = bytes(rnd.randrange(256) for _ in range(4000))
case("body64", base64.b64encode(v), body_of(b"base64", base64.b64encode(v)))
# Characters outside the alphabet are skipped.
junk = crlf_lines(b"The quick brown fox jumps over the lazy dog" * 3)
junk = junk[:10] + b"*!" + junk[10:30] + b" \t" + junk[30:50] + b"\x80\xff" + junk[50:]
case("body64", junk, body_of(b"base64", junk))
# Missing padding, data after padding.
case("body64", b"YWJjZA\r\n", body_of(b"base64", b"YWJjZA\r\n"))
case("body64", b"YWJjZA==\r\nYWJj\r\n", body_of(b"base64", b"YWJjZA==\r\nYWJj\r\n"))
case("body64", b"YQ", body_of(b"base64", b"YQ"))


def qp_decode(body):
    saved = quopri.a2b_qp
    quopri.a2b_qp = None
    try:
        i, o = io.BytesIO(body), io.BytesIO()
        quopri.decode(i, o)
        return o.getvalue().replace(b"\n", b"\r\n")
    finally:
        quopri.a2b_qp = saved


qp = [
    b"plain text\r\n",
    b"a=3Db =C3=A9 =e9\r\n",
    b"soft=\r\nbreak\r\n",
    b"blanks at end   \r\nand tabs\t\t\r\nkept  inside\r\n",
    b"bad =ZZ escape and = alone\r\n",
    b"ends with soft break=\r\n",
    b"last line without end",
    b"=\r\n=\r\n\r\n",
]
# "=XX", a soft break and trailing blanks placed across the first piece
# end (offset 2048).
for shift in range(-4, 4):
    head = b"x" * (2048 + shift)
    qp.append(head + b"=41=42\r\nnext\r\n")
    qp.append(head + b"=\r\nnext\r\n")
    qp.append(head + b"   \r\nnext\r\n")
    qp.append(head + b" \t =\r\nnext\r\n")
for b in qp:
    case("bodyqp", b, qp_decode(b))


def words(value, charset):
    m = email.message_from_bytes(b"Subject: " + value + b"\r\n\r\n", policy=email.policy.default)
    case("words", value, str(m["Subject"]).encode("utf-8"), charset)


def jis_word(text):
    return b"=?ISO-2022-JP?B?" + base64.b64encode(text.encode("iso-2022-jp")) + b"?="


latin = [
    b"=?iso-8859-1?q?caf=E9?=",
    b"=?ISO-8859-1?Q?a_b=41?=",
    b"=?iso-8859-1?b?Y2Fm6Q==?=",
    b"=?iso-8859-1?B?YWJj?= plain =?iso-8859-1?Q?d?=",
    b"=?iso-8859-1?q?a?= =?iso-8859-1?q?b?=",
    b"=?iso-8859-1?q?a?=  \t  =?iso-8859-1?q?b?=",
    b"=?iso-8859-1?q?a?==?iso-8859-1?q?b?=",
    b"x=?iso-8859-1?q?a?=y",
    b"Re: =?iso-8859-1?q?a=3D=5F?= tail",
    b"=?iso-8859-1?q?lower=e9?=",
    b"=?iso-8859-1?b?YWJ?=",
    b"=?iso-8859-1?b?Y*WJj?=",
    b"=?iso-8859-1?q?" + b"abcdefghij" * 12 + b"?=",
    b"=?iso-8859-1?b?" + base64.b64encode(b"0123456789" * 12) + b"?=",
    # Malformed words stay as they are.
    b"=?iso-8859-1?x?abc?=",
    b"=?iso-8859-1?q?abc",
    b"=?iso-8859-1?q?a?b?=",
    b"=?iso-8859-1?q",
    b"=?",
    b"a =? b ?= c",
]
for v in latin:
    words(v, "ISO-8859-1")
for t in [
    "\u65e5\u672c\u8a9e",
    "Re: \u65e5\u672c\u8a9e\u306e\u4ef6\u540d",
    "\u4f1a\u8b70\u306e\u304a\u77e5\u3089\u305b\uff08\u7b2c\u4e09\u56de\uff09\u3067\u3059\u3002"
    "\u3054\u51fa\u5e2d\u304f\u3060\u3055\u3044\u3002\u5834\u6240\u306f\u672c\u793e\u3067\u3059",
]:
    words(jis_word(t), "ISO-2022-JP")
# A run over two words (each a whole run), a word with ASCII inside, and
# a run word beside plain text.
words(jis_word("\u65e5\u672c") + b"\r\n " + jis_word("\u8a9e"), "ISO-2022-JP")
words(jis_word("\u65e5 x \u672c"), "ISO-2022-JP")
words(b"[ml:123] " + jis_word("\u304a\u77e5\u3089\u305b") + b" (2)", "ISO-2022-JP")

print("\n".join(out))
