#!/usr/bin/env python3
"""Compares clx's time zones (ICU) with Python's zoneinfo (the system's tz database).

For every change of clocks of the zones below between 2000 and 2030, wall times just before,
inside and just after the change are given to `clx zone convert`; it must say the same as
zoneinfo: normal (and the offset), skipped by the clocks, or shown twice (and both offsets).
One noon a month is checked too. Prints every difference; exit status 1 when there is one.
Usage: check_zones_zoneinfo.py CLX [FIRST_YEAR LAST_YEAR]
"""
import subprocess
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

ZONES = [
    "America/New_York", "America/Chicago", "America/Denver", "America/Los_Angeles",
    "America/St_Johns", "America/Sao_Paulo", "Europe/London", "Europe/Paris",
    "Europe/Moscow", "Australia/Sydney", "Australia/Adelaide", "Pacific/Auckland",
    "Pacific/Chatham", "Asia/Kolkata", "Africa/Johannesburg",
    # Zones whose rules changed after ICU's own data was made.
    "America/Mexico_City", "America/Nuuk", "Asia/Almaty", "America/Asuncion", "Africa/Cairo",
]
UTC = timezone.utc


def minutes(delta):
    return int(delta.total_seconds() // 60)


def transitions(zone, first, last):
    """(instant, offset before, offset after) of every change of clocks, to the minute."""
    z = ZoneInfo(zone)
    t = datetime(first, 1, 1, tzinfo=UTC)
    end = datetime(last + 1, 1, 1, tzinfo=UTC)
    step = timedelta(hours=6)
    off = t.astimezone(z).utcoffset()
    while t < end:
        n = t + step
        noff = n.astimezone(z).utcoffset()
        if noff != off:
            lo, hi = int(t.timestamp()) // 60, int(n.timestamp()) // 60   # minutes
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if datetime.fromtimestamp(mid * 60, UTC).astimezone(z).utcoffset() == off:
                    lo = mid
                else:
                    hi = mid
            hi = datetime.fromtimestamp(hi * 60, UTC)
            yield hi, off, noff
            off = noff
        t = n


def expected(zone, wall):
    z = ZoneInfo(zone)
    d0 = wall.replace(tzinfo=z, fold=0)
    d1 = wall.replace(tzinfo=z, fold=1)
    back = d0.astimezone(UTC).astimezone(z).replace(tzinfo=None)
    if back != wall:
        return ("skipped", minutes(d1.utcoffset()))
    if d0.utcoffset() != d1.utcoffset():
        return ("twice", minutes(d0.utcoffset()), minutes(d1.utcoffset()))
    return ("normal", minutes(d0.utcoffset()))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    clx = sys.argv[1]
    first, last = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (2000, 2030)
    cases = []
    changes = 0
    for zone in ZONES:
        z = ZoneInfo(zone)
        for instant, before, after in transitions(zone, first, last):
            changes += 1
            a = (instant + before).replace(tzinfo=None)
            b = (instant + after).replace(tzinfo=None)
            lo, hi = min(a, b), max(a, b)
            for wall in (lo - timedelta(minutes=30), lo - timedelta(minutes=1), lo,
                         lo + (hi - lo) / 2, hi - timedelta(minutes=1), hi, hi + timedelta(minutes=30)):
                cases.append((zone, wall.replace(second=0, microsecond=0)))
        for year in range(first, last + 1):
            for month in range(1, 13):
                cases.append((zone, datetime(year, month, 15, 12, 0)))
    text = "".join(f"{zone} {wall:%Y-%m-%d %H:%M}\n" for zone, wall in cases)
    run = subprocess.run([clx, "zone", "convert"], input=text, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr, end="")
        return 1
    got = run.stdout.splitlines()
    if len(got) != len(cases):
        print(f"clx answered {len(got)} lines for {len(cases)} times")
        return 1
    differences = 0
    for (zone, wall), line in zip(cases, got):
        parts = line.split()
        answer = (parts[3],) + tuple(int(p) for p in parts[4:])
        want = expected(zone, wall)
        if answer != want:
            differences += 1
            print(f"{zone} {wall:%Y-%m-%d %H:%M}: clx says {answer}, zoneinfo {want}")
    print(f"{len(ZONES)} zones, {changes} changes of clocks, {len(cases)} wall times "
          f"{first}-{last}: {differences} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
