# The MIME structure Python's email package finds in the test messages of
# pyemail/ (Python's own, see README), each stored as the mail client
# stores a received message: the marker line, then the message with CR LF
# line ends. One line per part of the top level, fields by TAB:
#   message file, part number (0: the message itself, when it is not a
#   multipart), content type (lower case), file name (RFC 2047 words
#   decoded to their bytes, "-" for none), the decoded body in hex ("-"
#   for an embedded message or a multipart Python split; quoted-printable
#   by the pure-Python decoder, see qp_decode)
#
# Made with:  /usr/bin/python3 mime_structure.py > mime_structure_table.txt
import email, email.header, email.utils, glob, io, os, quopri, sys

here = os.path.dirname(os.path.abspath(__file__))


def stored(path):
    data = open(path, "rb").read()
    data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return b"X-Nimbro: unread mail\r\n" + data


def name_of(part):
    raw = part.get_param("name")
    if raw is None:
        raw = part.get_param("filename", header="content-disposition")
    if raw is None:
        return "-"
    raw = email.utils.collapse_rfc2231_value(raw)
    if "=?" in raw:
        words = email.header.decode_header(raw)
        raw = b"".join(w if isinstance(w, bytes) else w.encode("latin-1") for w, _ in words)
        return raw.decode("latin-1")
    return raw


def qp_decode(raw):
    # The pure decoder drops the blanks before a line end, as RFC 2045
    # asks (binascii's keeps them); its LF line ends become CR LF again.
    saved = quopri.a2b_qp
    quopri.a2b_qp = None
    try:
        out = io.BytesIO()
        quopri.decode(io.BytesIO(raw), out)
        return out.getvalue().replace(b"\n", b"\r\n")
    finally:
        quopri.a2b_qp = saved


def body_of(part):
    if part.is_multipart() or part.get_content_maintype() == "message":
        return "-"
    if part.get("content-transfer-encoding", "").strip().lower() == "quoted-printable":
        raw = part.get_payload()
        if isinstance(raw, str):
            raw = raw.encode("ascii", "surrogateescape")
        return qp_decode(raw).hex()
    payload = part.get_payload(decode=True)
    return payload.hex() if payload is not None else "-"


rows = []
for path in sorted(glob.glob(os.path.join(here, "pyemail", "msg_*.txt"))):
    name = os.path.basename(path)
    msg = email.message_from_bytes(stored(path))
    parts = [(0, msg)]
    if msg.is_multipart() and msg.get_content_maintype() == "multipart":
        parts = list(enumerate(msg.get_payload(), 1))
    for n, part in parts:
        rows.append("\t".join([name, str(n), part.get_content_type(), name_of(part), body_of(part)]))
sys.stdout.write("\n".join(rows) + "\n")
