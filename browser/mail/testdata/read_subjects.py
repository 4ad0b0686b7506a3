# Reads Subject values (one a line, in hex) from standard input and prints
# for each, in hex, the text Python's email package reads from it (UTF-8).
import email, email.policy, sys

for line in sys.stdin:
    value = bytes.fromhex(line.strip())
    m = email.message_from_bytes(b"Subject: " + value + b"\r\n\r\n", policy=email.policy.default)
    print(str(m["Subject"]).encode("utf-8").hex())
