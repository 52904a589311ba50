/*
 * Converts place data between the MemTable place tables, the fixed 256-byte place record and the
 * texts shown to the user. Rows come from two tables: taPll holds rows with positive keys and
 * taPlu rows with negative keys, each key being the row's record number with that sign.
 * LoadPlaceRecord walks a table through VisitAllRows, which puts the table's current row and views
 * back afterwards. It builds a PlaceRecord from the matching row and writes it with
 * EncodePlaceRecord. RefreshPlaceButton and PickPlace go through LoadIfFound, so a record changes
 * only when its row exists. Every row walk needs the table in Browse state and throws TableError
 * otherwise.
 */
#include "engine/places.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fmt/format.h>
#include <optional>

#include "platform/text_encoding.h"
#include "platform/time_zone.h"

namespace clx {

namespace {

// Field name and grid title pairs in the order DefinePlaceFields adds the fields; the Zone field
// has no column here.
constexpr PlaceColumn kPlaceColumns[] = {
    {"Place", "Place"}, {"Long", "Longitude"}, {"Lat", "Latitude"},
    {"PlusMinus", "+/-"}, {"Hours", "Hrs"},    {"Mins", "Mins"},
};

// UTF-8 to single-byte text of at most cap characters.
std::string ToSingleByte(std::string_view utf8, size_t cap) {
    // Each code point becomes one byte, so out.size() is also the character count that cap limits;
    // a code point ToCp1252 cannot map (negative result) is written as '?'.
    std::string out;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (out.size() == cap) break;
        const int b = ToCp1252(c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// The byte at off is the length and the text follows it. The length is clipped to cap, so a stored
// length of 200 in an 80-character field reads only 80 bytes and never runs into the next field.
std::string ReadShortString(std::span<const uint8_t, kPlaceRecordBytes> bytes, size_t off, size_t cap) {
    const size_t len = std::min<size_t>(bytes[off], cap);
    std::string out;
    for (size_t i = 0; i < len; ++i) AppendUtf8(out, FromCp1252(bytes[off + 1 + i]));
    return out;
}

// Only the length byte and the text's own bytes are written; the rest of the field keeps what was
// there, which EncodePlaceRecord has already zeroed.
void WriteShortString(PlaceBytes bytes, size_t off, size_t cap, std::string_view utf8) {
    const std::string s = ToSingleByte(utf8, cap);
    bytes[off] = static_cast<uint8_t>(s.size());
    std::memcpy(bytes.data() + off + 1, s.data(), s.size());
}

// Little-endian: the low byte comes first, so the bytes FF FF read as -1.
int16_t ReadI16(std::span<const uint8_t, kPlaceRecordBytes> b, size_t off) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[off] | (b[off + 1] << 8)));
}

void WriteI16(PlaceBytes b, size_t off, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    b[off] = static_cast<uint8_t>(u & 0xFF);
    b[off + 1] = static_cast<uint8_t>(u >> 8);
}

// Byte off+3 is shifted in first and ends up most significant, so the bytes 01 00 00 00 read as 1.
int32_t ReadI32(std::span<const uint8_t, kPlaceRecordBytes> b, size_t off) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | b[off + static_cast<size_t>(i)];
    return static_cast<int32_t>(u);
}

