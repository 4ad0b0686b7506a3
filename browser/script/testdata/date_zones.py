#!/usr/bin/env python3
# Makes date_zones.txt, the table the Date tests check the class against:
#   python3 date_zones.py > date_zones.txt
# One line per zone setting and moment (whole seconds from 1970 to 2106):
# setting|milliseconds|local fields|UTC fields|toString|toGMTString|
# toLocaleString|getTimezoneOffset
# The local fields are year, month (0-11), day, hours, minutes, seconds and
# weekday (Sunday 0). Zones with a name in the zone database come from it,
# the others are fixed offsets (none of them keeps daylight-saving time over
# the range, as the browser's own zones do not).
import random
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

ZONES = [
    ("+0900", ZoneInfo("Asia/Tokyo"), "JST"),
    ("-0500", timezone(timedelta(hours=-5)), "EST"),
    ("+0530", ZoneInfo("Asia/Kolkata"), "GMT+0530"),
    ("+0545", timezone(timedelta(hours=5, minutes=45)), "GMT+0545"),
    ("+0030", timezone(timedelta(minutes=30)), "GMT+0030"),
    ("-0030", timezone(timedelta(minutes=-30)), "GMT-0030"),
]
LAST = 4294967295
EDGES = [0, 1, 59, 1799, 1800, 20699, 86399, 946684799, 951782400, 951868799,
         2147483647, 2147483648, 4107542399, 4107542400, LAST - 86400, LAST - 1800, LAST]
rng = random.Random(1998)
SPREAD = sorted(rng.randrange(0, LAST + 1) for _ in range(30))
DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def fields(d):
    return [d.year, d.month - 1, d.day, d.hour, d.minute, d.second, (d.weekday() + 1) % 7]


for setting, zone, name in ZONES:
    for t in EDGES + SPREAD:
        local = datetime.fromtimestamp(t, zone)
        utc = datetime.fromtimestamp(t, timezone.utc)
        wd, mo = DAYS[(local.weekday() + 1) % 7], MONTHS[local.month - 1]
        text = "%s %s %02d %02d:%02d:%02d %s %d" % (
            wd, mo, local.day, local.hour, local.minute, local.second, name, local.year)
        gmt = "%s, %02d %s %d %02d:%02d:%02d GMT" % (
            DAYS[(utc.weekday() + 1) % 7], utc.day, MONTHS[utc.month - 1], utc.year,
            utc.hour, utc.minute, utc.second)
        locale = "%02d/%02d/%02d %02d:%02d:%02d" % (
            local.month, local.day, local.year % 100, local.hour, local.minute, local.second)
        offset = -int(local.utcoffset().total_seconds() // 60)
        row = [setting, str(t * 1000)] + [str(x) for x in fields(local)]
        row += [str(x) for x in fields(utc)[:6]] + [text, gmt, locale, str(offset)]
        print("|".join(row))
