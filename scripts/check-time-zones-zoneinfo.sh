#!/usr/bin/env bash
# Checks clx's time zones (ICU's rules) against Python's zoneinfo (the system's tz database)
# over every change of clocks of twenty zones from 2000 to 2030: wall times before, inside
# and after each change must be normal, skipped or shown twice alike, with the same offsets.
# Needs python3 (Debian 12 has it) and the tzdata package. Builds clx when missing.
# Not part of the test run. Usage: scripts/check-time-zones-zoneinfo.sh [build dir] [first year] [last year]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

if [[ ! -x "$build/Bin/clx" ]]; then
    cmake -S "$here" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j2 --target clx
fi
python3 "$here/scripts/check_zones_zoneinfo.py" "$build/Bin/clx" "$@"
