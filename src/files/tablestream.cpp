/*
 * Turns a MemTable into a byte image and back: a "Ver" marker with a version number, a field list
 * (size, type code, zero-ended name), then the rows, each as one value per listed field.
 * SaveToStream writes only data fields, leaving out storedWhenSet fields that are null in every
 * row, and lifts a filter with the views frozen so hidden rows are written too. ReadImage matches
 * stored fields to the table's fields by name, reads every stored value but keeps only the matched
 * ones, and its rows go to LoadRows. CheckTableImage walks an image without any table and names
 * its first problem, and EncodeBcd and DecodeBcd convert decimal text to and from a packed-decimal
 * record.
 */
#include "files/tablestream.h"
#include "platform/text_encoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "files/codepage.h"
#include "platform/datetime.h"

namespace clx {

namespace {

// Stored type codes beyond the ones a MemTable field can have.
constexpr int kCodeString = 1, kCodeBlobFirst = 13, kCodeBlobLast = 19, kCodeWideString = 20;
// Stored type codes above kCodeLast are never accepted; code 16 counts as text in CheckTableImage,
// alongside strings and memos.
constexpr int kCodeLast = 21, kCodeFormattedMemo = 16;
// 24 × 60 × 60 × 1000 milliseconds.
constexpr double kMsPerDay = 86400000.0;
// Rows x fields that one image may load: the limit every table keeps while rows are added.
constexpr size_t kMaxLoadedValues = kMaxTableValues;

bool IsBlobCode(int code) { return code >= kCodeBlobFirst && code <= kCodeBlobLast; }

// A declared size of 0 means 4 decimal places.
int BcdPlaces(const FieldDef& d) { return d.size == 0 ? 4 : d.size; }

// Bytes a fixed-size value of the type occupies in memory.
int NativeSize(int code) {
    // Gives 0 for every type without a fixed size, and that 0 is used elsewhere as the test for
    // "not a fixed-size type".
    switch (static_cast<FieldType>(code)) {
    case FieldType::SmallInt: case FieldType::Word: case FieldType::Boolean: return 2;
    case FieldType::Integer: case FieldType::AutoInc: case FieldType::Date: case FieldType::Time: return 4;
    case FieldType::Float: case FieldType::Currency: case FieldType::DateTime: case FieldType::LargeInt: return 8;
    case FieldType::BCD: return kBcdRecordSize;
    default: return 0;
    }
}

// A string field occupies its declared size plus one byte for the closing zero: size 20 gives 21,
// and a negative size counts as 0 and gives 1.
int32_t DataSize(const FieldDef& d) {
    if (d.type == FieldType::String) return std::max(d.size, 0) + 1;
    return NativeSize(static_cast<int>(d.type));
}

bool IsTextField(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// ---- writing -------------------------------------------------------------------------------

const std::string* Text(const Value& v) { return std::get_if<std::string>(&v); }

// A double is truncated toward zero (3.9 gives 3, -3.9 gives -3); any other alternative, null
// included, gives 0.
int64_t IntOf(const Value& v) {
    if (auto p = std::get_if<int64_t>(&v)) return *p;
    if (auto p = std::get_if<bool>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
    return 0;
}

double FloatOf(const Value& v) {
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<bool>(&v)) return *p;
    return 0;
}

// Control characters other than tab, CR and LF are not text: texts are written and read
// without them (a document check takes them for damage), zeros aside, which the reader keeps
// where the field does.
void DropControls(std::string& s, bool zeros) {
    // With zeros true, zero bytes are removed along with the other control characters; with it
    // false they stay. DEL (0x7F) is always removed: "a\x01b\0c" becomes "ab\0c" with zeros false
    // and "abc" with zeros true.
    std::erase_if(s, [zeros](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && (zeros || c != 0)) || c == 0x7F;
    });
}

// Fields that are not text (blobs) keep their bytes as given; text is converted to the single-byte
// code page and stripped of control characters and zeros.
std::string StoredText(const FieldDef& d, const std::string& s) {
    if (!IsTextField(d.type)) return s;
    std::string t = Utf8ToCp1252(s);
    DropControls(t, true);
    return t;
}

// Days counted from 1 January of year 1 as day 1.
int32_t DayNumber(const FieldDef& d, double t) {
    // The range test uses the whole day; on success kDateDelta moves the serial onto the stored
    // day count.
    if (!std::isfinite(t) || std::trunc(t) < kMinDateSerial || std::trunc(t) > kMaxDateSerial)
        throw StreamError(fmt::format("field '{}' holds a date outside the years 1 to 9999", d.name));
    return static_cast<int32_t>(std::trunc(t)) + kDateDelta;
}

// Strings are written as a length that counts the closing zero, their bytes, then the zero; a null
// string is written as an empty one. Blobs and memos are written as a bare length and bytes. Every
// fixed-size value has a presence byte first, and a null one is followed by DataSize zero bytes so
// the row keeps its layout.
void WriteValue(ByteWriter& out, const FieldDef& d, const Value& v) {
    const bool null = v.index() == 0;
    switch (d.type) {
    case FieldType::String: {
        std::string s = null ? std::string() : StoredText(d, Text(v) ? *Text(v) : std::string());
        // The cut happens after conversion, so it counts single bytes: "abc" in a size-2 field is
        // written as length 3, "ab", 0.
        if (d.size > 0 && s.size() > static_cast<size_t>(d.size)) s.resize(static_cast<size_t>(d.size));
        out.WriteI32(static_cast<int32_t>(s.size() + 1));
        out.WriteBytes(s.data(), s.size());
        out.WriteU8(0);
        return;
    }
    case FieldType::Blob:
    case FieldType::Memo: {
        const std::string s = null || !Text(v) ? std::string() : StoredText(d, *Text(v));
        // The length prefix is a 32-bit signed number, so longer contents cannot be described and
        // are refused.
        if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw StreamError(fmt::format("field '{}' holds more than 2 GB", d.name));
        out.WriteI32(static_cast<int32_t>(s.size()));
        out.WriteBytes(s.data(), s.size());
        return;
    }
    default: break;
    }
    out.WriteU8(null ? 0 : 1);
    if (null) {
        out.WriteZeros(static_cast<size_t>(DataSize(d)));
        return;
    }
    switch (d.type) {
    // Values out of a type's range keep only their low bits in the cast.
    case FieldType::SmallInt: out.WriteI16(static_cast<int16_t>(IntOf(v))); break;
    case FieldType::Word: out.WriteU16(static_cast<uint16_t>(IntOf(v))); break;
    case FieldType::Integer:
    case FieldType::AutoInc: out.WriteI32(static_cast<int32_t>(IntOf(v))); break;
    case FieldType::LargeInt: out.WriteI64(IntOf(v)); break;
    // A boolean is stored as a 16-bit 0 or 1, matching the 2 bytes NativeSize gives it.
    case FieldType::Boolean: out.WriteU16(IntOf(v) != 0 ? 1 : 0); break;
    case FieldType::Float:
    case FieldType::Currency: out.WriteF64(FloatOf(v)); break;
    case FieldType::Date: out.WriteI32(DayNumber(d, FloatOf(v))); break;
    case FieldType::Time: {
        const double t = FloatOf(v);
        // Only the fraction of the day is kept, as milliseconds, and its magnitude is taken so a
        // negative serial still gives a positive time: 0.5 gives 43,200,000. A fraction that
        // rounds up to a whole day is clamped to 86,399,999.
        const double ms = std::round(std::fabs(t - std::trunc(t)) * kMsPerDay);
        out.WriteI32(static_cast<int32_t>(std::min(ms, kMsPerDay - 1)));
        break;
    }
    case FieldType::DateTime: {
        const double t = FloatOf(v);
        const double day = DayNumber(d, t);
        // Stored as milliseconds since day 1: day number × 86,400,000 plus the time of day, so
        // serial s + 0.25 becomes day(s) × 86,400,000 + 21,600,000.
        out.WriteF64(day * kMsPerDay + std::round(std::fabs(t - std::trunc(t)) * kMsPerDay));
        break;
    }
    case FieldType::BCD: {
        // Text is encoded as given; a number is first formatted by fmt, so 2.5 becomes "2.5".
        // Encoding errors are thrown again with the field's name in front.
        std::string s = Text(v) ? *Text(v) : fmt::format("{}", FloatOf(v));
        try {
            out.WriteBytes(EncodeBcd(s, BcdPlaces(d)));
        } catch (const StreamError& e) {
            throw StreamError(fmt::format("field '{}': {}", d.name, e.what()));
        }
        break;
    }
    default: throw StreamError(fmt::format("field '{}' has a type that cannot be stored", d.name));
    }
}

// ---- reading -------------------------------------------------------------------------------

struct StoredField {
    std::string name;
    int code = 0;
    int32_t size = 0;
    // Stays -1 when no table field matches; the field's bytes are still read in every row, to
    // reach the fields after it.
    int target = -1;  // index of the matched table field
};

[[noreturn]] void Incorrect() { throw StreamError(kDataIncorrect); }

// memcpy reads the bytes in host order without any alignment demand; the buffer must hold at least
// sizeof(T) bytes, which ReadImage's zero padding provides.
template <class T>
T Native(const std::vector<uint8_t>& buf) {
    T v;
    std::memcpy(&v, buf.data(), sizeof v);
    return v;
}


// Reads little-endian 16-bit units, ignoring an odd last byte. A high surrogate followed by a low
// one becomes one character (0xD83D, 0xDE00 gives 0x1F600); any other surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::span<const uint8_t> b) {
    std::string out;
    const size_t n = b.size() / 2;
    auto unit = [&](size_t i) { return static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// A text as the table field takes it: up to the first zero byte, in UTF-8 for text fields.
Value TextValue(const FieldDef& d, std::span<const uint8_t> bytes) {
    std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (d.type == FieldType::String) {
        // find gives npos when there is no zero, and min then keeps the whole text.
        s.resize(std::min(s.find('\0'), s.size()));
        if (d.size > 0 && s.size() > static_cast<size_t>(d.size)) s.resize(static_cast<size_t>(d.size));
    }
    // Blob fields get their bytes as they are; memo fields keep zeros but lose other control
    // characters before conversion to UTF-8.
    if (!IsTextField(d.type)) return s;
    DropControls(s, false);
    return Cp1252ToUtf8(s);
}

// Single-byte text fields keep only what the code page has (as they would when saved), and a
// string field ends at its first zero character like every stored string.
Value WideTextValue(const FieldDef& d, std::span<const uint8_t> utf16) {
    std::string s = Utf16ToUtf8(utf16);
    // The trip through the code page and back drops every character the code page lacks; non-text
    // fields skip it.
    if (IsTextField(d.type)) s = Cp1252ToUtf8(Utf8ToCp1252(s));
    if (d.type == FieldType::String) s.resize(std::min(s.find('\0'), s.size()));
    if (IsTextField(d.type)) DropControls(s, false);
    return s;
}

// A fixed-size value from its buffer (at least the native size, zero-filled beyond the stored bytes).
Value FixedValue(const StoredField& sf, const std::vector<uint8_t>& buf) {
    auto bad = [&](const std::string& what) {
        return StreamError(fmt::format("field '{}' holds {}", sf.name, what));
    };
    switch (static_cast<FieldType>(sf.code)) {
    case FieldType::SmallInt: return int64_t{Native<int16_t>(buf)};
    case FieldType::Word: return int64_t{Native<uint16_t>(buf)};
    case FieldType::Integer:
    case FieldType::AutoInc: return int64_t{Native<int32_t>(buf)};
    case FieldType::LargeInt: return Native<int64_t>(buf);
    case FieldType::Boolean: return Native<uint16_t>(buf) != 0;
    case FieldType::Float:
    case FieldType::Currency: {
        const double f = Native<double>(buf);
        if (!std::isfinite(f)) throw bad("a value that is not a number");
        return f;
    }
    case FieldType::Date: {
        const int64_t day = Native<int32_t>(buf);
        // The stored day number is moved back by kDateDelta onto the serial scale before the range
        // test and the return.
        if (day - kDateDelta < kMinDateSerial || day - kDateDelta > kMaxDateSerial)
            throw bad(fmt::format("the day number {}, outside the years 1 to 9999", day));
        return static_cast<double>(day - kDateDelta);
    }
    case FieldType::Time: {
        const int32_t ms = Native<int32_t>(buf);
        // Accepts 0 to 86,399,999 milliseconds: 21,600,000 gives 0.25.
        if (ms < 0 || ms >= kMsPerDay) throw bad(fmt::format("the time {} ms, outside one day", ms));
        return ms / kMsPerDay;
    }
    case FieldType::DateTime: {
        const double v = Native<double>(buf);
        // The upper bound is the first millisecond of the day after the last allowed date; the
        // negated test also turns away NaN.
        const double maxMs = (static_cast<double>(kMaxDateSerial) + kDateDelta + 1) * kMsPerDay;
        if (!(v >= kMsPerDay && v < maxMs)) throw bad("a date-time outside the years 1 to 9999");
        const double day = std::floor(v / kMsPerDay);
        const double ms = v - day * kMsPerDay;
        const double d = day - kDateDelta;
        // For a serial before day 0 the time is taken off rather than added, since writing kept
        // only its magnitude: day -2 with 21,600,000 ms gives -2.25.
        return d < 0 ? d - ms / kMsPerDay : d + ms / kMsPerDay;
    }
    case FieldType::BCD:
        try {
            // Only the first kBcdRecordSize bytes form the record, whatever size the image
            // declared.
            return DecodeBcd(std::span<const uint8_t>(buf).first(kBcdRecordSize));
        } catch (const StreamError& e) {
            throw bad(e.what());
        }
    default: throw bad("a value of an unknown type");
    }
}

struct LoadedImage {
    std::vector<StoredField> fields;
    std::vector<std::vector<Value>> rows;
};

// stopped: when given, a row that cannot be read ends the rows read so far, and says why.
LoadedImage ReadImage(const MemTable& table, ByteReader& in, std::string* stopped = nullptr) {
    // version stays 0 when the image has no "Ver" marker, and then no presence bytes are read; a
    // marker holding a version below 1 or NaN counts as version 1, so its presence bytes are read.
    LoadedImage img;
    double version = 0;
    if (in.Remaining() >= 3 && std::memcmp(in.Rest().data(), "Ver", 3) == 0) {
        in.Skip(3);
        version = in.ReadF64();
        if (!(version >= 1)) version = 1;
    }
    const int32_t count = in.ReadI32();
    if (count < 0) Incorrect();
    bool anyMatch = false;
    for (int32_t i = 0; i < count; ++i) {
        StoredField sf;
        sf.size = in.ReadI32();
        sf.code = in.ReadI16();
        const int16_t nameLen = in.ReadI16();
        // Name lengths run from 0 to 255; the name ends at its first zero byte and is converted to
        // UTF-8 before matching.
        if (nameLen < 0 || nameLen > 255 || sf.size < 0) Incorrect();
        auto name = in.ReadBytes(static_cast<size_t>(nameLen));
        std::string raw(reinterpret_cast<const char*>(name.data()), name.size());
        sf.name = Cp1252ToUtf8(raw.substr(0, raw.find('\0')));
        const int idx = table.FieldIndex(sf.name);
        // A stored field fills a table field only when the names match, the table field holds
        // data, and the code is one whose values can be read.
        if (idx >= 0 && table.Fields()[static_cast<size_t>(idx)].kind == FieldKind::Data && sf.code >= 1 &&
            sf.code <= kCodeLast && (sf.code == kCodeString || IsBlobCode(sf.code) ||
                                     sf.code == kCodeWideString || NativeSize(sf.code) > 0)) {
            sf.target = idx;
            anyMatch = true;
        }
        img.fields.push_back(std::move(sf));
    }
    // With no bytes after the field list, or no matching field, the rows are never read and the
    // result has none; the rest of the image stays unread.
    if (in.AtEnd() || !anyMatch) return img;

    const auto& defs = table.Fields();
    // A table without fields still counts as one value per row, so the limit below also bounds it.
    const size_t width = std::max<size_t>(defs.size(), 1);
    std::vector<uint8_t> buf;
    while (!in.AtEnd()) try {
        // Checked before each row: the row that would push rows × width past the limit throws
        // instead of loading.
        if ((img.rows.size() + 1) * width > kMaxLoadedValues)
            throw StreamError(fmt::format("the table image holds more than {} values", kMaxLoadedValues));
        const size_t start = in.Pos();
        std::vector<Value> row(defs.size());
        for (const StoredField& sf : img.fields) {
            const FieldDef* d = sf.target >= 0 ? &defs[static_cast<size_t>(sf.target)] : nullptr;
            Value* dst = sf.target >= 0 ? &row[static_cast<size_t>(sf.target)] : nullptr;
            if (sf.code == kCodeString || IsBlobCode(sf.code)) {
                const int32_t len = in.ReadI32();
                if (len < 0) Incorrect();
                auto bytes = in.ReadBytes(static_cast<size_t>(len));
                // A string counts as null when its length covers only the closing zero or nothing;
                // a blob only when its length is 0.
                const bool null = sf.code == kCodeString ? len < 2 : len == 0;
                if (dst) *dst = null ? Value{} : TextValue(*d, bytes);
            } else if (sf.code == kCodeWideString) {
                const int32_t chars = in.ReadI32();
                if (chars < 0) Incorrect();
                // A wide string of zero characters has no presence byte and leaves the value null.
                if (chars == 0) continue;
                const uint8_t present = version > 0 ? in.ReadU8() : 1;
                auto bytes = in.ReadBytes(static_cast<size_t>(chars) * 2);
                if (dst && present) *dst = WideTextValue(*d, bytes);
            } else {
                const bool present = version > 0 ? in.ReadU8() != 0 : true;
                auto bytes = in.ReadBytes(static_cast<size_t>(sf.size));
                if (!dst || !present) continue;
                // The buffer is zero-padded up to the native size, so a field stored with fewer
                // bytes than its type needs still decodes.
                buf.assign(std::max<size_t>(bytes.size(), static_cast<size_t>(NativeSize(sf.code))), 0);
                std::copy(bytes.begin(), bytes.end(), buf.begin());
                *dst = FixedValue(sf, buf);
            }
        }
        // A row of fields that consumed no bytes is damage; without this test the loop would never
        // reach the end.
        if (in.Pos() == start) Incorrect();  // rows that take no bytes would never end
        img.rows.push_back(std::move(row));
    } catch (const StreamError& e) {
        // With stopped given, the rows read so far are kept and the message names the failing row
        // ("row 3: …"), counting from 1; without it the error leaves ReadImage.
        if (!stopped) throw;
        *stopped = fmt::format("row {}: {}", img.rows.size() + 1, e.what());
        break;
    }
    return img;
}

}  // namespace

// The image is built in its own writer and appended to out only at the end, so a StreamError
// leaves out unchanged.
void SaveToStream(const MemTable& table, ByteWriter& out) {
    const auto& defs = table.Fields();
    ByteWriter img;
    // t shows every row of the table (a filter is lifted by the caller).
    auto writeAll = [&](const MemTable& t) {
        auto anySet = [&](size_t i) {
            for (int r = 0; r < t.RecordCount(); ++r)
                if (t.RowValues(r)[i].index() != 0) return true;
            return false;
        };
        std::vector<size_t> stored;
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].kind == FieldKind::Data && (!defs[i].storedWhenSet || anySet(i))) stored.push_back(i);

