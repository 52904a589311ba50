/*
 * An in-memory table of typed rows with a cursor, an edit buffer, sorting, filtering, calculated
 * fields and change notices for views. Every row is owned once by rows_, kept in sort order and
 * labelled with seq numbers that grow along it; visible_ holds the rows that pass the filter in
 * the same order, byId_ finds a row by id, and cur_ indexes visible_. Field objects read through
 * ReadRow, which prefers the row under a calculation or filter call, then the edit buffer, then
 * the current row, and they write through Coerce into the edit buffer, so rows_ changes only at
 * Post. Navigation, filtering and sorting post a pending edit first, while structural and bulk
 * loading calls refuse to run during one. Handlers are called through copies, and a process-wide
 * stack lets a table's handlers be suspended and restored.
 */
#include "platform/memtable.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace clx {

// One stored row, owned through RowPtr in rows_ while visible_ and byId_ hold plain pointers to
// the same object, so removing a row means taking it out of all three.
struct MemTable::Row {
    uint64_t id = 0;
    uint64_t seq = 0;           // order label: grows along rows_, so a row's place is a binary search
    mutable size_t posHint = 0; // where the row was last found in rows_ and visible_; checked
    mutable size_t visHint = 0; // before use, so that walks that move nothing do not search
    // Number given when the row was added (lastRecNo_ + 1, or its place in LoadRows); the
    // record-number sort uses it and RenumberRecords rewrites all of them.
    int64_t recNo = 0;
    std::vector<Value> values;  // one per field, calculated ones included
    bool pass = true;           // passes the filter
    bool calcStale = false;     // written while no calculation handler was set
};

