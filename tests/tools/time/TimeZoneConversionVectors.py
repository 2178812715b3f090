#!/usr/bin/env python3
"""Prints the expected values of the zone conversion table in
TimeZoneConversionTest.cpp, from Python's zoneinfo (fold=0: a skipped time
takes the offset before the change, a repeated one the earlier instant)."""
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

CASES = [
    # source zone, typed wall-clock time, target zone
    ("America/Los_Angeles", "2026-03-08 01:59:59", "UTC"),
    ("America/Los_Angeles", "2026-03-08 02:30", "UTC"),
    ("America/Los_Angeles", "2026-03-08 02:30", "America/Los_Angeles"),
    ("America/Los_Angeles", "2026-03-08 03:00", "America/New_York"),
    ("America/Los_Angeles", "2026-11-01 01:30", "UTC"),
    ("America/Los_Angeles", "2026-11-01 01:30", "Europe/London"),
    ("America/Los_Angeles", "2026-03-20 12:00", "Europe/London"),
    ("America/New_York", "2026-03-08 02:00", "America/Los_Angeles"),
    ("Europe/London", "2026-03-29 01:30", "UTC"),
    ("Europe/London", "2026-03-29 01:30", "Europe/Paris"),
    ("Europe/London", "2026-10-25 01:30", "UTC"),
    ("Europe/London", "2026-10-25 01:30", "Asia/Kolkata"),
    ("Europe/Paris", "2026-03-29 02:15", "UTC"),
    ("Europe/Kiev", "2026-03-29 03:30", "UTC"),
    ("Europe/Kiev", "2026-10-25 03:30", "Europe/Berlin"),
    ("Australia/Sydney", "2026-10-04 02:30", "UTC"),
    ("Australia/Sydney", "2026-04-05 02:30", "UTC"),
    ("Australia/Sydney", "2026-04-05 02:30", "Australia/Brisbane"),
    ("Australia/Adelaide", "2026-10-04 02:45", "Australia/Perth"),
    ("America/St_Johns", "2026-03-08 02:30", "UTC"),
    ("America/St_Johns", "2026-11-01 01:30", "America/Halifax"),
    ("Pacific/Auckland", "2026-09-27 02:30", "UTC"),
    ("Pacific/Auckland", "2026-04-05 02:30", "Pacific/Fiji"),
    ("America/Santiago", "2026-09-06 00:30", "UTC"),
    ("America/Santiago", "2026-04-04 23:30", "America/Sao_Paulo"),
    ("Asia/Tehran", "2026-06-01 12:00", "Asia/Kathmandu"),
    ("UTC", "2012-06-01 12:00", "Europe/Moscow"),
    ("UTC", "2016-06-01 12:00", "Europe/Istanbul"),
    ("UTC", "1999-12-31 23:59:59", "Pacific/Honolulu"),
    ("Asia/Tokyo", "2026-01-01 00:00", "America/Anchorage"),
]

for src, text, dst in CASES:
    parts = text.split(" ")
    y, mo, d = map(int, parts[0].split("-"))
    hms = list(map(int, parts[1].split(":"))) + [0]
    wall = datetime(y, mo, d, hms[0], hms[1], hms[2], tzinfo=ZoneInfo(src), fold=0)
    instant = int(wall.timestamp())
    utc = datetime.fromtimestamp(instant, timezone.utc)
    there = utc.astimezone(ZoneInfo(dst))
    src_off = int(utc.astimezone(ZoneInfo(src)).utcoffset().total_seconds())
    dst_off = int(there.utcoffset().total_seconds())
    print(f'    {{"{src}", "{text}", "{dst}", {instant}, "{there:%Y-%m-%d %H:%M:%S}", {src_off}, {dst_off}}},')