        img.WriteBytes("Ver", 3);
        img.WriteF64(kTableStreamVersion);
        img.WriteI32(static_cast<int32_t>(stored.size()));
        for (size_t i : stored) {
            const FieldDef& d = defs[i];
            const std::string name = Utf8ToCp1252(d.name);
            // At most 254 bytes, so the length with its closing zero stays within the 255 the
            // reader accepts.
            if (name.size() > 254) throw StreamError(fmt::format("field name '{}' is longer than 254 characters", d.name));
            img.WriteI32(DataSize(d));
            img.WriteI16(static_cast<int16_t>(d.type));
            img.WriteI16(static_cast<int16_t>(name.size() + 1));
            img.WriteBytes(name.data(), name.size());
            img.WriteU8(0);
        }
        for (int r = 0; r < t.RecordCount(); ++r) {
            const auto& values = t.RowValues(r);
            for (size_t i : stored) WriteValue(img, defs[i], values[i]);
        }
    };
    if (table.Filtered() && table.handlers.onFilterRecord) {
        // Rows hidden by the filter belong to the table too: lift the filter while writing,
        // without the views seeing it.
        auto& t = const_cast<MemTable&>(table);
        // Freezing the views and releasing them in the destructor keeps them from seeing the
        // unfiltered table, and the release also happens when writing throws.
        struct Frozen {
            explicit Frozen(MemTable& m) : m(m) { m.FreezeViews(); }
            ~Frozen() { m.ReleaseViews(); }
            MemTable& m;
        } frozen(t);
        HandlerSuspension all(t);
        // The hidden rows are only written once the suspension has cleared onFilterRecord;
        // otherwise the save is refused rather than writing only the visible rows.
        if (t.handlers.onFilterRecord)
            throw StreamError(fmt::format("the hidden rows of table '{}' cannot be written: too many suspended handlers",
                                          t.Name()));
        writeAll(t);
    } else {
        writeAll(table);
    }
    out.WriteBytes(img.Bytes());
}