// Points the table's field access at a row for the length of a calculation or filter call.
struct MemTable::Scope {
    // Saves the previous target and mode before pointing at r, so nested scopes and exceptions
    // leave the outer state as it was on unwinding.
    Scope(MemTable& t, Row* r, bool calc) : t_(t), ctx_(t.ctx_), calc_(t.inCalc_) {
        t.ctx_ = r;
        t.inCalc_ = calc;
    }
    ~Scope() {
        t_.ctx_ = ctx_;
        t_.inCalc_ = calc_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    MemTable& t_;
    Row* ctx_;
    bool calc_;
};

namespace {

// Returned by reference from ReadValue when there is no row to read, so callers always get a valid
// null Value.
const Value kNull{};

// Byte order with case folded through LowerAsciiChar when ci is set; bytes compare unsigned, so
// bytes of 0x80 and above sort after ASCII, and a prefix sorts first: "ab" before "abc".
int CompareText(std::string_view a, std::string_view b, bool ci) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(ci ? LowerAsciiChar(a[i]) : a[i]);
        auto y = static_cast<unsigned char>(ci ? LowerAsciiChar(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Only spaces and tabs count as blank; a newline is kept, so "5\n" fails the number parsers below.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Cuts to n characters: code points when the text is valid UTF-8, bytes otherwise.
std::string CutToSize(std::string s, int n) {
    // n <= 0 means no limit; text of at most n bytes holds at most n code points, so it is
    // returned uncut.
    if (n <= 0 || s.size() <= static_cast<size_t>(n)) return s;
    size_t i = 0;
    int chars = 0;
    while (i < s.size() && chars < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4; a continuation or any other byte gives 0.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A bad lead byte, a sequence cut off by the end or a bad continuation byte among the
        // first n characters means the text is not read as UTF-8, so a plain cut of n bytes is
        // used.
        if (len == 0 || i + len > s.size()) return s.substr(0, n);
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return s.substr(0, n);
        i += len;
        ++chars;
    }
    // i is now the byte length of the first n code points: "héllo" with n = 2 keeps 'h' (1 byte)
    // and 'é' (2 bytes), i = 3, giving "hé".
    s.resize(i);
    return s;
}

bool IsBlobType(FieldType t) { return t == FieldType::Blob || t == FieldType::Memo; }
bool IsTextType(FieldType t) { return t == FieldType::String || IsBlobType(t); }

bool IsIntType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word ||
           t == FieldType::AutoInc || t == FieldType::LargeInt;
}

// A switch rather than a range check, so a FieldType made from an integer that matches no listed
// enumerator is rejected by AddField.
bool IsKnownType(FieldType t) {
    switch (t) {
    case FieldType::String: case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word:
    case FieldType::Boolean: case FieldType::Float: case FieldType::Currency: case FieldType::BCD:
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: case FieldType::AutoInc:
    case FieldType::Blob: case FieldType::Memo: case FieldType::LargeInt:
        return true;
    }
    return false;
}

// Inclusive bounds that Coerce enforces per integer type; AutoInc shares Integer's 32-bit range,
// and LargeInt falls to the default, all of int64_t.
std::pair<int64_t, int64_t> IntRange(FieldType t) {
    switch (t) {
    case FieldType::SmallInt: return {-32768, 32767};
    case FieldType::Word: return {0, 65535};
    case FieldType::Integer:
    case FieldType::AutoInc: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    default: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    }
}

// The field's size is its number of BCD places, 0 meaning 4.
int BcdPlaces(const FieldDef& d) { return d.size == 0 ? 4 : d.size; }

// Fixed notation so large values print without an exponent; if to_chars reports an error the
// shortest general form is written instead.
std::string FormatDouble(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Whole-string parse after Trim; from_chars takes no '+', so one is stripped first. Overflow,
// trailing text or empty input give nullopt: " 12 " gives 12, "12x" nullopt.
std::optional<int64_t> ParseInt(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Same rules as ParseInt for doubles; text that overflows or that from_chars reads as infinity or
// NaN gives nullopt, so only finite values come back.
std::optional<double> ParseDouble(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Case-insensitive match of the trimmed text against the listed words; anything else, blank
// included, is nullopt.
std::optional<bool> ParseBool(std::string_view s) {
    s = Trim(s);
    for (const char* t : {"true", "t", "yes", "y", "1"})
        if (SameTextNoCase(s, t)) return true;
    for (const char* f : {"false", "f", "no", "n", "0"})
        if (SameTextNoCase(s, f)) return false;
    return std::nullopt;
}

// An exact decimal: sign, integer digits without leading zeros ("" for 0), fraction digits.
struct Decimal {
    bool neg = false;
    // whole has no leading zeros and frac has exactly the requested places, except that a zero
    // input gives both empty.
    std::string whole, frac;
};

// Reads "-12.5", "+.5", "1e3" ... and rounds half away from zero to the given places.
// Returns nullopt for text that is not a number; throws std::range_error beyond 32 digits.
std::optional<Decimal> ParseDecimal(std::string_view s, int places, bool limit = true) {
    s = Trim(s);
    Decimal d;
    size_t p = 0;
    // One sign is allowed; digits then run with at most one dot, so "1.2.3" stops at the second
    // dot and fails the end check below.
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) d.neg = s[p++] == '-';
    std::string digits;
    int fracDigits = 0;
    bool dot = false, any = false;
    for (; p < s.size(); ++p) {
        const char c = s[p];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are dropped but still count as fraction digits: "0.05" gives digits
            // "5" with two fraction digits, that is 5 x 10^-2.
            if (!(digits.empty() && c == '0')) digits += c;
            if (dot) ++fracDigits;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    // At least one digit is needed: "", "." and "-" are not numbers.
    if (!any) return std::nullopt;
    long exp = 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        bool eneg = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = s[p++] == '-';
        // An 'e' needs digits after it: "1e" and "1e+" fail here, "1e+x" at the end check.
        if (p >= s.size()) return std::nullopt;
        // The exponent is capped at 100000 so long exponents cannot overflow exp; the 400-digit
        // padding limit below rejects such values anyway.
        for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p)
            if ((exp = exp * 10 + (s[p] - '0')) > 100000) exp = 100000;
        if (eneg) exp = -exp;
    }
    if (p != s.size()) return std::nullopt;
    // Every digit was a zero: the result is zero with empty parts, whatever the sign or exponent.
    if (digits.empty()) return Decimal{};
    // value = digits * 10^-scale
    long scale = fracDigits - exp;
    // When even the first digit lies below the rounding digit, the value is under half a unit of
    // the last place: "5e-7" with 4 places has digits "5", scale 7, and 7 - 4 > 1, so it is zero;
    // "5e-5" (3 - 0... scale 5, 5 - 4 = 1) goes on and rounds up to 0.0001.
    if (scale - places > static_cast<long>(digits.size())) return Decimal{};  // rounds to zero
    // Too few fraction digits: pad with zeros, refusing more than 400 so "1e100000" throws rather
    // than building a huge string.
    if (scale < places) {
        if (places - scale > 400) throw std::range_error("too many digits");
        digits.append(static_cast<size_t>(places - scale), '0');
    } else if (scale > places) {
        const size_t drop = static_cast<size_t>(scale - places);
        const bool up = digits[digits.size() - drop] >= '5';
        digits.resize(digits.size() - drop);
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
            else ++digits[i - 1];
        }
    }
    // Left-pad so at least one whole digit precedes the last places digits, then split; the whole
    // part then loses its leading zeros, a lone "0" included.
    if (digits.size() < static_cast<size_t>(places) + 1)
        digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
    d.whole = digits.substr(0, digits.size() - static_cast<size_t>(places));
    d.frac = digits.substr(digits.size() - static_cast<size_t>(places));
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    // The limit counts whole digits plus every fraction place, so a BCD field with 4 places holds
    // at most 28 whole digits.
    if (limit && d.whole.size() + d.frac.size() > 32) throw std::range_error("more than 32 digits");
    // A value that rounded to zero loses its sign: "-0.00001" with 4 places gives "0.0000", not
    // "-0.0000".
    if (d.whole.empty() && d.frac.find_first_not_of('0') == std::string::npos) d.neg = false;
    return d;
}

// An empty whole part prints as "0"; the fraction keeps its trailing zeros, so 12.5 with 4 places
// prints "12.5000".
std::string DecimalText(const Decimal& d) {
    std::string s = d.neg ? "-" : "";
    s += d.whole.empty() ? "0" : d.whole;
    if (!d.frac.empty()) s += "." + d.frac;
    return s;
}

// Numeric order for BCD text at 32 places without the digit limit; if either side is not a number
// or needs over 400 padding digits, byte order decides. Different signs put the negative first;
// otherwise a longer whole part is larger, equal lengths compare digit by digit, fractions (both
// 32 long) break ties, and negatives reverse the result: "-10" before "-9.5".
int CompareDecimal(const std::string& a, const std::string& b) {
    std::optional<Decimal> x, y;
    try {
        x = ParseDecimal(a, 32, false);
        y = ParseDecimal(b, 32, false);
    } catch (const std::range_error&) {
    }
    if (!x || !y) return CompareText(a, b, false);
    if (x->neg != y->neg) return x->neg ? -1 : 1;
    int c = 0;
    if (x->whole.size() != y->whole.size()) c = x->whole.size() < y->whole.size() ? -1 : 1;
    else if (int w = x->whole.compare(y->whole)) c = w < 0 ? -1 : 1;
    else if (int f = x->frac.compare(y->frac)) c = f < 0 ? -1 : 1;
    return x->neg ? -c : c;
}

// Reads between minDigits and maxDigits digits at p and advances p past them; out holds what was
// read even on failure. Reading stops at maxDigits, so "123" with a maximum of 2 leaves p at the
// '3'.
bool ReadNumber(std::string_view s, size_t& p, size_t minDigits, size_t maxDigits, int& out) {
    size_t n = 0;
    out = 0;
    while (p < s.size() && n < maxDigits && s[p] >= '0' && s[p] <= '9') {
        out = out * 10 + (s[p++] - '0');
        ++n;
    }
    return n >= minDigits;
}

// "hh:mm[:ss[.zzz]]" from position p to the end of s.
std::optional<TDateTime> ParseIsoTime(std::string_view s, size_t p) {
    int h = 0, m = 0, sec = 0, ms = 0;
    // Hours take one or two digits, minutes exactly two, seconds and milliseconds are optional and
    // nothing may follow; the numbers go to TryEncodeTime unchecked.
    if (!ReadNumber(s, p, 1, 2, h) || p >= s.size() || s[p++] != ':' || !ReadNumber(s, p, 2, 2, m))
        return std::nullopt;
    if (p < s.size() && s[p] == ':') {
        ++p;
        if (!ReadNumber(s, p, 2, 2, sec)) return std::nullopt;
        if (p < s.size() && s[p] == '.') {
            ++p;
            const size_t start = p;
            if (!ReadNumber(s, p, 1, 3, ms)) return std::nullopt;
            // One to three fraction digits scale to milliseconds: ".5" gives 500, ".05" gives 50,
            // ".123" gives 123.
            for (size_t k = p - start; k < 3; ++k) ms *= 10;
        }
    }
    if (p != s.size()) return std::nullopt;
    return TryEncodeTime(h, m, sec, ms);
}

// "yyyy-mm-dd" optionally followed by " hh:mm[:ss[.zzz]]" or "Thh:mm...".
std::optional<TDateTime> ParseIsoDateTime(std::string_view s) {
    s = Trim(s);
    size_t p = 0;
    int y = 0, m = 0, d = 0;
    // A four-digit year, then month and day of one or two digits each, so single-digit months and
    // days are read.
    if (!ReadNumber(s, p, 4, 4, y) || p >= s.size() || s[p++] != '-' || !ReadNumber(s, p, 1, 2, m) ||
        p >= s.size() || s[p++] != '-' || !ReadNumber(s, p, 1, 2, d))
        return std::nullopt;
    // A nullopt from TryEncodeDate fails the whole parse, as does any character other than a space
    // or 'T' after the date.
    auto date = TryEncodeDate(y, m, d);
    if (!date) return std::nullopt;
    if (p == s.size()) return date;
    if (s[p] != ' ' && s[p] != 'T') return std::nullopt;
    auto time = ParseIsoTime(s, p + 1);
    if (!time) return std::nullopt;
    return ComposeDateTime(*date, *time);
}

std::string IsoDate(TDateTime v) {
    const CivilDate c = DecodeDate(v);
    return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
}

// Milliseconds appear only when non-zero, so whole seconds print as hh:mm:ss.
std::string IsoTime(TDateTime v) {
    const TimeOfDay t = DecodeTime(v);
    std::string s = fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
    if (t.msec) s += fmt::format(".{:03}", t.msec);
    return s;
}

// Value alternatives by index, as used throughout this file: 0 null, 1 int64_t, 2 double, 3 bool,
// 4 string. Null gives empty text, doubles FormatDouble's fixed form, booleans "True" or "False".
std::string ValueText(const Value& v) {
    switch (v.index()) {
    case 1: return std::to_string(std::get<int64_t>(v));
    case 2: return FormatDouble(std::get<double>(v));
    case 3: return std::get<bool>(v) ? "True" : "False";
    case 4: return std::get<std::string>(v);
    default: return {};
    }
}

// Nulls sort before everything and equal each other; different alternatives order by index, so any
// integer sorts before any double; same alternatives compare by value, BCD text numerically and
// other text through CompareText with ci.
int CompareValues(FieldType type, const Value& a, const Value& b, bool ci) {
    const bool an = a.index() == 0, bn = b.index() == 0;
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case 1: {
        auto x = std::get<int64_t>(a), y = std::get<int64_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        auto x = std::get<double>(a), y = std::get<double>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: return static_cast<int>(std::get<bool>(a)) - static_cast<int>(std::get<bool>(b));
    default:
        if (type == FieldType::BCD) return CompareDecimal(std::get<std::string>(a), std::get<std::string>(b));
        return CompareText(std::get<std::string>(a), std::get<std::string>(b), ci);
    }
}

template <class H>
void Fire(const H& handler, MemTable& t) {
    // A copy, so that a handler that suspends or replaces the table's handlers stays alive.
    H h = handler;
    if (h) h(t);
}

// The process-wide suspension stack.
struct Level {
    MemTable* table;
    TableHandlers saved;
    // Set for levels pushed past kMaxSuspensionDepth with nothing saved, so RestoreHandlers can
    // still pair them without touching handlers.
    bool ignored;
};
struct Suspensions {
    std::vector<Level> levels;
    int depth = 0;  // levels that saved handlers
};
// Built on first use and shared by every table in the process.
Suspensions& Stack() {
    static Suspensions s;
    return s;
}
// Beyond this many saving levels, SuspendHandlers only pushes ignored markers.
constexpr int kMaxSuspensionDepth = 32;

}  // namespace

// ---- Field -------------------------------------------------------------------------------

const std::string& Field::Name() const { table_->CheckField(index_); return table_->defs_[index_].name; }
// These accessors check index_ against the current field list, which CopyStructureFrom can
// shorten, before reading defs_.
FieldType Field::Type() const { table_->CheckField(index_); return table_->defs_[index_].type; }
int Field::Size() const { table_->CheckField(index_); return table_->defs_[index_].size; }
FieldKind Field::Kind() const { table_->CheckField(index_); return table_->defs_[index_].kind; }
// True for the null alternative of whichever row ReadRow picks; with no row at all kNull makes it
// true.
bool Field::IsNull() const { return AsValue().index() == 0; }
const Value& Field::AsValue() const { return table_->ReadValue(index_); }

// Date, Time and DateTime doubles print as ISO text, a DateTime without a time part as the date
// alone; everything else goes through ValueText, so null gives "".
std::string Field::AsString() const {
    const Value& v = AsValue();
    if (v.index() == 2) {
        switch (Type()) {
        case FieldType::Date: return IsoDate(std::get<double>(v));
        case FieldType::Time: return IsoTime(std::get<double>(v));
        case FieldType::DateTime: {
            const double d = std::get<double>(v);
            const double frac = std::fabs(d - std::trunc(d));
            return frac == 0 ? IsoDate(d) : IsoDate(d) + " " + IsoTime(d);
        }
        default: break;
        }
    }
    return ValueText(v);
}

// Doubles of the date types are truncated to their day number, other doubles rounded: 2.5 gives 3
// and a DateTime of 45000.75 gives 45000.
int64_t Field::AsInteger() const {
    const Value& v = AsValue();
    switch (v.index()) {
    case 1: return std::get<int64_t>(v);
    case 2: {
        const double d = std::get<double>(v);
        const FieldType t = Type();
        const double r = (t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime)
                             ? std::trunc(d) : std::round(d);
        // 9.2e18 lies just under the int64_t limit of about 9.22e18, so the cast below stays in
        // range.
        if (r < -9.2e18 || r > 9.2e18)
            throw TableError(table_->Err(fmt::format("the value of field '{}' does not fit an integer", Name())));
        return static_cast<int64_t>(r);
    }
    case 3: return std::get<bool>(v) ? 1 : 0;
    case 4: {
        const auto& s = std::get<std::string>(v);
        // Blank text reads as 0. BCD text such as "12.5" fails ParseInt and is rounded through
        // ParseDouble to 13.
        if (Trim(s).empty()) return 0;
        if (auto i = ParseInt(s)) return *i;
        if (Type() == FieldType::BCD)
            if (auto d = ParseDouble(s); d && std::fabs(*d) < 9.2e18) return static_cast<int64_t>(std::round(*d));
        throw TableError(table_->Err(fmt::format("'{}' in field '{}' is not a valid integer", s, Name())));
    }
    default: return 0;
    }
}

// Booleans give 1 or 0, null and blank text 0; other text must parse as a finite double or this
// throws.
double Field::AsFloat() const {
    const Value& v = AsValue();
    switch (v.index()) {
    case 1: return static_cast<double>(std::get<int64_t>(v));
    case 2: return std::get<double>(v);
    case 3: return std::get<bool>(v) ? 1 : 0;
    case 4: {
        const auto& s = std::get<std::string>(v);
        if (Trim(s).empty()) return 0;
        if (auto d = ParseDouble(s)) return *d;
        throw TableError(table_->Err(fmt::format("'{}' in field '{}' is not a valid number", s, Name())));
    }
    default: return 0;
    }
}

// Non-zero numbers are true; text must be one of ParseBool's words, blank counting as false.
bool Field::AsBoolean() const {
    const Value& v = AsValue();
    switch (v.index()) {
    case 1: return std::get<int64_t>(v) != 0;
    case 2: return std::get<double>(v) != 0;
    case 3: return std::get<bool>(v);
    case 4: {
        const auto& s = std::get<std::string>(v);
        if (Trim(s).empty()) return false;
        if (auto b = ParseBool(s)) return *b;
        throw TableError(table_->Err(fmt::format("'{}' in field '{}' is not a valid boolean", s, Name())));
    }
    default: return false;
    }
}

// Text is tried as an ISO date with optional time, then as a bare time of day; every other
// alternative goes through AsFloat, so an integer day number comes back as a serial and null as 0.
TDateTime Field::AsDateTime() const {
    const Value& v = AsValue();
    if (v.index() == 4) {
        const auto& s = std::get<std::string>(v);
        if (Trim(s).empty()) return 0;
        if (auto d = ParseIsoDateTime(s)) return *d;
        if (auto t = ParseIsoTime(Trim(s), 0)) return *t;
        throw TableError(table_->Err(fmt::format("'{}' in field '{}' is not a valid date", s, Name())));
    }
    return AsFloat();
}

// Every setter goes through WriteValue, which converts to the field's type and enforces the edit
// rules.
void Field::Clear() { table_->WriteValue(index_, Value{}); }
void Field::SetValue(const Value& v) { table_->WriteValue(index_, v); }
void Field::SetString(const std::string& s) { table_->WriteValue(index_, Value{s}); }
void Field::SetInteger(int64_t v) { table_->WriteValue(index_, Value{v}); }
void Field::SetFloat(double v) { table_->WriteValue(index_, Value{v}); }
void Field::SetBoolean(bool v) { table_->WriteValue(index_, Value{v}); }
void Field::SetDateTime(TDateTime v) { table_->WriteValue(index_, Value{v}); }

// ---- MemTable: structure ---------------------------------------------------------------

MemTable::MemTable(std::string name) : name_(std::move(name)) {}

// Takes this table's levels off the suspension stack, counting depth down for those that saved
// handlers, so no later RestoreHandlers or depth check meets a destroyed table; walking backwards
// keeps erasing from shifting unvisited entries.
MemTable::~MemTable() {
    auto& s = Stack();
    for (size_t i = s.levels.size(); i-- > 0;)
        if (s.levels[i].table == this) {
            if (!s.levels[i].ignored) --s.depth;
            s.levels.erase(s.levels.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

// Prefixes messages with the table name when it has one.
std::string MemTable::Err(const std::string& what) const {
    return name_.empty() ? what : name_ + ": " + what;
}

void MemTable::CheckField(int index) const {
    if (index < 0 || index >= FieldCount())
        throw TableError(Err(fmt::format("there is no field number {}", index)));
}

void MemTable::RequireBrowse(const char* what) const {
    if (state_ != TableState::Browse)
        throw TableError(Err(fmt::format("cannot {} while a row is being edited", what)));
}

// Browse state only: an edit buffer holds one value per field as the list stood when editing
// began.
void MemTable::AddField(FieldDef def) {
    RequireBrowse("add a field");
    if (def.name.empty()) throw TableError(Err("a field needs a name"));
    // Names are unique without regard to case, and the record-number field's name is reserved
    // because SetSortField gives it its own meaning.
    if (FieldIndex(def.name) >= 0 || SameTextNoCase(def.name, kRecordNumberField))
        throw TableError(Err(fmt::format("duplicate field name '{}'", def.name)));
    if (!IsKnownType(def.type))
        throw TableError(Err(fmt::format("field '{}' has the unknown type code {}", def.name,
                                         static_cast<int>(def.type))));
    if (def.size < 0) throw TableError(Err(fmt::format("field '{}' has a negative size", def.name)));
    // CutToSize treats size 0 as no limit, so String fields must give a size.
    if (def.type == FieldType::String && def.size == 0)
        throw TableError(Err(fmt::format("string field '{}' needs a size", def.name)));
    // ParseDecimal allows 32 digits counting whole and fraction together, so more places than that
    // could never hold a value.
    if (def.type == FieldType::BCD && def.size > 32)
        throw TableError(Err(fmt::format("BCD field '{}' cannot have more than 32 decimal places", def.name)));
    defs_.push_back(std::move(def));
    // Existing rows get a null value for the new field so each row keeps one value per field; the
    // AutoInc maximum is recounted on next use.
    autoMaxValid_ = false;
    for (auto& r : rows_) r->values.emplace_back();
    Changed();
}

void MemTable::AddField(const std::string& name, FieldType type, int size, FieldKind kind) {
    AddField(FieldDef{name, type, size, kind});
}

int MemTable::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (SameTextNoCase(defs_[i].name, name)) return static_cast<int>(i);
    return -1;
}

Field MemTable::FieldByName(const std::string& name) {
    const int i = FieldIndex(name);
    if (i < 0) throw TableError(Err(fmt::format("field '{}' not found", name)));
    return Field(this, i);
}

Field MemTable::FieldAt(int index) {
    CheckField(index);
    return Field(this, index);
}

// Takes fields, sort settings, handlers and the filter switch from other, then drops every row
// here; record numbers restart at 1. Copying onto itself does nothing.
void MemTable::CopyStructureFrom(const MemTable& other) {
    if (&other == this) return;
    RequireBrowse("change the structure");
    defs_ = other.defs_;
    sortField_ = other.sortField_;
    sortIndex_ = other.sortIndex_;
    sortDescending_ = other.sortDescending_;
    sortCaseInsensitive_ = other.sortCaseInsensitive_;
    handlers = other.handlers;
    filtered_ = other.filtered_;
    rows_.clear();
    visible_.clear();
    byId_.clear();
    orderStale_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    lastRecNo_ = 0;
    autoMaxValid_ = false;
    Changed();
}

// Largest AutoInc value per field over all rows, recounted lazily after a new field, delete, load
// or empty invalidates it; a field with no numbered rows gives 0, so the first number handed out
// is 1.
int64_t& MemTable::AutoMax(size_t index) {
    if (!autoMaxValid_) {
        autoMax_.assign(defs_.size(), 0);
        for (size_t f = 0; f < defs_.size(); ++f)
            if (defs_[f].type == FieldType::AutoInc)
                for (const auto& r : rows_)
                    if (auto p = std::get_if<int64_t>(&r->values[f])) autoMax_[f] = std::max(autoMax_[f], *p);
        autoMaxValid_ = true;
    }
    return autoMax_[index];
}

// Keeps a valid cache current after an insert; an invalid cache needs no update, as the next
// AutoMax recounts every row.
void MemTable::NoteAutoInc(const Row& r) {
    if (!autoMaxValid_) return;
    for (size_t f = 0; f < defs_.size(); ++f)
        if (auto p = std::get_if<int64_t>(&r.values[f]); p && defs_[f].type == FieldType::AutoInc)
            autoMax_[f] = std::max(autoMax_[f], *p);
}

bool MemTable::HasCalcFields() const {
    return std::any_of(defs_.begin(), defs_.end(), [](const FieldDef& d) { return d.kind == FieldKind::Calculated; });
}

// ---- values ------------------------------------------------------------------------------

Value MemTable::Coerce(int index, const Value& v) const {
    const FieldDef& d = defs_[index];
    if (v.index() == 0) return v;
    auto bad = [&] {
        return TableError(Err(fmt::format("'{}' is not a valid value for field '{}'", ValueText(v), d.name)));
    };
    const std::string* text = std::get_if<std::string>(&v);
    // A blank or whitespace-only string clears a non-text field instead of failing to parse.
    if (text && !IsTextType(d.type) && Trim(*text).empty()) return Value{};  // blank clears

    if (IsTextType(d.type)) {
        // Non-text values become text through ValueText, so true becomes "True"; only String
        // fields are cut, Blob and Memo keep every byte.
        std::string s = text ? *text : ValueText(v);
        return d.type == FieldType::String ? CutToSize(std::move(s), d.size) : std::move(s);
    }
    if (IsIntType(d.type)) {
        int64_t i = 0;
        if (auto p = std::get_if<int64_t>(&v)) {
            i = *p;
        } else if (auto b = std::get_if<bool>(&v)) {
            i = *b;
        } else if (auto f = std::get_if<double>(&v)) {
            // Doubles must be finite and within the int64_t range before rounding: 2.5 becomes 3.
            if (!std::isfinite(*f) || std::fabs(*f) > 9.2e18) throw bad();
            i = static_cast<int64_t>(std::round(*f));
        } else if (auto p = ParseInt(*text)) {
            i = *p;
        } else {
            throw bad();
        }
        auto [lo, hi] = IntRange(d.type);
        // The range check follows conversion: 70000 into a SmallInt throws, naming the bounds
        // -32768 and 32767.
        if (i < lo || i > hi)
            throw TableError(Err(fmt::format("{} is out of range for field '{}' ({} to {})", i, d.name, lo, hi)));
        return i;
    }
    switch (d.type) {
    case FieldType::Boolean:
        if (auto b = std::get_if<bool>(&v)) return *b;
        if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
        if (auto f = std::get_if<double>(&v)) return *f != 0;
        // v is a string here, the only alternative left, so text is set.
        if (auto b = ParseBool(*text)) return *b;
        throw bad();
    case FieldType::Float:
    case FieldType::Currency: {
        double f = 0;
        if (auto p = std::get_if<double>(&v)) f = *p;
        else if (auto i = std::get_if<int64_t>(&v)) f = static_cast<double>(*i);
        else if (auto b = std::get_if<bool>(&v)) f = *b;
        else if (auto p = ParseDouble(*text)) f = *p;
        else throw bad();
        if (!std::isfinite(f)) throw bad();
        // Stores 0.0 for -0.0, since -0.0 == 0 holds.
        return f == 0 ? 0.0 : f;
    }
    case FieldType::BCD: {
        std::string s;
        if (text) s = *text;
        else if (auto f = std::get_if<double>(&v)) {
            if (!std::isfinite(*f)) throw bad();
            char buf[40];
            // Shortest round-trip text of the double, so 0.1 is read as "0.1" rather than its long
            // binary expansion before rounding to the field's places.
            s.assign(buf, std::to_chars(buf, buf + sizeof buf, *f).ptr);  // shortest round trip
        } else if (auto b = std::get_if<bool>(&v)) s = *b ? "1" : "0";
        else s = ValueText(v);
        try {
            // With the default 4 places, 2.5 is stored as "2.5000" and 1.23456 as "1.2346".
            if (auto dec = ParseDecimal(s, BcdPlaces(d))) return DecimalText(*dec);
        } catch (const std::range_error&) {
            throw TableError(Err(fmt::format("{} is out of range for field '{}' (32 digits)", s, d.name)));
        }
        throw bad();
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        double t = 0;
        if (auto p = std::get_if<double>(&v)) t = *p;
        else if (auto i = std::get_if<int64_t>(&v)) t = static_cast<double>(*i);
        else if (text) {
            auto p = ParseIsoDateTime(*text);
            // Only Time fields take a bare time of day; Date and DateTime text needs its date
            // part.
            if (!p && d.type == FieldType::Time) p = ParseIsoTime(Trim(*text), 0);
            if (!p) throw bad();
            t = *p;
        } else throw bad();
        if (!std::isfinite(t)) throw bad();
        // Time fields keep only the fraction of the day, as a positive number: 45000.75 stores
        // 0.75 and -1.25 stores 0.25.
        if (d.type == FieldType::Time) return std::fabs(t - std::trunc(t));
        // The day part must lie within kMinDateSerial..kMaxDateSerial.
        if (std::trunc(t) < kMinDateSerial || std::trunc(t) > kMaxDateSerial)
            throw TableError(Err(fmt::format("{} is outside the date range of field '{}'", ValueText(v), d.name)));
        // Date drops the time; adding 0.0 turns the -0.0 that trunc gives for values between -1
        // and 0 into 0.0.
        return d.type == FieldType::Date ? std::trunc(t) + 0.0 : t;
    }
    default: throw bad();
    }
}

// The row under the cursor in visible_, or null when cur_ is -1.
const MemTable::Row* MemTable::CurrentRow() const {
    return cur_ >= 0 ? visible_[static_cast<size_t>(cur_)] : nullptr;
}

// While editing or inserting, field reads show the unposted buffer rather than the stored row; a
// calculation or filter call overrides both.
const MemTable::Row* MemTable::ReadRow() const {
    if (ctx_) return ctx_;
    if (edit_) return edit_.get();
    return CurrentRow();
}

const Value& MemTable::ReadValue(int index) const {
    CheckField(index);
    const Row* r = ReadRow();
    return r ? r->values[static_cast<size_t>(index)] : kNull;
}

// Calculated fields take values only inside a calculation scope and go straight into that row;
// data fields cannot be written during any calculation or filter call, need an edit buffer, and
// AutoInc fields are never set by hand.
void MemTable::WriteValue(int index, const Value& v) {
    CheckField(index);
    const FieldDef& d = defs_[static_cast<size_t>(index)];
    if (d.kind == FieldKind::Calculated) {
        if (!inCalc_ || !ctx_)
            throw TableError(Err(fmt::format(
                "field '{}' is calculated; it can be set only while its row is calculated", d.name)));
        ctx_->values[static_cast<size_t>(index)] = Coerce(index, v);
        return;
    }
    if (ctx_)
        throw TableError(
            Err(fmt::format("field '{}' cannot be changed while rows are calculated or filtered", d.name)));
    if (!edit_) throw TableError(Err("the table is not in edit or insert mode"));
    if (d.type == FieldType::AutoInc)
        throw TableError(Err(fmt::format("field '{}' is numbered automatically and cannot be modified", d.name)));
    // Only the buffer changes; rows_ gets the value at Post, while views hear of it now through
    // RecordChanged.
    edit_->values[static_cast<size_t>(index)] = Coerce(index, v);
    EmitRecord(index);
}

// Clears every calculated field to null first, so a handler that sets only some leaves the rest
// null rather than stale. With no handler the row is marked calcStale; tables without calculated
// fields skip the handler entirely.
void MemTable::RunCalc(Row& r, const TableEvent& h) {
    bool any = false;
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].kind == FieldKind::Calculated) {
            r.values[i] = Value{};
            any = true;
        }
    if (!any) return;
    r.calcStale = !h;
    if (!h) return;
    Scope scope(*this, &r, true);
    h(*this);
}

// Filtering off or no handler means every row passes; the handler reads r in a non-calculating
// scope, so it cannot write calculated fields.
bool MemTable::RunFilter(Row& r, const FilterEvent& h) {
    if (!filtered_ || !h) return true;
    Scope scope(*this, &r, false);
    return h(*this);
}

// ---- order and visibility ----------------------------------------------------------------

bool MemTable::Less(const Row& a, const Row& b) const {
    // Strict order on the sort key: record number or a field value; with no sort nothing is less
    // than anything. Descending flips the sign test, so equal keys stay unordered either way.
    int c = 0;
    if (sortIndex_ == kSortByRecNo) {
        c = a.recNo < b.recNo ? -1 : (a.recNo > b.recNo ? 1 : 0);
    } else if (sortIndex_ >= 0) {
        const auto i = static_cast<size_t>(sortIndex_);
        c = CompareValues(defs_[i].type, a.values[i], b.values[i], sortCaseInsensitive_);
    }
    return sortDescending_ ? c > 0 : c < 0;
}

// Stable, so rows with equal keys keep their current order; the new order then gets fresh seq
// labels, which every binary search on rows_ and visible_ relies on.
void MemTable::SortRows() {
    if (sortIndex_ == kNoSort) return;
    const auto less = [this](const RowPtr& a, const RowPtr& b) { return Less(*a, *b); };
    // Rows read from a file come in their sorted order: one pass instead of a sort.
    if (!std::is_sorted(rows_.begin(), rows_.end(), less)) std::stable_sort(rows_.begin(), rows_.end(), less);
    Relabel();
    orderStale_ = false;
}

// upper_bound puts a row after every row with an equal key, so among equals the newest goes last.
size_t MemTable::SortedPos(const Row& r) const {
    auto it = std::upper_bound(rows_.begin(), rows_.end(), r,
                               [this](const Row& x, const RowPtr& y) { return Less(x, *y); });
    return static_cast<size_t>(it - rows_.begin());
}

// False while a deferred sort is due: rows then stay where they are until it runs.
bool MemTable::PlaceBySort() const { return sortIndex_ != kNoSort && !(deferSort_ > 0 && orderStale_); }

// Labels spread evenly with room on both sides, so that inserts between two rows and at either
// end find a free label for a long time; when two neighbours run out, everything is relabelled.
void MemTable::Relabel() {
    // For n rows the gap is 2^63 / (n + 1) and labels start at 2^62: three rows get gap 2^61 and
    // labels 2^62, 2^62 + 2^61, 2^63, 2^63 + 2^61. The last label stays below 2^62 + 2^63, leaving
    // about 2^62 free at each end.
    labelGap_ = (uint64_t{1} << 63) / (rows_.size() + 1);
    uint64_t seq = uint64_t{1} << 62;
    for (auto& r : rows_) {
        r->seq = seq;
        seq += labelGap_;
    }
}

// Labels the row just inserted at pos between its neighbours, with 0 and the largest uint64_t as
// bounds at the ends. Between two rows it takes the midpoint; at the end it steps by labelGap_ (or
// half the room left, if less), so runs of appends advance evenly instead of halving the space
// each time. With no free label all rows are relabelled, the new one included.
void MemTable::Label(size_t pos) {
    const uint64_t lo = pos > 0 ? rows_[pos - 1]->seq : 0;
    const bool last = pos + 1 == rows_.size();
    const uint64_t hi = last ? std::numeric_limits<uint64_t>::max() : rows_[pos + 1]->seq;
    if (hi - lo < 2) {
        Relabel();
        return;
    }
    rows_[pos]->seq = last ? lo + std::min(labelGap_, (hi - lo) / 2) : lo + (hi - lo) / 2;
}

size_t MemTable::PosOf(const Row* r) const {
    // The hint is tried first, then a binary search on seq, which holds because labels grow along
    // rows_; r must be in rows_.
    if (r->posHint < rows_.size() && rows_[r->posHint].get() == r) return r->posHint;
    auto it = std::lower_bound(rows_.begin(), rows_.end(), r->seq,
                               [](const RowPtr& x, uint64_t seq) { return x->seq < seq; });
    r->posHint = static_cast<size_t>(it - rows_.begin());
    return r->posHint;
}

// The row must already carry its pass flag, which decides whether it joins visible_.
void MemTable::InsertAt(size_t pos, RowPtr row) {
    Row* r = row.get();
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(row));
    Label(pos);
    byId_[r->id] = r;
    if (r->pass) InsertVisible(r);
}

// visible_ is kept in seq order too, so the insert point is a binary search.
void MemTable::InsertVisible(Row* r) {
    auto it = std::lower_bound(visible_.begin(), visible_.end(), r->seq,
                               [](const Row* x, uint64_t seq) { return x->seq < seq; });
    visible_.insert(it, r);
}

void MemTable::RebuildIds() {
    byId_.clear();
    byId_.reserve(rows_.size());
    for (const auto& r : rows_) byId_[r->id] = r.get();
}

// -1 for null or a row not in visible_, filtered out or deleted; a successful search refreshes the
// hint.
int MemTable::VisibleIndexOf(const Row* r) const {
    if (!r) return -1;
    if (r->visHint < visible_.size() && visible_[r->visHint] == r) return static_cast<int>(r->visHint);
    auto it = std::lower_bound(visible_.begin(), visible_.end(), r->seq,
                               [](const Row* x, uint64_t seq) { return x->seq < seq; });
    if (it == visible_.end() || *it != r) return -1;
    r->visHint = static_cast<size_t>(it - visible_.begin());
    return static_cast<int>(r->visHint);
}

// The current row after the rows changed: keep when it is still visible, else the visible row
// at fallback (clamped).
void MemTable::Locate(const Row* keep, int fallback) {
    const int n = RecordCount();
    int k = VisibleIndexOf(keep);
    if (k < 0) {
        // bof_ and eof_ change only when the kept row is gone: both true for an empty view.
        // Fallback 7 with 5 visible rows lands on index 4, fallback -1 on 0.
        k = n == 0 ? -1 : std::clamp(fallback, 0, n - 1);
        bof_ = eof_ = n == 0;
    }
    cur_ = k;
}

// Rebuilding from rows_ leaves visible_ in seq order.
void MemTable::Reindex(const Row* keep, int fallback) {
    visible_.clear();
    for (const auto& r : rows_)
        if (r->pass) visible_.push_back(r.get());
    Locate(keep, fallback);
}

// ---- navigation --------------------------------------------------------------------------

void MemTable::PostPending() {
    // Moving off a row saves its pending edit or insert; a failing post throws before the cursor
    // moves.
    if (state_ != TableState::Browse) Post();
}

// Scrolled is sent only when the index changes, while bof_ and eof_ are set either way, so Next on
// the last row sets eof_ silently.
void MemTable::MoveTo(int index, bool bof, bool eof) {
    const bool moved = index != cur_;
    cur_ = index;
    bof_ = bof;
    eof_ = eof;
    if (moved) EmitScroll();
}

void MemTable::First() {
    PostPending();
    if (IsEmpty()) { bof_ = eof_ = true; return; }
    MoveTo(0, true, false);
}

void MemTable::Last() {
    PostPending();
    if (IsEmpty()) { bof_ = eof_ = true; return; }
    MoveTo(RecordCount() - 1, false, true);
}

void MemTable::Next() { MoveBy(1); }
void MemTable::Prior() { MoveBy(-1); }

// Targets past either end clamp and set the matching flag: from index 3 of 5 rows, MoveBy(5) aims
// at 8 and lands on 4 with eof_ set.
void MemTable::MoveBy(int n) {
    PostPending();
    if (n == 0) return;
    if (IsEmpty()) { bof_ = eof_ = true; return; }
    const int last = RecordCount() - 1;
    const long target = static_cast<long>(cur_) + n;
    if (target > last) MoveTo(last, false, true);
    else if (target < 0) MoveTo(0, true, false);
    else MoveTo(static_cast<int>(target), false, false);
}

// recNo is the 1-based position among visible rows, not a row's stored record number.
void MemTable::SetRecNo(int recNo) {
    PostPending();
    if (recNo < 1 || recNo > RecordCount())
        throw TableError(Err(fmt::format("row {} does not exist (the table shows {} rows)", recNo, RecordCount())));
    MoveTo(recNo - 1, false, false);
}

// The id of whichever row ReadRow picks, so during an insert it is the new row's id, which Post
// keeps; 0 with no row.
uint64_t MemTable::RecordId() const {
    const Row* r = ReadRow();
    return r ? r->id : 0;
}

// An unknown id or a filtered-out row returns false without moving.
bool MemTable::GotoRecordId(uint64_t id) {
    PostPending();
    const auto it = byId_.find(id);
    const int k = it == byId_.end() ? -1 : VisibleIndexOf(it->second);
    if (k < 0) return false;
    MoveTo(k, false, false);
    return true;
}

int64_t MemTable::RecordNumber() const {
    const Row* r = ReadRow();
    return r ? r->recNo : 0;
}

// Numbers rows 1..n in stored order and makes n the last number, so the next added row gets n + 1.
// Under a record-number sort the new numbers run along the current order, so a descending sort is
// reversed by SortRows.
void MemTable::RenumberRecords() {
    PostPending();
    int64_t n = 0;
    for (auto& r : rows_) r->recNo = ++n;
    lastRecNo_ = n;
    if (sortIndex_ == kSortByRecNo) {
        const Row* keep = CurrentRow();
        SortRows();
        Reindex(keep, cur_);
    }
    Changed();
}

// ---- editing -----------------------------------------------------------------------------

void MemTable::Append() { BeginInsert(true); }
void MemTable::Insert() { BeginInsert(false); }

void MemTable::RequireRoomFor(size_t more) const {
    const size_t max = MaxRows();
    // Written as more <= max and size <= max - more so the test cannot overflow size_t for a huge
    // more.
    if (more <= max && rows_.size() <= max - more) return;
    throw TableError(Err(fmt::format("it holds {} rows and can hold at most {} ({} values over its {} fields); "
                                     "{} more would not fit",
                                     GroupedCount(rows_.size()), GroupedCount(max), GroupedCount(kMaxTableValues),
                                     defs_.size(), GroupedCount(more))));
}

// beforeInsert runs first and may throw to stop the insert; then a buffer with a fresh id and the
// next record number becomes the edit row.
void MemTable::BeginInsert(bool append) {
    PostPending();
    RequireRoomFor(1);
    Fire(handlers.beforeInsert, *this);
    auto buf = std::make_unique<Row>();
    buf->id = nextId_++;
    buf->recNo = lastRecNo_ + 1;
    buf->values.assign(defs_.size(), Value{});
    const Row* cur = CurrentRow();
    // Id of the row the new one goes before; 0 means the end, which Append, sorted tables (placed
    // by key at Post) and tables without a current row get.
    insertBefore_ = (append || sortIndex_ != kNoSort || !cur) ? 0 : cur->id;
    edit_ = std::move(buf);
    editOf_ = nullptr;
    state_ = TableState::Insert;
    try {
        Fire(handlers.onNewRecord, *this);
        // onNewRecord may post or cancel the row itself; then no placeholder is announced.
        if (state_ != TableState::Insert) return;  // the handler finished the row itself
        const TableEvent calc = handlers.onCalcFields;
        RunCalc(*edit_, calc);
    } catch (...) {
        // A failing handler drops the buffer only if the table is still inserting, then the
        // exception propagates.
        if (state_ == TableState::Insert) {
            edit_.reset();
            state_ = TableState::Browse;
        }
        throw;
    }
    // Views get a placeholder row where InsertDisplayIndex says, before afterInsert runs.
    insertShown_ = true;
    EmitInserted(InsertDisplayIndex(), 1);
    EmitState();
    Fire(handlers.afterInsert, *this);
}

// Does nothing while editing or inserting. The buffer copies the current row; editOf_ keeps the
// original so Post can check it still exists and write back into the same object, keeping its id
// and label.
void MemTable::Edit() {
    if (state_ != TableState::Browse) return;
    const Row* r = CurrentRow();
    if (!r) throw TableError(Err("there is no row to edit"));
    edit_ = std::make_unique<Row>(*r);
    editOf_ = const_cast<Row*>(r);
    state_ = TableState::Edit;
    EmitState();
}

// beforePost may throw to refuse, or finish the row itself; numbering, calculation and filter then
// run on a copy, and rows_ changes only after all of them succeed.
void MemTable::Post() {
    if (state_ == TableState::Browse || !edit_) return;
    // Handlers may write into the buffer; on failure restore puts back the values from the start
    // of Post, if the table is still editing.
    std::vector<Value> snapshot = edit_->values;
    auto restore = [&] {
        if (edit_ && state_ != TableState::Browse) edit_->values = snapshot;
    };
    try {
        Fire(handlers.beforePost, *this);
    } catch (...) {
        restore();
        throw;
    }
    if (state_ == TableState::Browse || !edit_) return;  // the handler finished the row itself
    const bool isNew = state_ == TableState::Insert;
    auto row = std::make_unique<Row>(*edit_);
    if (!isNew) {
        const auto it = byId_.find(edit_->id);
        // A handler may have deleted the original; the id lookup and pointer test catch that
        // before writing into a row that is no longer stored.
        if (it == byId_.end() || it->second != editOf_) throw TableError(Err("the row being edited no longer exists"));
    }
    try {
        if (isNew)
            for (size_t f = 0; f < defs_.size(); ++f)
                if (defs_[f].type == FieldType::AutoInc && defs_[f].kind == FieldKind::Data) {
                    const int64_t max = AutoMax(f);
                    if (max >= IntRange(FieldType::AutoInc).second)
                        throw TableError(Err(fmt::format("field '{}' has run out of numbers", defs_[f].name)));
                    row->values[f] = max + 1;
                }
        const TableEvent calc = handlers.onCalcFields;
        const FilterEvent filter = handlers.onFilterRecord;
        RunCalc(*row, calc);
        row->pass = RunFilter(*row, filter);
    } catch (...) {
        restore();
        throw;
    }
    // Nothing below calls a handler until the row is written.
    const int oldCur = cur_;
    // Read before the row enters rows_ and state_ changes, since InsertDisplayIndex answers only
    // while inserting.
    const int shownAt = isNew && insertShown_ ? InsertDisplayIndex() : -1;
    int oldVis = -1;
    Row* posted = nullptr;
    if (isNew) {
        size_t pos = rows_.size();
        // Sorted tables place by key unless a deferred sort is due, then at the end; unsorted ones
        // before insertBefore_ if that row still exists, else at the end.
        if (sortIndex_ != kNoSort) {
            if (PlaceBySort()) pos = SortedPos(*row);
        } else if (insertBefore_) {
            if (const auto it = byId_.find(insertBefore_); it != byId_.end()) pos = PosOf(it->second);
        }
        lastRecNo_ = std::max(lastRecNo_, row->recNo);
        NoteAutoInc(*row);
        posted = row.get();
        InsertAt(pos, std::move(row));
    } else {
        posted = editOf_;
        oldVis = VisibleIndexOf(posted);
        // The original row object keeps its id, seq and record number; only values, pass and
        // calcStale come from the copy.
        posted->values = std::move(row->values);
        posted->pass = row->pass;
        posted->calcStale = row->calcStale;
        bool move = false;
        if (PlaceBySort()) {
            const size_t k = PosOf(posted);
            // The row fits if it is not less than its left neighbour and its right neighbour is
            // not less than it; during a deferral a misfit only marks the order stale.
            const bool fits = (k == 0 || !Less(*posted, *rows_[k - 1])) &&
                              (k + 1 == rows_.size() || !Less(*rows_[k + 1], *posted));
            if (!fits) {
                if (deferSort_ > 0) orderStale_ = true;
                else move = true;
            }
        }
        // The row leaves visible_ before a move because InsertAt relabels it and adds it back by
        // its new seq if it passes.
        if (move || (oldVis >= 0 && !posted->pass)) {
            if (oldVis >= 0) visible_.erase(visible_.begin() + oldVis);
            if (move) {
                const size_t k = PosOf(posted);
                RowPtr p = std::move(rows_[k]);
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(k));
                const size_t pos = SortedPos(*p);
                InsertAt(pos, std::move(p));
            }
        } else if (oldVis < 0 && posted->pass) {
            InsertVisible(posted);
        }
    }
    edit_.reset();
    editOf_ = nullptr;
    insertBefore_ = 0;
    insertShown_ = false;
    state_ = TableState::Browse;
    // The posted row becomes current if visible; if filtered out, the cursor falls back to its old
    // index.
    Locate(posted, oldCur);
    bof_ = eof_ = IsEmpty();
    ++changes_;
    // The views learn where the row went: a new row from where it was shown while typed.
    const int from = isNew ? shownAt : oldVis;
    const int to = VisibleIndexOf(posted);
    // -1 to visible is an insert, visible to -1 a removal, the same index a row change, anything
    // else a move: an edit taking a row from index 2 to 5 sends RowMoved(2, 5).
    if (from < 0 && to >= 0) EmitInserted(to, 1);
    else if (from >= 0 && to < 0) EmitRemoved(from, 1);
    else if (from >= 0 && from == to) EmitRowChanged(to);
    else if (from >= 0) EmitMoved(from, to);
    EmitState();
    Fire(handlers.afterPost, *this);
}

