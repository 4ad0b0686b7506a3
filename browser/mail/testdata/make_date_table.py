#!/usr/bin/env python3
# Writes date_table.txt: for each Date header value and local zone setting
# below, the local date and time Python's email.utils.parsedate_tz and
# datetime give for it. The mail index must list the same.
#   python3 browser/mail/testdata/make_date_table.py > browser/mail/testdata/date_table.txt
import datetime
import email.utils

CASES = [
    ("Tue, 31 Dec 1996 23:30:00 -0500", "+0900"),
    ("Wed, 1 Jan 97 01:00:00 GMT", "-0800"),
    ("Sat, 1 Jan 05 10:00:00 +0000", "+0000"),
    ("Fri, 1 Jan 99 10:00:00 +0000", "+0000"),
    ("Sat, 1 Jan 00 10:00:00 +0000", "+0000"),
    ("Mon, 1 Mar 2004 02:00:00 +0900", "+0000"),
    ("Thu, 1 Mar 1900 02:00:00 +0900", "+0000"),
    ("Wed, 1 Mar 2000 02:00:00 +0900", "+0000"),
    ("Tue, 1 Mar 2100 02:00:00 +0900", "+0000"),
    ("Fri, 31 Dec 1999 22:00:00 -0300", "+0100"),
    ("Mon, 10 Jun 2024 12:00:00 +0530", "+0900"),
    ("Mon, 10 Jun 2024 12:00:00 +0545", "+0900"),
    ("Tue, 15 Oct 2024 00:10:00 +0000", "-0330"),
    ("Sun, 30 Apr 2023 23:00:00 -0200", "+0000"),
    ("Tue, 28 Feb 2023 20:00:00 -0500", "+0900"),
    ("Thu, 29 Feb 2024 23:59:59 -1200", "+1200"),
    ("Thu, 1 Jan 1970 00:00:00 +0100", "+0000"),
    ("Mon, 2 Sep 2024 08:15:00 EST", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 EDT", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 CST", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 CDT", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 MST", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 MDT", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 PST", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 PDT", "+0900"),
    ("Mon, 2 Sep 2024 08:15:00 UT", "-0500"),
    ("Mon, 2 Sep 2024 08:15:00 +0000 (UTC)", "-0500"),
    ("Mon, 2 Sep 2024 00:15:00 +0100", "+0000"),
    ("Mon,  2 Sep 2024 00:15:00 +0100", "+0000"),
    ("Mon, 2 SEP 2024 00:15:00 +0100", "+0000"),
    ("Mon 2 Sep 2024 00:15:00 +0100", "+0000"),
    ("2 Sep 2024 00:15:00 +0100", "+0000"),
    ("31 Dec 1996 23:30:00 -0500", "+0900"),
    ("1 Jan 97 01:00:00 GMT", "-0800"),
    ("Sun, 31 Dec 2023 23:59:00 -0001", "+0000"),
]


def offset(zone):
    value = int(zone)
    sign = -1 if value < 0 else 1
    value = abs(value)
    return sign * (value // 100 * 60 + value % 100)


for date, local in CASES:
    parsed = email.utils.parsedate_tz(date)
    assert parsed is not None and parsed[9] is not None, date
    y, mo, d, h, mi = parsed[:5]
    utc = datetime.datetime(y, mo, d, h, mi) - datetime.timedelta(seconds=parsed[9])
    shown = utc + datetime.timedelta(minutes=offset(local))
    print("%s\t%s\t%04d-%02d-%02d %02d:%02d" % (date, local, shown.year, shown.month, shown.day,
                                                shown.hour, shown.minute))
