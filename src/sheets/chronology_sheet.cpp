/*
 * Keeps a chronology of events in one table and named zones in another, and turns each event's
 * date, time and zone into a local time here on which the events are sorted. Zone arithmetic takes
 * one of two paths. A zone with a time-zone database name goes through ZonedLocalTime, with the
 * offsets in force at the event. Any other zone uses a fixed adjustment text read by
 * ParseSignedTime. ChronologySheet installs handlers on both tables: new and posted events get
 * derived fields from Derive through CalcDerived, zone changes repost zoned events through
 * RecalcZoneRows and RepostRows, and PrepareChronologyColumns writes interval texts for printing.
 * The flags preparing_, recalculating_ and calculating_ keep these paths from re-entering each
 * other, and settings live in the document header when there is one.
 */
#include "sheets/chronology_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "engine/interval.h"
#include "files/options.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/time_zone.h"

namespace clx {

namespace {

// Day 1000 of the date scale, 26 September 1902: earlier local times are left empty and
// dates up to it print as an empty date.
constexpr TDateTime kFirstLocalDay = 1000;
// Used with kMsPerDay to convert between day serials and milliseconds since the Unix epoch.
constexpr TDateTime kUnixEpochDay = 25569;   // 1970-01-01
constexpr double kMsPerDay = 86400000.0;

// Freezes the table's views for its lifetime and releases them on destruction, including when an
// exception leaves the scope.
class Frozen {
public:
    explicit Frozen(MemTable& t) : t_(t) { t_.FreezeViews(); }
    ~Frozen() { t_.ReleaseViews(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
private:
    MemTable& t_;
};

// Sets a flag for its lifetime and writes false on exit, not the value it found.
class Flag {
public:
    explicit Flag(bool& b) : b_(b) { b_ = true; }
    ~Flag() { b_ = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;
private:
    bool& b_;
};

// Drops a pending edit and ignores any exception, for cleanup paths that are already handling an
// error.
void CancelQuietly(MemTable& t) {
    try {
        t.Cancel();
    } catch (...) {
    }
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The text of a field of a visible row, read without moving the table.
std::string RowText(const MemTable& t, int row, int field) {
    // A negative field index or a value that is not a string, null included, reads as empty.
    if (field < 0) return {};
    const Value& v = t.RowValues(row)[static_cast<size_t>(field)];
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// The same without a copy, for comparisons.
std::string_view RowTextView(const MemTable& t, int row, int field) {
    // The view points into the row's stored value, so it lasts only until that value changes.
    if (field < 0) return {};
    const Value& v = t.RowValues(row)[static_cast<size_t>(field)];
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Only an int64_t value counts; null or any other type gives nullopt.
std::optional<int64_t> RowInteger(const MemTable& t, int row, int field) {
    if (field < 0) return std::nullopt;
    const Value& v = t.RowValues(row)[static_cast<size_t>(field)];
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    return std::nullopt;
}

// The visible row of the zone with that identifier; -1 when there is none.
int FindZone(const MemTable& taZon, int64_t iZone) {
    const int field = taZon.FieldIndex("iZone");
    // Identifier 0 stands for local time and never matches a row; the scan is linear over the
    // visible rows.
    if (field < 0 || iZone == 0) return -1;
    for (int r = 0; r < taZon.RecordCount(); ++r)
        if (RowInteger(taZon, r, field) == iZone) return r;
    return -1;
}

// Time of a row as PrepareChronologyColumns reads it: unreadable counts as 0.
double LenientTime(std::string_view text, const Locale& loc) {
    // Only ConvertError is absorbed; other exceptions still propagate.
    try {
        return ParseSignedTime(text, loc);
    } catch (const ConvertError&) {
        return 0;
    }
}

bool HasTimeText(std::string_view text, const Locale& loc) {
    // Only the first 16 characters count, the same head that ParseSignedTime reads. An unfilled
    // mask such as "__:__" or an all-blank text has no time.
    for (char c : text.substr(0, 16))
        if (c != ' ' && c != '\t' && c != '_' && c != ':' && c != loc.timeSeparator) return true;
    return false;
}

}  // namespace

// ---- settings --------------------------------------------------------------------------------

ChronologySettings ReadChronologySettings(const DocumentHeader& h) {
    // Reads the same header keys that WriteChronologySettings writes; a new setting must be added
    // to both.
    ChronologySettings s;
    s.dob = h.Get(hdr::edDob);
    s.dos = h.Get(hdr::edDos);
    s.printAge = h.Get(hdr::cbAge);
    s.useZones = h.Get(hdr::cbZone);
    s.defaultSheet = h.Get(hdr::ChrSheet);
    s.useTime = h.Get(hdr::cbUseTime);
    s.defaultFormat = h.Get(hdr::ChrDateFormat);
    s.dosToday = h.Get(hdr::cbDosToday);
    s.hereZone = h.Get(hdr::ChrZoneHere);
    return s;
}

void WriteChronologySettings(DocumentHeader& h, const ChronologySettings& s) {
    h.Set(hdr::edDob, s.dob);
    h.Set(hdr::edDos, s.dos);
    h.Set(hdr::cbAge, s.printAge);
    h.Set(hdr::cbZone, s.useZones);
    h.Set(hdr::ChrSheet, s.defaultSheet);
    h.Set(hdr::cbUseTime, s.useTime);
    h.Set(hdr::ChrDateFormat, s.defaultFormat);
    h.Set(hdr::cbDosToday, s.dosToday);
    h.Set(hdr::ChrZoneHere, s.hereZone);
}

ChronologyVisibility ChronologyVisibilityFor(const ChronologySettings& s) {
    ChronologyVisibility v;
    // The zone checkbox and the local columns appear only when times are used, and the local
    // columns also need zones; the as-at date shows only when the calculation date is not today.
    v.timeColumn = s.useTime;
    v.zoneCheckBox = s.useTime;
    v.localTimeColumns = s.useTime && s.useZones;
    v.calculateAsAt = !s.dosToday;
    v.dateOfBirth = s.printAge;
    return v;
}

std::string_view ChronologyCsvFields() { return "Date;Time;Name;LocalDateTime"; }

// ---- tables ----------------------------------------------------------------------------------

void DefineChronologyFields(MemTable& t) {
    using T = FieldType;
    // Rows sort on LocalDateTime, which CalcDerived writes, so an event's place follows its local
    // time here rather than its own date.
    t.AddField("Date", T::Date);
    t.AddField("Time", T::String, kChrTimeSize);
    t.AddField("Name", T::Memo);
    t.AddField("LocalDateTime", T::DateTime);
    t.AddField("Adj", T::String, kChrAdjSize);
    t.AddField("iFormat", T::Integer);
    t.AddField("iZone", T::Integer);
    t.AddField("TimeDiff", T::String, kChrDerivedTextSize);
    t.AddField("Sheet", T::Integer);
    t.AddField("DayNumber", T::Integer);
    t.AddField("Print", T::Boolean);
    t.AddField("Styles", T::SmallInt);
    t.AddField("Ukey", T::AutoInc);
    t.AddField("Memo", T::Memo);
    t.AddField("Status", T::SmallInt);
    t.AddField("Ago", T::String, kChrDerivedTextSize);
    t.AddField("DateString", T::String, kChrDateStringSize);
    t.AddField("DateTo", T::DateTime);
    t.AddField("DateToString", T::String, kChrDateStringSize);
    t.AddField("Format", T::String, kChrFormatSize);
    t.AddField("pBold", T::Boolean);
    t.AddField("pItalic", T::Boolean);
    t.AddField("pUnderline", T::Boolean);
    t.AddField("pStrikeout", T::Boolean);
    t.AddField("CustomDateText", T::String, kChrDerivedTextSize);
    t.AddField("Approx", T::Boolean);
    t.AddField("Red", T::Boolean);
    t.AddField("caAdj", T::String, kChrAppliedAdjSize, FieldKind::Calculated);
    t.SetSortField("LocalDateTime");
}

void DefineZoneFields(MemTable& t) {
    t.AddField("Location", FieldType::String, kZoneLocationSize);
    t.AddField("Adj", FieldType::String, kChrAdjSize);
    t.AddField("iZone", FieldType::Integer);
    FieldDef zone{kZoneTimeZoneField, FieldType::String, kZoneTimeZoneSize};
    // Marked stored-when-set; taZonBeforePost turns an empty name into null so that zones without
    // one keep nothing in this field.
    zone.storedWhenSet = true;
    t.AddField(zone);
}

ChronologyTables DefineChronologyTables(const TableMaker& make) {
    MemTable& taChr = make(kChronologyTableName);
    DefineChronologyFields(taChr);
    MemTable& taZon = make(kZoneTableName);
    DefineZoneFields(taZon);
    return {taChr, taZon};
}

std::vector<SheetColumn> ChronologyColumns(const SheetContext& ctx, const ChronologySettings& s) {
    const ChronologyVisibility v = ChronologyVisibilityFor(s);
    // The date entry format goes into the titles and formats of the Date and local time columns,
    // and visibility follows the settings through ChronologyVisibilityFor.
    const std::string& general = ctx.dateEntryFormat;
    SheetColumn time = Column("Time", "Time", 5);
    time.visible = v.timeColumn;
    SheetColumn local = Column("LocalDateTime", "(Local) Time Here~" + general + " hh:mm", 19,
                               "ddd " + general + " hh:mm");
    local.visible = v.localTimeColumns;
    SheetColumn applied = Column("caAdj", "Zone", kChrAppliedAdjSize);
    applied.visible = v.localTimeColumns;
    auto hidden = [](const char* field, const char* title = "") {
        SheetColumn c = Column(field, title, 0);
        c.visible = false;
        return c;
    };
    return {
        Column("Date", "Date@Event~" + general, 12, general),
        time,
        Column("Name", "Event Description", 30),
        local,
        applied,
        hidden("Adj", "Zone"),
        hidden("iFormat"),
        hidden("iZone"),
        hidden("TimeDiff"),
        hidden("Sheet"),
        hidden("DayNumber"),
        hidden("Print"),
        hidden("Styles", "B"),
        hidden("Ukey"),
        hidden("Memo"),
        hidden("Status"),
        hidden("Ago"),
        hidden("DateString"),
        hidden("DateTo"),
        hidden("DateToString"),
        hidden("Format"),
        hidden("pBold"),
        hidden("pItalic"),
        hidden("pUnderline"),
        hidden("pStrikeout"),
        hidden("CustomDateText"),
        hidden("Approx"),
        hidden("Red"),
    };
}

bool ChronologyColumnCentred(std::string_view field) {
    return field == "Date" || field == "Time" || field == "LocalDateTime";
}

std::vector<SheetColumn> ZoneColumns(const Locale& loc) {
    SheetColumn zone = Column("iZone", {}, 0);
    zone.visible = false;
    // An adjustment is hours and minutes, never a time of day: no AM/PM in its title.
    std::string shape = loc.shortTimeFormat;
    // Spaced forms are tried before bare ones so the blank before a marker goes with it, as in
    // "h:mm AMPM" becoming "h:mm"; each pattern removes only its first occurrence.
    for (const char* ampm : {" AMPM", "AMPM", " am/pm", "am/pm", " AM/PM", "AM/PM", " a/p", "a/p"})
        if (const size_t at = shape.find(ampm); at != std::string::npos) shape.erase(at, std::strlen(ampm));
    return {
        Column("Location", "Location", 40),
        Column("Adj", "Zone~\u00B1" + shape, 10),
        zone,
        Column(kZoneTimeZoneField, "Time Zone~(from the database)", 24),
    };
}

// ---- zones, formats and times --------------------------------------------------------------

double ParseSignedTime(std::string_view text, const Locale& loc) {
    // Only the first 16 characters are read, and a text with no time in it gives 0, not an error.
    const std::string_view head = text.substr(0, 16);
    if (!HasTimeText(head, loc)) return 0;
    std::string rest(head);
    bool negative = false;
    // The first minus anywhere in the head makes the time negative; otherwise a first plus is
    // dropped. For "-5:30" the result is minus the day fraction of 5 hours 30.
    if (const size_t p = rest.find('-'); p != std::string::npos) {
        rest.erase(p, 1);
        negative = true;
    } else if (const size_t q = rest.find('+'); q != std::string::npos) {
        rest.erase(q, 1);
    }
    const std::optional<TDateTime> t = ParseTime(rest, loc);
    // The message quotes the trimmed head, not the whole text.
    if (!t) throw ConvertError("'" + std::string(TrimBlanks(head)) + "' is not a valid time");
    return negative ? -*t : *t;
}

std::string ZoneName(const MemTable& taZon, int64_t iZone) {
    // Zone 0 is local time; an identifier with no row gives an empty name.
    if (iZone == 0) return kLocalTimeName;
    const int r = FindZone(taZon, iZone);
    return r < 0 ? std::string() : RowText(taZon, r, taZon.FieldIndex("Location"));
}

std::string ZoneAdjustment(const MemTable& taZon, int64_t iZone, std::string_view ownAdj) {
    const int r = FindZone(taZon, iZone);
    // A zone with a time-zone name, a missing zone and zone 0 all fall back to the event's own
    // adjustment, which for a named zone is what CalcDerived last wrote from the database. Only a
    // zone with a fixed adjustment supplies its own.
    if (r < 0 || !TrimBlanks(RowTextView(taZon, r, taZon.FieldIndex(kZoneTimeZoneField))).empty())
        return std::string(ownAdj);
    return RowText(taZon, r, taZon.FieldIndex("Adj"));
}

std::string ZoneTimeZone(const MemTable& taZon, int64_t iZone) {
    const int r = FindZone(taZon, iZone);
    return r < 0 ? std::string() : std::string(TrimBlanks(RowTextView(taZon, r, taZon.FieldIndex(kZoneTimeZoneField))));
}

// An offset from UTC as people write it: "UTC", "UTC+5:30", "UTC-4:00".
static std::string UtcText(int seconds, const Locale& loc) {
    return seconds == 0 ? std::string("UTC") : "UTC" + SignedOffsetText(seconds, loc.timeSeparator);
}

ZonedEventTime ZonedLocalTime(TDateTime date, std::string_view time, std::string_view zone,
                              std::string_view here, const Locale& loc) {
    // The time is parsed before the date is checked, so a bad time throws even for an unusable
    // date; a date more than 3e6 days from 0 gives an empty result.
    const double t = ParseSignedTime(time, loc);
    ZonedEventTime r;
    if (!std::isfinite(date) || std::fabs(date) > 3e6) return r;
    const TDateTime wall = std::trunc(date) + t;
    // The wall clock in the zone, as milliseconds since the Unix epoch, which is the form
    // ResolveWallTime takes.
    const auto wallMs = static_cast<int64_t>(std::llround((wall - kUnixEpochDay) * kMsPerDay));
    const WallTime w = ResolveWallTime(zone, wallMs);
    auto wallText = [&](int64_t ms) {
        return FormatDateTime("yyyy-mm-dd hh:nn", kUnixEpochDay + static_cast<double>(ms) / kMsPerDay, loc);
    };
    auto clockText = [&](int64_t ms) {
        return FormatDateTime("hh:nn", kUnixEpochDay + static_cast<double>(ms) / kMsPerDay, loc);
    };
    const std::string zoneName(zone);
    // In a skipped hour a typed time is refused. A date with no time, read as midnight, moves to
    // the time the clocks went forward to, and the note explains this.
    if (w.kind == WallTimeKind::Skipped) {
        const std::string change = fmt::format("at {} the clocks went forward to {}", clockText(w.changeFromWallMs),
                                               clockText(w.changeToWallMs));
        if (HasTimeText(time, loc))
            throw ConvertError(fmt::format("{} does not exist in {}: {}", wallText(wallMs), zoneName, change));
        r.note = fmt::format("{} does not exist in {} ({}): {} is taken", wallText(wallMs), zoneName, change,
                             clockText(w.changeToWallMs));
    } else if (w.kind == WallTimeKind::Twice) {
        r.note = fmt::format("{} occurs twice in {} (at {} the clocks went back to {}): the first, {}, is taken",
                             wallText(wallMs), zoneName, clockText(w.changeFromWallMs), clockText(w.changeToWallMs),
                             UtcText(w.offsetSeconds, loc));
    }
    r.zoneOffset = w.offsetSeconds;
    // The offset here is taken at the event's instant, so daylight saving here at that moment
    // counts.
    r.hereOffset = ZoneOffsetSeconds(here, w.utcMs);
    r.adjustment = SignedOffsetText(r.hereOffset - r.zoneOffset, loc.timeSeparator);
    // For 12:00 in a zone at UTC+1 seen from a zone at UTC-5, the instant is 11:00 UTC and local
    // is 06:00 here. The adjustment is here minus zone, minus six hours.
    const TDateTime local = kUnixEpochDay + static_cast<double>(w.utcMs + int64_t{r.hereOffset} * 1000) / kMsPerDay;
    // Times before kFirstLocalDay leave local empty.
    if (local >= kFirstLocalDay) r.local = local;
    return r;
}

std::optional<std::string> DateFormatOfRecord(MemTable& taFmt, int64_t recordNumber) {
    // Record numbers that are not positive, and a table without a Format field, give nothing.
    if (recordNumber <= 0 || taFmt.FieldIndex("Format") < 0) return std::nullopt;
    if (taFmt.State() != TableState::Browse) {
        // Moving would post the edit: only the row being edited can be read.
        if (taFmt.RecordNumber() != recordNumber) return std::nullopt;
        return taFmt.FieldByName("Format").AsString();
    }
    if (taFmt.IsEmpty()) return std::nullopt;
    // The scan moves the current row, so the views are frozen and the row is restored by its id
    // afterwards. SetRecNo steps through positions from 1 while RecordNumber is compared at each.
    Frozen frozen(taFmt);
    const uint64_t keep = taFmt.RecordId();
    std::optional<std::string> found;
    for (int i = 1; i <= taFmt.RecordCount() && !found; ++i) {
        taFmt.SetRecNo(i);
        if (taFmt.RecordNumber() == recordNumber) found = taFmt.FieldByName("Format").AsString();
    }
    taFmt.GotoRecordId(keep);
    return found;
}

std::string DateFormatForCode(int code, const SheetContext& ctx, MemTable* taFmt) {
    switch (code) {
    // Custom has no format: its text is the event's CustomDateText.
    case kFormatCustom: return {};
    case kFormatDisplay: return ctx.dateDisplayFormat;
    case kFormatLong: return ctx.locale.longDateFormat;
    case kFormatGeneral: return ctx.dateEntryFormat;
    default: break;
    }
    if (!taFmt) return {};
    // Other codes name a record of the format table by absolute value, so -3 and 3 both read
    // record 3. No table, or no such record, gives empty.
    return DateFormatOfRecord(*taFmt, std::llabs(static_cast<long long>(code))).value_or(std::string());
}

std::optional<TDateTime> ChronologyLocalTime(TDateTime date, std::string_view time,
                                             std::string_view adjustment, const Locale& loc) {
    // Both texts are parsed before the date is checked, so either can throw ConvertError.
    const double t = ParseSignedTime(time, loc);
    const double a = ParseSignedTime(adjustment, loc);
    if (!std::isfinite(date)) return std::nullopt;
    // For day 45000 at 10:00 with adjustment -2:00, local is 45000 plus 10/24 minus 2/24, which is
    // 08:00 on the same day.
    const TDateTime local = std::trunc(date) + t + a;
    if (local < kFirstLocalDay) return std::nullopt;
    return local;
}

std::string IntervalText(TDateTime start, TDateTime end, double n, const SheetContext& ctx) {
    // Both ends must fall within 1900 to 2200, and n must be finite; otherwise there is no text.
    static const double lo = EncodeDate(1900, 1, 1), hi = EncodeDate(2200, 12, 31);
    auto inRange = [](TDateTime d) {
        return std::isfinite(d) && std::trunc(d) >= lo && std::trunc(d) <= hi;
    };
    if (!inRange(start) || !inRange(end) || !std::isfinite(n)) return {};
    const Locale& loc = ctx.locale;
    // n is a day count. 365.25 or more gives years from IntervalCalc, 60.875 (two 30.4375-day
    // months) or more gives months, and 14 or more gives weeks, each with one decimal. For n = 100
    // that is 100 / 30.4375, about 3.29 months.
    if (n >= 365.25) {
        const IntervalResult r = IntervalCalc(cmNormal, start, end, true, false, ctx.daysPerYearType, 4,
                                              ctx.skip, ctx.SetInvert());
        return NumberText(static_cast<double>(r.years) / 10000.0, 1, loc) + " years";
    }
    if (n >= 60.875) return NumberText(n / 30.4375, 1, loc) + " months";
    if (n >= 14) return NumberText(n / 7, 1, loc) + " weeks";
    // The same day gives nothing; otherwise the count is truncated to whole days.
    if (WholeDays(start) == WholeDays(end)) return {};
    return fmt::format("{} days", static_cast<int64_t>(std::trunc(n)));
}

std::string HoursMinutesText(TDateTime difference) {
    // Whole minutes of the difference taken to the millisecond, as a time of day would be
    // decoded, so 3h15 computed from two day fractions does not come out as 3h14.
    const double ms = std::round(std::fabs(difference) * 86400000.0);
    // For 3 hours 15 minutes, 0.1354166… of a day, the milliseconds round to 11700000, which is
    // 195 minutes, "3hrs 15mins"; the sign is dropped.
    const auto minutes = static_cast<int64_t>(ms / 60000.0);
    return fmt::format("{}hrs {:02}mins", minutes / 60, minutes % 60);
}

// ---- the sheet -------------------------------------------------------------------------------

ChronologySheet::ChronologySheet(MemTable& taChr, MemTable& taZon, const SheetContext& ctx,
                                 MemTable* taFmt, UiServices* ui)
    : taChr_(taChr), taZon_(taZon), ctx_(ctx), taFmt_(taFmt), ui_(ui) {
    // Shared by both tables: a negative answer throws TableAbort to stop the delete, and without
    // ui_ deletes go through unasked.
    auto confirmDelete = [this](MemTable&) {
        if (ui_ && !ui_->Ask(kChrDeleteQuestion)) throw TableAbort();
    };
    taChr_.handlers.onNewRecord = [this](MemTable& t) { taChrNewRecord(t); };
    taChr_.handlers.onCalcFields = [this](MemTable& t) { taChrCalcFields(t); };
    taChr_.handlers.beforePost = [this](MemTable& t) { taChrBeforePost(t); };
    taChr_.handlers.afterPost = [this](MemTable& t) { AfterChrChange(t, true); };
    taChr_.handlers.afterCancel = [this](MemTable& t) { AfterChrChange(t, false); };
    taChr_.handlers.beforeDelete = confirmDelete;
    taChr_.handlers.afterDelete = [this](MemTable& t) { AfterChrChange(t, false); };

    taZon_.handlers.onNewRecord = [this](MemTable& t) { taZonNewRecord(t); };
    taZon_.handlers.beforePost = [this](MemTable& t) { taZonBeforePost(t); };
    // A zone post or delete can change zoned events' local times, so every event with a zone is
    // reposted.
    auto zonesChanged = [this](MemTable&) {
        ctx_.MarkModified();
        RecalcZoneRows();
    };
    taZon_.handlers.afterPost = zonesChanged;
    taZon_.handlers.beforeDelete = confirmDelete;
    taZon_.handlers.afterDelete = zonesChanged;
    // Set directly, so onVisibility is not called during construction.
    visibility_ = ChronologyVisibilityFor(Settings());
}

ChronologySheet::~ChronologySheet() {
    // Every handler installed here captures this and is cleared here, so neither table calls into
    // a destroyed sheet.
    for (MemTable* t : {&taChr_, &taZon_}) {
        TableHandlers& h = t->handlers;
        h.onNewRecord = h.onCalcFields = h.beforePost = h.afterPost = h.afterCancel = h.beforeDelete =
            h.afterDelete = nullptr;
    }
}

ChronologySettings ChronologySheet::Settings() const {
    // The document header, when present, is what is read; settings_ serves only without one.
    return ctx_.header ? ReadChronologySettings(*ctx_.header) : settings_;
}

void ChronologySheet::SetSettings(const ChronologySettings& s) {
    // Stored in both places, then visibility is recomputed and reported.
    settings_ = s;
    if (ctx_.header) WriteChronologySettings(*ctx_.header, s);
    ApplyVisibility();
}

void ChronologySheet::ApplyVisibility() {
    visibility_ = ChronologyVisibilityFor(Settings());
    if (onVisibility) onVisibility(visibility_);
}

void ChronologySheet::cbUseTimeClick(bool checked) {
    // Each checkbox reads the current settings, changes one field and stores them back, which also
    // refreshes visibility.
    ChronologySettings s = Settings();
    s.useTime = checked;
    SetSettings(s);
}

void ChronologySheet::cbZoneClick(bool checked) {
    ChronologySettings s = Settings();
    s.useZones = checked;
    SetSettings(s);
}

void ChronologySheet::cbAgeClick(bool checked) {
    ChronologySettings s = Settings();
    s.printAge = checked;
    SetSettings(s);
}

void ChronologySheet::cbDosTodayClick(bool checked) {
    ChronologySettings s = Settings();
    s.dosToday = checked;
    SetSettings(s);
}

bool ChronologySheet::nbChrPageChanged(std::string_view page) {
    // Only the grid page applies the invert setting.
    if (page != kChronologyGridPage) return false;
    ctx_.ApplyInvert();
    return true;
}

void ChronologySheet::NewDocument(const IniFile* settingsFile) {
    ChronologySettings s = Settings();
    // A new document starts with today as the calculation date and with the default format from
    // the settings file, or the general format without one.
    s.dos = ctx_.Today();
    s.defaultFormat = settingsFile
                          ? settingsFile->ReadInteger(kChrSettingsSection, kChrDateFormatKey, kFormatGeneral)
                          : kFormatGeneral;
    // Any open edit is dropped, with errors ignored, before the rows are removed.
    CancelQuietly(taChr_);
    taChr_.EmptyTable();
    SetSettings(s);
}

void ChronologySheet::SetFileDefaultFormat(int code) {
    ChronologySettings s = Settings();
    s.defaultFormat = code;
    SetSettings(s);
}

void ChronologySheet::acChrEditExecute(const EditorCall& showEditor) {
    const ChronologySettings s = Settings();
    // The table is refreshed and the document marked modified whether or not an editor was shown
    // or changed anything.
    if (showEditor) showEditor(s.useTime, s.useZones);
    taChr_.Refresh();
    ctx_.MarkModified();
}

void ChronologySheet::InsertEvent(const EditorCall& showEditor) {
    try {
        // When Insert fails, the half-made row is cancelled and the error passed on, so the editor
        // opens only after a successful insert.
        taChr_.Insert();
    } catch (...) {
        CancelQuietly(taChr_);
        throw;
    }
    acChrEditExecute(showEditor);
}

void ChronologySheet::taChrNewRecord(MemTable& t) {
    const ChronologySettings s = Settings();
    // Defaults come from the current settings, and CalcDerived then fills the derived fields so
    // the new row is consistent before any edit.
    t.FieldByName("Date").SetDateTime(ctx_.Today());
    t.FieldByName("Format").SetString(ctx_.dateEntryFormat);
    t.FieldByName("Print").SetBoolean(true);
    for (const char* f : {"pBold", "pItalic", "pUnderline", "pStrikeout", "Approx", "Red"})
        t.FieldByName(f).SetBoolean(false);
    t.FieldByName("iFormat").SetInteger(s.defaultFormat);
    t.FieldByName("Sheet").SetInteger(s.defaultSheet);
    t.FieldByName("iZone").SetInteger(0);
    CalcDerived(t);
}

void ChronologySheet::taChrCalcFields(MemTable& t) {
    // caAdj shows the adjustment actually applied: the zone's fixed one, or the event's own.
    t.FieldByName("caAdj").SetString(
        ZoneAdjustment(taZon_, t.FieldByName("iZone").AsInteger(), t.FieldByName("Adj").AsString()));
}

void ChronologySheet::taChrBeforePost(MemTable& t) {
    // PrepareChronologyColumns posts only its printing fields, so the recalculation is skipped for
    // those posts.
    if (preparing_) return;
    CalcDerived(t);
}

ChronologySheet::Derived ChronologySheet::Derive(std::string_view format, std::optional<TDateTime> date,
                                                 std::optional<TDateTime> dateTo, int64_t iZone,
                                                 std::string_view ownAdj, std::string_view time) const {
    // Dates on or before 1600-01-01 are left unformatted.
    static const TDateTime kFirstFormattedDay = EncodeDate(1600, 1, 1);
    auto dateText = [&](std::optional<TDateTime> d) {
        return d && *d > kFirstFormattedDay ? FormatDateTime(format, *d, ctx_.locale) : std::string();
    };
    Derived r;
    r.dateString = dateText(date);
    r.dateToString = dateText(dateTo);
    // A zone with a database name computes its offsets at the event and returns them as adj for
    // CalcDerived to store. UnknownTimeZoneError becomes ConvertError so that callers handle one
    // type.
    if (const std::string zone = ZoneTimeZone(taZon_, iZone); !zone.empty()) {
        ZonedEventTime z;
        try {
            z = ZonedLocalTime(date.value_or(0), time, zone, HereZone(), ctx_.locale);
        } catch (const UnknownTimeZoneError& e) {
            throw ConvertError(e.what());
        }
        r.local = z.local;
        r.adj = z.adjustment;
        r.note = z.note;
        return r;
    }
    // Otherwise the fixed adjustment is used and adj stays unset, leaving the stored Adj alone. A
    // missing date becomes day 0, below kFirstLocalDay, so local is empty.
    r.local = ChronologyLocalTime(date.value_or(0), time, ZoneAdjustment(taZon_, iZone, ownAdj), ctx_.locale);
    return r;
}

void ChronologySheet::CalcDerived(MemTable& t) {
    // Setting fields below can lead back here through the handlers; the flag stops a nested run.
    if (calculating_) return;
    Flag guard(calculating_);
    auto dateOf = [&](const char* field) -> std::optional<TDateTime> {
        const Field f = t.FieldByName(field);
        if (f.IsNull()) return std::nullopt;
        return f.AsDateTime();
    };
    Derived d;
    try {
        d = Derive(t.FieldByName("Format").AsString(), dateOf("Date"), dateOf("DateTo"),
                   t.FieldByName("iZone").AsInteger(), t.FieldByName("Adj").AsString(),
                   t.FieldByName("Time").AsString());
    } catch (const ConvertError& e) {
        // A conversion failure becomes a TableError, which refuses the post.
        throw TableError(e.what());
    }
    t.FieldByName("DateString").SetString(d.dateString);
    t.FieldByName("DateToString").SetString(d.dateToString);
    // Adj is written only when it differs from the stored value.
    if (d.adj && t.FieldByName("Adj").AsString() != *d.adj) t.FieldByName("Adj").SetString(*d.adj);
    if (d.local) t.FieldByName("LocalDateTime").SetDateTime(*d.local);
    else t.FieldByName("LocalDateTime").Clear();

    // A row without a Sheet gets the default one; RecalcAllRows likewise treats a null Sheet as
    // stale.
    if (t.FieldByName("Sheet").IsNull()) t.FieldByName("Sheet").SetInteger(Settings().defaultSheet);
}

void ChronologySheet::AfterChrChange(MemTable& t, bool resort) {
    // While columns are being prepared, nothing is resorted or marked.
    if (preparing_) return;
    if (resort) ResortKeepingRow(t);
    // During RepostRows the whole batch counts as one change, so marking, visibility and pending
    // zone work wait for it.
    if (!recalculating_) {
        ctx_.MarkModified();
        ApplyVisibility();
        // Zone reposts deferred while an event was being edited run now that the edit has ended.
        if (zoneRowsPending_) RecalcZoneRows();
    }
}

int32_t ChronologySheet::NextZoneId() {
    const int field = taZon_.FieldIndex("iZone");
    int64_t highest = 0;
    bool taken = false;
    // The new zone's own record number is preferred as its identifier.
    const int64_t own = taZon_.RecordNumber();
    for (int r = 0; r < taZon_.RecordCount(); ++r) {
        const int64_t id = RowInteger(taZon_, r, field).value_or(0);
        highest = std::max(highest, id);
        taken = taken || id == own;
    }
    // Record numbers start again at 1 whenever a document is read, so a new zone's number can
    // belong to a zone already in the document; events must never change zone that way.
    const int64_t id = taken || own <= 0 ? highest + 1 : own;
    // For zones 1, 2 and 5, a new row numbered 3 keeps 3 while one numbered 2 gets 6; beyond
    // INT32_MAX no identifier is made.
    if (id > INT32_MAX) throw TableError(std::string(kZoneTableName) + ": no zone identifier is left");
    return static_cast<int32_t>(id);
}

void ChronologySheet::taZonNewRecord(MemTable& t) {
    t.FieldByName("iZone").SetInteger(NextZoneId());
}

void ChronologySheet::taZonBeforePost(MemTable& t) {
    Field zone = t.FieldByName(kZoneTimeZoneField);
    // A typed name is replaced by its checked identifier, and Adj is set from today's offsets.
    const std::string typed(TrimBlanks(zone.AsString()));
    if (!typed.empty()) {
        std::string id;
        try {
            id = CheckedTimeZoneId(typed);
        } catch (const UnknownTimeZoneError& e) {
            throw TableError(e.what());
        }
        if (zone.AsString() != id) zone.SetString(id);
        // Today's adjustment, for readers that do not know time zones; each event computes its own.
        const auto now = static_cast<int64_t>(std::llround((ctx_.Today() + 0.5 - kUnixEpochDay) * kMsPerDay));
        try {
            const std::string adj =
                SignedOffsetText(ZoneOffsetSeconds(HereZone(), now) - ZoneOffsetSeconds(id, now), ctx_.locale.timeSeparator);
            if (t.FieldByName("Adj").AsString() != adj) t.FieldByName("Adj").SetString(adj);
        } catch (const UnknownTimeZoneError& e) {
            throw TableError(std::string("the zone here: ") + e.what());
        }
        return;
    }
    if (!zone.IsNull() && zone.AsString().empty()) zone.Clear();   // nothing stored for no zone
    try {
        // A zone without a name must have a readable fixed adjustment; an unreadable one refuses
        // the post.
        ParseSignedTime(t.FieldByName("Adj").AsString(), ctx_.locale);
    } catch (const ConvertError& e) {
        throw TableError(e.what());
    }
}

std::string ChronologySheet::HereZone() const {
    const std::string here = Settings().hereZone;
    // An empty setting means the system's zone.
    return here.empty() ? ctx_.SystemZone() : here;
}

void ChronologySheet::SetHereZone(std::string_view name) {
    // A blank name clears the setting back to the system zone; any other name must be a known
    // zone, or this throws before anything changes.
    const std::string id = TrimBlanks(name).empty() ? std::string() : CheckedTimeZoneId(name);
    ChronologySettings s = Settings();
    if (s.hereZone == id) return;
    s.hereZone = id;
    SetSettings(s);
    ctx_.MarkModified();
    // Every zoned event's local time depends on the zone here, so they are all reposted.
    RecalcZoneRows();
}

int32_t ChronologySheet::AddZone(std::string_view location, std::string_view timeZone, std::string_view adj) {
    // Append starts a row whose identifier comes from taZonNewRecord; on any failure the row is
    // cancelled and the error passed on.
    taZon_.Append();
    try {
        taZon_.FieldByName("Location").SetString(std::string(location));
        // A blank time-zone name is not written, so the field stays null.
        if (!TrimBlanks(timeZone).empty()) taZon_.FieldByName(kZoneTimeZoneField).SetString(std::string(timeZone));
        taZon_.FieldByName("Adj").SetString(std::string(adj));
        taZon_.Post();
    } catch (...) {
        CancelQuietly(taZon_);
        throw;
    }
    // Read after Post, from the row just added.
    return static_cast<int32_t>(taZon_.FieldByName("iZone").AsInteger());
}

int32_t ChronologySheet::ZoneFor(std::string_view name) {
    const std::string_view wanted = TrimBlanks(name);
    const int fId = taZon_.FieldIndex("iZone"), fLoc = taZon_.FieldIndex("Location"),
              fZone = taZon_.FieldIndex(kZoneTimeZoneField);
    // Location names are searched before time-zone names, ignoring case and surrounding blanks; an
    // empty name matches nothing here.
    for (int field : {fLoc, fZone})
        for (int r = 0; r < taZon_.RecordCount(); ++r)
            if (!wanted.empty() && SameTextNoCase(TrimBlanks(RowTextView(taZon_, r, field)), wanted))
                return static_cast<int32_t>(RowInteger(taZon_, r, fId).value_or(0));
    // Next the name must be a known time zone, or this throws, and a zone already holding that
    // identifier is reused.
    const std::string id = CheckedTimeZoneId(wanted);
    for (int r = 0; r < taZon_.RecordCount(); ++r)
        if (RowTextView(taZon_, r, fZone) == id) return static_cast<int32_t>(RowInteger(taZon_, r, fId).value_or(0));
    // Otherwise a zone is added, named after the last part of the identifier with underscores as
    // spaces: "America/New_York" becomes "New York".
    std::string city(id.substr(id.rfind('/') == std::string::npos ? 0 : id.rfind('/') + 1));
    std::replace(city.begin(), city.end(), '_', ' ');
    return AddZone(city, id);
}

std::string ChronologySheet::EventNote() {
    // With no current row there is nothing to explain.
    if (taChr_.IsEmpty() && taChr_.State() != TableState::Insert) return {};
    const std::string zone = ZoneTimeZone(taZon_, taChr_.FieldByName("iZone").AsInteger());
    if (zone.empty()) return {};
    try {
        return ZonedLocalTime(taChr_.FieldByName("Date").AsDateTime(), taChr_.FieldByName("Time").AsString(), zone,
                              HereZone(), ctx_.locale)
            .note;
    } catch (const std::exception& e) {
        // An error is returned as the note text instead of being thrown.
        return e.what();
    }
}

std::string ChronologySheet::ExplainEvent() {
    if (taChr_.IsEmpty() && taChr_.State() != TableState::Insert) return {};
    const Locale& loc = ctx_.locale;
    const int64_t iZone = taChr_.FieldByName("iZone").AsInteger();
    const TDateTime date = taChr_.FieldByName("Date").AsDateTime();
    const std::string time = taChr_.FieldByName("Time").AsString();
    // Only a typed time is shown with the wall-clock date.
    const bool timed = HasTimeText(time, loc);
    auto when = [&](TDateTime d, bool withTime) {
        return FormatDateTime(withTime ? "yyyy-mm-dd hh:nn" : "yyyy-mm-dd", d, loc);
    };
    const std::string zone = ZoneTimeZone(taZon_, iZone);
    const std::string here = HereZone();
    try {
        const double t = ParseSignedTime(time, loc);
        const TDateTime wall = std::trunc(date) + t;
        // A named zone explains both offsets, the adjustment and any note.
        if (!zone.empty()) {
            const ZonedEventTime z = ZonedLocalTime(date, time, zone, here, loc);
            auto utc = [&](int seconds) { return UtcText(seconds, loc); };
            std::string text = fmt::format("{} in {} ({}, {}) is {} here ({}, {}): adjustment {}", when(wall, timed),
                                           ZoneName(taZon_, iZone), zone, utc(z.zoneOffset),
                                           z.local ? when(*z.local, true) : std::string("-"), here, utc(z.hereOffset),
                                           z.adjustment);
            if (!z.note.empty()) text += "\n" + z.note;
            return text;
        }
        const std::string adj = ZoneAdjustment(taZon_, iZone, taChr_.FieldByName("Adj").AsString());
        const std::optional<TDateTime> local = ChronologyLocalTime(date, time, adj, loc);
        // No zone, or a zone no longer in the table: a zero or empty own adjustment means local
        // time here.
        if (iZone == 0 || FindZone(taZon_, iZone) < 0)
            return adj.empty() || ParseSignedTime(adj, loc) == 0
                       ? fmt::format("{} is local time here", when(wall, timed))
                       : fmt::format("{} with the event's own adjustment {} is {} here", when(wall, timed), adj,
                                     local ? when(*local, true) : std::string("-"));
        // A zone with a fixed adjustment, shown as "0" when empty.
        return fmt::format("{} in {} (fixed adjustment {}) is {} here", when(wall, timed), ZoneName(taZon_, iZone),
                           adj.empty() ? std::string("0") : adj, local ? when(*local, true) : std::string("-"));
    } catch (const std::exception& e) {
        // Any failure becomes the explanation text.
        return e.what();
    }
}

std::string ChronologySheet::FormatForCode(int code) {
    if (taChr_.IsEmpty() && taChr_.State() != TableState::Insert) return {};
    return DateFormatForCode(code, ctx_, taFmt_);
}

std::string ChronologySheet::ChrDateText(bool approximate, int code) {
    // A custom date shows its text even without a usable date.
    if (code == kFormatCustom) return taChr_.FieldByName("CustomDateText").AsString();
    const TDateTime date = taChr_.FieldByName("Date").AsDateTime();
    // Dates up to kFirstLocalDay print as empty.
    if (!(date > kFirstLocalDay)) return {};
    const std::string format = FormatForCode(code);
    if (format.empty()) return {};   // no such format: an empty date, not the default one
    std::string text = FormatDateTime(format, date, ctx_.locale);
    // The prefix is added when either the caller or the row's Approx flag asks for it.
    if (approximate || taChr_.FieldByName("Approx").AsBoolean()) text = kApproxPrefix + text;
    return text;
}

TDateTime ChronologySheet::CalculationDate() const {
    const ChronologySettings s = Settings();
    // The as-at date for interval texts: today when so set, otherwise the stored date.
    return s.dosToday ? ctx_.Today() : s.dos;
}

void ChronologySheet::PrepareChronologyColumns(TDateTime x) {
    // Any pending edit is posted first with its handlers running as usual, since preparing_ is set
    // only afterwards.
    taChr_.Post();
    if (taChr_.IsEmpty()) return;
    Frozen frozen(taChr_);
    // preparing_ makes beforePost and afterPost skip recalculation and resorting for the posts
    // below.
    Flag preparing(preparing_);
    const uint64_t keep = taChr_.RecordId();

    // A single row has no neighbour: only its TimeDiff is cleared, and Ago and DayNumber are left
    // as they are.
    if (taChr_.RecordCount() == 1) {
        taChr_.First();
        taChr_.Edit();
        taChr_.FieldByName("TimeDiff").Clear();
        taChr_.Post();
        return;
    }

    struct Printed {
        uint64_t id;
        TDateTime date;
        std::string time;
        double local;    // day, time and zone adjustment as the local time here
        TDateTime stored;
        std::string ago, diff;
    };
    std::vector<Printed> rows;
    const int fPrint = taChr_.FieldIndex("Print"), fDate = taChr_.FieldIndex("Date"),
              fTime = taChr_.FieldIndex("Time"), fLocal = taChr_.FieldIndex("LocalDateTime"),
              fZone = taChr_.FieldIndex("iZone"), fAdj = taChr_.FieldIndex("Adj");
    // Printed rows are read in the table's visible order, which is by LocalDateTime; a missing
    // Print value counts as not printed.
    for (int r = 0; r < taChr_.RecordCount(); ++r) {
        const auto& v = taChr_.RowValues(r);
        const auto* print = std::get_if<bool>(&v[static_cast<size_t>(fPrint)]);
        if (!print || !*print) continue;
        Printed p;
        p.id = taChr_.RowRecordId(r);
        const auto* d = std::get_if<double>(&v[static_cast<size_t>(fDate)]);
        p.date = d ? std::trunc(*d) : 0;
        p.time = RowText(taChr_, r, fTime);
        const auto* l = std::get_if<double>(&v[static_cast<size_t>(fLocal)]);
        p.stored = l ? *l : 0;
        const std::string adj =
            ZoneAdjustment(taZon_, RowInteger(taChr_, r, fZone).value_or(0), RowText(taChr_, r, fAdj));
        // Local time is recomputed from the row with unreadable parts taken as 0, so a row that
        // cannot be converted still takes part.
        p.local = p.date + LenientTime(p.time, ctx_.locale) + LenientTime(adj, ctx_.locale);
        rows.push_back(std::move(p));
    }
    if (rows.empty()) return;

    // DayNumber counts whole days from the first printed row's stored local time: with base 45000
    // and a row at 45002.9 it is 3.
    const double base = std::trunc(rows.front().stored);
    for (size_t i = 0; i < rows.size(); ++i) {
        Printed& p = rows[i];
        if (p.date == 0) continue;
        // Ago is the interval from the event's date to x.
        const IntervalResult r = IntervalCalc(cmNormal, p.date, x, true, false, ctx_.daysPerYearType, 4,
                                              ctx_.skip, ctx_.SetInvert());
        p.ago = IntervalText(p.date, x, r.days, ctx_);
        // A gap needs both this row and the previous one to have a date.
        if (i == 0 || rows[i - 1].date == 0) continue;
        const Printed& prev = rows[i - 1];
        p.diff = IntervalText(prev.date, p.date, p.date - prev.date, ctx_);
        const bool bothTimed = HasTimeText(p.time, ctx_.locale) && HasTimeText(prev.time, ctx_.locale);
        if (bothTimed) {
            const double t = LenientTime(p.time, ctx_.locale), pt = LenientTime(prev.time, ctx_.locale);
            // Within a day and with distinct typed times, the gap is given in hours and minutes
            // instead.
            if (t != pt && (t != 0 || pt != 0) && std::fabs(p.date - prev.date) <= 1)
                // Local times, so that events in different zones are compared on one clock.
                p.diff = HoursMinutesText(p.local - prev.local);
        }
    }

    for (size_t i = 0; i < rows.size(); ++i) {
        const Printed& p = rows[i];
        // Rows no longer found are skipped.
        if (!taChr_.GotoRecordId(p.id)) continue;
        taChr_.Edit();
        // Each row stores the gap to the row after it, so the last printed row gets an empty one.
        const std::string& next = i + 1 < rows.size() ? rows[i + 1].diff : std::string();
        taChr_.FieldByName("TimeDiff").SetString(next);
        // A row without a date gets no age text rather than keeping one from an earlier date.
        taChr_.FieldByName("Ago").SetString(p.ago);
        taChr_.FieldByName("DayNumber").SetInteger(static_cast<int64_t>(std::trunc(p.stored - base + 1)));
        taChr_.Post();
    }
    // The row that was current is restored by id.
    taChr_.GotoRecordId(keep);
}

int ChronologySheet::RecalcAllRows() {
    // Runs only in browse state and outside a batch.
    if (recalculating_ || taChr_.State() != TableState::Browse) return 0;
    const int fFormat = taChr_.FieldIndex("Format"), fDate = taChr_.FieldIndex("Date"),
              fDateTo = taChr_.FieldIndex("DateTo"), fZone = taChr_.FieldIndex("iZone"),
              fAdj = taChr_.FieldIndex("Adj"), fTime = taChr_.FieldIndex("Time"),
              fDateString = taChr_.FieldIndex("DateString"), fDateToString = taChr_.FieldIndex("DateToString"),
              fLocal = taChr_.FieldIndex("LocalDateTime"), fSheet = taChr_.FieldIndex("Sheet");
    // A table missing any of these fields has nothing to recalculate.
    if (std::min({fFormat, fDate, fDateTo, fZone, fAdj, fTime, fDateString, fDateToString, fLocal, fSheet}) < 0)
        return 0;
    auto dateAt = [&](const std::vector<Value>& v, int field) -> std::optional<TDateTime> {
        if (auto d = std::get_if<double>(&v[static_cast<size_t>(field)])) return *d;
        return std::nullopt;
    };
    // Only the rows whose stored fields differ from what their calculation gives are posted.
    int failed = 0;
    std::vector<uint64_t> stale;
    for (int r = 0; r < taChr_.RecordCount(); ++r) {
        const std::vector<Value>& v = taChr_.RowValues(r);
        Derived d;
        try {
            // Computed from the stored values without moving the table.
            d = Derive(RowTextView(taChr_, r, fFormat), dateAt(v, fDate), dateAt(v, fDateTo),
                       RowInteger(taChr_, r, fZone).value_or(0), RowTextView(taChr_, r, fAdj),
                       RowTextView(taChr_, r, fTime));
        } catch (const std::exception&) {
            ++failed;   // its post would be refused: the row keeps what it has
            continue;
        }
        const Value local = d.local ? Value{*d.local} : Value{};
        // A row is stale when the zone adjustment, a date text or the local time differs from its
        // calculation, or when Sheet holds the empty Value.
        if ((d.adj && RowTextView(taChr_, r, fAdj) != *d.adj) || RowTextView(taChr_, r, fDateString) != d.dateString ||
            RowTextView(taChr_, r, fDateToString) != d.dateToString ||
            v[static_cast<size_t>(fLocal)] != local || v[static_cast<size_t>(fSheet)].index() == 0)
            stale.push_back(taChr_.RowRecordId(r));
    }
    if (stale.empty()) return failed;

    // Stale rows are reposted in one batch with a single sort, and the count adds refused posts to
    // rows that could not be derived.
    return failed + RepostRows(stale, true);
}

int ChronologySheet::RecalcZoneRows() {
    if (recalculating_) return 0;
    // While an event is being edited the repost waits, and AfterChrChange runs it after the edit
    // ends.
    if (taChr_.State() != TableState::Browse) {
        zoneRowsPending_ = true;
        return 0;
    }
    zoneRowsPending_ = false;
    std::vector<uint64_t> ids;
    const int fZone = taChr_.FieldIndex("iZone");
    for (int r = 0; r < taChr_.RecordCount(); ++r)
        if (RowInteger(taChr_, r, fZone).value_or(0) != 0) ids.push_back(taChr_.RowRecordId(r));
    if (ids.empty()) return 0;

    // Reposted without a SortDeferral, so each post resorts on its own.
    return RepostRows(ids, false);
}

int ChronologySheet::RepostRows(const std::vector<uint64_t>& ids, bool sortOnce) {
    // The posts recompute each row's derived fields; the views see the end result only.
    Frozen frozen(taChr_);
    Flag recalculating(recalculating_);
    std::optional<SortDeferral> deferral;
    // With sortOnce, a SortDeferral is held for the whole loop.
    if (sortOnce) deferral.emplace(taChr_);
    const uint64_t keep = taChr_.RecordId();
    int failed = 0;
    for (uint64_t id : ids) {
        // Rows that have gone are skipped and not counted.
        if (!taChr_.GotoRecordId(id)) continue;
        try {
            // Edit then Post with no change makes beforePost run CalcDerived, which rewrites the
            // derived fields.
            taChr_.Edit();
            taChr_.Post();
        } catch (const TableError&) {
            // A refused post is cancelled and counted, and the loop goes on.
            CancelQuietly(taChr_);
            ++failed;
        }
    }
    taChr_.GotoRecordId(keep);
    return failed;
}

}  // namespace clx