// Discards the buffer; a shown insert placeholder is withdrawn, while an edit leaves the stored
// row as it was.
void MemTable::Cancel() {
    if (state_ == TableState::Browse) return;
    const int shownAt = state_ == TableState::Insert && insertShown_ ? InsertDisplayIndex() : -1;
    edit_.reset();
    editOf_ = nullptr;
    insertBefore_ = 0;
    insertShown_ = false;
    state_ = TableState::Browse;
    if (shownAt >= 0) EmitRemoved(shownAt, 1);
    EmitState();
    Fire(handlers.afterCancel, *this);
}

// Deleting during an insert cancels it. Otherwise beforeDelete may throw to stop the delete, and
// the row is found again by id because the handler may have removed it.
void MemTable::Delete() {
    if (state_ == TableState::Insert) {
        Cancel();
        return;
    }
    const Row* current = CurrentRow();
    if (!current) throw TableError(Err("there is no row to delete"));
    const uint64_t id = current->id;
    Fire(handlers.beforeDelete, *this);
    const auto found = byId_.find(id);
    if (found == byId_.end()) return;  // the handler removed it already
    const Row* target = found->second;
    const int vis = VisibleIndexOf(target);
    const bool wasLast = vis == RecordCount() - 1;
    // An edit of the row is discarded, not posted.
    const bool wasEditing = state_ != TableState::Browse;
    edit_.reset();
    editOf_ = nullptr;
    state_ = TableState::Browse;
    if (vis >= 0) visible_.erase(visible_.begin() + vis);
    byId_.erase(found);
    // The position is found while rows_ still owns target; the erase destroys the row.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(PosOf(target)));
    // The AutoInc maximum is recounted from the remaining rows on next use.
    autoMaxValid_ = false;
    // The cursor keeps the deleted row's index, which now shows the following row, or the new last
    // row if the deleted one was last.
    Locate(nullptr, vis);
    bof_ = IsEmpty();
    eof_ = IsEmpty() || wasLast;
    ++changes_;
    if (vis >= 0) EmitRemoved(vis, 1);
    else EmitData();
    if (wasEditing) EmitState();
    Fire(handlers.afterDelete, *this);
}

