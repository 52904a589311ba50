/*
 * Holds the table of the eight document sheets and finds entries by kind or by typed name. Also
 * turns typed text into field values. SetFieldText first refuses calculated and automatically
 * numbered fields, clears the field on empty text, and then picks a small parser by field type.
 * Each parser returns nullopt when any part of the text is left unread or out of range. Every
 * refusal goes through Refuse, so each FieldValueError message has the same shape. Dates are tried
 * as ISO first and only then in the configuration's entry format.
 */
#include "app/document_sheets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "files/codepage.h"
#include "files/docheader.h"
#include "sheets/birthdays_sheet.h"
#include "sheets/chronology_sheet.h"
#include "sheets/interval_sheet.h"
#include "sheets/math_sheet.h"
#include "sheets/multiple_sheet.h"
#include "sheets/prorata_sheet.h"
#include "sheets/repeat_sheet.h"
#include "platform/format.h"
#include "platform/text.h"

namespace clx {

namespace {

// The Plan sheet has an empty input table, so its rows are not added by the user. The Multiple
// sheet shows taMul but takes new rows into taMin.
constexpr SheetInfo kSheets[] = {
    {SheetKind::Interval, "interval", "Interval", "taOne", "taOne", soInterval},
    {SheetKind::Math, "math", "Math", "taMth", "taMth", soMath},
    {SheetKind::Multiple, "multiple", "Multiple", "taMul", "taMin", soMultiple},
    {SheetKind::Repeat, "repeat", "Repeat", "taRcr", "taRcr", soRepeat},
    {SheetKind::Chronology, "chronology", "Chronology", "taChr", "taChr", soChrono},
    {SheetKind::Birthdays, "birthdays", "Birthdays", "taSta", "taSta", soBirthday},
    {SheetKind::ProRata, "prorata", "Pro-rata", "taPro", "taPro", soProRata},
    {SheetKind::Plan, "plan", "Plan", "taPln", "", soPlan},
};

// ---- text to field values ------------------------------------------------------------------

[[noreturn]] void Refuse(const Field& f, std::string_view text, std::string_view why) {
    // For example, a SmallInt field "Count" given "abc" gives the message "Count: 'abc' is not a
    // whole number".
    throw FieldValueError(fmt::format("{}: '{}' {}", f.Name(), text, why));
}

// A leading '+' is dropped because from_chars does not accept it; a '-' is kept. The text is
// refused when it is empty (including "+" alone), has characters after the digits ("12a"), or
// overflows int64. So "+12" gives 12.
std::optional<int64_t> WholeNumber(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// The fixed format reads no exponent, so "1e3" stops after "1" and is refused because characters
// are left over. The isfinite check refuses infinities and NaN.
std::optional<double> DecimalNumber(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Compared without regard to case, so "YES" and "Off" are read as well.
std::optional<bool> BooleanText(std::string_view text) {
    for (std::string_view yes : {"1", "true", "yes", "on"})
        if (SameTextNoCase(text, yes)) return true;
    for (std::string_view no : {"0", "false", "no", "off"})
        if (SameTextNoCase(text, no)) return false;
    return std::nullopt;
}

// hh:mm[:ss] as a fraction of a day.
std::optional<double> ClockTime(std::string_view text) {
    // Each part must have one or two digits; parts are separated by ':'. "9:05" gives (9*3600 +
    // 5*60)/86400 = 32700/86400, about 0.3785. Empty text is refused at the first part.
    int part[3] = {0, 0, 0};
    int n = 0;
    size_t i = 0;
    while (n < 3) {
        size_t j = i;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j == i || j - i > 2) return std::nullopt;
        part[n++] = std::stoi(std::string(text.substr(i, j - i)));
        if (j == text.size()) break;
        if (text[j] != ':') return std::nullopt;
        i = j + 1;
    }
    // A lone hour such as "9" is refused (n < 2), as are hours over 23 and minutes or seconds over
    // 59.
    if (n < 2 || i > text.size() || part[0] > 23 || part[1] > 59 || part[2] > 59) return std::nullopt;
    // Text that ends in ':' after the seconds part is refused.
    if (n == 3 && text.back() == ':') return std::nullopt;
    return (part[0] * 3600.0 + part[1] * 60.0 + part[2]) / 86400.0;
}

// For date-time fields the text is split at the first 'T'. "2024-03-01T12:00" gives the date of
// 2024-03-01 plus 0.5.
std::optional<double> DateText(std::string_view text, bool withTime, const Config& config) {
    std::string_view day = text, time;
    if (withTime) {
        const size_t t = text.find('T');
        if (t != std::string_view::npos) {
            day = text.substr(0, t);
            time = text.substr(t + 1);
        }
    }
    std::optional<TDateTime> d = ParseIsoDate(day);
    // Text shaped like ISO but not a valid date, such as "2024-02-30", is refused here rather than
    // read again in the entry format. The size test comes first, so day[4] and day[7] are always
    // in range.
    const bool isoShaped = day.size() == 10 && day[4] == '-' && day[7] == '-';
    if (!d && !isoShaped) d = ParseDate(day, config.DateEntryFormat(), config.GetLocale());
    if (!d) return std::nullopt;
    if (time.empty()) return *d;
    const auto fraction = ClockTime(time);
    if (!fraction) return std::nullopt;
    return *d + *fraction;
}

// An optional sign, then digits with at most one point; at least one digit is needed. So "." and
// "-" are refused, while "5." and ".5" pass.
bool IsDecimalText(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    bool digits = false, point = false;
    for (char c : t) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

}  // namespace

std::span<const SheetInfo> DocumentSheets() { return kSheets; }

// A kind that is not in the table throws std::invalid_argument.
const SheetInfo& SheetInfoOf(SheetKind kind) {
    for (const SheetInfo& s : kSheets)
        if (s.kind == kind) return s;
    throw std::invalid_argument("unknown sheet");
}

const SheetInfo* FindSheet(std::string_view name) {
    // The table names this sheet "prorata", so the hyphenated spelling is matched here before the
    // loop.
    if (SameTextNoCase(name, "pro-rata")) return &SheetInfoOf(SheetKind::ProRata);
    for (const SheetInfo& s : kSheets)
        if (SameTextNoCase(s.name, name)) return &s;
    return nullptr;
}

// The names come out in table order: "interval, math, multiple, ...".
std::string SheetNames() {
    std::string out;
    for (const SheetInfo& s : kSheets) {
        if (!out.empty()) out += ", ";
        out += s.name;
    }
    return out;
}

// Only the Plan sheet's fields are fixed here; the others come from their own sheet modules. A
// value outside the enum gives an empty list.
std::string_view SheetCsvFields(SheetKind kind) {
    switch (kind) {
    case SheetKind::Interval: return IntervalCsvFields();
    case SheetKind::Math: return MathCsvFields();
    case SheetKind::Multiple: return MultipleCsvFields();
    case SheetKind::Repeat: return RepeatCsvFields();
    case SheetKind::Chronology: return ChronologyCsvFields();
    case SheetKind::Birthdays: return BirthdaysCsvFields();
    case SheetKind::ProRata: return ProRataCsvFields();
    case SheetKind::Plan: return "Date;Step;Who";
    }
    return {};
}

void SetFieldText(Field f, std::string_view text, const Config& config) {
    // These refusals come before the empty-text check, so even clearing a calculated field throws.
    if (f.Kind() == FieldKind::Calculated) Refuse(f, text, "cannot be set: the field is calculated");
    if (f.Type() == FieldType::AutoInc) Refuse(f, text, "cannot be set: the field is numbered automatically");
    if (text.empty()) {
        f.Clear();
        return;
    }
    switch (f.Type()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob: {
        // The text makes a round trip through code page 1252, and any character the code page
        // lacks comes back different. The size check counts stored bytes, so "é" counts as one
        // character. The field is still given the UTF-8 text. Memo and Blob fields have no length
        // limit here.
        const std::string stored = Utf8ToCp1252(text);
        if (Cp1252ToUtf8(stored) != text) Refuse(f, text, "has characters the document cannot keep");
        if (f.Type() == FieldType::String && stored.size() > static_cast<size_t>(f.Size()))
            Refuse(f, text, fmt::format("is {} characters long; the field holds {}", stored.size(), f.Size()));
        f.SetString(std::string(text));
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt: {
        const auto v = WholeNumber(text);
        if (!v) Refuse(f, text, "is not a whole number");
        // LargeInt keeps the full int64 range. "70000" in a SmallInt field is refused with "is
        // outside -32768 to 32767".
        int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
        if (f.Type() == FieldType::SmallInt) lo = -32768, hi = 32767;
        if (f.Type() == FieldType::Word) lo = 0, hi = 65535;
        if (f.Type() == FieldType::Integer) lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (*v < lo || *v > hi) Refuse(f, text, fmt::format("is outside {} to {}", lo, hi));
        f.SetInteger(*v);
        return;
    }
    case FieldType::Boolean: {
        const auto v = BooleanText(text);
        if (!v) Refuse(f, text, "is not true or false");
        f.SetBoolean(*v);
        return;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        const auto v = DecimalNumber(text);
        if (!v) Refuse(f, text, "is not a number (use a \".\" decimal point)");
        f.SetFloat(*v);
        return;
    }
    // A BCD value is only checked; the field keeps the text exactly as typed.
    case FieldType::BCD:
        if (!IsDecimalText(text)) Refuse(f, text, "is not a number (use a \".\" decimal point)");
        f.SetString(std::string(text));
        return;
    case FieldType::Date:
    case FieldType::DateTime: {
        // For a DateTime field, the error names both ISO forms and the entry format, for example
        // "use YYYY-MM-DD or YYYY-MM-DDThh:mm:ss or dd/mm/yyyy".
        const auto v = DateText(text, f.Type() == FieldType::DateTime, config);
        if (!v)
            Refuse(f, text,
                   fmt::format("is not a valid date (use YYYY-MM-DD{} or {})",
                               f.Type() == FieldType::DateTime ? " or YYYY-MM-DDThh:mm:ss" : "",
                               config.DateEntryFormat()));
        f.SetDateTime(*v);
        return;
    }
    // A Time field gets only the fraction of a day, with no date part.
    case FieldType::Time: {
        const auto v = ClockTime(text);
        if (!v) Refuse(f, text, "is not a time of day (use hh:mm or hh:mm:ss)");
        f.SetDateTime(*v);
        return;
    }
    // AutoInc fields were already refused at the top. Any type the switch does not handle falls
    // through to the refusal below.
    case FieldType::AutoInc: break;
    }
    Refuse(f, text, "cannot be set");
}

}  // namespace clx