std::vector<uint8_t> SaveToStream(const MemTable& table) {
    ByteWriter w;
    SaveToStream(table, w);
    return w.Take();
}

// Requires the table to be browsing. Any error while reading puts the reader back where it
// started, and a TableError from LoadRows is thrown again as a StreamError, so callers need catch
// only that type.
void LoadFromStream(MemTable& table, ByteReader& in) {
    if (table.State() != TableState::Browse)
        throw TableError(fmt::format("table '{}' cannot be loaded while a row is being edited", table.Name()));
    const size_t start = in.Pos();
    LoadedImage img;
    try {
        img = ReadImage(table, in);
    } catch (...) {
        in.Seek(start);
        throw;
    }
    try {
        table.LoadRows(std::move(img.rows));
    } catch (const TableError& e) {
        throw StreamError(e.what());
    }
}

void LoadFromStream(MemTable& table, std::span<const uint8_t> image) {
    ByteReader r(image);
    LoadFromStream(table, r);
}

// Loads every row up to the first bad one and returns why reading stopped, or an empty string when
// every row was read. Errors in the version or field list still throw, since ReadImage only
// catches errors inside the row loop.
std::string LoadWholeRows(MemTable& table, std::span<const uint8_t> image) {
    if (table.State() != TableState::Browse)
        throw TableError(fmt::format("table '{}' cannot be loaded while a row is being edited", table.Name()));
    ByteReader in(image);
    std::string stopped;
    LoadedImage img = ReadImage(table, in, &stopped);
    try {
        table.LoadRows(std::move(img.rows));
    } catch (const TableError& e) {
        throw StreamError(e.what());
    }
    return stopped;
}