// ---- bulk --------------------------------------------------------------------------------

void MemTable::EmptyTable() {
    // Fields, handlers and sort settings stay; record numbers restart at 1.
    RequireBrowse("empty the table");
    rows_.clear();
    visible_.clear();
    byId_.clear();
    orderStale_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    lastRecNo_ = 0;
    autoMaxValid_ = false;
    Changed();
}

// Builds rows without touching the table. Each input row gives a value for every field or one per
// data field in order; every data value is coerced, and a failure names its 1-based row. AutoInc
// blanks are then numbered, calculation and filter run, and ids are drawn last.
std::vector<MemTable::RowPtr> MemTable::PrepareRows(std::vector<std::vector<Value>>& in, int64_t firstRecNo,
                                                    bool countExisting) {
    std::vector<size_t> data;
    for (size_t f = 0; f < defs_.size(); ++f)
        if (defs_[f].kind == FieldKind::Data) data.push_back(f);
    std::vector<RowPtr> out;
    out.reserve(in.size());
    for (size_t n = 0; n < in.size(); ++n) {
        auto& src = in[n];
        const bool full = src.size() == defs_.size();
        if (!full && src.size() != data.size())
            throw TableError(Err(fmt::format("row {} has {} values; the table has {} data fields", n + 1,
                                             src.size(), data.size())));
        auto r = std::make_unique<Row>();
        r->recNo = firstRecNo + static_cast<int64_t>(n);
        r->values.assign(defs_.size(), Value{});
        for (size_t k = 0; k < data.size(); ++k) {
            // Full rows supply values at the data fields' positions; those at calculated fields'
            // positions are ignored.
            Value& v = src[full ? data[k] : k];
            try {
                r->values[data[k]] = Coerce(static_cast<int>(data[k]), v);
            } catch (const TableError& e) {
                throw TableError(fmt::format("{} (row {})", e.what(), n + 1));
            }
        }
        out.push_back(std::move(r));
    }
    for (size_t f : data)
        if (defs_[f].type == FieldType::AutoInc) {
            // Blanks are numbered after the largest value present, existing rows counted when
            // asked: an existing maximum of 10 and a batch of blank, 15, blank gives the blanks 16
            // and 17.
            int64_t max = countExisting ? AutoMax(f) : 0;
            for (const auto& r : out)
                if (auto p = std::get_if<int64_t>(&r->values[f])) max = std::max(max, *p);
            for (auto& r : out)
                if (r->values[f].index() == 0) {
                    if (max >= IntRange(FieldType::AutoInc).second)
                        throw TableError(Err(fmt::format("field '{}' has run out of numbers", defs_[f].name)));
                    r->values[f] = ++max;
                }
        }
    const TableEvent calc = handlers.onCalcFields;
    const FilterEvent filter = handlers.onFilterRecord;
    for (auto& r : out) {
        RunCalc(*r, calc);
        r->pass = RunFilter(*r, filter);
    }
    for (auto& r : out) r->id = nextId_++;  // ids are taken only once nothing can fail
    return out;
}

