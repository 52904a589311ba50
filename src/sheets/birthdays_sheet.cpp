/*
 * Computes the derived columns of a birthday table (zodiac sign, calendar age and next birthday)
 * from the date of birth, the date of death and today, and defines the table's fields, grid
 * columns and cell colours. BirthdaysSheet hooks the table's events. A new row gets zero birth and
 * death times, and each calculation fills the derived fields through BirthdayCalendarAge and
 * BirthdayNext. A post is refused when death precedes birth, and each post or delete resorts the
 * rows and marks the document modified. The DOD commands put the current row into editing through
 * BeginEdit before they change the field.
 */
#include "sheets/birthdays_sheet.h"

#include <cmath>

#include "engine/interval.h"
#include "platform/format.h"

namespace clx {

namespace {

// The cheap range checks come first, so WholeDays only sees finite values within a day of the
// calendar's ends; IsValidSerial then decides on the whole day.
bool Decodable(TDateTime d) {
    return std::isfinite(d) && d > kMinDateSerial - 1.0 && d < kMaxDateSerial + 1.0 &&
           IsValidSerial(WholeDays(d));
}

}  // namespace

std::string ZodiacSign(TDateTime date) {
    if (!Decodable(date)) return {};
    // The first day of the sign that begins in each month; earlier days belong to the sign
    // that ends in it.
    static constexpr int kFirstDay[12] = {21, 20, 21, 21, 21, 22, 24, 24, 24, 24, 23, 23};
    const CivilDate c = DecodeDate(date);
    const int ending = (c.month + 8) % 12;   // April ends Aries (index 0)
    // For 15 March, ending is 11, Pisces, and 15 is before kFirstDay[2] = 21, so the sign is
    // Pisces. On 25 March the index moves on to 0, Aries. January gives 9, Capricorn, until the
    // 21st.
    const int index = c.day < kFirstDay[c.month - 1] ? ending : (ending + 1) % 12;
    return kZodiacSigns[static_cast<size_t>(index)];
}

std::optional<TDateTime> BirthdayInYear(TDateTime dob, int year) {
    // Years outside 1..9999 give nothing, so a birthday past the calendar's last year comes back
    // empty for callers to handle.
    if (!Decodable(dob) || year < 1 || year > 9999) return std::nullopt;
    const CivilDate b = DecodeDate(dob);
    // A 29 February birthday is kept on 1 March in common years: the usual reading in law of
    // when such a person attains an age.
    if (b.month == 2 && b.day == 29 && !IsLeapYear(year)) return TryEncodeDate(year, 3, 1);
    return TryEncodeDate(year, b.month, b.day);
}

std::optional<CalendarAge> BirthdayCalendarAge(TDateTime dob, TDateTime dod, TDateTime today) {
    // !(dob > 0) also rejects NaN and a zero, empty date.
    if (!(dob > 0) || !Decodable(dob)) return std::nullopt;
    // A death date that is not above 0 counts as none, so the age runs to today.
    const TDateTime end = dod > 0 ? dod : today;
    if (!Decodable(end)) return std::nullopt;
    const int32_t birth = WholeDays(dob), last = WholeDays(end);
    if (last < birth) return std::nullopt;
    const CivilDate b = DecodeDate(dob), e = DecodeDate(end);
    // Dereferenced without a check: the years passed lie between the birth year and the end year,
    // both decodable.
    auto birthday = [&](int year) { return WholeDays(*BirthdayInYear(dob, year)); };
    CalendarAge age;
    age.years = e.year - b.year;
    if (birthday(e.year) > last) --age.years;   // this year's birthday is still to come
    // Example: born 15 June 1990, end 1 March 2024. That is 34 years less one, since 15 June 2024
    // is still to come, so 33. from is 15 June 2023 and next is 15 June 2024, giving daysSince 260
    // of yearDays 366, Exact about 33.71 and Tenths 33.7.
    const int32_t from = birthday(b.year + age.years);
    const std::optional<TDateTime> next = BirthdayInYear(dob, b.year + age.years + 1);
    age.daysSince = last - from;
    age.yearDays = next ? WholeDays(*next) - from : 365;   // past the calendar's last year
    return age;
}

std::optional<double> BirthdayAge(TDateTime dob, TDateTime dod, TDateTime today) {
    const std::optional<CalendarAge> age = BirthdayCalendarAge(dob, dod, today);
    if (!age) return std::nullopt;
    return age->Exact();
}

std::optional<NextBirthday> BirthdayNext(TDateTime dob, TDateTime dod, TDateTime today) {
    // Only a living person with a decodable birth and today gets a result; a today before the
    // birth gives nothing.
    if (dod > 0 || !(dob > 0) || !Decodable(dob) || !Decodable(today)) return std::nullopt;
    const int32_t now = WholeDays(today);
    if (now < WholeDays(dob)) return std::nullopt;
    const int year = DecodeDate(today).year;
    // This year's birthday is taken when it is today or later, giving daysUntil 0 on the day
    // itself; otherwise next year's. When neither can be encoded the result is empty.
    for (int y : {year, year + 1}) {
        const std::optional<TDateTime> d = BirthdayInYear(dob, y);
        if (d && WholeDays(*d) >= now) return NextBirthday{*d, WholeDays(*d) - now};
    }
    return std::nullopt;
}

std::string_view BirthdaysCsvFields() { return "Name;DOB;Age;StarSign;NextBirthday;DaysUntil"; }

// Rows sort by DOB, which afterPost relies on when it resorts an edited row.
void DefineBirthdayFields(MemTable& t) {
    t.AddField("Name", FieldType::String, kBirthdayNameSize);
    t.AddField("DOB", FieldType::DateTime);
    t.AddField("DOD", FieldType::DateTime);
    t.AddField("Age", FieldType::Float, 0, FieldKind::Calculated);
    t.AddField("StarSign", FieldType::String, kStarSignSize, FieldKind::Calculated);
    t.AddField("TOB", FieldType::Time);
    t.AddField("TOD", FieldType::Time);
    t.AddField("Memo", FieldType::Blob);
    t.AddField("NextBirthday", FieldType::Date, 0, FieldKind::Calculated);
    t.AddField("DaysUntil", FieldType::Integer, 0, FieldKind::Calculated);
    t.SetSortField("DOB");
}

MemTable& DefineBirthdayTables(const TableMaker& make) {
    MemTable& t = make(kBirthdaysTableName);
    DefineBirthdayFields(t);
    return t;
}

// Date columns share the context's date entry format and a width of 10. TOB, TOD and Memo are
// built apart so they can be hidden, and only TOB gets an edit mask.
std::vector<SheetColumn> BirthdayColumns(const SheetContext& ctx) {
    auto date = [&](const char* field, const char* title) {
        return Column(field, title, 10, ctx.dateEntryFormat);
    };
    SheetColumn tob = Column("TOB", "Time~hh:mm", 5, "hh:mm");
    tob.visible = false;
    tob.editMask = kTimeEditMask;
    SheetColumn tod = Column("TOD", {}, 5, "hh:mm");
    tod.visible = false;
    SheetColumn memo = Column("Memo", {}, 0);
    memo.visible = false;
    return {
        Column("Name", "Name", 20),
        date("DOB", "Date of Birth"),
        date("DOD", "DOD"),
        Column("Age", "Age", 4, "###.#"),
        Column("StarSign", "Zodiac Sign", 10),
        date("NextBirthday", "Next~Birthday"),
        Column("DaysUntil", "Days~Until", 5),
        tob,
        tod,
        memo,
    };
}

// The four calculated fields take the result colours whatever the focus; other cells are black on
// the window colour unless focused.
CellColours BirthdayCellColours(std::string_view field, bool selected, bool focused) {
    if (field == "Age" || field == "StarSign" || field == "NextBirthday" || field == "DaysUntil")
        return ResultCellColours();
    if (!focused) return {SheetColour::Window, SheetColour::Black};
    return {SheetColour::Navy, selected ? SheetColour::Yellow : SheetColour::White};
}

// Each handler captures this, so they must not outlive the sheet; the destructor clears every one
// installed here.
BirthdaysSheet::BirthdaysSheet(MemTable& taSta, const SheetContext& ctx) : table_(taSta), ctx_(ctx) {
    table_.handlers.onNewRecord = [this](MemTable& t) { taStaNewRecord(t); };
    table_.handlers.onCalcFields = [this](MemTable& t) { taStaCalcFields(t); };
    table_.handlers.beforePost = [this](MemTable& t) { taStaBeforePost(t); };
    // Listed by date of birth: an edited DOB moves its row, which stays current.
    table_.handlers.afterPost = [this](MemTable& t) {
        ResortKeepingRow(t);
        ctx_.MarkModified();
    };
    table_.handlers.afterDelete = [this](MemTable&) { ctx_.MarkModified(); };
}

BirthdaysSheet::~BirthdaysSheet() {
    TableHandlers& h = table_.handlers;
    h.onNewRecord = h.onCalcFields = h.beforePost = h.afterPost = h.afterDelete = nullptr;
}

// Times start as 0 rather than empty.
void BirthdaysSheet::taStaNewRecord(MemTable& t) {
    t.FieldByName("TOB").SetDateTime(0);
    t.FieldByName("TOD").SetDateTime(0);
}

void BirthdaysSheet::taStaCalcFields(MemTable& t) {
    const TDateTime dob = t.FieldByName("DOB").AsDateTime();
    if (!(dob > 0)) return;   // no date of birth: no age and no sign
    t.FieldByName("StarSign").SetString(ZodiacSign(dob));
    const TDateTime dod = t.FieldByName("DOD").AsDateTime(), today = ctx_.Today();
    // Held as shown: a grid's one decimal would round 60.97 up to 61 before the birthday.
    if (const auto age = BirthdayCalendarAge(dob, dod, today)) t.FieldByName("Age").SetFloat(age->Tenths());
    // NextBirthday and DaysUntil are set only when BirthdayNext gives a result, that is, for a
    // living person.
    if (const auto next = BirthdayNext(dob, dod, today)) {
        t.FieldByName("NextBirthday").SetDateTime(next->date);
        t.FieldByName("DaysUntil").SetInteger(next->daysUntil);
    }
}

void BirthdaysSheet::taStaBeforePost(MemTable& t) {
    const TDateTime dob = t.FieldByName("DOB").AsDateTime();
    const TDateTime dod = t.FieldByName("DOD").AsDateTime();
    // Whole days are compared, so a death on the day of birth is accepted; throwing stops the
    // post.
    if (dob > 0 && dod > 0 && std::trunc(dod) < std::trunc(dob)) throw TableError(kDeathBeforeBirthText);
}

bool BirthdaysSheet::BeginEdit() {
    // A row already being edited or inserted is used as it is; an empty table has no row to edit.
    if (table_.State() != TableState::Browse) return true;
    if (table_.IsEmpty()) return false;
    table_.Edit();
    return true;
}

bool BirthdaysSheet::EnterDod(std::string_view text) {
    // Only spaces are trimmed, not tabs.
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) {
        if (!BeginEdit()) return false;
        table_.FieldByName("DOD").Clear();
        return true;
    }
    // Parsed with the same entry format as the grid's date columns; a failure leaves the field
    // unchanged and starts no edit.
    const std::optional<TDateTime> d = ParseDate(s, ctx_.dateEntryFormat, ctx_.locale);
    if (!d) return false;
    return EnterDod(*d);
}

bool BirthdaysSheet::EnterDod(TDateTime value) {
    // A refused value never starts an edit.
    if (!(value > 0) || !Decodable(value)) return false;
    if (!BeginEdit()) return false;
    table_.FieldByName("DOD").SetDateTime(value);
    return true;
}

void BirthdaysSheet::SetDodBlank() {
    // Any exception, from Edit as well as from Clear, is swallowed.
    try {
        if (!BeginEdit()) return;
        table_.FieldByName("DOD").Clear();
    } catch (...) {
        // A convenience command: a table that cannot be edited just stays as it is.
    }
}

}  // namespace clx