// Low byte first, the mirror of ReadI32.
void WriteI32(PlaceBytes b, size_t off, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Moving between rows would post a row being edited, so the tables are read only at rest.
void RequireBrowse(const MemTable& t) {
    // An unnamed table is called "places" in the message.
    if (t.State() == TableState::Browse) return;
    const std::string name = t.Name().empty() ? std::string("places") : t.Name();
    throw TableError("The place table " + name +
                     " has an unsaved row: post or cancel it before choosing a place.");
}

// Calls f on every row, hidden rows of a filtered table included, until f returns true; the
// table's current row and views are as they were afterwards.
template <class F>
void VisitAllRows(MemTable& t, F&& f) {
    RequireBrowse(t);
    // Views are released in the destructor, so they are also released when f or a row move throws.
    struct Frozen {
        explicit Frozen(MemTable& m) : m(m) { m.FreezeViews(); }
        ~Frozen() { m.ReleaseViews(); }
        MemTable& m;
    } frozen(t);
    // Handler suspension is held only for a filtered table and ends at the end of the function.
    std::optional<HandlerSuspension> suspended;
    if (t.Filtered()) suspended.emplace(t);
    // Back on the row before the filter returns, so that the filter keeps it current.
    struct Back {
        MemTable& m;
        uint64_t id;
        ~Back() {
            // Errors are swallowed because this runs in a destructor. An id of 0 means there was
            // no current row to return to.
            try {
                if (id) m.GotoRecordId(id);
            } catch (...) {
            }
        }
    } back{t, t.RecordId()};
    // Record numbers are 1-based; the walk stops as soon as f returns true.
    for (int i = 1; i <= t.RecordCount(); ++i) {
        t.SetRecNo(i);
        if (f(t)) return;
    }
}

// LoadPlaceRecord into a copy: the record changes only when the row is found.
bool LoadIfFound(int32_t key, MemTable& taPll, MemTable& taPlu, PlaceBytes record) {
    // LoadPlaceRecord zeroes its target even when the row is missing. Loading into zeroed scratch
    // and copying only on success leaves the caller's record intact on a miss or a thrown
    // TableError.
    std::array<uint8_t, kPlaceRecordBytes> scratch{};
    if (!LoadPlaceRecord(key, taPll, taPlu, scratch)) return false;
    std::copy(scratch.begin(), scratch.end(), record.begin());
    return true;
}

// The key sits at byte offset 124 of the record.
int32_t StoredKey(PlaceBytes record) { return ReadI32(record, place_offset::kPlaceKey); }

// Marks between the parts of a coordinate: degree, minute and second signs as people type them.
constexpr std::string_view kCoordinateMarks[] = {"\u00B0", "\u00BA", "'", "\u2032", "\"", "\u2033", " ", "\t"};

// Only spaces and tabs are removed; other whitespace stays.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Null when the table lacks the field (index -1) or the value is not text.
const std::string* TextValue(const std::vector<Value>& row, int field) {
    if (field < 0) return nullptr;
    return std::get_if<std::string>(&row[static_cast<size_t>(field)]);
}

int64_t IntValue(const std::vector<Value>& row, int field) {
    if (field < 0) return 0;
    const auto* v = std::get_if<int64_t>(&row[static_cast<size_t>(field)]);
    return v ? *v : 0;
}

}  // namespace

// Reads the hemisphere letter, then the sign, then up to three numbers separated by marks.
// Example: latitude "51°30'N" has the final N (not after a letter) taken as hemisphere, leaving
// "51°30'". That yields parts "51" and "30", so degrees = 51 + 30/60 = 51.5. Every failure message
// names the axis and the trimmed text.
CoordinateReading ReadCoordinate(std::string_view text, CoordinateAxis axis) {
    const bool lat = axis == CoordinateAxis::Latitude;
    const char* name = lat ? "latitude" : "longitude";
    const std::string t = Trimmed(text);
    CoordinateReading r;
    auto fail = [&](const std::string& why) {
        r.problem = fmt::format("{} \"{}\" {}", name, t, why);
        return r;
    };
    if (t.empty()) {
        r.problem = fmt::format("no {}", name);
        return r;
    }
    std::string_view body = t;
    int sign = 0;
    char hemisphere = 0;
    // Upper-cased, so a lower-case hemisphere letter is accepted too.
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(body.back())));
    // A letter ending a word ("London") is no hemisphere.
    const bool afterLetter = body.size() > 1 && std::isalpha(static_cast<unsigned char>(body[body.size() - 2]));
    // A text that is just "N" passes this test, leaves body empty and then fails below for having
    // no number.
    if (!afterLetter && (last == 'N' || last == 'S' || last == 'E' || last == 'W')) {
        if (lat != (last == 'N' || last == 'S'))
            return fail(lat ? "ends in E or W: a latitude takes N or S" : "ends in N or S: a longitude takes E or W");
        hemisphere = last;
        body.remove_suffix(1);
    }
    // Checked after the hemisphere is removed, so "-33S" is refused rather than read twice as
    // south.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        if (hemisphere) return fail("has both a sign and a hemisphere letter: give one of them");
        sign = body.front() == '-' ? -1 : 1;
        body.remove_prefix(1);
    }
    // The numbers, with only marks between and after them.
    std::vector<std::string> parts;
    bool afterNumber = false;
    while (!body.empty()) {
        const char c = body.front();
        // Consecutive digits and dots build one number; any mark closes it.
        if ((c >= '0' && c <= '9') || c == '.') {
            if (afterNumber) parts.back() += c;
            else parts.emplace_back(1, c);
            afterNumber = true;
            body.remove_prefix(1);
            continue;
        }
        bool mark = false;
        for (std::string_view m : kCoordinateMarks)
            if (body.substr(0, m.size()) == m) {
                // Only a space or tab may come before the first number; "°5" breaks out with mark
                // still false and fails.
                if (parts.empty() && m != " " && m != "\t") break;
                body.remove_prefix(m.size());
                mark = true;
                break;
            }
        if (!mark) return fail("is not a coordinate: write 51.5072 or -0.1276, or 51\u00B030'N");
        afterNumber = false;
    }
    // One to three numbers: degrees, then optional minutes and seconds.
    if (parts.empty() || parts.size() > 3)
        return fail("is not a coordinate: write 51.5072 or -0.1276, or 51\u00B030'N");
    std::vector<double> v;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const size_t dots = static_cast<size_t>(std::count(p.begin(), p.end(), '.'));
        // A lone "." is refused here so that stod never sees it; "51.5 30" fails because the
        // decimal part is not on the last number.
        if (dots > 1 || p == "." || (dots == 1 && i + 1 < parts.size()))
            return fail("is not a coordinate: only the last number may have a decimal point");
        v.push_back(std::stod(p));
    }
    // Minutes and seconds are checked one by one. Degrees are checked only after the sum, so
    // "90°30'" = 90.5 fails the latitude limit.
    if (v.size() > 1 && v[1] >= 60) return fail(fmt::format("has {} minutes: minutes run from 0 to 59", parts[1]));
    if (v.size() > 2 && v[2] >= 60) return fail(fmt::format("has {} seconds: seconds run from 0 to 59", parts[2]));
    double deg = v[0] + (v.size() > 1 ? v[1] / 60 : 0) + (v.size() > 2 ? v[2] / 3600 : 0);
    const double limit = lat ? 90 : 180;
    if (deg > limit) return fail(fmt::format("is beyond {} degrees", limit));
    // Either a minus sign or an S or W hemisphere makes the value negative; "+" and N or E leave
    // it positive.
    if (sign < 0 || hemisphere == 'S' || hemisphere == 'W') deg = -deg;
    // Replaces a negative zero from "-0" or "0W" with plain zero.
    r.degrees = deg == 0 ? 0.0 : deg;
    return r;
}