// ---- checking -----------------------------------------------------------------------------

std::string CheckTextBytes(std::span<const uint8_t> bytes) {
    // Names the first byte that is not text, counting positions from 1: {'a', 0x01} gives "the
    // control character 0x01 at position 2"; a zero byte gets its own wording.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (c == 0) return fmt::format("a zero character at position {}", i + 1);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return fmt::format("the control character {:#04x} at position {}", c, i + 1);
    }
    return {};
}

// Returns an empty string for an image that passes, and otherwise its first problem. It is
// stricter than ReadImage: names need at least one character and their closing zero, fixed sizes
// must equal the native size, presence bytes must be 0 or 1, and a null value's bytes must all be
// zero.
std::string CheckTableImage(std::span<const uint8_t> image) {
    // The largest field list and string field a table of the program declares, with room.
    constexpr int32_t kMaxFields = 1024, kMaxStringSize = 65536;
    ByteReader in(image);
    try {
        double version = 0;
        if (in.Remaining() >= 3 && std::memcmp(in.Rest().data(), "Ver", 3) == 0) {
            in.Skip(3);
            version = in.ReadF64();
            // A version that is not finite or lies outside 0 to 100 is reported rather than forced
            // to 1 as ReadImage does.
            if (!std::isfinite(version) || version < 0 || version > 100)
                return fmt::format("the format version {} is not one", version);
        }
        const int32_t count = in.ReadI32();
        if (count < 0 || count > kMaxFields) return fmt::format("it declares {} fields", count);
        std::vector<StoredField> fields(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            StoredField& sf = fields[static_cast<size_t>(i)];
            sf.size = in.ReadI32();
            sf.code = in.ReadI16();
            const int16_t nameLen = in.ReadI16();
            if (nameLen < 2 || nameLen > 255) return fmt::format("field {} has a name of length {}", i + 1, nameLen);
            auto name = in.ReadBytes(static_cast<size_t>(nameLen));
            if (name.back() != 0 || !CheckTextBytes(name.first(name.size() - 1)).empty())
                return fmt::format("field {} has a name that is not text", i + 1);
            sf.name.assign(reinterpret_cast<const char*>(name.data()), name.size() - 1);
            if (sf.code < 1 || sf.code > kCodeLast) return fmt::format("field '{}' has the type code {}", sf.name, sf.code);
            const bool fixed = sf.code != kCodeString && !IsBlobCode(sf.code) && sf.code != kCodeWideString;
            if ((fixed && sf.size != NativeSize(sf.code)) ||
                (sf.code == kCodeString && (sf.size < 1 || sf.size > kMaxStringSize)))
                return fmt::format("field '{}' has the size {}, which its type cannot have", sf.name, sf.size);
        }
        // A field list with no fields must end the image; any bytes after it are reported.
        if (count == 0)
            return in.AtEnd() ? std::string() : fmt::format("{} bytes follow a table without fields", in.Remaining());

        std::vector<uint8_t> buf;
        for (size_t row = 1; !in.AtEnd(); ++row) {
            if (row * fields.size() > kMaxLoadedValues) return "it holds more values than a table can";
            for (const StoredField& sf : fields) {
                const auto where = [&](std::string_view what) {
                    return fmt::format("row {}, field '{}': {}", row, sf.name, what);
                };
                if (sf.code == kCodeString || IsBlobCode(sf.code)) {
                    const int32_t len = in.ReadI32();
                    if (len < 0) return where(fmt::format("a length of {}", len));
                    // The length is compared with what is left before reading, so an overlong
                    // length is reported as a row cut short rather than by a failing read.
                    if (static_cast<size_t>(len) > in.Remaining()) return fmt::format("row {} is cut short", row);
                    auto bytes = in.ReadBytes(static_cast<size_t>(len));
                    if (sf.code == kCodeString && len > 0) {
                        // A string with a positive length must end in its zero, which is then left
                        // out of the text check; a length of 0 is accepted.
                        if (bytes.back() != 0) return where("the text has no end");
                        bytes = bytes.first(bytes.size() - 1);
                    }
                    const bool text = sf.code == kCodeString || sf.code == static_cast<int>(FieldType::Memo) ||
                                      sf.code == kCodeFormattedMemo;
                    if (text)
                        if (const std::string why = CheckTextBytes(bytes); !why.empty()) return where("the text holds " + why);
                } else if (sf.code == kCodeWideString) {
                    const int32_t chars = in.ReadI32();
                    if (chars < 0) return where(fmt::format("a length of {}", chars));
                    if (chars == 0) continue;
                    if (version > 0 && in.ReadU8() > 1) return where("a presence byte other than 0 or 1");
                    // chars is compared with half the remaining bytes, so chars × 2 is never
                    // formed for a length that is too large.
                    if (static_cast<size_t>(chars) > in.Remaining() / 2) return fmt::format("row {} is cut short", row);
                    auto units = in.ReadBytes(static_cast<size_t>(chars) * 2);
                    for (size_t k = 0; k < units.size(); k += 2) {
                        // Wide text is checked one 16-bit unit at a time, and a zero unit counts
                        // as a control character.
                        const unsigned u = units[k] | units[k + 1] << 8;
                        if (u == 0 || (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
                            return where("the text holds a control character");
                    }
                } else {
                    const uint8_t present = version > 0 ? in.ReadU8() : 1;
                    if (present > 1) return where("a presence byte other than 0 or 1");
                    auto bytes = in.ReadBytes(static_cast<size_t>(sf.size));
                    if (!present) {
                        if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }))
                            return where("a null value that is not zero");
                        continue;
                    }
                    buf.assign(bytes.begin(), bytes.end());
                    if (sf.code == static_cast<int>(FieldType::Boolean) && Native<uint16_t>(buf) > 1)
                        return where("a boolean other than 0 or 1");
                    try {
                        // FixedValue's range checks are reused here; only the message is kept,
                        // with the row number added.
                        FixedValue(sf, buf);
                    } catch (const StreamError& e) {
                        return fmt::format("row {}: {}", row, e.what());
                    }
                }
            }
        }
    } catch (const StreamError&) {
        // A read that runs out of bytes ends here; position 0 means not even the first value could
        // be read.
        return in.Pos() == 0 ? "it is empty" : fmt::format("it is cut short after {} of its bytes", in.Pos());
    }
    return {};
}

