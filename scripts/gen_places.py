#!/usr/bin/env python3
"""Writes resources/places/places.tsv, the readable source of the factory standard places
(pll.dat), from the time zone database's zone1970.tab: one place per zone, named after the
zone's city, its coordinates in decimal degrees (north and east positive) and its standard
offset from Greenwich, the smallest offset the zone keeps during the reference year (the winter
time; summer time is never included). The result is committed, so a build does not depend on
the machine's tz version; run again after a tzdata update:

    scripts/gen_places.py [--clx build/Bin/clx] [ZONE1970.tab] [OUTPUT.tsv]

A zone newer than the program's own list of zones (`clx zone list`, ICU's) keeps its place but
not its zone name, so every zone the places offer is one the chronology can use.
"""
import argparse
import datetime
import pathlib
import subprocess
import sys
import zoneinfo

REFERENCE_YEAR = 2025


def degrees(text, width):
    """ISO 6709 +DDMM[SS] (width 2) or +DDDMM[SS] (width 3) to signed decimal degrees."""
    sign = -1 if text[0] == "-" else 1
    digits = text[1:]
    d = int(digits[:width])
    m = int(digits[width:width + 2])
    s = int(digits[width + 2:width + 4]) if len(digits) > width + 2 else 0
    return sign * (d + m / 60 + s / 3600)


def split_coordinates(text):
    # The longitude starts at the second sign.
    i = max(text.rfind("+"), text.rfind("-"))
    return text[:i], text[i:]


def coordinate_text(value):
    s = f"{value:.4f}"
    return "0.0000" if s == "-0.0000" else s


def standard_offset_minutes(zone):
    tz = zoneinfo.ZoneInfo(zone)
    start = datetime.datetime(REFERENCE_YEAR, 1, 1, 12, tzinfo=datetime.timezone.utc)
    offsets = {int((start + datetime.timedelta(days=d)).astimezone(tz).utcoffset().total_seconds()) // 60
               for d in range(366)}
    return min(offsets)


def offset_text(minutes):
    sign = "-" if minutes < 0 else "+"
    minutes = abs(minutes)
    return f"{sign}{minutes // 60}:{minutes % 60:02d}"


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clx", default=str(root / "build/Bin/clx"), help="the built clx, for its zone list")
    parser.add_argument("source", nargs="?", default="/usr/share/zoneinfo/zone1970.tab")
    parser.add_argument("target", nargs="?", default=str(root / "resources/places/places.tsv"))
    args = parser.parse_args()
    source, target = pathlib.Path(args.source), pathlib.Path(args.target)
    known = set(subprocess.run([args.clx, "zone", "list"], check=True, capture_output=True, text=True).stdout.split())
    unknown = []
    version = ""
    tzdata = pathlib.Path(source).parent / "tzdata.zi"
    if tzdata.exists():
        first = tzdata.read_text().splitlines()[0]
        version = first.split()[-1] if first.startswith("# version") else ""
    rows = []
    for line in source.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        zone = fields[2]
        lat, lon = split_coordinates(fields[1])
        place = zone.rsplit("/", 1)[-1].replace("_", " ")
        if zone not in known:
            unknown.append(zone)
        rows.append((place, coordinate_text(degrees(lon, 3)), coordinate_text(degrees(lat, 2)),
                     offset_text(standard_offset_minutes(zone)), zone if zone in known else ""))
    rows.sort(key=lambda r: r[0].casefold())
    names = [r[0] for r in rows]
    for r in rows:
        if names.count(r[0]) > 1:
            sys.exit(f"two zones share the place name {r[0]}")
    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.write("# The standard places (pll.dat): the locations of the time zone database's zones, from\n")
        out.write(f"# zone1970.tab{' of tzdata ' + version if version else ''} (public domain), written by scripts/gen_places.py.\n")
        out.write("# Longitude and latitude in decimal degrees, east and north positive. Offset: the zone's\n")
        out.write(f"# standard (winter) offset from Greenwich, the smallest it keeps in {REFERENCE_YEAR}.\n")
        if unknown:
            out.write(f"# Not yet in the program's zone list, so without a zone: {', '.join(sorted(unknown))}.\n")
        out.write("Place\tLongitude\tLatitude\tOffset\tZone\n")
        for r in rows:
            out.write("\t".join(r) + "\n")
    print(f"{target}: {len(rows)} places")


if __name__ == "__main__":
    main()