std::string CoordinateText(double degrees) {
    std::string s = fmt::format("{:.4f}", degrees);
    // A small negative value such as -0.00001 rounds to "-0.0000", which is shown without its
    // sign.
    if (s == "-0.0000") s = "0.0000";
    return s;
}

std::vector<std::string> PlaceRowProblems(std::string_view longitude, std::string_view latitude, int64_t plusMinus,
                                          int64_t hours, int64_t mins, std::string_view zone) {
    std::vector<std::string> out;
    // Latitude is reported before longitude, whatever the parameter order.
    for (const CoordinateReading& r : {ReadCoordinate(latitude, CoordinateAxis::Latitude),
                                       ReadCoordinate(longitude, CoordinateAxis::Longitude)})
        if (!r.problem.empty()) out.push_back(r.problem);
    if (plusMinus != 1 && plusMinus != -1) out.push_back(fmt::format("the +/- column holds {}: choose + or -", plusMinus));
    // Allowed offsets run from 0:00 to 14:00 inclusive; 14:30 is refused, and so are negative
    // hours or minutes.
    if (hours < 0 || hours > 14 || mins < 0 || mins > 59 || (hours == 14 && mins > 0))
        out.push_back(fmt::format("the time difference {}:{:02} is not one a place has (0:00 to 14:00)", hours, mins));
    const std::string z = Trimmed(zone);
    if (!z.empty() && !KnownTimeZoneId(z)) out.push_back(fmt::format("\"{}\" is not a known time zone", z));
    return out;
}