// ---- BCD -----------------------------------------------------------------------------------

std::array<uint8_t, kBcdRecordSize> EncodeBcd(std::string_view text, int places, int precision) {
    // Accepts an optional sign, digits and an optional point with more digits, with at least one
    // digit in all ("1.", ".5" and "-7" pass). Precision must be 1 to 64, and places 0 to 63 and
    // no more than precision.
    if (precision < 1 || precision > 64 || places < 0 || places > 63 || places > precision)
        throw StreamError(fmt::format("precision {} with {} places is not a packed decimal", precision, places));
    auto notNumber = [&] { return StreamError(fmt::format("'{}' is not a decimal number", text)); };
    size_t p = 0;
    bool neg = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) neg = text[p++] == '-';
    std::string whole, frac;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) whole += text[p];
    if (p < text.size() && text[p] == '.')
        for (++p; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) frac += text[p];
    if (p != text.size() || (whole.empty() && frac.empty())) throw notNumber();

    // Round half away from zero to the places.
    std::string digits = whole + frac;
    // Rounds half away from zero: "2.345" to 2 places gives digits "2345", the dropped '5' rounds
    // "234" up to "235", that is 2.35. The carry runs through nines: "9.995" gives "999", then
    // "000", then a leading '1' is added, that is 10.00.
    if (frac.size() > static_cast<size_t>(places)) {
        const size_t keep = whole.size() + static_cast<size_t>(places);
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
            else ++digits[i - 1];
        }
    } else {
        // Too few decimals are padded with zeros: "1.5" to 4 places gives "15000".
        digits.append(static_cast<size_t>(places) - frac.size(), '0');
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Checked after leading zeros are removed, so only significant digits count toward the
    // precision.
    if (digits.size() > static_cast<size_t>(precision))
        throw StreamError(fmt::format("'{}' has more than {} integer digits", text, precision - places));
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');

    std::array<uint8_t, kBcdRecordSize> rec{};
    // An all-zero value is stored without its sign, so "-0.00" is written as 0.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    rec[0] = static_cast<uint8_t>(precision);
    rec[1] = static_cast<uint8_t>((neg && !zero ? 0x80 : 0) | places);
    for (size_t i = 0; i < digits.size(); ++i) {
        const auto nib = static_cast<uint8_t>(digits[i] - '0');
        // Digits are packed two per byte from byte 2, high nibble first; 64 digits fill bytes 2 to
        // 33, after the precision byte and the sign-and-places byte.
        rec[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nib << 4 : nib);
    }
    return rec;
}