// Adds prepared rows after every stored row, keeping the current row.
void MemTable::CommitAppended(std::vector<RowPtr> rows) {
    if (rows.empty()) return;
    const Row* keep = CurrentRow();
    const bool wasEmpty = IsEmpty();
    lastRecNo_ = std::max(lastRecNo_, rows.back()->recNo);
    for (const auto& r : rows) NoteAutoInc(*r);
    // A single row in a sorted table goes straight to its sorted place.
    if (rows.size() == 1 && sortIndex_ != kNoSort) {
        const size_t pos = PlaceBySort() ? SortedPos(*rows.front()) : rows_.size();
        const bool atEnd = pos == rows_.size();
        InsertAt(pos, std::move(rows.front()));
        // A row added at the end shifts no visible index, so the cursor stays; it moves to 0 only
        // if there was none.
        if (atEnd) {
            if (cur_ < 0 && !visible_.empty()) cur_ = 0;
        } else {
            Locate(keep, cur_);
        }
    } else {
        // Several rows are appended and labelled at the end; if they keep the order among
        // themselves and after the previous last row, visible_ just grows, otherwise the whole
        // table is sorted once.
        const size_t first = rows_.size();
        for (auto& r : rows) {
            byId_[r->id] = r.get();
            rows_.push_back(std::move(r));
            Label(rows_.size() - 1);
        }
        bool sorted = true;
        if (PlaceBySort())
            for (size_t i = first == 0 ? 1 : first; i < rows_.size() && sorted; ++i)
                sorted = !Less(*rows_[i], *rows_[i - 1]);
        // During a deferral an out-of-order batch stays at the end and marks the order stale.
        if (!sorted && deferSort_ > 0) {
            orderStale_ = true;
            sorted = true;
        }
        if (sorted) {
            for (size_t i = first; i < rows_.size(); ++i)
                if (rows_[i]->pass) visible_.push_back(rows_[i].get());
            if (cur_ < 0 && !visible_.empty()) cur_ = 0;
        } else {
            SortRows();
            Reindex(keep, cur_);
        }
    }
    // A table that was empty starts at its first row.
    if (wasEmpty && !IsEmpty()) {
        bof_ = true;
        eof_ = false;
    }
    Changed();
}

