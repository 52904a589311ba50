#!/usr/bin/env bash
# Compares the shipped holiday skip-date files (Data/Holidays/*.skx of a build) with the public
# holidays of the npm package date-holidays, 2000 to 2060, weekdays only, and lists every
# difference per jurisdiction. Installs date-holidays into a temporary folder (needs npm and its
# registry). Not part of the test run. Usage: scripts/check-holidays-date-holidays.sh [build dir]
# Differences explained by a "# date-holidays:" comment of the rule file are counted, not listed;
# exits 1 when any other is left.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
first=2000
last=2060

if [[ ! -x "$build/Bin/clx" || ! -d "$build/Data/Holidays" ]]; then
    cmake -S "$here" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j2 --target clx clx_rsc_holidays
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
npm install --prefix "$work" --silent --no-audit --no-fund date-holidays >/dev/null
echo "date-holidays $(node -p "require('$work/node_modules/date-holidays/package.json').version")"

for skx in "$build"/Data/Holidays/*.skx; do
    name="$(basename "$skx" .skx)"
    "$build/Bin/clx" skip show --json "$skx" >"$work/$name.json"
done
cp "$here/tools/holidays-check/compare.js" "$work/"
out="$(cd "$work" && node compare.js "$work" "$here/resources/holidays" "$first" "$last")"
echo "$out"
[[ "$(tail -1 <<<"$out")" == "0 unexplained differences" ]]