// Reads precision from byte 0, places from the low six bits of byte 1 and the sign from its top
// bit, and turns away a nibble above 9. Precision 4 with 2 places and digits "0123" gives "1.23";
// an empty whole part is shown as "0", and zero never gets a minus sign.
std::string DecodeBcd(std::span<const uint8_t> rec) {
    if (rec.size() < static_cast<size_t>(kBcdRecordSize)) throw StreamError("a packed decimal shorter than 34 bytes");
    const int precision = rec[0];
    const int places = rec[1] & 0x3F;
    const bool neg = (rec[1] & 0x80) != 0;
    if (precision > 64 || places > precision)
        throw StreamError(fmt::format("a packed decimal of precision {} with {} places", precision, places));
    std::string digits;
    for (int i = 0; i < precision; ++i) {
        const uint8_t b = rec[static_cast<size_t>(2 + i / 2)];
        const int nib = i % 2 == 0 ? b >> 4 : b & 0x0F;
        if (nib > 9) throw StreamError("a packed decimal with a digit above 9");
        digits += static_cast<char>('0' + nib);
    }
    std::string whole = digits.substr(0, static_cast<size_t>(precision - places));
    const std::string frac = digits.substr(static_cast<size_t>(precision - places));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string s = neg && !zero ? "-" : "";
    s += whole.empty() ? "0" : whole;
    if (!frac.empty()) s += "." + frac;
    return s;
}

}  // namespace clx
