// Compares the days our holiday skip-date files skip with the public holidays the npm package
// date-holidays lists, weekdays only (both sides skip weekends anyway), year by year.
// Usage: node compare.js JSON_FOLDER RULE_FOLDER FIRST LAST; each NAME.json is
// "clx skip show --json" of NAME.skx, each NAME.txt its rule file. A difference is explained by a
// comment line of the rule file: "# date-holidays: YYYY-MM-DD reason" for one day, or
// "# date-holidays: "NAME" reason" for every difference on a holiday whose name starts so.
'use strict';
const fs = require('fs');
const path = require('path');
const Holidays = require('date-holidays');

const jurisdictions = [
  ['England and Wales', 'GB', 'ENG'],
  ['Scotland', 'GB', 'SCT'],
  ['Northern Ireland', 'GB', 'NIR'],
  ['Republic of Ireland', 'IE'],
  ['United States federal', 'US'],
  ['Canada federal', 'CA'],
  ['Australia national', 'AU'],
  ['New Zealand national', 'NZ'],
  ['Germany national', 'DE'],
  ['France', 'FR'],
];

const [folder, rules, firstArg, lastArg] = process.argv.slice(2);
const first = Number(firstArg), last = Number(lastArg);

function iso(y, m, d) {
  return `${y}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}
function weekday(isoDate) {  // 0 = Sunday
  const [y, m, d] = isoDate.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d)).getUTCDay();
}
function addDays(isoDate, n) {
  const [y, m, d] = isoDate.split('-').map(Number);
  const t = new Date(Date.UTC(y, m - 1, d + n));
  return iso(t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate());
}
function easter(y) {  // Gregorian computus
  const a = y % 19, b = Math.floor(y / 100), c = y % 100, d = Math.floor(b / 4), e = b % 4;
  const f = Math.floor((b + 8) / 25), g = Math.floor((b - f + 1) / 3), h = (19 * a + b - d - g + 15) % 30;
  const i = Math.floor(c / 4), k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451), month = Math.floor((h + l - 7 * m + 114) / 31);
  return iso(y, month, ((h + l - 7 * m + 114) % 31) + 1);
}

// Our side: date -> description, weekdays of the span only.
function ours(json) {
  const out = new Map();
  const add = (date, name) => {
    const y = Number(date.slice(0, 4));
    if (y < first || y > last) return;
    const w = weekday(date);
    if (w === 0 || w === 6) return;
    out.set(date, out.has(date) ? out.get(date) + ' / ' + name : name);
  };
  for (let y = first; y <= last; ++y) {
    const e = easter(y);
    for (const bit of json.holidays) {
      if (bit === 'good-friday') add(addDays(e, -2), 'Good Friday');
      if (bit === 'easter-monday') add(addDays(e, 1), 'Easter Monday');
      if (bit === 'christmas') add(iso(y, 12, 25), 'Christmas Day');
      if (bit === 'boxing-day') add(iso(y, 12, 26), 'Boxing Day');
      if (bit === 'new-year') add(iso(y, 1, 1), "New Year's Day");
    }
  }
  for (const row of json.single) if (row.use) add(row.date, row.description);
  if (json.recurring.length || json.ranges.length || json.inclusions.length)
    throw new Error('the file has rule kinds this check does not expand');
  return out;
}

function theirs(country, state) {
  const hd = state ? new Holidays(country, state) : new Holidays(country);
  const out = new Map();
  for (let y = first - 1; y <= last + 1; ++y) {
    for (const h of hd.getHolidays(y) || []) {
      if (h.type !== 'public') continue;
      // A holiday may last more than a day: every day from start to end (exclusive).
      let date = h.date.slice(0, 10);
      const days = Math.max(1, Math.round((new Date(h.end) - new Date(h.start)) / 86400000));
      for (let n = 0; n < days; ++n, date = addDays(date, 1)) {
        const yy = Number(date.slice(0, 4));
        const w = weekday(date);
        if (yy < first || yy > last || w === 0 || w === 6) continue;
        out.set(date, out.has(date) ? out.get(date) + ' / ' + h.name : h.name);
      }
    }
  }
  return out;
}

// The explanations of a rule file: days and name prefixes.
function explanations(file) {
  const days = new Set(), names = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = line.match(/^#\s*date-holidays:\s*(?:(\d{4}-\d\d-\d\d)|"([^"]+)")/);
    if (m && m[1]) days.add(m[1]);
    if (m && m[2]) names.push(m[2]);
  }
  return {days, names};
}
const plain = (s) => s.replace(/\u2019/g, "'");

let total = 0, explainedAll = 0;
for (const [name, country, state] of jurisdictions) {
  const json = JSON.parse(fs.readFileSync(path.join(folder, name + '.json'), 'utf8'));
  const {days, names} = explanations(path.join(rules, name + '.txt'));
  const a = ours(json), b = theirs(country, state);
  const lines = [];
  let explained = 0;
  for (const d of [...new Set([...a.keys(), ...b.keys()])].sort()) {
    if (a.has(d) && b.has(d)) continue;
    const label = plain(a.has(d) ? a.get(d) : b.get(d));
    if (days.has(d) || names.some((n) => label.split(' / ').some((part) => part.startsWith(n)))) {
      ++explained;
      continue;
    }
    lines.push(a.has(d) ? `  ${d} only ours:          ${label}` : `  ${d} only date-holidays: ${label}`);
  }
  console.log(`${name} (${country}${state ? '-' + state : ''}): ${a.size} weekday holidays, ` +
              `${explained} differences explained in the rule file, ${lines.length} not`);
  for (const l of lines) console.log(l);
  total += lines.length;
  explainedAll += explained;
}
console.log(`${explainedAll} explained differences`);
console.log(`${total} unexplained differences`);
