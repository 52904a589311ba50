#!/usr/bin/env bash
# Exports the demonstration document's plan, chronology and repeat sheets as calendars and reads
# them with python3-icalendar (Debian's package, independent of libical), checking each event's
# fields. Needs a build with clx and the demonstration document.
# Usage: scripts/check-ics-python.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
clx="$build/Bin/clx"
demo="$build/Bin/Rsc/Eng/demo.cxz"
python=/usr/bin/python3   # the system's, where python3-icalendar is installed
for f in "$clx" "$demo"; do
    [[ -f "$f" ]] || { echo "missing $f: build clx first" >&2; exit 2; }
done
"$python" -c "import icalendar" 2>/dev/null || { echo "python3-icalendar is missing (scripts/install-deps.sh)" >&2; exit 2; }

# The amounts in the summaries are written in the process locale's money: fixed here.
export LC_ALL=en_US.UTF-8
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for sheet in plan chronology repeat; do
    "$clx" export "$demo" --sheet "$sheet" --ics "$work/$sheet.ics" --reminder-days 1 >/dev/null
done
"$clx" export "$demo" --sheet plan --ics "$work/again.ics" --reminder-days 1 >/dev/null
"$python" "$here/scripts/check_ics.py" "$work/plan.ics" "$work/chronology.ics" "$work/repeat.ics" "$work/again.ics"