void MemTable::AppendRaw(std::vector<Value> values) {
    RequireBrowse("append rows");
    RequireRoomFor(1);
    std::vector<std::vector<Value>> one;
    one.push_back(std::move(values));
    // Record numbers continue after lastRecNo_, and AutoInc numbering counts existing rows.
    CommitAppended(PrepareRows(one, lastRecNo_ + 1, true));
}

void MemTable::AppendRawRows(std::vector<std::vector<Value>> rows) {
    RequireBrowse("append rows");
    RequireRoomFor(rows.size());
    CommitAppended(PrepareRows(rows, lastRecNo_ + 1, true));
}

// Replaces every row. PrepareRows runs before anything is replaced, so a bad value leaves the old
// rows in place; record numbers start at 1, AutoInc blanks are numbered from the loaded values
// alone, and the cursor goes to the first visible row.
void MemTable::LoadRows(std::vector<std::vector<Value>> rows) {
    RequireBrowse("load rows");
    if (rows.size() > MaxRows())
        throw TableError(Err(fmt::format("{} rows are more than the {} it can hold", GroupedCount(rows.size()),
                                         GroupedCount(MaxRows()))));
    std::vector<RowPtr> prepared = PrepareRows(rows, 1, false);
    rows_ = std::move(prepared);
    RebuildIds();
    autoMaxValid_ = false;
    lastRecNo_ = static_cast<int64_t>(rows_.size());
    Relabel();
    orderStale_ = false;
    SortRows();
    Reindex(nullptr, 0);
    bof_ = true;
    eof_ = IsEmpty();
    Changed();
}

