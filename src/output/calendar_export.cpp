/*
 * Turns the rows of the plan, chronology and repeat sheets into calendar events, then into
 * iCalendar text through libical. Each sheet function passes its table to DatedRowEvents. That
 * reads every row through RowReader, counts and skips rows without a date, and lets a lambda for
 * that sheet fill a CalendarEvent. It then makes the UIDs unique. CalendarText wraps each event
 * through EventComponent in one VCALENDAR, where all events share one DTSTAMP, and WriteCalendar
 * stores that text atomically. UIDs start from a hash of the document's file name, followed by
 * numbers from the row, so the same row gets the same UID on each export.
 */
#include "output/calendar_export.h"

#include <libical/ical.h>

#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>

#include <fmt/format.h>

#include "files/docheader.h"
#include "platform/fileio.h"
#include "plans/plan_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/money.h"
#include "sheets/repeat_sheet.h"

namespace clx {

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// ---- reading rows ----------------------------------------------------------------------------

// One visible row of a table, read by field name.
class RowReader {
public:
    RowReader(const MemTable& t, int row) : table_(t), values_(t.RowValues(row)) {}

    // Returns null both for a field the table lacks and for a null value, so each accessor below
    // falls back to its empty result in either case.
    const Value* Get(const char* field) const {
        const int i = table_.FieldIndex(field);
        if (i < 0) return nullptr;
        const Value& v = values_[static_cast<size_t>(i)];
        return std::holds_alternative<std::monostate>(v) ? nullptr : &v;
    }
    std::string Text(const char* field) const {
        const Value* v = Get(field);
        const auto* s = v ? std::get_if<std::string>(v) : nullptr;
        return s ? *s : std::string();
    }
    // A stored double is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN, infinities
    // and other types give none.
    std::optional<int64_t> Integer(const char* field) const {
        const Value* v = Get(field);
        if (!v) return std::nullopt;
        if (const auto* i = std::get_if<int64_t>(v)) return *i;
        if (const auto* d = std::get_if<double>(v); d && std::isfinite(*d)) return static_cast<int64_t>(*d);
        return std::nullopt;
    }
    // Prefers a finite double and widens an integer, so a date serial stored as either type comes
    // through here.
    std::optional<double> Number(const char* field) const {
        const Value* v = Get(field);
        if (!v) return std::nullopt;
        if (const auto* d = std::get_if<double>(v); d && std::isfinite(*d)) return *d;
        if (const auto* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
        return std::nullopt;
    }
    bool Flag(const char* field) const {
        const Value* v = Get(field);
        const auto* b = v ? std::get_if<bool>(v) : nullptr;
        return b && *b;
    }
    // A date the calendar can hold (years 1 to 9999); none for empty or out-of-range values.
    std::optional<TDateTime> Date(const char* field) const {
        // Only the day part is range-checked, so the fraction holding the time of day passes
        // through unchanged.
        const std::optional<double> d = Number(field);
        if (!d || !IsValidSerial(WholeDays(*d))) return std::nullopt;
        return *d;
    }

private:
    const MemTable& table_;
    const std::vector<Value>& values_;
};

// Line breaks as the calendar keeps them: LF only (the sheets store CR LF).
std::string Lines(std::string_view text) {
    // Each CR becomes one LF and a following LF is swallowed. A lone CR also counts as a break, so
    // "a\r\nb\rc" gives "a\nb\nc".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Trimmed(std::string_view s) {
    // An empty or all-whitespace string gives empty text, which the callers treat as absent.
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

void AddLine(std::string& text, std::string_view line) {
    // Empty lines are dropped, so optional parts never leave blank lines or a leading break in a
    // description.
    if (line.empty()) return;
    if (!text.empty()) text += '\n';
    text += line;
}

// Two rows that would get the same UID (a document edited by hand, two equal own steps) get
// "-2", "-3" ... in row order, so that no event overwrites another on import.
void MakeUidsUnique(std::vector<CalendarEvent>& events) {
    // Counts each UID as it is met: the first keeps it, the second becomes uid-2 and the third
    // uid-3, in the order the events were built.
    std::map<std::string, int> seen;
    for (CalendarEvent& e : events) {
        const int n = ++seen[e.uid];
        if (n > 1) e.uid += "-" + std::to_string(n);
    }
}

uint64_t Fnv1a(std::string_view text) {
    // A 64-bit hash that xors and multiplies byte by byte. The result depends only on the bytes,
    // so the same name or text yields the same UID part on every run.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// ---- libical -------------------------------------------------------------------------------

struct ComponentFree {
    // Lets Component own a libical component and free it if an exception leaves before release()
    // passes ownership to a parent.
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype CalendarDay(TDateTime d) {
    // Builds a date-only value: the time in the serial is ignored, so any time on a day gives the
    // same calendar day.
    const CivilDate c = DecodeDate(d);
    icaltimetype t = icaltime_null_date();
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    return t;
}

icaltimetype FloatingTime(TDateTime d) {
    const CivilDate c = DecodeDate(d);
    const TimeOfDay tod = DecodeTime(d);
    // The zone stays unset, so libical writes a floating local time with no Z and no TZID.
    icaltimetype t = icaltime_null_time();
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = tod.hour;
    t.minute = tod.minute;
    t.second = tod.second;
    return t;
}

void Add(icalcomponent* c, icalproperty* p) {
    // libical constructors return null for a refused value. The error then leaves as
    // std::runtime_error with libical's message, and the Component holders free what was already
    // built.
    if (!p) throw std::runtime_error(std::string("calendar export: ") + icalerror_strerror(icalerrno));
    icalcomponent_add_property(c, p);
}

Component EventComponent(const CalendarEvent& e, const icaltimetype& stamp, const CalendarOptions& options) {
    // Builds one VEVENT. A timed event gets only DTSTART, and an all-day event gets DTSTART plus
    // an exclusive DTEND. When reminderDays is set, a display VALARM is nested, its trigger being
    // an offset from the start.
    Component ev(icalcomponent_new_vevent());
    Add(ev.get(), icalproperty_new_uid(e.uid.c_str()));
    Add(ev.get(), icalproperty_new_dtstamp(stamp));
    if (e.timed) {
        Add(ev.get(), icalproperty_new_dtstart(FloatingTime(e.start)));
    } else {
        // The end of an all-day event is the day after its last day.
        const TDateTime first = std::trunc(e.start);
        // A lastDay of 0, or one not after the start, collapses to a one-day event. Example: start
        // serial N with lastDay N+2 gives DTSTART N and DTEND N+3.
        const TDateTime last = e.lastDay > first ? std::trunc(e.lastDay) : first;
        Add(ev.get(), icalproperty_new_dtstart(CalendarDay(first)));
        Add(ev.get(), icalproperty_new_dtend(CalendarDay(last + 1)));
    }
    Add(ev.get(), icalproperty_new_summary(e.summary.c_str()));
    if (!e.description.empty()) Add(ev.get(), icalproperty_new_description(e.description.c_str()));
    if (!e.category.empty()) Add(ev.get(), icalproperty_new_categories(e.category.c_str()));
    if (options.reminderDays) {
        Component alarm(icalcomponent_new_valarm());
        Add(alarm.get(), icalproperty_new_action(ICAL_ACTION_DISPLAY));
        Add(alarm.get(), icalproperty_new_description(e.summary.empty() ? "Reminder" : e.summary.c_str()));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        // The trigger is a signed duration in seconds from DTSTART, and a negative value fires
        // before it.
        trigger.duration = icaldurationtype_from_int(static_cast<int>(ReminderOffsetSeconds(e, *options.reminderDays)));
        Add(alarm.get(), icalproperty_new_trigger(trigger));
        // release() hands the alarm to the event, which frees it together with itself.
        icalcomponent_add_component(ev.get(), alarm.release());
    }
    return ev;
}

}  // namespace

// Example with one day and a timed start at 14:30:00: startClock is 52200, so the offset is -86400
// + 32400 - 52200 = -106200 s, which is 09:00 on the previous day. An all-day event with one day
// gets -54000, also 09:00 the day before.
int64_t ReminderOffsetSeconds(const CalendarEvent& event, int days) {
    // Whole seconds of the start's clock time; an all-day event starts at midnight.
    int64_t startClock = 0;
    if (event.timed) {
        const TimeOfDay t = DecodeTime(event.start);
        // Capped at 86399, the last second of a day.
        startClock = std::min<int64_t>(t.hour * 3600 + t.minute * 60 + t.second, kSecondsPerDay - 1);
    }
    return -static_cast<int64_t>(days) * kSecondsPerDay + kReminderHour * 3600 - startClock;
}

std::string CalendarUidBase(std::string_view documentFileName) {
    // Only the file name counts, not its folder. The hash is padded to 16 hex digits, so every
    // base has the same length.
    const std::string name = std::filesystem::path(std::string(documentFileName)).filename().string();
    return fmt::format("chronolex-{:016x}", Fnv1a(name));
}

std::string CalendarText(const std::vector<CalendarEvent>& events, const CalendarOptions& options) {
    Component cal(icalcomponent_new_vcalendar());
    Add(cal.get(), icalproperty_new_version("2.0"));
    Add(cal.get(), icalproperty_new_prodid(kCalendarProductId));
    Add(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    // A stamp of 0 means the current time. A fixed stamp makes two exports of the same events give
    // identical text.
    const std::time_t now = options.stamp ? options.stamp : std::time(nullptr);
    // This one DTSTAMP, in UTC, is shared by every event.
    const icaltimetype stamp = icaltime_from_timet_with_zone(now, 0, icaltimezone_get_utc_timezone());
    for (const CalendarEvent& e : events) icalcomponent_add_component(cal.get(), EventComponent(e, stamp, options).release());
    // The _r variant returns a buffer the caller owns, so it is copied and then released with
    // icalmemory_free_buffer.
    char* text = icalcomponent_as_ical_string_r(cal.get());
    if (!text) throw std::runtime_error(std::string("calendar export: ") + icalerror_strerror(icalerrno));
    std::string out(text);
    icalmemory_free_buffer(text);
    return out;
}

void WriteCalendar(const std::filesystem::path& fileName, const std::vector<CalendarEvent>& events,
                   const CalendarOptions& options) {
    const std::string text = CalendarText(events, options);
    // The text goes out as raw bytes, with the CRLF line ends libical already wrote.
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ---- the sheets ----------------------------------------------------------------------------

namespace {

// One event per row with a date (rows without one are counted), UIDs made unique at the end.
template <class MakeEvent>
CalendarEvents DatedRowEvents(MemTable& table, MakeEvent make) {
    // Any pending edit is posted before the rows are read.
    if (table.State() != TableState::Browse) table.Post();
    CalendarEvents out;
    // The maker also gets the row index r, so a row without a stored number can still get a UID.
    for (int r = 0; r < table.RecordCount(); ++r) {
        const RowReader row(table, r);
        const std::optional<TDateTime> date = row.Date("Date");
        if (!date) {
            ++out.leftOut;
            continue;
        }
        out.events.push_back(make(row, r, *date));
    }
    MakeUidsUnique(out.events);
    return out;
}

}  // namespace

CalendarEvents PlanCalendarEvents(PlanSheet& plan, const SheetContext& ctx, std::string_view documentFileName) {
    TPln& engine = plan.Engine();
    MemTable& steps = engine.PlanSteps();
    MemTable& keyDates = engine.PlanKeyDates();
    MemTable& masterSteps = engine.MasterSteps();

    // Without a header the plan number is 0, and the base ends in -plan0.
    const int64_t planNumber = ctx.header ? ctx.header->Get(hdr::PlanUkey) : 0;
    const std::string base = CalendarUidBase(documentFileName) + fmt::format("-plan{}", planNumber);
    const std::string planName = plan.PlanName();
    const PlanSkipFileState skipFile = plan.SkipFile();
    // One skip sentence is built here and reused in the description of every step.
    std::string skipLine = "No dates are skipped.";
    if (skipFile.inUse) {
        skipLine = "Skip-date file: " + std::filesystem::path(skipFile.path).filename().string();
        if (engine.SkipInvert()) skipLine += " (inverted)";
        skipLine += ".";
    }

    // The master steps (their periods) and the plan's key dates, by number.
    std::map<int64_t, int> masterRow, keyRow;
    // emplace keeps the first row when two master steps share a Ukey, and rows without a Ukey are
    // not indexed. Key dates are indexed by their RelativeTo number.
    for (int r = 0; r < masterSteps.RecordCount(); ++r)
        if (auto u = RowReader(masterSteps, r).Integer("Ukey")) masterRow.emplace(*u, r);
    for (int r = 0; r < keyDates.RecordCount(); ++r)
        if (auto k = RowReader(keyDates, r).Integer("RelativeTo")) keyRow.emplace(*k, r);

    return DatedRowEvents(steps, [&](const RowReader& row, int, TDateTime date) {
        CalendarEvent e;
        e.start = std::trunc(date);
        e.summary = Lines(row.Text("Step"));
        e.category = Trimmed(row.Text("Who"));
        // The sign of mUkey picks the UID scheme: positive for a step from the master plan,
        // negative for a key date (its number negated), and zero for a step typed into the plan.
        const int64_t master = row.Integer("mUkey").value_or(0);
        std::string how;
        if (master > 0) {
            e.uid = base + fmt::format("-step{}", master);
            const auto m = masterRow.find(master);
            const RowReader* rule = nullptr;
            // masterReader keeps the reader alive for the rest of the lambda while rule points at
            // it. rule stays null when the master step is not in the table.
            std::optional<RowReader> masterReader;
            if (m != masterRow.end()) {
                masterReader.emplace(masterSteps, m->second);
                rule = &*masterReader;
            }
            // The master rule's RelativeTo wins, and the step row's own value is used only when no
            // master row was found.
            const int64_t relativeTo = rule ? rule->Integer("RelativeTo").value_or(0) : row.Integer("RelativeTo").value_or(0);
            std::string keyName = "the key date", keyDateText;
            if (const auto k = keyRow.find(relativeTo); k != keyRow.end()) {
                const RowReader key(keyDates, k->second);
                if (const std::string n = Trimmed(key.Text("Name")); !n.empty()) keyName = n;
                if (const auto kd = key.Date("Date")) keyDateText = ctx.ReportDate(std::trunc(*kd));
            }
            if (rule) {
                // A missing Relativity counts as before.
                const bool before = rule->Integer("Relativity").value_or(srBefore) == srBefore;
                how = fmt::format("{} {} {}", StepPeriodText(rule->Integer("Years").value_or(0), rule->Integer("Months").value_or(0),
                                                      rule->Integer("Days").value_or(0)),
                                  before ? "before" : "after", keyName);
                how += keyDateText.empty() ? " (not dated yet)." : " on " + keyDateText + ".";
                AddLine(e.description, how);
                const int64_t skipping = rule->Integer("Skipping").value_or(skDefault);
                // skNone says so outright. A skipping kind other than the default is named before
                // the skip line, and the default uses the skip line alone.
                if (skipping == skNone)
                    AddLine(e.description, "Dates are not skipped for this step.");
                else if (SkippingOf(skipping) != skDefault)
                    AddLine(e.description, std::string(SkippingName(skipping)) + ". " + skipLine);
                else
                    AddLine(e.description, skipLine);
            } else {
                AddLine(e.description, "Relative to " + keyName + (keyDateText.empty() ? "." : " on " + keyDateText + "."));
            }
        } else if (master < 0) {
            e.uid = base + fmt::format("-key{}", -master);
            AddLine(e.description, "Key date of the plan.");
        } else {
            // Typed into the plan: nothing numbers the row, so its text names it.
            e.uid = base + fmt::format("-own{:016x}", Fnv1a(row.Text("Step") + '\x1f' + row.Text("Who")));
            AddLine(e.description, "Step entered in the plan itself.");
        }
        if (const std::string cited = Trimmed(row.Text("Rule")); !cited.empty())
            AddLine(e.description, "Rule: " + cited + ".");
        if (const std::string closed = Trimmed(row.Text("Closed")); !closed.empty())
            AddLine(e.description, "Falls on a closed day: " + closed + ".");
        // Only numbered rows mention the lock.
        if (master != 0 && row.Flag("Lock")) AddLine(e.description, "The date is locked: recalculation keeps it.");
        if (!planName.empty()) AddLine(e.description, "Plan: " + planName);
        return e;
    });
}

CalendarEvents ChronologyCalendarEvents(ChronologySheet& chronology, const SheetContext&,
                                        std::string_view documentFileName) {
    MemTable& events = chronology.Events();
    const bool useTime = chronology.Settings().useTime;
    const std::string base = CalendarUidBase(documentFileName) + "-chronology";

    return DatedRowEvents(events, [&](const RowReader& row, int r, TDateTime date) {
        CalendarEvent e;
        const std::string time = Trimmed(row.Text("Time"));
        // Time text counts only when it holds a digit, so an empty or placeholder time leaves the
        // event all-day.
        const bool hasTime = time.find_first_of("0123456789") != std::string::npos;
        const std::optional<TDateTime> local = row.Date("LocalDateTime");
        // A timed event needs the sheet setting, a time in the row and a valid LocalDateTime.
        // Without any one of them the event is all-day, with DateTo as its last day.
        if (useTime && hasTime && local) {
            e.timed = true;
            e.start = *local;
        } else {
            e.start = std::trunc(date);
            if (const auto to = row.Date("DateTo")) e.lastDay = std::trunc(*to);
        }
        e.summary = Lines(row.Text("Name"));
        const std::optional<int64_t> ukey = row.Integer("Ukey");
        // A row without a Ukey uses its 1-based position in the table instead.
        e.uid = base + (ukey ? fmt::format("-{}", *ukey) : fmt::format("-row{}", r + 1));

        const std::string dateString = Trimmed(row.Text("DateString"));
        if (row.Flag("Approx"))
            AddLine(e.description, "Approximate date" + (dateString.empty() ? std::string(".") : ": " + dateString + "."));
        if (row.Integer("iFormat").value_or(0) == kFormatCustom) {
            if (const std::string custom = Trimmed(row.Text("CustomDateText")); !custom.empty())
                AddLine(e.description, "Date given as: " + custom);
        }
        const int64_t zone = row.Integer("iZone").value_or(0);
        // Only timed events mention a zone, since their start is already given in local time.
        if (e.timed && zone != 0) {
            const std::string place = ZoneName(chronology.Zones(), zone);
            AddLine(e.description, fmt::format("Entered as {} ({}); shown here in local time.", time,
                                               place.empty() ? "another time zone" : place));
        }
        // An all-day event carries its end in lastDay, but a timed event has no end field, so its
        // end text goes into the description.
        if (e.timed) {
            if (const std::string to = Trimmed(row.Text("DateToString")); !to.empty()) AddLine(e.description, "Until " + to + ".");
        }
        AddLine(e.description, Lines(Trimmed(row.Text("Memo"))));
        return e;
    });
}

CalendarEvents RepeatCalendarEvents(RepeatSheet& repeat, const SheetContext& ctx, std::string_view documentFileName) {
    MemTable& table = repeat.Table();
    const std::string base = CalendarUidBase(documentFileName) + "-repeat";

    return DatedRowEvents(table, [&](const RowReader& row, int, TDateTime date) {
        CalendarEvent e;
        e.start = std::trunc(date);
        const int64_t series = row.Integer("Series").value_or(0);
        const std::optional<int64_t> number = row.Integer("No");
        // A missing No gives n0 in the UID, and two such rows in one series are then told apart by
        // MakeUidsUnique.
        e.uid = base + fmt::format("-s{}-n{}", series, number.value_or(0));
        const std::string seriesLine =
            number ? fmt::format("Series {}, date {}", series, *number) : fmt::format("Series {}", series);
        std::string summary = Lines(Trimmed(row.Text("Comments")));
        // Without comments, the series line becomes the summary.
        if (summary.empty()) summary = seriesLine;
        std::string money;
        if (const auto amount = row.Number("Amount")) money = MoneyText(*amount, ctx.locale);
        // Amount and balance give "summary: amount, balance X", and balance alone gives "summary:
        // balance X".
        if (const auto balance = row.Number("Balance"))
            money += (money.empty() ? "balance " : ", balance ") + MoneyText(*balance, ctx.locale);
        e.summary = money.empty() ? summary : summary + ": " + money;
        AddLine(e.description, seriesLine + ".");
        AddLine(e.description, Lines(Trimmed(row.Text("Memo"))));
        return e;
    });
}

}  // namespace clx
