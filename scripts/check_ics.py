#!/usr/bin/python3
"""Reads the demonstration document's calendars with python3-icalendar, a reader independent of
the library that wrote them, and checks what each event carries.

Usage: check_ics.py PLAN.ics CHRONOLOGY.ics REPEAT.ics AGAIN-PLAN.ics
All four were exported with a reminder one day before; the last is the plan exported a second
time, whose UIDs must be the same.
"""
import datetime as dt
import sys

from icalendar import Calendar

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""), f"{path}: lines end in CR LF")
    for line in data.split(b"\r\n"):
        check(len(line) <= 75, f"{path}: a line longer than 75 octets")
    data.decode("utf-8")  # raises on bad UTF-8
    cal = Calendar.from_ical(data)
    check(str(cal.get("VERSION")) == "2.0", f"{path}: VERSION 2.0")
    check("Chronolex" in str(cal.get("PRODID")), f"{path}: PRODID names Chronolex")
    events = cal.walk("VEVENT")
    uids = [str(e.get("UID")) for e in events]
    check(len(set(uids)) == len(uids), f"{path}: every UID differs")
    for e in events:
        stamp = e.decoded("DTSTAMP")
        check(isinstance(stamp, dt.datetime) and stamp.utcoffset() == dt.timedelta(0), f"{path}: DTSTAMP in UTC")
        check(str(e.get("SUMMARY", "")) != "", f"{path}: a SUMMARY")
    return events


def all_day(path, e):
    start, end = e.decoded("DTSTART"), e.decoded("DTEND")
    check(type(start) is dt.date and type(end) is dt.date, f"{path} {e.get('UID')}: DTSTART and DTEND are dates")
    check(e["DTSTART"].params.get("VALUE") == "DATE", f"{path} {e.get('UID')}: DTSTART;VALUE=DATE")
    if type(start) is dt.date and type(end) is dt.date:
        check(end == start + dt.timedelta(days=1), f"{path} {e.get('UID')}: DTEND the next day")
    return start


def reminder(path, e, start):
    alarms = e.walk("VALARM")
    check(len(alarms) == 1, f"{path} {e.get('UID')}: one VALARM")
    if not alarms:
        return
    a = alarms[0]
    check(str(a.get("ACTION")) == "DISPLAY", f"{path}: ACTION:DISPLAY")
    check(str(a.get("DESCRIPTION", "")) != "", f"{path}: the reminder's DESCRIPTION")
    # 09:00 on the day before, relative to the start.
    clock = dt.timedelta(hours=start.hour, minutes=start.minute) if isinstance(start, dt.datetime) else dt.timedelta(0)
    expected = dt.timedelta(days=-1, hours=9) - clock
    check(a.decoded("TRIGGER") == expected, f"{path} {e.get('UID')}: TRIGGER {a.decoded('TRIGGER')} is not {expected}")


def categories(e):
    c = e.get("CATEGORIES")
    if c is None:
        return []
    text = c.to_ical().decode() if hasattr(c, "to_ical") else str(c)
    return [t for t in text.split(",") if t]


def main(plan_path, chronology_path, repeat_path, again_path):
    plan = read(plan_path)
    check(len(plan) == 16, f"plan: 16 events, not {len(plan)}")
    steps = 0
    for e in plan:
        start = all_day(plan_path, e)
        reminder(plan_path, e, start)
        desc = str(e.get("DESCRIPTION", ""))
        if "-step" in str(e.get("UID")):
            steps += 1
            check(categories(e) != [], f"plan {e.get('UID')}: CATEGORIES names who does it")
            check((" before " in desc or " after " in desc) and " on " in desc,
                  f"plan {e.get('UID')}: DESCRIPTION says how the date was reached: {desc!r}")
            check("skipped" in desc or "Skip-date file" in desc, f"plan {e.get('UID')}: DESCRIPTION names the skipping")
        else:
            check(desc.startswith("Key date"), f"plan {e.get('UID')}: a key date says so")
    check(steps == 12, f"plan: 12 steps besides the key dates, not {steps}")
    first = plan[0]
    check(first.decoded("DTSTART") == dt.date(2024, 4, 8), "plan: the letter of claim on 8 April 2024")
    check(str(first.get("SUMMARY")) == "Send letter of claim under the pre-action protocol", "plan: first SUMMARY")
    check(categories(first) == ["Partner"], f"plan: first CATEGORIES {categories(first)}")
    again = read(again_path)
    check(sorted(str(e.get("UID")) for e in again) == sorted(str(e.get("UID")) for e in plan),
          "plan: the same UIDs when exported again")

    chronology = read(chronology_path)
    check(len(chronology) == 7, f"chronology: 7 events, not {len(chronology)}")
    for e in chronology:
        start = e.decoded("DTSTART")
        check(isinstance(start, dt.datetime) and start.tzinfo is None and "TZID" not in e["DTSTART"].params,
              f"chronology {e.get('UID')}: DTSTART in floating local time")
        check("DTEND" not in e, f"chronology {e.get('UID')}: no DTEND")
        reminder(chronology_path, e, start)
    check(chronology[0].decoded("DTSTART") == dt.datetime(2024, 6, 3, 0, 15), "chronology: Sydney's 09:15 is 00:15 here")
    check("Sydney" in str(chronology[0].get("DESCRIPTION", "")), "chronology: the zone in the DESCRIPTION")

    repeat = read(repeat_path)
    check(len(repeat) == 25, f"repeat: 25 events, not {len(repeat)}")
    for e in repeat:
        reminder(repeat_path, e, all_day(repeat_path, e))
    check(str(repeat[0].get("SUMMARY")) == "Loan advance: $24,000.00, balance $24,000.00",
          f"repeat: first SUMMARY {repeat[0].get('SUMMARY')}")
    check(str(repeat[-1].get("SUMMARY")).endswith("balance $0.00"), f"repeat: last SUMMARY {repeat[-1].get('SUMMARY')}")

    if failures:
        for f in failures:
            print("FAIL:", f)
        return 1
    print(f"python3-icalendar read {len(plan)} plan, {len(chronology)} chronology and {len(repeat)} repeat events: "
          "VERSION, PRODID, UID (unique, stable), DTSTAMP (UTC), DTSTART/DTEND (dates, next-day end; floating "
          "times), SUMMARY, CATEGORIES, DESCRIPTION, VALARM ACTION/DESCRIPTION/TRIGGER checked")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