// Appends src's visible rows, matching data fields by name without regard to case; fields src
// lacks become null, and values are coerced to this table's types.
void MemTable::CopyRowsFrom(const MemTable& src) {
    RequireBrowse("copy rows");
    RequireRoomFor(static_cast<size_t>(src.RecordCount()));
    std::vector<int> from;
    for (const auto& d : defs_)
        if (d.kind == FieldKind::Data) from.push_back(src.FieldIndex(d.name));
    std::vector<std::vector<Value>> rows(static_cast<size_t>(src.RecordCount()));
    for (int i = 0; i < src.RecordCount(); ++i) {
        const auto& values = src.RowValues(i);
        auto& out = rows[static_cast<size_t>(i)];
        out.reserve(from.size());
        for (int f : from) out.push_back(f < 0 ? Value{} : values[static_cast<size_t>(f)]);
    }
    CommitAppended(PrepareRows(rows, lastRecNo_ + 1, true));
}

// ---- filter, refresh, sort ---------------------------------------------------------------

void MemTable::SetFiltered(bool on) {
    // All pass flags are computed before any is stored, so a throwing filter leaves the rows and
    // filtered_ as they were. The cursor goes to the first visible row.
    PostPending();
    if (on == filtered_) return;
    filtered_ = on;
    std::vector<char> pass(rows_.size(), 1);
    try {
        const FilterEvent filter = handlers.onFilterRecord;
        for (size_t i = 0; i < rows_.size(); ++i) pass[i] = RunFilter(*rows_[i], filter);
    } catch (...) {
        filtered_ = !on;
        throw;
    }
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->pass = pass[i];
    Reindex(nullptr, 0);
    bof_ = true;
    eof_ = IsEmpty();
    Changed();
}

// Recalculates every row on a copy and refilters, storing results only after every handler call
// succeeded.
void MemTable::Refresh() {
    PostPending();
    const TableEvent calc = handlers.onCalcFields;
    const FilterEvent filter = handlers.onFilterRecord;
    const bool hasCalc = HasCalcFields();
    std::vector<std::vector<Value>> values;
    std::vector<char> pass(rows_.size(), 1);
    if (hasCalc) values.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row tmp;
        Row* r = rows_[i].get();
        if (hasCalc) {
            tmp = *r;
            RunCalc(tmp, calc);
            r = &tmp;
        }
        pass[i] = RunFilter(*r, filter);
        if (hasCalc) values[i] = std::move(tmp.values);
    }
    const Row* keep = CurrentRow();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (hasCalc) {
            rows_[i]->values = std::move(values[i]);
            rows_[i]->calcStale = !calc;
        }
        rows_[i]->pass = pass[i];
    }
    // Only a calculated sort key can have changed here, so other sorts keep their order.
    if (sortIndex_ >= 0 && defs_[static_cast<size_t>(sortIndex_)].kind == FieldKind::Calculated) SortRows();
    Reindex(keep, cur_);
    Changed();
}

// An empty name turns sorting off, the record-number field's name sorts by record number, and any
// other name must be a field. A deferred sort is replaced by this full sort, and the current row
// stays current.
void MemTable::SetSortField(const std::string& name, bool descending, bool caseInsensitive) {
    PostPending();
    int index = kNoSort;
    if (SameTextNoCase(name, kRecordNumberField)) {
        index = kSortByRecNo;
    } else if (!name.empty()) {
        index = FieldIndex(name);
        if (index < 0) throw TableError(Err(fmt::format("cannot sort by '{}': there is no such field", name)));
    }
    const Row* keep = CurrentRow();
    sortField_ = name;
    sortIndex_ = index;
    sortDescending_ = descending;
    sortCaseInsensitive_ = caseInsensitive;
    orderStale_ = false;
    SortRows();
    Reindex(keep, cur_);
    Changed();
}