// Reads rows by index through RowValues, so the tables' current rows are not moved.
std::vector<PlaceZone> PlaceZoneChoices(const MemTable& taPlu, const MemTable& taPll) {
    std::vector<PlaceZone> out;
    auto add = [&out](const MemTable& t, bool user) {
        const int place = t.FieldIndex("Place"), zone = t.FieldIndex(std::string(kPlaceZoneField));
        const int sign = t.FieldIndex("PlusMinus"), hours = t.FieldIndex("Hours"), mins = t.FieldIndex("Mins");
        for (int r = 0; r < t.RecordCount(); ++r) {
            const std::vector<Value>& row = t.RowValues(r);
            const std::string* p = TextValue(row, place);
            const std::string* z = TextValue(row, zone);
            // Names and zones are compared trimmed, and rows with either one blank are skipped.
            if (!p || !z || Trimmed(*p).empty() || Trimmed(*z).empty()) continue;
            // A zone the database does not know cannot be used; a known one in its own spelling.
            const std::optional<std::string> known = KnownTimeZoneId(*z);
            if (!known) continue;
            PlaceZone c{Trimmed(*p), *known, 0, user};
            // The user's table is added first, so every user row is already in out when standard
            // rows are checked. Only a standard row matching a user row on both place and zone is
            // dropped; user rows are never dropped.
            if (!user && std::any_of(out.begin(), out.end(), [&](const PlaceZone& o) {
                    return o.user && o.place == c.place && o.zone == c.zone;
                }))
                continue;
            // Any negative PlusMinus counts as minus and anything else, 0 included, as plus.
            // Example: -1, 5 hours, 0 minutes gives -300.
            const int64_t s = IntValue(row, sign) < 0 ? -1 : 1;
            c.standardOffsetMinutes = static_cast<int>(s * (IntValue(row, hours) * 60 + IntValue(row, mins)));
            out.push_back(std::move(c));
        }
    };
    add(taPlu, true);
    add(taPll, false);
    return out;
}

// Starts a new row at a +0:00 offset from Greenwich.
void NewPlace(MemTable& t) {
    t.FieldByName("PlusMinus").SetInteger(1);
    t.FieldByName("Hours").SetInteger(0);
    t.FieldByName("Mins").SetInteger(0);
}

void DefinePlaceFields(MemTable& t) {
    t.AddField("Place", FieldType::String, kPlaceNameSize);
    t.AddField("Long", FieldType::String, kPlaceCoordSize);
    t.AddField("Lat", FieldType::String, kPlaceCoordSize);
    t.AddField("PlusMinus", FieldType::SmallInt);
    t.AddField("Hours", FieldType::SmallInt);
    t.AddField("Mins", FieldType::SmallInt);
    // storedWhenSet is what lets a table whose rows have no zone be written without the Zone
    // field.
    FieldDef zone{std::string(kPlaceZoneField), FieldType::String, kPlaceZoneSize};
    zone.storedWhenSet = true;
    t.AddField(zone);
    t.SetSortField("Place");
    t.handlers.onNewRecord = NewPlace;
    t.handlers.afterPost = [](MemTable& table) { ResortKeepingRow(table); };
}

std::span<const PlaceColumn> PlaceColumns() { return kPlaceColumns; }

std::string PlusMinusText(int64_t plusMinus) {
    if (plusMinus == 1) return "+";
    if (plusMinus == -1) return "-";
    return std::to_string(plusMinus);
}

// Reads fixed offsets: name bytes 0–80, latitude 81–97, longitude 98–114, then three int16 at 116,
// 118 and 120, and the int32 key at 124. Bytes 115, 122–123 and 128–255 are not read.
PlaceRecord DecodePlaceRecord(std::span<const uint8_t, kPlaceRecordBytes> b) {
    using namespace place_offset;
    PlaceRecord r;
    r.name = ReadShortString(b, kName, kPlaceRecordNameCapacity);
    r.latitude = ReadShortString(b, kLatitude, kPlaceRecordCoordCapacity);
    r.longitude = ReadShortString(b, kLongitude, kPlaceRecordCoordCapacity);
    r.plusMinus = ReadI16(b, kPlusMinus);
    r.hours = ReadI16(b, kHours);
    r.mins = ReadI16(b, kMins);
    r.placeKey = ReadI32(b, kPlaceKey);
    return r;
}

void EncodePlaceRecord(const PlaceRecord& r, PlaceBytes b) {
    using namespace place_offset;
    // Zeroing first leaves the reserved bytes and the unused tail of each text field at zero.
    std::fill(b.begin(), b.end(), uint8_t{0});
    WriteShortString(b, kName, kPlaceRecordNameCapacity, r.name);
    WriteShortString(b, kLatitude, kPlaceRecordCoordCapacity, r.latitude);
    WriteShortString(b, kLongitude, kPlaceRecordCoordCapacity, r.longitude);
    WriteI16(b, kPlusMinus, r.plusMinus);
    WriteI16(b, kHours, r.hours);
    WriteI16(b, kMins, r.mins);
    WriteI32(b, kPlaceKey, r.placeKey);
}

// Example: plusMinus -1, 5 hours, 30 minutes gives -330. The sign is not checked, so a stored 0
// gives 0.
int OffsetMinutes(const PlaceRecord& r) { return r.plusMinus * (r.hours * 60 + r.mins); }

bool LoadPlaceRecord(int32_t key, MemTable& taPll, MemTable& taPlu, PlaceBytes record) {
    // Returns before the browse check, so key 0 never throws.
    if (key == 0) return false;
    MemTable& t = key > 0 ? taPll : taPlu;
    // Checked before the record is zeroed, so a refused table leaves the record as it was;
    // VisitAllRows checks again but only after the fill.
    RequireBrowse(t);
    std::fill(record.begin(), record.end(), uint8_t{0});
    // Negated in 64 bits, so the smallest int32 key does not overflow.
    const int64_t want = key > 0 ? int64_t{key} : -int64_t{key};
    std::optional<PlaceRecord> found;
    VisitAllRows(t, [&](MemTable& m) {
        if (m.RecordNumber() != want) return false;
        PlaceRecord r;
        r.name = m.FieldByName("Place").AsString();
        r.latitude = m.FieldByName("Lat").AsString();
        r.longitude = m.FieldByName("Long").AsString();
        r.plusMinus = static_cast<int16_t>(m.FieldByName("PlusMinus").AsInteger());
        r.hours = static_cast<int16_t>(m.FieldByName("Hours").AsInteger());
        r.mins = static_cast<int16_t>(m.FieldByName("Mins").AsInteger());
        // The signed key is stored, so the record remembers which table the row came from; the
        // Zone field is not part of the record.
        r.placeKey = key;
        found = std::move(r);
        return true;
    });
    // A miss leaves the record zeroed, which reads back as placeKey 0.
    if (!found) return false;
    EncodePlaceRecord(*found, record);
    return true;
}

std::vector<PlaceMenuItem> BuildPlaceMenu(MemTable& taPlu, MemTable& taPll) {
    std::vector<PlaceMenuItem> menu;
    // The lambda always returns false, so every row of the table is visited, hidden ones included.
    // Tags carry the table's sign, so LoadPlaceRecord can later find the row from the tag alone.
    auto addPlaces = [&menu](MemTable& t, int sign) {
        VisitAllRows(t, [&](MemTable& m) {
            std::string place = m.FieldByName("Place").AsString();
            if (!place.empty() && !m.FieldByName("Lat").AsString().empty() &&
                !m.FieldByName("Long").AsString().empty())
                menu.push_back({std::move(place), sign * static_cast<int>(m.RecordNumber()), false});
            return false;
        });
    };
    // Both separators and "Other..." are added even when a table contributes no place.
    const PlaceMenuItem separator{"-", 0, true};
    addPlaces(taPlu, -1);
    menu.push_back(separator);
    addPlaces(taPll, 1);
    menu.push_back(separator);
    menu.push_back({std::string(kOtherPlace), 0, false});
    return menu;
}

void ShowPlaceRecord(const PlaceRecord& record, PlaceButton& button) {
    button.caption = record.name;
    button.tag = record.placeKey;
}

// The key is read from the record itself. When its row is missing, LoadIfFound's false is ignored
// and the record is decoded as it stands; a TableError from a table not in Browse state
// propagates.
void RefreshPlaceButton(PlaceButton& button, PlaceBytes record, MemTable& taPll, MemTable& taPlu) {
    LoadIfFound(StoredKey(record), taPll, taPlu, record);
    const PlaceRecord r = DecodePlaceRecord(record);
    if (r.placeKey == 0) {
        button.caption = std::string(kNoPlaceSelected);
        button.tag = 0;
        return;
    }
    ShowPlaceRecord(r, button);
}

PlacePick PickPlace(PlaceSender sender, int tag, PlaceBytes target, MemTable& taPll, MemTable& taPlu) {
    PlacePick pick;
    // Separators and "Other..." carry tag 0, so they take the button's path.
    if (sender == PlaceSender::Button || tag == 0) {
        LoadIfFound(StoredKey(target), taPll, taPlu, target);
        const int32_t key = StoredKey(target);
        // A user-table key (negative) opens page 0, a standard key page 1, and no place -1.
        pick.editorPage = key < 0 ? 0 : key > 0 ? 1 : -1;
        return pick;
    }
    // showBoth is true only when the chosen row was found and copied into the target.
    pick.showBoth = LoadIfFound(tag, taPll, taPlu, target);
    return pick;
}

}  // namespace clx