// Sorts only when a deferred sort left the order stale and no deferral is open; views get a data
// notice either way.
void MemTable::Resort() {
    PostPending();
    if (orderStale_ && deferSort_ == 0) {
        const Row* keep = CurrentRow();
        SortRows();
        Reindex(keep, cur_);
    }
    Changed();
}

void MemTable::DeferSorting() { ++deferSort_; }

void MemTable::EndDeferredSorting() {
    // Only the outermost end of nested deferrals sorts, and only if something was left out of
    // order; an unmatched call does nothing.
    if (deferSort_ == 0 || --deferSort_ > 0 || !orderStale_) return;
    const Row* keep = CurrentRow();
    SortRows();
    Reindex(keep, cur_);
    Changed();
}

// ---- views -------------------------------------------------------------------------------

void MemTable::AddObserver(TableObserver* o) {
    // Null and repeated observers are ignored, so each gets every notice once.
    if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void MemTable::RemoveObserver(TableObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void MemTable::FreezeViews() { ++freeze_; }

// Notices sent while frozen collapse into one DataChanged at the final release; nothing is sent if
// none came.
void MemTable::ReleaseViews() {
    if (freeze_ == 0) return;
    if (--freeze_ == 0 && pending_) {
        pending_ = false;
        EmitData();
    }
}

// changes_ counts modifications; Post and Delete raise it directly and send finer notices instead.
void MemTable::Changed() {
    ++changes_;
    EmitData();
}

namespace {
template <class F>
void Broadcast(MemTable& t, const std::vector<TableObserver*>& observers, int frozen, bool& pending, F f) {
    // While frozen only the pending flag is set. Otherwise each observer in the snapshot is called
    // if still registered at that moment, so one removed mid-loop is skipped and one added is not
    // called this time.
    if (frozen) {
        pending = true;
        return;
    }
    const auto copy = observers;  // an observer may remove itself or another one
    for (auto* o : copy)
        if (std::find(observers.begin(), observers.end(), o) != observers.end()) f(*o, t);
}
}  // namespace

void MemTable::EmitData() {
    Broadcast(*this, observers_, freeze_, pending_, [](TableObserver& o, MemTable& t) { o.DataChanged(t); });
}
void MemTable::EmitState() {
    Broadcast(*this, observers_, freeze_, pending_, [](TableObserver& o, MemTable& t) { o.StateChanged(t); });
}
void MemTable::EmitScroll() {
    Broadcast(*this, observers_, freeze_, pending_, [](TableObserver& o, MemTable& t) { o.Scrolled(t); });
}
void MemTable::EmitRecord(int index) {
    Broadcast(*this, observers_, freeze_, pending_,
              [index](TableObserver& o, MemTable& t) { o.RecordChanged(t, index); });
}
void MemTable::EmitInserted(int index, int count) {
    Broadcast(*this, observers_, freeze_, pending_,
              [=](TableObserver& o, MemTable& t) { o.RowsInserted(t, index, count); });
}
void MemTable::EmitRemoved(int index, int count) {
    Broadcast(*this, observers_, freeze_, pending_,
              [=](TableObserver& o, MemTable& t) { o.RowsRemoved(t, index, count); });
}
void MemTable::EmitMoved(int from, int to) {
    Broadcast(*this, observers_, freeze_, pending_, [=](TableObserver& o, MemTable& t) { o.RowMoved(t, from, to); });
}
void MemTable::EmitRowChanged(int index) {
    Broadcast(*this, observers_, freeze_, pending_, [=](TableObserver& o, MemTable& t) { o.RowChanged(t, index); });
}

const std::vector<Value>& MemTable::RowValues(int visibleIndex) const {
    // Bounds are checked against visible rows, not all stored rows.
    if (visibleIndex < 0 || visibleIndex >= RecordCount())
        throw TableError(Err(fmt::format("row index {} is out of range (the table shows {} rows)", visibleIndex,
                                         RecordCount())));
    return visible_[static_cast<size_t>(visibleIndex)]->values;
}

// The buffer's values while editing or inserting, else null.
const std::vector<Value>* MemTable::EditValues() const {
    return state_ == TableState::Browse || !edit_ ? nullptr : &edit_->values;
}

// Visible index of the row the new one goes before, by a linear scan; the end of the view when
// that row is hidden or there is none; -1 outside insert mode.
int MemTable::InsertDisplayIndex() const {
    if (state_ != TableState::Insert) return -1;
    if (insertBefore_ != 0)
        for (size_t i = 0; i < visible_.size(); ++i)
            if (visible_[i]->id == insertBefore_) return static_cast<int>(i);
    return RecordCount();
}

uint64_t MemTable::RowRecordId(int visibleIndex) const {
    if (visibleIndex < 0 || visibleIndex >= RecordCount())
        throw TableError(Err(fmt::format("row index {} is out of range (the table shows {} rows)", visibleIndex,
                                         RecordCount())));
    return visible_[static_cast<size_t>(visibleIndex)]->id;
}

// ---- handler suspension ------------------------------------------------------------------

// After the handlers were swapped: the filter decides visibility again and rows written while
// no calculation handler was set get their calculated fields.
void MemTable::HandlersReplaced(bool filterChanged) {
    const TableEvent calc = handlers.onCalcFields;
    const FilterEvent filter = handlers.onFilterRecord;
    bool changed = false;
    // Only rows marked calcStale are recalculated, and only when a handler is now set and
    // calculated fields exist; rows with calculated values keep them.
    if (calc && HasCalcFields())
        for (auto& r : rows_)
            if (r->calcStale) {
                RunCalc(*r, calc);
                changed = true;
            }
    if (changed && sortIndex_ >= 0 && defs_[static_cast<size_t>(sortIndex_)].kind == FieldKind::Calculated)
        orderStale_ = true;  // sorted again by the next Resort or Refresh
    // Refilter when the filter may have changed or calculated values it can read did; flags are
    // computed first and stored together.
    if (filtered_ && (filterChanged || changed)) {
        std::vector<char> pass(rows_.size(), 1);
        for (size_t i = 0; i < rows_.size(); ++i) pass[i] = RunFilter(*rows_[i], filter);
        for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->pass = pass[i];
        const Row* keep = CurrentRow();
        Reindex(keep, cur_);
        changed = true;
    }
    if (changed) Changed();
}

// Saves and clears the table's handlers for the matching RestoreHandlers. Past kMaxSuspensionDepth
// saving levels it pushes an ignored marker and leaves the handlers in place.
void SuspendHandlers(MemTable& table) {
    auto& s = Stack();
    if (s.depth >= kMaxSuspensionDepth) {
        s.levels.push_back({&table, {}, true});
        return;
    }
    const bool hadFilter = static_cast<bool>(table.handlers.onFilterRecord);
    s.levels.push_back({&table, std::move(table.handlers), false});
    ++s.depth;
    table.handlers = TableHandlers{};
    // With no filter handler every row passes, so a filtered table shows all rows until restore;
    // rows posted meanwhile are marked calcStale.
    table.HandlersReplaced(hadFilter);
}

void RestoreHandlers(MemTable& table) {
    auto& s = Stack();
    // Takes this table's latest level from the top, so one table's suspensions restore last-in
    // first-out even with other tables' levels above; a table with no level is left alone.
    for (size_t i = s.levels.size(); i-- > 0;) {
        if (s.levels[i].table != &table) continue;
        Level level = std::move(s.levels[i]);
        s.levels.erase(s.levels.begin() + static_cast<std::ptrdiff_t>(i));
        if (level.ignored) return;
        --s.depth;
        // The filter decides again if either the current or the restored handlers have one.
        const bool filterChanged = static_cast<bool>(level.saved.onFilterRecord) ||
                                   static_cast<bool>(table.handlers.onFilterRecord);
        table.handlers = std::move(level.saved);
        table.HandlersReplaced(filterChanged);
        return;
    }
}

int SuspensionDepth() { return Stack().depth; }

HandlerSuspension::~HandlerSuspension() {
    try {
        RestoreHandlers(t_);
    } catch (...) {
        // The handlers are back; a failing filter or calculation must not escape a destructor.
    }
}

// Ids of the visible rows in display order.
std::vector<uint64_t> VisibleRowIds(const MemTable& table) {
    std::vector<uint64_t> ids;
    ids.reserve(static_cast<size_t>(table.RecordCount()));
    for (int i = 0; i < table.RecordCount(); ++i) ids.push_back(table.RowRecordId(i));
    return ids;
}

void ResortKeepingRow(MemTable& table) {
    // Views stay frozen so the resort and the move back to the row reach them as one DataChanged.
    struct Frozen {
        explicit Frozen(MemTable& t) : t(t) { t.FreezeViews(); }
        ~Frozen() { t.ReleaseViews(); }
        MemTable& t;
    } frozen(table);
    // Read before Resort posts a pending edit; during an insert it is the new row's id, which the
    // posted row keeps, so the cursor follows it.
    const uint64_t id = table.RecordId();
    table.Resort();
    if (id) table.GotoRecordId(id);
}

SortDeferral::~SortDeferral() {
    try {
        t_.EndDeferredSorting();
    } catch (...) {
        // The rows are sorted; a view that fails to redraw must not escape a destructor.
    }
}

}  // namespace clx
